// The tip window: a word-wrapped tip, OK, and "Do not show this again" (checked by default).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;

class TTipForm : public QDialog {
    Q_OBJECT
public:
    explicit TTipForm(QWidget *parent = nullptr);
    QLabel *tipText;
    QCheckBox *dontShowAgain;
    QPushButton *okButton;
};
