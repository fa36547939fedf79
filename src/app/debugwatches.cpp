// Watches and Evaluate/Modify.
#include "debugwatches.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmDebugWatches::TfrmDebugWatches(QWidget *mainWindow)
    : TDebugToolWindow(mainWindow, QStringLiteral("Watches"), QSize(507, 200))
{
    setObjectName(QStringLiteral("frmDebugWatches"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvWatches = new QTreeWidget(this);
    lvWatches->setObjectName(QStringLiteral("lvWatches"));
    lvWatches->setAccessibleName(QStringLiteral("Watches list"));
    lvWatches->setHeaderLabels({QStringLiteral("Expression"), QStringLiteral("Value")});
    // Column 1 holds the values, so an array or object value can be expanded into its parts, as in
    // the local variables list.
    MakeValueTree(lvWatches, 1);
    lvWatches->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvWatches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvWatches->setColumnWidth(0, 150);
    layout->addWidget(lvWatches);
    pmnuWatches = new QMenu(this);
    // Add Watch... does nothing until AskExpression is set, and an empty answer is dropped by
    // AddWatch.
    connect(pmnuWatches->addAction(QStringLiteral("Add Watch...")), &QAction::triggered, this,
            [this] {
                if (AskExpression)
                    AddWatch(AskExpression());
            });
    connect(pmnuWatches->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
            &TfrmDebugWatches::RemoveClick);
    pmnuWatches->addSeparator();
    connect(pmnuWatches->addAction(QStringLiteral("Clear All")), &QAction::triggered, this,
            &TfrmDebugWatches::ClearAllClick);
    lvWatches->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the clicked point, mapped from the list's own coordinates to the screen.
    connect(lvWatches, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuWatches->popup(lvWatches->mapToGlobal(p)); });
}

// Only top-level expression texts are taken, in row order; child rows made by expanding a value
// are not included.
QStringList TfrmDebugWatches::Expressions() const
{
    QStringList list;
    for (int i = 0; i < lvWatches->topLevelItemCount(); ++i)
        list << lvWatches->topLevelItem(i)->text(0);
    return list;
}

void TfrmDebugWatches::AddWatch(const QString &expression)
{
    // Trimming first makes " $x " and "$x" the same watch, so the duplicate check below compares
    // trimmed texts.
    const QString text = expression.trimmed();
    // One line: the debugger reads one command per line.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || Expressions().contains(text))
        return;
    // The value column starts empty and is filled at once by Refresh, which evaluates every watch
    // again, not only the new one.
    new QTreeWidgetItem(lvWatches, {text, QString()});
    Refresh();
}

void TfrmDebugWatches::RemoveClick()
{
    // With no current row currentItem is null and the delete does nothing; deleting an item also
    // takes it out of the list.
    delete lvWatches->currentItem();
}

void TfrmDebugWatches::ClearAllClick()
{
    lvWatches->clear();
}

void TfrmDebugWatches::Refresh()
{
    // A missing evaluator and a failed evaluation both give NotAvailable, and SetValueItem drops
    // any parts made for the old value.
    for (int i = 0; i < lvWatches->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvWatches->topLevelItem(i);
        QString value;
        if (!Evaluate || !Evaluate(item->text(0), &value))
            value = NotAvailable();
        SetValueItem(item, 1, value);
    }
}

// ---------------------------------------------------------------------------------------------

TfrmDebugEvaluate::TfrmDebugEvaluate(QWidget *mainWindow)
    : TDebugToolWindow(mainWindow, QStringLiteral("Evaluate/Modify"), QSize(420, 260))
{
    setObjectName(QStringLiteral("frmDebugEvaluate"));
    auto *grid = new QGridLayout(this);
    // field puts a caption and its widget on one grid row; the buddy lets the caption's & key
    // focus the widget, and the accessible name drops & and ':', so "&New value:" becomes "New
    // value".
    const auto field = [&](int row, const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(w);
        w->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
    };
    edExpression = new QLineEdit(this);
    edExpression->setObjectName(QStringLiteral("edExpression"));
    field(0, QStringLiteral("&Expression:"), edExpression);
    memoResult = new QPlainTextEdit(this);
    memoResult->setObjectName(QStringLiteral("memoResult"));
    memoResult->setReadOnly(true);
    field(1, QStringLiteral("&Result:"), memoResult);
    edNewValue = new QLineEdit(this);
    edNewValue->setObjectName(QStringLiteral("edNewValue"));
    field(2, QStringLiteral("&New value:"), edNewValue);
    auto *buttons = new QHBoxLayout;
    btnEvaluate = new QPushButton(QStringLiteral("E&valuate"), this);
    btnModify = new QPushButton(QStringLiteral("&Modify"), this);
    btnWatch = new QPushButton(QStringLiteral("&Watch"), this);
    for (QPushButton *b : {btnEvaluate, btnModify, btnWatch})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 0, 1, 2);
    btnEvaluate->setDefault(true);
    connect(btnEvaluate, &QPushButton::clicked, this, &TfrmDebugEvaluate::EvaluateClick);
    // Return in the expression field evaluates, while Return in the new-value field modifies.
    connect(edExpression, &QLineEdit::returnPressed, this, &TfrmDebugEvaluate::EvaluateClick);
    connect(btnModify, &QPushButton::clicked, this, &TfrmDebugEvaluate::ModifyClick);
    connect(edNewValue, &QLineEdit::returnPressed, this, &TfrmDebugEvaluate::ModifyClick);
    // The expression goes to OnWatch as typed, untrimmed, and only when OnWatch is set.
    connect(btnWatch, &QPushButton::clicked, this, [this] {
        if (OnWatch)
            OnWatch(edExpression->text());
    });
}

void TfrmDebugEvaluate::EvaluateClick()
{
    const QString text = edExpression->text().trimmed();
    QString value;
    // An empty expression clears the result instead of showing NotAvailable.
    if (text.isEmpty())
        value.clear();
    else if (!Evaluate || !Evaluate(text, &value))
        value = TfrmDebugWatches::NotAvailable();
    memoResult->setPlainText(value);
}

void TfrmDebugEvaluate::ModifyClick()
{
    const QString text = edExpression->text().trimmed();
    const QString newValue = edNewValue->text().trimmed();
    if (text.isEmpty() || newValue.isEmpty())
        return;
    QString ignored;
    // The change is made by evaluating an assignment: "$x" with new value "5" sends "$x = 5". The
    // assignment's own result is ignored; only success counts.
    if (!Evaluate || !Evaluate(text + QStringLiteral(" = ") + newValue, &ignored)) {
        memoResult->setPlainText(TfrmDebugWatches::NotAvailable());
        return;
    }
    // After a successful change the expression is evaluated again, so the result shows the value
    // it holds now.
    EvaluateClick();
}
