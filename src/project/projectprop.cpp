// The project model's file list, main file, open files, kinds and type predicates.
#include "projectprop.h"

#include "common/userdialogs.h"
#include "settings/feconfig.h"

#include <QDir>
#include <QFileInfo>

// On a Posix-style system every backslash becomes a slash, so "src\lib\a.php" is stored as
// "src/lib/a.php". On other systems, or when the name has no backslash, the name comes back
// unchanged.
QString NativeStoredName(const QString &name)
{
    if (NativePathStyle() == TPathStyle::Posix && name.contains(QLatin1Char('\\')))
        return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

TProjectProp::TProjectProp(TFEConfig *config) : m_config(config) {}

TProjectProp::~TProjectProp()
{
    database.Close();
}

QString TProjectProp::Dir() const
{
    return IncludeTrailingDelimiter(projectDirectory);
}

QString TProjectProp::RelativeName(const QString &name) const
{
    return MakeRelativePath(name, projectDirectory);
}

QString TProjectProp::FullPath(const QString &name) const
{
    // An absolute name is returned as it is. A relative one is joined to Dir(), which ends in a
    // delimiter, so "a.php" in project directory "/p" gives "/p/a.php".
    if (!IsRelativePath(name))
        return name;
    return Dir() + name;
}

QStringList TProjectProp::Extensions(int which) const
{
    // Only the PHP list falls back to its defaults when the configured list is empty. The HTML,
    // XML and image lists use the configured list even when it is empty, and their defaults apply
    // only when there is no config. Any other type, ftOther included, gives an empty list.
    switch (which) {
    case ftPHP:
        return m_config && !m_config->phpExtensions.isEmpty()
                   ? m_config->phpExtensions
                   : QStringList{QStringLiteral("php"), QStringLiteral("inc")};
    case ftHTML:
        return m_config ? m_config->htmlExtensions
                        : QStringList{QStringLiteral("htm"), QStringLiteral("html")};
    case ftXML:
        return m_config ? m_config->xmlExtensions
                        : QStringList{QStringLiteral("xml"), QStringLiteral("glade")};
    case ftImage:
        return m_config ? m_config->imageExtensions
                        : QStringList{QStringLiteral("png"), QStringLiteral("gif"),
                                      QStringLiteral("jpg"), QStringLiteral("bmp"),
                                      QStringLiteral("swf")};
    }
    return {};
}

int TProjectProp::FileTypeOf(const QString &name) const
{
    // The first matching list wins, in the order PHP, HTML, XML, image. An extension configured in
    // two lists therefore takes the earlier type.
    for (const int type : {ftPHP, ftHTML, ftXML, ftImage}) {
        if (HasExtensionInList(name, Extensions(type)))
            return type;
    }
    return ftOther;
}

int TProjectProp::ProjectKindOf(const QString &path)
{
    // Only the extension is checked; the file need not exist.
    if (HasExtensionInList(path, {QStringLiteral("qvdb")}))
        return pkDatabase;
    if (HasExtensionInList(path, {QStringLiteral("zpf")}))
        return pkLegacy;
    return pkNone;
}

QString TProjectProp::GetProjectFileName() const
{
    // Both pkNone and pkDatabase give databaseFileName.
    return fileKind == pkLegacy ? legacyFileName : databaseFileName;
}

void TProjectProp::SetProjectFileName(const QString &path)
{
    // For a path of neither kind, fileKind becomes pkNone and both stored names are left as they
    // were.
    fileKind = ProjectKindOf(path);
    if (fileKind == pkLegacy) {
        legacyFileName = path;
        databaseFileName.clear();
    } else if (fileKind == pkDatabase) {
        legacyFileName.clear();
        databaseFileName = path;
    }
}

bool TProjectProp::IsProgramType() const
{
    return TypeNeedsMainFile(projectType);
}

bool TProjectProp::CanDebug() const
{
    return IsProgramType() && isOpen;
}

bool TProjectProp::CanRun() const
{
    // ptFastCGI builds a library and cannot run, yet unlike ptLibrary it has an output binary.
    // ptMicroWeb builds a library and can run.
    return projectType != ptLibrary && projectType != ptFastCGI;
}

bool TProjectProp::BuildsLibrary() const
{
    return projectType == ptLibrary || projectType == ptFastCGI || projectType == ptMicroWeb;
}

bool TProjectProp::HasOutputBinary() const
{
    return projectType != ptLibrary;
}

bool TProjectProp::OpenProject(const QString &path)
{
    // Returning here, before ResetState, leaves any project that is currently open untouched.
    if (!QFileInfo(path).isFile())
        return false;
    // Nothing of an earlier project, nor anything added while none was open, carries over.
    ResetState();
    fileKind = ProjectKindOf(path);
    bool loaded = false;
    // Past the reset, an unknown extension or a failed load returns false with the model already
    // in the closed state.
    if (fileKind == pkLegacy)
        loaded = OpenLegacyProject(path);
    else if (fileKind == pkDatabase)
        loaded = LoadDatabase(path);
    else
        return false;
    if (!loaded)
        return false;
    isOpen = true;
    // Without a config, or with tags disabled, opening succeeds without a tag refresh. Otherwise
    // the result of the refresh decides the return value.
    if (!m_config || !m_config->tagsEnabled)
        return true;
    return TagRefreshOnOpen();
}

bool TProjectProp::CloseProject()
{
    // Only an open project with a file name is added to the recent projects; the method still
    // returns true in every case.
    if (isOpen && !GetProjectFileName().isEmpty() && m_config)
        m_config->RecentProjects().Add(GetProjectFileName());
    ResetState();
    return true;
}

void TProjectProp::ResetState()
{
    // Either flag can be set without the other, so the connection is closed when either says it is
    // open.
    if (databaseOpen || database.IsOpen())
        database.Close();
    isOpen = databaseOpen = linkStatic = profile = overrideDefaultLibs = false;
    showLocalVars = showCallStack = forceRebuild = false;
    fileKind = langCompat = btype = 0;
    // The closed state uses ptGtk, not the field's initial value of 0.
    projectType = ptGtk;
    projectName.clear();
    projectDirectory.clear();
    mainFile.clear();
    icon.clear();
    clInUse.clear();
    installPath.clear();
    microWebPort.clear();
    legacyFileName.clear();
    databaseFileName.clear();
    files.Clear();
    openFiles.Clear();
    tagErrors.Clear();
    for (QStringList *l : {&linkedProjects, &clargs, &getargs, &postargs, &includeDirs, &libDirs,
                           &libUse, &linkedDirs, &linkedLibDirs, &linkedLibNames})
        l->clear();
    // The store object is kept and only emptied.
    if (projectTags)
        projectTags->Clear();
    // Clearing m_writeFailureShown lets the next project report its first line-number write
    // failure again.
    m_transactionDepth = 0;
    m_writeFailureShown = false;
    m_storedIn.clear();
}

QString TProjectProp::AddFile(const QString &name, bool includeInBuild, bool notify)
{
    const QString rel = RelativeName(name);
    // A name outside the project gets a warning but is still added, under the absolute name
    // MakeRelativePath returned.
    if (!IsRelativePath(rel)) {
        UserDialogs().MessageBox(
            TMsgKind::Warning, QString(),
            QString::fromLatin1(ProjectText::OutsideProject).arg(name),
            mbOK, mrOK);
    }
    auto file = std::make_unique<TSourceFile>();
    file->includeInBuild = includeInBuild ? 1 : 0;
    file->fileType = FileTypeOf(rel);
    file->lastLineNumber = 0;
    // The row first: memory and database never disagree about which files there are.
    if (fileKind == pkDatabase && databaseOpen) {
        try {
            WriteFileRow(rel, *file);
        } catch (const ESqliteError &e) {
            ReportWriteFailure(e, true);
            return {};
        }
    }
    // release() hands the record to files; the unique_ptr no longer frees it.
    files.SetValue(rel, file.release());
    // A main file is picked automatically only when the project has an output binary, has no main
    // file yet, and this is its first file with a PHP extension. For example, adding "index.php"
    // to an empty ptGtk project makes it the main file.
    if (mainFile.isEmpty() && HasOutputBinary() && HasExtensionInList(rel, Extensions(ftPHP))
        && files.Count() == 1)
        mainFile = rel;
    if (notify && OnFilesChanged)
        OnFilesChanged();
    return rel;
}

QString TProjectProp::RemoveFile(const QString &name, bool notify)
{
    // Unlike GetFileLine, the name is not made relative; it must match the stored key exactly.
    if (!HasFile(name))
        return {};
    if (fileKind == pkDatabase && databaseOpen) {
        try {
            ExecFileStatement(QStringLiteral("DELETE FROM projectFiles WHERE fileName=?1"), name);
        } catch (const ESqliteError &) {
            return {}; // the file stays, in memory as in the database; the caller says so
        }
    }
    // The main-file notification, carrying the old name, comes before the file-list notification.
    if (name == mainFile) {
        const QString old = mainFile;
        mainFile.clear();
        if (notify && OnMainFileChanged)
            OnMainFileChanged(old);
    }
    files.Delete(name);
    if (openFiles.Exists(name))
        openFiles.Delete(name);
    if (notify && OnFilesChanged)
        OnFilesChanged();
    return name;
}

bool TProjectProp::SetMainFile(const QString &name)
{
    const QString old = mainFile;
    // Clearing the main file does not set forceRebuild.
    if (name.isEmpty()) {
        mainFile.clear();
        const bool saved = SaveProject(false);
        if (OnMainFileChanged)
            OnMainFileChanged(old);
        return saved;
    }
    // A name not in the project returns false without saving or notifying.
    if (!HasFile(name))
        return false;
    mainFile = name;
    const bool saved = SaveProject(false);
    // forceRebuild and the callback happen even when the save failed; only the return value
    // reports that failure.
    forceRebuild = true;
    if (OnMainFileChanged)
        OnMainFileChanged(old);
    return saved;
}

bool TProjectProp::HasFile(const QString &name) const
{
    return !name.isEmpty() && files.Exists(name);
}

bool TProjectProp::GetFileList(QStringList &list) const
{
    // The list is replaced, not appended to, and sorted.
    list = files.Keys();
    list.sort();
    return true;
}

bool TProjectProp::GetMissingFiles(QStringList &list) const
{
    // Missing names are appended to whatever list already holds.
    for (const QString &k : files.Keys()) {
        if (!QFileInfo::exists(FullPath(k)))
            list.append(k);
    }
    return true;
}

int TProjectProp::GetFileLine(const QString &name) const
{
    // -1 tells the caller the file is unknown, whereas GetFileLineOrDefault gives 1 in the same
    // case.
    const TSourceFile *f = name.isEmpty() ? nullptr : files.ValueOr(RelativeName(name));
    return f ? f->lastLineNumber : -1;
}

int TProjectProp::GetFileLineOrDefault(const QString &name) const
{
    const TSourceFile *f = name.isEmpty() ? nullptr : files.ValueOr(RelativeName(name));
    return f ? f->lastLineNumber : 1;
}

void TProjectProp::SetFileLine(const QString &name, int line)
{
    const QString rel = RelativeName(name);
    if (rel.isEmpty() || line < 0)
        return;
    TSourceFile *f = files.ValueOr(rel);
    if (!f)
        return;
    // Memory is updated before the database write and keeps the new line even if that write fails.
    f->lastLineNumber = line;
    if (fileKind == pkDatabase && databaseOpen) {
        try {
            ExecFileStatement(
                QStringLiteral("UPDATE projectFiles SET lastLineNumber=?2 WHERE fileName=?1"), rel,
                line);
        } catch (const ESqliteError &e) {
            ReportWriteFailure(e, false);
        }
    }
}

void TProjectProp::ReportWriteFailure(const ESqliteError &e, bool always)
{
    // A call with always set (from AddFile) shows every failure, but it also sets the flag, which
    // silences later line-number failures.
    if (!always && m_writeFailureShown)
        return;
    m_writeFailureShown = true;
    ShowError(QString::fromLatin1(ProjectText::WriteFailed).arg(databaseFileName, e.message()));
}

void TProjectProp::ClearOpenFiles()
{
    openFiles.Clear();
}

void TProjectProp::SetOpenFile(const QString &name, int value)
{
    const QString rel = RelativeName(name);
    // Values below 1 are ignored.
    if (rel.isEmpty() || value < 1)
        return;
    openFiles.SetValue(rel, value);
}

void TProjectProp::SetTagStore(std::unique_ptr<IProjectTagStore> store)
{
    // Move-assigning the unique_ptr destroys any previous store.
    projectTags = std::move(store);
}
