// The splash screen: borderless, on top, centred; hides after five seconds or on a click.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget *parent = nullptr);
    QLabel *versionLabel; // "Version: " followed by the version once shown
    QTimer *hideTimer;
    void ShowSplash(const QString &version);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
