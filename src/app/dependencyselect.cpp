// The dependency-selection dialog.
#include "dependencyselect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The object names and accessible names give tests and assistive tools a fixed handle on the
// dialog and its parts. The labels, buttons and layouts are all added under this dialog's layout,
// so the dialog owns them.
TdependencySelect::TdependencySelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dependencySelect"));
    setWindowTitle(QStringLiteral("Dependency Selection"));
    setAccessibleName(windowTitle());
    auto *layout = new QVBoxLayout(this);
    auto *used = new QLabel(QStringLiteral("The following libraries are used by your project."));
    auto *select =
        new QLabel(QStringLiteral("Select the libraries to be included in the deployment."));
    depListBox = new QListWidget;
    depListBox->setObjectName(QStringLiteral("depListBox"));
    depListBox->setAccessibleName(QStringLiteral("Libraries to deploy"));
    depListBox->setMinimumSize(420, 180);
    okButton = new QPushButton(QStringLiteral("OK"));
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    uncheckAllButton = new QPushButton(QStringLiteral("Uncheck All"));
    // Each button's accessible name is its visible text, such as "Uncheck All".
    for (QPushButton *b : {okButton, cancelButton, uncheckAllButton})
        b->setAccessibleName(b->text());
    // OK is the default button, so Enter accepts the dialog.
    okButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(uncheckAllButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addWidget(used);
    layout->addWidget(select);
    // The stretch factor of 1 gives the list all the height the dialog gains when it is resized.
    layout->addWidget(depListBox, 1);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(uncheckAllButton, &QPushButton::clicked, this, &TdependencySelect::UncheckAllClick);
}

void TdependencySelect::SetDependencies(const QStringList &paths)
{
    // Clearing first means a second deploy shows only its own libraries.
    depListBox->clear();
    for (const QString &path : paths) {
        auto *item = new QListWidgetItem(path, depListBox);
        // Without ItemIsUserCheckable the user could not tick the box, even though a check state
        // is set.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
}

// Rows come back in the order SetDependencies added them, so index i here matches IsChecked(i).
QStringList TdependencySelect::Dependencies() const
{
    QStringList out;
    for (int i = 0; i < depListBox->count(); ++i)
        out.append(depListBox->item(i)->text());
    return out;
}

// An index outside the list has no item, so it counts as unchecked instead of failing.
bool TdependencySelect::IsChecked(int index) const
{
    const QListWidgetItem *item = depListBox->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TdependencySelect::UncheckAllClick()
{
    for (int i = 0; i < depListBox->count(); ++i)
        depListBox->item(i)->setCheckState(Qt::Unchecked);
}
