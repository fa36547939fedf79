// Deployment: the installation directory's checks, library installs, and programs copied with
// the libraries they need (chosen in the dependency-selection dialog); and the web commands.
#include "deploycommands.h"

#include "appcontext.h"
#include "appinfo.h"
#include "dependencyselect.h"

#include "common/userdialogs.h"
#include "driver/depends/dlldependencies.h"
#include "driver/fesystem.h"
#include "editor/editorfactory.h"
#include "editor/editor.h"
#include "editor/editorform.h"
#include "editor/syneditor.h"
#include "project/projectprop.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Identifies the support request form on the site.
const QString SupportFormId = QStringLiteral("5d0f3a9c2b7e41e8a6c4f19b03d27e65");
} // namespace

TDeployCommands::TDeployCommands(TAppContext &context)
    : QObject(context.window), m_ctx(context),
      m_dependencySelect(new TdependencySelect(context.window)), m_ownsDialog(!context.window)
{
}

TDeployCommands::~TDeployCommands()
{
    if (m_ownsDialog)
        delete m_dependencySelect;
}

bool TDeployCommands::CanDeploy() const
{
    const TProjectProp *p = m_ctx.project;
    if (m_ctx.busy || !p || !p->isOpen)
        return false;
    return p->HasOutputBinary() ? p->OutputExists() : p->LibraryFilesExist();
}

void TDeployCommands::installProject()
{
    TProjectProp *p = m_ctx.project;
    if (!p || !p->isOpen)
        return;
    if (p->installPath.isEmpty()) {
        ShowError(QStringLiteral("You must set an installation directory for this project in "
                                 "the Project Properties"));
        if (EditProjectProperties)
            EditProjectProperties(QStringLiteral("Project Options"));
        return;
    }
    // A relative directory counts from the project, never from wherever the IDE was started.
    const QString directory = p->FullPath(p->installPath);
    if (!QFileInfo(directory).isDir()) {
        if (m_ctx.Dialogs().MessageBox(TMsgKind::Information, QString(),
                                     QStringLiteral("The project installation directory does "
                                                    "not exist. Would you like to create it?"),
                                     mbYesNo, mrYes)
            != mrYes)
            return;
        if (!QDir().mkdir(directory)) {
            ShowError(QStringLiteral("Unable to create the installation directory: %1")
                          .arg(directory));
            return;
        }
    }
    if (p->BuildsLibrary()) {
        if (m_ctx.Dialogs().MessageBox(TMsgKind::Information, QString(),
                                     QStringLiteral("Are you sure you wish to install to %1?")
                                         .arg(directory),
                                     mbYesNo, mrYes)
            != mrYes)
            return;
        const QString saved = p->installPath;
        p->installPath = directory;
        p->InstallLibrary();
        p->installPath = saved;
        OpenDirectory(directory);
        return;
    }
    DeployProgram(directory);
}

void TDeployCommands::DeployProgram(const QString &directory)
{
    TProjectProp *p = m_ctx.project;
    const QString program = p->OutputFileName();
    QStringList dependencies;
    ListDllDependencies(program, dependencies);
    const QString target = IncludeTrailingDelimiter(directory);
    CopyFileContents(program, target + QFileInfo(program).fileName());
    if (!dependencies.isEmpty()) {
        m_ctx.MaybeShowTip(QString::fromLatin1(Tips::DepWarning));
        m_dependencySelect->SetDependencies(dependencies);
        const int result = DependencyRunner ? DependencyRunner(m_dependencySelect)
                                             : m_dependencySelect->exec();
        if (result != QDialog::Accepted)
            return;
        for (int i = 0; i < dependencies.size(); ++i) {
            // A bare name was not found: it must not be looked up in the IDE's own directory.
            const QFileInfo library(dependencies[i]);
            if (m_dependencySelect->IsChecked(i) && library.isAbsolute() && library.isFile())
                CopyFileContents(library.filePath(), target + library.fileName());
        }
    }
    OpenDirectory(directory);
}

void TDeployCommands::OpenDirectory(const QString &directory)
{
    TFESystem::OpenDocument(directory);
}

void TDeployCommands::CompilerManualClick()
{
    TFESystem::OpenDocument(ManualAddress());
}

void TDeployCommands::supportRequestClick()
{
    TFESystem::OpenDocument(SupportAddress());
}

void TDeployCommands::upgradeCheckItemClick()
{
    TFESystem::OpenDocument(UpgradeAddress(AppVersion()));
}

void TDeployCommands::TopicSearch()
{
    auto *editor = dynamic_cast<TEditor *>(AppSlots::ActiveEditor.get());
    if (!editor || !editor->Window())
        return;
    const QString word = editor->Window()->SynEditor->WordAtCaret();
    if (!word.isEmpty())
        TFESystem::ShowHelp(word);
}

QString TDeployCommands::ManualAddress()
{
    return TFESystem::WebSite() + QStringLiteral("p/manual/viewManual.php?prIDX=2");
}

QString TDeployCommands::SupportAddress()
{
    return TFESystem::WebSite() + QStringLiteral("home/index.php?pageID=qvSupport&rID=root&cT=")
           + SupportFormId;
}

QString TDeployCommands::UpgradeAddress(const QString &version)
{
    return TFESystem::WebSite() + QStringLiteral("home/index.php?pageID=compiler&ugCheck=1&ver=")
           + version;
}
