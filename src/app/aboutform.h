// The about box: title, version and a link to the web site.
#pragma once

#include <QDialog>

class QLabel;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
    QLabel *titleLabel;
    QLabel *versionLabel;
    QLabel *linkLabel;
};
