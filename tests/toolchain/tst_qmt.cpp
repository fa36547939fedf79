// The qmt stand-in against the IDE: its command lines (joined and split as the IDE's process
// runner does), the project makefile the IDE writes, real PHP runs, and the message forms
// checked with the IDE's own recogniser.
#include "qmtargs.h"
#include "qmtcheck.h"
#include "qmtchecker.h"
#include "qmtenv.h"
#include "qmtmessages.h"
#include "qmtrun.h"
#include "qmtstream.h"
#include "qmttest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>

// Each private slot is a test that QtTest runs in declaration order. A slot ending in _data
// supplies the table rows for the slot of the same name. The early slots call qmt's parsing and
// rewriting functions in-process; the later ones start the built qmt binary, PHP and the programs
// qmt builds.
class TestQmt : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before every other slot, and a QSKIP here skips the whole suite. So a
    // machine without PHP reports skips rather than a cascade of failures.
    void initTestCase()
    {
        // The message names the expected binary path, so a wrong build directory shows at once.
        QVERIFY2(QFileInfo(Qmt).isExecutable(), qPrintable(Qmt));
        // PhpVersionHere prints PHP_VERSION through "php -r". Its output is empty when no php is
        // on the PATH or when that php fails.
        if (PhpVersionHere().isEmpty())
            QSKIP("php is not installed");
    }

    // ---- pure parts ------------------------------------------------------------------------

    void commandLines_data()
    {
        // Each row gives the text of one command line and every value ParseQmtArgs should extract
        // from it; any list column left empty expects nothing.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("makeFile");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("includes");
        QTest::addColumn<QStringList>("libs");
        QTest::addColumn<QStringList>("get");
        QTest::addColumn<QStringList>("program");
        // The quoted makefile path contains a space, so it must stay one argument after splitting.
        // The flags before -m must be accepted without warnings, which the final check of
        // commandLines requires.
        QTest::newRow("optimized build")
            << R"(-rm -v -5 -O -m "/p/my shop/shop.qvmak")" << int(TQmtMode::Build)
            << "/p/my shop/shop.qvmak" << "" << QStringList() << QStringList() << QStringList()
            << QStringList();
        // The two adjacent raw literals are joined by the compiler, so the trailing blank in the
        // first is what separates the makefile path from -I. The two -u options accumulate into
        // libs in order.
        QTest::newRow("build with dirs, libraries and resource")
            << R"(-v --resource "/p/shop.rc" -c "/q/qmt.conf" -m "/p/s.qvmak" )"
               R"(-I "/inc" -L "/lib" -u web -u db)"
            << int(TQmtMode::Build) << "/p/s.qvmak" << "" << QStringList{"/inc"}
            << QStringList{"web", "db"} << QStringList() << QStringList();
        // Double blanks between items must collapse. Everything after "--" is a program argument,
        // so "b c" arrives as one item.
        QTest::newRow("interpret with web and program arguments")
            << R"(-v -f "/site/index.php"  --GET "id=5"  --GET "q=a b"  -- a "b c")"
            << int(TQmtMode::Interpret) << "" << "/site/index.php" << QStringList()
            << QStringList() << QStringList{"id=5", "q=a b"} << QStringList{"a", "b c"};
        // The quotes around the library name are removed by the splitting, so libs holds just
        // "web".
        QTest::newRow("interpret with quoted library")
            << R"(-v -f "/x.php" -u "web")" << int(TQmtMode::Interpret) << "" << "/x.php"
            << QStringList() << QStringList{"web"} << QStringList() << QStringList();
        // Values written directly after the option letter must parse like separate ones. The row
        // also expects "-o/out" and the bare "main.php" to leave both makeFile and file empty.
        QTest::newRow("attached values") << "-I/a -Lb -uweb -o/out main.php"
                                         << int(TQmtMode::Build) << "" << "" << QStringList{"/a"}
                                         << QStringList{"web"} << QStringList() << QStringList();
        // After "--" even "-v" and "--version" are program arguments. The mode therefore stays
        // Interpret instead of becoming Version.
        QTest::newRow("program arguments that look like options")
            << R"(-f x.php -- -v --version)" << int(TQmtMode::Interpret) << "" << "x.php"
            << QStringList() << QStringList() << QStringList() << QStringList{"-v", "--version"};
        QTest::newRow("version") << "--version" << int(TQmtMode::Version) << "" << ""
                                 << QStringList() << QStringList() << QStringList()
                                 << QStringList();
        // "-d 0 -g file" selects Debug mode, and the row expects interpretFile to remain empty in
        // that mode.
        QTest::newRow("debug") << R"(-c "/q.conf" -d 0 -g "/x.php")" << int(TQmtMode::Debug) << ""
                               << "" << QStringList() << QStringList() << QStringList()
                               << QStringList();
    }

    void commandLines()
    {
        QFETCH(QString, text);
        // QProcess::splitCommand produces the argument list a process receives, so the parser is
        // tested on exactly what qmt would get.
        const TQmtArgs a = ParseQmtArgs(QProcess::splitCommand(text));
        QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
        QTEST(int(a.mode), "mode");
        QTEST(a.makeFile, "makeFile");
        QTEST(a.interpretFile, "file");
        QTEST(a.includeDirs, "includes");
        QTEST(a.libs, "libs");
        QTEST(a.getRows, "get");
        QTEST(a.programArgs, "program");
        // Every row is a valid command line, so none may produce even a warning.
        QVERIFY(a.warnings.isEmpty());
    }

    void commandLineFaults()
    {
        // "-m" at the end with no value after it must be a hard error, not a silent empty
        // makefile.
        QVERIFY(!ParseQmtArgs({"-v", "-m"}).error.isEmpty());
        // The first item holds an option and its quoted value together, as a joined item can
        // arrive. The parser must still yield the unquoted path. The unknown "-zz" becomes a
        // warning while parsing goes on, so the later -m is still read.
        const TQmtArgs a = ParseQmtArgs({"--resource \"/p/a.rc\"", "-zz", "-m", "/p/a.qvmak"});
        QCOMPARE(a.resourceFile, QString("/p/a.rc"));
        QCOMPARE(a.warnings, QStringList{"-zz"});
        QCOMPARE(a.makeFile, QString("/p/a.qvmak"));
    }

    // pattern -1: PHP's own form, unchanged and not taken for an error.
    void diagnosticLines_data()
    {
        // Pattern 1 is the runtime error form the IDE recognises, and pattern 0 is the compiler
        // form checked in compilerLinesReadBack. The file and line columns matter only for
        // recognised rows.
        QTest::addColumn<QString>("php");
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::newRow("fatal, log form")
            << "PHP Fatal error:  Allowed memory exhausted in /p/a.php on line 4" << 1
            << "/p/a.php" << 4;
        QTest::newRow("parse error, display form")
            << "Parse error: syntax error in /p/b c.php on line 12" << 1 << "/p/b c.php" << 12;
        QTest::newRow("uncaught") << "PHP Fatal error:  Uncaught Exception: no in /p/a.php:9"
                                  << 1 << "/p/a.php" << 9;
        QTest::newRow("message naming another place")
            << "PHP Fatal error:  Cannot redeclare f() (previously declared in /p/x.php:2) in "
               "/p/y.php on line 3" << 1 << "/p/y.php" << 3;
        // The text "/q/z.php:77:" inside the message must not be taken as the error's place.
        QTest::newRow("message that looks like a compiler line")
            << "PHP Fatal error:  bad value /q/z.php:77: oops -- see in /p/a.php on line 5"
            << 1 << "/p/a.php" << 5;
        QTest::newRow("message with its own on-line text")
            << "PHP Recoverable fatal error:  failed on line 8: x in /p/a.php on line 6" << 1
            << "/p/a.php" << 6;
        // Warnings, notices and deprecations keep PHP's own form, so the IDE does not list them as
        // errors.
        QTest::newRow("warning, log form")
            << "PHP Warning:  Undefined variable $x in /p/a.php on line 4" << -1 << "" << 0;
        QTest::newRow("notice, display form")
            << "Notice: Only variables should be assigned in /p/b.php on line 12" << -1 << ""
            << 0;
        QTest::newRow("deprecation") << "PHP Deprecated:  Creation of dynamic property A::$b "
                                        "is deprecated in /p/a.php on line 7" << -1 << "" << 0;
        QTest::newRow("program output") << "my own output: 5" << -1 << "" << 0;
    }

    void diagnosticLines()
    {
        QFETCH(QString, php);
        QFETCH(int, pattern);
        // Each PHP line goes through qmt's rewrite first and then through the IDE's recogniser, as
        // it would in a real run.
        const QString out = RewriteRuntimeLine(php);
        const TErrorLineMatch m = MatchErrorLine(out);
        if (pattern < 0) {
            // Lines with pattern -1 must come out byte for byte unchanged.
            QCOMPARE(out, php);
            QVERIFY(!m.matched);
            return;
        }
        QVERIFY2(m.matched, qPrintable(out));
        QCOMPARE(m.pattern, pattern);
        QTEST(m.file, "file");
        QTEST(int(m.line), "line");
    }

    void warningsThatLookLikeErrorsStayHarmless()
    {
        // Each line is a warning or notice whose message contains pieces of the error forms: a
        // compiler-style place, "Runtime error in file" and "Error: in".
        const QStringList risky{
            "PHP Warning:  bad value /q/z.php:77: oops -- see in /p/a.php on line 5",
            "Warning: Runtime error in file /q on line 3: x in /p/a.php on line 5",
            "PHP Notice:  Error: in /q line 4: z in /p/a.php on line 5"};
        for (const QString &l : risky) {
            const QString out = RewriteRuntimeLine(l);
            QVERIFY2(!MatchErrorLine(out).matched, qPrintable(out));
            // The first eight characters ("PHP Warn", "Warning:", "PHP Noti") must survive, so the
            // line still reads as the warning or notice it was.
            QVERIFY(out.startsWith(l.left(8)));
        }
    }

    // A line of any length follows one rule: fed in odd pieces and far past the held head, it
    // comes out as the same line whole would.
    void longLinesFollowTheSameRule_data()
    {
        // The head and tail surround the message body. The tail carries the place, from which the
        // expected line number is read.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("recognised"); // -1: the program's words, passed unchanged
        QTest::newRow("fatal error") << QByteArray("PHP Fatal error:  big ")
                                     << QByteArray(" end in /p/a b.php on line 77") << 1;
        QTest::newRow("uncaught") << QByteArray("PHP Fatal error:  Uncaught Exception: ")
                                  << QByteArray(" in /p/a.php:9") << 1;
        QTest::newRow("warning") << QByteArray("PHP Warning:  big ")
                                 << QByteArray(" in /p/a.php on line 3") << 0;
        QTest::newRow("program output") << QByteArray("plain ") << QByteArray(" text:12: --")
                                        << -1;
        QTest::newRow("fatal without a place")
            << QByteArray("Fatal error: ") << QByteArray(" and nothing else") << 0;
    }

    void longLinesFollowTheSameRule()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        // Key sequences of the recogniser scattered over the message, some across pieces.
        QByteArray body;
        // The body grows until it is at least three times the held head. Each chunk is 4000 to
        // 4006 x's, varying with i % 7, followed by the key sequences, so the sequences land at
        // shifting offsets.
        for (int i = 0; body.size() < 3 * TDiagnosticStream::HeadLimit; ++i)
            body += QByteArray(4000 + i % 7, 'x') + " /q/r.php:12: on line 4: Error: in -- ";
        // Each row is tried twice: once with a short message and once with one far past the held
        // head. Both must give the same result.
        for (const QByteArray &line : {head + "short" + tail, head + body + tail}) {
            QByteArray streamed;
            TDiagnosticStream stream([&](const QByteArray &b) { streamed += b; });
            // Pieces of 4093 bytes do not line up with the body's chunks, so key sequences are
            // split across Feed calls.
            for (qsizetype i = 0; i < line.size(); i += 4093)
                stream.Feed(line.mid(i, 4093));
            // The line ends in "\r\n". The expected output ends it with "\n" alone, so the
            // carriage return must be dropped. Finish flushes whatever the stream still holds.
            stream.Feed("\r\nnext line\n");
            stream.Finish();
            // Streaming must give exactly what RewriteLine gives for the whole line at once,
            // whatever its length.
            QCOMPARE(streamed, TDiagnosticStream::RewriteLine(line) + "\nnext line\n");
            const QString first = QString::fromUtf8(streamed.left(streamed.indexOf('\n')));
            const TErrorLineMatch m = MatchErrorLine(first);
            QFETCH(int, recognised);
            if (recognised < 0) {
                // Program output must pass through untouched, even with ":12:" and "--" in it.
                QCOMPARE(streamed, line + "\nnext line\n");
                continue;
            }
            // A value of 0 means the line must not match: a warning, or a fatal error with no
            // place.
            QCOMPARE(m.matched, recognised == 1);
            if (m.matched)
                QVERIFY2(m.file.startsWith("/p/a") && m.line == tail.split(' ').last()
                             .split(':').last().toInt(), qPrintable(m.file));
        }
    }

    void compilerLinesReadBack_data()
    {
        // The messages contain text that resembles the recogniser's own separators, plus an empty
        // message.
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "syntax error, unexpected token \";\"";
        QTest::newRow("colon digits") << "unexpected ':12:' here";
        QTest::newRow("dashes") << "unexpected '--' -- twice";
        QTest::newRow("empty") << "";
    }

    void compilerLinesReadBack()
    {
        QFETCH(QString, message);
        // The path contains a space and the line is 42. Both must be read back intact, in the
        // compiler form, pattern 0.
        const TErrorLineMatch m = MatchErrorLine(CompilerErrorLine("/p/a b/x.php", 42, message));
        QVERIFY(m.matched);
        QCOMPARE(m.pattern, 0);
        QCOMPARE(m.file, QString("/p/a b/x.php"));
        QCOMPARE(m.line, 42);
    }

    void harmlessLinesStayHarmless()
    {
        // Each line on its own would be taken as an error by the IDE, which the first check in the
        // loop confirms.
        const QStringList risky{"Checking /p/x:3: y --", "Runtime error in file /a on line 3: q",
                                "Error: in /a line 4: z", "a:1:b:2: c -- d"};
        for (const QString &l : risky) {
            QVERIFY(MatchErrorLine(l).matched);
            // HarmlessLine must change such a line just enough that the recogniser no longer
            // matches it.
            QVERIFY2(!MatchErrorLine(HarmlessLine(l)).matched, qPrintable(HarmlessLine(l)));
        }
        // A line with nothing error-like must pass through HarmlessLine unchanged.
        QCOMPARE(HarmlessLine("Checking main.php"), QString("Checking main.php"));
        QCOMPARE(RewriteRuntimeLine("my own output: 5"), QString("my own output: 5"));
    }

    void formEncoding()
    {
        // The empty row is dropped, a space becomes %20 and a '&' inside a value becomes %26.
        // "arr[]" is kept as it is, and the bare "flag" keeps no '='. Only the first '=' splits
        // key from value, so the later one in "e=x=y" becomes %3D.
        QCOMPARE(FormEncode({"id=5", "", "q=a b&c", "arr[]=1", "flag", "e=x=y"}),
                 QByteArray("id=5&q=a%20b%26c&arr[]=1&flag&e=x%3Dy"));
    }

    // ---- real runs -------------------------------------------------------------------------

    void version()
    {
        // Running from the temporary directory makes sure the version output needs no project or
        // configuration there.
        const TRun r = Start(Qmt, {"--version"}, QDir::tempPath());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 1);
        QVERIFY(r.out.first().startsWith("qmt "));
        // The version line must name the PHP that is on this machine's PATH.
        QVERIFY2(r.out.first().contains("PHP " + PhpVersionHere()), qPrintable(r.out.first()));
        QVERIFY(r.err.isEmpty());
        // A second run must print the identical line.
        QCOMPARE(Start(Qmt, {"--version"}, QDir::tempPath()).out, r.out);
    }

    void consoleProjectBuildsAndRuns()
    {
        TTestRoot root;
        // Both the project directory and the include directory contain a space, so every path on
        // the command lines must survive quoting.
        const QString dir = root.File("my shop");
        const QString inc = root.File("shared inc");
        Write(inc + "/greet.php", "<?php\nfunction greet($n) { return \"hello $n\"; }\n");
        // notes.html contains invalid PHP inside HTML markup, and the build must still succeed
        // with no recognised error.
        const QString mak = MakeProject(
            dir, "shop", ptConsole, "main.php",
            {{"main.php", "<?php\nrequire 'greet.php';\nrequire 'lib/util.php';\n"
                          "echo greet(implode('|', array_slice($argv, 1))), \"\\n\";\n"},
             {"lib/util.php", "<?php\nfunction util() {}\n"},
             {"notes.html", "<p>not php: <?php $x = ; ?></p>"}},
            {inc});
        QVERIFY(!mak.isEmpty());
        // Quoted is needed because ThroughRunner joins the items with blanks as the IDE does, and
        // these paths contain spaces.
        const TRun build = ThroughRunner({"-v", "-m", Quoted(mak), "-I", Quoted(inc)}, dir);
        QVERIFY2(Recognised(build.err).isEmpty(), qPrintable(build.err.join('\n')));
        // The built program is named after the project, with ".exe", inside the project directory.
        const QString exe = dir + "/shop.exe";
        QVERIFY2(QFileInfo(exe).isExecutable(), qPrintable(build.err.join('\n')));
        // The progress line names the file relative to the project directory, not by its absolute
        // path.
        QVERIFY(build.out.contains("Checking lib/util.php"));

        // It runs from the scratch root rather than the project directory, so the built program
        // must find greet.php and lib/util.php without relying on the working directory. "b c" and
        // "-x" must arrive unchanged, giving "hello a|b c|-x".
        const TRun run = Start(exe, {"a", "b c", "-x"}, root.Path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringList{"hello a|b c|-x"});
    }

    void syntaxErrorIsReportedOnce_data()
    {
        QTest::addColumn<QString>("badFile");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("line");
        // Each row gives the file holding the fault, its text and the line the single reported
        // error must name. The last row is a redeclaration rather than a syntax error.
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
        // A stale output from an earlier build is planted. The last check of the test requires the
        // failed build to remove it.
        Write(dir + "/p.exe", "#!/bin/sh\n# qmt-output: p, from an earlier build\n");

        // Start passes the arguments straight to the process, so the makefile path needs no
        // quoting here.
        const TRun r = Start(Qmt, {"-v", "-m", mak}, dir);
        QVERIFY(r.exitCode != 0);
        const QList<TErrorLineMatch> found = Recognised(r.err);
        // Exactly one recognised error is required, so the same fault must not be reported once
        // per checking pass.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().pattern, 0);
        QCOMPARE(found.first().file, dir + '/' + badFile);
        QTEST(int(found.first().line), "line");
        // Errors belong on standard error only. Nothing on standard output may look like one to
        // the IDE.
        QVERIFY(Recognised(r.out).isEmpty());
        QVERIFY2(!QFileInfo::exists(dir + "/p.exe"), "a failed build left an output behind");
    }

    // ---- the checker mode --------------------------------------------------------------------

    void checkerRequestLines()
    {
        TCheckerRequest r;
        // A header built for generation 7, length 12 and a file name containing spaces must parse
        // back into the same three values. chopped(1) removes the header's final character before
        // parsing.
        QVERIFY(ParseCheckerRequest(CheckerRequestHeader(7, 12, "/a dir/b c.php").chopped(1), r));
        QCOMPARE(r.generation, 7);
        QCOMPARE(r.length, 12);
        QCOMPARE(r.file, QString("/a dir/b c.php"));
        // These reject, in turn: a length that is not a number, a negative length, a missing file
        // name and a line that is not a check request.
        QVERIFY(!ParseCheckerRequest("check 7 x /a.php", r));
        QVERIFY(!ParseCheckerRequest("check 7 -1 /a.php", r));
        QVERIFY(!ParseCheckerRequest("check 7 3", r));
        QVERIFY(!ParseCheckerRequest("quit", r));
    }

    void checkerAnswersAsLint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("line"); // 0: no error
        QTest::newRow("syntax error") << "a.php" << QByteArray("<?php\necho 1;\n$x = ;\n") << 3;
        QTest::newRow("array access arrow")
            << "a.php" << QByteArray("<?php\n$a = [\n  $k->\n];\n") << 4;
        QTest::newRow("redeclared function")
            << "sub dir/f.php" << QByteArray("<?php\nfunction f() {}\n\nfunction f() {}\n") << 4;
        QTest::newRow("redeclared method")
            << "m.php" << QByteArray("<?php\nclass C {\n function m() {}\n function m() {}\n}\n")
            << 4;
        QTest::newRow("abstract method with body")
            << "b.php"
            << QByteArray("<?php\nabstract class A {\n  abstract function f() { return 1; }\n}\n")
            << 3;
        QTest::newRow("break outside loop") << "c.php" << QByteArray("<?php\n\nbreak;\n") << 3;
        QTest::newRow("duplicate parameter")
            << "d.php" << QByteArray("<?php\nfunction g($a, $a) {}\n") << 2;
        // The error lies inside a class that extends another class declared in the same text.
        QTest::newRow("class extending another")
            << "e.php"
            << QByteArray("<?php\nclass P {}\nclass Q extends P {\n function f($x, $x) {}\n}\n")
            << 4;
        QTest::newRow("clean") << "ok.php" << QByteArray("<?php\nfunction h() { return 1; }\n")
                               << 0;
        // Extending a built-in class must not be reported as an error.
        QTest::newRow("clean, extending") << "ok2.php"
                                          << QByteArray("<?php\nclass R extends Exception {}\n")
                                          << 0;
    }

    // The checker judges the text it is sent, not the file on disk, under the file's real
    // name; its lines equal "php -l"'s for the same text at that path, also when asked again.
    void checkerAnswersAsLint()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, source);
        QFETCH(int, line);
        TTestRoot root;
        const QString file = root.File("p/" + name);
        Write(file, source);
        // The expected answer is what "php -l" prints for this text at this path, and the row's
        // own expectation is checked against it first.
        const TCheckResult lint = CheckFile(FindPhpCli(), file);
        QCOMPARE(lint.errors.isEmpty(), line == 0);
        // The file on disk is overwritten, so an answer that matches the lint can only come from
        // the text sent over the pipe.
        Write(file, "<?php\n// saved text differs\n");

        QProcess checker;
        checker.start(Qmt, {"--checker", "-5", "-I", root.File("inc")});
        QVERIFY(checker.waitForStarted(-1));
        // The same request is sent twice with different generations. The answer must echo each
        // generation and repeat the same lines.
        for (qint64 gen : {1, 2}) {
            // The header states the body's exact byte count, and the body follows it directly.
            checker.write(CheckerRequestHeader(gen, source.size(), file) + source);
            QStringList answer;
            qint64 answered = -1;
            QVERIFY(ReadCheckerAnswer(checker, answered, answer));
            QCOMPARE(answered, gen);
            QCOMPARE(answer, lint.errors);
            if (line) {
                const QList<TErrorLineMatch> found = Recognised(answer);
                QCOMPARE(found.size(), 1);
                QCOMPARE(found.first().file, file);
                QCOMPARE(int(found.first().line), line);
            }
        }
        // "quit" must end the checker normally with exit code 0.
        checker.write("quit\n");
        QVERIFY(checker.waitForFinished(-1));
        QCOMPARE(checker.exitCode(), 0);
    }

    void missingMakefileIsNoSuccess()
    {
        TTestRoot root;
        // The makefile does not exist.
        const TRun r = Start(Qmt, {"-v", "-m", root.File("none.qvmak")}, root.Path());
        // Exit code 2 must be returned, and a message printed, but not in a form the IDE would
        // list as an error in some file.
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
        // The last item starts with a blank and carries "--", a quoted pair of words and "-3".
        // After the IDE's joining and qmt's splitting these must become three program arguments.
        const TRun r = ThroughRunner(
            {"-v", "-f", Quoted(root.File("site/a.php")), " -- one \"two words\" -3"},
            root.File("site"));
        // The last output line is getcwd(), which must be the directory the IDE ran qmt in.
        QCOMPARE(r.out, (QStringList{"[one]", "[two words]", "[-3]", root.File("site")}));
        QVERIFY(Recognised(r.err).isEmpty());
    }

    void interpretWithWebArguments()
    {
        TTestRoot root;
        Write(root.File("w/index.php"),
              "<?php\necho json_encode(['get' => $_GET, 'post' => $_POST,"
              " 'method' => $_SERVER['REQUEST_METHOD']]), \"\\n\";\n");
        // Giving any POST row makes the request method POST. "q=a b&c" must reach $_GET as one
        // value, and "tags[]=x" must become an array in $_POST.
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

        // With only GET rows, the method is GET.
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
        // Run directly, without the IDE's runner, so the exit code and both output streams are
        // seen raw.
        const TRun r = Start(Qmt, {"-v", "-f", file}, root.File("r"));
        QCOMPARE(r.exitCode, 255); // PHP's own code for a fatal error
        // Output written before the exception still reaches standard output.
        QCOMPARE(r.out, QStringList{"before"});
        // The warning keeps PHP's own form; only the uncaught exception is an error.
        QVERIFY(r.err.contains("PHP Warning:  Undefined variable $nothing in " + file
                               + " on line 3"));
        const QList<TErrorLineMatch> found = Recognised(r.err);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].pattern, 1);
        QCOMPARE(found[0].file, file);
        QCOMPARE(found[0].line, 5);
        QVERIFY(found[0].message.contains("stop"));
        QVERIFY(r.err.contains("own text"));
    }

    // 50 MB of standard error without a line feed streams through qmt; a 3 MB fatal error
    // still comes out in the runtime error form at its place.
    void longStandardErrorStreams()
    {
        TTestRoot root;
        const QString file = root.File("s/long.php");
        Write(file, "<?php\nfor ($i = 0; $i < 50; ++$i) fwrite(STDERR, str_repeat('x', 1 << 20));\n"
                    "fwrite(STDERR, \"\\n\");\n"
                    "trigger_error(str_repeat('y', 3 << 20), E_USER_ERROR);\n");
        const TRun r = Start(Qmt, {"-f", file}, root.File("s"));
        QCOMPARE(r.exitCode, 255);
        QCOMPARE(r.err.size(), 2);
        // 50 << 20 is 52,428,800 characters, which must arrive as one line with none lost.
        QCOMPARE(r.err[0].size(), 50 << 20);
        QCOMPARE(r.err[0].count('x'), 50 << 20);
        const QString prefix = "Runtime error in file " + file + " on line 4: ";
        QVERIFY(r.err[1].startsWith(prefix));
        // The scratch directory's random name may hold a 'y' of its own.
        QCOMPARE(r.err[1].mid(prefix.size()).count('y'), 3 << 20);
        // qmt and PHP are the children this suite waited for; none held the line whole
        // several times over.
        rusage usage{};
        // For RUSAGE_CHILDREN, ru_maxrss is the peak resident size, in kilobytes on Linux, of the
        // largest child waited for so far. That includes children from earlier tests in this run.
        QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
#ifdef __SANITIZE_ADDRESS__
        const long limitKb = 240 * 1024; // the sanitizer's shadow memory and redzones
#else
        // 120 * 1024 is 122,880 KB, about 2.3 times the 50 MiB line. A child that kept several
        // copies of it would exceed this.
        const long limitKb = 120 * 1024;
#endif
        QVERIFY2(usage.ru_maxrss < limitKb, qPrintable(QString::number(usage.ru_maxrss)));
    }

    void builtProgramReportsRuntimeErrors()
    {
        TTestRoot root;
        const QString dir = root.File("c");
        // intdiv(7, 0) throws only when the program runs, so the build itself must succeed.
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
        // A library project has no main file.
        const QString mak = MakeProject(libDir, "mylib", ptLibrary, QString(),
                                        {{"tools.php", "<?php\nfunction tool() { return 42; }\n"}});
        const TRun build = Start(Qmt, {"-v", "-m", mak}, libDir);
        QCOMPARE(build.exitCode, 0);
        // A successful library build must leave all six outputs in the project directory and no
        // executable.
        for (const char *f : {"libmylib_u.dll", "libmylib_s.dll", "libmylib_u.a", "libmylib_s.a",
                              "mylib.heap", "mylib.sch"})
            QVERIFY2(QFileInfo::exists(libDir + '/' + f), f);
        QVERIFY(!QFileInfo::exists(libDir + "/mylib.exe"));
        // The IDE offers the library by its .heap file.
        QStringList names;
        // ListLibraries must find the library in its directory and offer it by name.
        ListLibraries({libDir}, root.Path(), names, {});
        QCOMPARE(names, QStringList{"mylib"});

        Write(root.File("app/use.php"), "<?php\nrequire 'tools.php';\necho tool(), \"\\n\";\n");
        // require 'tools.php' must resolve through the library given by -L and -u, since app holds
        // no such file.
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
        // With REQUEST_METHOD and QUERY_STRING set, the program acts as a CGI: a Content-type
        // header first and the page on the last line.
        const TRun web = Start(dir + "/site.exe", {}, dir, env);
        QCOMPARE(web.exitCode, 0);
        QVERIFY(web.out.first().startsWith("Content-type:", Qt::CaseInsensitive));
        QCOMPARE(web.out.last(), QString("id=9"));
        // Run by hand, program arguments are the query.
        const TRun local = Start(dir + "/site.exe", {"id=3"}, dir);
        // The whole output is compared, so a run by hand must print the page without any CGI
        // headers.
        QCOMPARE(local.out, QStringList{"id=3"});

        // A FastCGI project must build an executable with the .fcgi suffix instead of .exe.
        const QString fcgi = MakeProject(root.File("f"), "fast", ptFastCGI, "index.php",
                                         {{"index.php", "<?php echo 1;"}});
        QCOMPARE(Start(Qmt, {"-m", fcgi}, root.File("f")).exitCode, 0);
        QVERIFY(QFileInfo(root.File("f/fast.fcgi")).isExecutable());
    }
};

// The suite needs no GUI. The moc include is needed because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TestQmt)
#include "tst_qmt.moc"
