// The project database: schema, reading, and the transactional writes. Values always travel
// as bound parameters, so names with quotes, semicolons or line breaks are stored unchanged.
#include "projectprop.h"

#include "common/progressdialog.h"
#include "common/userdialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <optional>

namespace {

// InitialiseDatabase runs these in order inside one transaction. IF NOT EXISTS lets them run again
// on an existing file, and the user_version set here equals FormatVersion.
const char *const SchemaStatements[] = {
    "PRAGMA user_version = 1",
    "PRAGMA auto_vacuum=0",
    "CREATE TABLE IF NOT EXISTS projectData ( pKey TEXT, stringVal TEXT, intVal INTEGER, "
    "PRIMARY KEY(pKey) )",
    "CREATE TABLE IF NOT EXISTS projectFiles ( fileName TEXT, fileType INTEGER, includeInBuild "
    "INTEGER, openInWorkspace INTEGER, lastLineNumber INTEGER, PRIMARY KEY(fileName) )",
    "CREATE TABLE IF NOT EXISTS projectArgs ( argData TEXT, argType INTEGER )",
    "CREATE TABLE IF NOT EXISTS projectDirs ( dirName TEXT, dirType INTEGER )",
    "CREATE TABLE IF NOT EXISTS projectLinks ( projectDB TEXT, PRIMARY KEY(projectDB) )",
    "CREATE TABLE IF NOT EXISTS projectLibs ( libName TEXT, PRIMARY KEY(libName) )",
};

// Every table with the columns it must start with: rows are read by column position.
struct TRequiredTable {
    // The table name as created by SchemaStatements.
    const char *name;
    // The leading column names, separated by single spaces, compared by position; further columns
    // after them are allowed.
    const char *columns;
};
// ValidateSchema checks these before LoadDatabase reads or writes anything.
const TRequiredTable RequiredTables[] = {
    {"projectData", "pKey stringVal intVal"},
    {"projectFiles", "fileName fileType includeInBuild openInWorkspace lastLineNumber"},
    {"projectArgs", "argData argType"},
    {"projectDirs", "dirName dirType"},
    {"projectLinks", "projectDB"},
    {"projectLibs", "libName"},
};

QStringList ColumnsOf(TSqliteDb &db, const QString &table)
{
    TSqliteStmt st(db, QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
    st.Bind(1, table);
    QStringList names;
    while (st.Step())
        names << st.ColumnText(0);
    return names;
}

// The highest user_version understood here. Newer files are refused, and older ones are stamped up
// only after validation.
constexpr int FormatVersion = 1;

// A project name that names files in the project directory: no delimiter of either system.
bool IsPlainFileName(const QString &name)
{
    // Only delimiters are refused; an empty name contains neither and passes.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

void OpenConnection(TSqliteDb &db, const QString &path, TSqliteDb::OpenMode mode)
{
    db.Open(path, mode);
    db.Exec(QStringLiteral("PRAGMA SYNCHRONOUS=NORMAL;"));
    db.Exec(QStringLiteral("PRAGMA temp_store = MEMORY;"));
}

// Keeps one transaction open across nested users (WriteOpenFiles joins WriteProjectData's).
class TNestedTransaction {
public:
    // Only the outermost user begins the transaction; inner ones just raise the depth counter,
    // which TProjectProp owns so that every user sees the same count.
    TNestedTransaction(TSqliteDb &db, int &depth) : m_db(db), m_depth(depth)
    {
        if (m_depth == 0)
            m_db.Exec(QStringLiteral("BEGIN TRANSACTION;"));
        ++m_depth;
    }
    ~TNestedTransaction()
    {
        // A user leaving without Commit, normally through an exception, gives up its level. At the
        // outermost level it rolls back, while inner ones leave the outcome to their enclosing
        // user. A failing ROLLBACK is swallowed because a destructor must not throw.
        if (m_open) {
            --m_depth;
            if (m_depth == 0) {
                try {
                    m_db.Exec(QStringLiteral("ROLLBACK;"));
                } catch (const ESqliteError &) {
                }
            }
        }
    }
    // Inner users only give up their level; the real COMMIT happens when the outermost user
    // commits.
    void Commit()
    {
        // Closed only once COMMIT went through: a failed COMMIT leaves SQLite inside the
        // transaction, and the destructor must still roll it back.
        if (m_depth == 1)
            m_db.Exec(QStringLiteral("COMMIT;"));
        --m_depth;
        m_open = false;
    }

private:
    TSqliteDb &m_db;
    int &m_depth;
    // True until Commit completes; tells the destructor whether this user still holds a level.
    bool m_open = true;
};

} // namespace

QString TProjectProp::ReadStringKey(const QString &key, const QString &def)
{
    TSqliteStmt st(database, QStringLiteral("SELECT stringVal FROM projectData WHERE pKey=?1"));
    st.Bind(1, key);
    // A missing row and an empty string both give the default.
    if (!st.Step())
        return def;
    const QString v = st.ColumnText(0);
    return v.isEmpty() ? def : v;
}

int TProjectProp::ReadIntKey(const QString &key, int def)
{
    TSqliteStmt st(database, QStringLiteral("SELECT intVal FROM projectData WHERE pKey=?1"));
    st.Bind(1, key);
    if (!st.Step())
        return def;
    // NULL reads as -1, and -1 gives the default, so a stored -1 looks the same as no value. For
    // example, a NULL projectType read with default 5 yields 5.
    const int v = st.ColumnIsNull(0) ? -1 : st.ColumnInt(0);
    return v == -1 ? def : v;
}

bool TProjectProp::ReadBoolKey(const QString &key, bool def)
{
    // A -1 from ReadIntKey means no value here as well; any other integer is true unless it is 0.
    const int v = ReadIntKey(key, -1);
    return v == -1 ? def : v != 0;
}

void TProjectProp::WriteStringKey(const QString &key, const QString &value)
{
    // REPLACE on the primary key pKey overwrites an earlier row. intVal becomes NULL, so
    // ReadIntKey on a string key returns its default.
    TSqliteStmt st(database,
                   QStringLiteral("INSERT OR REPLACE INTO projectData VALUES(?1, ?2, NULL)"));
    st.Bind(1, key).Bind(2, value).Run();
}

void TProjectProp::WriteIntKey(const QString &key, int value)
{
    TSqliteStmt st(database,
                   QStringLiteral("INSERT OR REPLACE INTO projectData VALUES(?1, NULL, ?2)"));
    st.Bind(1, key).Bind(2, value).Run();
}

void TProjectProp::WriteFileRow(const QString &name, const TSourceFile &file)
{
    TSqliteStmt st(database, QStringLiteral(
                                 "INSERT OR REPLACE INTO projectFiles VALUES(?1, ?2, ?3, ?4, ?5)"));
    // The workspace column comes from membership in openFiles, not from the file record.
    st.Bind(1, name)
        .Bind(2, file.fileType)
        .Bind(3, file.includeInBuild)
        .Bind(4, openFiles.Exists(name) ? 1 : 0)
        .Bind(5, file.lastLineNumber)
        .Run();
}

void TProjectProp::ExecFileStatement(const QString &sql, const QString &name, int value)
{
    TSqliteStmt st(database, sql);
    st.Bind(1, name);
    // The second parameter is bound only when the SQL contains "?2", so one helper serves both
    // one- and two-parameter statements.
    if (sql.contains(QLatin1String("?2")))
        st.Bind(2, value);
    st.Run();
}

bool TProjectProp::ValidateSchema(QString &problem)
{
    for (const TRequiredTable &t : RequiredTables) {
        const QString name = QString::fromLatin1(t.name);
        // The first missing table or mismatched column fills problem and ends the check.
        if (!database.TableExists(name)) {
            problem = QStringLiteral("no table %1").arg(name);
            return false;
        }
        const QStringList want = QString::fromLatin1(t.columns).split(QLatin1Char(' '));
        const QStringList have = ColumnsOf(database, name);
        for (int i = 0; i < want.size(); ++i) {
            // value(i) is empty past the end of the list, so a table with too few columns fails
            // here. Names compare without regard to case.
            if (have.value(i).compare(want[i], Qt::CaseInsensitive) != 0) {
                problem = QStringLiteral("table %1 has no column %2").arg(name, want[i]);
                return false;
            }
        }
    }
    return true;
}

bool TProjectProp::LoadDatabase(const QString &path)
{
    legacyFileName.clear();
    databaseFileName = path;
    // Every failure path shows the message, closes the connection, forgets the file name and
    // leaves databaseOpen false.
    const auto fail = [&](const QString &message) {
        ShowError(message);
        database.Close();
        databaseFileName.clear();
        databaseOpen = false;
        return false;
    };
    const auto dbError = [&](const QString &reason) {
        return fail(QString::fromLatin1(ProjectText::OpenFailed).arg(path, reason));
    };

    try {
        OpenConnection(database, path, TSqliteDb::ReadWrite);
        databaseOpen = true;
        const int version = database.UserVersion();
        // Checked before the schema, so a newer project gets its own message rather than a schema
        // complaint.
        if (version > FormatVersion) {
            return fail(QString::fromLatin1(ProjectText::NewerFormat));
        }
        // Checked before anything is written, so a foreign file is never changed.
        QString problem;
        if (!ValidateSchema(problem))
            return dbError(QStringLiteral("it is not a project database (%1)").arg(problem));
        // The name makes the file names of the makefile, tags and programs in the project
        // directory: a path in it would write them elsewhere.
        const QString name = ReadStringKey(QStringLiteral("projectName"), QString());
        if (!IsPlainFileName(name))
            return dbError(
                QStringLiteral("the project name \"%1\" is not a plain file name").arg(name));
        // Stamped only after validation has passed, so only a recognised project database is ever
        // written to.
        if (version < FormatVersion)
            database.SetUserVersion(FormatVersion);

        // Keys missing or empty in projectData take the defaults given here; showLocalVars and
        // showCallStack default to on.
        projectName = name;
        mainFile = NativeStoredName(ReadStringKey(QStringLiteral("mainFile"), QString()));
        icon = NativeStoredName(ReadStringKey(QStringLiteral("icon"), QString()));
        microWebPort = ReadStringKey(QStringLiteral("microWebPort"), QStringLiteral("8080"));
        clInUse = ReadStringKey(QStringLiteral("clInUse"), QString());
        projectType = ReadIntKey(QStringLiteral("projectType"), -1);
        btype = ReadIntKey(QStringLiteral("btype"), -1);
        langCompat = ReadIntKey(QStringLiteral("langCompat"), 0);
        linkStatic = ReadBoolKey(QStringLiteral("linkStatic"), false);
        profile = ReadBoolKey(QStringLiteral("profile"), false);
        overrideDefaultLibs = ReadBoolKey(QStringLiteral("overrideDefaultLibs"), false);
        showLocalVars = ReadBoolKey(QStringLiteral("showLocalVars"), true);
        showCallStack = ReadBoolKey(QStringLiteral("showCallStack"), true);

        {
            // Columns are read by position, as ValidateSchema guaranteed: 0 name, 1 type, 2 build
            // flag, 3 open flag, 4 line.
            TSqliteStmt st(database, QStringLiteral("SELECT * FROM projectFiles"));
            while (st.Step()) {
                const QString name = NativeStoredName(st.ColumnText(0));
                // A row whose stored name converts to an empty string is skipped.
                if (name.isEmpty())
                    continue;
                auto *f = new TSourceFile;
                f->fileType = st.ColumnInt(1);
                f->includeInBuild = st.ColumnInt(2);
                f->lastLineNumber = st.ColumnInt(4);
                // Only the exact value 1 marks a file as open.
                if (st.ColumnInt(3) == 1)
                    openFiles.SetValue(name, 1);
                files.SetValue(name, f);
            }
        }
        {
            TSqliteStmt st(database, QStringLiteral("SELECT * FROM projectDirs"));
            while (st.Step()) {
                const QString dir = NativeStoredName(st.ColumnText(0));
                // Type 0 is the project directory and type 1 the install path, each keeping the
                // last such row. Types 2 and 3 append to the include and library lists, and any
                // other type is ignored.
                switch (st.ColumnInt(1)) {
                case 0: projectDirectory = dir; break;
                case 1: installPath = dir; break;
                case 2: includeDirs << dir; break;
                case 3: libDirs << dir; break;
                default: break;
                }
            }
        }
        // The same fallback as the legacy reader: an empty or vanished project directory becomes
        // the database's own directory.
        if (projectDirectory.isEmpty() || !QFileInfo(projectDirectory).isDir())
            projectDirectory = QFileInfo(path).absolutePath();
        {
            TSqliteStmt st(database, QStringLiteral("SELECT * FROM projectArgs"));
            while (st.Step()) {
                const QString line = st.ColumnText(0);
                // Types 0, 1 and 2 fill clargs, getargs and postargs; other types are dropped.
                switch (st.ColumnInt(1)) {
                case 0: clargs << line; break;
                case 1: getargs << line; break;
                case 2: postargs << line; break;
                default: break;
                }
            }
        }
        {
            TSqliteStmt st(database, QStringLiteral("SELECT * FROM projectLibs"));
            while (st.Step())
                libUse << st.ColumnText(0);
        }
        {
            TSqliteStmt st(database, QStringLiteral("SELECT * FROM projectLinks"));
            while (st.Step())
                linkedProjects << NativeStoredName(st.ColumnText(0));
        }
    } catch (const ESqliteError &e) {
        // Not an SQLite file, a truncated one, or a damaged one: refuse it as a whole.
        files.Clear();
        // Together with the file list cleared just above, this drops rows read before the error,
        // so a refused file leaves no partial file or open-file list.
        openFiles.Clear();
        return dbError(e.message());
    }
    // Marks this file as the project's home, which Save compares with databaseFileName.
    m_storedIn = path;
    return true;
}

bool TProjectProp::CreateDatabase()
{
    if (databaseFileName.isEmpty())
        return false; // an empty name would give SQLite a temporary database
    try {
        // Any current connection is closed before the new file is opened or created.
        database.Close();
        databaseOpen = false;
        OpenConnection(database, databaseFileName, TSqliteDb::ReadWriteCreate);
    } catch (const ESqliteError &e) {
        ShowError(QString::fromLatin1(ProjectText::OpenFailed).arg(databaseFileName, e.message()));
        databaseFileName.clear();
        database.Close();
        databaseOpen = false;
        return false;
    }
    // A file that opened but could not be initialised has already been closed by
    // InitialiseDatabase; no message is shown here.
    if (!InitialiseDatabase())
        return false;
    m_storedIn = databaseFileName;
    return true;
}

bool TProjectProp::InitialiseDatabase()
{
    try {
        {
            TSqliteTransaction tr(database);
            // The schema statements commit together; on a failure, tr rolls all of them back as it
            // leaves scope.
            for (const char *sql : SchemaStatements)
                database.Exec(QString::fromLatin1(sql));
            tr.Commit();
        }
        // Set before RewriteFileTable, which refuses to run unless the project is an open
        // database.
        fileKind = pkDatabase;
        databaseOpen = true;
        // A false result is turned into an exception, so one handler closes the connection for
        // both kinds of failure.
        if (!RewriteFileTable())
            throw ESqliteError(QStringLiteral("file table not written"), 1);
    } catch (const ESqliteError &) {
        database.Close();
        databaseOpen = false;
        return false;
    }
    return true;
}

bool TProjectProp::RewriteFileTable()
{
    // Does nothing outside an open database, because legacy projects have no file table.
    if (fileKind != pkDatabase || !databaseOpen)
        return false;
    IProgressDialog *progress = ProgressDialog();
    try {
        // Joins an enclosing transaction when one is running; otherwise the DELETE and every
        // insert commit or roll back together.
        TNestedTransaction tr(database, m_transactionDepth);
        database.Exec(QStringLiteral("DELETE FROM projectFiles"));
        if (progress) {
            progress->SetCaption(QStringLiteral("Saving project..."));
            progress->SetRange(0, files.Count());
            progress->Show();
        }
        // One prepared statement serves every row; Reset clears the previous run before the next
        // bind.
        TSqliteStmt st(database, QStringLiteral(
                                     "INSERT OR REPLACE INTO projectFiles VALUES(?1, ?2, ?3, ?4, ?5)"));
        for (const QString &name : files.Keys()) {
            if (progress)
                progress->StepIt();
            const TSourceFile *f = files.Value(name);
            st.Reset();
            st.Bind(1, name)
                .Bind(2, f->fileType)
                .Bind(3, f->includeInBuild)
                .Bind(4, openFiles.Exists(name) ? 1 : 0)
                .Bind(5, f->lastLineNumber)
                .Run();
        }
        tr.Commit();
    } catch (const ESqliteError &) {
        // The progress dialog is hidden on both the failure and the success path.
        if (progress)
            progress->Hide();
        return false;
    }
    if (progress)
        progress->Hide();
    return true;
}

bool TProjectProp::SyncFileList(const QStringList &list)
{
    QStringList added, removed;
    for (const QString &n : list) {
        // Empty names are never added, and names already present are left as they are.
        if (!n.isEmpty() && !files.Exists(n))
            added << n;
    }
    for (const QString &k : files.Keys()) {
        // A project file is kept when the list has its name in any letter case.
        if (!list.contains(k, Qt::CaseInsensitive))
            removed << k;
    }
    // Returns false only when nothing changed. After a change it returns true even when writing
    // failed, because that failure has already been reported.
    if (added.isEmpty() && removed.isEmpty())
        return false;
    // One transaction for the whole change: a save that dies half-way leaves the old list,
    // never a mix of both, and thousands of rows cost one sync rather than one each.
    const bool inDatabase = fileKind == pkDatabase && databaseOpen;
    try {
        std::optional<TNestedTransaction> tr;
        // Outside an open database, the changes go to the in-memory list only, with no
        // transaction.
        if (inDatabase)
            tr.emplace(database, m_transactionDepth);
        for (const QString &n : added)
            AddFile(n, true, false);
        for (const QString &n : removed)
            RemoveFile(n, false);
        if (tr)
            tr->Commit();
    } catch (const ESqliteError &e) {
        // By the time this runs, the transaction's destructor has already rolled back the partial
        // change.
        ReportWriteFailure(e, true);
    }
    return true;
}

bool TProjectProp::WriteOpenFiles()
{
    if (fileKind != pkDatabase || !databaseOpen)
        return false;
    // Recorded before the transaction raises the depth: a nested call must pass its error up to
    // the enclosing save rather than swallow it.
    const bool joined = m_transactionDepth > 0;
    try {
        TNestedTransaction tr(database, m_transactionDepth);
        // Clears every flag, then sets it for each name in openFiles; a name with no projectFiles
        // row updates nothing.
        database.Exec(QStringLiteral("UPDATE projectFiles SET openInWorkspace=0"));
        TSqliteStmt st(database, QStringLiteral(
                                     "UPDATE projectFiles SET openInWorkspace=1 WHERE fileName=?1"));
        for (const QString &name : openFiles.Keys()) {
            st.Reset();
            st.Bind(1, name).Run();
        }
        tr.Commit();
    } catch (const ESqliteError &) {
        if (joined)
            throw; // the enclosing save fails as a whole
        return false;
    }
    return true;
}

bool TProjectProp::WriteProjectData(bool retag)
{
    if (!databaseOpen)
        return false;
    try {
        TNestedTransaction tr(database, m_transactionDepth);
        // Every key is rewritten on each save, in the same transaction as the tables below.
        WriteStringKey(QStringLiteral("projectName"), projectName);
        WriteStringKey(QStringLiteral("mainFile"), mainFile);
        WriteStringKey(QStringLiteral("icon"), icon);
        WriteStringKey(QStringLiteral("microWebPort"), microWebPort);
        WriteStringKey(QStringLiteral("clInUse"), clInUse);
        WriteIntKey(QStringLiteral("projectType"), projectType);
        WriteIntKey(QStringLiteral("btype"), btype);
        WriteIntKey(QStringLiteral("langCompat"), langCompat);
        WriteIntKey(QStringLiteral("versionMajor"), 2);
        WriteIntKey(QStringLiteral("versionMinor"), 1);
        WriteIntKey(QStringLiteral("versionRelease"), 0);
        WriteIntKey(QStringLiteral("linkStatic"), linkStatic ? 1 : 0);
        WriteIntKey(QStringLiteral("profile"), profile ? 1 : 0);
        WriteIntKey(QStringLiteral("overrideDefaultLibs"), overrideDefaultLibs ? 1 : 0);
        WriteIntKey(QStringLiteral("showLocalVars"), showLocalVars ? 1 : 0);
        WriteIntKey(QStringLiteral("showCallStack"), showCallStack ? 1 : 0);

        // Each table is emptied and refilled. Empty values are skipped, and a negative type means
        // a one-column insert with no second bind.
        const auto rows = [&](const char *table, const QString &insert,
                              const QList<QPair<QString, int>> &values) {
            database.Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
            TSqliteStmt st(database, insert);
            for (const auto &[value, type] : values) {
                if (value.isEmpty())
                    continue;
                st.Reset();
                st.Bind(1, value);
                if (type >= 0)
                    st.Bind(2, type);
                st.Run();
            }
        };
        // Empty entries are skipped by rows, so an empty installPath is simply absent on the next
        // load.
        QList<QPair<QString, int>> dirs{{projectDirectory, 0}, {installPath, 1}};
        for (const QString &d : includeDirs)
            dirs.append({d, 2});
        for (const QString &d : libDirs)
            dirs.append({d, 3});
        rows("projectDirs", QStringLiteral("INSERT INTO projectDirs VALUES(?1, ?2)"), dirs);
        QList<QPair<QString, int>> args;
        for (const QString &a : clargs)
            args.append({a, 0});
        for (const QString &a : getargs)
            args.append({a, 1});
        for (const QString &a : postargs)
            args.append({a, 2});
        rows("projectArgs", QStringLiteral("INSERT INTO projectArgs VALUES(?1, ?2)"), args);
        QList<QPair<QString, int>> libs, links;
        for (const QString &l : libUse)
            libs.append({l, -1});
        for (const QString &l : linkedProjects)
            links.append({l, -1});
        // INSERT OR REPLACE on the primary key collapses duplicate names into one row.
        rows("projectLibs", QStringLiteral("INSERT OR REPLACE INTO projectLibs VALUES (?1)"), libs);
        rows("projectLinks", QStringLiteral("INSERT OR REPLACE INTO projectLinks VALUES (?1)"),
             links);
        // Joins this transaction; a failure inside is rethrown here and fails the whole save.
        WriteOpenFiles();
        tr.Commit();
    } catch (const ESqliteError &) {
        return false;
    }
    // Runs only after the commit, so a failed save touches neither the resource script nor the
    // tags.
    WriteResourceScript();
    if (retag)
        TagProject(true);
    return true;
}

bool TProjectProp::ChooseConversionTarget(QString &target)
{
    // The database is named after the project, so the name must be a plain file name: a
    // path in it would write outside the project directory, an empty one a hidden file.
    QString name = projectName;
    // Repeats until IsValidName accepts. A name that only needs trimming is offered prefilled;
    // otherwise the field starts empty. Cancelling ends the conversion.
    while (!IsValidName(name)) {
        QString answer = IsValidName(name.trimmed()) ? name.trimmed() : QString();
        if (!UserDialogs().InputBox(
                QStringLiteral("Convert Project"),
                QStringLiteral("The project name \"%1\" cannot name the new project file.\r\n"
                               "Enter a name of letters, digits, \"-\" and \"_\":")
                    .arg(name),
                answer)) {
            ShowError(QString::fromLatin1(ProjectText::ConvertFailed));
            return false;
        }
        name = answer.trimmed();
    }
    target = Dir() + name + QStringLiteral(".qvdb");
    const QFileInfo existing(target);
    // A symbolic link counts as an existing file even when its target is gone.
    if (existing.isFile() || existing.isSymLink()) {
        int version = 0;
        try {
            TSqliteDb db;
            db.Open(target, TSqliteDb::ReadOnly);
            // An unreadable file gives version 0 and is offered for replacement like an older
            // database.
            version = db.UserVersion();
        } catch (const ESqliteError &) {
            version = 0; // not a project database: replacing it is the user's call
        }
        // A project database of a newer format is never replaced.
        if (version > FormatVersion) {
            ShowError(QString::fromLatin1(ProjectText::NewerFormat) + QStringLiteral(": ")
                      + target + QStringLiteral("\r\n")
                      + QString::fromLatin1(ProjectText::ConvertFailed));
            return false;
        }
        const TMsgResult answer = UserDialogs().MessageBox(
            TMsgKind::Confirmation, QString(),
            QStringLiteral("The project file \"%1\" already exists.\r\nReplace it with the "
                           "converted project?")
                .arg(target),
            mbYesNo, mrNo);
        // Replaced, not merged: the old tables would otherwise survive under the new rows.
        if (answer != mrYes || !QFile::remove(target)) {
            ShowError(QString::fromLatin1(ProjectText::ConvertFailed));
            return false;
        }
    }
    // The accepted name is adopted only once the target is settled.
    projectName = name;
    return true;
}

bool TProjectProp::SaveProject(bool retag)
{
    return Save(retag, false);
}

bool TProjectProp::SaveProjectAs(const QString &path, bool retag)
{
    // Save As accepts only a database file name, as judged by ProjectKindOf from the path.
    if (ProjectKindOf(path) != pkDatabase) {
        ShowError(QString::fromLatin1(ProjectText::NotDatabaseName).arg(path));
        return false;
    }
    SetProjectFileName(path);
    return Save(retag, true);
}

bool TProjectProp::Save(bool retag, bool replace)
{
    // A database project whose current file name differs from the file it was loaded from is
    // written to the new file as a whole.
    if (fileKind == pkDatabase && !m_storedIn.isEmpty() && !SameFile(databaseFileName, m_storedIn))
        return SaveElsewhere(retag, replace);
    bool converted = false;
    if (fileKind == pkLegacy) {
        QString target;
        if (!ChooseConversionTarget(target)) {
            // The project stays a legacy one, so a later save asks again.
            fileKind = pkLegacy;
            return false;
        }
        databaseFileName = target;
        if (!CreateDatabase()) {
            fileKind = pkLegacy;
            ShowError(QString::fromLatin1(ProjectText::ConvertFailed));
            return false;
        }
        converted = true;
        // After conversion the legacy name is forgotten; the .zpf file itself stays on disk.
        legacyFileName.clear();
    } else if (!QFileInfo::exists(databaseFileName)) {
        // A database file deleted since loading is created again before writing.
        if (!CreateDatabase()) {
            ShowError(QString::fromLatin1(ProjectText::CreateFailed));
            return false;
        }
    }
    // On a first creation or a conversion, this follows the file table that InitialiseDatabase
    // already wrote.
    if (!WriteProjectData(retag)) {
        ShowError(QString::fromLatin1(ProjectText::SaveFailed));
        return false;
    }
    if (converted) {
        ShowInformation(QString::fromLatin1(ProjectText::Converted).arg(databaseFileName));
    }
    return true;
}

bool TProjectProp::SameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    // When both exist, canonical paths resolve links, so two names of one file compare equal.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    // Otherwise the cleaned absolute paths are compared as strings, so "/p/./a.qvdb" equals
    // "/p/a.qvdb".
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

void TProjectProp::ReturnHome(bool reopen)
{
    // Restores the names from m_storedIn; a legacy home needs no connection.
    if (ProjectKindOf(m_storedIn) == pkLegacy) {
        fileKind = pkLegacy;
        legacyFileName = m_storedIn;
        databaseFileName.clear();
        return;
    }
    fileKind = pkDatabase;
    legacyFileName.clear();
    databaseFileName = m_storedIn;
    // Without reopen, the database names are restored but the connection is left closed.
    if (!reopen)
        return;
    try {
        OpenConnection(database, databaseFileName, TSqliteDb::ReadWrite);
        databaseOpen = true;
    } catch (const ESqliteError &e) {
        databaseOpen = false;
        ShowError(QString::fromLatin1(ProjectText::OpenFailed).arg(databaseFileName, e.message()));
    }
}

bool TProjectProp::SaveElsewhere(bool retag, bool replace)
{
    const QString target = databaseFileName;
    const QFileInfo existing(target);
    const bool wasOpen = databaseOpen;
    // Only the user's answer to Save As may replace a file; never write to one through the
    // connection of another.
    if ((existing.exists() || existing.isSymLink()) && !replace) {
        // The names return to the loaded file before the error; databaseOpen is not changed.
        ReturnHome(false);
        ShowError(
            QString::fromLatin1(ProjectText::TargetExists).arg(target, GetProjectFileName()));
        return false;
    }
    // The whole project is written beside the target and put in its place in one step, so
    // the target stays as it was until the new file is complete.
    const QString dir = IncludeTrailingDelimiter(existing.absolutePath());
    QString scratch;
    do {
        // A hidden name in the target's directory, such as "/p/.app.qvdb." followed by a random
        // base-36 number, retried until unused. Sharing the directory keeps the rename on one file
        // system.
        scratch = dir + QLatin1Char('.') + existing.fileName() + QLatin1Char('.')
                  + QString::number(QRandomGenerator::global()->generate(), 36);
    } while (QFileInfo::exists(scratch));
    // Closing the current connection makes InitialiseDatabase and WriteProjectData, which both
    // write through database, write into the scratch file.
    database.Close();
    databaseOpen = false;
    bool written = false;
    try {
        OpenConnection(database, scratch, TSqliteDb::ReadWriteCreate);
        // Only a complete write counts. Tagging waits until the file is in place.
        written = InitialiseDatabase() && WriteProjectData(false);
    } catch (const ESqliteError &) {
        written = false;
    }
    database.Close();
    databaseOpen = false;
    // rename(2) replaces the target atomically, which QFile::rename does not do.
    if (!written || std::rename(QFile::encodeName(scratch).constData(),
                                QFile::encodeName(target).constData())
                        != 0) {
        // The scratch file and its rollback journal are both removed; the target is left as it
        // was.
        QFile::remove(scratch);
        QFile::remove(scratch + QStringLiteral("-journal"));
        // Goes back to the loaded file, reopening it only if it was open before.
        ReturnHome(wasOpen);
        ShowError(
            QString::fromLatin1(ProjectText::SaveAsFailed).arg(target, GetProjectFileName()));
        return false;
    }
    fileKind = pkDatabase;
    legacyFileName.clear();
    databaseFileName = target;
    // The target is now the home, so later saves go to it directly.
    m_storedIn = target;
    try {
        OpenConnection(database, target, TSqliteDb::ReadWrite);
        databaseOpen = true;
    } catch (const ESqliteError &e) {
        ShowError(QString::fromLatin1(ProjectText::OpenFailed).arg(target, e.message()));
        return false;
    }
    // Tagging runs only after the rename and the reopen have succeeded.
    if (retag)
        TagProject(true);
    return true;
}
