// The four debug windows: breakpoints of the session, the call stack and the local variables
// of the paused program, and the raw traffic of the debugger process. They float above the
// main window; closing one only hides it. TDebugViewsHub hands them to the debugger process.
#pragma once

#include "debugger/debugviews.h"

#include <QWidget>

class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// A tool window above the main window that reports when it is shown or hidden.
class TDebugToolWindow : public QWidget {
    Q_OBJECT
public:
    TDebugToolWindow(QWidget *mainWindow, const QString &caption, const QSize &size);
    // The dock the window lives in once docked into the main window (null while it floats
    // on its own); showing or hiding the window shows or hides its dock.
    QDockWidget *Dock = nullptr;
    // Shown, whether or not the main window is (a dock reports its own state).
    bool Showing() const;
    void setVisible(bool visible) override;
signals:
    void Shown();
    void Hidden();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
};

class TfrmDebugBreakpoints : public TDebugToolWindow {
    Q_OBJECT
public:
    explicit TfrmDebugBreakpoints(QWidget *mainWindow);
    QTreeWidget *lvBreakpoints;
    QMenu *pmnuBreakpoints;
    void Refresh();
    void ViewSourceClick();
    void ClearClick();
    void ClearAllClick();
    // Asks for the selected breakpoint's condition and hit count.
    void ConditionClick();
};

class TfrmDebugCallStack : public TDebugToolWindow {
    Q_OBJECT
public:
    explicit TfrmDebugCallStack(QWidget *mainWindow);
    QListWidget *lvCallStack;
    void SetStack(const QStringList &lines);
    void lvCallStackDblClick();
};

class TfrmLocalVars : public TDebugToolWindow {
    Q_OBJECT
public:
    explicit TfrmLocalVars(QWidget *mainWindow);
    QTreeWidget *lvLocals;
    void SetVariables(const TVariableTable &table);
    void Clear();
};

class TfrmDebugProcWatch : public TDebugToolWindow {
    Q_OBJECT
public:
    explicit TfrmDebugProcWatch(QWidget *mainWindow);
    QPlainTextEdit *memoToDebugger, *memoFromDebugger, *memoProgramOutput;
    void Append(QPlainTextEdit *pane, const QStringList &lines);
    void ClearAll();
};

// A value in a list of values (locals, watches): an array or an object shows its parts
// below it, made when the row is first expanded.
void SetValueItem(QTreeWidgetItem *item, int column, const QString &value);
// Lets a list of values expand its rows.
void MakeValueTree(QTreeWidget *tree, int valueColumn);

// The windows as the debugger process sees them.
class TDebugViewsHub : public IDebugViews {
public:
    TDebugViewsHub(TfrmDebugProcWatch *watch, TfrmDebugCallStack *stack, TfrmLocalVars *locals)
        : m_watch(watch), m_stack(stack), m_locals(locals)
    {
    }
    bool WatcherShowing() override;
    void AppendWatch(TWatchPane pane, const QStringList &lines) override;
    void ClearWatch() override;
    void SetCallStack(const QStringList &lines) override;
    void SetLocals(const TVariableTable &table) override;
    void ClearLocals() override;

private:
    TfrmDebugProcWatch *m_watch;
    TfrmDebugCallStack *m_stack;
    TfrmLocalVars *m_locals;
};
