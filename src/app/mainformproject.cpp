// The project commands as the commands module reaches them, their enabling rules, the hooks
// that the tags, debugger and workspace features fill, and an opening's later pieces.
#include "mainform.h"
#include "workspace.h"

#include "apptagging.h"
#include "livechecks.h"
#include "editor/editortabsheet.h"

#include "completioncommands.h"
#include "deploycommands.h"
#include "driver/fesystem.h"
#include "tagnavigators.h"
#include "debugcommands.h"

#include "common/userdialogs.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

bool TMainForm::ProjectOpen() const
{
    return m_ctx.project && m_ctx.project->isOpen;
}

bool TMainForm::DebugSessionActive() const
{
    // A session is active while one is held and it can be paused, stepped or reset.
    const IDebuggerPtr &d = AppSlots::Debugger;
    return d && (d->CanPause() || d->CanReset());
}

bool TMainForm::CanCloseProject()
{
    return ProjectOpen() && !busy;
}

bool TMainForm::CanSaveProjectAs()
{
    return ProjectOpen() && !busy;
}

bool TMainForm::CanShowProperties()
{
    return ProjectOpen() && !busy;
}

bool TMainForm::CanBuild()
{
    return m_build && m_build->CanBuild();
}

bool TMainForm::CanInterpret()
{
    return m_build && m_build->CanInterpret();
}

bool TMainForm::CanClean()
{
    return m_build && m_build->CanClean();
}

bool TMainForm::CanRunProgram()
{
    return m_build && m_build->CanRunProgram();
}

bool TMainForm::CanSetProgramArgs()
{
    return m_build && m_build->CanSetProgramArgs();
}

bool TMainForm::CanDeploy()
{
    return m_deploy && m_deploy->CanDeploy();
}

bool TMainForm::CanFindDeclaration(QAction *action)
{
    return m_completion && m_completion->findDeclarationUpdate(action);
}

bool TMainForm::CanTopicSearch(QAction *action)
{
    return m_completion && m_completion->topicSearchUpdate(action);
}

bool TMainForm::CanBrowseFolder()
{
    return ProjectOpen() && QFileInfo(m_ctx.project->projectDirectory).isDir();
}

bool TMainForm::IsBusy()
{
    return busy;
}

void TMainForm::Interpret()
{
    m_build->interpretMainFile();
}

void TMainForm::Clean()
{
    m_build->cleanProject();
}

void TMainForm::CloseProject()
{
    closeProject();
}

void TMainForm::Build()
{
    m_build->buildProject();
}

void TMainForm::ShowProperties()
{
    editProjectProperties();
}

void TMainForm::NewProject()
{
    newProject();
}

void TMainForm::Deploy()
{
    m_deploy->installProject();
}

void TMainForm::RunProgram()
{
    m_build->runProjectBinary();
}

void TMainForm::SetProgramArgs()
{
    m_build->setProgramArgs();
}

void TMainForm::SaveProjectAs()
{
    saveProjectAs();
}

void TMainForm::OpenProject()
{
    openProject();
}

void TMainForm::FindDeclaration()
{
    m_completion->findDeclarationExecute();
}

void TMainForm::TopicSearch()
{
    m_deploy->TopicSearch();
}

void TMainForm::BrowseFolder()
{
    browseProjectFolder();
}

void TMainForm::maintainTags()
{
    m_tagNavigators->maintainTags();
}

void TMainForm::showActiveEditorTags()
{
    m_tagNavigators->showActiveEditorTags();
}

void TMainForm::maintainProjectTags()
{
    m_tagNavigators->maintainProjectTags();
}

void TMainForm::ensureDebugSession()
{
    if (m_debug)
        m_debug->ensureDebugSession();
}

void TMainForm::showDebugProcessWatcher()
{
    if (m_debug)
        m_debug->showDebugProcessWatcher();
}

void TMainForm::endDebugSession()
{
    if (IDebuggerPtr d = AppSlots::Debugger) {
        if (d->CanPause())
            d->Pause();
        d->Reset();
    }
}

void TMainForm::loadWorkSpace()
{
    m_workspace->loadWorkSpace();
}

void TMainForm::saveWorkSpace()
{
    m_workspace->saveWorkSpace();
    // Files still to come back from an opening are as open as those already back.
    if (m_restoring && m_ctx.project->isOpen && m_ctx.config->saveWorkspace)
        for (const QString &name : std::as_const(m_restorePending))
            m_ctx.project->SetOpenFile(name, 1);
}

void TMainForm::placeOpenedEditor(const IEditorPtr &editor)
{
    if (m_restoring) {
        // Editors coming back are brought forward once, at the end; one the user opens
        // meanwhile comes forward at once and stays in front.
        if (!m_inRestoreStep) {
            m_userChoseFront = true;
            m_restoreFront = editor;
            if (started)
                editor->Activate();
            else
                m_startupEditor = editor;
        } else if (!m_userChoseFront) {
            m_restoreFront = editor;
        }
        return;
    }
    if (started)
        editor->Activate();
    else
        m_startupEditor = editor;
}

void TMainForm::beginRestore(const QStringList &files)
{
    ++m_openSerial;
    m_restoring = true;
    m_userChoseFront = false;
    m_restorePending = files;
    m_restoreFront.reset();
    if (!m_restoreBatch)
        m_restoreBatch = std::make_shared<TTagNavigators::TBatch>(*m_tagNavigators);
    scheduleRestoreStep();
}

void TMainForm::scheduleRestoreStep()
{
    QTimer::singleShot(0, this, [this, serial = m_openSerial] {
        if (serial == m_openSerial)
            restoreStep();
    });
}

void TMainForm::tagsArrived()
{
    if (!m_tagsPending)
        return;
    m_tagsPending = false;
    maintainProjectTags();
    if (m_restoring)
        scheduleRestoreStep();
}

void TMainForm::restoreStep()
{
    // The editors take their tags from the project's store, so they wait for it.
    if (!m_restoring || m_tagsPending)
        return;
    if (m_restorePending.isEmpty()) {
        endRestore();
        return;
    }
    const QString name = m_restorePending.takeFirst();
    // One the user opened meanwhile stays as the user left it.
    if (AppSlots::EditorFactory
        && AppSlots::EditorFactory->FindEditor(m_ctx.project->FullPath(name))) {
        scheduleRestoreStep();
        return;
    }
    IEditorPtr editor;
    {
        // The page does not come forward by itself: the front one is chosen at the end.
        TEditorTabSheet::TBatch pages(editorPage);
        m_inRestoreStep = true;
        struct TReset {
            bool &flag;
            ~TReset() { flag = false; }
        } reset{m_inRestoreStep};
        editor = openOrActivateFile(name);
    }
    if (editor)
        editor->GotoLine(m_ctx.project->GetFileLineOrDefault(name));
    scheduleRestoreStep();
}

void TMainForm::endRestore()
{
    m_restoring = false;
    ++m_openSerial;
    const IEditorPtr front = m_restoreFront.lock();
    m_restoreFront.reset();
    // Brought forward even when it is the active editor already: its page may not be shown.
    if (front) {
        if (started)
            front->Activate();
        else
            m_startupEditor = front;
    }
    m_restoreBatch.reset();
    if (m_liveChecks)
        m_liveChecks->CheckProject();
    setStatusMessage(QString());
}

QStringList TMainForm::abandonRestore()
{
    if (!m_restoring)
        return {};
    const QStringList left = m_restorePending;
    m_restoring = false;
    ++m_openSerial;
    m_restorePending.clear();
    m_restoreFront.reset();
    m_restoreBatch.reset();
    return left;
}

void TMainForm::FinishOpening()
{
    if (m_tagsPending) {
        TAppTagging::ProjectStore(m_ctx.project); // waits for the load and takes it in
        tagsArrived();
    }
    while (m_restoring && !m_tagsPending)
        restoreStep();
}

void TMainForm::RunGladeOn(const QString &file)
{
    if (!m_ctx.feSystem || !m_ctx.feSystem->RunGlade(file))
        ShowError(QStringLiteral("The Glade binary could not be found"));
}

// The build commands under the names the menus, the toolbar and the tests know.
void TMainForm::buildProject()
{
    m_build->buildProject();
}

void TMainForm::cleanProject()
{
    m_build->cleanProject();
}

void TMainForm::runProjectBinary()
{
    m_build->runProjectBinary();
}

void TMainForm::interpretMainFile()
{
    m_build->interpretMainFile();
}

void TMainForm::setProgramArgs()
{
    m_build->setProgramArgs();
}

void TMainForm::actFileRunExecute()
{
    m_build->actFileRunExecute();
}

void TMainForm::actFileInterpretExecute()
{
    m_build->actFileInterpretExecute();
}

void TMainForm::bProjGoClick()
{
    m_build->bProjGoClick();
}
