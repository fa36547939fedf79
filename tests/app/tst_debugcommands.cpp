// Debugging through the main window, offscreen, with real PHP behind the real qmt: a
// breakpoint in a function of an included file, the execution line and the debug windows,
// stepping across files, run to cursor, a pause of an endless loop, evaluation, reset, and
// breakpoints that follow edits and survive a restart of the debugger process.
#include "app/debugcommands.h"
#include "app/mainform.h"
#include "app/panelines.h"
#include "app/projecttree.h"
#include "app/workspace.h"
#include "debugger/debugger.h"
#include "editor/editorform.h"
#include "editor/syneditor.h"
#include "mainformfixture.h"
#include "project/projectprop.h"

#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>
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
        for (const char *name : {"main.php", "inc.php", "loop.php", "stdin.php", "throw.php"}) {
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
    // The value the Watches window shows for an expression.
    QString Watch(const QString &expression) const
    {
        QTreeWidget *list = Debug()->frmDebugWatches->lvWatches;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == expression)
                return list->topLevelItem(i)->text(1);
        return "<none>";
    }
    bool RunToCursorOffered(const QString &name, int line)
    {
        f_open(name)->GotoLine(line);
        form->updateActions();
        return form->actDebugRunToCursor->isEnabled();
    }
    IEditorPtr f_open(const QString &name)
    {
        IEditorPtr e = form->openOrActivateFile(File(name));
        if (e)
            e->Activate();
        AwaitLineInfo(name);
        return e;
    }
    // The code lines of an open file arrive after it opened.
    void AwaitLineInfo(const QString &name)
    {
        QVERIFY(QTest::qWaitFor(
            [&] { return !Session() || !Session()->LineInfoPending(File(name)); }, 60000));
    }
    // Runs the program and pauses it once it has run for a while.
    void RunAndPause()
    {
        QTimer::singleShot(1200, form.get(), [this] { form->actDebugPause->trigger(); });
        Trigger(form->actDebugRun);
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
    // One session as a user has it, with the windows docked in the main window: a breakpoint
    // in an included file, Step Out, Step Over across a call, Step Into, Run To Cursor, watches
    // evaluated at every stop, Evaluate/Modify, a pause of an endless loop and of a program
    // waiting for input, Reset; the dock layout is kept in the workspace file.
    void recordedSession()
    {
        TFixture f;
        f.form->config()->saveWorkspace = true;
        f.form->doOpenProject(f.Project("main.php"));
        QVERIFY(f.Session());
        TDebugCommands *d = f.Debug();
        for (TDebugToolWindow *w : std::initializer_list<TDebugToolWindow *>{
                 d->frmLocalVars, d->frmDebugCallStack, d->frmDebugWatches,
                 d->frmDebugBreakpoints}) {
            QVERIFY2(w->Dock && w->Dock->parentWidget() == f.form.get(),
                     qPrintable(w->windowTitle()));
            QVERIFY(f.form->dockWidgetArea(w->Dock) != Qt::NoDockWidgetArea);
            QVERIFY(w->Dock->features() & QDockWidget::DockWidgetFloatable);
            QVERIFY(!w->Dock->accessibleName().isEmpty());
        }

        // Add Watch is on the editor's context menu; it takes the variable at the caret.
        IEditorPtr main = f.f_open("main.php");
        auto *form = qobject_cast<TEditorForm *>(f.Control(main)->parentWidget());
        for (QWidget *w = f.Control(main); w && !form; w = w->parentWidget())
            form = qobject_cast<TEditorForm *>(w);
        QVERIFY(form);
        QVERIFY(form->pmnuEditor->actions().contains(d->actDebugAddWatch));
        f.Control(main)->setCursorPosition(5, 2); // just after "$r" of line 6
        f.Trigger(d->actDebugAddWatch);
        QVERIFY(d->frmDebugWatches->Showing());
        QCOMPARE(d->frmDebugWatches->Expressions(), QStringList({"$r"}));
        d->frmDebugWatches->AddWatch("isset($a) ? $a * 10 : 'none'");
        QCOMPARE(f.Watch("$r"), TfrmDebugWatches::NotAvailable());
        f.Trigger(f.form->actDebugBreakpoints);

        // A breakpoint in the included file.
        IEditorPtr inc = f.f_open("inc.php");
        inc->GotoLine(5);
        f.Trigger(f.form->actDebugToggleBreakpoint);
        f.f_open("main.php");
        f.form->updateActions();
        QVERIFY(!d->actDebugStepOut->isEnabled()); // nothing runs: no function to leave
        QCOMPARE(d->actDebugStepOut->shortcut(), QKeySequence("Shift+F8"));
        const QList<QAction *> bar = f.form->debugToolbar->actions();
        QCOMPARE(bar.indexOf(d->actDebugStepOut), bar.indexOf(f.form->actDebugStepInto) + 1);
        f.Trigger(f.form->actDebugRun);
        QCOMPARE(f.ActiveName(), QString("inc.php"));
        QCOMPARE(f.Session()->CurrentLine, 5);
        QCOMPARE(f.Watch("isset($a) ? $a * 10 : 'none'"), QString("20"));
        QCOMPARE(f.Watch("$r"), QString("null (Warning: Undefined variable $r)"));
        // Run To Cursor is offered on code lines of the included file and of the main file.
        QVERIFY(f.RunToCursorOffered("inc.php", 6));
        QVERIFY(f.RunToCursorOffered("main.php", 9));
        QVERIFY(!f.RunToCursorOffered("main.php", 3)); // a blank line
        f.f_open("inc.php");
        if (QString shot = qEnvironmentVariable("QV_DEBUG_SHOT"); !shot.isEmpty()) {
            f.form->resize(1200, 800);
            QTest::qWait(100);
            QVERIFY(f.form->grab().save(shot));
        }

        // Step Out: back in the caller, on its next line, with the value stored.
        f.Trigger(d->actDebugStepOut);
        QCOMPARE(f.ActiveName(), QString("main.php"));
        QCOMPARE(f.Session()->CurrentLine, 7);
        QCOMPARE(f.Watch("$r"), QString("5"));
        QCOMPARE(f.Watch("isset($a) ? $a * 10 : 'none'"), QString("'none'"));
        // Evaluate/Modify: the value, then a new one the program goes on with.
        f.Control(f.f_open("main.php"))->setCursorPosition(6, 10); // just after "$r" in the echo
        f.Trigger(d->actDebugEvaluate);
        QVERIFY(d->frmDebugEvaluate->Showing());
        QCOMPARE(d->frmDebugEvaluate->edExpression->text(), QString("$r"));
        QCOMPARE(d->frmDebugEvaluate->memoResult->toPlainText(), QString("5"));
        d->frmDebugEvaluate->edNewValue->setText("41");
        d->frmDebugEvaluate->ModifyClick();
        QCOMPARE(d->frmDebugEvaluate->memoResult->toPlainText(), QString("41"));
        // Step Over across a call: the next line, once.
        f.Trigger(f.form->actDebugStepOver);
        QCOMPARE(f.Session()->CurrentLine, 8);
        QVERIFY(f.form->outputLines()->Lines().contains("r=41"));
        f.Trigger(f.form->actDebugStepOver);
        QCOMPARE(f.ActiveName(), QString("main.php"));
        QCOMPARE(f.Session()->CurrentLine, 9);
        QCOMPARE(f.Watch("$r"), QString("41"));
        f.Trigger(f.form->actDebugReset);
        QVERIFY(f.Session()->IsIdle());
        QCOMPARE(f.Watch("$r"), TfrmDebugWatches::NotAvailable());

        // A conditional breakpoint stops only when its condition holds.
        QTreeWidget *bps = d->frmDebugBreakpoints->lvBreakpoints;
        QCOMPARE(bps->topLevelItemCount(), 1);
        bps->setCurrentItem(bps->topLevelItem(0));
        QVERIFY(d->frmDebugBreakpoints->pmnuBreakpoints->actions().size() == 5);
        QCOMPARE(d->frmDebugBreakpoints->pmnuBreakpoints->actions().at(2)->text(),
                 QString("Condition..."));
        f.dialogs.QueueInput("$a > 5");
        f.dialogs.QueueInput("0");
        d->frmDebugBreakpoints->ConditionClick();
        QCOMPARE(bps->topLevelItem(0)->text(2), QString("$a > 5"));
        f.Trigger(f.form->actDebugRun);
        QVERIFY(f.Session()->IsIdle()); // add(2, 3) never made it hold
        QVERIFY(f.form->outputLines()->Lines().contains("done"));
        bps->setCurrentItem(bps->topLevelItem(0));
        f.dialogs.QueueInput("$a == 2");
        f.dialogs.QueueInput("1");
        d->frmDebugBreakpoints->ConditionClick();
        QCOMPARE(bps->topLevelItem(0)->text(2), QString("$a == 2 (from hit 1)"));
        f.Trigger(f.form->actDebugRun);
        QVERIFY(f.Session()->IsPaused());
        QCOMPARE(f.ActiveName(), QString("inc.php"));
        QCOMPARE(f.Session()->CurrentLine, 5);
        f.Trigger(f.form->actDebugReset);

        // Run To Cursor from the start, Step Into the call, Step Out of it.
        f.Session()->ToggleBreakpoint(f.File("inc.php"), 5);
        QVERIFY(!f.Session()->HasBreakpoints(f.File("inc.php")));
        QVERIFY(f.RunToCursorOffered("main.php", 8));
        f.Trigger(f.form->actDebugRunToCursor);
        QCOMPARE(f.Session()->CurrentLine, 8);
        QCOMPARE(f.Watch("$r"), QString("5"));
        f.Trigger(f.form->actDebugStepInto);
        QCOMPARE(f.ActiveName(), QString("inc.php"));
        QCOMPARE(f.Session()->CurrentLine, 11);
        f.Trigger(d->actDebugStepOut);
        QCOMPARE(f.ActiveName(), QString("main.php"));
        QCOMPARE(f.Session()->CurrentLine, 9);
        QCOMPARE(f.Local("$text"), QString("'3 items'"));
        // An array expands into its parts, nested ones too.
        QTreeWidget *locals = d->frmLocalVars->lvLocals;
        QTreeWidgetItem *list = nullptr;
        for (int i = 0; i < locals->topLevelItemCount(); ++i)
            if (locals->topLevelItem(i)->text(0) == "$list")
                list = locals->topLevelItem(i);
        QVERIFY(list);
        QCOMPARE(list->childCount(), 0); // made when first expanded
        list->setExpanded(true);
        QCOMPARE(list->childCount(), 3);
        QCOMPARE(list->child(1)->text(0), QString("1"));
        QCOMPARE(list->child(1)->text(1), QString("'two'"));
        list->child(2)->setExpanded(true);
        QCOMPARE(list->child(2)->child(0)->text(0), QString("'deep'"));
        QCOMPARE(list->child(2)->child(0)->text(1), QString("true"));
        f.Trigger(f.form->actDebugReset);

        // The dock layout goes into the workspace file beside what was always there.
        f.form->saveWorkSpace();
        QFile ws(f.form->workspace()->WorkspaceFile());
        QVERIFY(ws.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ws.readAll());
        QVERIFY2(text.contains("[docks]") && text.contains("state="), qPrintable(text));
        QVERIFY(text.contains("[version]") && text.contains("[project]"));

        // An endless loop and a program waiting for input are paused; Reset ends them.
        for (const QString name : {"loop.php", "stdin.php"}) {
            QVERIFY(f.form->project()->SetMainFile(name));
            QVERIFY(f.Session());
            f.RunAndPause();
            QVERIFY2(f.Session()->IsPaused(), qPrintable(name));
            QCOMPARE(f.ActiveName(), name);
            QCOMPARE(f.Session()->CurrentLine, name == "loop.php" ? 4 : 3);
            f.Trigger(f.form->actDebugReset);
            QVERIFY(f.Session()->IsIdle());
        }
    }

    // An editor opens at once while the debugger takes its time over the file's code lines;
    // the marks and Run To Cursor follow when the answer comes. An editor closed before it
    // came leaves no code lines behind.
    void lineInfoAfterTheOpen()
    {
        TFixture f;
        QTemporaryDir scripts;
        const QString backEnd = scripts.filePath("slow.sh");
        QFile script(backEnd);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nwhile read l; do case \"$l\" in\n"
                     "lineinfo*) sleep 1; echo '(4 5 6)' >&2 ;;\n"
                     "*) echo ok >&2 ;; esac; echo '(pdb)'; done\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.form->config()->qmtBinary = backEnd;
        f.form->doOpenProject(f.Project("main.php"));
        QVERIFY(f.Session());
        IEditorPtr inc = f.form->openOrActivateFile(f.File("inc.php"));
        QVERIFY(inc);
        inc->Activate();
        QVERIFY(f.Session()->LineInfoPending(f.File("inc.php"))); // the open did not wait
        QCOMPARE(f.Control(inc)->LineGlyph(5), -1);
        inc->GotoLine(5);
        f.form->updateActions();
        QVERIFY(!f.form->actDebugRunToCursor->isEnabled());
        IEditorPtr loop = f.form->openOrActivateFile(f.File("loop.php"));
        QVERIFY(loop);
        loop->Close();
        f.AwaitLineInfo("inc.php");
        f.AwaitLineInfo("loop.php");
        QCOMPARE(f.Control(inc)->LineGlyph(5), 0); // drawn without anything else happening
        QCOMPARE(f.Control(inc)->LineGlyph(3), -1);
        inc->Activate();
        inc->GotoLine(5);
        f.form->updateActions();
        QVERIFY(f.form->actDebugRunToCursor->isEnabled());
        QVERIFY(!f.Session()->HasLineInfo(f.File("loop.php")));
    }

    // While the debugger is asked for the locals at a stop, Set As Main File, which would let
    // the waiting session go, is not offered; once the answer is in, it is again.
    void setMainFileWaitsForTheDebugger()
    {
        TFixture f;
        const QString db = f.Project("main.php");
        QTemporaryDir scripts;
        const QString backEnd = scripts.filePath("slow.sh");
        QFile script(backEnd);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nwhile read l; do case \"$l\" in\n"
                     "run|continue|next|step|out) echo 'Location: " + f.File("main.php").toUtf8()
                     + ":4' >&2 ;;\nlocals) sleep 1; printf 'VAR:$x\\n2\\n' >&2 ;;\n"
                     "lineinfo*) echo '(2 4 5)' >&2 ;;\n*) echo ok >&2 ;; esac; echo '(pdb)'; done\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.form->config()->qmtBinary = backEnd;
        f.form->doOpenProject(db);
        QVERIFY(f.Session());
        QTreeWidget *tree = f.form->projectFileTree;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (TProjectTree::PathOf(*it) == "inc.php")
                tree->setCurrentItem(*it);
        f.form->updateActions();
        QVERIFY(f.form->actPFilesSetMain->isEnabled());
        bool offered = true;
        QTimer::singleShot(400, f.form.get(), [&] {
            f.form->updateActions();
            offered = f.form->actPFilesSetMain->isEnabled();
            f.form->actPFilesSetMain->trigger();
        });
        f.Trigger(f.form->actDebugRun);
        QVERIFY(!offered);
        QVERIFY(f.Session());
        QVERIFY(f.Session()->IsPaused());
        QCOMPARE(f.Local("$x"), QString("2"));
        QCOMPARE(f.form->project()->mainFile, QString("main.php"));
        f.form->updateActions();
        QVERIFY(f.form->actPFilesSetMain->isEnabled());
    }

    // A back end that never answers its start: the project opens all the same, the main file
    // opens in an editor, and the project and the window close.
    void silentBackEndLeavesOpenAndClose()
    {
        TFixture f;
        QTemporaryDir scripts;
        const QString backEnd = scripts.filePath("silent.sh");
        QFile script(backEnd);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nwhile read l; do :; done\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.form->config()->qmtBinary = backEnd;
        f.form->doOpenProject(f.Project("main.php"));
        QVERIFY(f.Session());
        QVERIFY(f.form->openOrActivateFile(f.File("main.php")));
        QProcess *p = f.Session()->Proc()->findChild<QProcess *>();
        QVERIFY(p);
        const qint64 pid = p->processId();
        f.form->closeProject();
        QVERIFY(!f.Session());
        f.form->doOpenProject(f.Project("main.php"));
        QVERIFY(f.Session());
        f.form->show();
        QVERIFY(f.form->close());
        f.form.reset();
        // The back ends went with their sessions.
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(QString("/proc/%1").arg(pid)); },
                                10000));
    }

    // A program that reads its standard input under the debugger gets the line typed through
    // the Debug menu, then the end of its input.
    void programInputFromTheDebugMenu()
    {
        TFixture f;
        f.form->doOpenProject(f.Project("stdin.php"));
        QVERIFY(f.Session());
        QAction *input = f.Debug()->actDebugProgramInput;
        QVERIFY(f.form->debugMenu->actions().contains(input));
        QCOMPARE(input->shortcut(), QKeySequence("Ctrl+Alt+I"));
        f.form->updateActions();
        QVERIFY(!input->isEnabled()); // nothing runs to read it
        bool offered = false;
        QTimer::singleShot(1000, f.form.get(), [&] {
            offered = input->isEnabled() && f.Debug()->actDebugEndProgramInput->isEnabled();
            f.dialogs.QueueInput("from the menu");
            input->trigger();
        });
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, f.form.get(), [&] { f.Session()->Reset(); });
        safety.start(30000);
        f.Trigger(f.form->actDebugRun);
        safety.stop();
        QVERIFY(offered);
        QVERIFY(f.Session()->IsIdle());
        QVERIFY2(f.form->outputLines()->Lines().contains("got from the menu"),
                 qPrintable(f.form->outputLines()->Lines().join('|')));
    }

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
        f.AwaitLineInfo("inc.php");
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
    // With the Debug menu's check box an uncaught exception pauses at the throwing line with
    // the exception among the locals; without it the program ends with the error.
    void breakOnUncaughtExceptions()
    {
        TFixture f;
        f.form->doOpenProject(f.Project("throw.php"));
        QVERIFY(f.Session());
        QAction *check = f.Debug()->actDebugBreakOnExceptions;
        QVERIFY(check->isCheckable() && check->isChecked());
        QVERIFY(f.form->debugMenu->actions().contains(check));
        f.Trigger(f.form->actDebugRun);
        QVERIFY(f.Session()->IsPaused());
        QCOMPARE(f.ActiveName(), QString("throw.php"));
        QCOMPARE(f.Session()->CurrentLine, 6);
        QCOMPARE(f.Local("(exception)"), QString("RuntimeException: boom 1"));
        QCOMPARE(f.Local("$local"), QString("2"));
        f.Trigger(f.form->actDebugReset);
        check->trigger();
        QVERIFY(!check->isChecked());
        f.Trigger(f.form->actDebugRun);
        QVERIFY(f.Session()->IsIdle());
        QVERIFY(f.form->buildLines()->Lines().join('\n').contains("Uncaught RuntimeException"));
        QVERIFY(!f.form->outputLines()->Lines().contains("after"));
    }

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
        f.AwaitLineInfo("main.php"); // asked when it opened, answered while paused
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
