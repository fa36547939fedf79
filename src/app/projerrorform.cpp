// The list of project files in which tagging found errors.
#include "projerrorform.h"

#include "common/mainnotify.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The explanation sits above a row holding the list and a column with Open and OK. Open and a
// double-click both go to OpenSelected, which leaves the dialog open, so several files can be
// opened in turn; only OK closes it, by accepting.
TprojErrorForm::TprojErrorForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Project File Errors"));
    auto *text = new QLabel(QStringLiteral("The following project files contain errors. "
                                           "Auto-completion support may be affected until the "
                                           "errors are corrected."),
                            this);
    text->setWordWrap(true);
    errorList = new QTreeWidget(this);
    errorList->setRootIsDecorated(false);
    errorList->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Line")});
    errorList->setColumnWidth(0, 259);
    errorList->setMinimumWidth(330);
    openButton = new QPushButton(QStringLiteral("Open"), this);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    connect(openButton, &QPushButton::clicked, this, &TprojErrorForm::OpenSelected);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(errorList, &QTreeWidget::itemDoubleClicked, this, &TprojErrorForm::OpenSelected);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(openButton);
    buttons->addWidget(okButton);
    buttons->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(errorList);
    row->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
}

// Clears the list first, so each call replaces the rows: one row per key of the table, in the
// order Keys gives, with the entry's line number stored as text in the second column.
void TprojErrorForm::Fill(const TErrorTable &errors)
{
    errorList->clear();
    for (const QString &file : errors.Keys()) {
        const TErrorData *d = errors.Value(file);
        new QTreeWidgetItem(errorList, {file, QString::number(d->Line)});
    }
}

bool TprojErrorForm::OpenSelected()
{
    const QTreeWidgetItem *item = errorList->currentItem();
    if (!item)
        return false;
    // The line is read back from the column's text; toInt turns text that is not a number into 0.
    SendFileLineOpen(item->text(0), item->text(1).toInt(), QString());
    return true;
}
