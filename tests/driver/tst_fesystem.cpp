// The compiler driver: the build and interpret argument lists for Windows-style paths (over a
// table of existing paths) and POSIX paths (over real directories), and real runs of the
// scripted fake compiler that check the argument vector, working directory, titles and panes.
#include "common/mainnotify.h"
#include "driver/fesystem.h"
#include "project/projectprop.h"
#include "recordingdispatch.h"
#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <QtTest>

// Lets TPathStyle serve as a QTest data column.
Q_DECLARE_METATYPE(TPathStyle)

namespace {

// The file system of a Windows machine, as a list of what exists there.
class TTableProbe : public IPathProbe {
public:
    QStringList files;
    QStringList dirs;
    QStringList shortForms; // "path=short"

    // FileExists and DirExists share the same table lookup under Windows rules.
    bool FileExists(const QString &path) const override { return Contains(files, path); }
    bool DirExists(const QString &path) const override { return Contains(dirs, path); }
    // Looks up the "path=short" pairs and returns the first short form whose long path matches
    // under Windows rules. With no match it returns an empty string, and the build then passes
    // that through as an empty quoted resource argument.
    QString ShortPath(const QString &path) const override
    {
        for (const QString &pair : shortForms) {
            if (SamePath(pair.section('=', 0, 0), path, TPathStyle::Windows))
                return pair.section('=', 1);
        }
        return {};
    }

private:
    // A directory is found with or without its trailing delimiters, as on Windows.
    static bool Contains(const QStringList &list, const QString &path)
    {
        // Only the asked path is trimmed. The entries are compared as stored, so a table should
        // list directories without trailing backslashes.
        const QString wanted = TrimTrailingBackslashes(path, TPathStyle::Windows);
        for (const QString &p : list) {
            if (SamePath(p, wanted, TPathStyle::Windows))
                return true;
        }
        return false;
    }
};

// Inputs written compactly in a table row: "key=value" items; list keys take "|"-separated
// values. "@" stands for the temporary root in POSIX rows.
TDriverInputs InputsOf(const QStringList &items, const QString &root)
{
    // A row without "open" or "files" keys gets an open project with one file, which is what
    // MakeBuildArgs requires.
    TDriverInputs in;
    in.projectOpen = true;
    in.fileCount = 1;
    for (QString item : items) {
        // In Windows rows the root is empty, and those rows contain no "@".
        item.replace('@', root);
        const QString key = item.section('=', 0, 0);
        const QString value = item.section('=', 1);
        // A single value still yields a one-item list, so "inc=C:\\i" gives one include directory.
        const QStringList list = value.split('|');
        if (key == "open")
            in.projectOpen = value == "1";
        else if (key == "files")
            in.fileCount = value.toInt();
        else if (key == "dir")
            in.projectDirectory = value;
        else if (key == "name")
            in.projectName = value;
        else if (key == "php5")
            in.langCompat = value.toInt();
        else if (key == "debug")
            in.debugLevel = value.toInt();
        else if (key == "qmt")
            in.qmtBinary = value;
        else if (key == "conf")
            in.qmtConfigFile = value;
        else if (key == "inc")
            in.includeDirs = list;
        else if (key == "libdirs")
            in.libDirs = list;
        else if (key == "libs")
            in.libUse = list;
        else if (key == "linkinc")
            in.linkedDirs = list;
        else if (key == "linklibdirs")
            in.linkedLibDirs = list;
        else if (key == "linklibs")
            in.linkedLibNames = list;
        else
            qFatal("unknown key %s", qPrintable(key));
    }
    return in;
}

QString Canonical(const QString &path)
{
    // Resolves symbolic links so that the directory the child process reports compares equal to
    // the setup's path. It yields an empty string for a path that does not exist.
    return QFileInfo(path).canonicalFilePath();
}

// The shared columns of the argument-list tables.
void AddArgColumns()
{
    QTest::addColumn<TPathStyle>("style");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("existingDirs");
    QTest::addColumn<QStringList>("existingFiles"); // "path" or, Windows only, "path=short"
    QTest::addColumn<QString>("expected");
}

class TestFESystem : public QObject {
    Q_OBJECT
public:
    // The paths of each run's project, fake tool, script and record files come from here.
    TTestRoot root;

    // Lays out a POSIX row's paths under a fresh directory, or fills the table probe.
    struct TArgsFixture {
        QTemporaryDir tmp;
        TTableProbe table;
        TPathStyle style = TPathStyle::Posix;
        // Windows rows live only in the table probe, so they have no root to put in place of "@".
        QString Root() const { return style == TPathStyle::Posix ? tmp.path() : QString(); }
        const IPathProbe &Probe() const
        {
            // POSIX rows check the real disk; Windows rows check the table that Prepare filled.
            return style == TPathStyle::Posix ? DiskProbe() : table;
        }
        void Prepare(TPathStyle s, const QStringList &dirs, const QStringList &files)
        {
            style = s;
            for (QString d : dirs) {
                if (style == TPathStyle::Windows) {
                    // Windows directories are only recorded; nothing is created on disk.
                    table.dirs << d;
                    continue;
                }
                QVERIFY(QDir().mkpath(d.replace('@', Root())));
            }
            for (QString f : files) {
                if (style == TPathStyle::Windows) {
                    // The table records the long path, and the full "path=short" item is also kept
                    // for ShortPath.
                    table.files << f.section('=', 0, 0);
                    if (f.contains('='))
                        table.shortForms << f;
                    continue;
                }
                f.replace('@', Root());
                QDir().mkpath(QFileInfo(f).path());
                // The contents do not matter. The file only has to exist for the existence checks.
                WriteAll(f, "x");
            }
        }
    };

    // A project with one file in root/<name>, settings with the fake compiler as qmt.
    struct TSetup {
        // The members are constructed in declaration order. config must come before project, and
        // both before fes, since each later member is given the address of an earlier one.
        TFEConfig config;
        TProjectProp project{&config};
        TFESystem fes{&project, &config};
        TStringListSink output;
        TStringListSink build;
        QString dir;
        QString qmt;

        TSetup(const TTestRoot &root, const QString &name = "shop",
               const QString &compilerDir = "bin", const QString &compilerName = "qmt")
        {
            dir = root.File(name);
            QDir().mkpath(dir);
            project.projectName = name;
            project.projectDirectory = dir;
            // One source file and an open project are the preconditions for building;
            // buildWithoutProjectRunsNothing removes them.
            project.files.SetValue("main.php", new TSourceFile);
            project.isOpen = true;
            qmt = InstallFake(root.File(compilerDir), compilerName);
            config.qmtBinary = qmt;
            // The sinks collect what the driver sends to the output and build panes, for the tests
            // to compare.
            fes.OutputLines = &output;
            fes.BuildLines = &build;
        }
    };

    static QString InstallFake(const QString &dir, const QString &name)
    {
        QDir().mkpath(dir);
        const QString exe = dir + '/' + name;
        // QFile::copy will not overwrite an existing file. Removing the old copy first lets each
        // setup install the tool under the same name again.
        QFile::remove(exe);
        if (!QFile::copy(QStringLiteral(QV_FAKE_TOOL), exe))
            qFatal("cannot copy the fake tool");
        // The copy is made executable for its owner so that the driver can start it.
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
        return exe;
    }

    // Points the fake tool at a script and a record file for the next run.
    void Script(const QString &script)
    {
        // The old record is deleted so that Ran() and Recorded() reflect only the run that
        // follows.
        WriteAll(root.File("script.txt"), script.toUtf8());
        QFile::remove(root.File("record.txt"));
        // The fake tool is steered through these two environment variables, which cleanup unsets
        // after each test function.
        qputenv("QV_FAKE_SCRIPT", root.File("script.txt").toLocal8Bit());
        qputenv("QV_FAKE_RECORD", root.File("record.txt").toLocal8Bit());
    }
    bool Ran() const { return QFile::exists(root.File("record.txt")); }
    // The working directory the child saw, then its arguments.
    QStringList Recorded() const
    {
        // The record ends with a line feed. The empty piece that follows it is dropped.
        QStringList lines = QString::fromLocal8Bit(ReadAll(root.File("record.txt"))).split('\n');
        lines.removeLast();
        if (!lines.isEmpty())
            lines[0] = Canonical(lines[0]);
        return lines;
    }

private slots:
    void cleanup()
    {
        // QTest calls this after every test function, so no test inherits another's script or
        // record file.
        qunsetenv("QV_FAKE_SCRIPT");
        qunsetenv("QV_FAKE_RECORD");
    }

    // ---- Build argument lists ----

    void buildArgs_data()
    {
        AddArgColumns();
        QTest::addColumn<bool>("development");
        const auto W = TPathStyle::Windows;
        const auto P = TPathStyle::Posix;
        const QStringList win{"dir=C:\\work\\shop", "name=shop"};
        const QStringList posix{"dir=@/shop", "name=shop"};
        // The make-file argument is always the project directory plus the project name with the
        // ".qvmak" extension, quoted.
        const QString winMake = "-m \"C:\\work\\shop\\shop.qvmak\"";
        const QString posixMake = "-m \"@/shop/shop.qvmak\"";

        // Build rows pass development as false for an optimized build, which adds -O.
        QTest::newRow("win: optimized, nothing optional") << W << win << QStringList{}
            << QStringList{} << "-v -O " + winMake << false;
        // Debug level 3 adds -rm and PHP 5 compatibility adds -5. Both precede -O.
        QTest::newRow("win: debug level 3 and PHP 5") << W << win + QStringList{"debug=3", "php5=1"}
            << QStringList{} << QStringList{} << "-rm -v -5 -O " + winMake << false;
        // Level 2 adds no -rm, so the switch takes a level of at least 3, as this row and the
        // level 5 row show.
        QTest::newRow("win: debug level 2 is no -rm") << W << win + QStringList{"debug=2"}
            << QStringList{} << QStringList{} << "-v " + winMake << true;
        QTest::newRow("win: development example")
            << W << win + QStringList{"conf=C:\\tools\\qmt.conf", "inc=C:\\work\\common"}
            << QStringList{"C:\\work\\common"} << QStringList{"C:\\tools\\qmt.conf"}
            << "-v -c \"C:\\tools\\qmt.conf\" " + winMake + " -I \"C:\\work\\common\"" << true;
        // No listed path exists in the table, so the configuration file and every directory option
        // are dropped without failing the build.
        QTest::newRow("win: missing inputs left out")
            << W << win + QStringList{"conf=C:\\tools\\gone.conf", "inc=C:\\nope",
                                      "libdirs=C:\\nol",
                                      "linkinc=C:\\gone", "linklibdirs=C:\\gone2"}
            << QStringList{} << QStringList{} << "-v " + winMake << true;
        QTest::newRow("win: resource script by its short form")
            << W << QStringList{"dir=C:\\Program Files\\shop", "name=shop"} << QStringList{}
            << QStringList{"C:\\Program Files\\shop\\shop.rc=C:\\PROGRA~1\\shop\\shop.rc"}
            << "-v --resource \"C:\\PROGRA~1\\shop\\shop.rc\""
                   " -m \"C:\\Program Files\\shop\\shop.qvmak\""
            << true;
        // With the script present but no short form, the build passes an empty quoted path. The
        // row records that output as it stands.
        QTest::newRow("win: resource script without a short form")
            << W << win << QStringList{} << QStringList{"C:\\work\\shop\\shop.rc"}
            << "-v -O --resource \"\" " + winMake << false;
        // The linked include directory comes first. The project's "C:\\LIB" matches it regardless
        // of case, so only the linked spelling is emitted.
        QTest::newRow("win: linked include dir listed once, any case")
            << W << win + QStringList{"linkinc=C:\\lib", "inc=C:\\LIB|C:\\own"}
            << QStringList{"C:\\lib", "C:\\own"} << QStringList{}
            << "-v " + winMake + " -I \"C:\\lib\" -I \"C:\\own\"" << true;
        // Include directories are compared before trimming. "C:\\inc\\" and "C:\\INC\\" match,
        // while "C:\\inc\\" and "C:\\inc" in the next row do not, though both print as "C:\\inc".
        QTest::newRow("win: include dirs compared untrimmed, same form")
            << W << win + QStringList{"linkinc=C:\\inc\\", "inc=C:\\INC\\"}
            << QStringList{"C:\\inc"} << QStringList{}
            << "-v " + winMake + " -I \"C:\\inc\"" << true;
        QTest::newRow("win: include dirs compared untrimmed, other form")
            << W << win + QStringList{"linkinc=C:\\inc\\", "inc=C:\\inc"}
            << QStringList{"C:\\inc"} << QStringList{}
            << "-v " + winMake + " -I \"C:\\inc\" -I \"C:\\inc\"" << true;
        // Library directories are trimmed before comparing. The three forms of C:\\libs fold into
        // one, and "D:\\x\\" prints as "D:\\x".
        QTest::newRow("win: library dirs compared trimmed")
            << W << win + QStringList{"linklibdirs=C:\\libs", "libdirs=C:\\libs\\|C:\\LIBS|D:\\x\\"}
            << QStringList{"C:\\libs", "D:\\x"} << QStringList{}
            << "-v " + winMake + " -L \"C:\\libs\" -L \"D:\\x\"" << true;
        // Linked library names come first. On Windows, "GTK" repeats "gtk" and is dropped, as is
        // the second "pcre". The names go unquoted.
        QTest::newRow("win: libraries unquoted, linked first, once")
            << W << win + QStringList{"linklibs=gtk|pcre", "libs=GTK|mysql|pcre"} << QStringList{}
            << QStringList{} << "-v " + winMake + " -u gtk -u pcre -u mysql" << true;
        // This row fixes the full option order: -rm, -v, -5, -O, --resource, -c, -m, then -I, -L
        // and -u.
        QTest::newRow("win: every kind in order")
            << W << win + QStringList{"debug=5", "php5=1", "conf=C:\\q.conf", "inc=C:\\i",
                                      "libdirs=C:\\l", "libs=web"}
            << QStringList{"C:\\i", "C:\\l"}
            << QStringList{"C:\\q.conf", "C:\\work\\shop\\shop.rc=C:\\work\\shop\\shop.rc"}
            << "-rm -v -5 -O --resource \"C:\\work\\shop\\shop.rc\" -c \"C:\\q.conf\" " + winMake
                   + " -I \"C:\\i\" -L \"C:\\l\" -u web"
            << false;

        QTest::newRow("posix: optimized, nothing optional")
            << P << posix << QStringList{"@/shop"} << QStringList{} << "-v -O " + posixMake
            << false;
        QTest::newRow("posix: development with config and include dir")
            << P << posix + QStringList{"conf=@/tools/qmt.conf", "inc=@/common"}
            << QStringList{"@/shop", "@/common"} << QStringList{"@/tools/qmt.conf"}
            << "-v -c \"@/tools/qmt.conf\" " + posixMake + " -I \"@/common\"" << true;
        QTest::newRow("posix: resource script passed whole")
            << P << QStringList{"dir=@/my shop", "name=shop"} << QStringList{"@/my shop"}
            << QStringList{"@/my shop/shop.rc"}
            << "-v --resource \"@/my shop/shop.rc\" -m \"@/my shop/shop.qvmak\"" << true;
        // POSIX comparisons respect letter case. "@/LIB" is a separate directory, while "@/lib"
        // repeats the linked one and is dropped.
        QTest::newRow("posix: letter case names other dirs")
            << P << posix + QStringList{"linkinc=@/lib", "inc=@/LIB|@/lib"}
            << QStringList{"@/shop", "@/lib", "@/LIB"} << QStringList{}
            << "-v " + posixMake + " -I \"@/lib\" -I \"@/LIB\"" << true;
        QTest::newRow("posix: library dirs compared trimmed")
            << P << posix + QStringList{"linklibdirs=@/libs", "libdirs=@/libs/|@/missing"}
            << QStringList{"@/shop", "@/libs"} << QStringList{}
            << "-v " + posixMake + " -L \"@/libs\"" << true;
        // A linked include directory does not suppress the same path as a library directory,
        // because the two kinds are compared separately.
        QTest::newRow("posix: linked include dir still a library dir")
            << P << posix + QStringList{"linkinc=@/both", "libdirs=@/both"}
            << QStringList{"@/shop", "@/both"} << QStringList{}
            << "-v " + posixMake + " -I \"@/both\" -L \"@/both\"" << true;
        QTest::newRow("posix: trailing delimiters trimmed on output")
            << P << posix + QStringList{"inc=@/a//", "linklibdirs=@/b/"}
            << QStringList{"@/shop", "@/a", "@/b"} << QStringList{}
            << "-v " + posixMake + " -I \"@/a\" -L \"@/b\"" << true;
        // Library names respect case on POSIX. "GTK" stays and "gtk" repeats the linked name.
        QTest::newRow("posix: libraries with case are different")
            << P << posix + QStringList{"linklibs=gtk", "libs=GTK|gtk"} << QStringList{"@/shop"}
            << QStringList{} << "-v " + posixMake + " -u gtk -u GTK" << true;
    }
    void buildArgs()
    {
        QFETCH(TPathStyle, style);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, existingDirs);
        QFETCH(QStringList, existingFiles);
        QFETCH(QString, expected);
        QFETCH(bool, development);
        TArgsFixture fx;
        fx.Prepare(style, existingDirs, existingFiles);
        QStringList args;
        // The arguments are compared joined by single spaces, so quoting is checked as text.
        QVERIFY(TFESystem::MakeBuildArgs(args, development, InputsOf(inputs, fx.Root()),
                                         fx.Probe(), style));
        // "@" in the expected text becomes the same root the inputs were given.
        QCOMPARE(args.join(' '), QString(expected).replace('@', fx.Root()));
    }

    void buildArgsNeedOpenProjectWithFiles_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::newRow("closed") << QStringList{"open=0", "dir=C:\\p", "name=p"};
        QTest::newRow("no files") << QStringList{"files=0", "dir=C:\\p", "name=p"};
    }
    void buildArgsNeedOpenProjectWithFiles()
    {
        QFETCH(QStringList, inputs);
        TTableProbe probe;
        QStringList args;
        QVERIFY(!TFESystem::MakeBuildArgs(args, true, InputsOf(inputs, QString()), probe,
                                          TPathStyle::Windows));
        // A refused build leaves the argument list empty as well as returning false.
        QVERIFY(args.isEmpty());
    }

    // ---- Interpret argument lists ----

    void interpretArgs_data()
    {
        AddArgColumns();
        const auto W = TPathStyle::Windows;
        const auto P = TPathStyle::Posix;
        const QStringList win{"dir=C:\\p", "name=p", "conf=C:\\q.conf"};
        const QStringList posix{"dir=@/p", "name=p", "conf=@/q.conf"};
        const QString winFile = "C:\\site\\index.php";
        const QString posixFile = "@/site/index.php";

        // The configuration file reaches the interpreter only when the compiler's file name is
        // exactly "qmt.exe" on Windows and "qmt" on POSIX. Other case or another name drops -c,
        // even though the file exists.
        QTest::newRow("win: config passed to qmt.exe")
            << W << win + QStringList{"qmt=C:\\x\\qmt.exe"} << QStringList{}
            << QStringList{"C:\\q.conf"} << "-v -c \"C:\\q.conf\" -f \"" + winFile + "\"";
        QTest::newRow("win: QMT.EXE gets no config")
            << W << win + QStringList{"qmt=C:\\x\\QMT.EXE"} << QStringList{}
            << QStringList{"C:\\q.conf"} << "-v -f \"" + winFile + "\"";
        QTest::newRow("win: qmt.exe without the config file")
            << W << win + QStringList{"qmt=C:\\x\\qmt.exe"} << QStringList{} << QStringList{}
            << "-v -f \"" + winFile + "\"";
        // Directories are folded as in builds. Libraries follow the libs list one for one, quoted
        // and trimmed, so "gtk" appears twice and the linked "gtk" adds no item of its own.
        QTest::newRow("win: dirs as in builds, libraries quoted and trimmed, no dedup")
            << W << win + QStringList{"php5=1", "linkinc=C:\\i", "inc=C:\\I", "linklibdirs=C:\\l",
                                      "libdirs=C:\\l\\", "linklibs=gtk",
                                      "libs=gtk|C:\\my\\lib\\|gtk"}
            << QStringList{"C:\\i", "C:\\l"} << QStringList{}
            << "-v -5 -I \"C:\\i\" -L \"C:\\l\" -u \"gtk\" -u \"C:\\my\\lib\" -u \"gtk\" -f \""
                   + winFile + "\"";
        // Without an open project the project's items are dropped: -5, -I and -u. The
        // configuration still passes.
        QTest::newRow("win: no project, no project items")
            << W << QStringList{"open=0", "php5=1", "inc=C:\\i", "libs=gtk", "qmt=C:\\qmt.exe",
                                "conf=C:\\q.conf"}
            << QStringList{"C:\\i"} << QStringList{"C:\\q.conf"}
            << "-v -c \"C:\\q.conf\" -f \"" + winFile + "\"";

        QTest::newRow("posix: config passed to qmt")
            << P << posix + QStringList{"qmt=@/bin/qmt"} << QStringList{} << QStringList{"@/q.conf"}
            << "-v -c \"@/q.conf\" -f \"" + posixFile + "\"";
        QTest::newRow("posix: qmt.exe is not the compiler's name here")
            << P << posix + QStringList{"qmt=@/bin/qmt.exe"} << QStringList{}
            << QStringList{"@/q.conf"} << "-v -f \"" + posixFile + "\"";
        QTest::newRow("posix: QMT gets no config")
            << P << posix + QStringList{"qmt=@/bin/QMT"} << QStringList{} << QStringList{"@/q.conf"}
            << "-v -f \"" + posixFile + "\"";
        // The trailing slash of library "m/" is trimmed, and "@/i/" appears once although it is
        // listed both linked and as a project include.
        QTest::newRow("posix: dirs and libraries")
            << P << posix + QStringList{"linkinc=@/i/", "inc=@/i/|@/j", "libdirs=@/l/", "libs=m/"}
            << QStringList{"@/i", "@/j", "@/l"} << QStringList{}
            << "-v -I \"@/i\" -I \"@/j\" -L \"@/l\" -u \"m\" -f \"" + posixFile + "\"";
    }
    void interpretArgs()
    {
        QFETCH(TPathStyle, style);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, existingDirs);
        QFETCH(QStringList, existingFiles);
        QFETCH(QString, expected);
        TArgsFixture fx;
        fx.Prepare(style, existingDirs, existingFiles);
        // The file argument is absolute in both styles and need not exist, since only the argument
        // list is built.
        const QString file = style == TPathStyle::Windows ? QStringLiteral("C:\\site\\index.php")
                                                          : fx.Root() + "/site/index.php";
        QStringList args;
        QVERIFY(TFESystem::MakeInterpretArgs(args, file, InputsOf(inputs, fx.Root()), fx.Probe(),
                                             style));
        QCOMPARE(args.join(' '), QString(expected).replace('@', fx.Root()));
    }

    void interpretFileNames_data()
    {
        QTest::addColumn<TPathStyle>("style");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("projectDir");
        QTest::addColumn<QString>("currentDir");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("dir");
        const auto W = TPathStyle::Windows;
        const auto P = TPathStyle::Posix;
        // A relative name is anchored at the project directory when there is one; the current
        // directory is used only without a project.
        QTest::newRow("win: relative in project") << W << "pages\\a.php" << "C:\\p" << "D:\\cwd"
                                                  << "C:\\p\\pages\\a.php" << "C:\\p\\pages";
        QTest::newRow("win: project dir with delimiter") << W << "a.php" << "C:\\p\\" << ""
                                                         << "C:\\p\\a.php" << "C:\\p";
        QTest::newRow("win: absolute kept") << W << "C:\\site\\index.php" << "C:\\p" << ""
                                            << "C:\\site\\index.php" << "C:\\site";
        // The directory of a file at a drive root keeps its delimiter ("C:\\"), unlike other
        // directories.
        QTest::newRow("win: drive root") << W << "C:\\a.php" << "" << "" << "C:\\a.php" << "C:\\";
        QTest::newRow("win: network path") << W << "\\\\srv\\s\\a.php" << "C:\\p" << ""
                                           << "\\\\srv\\s\\a.php" << "\\\\srv\\s";
        QTest::newRow("win: no project, current dir") << W << "a.php" << "" << "D:\\w"
                                                      << "D:\\w\\a.php" << "D:\\w";
        QTest::newRow("posix: relative in project") << P << "pages/a.php" << "/p" << "/cwd"
                                                    << "/p/pages/a.php" << "/p/pages";
        // Under POSIX rules a backslash is an ordinary character, so the directory is "/p" and the
        // file name keeps "pages\\a.php" as one part.
        QTest::newRow("posix: backslash is a letter") << P << "pages\\a.php" << "/p" << ""
                                                      << "/p/pages\\a.php" << "/p";
        QTest::newRow("posix: root") << P << "/a.php" << "/p" << "" << "/a.php" << "/";
        QTest::newRow("posix: no project, current dir") << P << "a.php" << "" << "/w/"
                                                        << "/w/a.php" << "/w";
        // With neither a project nor a current directory, the name is returned unchanged and its
        // directory is empty.
        QTest::newRow("posix: nothing to anchor to") << P << "a.php" << "" << "" << "a.php" << "";
    }
    void interpretFileNames()
    {
        QFETCH(TPathStyle, style);
        QFETCH(QString, name);
        QFETCH(QString, projectDir);
        QFETCH(QString, currentDir);
        QFETCH(QString, file);
        QFETCH(QString, dir);
        const QString absolute = TFESystem::InterpretFileName(name, projectDir, currentDir, style);
        QCOMPARE(absolute, file);
        QCOMPARE(TFESystem::FileDirectory(absolute, style), dir);
    }

    void interpretCommandLineExample()
    {
        TDriverInputs in;
        // Default inputs, with only the compiler set to a "qmt.exe" path. The probe is empty, so
        // no configuration file is found.
        in.qmtBinary = "C:\\tools\\qmt.exe";
        TTableProbe probe;
        QStringList args;
        TFESystem::MakeInterpretArgs(args, "C:\\site\\index.php", in, probe, TPathStyle::Windows);
        args << TFESystem::MakeWebArgs({"id=5"}, {}) << TFESystem::ProgramArgsItem("a b");
        // Double spaces appear because MakeWebArgs returns text that starts with a space, and the
        // program-arguments item does too. The program arguments "a b" stay unquoted.
        QCOMPARE(CommandLineText("qmt.exe", args),
                 QString("qmt.exe -v -f \"C:\\site\\index.php\"  --GET \"id=5\"  -- a b"));
    }

    void webArgs_data()
    {
        QTest::addColumn<QStringList>("get");
        QTest::addColumn<QStringList>("post");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << QStringList{} << "";
        // Empty GET and POST rows are skipped, and the returned text starts with a space before
        // each option.
        QTest::newRow("empty rows skipped") << QStringList{"", "a=1", ""} << QStringList{""}
                                            << " --GET \"a=1\"";
        QTest::newRow("GET before POST") << QStringList{"a=1", "b=2"} << QStringList{"c=3"}
                                         << " --GET \"a=1\" --GET \"b=2\" --POST \"c=3\"";
        // Each quote inside a value becomes three quotes, so the value is still read as one
        // argument. quotesInPathsSurvive shows that the child gets q=say "hi" back.
        QTest::newRow("quote kept literal") << QStringList{"q=say \"hi\""} << QStringList{}
                                            << " --GET \"q=say \"\"\"hi\"\"\"\"";
    }
    void webArgs()
    {
        QFETCH(QStringList, get);
        QFETCH(QStringList, post);
        QFETCH(QString, text);
        QCOMPARE(TFESystem::MakeWebArgs(get, post), text);
    }

    void versionText_data()
    {
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");
        QTest::addColumn<QString>("text");
        // When there is any standard-output line, those lines are joined with "\r\n" and standard
        // error is ignored.
        QTest::newRow("output lines joined") << QStringList{"qmt 2.1", " build 7 "}
                                             << QStringList{"echo", "warn"}
                                             << "qmt 2.1\r\n build 7 ";
        // With no standard output, the first standard-error line is replaced by an empty line and
        // the rest are joined after it. "v 2" thus comes back as "\r\nv 2".
        QTest::newRow("error only: echo blanked") << QStringList{} << QStringList{"echo", "v 2"}
                                                  << "\r\nv 2";
        QTest::newRow("echo only") << QStringList{} << QStringList{"echo"} << "";
        QTest::newRow("nothing at all") << QStringList{} << QStringList{} << "";
        // A single empty output line still counts as output, so standard error is ignored and the
        // result is empty.
        QTest::newRow("empty output line counts") << QStringList{""} << QStringList{"echo", "x"}
                                                  << "";
    }
    void versionText()
    {
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        QFETCH(QString, text);
        QCOMPARE(TFESystem::VersionText(out, err), text);
    }

    // ---- Runs of the fake compiler ----

    void developmentBuild()
    {
        TScriptedDialogs dialogs;
        TRecordingDispatch dispatch;
        TSetup s(root);
        const QString conf = root.File("qmt.conf");
        WriteAll(conf, "(debug-level 0)\n");
        s.config.qmtConfigFile = conf;
        QDir().mkpath(root.File("common"));
        // The trailing slash of "common/" is trimmed in the argument. The directory "absent" does
        // not exist, so it is dropped.
        s.project.includeDirs = {root.File("common/"), root.File("absent")};
        s.project.libUse = {"gtk"};
        const QString before = QDir::currentPath();
        Script("outln compiled\nerrln main.php:3: warning -- x\n");

        // A successful run returns 1, and the process's current directory must be unchanged
        // afterwards.
        QCOMPARE(s.fes.BuildDevelopment(), 1);
        QCOMPARE(QDir::currentPath(), before);
        const QString make = s.dir + "/shop.qvmak";
        // The first recorded line is the child's working directory, which is the project directory
        // for builds. Each quoted path reaches the child as one plain argument.
        QCOMPARE(Recorded(), (QStringList{Canonical(s.dir), "-v", "-c", conf, "-m", make, "-I",
                                          root.File("common"), "-u", "gtk"}));
        // The build pane receives the command-line text first, with quoted paths and the unquoted
        // library name, then each standard-error line.
        QCOMPARE(s.build.lines,
                 (QStringList{s.qmt + " -v -c \"" + conf + "\" -m \"" + make + "\" -I \""
                                  + root.File("common") + "\" -u gtk",
                              "main.php:3: warning -- x"}));
        QCOMPARE(s.output.lines, QStringList{"compiled"});
        QCOMPARE(dispatch.texts.first().Text, QString("Creating Development Build"));
        // The run's last dispatch message ends the progress display that the title began.
        QCOMPARE(dispatch.texts.last().Msg, WM_PROGRESSSTOP);
        QVERIFY(dialogs.Texts().isEmpty());
    }

    void optimizedBuild()
    {
        TRecordingDispatch dispatch;
        TSetup s(root, "opt");
        s.config.debugLevel = 3;
        s.project.langCompat = 1;
        // The resource script is picked up because it is named after the project, opt.rc. On POSIX
        // it passes as its full path.
        WriteAll(s.dir + "/opt.rc", "1 ICON \"x.ico\"\n");
        QDir().mkpath(root.File("linked"));
        // Both library-directory forms of "linked" fold into one -L, and "base" is listed once
        // although it is both a linked and a used library.
        s.project.linkedLibDirs = {root.File("linked")};
        s.project.libDirs = {root.File("linked/")};
        s.project.linkedLibNames = {"base"};
        s.project.libUse = {"base", "extra"};
        Script("");

        QCOMPARE(s.fes.BuildOptimized(), 1);
        QCOMPARE(Recorded(),
                 (QStringList{Canonical(s.dir), "-rm", "-v", "-5", "-O", "--resource",
                              s.dir + "/opt.rc", "-m", s.dir + "/opt.qvmak", "-L",
                              root.File("linked"), "-u", "base", "-u", "extra"}));
        QCOMPARE(dispatch.texts.first().Text, QString("Creating Optimized Build..."));
    }

    void buildWithoutProjectRunsNothing_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("closed") << false;
        QTest::newRow("no files") << true;
    }
    void buildWithoutProjectRunsNothing()
    {
        QFETCH(bool, open);
        TScriptedDialogs dialogs;
        TRecordingDispatch dispatch;
        TSetup s(root);
        s.project.isOpen = open;
        s.project.files.Clear();
        Script("");
        // Both builds return -1 without starting the tool, writing a pane, dispatching a title or
        // opening a dialog.
        QCOMPARE(s.fes.BuildDevelopment(), -1);
        QCOMPARE(s.fes.BuildOptimized(), -1);
        QVERIFY(!Ran());
        QVERIFY(s.build.lines.isEmpty());
        QVERIFY(dispatch.texts.isEmpty());
        QVERIFY(dialogs.Texts().isEmpty());
    }

    void missingCompilerIsReported()
    {
        TScriptedDialogs dialogs;
        TSetup s(root);
        s.config.qmtBinary = root.File("bin/none");
        const QString before = QDir::currentPath();
        // A missing compiler is reported in a dialog that names the path, and the current
        // directory is left alone.
        QCOMPARE(s.fes.BuildDevelopment(), -1);
        QCOMPARE(dialogs.Texts(), QStringList{"binary is invalid: " + root.File("bin/none")});
        QCOMPARE(QDir::currentPath(), before);
    }

    void compilerPathWithBlank()
    {
        TSetup s(root, "blank", "tool dir", "qmt");
        const QString conf = root.File("my conf.conf");
        WriteAll(conf, "");
        s.config.qmtConfigFile = conf;
        WriteAll(s.dir + "/page.php", "<?php\n");
        Script("");
        // The relative name is found in the project directory. A compiler path containing a blank
        // still runs.
        QCOMPARE(s.fes.Interpret("page.php", QString(), QString()), 1);
        QVERIFY(s.qmt.contains(' '));
        // The command-line text shows the compiler path as it is, unquoted, even with its blank.
        QVERIFY(s.build.lines.first().startsWith(s.qmt + " -v -c \"" + conf + "\""));
        QCOMPARE(Recorded().mid(1, 3), (QStringList{"-v", "-c", conf}));
    }

    void interpretWithWebAndProgramArgs()
    {
        TRecordingDispatch dispatch;
        TSetup s(root, "site");
        const QString conf = root.File("qmt.conf");
        WriteAll(conf, "");
        s.config.qmtConfigFile = conf;
        QDir().mkpath(root.File("inc"));
        s.project.includeDirs = {root.File("inc")};
        s.project.libUse = {"mylib"};
        QDir().mkpath(s.dir + "/pages");
        WriteAll(s.dir + "/pages/a.php", "<?php\n");
        // The web text is built once and handed to Interpret unchanged. The semicolon and the
        // blank inside values must survive intact.
        const QString web = TFESystem::MakeWebArgs({"id=5", "q=a;b"}, {"name=Ann Lee"});
        const QString before = QDir::currentPath();
        Script("");

        QCOMPARE(s.fes.Interpret("pages/a.php", web, "one \"two three\""), 1);
        QCOMPARE(QDir::currentPath(), before);
        const QString file = s.dir + "/pages/a.php";
        // The child runs in the interpreted file's directory, pages/, not in the project
        // directory. The program arguments split on blanks outside quotes.
        QCOMPARE(Recorded(),
                 (QStringList{Canonical(s.dir + "/pages"), "-v", "-c", conf, "-I", root.File("inc"),
                              "-u", "mylib", "-f", file, "--GET", "id=5", "--GET", "q=a;b",
                              "--POST", "name=Ann Lee", "--", "one", "two three"}));
        // The pane text keeps the double spaces around the web and program parts, and "two three"
        // stays quoted.
        QVERIFY(s.build.lines.first().endsWith(
            "-f \"" + file + "\"  --GET \"id=5\" --GET \"q=a;b\" --POST \"name=Ann Lee\"  -- one "
            "\"two three\""));
        QCOMPARE(dispatch.texts.first().Text, QString("Interpreting..."));
    }

    void interpretOtherCompilerNameOmitsConfig()
    {
        TSetup s(root, "other", "bin2", "QMT");
        const QString conf = root.File("qmt.conf");
        WriteAll(conf, "");
        s.config.qmtConfigFile = conf;
        WriteAll(s.dir + "/a.php", "");
        Script("");
        QCOMPARE(s.fes.Interpret(s.dir + "/a.php", QString(), QString()), 1);
        // The compiler's file name is "QMT", which is not the exact name "qmt", so interpreting
        // leaves out -c.
        QCOMPARE(Recorded().mid(1), (QStringList{"-v", "-f", s.dir + "/a.php"}));
        // Building still passes it.
        QCOMPARE(s.fes.BuildDevelopment(), 1);
        // Only the record of this second run is checked, since Recorded reads the file again.
        QCOMPARE(Recorded().mid(1, 3), (QStringList{"-v", "-c", conf}));
    }

    void interpretMissingFileRunsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "gone.php";
        QTest::newRow("missing directory") << "nodir/a.php";
        QTest::newRow("a directory") << "sub";
        // The last row is an empty name, and the row before it names a directory. Neither is a
        // file to run.
        QTest::newRow("empty name") << "";
    }
    void interpretMissingFileRunsNothing()
    {
        QFETCH(QString, name);
        TScriptedDialogs dialogs;
        TRecordingDispatch dispatch;
        TSetup s(root, "miss");
        QDir().mkpath(s.dir + "/sub");
        Script("");
        // Each row returns -1 quietly, without starting the tool, writing a pane, dispatching a
        // title or opening a dialog.
        QCOMPARE(s.fes.Interpret(name, " --GET \"a=1\"", "x"), -1);
        QVERIFY(!Ran());
        QVERIFY(s.build.lines.isEmpty());
        QVERIFY(dialogs.Texts().isEmpty());
        QVERIFY(dispatch.texts.isEmpty());
    }

    void interpretWithoutProjectUsesCurrentDir()
    {
        TSetup s(root, "none");
        s.project.CloseProject();
        // langCompat is cleared as well; the test never compares it.
        s.project.langCompat = 0;
        QDir().mkpath(root.File("loose/pages"));
        WriteAll(root.File("loose/pages/b.php"), "");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.File("loose")));
        Script("");
        // With the project closed, "pages/b.php" is anchored at the current directory, loose/.
        const int result = s.fes.Interpret("pages/b.php", QString(), QString());
        QCOMPARE(QDir::currentPath(), Canonical(root.File("loose")));
        // The current directory is restored before the remaining comparisons, so a failure below
        // does not leave later tests in loose/.
        QDir::setCurrent(before);
        QCOMPARE(result, 1);
        const QStringList rec = Recorded();
        QCOMPARE(rec.first(), Canonical(root.File("loose/pages")));
        QCOMPARE(rec.mid(1, 2), (QStringList{"-v", "-f"}));
        // The file argument is compared canonically, since the current directory may be reached
        // through a symbolic link.
        QCOMPARE(Canonical(rec.at(3)), Canonical(root.File("loose/pages/b.php")));
    }

    void quotesInPathsSurvive()
    {
        TSetup s(root, "quo");
        // A directory whose name holds quotes, a blank and a semicolon must reach the child as a
        // single argument.
        const QString inc = root.File("say \"hi\"; x");
        QVERIFY(QDir().mkpath(inc));
        s.project.includeDirs = {inc};
        s.project.libUse = {"a;b"};
        Script("");
        QCOMPARE(s.fes.BuildDevelopment(), 1);
        QCOMPARE(Recorded().mid(1),
                 (QStringList{"-v", "-m", s.dir + "/quo.qvmak", "-I", inc, "-u", "a;b"}));
        // And a GET value with quotes reaches the program as typed.
        WriteAll(s.dir + "/q.php", "");
        Script("");
        // The program arguments "x;y" also arrive as one argument, since a semicolon does not
        // split them.
        QCOMPARE(s.fes.Interpret("q.php", TFESystem::MakeWebArgs({"q=say \"hi\""}, {}), "x;y"),
                 1);
        // Comparing from the first "--GET" ignores the compiler options before it.
        QCOMPARE(Recorded().mid(Recorded().indexOf("--GET")),
                 (QStringList{"--GET", "q=say \"hi\"", "--", "x;y"}));
    }

    void runProgram_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("programArgs");
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<QString>("binary");
        // The binary the driver runs is named after the project, "app", with an extension chosen
        // by the project type: ".exe" for console and ".fcgi" for FastCGI.
        QTest::newRow("console, no arguments") << int(ptConsole) << "" << QStringList{}
                                               << "app.exe";
        // Blanks split the arguments, while a quoted part joins with the text around it: "a b";c
        // becomes the single argument "a b;c".
        QTest::newRow("console, grouped arguments") << int(ptConsole) << "-n 3 \"a b\";c"
                                                    << QStringList{"-n", "3", "a b;c"} << "app.exe";
        QTest::newRow("FastCGI program") << int(ptFastCGI) << "x" << QStringList{"x"}
                                         << "app.fcgi";
    }
    void runProgram()
    {
        QFETCH(int, type);
        QFETCH(QString, programArgs);
        QFETCH(QStringList, argv);
        QFETCH(QString, binary);
        TRecordingDispatch dispatch;
        TSetup s(root, "app");
        s.project.projectType = type;
        // The fake tool is installed in the project directory under the binary's name, so the run
        // starts it instead of a built program.
        const QString program = InstallFake(s.dir, binary);
        const QString before = QDir::currentPath();
        Script("outln hello\nerrln oops\n");
        QCOMPARE(s.fes.RunProgram(programArgs), 1);
        QCOMPARE(QDir::currentPath(), before);
        // The program runs in the project directory.
        QCOMPARE(Recorded(), QStringList{Canonical(s.dir)} + argv);
        QCOMPARE(s.output.lines, QStringList{"hello"});
        const QStringList items = programArgs.isEmpty() ? QStringList{} : QStringList{programArgs};
        // The pane shows the argument text as one item, exactly as it was typed, followed by the
        // standard-error line.
        QCOMPARE(s.build.lines, (QStringList{CommandLineText(program, items), "oops"}));
        QCOMPARE(dispatch.texts.first().Text, "Running " + binary);
    }

    void runProgramWithoutProject()
    {
        TScriptedDialogs dialogs;
        TSetup s(root, "gone");
        s.project.CloseProject();
        // With the project closed there is no binary to run: -1 and a dialog.
        QCOMPARE(s.fes.RunProgram("x"), -1);
        QCOMPARE(dialogs.Texts(), QStringList{"binary is not set"});
    }

    void compilerVersion_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("version");
        QTest::newRow("output lines") << "outln qmt 2.1.0\noutln  (linux) \nerrln ignored\n"
                                      << "qmt 2.1.0\r\n (linux) ";
        // Output without a final line feed still yields its last piece.
        QTest::newRow("no final line feed") << "out qmt 2.1.0\\r\\nrelease"
                                            << "qmt 2.1.0\r\nrelease";
        // With standard error only, the version starts with an empty line followed by both error
        // lines.
        QTest::newRow("standard error only") << "errln qmt 2.0\nerrln beta\n"
                                             << "\r\nqmt 2.0\r\nbeta";
        QTest::newRow("silent") << "" << "";
    }
    void compilerVersion()
    {
        QFETCH(QString, script);
        QFETCH(QString, version);
        TRecordingDispatch dispatch;
        TSetup s(root, "ver");
        Script(script);
        QCOMPARE(s.fes.GetCompilerVersion(s.qmt), version);
        // The version check passes only "--version", with no configuration or project options.
        QCOMPARE(Recorded().mid(1), QStringList{"--version"});
        // A private check: the panes are left alone.
        QVERIFY(s.output.lines.isEmpty());
        QVERIFY(s.build.lines.isEmpty());
        QCOMPARE(dispatch.texts.first().Text, QString("Checking version"));
    }

    void compilerVersionFailures_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "/nonexistent/qmt" << "binary is invalid: /nonexistent/qmt";
        // An empty path with an empty setting is reported as not set, not as an invalid binary.
        QTest::newRow("empty and no setting") << "" << "binary is not set";
    }
    void compilerVersionFailures()
    {
        QFETCH(QString, exe);
        QFETCH(QString, message);
        TScriptedDialogs dialogs;
        TSetup s(root, "verfail");
        s.config.qmtBinary.clear();
        QCOMPARE(s.fes.GetCompilerVersion(exe), QString());
        QCOMPARE(dialogs.Texts(), QStringList{message});
    }

    void runCompilerDefaults()
    {
        TSetup s(root, "defaults");
        TStringListSink out, err;
        Script("outln o\nerrln e\n");
        // The given output sink takes standard output in place of the output pane. With no error
        // sink, the command text and standard error go to the build pane.
        QCOMPARE(s.fes.RunCompiler({"-x"}, QString(), &out, nullptr, "t"), 1);
        QCOMPARE(out.lines, QStringList{"o"});
        QVERIFY(s.output.lines.isEmpty());
        QCOMPARE(s.build.lines, (QStringList{s.qmt + " -x", "e"}));
        // Now standard output returns to the output pane, and the error sink receives two lines:
        // the command text and "e".
        QCOMPARE(s.fes.RunCompiler({}, QString(), nullptr, &err), 1);
        QCOMPARE(s.output.lines, QStringList{"o"});
        QCOMPARE(err.lines.size(), 2);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestFESystem)
#include "tst_fesystem.moc"
