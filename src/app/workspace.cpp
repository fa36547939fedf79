// Saving and restoring the workspace, and the recent-file and recent-project submenus. The
// workspace file is rewritten from scratch at every save; a project or file it names that no
// longer exists is passed over without a word.
#include "workspace.h"

#include "mainform.h"

#include "common/exceptions.h"
#include "common/inifile.h"
#include "common/userdialogs.h"
#include "editor/commandsmodule.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "settings/installroot.h"
#include "settings/ui/windowplacement.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace
{

const QString SectionProject = QStringLiteral("project");
const QString SectionEditors = QStringLiteral("editors");

// A path as a menu caption: "&" would otherwise mark an access key.
QString MenuCaption(const QString &path)
{
    return QString(path).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

TWorkspace::TWorkspace(TMainForm &form) : QObject(&form), m_form(form) {}

QString TWorkspace::WorkspaceFile() const
{
    return GetInstallRoot() + QString::fromLatin1(FileName);
}

void TWorkspace::SetDebugWindows(QWidget *localVars, QWidget *callStack)
{
    m_localVars = localVars;
    m_callStack = callStack;
}

void TWorkspace::Connect()
{
    connect(m_form.fileMenu, &QMenu::aboutToShow, this, &TWorkspace::mFileClick);
    connect(m_form.fileRecentMenu, &QMenu::aboutToShow, this, &TWorkspace::mRecentFilesClick);
    connect(m_form.projectMenu, &QMenu::aboutToShow, this, &TWorkspace::mProjectClick);
    connect(m_form.projectRecentMenu, &QMenu::aboutToShow, this, &TWorkspace::mRecentProjClick);
    for (int i = 0; i < m_form.fileRecentItems.size(); ++i)
        connect(m_form.fileRecentItems.at(i), &QAction::triggered, this,
                [this, i] { OnOpenMRUFile(i); });
    for (int i = 0; i < m_form.projectRecentItems.size(); ++i)
        connect(m_form.projectRecentItems.at(i), &QAction::triggered, this,
                [this, i] { OnOpenMRUProject(i); });
    mFileClick();
    mProjectClick();
}

void TWorkspace::saveWorkSpace()
{
    TFEConfig &config = *m_form.config();
    TProjectProp &project = *m_form.project();
    try {
        SaveWindowPlacement(config, QStringLiteral("Main"), &m_form);
        SaveWindowPlacement(config, QStringLiteral("LocalVars"), m_localVars);
        SaveWindowPlacement(config, QStringLiteral("CallStack"), m_callStack);
    } catch (const Exception &e) {
        ReportFailure ? ReportFailure(e.message()) : ShowError(e.message());
    }
    if (!config.saveWorkspace)
        return;
    const QString path = WorkspaceFile();
    if (QFileInfo::exists(path))
        QFile::remove(path);
    TIniFile ini;
    ini.SetFileName(path);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("major"), 2);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("minor"), 1);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("release"), 0);
    ini.WriteString(SectionProject, QStringLiteral("config"),
                    project.isOpen ? project.GetProjectFileName() : QString());
    project.ClearOpenFiles();
    if (const auto factory = AppSlots::EditorFactory) {
        for (int i = factory->GetEditorCount() - 1; i >= 0; --i) {
            const IEditorPtr e = factory->GetEditor(i);
            if (!e || e->GetFileName().isEmpty())
                continue; // untitled editors are not remembered
            const QString file = e->GetFilePath();
            if (project.isOpen) {
                project.SetOpenFile(file, 1);
                project.SetFileLine(file, e->GetCaretPos().y());
            } else {
                ini.WriteString(SectionEditors, file, QString());
            }
        }
    }
    try {
        ini.UpdateFile();
    } catch (const Exception &e) {
        ReportFailure ? ReportFailure(e.message()) : ShowError(e.message());
    }
}

void TWorkspace::loadWorkSpace()
{
    TFEConfig &config = *m_form.config();
    RestoreWindowPlacement(config, QStringLiteral("LocalVars"), m_localVars);
    RestoreWindowPlacement(config, QStringLiteral("CallStack"), m_callStack);
    if (!config.saveWorkspace)
        return;
    const TIniFile ini(WorkspaceFile());
    const QString projectFile = ini.ReadString(SectionProject, QStringLiteral("config"), QString());
    if (!projectFile.isEmpty() && QFileInfo(projectFile).isFile())
        m_form.doOpenProject(projectFile);
    TProjectProp &project = *m_form.project();
    const QStringList editors = ini.ReadSection(SectionEditors);
    for (qsizetype i = editors.size() - 1; i >= 0; --i) {
        const QString &path = editors.at(i);
        const QString name =
            project.isOpen ? MakeRelativePath(path, project.projectDirectory) : path;
        if (project.isOpen && project.HasFile(name))
            continue; // the project brought it back already
        m_form.openOrActivateFile(path);
    }
}

void TWorkspace::mFileClick()
{
    m_form.fileRecentMenu->menuAction()->setEnabled(m_form.commands()->RecentFileCount() > 0);
}

void TWorkspace::mRecentFilesClick()
{
    for (int i = 0; i < m_form.fileRecentItems.size(); ++i) {
        const QString path = m_form.commands()->RecentFile(i);
        QAction *item = m_form.fileRecentItems.at(i);
        item->setText(MenuCaption(path));
        item->setVisible(!path.isEmpty());
    }
}

void TWorkspace::OnOpenMRUFile(int index)
{
    const QString path = m_form.commands()->RecentFile(index);
    if (!path.isEmpty())
        m_form.openOrActivateFile(path);
}

void TWorkspace::mProjectClick()
{
    m_form.projectRecentMenu->menuAction()->setEnabled(m_form.commands()->RecentProjectCount() > 0);
}

void TWorkspace::mRecentProjClick()
{
    for (int i = 0; i < m_form.projectRecentItems.size(); ++i) {
        const QString path = m_form.commands()->RecentProject(i);
        QAction *item = m_form.projectRecentItems.at(i);
        item->setText(MenuCaption(path));
        item->setVisible(!path.isEmpty());
    }
}

void TWorkspace::OnOpenMRUProject(int index)
{
    if (m_form.busy)
        return;
    const QString path = m_form.commands()->RecentProject(index);
    if (!path.isEmpty())
        m_form.doOpenProject(path);
}
