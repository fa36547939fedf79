// Debug commands, session events and the debug windows of the main window.
#include "debugcommands.h"

#include "appcontext.h"
#include "appinfo.h"
#include "common/userdialogs.h"
#include "feutils/feutils.h"
#include "debugger/debugger.h"
#include "editor/commandsmodule.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "settings/ui/windowplacement.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Callers take a null factory to mean there are no editors, and skip the editor work.
IEditorFactory *Factory()
{
    return AppSlots::EditorFactory.get();
}

} // namespace

// Without a main window the six tool windows get no parent, so m_ownsWindows makes the destructor
// delete them. With a window, its ownership removes them.
TDebugCommands::TDebugCommands(TAppContext &context, const TDebugActions &actions)
    : QObject(context.window), m_ctx(context), m_actions(actions),
      m_ownsWindows(!context.window)
{
    QWidget *owner = context.window;
    frmDebugProcWatch = new TfrmDebugProcWatch(owner);
    frmLocalVars = new TfrmLocalVars(owner);
    frmDebugBreakpoints = new TfrmDebugBreakpoints(owner);
    frmDebugCallStack = new TfrmDebugCallStack(owner);
    frmDebugWatches = new TfrmDebugWatches(owner);
    frmDebugEvaluate = new TfrmDebugEvaluate(owner);
    // The Watches and Evaluate windows share one evaluator. Both therefore get false with no
    // session, or when the run is not paused.
    const auto evaluator = [this](const QString &text, QString *value) {
        return Evaluate(text, value);
    };
    frmDebugWatches->Evaluate = evaluator;
    frmDebugEvaluate->Evaluate = evaluator;
    // The Watches window is shown before the watch is added, so a watch sent from Evaluate is seen
    // at once.
    frmDebugEvaluate->OnWatch = [this](const QString &text) {
        ShowWindow(frmDebugWatches, true);
        frmDebugWatches->AddWatch(text);
    };
    // The box starts with the expression at the caret. The result is the text in the box when it
    // is confirmed, or an empty string when it is cancelled.
    frmDebugWatches->AskExpression = [] {
        QString text = ExpressionAtCaret();
        return UserDialogs().InputBox(QStringLiteral("Add Watch"), QStringLiteral("Expression:"),
                                      text)
                   ? text
                   : QString();
    };
    // Watches are evaluated again each time their window becomes shown, since stops passed while
    // it was hidden left no values in it.
    connect(frmDebugWatches, &TDebugToolWindow::Shown, frmDebugWatches, &TfrmDebugWatches::Refresh);
    // The window's top-left goes to the owner's centre minus its own centre. An owner centred at
    // (500, 400) and a 201x101 window, whose centre is (100, 50), put it at (400, 350).
    if (owner)
        frmDebugBreakpoints->move(owner->geometry().center()
                                  - frmDebugBreakpoints->rect().center());
    // Only the Local Variables and Call Stack windows get a saved placement, and only when there
    // is a config.
    if (TFEConfig *config = context.config) {
        RestoreWindowPlacement(*config, QStringLiteral("LocalVars"), frmLocalVars);
        RestoreWindowPlacement(*config, QStringLiteral("CallStack"), frmDebugCallStack);
    }
    // The hub bundles the process watch, call stack and locals windows and is installed for the
    // whole application. The destructor removes it only while it is still the one installed.
    m_hub = std::make_unique<TDebugViewsHub>(frmDebugProcWatch, frmDebugCallStack, frmLocalVars);
    SetDebugViews(m_hub.get());

    actDebugStepOut = new QAction(QStringLiteral("Step Out"), this);
    actDebugStepOut->setShortcut(QKeySequence(QStringLiteral("Shift+F8")));
    actDebugStepOut->setStatusTip(QStringLiteral("Run until the current function returns"));
    actDebugStepOut->setToolTip(QStringLiteral("Step Out"));
    actDebugStepOut->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
    // When the icon theme has no such icon, the owner's style gives one; without an owner the
    // action stays without an icon.
    if (actDebugStepOut->icon().isNull() && owner)
        actDebugStepOut->setIcon(owner->style()->standardIcon(QStyle::SP_ArrowUp));
    // It stays disabled until UpdateRunActions finds a session that can step out.
    actDebugStepOut->setEnabled(false);
    // The action belongs to this object. Its tooltip is the caption with every '.' removed, so
    // "Evaluate/Modify..." becomes "Evaluate/Modify". An empty key sets no shortcut.
    const auto own = [this](const char *caption, const char *key) {
        auto *a = new QAction(QString::fromLatin1(caption), this);
        a->setToolTip(QString::fromLatin1(caption).remove(QLatin1Char('.')));
        if (*key)
            a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        return a;
    };
    actDebugEvaluate = own("Evaluate/Modify...", "Ctrl+F7");
    actDebugAddWatch = own("Add Watch", "Ctrl+F5");
    actDebugWatches = own("Watches", "Ctrl+Alt+W");
    actDebugWatches->setCheckable(true);
    actDebugProgramInput = own("Program Input...", "Ctrl+Alt+I");
    actDebugProgramInput->setStatusTip(
        QStringLiteral("Send a line to the standard input of the program that runs"));
    actDebugEndProgramInput = own("End Program Input", "");
    actDebugEndProgramInput->setStatusTip(
        QStringLiteral("End the standard input of the program that runs"));
    // This starts checked. createDebugSession copies the state into each new session, so a toggle
    // made while there is no session still applies to the next one.
    actDebugBreakOnExceptions = own("Break On Uncaught Exceptions", "");
    actDebugBreakOnExceptions->setCheckable(true);
    actDebugBreakOnExceptions->setChecked(true);
    // A toggle while a session exists changes that session at once.
    connect(actDebugBreakOnExceptions, &QAction::toggled, this, [this](bool on) {
        if (m_session)
            m_session->BreakOnExceptions = on;
    });

    // The shared actions in m_actions are only connected here; the actions this class creates are
    // also added to menus in InstallActions.
    const auto wire = [this](QAction *a, void (TDebugCommands::*slot)()) {
        connect(a, &QAction::triggered, this, slot);
    };
    const TDebugActions &a = m_actions;
    wire(a.actDebugRun, &TDebugCommands::actDebugRunExecute);
    wire(a.actDebugStepOver, &TDebugCommands::actDebugStepOverExecute);
    wire(a.actDebugStepInto, &TDebugCommands::actDebugStepIntoExecute);
    wire(actDebugStepOut, &TDebugCommands::actDebugStepOutExecute);
    wire(actDebugEvaluate, &TDebugCommands::actDebugEvaluateExecute);
    wire(actDebugAddWatch, &TDebugCommands::actDebugAddWatchExecute);
    wire(actDebugWatches, &TDebugCommands::actDebugWatchesExecute);
    wire(actDebugProgramInput, &TDebugCommands::actDebugProgramInputExecute);
    // Without a session the command does nothing.
    connect(actDebugEndProgramInput, &QAction::triggered, this, [this] {
        if (m_session)
            m_session->EndProgramInput();
    });
    wire(a.actDebugRunToCursor, &TDebugCommands::actDebugRunToCursorExecute);
    wire(a.actDebugPause, &TDebugCommands::actDebugPauseExecute);
    wire(a.actDebugReset, &TDebugCommands::actDebugResetExecute);
    wire(a.actDebugToggleBreakpoint, &TDebugCommands::actDebugToggleBreakpointExecute);
    wire(a.actDebugClearFileBreakpoints, &TDebugCommands::actDebugClearFileBreakpointsExecute);
    wire(a.actDebugClearAllBreakpoints, &TDebugCommands::actDebugClearAllBreakpointsExecute);
    wire(a.actDebugLocalVars, &TDebugCommands::actDebugLocalVarsExecute);
    wire(a.actDebugBreakpoints, &TDebugCommands::actDebugBreakpointsExecute);
    wire(a.actDebugCallStack, &TDebugCommands::actDebugCallStackExecute);
    // These four are made checkable so that the setChecked calls in UpdateActions show whether
    // each window or preference is on.
    for (QAction *c : {a.actDebugProcessWatcher, a.actDebugLocalVars, a.actDebugBreakpoints,
                       a.actDebugCallStack})
        c->setCheckable(true);
}

TDebugCommands::~TDebugCommands()
{
    // Only the hub this object installed is removed, so one installed later is left in place.
    if (DebugViews() == m_hub.get())
        SetDebugViews(nullptr);
    // The session is shut down before it is dropped. The application-wide pointer is cleared only
    // when it still points to this session.
    if (m_session) {
        m_session->Shutdown();
        if (AppSlots::Debugger == m_session)
            AppSlots::Debugger.reset();
        m_session.reset();
    }
    if (m_ownsWindows) {
        delete frmDebugProcWatch;
        delete frmLocalVars;
        delete frmDebugBreakpoints;
        delete frmDebugCallStack;
        delete frmDebugWatches;
        delete frmDebugEvaluate;
    }
}

// Step Out goes into the debug menu ahead of menuBefore, and Watches goes to the end of the
// windows menu. The five other actions are each inserted before the windows menu's own entry, so
// they keep the listed order.
void TDebugCommands::InstallActions(QMenu *debugMenu, QAction *menuBefore, QMenu *windowsMenu,
                                    QToolBar *toolbar, QAction *toolbarAfter)
{
    debugMenu->insertAction(menuBefore, actDebugStepOut);
    windowsMenu->addAction(actDebugWatches);
    for (QAction *a : {actDebugEvaluate, actDebugAddWatch, actDebugProgramInput,
                       actDebugEndProgramInput, actDebugBreakOnExceptions})
        debugMenu->insertAction(windowsMenu->menuAction(), a);
    // The editors' context menu offers Add Watch on the selection or the word at the caret.
    if (m_ctx.commands)
        m_ctx.commands->editorPopupExtras << actDebugAddWatch;
    // Step Out goes just after toolbarAfter. With actions [A, B, C] and B as toolbarAfter (index
    // 1), it goes before C. With C (index 2), index 3 is not below 3, so a null target appends it
    // at the end. A missing toolbarAfter gives index -1 and also appends it.
    const QList<QAction *> onBar = toolbar->actions();
    const qsizetype at = onBar.indexOf(toolbarAfter);
    toolbar->insertAction(at >= 0 && at + 1 < onBar.size() ? onBar.at(at + 1) : nullptr,
                          actDebugStepOut);
}

// Four tool windows become the contents of docks. The process watch and Evaluate windows stay free
// windows.
void TDebugCommands::DockWindows(QMainWindow *window)
{
    const auto dock = [&](TDebugToolWindow *w, Qt::DockWidgetArea area) {
        auto *d = new QDockWidget(w->windowTitle(), window);
        // The dock's object name is "dock" plus the window's name without its first three
        // characters, so a name such as frmLocalVars gives dockLocalVars. QMainWindow's saved dock
        // state is keyed by these names.
        d->setObjectName(QStringLiteral("dock") + w->objectName().mid(3));
        d->setAccessibleName(w->windowTitle());
        // Qt::Widget turns the free window into a plain child the dock can hold. Dock records the
        // dock on the window, and each window starts hidden.
        w->setWindowFlags(Qt::Widget);
        d->setWidget(w);
        w->Dock = d;
        window->addDockWidget(area, d);
        w->hide();
        return d;
    };
    QDockWidget *locals = dock(frmLocalVars, Qt::BottomDockWidgetArea);
    QDockWidget *watches = dock(frmDebugWatches, Qt::BottomDockWidgetArea);
    QDockWidget *stack = dock(frmDebugCallStack, Qt::RightDockWidgetArea);
    QDockWidget *breakpoints = dock(frmDebugBreakpoints, Qt::RightDockWidgetArea);
    // Locals and Watches sit side by side at the bottom, and Call Stack sits above Breakpoints on
    // the right.
    window->splitDockWidget(locals, watches, Qt::Horizontal);
    window->splitDockWidget(stack, breakpoints, Qt::Vertical);
    // A dock closed by its own button is a window the user closed.
    for (TDebugToolWindow *w : std::initializer_list<TDebugToolWindow *>{
             frmLocalVars, frmDebugCallStack, frmDebugWatches, frmDebugBreakpoints})
        connect(w->Dock, &QDockWidget::visibilityChanged, this, [this] { UpdateActions(); });
}

// After the main window restores its docks, Local Variables and Call Stack stay hidden unless a
// session is active. When a run starts, debuggerStateChangeEvent shows them as the project asks.
void TDebugCommands::DocksRestored()
{
    const bool running = m_session && m_session->IsActive();
    for (TDebugToolWindow *w :
         std::initializer_list<TDebugToolWindow *>{frmLocalVars, frmDebugCallStack})
        if (w->Dock && !running)
            w->Dock->hide();
}

QString TDebugCommands::MainFilePath(const QString &mainFile) const
{
    // The main file name is relative and is joined to the project directory.
    return IncludeTrailingDelimiter(m_ctx.project->projectDirectory) + mainFile;
}

// Each text starts with a blank. State 1 is running, 2 is paused, and any other value reads Ready.
QString TDebugCommands::StateText(int state)
{
    switch (state) {
    case 1: return QStringLiteral(" Program is running");
    case 2: return QStringLiteral(" Program is paused");
    default: return QStringLiteral(" Ready");
    }
}

// --- Sessions --------------------------------------------------------------------------------

void TDebugCommands::ensureDebugSession()
{
    // Nothing happens without an open project and a config. A debuggable project with the debugger
    // on but no main file only shows a tip.
    TProjectProp *project = m_ctx.project;
    TFEConfig *config = m_ctx.config;
    if (!project || !config || !project->isOpen)
        return;
    if (project->CanDebug() && config->debuggerEnabled && !project->MainFileExists()) {
        m_ctx.MaybeShowTip(QString::fromLatin1(Tips::NeedMainToDebug));
        return;
    }
    // A session is made only once, and only while the debugger is on and the main file exists.
    if (config->debuggerEnabled && project->MainFileExists() && !m_session)
        createDebugSession();
    // A file opened into a session learns its code lines (tagging also asks for them, but
    // tagging may be switched off).
    if (IEditorFactory *f = Factory(); f && m_session && !m_session->IsRunning()) {
        for (int i = 0; i < f->GetEditorCount(); ++i)
            if (IEditorPtr e = f->GetEditor(i); e && !m_session->HasLineInfo(e->GetFilePath()))
                LoadLineInfo(e);
    }
}

void TDebugCommands::createDebugSession()
{
    // The project is not checked here; both callers check or use it first.
    TProjectProp *project = m_ctx.project;
    const QString main = MainFilePath(project->mainFile);
    auto session = std::make_shared<TDebugger>(
        main, m_ctx.WebArgs(), m_ctx.ProgramArgs(),
        TDebugEnvironment::Of(project, m_ctx.config));
    using namespace std::placeholders;
    // Each session callback is bound to this object. releaseDebugSession clears them all before
    // the session is dropped.
    session->OnBreakpointChange = std::bind(&TDebugCommands::debuggerBreakpointEvent, this, _1, _2, _3);
    session->OnLineChange = std::bind(&TDebugCommands::debuggerLineChangeEvent, this, _1);
    session->OnFileChange = std::bind(&TDebugCommands::debuggerFileChangeEvent, this, _1);
    session->OnStateChange = std::bind(&TDebugCommands::debuggerStateChangeEvent, this, _1, _2, _3);
    session->OnProgramOutput = std::bind(&TDebugCommands::debuggerProgramOutputEvent, this, _1, _2);
    session->OnProgramError = std::bind(&TDebugCommands::debuggerProgramErrorEvent, this, _1, _2);
    session->OnLineInfo = std::bind(&TDebugCommands::debuggerLineInfoEvent, this, _1, _2);
    session->BreakOnExceptions = actDebugBreakOnExceptions->isChecked();
    m_session = session;
    // The same session is published application-wide, and the destructor and releaseDebugSession
    // clear that slot only while it still holds this session.
    AppSlots::Debugger = session;
    // Every open file shows its code lines, the main file's first.
    if (IEditorFactory *f = Factory()) {
        if (IEditorPtr e = f->FindEditor(main))
            e->RefreshLineInfo();
        for (int i = 0; i < f->GetEditorCount(); ++i)
            if (IEditorPtr e = f->GetEditor(i); e && !session->HasLineInfo(e->GetFilePath()))
                LoadLineInfo(e);
    }
}

void TDebugCommands::LoadLineInfo(const IEditorPtr &e)
{
    // Any PHP source, whether or not tagging (which also asks for them) is switched on.
    const QString path = e->GetFilePath();
    // The information is asked for by path. An editor whose text differs from the saved file is
    // skipped, as is any file whose extension is not in the PHP list.
    if (!m_session || e->IsModified() || !HasExtensionInList(path, m_ctx.config->phpExtensions))
        return;
    m_session->LoadLineInfo(path);
    e->Repaint();
}

// When the file has no open editor, or there is no factory, the information that just arrived is
// dropped again.
void TDebugCommands::debuggerLineInfoEvent(TDebugger *sender, const QString &file)
{
    // The editor shows its code lines now; one closed meanwhile needs them no more.
    IEditorFactory *f = Factory();
    IEditorPtr e = f ? f->FindEditor(file) : nullptr;
    if (!e) {
        sender->ClearLineInfo(file);
        return;
    }
    e->Repaint();
}

// The box opens only while the program runs, and starts empty.
void TDebugCommands::actDebugProgramInputExecute()
{
    QString line;
    if (!m_session || !m_session->IsRunning()
        || !UserDialogs().InputBox(QStringLiteral("Program Input"),
                                   QStringLiteral("Line for the program's standard input:"),
                                   line))
        return;
    // The run may have ended while the box was open.
    if (!m_session || !m_session->SendProgramInput(line))
        m_ctx.SetStatusMessage(QStringLiteral("The program no longer runs: the input was not sent"));
}

// Safe to call with no session, and it still clears the Local Variables and Call Stack windows.
void TDebugCommands::releaseDebugSession()
{
    if (m_session) {
        // A run still waiting inside the event loop ends now instead of holding the session.
        if (m_session->IsActive())
            m_session->Shutdown();
        // The callbacks are cleared, so a session that other owners of the shared pointer keep
        // alive no longer calls into this object.
        m_session->OnBreakpointChange = nullptr;
        m_session->OnLineChange = nullptr;
        m_session->OnFileChange = nullptr;
        m_session->OnStateChange = nullptr;
        m_session->OnProgramOutput = nullptr;
        m_session->OnProgramError = nullptr;
        m_session->OnLineInfo = nullptr;
    }
    if (AppSlots::Debugger == m_session)
        AppSlots::Debugger.reset();
    m_session.reset();
    frmLocalVars->Clear();
    frmDebugCallStack->lvCallStack->clear();
}

// With the debugger on and a new main file that exists, the session is released and made again for
// it. A cleared main file drops the session. In every other case the current session stays.
void TDebugCommands::mainFileChangeEvent(const QString &oldMainFile)
{
    TProjectProp *project = m_ctx.project;
    TFEConfig *config = m_ctx.config;
    const QString newMain = project->mainFile.isEmpty() ? QString()
                                                        : MainFilePath(project->mainFile);
    bool repaint = false;
    if (config->debuggerEnabled && !newMain.isEmpty() && QFileInfo(newMain).isFile()) {
        releaseDebugSession();
        createDebugSession();
        repaint = true;
    } else if (m_session && project->mainFile.isEmpty()) {
        releaseDebugSession();
        repaint = true;
    }
    // After a change the old main file's editor is repainted, so it drops what it drew for the old
    // session.
    if (repaint && Factory())
        if (IEditorPtr e = Factory()->FindEditor(MainFilePath(oldMainFile)))
            e->Repaint();
}

// Without a session nothing is kept, because a new session reads the arguments when it is made. An
// existing one gets both argument sets and is then told the main file changed.
void TDebugCommands::programArgsChanged()
{
    if (!m_session)
        return;
    m_session->Proc()->WebArgs = m_ctx.WebArgs();
    m_session->Proc()->ProgramArgs = m_ctx.ProgramArgs();
    m_session->MainFileChanged();
}

// --- Events ----------------------------------------------------------------------------------

void TDebugCommands::debuggerBreakpointEvent(TDebugger *, const QString &file, int line)
{
    // The breakpoint list is rebuilt only while its window is shown.
    if (frmDebugBreakpoints->Showing())
        frmDebugBreakpoints->Refresh();
    // For a positive line, the file is opened and repainted only if it exists on disk. Any other
    // line names no line, so only the active editor is repainted.
    if (line > 0) {
        if (!QFileInfo(file).isFile())
            return;
        if (IEditorPtr e = m_ctx.OpenOrActivateFile(file))
            e->Repaint();
    } else if (IEditorPtr e = AppSlots::ActiveEditor) {
        e->Repaint();
    }
}

void TDebugCommands::debuggerFileChangeEvent(TDebugger *sender)
{
    // An idle session has no current place, so the editors are left alone.
    if (sender->IsIdle())
        return;
    if (IEditorPtr e = m_ctx.OpenOrActivateFile(sender->CurrentFile)) {
        e->Activate();
        e->GotoLine(sender->CurrentLine);
    }
}

// First the editor goes to the new file and line; then every editor repaints.
void TDebugCommands::debuggerLineChangeEvent(TDebugger *sender)
{
    debuggerFileChangeEvent(sender);
    // The execution line moved: every editor drops or draws its mark.
    if (IEditorFactory *f = Factory())
        for (int i = 0; i < f->GetEditorCount(); ++i)
            if (IEditorPtr e = f->GetEditor(i))
                e->Repaint();
    // Watches show every stop's values, and that there are none once the run is over.
    if (frmDebugWatches->Showing())
        frmDebugWatches->Refresh();
    // The call stack and locals are asked for only at a pause, and only when their window is
    // shown.
    if (sender->IsPaused()) {
        if (frmDebugCallStack->Showing())
            sender->RefreshCallStack();
        if (frmLocalVars->Showing())
            sender->RefreshLocals();
    }
}

// The status bar always gets the new state. Moves between running and paused change nothing else.
void TDebugCommands::debuggerStateChangeEvent(TDebugger *, int oldState, int newState)
{
    m_ctx.SetStatusMessage(StateText(newState));
    TProjectProp *project = m_ctx.project;
    // At the start of a run, the active editor's file and caret line are kept, or -1 when there is
    // no editor. Editors are locked, the Go button is disabled, output is cleared, and the windows
    // the project asks for are shown.
    if (oldState == TDebugger::dsIdle) {
        IEditorPtr active = AppSlots::ActiveEditor;
        debugReturnFile = active ? active->GetFilePath() : QString();
        debugReturnLine = active ? active->GetCaretPos().y() : -1;
        if (Factory())
            Factory()->LockAllForDebugging();
        m_actions.bProjGo->setEnabled(false);
        m_ctx.ClearOutputArea();
        if (project->showLocalVars)
            ShowWindow(frmLocalVars, true);
        if (project->showCallStack)
            ShowWindow(frmDebugCallStack, true);
    } else if (newState == TDebugger::dsIdle) {
        if (Factory())
            Factory()->UnlockAllAfterDebugging();
        m_actions.bProjGo->setEnabled(true);
        // A window the user closed during the run turns its project preference off, so the next
        // run does not reopen it.
        if (project->showLocalVars && !frmLocalVars->Showing())
            project->showLocalVars = false;
        if (project->showCallStack && !frmDebugCallStack->Showing())
            project->showCallStack = false;
        ShowWindow(frmLocalVars, false);
        ShowWindow(frmDebugCallStack, false);
        // The editor returns to the place kept when the run began, unless there was no active
        // editor then.
        if (debugReturnLine != -1) {
            if (IEditorPtr e = m_ctx.OpenOrActivateFile(debugReturnFile)) {
                e->GotoLine(debugReturnLine);
                e->Activate();
            }
        }
    }
}

void TDebugCommands::debuggerProgramOutputEvent(TDebugger *, const QStringList &lines)
{
    m_ctx.WriteOutput(lines);
}

void TDebugCommands::debuggerProgramErrorEvent(TDebugger *, const QString &text)
{
    // An error goes to the build area as a one-line list.
    m_ctx.WriteBuild({text});
}

// --- Commands --------------------------------------------------------------------------------

bool TDebugCommands::SaveCheck()
{
    // Unsaved editors are all saved first. If any stays modified, the command stops. Otherwise the
    // result is true only when a session exists, so callers may use m_session.
    IEditorFactory *f = Factory();
    if (f && f->AnyModified()) {
        f->SaveAll(true);
        if (f->AnyModified())
            return false;
    }
    return m_session != nullptr;
}

void TDebugCommands::actDebugRunExecute()
{
    if (SaveCheck())
        m_session->Run();
}

void TDebugCommands::actDebugStepOverExecute()
{
    if (SaveCheck())
        m_session->StepOver();
}

void TDebugCommands::actDebugStepIntoExecute()
{
    if (SaveCheck())
        m_session->StepInto();
}

void TDebugCommands::actDebugStepOutExecute()
{
    // Step Out also needs the session to allow it right now.
    if (SaveCheck() && m_session->CanStepOut())
        m_session->StepOut();
}

// The result is false, and *value is left unchanged, without a session, while the program is not
// paused, or when the query fails.
bool TDebugCommands::Evaluate(const QString &expression, QString *value)
{
    QStringList lines;
    if (!m_session || !m_session->IsPaused() || !m_session->GetVariableValue(expression, lines))
        return false;
    // PHP's complaints about the expression follow its value, shortly.
    static const QRegularExpression complaint(
        QStringLiteral("^\\[PHP ([^:]+):\\s*(.*?)(?: in eval\\(\\)'d code on line \\d+)?\\]$"));
    QStringList values, notes;
    for (const QString &l : std::as_const(lines)) {
        if (const QRegularExpressionMatch m = complaint.match(l.trimmed()); m.hasMatch())
            notes << m.captured(1) + QStringLiteral(": ") + m.captured(2);
        else
            values << l;
    }
    *value = values.join(QLatin1Char(' ')).trimmed();
    if (!notes.isEmpty())
        *value += QStringLiteral(" (") + notes.join(QStringLiteral("; ")) + QLatin1Char(')');
    return true;
}

QString TDebugCommands::ExpressionAtCaret()
{
    // A selection wins and is trimmed. Otherwise the word at the caret is used, made of letters,
    // digits and '_'.
    IEditorPtr e = AppSlots::ActiveEditor;
    QsciScintilla *c = e ? e->GetEditControl() : nullptr;
    if (!c)
        return {};
    if (c->hasSelectedText())
        return c->selectedText().trimmed();
    int line = 0, index = 0;
    c->getCursorPosition(&line, &index);
    const QString text = c->text(line);
    const auto isWord = [&](qsizetype i) {
        return i >= 0 && i < text.size() &&
               (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_'));
    };
    // The position is in bytes; the line's text in characters.
    qsizetype at = QString::fromUtf8(text.toUtf8().left(index)).size();
    // A caret just past a word still takes that word. On "echo $total;" with the caret before ';',
    // at steps back onto 'l' and grows to "total". The '$' in front then makes the result
    // "$total".
    if (!isWord(at) && isWord(at - 1))
        --at;
    if (!isWord(at))
        return {};
    qsizetype from = at, to = at;
    while (isWord(from - 1))
        --from;
    while (isWord(to + 1))
        ++to;
    if (from > 0 && text.at(from - 1) == QLatin1Char('$'))
        --from;
    return text.mid(from, to - from + 1);
}

// When no expression is found, the window keeps its previous expression. Either way it is shown,
// raised and evaluated at once.
void TDebugCommands::actDebugEvaluateExecute()
{
    const QString text = ExpressionAtCaret();
    if (!text.isEmpty())
        frmDebugEvaluate->edExpression->setText(text);
    ShowWindow(frmDebugEvaluate, true);
    frmDebugEvaluate->raise();
    frmDebugEvaluate->EvaluateClick();
}

// The Watches window opens even when there is no expression to add.
void TDebugCommands::actDebugAddWatchExecute()
{
    const QString text = ExpressionAtCaret();
    ShowWindow(frmDebugWatches, true);
    if (!text.isEmpty())
        frmDebugWatches->AddWatch(text);
}

void TDebugCommands::actDebugWatchesExecute()
{
    ShowWindow(frmDebugWatches, !frmDebugWatches->Showing());
}

void TDebugCommands::actDebugRunToCursorExecute()
{
    IEditorPtr e = AppSlots::ActiveEditor;
    if (!m_session || !e)
        return;
    const QString file = e->GetFilePath();
    // The caret's y is the line that both the check and the run use.
    const int line = e->GetCaretPos().y();
    if (m_session->CanRunToCursor(file, line))
        m_session->RunToCursor(file, line);
}

void TDebugCommands::actDebugPauseExecute()
{
    if (m_session)
        m_session->Pause();
}

void TDebugCommands::actDebugResetExecute()
{
    if (m_session)
        m_session->Reset();
}

void TDebugCommands::actDebugToggleBreakpointExecute()
{
    IEditorPtr e = AppSlots::ActiveEditor;
    if (m_session && e)
        m_session->ToggleBreakpoint(e->GetFilePath(), e->GetCaretPos().y());
}

void TDebugCommands::actDebugClearFileBreakpointsExecute()
{
    IEditorPtr e = AppSlots::ActiveEditor;
    if (m_session && e)
        m_session->ClearFileBreakpoints(e->GetFilePath());
}

void TDebugCommands::actDebugClearAllBreakpointsExecute()
{
    if (m_session)
        m_session->ClearAllBreakpoints();
}

// show or hide is called only when the window's state differs from the one asked for.
void TDebugCommands::ShowWindow(TDebugToolWindow *window, bool show)
{
    if (show && !window->Showing())
        window->show();
    else if (!show && window->Showing())
        window->hide();
}

// This flips the project preference. The window follows at once only during a run; otherwise the
// next run start applies the preference.
void TDebugCommands::actDebugLocalVarsExecute()
{
    TProjectProp *project = m_ctx.project;
    project->showLocalVars = !project->showLocalVars;
    if (m_session && !m_session->IsIdle())
        ShowWindow(frmLocalVars, project->showLocalVars);
}

void TDebugCommands::actDebugCallStackExecute()
{
    TProjectProp *project = m_ctx.project;
    project->showCallStack = !project->showCallStack;
    if (m_session && !m_session->IsIdle())
        ShowWindow(frmDebugCallStack, project->showCallStack);
}

// This toggle and the process-watch one below work without a session or a project.
void TDebugCommands::actDebugBreakpointsExecute()
{
    ShowWindow(frmDebugBreakpoints, !frmDebugBreakpoints->Showing());
}

void TDebugCommands::showDebugProcessWatcher()
{
    ShowWindow(frmDebugProcWatch, !frmDebugProcWatch->Showing());
}

// Without a session every run action is disabled. Program input can be sent or ended only while
// the program runs.
void TDebugCommands::UpdateRunActions()
{
    TDebugger *s = m_session.get();
    m_actions.actDebugPause->setEnabled(s && s->CanPause());
    m_actions.actDebugRun->setEnabled(s && s->CanRun());
    m_actions.actDebugStepOver->setEnabled(s && s->CanStep());
    m_actions.actDebugStepInto->setEnabled(s && s->CanStep());
    actDebugStepOut->setEnabled(s && s->CanStepOut());
    m_actions.actDebugReset->setEnabled(s && s->CanReset());
    actDebugProgramInput->setEnabled(s && s->IsRunning());
    actDebugEndProgramInput->setEnabled(s && s->IsRunning());
}

void TDebugCommands::UpdateActions()
{
    UpdateRunActions();
    TDebugger *s = m_session.get();
    IEditorPtr e = AppSlots::ActiveEditor;
    const QString path = e ? e->GetFilePath() : QString();
    // Run to Cursor is enabled only where the session allows stopping at the active editor's caret
    // line.
    m_actions.actDebugRunToCursor->setEnabled(s && e
                                              && s->CanRunToCursor(path, e->GetCaretPos().y()));
    m_actions.actDebugToggleBreakpoint->setEnabled(s && e);
    m_actions.actDebugClearFileBreakpoints->setEnabled(s && e && s->HasBreakpoints(path));
    m_actions.actDebugClearAllBreakpoints->setEnabled(s && e);
    // Local Variables and Call Stack need an open project. Their checks show the project
    // preferences, not whether the windows are visible.
    const bool open = m_ctx.ProjectOpen();
    m_actions.actDebugProcessWatcher->setEnabled(true);
    m_actions.actDebugProcessWatcher->setChecked(frmDebugProcWatch->Showing());
    m_actions.actDebugLocalVars->setEnabled(open);
    m_actions.actDebugLocalVars->setChecked(open && m_ctx.project->showLocalVars);
    m_actions.actDebugBreakpoints->setEnabled(true);
    m_actions.actDebugBreakpoints->setChecked(frmDebugBreakpoints->Showing());
    m_actions.actDebugCallStack->setEnabled(open);
    actDebugWatches->setChecked(frmDebugWatches->Showing());
    // Evaluate needs a session, but Add Watch needs only an active editor, since a watch can wait
    // for a later run.
    actDebugEvaluate->setEnabled(s != nullptr);
    actDebugAddWatch->setEnabled(e != nullptr);
    m_actions.actDebugCallStack->setChecked(open && m_ctx.project->showCallStack);
}

