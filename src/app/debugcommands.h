// The main window's side of debugging: when the debug session of the project's main file is
// created and let go, how the window follows the session's events (state, position,
// breakpoints, program output), the Debug menu's commands with their enabling rules, the
// debug state in the status bar, and the four debug windows. The main window owns one and
// hands it the application context and the Debug menu's actions.
#pragma once

#include "common/editappintfs.h"
#include "debugwatches.h"
#include "debugwindows.h"

#include <QObject>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class TAppContext;
class TDebugger;

// The Debug menu's actions (the main window's) and the Go button that a debug run disables.
struct TDebugActions {
    QAction *actDebugRun = nullptr, *actDebugStepOver = nullptr, *actDebugStepInto = nullptr,
            *actDebugRunToCursor = nullptr, *actDebugPause = nullptr, *actDebugReset = nullptr,
            *actDebugToggleBreakpoint = nullptr, *actDebugClearFileBreakpoints = nullptr,
            *actDebugClearAllBreakpoints = nullptr, *actDebugProcessWatcher = nullptr,
            *actDebugLocalVars = nullptr, *actDebugBreakpoints = nullptr,
            *actDebugCallStack = nullptr;
    QWidget *bProjGo = nullptr;
};

class TDebugCommands : public QObject {
    Q_OBJECT
public:
    // Every action must be given.
    TDebugCommands(TAppContext &context, const TDebugActions &actions);
    ~TDebugCommands() override;

    TfrmDebugProcWatch *frmDebugProcWatch;
    TfrmLocalVars *frmLocalVars;
    TfrmDebugBreakpoints *frmDebugBreakpoints;
    TfrmDebugCallStack *frmDebugCallStack;

    TfrmDebugWatches *frmDebugWatches;
    TfrmDebugEvaluate *frmDebugEvaluate;

    // Commands of this feature's own, beyond the main window's Debug menu.
    QAction *actDebugStepOut, *actDebugEvaluate, *actDebugAddWatch, *actDebugWatches,
        *actDebugBreakOnExceptions;
    // A line typed for the standard input of the program that runs, and the end of it.
    QAction *actDebugProgramInput, *actDebugEndProgramInput;

    // Puts this feature's own commands into the Debug menu (before the given action), its
    // windows' submenu and the debug toolbar (after the given action).
    void InstallActions(QMenu *debugMenu, QAction *menuBefore, QMenu *windowsMenu,
                        QToolBar *toolbar, QAction *toolbarAfter);
    // Docks the breakpoints, call stack, local variables and watches windows into the main
    // window (they may be floated off it).
    void DockWindows(QMainWindow *window);
    // The dock state of the main window is kept in the workspace: these windows are hidden
    // after it is restored unless a run shows them.
    void DocksRestored();

    // The debug session object (also in the debugger slot), null when there is none.
    std::shared_ptr<TDebugger> Session() const { return m_session; }

    // Sessions.
    void ensureDebugSession();
    void createDebugSession();
    // Lets the session go; a program still running is ended first.
    void releaseDebugSession();
    void mainFileChangeEvent(const QString &oldMainFile);
    // New program arguments for the session (the arguments dialog).
    void programArgsChanged();

    // Session events.
    void debuggerBreakpointEvent(TDebugger *sender, const QString &file, int line);
    void debuggerLineChangeEvent(TDebugger *sender);
    void debuggerFileChangeEvent(TDebugger *sender);
    void debuggerStateChangeEvent(TDebugger *sender, int oldState, int newState);
    void debuggerProgramOutputEvent(TDebugger *sender, const QStringList &lines);
    void debuggerProgramErrorEvent(TDebugger *sender, const QString &text);
    // The code lines of a file arrived (they are asked for without waiting).
    void debuggerLineInfoEvent(TDebugger *sender, const QString &file);

    // Commands.
    void actDebugRunExecute();
    void actDebugStepOverExecute();
    void actDebugStepIntoExecute();
    void actDebugStepOutExecute();
    void actDebugEvaluateExecute();
    void actDebugAddWatchExecute();
    void actDebugWatchesExecute();
    void actDebugProgramInputExecute();
    // The selection of the active editor, or the word at its caret (with a variable's "$").
    static QString ExpressionAtCaret();
    void actDebugRunToCursorExecute();
    void actDebugPauseExecute();
    void actDebugResetExecute();
    void actDebugToggleBreakpointExecute();
    void actDebugClearFileBreakpointsExecute();
    void actDebugClearAllBreakpointsExecute();
    void actDebugLocalVarsExecute();
    void actDebugBreakpointsExecute();
    void actDebugCallStackExecute();
    void showDebugProcessWatcher();

    // Update rules: all of them when idle; the run commands on every poll of a debugger wait.
    void UpdateActions();
    void UpdateRunActions();

    static QString StateText(int state);

    // Where the editor stood when a run began: it comes back there when the run ends.
    QString debugReturnFile;
    int debugReturnLine = -1;

private:
    bool SaveCheck();
    QString MainFilePath(const QString &mainFile) const;
    void ShowWindow(TDebugToolWindow *window, bool show);
    void LoadLineInfo(const IEditorPtr &editor);
    bool Evaluate(const QString &expression, QString *value);

    TAppContext &m_ctx;
    TDebugActions m_actions;
    bool m_ownsWindows; // no window owns the debug windows (a bare context)
    std::shared_ptr<TDebugger> m_session;
    std::unique_ptr<TDebugViewsHub> m_hub;
};
