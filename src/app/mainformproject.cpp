// The project commands as the commands module reaches them, their enabling rules, and the
// hooks that the tags, debugger and workspace features fill.
#include "mainform.h"
#include "workspace.h"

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
