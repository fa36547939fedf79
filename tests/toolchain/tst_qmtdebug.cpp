// qmt's debug mode: how it reads phpdbg's answers (frames, stops, messages) and the start
// file it has PHP run, checked by running that file with the PHP command line.
#include "qmtdebug.h"
#include "qmtenv.h"
#include "qmttest.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Checks qmt's debug mode in two ways: pure parsers are fed fixed phpdbg text and their results
// compared field by field, while the start-file and stream tests write a PHP program into a
// QTemporaryDir and run it, either with the PHP command line or through qmt in debug mode. Each
// _data method feeds the test of the same name, which fetches its columns by name, so column names
// and types must match between the two. Tests that need PHP, phpdbg or the pcntl extension skip
// rather than fail when these are missing.
class TstQmtDebug : public QObject {
    Q_OBJECT
private slots:
    void frames()
    {
        // Only lines that begin with "frame #" count: the "noise" line is dropped, so three frames
        // remain and index 2 is frame #3, the one in start.php.
        const QList<TPhpdbgFrame> f = ParsePhpdbgFrames(
            "frame #0: add(a=2, b=3) at /x/inc.php:4\n"
            "frame #1: require(\"/x/main.php\") at /x/main.php:5\n"
            "noise frame #2: y at /z.php:1\n"
            "frame #3: {main} at /tmp/q-1/start.php:12");
        QCOMPARE(f.size(), 3);
        // The function keeps its argument list as printed; the file and line come from what
        // follows " at ".
        QCOMPARE(f.at(0).function, QString("add(a=2, b=3)"));
        QCOMPARE(f.at(0).file, QString("/x/inc.php"));
        QCOMPARE(f.at(0).line, 4);
        QCOMPARE(f.at(2).file, QString("/tmp/q-1/start.php"));
        // phpdbg's answer when no program runs must give no frames at all, not an empty or made-up
        // one.
        QVERIFY(ParsePhpdbgFrames("[Not executing!]").isEmpty());
    }

    void codeLines_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("statements, blank and comment lines")
            << QByteArray("<?php\n$a = 1;\n\n// c\necho $a; # d\n") << QList<int>{2, 5};
        QTest::newRow("a function's head and braces")
            << QByteArray("<?php\nfunction f(int $x)\n{\n    return $x;\n}\n") << QList<int>{4};
        QTest::newRow("class members")
            << QByteArray("<?php\nclass A\n{\n    public $p = 1;\n    public function m()\n"
                          "    {\n        return 2;\n    }\n}\n")
            << QList<int>{7};
        QTest::newRow("a string over two lines")
            << QByteArray("<?php\n$s = 'a\nb';\n$t = 2;\n") << QList<int>{2, 4};
        // A multi-line array literal gives every line from 2 to 5, each element line included.
        QTest::newRow("a long array")
            << QByteArray("<?php\nreturn [\n    'a' => 1,\n    'b' => 2,\n];\n")
            << QList<int>{2, 3, 4, 5};
        QTest::newRow("attribute and enum")
            << QByteArray("<?php\n#[Attr]\nenum Suit\n{\n    case A;\n}\n$x = enum_exists('S');\n")
            << QList<int>{5, 7};
        QTest::newRow("inline HTML") << QByteArray("<p>\n<?php echo 1; ?>\n</p>\n")
                                     << QList<int>{2};
        QTest::newRow("doc comment and static")
            << QByteArray("<?php\n/**\n * x\n */\nstatic $n = 0;\n$n++;\n") << QList<int>{6};
        // The else and try lines and the empty finally block add nothing, so the list is the if on
        // 2 and the calls on 4 and 7.
        QTest::newRow("else and try") << QByteArray("<?php\nif ($a) {\n} else {\n    f();\n}\n"
                                                    "try {\n    g();\n} finally {\n}\n")
                                      << QList<int>{2, 4, 7};
    }
    // The lines a breakpoint can stop on, as PHP's own tokens tell them.
    void codeLines()
    {
        QFETCH(QByteArray, source);
        QTEST(PhpCodeLines(source), "lines");
    }

    // Each row is a raw phpdbg answer and the three flags and the messages ParsePhpdbgStop must
    // derive from it.
    void stops_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("breakpoint");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("breakpoint") << "[Breakpoint #0 at /a.php:5, hits: 1]\n>00005: x\n"
                                    << false << true << false << QStringList{};
        // The confirmation of a new breakpoint names "Breakpoint #0" too, but it has "added" and
        // no hit count, so no flag may be set.
        QTest::newRow("added is no stop") << "[Breakpoint #0 added at /a.php:5]"
                                          << false << false << false << QStringList{};
        QTest::newRow("end") << "r=5\n[Script ended normally]\n" << true << false << false
                             << QStringList{};
        QTest::newRow("sigint") << "\n[Program received signal SIGINT]\n>00004: while" << false
                                << false << true << QStringList{};
        // A hit reported "in ZEND_RETURN", like the "in ZEND_EXIT" one below, must leave
        // breakpoint false even though it carries a hit count.
        QTest::newRow("return of a step is no breakpoint")
            << "[Breakpoint #1 in ZEND_RETURN at /a.php:4, hits: 2]\n>00004: return 1;" << false
            << false << false << QStringList{};
        QTest::newRow("exit is no breakpoint")
            << "[Breakpoint #2 in ZEND_EXIT at /a.php:4, hits: 1]\n>00004: exit;" << false
            << false << false << QStringList{};
        // Each message is rewritten to "Warning: " or "Error: " plus its text: fatal errors and
        // uncaught exceptions become errors, Deprecated becomes a warning that keeps its kind, and
        // the double space after the colon shrinks to one.
        QTest::newRow("php messages")
            << "[PHP Warning:  Undefined variable $q in /a.php on line 3]\n"
               "[PHP Fatal error:  boom in /a.php on line 4]\n"
               "[Uncaught Exception in /a.php on line 2: boom]\n"
               "[PHP Deprecated:  old in /a.php on line 5]\n"
            << false << false << false
            << QStringList{"Warning: Undefined variable $q in /a.php on line 3",
                           "Error: Fatal error: boom in /a.php on line 4",
                           "Error: Uncaught Exception in /a.php on line 2: boom",
                           "Warning: Deprecated: old in /a.php on line 5"};
    }
    void stops()
    {
        QFETCH(QString, answer);
        const TPhpdbgStop s = ParsePhpdbgStop(answer);
        QTEST(s.ended, "ended");
        QTEST(s.breakpoint, "breakpoint");
        QTEST(s.interrupted, "interrupted");
        // QStringList comparison is ordered, so the messages must come out in the order they
        // appear in the answer.
        QTEST(s.messages, "messages");
    }

    void varsAsLocals()
    {
        // phpdbg's list of variables, as it gives it for a program stopped inside fgets().
        const QString answer =
            "[Variables in fgets() (10)]\nAddress            Refs    Type      Variable\n"
            "0x7ffc9ba0a080     1       array     $argv\n"
            "0x7ffc9ba0a0a0     1       int       $argc\nint (1)\n"
            "0x7fb4c9616080     1       string    $asked\nstring (6) \"it's a\"\n"
            "0x7fb4c96160a0     1       float     $f\ndouble (1.500000)\n"
            "0x7fb4c96160b0     1       bool      $b\nbool (true)\n"
            "0x7fb4c96160c0     1       null      $n\n"
            "0x7fb4c96160d0     1       object    $o\n|-----(instanceof)----> (ArrayObject)\n\n"
            "0x7fb4c96160d8     1       array     $__qmt_out\n"
            "0x7fb4c96160e0     1       number    $line\n";
        // Names and values alternate, each name with a "VAR:" prefix; strings are single-quoted
        // with the inner quote escaped, double (1.500000) becomes 1.5, an object becomes its class
        // with "{...}", and an array with no dump line shows as "array". Neither $__qmt_out nor
        // $line appears in the expected list.
        QCOMPARE(PhpdbgVarsAsLocals(answer),
                 QStringList({"VAR:$argv", "array", "VAR:$argc", "1", "VAR:$asked", "'it\\'s a'",
                              "VAR:$f", "1.5", "VAR:$b", "true", "VAR:$n", "null", "VAR:$o",
                              "ArrayObject {...}"}));
    }

    void fileLine()
    {
        QString file;
        int line = 0;
        // The line is the number after the last colon, so the colon and the space inside the path
        // stay in the file part.
        QVERIFY(SplitFileLine("/a b/c:d.php:12", &file, &line));
        QCOMPARE(file, QString("/a b/c:d.php"));
        QCOMPARE(line, 12);
        // A missing, zero or non-numeric line and an empty file part must each be refused; the
        // text itself is the failure message.
        for (const char *bad : {"/a.php", "/a.php:0", "/a.php:x", ":3", ""})
            QVERIFY2(!SplitFileLine(bad, &file, &line), bad);
    }

    // After file:line may come "hits N" and then "if" with a condition; the condition runs to the
    // end of the text, so its own "x:1" neither splits the location nor shortens it.
    void breakpointArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("condition");
        // A hits value of 0 stands for no hit count given.
        QTest::newRow("plain") << "/a b/c:d.php:12" << true << "/a b/c:d.php" << 12 << 0 << "";
        QTest::newRow("condition") << "/a.php:3 if $i == 3 && $s != 'x:1'" << true << "/a.php" << 3
                                   << 0 << "$i == 3 && $s != 'x:1'";
        QTest::newRow("hits") << "/a.php:3 hits 4" << true << "/a.php" << 3 << 4 << "";
        QTest::newRow("both") << "/a.php:3 hits 2 if $i % 2 == 0" << true << "/a.php" << 3 << 2
                              << "$i % 2 == 0";
        // Without a line number the text is refused, even with a condition.
        QTest::newRow("no line") << "/a.php if $x" << false << "" << 0 << 0 << "";
        QTest::newRow("line 0") << "/a.php:0" << false << "" << 0 << 0 << "";
    }
    void breakpointArguments()
    {
        QFETCH(QString, text);
        TBreakRequest request;
        QTEST(SplitBreakpoint(text, &request), "ok");
        // Only rows whose request got a positive line are checked further, so the fields of
        // refused texts are never compared.
        if (request.line <= 0)
            return;
        QTEST(request.file, "file");
        QTEST(request.line, "line");
        QTEST(request.hits, "hits");
        QTEST(request.condition, "condition");
    }

    void startFileRunsTheProgram()
    {
        // The start file, run by plain PHP: output through the given file, $argv as asked,
        // values shown readably, and the debugged file required.
        const QString php = FindPhpCli();
        if (php.isEmpty())
            QSKIP("no PHP command line interpreter");
        QTemporaryDir dir;
        // The name holds a space and a single quote, so the generated start file must quote that
        // path correctly to require it.
        const QString main = dir.filePath("it's main.php");
        QFile m(main);
        QVERIFY(m.open(QIODevice::WriteOnly));
        // The program calls __qmt_show and __qmt_locals without defining them, so both must come
        // from the start file; $deep nests four arrays to test where showing stops.
        m.write("<?php\n$o = new ArrayObject([1]); $deep = [[[[1]]]];\n"
                "echo json_encode($argv), \"\\n\", __qmt_show(\"a'b\\n\"), \"\\n\",\n"
                "  __qmt_show([1, 'k' => null, 'd' => $deep]), \"\\n\",\n"
                "  __qmt_locals(['x' => 1.5, '_GET' => [], '__qmt_out' => 1]);\n");
        m.close();
        const QString out = dir.filePath("out.txt");
        QFile w(dir.filePath("start.php"));
        QVERIFY(w.open(QIODevice::WriteOnly));
        // DebugWrapperSource takes the program, the output file, the arguments and two more lists,
        // left empty here; the web-request test fills them with a query and a post body.
        w.write(DebugWrapperSource(main, out, {"a b", "c"}, {}, {}).toUtf8());
        w.close();
        QProcess p;
        p.start(php, {w.fileName()});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.readAllStandardOutput(), QByteArray()); // all of it went to the file
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(o.readAll()).split('\n');
        // $argv[0] must be the program's path, not start.php, and json_encode writes each slash as
        // \/, hence the replace.
        QCOMPARE(lines.value(0), QString("[\"%1\",\"a b\",\"c\"]")
                                     .arg(QString(main).replace("/", "\\/")));
        QCOMPARE(lines.value(1), QString("'a\\'b\\n'"));
        // Arrays are shown to three levels: the top array, the value of 'd' and its first element,
        // whose own inner array becomes [...].
        QCOMPARE(lines.value(2), QString("[0 => 1, 'k' => null, 'd' => [0 => [0 => [...]]]]"));
        // Of the three names only x is listed: _GET and __qmt_out are skipped.
        QCOMPARE(lines.value(3), QString("VAR:$x"));
        QCOMPARE(lines.value(4), QString("1.5"));
        // The sixth, empty part is what follows the final line end.
        QCOMPARE(lines.size(), 6); // nothing of the skipped names
    }

    // Each row runs a program under qmt's debug mode with debugger commands on standard input; %1
    // in an answer stands for the program's full path, and a null output means standard output is
    // not compared.
    void debugStreams_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QByteArray>("output"); // standard output, prompts included
        QTest::addColumn<QStringList>("answers"); // the answer lines asked for, in order
        // Output ending without a line end must not run into the next prompt: "Hello World" stands
        // on its own line, between two prompts.
        QTest::newRow("prompt after output without a line end")
            << QByteArray("<?php\necho \"Hello\";\necho \" World\";\n")
            << QByteArray("slavemode\nrun\nquit\n")
            << QByteArray("(pdb)\nHello World\n(pdb)\n") << QStringList{"Location: #f:0"};
        // The undefined-variable warning must be found with a single "Warning: " prefix and the
        // program's path.
        QTest::newRow("one warning prefix")
            << QByteArray("<?php\n$a = $nothing;\n$b = 1;\n")
            << QByteArray("slavemode\nrun\nquit\n") << QByteArray("(pdb)\n(pdb)\n")
            << QStringList{"Warning: Undefined variable $nothing in %1 on line 2", "Location: #f:0"};
        QTest::newRow("step over a call stops once per line")
            << QByteArray("<?php\nfunction f($n)\n{\n    $m = $n * 2;\n    return $m;\n}\n"
                          "$x = f(1);\n$y = f($x);\necho $y;\n")
            << QByteArray("slavemode\nstep\nnext\nnext\nnext\nquit\n")
            << QByteArray("(pdb)\n(pdb)\n(pdb)\n(pdb)\n4\n(pdb)\n")
            << QStringList{"Location: %1:7", "Location: %1:8", "Location: %1:9",
                           "Location: #f:0"};
        // Step out: back in the caller, on its next line; from an included file's top level
        // back to the includer; at the top level the program runs on.
        QTest::newRow("step out to the caller's next line")
            << QByteArray("<?php\nfunction f($n)\n{\n    $m = $n * 2;\n    $k = $m + 1;\n"
                          "    return $k;\n}\n$x = f(1);\n$y = 2;\necho $x, $y;\n")
            << QByteArray("slavemode\nstep\nstep\nout\nout\nquit\n")
            << QByteArray("(pdb)\n(pdb)\n(pdb)\n(pdb)\n32\n(pdb)\n")
            << QStringList{"Location: %1:8", "Location: %1:4", "Location: %1:9", "Location: #f:0"};
        QTest::newRow("step out of a nested call stops at a breakpoint on the way")
            << QByteArray("<?php\nfunction g()\n{\n    return 1;\n}\nfunction f()\n{\n"
                          "    $a = 1;\n    $b = g();\n    return $a + $b;\n}\n$x = f();\n"
                          "$y = 3;\n")
            << QByteArray("slavemode\nstep\nstep\nbreak main.php:10\nout\nout\nquit\n")
            << QByteArray()
            << QStringList{"Location: %1:12", "Location: %1:8", "Location: %1:10",
                           "Location: %1:13"};
        // step reaches 7 and a breakpoint is set at 5 inside f; next over the call stops there,
        // the following next comes back to 7, the calling line, and the third moves on to 8.
        QTest::newRow("step over stops at a breakpoint inside the call")
            << QByteArray("<?php\nfunction f($n)\n{\n    $m = $n * 2;\n    return $m;\n}\n"
                          "$x = f(1);\n$y = f($x);\necho $y;\n")
            << QByteArray("slavemode\nstep\nbreak main.php:5\nnext\nnext\nnext\nquit\n")
            << QByteArray()
            << QStringList{"Location: %1:7", "Location: %1:5", "Location: %1:7", "Location: %1:8"};
        const QByteArray loop("<?php\nfor ($i = 0; $i < 5; $i++) {\n    $v = $i * 2;\n}\n"
                              "echo \"end\\n\";\n");
        // Only the pass with $i at 3 stops; evaluating $i there answers 3, and continue then runs
        // to the end.
        QTest::newRow("conditional breakpoint stops only when its condition holds")
            << loop
            << QByteArray("slavemode\nbreak main.php:3 if $i == 3\nrun\n$i\ncontinue\nquit\n")
            << QByteArray() << QStringList{"Location: %1:3", "3", "Location: #f:0"};
        // With hits 2 the first pass, $i 0, does not stop: the stops have $i at 1 and then 2.
        QTest::newRow("hit count: from the second hit on")
            << loop
            << QByteArray("slavemode\nbreak main.php:3 hits 2\nrun\n$i\ncontinue\n$i\nquit\n")
            << QByteArray() << QStringList{"Location: %1:3", "1", "Location: %1:3", "2"};
        // Only even $i (0, 2, 4) count, and hits 2 lets the first of them, 0, pass: the stops have
        // $i 2 and 4, the next continue ends the run, and after reset and run the count starts
        // afresh, stopping again at 2.
        QTest::newRow("hit count counts the hits whose condition holds")
            << loop
            << QByteArray("slavemode\nbreak main.php:3 hits 2 if $i % 2 == 0\nrun\n$i\n"
                          "continue\n$i\ncontinue\nreset\nrun\n$i\nquit\n")
            << QByteArray() << QStringList{"Location: %1:3", "2",
                                           "Location: %1:3", "4",
                                           "Location: #f:0", "Location: #f:0",
                                           "Location: %1:3", "2"};
        // step stops at 6; next over f(1) passes the breakpoint since $n is 1 there, reaching 7;
        // next over f(2) stops inside f at 4 with $n 2; the last next returns to 7.
        QTest::newRow("a step over passes a breakpoint whose condition fails")
            << QByteArray("<?php\nfunction f($n)\n{\n    return $n;\n}\n$a = f(1);\n$b = f(2);\n"
                          "$c = 3;\n")
            << QByteArray("slavemode\nbreak main.php:4 if $n == 2\nstep\nnext\nnext\n$n\nnext\n"
                          "quit\n")
            << QByteArray()
            << QStringList{"Location: %1:6", "Location: %1:7", "Location: %1:4", "2",
                           "Location: %1:7"};
        // f is called with $a = 1, so $local is 2 and the message reads "boom 1".
        const QByteArray thrower("<?php\nfunction f($n)\n{\n    $local = $n + 1;\n"
                                 "    throw new RuntimeException(\"boom $n\");\n}\n$a = 1;\n"
                                 "f($a);\necho \"after\\n\";\n");
        QTest::newRow("an uncaught exception pauses at its line, the exception in the locals")
            << thrower << QByteArray("slavemode\nrun\nlocals\ncontinue\nquit\n") << QByteArray()
            << QStringList{"Error: Uncaught RuntimeException in %1 on line 5: boom 1",
                           "Location: %1:5",
                           "VAR:(exception)",
                           "RuntimeException: boom 1",
                           "VAR:$n",
                           "1",
                           "VAR:$local",
                           "2",
                           "Location: #f:0"};
        QTest::newRow("without the break an uncaught exception ends the program")
            << thrower << QByteArray("slavemode\nexceptions off\nrun\nlocals\nquit\n")
            << QByteArray()
            << QStringList{"Break on uncaught exceptions: off",
                           "Error: Uncaught RuntimeException in %1 on line 5: boom 1",
                           "Location: #f:0"};
        // The program's standard input is its own: what the IDE sends for it, then its end;
        // never the debugger's commands.
        QTest::newRow("the program reads its own input")
            << QByteArray("<?php\necho \"waiting\\n\";\n$l = fgets(STDIN);\necho \"got $l\";\n"
                          "var_dump(fgets(STDIN));\n")
            << QByteArray("slavemode\ninput hello\nendinput\nrun\nquit\n")
            << QByteArray("(pdb)\nwaiting\ngot hello\nbool(false)\n(pdb)\n")
            << QStringList{"Location: #f:0"};
        // The child's debugger is cut off at the fork: the parent's stop and its later output
        // arrive, and the commands after it are the parent's.
        QTest::newRow("a program that forks")
            << QByteArray("<?php\necho \"before\\n\";\n$pid = pcntl_fork();\n"
                          "if ($pid === 0) { echo \"child\\n\"; exit(0); }\n"
                          "pcntl_waitpid($pid, $status);\necho \"parent after\\n\";\n$x = 1;\n"
                          "echo \"end\\n\";\n")
            << QByteArray("slavemode\nbreak main.php:7\nrun\n$pid > 0\ncontinue\nquit\n")
            << QByteArray("(pdb)\n(pdb)\nbefore\nchild\nparent after\n(pdb)\n(pdb)\nend\n(pdb)\n")
            << QStringList{"Location: %1:7", "true", "Location: #f:0"};
        // A program that ends with exit or die still runs its shutdown functions and the
        // destructors of its globals, after the message exit prints, as PHP does.
        const QByteArray ender("<?php\nclass D { function __destruct() { echo \"destructed\\n\"; } }\n"
                               "$d = new D();\n"
                               "register_shutdown_function(function ($w) { echo \"shutdown $w\\n\"; },"
                               " 'one');\n"
                               "function f()\n{\n    echo \"body\\n\";\n    EXIT;\n}\nf();\n"
                               "echo \"never\\n\";\n");
        // exit(3) ends f before "never"; the shutdown function prints before the global's
        // destructor, and standard output is compared whole.
        QTest::newRow("exit runs the shutdown functions and destructors")
            << QByteArray(ender).replace("EXIT", "exit(3)") << QByteArray("slavemode\nrun\nquit\n")
            << QByteArray("(pdb)\nbody\nshutdown one\ndestructed\n(pdb)\n")
            << QStringList{"Location: #f:0"};
        // die with a string prints it before the shutdown function and the destructor run.
        QTest::newRow("die prints its message first")
            << QByteArray(ender).replace("EXIT", "die(\"bye\\n\")")
            << QByteArray("slavemode\nrun\nquit\n")
            << QByteArray("(pdb)\nbody\nbye\nshutdown one\ndestructed\n(pdb)\n")
            << QStringList{"Location: #f:0"};
        // Trace: step to 3, next to 4 and then 10, the call; step into f at 7, next to 8 where
        // exit stands, and next from the exit runs the ending and reaches the end.
        QTest::newRow("stepping into exit")
            << QByteArray(ender).replace("EXIT", "exit")
            << QByteArray("slavemode\nstep\nnext\nnext\nstep\nnext\nnext\nquit\n")
            << QByteArray("(pdb)\n(pdb)\n(pdb)\n(pdb)\n(pdb)\nbody\n(pdb)\nshutdown one\n"
                          "destructed\n(pdb)\n")
            << QStringList{"Location: %1:3", "Location: %1:4", "Location: %1:10",
                           "Location: %1:7", "Location: %1:8", "Location: #f:0"};
        // The first shutdown function's exit keeps the second from running, so "second" is absent
        // from the exactly compared output.
        QTest::newRow("a shutdown function that exits ends the ending")
            << QByteArray("<?php\nregister_shutdown_function(function () { echo \"first\\n\"; "
                          "exit; });\nregister_shutdown_function(function () { echo \"second\\n\"; "
                          "});\nexit;\n")
            << QByteArray("slavemode\nrun\nquit\n") << QByteArray("(pdb)\nfirst\n(pdb)\n")
            << QStringList{"Location: #f:0"};
        // lineinfo answers a file's code lines in parentheses, here 2 and 4, and an empty pair for
        // a file that was never written.
        QTest::newRow("code lines of a file")
            << QByteArray("<?php\n$a = 1;\n\necho $a;\n")
            << QByteArray("slavemode\nlineinfo main.php\nlineinfo nowhere.php\nquit\n")
            << QByteArray() << QStringList{"(2 4)", "()"};
        // 400 locals of 60 characters each must all arrive: the last one, $v399, is looked for
        // with its whole value.
        QTest::newRow("large locals whole")
            << QByteArray("<?php\nfor ($i = 0; $i < 400; $i++) ${'v' . $i} = str_repeat('y', 60);"
                          "\n$end = 1;\n")
            << QByteArray("slavemode\nstep\nnext\nlocals\nquit\n") << QByteArray()
            << QStringList{"VAR:$v399", "'" + QString(60, 'y') + "'"};
    }
    void debugStreams()
    {
        QFETCH(QByteArray, program);
        QFETCH(QByteArray, commands);
        QFETCH(QStringList, answers);
        if (FindPhpDbg().isEmpty())
            QSKIP("no phpdbg");
        // A fork row needs pcntl in the PHP command line; the check runs a one-line script whose
        // exit status tells whether pcntl_fork exists.
        if (program.contains("pcntl_fork")
            && QProcess::execute(FindPhpCli(), {"-r", "exit(function_exists('pcntl_fork') ? 0 : 1);"})
                   != 0)
            QSKIP("PHP has no pcntl extension: a fork cannot be tried");
        QTemporaryDir dir;
        // canonicalFilePath resolves any links in the temporary directory's path, and this
        // resolved path is what replaces %1 in the expected answers.
        const QString main = QFileInfo(dir.path()).canonicalFilePath() + "/main.php";
        QFile m(main);
        QVERIFY(m.open(QIODevice::WriteOnly));
        m.write(program);
        m.close();
        QProcess p;
        // The working directory is the program's, so the relative "main.php" on qmt's command line
        // and in the break commands names it.
        p.setWorkingDirectory(QFileInfo(main).path());
        p.start(Qmt, {"-d", "0", "-g", "main.php"});
        QVERIFY(p.waitForStarted());
        p.write(commands);
        // Closing the write channel gives qmt end of input after the last command.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        QFETCH(QByteArray, output);
        if (!output.isNull()) // a null output is not checked
            QCOMPARE(out, output);
        // Answers are read from standard error, one per line.
        const QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n');
        qsizetype at = 0;
        // Each answer is searched from just past the previous match, so the answers must appear in
        // this order, though other lines may come between them.
        for (const QString &a : answers) {
            const QString want = a.contains("%1") ? a.arg(main) : a;
            const qsizetype found = err.indexOf(want, at);
            // On failure the message shows up to 3000 characters of what qmt wrote to standard
            // error.
            QVERIFY2(found >= 0, qPrintable(want + " in\n" + err.join('\n').left(3000)));
            at = found + 1;
        }
    }

    void startFileMakesTheWebRequest()
    {
        const QString php = FindPhpCli();
        if (php.isEmpty())
            QSKIP("no PHP command line interpreter");
        QTemporaryDir dir;
        const QString main = dir.filePath("page.php");
        QFile m(main);
        QVERIFY(m.open(QIODevice::WriteOnly));
        // The page echoes the query's id, the post's name, the count of $_REQUEST, whether $argv
        // is set, and SCRIPT_FILENAME, joined by "|".
        m.write("<?php echo $_GET['id'], '|', $_POST['name'], '|', count($_REQUEST), '|',\n"
                "  isset($argv) ? 'argv' : 'no argv', '|', $_SERVER['SCRIPT_FILENAME'];\n");
        m.close();
        const QString out = dir.filePath("out.txt");
        QFile w(dir.filePath("start.php"));
        QVERIFY(w.open(QIODevice::WriteOnly));
        // With a query and a post body given, the argument "ignored" must not reach the page: the
        // expected result has no $argv.
        w.write(DebugWrapperSource(main, out, {"ignored"}, {"id=5&x"}, {"name=Bob Smith"}).toUtf8());
        w.close();
        QProcess p;
        p.start(php, {w.fileName()});
        QVERIFY(p.waitForFinished(30000));
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        // Traced from the expected text: id is the whole "5&x", the name keeps its space,
        // $_REQUEST holds two entries, and SCRIPT_FILENAME is page.php's path, not start.php's.
        QCOMPARE(QString::fromUtf8(o.readAll()), "5&x|Bob Smith|2|no argv|" + main);
    }
};

QTEST_GUILESS_MAIN(TstQmtDebug)
#include "tst_qmtdebug.moc"
