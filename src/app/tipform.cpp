// The tip window.
#include "tipform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a fixed-size dialog with a word-wrapped label at least 320 pixels wide above a row that
// holds the checkbox on the left and OK on the right. The caller fills tipText and reads
// dontShowAgain, which starts checked. OK is the default button and accepts, so Enter closes the
// dialog with acceptance.
TTipForm::TTipForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tip"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    tipText = new QLabel(this);
    tipText->setWordWrap(true);
    tipText->setMinimumWidth(320);
    dontShowAgain = new QCheckBox(QStringLiteral("Do not show this again"), this);
    dontShowAgain->setChecked(true);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(dontShowAgain);
    bottom->addStretch();
    bottom->addWidget(okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tipText);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
