// The project database on real files: schema, keys and their defaults, file rows, the
// transactional save, and the refusal of files that are not sound project databases.
#include "projecttestutil.h"
#include "scripteddialogs.h"

#include <QProcess>
#include <QtTest>

// Each slot creates its own temporary root and project objects, and it reads the files back with
// Query or a raw TSqliteDb to check what was really written.
class TestProjectDb : public QObject {
    Q_OBJECT
private slots:
    void createWritesSchemaAndRows()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        // Both files get fileType 0 in the rows below, so lib/cart.inc is typed like index.php.
        const QString db = MakeProject(p, root, "shop", "shop", {"index.php", "lib/cart.inc"});
        p.clargs = {"a b"};
        p.getargs = {"id=5"};
        p.includeDirs = {"/usr/share/php"};
        p.libUse = {"web"};
        QCOMPARE(p.mainFile, QString("index.php")); // the first PHP file of a program project
        QVERIFY(p.SaveProject(false));
        // Creating and saving a fresh project shows no dialog.
        QCOMPARE(dialogs.Count(), 0);

        // A new database is stamped with user version 1.
        QCOMPARE(Query(db, "PRAGMA user_version"), QStringList{"1"});
        // Ordering by rowid lists the six tables in the order they were created.
        QCOMPARE(Query(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"),
                 (QStringList{"projectData", "projectFiles", "projectArgs", "projectDirs",
                              "projectLinks", "projectLibs"}));
        // The stored schema is compared text for text. fileName is the primary key, so one name
        // can have only one row.
        QCOMPARE(Query(db, "SELECT sql FROM sqlite_master WHERE name='projectFiles'"),
                 QStringList{"CREATE TABLE projectFiles ( fileName TEXT, fileType INTEGER, "
                             "includeInBuild INTEGER, openInWorkspace INTEGER, lastLineNumber "
                             "INTEGER, PRIMARY KEY(fileName) )"});
        QCOMPARE(Query(db, "SELECT * FROM projectFiles ORDER BY fileName"),
                 (QStringList{"index.php|0|1|0|0", "lib/cart.inc|0|1|0|0"}));
        // projectData is a key/value table. Each of these four keys uses either stringVal or
        // intVal and leaves the other NULL; for example, projectType is intVal 0 and versionMajor
        // is intVal 2.
        QCOMPARE(Query(db, "SELECT pKey, stringVal, intVal FROM projectData WHERE pKey IN "
                           "('projectName','projectType','versionMajor','mainFile') ORDER BY pKey"),
                 (QStringList{"mainFile|index.php|NULL", "projectName|shop|NULL",
                              "projectType|NULL|0", "versionMajor|NULL|2"}));
        // Given the values set above, dirType 0 holds the project directory and 2 holds the
        // include directories.
        QCOMPARE(Query(db, "SELECT * FROM projectDirs ORDER BY dirType"),
                 (QStringList{root.File("shop") + "|0", "/usr/share/php|2"}));
        // clargs are stored as argType 0 and getargs as argType 1.
        QCOMPARE(Query(db, "SELECT * FROM projectArgs ORDER BY argType"),
                 (QStringList{"a b|0", "id=5|1"}));

        // The sqlite3 shell opens what we wrote and finds it sound.
        QProcess shell;
        // This runs the external sqlite3 shell, which must be on PATH. waitForFinished returns
        // false if the process does not start or does not finish in ten seconds, and the test then
        // fails.
        shell.start("sqlite3", {db, "PRAGMA integrity_check;"});
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("ok"));
    }

    void roundTripThroughReopen()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        // The text holds a quote, a statement terminator, an SQL comment, double quotes and a
        // newline. It must come back unchanged, and so must the file named like a DELETE
        // statement.
        const QString tricky = "x'); DROP TABLE projectFiles; -- \"quoted\"\nline2";
        {
            TProjectProp p(&config);
            db = MakeProject(p, root, "p", "p", {"a.php", "b'; DELETE FROM projectFiles;--.php"});
            p.clargs = {tricky, "", "plain"};
            p.postargs = {"name=\"x\""};
            p.linkedProjects = {"/other/q.qvdb"};
            p.btype = 1;
            p.langCompat = 1;
            p.showCallStack = true;
            p.installPath = "/opt/p";
            p.includeDirs = {"/inc/one", "/inc/two"};
            p.libDirs = {"/lib/one"};
            p.getargs = {"a=1"};
            QVERIFY(p.SaveProject(false));
            // SetFileLine takes a full path, while GetFileLine below takes the project-relative
            // name.
            p.SetFileLine(p.projectDirectory + "/a.php", 42);
            p.SetOpenFile("a.php", 1);
            // The open files are written in a separate call after the save.
            QVERIFY(p.WriteOpenFiles());
            p.CloseProject();
        }
        TProjectProp q(&config);
        // OpenProject accepts the database path directly.
        QVERIFY(q.OpenProject(db));
        QVERIFY(q.isOpen);
        QCOMPARE(q.files.Count(), 2);
        QVERIFY(q.HasFile("b'; DELETE FROM projectFiles;--.php"));
        QCOMPARE(q.clargs, (QStringList{tricky, "plain"})); // empty lines are not stored
        QCOMPARE(q.postargs, QStringList{"name=\"x\""});
        QCOMPARE(q.linkedProjects, QStringList{"/other/q.qvdb"});
        QCOMPARE(q.btype, 1);
        QCOMPARE(q.langCompat, 1);
        QCOMPARE(q.showCallStack, true);
        QCOMPARE(q.showLocalVars, false);
        QCOMPARE(q.installPath, QString("/opt/p"));
        QCOMPARE(q.GetFileLine("a.php"), 42);
        // A file that is not in the project reports -1 from GetFileLine. GetFileLineOrDefault
        // turns that into 1.
        QCOMPARE(q.GetFileLine("missing.php"), -1);
        QCOMPARE(q.GetFileLineOrDefault("missing.php"), 1);
        QVERIFY(q.openFiles.Exists("a.php"));
        // mainFile was not set by hand; it was read back as the first PHP file, a.php.
        QCOMPARE(q.mainFile, QString("a.php"));
        QCOMPARE(q.includeDirs, (QStringList{"/inc/one", "/inc/two"}));
        QCOMPARE(q.libDirs, QStringList{"/lib/one"});
        QCOMPARE(q.getargs, QStringList{"a=1"});
        QCOMPARE(dialogs.Count(), 0);

        // A later save stores the open files as they are now, not as they were loaded.
        q.ClearOpenFiles();
        q.SetOpenFile("b'; DELETE FROM projectFiles;--.php", 1);
        QVERIFY(q.SaveProject(false));
        q.CloseProject();
        TProjectProp r(&config);
        QVERIFY(r.OpenProject(db));
        QCOMPARE(r.openFiles.Keys(), QStringList{"b'; DELETE FROM projectFiles;--.php"});
        // libDirs survive a second save of a reopened project.
        QCOMPARE(r.libDirs, QStringList{"/lib/one"});
    }

    void missingKeysReadTheirDefaults()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        {
            TProjectProp p(&config);
            db = MakeProject(p, root, "p", "p", {"a.php"});
            QVERIFY(p.SaveProject(false));
        }
        {
            // The raw connection edits the file behind TProjectProp and goes out of scope before
            // the reopen.
            TSqliteDb raw;
            raw.Open(db);
            // Three keys are removed outright. The next lines empty a string value, null an int
            // value, and point the project directory somewhere that does not exist.
            raw.Exec("DELETE FROM projectData WHERE pKey IN ('projectType','showLocalVars','btype')");
            raw.Exec("UPDATE projectData SET stringVal='' WHERE pKey='microWebPort'");
            raw.Exec("UPDATE projectData SET intVal=NULL WHERE pKey='showCallStack'");
            raw.Exec("UPDATE projectDirs SET dirName='/no/such/dir' WHERE dirType=0");
        }
        TProjectProp q(&config);
        QVERIFY(q.OpenProject(db));
        // An empty stored port string reads as the default 8080.
        QCOMPARE(q.microWebPort, QString("8080"));
        // A missing showLocalVars reads as true, unlike a .zpf, where an absent key reads as
        // false.
        QCOMPARE(q.showLocalVars, true);
        // A NULL intVal reads like a missing key, so the result is true.
        QCOMPARE(q.showCallStack, true);
        // A missing projectType or btype reads as -1 here, not as the 0 a .zpf yields.
        QCOMPARE(q.projectType, -1);
        QCOMPARE(q.btype, -1);
        // A type of -1 can run and has an output binary, yet it is neither a program type nor a
        // library.
        QVERIFY(q.CanRun() && q.HasOutputBinary());
        QVERIFY(!q.IsProgramType() && !q.BuildsLibrary());
        QCOMPARE(q.projectDirectory, root.File("p")); // the database's own directory
    }

    void userVersions()
    {
        TTestRoot root;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        {
            // Each TScriptedDialogs is scoped to one block, so Count checks only that block's
            // dialogs.
            TScriptedDialogs dialogs;
            TProjectProp p(&config);
            db = MakeProject(p, root, "p", "p", {"a.php"});
            QVERIFY(p.SaveProject(false));
        }
        {
            TSqliteDb raw;
            raw.Open(db);
            // Version 0 is opened without any dialog, and the open restamps the file to 1.
            raw.SetUserVersion(0);
        }
        {
            TScriptedDialogs dialogs;
            TProjectProp q(&config);
            QVERIFY(q.OpenProject(db));
            QCOMPARE(dialogs.Count(), 0);
        }
        QCOMPARE(Query(db, "PRAGMA user_version"), QStringList{"1"}); // stamped
        {
            TSqliteDb raw;
            raw.Open(db);
            // Version 2 is above the version this code writes, and the next open refuses it.
            raw.SetUserVersion(2);
        }
        const QByteArray before = ReadAll(db);
        TScriptedDialogs dialogs;
        TProjectProp q(&config);
        // The refusal leaves the object closed with no database name, and the file's bytes are
        // unchanged.
        QVERIFY(!q.OpenProject(db));
        QVERIFY(!q.isOpen);
        QCOMPARE(dialogs.Texts(), QStringList{"This project file was created with a newer version "
                                              "of Quorvant Studio and cannot be opened"});
        QVERIFY(q.databaseFileName.isEmpty());
        QCOMPARE(ReadAll(db), before);
    }

    void unsoundFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not sqlite") << "garbage";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("empty sqlite") << "empty";
        QTest::newRow("lacks a table") << "lacks";
        QTest::newRow("zero bytes") << "zero";
        QTest::newRow("foreign file table") << "foreignFiles";
        QTest::newRow("foreign data table") << "foreignData";
        // projectFiles lacks only its lastLineNumber column; the other four columns are the same.
        QTest::newRow("file table lacks its last column") << "lastColumn";
        // Unreadable only when read, after the files: the half-loaded project goes too.
        QTest::newRow("a later table unreadable") << "laterTable";
        // The name makes the file names of the makefile, tags and programs.
        QTest::newRow("name climbs out of the project") << "name:../outside/p";
        QTest::newRow("name with Windows delimiters") << "name:..\\outside\\p";
        // Both an absolute name and one with Windows delimiters are refused, not just one with
        // forward slashes.
        QTest::newRow("absolute name") << "name:/tmp/p";
    }
    void unsoundFilesAreRefusedUntouched()
    {
        QFETCH(QString, kind);
        TTestRoot root;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        {
            TScriptedDialogs dialogs;
            TProjectProp p(&config);
            QStringList many;
            // 300 files make the database larger than the 2048 bytes the truncated row keeps.
            for (int i = 0; i < 300; ++i)
                many << QString("src/file%1.php").arg(i);
            db = MakeProject(p, root, "p", "p", many);
            QVERIFY(p.SaveProject(false));
        }
        if (kind == "garbage") {
            WriteAll(db, QByteArray("this is not a database at all\n").repeated(200));
        } else if (kind == "truncated") {
            // Only the first 2048 bytes are kept; the header survives but the rest of the file is
            // gone.
            WriteAll(db, ReadAll(db).left(2048));
        } else if (kind == "empty") {
            // The file is removed first, so Open creates a valid SQLite file whose only table is
            // unrelated.
            QFile::remove(db);
            TSqliteDb raw;
            raw.Open(db);
            raw.Exec("CREATE TABLE other (x);");
        } else if (kind == "lacks") {
            TSqliteDb raw;
            raw.Open(db);
            // Only projectLinks is removed; the other five tables stay sound.
            raw.Exec("DROP TABLE projectLinks;");
        } else if (kind == "laterTable") {
            TSqliteDb raw;
            raw.Open(db);
            // The links table pointed at the file index's pages: read last, it is malformed.
            raw.Exec("PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage=(SELECT "
                     "rootpage FROM sqlite_master WHERE name='sqlite_autoindex_projectFiles_1') "
                     "WHERE name='projectLinks';");
        } else if (kind == "lastColumn") {
            TSqliteDb raw;
            raw.Open(db);
            raw.Exec("DROP TABLE projectFiles; CREATE TABLE projectFiles (fileName TEXT, "
                     "fileType INTEGER, includeInBuild INTEGER, openInWorkspace INTEGER);");
        } else if (kind.startsWith("name:")) {
            TSqliteDb raw;
            raw.Open(db);
            // The bad name is spliced into the statement; none of the rows' names contains a
            // quote.
            raw.Exec(QString("UPDATE projectData SET stringVal='%1' WHERE pKey='projectName';")
                         .arg(kind.mid(5)));
        } else if (kind == "foreignFiles" || kind == "foreignData") {
            const QString table = kind == "foreignFiles" ? "projectFiles" : "projectData";
            TSqliteDb raw;
            raw.Open(db);
            // The named table is replaced by a one-column table with a single row, so it has the
            // right name but the wrong shape.
            raw.Exec(QString("DROP TABLE %1; CREATE TABLE %1(x); INSERT INTO %1 VALUES('a');")
                         .arg(table));
        } else {
            // This branch serves the "zero" row: an existing file of zero bytes.
            WriteAll(db, QByteArray());
        }
        // The bytes and the modification time are both kept, so the refusal can be shown to leave
        // no trace, not even a rewrite with the same content.
        const QByteArray before = ReadAll(db);
        const QDateTime mtime = QFileInfo(db).lastModified();
        TScriptedDialogs dialogs;
        TProjectProp q(&config);
        // The half-loaded project is dropped as well: closed, no database connection, and no
        // files.
        QVERIFY(!q.OpenProject(db));
        QVERIFY(!q.isOpen);
        QVERIFY(!q.databaseOpen);
        QCOMPARE(q.files.Count(), 0);
        // A single error dialog appears, starting with the path in quotes; QVERIFY2 prints the
        // actual text if it does not match.
        QCOMPARE(dialogs.Count(), 1);
        QCOMPARE(dialogs.Log().first().kind, TMsgKind::Error);
        QVERIFY2(dialogs.Texts().first().startsWith("Failed to open database \"" + db + "\" : "),
                 qPrintable(dialogs.Texts().first()));
        QCOMPARE(ReadAll(db), before);
        QCOMPARE(QFileInfo(db).lastModified(), mtime);
        // No rollback journal is left beside the file either.
        QVERIFY(!QFile::exists(db + "-journal"));
    }

    void failedSaveLeavesPreviousDatabase()
    {
        TTestRoot root;
        TFEConfig config;
        SetUpConfig(config);
        TScriptedDialogs dialogs;
        TProjectProp p(&config);
        const QString db = MakeProject(p, root, "p", "p", {"a.php"});
        p.linkedProjects = {"/first/link.qvdb"};
        p.clargs = {"first"};
        QVERIFY(p.SaveProject(false));
        {
            // A write that fails half-way through the save, as a full disk would.
            TSqliteDb raw;
            raw.Open(db);
            // The trigger aborts the save when it reaches the links insert. projectData and
            // projectArgs still hold their old values afterwards, so whatever part of the save had
            // already run is undone with it.
            raw.Exec("CREATE TRIGGER fail BEFORE INSERT ON projectLinks "
                     "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
        }
        p.projectName = "renamed";
        p.clargs = {"second"};
        p.linkedProjects = {"/second/link.qvdb"};
        QVERIFY(!p.SaveProject(false));
        // The failure shows exactly one dialog.
        QCOMPARE(dialogs.Texts(), QStringList{"Unable to save project! Changes will be lost."});
        QCOMPARE(Query(db, "SELECT stringVal FROM projectData WHERE pKey='projectName'"),
                 QStringList{"p"});
        QCOMPARE(Query(db, "SELECT argData FROM projectArgs"), QStringList{"first"});
        QCOMPARE(Query(db, "SELECT projectDB FROM projectLinks"), QStringList{"/first/link.qvdb"});
        QCOMPARE(p.projectName, QString("renamed")); // memory keeps the values for another try
        // The connection is still usable: removing the trigger lets the next save through.
        p.database.Exec("DROP TRIGGER fail;");
        QVERIFY(p.SaveProject(false));
        // The retry writes the values still held in memory.
        QCOMPARE(Query(db, "SELECT projectDB FROM projectLinks"), QStringList{"/second/link.qvdb"});
    }

    // A project given the name of a file other than its own database (the Properties road):
    // a new file receives the whole project; another existing file is never written through
    // the old connection, nor replaced without the user's word.
    void saveUnderAnotherName_data()
    {
        // "itself" passes the project's own database path, which counts as a normal save.
        QTest::addColumn<QString>("target"); // "new", "other", "itself"
        QTest::addColumn<bool>("saved");
        QTest::newRow("new file") << "new" << true;
        QTest::newRow("another project's database") << "other" << false;
        QTest::newRow("its own database") << "itself" << true;
    }
    void saveUnderAnotherName()
    {
        QFETCH(QString, target);
        QFETCH(bool, saved);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString other;
        {
            TProjectProp maker(&config);
            other = MakeProject(maker, root, "q", "q", {"q.php"});
            QVERIFY(maker.SaveProject(false));
        }
        TProjectProp p(&config);
        const QString db = MakeProject(p, root, "p", "p", {"a.php"});
        QVERIFY(p.SaveProject(false));
        p.MarkOpen();
        const QByteArray otherBefore = ReadAll(other);
        const QString path = target == "new"     ? root.File("p/copy.qvdb")
                             : target == "other" ? other
                                                 : db;
        p.clargs = {"edited"};
        // SetProjectFileName only records the new name; the save that follows decides whether the
        // project really moves.
        p.SetProjectFileName(path);
        QCOMPARE(p.SaveProject(false), saved);
        // On refusal the project keeps its old file, and GetProjectFileName reports that file
        // again.
        const QString home = saved ? path : db;
        QCOMPARE(p.GetProjectFileName(), home);
        QCOMPARE(p.fileKind, int(pkDatabase));
        // Later edits go where the project says it lives.
        QVERIFY(!p.AddFile(p.projectDirectory + "/b.php", true, false).isEmpty());
        QCOMPARE(Query(home, "SELECT fileName FROM projectFiles ORDER BY fileName"),
                 (QStringList{"a.php", "b.php"}));
        if (saved) {
            QCOMPARE(Query(home, "SELECT argData FROM projectArgs"), QStringList{"edited"});
            QCOMPARE(dialogs.Count(), 0);
        } else {
            QCOMPARE(dialogs.Count(), 1);
            QCOMPARE(dialogs.Log().first().kind, TMsgKind::Error);
            // The message names both the refused file and the file where the project still lives.
            QCOMPARE(dialogs.Texts().first(),
                     "The project file \"" + other
                         + "\" already exists. The project was not saved under that name; it "
                           "is still saved in \""
                         + db + "\".");
        }
        // In every row, the other project's database is byte for byte as it was before.
        QCOMPARE(ReadAll(other), otherBefore);
        if (target == "new")
            QVERIFY(Query(db, "SELECT argData FROM projectArgs").isEmpty());
    }

    // Save As: the whole project moves into the chosen file, replacing what was there; a file
    // that cannot take it leaves the project where it was, connection and all.
    void saveProjectAs_data()
    {
        QTest::addColumn<QString>("source"); // "made", "opened" (from disk) or "zpf"
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moved");
        QTest::newRow("over another project") << "made" << "other" << true;
        QTest::newRow("opened, over another project") << "opened" << "other" << true;
        // A file that is not a database is replaced like any other.
        QTest::newRow("over a file that is no database") << "made" << "garbage" << true;
        QTest::newRow("new file") << "made" << "missing" << true;
        // The link resolves to the project's own file. The save succeeds and the project takes the
        // link's name, but nothing is moved.
        QTest::newRow("its own file through a link") << "opened" << "link" << false;
        QTest::newRow("a directory of that name") << "opened" << "dir" << false;
        QTest::newRow("in a directory that does not exist") << "made" << "nodir" << false;
        // A name without the database extension is refused and no file is made.
        QTest::newRow("not a project file name") << "made" << "txt" << false;
        // A .zpf project given Save As becomes a database project in the target file.
        QTest::newRow(".zpf over another project") << "zpf" << "other" << true;
        QTest::newRow(".zpf onto a directory") << "zpf" << "dir" << false;
    }
    void saveProjectAs()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, moved);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString other;
        {
            TProjectProp maker(&config);
            other = MakeProject(maker, root, "q", "q", {"q.php"});
            QVERIFY(maker.SaveProject(false));
        }
        QString home;
        TProjectProp p(&config);
        if (source == "zpf") {
            QDir(root.Path()).mkpath("p");
            home = root.File("p/p.zpf");
            WriteAll(home, "[base]\nprojectName=p\n[files]\na.php=0\n");
            QVERIFY(p.OpenProject(home));
        } else {
            home = MakeProject(p, root, "p", "p", {"a.php"});
            QVERIFY(p.SaveProject(false));
            if (source == "opened") {
                p.CloseProject();
                QVERIFY(p.OpenProject(home));
            }
        }
        p.MarkOpen();
        // The kind is remembered so that a refused Save As can be checked to restore it, legacy
        // included.
        const int homeKind = p.fileKind;
        QString path = root.File("p/copy.qvdb");
        if (target == "other")
            path = other;
        else if (target == "garbage")
            WriteAll(path, "not a database\n");
        else if (target == "link")
            QVERIFY(QFile::link(home, path));
        else if (target == "dir")
            QVERIFY(QDir().mkpath(path));
        else if (target == "nodir")
            path = root.File("nowhere/copy.qvdb");
        else if (target == "txt")
            path = root.File("p/copy.txt");
        // The snapshot is taken after the target is set up, because the link row's path and home
        // are the same file.
        const QByteArray homeBefore = ReadAll(home);
        p.clargs = {"edited"};
        // For the link row, saved is true but moved is false.
        const bool saved = moved || target == "link";
        QCOMPARE(p.SaveProjectAs(path, false), saved);
        const QString now = moved ? path : home;
        // For the link row, the project reports the link's path even though the bytes live in
        // home.
        QCOMPARE(p.GetProjectFileName(), target == "link" ? path : now);
        QCOMPARE(p.fileKind, moved || target == "link" ? int(pkDatabase) : homeKind);
        if (saved) {
            QCOMPARE(dialogs.Count(), 0);
            // now is home for the link row, which is where its content really went.
            QCOMPARE(Query(now, "SELECT argData FROM projectArgs"), QStringList{"edited"});
            QCOMPARE(Query(now, "SELECT fileName FROM projectFiles"), QStringList{"a.php"});
            // Saving again stays there.
            QVERIFY(p.SaveProject(false));
            QCOMPARE(dialogs.Count(), 0);
        } else {
            QCOMPARE(dialogs.Count(), 1);
            QCOMPARE(dialogs.Log().first().kind, TMsgKind::Error);
            // A refused Save As leaves the old file's bytes unchanged.
            QCOMPARE(ReadAll(home), homeBefore);
        }
        if (moved)
            QCOMPARE(ReadAll(home), homeBefore);
        if (target == "link")
            QVERIFY(QFileInfo(path).isSymLink());
        if (target == "dir")
            QVERIFY(QFileInfo(path).isDir());
        if (target == "nodir" || target == "txt")
            QVERIFY(!QFileInfo::exists(path));
        // Hidden files are listed as well; both lists must be equal, so the directory holds no
        // dot-named leftover from the save.
        QCOMPARE(QDir(root.File("p")).entryList(QDir::Hidden | QDir::Files),
                 QDir(root.File("p")).entryList(QDir::Files));
        // Later edits go where the project says it lives.
        if (p.fileKind == pkDatabase) {
            QVERIFY(!p.AddFile(p.projectDirectory + "/b.php", true, false).isEmpty());
            QCOMPARE(Query(now, "SELECT fileName FROM projectFiles ORDER BY fileName"),
                     (QStringList{"a.php", "b.php"}));
        }
    }

    // Another program holding the database: each write fails alone, says why, and memory
    // stays what the database holds.
    void writesRefusedByALockedDatabase_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("add") << "add";
        QTest::newRow("remove") << "remove";
        QTest::newRow("line") << "line";
    }
    void writesRefusedByALockedDatabase()
    {
        QFETCH(QString, op);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        const QString db = MakeProject(p, root, "p", "p", {"a.php", "b.php"});
        QVERIFY(p.SaveProject(false));
        p.MarkOpen();
        const QStringList rowsBefore = Query(db, "SELECT * FROM projectFiles ORDER BY fileName");
        TSqliteDb other;
        other.Open(db);
        // BEGIN EXCLUSIVE on a second connection keeps this file locked against every other
        // connection until its ROLLBACK.
        other.Exec("BEGIN EXCLUSIVE;");
        if (op == "add") {
            // A refused add returns an empty string and leaves the file out of memory, so memory
            // matches the database.
            QCOMPARE(p.AddFile(p.projectDirectory + "/c.php", true, false), QString());
            QVERIFY(!p.HasFile("c.php"));
            QCOMPARE(dialogs.Count(), 1);
        } else if (op == "remove") {
            // A refused remove returns an empty string and keeps the file. Its dialog count is
            // checked only through the shared check below.
            QCOMPARE(p.RemoveFile("b.php", false), QString());
            QVERIFY(p.HasFile("b.php"));
        } else {
            p.SetFileLine(p.projectDirectory + "/a.php", 7);
            p.SetFileLine(p.projectDirectory + "/b.php", 9);
            QCOMPARE(p.GetFileLine("a.php"), 7); // kept in memory for the next full save
            QCOMPARE(dialogs.Count(), 1);        // said once, not once per editor
        }
        if (dialogs.Count() > 0) {
            QCOMPARE(dialogs.Log().first().kind, TMsgKind::Error);
            // The dialog carries SQLite's own reason text.
            QVERIFY2(dialogs.Texts().first().contains("database is locked"),
                     qPrintable(dialogs.Texts().first()));
        }
        // ROLLBACK releases the lock, and the rows are confirmed unchanged by every refused write.
        other.Exec("ROLLBACK;");
        QCOMPARE(Query(db, "SELECT * FROM projectFiles ORDER BY fileName"), rowsBefore);
        // Once the other program lets go, the same write goes through.
        if (op == "add")
            QCOMPARE(p.AddFile(p.projectDirectory + "/c.php", true, false), QString("c.php"));
        else if (op == "remove")
            QCOMPARE(p.RemoveFile("b.php", false), QString("b.php"));
        else
            p.SetFileLine(p.projectDirectory + "/a.php", 7);
        // Different rows after the retry show that the write reached the file this time.
        QVERIFY(Query(db, "SELECT * FROM projectFiles ORDER BY fileName") != rowsBefore);
    }

    void failedCommitIsRolledBack()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        const QString db = MakeProject(p, root, "p", "p", {"a.php"});
        QVERIFY(p.SaveProject(false));
        p.MarkOpen();
        {
            // A reader in the middle of its transaction: COMMIT cannot take the file.
            TSqliteDb reader;
            reader.Open(db);
            reader.Exec("BEGIN;");
            // Stepping the statement once leaves a read transaction open on this connection, which
            // blocks the save's COMMIT.
            TSqliteStmt read(reader, "SELECT count(*) FROM projectData");
            QVERIFY(read.Step());
            p.projectName = "renamed";
            // The commit fails and the save reports failure. The reader and its statement are
            // released when this block ends.
            QVERIFY(!p.SaveProject(false));
            QCOMPARE(dialogs.Texts(), QStringList{"Unable to save project! Changes will be lost."});
        }
        // The connection is out of the failed transaction: later saves and writes persist.
        dialogs.ClearLog();
        QVERIFY(p.SaveProject(false));
        QCOMPARE(dialogs.Count(), 0);
        QVERIFY(!p.AddFile(p.projectDirectory + "/b.php", true, false).isEmpty());
        p.CloseProject();
        // Both the retried save and the later AddFile reached the file once the failed transaction
        // was over.
        QCOMPARE(Query(db, "SELECT stringVal FROM projectData WHERE pKey='projectName'"),
                 QStringList{"renamed"});
        QCOMPARE(Query(db, "SELECT fileName FROM projectFiles ORDER BY fileName"),
                 (QStringList{"a.php", "b.php"}));
    }

    // Whatever the object held before, an opened project has exactly its own files.
    void openingStartsFromAnEmptyProject_data()
    {
        QTest::addColumn<bool>("strayWhileClosed");
        QTest::newRow("file added while no project was open") << true;
        QTest::newRow("another project still loaded") << false;
    }
    void openingStartsFromAnEmptyProject()
    {
        QFETCH(bool, strayWhileClosed);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        {
            TProjectProp maker(&config);
            db = MakeProject(maker, root, "p", "p", {"a.php"});
            QVERIFY(maker.SaveProject(false));
        }
        TProjectProp p(&config);
        if (strayWhileClosed) {
            // A file is added while no project is open. It lies outside root/p, and the open that
            // follows must drop it.
            p.AddFile(root.File("stray.php"), true, false);
        } else {
            // Another saved and open project is loaded into the same object, with its own files
            // and arguments.
            MakeProject(p, root, "q", "q", {"q1.php", "q2.php"});
            p.clargs = {"old"};
            QVERIFY(p.SaveProject(false));
            p.MarkOpen();
        }
        QVERIFY(p.OpenProject(db));
        // Only the opened project's own file remains; neither the stray file nor q1.php and q2.php
        // survive.
        QCOMPARE(p.files.Keys(), QStringList{"a.php"});
        QVERIFY(p.clargs.isEmpty());
        QCOMPARE(p.projectName, QString("p"));
    }

    void fileOperations()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        // An empty file list, so no file is made main at creation.
        const QString db = MakeProject(p, root, "p", "p", {});
        QVERIFY(p.SaveProject(false));
        QStringList events;
        p.OnFilesChanged = [&] { events << "files"; };
        p.OnMainFileChanged = [&](const QString &old) { events << "main:" + old; };

        // AddFile returns the name relative to the project directory, and it is written to the
        // database at once.
        QCOMPARE(p.AddFile(p.projectDirectory + "/page.html", true, true), QString("page.html"));
        QVERIFY(p.mainFile.isEmpty()); // not a PHP file
        QCOMPARE(p.AddFile(p.projectDirectory + "/main.php", true, true), QString("main.php"));
        QVERIFY(p.mainFile.isEmpty()); // not the only file
        // fileType 0 is stored for PHP and 2 for HTML.
        QCOMPARE(Query(db, "SELECT fileName, fileType FROM projectFiles ORDER BY fileName"),
                 (QStringList{"main.php|0", "page.html|2"}));
        QVERIFY(p.SetMainFile("main.php"));
        // Changing the main file sets forceRebuild.
        QVERIFY(p.forceRebuild);
        // A name that is not in the project is refused, and the current main file stays.
        QVERIFY(!p.SetMainFile("nope.php"));
        QCOMPARE(p.mainFile, QString("main.php"));

        events.clear();
        p.SetOpenFile("main.php", 1);
        QVERIFY(p.openFiles.Exists("main.php"));
        // Removing the main file clears it. The main-file callback fires with the old name, before
        // the files callback.
        QCOMPARE(p.RemoveFile("main.php", true), QString("main.php"));
        QVERIFY(!p.openFiles.Exists("main.php")); // a removed file is no open file either
        QCOMPARE(events, (QStringList{"main:main.php", "files"}));
        QCOMPARE(Query(db, "SELECT fileName FROM projectFiles"), QStringList{"page.html"});
        // A second removal of the same name returns an empty string.
        QCOMPARE(p.RemoveFile("main.php", true), QString());

        // Outside the project directory: a warning, added all the same.
        QCOMPARE(p.AddFile("/elsewhere/x.php", true, false), QString("/elsewhere/x.php"));
        QCOMPARE(dialogs.Texts().last(),
                 QString("Warning: Project file \"/elsewhere/x.php\" is located outside the "
                         "project directory"));

        // A name differing only in case is another file on this system.
        QVERIFY(p.SyncFileList({"page.html", "/elsewhere/x.php", "PAGE.html"}));
        QVERIFY(p.HasFile("PAGE.html") && p.HasFile("page.html"));
        // The same list a second time changes nothing and returns false.
        QVERIFY(!p.SyncFileList({"page.html", "/elsewhere/x.php", "PAGE.html"}));
        // An empty line in the list names no file.
        QVERIFY(!p.SyncFileList({"page.html", "", "/elsewhere/x.php", "PAGE.html"}));
        // The list is searched without regard to case, so "PAGE.html" stays.
        QVERIFY(p.SyncFileList({"page.html"}));
        // Keys are not in byte order here ('P' sorts before 'p'); they follow the order in which
        // the files were added.
        QCOMPARE(p.files.Keys(), (QStringList{"page.html", "PAGE.html"}));

        events.clear();
        // The main file was already cleared by the removal, yet setting it empty again returns
        // true and fires the callback with an empty old name.
        QVERIFY(p.SetMainFile(QString()));
        QCOMPARE(events, QStringList{"main:"});
    }

    void firstPhpFileIsMainOnlyForProgramTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("becomesMain");
        QTest::newRow("console") << int(ptConsole) << true;
        QTest::newRow("library") << int(ptLibrary) << false;
        QTest::newRow("fastcgi") << int(ptFastCGI) << true;
    }
    void firstPhpFileIsMainOnlyForProgramTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, becomesMain);
        TTestRoot root;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        // The last argument sets the project type before the file is added.
        MakeProject(p, root, "p", "p", {"a.php"}, type);
        QCOMPARE(p.mainFile == "a.php", becomesMain);
    }

    void closeResetsAndRemembersTheProject()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        const QString db = MakeProject(p, root, "p", "p", {"a.php"});
        p.libUse = {"x"};
        p.SetOpenFile("a.php", 1);
        QCOMPARE(p.openFiles.Count(), 1);
        QVERIFY(p.SaveProject(false));
        p.MarkOpen();
        // Closing puts the database at the head of the recent projects.
        QVERIFY(p.CloseProject());
        QCOMPARE(config.RecentProjects().Item(0), db);
        // Nothing of the closed project's file stays with the object: a new project named
        // like another existing file keeps that name when its save is refused.
        const QString other = root.File("p/other.qvdb");
        // A byte copy of the project's database, used as an existing file under another name.
        QVERIFY(QFile::copy(db, other));
        p.projectName = "n";
        p.projectDirectory = root.File("p");
        p.SetProjectFileName(other);
        QVERIFY(!p.SaveProject(false));
        // The refused save keeps the name that was set, not the closed project's database.
        QCOMPARE(p.GetProjectFileName(), other);
        QVERIFY(p.CloseProject());
        // After close, projectType is reset to ptGtk.
        QCOMPARE(p.projectType, int(ptGtk));
        QVERIFY(!p.isOpen && !p.databaseOpen && p.fileKind == pkNone);
        QVERIFY(p.projectName.isEmpty() && p.mainFile.isEmpty() && p.libUse.isEmpty());
        QCOMPARE(p.files.Count(), 0);
        QCOMPARE(p.openFiles.Count(), 0);
        // With the name, type and files reset, OutputFileName is empty.
        QVERIFY(p.OutputFileName().isEmpty());
    }

    void kindsAndTypes()
    {
        // The extension is compared without regard to case.
        QCOMPARE(TProjectProp::ProjectKindOf("/p/x.QVDB"), int(pkDatabase));
        QCOMPARE(TProjectProp::ProjectKindOf("/p/x.zpf"), int(pkLegacy));
        QCOMPARE(TProjectProp::ProjectKindOf("/p/x.ini"), int(pkNone));
        TFEConfig config;
        SetUpConfig(config);
        TProjectProp p(&config);
        QCOMPARE(p.FileTypeOf("a.PHP"), int(ftPHP));
        // A dot in a directory name does not count as an extension; only the last path component
        // decides.
        QCOMPARE(p.FileTypeOf("dir.v2/page.html"), int(ftHTML));
        QCOMPARE(p.FileTypeOf("ui.glade"), int(ftXML));
        QCOMPARE(p.FileTypeOf("logo.png"), int(ftImage));
        // A directory called dir.php does not make its extensionless file a PHP file.
        QCOMPARE(p.FileTypeOf("dir.php/README"), int(ftOther));
        // A database path that does not exist makes OpenProject return false.
        QVERIFY(!p.OpenProject("/nonexistent.qvdb"));
        // Only programs that are not libraries or FastCGI servers run from the IDE.
        for (const int type : {ptConsole, ptGtk, ptLibrary, ptFastCGI, ptMicroWeb, ptCGI}) {
            p.projectType = type;
            // Of the six types, only ptLibrary and ptFastCGI cannot run.
            QCOMPARE(p.CanRun(), type != ptLibrary && type != ptFastCGI);
        }
    }
};

// The slots run under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestProjectDb)
#include "tst_projectdb.moc"
