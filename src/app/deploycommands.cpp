// Deployment: the installation directory's checks, library installs, and programs copied with
// the libraries they need (chosen in the dependency-selection dialog); and the web commands.
#include "deploycommands.h"

#include "appcontext.h"
#include "appinfo.h"
#include "dependencyselect.h"

#include "common/userdialogs.h"
#include "driver/depends/dlldependencies.h"
#include "driver/depends/extensionlibraries.h"
#include "driver/fesystem.h"
#include "editor/editorfactory.h"
#include "editor/editor.h"
#include "editor/editorform.h"
#include "editor/syneditor.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Identifies the support request form on the site.
const QString SupportFormId = QStringLiteral("5d0f3a9c2b7e41e8a6c4f19b03d27e65");

// A check of an installed program ends with the program; this bounds one that hangs.
constexpr int DryRunLimitMs = 30000;

// The PHP command line interpreter the compiler would run.
QString PhpCli()
{
    const QString chosen = qEnvironmentVariable("QMT_PHP");
    if (!chosen.isEmpty())
        return chosen;
    // The interpreter set in the QMT_PHP environment variable wins. Otherwise "php8.2" is looked
    // for on the search path before "php", and the first one found is used.
    for (const char *name : {"php8.2", "php"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    // An empty result means no interpreter, and callers take it to mean no extension directory
    // either.
    return QString();
}

QString PhpExtensionDir()
{
    const QString php = PhpCli();
    if (php.isEmpty())
        return QString();
    QProcess p;
    // The interpreter prints its configured extension_dir. Closing its input means it cannot wait
    // for stdin.
    p.start(php, {QStringLiteral("-r"), QStringLiteral("echo ini_get('extension_dir');")});
    p.closeWriteChannel();
    // After 30000 ms the process is killed and reaped, and the answer counts as unknown.
    if (!p.waitForFinished(DryRunLimitMs)) {
        p.kill();
        p.waitForFinished(-1);
        return QString();
    }
    // A nonzero exit also gives an empty directory.
    return p.exitCode() == 0 ? QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed()
                             : QString();
}

// Programs that can check themselves name the switch in their start code.
bool OffersDryRun(const QString &program)
{
    QFile file(program);
    // Only the first 64 KiB are searched. A program whose QMT_DRY_RUN text lies beyond that is not
    // checked after it is installed.
    return file.open(QIODevice::ReadOnly) && file.read(64 * 1024).contains("QMT_DRY_RUN");
}

// Runs the installed program in its check mode; why says what went wrong.
bool StartsWhereInstalled(const QString &program, QString &why)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QMT_DRY_RUN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    // The program runs from its installation directory, so relative paths resolve where it was
    // copied.
    p.setWorkingDirectory(QFileInfo(program).absolutePath());
    p.start(program, {});
    // A program that cannot be started at all reports Qt's error text.
    if (!p.waitForStarted(-1)) {
        why = p.errorString();
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(DryRunLimitMs)) {
        p.kill();
        p.waitForFinished(-1);
        // With the 30000 ms limit, the message says "30 seconds".
        why = QStringLiteral("it did not finish its check in %1 seconds")
                  .arg(DryRunLimitMs / 1000);
        return false;
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    // The program's standard error is preferred. Without it, the message gives the exit code, or
    // says it crashed when the exit was not normal.
    why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (why.isEmpty())
        why = p.exitStatus() == QProcess::NormalExit
                  ? QStringLiteral("exit code %1").arg(p.exitCode())
                  : QStringLiteral("it crashed");
    return false;
}
} // namespace

// The dialog is parented to the window when there is one. With no window nothing would delete it,
// so m_ownsDialog marks that this object must.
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
    // Library project types have no output program, so their library files must exist instead.
    return p->HasOutputBinary() ? p->OutputExists() : p->LibraryFilesExist();
}

void TDeployCommands::installProject()
{
    TProjectProp *p = m_ctx.project;
    if (!p || !p->isOpen)
        return;
    // With no directory set, the properties open on their "Project Options" page when the main
    // window has supplied EditProjectProperties.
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
        // mkdir creates only the last level of the path, so a missing parent makes it fail and the
        // error is shown.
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
        // InstallLibrary is given the absolute directory through installPath. The project's own
        // setting, which may be relative, is put back right after.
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
    // The program's own library dependencies come first. Extension libraries are appended only
    // when not already listed, so each path appears once.
    ListDllDependencies(program, dependencies);
    for (const QString &library : ExtensionDependencies()) {
        if (!dependencies.contains(library))
            dependencies.append(library);
    }
    const QString target = IncludeTrailingDelimiter(directory);
    const QString installed = target + QFileInfo(program).fileName();
    // The program is copied before the dialog. After Cancel it stays installed, but no libraries
    // are copied, no start check runs and the directory is not opened.
    CopyFileContents(program, installed);
    if (!dependencies.isEmpty()) {
        m_ctx.MaybeShowTip(QString::fromLatin1(Tips::DepWarning));
        m_dependencySelect->SetDependencies(dependencies);
        // Tests set DependencyRunner to answer the dialog without a modal loop.
        const int result = DependencyRunner ? DependencyRunner(m_dependencySelect)
                                             : m_dependencySelect->exec();
        if (result != QDialog::Accepted)
            return;
        // Row i of the dialog is dependencies[i], because SetDependencies kept the order.
        for (int i = 0; i < dependencies.size(); ++i) {
            // A bare name was not found: it must not be looked up in the IDE's own directory.
            const QFileInfo library(dependencies[i]);
            if (m_dependencySelect->IsChecked(i) && library.isAbsolute() && library.isFile())
                CopyFileContents(library.filePath(), target + library.fileName());
        }
    }
    QString why;
    // Only programs that carry the QMT_DRY_RUN marker are started. On failure the directory is not
    // opened.
    if (OffersDryRun(installed) && !StartsWhereInstalled(installed, why)) {
        ShowError(QStringLiteral("The installed program %1 does not start: %2")
                      .arg(installed, why));
        return;
    }
    OpenDirectory(directory);
}

QStringList TDeployCommands::ExtensionDependencies() const
{
    // Without a compiler configuration there are no extension libraries.
    const TFEConfig *config = m_ctx.config;
    if (!config)
        return {};
    QStringList files;
    QString extensionDir;
    bool askedPhp = false;
    // Both the "extension" and "zend_extension" settings are read. Empty or blank settings are
    // skipped.
    for (const char *key : {"extension", "zend_extension"}) {
        const QString setting = config->iniSettings.ValueOr(QLatin1String(key), QString());
        if (setting.trimmed().isEmpty())
            continue;
        // The extension directory is looked up once, and only when some setting needs it. The
        // configuration's extension_dir takes priority, and PHP is asked only when that is empty,
        // so the interpreter runs at most once.
        if (!askedPhp) {
            extensionDir = config->iniSettings.ValueOr(QStringLiteral("extension_dir"),
                                                       QString());
            if (extensionDir.isEmpty())
                extensionDir = PhpExtensionDir();
            askedPhp = true;
        }
        files << ExtensionFile(setting, extensionDir);
    }
    QStringList libraries;
    ListExtensionDependencies(files, libraries);
    return libraries;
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
    // Only a TEditor with a window has a caret word. Anything else is ignored.
    auto *editor = dynamic_cast<TEditor *>(AppSlots::ActiveEditor.get());
    if (!editor || !editor->Window())
        return;
    const QString word = editor->Window()->SynEditor->WordAtCaret();
    // When there is no word at the caret, no help is opened.
    if (!word.isEmpty())
        TFESystem::ShowHelp(word);
}

QString TDeployCommands::ManualAddress()
{
    return TFESystem::WebSite() + QStringLiteral("p/manual/viewManual.php?prIDX=2");
}

QString TDeployCommands::SupportAddress()
{
    // The form identifier is appended after "cT=" to select the support request form.
    return TFESystem::WebSite() + QStringLiteral("home/index.php?pageID=qvSupport&rID=root&cT=")
           + SupportFormId;
}

QString TDeployCommands::UpgradeAddress(const QString &version)
{
    // The given version ends the query, so the site can compare it with the current one.
    return TFESystem::WebSite() + QStringLiteral("home/index.php?pageID=compiler&ugCheck=1&ver=")
           + version;
}
