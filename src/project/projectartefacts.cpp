// Names derived from a project and the files built from it: output program, library
// artefacts, object files, makefile, resource script and tags file; cleaning, installing
// libraries and refreshing the project's tags.
#include "projectprop.h"

#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/inifile.h"
#include "common/progressdialog.h"
#include "common/userdialogs.h"
#include "settings/feconfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

bool FileExists(const QString &path)
{
    // Empty paths and directories both count as absent.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void DeleteIfExists(const QString &path)
{
    // A failed removal is ignored.
    if (FileExists(path))
        QFile::remove(path);
}

// The path with the extension of its file name part replaced (or added).
QString ChangeExtension(const QString &path, const QString &ext)
{
    // Only a dot after the last delimiter of either system counts as an extension. So
    // "src/a.b/file" with ".tags" gives "src/a.b/file.tags", and "src/x.php" gives "src/x.tags".
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + ext;
}

bool Newer(const QString &a, const QString &b)
{
    return QFileInfo(a).lastModified() > QFileInfo(b).lastModified();
}

} // namespace

QString TProjectProp::OutputFileName() const
{
    // No project means an empty name, which FileExists treats as absent.
    if (!isOpen)
        return {};
    // FastCGI projects build a ".fcgi" program, and every other type builds an ".exe".
    return Dir() + projectName
           + (projectType == ptFastCGI ? QStringLiteral(".fcgi") : QStringLiteral(".exe"));
}

QString TProjectProp::ResourceFileName() const
{
    return Dir() + projectName + QStringLiteral(".rc");
}

QString TProjectProp::ShortResourceFileName() const
{
    return ShortPathName(ResourceFileName());
}

QString TProjectProp::MakeFileName() const
{
    return Dir() + projectName + QStringLiteral(".qvmak");
}

QString TProjectProp::TagsFileName(const QString &path) const
{
    // With no path, this gives the project's own tags file. With a path, it gives that file's name
    // with the extension swapped, which is how ResolveLinkedProjects finds linked projects' tags.
    if (path.isEmpty())
        return Dir() + projectName + QStringLiteral(".tags");
    return ChangeExtension(path, QStringLiteral(".tags"));
}

QStringList TProjectProp::LibraryFileNames() const
{
    const QString d = Dir();
    const QString &n = projectName;
    // Ten library build artefacts. Clean deletes them, LibraryFilesExist tests them, and
    // InstallLibrary copies those not ending in ".o".
    return {d + "lib" + n + "_u.dll",     d + "lib" + n + "_s.dll",    d + "lib" + n + "_u.a",
            d + "lib" + n + "_s.a",       d + n + "-make-lib_s.o",    d + n + "-make-lib_u.o",
            d + n + "-make-lib_s.scm",    d + n + "-make-lib_u.scm",  d + n + ".heap",
            d + n + ".sch"};
}

bool TProjectProp::OutputExists() const
{
    return isOpen && FileExists(OutputFileName());
}

bool TProjectProp::IsProjectFilePath(const QString &path) const
{
    // Both sides are normalised by QDir::cleanPath and then compared as exact strings.
    const QString wanted = QDir::cleanPath(path);
    for (const QString &name : files.Keys()) {
        if (QDir::cleanPath(FullPath(name)) == wanted)
            return true;
    }
    return false;
}

bool TProjectProp::DeleteOutput()
{
    // An output whose path is also one of the project's files is treated as the user's and is
    // never removed.
    if (!OutputExists() || IsProjectFilePath(OutputFileName()))
        return false;
    QFile::remove(OutputFileName());
    return true;
}

bool TProjectProp::ObjectFileExists() const
{
    return isOpen && FileExists(FullPath(projectName + QStringLiteral(".o")));
}

bool TProjectProp::LibraryFilesExist() const
{
    // Only library-building projects have library artefacts, and one existing artefact is enough.
    if (!isOpen || !BuildsLibrary())
        return false;
    for (const QString &f : LibraryFileNames()) {
        if (FileExists(f))
            return true;
    }
    return false;
}

bool TProjectProp::CanClean() const
{
    return ObjectFileExists() || LibraryFilesExist() || OutputExists();
}

bool TProjectProp::MainFileExists() const
{
    return CanDebug() && !mainFile.isEmpty() && FileExists(FullPath(mainFile));
}

bool TProjectProp::NeedsBuild()
{
    // A forced rebuild is reported once: the flag is cleared as it is returned.
    if (forceRebuild) {
        forceRebuild = false;
        return true;
    }
    if (HasOutputBinary() && !OutputExists())
        return true;
    // Library and FastCGI projects are always rebuilt; only other types compare modification
    // times.
    if (projectType == ptLibrary || projectType == ptFastCGI)
        return true;
    const QString output = OutputFileName();
    // Any project file modified after the output triggers a build.
    for (const QString &name : files.Keys()) {
        if (Newer(FullPath(name), output))
            return true;
    }
    return false;
}

bool TProjectProp::Clean()
{
    if (!isOpen)
        return false;
    // A project file is the user's even when its name is an artefact's (helper.o, notes.scm).
    QSet<QString> keep;
    // Collected once up front, so every deletion below is checked against the cleaned full path of
    // each project file.
    for (const QString &name : files.Keys())
        keep.insert(QDir::cleanPath(FullPath(name)));
    const auto remove = [&keep](const QString &path) {
        if (!keep.contains(QDir::cleanPath(path)))
            DeleteIfExists(path);
    };
    if (BuildsLibrary()) {
        for (const QString &f : LibraryFileNames())
            remove(f);
    }
    if (OutputExists())
        remove(OutputFileName());
    // The main object and the resource object are both named after the project.
    remove(FullPath(projectName + QStringLiteral(".o")));
    remove(FullPath(projectName + QStringLiteral("-res.o")));
    IProgressDialog *progress = ProgressDialog();
    if (progress) {
        progress->SetCaption(QStringLiteral("Cleaning project..."));
        // One progress step per project file; the artefacts removed above take no step.
        progress->SetRange(0, files.Count());
        progress->Show();
    }
    for (const QString &name : files.Keys()) {
        if (progress)
            progress->StepIt();
        const QString full = FullPath(name);
        // Each project file's intermediates: "src/page.php" gives "src/page.o", "src/page.scm",
        // "src/page_s.o" and "src/page_u.o", each skipped when it is itself a project file.
        for (const char *ext : {".o", ".scm", "_s.o", "_u.o"})
            remove(ChangeExtension(full, QString::fromLatin1(ext)));
    }
    if (progress)
        progress->Hide();
    return true;
}

bool TProjectProp::InstallLibrary()
{
    if (!BuildsLibrary())
        return false;
    // Each existing library artefact goes to installPath under its own file name; object files
    // stay behind.
    const QString target = IncludeTrailingDelimiter(installPath);
    for (const QString &f : LibraryFileNames()) {
        const QString dest = target + QFileInfo(f).fileName();
        if (!dest.endsWith(QLatin1String(".o")) && FileExists(f))
            CopyFileContents(f, dest);
    }
    // The built program, when present, is installed beside the libraries.
    if (OutputExists())
        CopyFileContents(OutputFileName(), target + QFileInfo(OutputFileName()).fileName());
    return true;
}

void TProjectProp::WriteResourceScript()
{
    const QString iconPath = icon.isEmpty() ? QString() : FullPath(icon);
    if (FileExists(iconPath)) {
        const QString shortPath = ShortPathName(iconPath);
        // ShortPathName yields an empty string when no short form can be made.
        if (shortPath.isEmpty()) {
            // A path the resource compiler would choke on: no script, and no old one either,
            // or the build would embed the previous icon.
            DeleteIfExists(ResourceFileName());
            return;
        }
        QString escaped = shortPath;
        // Doubles backslashes for the script's string literal: "C:\APP\ICON.ICO" becomes
        // "C:\\APP\\ICON.ICO".
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        try {
            FileIO::WriteFileAtomic(ResourceFileName(),
                                    QStringLiteral("1 ICON \"%1\"\n").arg(escaped).toUtf8());
        } catch (const EFileError &) {
            // The script is rewritten at every save; a failure here must not fail the save.
        }
        return;
    }
    // No icon, or an icon file that is missing: any old script is removed, so no earlier icon gets
    // embedded.
    DeleteIfExists(ResourceFileName());
}

bool TProjectProp::WriteMakeFile()
{
    // File and directory names are keys here, and on this system A.php and a.php are two files.
    TIniFile ini(MakeFileName(), Qt::CaseSensitive);
    const QString base = QStringLiteral("base");
    ini.WriteString(base, QStringLiteral("projectName"), projectName);
    ini.WriteString(base, QStringLiteral("mainFile"), mainFile);
    ini.WriteString(base, QStringLiteral("projectConfigFile"), MakeFileName());
    ini.WriteString(base, QStringLiteral("projectDirectory"), projectDirectory);
    ini.WriteInteger(base, QStringLiteral("projectType"), projectType);
    ini.WriteInteger(base, QStringLiteral("langCompat"), langCompat);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("major"), 2);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("minor"), 1);
    ini.WriteInteger(QStringLiteral("version"), QStringLiteral("release"), 0);
    ini.WriteBool(QStringLiteral("options"), QStringLiteral("linkStatic"), linkStatic);
    ini.WriteBool(QStringLiteral("options"), QStringLiteral("profile"), profile);
    ini.WriteBool(QStringLiteral("options"), QStringLiteral("overrideDefaultLibs"),
                  overrideDefaultLibs);
    ini.WriteInteger(QStringLiteral("build"), QStringLiteral("btype"), btype);
    ini.WriteString(QStringLiteral("microWeb"), QStringLiteral("microWebPort"), microWebPort);
    // The four list sections are emptied before being rewritten, so entries removed from the
    // project do not linger. The single keys above are simply overwritten.
    for (const char *s : {"files", "libUse", "includeDirs", "libDirs"})
        ini.ClearSection(QString::fromLatin1(s));
    // Each file's type is computed from its name here, not taken from its stored fileType.
    for (const QString &name : files.Keys())
        ini.WriteInteger(QStringLiteral("files"), name, FileTypeOf(name));
    for (const QString &l : libUse)
        ini.WriteString(QStringLiteral("libUse"), l, QString());
    for (const QString &d : includeDirs)
        ini.WriteString(QStringLiteral("includeDirs"), d, QString());
    for (const QString &d : libDirs)
        ini.WriteString(QStringLiteral("libDirs"), d, QString());
    try {
        // Nothing reaches disk until UpdateFile, and a write error there makes the whole makefile
        // count as not written.
        ini.UpdateFile();
    } catch (const EFileError &) {
        return false;
    }
    return true;
}

bool TProjectProp::TagProject(bool reload)
{
    // With tagging off or no configuration, this reports success without touching tags.
    if (!m_config || !m_config->tagsEnabled)
        return true;
    if (projectTags)
        projectTags->Clear();
    // The tagging run is handed the makefile's name, so the makefile is written first; its result
    // is not checked here.
    WriteMakeFile();
    // Starts as failure, so a run that throws returns false.
    bool errors = true;
    try {
        errors = m_taggingRun->Run(MakeFileName(), projectDirectory, tagErrors, TagsFileName());
    } catch (const EFileError &) {
        // No tag file could be written: the project goes on without new tags. A missing file
        // is reported by the load that follows; an old one is kept, and that is said here.
        if (FileExists(TagsFileName()))
            ShowError(QString::fromLatin1(ProjectText::TagFailed));
    }
    // Reloads even after a failed run, which picks up an older tags file if one is still there.
    if (reload)
        LoadTags();
    return !errors;
}

bool TProjectProp::LoadTags(bool background)
{
    if (!m_config || !m_config->tagsEnabled)
        return false;
    const QString tags = TagsFileName();
    if (FileExists(tags)) {
        if (projectTags) {
            projectTags->Clear();
            // Linked projects' tags are appended after the project's own, so those wait.
            if (background && linkedProjects.isEmpty())
                projectTags->LoadTagFileInBackground(
                    tags, projectDirectory,
                    [this, alive = std::weak_ptr<char>(tagsLoadedGuard)] {
                        if (alive.lock() && OnTagsLoaded)
                            OnTagsLoaded();
                    });
            else
                projectTags->LoadTagFile(tags, projectDirectory);
        }
    } else {
        // No tags file yet: one is built without reloading, then loaded synchronously here.
        TagProject(false);
        if (FileExists(tags)) {
            if (projectTags) {
                projectTags->Clear();
                projectTags->LoadTagFile(tags, projectDirectory);
            }
        } else {
            ShowError(QString::fromLatin1(ProjectText::TagFailed));
        }
    }
    // Runs on every path with tagging on, appending the linked projects' tags after the project's
    // own.
    ResolveLinkedProjects();
    return true;
}

bool TProjectProp::TagRefreshOnOpen()
{
    const QString tags = TagsFileName();
    // Without tagging, or without a tags file, this falls back to a full LoadTags, which also
    // builds a missing file.
    if (!m_config || !m_config->tagsEnabled || !FileExists(tags))
        return LoadTags();
    // One stat per file: a large project is looked over at every open.
    const QDateTime written = QFileInfo(tags).lastModified();
    QStringList changed;
    for (const QString &name : files.Keys()) {
        // Only files with a configured PHP extension are tagged, so only they can make the tags
        // stale.
        if (!HasExtensionInList(name, m_config->phpExtensions))
            continue;
        const QFileInfo info(FullPath(name));
        if (info.isFile() && info.lastModified() > written)
            changed << name;
    }
    if (changed.isEmpty())
        return LoadTags(backgroundTagLoad);
    // Many changes (a checkout of another branch) cost less in one project run.
    if (changed.size() * 4 > files.Count())
        return TagProject(true);
    bool errors = true;
    try {
        // Retags only the changed files into the existing tags file; a file error there falls back
        // to a full run.
        errors = m_taggingRun->Update(projectDirectory, changed, tagErrors, tags);
    } catch (const EFileError &) {
        return TagProject(true);
    }
    LoadTags(backgroundTagLoad);
    return !errors;
}
