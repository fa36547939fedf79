// TProjectProp, the model of the one project that can be open: its name and directory, type
// and build settings, files, search paths, libraries, required projects and argument lines.
// It lives in an SQLite project database (.qvdb, projectdb.cpp); older .zpf files are read
// and converted on the first save (legacyproject.cpp). The names derived from a project and
// the operations on its build artefacts are in projectartefacts.cpp.
#pragma once

#include "common/hash.h"
#include "common/sqlite.h"
#include "feutils/feutils.h"
#include "projecttags.h"
#include "projecttypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TFEConfig;

struct TSourceFile {
    int fileType = 3;
    int includeInBuild = 1;
    qint32 lastLineNumber = 0;
};

enum TFileType : int { ftPHP = 0, ftXML = 1, ftHTML = 2, ftOther = 3, ftImage = 4 };
enum TProjectFileKind : int { pkNone = 0, pkLegacy = 1, pkDatabase = 2 };

// The user-visible texts of the project model.
namespace ProjectText {
inline constexpr const char *OutsideProject =
    "Warning: Project file \"%1\" is located outside the project directory";
inline constexpr const char *NewerDatabase =
    "The project file you have selected is in a deprecated format, and a newer project file "
    "exists.\r\nWould you like to load the newer project instead? (recommended)";
inline constexpr const char *TagFailed =
    "Unable to tag project. Check project directory for write permission.";
inline constexpr const char *Converted =
    "Quorvant Studio has converted your project file to a new format.\r\nThe new project file "
    "name is: %1";
inline constexpr const char *NewerFormat =
    "This project file was created with a newer version of Quorvant Studio and cannot be opened";
inline constexpr const char *OpenFailed = "Failed to open database \"%1\" : %2";
inline constexpr const char *WriteFailed = "Failed to write database \"%1\" : %2";
inline constexpr const char *ConvertFailed = "Unable to convert project file! Changes will be lost.";
inline constexpr const char *CreateFailed = "Unable to create project file!";
inline constexpr const char *SaveFailed = "Unable to save project! Changes will be lost.";
inline constexpr const char *TargetExists =
    "The project file \"%1\" already exists. The project was not saved under that name; it "
    "is still saved in \"%2\".";
inline constexpr const char *SaveAsFailed =
    "Unable to save the project as \"%1\". It is still saved in \"%2\".";
inline constexpr const char *NotDatabaseName =
    "Unable to save the project as \"%1\": a project file name ends in \".qvdb\".";
} // namespace ProjectText

class TProjectProp {
public:
    // The format version a project database is stamped with.
    static constexpr int DatabaseVersion = 1;
    // Projects with this many files or more skip the staleness test of their tags on open.
    static constexpr int StaleTestLimit = 100;

    explicit TProjectProp(TFEConfig *config = nullptr);
    ~TProjectProp();
    TProjectProp(const TProjectProp &) = delete;
    TProjectProp &operator=(const TProjectProp &) = delete;

    // Opening, closing and saving.
    bool OpenProject(const QString &path);
    bool CloseProject();
    bool SaveProject(bool retag);
    // Saves the whole project into path (a .qvdb file), replacing a file that is there (the
    // caller asked the user), and makes it the project's file. On failure the project stays
    // where it was, and says so.
    bool SaveProjectAs(const QString &path, bool retag);
    bool LoadDatabase(const QString &path);
    bool CreateDatabase();
    bool WriteProjectData(bool retag);
    bool RewriteFileTable();
    bool WriteOpenFiles();

    // Legacy .zpf files.
    bool OpenLegacyProject(const QString &path);
    bool LoadLegacyFile(const QString &path);
    struct TLinkedLegacy {
        QString directory;
        QString libName;
        int projectType = 0;
    };
    static TLinkedLegacy ReadLinkedLegacyProject(const QString &path);
    bool ResolveLinkedProjects();

    // Files.
    // The relative name added; empty (after an error box) when the database refused the row.
    QString AddFile(const QString &name, bool includeInBuild, bool notify);
    // The name removed; empty when it is not in the project or the database refused.
    QString RemoveFile(const QString &name, bool notify);
    bool SetMainFile(const QString &name);
    bool SyncFileList(const QStringList &list);
    bool HasFile(const QString &name) const;
    bool GetFileList(QStringList &list) const;
    bool GetMissingFiles(QStringList &list) const;
    int GetFileLine(const QString &name) const;
    int GetFileLineOrDefault(const QString &name) const;
    void SetFileLine(const QString &name, int line);
    void ClearOpenFiles();
    void SetOpenFile(const QString &name, int value);
    int FileTypeOf(const QString &name) const;
    static int ProjectKindOf(const QString &path);
    QString GetProjectFileName() const;
    void SetProjectFileName(const QString &path);
    void MarkOpen() { isOpen = true; }
    // The relative form of a name: without the project directory prefix when inside it.
    QString RelativeName(const QString &name) const;
    // The full path of a project file name: itself when absolute, else in the directory.
    QString FullPath(const QString &name) const;

    // Type predicates.
    bool IsProgramType() const;
    bool CanDebug() const;
    bool CanRun() const;
    bool BuildsLibrary() const;
    bool HasOutputBinary() const;

    // Derived names and build artefacts.
    QString OutputFileName() const;
    QString ResourceFileName() const;
    QString ShortResourceFileName() const;
    QString MakeFileName() const;
    QString TagsFileName(const QString &path = QString()) const;
    QStringList LibraryFileNames() const;
    bool OutputExists() const;
    // Never removes a file that is itself a project file.
    bool DeleteOutput();
    bool ObjectFileExists() const;
    bool LibraryFilesExist() const;
    bool CanClean() const;
    bool MainFileExists() const;
    bool NeedsBuild();
    bool Clean();
    bool InstallLibrary();
    void WriteResourceScript();
    bool WriteMakeFile();
    bool TagProject(bool reload);
    // background: the tag file is read on another thread when the store can (and no linked
    // project's tags follow it); OnTagsLoaded says when it is in.
    bool LoadTags(bool background = false);
    bool TagsLoading() const { return projectTags && projectTags->Loading(); }

    // Wiring to the tags subsystem, which sits above this library. The project owns its store;
    // the run is owned by whoever sets it (null restores the run that reports "no tool").
    void SetTagStore(std::unique_ptr<IProjectTagStore> store);
    void SetTaggingRun(ITaggingRun *run) { m_taggingRun = run ? run : &m_noTool; }
    TFEConfig *Config() const { return m_config; }
    // The extensions (without dots) that make a file of the given TFileType.
    QStringList Extensions(int fileType) const;

    // Fields, as the rest of the program reads them.
    QString projectName;
    QString projectDirectory;
    QString legacyFileName;
    QString databaseFileName;
    TObjectHash<TSourceFile> files;
    int langCompat = 0;
    TSqliteDb database;
    bool databaseOpen = false;
    std::function<void()> OnFilesChanged;
    std::function<void(const QString &oldMainFile)> OnMainFileChanged;
    // Opening reads an unchanged tag file in the background (see LoadTags); this runs when
    // it is in, never for a project closed before that.
    bool backgroundTagLoad = false;
    std::function<void()> OnTagsLoaded;
    // Lives as long as the project: a tag load's late report checks it first.
    std::shared_ptr<char> tagsLoadedGuard = std::make_shared<char>();
    TIntegerHash openFiles;
    QString mainFile;
    QString icon;
    bool linkStatic = false;
    bool profile = false;
    QStringList clargs;
    QString clInUse;
    QStringList getargs;
    QStringList postargs;
    int btype = 0;
    int projectType = 0;
    QString installPath;
    QString microWebPort;
    QStringList linkedProjects;
    QStringList includeDirs;
    QStringList libDirs;
    QStringList libUse;
    QStringList linkedDirs;
    QStringList linkedLibDirs;
    QStringList linkedLibNames;
    bool overrideDefaultLibs = false;
    bool showLocalVars = false;
    bool showCallStack = false;
    std::unique_ptr<IProjectTagStore> projectTags;
    TErrorTable tagErrors;
    bool isOpen = false;
    bool forceRebuild = false;
    int fileKind = pkNone;

private:
    QString ReadStringKey(const QString &key, const QString &def);
    int ReadIntKey(const QString &key, int def);
    bool ReadBoolKey(const QString &key, bool def);
    void WriteStringKey(const QString &key, const QString &value);
    void WriteIntKey(const QString &key, int value);
    void WriteFileRow(const QString &name, const TSourceFile &file);
    void ExecFileStatement(const QString &sql, const QString &name, int value = 0);
    bool ValidateSchema(QString &problem);
    // The database a legacy project converts into: a plain name in the project directory,
    // never a newer project's file, another only when the user agrees to replace it.
    bool ChooseConversionTarget(QString &target);
    bool TagRefreshOnOpen();
    // Schema and file rows in the open connection; false (connection closed) on failure.
    bool InitialiseDatabase();
    bool Save(bool retag, bool replace);
    // Saving under a name that is not where the project is stored (m_storedIn).
    bool SaveElsewhere(bool retag, bool replace);
    // The project's file names back to m_storedIn, its connection reopened when asked.
    void ReturnHome(bool reopen);
    static bool SameFile(const QString &a, const QString &b);
    // Every field back to the closed state (CloseProject without the recent-projects entry).
    void ResetState();
    // Reports a failed incremental write of the file table.
    void ReportWriteFailure(const ESqliteError &e, bool always);
    QString Dir() const; // projectDirectory with its trailing delimiter
    bool IsProjectFilePath(const QString &path) const;

    TFEConfig *m_config;
    TNoTaggingRun m_noTool;
    ITaggingRun *m_taggingRun = &m_noTool;
    int m_transactionDepth = 0; // nesting of the writes that share one transaction
    bool m_writeFailureShown = false; // line-number writes say a failure once per project
    QString m_storedIn; // the file the project was loaded from or last saved to; empty if new
};

// A name read from a project database or a .zpf file in this system's form: both "\" and "/"
// are taken as delimiters, so a project made on Windows opens here.
QString NativeStoredName(const QString &name);
