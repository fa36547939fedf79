// The program-arguments dialog: history, command line and the GET and POST grids.
#include "argform.h"

#include "driver/fesystem.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Makes a two-column Name/Value grid that starts with no rows. Whole-row selection lets Delete act
// on the current row.
QTableWidget *MakeGrid(QWidget *parent)
{
    auto *grid = new QTableWidget(0, 2, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setMinimumHeight(90);
    return grid;
}

// Add and Delete buttons beside a grid.
QWidget *GridWithButtons(QTableWidget *grid, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *add = new QPushButton(QStringLiteral("Add"), box);
    auto *remove = new QPushButton(QStringLiteral("Delete"), box);
    // Add appends an empty row at the end and moves the current cell to that row's name column.
    QObject::connect(add, &QPushButton::clicked, grid, [grid] {
        grid->insertRow(grid->rowCount());
        grid->setCurrentCell(grid->rowCount() - 1, 0);
        grid->editItem(grid->item(grid->rowCount() - 1, 0));
    });
    QObject::connect(remove, &QPushButton::clicked, grid, [grid] {
        // With no current row, currentRow() is -1 and Delete does nothing.
        if (grid->currentRow() >= 0)
            grid->removeRow(grid->currentRow());
    });
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    layout->addLayout(buttons);
    return box;
}

} // namespace

// The combo is editable but uses NoInsert, so pressing Enter does not put the typed text into the
// history. Only AppendCurrentToHistory adds entries.
TArgForm::TArgForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Program Arguments"));
    argList = new QComboBox(this);
    argList->setEditable(true);
    argList->setInsertPolicy(QComboBox::NoInsert);
    argList->setMinimumWidth(360);
    GETlist = MakeGrid(this);
    POSTlist = MakeGrid(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Command Line Arguments:"), this));
    layout->addWidget(argList);
    layout->addWidget(new QLabel(QStringLiteral("GET Variables:"), this));
    layout->addWidget(GridWithButtons(GETlist, this));
    layout->addWidget(new QLabel(QStringLiteral("POST Variables:"), this));
    layout->addWidget(GridWithButtons(POSTlist, this));
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    argList->setFocus();
}

// Gives the combo's items in their order; the text being edited is not included unless it was
// appended.
QStringList TArgForm::History() const
{
    QStringList items;
    for (int i = 0; i < argList->count(); ++i)
        items << argList->itemText(i);
    return items;
}

// Clearing the combo would also wipe its edit text, so the current arguments are saved first and
// put back after the new items are loaded.
void TArgForm::SetHistory(const QStringList &history)
{
    const QString current = CurrentArgs();
    argList->clear();
    argList->addItems(history);
    SetCurrentArgs(current);
}

QString TArgForm::CurrentArgs() const
{
    return argList->currentText();
}

void TArgForm::SetCurrentArgs(const QString &args)
{
    argList->setEditText(args);
}

// Existing entries are not checked, so calling this twice with the same text adds it twice. The
// edit text is set again after addItem.
void TArgForm::AppendCurrentToHistory()
{
    const QString current = CurrentArgs();
    argList->addItem(current);
    SetCurrentArgs(current);
}

// Empties the history, the edit text and both grids.
void TArgForm::Clear()
{
    argList->clear();
    SetCurrentArgs(QString());
    GETlist->setRowCount(0);
    POSTlist->setRowCount(0);
}

// A row whose name and value are both empty or missing gives an empty string, so the list stays as
// long as the grid. A name "a" with an empty value gives "a=".
QStringList TArgForm::RowsOf(const QTableWidget *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem *name = grid->item(r, 0);
        const QTableWidgetItem *value = grid->item(r, 1);
        const QString n = name ? name->text() : QString();
        const QString v = value ? value->text() : QString();
        rows << (n.isEmpty() && v.isEmpty() ? QString() : n + QLatin1Char('=') + v);
    }
    return rows;
}

// Replaces every row. Each string is split at its first '=': "a=b=c" gives name "a" and value
// "b=c", and "flag" gives name "flag" with an empty value.
void TArgForm::SetRows(QTableWidget *grid, const QStringList &rows)
{
    grid->setRowCount(0);
    for (const QString &row : rows) {
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        const int r = grid->rowCount();
        grid->insertRow(r);
        grid->setItem(r, 0, new QTableWidgetItem(eq < 0 ? row : row.left(eq)));
        grid->setItem(r, 1, new QTableWidgetItem(eq < 0 ? QString() : row.mid(eq + 1)));
    }
}

// The GET and POST rows are turned into web switches by TFESystem::MakeWebArgs.
QString TArgForm::getWebArgs() const
{
    return TFESystem::MakeWebArgs(GetRows(), PostRows());
}
