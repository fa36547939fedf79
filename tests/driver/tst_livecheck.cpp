// The live checker client against the real "qmt --checker": answers of the newest text only,
// problems placed on the token the message names, and a checker that crashed or hung
// restarted without the caller waiting.
#include "driver/livecheck.h"
#include "testroot.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

// The checker binary is taken from the build's binary directory, fixed at compile time through
// QV_BIN_DIR joined to the literal.
const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");

// Runs "php -v" and waits with no time limit; true only when php started and exited with code 0,
// so a php missing from PATH gives false.
bool PhpHere()
{
    QProcess p;
    p.start(QStringLiteral("php"), {QStringLiteral("-v")});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// The process has ended (reaped, or a zombie waiting to be).
bool Gone(qint64 pid)
{
    // A missing /proc entry means the process is already reaped, which counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter comes after the command name in parentheses, and that name may itself hold
    // ')', so the last one is searched. For "123 (qmt) Z 1", close is 8 and mid(10, 1) is "Z".
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// Waits (in the event loop) for the next signal caught by spy; false when the checker never
// answers at all.
bool NextSignal(QSignalSpy &spy, qsizetype count)
{
    // count is the total number of signals wanted since the spy was made, not the number still to
    // come. Each wait is bounded at 60 s, so a silent checker fails the test instead of hanging
    // it.
    while (spy.size() < count)
        if (!spy.wait(60000))
            return false;
    return true;
}

} // namespace

class TestLiveCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A missing qmt fails the run, while a missing php only skips it, since the checker cannot
        // judge PHP without it.
        QVERIFY2(QFileInfo(Qmt).isExecutable(), qPrintable(Qmt));
        if (!PhpHere())
            QSKIP("php is not installed");
        // Without this registration QSignalSpy could not record the problem-list argument of
        // Checked, and value<QList<TLiveProblem>>() would find nothing.
        qRegisterMetaType<QList<TLiveProblem>>();
    }

    // Columns are 1-based: in "  $x = ;" the ';' is at index 7, so column 8 and length 1. For a
    // redeclared f, "ff" must not match: the lone f is at index 26, so column 27. A quoted string
    // counts its quotes, so "\n" is length 4. When the name is absent the first token is taken,
    // and a blank line gives column 1 with length 0.
    void locateProblem_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("length");
        QTest::newRow("unexpected token")
            << "  $x = ;" << "syntax error, unexpected token \";\"" << 8 << 1;
        QTest::newRow("unexpected token with expectation")
            << "if (a) {  ]" << "syntax error, unexpected token \"]\", expecting \"}\"" << 11 << 1;
        QTest::newRow("unexpected identifier")
            << "echo 1 foo;" << "syntax error, unexpected identifier \"foo\"" << 8 << 3;
        QTest::newRow("unexpected variable")
            << "$a $bb;" << "syntax error, unexpected variable \"$bb\"" << 4 << 3;
        QTest::newRow("unexpected string, with its quotes")
            << "echo g($n) \"\\n\";" << "syntax error, unexpected double-quoted string \"\\n\""
            << 12 << 4;
        QTest::newRow("redeclared function, the name not its longer cousin")
            << "function ff() {} function f() {}" << "Cannot redeclare f() (previously declared "
                                                     "in /a.php:2)"
            << 27 << 1;
        QTest::newRow("redeclared method")
            << " function m() {}" << "Cannot redeclare C::m()" << 11 << 1;
        QTest::newRow("duplicate parameter, the second one")
            << "function g($a, $a) {}" << "Redefinition of parameter $a" << 16 << 2;
        QTest::newRow("break outside loop")
            << "  break;" << "'break' not in the 'loop' or 'switch' context" << 3 << 5;
        QTest::newRow("abstract with body")
            << "  abstract function f() { return 1; }"
            << "Abstract function A::f() cannot contain body" << 21 << 1;
        QTest::newRow("name not on the line: first token")
            << "   }" << "syntax error, unexpected end of file" << 4 << 1;
        QTest::newRow("first token is a word") << "\tfoo bar" << "something odd" << 2 << 3;
        QTest::newRow("blank line") << "   " << "syntax error, unexpected end of file" << 1 << 0;
    }

    void locateProblem()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        const TLiveSpan span = LocateProblem(line, message);
        QTEST(span.column, "column");
        QTEST(span.length, "length");
    }

    // Only -5, -c and -I with their values survive from the build's arguments, with surrounding
    // quotes stripped even when the value holds spaces. -m is kept only when the second argument
    // is true.
    void checkerItemsAreThoseOfTheBuild()
    {
        const QStringList build{"-rm", "-v", "-5", "-O", "--resource \"/p/x.rc\"", "-c",
                                "\"/etc/q m t.conf\"", "-m", "\"/p/p.qvmak\"", "-I",
                                "\"/inc one\"", "-I", "\"/inc2\"", "-L", "\"/lib\"", "-u", "z"};
        QCOMPARE(CheckerItems(build), (QStringList{"-5", "-c", "/etc/q m t.conf", "-I",
                                                   "/inc one", "-I", "/inc2"}));
        QCOMPARE(CheckerItems({"-v", "-m", "x"}), QStringList());
        // The project's checker names the project, whose check cache it shares with builds.
        QCOMPARE(CheckerItems(build, true), (QStringList{"-5", "-c", "/etc/q m t.conf", "-m",
                                                         "/p/p.qvmak", "-I", "/inc one", "-I",
                                                         "/inc2"}));
    }

    void problemsAreReadWithTheBuildRecogniser()
    {
        const QList<TLiveProblem> p = ProblemsFromLines(
            {"/a b/c.php:12: syntax error, unexpected token \"}\" -- near line 12",
             "qmt: harmless words"});
        QCOMPARE(p.size(), 1);
        QCOMPARE(p.first().file, QString("/a b/c.php"));
        QCOMPARE(p.first().line, 12);
        QCOMPARE(p.first().message, QString("syntax error, unexpected token \"}\""));
    }

    // A newer text of the same file makes the answer to the older one stale: only the newest
    // is reported, even when the older one was already on the wire.
    void onlyTheNewestAnswerOfAFileCounts()
    {
        TTestRoot root;
        const QString file = root.File("p/a.php");
        TLiveChecker checker;
        checker.SetCommand(Qmt, {});
        QSignalSpy checked(&checker, &TLiveChecker::Checked);
        const qint64 first = checker.Check(file, "<?php\n$x = ;\n");
        // Spinning until Busy makes sure the first text has really been sent before the second
        // Check call.
        while (!checker.Busy())
            QCoreApplication::processEvents();
        const qint64 second = checker.Check(file, "<?php\n$x = 1;\n\nfunction f($a, $a) {}\n");
        QVERIFY(second > first);
        // Exactly one Checked signal is awaited, and it must carry the second generation, so the
        // answer to the first text was never emitted.
        QVERIFY(NextSignal(checked, 1));
        // Checked carries the file, the generation returned by Check, and the problem list, in
        // that order.
        QCOMPARE(checked.first().at(1).toLongLong(), second);
        const auto problems = checked.first().at(2).value<QList<TLiveProblem>>();
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().file, file);
        QCOMPARE(problems.first().line, 4);
        QVERIFY(problems.first().message.contains("Redefinition of parameter $a"));

        // A burst of edits sends only the last text; a fixed text answers with no problems.
        checker.Check(file, "<?php\n$x = ;\n");
        const qint64 fixed = checker.Check(file, "<?php\n$x = 2;\n");
        QVERIFY(NextSignal(checked, 2));
        QCOMPARE(checked.at(1).at(1).toLongLong(), fixed);
        QVERIFY(checked.at(1).at(2).value<QList<TLiveProblem>>().isEmpty());
        // Superseding a request must not be done by killing and restarting the checker.
        QCOMPARE(checker.Restarts(), 0);
    }

    void killedOrHungCheckerIsRestarted_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::newRow("killed mid-request") << false;
        QTest::newRow("hung") << true;
    }

    void killedOrHungCheckerIsRestarted()
    {
        QFETCH(bool, hang);
        TTestRoot root;
        const QString file = root.File("b.php");
        TLiveChecker checker;
        checker.SetCommand(Qmt, {});
        QSignalSpy checked(&checker, &TLiveChecker::Checked);
        QSignalSpy failed(&checker, &TLiveChecker::Failed);
        checker.Check(file, "<?php\n");
        QVERIFY(NextSignal(checked, 1));
        // The first answer proves a checker process is running, and its pid is kept to signal it
        // directly and to compare with the replacement.
        const qint64 pid = checker.ProcessId();
        QVERIFY(pid > 0);

        // Stopped, the checker cannot answer: the request is surely still in flight.
        ::kill(pid_t(pid), SIGSTOP);
        if (hang)
            checker.SetTimeout(200);
        checker.Check(file, "<?php\nbreak;\n");
        // Waiting for Busy ensures the request was written to the stopped process before it is
        // killed.
        while (!checker.Busy())
            QCoreApplication::processEvents();
        if (!hang)
            ::kill(pid_t(pid), SIGKILL);
        // The new checker gets all the time it needs, however loaded the machine.
        while (checker.Restarts() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The long limit is restored so the replacement is not itself judged hung on a slow
        // machine.
        checker.SetTimeout(60000);
        QVERIFY(NextSignal(checked, 2));
        // The pending request is re-sent to the new checker and answered there, rather than
        // reported through Failed.
        QVERIFY(failed.isEmpty());
        const auto problems = checked.at(1).at(2).value<QList<TLiveProblem>>();
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().line, 2);
        QCOMPARE(checker.Restarts(), 1);
        QVERIFY(checker.ProcessId() != pid);
        if (hang) {
            // The hung one was killed by the client.
            QTRY_VERIFY(Gone(pid));
        }
    }

    // Files judged from disk, many in flight at once: each answer is php -l's for that file.
    void filesOnDiskAreJudgedInABatch_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("clean") << QByteArray("<?php\nfunction ok($a) { return $a; }\n") << 0
                               << QString();
        QTest::newRow("parse error") << QByteArray("<?php\n\n$x = ;\n") << 3
                                     << QStringLiteral("syntax error, unexpected token \";\"");
        QTest::newRow("compile error") << QByteArray("<?php\nfunction f($a, $a) {}\n") << 2
                                       << QStringLiteral("Redefinition of parameter $a");
        QTest::newRow("redeclared in the file")
            << QByteArray("<?php\nfunction g() {}\n\nfunction g() {}\n") << 4
            << QStringLiteral("Cannot redeclare");
        QTest::newRow("missing") << QByteArray() << 0 << QString();
    }

    // Forty files are queued before any answer arrives; only f17 carries the row's text, and in
    // the "missing" row f17 is never written, yet it must still be answered with no problems.
    void filesOnDiskAreJudgedInABatch()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, message);
        TTestRoot root;
        TLiveChecker checker;
        checker.SetCommand(Qmt, {});
        QSignalSpy checked(&checker, &TLiveChecker::Checked);
        QSignalSpy failed(&checker, &TLiveChecker::Failed);
        // The file under test among clean neighbours, all sent before any answer comes.
        QStringList files;
        QHash<qint64, QString> generations;
        for (int i = 0; i < 40; ++i) {
            const QString file = root.File(QStringLiteral("f%1.php").arg(i));
            if (i != 17 || !text.isEmpty()) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(i == 17 ? text : QByteArray("<?php\nclass C { function m() {} }\n"));
            }
            files << file;
            // CheckFile returns the generation of each request, mapped back to its file to check
            // that answers are not crossed.
            generations.insert(checker.CheckFile(file), file);
        }
        QVERIFY(NextSignal(checked, files.size()));
        QVERIFY(failed.isEmpty());
        QCOMPARE(checker.Restarts(), 0);
        QSet<QString> answered;
        for (const QList<QVariant> &args : checked) {
            const QString file = args.at(0).toString();
            // The generation in each answer must belong to the file it names.
            QCOMPARE(generations.value(args.at(1).toLongLong()), file);
            answered.insert(file);
            const auto problems = args.at(2).value<QList<TLiveProblem>>();
            // Every neighbour, and f17 in the clean and missing rows, must come back empty.
            if (file != files.at(17) || line == 0) {
                QVERIFY2(problems.isEmpty(), qPrintable(file));
                continue;
            }
            QCOMPARE(problems.size(), 1);
            QCOMPARE(problems.first().file, file);
            QCOMPARE(problems.first().line, line);
            QVERIFY2(problems.first().message.contains(message),
                     qPrintable(problems.first().message));
        }
        // A set is used so an answer delivered twice for one file would leave another file
        // unanswered and fail here.
        QCOMPARE(answered.size(), files.size());
        // Once all forty are answered, nothing may remain queued or in flight.
        QVERIFY(!checker.Busy());
    }

    // A file judged before is not judged again while unchanged; a rewrite is judged anew,
    // even one within the file system's time resolution of the first verdict.
    void rewrittenFileIsJudgedAgain()
    {
        // Rounds 0 and 1 share a text, round 1 leaving the file untouched, and the last text is
        // exactly as long as the third, so file size alone cannot tell them apart.
        TTestRoot root;
        const QString file = root.File("r.php");
        auto write = [&](const QByteArray &text) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                   && f.write(text) == text.size();
        };
        TLiveChecker checker;
        checker.SetCommand(Qmt, {});
        QSignalSpy checked(&checker, &TLiveChecker::Checked);
        const QList<QByteArray> texts{"<?php\n$x = ;\n", "<?php\n$x = ;\n", "<?php\n$x = 1;\n",
                                      "<?php\n$x = ;;\n"};
        const QList<int> lines{2, 2, 0, 2}; // the last as long as the one before
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Every round, including the one with no rewrite, still expects its own Checked
            // signal.
            if (i != 1) // the second round asks again of the same file
                QVERIFY(write(texts.at(i)));
            checker.CheckFile(file);
            QVERIFY(NextSignal(checked, i + 1));
            const auto problems = checked.at(i).at(2).value<QList<TLiveProblem>>();
            // A zero in lines means a clean verdict with no problems at all.
            QCOMPARE(problems.size(), lines.at(i) ? 1 : 0);
            if (lines.at(i))
                QCOMPARE(problems.first().line, lines.at(i));
        }
        QCOMPARE(checker.Restarts(), 0);
    }

    void noCheckerProgramFailsTheRequest()
    {
        TLiveChecker checker;
        // A program that cannot be started must end the request through Failed instead of leaving
        // it pending.
        checker.SetCommand(QStringLiteral("/nonexistent/qmt"), {});
        QSignalSpy failed(&checker, &TLiveChecker::Failed);
        const qint64 g = checker.Check("/x.php", "<?php\n");
        QVERIFY(NextSignal(failed, 1));
        // Failed carries the generation of the failed request as its second argument, like
        // Checked.
        QCOMPARE(failed.first().at(1).toLongLong(), g);
    }
};

// A QCoreApplication is enough, since the checker client needs an event loop but no GUI; the moc
// include is required because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestLiveCheck)
#include "tst_livecheck.moc"
