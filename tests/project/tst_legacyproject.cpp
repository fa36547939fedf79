// Older .zpf project files: what is read from them, the choice between one and a newer database
// beside it, conversion on the first save, and damaged files.
#include "projecttestutil.h"
#include "scripteddialogs.h"

#include <QFile>
#include <QtTest>

namespace {

// Ages count from one instant, so that two files given the same age get the same time even
// when the clock moves between the two calls.
void SetAge(const QString &path, int secondsAgo)
{
    static const QDateTime now = QDateTime::currentDateTime();
    QFile f(path);
    // setFileTime needs an open file, hence ReadWrite. QVERIFY returns from this void helper on
    // failure, so no time is set on a file that did not open.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(now.addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

// %DIR% is replaced by the test's own directory before the text is written. The text also holds a
// Windows-delimited file name with an empty type value, an entry that exists only in [filePos],
// and keys with empty values, which is the form [libUse] and [includeDirs] use.
const char *const FullLegacy = "[base]\n"
                               "fProjectDirectory=%DIR%\n"
                               "projectName=shop\n"
                               "mainFile=index.php\n"
                               "projectType=5\n"
                               "icon=app.ico\n"
                               "[options]\n"
                               "linkStatic=1\n"
                               "showCallStack=7\n"
                               "[build]\n"
                               "btype=1\n"
                               "[lib]\n"
                               "installPath=/opt/shop\n"
                               "[cl]\n"
                               "current=-v\n"
                               "[files]\n"
                               "index.php=0\n"
                               "lib\\cart.inc=\n"
                               "page.html=2\n"
                               "[clargs]\n"
                               "0=-v --all\n"
                               "1=second line\n"
                               "[getargs]\n"
                               "0=id=5\n"
                               "[openFiles]\n"
                               "index.php=1\n"
                               "[filePos]\n"
                               "index.php=42\n"
                               "ghost.php=7\n"
                               "[libUse]\n"
                               "web=\n"
                               "db=\n"
                               "[includeDirs]\n"
                               "/usr/share/php=\n";

} // namespace

// Most slots build their own TTestRoot, scripted dialogs and config as locals, so nothing on disk
// or in the dialog queue carries from one slot to the next.
class TestLegacyProject : public QObject {
    Q_OBJECT
private slots:
    // Every section of FullLegacy is checked against the member it fills. Keys the file leaves out
    // are checked for their defaults: profile, microWebPort, langCompat and postargs.
    void readsEveryKey()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        // The project sits in a subdirectory named after it, so the directory written into
        // fProjectDirectory is where the .zpf really lies.
        QDir(root.Path()).mkpath("shop");
        const QString dir = root.File("shop");
        const QString zpf = dir + "/shop.zpf";
        // replace works on the temporary QByteArray copy, so FullLegacy itself stays unchanged for
        // any later use.
        WriteAll(zpf, QByteArray(FullLegacy).replace("%DIR%", dir.toUtf8()));

        TProjectProp p(&config);
        QVERIFY(p.OpenProject(zpf));
        // Opening a .zpf keeps the project in the legacy kind with no database name; nothing is
        // converted at open time.
        QCOMPARE(p.fileKind, int(pkLegacy));
        QCOMPARE(p.legacyFileName, zpf);
        QVERIFY(p.databaseFileName.isEmpty());
        QCOMPARE(p.projectDirectory, dir);
        QCOMPARE(p.projectName, QString("shop"));
        QCOMPARE(p.mainFile, QString("index.php"));
        QCOMPARE(p.projectType, int(ptCGI));
        // A bare icon name is joined to the project directory, with a delimiter added between the
        // two.
        QCOMPARE(p.icon, IncludeTrailingDelimiter(dir) + "app.ico");
        // showCallStack=7 reads as true, so the reader accepts a value other than 1 as set.
        QVERIFY(p.linkStatic && p.showCallStack);
        QVERIFY(!p.profile && !p.overrideDefaultLibs && !p.showLocalVars);
        QCOMPARE(p.btype, 1);
        // No key in the file gives this port; 8080 is the default the reader fills in.
        QCOMPARE(p.microWebPort, QString("8080"));
        QCOMPARE(p.installPath, QString("/opt/shop"));
        QCOMPARE(p.clInUse, QString("-v"));
        QCOMPARE(p.langCompat, 0);
        // Stored with a Windows delimiter, read with ours.
        QVERIFY(p.HasFile("lib/cart.inc"));
        // The count is three, not four: ghost.php, which appears only in [filePos], does not
        // become a project file.
        QCOMPARE(p.files.Count(), 3);
        // Types are stored as numbers. 2 reads back as ftHTML, and the empty value for
        // lib\cart.inc reads as ftPHP.
        QCOMPARE(p.files.Value("page.html")->fileType, int(ftHTML));
        QCOMPARE(p.files.Value("lib/cart.inc")->fileType, int(ftPHP));
        // The [filePos] value becomes the file's last line. page.html has no [filePos] entry and
        // gets 1.
        QCOMPARE(p.files.Value("index.php")->lastLineNumber, 42);
        QCOMPARE(p.files.Value("page.html")->lastLineNumber, 1);
        QVERIFY(!p.HasFile("ghost.php")); // only in [filePos]
        // The [clargs] keys 0 and 1 give the list in that order, and each value keeps its inner
        // spaces.
        QCOMPARE(p.clargs, (QStringList{"-v --all", "second line"}));
        // "0=id=5" reads as "id=5", so the line is split at its first '=' only.
        QCOMPARE(p.getargs, QStringList{"id=5"});
        QVERIFY(p.postargs.isEmpty());
        QCOMPARE(p.openFiles.Value("index.php"), 1);
        // [libUse] keys become the list in file order; their empty values are ignored.
        QCOMPARE(p.libUse, (QStringList{"web", "db"}));
        QCOMPARE(p.includeDirs, QStringList{"/usr/share/php"});
        // A well-formed legacy file opens without showing any dialog.
        QCOMPARE(dialogs.Count(), 0);

        // Memory only until the first save: no database appears.
        p.AddFile(dir + "/extra.php", true, false);
        // The added file changes only memory. The .qvdb named after the project is not created.
        QVERIFY(!QFileInfo::exists(dir + "/shop.qvdb"));
    }

    // The .zpf is named old-name but the database comes out as p.qvdb, so the name follows
    // projectName and not the legacy file's own name.
    void firstSaveConverts()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QDir(root.Path()).mkpath("p");
        const QString dir = root.File("p");
        const QString zpf = dir + "/old-name.zpf";
        const QByteArray legacy = "[base]\nprojectName=p\nmainFile=a.php\n[files]\na.php=0\n";
        WriteAll(zpf, legacy);

        TProjectProp p(&config);
        QVERIFY(p.OpenProject(zpf));
        // The first save of a legacy project is the conversion itself. No dialog answer is queued,
        // and none is needed when the target name is free.
        QVERIFY(p.SaveProject(false));
        const QString db = IncludeTrailingDelimiter(dir) + "p.qvdb";
        // After conversion the object switches kinds: it holds the database name, and the legacy
        // name is cleared.
        QCOMPARE(p.fileKind, int(pkDatabase));
        QCOMPARE(p.databaseFileName, db);
        QVERIFY(p.legacyFileName.isEmpty());
        // Exactly one dialog appears: the notice naming the new file, with its two lines joined by
        // CRLF.
        QCOMPARE(dialogs.Texts(),
                 QStringList{"Quorvant Studio has converted your project file to a new "
                             "format.\r\nThe new project file name is: "
                             + db});
        // a.php had no [filePos] entry, so the row stores the default last line, 1.
        QCOMPARE(Query(db, "SELECT fileName, lastLineNumber FROM projectFiles"),
                 QStringList{"a.php|1"});
        QCOMPARE(ReadAll(zpf), legacy); // never written
        p.CloseProject();
        // Closing records the new database, not the .zpf, at the head of the recent projects.
        QCOMPARE(config.RecentProjects().Items().value(0), db);
    }

    // The target p.qvdb is occupied by a directory, so the conversion cannot create its database.
    void failedConversionKeepsTheLegacyProject()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QDir(root.Path()).mkpath("p");
        const QString dir = root.File("p");
        const QString zpf = dir + "/p.zpf";
        WriteAll(zpf, "[base]\nprojectName=p\n[files]\na.php=0\n");
        TProjectProp p(&config);
        QVERIFY(p.OpenProject(zpf));
        // A directory where the database should go makes creating it fail.
        QVERIFY(QDir(dir).mkdir("p.qvdb"));
        // The save reports failure and the object stays a legacy project with its files still
        // loaded.
        QVERIFY(!p.SaveProject(false));
        QCOMPARE(p.fileKind, int(pkLegacy));
        QVERIFY(p.HasFile("a.php"));
        // contains is used rather than an exact match on the whole list of dialog texts.
        QVERIFY(dialogs.Texts().contains("Unable to convert project file! Changes will be lost."));
    }

    // Where the converted database goes: only a plain name in the project directory, never
    // over a newer project's file, over an older one only when the user agrees.
    void conversionTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("existingVersion"); // -1: no database there
        QTest::addColumn<int>("answer");          // to "replace?"
        QTest::addColumn<QString>("input");       // to "which name?"; empty cancels
        QTest::addColumn<QString>("created");     // the database the save writes, or empty
        // A plain name with nothing in the way: mrNone queues no answer, no question is expected,
        // and p.qvdb is written.
        QTest::newRow("plain name") << "p" << -1 << int(mrNone) << "" << "p.qvdb";
        // An existing database stamped with user version 2 is not replaced, even though a yes is
        // queued for the replace question.
        QTest::newRow("newer database") << "p" << 2 << int(mrYes) << "" << "";
        // A version 1 database is there and the user answers no. The conversion fails and the old
        // file stays byte for byte.
        QTest::newRow("older, kept") << "p" << 1 << int(mrNo) << "" << "";
        // The same version 1 database, but the user agrees. The conversion overwrites p.qvdb with
        // this project.
        QTest::newRow("older, replaced") << "p" << 1 << int(mrYes) << "" << "p.qvdb";
        // A name containing a path is not used as a file name. The user is asked for another,
        // answers "good", and nothing may appear in the outside directory.
        QTest::newRow("path in the name") << "../outside/evil" << -1 << int(mrNone) << "good"
                                          << "good.qvdb";
        // No input is queued, so the name question gets an empty answer, which cancels the
        // conversion.
        QTest::newRow("empty name, cancelled") << "" << -1 << int(mrNone) << "" << "";
        // A name of blanks only is also asked for again; the answer x_1 gives x_1.qvdb.
        QTest::newRow("blanks, renamed") << "  " << -1 << int(mrNone) << "x_1" << "x_1.qvdb";
    }
    void conversionTarget()
    {
        QFETCH(QString, name);
        QFETCH(int, existingVersion);
        QFETCH(int, answer);
        QFETCH(QString, input);
        QFETCH(QString, created);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QDir(root.Path()).mkpath("p");
        QDir(root.Path()).mkpath("outside");
        const QString dir = root.File("p");
        const QString zpf = dir + "/p.zpf";
        // The row's name goes into the .zpf unchanged, so path parts and blanks reach the reader
        // as written.
        WriteAll(zpf, "[base]\nprojectName=" + name.toUtf8() + "\n[files]\na.php=0\n");
        const QString old = dir + "/p.qvdb";
        // Here a real project database with a different file (old.php) is built at p.qvdb, then
        // stamped with the row's version.
        if (existingVersion >= 0) {
            TProjectProp other(&config);
            MakeProject(other, root, "p", "p", {"old.php"});
            QVERIFY(other.SaveProject(false));
            // The version is set through the still-open connection before the close, overwriting
            // the stamp the save wrote.
            other.database.SetUserVersion(existingVersion);
            other.CloseProject();
            SetAge(old, 600); // older than the .zpf: opening loads the .zpf without asking
        }
        // A byte snapshot taken before opening; the failure rows compare against it to show the
        // old database was not touched.
        const QByteArray before = existingVersion >= 0 ? ReadAll(old) : QByteArray();
        TProjectProp p(&config);
        QVERIFY(p.OpenProject(zpf));
        QCOMPARE(p.fileKind, int(pkLegacy));
        // Rows with mrNone queue no answer, because their save is not expected to ask whether to
        // replace.
        if (answer != mrNone)
            dialogs.QueueAnswer(TMsgResult(answer));
        if (!input.isEmpty())
            dialogs.QueueInput(input);
        // The save returns true exactly in the rows that expect a database to be created.
        QCOMPARE(p.SaveProject(false), !created.isEmpty());
        QCOMPARE(p.fileKind, int(created.isEmpty() ? pkLegacy : pkDatabase));
        // Whatever the name says, no row may write into the sibling directory.
        QVERIFY(QDir(root.File("outside")).isEmpty());
        // An empty or blank name must never produce a file called just ".qvdb".
        QVERIFY(!QFile::exists(dir + "/.qvdb"));
        if (created.isEmpty()) {
            QVERIFY(dialogs.Texts().last().contains("Unable to convert project file!"));
            if (existingVersion >= 0)
                QCOMPARE(ReadAll(old), before);
            else
                QCOMPARE(QDir(dir).entryList({"*.qvdb"}, QDir::Files), QStringList());
            return;
        }
        QCOMPARE(p.databaseFileName, dir + "/" + created);
        // The file list holds the .zpf's a.php and not old.php, so a replaced database carries
        // only the converted project.
        QCOMPARE(Query(p.databaseFileName, "SELECT fileName FROM projectFiles"),
                 QStringList{"a.php"});
        // The last dialog is the conversion notice, an information message rather than an error.
        QCOMPARE(dialogs.Log().last().kind, TMsgKind::Information);
    }

    // Ages are seconds before SetAge's shared instant. The question is expected only when the
    // database is strictly newer than the .zpf.
    void choosesBetweenLegacyAndNewerDatabase_data()
    {
        QTest::addColumn<int>("legacyAge");
        QTest::addColumn<int>("databaseAge");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("loadedKind");
        QTest::newRow("newer database, yes") << 100 << 10 << int(mrYes) << true << int(pkDatabase);
        QTest::newRow("newer database, no") << 100 << 10 << int(mrNo) << true << int(pkLegacy);
        // The database is older, so the queued yes is never used and the .zpf loads.
        QTest::newRow("older database") << 10 << 100 << int(mrYes) << false << int(pkLegacy);
        // Equal times do not count as newer, so the .zpf loads without a question.
        QTest::newRow("same time") << 50 << 50 << int(mrYes) << false << int(pkLegacy);
    }
    void choosesBetweenLegacyAndNewerDatabase()
    {
        QFETCH(int, legacyAge);
        QFETCH(int, databaseAge);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, loadedKind);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QString db;
        {
            // The maker goes out of scope at the end of this block, before the files are aged and
            // opened again.
            TProjectProp made(&config);
            db = MakeProject(made, root, "p", "p", {"from-db.php"});
            QVERIFY(made.SaveProject(false));
        }
        const QString zpf = root.File("p/p.zpf");
        // Each source names a different file, so the files the object holds show which source was
        // loaded.
        WriteAll(zpf, "[base]\nprojectName=p\n[files]\nfrom-zpf.php=0\n");
        SetAge(zpf, legacyAge);
        SetAge(db, databaseAge);

        // The answer must be queued before OpenProject, because the question comes up while
        // opening.
        dialogs.QueueAnswer(TMsgResult(answer));
        TProjectProp p(&config);
        QVERIFY(p.OpenProject(zpf));
        const QString question =
            "The project file you have selected is in a deprecated format, and a newer project "
            "file exists.\r\nWould you like to load the newer project instead? (recommended)";
        // The exact question text must appear only in the rows that expect it.
        QCOMPARE(dialogs.Texts().contains(question), asked);
        QCOMPARE(p.fileKind, loadedKind);
        QCOMPARE(p.HasFile("from-db.php"), loadedKind == pkDatabase);
        QCOMPARE(p.HasFile("from-zpf.php"), loadedKind == pkLegacy);
    }

    // Each row must open successfully. Anything that cannot be read falls back to its default.
    void damagedFilesReadWithDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // This row holds control bytes, a bare '=', unbalanced brackets, a line with no '=', an
        // unclosed section header, a key with no name, and a projectType that is not a number.
        QTest::newRow("garbage lines") << QByteArray("\x01\x02garbage\n=\n[[[\n]]]\nno equals\n"
                                                     "[files\n=x\n[base]\nprojectType=abc\n");
        // 4096 zero bytes, with no line breaks at all.
        QTest::newRow("binary") << QByteArray(4096, '\0');
        // The name is one mebibyte long. projectType and the file line are larger than an int can
        // hold, and btype is negative.
        QTest::newRow("huge values")
            << (QByteArray("[base]\nprojectName=") + QByteArray(1 << 20, 'n')
                + "\nprojectType=99999999999999999999\n[build]\nbtype=-7\n[filePos]\na.php="
                  "123456789012345\n[files]\na.php=0\n");
        // Only an unknown section is present, so every member reads as its default.
        QTest::newRow("missing sections") << QByteArray("[unknown]\nkey=value\n");
        // CRLF line ends: the '\r' must not remain in keys or values, so the name reads as "p" and
        // the [files] key as a.php.
        QTest::newRow("crlf") << QByteArray("[base]\r\nprojectName=p\r\n[files]\r\na.php=0\r\n");
    }
    void damagedFilesReadWithDefaults()
    {
        QFETCH(QByteArray, content);
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        QDir(root.Path()).mkpath("p");
        const QString zpf = root.File("p/p.zpf");
        WriteAll(zpf, content);
        TProjectProp p(&config);
        QVERIFY(p.OpenProject(zpf));
        // None of these files gives a directory, so the directory is taken from where the .zpf
        // lies.
        QCOMPARE(p.projectDirectory, root.File("p"));
        QCOMPARE(p.microWebPort, QString("8080"));
        if (QTest::currentDataTag() == QByteArray("crlf")) {
            QCOMPARE(p.projectName, QString("p"));
            QVERIFY(p.HasFile("a.php"));
        }
        if (QTest::currentDataTag() == QByteArray("huge values")) {
            QCOMPARE(p.projectName.size(), 1 << 20);
            QCOMPARE(p.projectType, 0); // out of range reads as the default
        }
        // Reading never rewrites the .zpf, even a damaged one.
        QCOMPARE(ReadAll(zpf), content);
    }

    void missingDirectoryAndIcons_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("prefixed");
        // A bare icon name is put under the project directory.
        QTest::newRow("bare") << "app.ico" << true;
        // Absolute names, either POSIX or with a drive letter, are not joined to the directory;
        // the result is compared with NativeStoredName of the name.
        QTest::newRow("absolute") << "/icons/app.ico" << false;
        QTest::newRow("windows absolute") << "C:\\icons\\app.ico" << false;
    }
    void missingDirectoryAndIcons()
    {
        QFETCH(QString, icon);
        QFETCH(bool, prefixed);
        TTestRoot root;
        TScriptedDialogs dialogs;
        // This slot builds the object without a config, and the legacy read works all the same.
        TProjectProp p;
        QDir(root.Path()).mkpath("p");
        const QString zpf = root.File("p/p.zpf");
        // fProjectDirectory names a directory that does not exist.
        WriteAll(zpf, ("[base]\nfProjectDirectory=/no/such/dir\nicon=" + icon + "\n").toUtf8());
        QVERIFY(p.OpenProject(zpf));
        // A stored directory that does not exist gives way to the .zpf's own directory.
        QCOMPARE(p.projectDirectory, root.File("p"));
        QCOMPARE(p.icon, prefixed ? IncludeTrailingDelimiter(root.File("p")) + icon
                                  : NativeStoredName(icon));
    }

    void requiredLegacyProjectIsUpgraded()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        TFEConfig config;
        SetUpConfig(config);
        config.tagsEnabled = true;
        // The required library project: an old .zpf and a newer database beside it.
        QDir(root.Path()).mkpath("lib");
        const QString libDir = root.File("lib");
        const QString libZpf = libDir + "/util.zpf";
        // This file uses the key projectDirectory, not the fProjectDirectory of FullLegacy, and
        // ReadLinkedLegacyProject returns it as directory.
        WriteAll(libZpf, ("[base]\nprojectDirectory=" + libDir
                          + "\nprojectType=2\n[lib]\nlibName=util\n")
                             .toUtf8());
        // A static read that needs no open project. It returns only directory, libName and
        // projectType, taken from the .zpf.
        const TProjectProp::TLinkedLegacy read = TProjectProp::ReadLinkedLegacyProject(libZpf);
        QCOMPARE(read.directory, libDir);
        QCOMPARE(read.libName, QString("util"));
        // projectType=2 reads as ptLibrary.
        QCOMPARE(read.projectType, int(ptLibrary));
        // Only two things are set up here: a util.qvdb exists beside the .zpf, and the .zpf is the
        // older of the two. The content is plain text, not a database.
        WriteAll(libDir + "/util.qvdb", "placeholder");
        SetAge(libZpf, 100);
        WriteAll(libDir + "/libutil_u.dll", "x");

        TProjectProp p(&config);
        const QString db = MakeProject(p, root, "app", "app", {"main.php"});
        // The link is given as the legacy .zpf path.
        p.linkedProjects = {libZpf};
        QVERIFY(p.SaveProject(false));
        p.MarkOpen();
        QVERIFY(p.ResolveLinkedProjects());
        // The .zpf link is replaced by the database beside it.
        QCOMPARE(p.linkedProjects, QStringList{libDir + "/util.qvdb"});
        // The directory, library directory and library name come from what ReadLinkedLegacyProject
        // returned for the .zpf.
        QCOMPARE(p.linkedDirs, QStringList{libDir});
        QCOMPARE(p.linkedLibDirs, QStringList{libDir});
        QCOMPARE(p.linkedLibNames, QStringList{"util"});
        // The upgraded link is also written to the main project's database, not only held in
        // memory.
        QCOMPARE(Query(db, "SELECT projectDB FROM projectLinks"),
                 QStringList{libDir + "/util.qvdb"});
    }
};

// The slots run under a QCoreApplication with no GUI; dialogs go through TScriptedDialogs.
QTEST_GUILESS_MAIN(TestLegacyProject)
#include "tst_legacyproject.moc"
