// Saving and restoring the workspace, and the recent-file and recent-project submenus. The
// workspace file is rewritten from scratch at every save, replacing the old one only once the
// new one is complete; a project or file it names that no longer exists is passed over
// without a word.
#include "workspace.h"

#include "appcontext.h"

#include "common/exceptions.h"
#include "common/inifile.h"
#include "common/userdialogs.h"
#include "editor/commandsmodule.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "settings/installroot.h"
#include "settings/ui/windowplacement.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace
{

const QString SectionProject = QStringLiteral("project");
// Loose editors as earlier versions wrote them: one key per path. A key cannot hold "=", loses
// blanks at its ends and matches without regard to case, so these are only read.
const QString SectionEditors = QStringLiteral("editors");
// Loose editors now: "file1", "file2", ... each with one path as its value.
const QString SectionEditorFiles = QStringLiteral("editorFiles");
const QString SectionDocks = QStringLiteral("docks");
const QString EditorFileKey = QStringLiteral("file%1");

// A path as an INI value keeps its bytes: "%", control characters and white space at either
// end (which a value would lose) are written as %XX of their UTF-8 bytes.
QString EncodeValue(const QString &path)
{
    qsizetype first = 0;
    qsizetype last = path.size() - 1;
    while (first <= last && path.at(first).isSpace())
        ++first;
    while (last >= first && path.at(last).isSpace())
        --last;
    QString out;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        const bool escape = c == QLatin1Char('%') || c.unicode() < 0x20 || c.unicode() == 0x7f ||
                            i < first || i > last;
        if (!escape) {
            out += c;
            continue;
        }
        for (const char byte : QString(c).toUtf8())
            out += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString DecodeValue(const QString &value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toUtf8()));
}

// The loose editors a workspace file names, in the order they were written.
QStringList LooseEditors(const TIniFile &ini)
{
    QStringList out;
    for (int n = 1;; ++n) {
        const QString key = EditorFileKey.arg(n);
        if (!ini.ValueExists(SectionEditorFiles, key))
            break;
        out << DecodeValue(ini.ReadString(SectionEditorFiles, key, QString()));
    }
    return out + ini.ReadSection(SectionEditors);
}

// A path as a menu caption: "&" would otherwise mark an access key.
QString MenuCaption(const QString &path)
{
    return QString(path).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

TWorkspace::TWorkspace(TAppContext &context) : QObject(context.window), m_ctx(context) {}

QString TWorkspace::WorkspaceFile() const
{
    return GetSettingsDir() + QString::fromLatin1(FileName);
}

void TWorkspace::SetDebugWindows(QWidget *localVars, QWidget *callStack)
{
    m_localVars = localVars;
    m_callStack = callStack;
}

void TWorkspace::Connect(const TRecentMenus &menus)
{
    m_menus = menus;
    connect(m_menus.fileMenu, &QMenu::aboutToShow, this, &TWorkspace::mFileClick);
    connect(m_menus.fileRecentMenu, &QMenu::aboutToShow, this, &TWorkspace::mRecentFilesClick);
    connect(m_menus.projectMenu, &QMenu::aboutToShow, this, &TWorkspace::mProjectClick);
    connect(m_menus.projectRecentMenu, &QMenu::aboutToShow, this, &TWorkspace::mRecentProjClick);
    for (int i = 0; i < m_menus.fileRecentItems.size(); ++i)
        connect(m_menus.fileRecentItems.at(i), &QAction::triggered, this,
                [this, i] { OnOpenMRUFile(i); });
    for (int i = 0; i < m_menus.projectRecentItems.size(); ++i)
        connect(m_menus.projectRecentItems.at(i), &QAction::triggered, this,
                [this, i] { OnOpenMRUProject(i); });
    mFileClick();
    mProjectClick();
}

void TWorkspace::saveWorkSpace()
{
    TFEConfig &config = *m_ctx.config;
    TProjectProp &project = *m_ctx.project;
    try {
        SaveWindowPlacement(config, QStringLiteral("Main"), m_ctx.window);
        SaveWindowPlacement(config, QStringLiteral("LocalVars"), m_localVars);
        SaveWindowPlacement(config, QStringLiteral("CallStack"), m_callStack);
    } catch (const Exception &e) {
        ReportFailure ? ReportFailure(e.message()) : ShowError(e.message());
    }
    if (!config.saveWorkspace)
        return;
    // A new file in memory; the old one is replaced only when the new one is wholly written.
    TIniFile ini;
    ini.SetFileName(WorkspaceFile());
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("major"), 2);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("minor"), 1);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("release"), 0);
    ini.WriteString(SectionProject, QStringLiteral("config"),
                    project.isOpen ? project.GetProjectFileName() : QString());
    if (SaveDockState)
        ini.WriteString(SectionDocks, QStringLiteral("state"),
                        QString::fromLatin1(SaveDockState().toBase64()));
    project.ClearOpenFiles();
    int written = 0;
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
                ini.WriteString(SectionEditorFiles, EditorFileKey.arg(++written),
                                EncodeValue(file));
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
    TFEConfig &config = *m_ctx.config;
    RestoreWindowPlacement(config, QStringLiteral("LocalVars"), m_localVars);
    RestoreWindowPlacement(config, QStringLiteral("CallStack"), m_callStack);
    if (!config.saveWorkspace)
        return;
    const TIniFile ini(WorkspaceFile());
    if (const QString docks = ini.ReadString(SectionDocks, QStringLiteral("state"), QString());
        !docks.isEmpty() && RestoreDockState)
        RestoreDockState(QByteArray::fromBase64(docks.toLatin1()));
    QString projectFile = ini.ReadString(SectionProject, QStringLiteral("config"), QString());
    // Earlier versions could store a relative name; it is fixed now, before anything moves the
    // working directory, so the project is not saved somewhere else at the next close.
    if (!projectFile.isEmpty() && QDir::isRelativePath(projectFile))
        projectFile = QDir::cleanPath(QDir::current().absoluteFilePath(projectFile));
    if (!projectFile.isEmpty() && QFileInfo(projectFile).isFile())
        m_ctx.OpenProjectFile(projectFile);
    TProjectProp &project = *m_ctx.project;
    const QStringList editors = LooseEditors(ini);
    for (qsizetype i = editors.size() - 1; i >= 0; --i) {
        const QString &path = editors.at(i);
        const QString name =
            project.isOpen ? MakeRelativePath(path, project.projectDirectory) : path;
        if (project.isOpen && project.HasFile(name))
            continue; // the project brought it back already
        m_ctx.OpenOrActivateFile(path);
    }
}

void TWorkspace::mFileClick()
{
    m_menus.fileRecentMenu->menuAction()->setEnabled(m_ctx.commands->RecentFileCount() > 0);
}

void TWorkspace::mRecentFilesClick()
{
    for (int i = 0; i < m_menus.fileRecentItems.size(); ++i) {
        const QString path = m_ctx.commands->RecentFile(i);
        QAction *item = m_menus.fileRecentItems.at(i);
        item->setText(MenuCaption(path));
        item->setVisible(!path.isEmpty());
    }
}

void TWorkspace::OnOpenMRUFile(int index)
{
    const QString path = m_ctx.commands->RecentFile(index);
    if (!path.isEmpty())
        m_ctx.OpenOrActivateFile(path);
}

void TWorkspace::mProjectClick()
{
    m_menus.projectRecentMenu->menuAction()->setEnabled(m_ctx.commands->RecentProjectCount() > 0);
}

void TWorkspace::mRecentProjClick()
{
    for (int i = 0; i < m_menus.projectRecentItems.size(); ++i) {
        const QString path = m_ctx.commands->RecentProject(i);
        QAction *item = m_menus.projectRecentItems.at(i);
        item->setText(MenuCaption(path));
        item->setVisible(!path.isEmpty());
    }
}

void TWorkspace::OnOpenMRUProject(int index)
{
    if (m_ctx.busy)
        return;
    const QString path = m_ctx.commands->RecentProject(index);
    if (!path.isEmpty())
        m_ctx.OpenProjectFile(path);
}
