// Builds with the real qmt: the worker pool judged against PHP's own syntax check file by
// file, the project types that need a main file, and failed builds, which must say why and
// leave no program behind.
#include "qmtenv.h"
#include "qmttest.h"

namespace {

// What "php -l" itself says of one file: its first error as (line, message), or none.
struct TLint {
    bool failed = false;
    int line = 0;
    QString message;
};

TLint LintAlone(const QString &file)
{
    QProcess p;
    p.start("php", {"-d", "display_errors=0", "-d", "log_errors=1", "-d", "error_log=",
                    "-d", "error_reporting=-1", "-l", file});
    p.waitForFinished(-1);
    static const QRegularExpression error(
        "^PHP (?:Parse|Fatal) error:  (.*) in (.*) on line (\\d+)$");
    TLint lint;
    for (const QString &l : QString::fromUtf8(p.readAllStandardError()).split('\n')) {
        const QRegularExpressionMatch m = error.match(l);
        if (m.hasMatch() && m.captured(2) == file) {
            lint = {true, m.captured(3).toInt(), m.captured(1)};
            break;
        }
    }
    if (lint.failed != (p.exitCode() != 0))
        lint.message = "php -l disagrees with itself";
    return lint;
}

QProcessEnvironment WithWorkers(int workers)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QMT_CHECK_WORKERS", QString::number(workers));
    // Each run judges every file, so that the runs compare their checkers, not the cache.
    env.insert("QMT_CHECK_CACHE", "0");
    return env;
}

// A TCP port nobody listens on at this moment, as PHP finds one.
QString FreePort()
{
    QProcess p;
    p.start("php", {"-r", "$s = stream_socket_server('tcp://127.0.0.1:0');"
                          "echo substr(strrchr(stream_socket_get_name($s, false), ':'), 1);"});
    p.waitForFinished(-1);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// The body of a page from a server that is starting: asked again until it answers, or until
// the server has ended.
QString Fetch(QProcess &server, const QString &url)
{
    for (int attempt = 0; attempt < 500 && server.state() == QProcess::Running; ++attempt) {
        QProcess get;
        get.start("php", {"-r", "$b = @file_get_contents($argv[1]);"
                                "if ($b === false) exit(1); echo $b;", url});
        get.waitForFinished(-1);
        if (get.exitCode() == 0)
            return QString::fromUtf8(get.readAllStandardOutput());
        server.waitForFinished(20); // ends the wait at once when the server ends
    }
    return QStringLiteral("(no answer)");
}

const QByteArray OldProgram = "#!/bin/sh\n# qmt-output: p, from an earlier build\n";

// One batch of files on disk sent to "qmt -v --checker ITEMS", then the end of its input:
// the answers in order as "ANSWER-LINES" per file (generation and count dropped), its
// standard error as it came.
TRun CheckBatch(const QStringList &items, const QString &dir, const QProcessEnvironment &env,
                const QStringList &files)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    p.start(Qmt, QStringList{"-v", "--checker"} + items);
    TRun r;
    if (!p.waitForStarted(-1))
        return r;
    QByteArray batch = "files " + QByteArray::number(files.size()) + '\n';
    for (qsizetype i = 0; i < files.size(); ++i)
        batch += QByteArray::number(i + 1) + ' ' + files.at(i).toUtf8() + '\n';
    p.write(batch + "quit\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    for (const QString &l : Lines(p.readAllStandardOutput()))
        if (!l.startsWith("answer "))
            r.out << l;
    r.err = Lines(p.readAllStandardError());
    return r;
}

} // namespace

class TestQmtBuild : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(Qmt).isExecutable(), qPrintable(Qmt));
        if (PhpVersionHere().isEmpty())
            QSKIP("php is not installed");
    }

    // A tree seeded with syntax and compile errors, files that declare the same names (clean
    // alone, fatal together in one process) and files that would do harm if they ran: the
    // pool gives, file by file, exactly what php -l gives, in the same order and form as the
    // plain one-process-per-file check.
    void poolJudgesLikePhpLint()
    {
        TTestRoot root;
        const QString dir = root.File("tree");
        const QString marker = root.File("ran");
        QMap<QString, QByteArray> files{
            {"main.php", "<?php\nrequire 'lib/a.php';\necho 'ok';\n"},
            {"e01_parse.php", "<?php\n$x = ;\n"},
            {"e02_unclosed.php", "<?php\nfunction f() {\n  if (1) {\n"},
            {"e03_function_twice.php", "<?php\nfunction g() {}\n\nfunction g() {}\n"},
            {"e04_break.php", "<?php\necho 1;\nbreak;\n"},
            {"e05_abstract_body.php", "<?php\nabstract class Q {\n  abstract function m() {}\n}\n"},
            {"e06_method_twice.php", "<?php\nclass R {\n  function m() {}\n  function m() {}\n}\n"},
            {"e07_continue.php", "<?php\nfunction h() {\n  continue;\n}\n"},
            {"e08_this.php", "<?php\nfunction k() {\n  $this = 1;\n}\n"},
            {"e09_strict_types.php", "<?php\necho 1;\ndeclare(strict_types=1);\n"},
            {"e10_use_twice.php", "<?php\nuse A\\B;\nuse C\\B;\n"},
            {"e11_const_expr.php", "<?php\nclass S {\n  const C = $x;\n}\n"},
            {"e12_bad_token.php", "<?php\nclass {\n}\n"},
            {"e13_interface_body.php", "<?php\ninterface I {\n  function m() { return 1; }\n}\n"},
            {"w01_deprecated.php", "<?php\nfunction d($a = 1, $b) {}\n"},
            // Classes extending ones of other files: php -l never links them, and neither does
            // a worker that compiled the parents, so a clean verdict needs no second judge.
            {"x01_bases.php", "<?php\nclass XBase { function f(int $x) {} }\n"
                              "final class XFinal {}\n"},
            {"x02_incompatible.php",
             "<?php\nclass XChild extends XBase { function f(string $x, $y) {} }\n"},
            {"x03_of_final.php", "<?php\nclass XOfFinal extends XFinal {}\n"},
            {"e14_extends_twice.php",
             "<?php\nclass XBad extends XBase {\n  function g() {}\n  function g() {}\n}\n"},
            // Clean alone; the second would be a redeclaration in a shared process.
            {"lib/a.php", "<?php\nfunction shared_name() {}\nclass SharedClass {}\n"},
            {"lib/b.php", "<?php\nfunction shared_name() {}\nclass SharedClass {}\n"},
            {"lib/c.php", "<?php\nfunction shared_name() { return 2; }\n"},
            {"run/harm.php", "<?php\nfile_put_contents('" + marker.toUtf8() + "', 'x');\n"
                             "exit(3);\n"},
            {"run/halt.php", "<?php\necho 1;\n__halt_compiler(); (( not php"},
        };
        for (int i = 0; i < 24; ++i)
            files[QString("clean/f%1.php").arg(i)] =
                QString("<?php\nnamespace N%1;\nfunction f() { return %1; }\n").arg(i).toUtf8();
        const QString mak = MakeProject(dir, "tree", ptConsole, "main.php", files);
        QVERIFY(!mak.isEmpty());

        const TRun pool = Start(Qmt, {"-v", "-m", mak}, dir, WithWorkers(2));
        const TRun plain = Start(Qmt, {"-v", "-m", mak}, dir, WithWorkers(0));
        QVERIFY2(!QFileInfo::exists(marker), "a checked file ran");
        QCOMPARE(pool.exitCode, 1);
        QCOMPARE(plain.exitCode, 1);
        QCOMPARE(pool.err, plain.err);
        auto progress = [](QStringList out) {
            out.removeIf([](const QString &l) { return l.startsWith("qmt: checked"); });
            return out;
        };
        QCOMPARE(progress(pool.out), progress(plain.out));

        int seeded = 0;
        QHash<QString, TErrorLineMatch> reported;
        for (const TErrorLineMatch &m : Recognised(pool.err))
            reported.insert(m.file, m);
        for (auto it = files.begin(); it != files.end(); ++it) {
            const QString file = dir + '/' + it.key();
            const TLint lint = LintAlone(file);
            QVERIFY2(lint.failed == it.key().startsWith("e"), qPrintable(it.key()));
            seeded += lint.failed;
            QCOMPARE(reported.contains(file), lint.failed);
            if (!lint.failed)
                continue;
            QCOMPARE(reported[file].pattern, 0);
            QCOMPARE(reported[file].line, lint.line);
            QCOMPARE(reported[file].message, lint.message);
            QVERIFY(pool.out.contains("Checking " + it.key()));
        }
        QCOMPARE(seeded, 14);
        QCOMPARE(reported.size(), seeded);
        QVERIFY(pool.err.contains("qmt: build failed, 14 file(s) with errors"));
        QVERIFY(pool.err.contains("qmt: deprecated in " + dir + "/w01_deprecated.php, line 2: "
                                  "Optional parameter $a declared before required parameter "
                                  "$b is implicitly treated as a required parameter"));
        // One worker sees every file: it refuses the redeclarations in lib/b.php and lib/c.php,
        // reads each seeded error itself, and after the fatal ones the process that judged the
        // file is replaced (a fork where PHP has pcntl, else a new PHP); the messages stay the
        // same.
        const TRun one = Start(Qmt, {"-v", "-m", mak}, dir, WithWorkers(1));
        QCOMPARE(one.err, plain.err);
        const QString summary = one.out.filter("qmt: checked").value(0);
        static const QRegularExpression counts("checked (\\d+) .*: (\\d+) PHP .*, (\\d+) file");
        const QRegularExpressionMatch m = counts.match(summary);
        QVERIFY2(m.hasMatch(), qPrintable(summary));
        QCOMPARE(m.captured(1).toInt(), int(files.size()));
        // Parse and compile errors are read from the worker itself; only the files that
        // clash with names lib/a.php left in the worker (lib/b.php, lib/c.php) may need php -l.
        QVERIFY2(m.captured(3).toInt() <= 2, qPrintable(summary));
        const bool forks = Start("php", {"-r", "exit(function_exists('pcntl_fork') ? 0 : 1);"},
                                 dir).exitCode == 0;
        if (forks) {
            // The clashing files and the extending file with an error are judged again in a
            // child of their own, not by php -l; the clean extending files are not.
            QCOMPARE(m.captured(2).toInt(), 1);
            QCOMPARE(m.captured(3).toInt(), 0);
            static const QRegularExpression again("(\\d+) judged again in a child");
            QCOMPARE(again.match(summary).captured(1), QString("3"));
        }
        else
            QVERIFY2(m.captured(2).toInt() >= seeded + 1 && m.captured(2).toInt() <= seeded + 3,
                     qPrintable(summary));
    }

    // A PHP without OPcache cannot compile without running: every file goes to php -l, and
    // the messages are the same.
    void poolWithoutOpcacheFallsBackToPhpLint()
    {
        TTestRoot root;
        const QString dir = root.File("t");
        const QString mak = MakeProject(dir, "t", ptConsole, "main.php",
                                        {{"main.php", "<?php\necho 1;\n"},
                                         {"bad.php", "<?php\nfunction f() {}\nfunction f() {}\n"},
                                         {"ok1.php", "<?php\n"}, {"ok2.php", "<?php\n"}});
        const QString php = root.File("php-without-opcache");
        Write(php, "#!/bin/sh\nexec php -n \"$@\"\n");
        QVERIFY(QFile::setPermissions(php, QFile::ReadOwner | QFile::WriteOwner
                                               | QFile::ExeOwner));
        QProcessEnvironment env = WithWorkers(2);
        env.insert("QMT_PHP", php);
        const TRun r = Start(Qmt, {"-v", "-m", mak}, dir, env);
        env.insert("QMT_CHECK_WORKERS", "0");
        const TRun plain = Start(Qmt, {"-v", "-m", mak}, dir, env);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, plain.err);
        QCOMPARE(Recognised(r.err).size(), 1);
        QVERIFY2(r.out.filter("qmt: checked").value(0).endsWith(", 4 file(s) judged alone"),
                 qPrintable(r.out.join('\n')));
    }

    // A rebuild takes unchanged files from the check cache beside the project and judges
    // the rest again; what it prints is what a build without the cache prints. Each row
    // changes one thing between two builds and says how many files the cache answers.
    void checkCacheAnswersOnlyUnchangedFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("fromCache");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nothing") << "nothing" << 4 << 1;
        QTest::newRow("one file edited") << "edit" << 3 << 1;
        QTest::newRow("touched, same bytes") << "touch" << 4 << 1;
        QTest::newRow("new bytes, same size and time") << "same stamp" << 3 << 1;
        QTest::newRow("error mended") << "mend" << 3 << 0;
        QTest::newRow("error brought in") << "break" << 3 << 1;
        QTest::newRow("ini setting changed") << "ini" << 0 << 1;
        QTest::newRow("include directory added") << "include" << 0 << 1;
        QTest::newRow("PHP 5 mode") << "php5" << 0 << 1;
        QTest::newRow("cache file damaged") << "damage" << 0 << 1;
        QTest::newRow("cache file cut short") << "cut" << 0 << 1;
        QTest::newRow("cache turned off") << "off" << 0 << 1;
    }

    void checkCacheAnswersOnlyUnchangedFiles()
    {
        QFETCH(QString, change);
        TTestRoot root;
        const QString dir = root.File("c");
        const QString mak = MakeProject(dir, "c", ptConsole, "main.php",
                                        {{"main.php", "<?php\nrequire 'a.php';\necho a();\n"},
                                         {"a.php", "<?php\nfunction a() { return 1; }\n"},
                                         {"b.php", "<?php\nfunction b() {}\nfunction b() {}\n"},
                                         {"d.php", "<?php\n$d = 1;\n"}});
        QVERIFY(!mak.isEmpty());
        const QString conf = root.File("qmt.conf");
        Write(conf, "(ini\n    (precision 9)\n)\n");
        const QString cache = dir + "/c.qmtcheck";
        QStringList args{"-v", "-c", conf, "-m", mak};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QMT_CHECK_CACHE");
        const TRun first = Start(Qmt, args, dir, env);
        QCOMPARE(first.exitCode, 1);
        QVERIFY(QFileInfo(cache).isFile());

        if (change == "edit") {
            Write(dir + "/d.php", "<?php\n$d = 2; // edited\n");
        } else if (change == "touch" || change == "same stamp") {
            QFile f(dir + "/d.php");
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QDateTime written = f.fileTime(QFileDevice::FileModificationTime);
            if (change == "same stamp") {
                QVERIFY(f.write("<?php\n$d = ;;\n") == 14); // as long as before
                f.flush();
                QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
            } else {
                QVERIFY(f.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
            }
        } else if (change == "mend") {
            Write(dir + "/b.php", "<?php\nfunction b() {}\n");
        } else if (change == "break") {
            Write(dir + "/a.php", "<?php\nfunction a() { return 1 }\n");
        } else if (change == "ini") {
            Write(conf, "(ini\n    (precision 10)\n)\n");
        } else if (change == "include") {
            QDir().mkpath(root.File("inc"));
            args.insert(0, root.File("inc"));
            args.insert(0, "-I");
        } else if (change == "php5") {
            args.insert(0, "-5");
        } else if (change == "damage" || change == "cut") {
            QByteArray bytes = ReadAll(cache);
            QVERIFY(bytes.size() > 40);
            if (change == "cut")
                bytes.chop(9);
            else
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
            WriteAll(cache, bytes);
        } else if (change == "off") {
            env.insert("QMT_CHECK_CACHE", "0");
        }
        const QByteArray cacheBefore = ReadAll(cache);
        const TRun again = Start(Qmt, args, dir, env);
        QProcessEnvironment fresh = env;
        fresh.insert("QMT_CHECK_CACHE", "0");
        const TRun plain = Start(Qmt, args, dir, fresh);
        QTEST(again.exitCode, "exitCode");
        QCOMPARE(plain.exitCode, again.exitCode);
        // A cached error comes out again as if it had just been found.
        QCOMPARE(again.err, plain.err);
        QFETCH(int, fromCache);
        const QStringList said = again.out.filter("answered from the check cache");
        QCOMPARE(said.size(), fromCache > 0 ? 1 : 0);
        if (fromCache > 0)
            QCOMPARE(said.first(), QString("qmt: %1 unchanged file(s) answered from the check "
                                           "cache").arg(fromCache));
        // The same progress lines; only the counts of PHP processes may differ.
        auto progress = [](QStringList out) {
            out.removeIf([](const QString &l) {
                return l.startsWith("qmt: checked") || l.endsWith("from the check cache");
            });
            return out;
        };
        QCOMPARE(progress(again.out), progress(plain.out));
        QCOMPARE(again.out.filter("qmt: checked 4 file(s): ").size(), 1);
        if (change == "off")
            QCOMPARE(ReadAll(cache), cacheBefore); // left as the first build wrote it
        // The next build, with nothing changed, takes every file from the cache.
        const TRun third = Start(Qmt, args, dir, env);
        QCOMPARE(third.err, plain.err);
        if (change != "off")
            QVERIFY2(third.out.contains("qmt: 4 unchanged file(s) answered from the check "
                                        "cache"),
                     qPrintable(third.out.join('\n')));
    }

    // The checker started for a project ("-m") shares the build's check cache: a project built
    // (or checked) before is answered from it, its errors as if just found, and a build after
    // a check takes the checker's verdicts; another PHP version mode, include directory or
    // ini setting makes everything be judged again.
    void checkerSharesTheBuildCache_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("fromCache");
        QTest::newRow("built, nothing changed") << "build" << "nothing" << 4;
        QTest::newRow("checked, nothing changed") << "check" << "nothing" << 4;
        QTest::newRow("built, one file edited") << "build" << "edit" << 3;
        QTest::newRow("checked, error mended") << "check" << "mend" << 3;
        QTest::newRow("built, PHP 5 mode") << "build" << "php5" << 0;
        QTest::newRow("built, ini setting changed") << "build" << "ini" << 0;
        QTest::newRow("checked, include directory added") << "check" << "include" << 0;
        QTest::newRow("built, cache turned off") << "build" << "off" << 0;
    }

    void checkerSharesTheBuildCache()
    {
        QFETCH(QString, before);
        QFETCH(QString, change);
        QFETCH(int, fromCache);
        TTestRoot root;
        const QString dir = root.File("c");
        const QStringList names{"a.php", "b.php", "d.php", "main.php"};
        const QString mak = MakeProject(dir, "c", ptLibrary, "",
                                        {{"main.php", "<?php\nrequire 'a.php';\necho a();\n"},
                                         {"a.php", "<?php\nfunction a() { return 1; }\n"},
                                         {"b.php", "<?php\nfunction b() {}\nfunction b() {}\n"},
                                         {"d.php", "<?php\n$d = 1 +;\n"}});
        QVERIFY(!mak.isEmpty());
        const QString conf = root.File("qmt.conf");
        Write(conf, "(ini\n    (precision 9)\n)\n");
        QStringList files;
        for (const QString &n : names)
            files << dir + '/' + n;
        QStringList items{"-c", conf, "-m", mak};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QMT_CHECK_CACHE");
        if (before == "build")
            QCOMPARE(Start(Qmt, QStringList{"-v"} + items, dir, env).exitCode, 1);
        else
            QCOMPARE(CheckBatch(items, dir, env, files).exitCode, 0);
        QVERIFY(QFileInfo(dir + "/c.qmtcheck").isFile());

        if (change == "edit")
            Write(dir + "/a.php", "<?php\nfunction a() { return 2; } // edited\n");
        else if (change == "mend")
            Write(dir + "/d.php", "<?php\n$d = 1;\n");
        else if (change == "php5")
            items.prepend("-5");
        else if (change == "ini")
            Write(conf, "(ini\n    (precision 10)\n)\n");
        else if (change == "include") {
            QDir().mkpath(root.File("inc"));
            items = QStringList{"-I", root.File("inc")} + items;
        } else if (change == "off")
            env.insert("QMT_CHECK_CACHE", "0");

        const TRun again = CheckBatch(items, dir, env, files);
        QProcessEnvironment fresh = env;
        fresh.insert("QMT_CHECK_CACHE", "0");
        const TRun plain = CheckBatch(items, dir, fresh, files);
        QCOMPARE(again.exitCode, 0);
        // A cached error is answered again as if it had just been found.
        QCOMPARE(again.out, plain.out);
        QCOMPARE(again.out.filter(": Cannot redeclare").size(), 1);
        QCOMPARE(again.out.filter("d.php:2:").size(), change == "mend" ? 0 : 1);
        const QStringList said = again.err.filter("answered from the check cache");
        QCOMPARE(said.size(), fromCache > 0 ? 1 : 0);
        if (fromCache > 0)
            QCOMPARE(said.first(), QString("qmt: %1 unchanged file(s) answered from the check "
                                           "cache").arg(fromCache));
        if (change == "off")
            return;
        // A build after the check finds every verdict in the cache.
        const TRun build = Start(Qmt, QStringList{"-v"} + items, dir, env);
        QVERIFY2(build.out.contains("qmt: 4 unchanged file(s) answered from the check cache"),
                 qPrintable(build.out.join('\n')));
    }

    // A built program holds the project's files, its include directories and the libraries
    // it uses, with the configuration's ini settings: a copy runs after all of them are gone.
    void programRunsWithoutItsProject_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("request");
        QTest::newRow("console") << int(ptConsole) << "app.exe" << false;
        QTest::newRow("desktop") << int(ptGtk) << "app.exe" << false;
        QTest::newRow("CGI request") << int(ptCGI) << "app.exe" << true;
        QTest::newRow("CGI by hand") << int(ptCGI) << "app.exe" << false;
        QTest::newRow("FastCGI request") << int(ptFastCGI) << "app.fcgi" << true;
    }

    void programRunsWithoutItsProject()
    {
        QFETCH(int, type);
        QFETCH(QString, output);
        QFETCH(bool, request);
        TTestRoot root;
        const QString libDir = root.File("lib");
        const QString libMak =
            MakeProject(libDir, "tools", ptLibrary, QString(),
                        {{"tools.php", "<?php\nfunction tool() { return 42; }\n"}});
        QCOMPARE(Start(Qmt, {"-m", libMak}, libDir).exitCode, 0);
        const QString inc = root.File("inc");
        Write(inc + "/greet.php", "<?php\nfunction greet() { return 'hello'; }\n");
        const QString dir = root.File("app");
        const QString mak = MakeProject(
            dir, "app", type, "main.php",
            {{"main.php", "<?php\nrequire 'greet.php';\nrequire 'tools.php';\n"
                          "require __DIR__ . '/sub/util.php';\n"
                          "echo implode('|', [greet(), tool(), util(), ini_get('precision'),\n"
                          "    trim(file_get_contents(__DIR__ . '/data.txt')),\n"
                          "    $_GET['id'] ?? implode(',', array_slice($argv ?? [], 1))]),\n"
                          "    \"\\n\";\n"},
             {"sub/util.php", "<?php\nfunction util() { return 'util'; }\n"},
             {"data.txt", "data\n"}},
            {inc});
        QVERIFY(!mak.isEmpty());
        const QString conf = root.File("qmt.conf");
        Write(conf, "(ini\n    (precision 9)\n)\n");
        const TRun build = Start(Qmt, {"-c", conf, "-m", mak, "-L", libDir, "-u", "tools"}, dir);
        QVERIFY2(build.exitCode == 0, qPrintable(build.err.join('\n')));
        QVERIFY(build.out.isEmpty());

        // Deployed: copied elsewhere, and the project, its include directory and the library
        // moved away or deleted.
        const QString deployed = root.File("opt/" + output);
        QDir().mkpath(root.File("opt"));
        QVERIFY(QFile::copy(dir + '/' + output, deployed));
        QVERIFY(QDir().rename(dir, root.File("app-moved")));
        QVERIFY(QDir(inc).removeRecursively());
        QVERIFY(QDir(libDir).removeRecursively());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList args;
        if (request) {
            env.insert("REQUEST_METHOD", "GET");
            env.insert("QUERY_STRING", "id=7");
        } else {
            args << (type == ptCGI ? "id=3" : "a");
        }
        const TRun run = Start(deployed, args, root.Path(), env);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err.join('\n')));
        const QString last = request ? "7" : type == ptCGI ? "3" : "a";
        QCOMPARE(run.out.value(run.out.size() - 1), "hello|42|util|9|data|" + last);
        if (request)
            QVERIFY(run.out.first().startsWith("Content-type:", Qt::CaseInsensitive));
    }

    // Deploy asks an installed program whether it can start (QMT_DRY_RUN=1): it takes its
    // usual way to PHP and checks its extensions and main file, and nothing of the project runs.
    void dryRunChecksWithoutRunningTheProject_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("said");
        QTest::newRow("console") << int(ptConsole) << "" << "app.exe" << "app starts";
        QTest::newRow("CGI") << int(ptCGI) << "" << "app.exe" << "app starts";
        QTest::newRow("FastCGI") << int(ptFastCGI) << "" << "app.fcgi" << "app starts";
        QTest::newRow("web server, no server started")
            << int(ptMicroWeb) << "" << "app.exe" << "app starts";
        QTest::newRow("an extension PHP has")
            << int(ptConsole) << "(extension \"calendar\")" << "app.exe" << "app starts";
        QTest::newRow("a zend extension by file name")
            << int(ptConsole) << "(zend_extension \"opcache.so\")" << "app.exe" << "app starts";
        QTest::newRow("an extension PHP cannot load")
            << int(ptConsole) << "(extension \"qv_missing.so\")" << "app.exe"
            << "app: the PHP extension qv_missing.so does not load";
        QTest::newRow("CGI, an extension PHP cannot load")
            << int(ptCGI) << "(extension \"qv_missing\")" << "app.exe"
            << "app: the PHP extension qv_missing does not load";
    }

    void dryRunChecksWithoutRunningTheProject()
    {
        QFETCH(int, type);
        QFETCH(QString, ini);
        QFETCH(QString, output);
        QFETCH(QString, said);
        TTestRoot root;
        const QString dir = root.File("app");
        const QString mak = MakeProject(
            dir, "app", type, "main.php",
            {{"main.php", "<?php\nfile_put_contents(getenv('QV_RAN'), 'ran');\necho 'ran';\n"}});
        QVERIFY(!mak.isEmpty());
        const QString conf = root.File("qmt.conf");
        Write(conf, ("(ini\n    " + ini + "\n)\n").toUtf8());
        const TRun build = Start(Qmt, {"-c", conf, "-m", mak}, dir);
        QVERIFY2(build.exitCode == 0, qPrintable(build.err.join('\n')));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QMT_DRY_RUN", "1");
        env.insert("QV_RAN", root.File("ran.txt"));
        const TRun run = Start(dir + '/' + output, {}, root.Path(), env);
        const bool ok = said.endsWith(" starts");
        QVERIFY2((run.exitCode == 0) == ok, qPrintable(run.err.join('\n')));
        QVERIFY2((ok ? run.out : run.err).contains(said),
                 qPrintable((run.out + run.err).join('\n')));
        QVERIFY(!QFile::exists(root.File("ran.txt")));
        QVERIFY(!run.out.contains("ran"));
    }

    void mainFileOnlyWhereTheTypeNeedsOne_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("needsMain");
        QTest::newRow("console") << int(ptConsole) << true;
        QTest::newRow("desktop") << int(ptGtk) << true;
        QTest::newRow("CGI") << int(ptCGI) << true;
        QTest::newRow("FastCGI") << int(ptFastCGI) << false;
        QTest::newRow("web server") << int(ptMicroWeb) << false;
        QTest::newRow("library") << int(ptLibrary) << false;
    }

    void mainFileOnlyWhereTheTypeNeedsOne()
    {
        QFETCH(int, type);
        QFETCH(bool, needsMain);
        TTestRoot root;
        const QString dir = root.File("w");
        TFEConfig config;
        config.phpExtensions = {"php"};
        TProjectProp p(&config);
        p.projectDirectory = dir;
        p.projectName = "site";
        p.projectType = type;
        QDir().mkpath(dir);
        Write(dir + "/page.php", "<?php echo 1;\n");
        p.AddFile(dir + "/page.php", true, false);
        p.mainFile.clear();
        p.microWebPort = FreePort();
        p.MarkOpen();
        QVERIFY(p.WriteMakeFile());
        const TRun r = Start(Qmt, {"-v", "-m", p.MakeFileName()}, dir);
        QCOMPARE(r.exitCode, needsMain ? 1 : 0);
        QCOMPARE(r.err.contains("qmt: the project has no main file"), needsMain);
        QVERIFY(Recognised(r.err).isEmpty());
        QVERIFY(!r.err.join('\n').contains("file(s) with errors"));
        if (type == ptFastCGI) {
            // Without a main file the web server's script is the one that runs.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("REQUEST_METHOD", "GET");
            env.insert("SCRIPT_FILENAME", dir + "/page.php");
            const TRun web = Start(dir + "/site.fcgi", {}, dir, env);
            QCOMPARE(web.exitCode, 0);
            QCOMPARE(web.out.value(web.out.size() - 1), QString("1"));
        } else if (type == ptMicroWeb) {
            // Without a main file the server gives the packed file the request names.
            QVERIFY(QFileInfo(dir + "/site.exe").isExecutable());
            QVERIFY(!p.microWebPort.isEmpty());
            QProcess server;
            server.setWorkingDirectory(dir);
            server.start(dir + "/site.exe", {});
            QVERIFY(server.waitForStarted(-1));
            QCOMPARE(Fetch(server, "http://127.0.0.1:" + p.microWebPort + "/page.php"),
                     QString("1"));
            server.kill();
            server.waitForFinished(-1);
        }
    }

    // Each row breaks one thing; the build must fail, say so, and remove the program an
    // earlier build left (a stale program would pass for this build's result).
    void failedBuildsSayWhyAndLeaveNoProgram_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::addColumn<int>("pattern"); // of the recognised line, -1 when none
        QTest::addColumn<int>("line");
        QTest::newRow("PHP not found") << "php" << 2 << "PHP was not found" << -1 << 0;
        QTest::newRow("makefile unreadable") << "makefile" << 2 << "cannot read the project "
                                                                    "makefile" << -1 << 0;
        QTest::newRow("configuration missing") << "conf missing" << 2
                                               << "the configuration file does not exist" << 2
                                               << 1;
        QTest::newRow("configuration a directory")
            << "conf dir" << 2 << "the configuration file is a directory" << 2 << 1;
        QTest::newRow("configuration unbalanced")
            << "conf open" << 2 << "is never closed" << 2 << 3;
        QTest::newRow("configuration closes too much")
            << "conf close" << 2 << "closes nothing" << 2 << 4;
        QTest::newRow("source named d.php is a directory")
            << "dir source" << 1 << "d.php is a directory, not a file" << -1 << 0;
    }

    void failedBuildsSayWhyAndLeaveNoProgram()
    {
        QFETCH(QString, fault);
        TTestRoot root;
        const QString dir = root.File("p");
        const QString mak = MakeProject(dir, "p", ptConsole, "main.php",
                                        {{"main.php", "<?php\necho 'ok';\n"},
                                         {"d.php", "<?php\n"}});
        QVERIFY(!mak.isEmpty());
        Write(dir + "/p.exe", OldProgram);
        QStringList args{"-v"};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString conf = root.File("qmt.conf");
        if (fault == "php") {
            env.insert("QMT_PHP", root.File("no-php"));
        } else if (fault == "makefile") {
            QVERIFY(QFile::remove(mak));
        } else if (fault == "conf dir") {
            QDir().mkpath(conf);
        } else if (fault == "conf open") {
            Write(conf, "; comment with ( a parenthesis\n(include \"/x(\")\n(ini\n    (a 1)\n"
                        "(debug-level 0)\n");
        } else if (fault == "conf close") {
            Write(conf, "(ini\n    (a \")\")\n)\n)\n");
        } else if (fault == "dir source") {
            QVERIFY(QFile::remove(dir + "/d.php"));
            QVERIFY(QDir().mkpath(dir + "/d.php"));
        }
        if (fault.startsWith("conf"))
            args << "-c" << conf;
        args << "-m" << mak;
        const TRun r = Start(Qmt, args, dir, env);
        QTEST(r.exitCode, "exitCode");
        QFETCH(QString, says);
        QVERIFY2(r.err.join('\n').contains(says), qPrintable(r.err.join('\n')));
        QVERIFY2(!QFileInfo::exists(dir + "/p.exe"), "a failed build left its program");
        const QList<TErrorLineMatch> found = Recognised(r.err);
        QFETCH(int, pattern);
        QCOMPARE(found.size(), pattern < 0 ? 0 : 1);
        if (pattern >= 0) {
            QCOMPARE(found.first().pattern, pattern);
            QCOMPARE(found.first().file, conf);
            QTEST(int(found.first().line), "line");
        }
    }

    // A balanced configuration, with parentheses inside quotes and comments, builds.
    void balancedConfigurationBuilds()
    {
        TTestRoot root;
        const QString dir = root.File("p");
        const QString mak = MakeProject(dir, "p", ptConsole, "main.php",
                                        {{"main.php", "<?php\necho ini_get('precision');\n"}});
        const QString conf = root.File("qmt.conf");
        Write(conf, "; a comment ) with ( parentheses\r\n(include \"/a)b\")\r\n(ini\r\n"
                    "    (precision 9)\r\n)\r\n(debug-level 0)\r\n");
        const TRun r = Start(Qmt, {"-v", "-c", conf, "-m", mak}, dir);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
        QCOMPARE(Start(dir + "/p.exe", {}, dir).out, QStringList{"9"});
        QString what;
        QCOMPARE(UnbalancedConfigLine("(a \"\\\\\")\")\n", &what), 0);
        QCOMPARE(UnbalancedConfigLine("(a\r(b)\r\r(c", &what), 1);
    }
};

QTEST_GUILESS_MAIN(TestQmtBuild)
#include "tst_qmtbuild.moc"
