// The process runner against a real scripted child: line splitting, stream separation,
// progress notifications, abort, and the failures a misconfigured tool path produces.
#include "common/mainnotify.h"
#include "driver/processrunner.h"
#include "recordingdispatch.h"
#include "scripteddialogs.h"
#include "testroot.h"

#include <QtTest>

#include <ctime>
#include <sys/types.h>

namespace {

// The outcome of one RunProcess call: its return value, the lines each sink received, and the
// lines handed to the per-line callbacks. Comparing the sinks with the callbacks shows which
// pieces raised an event.
struct TRun {
    int result = 0;
    TStringListSink out;
    TStringListSink err;
    QStringList outEvents;
    QStringList errEvents;
};

class TestRunner : public QObject {
    Q_OBJECT
public:
    TTestRoot root;

    // Runs the fake tool with a script; the rest of the arguments go to RunProcess.
    void Run(TRun &r, const QString &script, const QStringList &args = {},
             bool progress = false, const QString &exe = QStringLiteral(QV_FAKE_TOOL))
    {
        // The fake tool finds its script and its record file through these variables. They are
        // unset after the call, so tests that start other executables do not inherit them.
        const QString scriptFile = root.File("script.txt");
        WriteAll(scriptFile, script.toUtf8());
        qputenv("QV_FAKE_SCRIPT", scriptFile.toLocal8Bit());
        qputenv("QV_FAKE_RECORD", root.File("record.txt").toLocal8Bit());
        // The callbacks capture r by reference. RunProcess returns only when the run is over, so r
        // outlives every callback.
        r.result = RunProcess(
            args, exe, &r.out, &r.err, QString(), progress,
            [&](const QString &l) { r.outEvents << l; },
            [&](const QString &l) { r.errEvents << l; });
        qunsetenv("QV_FAKE_SCRIPT");
        qunsetenv("QV_FAKE_RECORD");
    }
    QStringList Recorded() const
    {
        // The record file ends with a newline, so split leaves an empty last element, which
        // removeLast drops.
        QStringList lines = QString::fromLocal8Bit(ReadAll(root.File("record.txt"))).split('\n');
        lines.removeLast();
        return lines;
    }

private slots:
    // Inside a script, escapes such as \\r\\n are literal backslash text that the fake tool's out
    // command turns into bytes. A real newline separates one script command from the next.
    void lineSplitting_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("events");
        // The unterminated "b" still reaches the sink but raises no event; only the terminated "a"
        // does.
        QTest::newRow("CR LF then carry") << "out a\\r\\nb" << QStringList{"a", "b"}
                                          << QStringList{"a"};
        QTest::newRow("LF only") << "out a\\nb\\n" << QStringList{"a", "b"}
                                 << QStringList{"a", "b"};
        // A CR that is not followed by LF is removed instead of ending a line, so "a\rb" becomes
        // "ab".
        QTest::newRow("lone CR dropped") << "out a\\rb\\n" << QStringList{"ab"}
                                         << QStringList{"ab"};
        QTest::newRow("empty lines kept") << "out \\n\\nx\\n" << QStringList{"", "", "x"}
                                          << QStringList{"", "", "x"};
        // The sleep between the two halves makes them arrive in separate reads. The splitter must
        // carry the 1500 x's and join them with the 1500 y's into one 3000-character line.
        QTest::newRow("line across reads")
            << "out " + QString(1500, 'x') + "\nsleep 100\nout " + QString(1500, 'y') + "\\n"
            << QStringList{QString(1500, 'x') + QString(1500, 'y')}
            << QStringList{QString(1500, 'x') + QString(1500, 'y')};
        // With no terminator anywhere, the 2000 z's come out as one line in the sink and raise no
        // event at all.
        QTest::newRow("never ends a line") << "repeat 2000 out z" << QStringList{QString(2000, 'z')}
                                           << QStringList{};
        // NUL and invalid UTF-8 bytes each become U+FFFD. The lines around them are still split
        // and decoded normally.
        QTest::newRow("NUL byte") << "out a\\0b\\nc\\n"
                                  << QStringList{QString("a") + QChar(0xFFFD) + "b", "c"}
                                  << QStringList{QString("a") + QChar(0xFFFD) + "b", "c"};
        QTest::newRow("invalid UTF-8 between good lines")
            << "out before\\n\\xff\\xfe ok\\nafter\\n"
            << QStringList{"before", QString(QChar(0xFFFD)) + QChar(0xFFFD) + " ok", "after"}
            << QStringList{"before", QString(QChar(0xFFFD)) + QChar(0xFFFD) + " ok", "after"};
        QTest::newRow("utf-8 text") << QString::fromUtf8("outln \xc3\xa9t\xc3\xa9")
                                    << QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9")}
                                    << QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9")};
    }
    void lineSplitting()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, events);
        TRun r;
        Run(r, script);
        // Every script here runs to its end, and RunProcess returns 1 for each of them.
        QCOMPARE(r.result, 1);
        QCOMPARE(r.out.lines, lines);
        QCOMPARE(r.outEvents, events); // the last unterminated piece raises no event
        // The single stderr line is the echoed command line.
        QCOMPARE(r.err.lines.size(), 1);
    }

    void streamsStayApartAndEchoComesFirst()
    {
        TRun r;
        Run(r, "outln o1\nerrln e1\noutln o2\nerrln e2\n", {"-v", "-x"});
        QCOMPARE(r.out.lines, (QStringList{"o1", "o2"}));
        // The command echo, the executable and its arguments joined by blanks, comes first on
        // stderr. errEvents lacks it, so the echo goes to the sink only and never to the callback.
        QCOMPARE(r.err.lines,
                 (QStringList{QStringLiteral(QV_FAKE_TOOL) + " -v -x", "e1", "e2"}));
        QCOMPARE(r.errEvents, (QStringList{"e1", "e2"}));
    }

    void nothingPrinted()
    {
        TRun r;
        // The sinks are appended to, not cleared, so a line stored before the run survives it.
        r.out.lines << "kept";
        Run(r, "");
        QCOMPARE(r.out.lines, QStringList{"kept"});
        // With no arguments, the echo is the executable followed by a single blank.
        QCOMPARE(r.err.lines, QStringList{QStringLiteral(QV_FAKE_TOOL) + " "});
    }

    void argumentsSplitWithQuotes()
    {
        TRun r;
        // Double quotes group a blank into one argument and are stripped. A backslash inside them
        // is kept as it is.
        const QStringList args{"-m", "\"/p q/x.qvmak\"", "-u", "lib", "\"a\\b\""};
        Run(r, "", args);
        QStringList rec = Recorded();
        // The fake tool records its working directory first, which is the test's own current
        // directory.
        QCOMPARE(rec.takeFirst(), QDir::currentPath());
        QCOMPARE(rec, (QStringList{"-m", "/p q/x.qvmak", "-u", "lib", "a\\b"}));
    }

    void executableWithBlanks()
    {
        QDir(root.Path()).mkpath("tool dir");
        const QString exe = root.File("tool dir/fake tool");
        QVERIFY(QFile::copy(QStringLiteral(QV_FAKE_TOOL), exe));
        QVERIFY(QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner));
        TRun r;
        Run(r, "outln ran", {"-v"}, false, exe);
        QCOMPARE(r.out.lines, QStringList{"ran"});
        // The echo shows the path with its blanks and without quotes.
        QCOMPARE(r.err.lines.first(), exe + " -v");
    }

    void megabytesOfOutput()
    {
        TRun r;
        Run(r, "fill 4000010 out 0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQ\n"
               "fill 1000000 err e\n");
        const QString line("0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQ");
        // Each 63-character line plus its newline takes 64 bytes. 4000000 bytes make 62500 whole
        // lines, and the remaining 10 bytes make a 62501st, partial piece.
        QCOMPARE(r.out.lines.size(), 4000000 / 64 + 1); // 10 bytes make a last, partial piece
        QCOMPARE(r.out.lines.first(), line);
        QVERIFY(line.startsWith(r.out.lines.last()));
        // Each "e" plus its newline takes 2 bytes, so 1000000 bytes give 500000 lines, plus the
        // echo.
        QCOMPARE(r.err.lines.size(), 1 + 500000);
    }

    void progressNotifications()
    {
        TRecordingDispatch dispatch;
        TRun r;
        // Without a title, the start text is "Running " followed by the tool's name.
        Run(r, "outln x\nsleep 300\n", {}, true);
        QVERIFY(dispatch.texts.size() >= 3);
        QCOMPARE(dispatch.texts.first().Msg, WM_PROGRESSSTART);
        QCOMPARE(dispatch.texts.first().Text, QStringLiteral("Running qvfake"));
        QCOMPARE(dispatch.texts.last().Msg, WM_PROGRESSSTOP);
        // One step per 50 ms pass while the child sleeps.
        QVERIFY2(dispatch.CountOf(WM_PROGRESSSTEP) >= 4,
                 qPrintable(QString::number(dispatch.CountOf(WM_PROGRESSSTEP))));
        // Once RunProcess returns, no process is registered as running any more.
        QVERIFY(RunningProcess() == nullptr);
    }

    void titleReplacesRunningText()
    {
        TRecordingDispatch dispatch;
        TStringListSink out, err;
        RunProcess({}, QStringLiteral(QV_FAKE_TOOL), &out, &err, "Creating Development Build",
                   true);
        QCOMPARE(dispatch.texts.first().Text, QStringLiteral("Creating Development Build"));
    }

    void withoutProgressNothingIsSent()
    {
        TRecordingDispatch dispatch;
        TRun r;
        Run(r, "outln x\nsleep 120\n", {}, false);
        // With progress off, the dispatcher receives nothing at all, not even start and stop,
        // while output is still captured.
        QCOMPARE(dispatch.texts.size(), 0);
        QCOMPARE(r.out.lines, QStringList{"x"});
    }

    void abortKeepsLinesAndStops()
    {
        TRecordingDispatch dispatch;
        // The timer can fire only because RunProcess processes events while it waits for the
        // child.
        QTimer::singleShot(300, [] {
            QVERIFY(RunningProcess() != nullptr);
            AbortRunningProcess();
        });
        QElapsedTimer clock;
        clock.start();
        TRun r;
        // "sleep -1" never ends on its own, so only the abort can stop the run; the 10 s bound
        // checks that it did.
        Run(r, "outln before\nerrln warn\nsleep -1\n", {}, true);
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(r.result, 1);
        QCOMPARE(r.out.lines, QStringList{"before"});
        // Lines read before the abort are kept, and a progress stop is still the last message
        // sent.
        QCOMPARE(r.err.lines.last(), QStringLiteral("warn"));
        QCOMPARE(dispatch.texts.last().Msg, WM_PROGRESSSTOP);
        QVERIFY(RunningProcess() == nullptr);
        // With nothing running, a second abort does nothing.
        AbortRunningProcess(); // nothing running: nothing happens
    }

    // A tool's own children (a PHP interpreter under the compiler) end with it on abort.
    void abortEndsTheChildsOwnChildren()
    {
        const QString pidFile = root.File("grandchild.pid");
        QTimer::singleShot(300, [] { AbortRunningProcess(); });
        TStringListSink out, err;
        // The outer double quotes keep the whole shell command as one -c argument through the
        // runner's quote splitting. The shell writes the background sleep's pid to pidFile and
        // then waits for it.
        const QString script = "\"sleep 120 & echo $! >'" + pidFile + "'; wait\"";
        QCOMPARE(RunProcess({"-c", script}, "/bin/sh", &out, &err, QString(), true), 1);
        QVERIFY(LastRunOutcome().aborted);
        // Ended by a signal: no exit code of its own, whatever the signal's number.
        QVERIFY(!LastRunOutcome().normalExit);
        // Besides the return value of 1, LastRunOutcome reports the run as aborted, not a normal
        // exit, with exit code -1.
        QCOMPARE(LastRunOutcome().exitCode, -1);
        const pid_t grandchild = pid_t(ReadAll(pidFile).trimmed().toLongLong());
        QVERIFY(grandchild > 0);
        // Gone, or a zombie waiting for init to collect it: never still sleeping.
        const auto alive = [grandchild] {
            QFile stat(QString("/proc/%1/stat").arg(grandchild));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = stat.readAll();
            // The state letter follows the last ')' and one blank, because the command name in
            // parentheses may itself contain blanks or parentheses. An unreadable stat file means
            // the process is gone.
            return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
        };
        // The grandchild is polled for up to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(), 5000);
    }

    // Once the application has been asked to quit, a local event loop returns at once; the
    // runner must still wait without spinning, and a tool that never ends is stopped.
    void noSpinOnceQuitWasRequested()
    {
        TRecordingDispatch dispatch;
        // The quit request is made before the run, so every local event loop inside RunProcess
        // returns at once.
        QCoreApplication::exit(0);
        const std::clock_t cpuBefore = std::clock();
        QElapsedTimer clock;
        clock.start();
        TRun r;
        Run(r, "outln before\nsleep -1\n", {}, true);
        // std::clock measures this process's CPU time. Under a second over a wait of several
        // seconds shows that the runner slept instead of looping.
        const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        const qint64 wall = clock.elapsed();
        // A completed exec() clears the quit request for the tests that follow.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY2(wall < 10000, qPrintable(QString::number(wall)));
        QVERIFY2(cpuSeconds < 1.0, qPrintable(QString::number(cpuSeconds)));
        QCOMPARE(r.result, 1);
        QCOMPARE(dispatch.texts.last().Msg, WM_PROGRESSSTOP);
        QVERIFY(RunningProcess() == nullptr);
    }

    void missingBinaries_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("message");
        QTest::newRow("not set") << "" << "binary is not set";
        QTest::newRow("missing") << "/nonexistent/qmt" << "binary is invalid: /nonexistent/qmt";
        QTest::newRow("a directory") << "/tmp" << "binary is invalid: /tmp";
    }
    void missingBinaries()
    {
        QFETCH(QString, exe);
        QFETCH(QString, message);
        TScriptedDialogs dialogs;
        TRecordingDispatch dispatch;
        TStringListSink out, err;
        // A path that is empty, missing or a directory is rejected before anything starts:
        // RunProcess returns -1, shows one error dialog, echoes nothing and sends no progress
        // messages.
        QCOMPARE(RunProcess({"-v"}, exe, &out, &err, QString(), true), -1);
        QCOMPARE(dialogs.Texts(), QStringList{message});
        QCOMPARE(dialogs.Log().first().kind, TMsgKind::Error);
        QVERIFY(err.lines.isEmpty());
        QCOMPARE(dispatch.texts.size(), 0);
    }

    void childThatCannotStart()
    {
        const QString exe = root.File("not-executable");
        WriteAll(exe, "#!/bin/sh\necho hi\n");
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner);
        TRecordingDispatch dispatch;
        TStringListSink out, err;
        // A file without execute permission passes the path checks but fails to start. The result
        // is 1, not -1: the echo is written, and exactly one start and one stop are sent.
        QCOMPARE(RunProcess({"-v"}, exe, &out, &err, QString(), true), 1);
        QVERIFY(out.lines.isEmpty());
        QCOMPARE(err.lines, QStringList{exe + " -v"});
        QCOMPARE(dispatch.CountOf(WM_PROGRESSSTART), 1);
        QCOMPARE(dispatch.CountOf(WM_PROGRESSSTOP), 1);
    }

    void splitterKeepsCarryAcrossChunks()
    {
        TLineSplitter s;
        QCOMPARE(s.Feed("ab"), QStringList{});
        // The CR at the end of one chunk is held back until the next chunk shows whether an LF
        // follows it.
        QCOMPARE(s.Feed("c\r"), QStringList{});
        // "\n\n" yields an empty line, and "e" stays held back because no terminator has followed
        // it.
        QCOMPARE(s.Feed("\nd\n\ne"), (QStringList{"abc", "d", ""}));
        QCOMPARE(s.TakeRest(), QString("e"));
        // TakeRest hands the held piece over once and then returns an empty string.
        QCOMPARE(s.TakeRest(), QString());
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestRunner)
#include "tst_processrunner.moc"
