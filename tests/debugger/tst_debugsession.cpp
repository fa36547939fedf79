// The debug session: its breakpoint bookkeeping, and real runs of PHP through the real qmt
// (breakpoints in an included file, stepping across files, run to cursor, a pause of an
// endless loop, evaluation, reset, breakpoints sent again after a restart), plus back ends
// that die, babble or flood, which must never hold the caller for good.
#include "debugger/debugger.h"
#include "debugger/debugviews.h"
#include "scripteddialogs.h"
#include "testroot.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <QTimer>
#include <QtTest>

namespace {

const QString Site = QStringLiteral(QV_TEST_DATA_DIR "/site");
QString SiteFile(const QString &name) { return Site + QLatin1Char('/') + name; }

// Stands in for the debug windows: keeps what the process hands them.
struct TRecordingViews : IDebugViews {
    QStringList stack;
    TVariableTable locals;
    int cleared = 0;
    QStringList fromDebugger;
    bool WatcherShowing() override { return true; }
    void AppendWatch(TWatchPane pane, const QStringList &lines) override
    {
        if (pane == wpFromDebugger)
            fromDebugger += lines;
    }
    void ClearWatch() override { fromDebugger.clear(); }
    void SetCallStack(const QStringList &lines) override { stack = lines; }
    void SetLocals(const TVariableTable &table) override { locals = table; }
    void ClearLocals() override { ++cleared; locals.clear(); }
    QString Local(const QString &name) const
    {
        for (const auto &[n, v] : locals)
            if (n == name)
                return v;
        return QStringLiteral("<none>");
    }
};

TDebugEnvironment QmtEnv(const QString &binary = QStringLiteral(QV_BIN_DIR "/qmt"))
{
    TDebugEnvironment env;
    env.qmtBinary = binary;
    return env;
}

QString Script(QTemporaryDir &dir, const char *body)
{
    const QString path = dir.filePath(QStringLiteral("backend.sh"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("#!/bin/sh\n") + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TstDebugSession : public QObject {
    Q_OBJECT
private slots:
    void init() { SetDebugViews(&m_views); }
    void cleanup() { SetDebugViews(nullptr); m_views = TRecordingViews(); }
    void toggleOrder();
    void shiftBreakpoints_data();
    void shiftBreakpoints();
    void breakpointsSentFlag();
    void missingBinary();
    void stepThroughIncludedFunction();
    void runToCursorAndRestartedBreakpoints();
    void pauseEndlessLoop();
    void failingBackEnds_data();
    void failingBackEnds();

private:
    TRecordingViews m_views;
    TTestRoot m_root;
};

void TstDebugSession::toggleOrder()
{
    TScriptedDialogs dialogs;
    TDebugger d(QStringLiteral("/s/main.php"), {}, {}, TDebugEnvironment{});
    for (int line : {10, 5, 7})
        d.ToggleBreakpoint(QStringLiteral("/s/a.php"), line);
    QCOMPARE(*d.GetBreakpoints().Value(QStringLiteral("/s/a.php")), QList<int>({5, 7, 10}));
    d.ToggleBreakpoint(QStringLiteral("/s/a.php"), 7);
    d.ToggleBreakpoint(QStringLiteral("/s/a.php"), 0);
    QCOMPARE(*d.GetBreakpoints().Value(QStringLiteral("/s/a.php")), QList<int>({5, 10}));
    QCOMPARE(d.GetLineState(QStringLiteral("/s/a.php"), 5), int(dlBreakpoint));
    QCOMPARE(d.GetLineState(QStringLiteral("/s/A.php"), 5), 0); // names compare exactly
    QVERIFY(d.HasBreakpoints(QStringLiteral("/s/a.php")));
    d.ClearFileBreakpoints(QStringLiteral("/s/a.php"));
    QVERIFY(!d.HasBreakpoints(QStringLiteral("/s/a.php")));
}

void TstDebugSession::shiftBreakpoints_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("delete three from 5") << QList<int>{5, 8} << false << 5 << 3 << QList<int>{5};
    QTest::newRow("insert two at 6") << QList<int>{5, 6} << true << 6 << 2 << QList<int>{5, 8};
    QTest::newRow("delete after all") << QList<int>{2, 3} << false << 10 << 4 << QList<int>{2, 3};
    QTest::newRow("delete all") << QList<int>{4, 5, 6} << false << 4 << 3 << QList<int>{};
    QTest::newRow("insert before all") << QList<int>{4, 9} << true << 1 << 1 << QList<int>{5, 10};
}

void TstDebugSession::shiftBreakpoints()
{
    QFETCH(QList<int>, before);
    QFETCH(bool, inserted);
    QFETCH(int, first);
    QFETCH(int, count);
    TScriptedDialogs dialogs;
    TDebugger d(QStringLiteral("/s/main.php"), {}, {}, TDebugEnvironment{});
    for (int line : before)
        d.ToggleBreakpoint(QStringLiteral("/s/a.php"), line);
    d.ShiftBreakpoints(QStringLiteral("/s/a.php"), inserted, first, count);
    QTEST(*d.GetBreakpoints().Value(QStringLiteral("/s/a.php")), "after");
}

void TstDebugSession::breakpointsSentFlag()
{
    TScriptedDialogs dialogs;
    TDebugger d(QStringLiteral("/s/main.php"), {}, {}, TDebugEnvironment{});
    QVERIFY(d.BreakpointsSent);
    QList<QPair<QString, int>> events;
    d.OnBreakpointChange = [&](TDebugger *, const QString &f, int l) { events.append({f, l}); };
    d.ToggleBreakpoint(QStringLiteral("/s/a.php"), 3);
    QVERIFY(!d.BreakpointsSent);
    d.ClearAllBreakpoints();
    QCOMPARE(events, (QList<QPair<QString, int>>{{"/s/a.php", 3}, {"", -1}}));
}

void TstDebugSession::missingBinary()
{
    TScriptedDialogs dialogs;
    TDebugger d(QStringLiteral("/s/main.php"), {}, {}, QmtEnv(QStringLiteral("/nowhere/qmt")));
    QCOMPARE(dialogs.Texts(), QStringList({"binary is invalid: /nowhere/qmt"}));
    QVERIFY(!d.CanRun() && !d.CanStep() && !d.CanPause() && !d.CanReset());
    d.Run(); // refused: nothing is running afterwards
    QVERIFY(d.IsIdle());
}

void TstDebugSession::stepThroughIncludedFunction()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("main.php"), QString(), QStringLiteral("p q"),
                                         QmtEnv());
    QVERIFY2(d->CanRun(), qPrintable(dialogs.Texts().join('|')));
    QStringList trail;
    QStringList output;
    QList<QPair<int, int>> states;
    d->OnLineChange = [&](TDebugger *s) { trail << QStringLiteral("%1:%2").arg(QFileInfo(s->CurrentFile).fileName()).arg(s->CurrentLine); };
    d->OnStateChange = [&](TDebugger *, int from, int to) { states.append({from, to}); };
    d->OnProgramOutput = [&](TDebugger *, const QStringList &lines) { output += lines; };

    d->LoadLineInfo(SiteFile("inc.php"));
    QVERIFY(d->IsExecutableLine(SiteFile("inc.php"), 5));
    QVERIFY(!d->IsExecutableLine(SiteFile("inc.php"), 3)); // the function's head
    d->ToggleBreakpoint(SiteFile("inc.php"), 5);
    d->Run();
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentFile, SiteFile("inc.php"));
    QCOMPARE(d->CurrentLine, 5);
    QCOMPARE(d->GetLineState(SiteFile("inc.php"), 5), dlCurrent | dlBreakpoint | dlExecutable);
    d->RefreshLocals();
    QCOMPARE(m_views.Local("$a"), QStringLiteral("2"));
    QCOMPARE(m_views.Local("$b"), QStringLiteral("3"));
    d->RefreshCallStack();
    QCOMPARE(m_views.stack, QStringList({SiteFile("inc.php") + ":5 add(a=2, b=3)",
                                         SiteFile("main.php") + ":6 {main}"}));
    QStringList value;
    QVERIFY(d->GetVariableValue(QStringLiteral("$a * 2"), value));
    QCOMPARE(value, QStringList({"4"}));

    d->StepOver();                       // inc.php:6
    d->StepOver();                       // back in main.php, over the echo's output handler
    QCOMPARE(d->CurrentFile, SiteFile("main.php"));
    QCOMPARE(d->CurrentLine, 7);
    d->StepOver();                       // the echo runs: its output arrives
    QVERIFY(output.contains(QStringLiteral("r=5")));
    d->StepInto();                       // into describe()
    QCOMPARE(d->CurrentFile, SiteFile("inc.php"));
    QCOMPARE(d->CurrentLine, 11);
    d->RefreshLocals();
    QCOMPARE(m_views.Local("$items"), QStringLiteral("[0 => 'one', 1 => 'two', 2 => ['deep' => true]]"));
    d->Reset();
    QVERIFY(d->IsIdle());
    QCOMPARE(d->CurrentFile, QStringLiteral("unknown"));
    QCOMPARE(d->CurrentLine, -1);
    QVERIFY(m_views.cleared > 0);
    // Every new position was announced, in order.
    QStringList positions;
    for (const QString &p : trail)
        if (p != QLatin1String("unknown:-1") && (positions.isEmpty() || positions.last() != p))
            positions << p;
    QCOMPARE(positions, QStringList({"inc.php:5", "inc.php:6", "main.php:7", "main.php:8",
                                     "inc.php:11"}));
    QCOMPARE(states.first(), qMakePair(0, 1));
    QCOMPARE(states.last(), qMakePair(2, 0));
}

void TstDebugSession::runToCursorAndRestartedBreakpoints()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("main.php"), QString(), QString(), QmtEnv());
    d->LoadLineInfo(SiteFile("main.php"));
    QVERIFY(d->CanRunToCursor(SiteFile("main.php"), 9));
    QVERIFY(!d->CanRunToCursor(SiteFile("main.php"), 3)); // a blank line
    d->ToggleBreakpoint(SiteFile("inc.php"), 12);
    d->RunToCursor(SiteFile("main.php"), 7);
    QCOMPARE(d->CurrentLine, 7);
    QVERIFY(!d->IsBreakpoint(SiteFile("main.php"), 7));
    d->Run(); // the recorded breakpoint in describe()
    QCOMPARE(d->CurrentFile, SiteFile("inc.php"));
    QCOMPARE(d->CurrentLine, 12);
    d->Run(); // to the end: the cursor's temporary breakpoint is gone
    QVERIFY(d->IsIdle());

    // The debugger process dies; the next command restarts it and the breakpoint still holds.
    ::kill(pid_t(d->Proc()->findChild<QProcess *>()->processId()), SIGKILL);
    QTest::qWait(200);
    d->Run();
    if (d->IsIdle())
        d->Run(); // the first one may only have found the process gone and restarted it
    QCOMPARE(d->CurrentFile, SiteFile("inc.php"));
    QCOMPARE(d->CurrentLine, 12);
    d->Reset();
    QVERIFY(d->IsIdle());
}

void TstDebugSession::pauseEndlessLoop()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("loop.php"), QString(), QString(), QmtEnv());
    QStringList output;
    d->OnProgramOutput = [&](TDebugger *, const QStringList &lines) { output += lines; };
    bool couldPause = false;
    QTimer::singleShot(1500, [&] {
        couldPause = d->CanPause();
        d->Pause();
    });
    d->Run(); // returns once the pause stopped the loop
    QVERIFY(couldPause);
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentLine, 4);
    QVERIFY(output.contains(QStringLiteral("looping")));
    QStringList value;
    d->GetVariableValue(QStringLiteral("$i * 2"), value);
    QCOMPARE(value.size(), 1);
    QVERIFY(value.first().toLongLong() > 0 && value.first().toLongLong() % 2 == 0);
    // A second pause stops it again.
    QTimer::singleShot(500, [&] { d->Pause(); });
    d->Run();
    QVERIFY(d->IsPaused());
    d->Reset();
    QVERIFY(d->IsIdle());
}

void TstDebugSession::failingBackEnds_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("resetNeeded");
    QTest::addColumn<int>("minOutputLines");
    // Answers the start, then dies at the first run.
    QTest::newRow("dies") << QByteArray("read l; echo ready >&2; read l; exit 3\n") << false << 0;
    // Answers every command with noise and never a location: the run lasts until a reset.
    QTest::newRow("babbles") << QByteArray("while read l; do printf 'zz\\001\\377 %s\\n' \"$l\" >&2; "
                                           "done\n")
                             << true << 0;
    // Floods the output pane, then reports the end.
    QTest::newRow("floods")
        << QByteArray("read l; echo ready >&2; read l; "
                      "yes 'output line of some length' | head -c 2000000; "
                      "echo 'Location: #f:0' >&2; while read l; do echo ok >&2; done\n")
        << false << 30000;
}

void TstDebugSession::failingBackEnds()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, resetNeeded);
    QFETCH(int, minOutputLines);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(SiteFile("main.php"), QString(), QString(),
                                         QmtEnv(Script(dir, script.constData())));
    QVERIFY(d->CanRun());
    int outputLines = 0;
    d->OnProgramOutput = [&](TDebugger *, const QStringList &l) { outputLines += int(l.size()); };
    // The reset can only come through an event loop that keeps running during the wait.
    if (resetNeeded)
        QTimer::singleShot(1500, [&] { d->Reset(); });
    QElapsedTimer clock;
    clock.start();
    d->Run();
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY(d->IsIdle());
    QVERIFY(outputLines >= minOutputLines);
}

QTEST_MAIN(TstDebugSession)
#include "tst_debugsession.moc"
