// Debugging through the main window, offscreen, with real PHP behind the real qmt: a
// breakpoint in a function of an included file, the execution line and the debug windows,
// stepping across files, run to cursor, a pause of an endless loop, evaluation, reset, and
// breakpoints that follow edits and survive a restart of the debugger process.
#include "mainformfixture.h"
#include "app/debugcommands.h"
#include "app/mainform.h"
#include "app/panelines.h"
#include "debugger/debugger.h"
#include "editor/syneditor.h"
#include "project/projectprop.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>

namespace {

const QString Site = QStringLiteral(QV_SOURCE_DATA "/site");

struct TFixture : TMainFormFixture {
    QString dir;
    TFixture()
    {
        form->config()->tagsEnabled = false;
        form->config()->qmtBinary = QStringLiteral(QV_BIN_DIR "/qmt");
        form->config()->qmtConfigFile.clear();
        form->config()->phpExtensions = {"php"};
        form->config()->debuggerEnabled = true;
        Start();
    }
    // The sample program copied into a console project with the given main file.
    QString Project(const QString &mainFile)
    {
        dir = root.File("dbg");
        QDir().mkpath(dir);
        TProjectProp p;
        p.projectDirectory = dir;
        p.projectName = "dbg";
        p.projectType = ptConsole;
        p.SetProjectFileName(dir + "/dbg.qvdb");
        for (const QString &name : {"main.php", "inc.php", "loop.php"}) {
            QFile::copy(Site + "/" + name, dir + "/" + name);
            QFile(dir + "/" + name).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            p.AddFile(dir + "/" + name, true, false);
        }
        p.mainFile = mainFile;
        p.showLocalVars = true;
        p.showCallStack = true;
        p.SaveProject(false);
        return p.databaseFileName;
    }
    QString File(const QString &name) const { return dir + "/" + name; }
    TDebugCommands *Debug() const { return form->debugCommands(); }
    std::shared_ptr<TDebugger> Session() const { return Debug()->Session(); }
    void Trigger(QAction *a)
    {
        form->updateActions();
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        a->trigger();
        QTest::qWait(50); // the editors' marks follow once the events are handled
    }
    TSynEditor *Control(const IEditorPtr &e) const
    {
        return dynamic_cast<TSynEditor *>(e->GetEditControl());
    }
    QString ActiveName() const
    {
        return AppSlots::ActiveEditor ? QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName()
                                      : QString();
    }
    int ActiveLine() const
    {
        return AppSlots::ActiveEditor ? AppSlots::ActiveEditor->GetCaretPos().y() : -1;
    }
    QString Local(const QString &name) const
    {
        QTreeWidget *list = Debug()->frmLocalVars->lvLocals;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name)
                return list->topLevelItem(i)->text(1);
        return "<none>";
    }
};

} // namespace

class TestDebugCommands : public QObject {
    Q_OBJECT
private slots:
    void breakpointStepAndReset()
    {
        TFixture f;
        f.form->doOpenProject(f.Project("main.php"));
        QVERIFY(f.Session());
        f.form->updateActions();
        QVERIFY(f.form->actDebugRun->isEnabled());
        QVERIFY(!f.form->actDebugPause->isEnabled());
        QVERIFY(!f.form->actDebugReset->isEnabled());

        // A breakpoint inside a function of the included file, set from the editor.
        IEditorPtr main = f.form->openOrActivateFile(f.File("main.php"));
        main->GotoLine(9);
        IEditorPtr inc = f.form->openOrActivateFile(f.File("inc.php"));
        QVERIFY(inc);
        inc->GotoLine(5);
        f.Trigger(f.form->actDebugToggleBreakpoint);
        QCOMPARE(f.Session()->GetLineState(f.File("inc.php"), 5), dlBreakpoint | dlExecutable);
        inc->Repaint();
        QCOMPARE(f.Control(inc)->LineGlyph(5), 3);
        QCOMPARE(f.Control(inc)->LineColor(5), TSynEditor::lcRed);
        f.form->openOrActivateFile(f.File("main.php"));
        const QString startName = f.ActiveName();
        const int startLine = f.ActiveLine();

        f.Trigger(f.form->actDebugRun);
        QVERIFY(f.Session()->IsPaused());
        QCOMPARE(f.ActiveName(), QString("inc.php"));
        QCOMPARE(f.ActiveLine(), 5);
        QCOMPARE(f.Control(inc)->LineGlyph(5), 2);
        QCOMPARE(f.Control(inc)->LineColor(5), TSynEditor::lcBlue);
        QVERIFY(f.Control(inc)->isReadOnly());
        QCOMPARE(f.form->statusPanels[4]->text(), QString(" Program is paused"));
        QVERIFY(!f.form->bProjGo->isEnabled());
        QVERIFY(f.Debug()->frmLocalVars->isVisible());
        QVERIFY(f.Debug()->frmDebugCallStack->isVisible());
        QCOMPARE(f.Local("$a"), QString("2"));
        QCOMPARE(f.Local("$b"), QString("3"));
        QListWidget *stack = f.Debug()->frmDebugCallStack->lvCallStack;
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->item(0)->text(), f.File("inc.php") + ":5 add(a=2, b=3)");
        QCOMPARE(stack->item(2)->text(), QString("(top level)"));
        f.form->updateActions();
        QVERIFY(f.form->actDebugReset->isEnabled());
        QVERIFY(!f.form->actDebugPause->isEnabled());

        // Step Over leaves the function for the caller's next line; Step Into enters the next.
        f.Trigger(f.form->actDebugStepOver);
        QCOMPARE(f.ActiveLine(), 6);
        QCOMPARE(f.Control(inc)->LineGlyph(5), 3); // the execution line has moved on
        f.Trigger(f.form->actDebugStepOver);
        QCOMPARE(f.ActiveName(), QString("main.php"));
        QCOMPARE(f.ActiveLine(), 7);
        QCOMPARE(f.Local("$r"), QString("5"));
        f.Trigger(f.form->actDebugStepOver);
        QVERIFY(f.form->outputLines()->Lines().contains("r=5"));
        f.Trigger(f.form->actDebugStepInto);
        QCOMPARE(f.ActiveName(), QString("inc.php"));
        QCOMPARE(f.ActiveLine(), 11);
        QStringList value;
        QVERIFY(f.Session()->GetVariableValue("count($items) * 2", value));
        QCOMPARE(value, QStringList({"6"}));

        // Reset ends the run and gives the editors back.
        f.Trigger(f.form->actDebugReset);
        QVERIFY(f.Session()->IsIdle());
        QCOMPARE(f.form->statusPanels[4]->text(), QString(" Ready"));
        QVERIFY(!f.Control(inc)->isReadOnly());
        QCOMPARE(f.Control(inc)->LineGlyph(11), 0);
        QVERIFY(!f.Debug()->frmLocalVars->isVisible());
        QVERIFY(f.form->bProjGo->isEnabled());
        QCOMPARE(f.ActiveName(), startName); // where the run started
        QCOMPARE(f.ActiveLine(), startLine);

        // Run To Cursor stops at the caret's line (before the breakpoint's function runs).
        f.form->openOrActivateFile(f.File("main.php"))->GotoLine(5);
        QCOMPARE(f.ActiveName(), QString("main.php"));
        f.Trigger(f.form->actDebugRunToCursor);
        QCOMPARE(f.ActiveName(), QString("main.php"));
        QCOMPARE(f.ActiveLine(), 5);
        QVERIFY(f.Session()->IsPaused());
        QCOMPARE(f.Local("$x"), QString("2"));
        QVERIFY(!f.Session()->IsBreakpoint(f.File("main.php"), 5));
        f.Trigger(f.form->actDebugReset);

        // Lines inserted above the breakpoint carry it along; saved, the run stops there.
        inc = f.form->openOrActivateFile(f.File("inc.php"));
        f.Control(inc)->setCursorPosition(1, 0);
        f.Control(inc)->insert("// one\n// two\n");
        QVERIFY(f.Session()->IsBreakpoint(f.File("inc.php"), 7));
        QVERIFY(!f.Session()->IsBreakpoint(f.File("inc.php"), 5));
        f.dialogs.QueueAnswer(mrYes); // save it
        f.Trigger(f.form->actDebugRun);
        QCOMPARE(f.ActiveName(), QString("inc.php"));
        QCOMPARE(f.ActiveLine(), 7);
        QCOMPARE(f.Local("$a"), QString("2"));
        f.Trigger(f.form->actDebugReset);

        // The debugger process dies: the breakpoints go to the new one.
        QProcess *p = f.Session()->Proc()->findChild<QProcess *>();
        QVERIFY(p);
        ::kill(pid_t(p->processId()), SIGKILL);
        QTest::qWait(300);
        f.form->actDebugRun->trigger();
        if (f.Session()->IsIdle())
            f.Trigger(f.form->actDebugRun);
        QCOMPARE(f.ActiveLine(), 7);
        QVERIFY(f.Session()->IsPaused());
        f.Trigger(f.form->actDebugReset);
    }

    // Paused in an included file, Run To Cursor is offered on a code line of the main file
    // and runs there.
    void runToCursorWhilePaused()
    {
        TFixture f;
        f.form->doOpenProject(f.Project("main.php"));
        QVERIFY(f.Session());
        IEditorPtr inc = f.form->openOrActivateFile(f.File("inc.php"));
        QVERIFY(inc);
        f.Session()->ToggleBreakpoint(f.File("inc.php"), 5);
        f.Trigger(f.form->actDebugRun);
        QVERIFY(f.Session()->IsPaused());
        IEditorPtr main = f.form->openOrActivateFile(f.File("main.php"));
        QVERIFY(main);
        main->Activate();
        main->GotoLine(9);
        f.Trigger(f.form->actDebugRunToCursor);
        QVERIFY(f.Session()->IsPaused());
        QCOMPARE(f.ActiveName(), QString("main.php"));
        QCOMPARE(f.Session()->CurrentLine, 9);
        f.Trigger(f.form->actDebugReset);
    }

    // Closing the window while a program runs asks about the debug session; Yes ends it and
    // the window closes.
    void closeWhileRunning()
    {
        TFixture f;
        f.form->doOpenProject(f.Project("loop.php"));
        QVERIFY(f.Session());
        f.form->show();
        bool closed = false;
        QTimer::singleShot(1500, f.form.get(), [&] {
            f.dialogs.QueueAnswer(mrYes);
            closed = f.form->close();
        });
        f.Trigger(f.form->actDebugRun);
        QVERIFY(f.dialogs.Texts().contains(
            "You are currently debugging. Do you want to close the debug session?"));
        QVERIFY(!f.dialogs.Texts().join('|').contains("A tool is still running"));
        QVERIFY(closed);
        QVERIFY(!f.Session() || f.Session()->IsIdle());
    }

    void pauseEndlessLoopAndEvaluate()
    {
        TFixture f;
        f.form->doOpenProject(f.Project("loop.php"));
        QVERIFY(f.Session());
        f.form->actDebugProcessWatcher->trigger();
        TfrmDebugProcWatch *watch = f.Debug()->frmDebugProcWatch;
        QVERIFY(watch->isVisible());
        bool pauseEnabled = false;
        QTimer::singleShot(1500, f.form.get(), [&] {
            pauseEnabled = f.form->actDebugPause->isEnabled(); // set during the wait
            f.form->actDebugPause->trigger();
        });
        f.Trigger(f.form->actDebugRun);
        QVERIFY(pauseEnabled);
        QVERIFY(f.Session()->IsPaused());
        QCOMPARE(f.ActiveName(), QString("loop.php"));
        QCOMPARE(f.ActiveLine(), 4);
        QVERIFY(f.form->outputLines()->Lines().contains("looping"));
        // The watcher saw the traffic.
        QVERIFY(watch->memoToDebugger->toPlainText().split('\n').contains("run"));
        QVERIFY(watch->memoFromDebugger->toPlainText().contains(
            "Location: " + f.File("loop.php") + ":4"));
        QVERIFY(watch->memoProgramOutput->toPlainText().contains("looping"));
        QStringList value;
        QVERIFY(f.Session()->GetVariableValue("$i * 2", value));
        QCOMPARE(value.size(), 1);
        QVERIFY(value.first().toLongLong() > 0);
        QCOMPARE(value.first().toLongLong() % 2, 0);
        // Closing the project during a session lets it go with its process.
        f.form->closeProject();
        QVERIFY(!f.Session());
        QVERIFY(!AppSlots::Debugger);
        f.form->updateActions();
        QVERIFY(!f.form->actDebugRun->isEnabled());
        QVERIFY(!f.form->actDebugToggleBreakpoint->isEnabled());
    }

    void breakpointsWindowAndTip()
    {
        TFixture f;
        f.form->doOpenProject(f.Project("main.php"));
        f.Session()->ToggleBreakpoint(f.File("inc.php"), 11);
        f.Session()->ToggleBreakpoint(f.File("inc.php"), 5);
        f.Trigger(f.form->actDebugBreakpoints);
        QTreeWidget *list = f.Debug()->frmDebugBreakpoints->lvBreakpoints;
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QString("11")); // last line first
        list->setCurrentItem(list->topLevelItem(0));
        f.Debug()->frmDebugBreakpoints->ClearClick();
        QCOMPARE(list->topLevelItemCount(), 1);
        QVERIFY(!f.Session()->IsBreakpoint(f.File("inc.php"), 11));
        list->setCurrentItem(list->topLevelItem(0));
        f.Debug()->frmDebugBreakpoints->ViewSourceClick();
        QCOMPARE(f.ActiveName(), QString("inc.php"));
        QCOMPARE(f.ActiveLine(), 5);
        // Clearing the main file lets the session go.
        QVERIFY(f.form->project()->SetMainFile(QString()) || f.form->project()->mainFile.isEmpty());
        QVERIFY(!f.Session());
    }
};

QTEST_MAIN(TestDebugCommands)
#include "tst_debugcommands.moc"
