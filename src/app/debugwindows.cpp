// The debug windows and the hub that lets the debugger process fill them.
#include "debugwindows.h"

#include "common/editappintfs.h"
#include "common/mainnotify.h"
#include "common/userdialogs.h"
#include "debugger/debugger.h"
#include "feutils/feutils.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Qt::Tool with the main window as parent makes this a tool window of it, and the hint asks to
// keep it above other windows.
TDebugToolWindow::TDebugToolWindow(QWidget *mainWindow, const QString &caption,
                                   const QSize &size)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(caption);
    setAccessibleName(caption);
    resize(size);
}

bool TDebugToolWindow::Showing() const
{
    // Docked, the widget itself stays visible, so its state is read from the dock; floating,
    // isVisible tells it.
    return Dock ? !Dock->isHidden() : isVisible();
}

void TDebugToolWindow::setVisible(bool visible)
{
    // Docked, the window always fills its dock; the dock comes and goes.
    QWidget::setVisible(visible || Dock);
    if (Dock)
        Dock->setVisible(visible);
}

void TDebugToolWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Subclasses connect to Shown to reload their contents whenever the window appears.
    emit Shown();
}

void TDebugToolWindow::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    emit Hidden();
}

// ---------------------------------------------------------------------------------------------

namespace
{
// Item data role, stored on column 0 of a row, marking that the row's parts are already made or
// that it has none.
const int PartsMade = Qt::UserRole + 1;
}

void SetValueItem(QTreeWidgetItem *item, int column, const QString &value)
{
    // The tooltip repeats the value, so a long value cut off in its column can still be read
    // whole.
    item->setText(column, value);
    item->setToolTip(column, value);
    // A new value makes any parts shown for the old one stale, so they are deleted and the flag
    // below is set again.
    qDeleteAll(item->takeChildren());
    const bool parts = !DebugProtocol::ValueParts(value).isEmpty();
    // A value without parts is marked done, so expanding it makes nothing; a value with parts gets
    // an expand indicator while it has no child rows yet.
    item->setData(0, PartsMade, !parts);
    item->setChildIndicatorPolicy(parts ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicator);
}

void MakeValueTree(QTreeWidget *tree, int valueColumn)
{
    tree->setRootIsDecorated(true);
    // Parts are made on the first expansion and the row is marked, so expanding again adds nothing
    // twice; each part is itself set through SetValueItem, so nested arrays expand level by level.
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [valueColumn](QTreeWidgetItem *item) {
        if (item->data(0, PartsMade).toBool())
            return;
        item->setData(0, PartsMade, true);
        for (const DebugProtocol::TValuePart &p :
             DebugProtocol::ValueParts(item->text(valueColumn)))
            SetValueItem(new QTreeWidgetItem(item, {p.key}), valueColumn, p.value);
    });
}

TfrmDebugBreakpoints::TfrmDebugBreakpoints(QWidget *mainWindow)
    : TDebugToolWindow(mainWindow, QStringLiteral("Breakpoints"), QSize(507, 305))
{
    setObjectName(QStringLiteral("frmDebugBreakpoints"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvBreakpoints = new QTreeWidget(this);
    lvBreakpoints->setObjectName(QStringLiteral("lvBreakpoints"));
    lvBreakpoints->setAccessibleName(QStringLiteral("Breakpoints list"));
    lvBreakpoints->setHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral("File"), QStringLiteral("Condition")});
    lvBreakpoints->setRootIsDecorated(false);
    lvBreakpoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvBreakpoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 1 holds the file path, the widest column.
    lvBreakpoints->setColumnWidth(1, 445);
    layout->addWidget(lvBreakpoints);
    pmnuBreakpoints = new QMenu(this);
    connect(pmnuBreakpoints->addAction(QStringLiteral("Clear")), &QAction::triggered, this,
            &TfrmDebugBreakpoints::ClearClick);
    connect(pmnuBreakpoints->addAction(QStringLiteral("View Source")), &QAction::triggered, this,
            &TfrmDebugBreakpoints::ViewSourceClick);
    connect(pmnuBreakpoints->addAction(QStringLiteral("Condition...")), &QAction::triggered, this,
            &TfrmDebugBreakpoints::ConditionClick);
    pmnuBreakpoints->addSeparator();
    connect(pmnuBreakpoints->addAction(QStringLiteral("Clear All")), &QAction::triggered, this,
            &TfrmDebugBreakpoints::ClearAllClick);
    lvBreakpoints->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvBreakpoints, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuBreakpoints->popup(lvBreakpoints->mapToGlobal(p)); });
    connect(lvBreakpoints, &QTreeWidget::itemDoubleClicked, this,
            &TfrmDebugBreakpoints::ViewSourceClick);
    // The list is rebuilt each time the window is shown, so it matches the breakpoint table at
    // that moment.
    connect(this, &TDebugToolWindow::Shown, this, &TfrmDebugBreakpoints::Refresh);
}

void TfrmDebugBreakpoints::Refresh()
{
    // The list is emptied first; without a debugger it stays empty.
    lvBreakpoints->clear();
    IDebuggerPtr d = AppSlots::Debugger;
    if (!d)
        return;
    TBreakpointTable &table = d->GetBreakpoints();
    for (const QString &file : table.Keys()) {
        const QList<int> lines = *table.Value(file);
        // Conditions are read only through TDebugger; a debugger of another type lists its
        // breakpoints with an empty condition column.
        auto *session = dynamic_cast<TDebugger *>(d.get());
        // Each file's lines are listed from the last entry of its list to the first.
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            new QTreeWidgetItem(
                lvBreakpoints,
                {QString::number(lines.at(i)), file,
                 session ? session->BreakpointCondition(file, lines.at(i)).Text() : QString()});
    }
}

void TfrmDebugBreakpoints::ViewSourceClick()
{
    if (QTreeWidgetItem *item = lvBreakpoints->currentItem())
        SendFileLineOpen(item->text(1), item->text(0).toInt(), QString());
}

void TfrmDebugBreakpoints::ClearClick()
{
    QTreeWidgetItem *item = lvBreakpoints->currentItem();
    IDebuggerPtr d = AppSlots::Debugger;
    if (!item || !d)
        return;
    // Toggles the breakpoint at the row's file and line, then rebuilds the list from the table.
    d->ToggleBreakpoint(item->text(1), item->text(0).toInt());
    Refresh();
}

void TfrmDebugBreakpoints::ConditionClick()
{
    QTreeWidgetItem *item = lvBreakpoints->currentItem();
    IDebuggerPtr d = AppSlots::Debugger;
    auto *session = dynamic_cast<TDebugger *>(d.get());
    // Nothing is asked without a selected row and a TDebugger session.
    if (!item || !session)
        return;
    const QString file = item->text(1);
    const int line = item->text(0).toInt();
    TBreakpointCondition c = session->BreakpointCondition(file, line);
    const QString caption = QStringLiteral("Breakpoint Condition");
    QString expression = c.expression;
    // Both questions start from the current values; when either InputBox returns false the
    // condition is left as it was.
    if (!UserDialogs().InputBox(caption,
                                QStringLiteral("Stop only when this PHP expression holds "
                                               "(empty: always):"),
                                expression))
        return;
    QString hits = QString::number(c.hitCount);
    if (!UserDialogs().InputBox(caption, QStringLiteral("Stop from this hit on (0: every hit):"),
                                hits))
        return;
    bool ok = false;
    // An empty hit count means 0; otherwise it must be a non-negative integer: "3" gives 3, while
    // "-1" or "x" shows an error and changes nothing.
    const int count = hits.trimmed().isEmpty() ? 0 : hits.trimmed().toInt(&ok);
    if (!hits.trimmed().isEmpty() && (!ok || count < 0)) {
        ShowError(QStringLiteral("\"%1\" is not a hit count; the condition is unchanged.")
                      .arg(hits.trimmed()));
        return;
    }
    // simplified() trims the expression and collapses inner whitespace, so a condition typed over
    // several lines is stored on one line, and one of only blanks becomes empty.
    session->SetBreakpointCondition(file, line, {expression.simplified(), count});
    Refresh();
}

void TfrmDebugBreakpoints::ClearAllClick()
{
    if (IDebuggerPtr d = AppSlots::Debugger)
        d->ClearAllBreakpoints();
    Refresh();
}

// ---------------------------------------------------------------------------------------------

TfrmDebugCallStack::TfrmDebugCallStack(QWidget *mainWindow)
    : TDebugToolWindow(mainWindow, QStringLiteral("Call Stack"), QSize(507, 272))
{
    setObjectName(QStringLiteral("frmDebugCallStack"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvCallStack = new QListWidget(this);
    lvCallStack->setObjectName(QStringLiteral("lvCallStack"));
    lvCallStack->setAccessibleName(QStringLiteral("Trace"));
    lvCallStack->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lvCallStack);
    connect(lvCallStack, &QListWidget::itemDoubleClicked, this,
            &TfrmDebugCallStack::lvCallStackDblClick);
    connect(this, &TDebugToolWindow::Shown, this, [] {
        // Showing the window asks the debugger for the call stack again; the hub's SetCallStack
        // fills the rows through SetStack.
        if (IDebuggerPtr d = AppSlots::Debugger)
            d->RefreshCallStack();
    });
}

void TfrmDebugCallStack::SetStack(const QStringList &lines)
{
    lvCallStack->clear();
    // Each frame line gets its path normalized, and a last row marks the top level below all
    // frames.
    for (const QString &l : lines)
        lvCallStack->addItem(NormalizePath(l));
    lvCallStack->addItem(QStringLiteral("(top level)"));
}

void TfrmDebugCallStack::lvCallStackDblClick()
{
    QListWidgetItem *item = lvCallStack->currentItem();
    QString file;
    int line = 0;
    // Only rows that CallStackFrame can split into a file and a line open the source; others do
    // nothing.
    if (item && DebugProtocol::CallStackFrame(item->text(), &file, &line))
        SendFileLineOpen(file, line, QString());
}

// ---------------------------------------------------------------------------------------------

TfrmLocalVars::TfrmLocalVars(QWidget *mainWindow)
    : TDebugToolWindow(mainWindow, QStringLiteral("Local Variables"), QSize(507, 271))
{
    setObjectName(QStringLiteral("frmLocalVars"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvLocals = new QTreeWidget(this);
    lvLocals->setObjectName(QStringLiteral("lvLocals"));
    lvLocals->setAccessibleName(QStringLiteral("Local variables list"));
    lvLocals->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value")});
    MakeValueTree(lvLocals, 1);
    lvLocals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLocals->setColumnWidth(0, 100);
    lvLocals->setColumnWidth(1, 395);
    layout->addWidget(lvLocals);
    connect(this, &TDebugToolWindow::Shown, this, [] {
        // Showing the window asks the debugger for the locals again; the hub's SetLocals fills the
        // rows through SetVariables.
        if (IDebuggerPtr d = AppSlots::Debugger)
            d->RefreshLocals();
    });
}

void TfrmLocalVars::SetVariables(const TVariableTable &table)
{
    lvLocals->clear();
    // Rows are rebuilt from scratch, and each value goes through SetValueItem so arrays and
    // objects can be expanded.
    for (const auto &[name, value] : table)
        SetValueItem(new QTreeWidgetItem(lvLocals, {name}), 1, value);
}

void TfrmLocalVars::Clear()
{
    lvLocals->clear();
}

// ---------------------------------------------------------------------------------------------

TfrmDebugProcWatch::TfrmDebugProcWatch(QWidget *mainWindow)
    : TDebugToolWindow(mainWindow, QStringLiteral("Debug Process Watcher"), QSize(696, 480))
{
    setObjectName(QStringLiteral("frmDebugProcWatch"));
    auto *layout = new QVBoxLayout(this);
    // pane adds a caption and a read-only text box under it; the buddy and the accessible name tie
    // the caption to the box.
    const auto pane = [&](const QString &caption, const char *name) {
        auto *label = new QLabel(caption, this);
        auto *memo = new QPlainTextEdit(this);
        memo->setObjectName(QString::fromLatin1(name));
        memo->setAccessibleName(caption);
        memo->setReadOnly(true);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        label->setBuddy(memo);
        layout->addWidget(label);
        layout->addWidget(memo);
        return memo;
    };
    memoToDebugger = pane(QStringLiteral("To Debugger"), "memoToDebugger");
    memoFromDebugger = pane(QStringLiteral("From Debugger"), "memoFromDebugger");
    memoProgramOutput = pane(QStringLiteral("Program Output"), "memoProgramOutput");
}

void TfrmDebugProcWatch::Append(QPlainTextEdit *pane, const QStringList &lines)
{
    for (const QString &l : lines)
        pane->appendPlainText(l);
    // After appending, the cursor goes to the start of the last line and is scrolled into view, so
    // the pane follows the newest lines.
    QTextCursor c = pane->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfLine);
    pane->setTextCursor(c);
    pane->ensureCursorVisible();
}

void TfrmDebugProcWatch::ClearAll()
{
    memoToDebugger->clear();
    memoFromDebugger->clear();
    memoProgramOutput->clear();
}

// ---------------------------------------------------------------------------------------------

bool TDebugViewsHub::WatcherShowing()
{
    // Each hub method tolerates a missing window: with a null pointer the call does nothing or
    // reports false.
    return m_watch && m_watch->Showing();
}

void TDebugViewsHub::AppendWatch(TWatchPane pane, const QStringList &lines)
{
    if (!m_watch)
        return;
    // Any pane other than the two debugger panes goes to the program output box.
    m_watch->Append(pane == wpToDebugger     ? m_watch->memoToDebugger
                    : pane == wpFromDebugger ? m_watch->memoFromDebugger
                                             : m_watch->memoProgramOutput,
                    lines);
}

void TDebugViewsHub::ClearWatch()
{
    if (m_watch)
        m_watch->ClearAll();
}

void TDebugViewsHub::SetCallStack(const QStringList &lines)
{
    if (m_stack)
        m_stack->SetStack(lines);
}

void TDebugViewsHub::SetLocals(const TVariableTable &table)
{
    if (m_locals)
        m_locals->SetVariables(table);
}

void TDebugViewsHub::ClearLocals()
{
    if (m_locals)
        m_locals->Clear();
}
