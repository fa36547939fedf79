// The qmt stand-in against the IDE: its command lines (joined and split as the IDE's process
// runner does), the project makefile the IDE writes, real PHP runs, and the message forms
// checked with the IDE's own recogniser.
#include "driver/feutils/feutils.h"
#include "driver/processrunner.h"
#include "project/projectprop.h"
#include "qmtargs.h"
#include "qmtmessages.h"
#include "qmtrun.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");

QString Quoted(const QString &s) { return '"' + s + '"'; }

struct TRun {
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

QStringList Lines(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A program started directly, to see its exit code.
TRun Start(const QString &program, const QStringList &args, const QString &dir,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    TRun r;
    if (!p.waitForStarted(-1) || !p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = Lines(p.readAllStandardOutput());
    r.err = Lines(p.readAllStandardError());
    return r;
}

// qmt started the way the IDE starts it: items joined with blanks, run in dir, the echoed
// command line dropped from the error lines.
TRun ThroughRunner(const QStringList &items, const QString &dir)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    TStringListSink out;
    TStringListSink err;
    RunProcess(items, Qmt, &out, &err, QStringLiteral("test"), false);
    QDir::setCurrent(previous);
    TRun r;
    r.out = out.lines;
    r.err = err.lines.mid(1);
    return r;
}

QList<TErrorLineMatch> Recognised(const QStringList &lines)
{
    QList<TErrorLineMatch> found;
    for (const QString &l : lines)
        if (MatchErrorLine(l).matched)
            found << MatchErrorLine(l);
    return found;
}

void Write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteAll(path, text);
}

// A project saved through the project model, so the makefile is the one the IDE writes.
QString MakeProject(const QString &dir, const QString &name, int type, const QString &mainFile,
                    const QMap<QString, QByteArray> &files, const QStringList &includeDirs = {})
{
    TFEConfig config;
    config.phpExtensions = {"php", "inc"};
    config.htmlExtensions = {"htm", "html"};
    config.xmlExtensions = {"xml"};
    TProjectProp p(&config);
    QDir().mkpath(dir);
    p.projectDirectory = dir;
    p.projectName = name;
    p.projectType = type;
    p.microWebPort = "8080";
    for (auto it = files.begin(); it != files.end(); ++it) {
        Write(dir + '/' + it.key(), it.value());
        p.AddFile(dir + '/' + it.key(), true, false);
    }
    p.mainFile = mainFile;
    p.includeDirs = includeDirs;
    p.MarkOpen();
    if (!p.WriteMakeFile())
        return QString();
    return p.MakeFileName();
}

QString PhpVersionHere()
{
    QProcess p;
    p.start("php", {"-r", "echo PHP_VERSION;"});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestQmt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(Qmt).isExecutable(), qPrintable(Qmt));
        if (PhpVersionHere().isEmpty())
            QSKIP("php is not installed");
    }

    // ---- pure parts ------------------------------------------------------------------------

    void commandLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("makeFile");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("includes");
        QTest::addColumn<QStringList>("libs");
        QTest::addColumn<QStringList>("get");
        QTest::addColumn<QStringList>("program");
        QTest::newRow("optimized build")
            << R"(-rm -v -5 -O -m "/p/my shop/shop.qvmak")" << int(TQmtMode::Build)
            << "/p/my shop/shop.qvmak" << "" << QStringList() << QStringList() << QStringList()
            << QStringList();
        QTest::newRow("build with dirs, libraries and resource")
            << R"(-v --resource "/p/shop.rc" -c "/q/qmt.conf" -m "/p/s.qvmak" )"
               R"(-I "/inc" -L "/lib" -u web -u db)"
            << int(TQmtMode::Build) << "/p/s.qvmak" << "" << QStringList{"/inc"}
            << QStringList{"web", "db"} << QStringList() << QStringList();
        QTest::newRow("interpret with web and program arguments")
            << R"(-v -f "/site/index.php"  --GET "id=5"  --GET "q=a b"  -- a "b c")"
            << int(TQmtMode::Interpret) << "" << "/site/index.php" << QStringList()
            << QStringList() << QStringList{"id=5", "q=a b"} << QStringList{"a", "b c"};
        QTest::newRow("interpret with quoted library")
            << R"(-v -f "/x.php" -u "web")" << int(TQmtMode::Interpret) << "" << "/x.php"
            << QStringList() << QStringList{"web"} << QStringList() << QStringList();
        QTest::newRow("attached values") << "-I/a -Lb -uweb -o/out main.php"
                                         << int(TQmtMode::Build) << "" << "" << QStringList{"/a"}
                                         << QStringList{"web"} << QStringList() << QStringList();
        QTest::newRow("program arguments that look like options")
            << R"(-f x.php -- -v --version)" << int(TQmtMode::Interpret) << "" << "x.php"
            << QStringList() << QStringList() << QStringList() << QStringList{"-v", "--version"};
        QTest::newRow("version") << "--version" << int(TQmtMode::Version) << "" << ""
                                 << QStringList() << QStringList() << QStringList()
                                 << QStringList();
        QTest::newRow("debug") << R"(-c "/q.conf" -d 0 -g "/x.php")" << int(TQmtMode::Debug) << ""
                               << "" << QStringList() << QStringList() << QStringList()
                               << QStringList();
    }

    void commandLines()
    {
        QFETCH(QString, text);
        const TQmtArgs a = ParseQmtArgs(QProcess::splitCommand(text));
        QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
        QTEST(int(a.mode), "mode");
        QTEST(a.makeFile, "makeFile");
        QTEST(a.interpretFile, "file");
        QTEST(a.includeDirs, "includes");
        QTEST(a.libs, "libs");
        QTEST(a.getRows, "get");
        QTEST(a.programArgs, "program");
        QVERIFY(a.warnings.isEmpty());
    }

    void commandLineFaults()
    {
        QVERIFY(!ParseQmtArgs({"-v", "-m"}).error.isEmpty());
        const TQmtArgs a = ParseQmtArgs({"--resource \"/p/a.rc\"", "-zz", "-m", "/p/a.qvmak"});
        QCOMPARE(a.resourceFile, QString("/p/a.rc"));
        QCOMPARE(a.warnings, QStringList{"-zz"});
        QCOMPARE(a.makeFile, QString("/p/a.qvmak"));
    }

    void runtimeLinesAreRecognised_data()
    {
        QTest::addColumn<QString>("php");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::newRow("log form") << "PHP Warning:  Undefined variable $x in /p/a.php on line 4"
                                  << "/p/a.php" << 4;
        QTest::newRow("display form") << "Notice: Only variables in /p/b c.php on line 12"
                                      << "/p/b c.php" << 12;
        QTest::newRow("uncaught") << "PHP Fatal error:  Uncaught Exception: no in /p/a.php:9"
                                  << "/p/a.php" << 9;
        QTest::newRow("message naming another place")
            << "PHP Fatal error:  Cannot redeclare f() (previously declared in /p/x.php:2) in "
               "/p/y.php on line 3" << "/p/y.php" << 3;
        QTest::newRow("message that looks like a compiler line")
            << "PHP Warning:  bad value /q/z.php:77: oops -- see in /p/a.php on line 5"
            << "/p/a.php" << 5;
        QTest::newRow("message with its own on-line text")
            << "PHP Warning:  failed on line 8: x in /p/a.php on line 6" << "/p/a.php" << 6;
    }

    void runtimeLinesAreRecognised()
    {
        QFETCH(QString, php);
        const TErrorLineMatch m = MatchErrorLine(RewriteRuntimeLine(php));
        QVERIFY2(m.matched, qPrintable(RewriteRuntimeLine(php)));
        QCOMPARE(m.pattern, 1);
        QTEST(m.file, "file");
        QTEST(int(m.line), "line");
    }

    void compilerLinesReadBack_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "syntax error, unexpected token \";\"";
        QTest::newRow("colon digits") << "unexpected ':12:' here";
        QTest::newRow("dashes") << "unexpected '--' -- twice";
        QTest::newRow("empty") << "";
    }

    void compilerLinesReadBack()
    {
        QFETCH(QString, message);
        const TErrorLineMatch m = MatchErrorLine(CompilerErrorLine("/p/a b/x.php", 42, message));
        QVERIFY(m.matched);
        QCOMPARE(m.pattern, 0);
        QCOMPARE(m.file, QString("/p/a b/x.php"));
        QCOMPARE(m.line, 42);
    }

    void harmlessLinesStayHarmless()
    {
        const QStringList risky{"Checking /p/x:3: y --", "Runtime error in file /a on line 3: q",
                                "Error: in /a line 4: z", "a:1:b:2: c -- d"};
        for (const QString &l : risky) {
            QVERIFY(MatchErrorLine(l).matched);
            QVERIFY2(!MatchErrorLine(HarmlessLine(l)).matched, qPrintable(HarmlessLine(l)));
        }
        QCOMPARE(HarmlessLine("Checking main.php"), QString("Checking main.php"));
        QCOMPARE(RewriteRuntimeLine("my own output: 5"), QString("my own output: 5"));
    }

    void formEncoding()
    {
        QCOMPARE(FormEncode({"id=5", "", "q=a b&c", "arr[]=1", "flag", "e=x=y"}),
                 QByteArray("id=5&q=a%20b%26c&arr[]=1&flag&e=x%3Dy"));
    }

    // ---- real runs -------------------------------------------------------------------------

    void version()
    {
        const TRun r = Start(Qmt, {"--version"}, QDir::tempPath());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 1);
        QVERIFY(r.out.first().startsWith("qmt "));
        QVERIFY2(r.out.first().contains("PHP " + PhpVersionHere()), qPrintable(r.out.first()));
        QVERIFY(r.err.isEmpty());
        QCOMPARE(Start(Qmt, {"--version"}, QDir::tempPath()).out, r.out);
    }

    void consoleProjectBuildsAndRuns()
    {
        TTestRoot root;
        const QString dir = root.File("my shop");
        const QString inc = root.File("shared inc");
        Write(inc + "/greet.php", "<?php\nfunction greet($n) { return \"hello $n\"; }\n");
        const QString mak = MakeProject(
            dir, "shop", ptConsole, "main.php",
            {{"main.php", "<?php\nrequire 'greet.php';\nrequire 'lib/util.php';\n"
                          "echo greet(implode('|', array_slice($argv, 1))), \"\\n\";\n"},
             {"lib/util.php", "<?php\nfunction util() {}\n"},
             {"notes.html", "<p>not php: <?php $x = ; ?></p>"}},
            {inc});
        QVERIFY(!mak.isEmpty());
        const TRun build = ThroughRunner({"-v", "-m", Quoted(mak), "-I", Quoted(inc)}, dir);
        QVERIFY2(Recognised(build.err).isEmpty(), qPrintable(build.err.join('\n')));
        const QString exe = dir + "/shop.exe";
        QVERIFY2(QFileInfo(exe).isExecutable(), qPrintable(build.err.join('\n')));
        QVERIFY(build.out.contains("Checking lib/util.php"));

        const TRun run = Start(exe, {"a", "b c", "-x"}, root.Path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringList{"hello a|b c|-x"});
    }

    void syntaxErrorIsReportedOnce_data()
    {
        QTest::addColumn<QString>("badFile");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("line");
        QTest::newRow("main file") << "main.php" << QByteArray("<?php\necho 1;\n$x = ;\n") << 3;
        QTest::newRow("second file, first line")
            << "sub dir/b.php" << QByteArray("<?php if {") << 1;
        QTest::newRow("compile error") << "b.php"
                                       << QByteArray("<?php\nfunction f() {}\n\nfunction f() {}\n")
                                       << 4;
    }

    void syntaxErrorIsReportedOnce()
    {
        QFETCH(QString, badFile);
        QFETCH(QByteArray, source);
        TTestRoot root;
        const QString dir = root.File("p");
        QMap<QString, QByteArray> files{{"main.php", "<?php\necho 'ok';\n"}};
        files[badFile] = source;
        const QString mak = MakeProject(dir, "p", ptConsole, "main.php", files);
        Write(dir + "/p.exe", "#!/bin/sh\n# qmt-output: p, from an earlier build\n");

        const TRun r = Start(Qmt, {"-v", "-m", mak}, dir);
        QVERIFY(r.exitCode != 0);
        const QList<TErrorLineMatch> found = Recognised(r.err);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().pattern, 0);
        QCOMPARE(found.first().file, dir + '/' + badFile);
        QTEST(int(found.first().line), "line");
        QVERIFY(Recognised(r.out).isEmpty());
        QVERIFY2(!QFileInfo::exists(dir + "/p.exe"), "a failed build left an output behind");
    }

    void missingMakefileIsNoSuccess()
    {
        TTestRoot root;
        const TRun r = Start(Qmt, {"-v", "-m", root.File("none.qvmak")}, root.Path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(Recognised(r.err).isEmpty());
    }

    void interpretPassesProgramArguments()
    {
        TTestRoot root;
        Write(root.File("site/a.php"),
              "<?php\nforeach (array_slice($argv, 1) as $a) echo \"[$a]\\n\";\n"
              "echo getcwd(), \"\\n\";\n");
        const TRun r = ThroughRunner(
            {"-v", "-f", Quoted(root.File("site/a.php")), " -- one \"two words\" -3"},
            root.File("site"));
        QCOMPARE(r.out, (QStringList{"[one]", "[two words]", "[-3]", root.File("site")}));
        QVERIFY(Recognised(r.err).isEmpty());
    }

    void interpretWithWebArguments()
    {
        TTestRoot root;
        Write(root.File("w/index.php"),
              "<?php\necho json_encode(['get' => $_GET, 'post' => $_POST,"
              " 'method' => $_SERVER['REQUEST_METHOD']]), \"\\n\";\n");
        const TRun r = ThroughRunner({"-v", "-f", Quoted(root.File("w/index.php")),
                                      " --GET \"id=5\" --GET \"q=a b&c\""
                                      " --POST \"name=Jo Ann\" --POST \"tags[]=x\""},
                                     root.File("w"));
        QCOMPARE(r.out.size(), 1); // the page only, no CGI headers
        const QJsonObject o = QJsonDocument::fromJson(r.out.first().toUtf8()).object();
        QCOMPARE(o["method"].toString(), QString("POST"));
        QCOMPARE(o["get"].toObject()["id"].toString(), QString("5"));
        QCOMPARE(o["get"].toObject()["q"].toString(), QString("a b&c"));
        QCOMPARE(o["post"].toObject()["name"].toString(), QString("Jo Ann"));
        QCOMPARE(o["post"].toObject()["tags"].toArray().first().toString(), QString("x"));

        const TRun get = ThroughRunner({"-f", Quoted(root.File("w/index.php")),
                                        " --GET \"id=7\""}, root.File("w"));
        QCOMPARE(QJsonDocument::fromJson(get.out.value(0).toUtf8()).object()["method"].toString(),
                 QString("GET"));
    }

    void runtimeErrorsAreRewritten()
    {
        TTestRoot root;
        const QString file = root.File("r/run.php");
        Write(file, "<?php\necho \"before\\n\";\necho $nothing;\nfwrite(STDERR, \"own text\\n\");\n"
                    "throw new RuntimeException('stop');\n");
        const TRun r = Start(Qmt, {"-v", "-f", file}, root.File("r"));
        QCOMPARE(r.exitCode, 255); // PHP's own code for a fatal error
        QCOMPARE(r.out, QStringList{"before"});
        const QList<TErrorLineMatch> found = Recognised(r.err);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].pattern, 1);
        QCOMPARE(found[0].file, file);
        QCOMPARE(found[0].line, 3);
        QVERIFY(found[0].message.contains("nothing"));
        QCOMPARE(found[1].file, file);
        QCOMPARE(found[1].line, 5);
        QVERIFY(r.err.contains("own text"));
    }

    void builtProgramReportsRuntimeErrors()
    {
        TTestRoot root;
        const QString dir = root.File("c");
        const QString mak = MakeProject(dir, "c", ptConsole, "main.php",
                                        {{"main.php", "<?php\nexit(intdiv(7, 0));\n"}});
        QCOMPARE(Start(Qmt, {"-m", mak}, dir).exitCode, 0);
        const TRun r = Start(dir + "/c.exe", {}, root.Path());
        QCOMPARE(r.exitCode, 255);
        const QList<TErrorLineMatch> found = Recognised(r.err);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().file, dir + "/main.php");
        QCOMPARE(found.first().line, 2);
    }

    void libraryProjectAndItsUse()
    {
        TTestRoot root;
        const QString libDir = root.File("mylib");
        const QString mak = MakeProject(libDir, "mylib", ptLibrary, QString(),
                                        {{"tools.php", "<?php\nfunction tool() { return 42; }\n"}});
        const TRun build = Start(Qmt, {"-v", "-m", mak}, libDir);
        QCOMPARE(build.exitCode, 0);
        for (const char *f : {"libmylib_u.dll", "libmylib_s.dll", "libmylib_u.a", "libmylib_s.a",
                              "mylib.heap", "mylib.sch"})
            QVERIFY2(QFileInfo::exists(libDir + '/' + f), f);
        QVERIFY(!QFileInfo::exists(libDir + "/mylib.exe"));
        // The IDE offers the library by its .heap file.
        QStringList names;
        ListLibraries({libDir}, root.Path(), names, {});
        QCOMPARE(names, QStringList{"mylib"});

        Write(root.File("app/use.php"), "<?php\nrequire 'tools.php';\necho tool(), \"\\n\";\n");
        const TRun r = Start(Qmt, {"-f", root.File("app/use.php"), "-L", libDir, "-u", "mylib"},
                             root.File("app"));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringList{"42"});
    }

    void cgiProgramServesRequests()
    {
        TTestRoot root;
        const QString dir = root.File("cgi");
        const QString mak =
            MakeProject(dir, "site", ptCGI, "index.php",
                        {{"index.php", "<?php\necho 'id=', $_GET['id'] ?? '-';\n"}});
        QCOMPARE(Start(Qmt, {"-m", mak}, dir).exitCode, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("REQUEST_METHOD", "GET");
        env.insert("QUERY_STRING", "id=9");
        const TRun web = Start(dir + "/site.exe", {}, dir, env);
        QCOMPARE(web.exitCode, 0);
        QVERIFY(web.out.first().startsWith("Content-type:", Qt::CaseInsensitive));
        QCOMPARE(web.out.last(), QString("id=9"));
        // Run by hand, program arguments are the query.
        const TRun local = Start(dir + "/site.exe", {"id=3"}, dir);
        QCOMPARE(local.out, QStringList{"id=3"});

        const QString fcgi = MakeProject(root.File("f"), "fast", ptFastCGI, "index.php",
                                         {{"index.php", "<?php echo 1;"}});
        QCOMPARE(Start(Qmt, {"-m", fcgi}, root.File("f")).exitCode, 0);
        QVERIFY(QFileInfo(root.File("f/fast.fcgi")).isExecutable());
    }
};

QTEST_GUILESS_MAIN(TestQmt)
#include "tst_qmt.moc"
