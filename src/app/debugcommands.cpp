// Debug commands, session events and the debug windows of the main window.
#include "debugcommands.h"

#include "appcontext.h"
#include "appinfo.h"
#include "common/userdialogs.h"
#include "feutils/feutils.h"
#include "debugger/debugger.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "settings/ui/windowplacement.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QListWidget>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace {

IEditorFactory *Factory()
{
    return AppSlots::EditorFactory.get();
}

} // namespace

TDebugCommands::TDebugCommands(TAppContext &context, const TDebugActions &actions)
    : QObject(context.window), m_ctx(context), m_actions(actions),
      m_ownsWindows(!context.window)
{
    QWidget *owner = context.window;
    frmDebugProcWatch = new TfrmDebugProcWatch(owner);
    frmLocalVars = new TfrmLocalVars(owner);
    frmDebugBreakpoints = new TfrmDebugBreakpoints(owner);
    frmDebugCallStack = new TfrmDebugCallStack(owner);
    if (owner)
        frmDebugBreakpoints->move(owner->geometry().center()
                                  - frmDebugBreakpoints->rect().center());
    if (TFEConfig *config = context.config) {
        RestoreWindowPlacement(*config, QStringLiteral("LocalVars"), frmLocalVars);
        RestoreWindowPlacement(*config, QStringLiteral("CallStack"), frmDebugCallStack);
    }
    m_hub = std::make_unique<TDebugViewsHub>(frmDebugProcWatch, frmDebugCallStack, frmLocalVars);
    SetDebugViews(m_hub.get());

    actDebugStepOut = new QAction(QStringLiteral("Step Out"), this);
    actDebugStepOut->setShortcut(QKeySequence(QStringLiteral("Shift+F8")));
    actDebugStepOut->setStatusTip(QStringLiteral("Run until the current function returns"));
    actDebugStepOut->setToolTip(QStringLiteral("Step Out"));
    actDebugStepOut->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
    if (actDebugStepOut->icon().isNull() && owner)
        actDebugStepOut->setIcon(owner->style()->standardIcon(QStyle::SP_ArrowUp));
    actDebugStepOut->setEnabled(false);

    const auto wire = [this](QAction *a, void (TDebugCommands::*slot)()) {
        connect(a, &QAction::triggered, this, slot);
    };
    const TDebugActions &a = m_actions;
    wire(a.actDebugRun, &TDebugCommands::actDebugRunExecute);
    wire(a.actDebugStepOver, &TDebugCommands::actDebugStepOverExecute);
    wire(a.actDebugStepInto, &TDebugCommands::actDebugStepIntoExecute);
    wire(actDebugStepOut, &TDebugCommands::actDebugStepOutExecute);
    wire(a.actDebugRunToCursor, &TDebugCommands::actDebugRunToCursorExecute);
    wire(a.actDebugPause, &TDebugCommands::actDebugPauseExecute);
    wire(a.actDebugReset, &TDebugCommands::actDebugResetExecute);
    wire(a.actDebugToggleBreakpoint, &TDebugCommands::actDebugToggleBreakpointExecute);
    wire(a.actDebugClearFileBreakpoints, &TDebugCommands::actDebugClearFileBreakpointsExecute);
    wire(a.actDebugClearAllBreakpoints, &TDebugCommands::actDebugClearAllBreakpointsExecute);
    wire(a.actDebugLocalVars, &TDebugCommands::actDebugLocalVarsExecute);
    wire(a.actDebugBreakpoints, &TDebugCommands::actDebugBreakpointsExecute);
    wire(a.actDebugCallStack, &TDebugCommands::actDebugCallStackExecute);
    for (QAction *c : {a.actDebugProcessWatcher, a.actDebugLocalVars, a.actDebugBreakpoints,
                       a.actDebugCallStack})
        c->setCheckable(true);
}

TDebugCommands::~TDebugCommands()
{
    if (DebugViews() == m_hub.get())
        SetDebugViews(nullptr);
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
    }
}

void TDebugCommands::InstallActions(QMenu *debugMenu, QAction *menuBefore, QMenu *,
                                    QToolBar *toolbar, QAction *toolbarAfter)
{
    debugMenu->insertAction(menuBefore, actDebugStepOut);
    const QList<QAction *> onBar = toolbar->actions();
    const qsizetype at = onBar.indexOf(toolbarAfter);
    toolbar->insertAction(at >= 0 && at + 1 < onBar.size() ? onBar.at(at + 1) : nullptr,
                          actDebugStepOut);
}

QString TDebugCommands::MainFilePath(const QString &mainFile) const
{
    return IncludeTrailingDelimiter(m_ctx.project->projectDirectory) + mainFile;
}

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
    TProjectProp *project = m_ctx.project;
    TFEConfig *config = m_ctx.config;
    if (!project || !config || !project->isOpen)
        return;
    if (project->CanDebug() && config->debuggerEnabled && !project->MainFileExists()) {
        m_ctx.MaybeShowTip(QString::fromLatin1(Tips::NeedMainToDebug));
        return;
    }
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
    TProjectProp *project = m_ctx.project;
    const QString main = MainFilePath(project->mainFile);
    auto session = std::make_shared<TDebugger>(
        main, m_ctx.WebArgs(), m_ctx.ProgramArgs(),
        TDebugEnvironment::Of(project, m_ctx.config));
    using namespace std::placeholders;
    session->OnBreakpointChange = std::bind(&TDebugCommands::debuggerBreakpointEvent, this, _1, _2, _3);
    session->OnLineChange = std::bind(&TDebugCommands::debuggerLineChangeEvent, this, _1);
    session->OnFileChange = std::bind(&TDebugCommands::debuggerFileChangeEvent, this, _1);
    session->OnStateChange = std::bind(&TDebugCommands::debuggerStateChangeEvent, this, _1, _2, _3);
    session->OnProgramOutput = std::bind(&TDebugCommands::debuggerProgramOutputEvent, this, _1, _2);
    session->OnProgramError = std::bind(&TDebugCommands::debuggerProgramErrorEvent, this, _1, _2);
    m_session = session;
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
    if (!m_session || e->IsModified() || !HasExtensionInList(path, m_ctx.config->phpExtensions))
        return;
    m_session->LoadLineInfo(path);
    e->Repaint();
}

void TDebugCommands::releaseDebugSession()
{
    if (m_session) {
        // A run still waiting inside the event loop ends now instead of holding the session.
        if (m_session->IsActive())
            m_session->Shutdown();
        m_session->OnBreakpointChange = nullptr;
        m_session->OnLineChange = nullptr;
        m_session->OnFileChange = nullptr;
        m_session->OnStateChange = nullptr;
        m_session->OnProgramOutput = nullptr;
        m_session->OnProgramError = nullptr;
    }
    if (AppSlots::Debugger == m_session)
        AppSlots::Debugger.reset();
    m_session.reset();
    frmLocalVars->Clear();
    frmDebugCallStack->lvCallStack->clear();
}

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
    if (repaint && Factory())
        if (IEditorPtr e = Factory()->FindEditor(MainFilePath(oldMainFile)))
            e->Repaint();
}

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
    if (frmDebugBreakpoints->isVisible())
        frmDebugBreakpoints->Refresh();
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
    if (sender->IsIdle())
        return;
    if (IEditorPtr e = m_ctx.OpenOrActivateFile(sender->CurrentFile)) {
        e->Activate();
        e->GotoLine(sender->CurrentLine);
    }
}

void TDebugCommands::debuggerLineChangeEvent(TDebugger *sender)
{
    debuggerFileChangeEvent(sender);
    // The execution line moved: every editor drops or draws its mark.
    if (IEditorFactory *f = Factory())
        for (int i = 0; i < f->GetEditorCount(); ++i)
            if (IEditorPtr e = f->GetEditor(i))
                e->Repaint();
    if (sender->IsPaused()) {
        if (frmDebugCallStack->isVisible())
            sender->RefreshCallStack();
        if (frmLocalVars->isVisible())
            sender->RefreshLocals();
    }
}

void TDebugCommands::debuggerStateChangeEvent(TDebugger *, int oldState, int newState)
{
    m_ctx.SetStatusMessage(StateText(newState));
    TProjectProp *project = m_ctx.project;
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
        if (project->showLocalVars && !frmLocalVars->isVisible())
            project->showLocalVars = false;
        if (project->showCallStack && !frmDebugCallStack->isVisible())
            project->showCallStack = false;
        ShowWindow(frmLocalVars, false);
        ShowWindow(frmDebugCallStack, false);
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
    m_ctx.WriteBuild({text});
}

// --- Commands --------------------------------------------------------------------------------

bool TDebugCommands::SaveCheck()
{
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
    if (SaveCheck() && m_session->CanStepOut())
        m_session->StepOut();
}

void TDebugCommands::actDebugRunToCursorExecute()
{
    IEditorPtr e = AppSlots::ActiveEditor;
    if (!m_session || !e)
        return;
    const QString file = e->GetFilePath();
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

void TDebugCommands::ShowWindow(QWidget *window, bool show)
{
    if (show && !window->isVisible())
        window->show();
    else if (!show && window->isVisible())
        window->hide();
}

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

void TDebugCommands::actDebugBreakpointsExecute()
{
    ShowWindow(frmDebugBreakpoints, !frmDebugBreakpoints->isVisible());
}

void TDebugCommands::showDebugProcessWatcher()
{
    ShowWindow(frmDebugProcWatch, !frmDebugProcWatch->isVisible());
}

void TDebugCommands::UpdateRunActions()
{
    TDebugger *s = m_session.get();
    m_actions.actDebugPause->setEnabled(s && s->CanPause());
    m_actions.actDebugRun->setEnabled(s && s->CanRun());
    m_actions.actDebugStepOver->setEnabled(s && s->CanStep());
    m_actions.actDebugStepInto->setEnabled(s && s->CanStep());
    actDebugStepOut->setEnabled(s && s->CanStepOut());
    m_actions.actDebugReset->setEnabled(s && s->CanReset());
}

void TDebugCommands::UpdateActions()
{
    UpdateRunActions();
    TDebugger *s = m_session.get();
    IEditorPtr e = AppSlots::ActiveEditor;
    const QString path = e ? e->GetFilePath() : QString();
    m_actions.actDebugRunToCursor->setEnabled(s && e
                                              && s->CanRunToCursor(path, e->GetCaretPos().y()));
    m_actions.actDebugToggleBreakpoint->setEnabled(s && e);
    m_actions.actDebugClearFileBreakpoints->setEnabled(s && e && s->HasBreakpoints(path));
    m_actions.actDebugClearAllBreakpoints->setEnabled(s && e);
    const bool open = m_ctx.ProjectOpen();
    m_actions.actDebugProcessWatcher->setEnabled(true);
    m_actions.actDebugProcessWatcher->setChecked(frmDebugProcWatch->isVisible());
    m_actions.actDebugLocalVars->setEnabled(open);
    m_actions.actDebugLocalVars->setChecked(open && m_ctx.project->showLocalVars);
    m_actions.actDebugBreakpoints->setEnabled(true);
    m_actions.actDebugBreakpoints->setChecked(frmDebugBreakpoints->isVisible());
    m_actions.actDebugCallStack->setEnabled(open);
    m_actions.actDebugCallStack->setChecked(open && m_ctx.project->showCallStack);
}

