// Reading the older .zpf project files, choosing between one and a newer database beside it,
// and resolving the projects a project requires.
#include "projectprop.h"

#include "common/inifile.h"
#include "common/timestamps.h"
#include "common/userdialogs.h"

#include <QFileInfo>

namespace {

// Joins the given directory with the legacy file's name minus its last extension plus ".qvdb". For
// example, "app.v2.zpf" with "/p" gives "/p/app.v2.qvdb". OpenLegacyProject passes the file's own
// directory, while ResolveLinkedProjects passes the linked project's stored directory.
QString CandidateDatabase(const QString &directory, const QString &legacyPath)
{
    return IncludeTrailingDelimiter(directory) + QFileInfo(legacyPath).completeBaseName()
           + QStringLiteral(".qvdb");
}

bool OlderThan(const QString &a, const QString &b)
{
    const QDateTime ta = TimeStamps::FileTime(a);
    const QDateTime tb = TimeStamps::FileTime(b);
    // Strictly older: two times that SameTime counts as equal never count as older, so a database
    // with the same time as its legacy file is not offered.
    return !TimeStamps::SameTime(ta, tb) && ta < tb;
}

QStringList KeysOf(const TIniFile &ini, const QString &section)
{
    // Copies the section's key names into a list, so callers can run one range loop over them.
    QStringList keys;
    for (const QString &k : ini.ReadSection(section))
        keys << k;
    return keys;
}

} // namespace

bool TProjectProp::OpenLegacyProject(const QString &path)
{
    const QString candidate = CandidateDatabase(QFileInfo(path).absolutePath(), path);
    // With no database beside the legacy file, the legacy file is read as it is.
    if (!QFileInfo::exists(candidate))
        return LoadLegacyFile(path);
    // Only a database newer than the legacy file is offered. The preselected answer is Yes, and No
    // falls through to reading the legacy file.
    if (OlderThan(path, candidate)) {
        const TMsgResult answer = UserDialogs().MessageBox(
            TMsgKind::Confirmation, QString(),
            QString::fromLatin1(ProjectText::NewerDatabase),
            mbYesNo, mrYes);
        if (answer == mrYes) {
            // Switches the project's names over to the database before loading it, so later saves
            // go to the database and not to the .zpf.
            fileKind = pkDatabase;
            legacyFileName.clear();
            databaseFileName = candidate;
            return LoadDatabase(candidate);
        }
    }
    return LoadLegacyFile(path);
}

bool TProjectProp::LoadLegacyFile(const QString &path)
{
    const TIniFile ini(path);
    legacyFileName = path;
    databaseFileName.clear();
    const QString own = QFileInfo(path).absolutePath();
    // Reads the stored project directory, defaulting to the file's own directory. A stored value
    // that is empty or not an existing directory gets that same fallback just below.
    projectDirectory =
        NativeStoredName(ini.ReadString(QStringLiteral("base"), QStringLiteral("fProjectDirectory"), own));
    if (projectDirectory.isEmpty() || !QFileInfo(projectDirectory).isDir())
        projectDirectory = own;

    const auto str = [&](const char *section, const char *key, const QString &def = QString()) {
        return ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), def);
    };
    const auto flag = [&](const char *key) {
        return ini.ReadBool(QStringLiteral("options"), QString::fromLatin1(key), false);
    };
    projectName = str("base", "projectName");
    mainFile = NativeStoredName(str("base", "mainFile"));
    projectType = ini.ReadInteger(QStringLiteral("base"), QStringLiteral("projectType"), 0);
    icon = NativeStoredName(str("base", "icon"));
    // A bare icon file name is taken relative to the project directory; a name containing either
    // delimiter is kept as stored.
    if (!icon.isEmpty() && !icon.contains(QLatin1Char('/')) && !icon.contains(QLatin1Char('\\')))
        icon = IncludeTrailingDelimiter(projectDirectory) + icon;
    linkStatic = flag("linkStatic");
    profile = flag("profile");
    overrideDefaultLibs = flag("overrideDefaultLibs");
    showLocalVars = flag("showLocalVars");
    showCallStack = flag("showCallStack");
    btype = ini.ReadInteger(QStringLiteral("build"), QStringLiteral("btype"), 0);
    microWebPort = str("microWeb", "microWebPort", QStringLiteral("8080"));
    installPath = NativeStoredName(str("lib", "installPath"));
    clInUse = str("cl", "current");

    for (const QString &key : KeysOf(ini, QStringLiteral("files"))) {
        const QString name = NativeStoredName(key);
        auto *f = new TSourceFile;
        f->fileType = FileTypeOf(name);
        f->includeInBuild = 1;
        f->lastLineNumber = 1;
        files.SetValue(name, f);
    }
    for (const auto &[section, list] :
         {std::pair{"clargs", &clargs}, {"getargs", &getargs}, {"postargs", &postargs}}) {
        for (const QString &key : KeysOf(ini, QString::fromLatin1(section)))
            list->append(ini.ReadString(QString::fromLatin1(section), key, QString()));
    }
    for (const QString &key : KeysOf(ini, QStringLiteral("openFiles"))) {
        // An open-file entry keeps its stored integer, 0 when unreadable, against the converted
        // path.
        const int v = ini.ReadInteger(QStringLiteral("openFiles"), key, 0);
        openFiles.SetValue(NativeStoredName(key), v);
    }
    for (const QString &key : KeysOf(ini, QStringLiteral("filePos"))) {
        // Positions for paths that are not project files are dropped, since only an existing file
        // record can take a line number.
        if (TSourceFile *f = files.ValueOr(NativeStoredName(key)))
            f->lastLineNumber = ini.ReadInteger(QStringLiteral("filePos"), key, 0);
    }
    for (const auto &[section, list] :
         {std::pair{"linkedProjects", &linkedProjects}, {"libUse", &libUse},
          {"includeDirs", &includeDirs}, {"libDirs", &libDirs}}) {
        for (const QString &key : KeysOf(ini, QString::fromLatin1(section)))
            list->append(section == std::string_view("libUse") ? key : NativeStoredName(key));
    }
    langCompat = 0;
    // Records the file the project came from. Save compares this with databaseFileName to tell an
    // ordinary save from a save to a new file.
    m_storedIn = path;
    return true;
}

TProjectProp::TLinkedLegacy TProjectProp::ReadLinkedLegacyProject(const QString &path)
{
    const TIniFile ini(path);
    TLinkedLegacy r;
    // Only directory, library name and type are read; a missing key gives an empty string or type
    // 0.
    r.directory = NativeStoredName(
        ini.ReadString(QStringLiteral("base"), QStringLiteral("projectDirectory"), QString()));
    r.libName = ini.ReadString(QStringLiteral("lib"), QStringLiteral("libName"), QString());
    r.projectType = ini.ReadInteger(QStringLiteral("base"), QStringLiteral("projectType"), 0);
    return r;
}

bool TProjectProp::ResolveLinkedProjects()
{
    // The three lists are rebuilt on every call, so calling again after LoadTags does not
    // duplicate entries.
    linkedDirs.clear();
    linkedLibDirs.clear();
    linkedLibNames.clear();
    bool replaced = false;
    for (QString &entry : linkedProjects) {
        // An entry whose file is gone is skipped and stays in linkedProjects unchanged.
        if (!QFileInfo::exists(entry))
            continue;
        QString directory, libName;
        int type = -1;
        if (ProjectKindOf(entry) == pkLegacy) {
            const TLinkedLegacy legacy = ReadLinkedLegacyProject(entry);
            directory = legacy.directory;
            libName = legacy.libName;
            type = legacy.projectType;
            const QString candidate = CandidateDatabase(directory, entry);
            // A newer database in the linked project's directory replaces the entry in place
            // through the reference. The changed list is saved once, after the loop.
            if (!directory.isEmpty() && QFileInfo::exists(candidate) && OlderThan(entry, candidate)) {
                entry = candidate;
                replaced = true;
            }
        } else {
            // A database project names its library files after its project name.
            try {
                TSqliteDb db;
                // Opened read-only. Any SQLite error, such as a missing table, clears the
                // directory so the entry is skipped below.
                db.Open(entry, TSqliteDb::ReadOnly);
                TSqliteStmt dir(db, QStringLiteral(
                                        "SELECT dirName FROM projectDirs WHERE dirType=0"));
                if (dir.Step())
                    directory = NativeStoredName(dir.ColumnText(0));
                TSqliteStmt pt(db, QStringLiteral(
                                       "SELECT intVal FROM projectData WHERE pKey=\"projectType\""));
                if (pt.Step())
                    type = pt.ColumnIsNull(0) ? -1 : pt.ColumnInt(0);
                TSqliteStmt pn(db, QStringLiteral(
                                       "SELECT stringVal FROM projectData WHERE pKey=\"projectName\""));
                if (pn.Step())
                    libName = pn.ColumnText(0);
            } catch (const ESqliteError &) {
                directory.clear();
            }
        }
        if (directory.isEmpty())
            continue;
        linkedDirs << directory;
        // A library project also adds its directory as a library directory. Its name is added only
        // when the matching DLL exists there; for example, libName "core" needs "libcore_u.dll".
        if (type == ptLibrary) {
            linkedLibDirs << directory;
            if (QFileInfo::exists(IncludeTrailingDelimiter(directory) + QStringLiteral("lib")
                                  + libName + QStringLiteral("_u.dll")))
                linkedLibNames << libName;
        }
        // Each linked project's tags are appended to the loaded tags, from the tags file named
        // after the entry as it stands after any replacement.
        if (projectTags)
            projectTags->LoadTagFile(TagsFileName(entry), directory);
    }
    if (replaced)
        SaveProject(false);
    return true;
}
