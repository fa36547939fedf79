// The debug session: its breakpoint bookkeeping, the execution point and its events, which
// commands it offers and sends in each state (through a scripted back end), and real runs of
// PHP through the real qmt (breakpoints in an included file, stepping across files, run to
// cursor, a pause of an endless loop, evaluation, reset, breakpoints sent again after a
// restart), plus back ends that die, babble or flood, which must never hold the caller for
// good.
#include "debugger/debugger.h"
#include "debugger/debugviews.h"
#include "scripteddialogs.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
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
    QStringList toDebugger;
    bool WatcherShowing() override { return true; }
    void AppendWatch(TWatchPane pane, const QStringList &lines) override
    {
        if (pane == wpFromDebugger)
            fromDebugger += lines;
        else if (pane == wpToDebugger)
            toDebugger += lines;
    }
    void ClearWatch() override { fromDebugger.clear(); toDebugger.clear(); }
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

// A back end that answers every command at once: a program command stops at
// /s/main.php:3 (unless holdRuns, then run and continue never answer), lineinfo gives 3 4 5.
QString ScriptedBackEnd(QTemporaryDir &dir, bool holdRuns = false)
{
    return Script(dir, holdRuns
                           ? "while read l; do case \"$l\" in run|continue) ;;\n"
                             "next|step|out) echo 'Location: /s/main.php:3' >&2 ;;\n"
                             "lineinfo*) echo '(3 4 5)' >&2 ;; *) echo ok >&2 ;; esac; done\n"
                           : "while read l; do case \"$l\" in run|continue|next|step|out)\n"
                             "echo 'Location: /s/main.php:3' >&2 ;;\n"
                             "lineinfo*) echo '(3 4 5)' >&2 ;; *) echo ok >&2 ;; esac; done\n");
}

// Answers the start and program commands at once (stopping at /s/main.php:3) and every other
// command only after a second: long enough for the GUI to act during the wait.
QString SlowBackEnd(QTemporaryDir &dir)
{
    return Script(dir, "while read l; do case \"$l\" in run|continue|next|step|out)\n"
                       "echo 'Location: /s/main.php:3' >&2 ;;\n"
                       "slavemode|reset|clearall|break*|clear*) echo ok >&2 ;;\n"
                       "*) sleep 1; echo '(3 4 5)' >&2 ;; esac; done\n");
}

// Asks for the file's code lines and lets the event loop run until the answer has come or
// was dropped.
bool LoadLineInfoNow(TDebugger &d, const QString &file)
{
    d.LoadLineInfo(file);
    return QTest::qWaitFor([&] { return !d.LineInfoPending(file); }, 60000);
}

// Every position the session stops at, FILE-NAME:LINE, until it is idle again.
QStringList StepToEnd(TDebugger &d, bool into)
{
    QStringList trail;
    for (int guard = 0; guard < 50; ++guard) {
        if (into)
            d.StepInto();
        else
            d.StepOver();
        if (d.IsIdle())
            break;
        trail << QStringLiteral("%1:%2").arg(QFileInfo(d.CurrentFile).fileName()).arg(d.CurrentLine);
    }
    return trail;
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
    void lineStates_data();
    void lineStates();
    void locationEvents_data();
    void locationEvents();
    void commandsEnabled_data();
    void commandsEnabled();
    void commandsSent_data();
    void commandsSent();
    void missingBinary();
    void stepThroughIncludedFunction();
    void runToCursorAndRestartedBreakpoints();
    void runToCursorTwice_data();
    void runToCursorTwice();
    void pauseEndlessLoop();
    void failingBackEnds_data();
    void failingBackEnds();
    void waitsHoldTheSession_data();
    void waitsHoldTheSession();
    void secondCommandDuringWait_data();
    void secondCommandDuringWait();
    void stepOverCallOnce();
    void stepOutToTheCaller();
    void conditionsFollowTheirBreakpoints();
    void programOutputWhole_data();
    void programOutputWhole();
    void newArgumentsReachTheProgram();
    void symlinkedDirectory();
    void pauseProgramReadingInput();
    void breakpointsOnCodeLines_data();
    void breakpointsOnCodeLines();
    void silentBackEnd();
    void programReadsItsOwnInput_data();
    void programReadsItsOwnInput();
    void lineInfoInBackground_data();
    void lineInfoInBackground();
    void debuggerEndsWithTheIde();
    void largeLocalsWhole();
    void answerInPiecesIsWhole();
    void promptWithoutLineEnd();
    void unansweredCommandOffersReset();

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

void TstDebugSession::lineStates_data()
{
    QTest::addColumn<QString>("stop"); // where the debugger reports the program, FILE:LINE
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("state");
    // Breakpoints stand on line 5 of both files.
    QTest::newRow("execution line") << "/s/inc.php:5" << "/s/inc.php" << 5
                                    << int(dlCurrent | dlBreakpoint);
    QTest::newRow("same line of another file") << "/s/inc.php:5" << "/s/main.php" << 5
                                               << int(dlBreakpoint);
    QTest::newRow("another line of the file") << "/s/inc.php:5" << "/s/inc.php" << 6 << 0;
    QTest::newRow("name in other letter case") << "/s/inc.php:5" << "/s/Inc.php" << 5 << 0;
    QTest::newRow("stop reported at line 0") << "/s/inc.php:0" << "/s/inc.php" << 0 << 0;
    QTest::newRow("program ended") << "#f:0" << "/s/inc.php" << 5 << int(dlBreakpoint);
}

// The gutter of each editor: the execution line is drawn in its own file only.
void TstDebugSession::lineStates()
{
    QFETCH(QString, stop);
    QFETCH(QString, file);
    QFETCH(int, line);
    TScriptedDialogs dialogs;
    TDebugger d(QStringLiteral("/s/main.php"), {}, {}, TDebugEnvironment{});
    d.ToggleBreakpoint(QStringLiteral("/s/inc.php"), 5);
    d.ToggleBreakpoint(QStringLiteral("/s/main.php"), 5);
    const qsizetype colon = stop.lastIndexOf(QLatin1Char(':'));
    d.Proc()->OnLocation(d.Proc(), stop.left(colon), stop.mid(colon + 1).toInt());
    QTEST(d.GetLineState(file, line), "state");
}

void TstDebugSession::locationEvents_data()
{
    QTest::addColumn<QStringList>("stops"); // locations the debugger reports, FILE:LINE
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    const QStringList first{"file", "line", "state 0>2", "line"};
    QTest::newRow("first stop") << QStringList{"/s/a.php:3"} << first << "/s/a.php" << 3;
    QTest::newRow("same place again") << QStringList{"/s/a.php:3", "/s/a.php:3"} << first
                                      << "/s/a.php" << 3;
    QTest::newRow("another line") << QStringList{"/s/a.php:3", "/s/a.php:4"}
                                  << first + QStringList{"line"} << "/s/a.php" << 4;
    QTest::newRow("another file, same line") << QStringList{"/s/a.php:3", "/s/b.php:3"}
                                             << first + QStringList{"file", "line"}
                                             << "/s/b.php" << 3;
    QTest::newRow("program ended") << QStringList{"/s/a.php:3", "#f:0"}
                                   << first + QStringList{"state 2>0", "line"} << "unknown"
                                   << -1;
}

void TstDebugSession::locationEvents()
{
    QFETCH(QStringList, stops);
    TScriptedDialogs dialogs;
    TDebugger d(QStringLiteral("/s/main.php"), {}, {}, TDebugEnvironment{});
    QStringList events;
    d.OnFileChange = [&](TDebugger *) { events << QStringLiteral("file"); };
    d.OnLineChange = [&](TDebugger *) { events << QStringLiteral("line"); };
    d.OnStateChange = [&](TDebugger *s, int from, int to) {
        QCOMPARE(s->State, from); // the old state still holds while the event runs
        events << QStringLiteral("state %1>%2").arg(from).arg(to);
    };
    for (const QString &stop : stops) {
        const qsizetype colon = stop.lastIndexOf(QLatin1Char(':'));
        d.Proc()->OnLocation(d.Proc(), stop.left(colon), stop.mid(colon + 1).toInt());
    }
    QTEST(events, "events");
    QTEST(d.CurrentFile, "file");
    QTEST(d.CurrentLine, "line");
}

void TstDebugSession::commandsEnabled_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("canRun"); // and step
    QTest::addColumn<bool>("canPause");
    QTest::addColumn<bool>("canReset");
    QTest::addColumn<bool>("canRunToCursor");
    QTest::addColumn<bool>("canStepOut"); // only from a frame the program stands in
    QTest::newRow("ready") << "ready" << true << false << false << true << false;
    QTest::newRow("running") << "running" << false << true << true << false << false;
    QTest::newRow("paused") << "paused" << true << false << true << true << true;
    QTest::newRow("paused, debugger gone") << "gone" << false << false << false << true << false;
}

// What the debug commands may do in each situation; the last one arises when the debugger
// process died while paused and could not be started again.
void TstDebugSession::commandsEnabled()
{
    QFETCH(QString, situation);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString backEnd = ScriptedBackEnd(dir, situation == QLatin1String("running"));
    auto d = std::make_shared<TDebugger>(dir.filePath(QStringLiteral("main.php")), QString(),
                                         QString(), QmtEnv(backEnd));
    const QString file = QStringLiteral("/s/main.php");
    QVERIFY(LoadLineInfoNow(*d, file));
    bool canRun = false, canStep = false, canPause = false, canReset = false, toCursor = false;
    bool canStepOut = false;
    const auto look = [&] {
        canStepOut = d->CanStepOut();
        canRun = d->CanRun();
        canStep = d->CanStep();
        canPause = d->CanPause();
        canReset = d->CanReset();
        toCursor = d->CanRunToCursor(file, 4);
    };
    if (situation == QLatin1String("running")) {
        // Looked at inside the run's wait; the reset ends the run.
        QTimer::singleShot(300, [&] {
            look();
            d->Reset();
        });
        d->Run();
        QVERIFY(d->IsIdle());
    } else {
        if (situation != QLatin1String("ready")) {
            d->Run();
            QVERIFY(d->IsPaused());
        }
        if (situation == QLatin1String("gone")) {
            auto *process = d->Proc()->findChild<QProcess *>();
            QVERIFY(process);
            process->kill();
            process->waitForFinished(5000);
            QVERIFY(QFile::remove(backEnd));
            d->RefreshLocals(); // finds the process gone; starting it again fails
            QVERIFY(dialogs.Texts().contains("binary is invalid: " + backEnd));
            QVERIFY(d->IsPaused());
        }
        look();
    }
    QCOMPARE(canRun, canStep);
    QTEST(canRun, "canRun");
    QTEST(canPause, "canPause");
    QTEST(canReset, "canReset");
    QTEST(toCursor, "canRunToCursor");
    QTEST(canStepOut, "canStepOut");
    QVERIFY(!d->CanRunToCursor(file, 6)); // not a line holding code
    d->ClearLineInfo(file); // as an edit of the file does
    QVERIFY(!d->CanRunToCursor(file, 4));
    // Whatever the situation, a reset leaves nothing running or paused.
    d->Reset();
    QVERIFY(d->IsIdle());
}

void TstDebugSession::commandsSent_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("sent");
    const QString bp = QStringLiteral("toggle /s/a.php:3");
    QTest::newRow("first run after a change")
        << QStringList{bp, "run"} << QStringList{"clearall", "break /s/a.php:3", "run"};
    QTest::newRow("second run without changes")
        << QStringList{bp, "run", "run"}
        << QStringList{"clearall", "break /s/a.php:3", "run", "break /s/a.php:3", "continue"};
    QTest::newRow("run to cursor after a change")
        << QStringList{bp, "cursor /s/a.php:7"}
        << QStringList{"clearall", "break /s/a.php:3", "break /s/a.php:7", "break /s/a.php:3",
                       "run", "clear /s/a.php:7"};
    QTest::newRow("run to cursor on a breakpoint")
        << QStringList{bp, "run", "cursor /s/a.php:3"}
        << QStringList{"clearall", "break /s/a.php:3", "run", "break /s/a.php:3",
                       "break /s/a.php:3", "continue"};
    QTest::newRow("steps send no breakpoints")
        << QStringList{bp, "step", "next"} << QStringList{"step", "next"};
    QTest::newRow("a condition goes with its breakpoint")
        << QStringList{bp, "cond /s/a.php:3|$i > 2|0", "run"}
        << QStringList{"clearall", "break /s/a.php:3 if $i > 2", "run"};
    QTest::newRow("a hit count and a condition")
        << QStringList{bp, "cond /s/a.php:3|$i > 2|4", "run"}
        << QStringList{"clearall", "break /s/a.php:3 hits 4 if $i > 2", "run"};
    QTest::newRow("a condition only on a breakpoint")
        << QStringList{"cond /s/a.php:5|$x|0", "run"} << QStringList{"run"};
    QTest::newRow("run to cursor keeps the conditions")
        << QStringList{bp, "cond /s/a.php:3|$i|2", "cursor /s/a.php:7"}
        << QStringList{"clearall",
                       "break /s/a.php:3 hits 2 if $i",
                       "break /s/a.php:7",
                       "break /s/a.php:3 hits 2 if $i",
                       "run",
                       "clear /s/a.php:7"};
    QTest::newRow("no break on exceptions goes with every run")
        << QStringList{"noexceptions", "run", "run"}
        << QStringList{"exceptions off", "run", "exceptions off", "continue"};
    QTest::newRow("step out while paused")
        << QStringList{bp, "step", "out"} << QStringList{"step", "out"};
    QTest::newRow("no step out while idle") << QStringList{"out"} << QStringList{};
    QTest::newRow("views ask nothing while idle")
        << QStringList{"locals", "stack", "evaluate"} << QStringList{};
    QTest::newRow("views ask while paused")
        << QStringList{"step", "locals", "stack", "evaluate"}
        << QStringList{"step", "locals", "backtrace", "$a"};
}

// The commands the session sends the debugger for what the user does.
void TstDebugSession::commandsSent()
{
    QFETCH(QStringList, actions);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(dir.filePath(QStringLiteral("main.php")), QString(),
                                         QString(), QmtEnv(ScriptedBackEnd(dir)));
    QVERIFY(d->CanRun());
    m_views.toDebugger.clear(); // the start's own command
    for (const QString &action : actions) {
        const QString file = action.section(QLatin1Char(' '), 1).section(QLatin1Char(':'), 0, 0);
        const int line = action.section(QLatin1Char(':'), -1).toInt();
        if (action.startsWith(QLatin1String("cond "))) {
            const QStringList parts = action.mid(5).split(QLatin1Char('|'));
            d->SetBreakpointCondition(parts.at(0).section(QLatin1Char(':'), 0, 0),
                                      parts.at(0).section(QLatin1Char(':'), 1).toInt(),
                                      {parts.at(1), parts.at(2).toInt()});
        } else if (action == QLatin1String("noexceptions"))
            d->BreakOnExceptions = false;
        else if (action.startsWith(QLatin1String("toggle ")))
            d->ToggleBreakpoint(file, line);
        else if (action.startsWith(QLatin1String("cursor ")))
            d->RunToCursor(file, line);
        else if (action == QLatin1String("run"))
            d->Run();
        else if (action == QLatin1String("step"))
            d->StepInto();
        else if (action == QLatin1String("next"))
            d->StepOver();
        else if (action == QLatin1String("out"))
            d->StepOut();
        else if (action == QLatin1String("locals"))
            d->RefreshLocals();
        else if (action == QLatin1String("stack"))
            d->RefreshCallStack();
        else if (action == QLatin1String("evaluate")) {
            QStringList value;
            d->GetVariableValue(QStringLiteral("$a"), value);
        }
    }
    QTEST(m_views.toDebugger, "sent");
}

void TstDebugSession::missingBinary()
{
    TScriptedDialogs dialogs;
    TDebugger d(QStringLiteral("/s/main.php"), {}, {}, QmtEnv(QStringLiteral("/nowhere/qmt")));
    QCOMPARE(dialogs.Texts(), QStringList({"binary is invalid: /nowhere/qmt"}));
    QVERIFY(!d.CanRun() && !d.CanStep() && !d.CanPause() && !d.CanReset());
    d.Run(); // refused: nothing is running afterwards
    QVERIFY(d.IsIdle());
    d.StepOver();
    QVERIFY(d.IsIdle());
    d.StepInto();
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

    QVERIFY(LoadLineInfoNow(*d, SiteFile("inc.php")));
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
    QVERIFY(LoadLineInfoNow(*d, SiteFile("main.php")));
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

void TstDebugSession::runToCursorTwice_data()
{
    QTest::addColumn<bool>("userBreakpoint"); // the user's own breakpoint on the cursor line
    QTest::addColumn<bool>("stopsAgain");
    QTest::newRow("no breakpoint left behind") << false << false;
    QTest::newRow("the user's breakpoint stays") << true << true;
}

// twice() runs twice: run to cursor stops in its first call; what the next Run does tells
// which breakpoint the debugger still holds.
void TstDebugSession::runToCursorTwice()
{
    QFETCH(bool, userBreakpoint);
    QFETCH(bool, stopsAgain);
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("twice.php"), QString(), QString(), QmtEnv());
    QVERIFY2(d->CanRun(), qPrintable(dialogs.Texts().join('|')));
    QVERIFY(LoadLineInfoNow(*d, SiteFile("inc.php")));
    if (userBreakpoint)
        d->ToggleBreakpoint(SiteFile("twice.php"), 5);
    d->RunToCursor(SiteFile("twice.php"), 5);
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentFile, SiteFile("twice.php"));
    QCOMPARE(d->CurrentLine, 5);
    // Line 5 of inc.php holds code too, but the program stands in twice.php.
    QCOMPARE(d->GetLineState(SiteFile("inc.php"), 5), int(dlExecutable));
    QCOMPARE(d->IsBreakpoint(SiteFile("twice.php"), 5), userBreakpoint);
    QStringList value;
    QVERIFY(d->GetVariableValue(QStringLiteral("$n"), value));
    QCOMPARE(value, QStringList({"1"}));
    d->Run();
    QCOMPARE(d->IsPaused(), stopsAgain);
    if (stopsAgain) {
        QCOMPARE(d->CurrentLine, 5);
        value.clear();
        QVERIFY(d->GetVariableValue(QStringLiteral("$n"), value));
        QCOMPARE(value, QStringList({"3"})); // the second call
        d->Reset();
    }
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

void TstDebugSession::waitsHoldTheSession_data()
{
    QTest::addColumn<QString>("command");
    for (const char *c : {"evaluate", "locals", "backtrace"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

// The last reference goes while a command waits for its answer (a project closed, another
// main file set): the session lives until the command has returned.
void TstDebugSession::waitsHoldTheSession()
{
    QFETCH(QString, command);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(dir.filePath(QStringLiteral("main.php")), QString(),
                                         QString(), QmtEnv(SlowBackEnd(dir)));
    d->Run();
    QVERIFY(d->IsPaused());
    TDebugger *raw = d.get();
    const std::weak_ptr<TDebugger> weak = d;
    QTimer::singleShot(300, [&] { d.reset(); });
    QStringList value;
    if (command == QLatin1String("evaluate"))
        raw->GetVariableValue(QStringLiteral("$a"), value);
    else if (command == QLatin1String("locals"))
        raw->RefreshLocals();
    else
        raw->RefreshCallStack();
    QVERIFY(!d);
    QVERIFY(weak.expired()); // gone once the command returned
}

void TstDebugSession::secondCommandDuringWait_data()
{
    QTest::addColumn<QString>("second");
    for (const char *c : {"next", "step", "run", "cursor"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

// Paused, the user gives a program command while the locals are being fetched: it is refused
// and leaves the state as it was; nothing reaches the debugger.
void TstDebugSession::secondCommandDuringWait()
{
    QFETCH(QString, second);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(dir.filePath(QStringLiteral("main.php")), QString(),
                                         QString(), QmtEnv(SlowBackEnd(dir)));
    d->Run();
    QVERIFY(d->IsPaused());
    m_views.toDebugger.clear();
    QList<QPair<int, int>> states;
    d->OnStateChange = [&](TDebugger *, int from, int to) { states.append({from, to}); };
    bool canRun = true, canStep = true, canCursor = true;
    QTimer::singleShot(300, [&] {
        canRun = d->CanRun();
        canStep = d->CanStep();
        canCursor = d->CanRunToCursor(QStringLiteral("/s/main.php"), 4);
        if (second == QLatin1String("next"))
            d->StepOver();
        else if (second == QLatin1String("step"))
            d->StepInto();
        else if (second == QLatin1String("run"))
            d->Run();
        else
            d->RunToCursor(QStringLiteral("/s/main.php"), 4);
    });
    d->RefreshLocals();
    QVERIFY(!canRun);
    QVERIFY(!canStep);
    QVERIFY(!canCursor);
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentFile, QStringLiteral("/s/main.php"));
    QCOMPARE(d->CurrentLine, 3);
    QCOMPARE(states, (QList<QPair<int, int>>{}));
    QCOMPARE(m_views.toDebugger, QStringList({"locals"}));
    QVERIFY(d->CanStep());
}

// Step Over on a line that calls a function stops at the next line, once.
void TstDebugSession::stepOverCallOnce()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("twice.php"), QString(), QString(), QmtEnv());
    QVERIFY2(d->CanRun(), qPrintable(dialogs.Texts().join('|')));
    d->StepInto();
    QCOMPARE(d->CurrentLine, 9);
    QCOMPARE(StepToEnd(*d, false), QStringList({"twice.php:10", "twice.php:11"}));
    QVERIFY(d->IsIdle());
}

// Out of a function of the included file to the caller's next line, where the value it
// returned has been stored; out of the main file's top level the program runs to its end.
void TstDebugSession::stepOutToTheCaller()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("main.php"), QString(), QString(), QmtEnv());
    QVERIFY2(d->CanRun(), qPrintable(dialogs.Texts().join('|')));
    d->ToggleBreakpoint(SiteFile("inc.php"), 5);
    d->Run();
    QCOMPARE(d->CurrentLine, 5);
    QVERIFY(d->CanStepOut());
    d->StepOut();
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentFile, SiteFile("main.php"));
    QCOMPARE(d->CurrentLine, 7);
    QStringList value;
    QVERIFY(d->GetVariableValue(QStringLiteral("$r"), value));
    QCOMPARE(value, QStringList({"5"}));
    d->StepOut();
    QVERIFY(d->IsIdle());
}

// A condition belongs to its breakpoint: it moves with it and goes with it.
void TstDebugSession::conditionsFollowTheirBreakpoints()
{
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(dir.filePath(QStringLiteral("main.php")), QString(),
                                         QString(), QmtEnv(ScriptedBackEnd(dir)));
    const QString file = QStringLiteral("/s/a.php");
    d->ToggleBreakpoint(file, 6);
    int changes = 0;
    d->OnBreakpointChange = [&](TDebugger *, const QString &, int) { ++changes; };
    d->SetBreakpointCondition(file, 6, {QStringLiteral("$i == 3"), 2});
    QCOMPARE(changes, 1);
    QVERIFY(!d->BreakpointsSent);
    d->ShiftBreakpoints(file, true, 2, 3);
    QCOMPARE(d->BreakpointCondition(file, 9).expression, QStringLiteral("$i == 3"));
    QCOMPARE(d->BreakpointCondition(file, 9).hitCount, 2);
    QVERIFY(d->BreakpointCondition(file, 6).IsEmpty());
    d->ToggleBreakpoint(file, 9);
    d->ToggleBreakpoint(file, 9);
    QVERIFY(d->BreakpointCondition(file, 9).IsEmpty()); // a new breakpoint stops always
    d->SetBreakpointCondition(file, 9, {QStringLiteral("$x"), 0});
    d->ClearAllBreakpoints();
    d->ToggleBreakpoint(file, 9);
    QVERIFY(d->BreakpointCondition(file, 9).IsEmpty());
}

void TstDebugSession::programOutputWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("no line end before the prompt") << "hello.php" << 1 << "Hello World"
                                                   << "Hello World";
    QTest::newRow("two megabytes") << "flood.php" << 2000 << QString(999, QLatin1Char('x'))
                                   << QString(999, QLatin1Char('x'));
    // What the program prints while it ends comes after its last line of code.
    QTest::newRow("two megabytes, then output at the end")
        << "tail.php" << 2002 << QString(999, QLatin1Char('y')) << "destructed";
}

// What the program prints reaches the output whole by the time the run ends, and the
// debugger's prompt is no part of it.
void TstDebugSession::programOutputWhole()
{
    QFETCH(QString, file);
    QFETCH(int, lines);
    QFETCH(QString, first);
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile(file), QString(), QString(), QmtEnv());
    QStringList output;
    d->OnProgramOutput = [&](TDebugger *, const QStringList &l) { output += l; };
    d->Run();
    QVERIFY(d->IsIdle());
    QCOMPARE(output.size(), lines);
    QCOMPARE(output.first(), first);
    QTEST(output.last(), "last");
    QCOMPARE(output.count(first), lines - (first == output.last() ? 0 : 2));
    QVERIFY(!output.join('\n').contains(QStringLiteral("(pdb)")));
}

// New program arguments restart the debugger, so the next run sees them; without a
// configuration file the command line gives the program no extra argument.
void TstDebugSession::newArgumentsReachTheProgram()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("args.php"), QString(), QStringLiteral("a"),
                                         QmtEnv());
    d->StepInto();
    QVERIFY(d->IsPaused());
    QStringList value;
    QVERIFY(d->GetVariableValue(QStringLiteral("implode('|', array_slice($argv, 1))"), value));
    QCOMPARE(value, QStringList({"'a'"}));
    d->Proc()->ProgramArgs = QStringLiteral("b c");
    d->MainFileChanged(); // what the arguments dialog does
    QVERIFY(d->IsIdle());
    d->StepInto();
    QVERIFY(d->IsPaused());
    value.clear();
    QVERIFY(d->GetVariableValue(QStringLiteral("implode('|', array_slice($argv, 1))"), value));
    QCOMPARE(value, QStringList({"'b|c'"}));
    d->Reset();
}

// A project opened through a symbolic link: the execution point is reported in the link's
// terms, the ones the editors use.
void TstDebugSession::symlinkedDirectory()
{
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(Site, link));
    auto d = std::make_shared<TDebugger>(link + QStringLiteral("/main.php"), QString(),
                                         QString(), QmtEnv());
    const QString inc = link + QStringLiteral("/inc.php");
    d->ToggleBreakpoint(inc, 5);
    d->Run();
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentFile, inc);
    QCOMPARE(d->CurrentLine, 5);
    QCOMPARE(d->GetLineState(inc, 5) & dlCurrent, int(dlCurrent));
    d->StepOver();
    d->StepOver();
    QCOMPARE(d->CurrentFile, link + QStringLiteral("/main.php"));
    d->Reset();
}

// A program waiting for input stops at a pause like any other.
void TstDebugSession::pauseProgramReadingInput()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("stdin.php"), QString(), QString(), QmtEnv());
    QStringList output;
    d->OnProgramOutput = [&](TDebugger *, const QStringList &l) { output += l; };
    QTimer::singleShot(1500, [&] { d->Pause(); });
    bool reset = false;
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, [&] { reset = true; d->Reset(); });
    safety.start(20000);
    d->Run();
    safety.stop();
    QVERIFY(!reset);
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentFile, SiteFile("stdin.php"));
    QCOMPARE(d->CurrentLine, 3);
    QVERIFY(output.contains(QStringLiteral("waiting")));
    // Stopped inside the read, PHP's debugger evaluates nothing: the locals come from its
    // list of variables, a variable's value from there too, and other expressions say why
    // they have no value.
    d->RefreshLocals();
    QCOMPARE(m_views.Local(QStringLiteral("$asked")), QStringLiteral("'name'"));
    QCOMPARE(m_views.Local(QStringLiteral("$tries")), QStringLiteral("array"));
    QStringList value;
    QVERIFY(d->GetVariableValue(QStringLiteral("$asked"), value));
    QCOMPARE(value, QStringList({"'name'"}));
    value.clear();
    QVERIFY(d->GetVariableValue(QStringLiteral("strlen($asked)"), value));
    QCOMPARE(value, QStringList({"(not available while the program waits in fgets())"}));
    // The call stack, then the program goes on from there: the read ends without input.
    QStringList errors;
    d->OnProgramError = [&](TDebugger *, const QString &line) { errors << line; };
    d->RefreshCallStack();
    QCOMPARE(m_views.stack.value(0), SiteFile("stdin.php") + QStringLiteral(":3 fgets()"));
    d->StepOver();
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentLine, 4);
    d->RefreshCallStack();
    QCOMPARE(m_views.stack.value(0).section(QLatin1Char(' '), 0, 0),
             SiteFile("stdin.php") + QStringLiteral(":4"));
    d->Run();
    QVERIFY(d->IsIdle());
    QVERIFY(output.contains(QStringLiteral("got ")));
    QCOMPARE(errors, QStringList());
    // Paused there again, a run goes on at once.
    output.clear();
    QTimer::singleShot(1500, [&] { d->Pause(); });
    d->Run();
    QVERIFY(d->IsPaused());
    d->RefreshLocals();
    d->Run();
    QVERIFY(d->IsIdle());
    QVERIFY(output.contains(QStringLiteral("got ")));
    QCOMPARE(errors, QStringList());
}

void TstDebugSession::breakpointsOnCodeLines_data()
{
    QTest::addColumn<bool>("lineInfo"); // the file's code lines are known: 3 4 5
    QTest::addColumn<bool>("late");     // ... only after the breakpoint was set
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<int>>("breakpoints");
    QTest::newRow("code line") << true << false << 4 << QList<int>{4};
    QTest::newRow("blank line before code") << true << false << 2 << QList<int>{3};
    QTest::newRow("after the last code line") << true << false << 9 << QList<int>{};
    QTest::newRow("nothing known") << false << false << 2 << QList<int>{2};
    QTest::newRow("blank line, code known later") << true << true << 2 << QList<int>{3};
    QTest::newRow("code line, code known later") << true << true << 5 << QList<int>{5};
    QTest::newRow("after the code, known later") << true << true << 9 << QList<int>{};
}

// A breakpoint the program could never hit is moved to the next line holding code, or not
// set when no such line follows; also when the code lines become known after it was set.
void TstDebugSession::breakpointsOnCodeLines()
{
    QFETCH(bool, lineInfo);
    QFETCH(bool, late);
    QFETCH(int, line);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(dir.filePath(QStringLiteral("main.php")), QString(),
                                         QString(), QmtEnv(ScriptedBackEnd(dir)));
    const QString file = QStringLiteral("/s/main.php");
    if (lineInfo && !late)
        QVERIFY(LoadLineInfoNow(*d, file));
    d->ToggleBreakpoint(file, line);
    if (late)
        QVERIFY(LoadLineInfoNow(*d, file));
    const QList<int> *list = d->GetBreakpoints().ValueOr(file);
    QTEST(list ? *list : QList<int>{}, "breakpoints");
}

// A back end that never answers: the session does not wait for it for good; it says so and
// leaves the debugger disabled.
void TstDebugSession::silentBackEnd()
{
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(SiteFile("main.php"), QString(), QString(),
                                         QmtEnv(Script(dir, "while read l; do :; done\n")));
    d->Proc()->StartLimitMs = 2000;
    QVERIFY(LoadLineInfoNow(*d, SiteFile("main.php")));
    QVERIFY(!d->HasLineInfo(SiteFile("main.php")));
    QVERIFY(dialogs.Texts().contains(
        QStringLiteral("Unable to open a debug process, debugger disabled.")));
    QVERIFY(!d->CanRun());
    d->Run();
    QVERIFY(d->IsIdle());
}

void TstDebugSession::programReadsItsOwnInput_data()
{
    QTest::addColumn<QString>("input"); // sent once the program waits; empty: end of input
    QTest::addColumn<QString>("got");
    QTest::newRow("a line") << "typed here" << "got typed here";
    QTest::newRow("end of input") << "" << "got ";
}

// A program that reads its standard input under the debugger gets what is sent for it
// while it runs, or the end of its input; never the debugger's commands.
void TstDebugSession::programReadsItsOwnInput()
{
    QFETCH(QString, input);
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("stdin.php"), QString(), QString(), QmtEnv());
    QStringList output;
    d->OnProgramOutput = [&](TDebugger *s, const QStringList &l) {
        output += l;
        if (l.contains(QStringLiteral("waiting"))) {
            QVERIFY(s->IsRunning());
            QVERIFY(input.isEmpty() ? s->EndProgramInput() : s->SendProgramInput(input));
        }
    };
    QTimer safety; // a program that never got its input is ended
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, [&] { d->Reset(); });
    safety.start(30000);
    d->Run();
    safety.stop();
    QVERIFY(d->IsIdle());
    QTEST(output.value(output.indexOf(QStringLiteral("waiting")) + 1), "got");
    // The next run waits for its own input again: a pause finds it there.
    QTimer::singleShot(1500, [&] { d->Pause(); });
    output.clear();
    input = QStringLiteral("-");
    d->OnProgramOutput = [&](TDebugger *, const QStringList &l) { output += l; };
    safety.start(30000);
    d->Run();
    safety.stop();
    QVERIFY(d->IsPaused());
    QCOMPARE(d->CurrentLine, 3);
    d->Reset();
}

void TstDebugSession::lineInfoInBackground_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens while the answer is on its way
    QTest::addColumn<QStringList>("answered");   // files announced with their code lines
    QTest::addColumn<bool>("known");             // line 4 is known to hold code afterwards
    QTest::newRow("nothing") << "" << QStringList{"/s/main.php"} << true;
    QTest::newRow("asked again") << "ask" << QStringList{"/s/main.php"} << true;
    QTest::newRow("a run") << "run" << QStringList{"/s/main.php"} << true;
    QTest::newRow("the file is edited") << "edit" << QStringList{} << false;
    QTest::newRow("the session ends") << "end" << QStringList{} << false;
}

// The code lines of a file are asked for without waiting: the caller goes on at once, and
// the lines arrive later (the back end takes a second), unless the file was edited or the
// session ended meanwhile. Commands given meanwhile get their own answers.
void TstDebugSession::lineInfoInBackground()
{
    QFETCH(QString, meanwhile);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(dir.filePath(QStringLiteral("main.php")), QString(),
                                         QString(), QmtEnv(SlowBackEnd(dir)));
    QVERIFY(d->CanRun());
    const QString file = QStringLiteral("/s/main.php");
    QStringList answered;
    d->OnLineInfo = [&](TDebugger *, const QString &f) { answered << f; };
    d->LoadLineInfo(file);
    QVERIFY(d->LineInfoPending(file)); // the call returned before the answer
    QVERIFY(!d->IsExecutableLine(file, 4));
    QVERIFY(d->CanRun()); // nothing waits
    const QString question = QStringLiteral("lineinfo ") + file;
    QVERIFY(QTest::qWaitFor([&] { return m_views.toDebugger.contains(question); }, 30000));
    QVERIFY(d->LineInfoPending(file)); // sent, not answered yet
    if (meanwhile == QLatin1String("ask")) {
        d->LoadLineInfo(file);
    } else if (meanwhile == QLatin1String("run")) {
        d->Run(); // after the answer that is on its way
        QVERIFY(d->IsPaused());
        QCOMPARE(d->CurrentLine, 3);
    } else if (meanwhile == QLatin1String("edit")) {
        d->ClearLineInfo(file);
    } else if (meanwhile == QLatin1String("end")) {
        const std::weak_ptr<TDebugger> weak = d;
        d.reset();
        QVERIFY(weak.expired()); // its debugger went with it: no answer can come any more
        QCoreApplication::processEvents();
        QTEST(answered, "answered");
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return !d->LineInfoPending(file); }, 30000));
    // A later command gets its own answer, not the one that was on its way.
    d->StepInto();
    QVERIFY(d->IsPaused());
    QTEST(answered, "answered");
    QTEST(d->IsExecutableLine(file, 4), "known");
    QCOMPARE(m_views.toDebugger.count(question), 1);
    QCOMPARE(d->CurrentFile, file);
    QCOMPARE(d->CurrentLine, 3);
}

// Locals of some hundred kilobytes in many short lines arrive whole, and the answers after
// them are their own.
void TstDebugSession::largeLocalsWhole()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("many.php"), QString(), QString(), QmtEnv());
    d->StepInto();
    d->StepOver();
    QCOMPARE(d->CurrentLine, 3);
    for (int round = 0; round < 3; ++round) {
        m_views.locals.clear();
        d->RefreshLocals();
        QCOMPARE(m_views.locals.size(), 20003); // and $argv, $argc, $i
        QCOMPARE(m_views.Local(QStringLiteral("$v19999")), QStringLiteral("19999"));
        QStringList value;
        QVERIFY(d->GetVariableValue(QStringLiteral("$i + 1"), value));
        QCOMPARE(value, QStringList({"20001"}));
    }
    d->Reset();
}

// An answer that comes in two writes, the first ending a line, is read whole from a back end
// that ends its answers with the prompt, as qmt does: a busy machine can leave any pause
// between two reads of a long answer.
void TstDebugSession::answerInPiecesIsWhole()
{
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(
        dir.filePath(QStringLiteral("main.php")), QString(), QString(),
        QmtEnv(Script(dir, "while read l; do case \"$l\" in run|continue|next|step|out)\n"
                           "echo 'Location: /s/main.php:3' >&2 ;;\n"
                           "locals) printf 'VAR:$a\\n1\\n' >&2; sleep 0.4;"
                           " printf 'VAR:$b\\n2\\n' >&2 ;;\n"
                           "*) echo ok >&2 ;; esac; echo '(pdb)'; done\n")));
    d->Run();
    QVERIFY(d->IsPaused());
    for (int round = 0; round < 2; ++round) {
        m_views.locals.clear();
        d->RefreshLocals();
        QCOMPARE(m_views.Local(QStringLiteral("$a")), QStringLiteral("1"));
        QCOMPARE(m_views.Local(QStringLiteral("$b")), QStringLiteral("2"));
        // The next answer is its own, not the rest of the one before.
        QStringList value;
        QVERIFY(d->GetVariableValue(QStringLiteral("$x"), value));
        QCOMPARE(value, QStringList({"ok"}));
    }
}

// A program that asks without ending the line shows its question while it waits for the
// answer, not only once it goes on.
void TstDebugSession::promptWithoutLineEnd()
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(SiteFile("prompt.php"), QString(), QString(), QmtEnv());
    QStringList output;
    d->OnProgramOutput = [&](TDebugger *s, const QStringList &l) {
        output += l;
        if (l.contains(QStringLiteral("Your name? ")) && s->IsRunning())
            s->SendProgramInput(QStringLiteral("Bob"));
    };
    QTimer safety; // the question never showed: the program waits for good
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, [&] { d->Reset(); });
    safety.start(30000);
    d->Run();
    safety.stop();
    QVERIFY(d->IsIdle());
    QCOMPARE(output, QStringList({"Your name? ", "Hi Bob"}));
}

// A question the debugger never answers: after a few seconds the user is asked whether to
// reset; No waits on, Yes restarts the debugger and the session is usable again.
void TstDebugSession::unansweredCommandOffersReset()
{
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto d = std::make_shared<TDebugger>(
        dir.filePath(QStringLiteral("main.php")), QString(), QString(),
        QmtEnv(Script(dir, "while read l; do case \"$l\" in run|continue|next|step|out)\n"
                           "echo 'Location: /s/main.php:3' >&2 ;;\nlocals) ;;\n"
                           "*) echo ok >&2 ;; esac; done\n")));
    d->Proc()->AnswerLimitMs = 300;
    d->Run();
    QVERIFY(d->IsPaused());
    dialogs.QueueAnswer(mrNo);
    dialogs.QueueAnswer(mrYes);
    d->RefreshLocals();
    QCOMPARE(dialogs.Texts().count(
                 QStringLiteral("The debugger does not answer. Reset the debug session?")),
             2);
    QVERIFY(d->IsIdle());
    QVERIFY(QTest::qWaitFor([&] { return d->CanRun(); }, 10000));
    d->Run();
    QVERIFY(d->IsPaused());
}

// Whether a process has ended: gone, or a zombie nobody has reaped yet.
bool ProcessEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// A debugged endless loop in a child IDE-like process killed with SIGKILL: the debugger and
// PHP's debugger under it end with it, nothing is left running.
void TstDebugSession::debuggerEndsWithTheIde()
{
    QProcess ide;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_HOLD_SESSION"), SiteFile(QStringLiteral("loop.php")));
    ide.setProcessEnvironment(env);
    ide.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(ide.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return ide.canReadLine(); }, 60000));
    const qint64 qmt = ide.readLine().trimmed().toLongLong();
    QVERIFY(qmt > 0);
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(qmt));
    QVERIFY(children.open(QIODevice::ReadOnly));
    const QList<QByteArray> under = children.readAll().trimmed().split(' ');
    children.close();
    QCOMPARE(under.size(), 1); // phpdbg
    const qint64 phpdbg = under.first().toLongLong();
    QVERIFY(phpdbg > 0 && !ProcessEnded(phpdbg));
    ::kill(pid_t(ide.processId()), SIGKILL);
    QVERIFY(ide.waitForFinished(10000));
    const bool ended =
        QTest::qWaitFor([&] { return ProcessEnded(qmt) && ProcessEnded(phpdbg); }, 10000);
    for (qint64 pid : {qmt, phpdbg}) // nothing left behind when it failed
        if (!ProcessEnded(pid))
            ::kill(pid_t(pid), SIGKILL);
    QVERIFY2(ended, "the debugger outlived the IDE");
}

namespace {

// The child of debuggerEndsWithTheIde: runs the given file under the debugger, says the
// debugger's process id once the program runs, and waits to be killed.
int HoldSession(const QString &file)
{
    TScriptedDialogs dialogs;
    auto d = std::make_shared<TDebugger>(file, QString(), QString(), QmtEnv());
    d->OnProgramOutput = [&](TDebugger *, const QStringList &) {
        static bool said = false;
        if (said)
            return;
        said = true;
        printf("%lld\n", d->Proc()->findChild<QProcess *>()->processId());
        fflush(stdout);
    };
    d->Run();
    return 1; // the run ended: it was to be killed
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const QString hold = qEnvironmentVariable("QV_HOLD_SESSION"); !hold.isEmpty())
        return HoldSession(hold);
    TstDebugSession tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_debugsession.moc"
