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
    // While shown, a dialog that appears anywhere in the program hides it: it stays on top
    // and would cover the dialog.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
