// The first complete road through the IDE, offscreen with real processes: opening and closing
// projects, the file commands, building with the qmt stand-in and jumping to its errors,
// running and interpreting with arguments, and the exact command lines (with the fake tool).
#include "mainformfixture.h"
#include "app/appcontext.h"
#include "app/argform.h"
#include "app/buildcommands.h"
#include "app/buildlexer.h"
#include "app/mainform.h"
#include "app/panelines.h"
#include "app/projecttree.h"
#include "../project/projecttestutil.h"
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "project/projectprop.h"
#include "driver/processrunner.h"
#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <Qsci/qsciscintilla.h>
#include <QLabel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Path of the qmt binary in the build's bin directory. The fixture makes it the configured
// compiler, and several tests check that the echoed command line in the Build pane begins with it
// followed by a space.
const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");

// Main-window fixture with the compiler settings every test here expects. Tests that need exact
// command lines or scripted runs switch qmtBinary to QV_FAKE_TOOL after the project is open.
struct TFixture : TMainFormFixture {
    TFixture()
    {
        // Tagging is off by default, so opening a project does not run a tag tool.
        // openingWithUnusableTags turns it back on for its own case.
        form->config()->tagsEnabled = false;
        form->config()->qmtBinary = Qmt;
        form->config()->qmtConfigFile.clear();
        form->config()->phpExtensions = {"php", "inc"};
        // Start comes last so the form starts with the settings already written above.
        Start();
    }
    // A project on disk: name.qvdb in root/name with the given files and contents.
    QString Project(const QString &name, const QMap<QString, QByteArray> &files,
                    int type = ptConsole, const QString &mainFile = QString())
    {
        // A separate TProjectProp writes the project file. The form under test only ever sees the
        // result through doOpenProject, so no state is shared with it.
        TProjectProp p;
        const QString dir = root.File(name);
        QDir().mkpath(dir);
        p.projectDirectory = dir;
        p.projectName = name;
        p.projectType = type;
        // The port is stored with the project. No test here reads it back.
        p.microWebPort = "8080";
        p.SetProjectFileName(dir + "/" + name + ".qvdb");
        for (auto it = files.begin(); it != files.end(); ++it) {
            // Keys may hold subfolders, such as "lib/util.php" or "sub/x.php". Their directories
            // must exist before WriteAll can create the file.
            QDir().mkpath(QFileInfo(dir + "/" + it.key()).absolutePath());
            WriteAll(dir + "/" + it.key(), it.value());
            p.AddFile(dir + "/" + it.key(), true, false);
        }
        // Without a main file the project keeps whatever TProjectProp defaults to.
        // buildNeedsAMainFile depends on that to get the "set a Main File" message.
        if (!mainFile.isEmpty())
            p.mainFile = mainFile;
        p.SaveProject(false);
        // The database path is what doOpenProject takes. Tests also hand it to Query to check what
        // was saved.
        return p.databaseFileName;
    }
    // Build and Output return the full text of each pane as lines. The tests compare whole lists
    // or check the first and last entries.
    QStringList Build() const { return form->buildLines()->Lines(); }
    QStringList Output() const { return form->outputLines()->Lines(); }
};

// The output area as the build commands drive it, recording each call.
class TRecordingWindow : public IBuildWindow {
public:
    QStringList calls;
    void ClearOutputArea() override { calls << "clear"; }
    void ShowBuildPage() override { calls << "build page"; }
    void ShowOutputPage() override { calls << "output page"; }
    // Reports an empty output area and no build lines, so the commands never find earlier results
    // to keep.
    bool OutputEmpty() const override { return true; }
    QStringList BuildLines() const override { return {}; }
    void AppendBuildLines(const QStringList &lines) override { calls << lines; }
    void ShowResults() override { calls << "results"; }
    void ScrollOutputToEnd() override { calls << "scroll"; }
    void SaveAllKeepingPage() override { calls << "save all"; }
};

// The build commands on a bare context: a settings store, a project, the arguments dialog.
struct TBareBuild {
    TTestRoot root;
    TScriptedDialogs dialogs;
    TFEConfig config;
    TProjectProp project{&config};
    TArgForm args;
    TAppContext context;
    TRecordingWindow window;
    TBuildCommands commands{context, window};
    // Counts ProgramArgsChanged callbacks. The "arguments, OK" row expects exactly one and the
    // Cancel row none.
    int argsChanged = 0;
    TBareBuild(int type, const QString &mainFile)
    {
        config.tagsEnabled = false;
        context.config = &config;
        context.project = &project;
        context.argForm = &args;
        // The counter replaces whatever the commands would do once the arguments change, so the
        // test can see whether the callback fired.
        commands.ProgramArgsChanged = [this] { ++argsChanged; };
        const QString dir = root.File("p");
        QDir().mkpath(dir);
        // As in the fixture, a throwaway TProjectProp writes p.qvdb. The member project then opens
        // that file, so the commands work on a real, open project.
        TProjectProp p;
        p.projectDirectory = dir;
        p.projectName = "p";
        p.projectType = type;
        // The constructor's mainFile argument goes straight into the saved file. An empty string
        // gives the "build without a main file" case.
        p.mainFile = mainFile;
        p.SetProjectFileName(dir + "/p.qvdb");
        p.SaveProject(false);
        project.OpenProject(dir + "/p.qvdb");
    }
    // Closes the project only if it is still open, so a test that closed it itself does not close
    // it twice.
    ~TBareBuild()
    {
        if (project.isOpen)
            project.CloseProject();
    }
};

} // namespace

class TestProjectCommands : public QObject {
    Q_OBJECT
private slots:
    void buildRunAndJumpToError()
    {
        TFixture f;
        // main.php loads lib/util.php and prints greet() of the first program argument, or 'x' if
        // there is none. With the argument "World" the expected output is exactly "Hello World".
        const QString db = f.Project("hello", {{"main.php", "<?php\nrequire __DIR__ . '/lib/util.php';\n"
                                                            "echo greet($argv[1] ?? 'x'), \"\\n\";\n"},
                                               {"lib/util.php", "<?php\nfunction greet($n) {\n"
                                                                "  return \"Hello $n\";\n}\n"}},
                                     ptConsole, "main.php");
        // The database path from Project is opened directly, without the file dialog.
        f.form->doOpenProject(db);
        QVERIFY(f.form->project()->isOpen);
        QCOMPARE(f.form->project()->mainFile, QString("main.php"));
        f.form->buildProject();
        const QStringList build = f.Build();
        // The first build line is the echoed compiler command. Checking for the Qmt prefix plus a
        // space confirms that the configured binary, not some other one, was started.
        QVERIFY2(build.first().startsWith(Qmt + " "), qPrintable(build.first()));
        QCOMPARE(build.last(), QString("Build Complete"));
        // The compiler's progress is output, so the Output page is the one left showing.
        QVERIFY(f.Output().contains("Checking main.php"));
        // A clean build writes "Checking main.php" to Output, so the Output memo stays in front
        // rather than the Build page.
        QCOMPARE(f.form->outputPage->currentWidget(), static_cast<QWidget *>(f.form->outputMemo));
        // -1 means no Build line is highlighted; a clean build has no error to jump to.
        QCOMPARE(f.form->highlightedBuildLine, -1);
        // The compiled program must exist after a clean build, or the Run step below would have
        // nothing to start.
        QVERIFY(f.form->project()->OutputExists());

        // Run Project: the program's output lands in the Output pane.
        f.form->argForm()->SetCurrentArgs("World");
        // Runs the built program with "World" as its argument. main.php echoes greet("World") and
        // a newline, which gives the single line compared next.
        f.form->runProjectBinary();
        QCOMPARE(f.Output(), QStringList{"Hello World"});
        QCOMPARE(f.form->outputPage->currentWidget(), static_cast<QWidget *>(f.form->outputMemo));

        // A syntax error: the file opens at its line, marked; the pane shows the error line.
        const QString util = f.form->project()->FullPath("lib/util.php");
        WriteAll(util, "<?php\nfunction greet($n) {\n  $x = 1\n  return \"Hello $n\";\n}\n");
        f.form->buildProject();
        QVERIFY(f.form->highlightedBuildLine > 1);
        // Subtracting 1 turns the 1-based highlighted line into an index into the Build lines.
        const QString errorLine = f.Build().at(f.form->highlightedBuildLine - 1);
        QVERIFY2(errorLine.startsWith(util + ":4:"), qPrintable(errorLine));
        QCOMPARE(f.Build().last(), QString("Build Failed"));
        // The Build lexer must mark the same line the form reports, so what the user sees and the
        // stored state agree.
        QCOMPARE(f.form->buildLexer()->HighlightedLine(), f.form->highlightedBuildLine);
        QVERIFY(AppSlots::ActiveEditor);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), util);
        QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 4);
        // MarkedLine is only on the concrete TEditor, not on the editor interface, hence the cast.
        // QVERIFY stops the test if the active editor is some other kind.
        auto *editor = dynamic_cast<TEditor *>(AppSlots::ActiveEditor.get());
        QVERIFY(editor);
        QCOMPARE(editor->MarkedLine(), 4);
        QVERIFY(!f.form->project()->OutputExists()); // the old program was deleted first

        // Clearing drops the highlighted line.
        f.form->outputAreaClear();
        QCOMPARE(f.form->highlightedBuildLine, -1);
        QVERIFY(f.Build().isEmpty());
    }

    void interpretWithArgumentsAndWebRows()
    {
        TFixture f;
        // A project without a main file named. index.php prints the program arguments after the
        // script name, joined with commas, then one line per $_GET entry and per $_POST entry.
        const QString db = f.Project(
            "web", {{"index.php", "<?php\necho 'args=', implode(',', array_slice($argv ?? [], 1)), "
                                  "\"\\n\";\nforeach ($_GET as $k => $v) echo \"get:$k=$v\\n\";\n"
                                  "foreach ($_POST as $k => $v) echo \"post:$k=$v\\n\";\n"}});
        f.form->doOpenProject(db);
        // "one two" is split on the space into two arguments, which gives "args=one,two".
        f.form->argForm()->SetCurrentArgs("one two");
        f.form->interpretMainFile();
        QVERIFY2(f.Output().contains("args=one,two"), qPrintable(f.Output().join('|')));

        // The empty middle row must not keep "q=a b" from arriving, and the space inside that
        // value must survive into $_GET.
        f.form->argForm()->SetGetRows({"id=5", "", "q=a b"});
        f.form->argForm()->SetPostRows({"name=Ann"});
        // Clears the command-line arguments so this second run checks only the GET and POST rows.
        f.form->argForm()->SetCurrentArgs(QString());
        f.form->interpretMainFile();
        const QStringList out = f.Output();
        QVERIFY2(out.contains("get:id=5") && out.contains("get:q=a b") && out.contains("post:name=Ann"),
                 qPrintable(out.join('|')));
    }

    void commandLinesWithTheFakeCompiler()
    {
        TFixture f;
        const QString db = f.Project("shop", {{"main.php", "<?php\n"}});
        f.form->doOpenProject(db);
        // Switched only after the project is open. From here on each build or interpret starts
        // QV_FAKE_TOOL, which writes what it received to the file named by QV_FAKE_RECORD.
        f.form->config()->qmtBinary = QV_FAKE_TOOL;
        const QString record = f.root.File("record.txt");
        qputenv("QV_FAKE_RECORD", record.toLocal8Bit());
        const QString dir = f.form->project()->projectDirectory;
        // The record's first line equals the project directory, followed by one argument per line.
        const auto recorded = [&] {
            QStringList lines = QString::fromUtf8(ReadAll(record)).split('\n');
            // The file ends with a newline, so split leaves an empty last element. Dropping it
            // lets the comparisons list only real entries.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            return lines;
        };
        f.form->buildProject();
        QCOMPARE(recorded(), (QStringList{dir, "-v", "-m", dir + "/shop.qvmak"}));
        // The echoed line quotes the makefile path but not the flags. The recorded argument list
        // has no quotes, so the quoting is for display only.
        QCOMPARE(f.Build().first(), QString(QV_FAKE_TOOL) + " -v -m \"" + dir + "/shop.qvmak\"");
        QCOMPARE(f.Build().last(), QString("Build Complete"));

        // Any btype other than 0 adds "-O" just before "-m", as nonZeroBuildTypeIsOptimized checks
        // for more values.
        f.form->project()->btype = 1;
        f.form->buildProject();
        QCOMPARE(recorded(), (QStringList{dir, "-v", "-O", "-m", dir + "/shop.qvmak"}));

        f.form->argForm()->SetGetRows({"a=1"});
        // The quotes group "y z" into one argument, so the recorded list ends with "x" and "y z".
        f.form->argForm()->SetCurrentArgs("x \"y z\"");
        f.form->interpretMainFile();
        // Interpreting runs the main file with "-f". GET rows come after "--GET", and "--"
        // separates them from the program's own arguments.
        QCOMPARE(recorded(), (QStringList{dir, "-v", "-f", dir + "/main.php", "--GET", "a=1", "--",
                                          "x", "y z"}));
        // Unset so the later tests in the same process start the tool without recording.
        qunsetenv("QV_FAKE_RECORD");
    }

    void toolbarRunBuildsWhenNeededThenRuns()
    {
        TFixture f;
        const QString db = f.Project("go", {{"main.php", "<?php\necho \"ran\\n\";\n"}});
        f.form->doOpenProject(db);
        // A project that has never been built needs a build, so the toolbar Go button must build
        // before it runs.
        QVERIFY(f.form->project()->NeedsBuild());
        f.form->bProjGoClick();
        // The single "ran" line shows the program ran only once, after the build produced it.
        QCOMPARE(f.Output(), QStringList{"ran"}); // built first, then run
        QVERIFY(f.form->project()->OutputExists());

        // A library is built but never run.
        f.form->project()->projectType = ptLibrary;
        f.form->bProjGoClick();
        QCOMPARE(f.dialogs.Texts().last(),
                 QString("You can not run a project marked as a compiled library or web "
                         "application."));
    }

    void abortEndsALongRun()
    {
        TFixture f;
        const QString db = f.Project("slow", {{"main.php", "<?php\n"}});
        f.form->doOpenProject(db);
        f.form->config()->qmtBinary = QV_FAKE_TOOL;
        const QString script = f.root.File("script.txt");
        // The script writes "started" and then keeps the tool busy, so the build is still running
        // when the timer fires.
        WriteAll(script, "outln started\nsleep -1\n");
        qputenv("QV_FAKE_SCRIPT", script.toLocal8Bit());
        bool abortWasEnabled = false;
        // The run keeps the window alive: a timer presses the abort button during it.
        QTimer::singleShot(300, f.form.get(), [&] {
            abortWasEnabled = f.form->abortButton->isEnabled();
            f.form->abortButtonClick();
        });
        f.form->buildProject();
        // The environment variable is only needed while the tool starts. It is cleared as soon as
        // buildProject returns.
        qunsetenv("QV_FAKE_SCRIPT");
        QVERIFY(abortWasEnabled);
        // After an abort the form must be idle again: not busy, Abort disabled, and Go usable for
        // the next run.
        QVERIFY(!f.form->busy);
        QVERIFY(!f.form->abortButton->isEnabled());
        QVERIFY(f.form->bProjGo->isEnabled());
        // An aborted build ends with "Build Stopped", not with the result of a finished build.
        QCOMPARE(f.Build().last(), QString("Build Stopped"));
    }

    // The closing line says what the compiler's run came to.
    void buildEndsWithItsOutcome_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("closing");
        // Each row is a script for QV_FAKE_TOOL and the closing line it must lead to. The last two
        // rows exit with 0 but still fail, so an error line on stderr decides the result even when
        // the exit code is zero.
        QTest::newRow("clean run") << "outln Checking main.php\nexit 0\n" << "Build Complete";
        QTest::newRow("failure summary, exit 1")
            << "errln qmt: build failed, 1 file(s) with errors\nexit 1\n" << "Build Failed";
        QTest::newRow("silent exit 2") << "exit 2\n" << "Build Failed";
        QTest::newRow("error line, exit 0")
            << "errln main.php:2: syntax error, unexpected end of file -- parse\nexit 0\n"
            << "Build Failed";
        QTest::newRow("runtime error line")
            << "errln Runtime error in file main.php on line 3: boom\nexit 0\n" << "Build Failed";
    }
    void buildEndsWithItsOutcome()
    {
        QFETCH(QString, script);
        QFETCH(QString, closing);
        TFixture f;
        const QString db = f.Project("out", {{"main.php", "<?php\n"}});
        f.form->doOpenProject(db);
        f.form->config()->qmtBinary = QV_FAKE_TOOL;
        const QString file = f.root.File("script.txt");
        WriteAll(file, script.toUtf8());
        qputenv("QV_FAKE_SCRIPT", file.toLocal8Bit());
        f.form->buildProject();
        qunsetenv("QV_FAKE_SCRIPT");
        QCOMPARE(f.Build().last(), closing);
        // The closing line appears exactly once. Nothing may add a second summary, for example one
        // from the exit code and another from the error lines.
        QCOMPARE(f.Build().count(closing), 1);
    }

    void buildFailsWithoutACompiler()
    {
        TFixture f;
        const QString db = f.Project("nocomp", {{"main.php", "<?php\n"}});
        f.form->doOpenProject(db);
        // A compiler path that does not exist must still end the build with a closing line, "Build
        // Failed".
        f.form->config()->qmtBinary = f.root.File("no-such-qmt");
        f.form->buildProject();
        QCOMPARE(f.Build().last(), QString("Build Failed"));
    }

    // Any build type but 0 is an optimized build, a missing one (read as -1) included.
    void nonZeroBuildTypeIsOptimized_data()
    {
        QTest::addColumn<int>("btype");
        QTest::addColumn<bool>("optimized");
        QTest::newRow("development") << 0 << false;
        QTest::newRow("optimized") << 1 << true;
        QTest::newRow("other code") << 2 << true;
        // -1 stands for a project with no build-type row. It is treated like any other non-zero
        // value and gives "-O".
        QTest::newRow("missing row") << -1 << true;
    }
    void nonZeroBuildTypeIsOptimized()
    {
        QFETCH(int, btype);
        QFETCH(bool, optimized);
        TFixture f;
        const QString db = f.Project("bt", {{"main.php", "<?php\n"}});
        f.form->doOpenProject(db);
        f.form->config()->qmtBinary = QV_FAKE_TOOL;
        const QString record = f.root.File("record.txt");
        qputenv("QV_FAKE_RECORD", record.toLocal8Bit());
        f.form->project()->btype = btype;
        f.form->buildProject();
        qunsetenv("QV_FAKE_RECORD");
        // The record has one entry per line, so checking for a whole "-O" element cannot be fooled
        // by a substring of a path.
        QCOMPARE(QString::fromUtf8(ReadAll(record)).split('\n').contains("-O"), optimized);
    }

    // A double-click in the Build pane opens text files only: never the compiler the echoed
    // command line names, nor another file with NUL bytes.
    void buildPaneOpensOnlyTextFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("opens");
        // Each row gives the file content, its name, whether the owner execute bit is set, and
        // whether a double-click may open it. The execute bit alone does not refuse a file
        // ("executable php" opens), but it does refuse a "#!" script, and binary content is
        // refused even without the bit.
        QTest::newRow("php source") << QByteArray("<?php\necho 1;\n") << "s.php" << false << true;
        QTest::newRow("log text") << QByteArray("plain words\n") << "notes.log" << false << true;
        QTest::newRow("executable php") << QByteArray("<?php\n") << "x.php" << true << true;
        QTest::newRow("script program") << QByteArray("#!/bin/sh\necho\n") << "tool" << true
                                        << false;
        QTest::newRow("NUL in first block")
            << QByteArray("text\0more", 9) << "data.txt" << false << false;
        QTest::newRow("ELF without x bit")
            << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << "prog" << false << false;
    }
    void buildPaneOpensOnlyTextFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(bool, opens);
        TFixture f;
        const QString path = f.root.File(name);
        WriteAll(path, content);
        // Only the owner execute bit is added, on top of the permissions the file already has.
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        // The path sits between plain words, so the click has to pick the file name out of the
        // middle of the line.
        f.form->buildLines()->AppendLines({"see " + path + " here"});
        const int position = int(f.form->buildMemo->positionFromLineIndex(0, 6));
        f.form->buildMemoDblClick(position);
        // At most one editor opens. A refused file opens none, names the path in status panel 4,
        // and stays off the recent-files list.
        QCOMPARE(f.factory->GetEditorCount(), opens ? 1 : 0);
        if (!opens) {
            QVERIFY(f.form->statusPanels[4]->text().contains(path));
            QVERIFY(!f.form->commands()->RecentFileList().Items().contains(path));
        }
    }

    // A double-click on a line that is no error leaves the user on the Build page, with the
    // Output pane holding lines; an error line still makes the jump.
    void doubleClickKeepsTheBuildPage_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("error");
        // The first three rows are lines a double-click must not treat as errors. The "error" row
        // has the form file:line: message, with "@" replaced below by the test root.
        QTest::newRow("deprecation") << "PHP Deprecated:  Creation of dynamic property A::$b is "
                                        "deprecated in /p/a.php on line 7"
                                     << false;
        QTest::newRow("warning") << "PHP Warning:  Undefined variable $x in /p/a.php on line 3"
                                 << false;
        QTest::newRow("plain text") << "Checking a.php" << false;
        QTest::newRow("error") << "@a.php:2: syntax error, unexpected end of file -- near line 2"
                               << true;
    }

    void doubleClickKeepsTheBuildPage()
    {
        QFETCH(QString, line);
        QFETCH(bool, error);
        TFixture f;
        WriteAll(f.root.File("a.php"), "<?php\necho 1\n");
        // The "@" becomes what root.File returns for an empty name, so the error line points at
        // the a.php written just above.
        line.replace("@", f.root.File(""));
        // The error or non-error line is at index 1, after the echoed command. The expected
        // highlight is therefore 2, since highlightedBuildLine counts from 1.
        f.form->buildLines()->AppendLines({"qmt -c a.php", line, "Build Failed"});
        f.form->outputLines()->AppendLines({"Checking a.php"});
        QsciScintilla *memo = f.form->buildMemo;
        // The Build memo must be visible so that Scintilla can turn a text position into real
        // pixel coordinates.
        f.form->outputPage->setCurrentWidget(memo);
        // A zero wait lets pending events run, so the memo is shown and laid out before the
        // coordinates are taken.
        QTest::qWait(0);
        const long pos = memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1UL) + 4;
        // Pixel coordinates of that position. Adding 4 to y moves the click from the top edge of
        // the line into its body.
        const QPoint at(int(memo->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)),
                        int(memo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos))
                            + 4);
        QSignalSpy clicks(memo, &QsciScintilla::SCN_DOUBLECLICK);
        // A single click comes before the double-click, as with a real mouse. The spy then
        // confirms that Scintilla reported exactly one double-click.
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicks.count(), 1);
        // Neither kind of line may switch the panes: the Build memo stays in front even though the
        // Output pane also has lines.
        QCOMPARE(f.form->outputPage->currentWidget(), static_cast<QWidget *>(memo));
        QCOMPARE(f.form->highlightedBuildLine, error ? 2 : -1);
    }

    // After the jump to an error (or its absence) both panes show their last lines, also the
    // one that was hidden and comes to the front later.
    void jumpLeavesBothPanesAtTheirEnds_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("error near the top") << true;
        QTest::newRow("no error") << false;
    }

    void jumpLeavesBothPanesAtTheirEnds()
    {
        QFETCH(bool, error);
        TFixture f;
        WriteAll(f.root.File("a.php"), "<?php\necho 1\n");
        QStringList build{"qmt -c a.php"};
        if (error)
            build << f.root.File("a.php") + ":2: syntax error, unexpected end -- near line 2";
        QStringList output;
        for (int i = 0; i < 150; ++i) {
            build << QString("PHP Warning:  number %1 in %2 on line 1").arg(i).arg("/p/b.php");
            output << QString("Checking file %1").arg(i);
        }
        build << "Build Failed";
        QTest::qWait(0); // the window is laid out, as it is long before any build
        f.form->buildLines()->AppendLines(build);
        f.form->outputLines()->AppendLines(output);
        f.form->buildMemoAutoScrollToError();
        QCOMPARE(f.form->highlightedBuildLine, error ? 2 : -1);
        QsciScintilla *front = error ? f.form->buildMemo : f.form->outputMemo;
        QCOMPARE(f.form->outputPage->currentWidget(), static_cast<QWidget *>(front));
        QsciScintilla *hidden = error ? f.form->outputMemo : f.form->buildMemo;
        // Each memo is brought to the front in turn. The hidden one must have been scrolled too,
        // not only the one in front when the jump ran.
        for (QsciScintilla *memo : {front, hidden}) {
            f.form->outputPage->setCurrentWidget(memo);
            const auto send = [memo](unsigned message, unsigned long arg = 0) {
                return int(memo->SendScintilla(message, arg));
            };
            // The last line is lines() - 1, because Scintilla counts lines from 0.
            const unsigned long last = unsigned(memo->lines() - 1);
            int line = -1, index = -1;
            memo->getCursorPosition(&line, &index);
            QCOMPARE(line, int(last));
            const int top = send(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
            // The document line is turned into a display line before it is compared with the first
            // visible line and the number of lines on screen. It must lie within [top, top +
            // linesOnScreen).
            const int shown = send(QsciScintilla::SCI_VISIBLEFROMDOCLINE, last);
            QVERIFY2(shown >= top && shown < top + send(QsciScintilla::SCI_LINESONSCREEN),
                     qPrintable(memo->objectName()));
        }
    }

    void echoedCompilerNeverOpens()
    {
        TFixture f;
        const QString db = f.Project("echo", {{"main.php", "<?php\n"}});
        f.form->doOpenProject(db);
        f.form->buildProject();
        // The first Build line names the qmt binary, so a double-click there lands on the
        // compiler's path.
        QVERIFY2(f.Build().first().startsWith(Qmt + " "), qPrintable(f.Build().first()));
        // Position 1 is inside the compiler path at the start of the first line. The path names an
        // existing file, yet no editor may open it.
        f.form->buildMemoDblClick(1);
        QCOMPARE(f.factory->GetEditorCount(), 0);
    }

    void cgiRunShowsThePageAtOnce()
    {
        TFixture f;
        // A CGI project whose main file prints an HTML heading. Its output goes to the web browser
        // pane, not to the text Output.
        const QString db = f.Project("cgirun", {{"index.php", "<?php\necho '<h1>Ran</h1>';\n"}},
                                     ptCGI, "index.php");
        f.form->doOpenProject(db);
        // The build's own output already brought the HTML page to the front.
        f.form->bProjGoClick();
        // Go builds first. The build already brings the HTML pane to the front, and the run must
        // leave it there showing "Ran".
        QCOMPARE(f.form->outputPage->currentWidget(), static_cast<QWidget *>(f.form->WebBrowser));
        QVERIFY2(f.form->WebBrowser->toPlainText().contains("Ran"),
                 qPrintable(f.form->WebBrowser->toPlainText()));
        // Running the built program again shows the page once more.
        f.form->runProjectBinary();
        QVERIFY(f.form->WebBrowser->toPlainText().contains("Ran"));
    }

    // Closing while a tool runs asks first; stopping goes through the abort path and the
    // window closes once the runner has seen the tool end.
    void closingWhileAToolRuns_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stop and close") << true;
        QTest::newRow("keep running") << false;
    }
    void closingWhileAToolRuns()
    {
        QFETCH(bool, stop);
        TFixture f;
        const QString db = f.Project("slow", {{"main.php", "<?php\n"}});
        f.form->doOpenProject(db);
        f.form->config()->qmtBinary = QV_FAKE_TOOL;
        const QString script = f.root.File("script.txt");
        // The same script as in abortEndsALongRun: the tool keeps running until it is stopped, so
        // the close request arrives while it runs.
        WriteAll(script, "outln started\nsleep -1\n");
        qputenv("QV_FAKE_SCRIPT", script.toLocal8Bit());
        // The log is cleared so that the "A tool is still running." question is the only dialog
        // counted.
        f.dialogs.ClearLog();
        // Yes means stop the tool and close; No means keep running. In the second case the window
        // stays open and a second timer aborts the build so the test can finish.
        f.dialogs.QueueAnswer(stop ? mrYes : mrNo);
        bool closedAtOnce = true;
        QTimer::singleShot(300, f.form.get(), [&] {
            // close() returns whether the window closed right away. While the tool runs it must
            // not, whatever the answer.
            closedAtOnce = f.form->close();
            if (!stop)
                QTimer::singleShot(300, f.form.get(), [&] { f.form->abortButtonClick(); });
        });
        QElapsedTimer clock;
        clock.start();
        f.form->buildProject();
        qunsetenv("QV_FAKE_SCRIPT");
        // buildProject only returns once the tool has ended. The 10-second bound fails the test if
        // neither the Yes answer nor the later abort stopped the run.
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!closedAtOnce); // never while the tool still ran
        QCOMPARE(f.dialogs.Count(), 1);
        QVERIFY(f.dialogs.Texts().first().startsWith("A tool is still running."));
        QCOMPARE(f.Build().last(), QString("Build Stopped"));
        // The runner must have no process left, whichever way the run was stopped.
        QVERIFY(RunningProcess() == nullptr);
        if (stop)
            QTRY_VERIFY(!f.form->isVisible());
        else
            QTest::qWait(100);
        QCOMPARE(f.form->isVisible(), !stop);
    }

    // The commands need no main window: what they ask of the window is a small interface.
    void buildCommandsWithoutAMainWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer"); // to the arguments dialog
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("clInUse");
        QTest::addColumn<int>("argsChanged");
        // Rows give the command, the answer to the arguments dialog, the expected window calls,
        // the message shown, the final clInUse and the number of ProgramArgsChanged callbacks.
        // TBareBuild has no main file, so "build" stops at the message and touches the window not
        // at all.
        QTest::newRow("build without a main file")
            << "build" << "" << QStringList() << "You must first set a Main File in Project "
            "Properties. This will be the program entry point." << "" << 0;
        // Running before any build only clears the output area and shows the results. It starts
        // nothing, which the final CanRunProgram check confirms.
        QTest::newRow("run before a build")
            << "run" << "" << QStringList{"clear", "results"} << "" << "" << 0;
        QTest::newRow("arguments, OK") << "args" << "OK" << QStringList() << "" << "-v a" << 1;
        QTest::newRow("arguments, Cancel")
            << "args" << "Cancel" << QStringList() << "" << "" << 0;
    }
    void buildCommandsWithoutAMainWindow()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(QString, clInUse);
        TBareBuild f(ptConsole, QString());
        // Replaces the modal run of the arguments dialog. OK sets "-v a" as the user would have
        // typed it and reports Accepted; any other answer reports Rejected and changes nothing.
        f.context.DialogRunner = [&](QDialog *d) {
            if (d == &f.args && answer == "OK")
                f.args.SetCurrentArgs("-v a");
            return answer == "OK" ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        if (command == "build")
            f.commands.buildProject();
        else if (command == "run")
            f.commands.runProjectBinary();
        else
            f.commands.setProgramArgs();
        // QTEST compares with the current row's "calls" column directly, so that column needs no
        // QFETCH.
        QTEST(f.window.calls, "calls");
        QCOMPARE(f.dialogs.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // clInUse takes the dialog's arguments only after OK. After Cancel it stays empty.
        QCOMPARE(f.project.clInUse, clInUse);
        QTEST(f.argsChanged, "argsChanged");
        QVERIFY(!f.commands.CanRunProgram()); // nothing was built
    }

    void buildNeedsAMainFile()
    {
        TFixture f;
        // The project holds only page.html and names no main file, so building must stop at the
        // message.
        const QString db = f.Project("nomain", {{"page.html", "<p>x</p>\n"}});
        f.form->doOpenProject(db);
        // Output already holds a line, to show that the refused build clears nothing.
        f.form->outputLines()->AppendLines({"kept"});
        f.form->buildProject();
        QCOMPARE(f.dialogs.Texts().last(),
                 QString("You must first set a Main File in Project Properties. This will be the "
                         "program entry point."));
        QCOMPARE(f.Output(), QStringList{"kept"});
    }

    void openingProjects()
    {
        TFixture f;
        const QString first = f.Project("one", {{"a.php", "<?php\n"}, {"gone.php", "<?php\n"}});
        const QString second = f.Project("two", {{"b.php", "<?php\n"}});
        // gone.php is deleted after the project was saved with it. Opening must notice, report the
        // name, and drop it from memory and from the database.
        QFile::remove(f.root.File("one/gone.php"));
        f.form->doOpenProject(first);
        QCOMPARE(f.dialogs.Texts().last(),
                 QString("The following project files do not exist and have been removed:\r\n"
                         "gone.php\r\n"));
        QVERIFY(!f.form->project()->HasFile("gone.php"));
        // Query gives one string per row, so the removal is shown to be written to the file as
        // well.
        QCOMPARE(Query(first, "SELECT fileName FROM projectFiles"), QStringList{"a.php"});

        // A second project asks first; No leaves everything as it was.
        f.dialogs.QueueAnswer(mrNo);
        f.form->doOpenProject(second);
        QCOMPARE(f.dialogs.Texts().last(),
                 QString("Project \"one\" is currently open.\r\n\r\nClose all files and open a new "
                         "project?"));
        QCOMPARE(f.form->project()->projectName, QString("one"));

        // Closing records the open files and their lines.
        WriteAll(f.root.File("one/a.php"), "<?php\n1;\n2;\n3;\n4;\n5;\n");
        IEditorPtr e = f.form->openOrActivateFile(f.root.File("one/a.php"));
        QVERIFY(e);
        QVERIFY(e->GotoLine(5));
        // Yes closes project one. Its open editor is saved as openInWorkspace 1 with
        // lastLineNumber 5, which Query returns joined as "a.php|1|5".
        f.dialogs.QueueAnswer(mrYes);
        f.form->doOpenProject(second);
        QCOMPARE(f.form->project()->projectName, QString("two"));
        QCOMPARE(f.factory->GetEditorCount(), 0);
        QCOMPARE(Query(first, "SELECT fileName, openInWorkspace, lastLineNumber FROM projectFiles"),
                 QStringList{"a.php|1|5"});
        QCOMPARE(f.form->windowTitle(), QString("Quorvant Compiler Studio - two"));

        // Reopening brings the file back at its line.
        f.form->closeProject();
        // With no project open the title loses its " - name" suffix and the file tree is empty.
        QCOMPARE(f.form->windowTitle(), QString("Quorvant Compiler Studio"));
        QCOMPARE(f.form->projectFileTree->topLevelItemCount(), 0);
        f.form->doOpenProject(first);
        // The editors are restored after doOpenProject has returned, so FinishOpening must run
        // before the editor count is checked.
        f.form->FinishOpening(); // the editors come back after the opening returned
        QCOMPARE(f.factory->GetEditorCount(), 1);
        QCOMPARE(f.factory->GetEditor(0)->GetCaretPos().y(), 5);

        // A project path that does not exist gives an "Unable to open project" message naming that
        // path.
        f.form->doOpenProject(f.root.File("nowhere.qvdb"));
        QCOMPARE(f.dialogs.Texts().last(),
                 "Unable to open project: " + f.root.File("nowhere.qvdb"));
    }

    // Cancel (or a save that did not happen) at the save question stops the project from
    // closing: the project, its editor and the text stay; No closes as asked.
    void closingAProjectKeepsItOpenOnCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        // Rows give how the project is left, the answer to the save question, and whether it
        // actually closes. In the last row the file's folder is deleted first, so even Yes cannot
        // save, and the project must stay open.
        QTest::newRow("close, cancel") << "close" << int(mrCancel) << false;
        QTest::newRow("close, no") << "close" << int(mrNo) << true;
        QTest::newRow("open another, cancel") << "open" << int(mrCancel) << false;
        QTest::newRow("open another, yes, folder gone") << "open gone" << int(mrYes) << false;
    }
    void closingAProjectKeepsItOpenOnCancel()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        TFixture f;
        const QString first = f.Project("one", {{"sub/a.php", "<?php\n"}});
        const QString second = f.Project("two", {{"b.php", "<?php\n"}});
        f.form->doOpenProject(first);
        IEditorPtr e = f.form->openOrActivateFile(f.root.File("one/sub/a.php"));
        QVERIFY(e);
        // The inserted text makes the editor modified, so leaving the project asks whether to
        // save.
        e->GetEditControl()->insert("changed ");
        if (how.endsWith("gone"))
            QVERIFY(QDir(f.root.File("one/sub")).removeRecursively());
        // Answers are used in the order queued. For the "open" rows the close-project question
        // comes first and always gets Yes; the save question gets the row's answer.
        if (how.startsWith("open"))
            f.dialogs.QueueAnswer(mrYes); // close the open project?
        f.dialogs.QueueAnswer(TMsgResult(answer)); // save changes?
        if (how == "close")
            f.form->CloseProject();
        else
            f.form->doOpenProject(second);
        // For the "open" rows a project is open either way: the old one if closing was stopped, or
        // "two" if it went ahead.
        QCOMPARE(f.form->project()->isOpen, !closes || how.startsWith("open"));
        if (f.form->project()->isOpen)
            QCOMPARE(f.form->project()->projectName, QString(closes ? "two" : "one"));
        // A stopped close must leave the editor open and modified, with the unsaved text and the
        // window title of project one.
        if (!closes) {
            QCOMPARE(f.factory->GetEditorCount(), 1);
            QVERIFY(e->IsModified());
            QVERIFY(e->GetEditControl()->text().startsWith("changed "));
            QCOMPARE(f.form->windowTitle(), QString("Quorvant Compiler Studio - one"));
        }
    }

    // Save As: the project moves to the chosen file with everything it holds, replacing a
    // file the user agreed to overwrite; a file that cannot take it leaves all as it was.
    void saveProjectAs_data()
    {
        // Each value picks the path the save dialog returns. "dir" and "txt" are the two cases
        // refused with a message.
        QTest::addColumn<QString>("target"); // "new", "other", "garbage", "itself", "dir", "txt"
        QTest::addColumn<bool>("moved");
        QTest::newRow("new file") << "new" << true;
        QTest::newRow("over another project") << "other" << true;
        QTest::newRow("over a file that is no project") << "garbage" << true;
        QTest::newRow("onto its own file") << "itself" << false;
        QTest::newRow("a directory of that name") << "dir" << false;
        QTest::newRow("not a project file name") << "txt" << false;
    }
    void saveProjectAs()
    {
        QFETCH(QString, target);
        QFETCH(bool, moved);
        TFixture f;
        const QString db = f.Project("one", {{"a.php", "<?php\n"}});
        const QString other = f.Project("two", {{"b.php", "<?php\n"}});
        QString path = f.root.File("one/copy.qvdb");
        // "new" keeps copy.qvdb in the project folder, "garbage" fills that path with plain text
        // first, and "itself" picks the project's own file.
        if (target == "other")
            path = other;
        else if (target == "garbage")
            WriteAll(path, "not a database\n");
        else if (target == "itself")
            path = db;
        else if (target == "dir")
            QVERIFY(QDir().mkpath(path));
        else if (target == "txt")
            path = f.root.File("one/copy.txt");
        f.form->doOpenProject(db);
        TProjectProp *p = f.form->project();
        // The bytes of the old file are kept before the edit, so a successful move can be shown to
        // leave it untouched.
        const QByteArray oldBytes = ReadAll(db);
        // An unsaved edit. After a move it must be in the new file, not in the old one.
        p->clargs = {"edited"};
        f.dialogs.ClearLog();
        f.dialogs.QueueFiles({path});
        f.form->saveProjectAs();
        // A directory, or a name without the project suffix, is refused. The project stays on its
        // old file, which still works, as the later AddFile shows.
        const bool refused = target == "dir" || target == "txt";
        QCOMPARE(f.dialogs.Texts().size(), refused ? 2 : 1); // the save dialog, then the refusal
        const QString home = moved ? path : db;
        // "itself" expects moved false, so the file name simply stays at db.
        QCOMPARE(p->GetProjectFileName(), home);
        QCOMPARE(p->fileKind, int(pkDatabase));
        QVERIFY(p->databaseOpen);
        // The edits and everything after them land in the file the project names.
        if (!refused)
            QCOMPARE(Query(home, "SELECT argData FROM projectArgs"), QStringList{"edited"});
        WriteAll(f.root.File("one/c.php"), "<?php\n");
        // Adding a file after Save As shows that later writes go to the file the project now
        // names, whichever it is.
        QVERIFY(!p->AddFile(f.root.File("one/c.php"), true, false).isEmpty());
        QCOMPARE(Query(home, "SELECT fileName FROM projectFiles ORDER BY fileName"),
                 (QStringList{"a.php", "c.php"}));
        if (moved) {
            QCOMPARE(ReadAll(db), oldBytes);
            QCOMPARE(Query(path, "SELECT stringVal FROM projectData WHERE pKey='projectName'"),
                     QStringList{"one"});
        }
        if (target == "dir")
            QVERIFY(QFileInfo(path).isDir());
        if (target == "txt")
            QVERIFY(!QFileInfo::exists(path));
        f.form->closeProject();
        // Closing puts the project's current file first in the recent list. After a move, the file
        // it left follows as the second entry.
        QCOMPARE(f.form->config()->RecentProjects().Item(0), home);
        if (moved)
            QCOMPARE(f.form->config()->RecentProjects().Item(1), db);
    }

    // A tag file that cannot be made, or one that is damaged throughout, still lets the
    // project open, and the user hears of it once.
    void openingWithUnusableTags_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // the start of the one message
        // Each row makes the tag file unusable in one way and gives the start of the single
        // message the user must get.
        QTest::newRow("a directory named like the tag file")
            << "dir" << "Unable to tag project. Check project directory for write permission.";
        QTest::newRow("100,000 lines with a wrong field count")
            << "damaged" << "Invalid tag file format [1] on 100000 lines, the first 5:\r\nline 1:";
    }
    void openingWithUnusableTags()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TFixture f;
        const QString db = f.Project("p", {{"a.php", "<?php\n"}});
        const QString tags = f.root.File("p/p.tags");
        if (kind == "dir") {
            // A directory at the tag file's path means the tag file cannot be written.
            QVERIFY(QDir().mkpath(tags));
        } else {
            QByteArray text;
            // 100,000 identical tag lines. The message states their count and quotes only the
            // first five.
            for (int i = 0; i < 100000; ++i)
                text += "f" + QByteArray::number(i) + "\ta.php;\"\tf\n";
            WriteAll(tags, text);
        }
        f.form->config()->tagsEnabled = true;
        // Tagging is switched back on and pointed at QV_FAKE_TOOL, so opening tries to tag the
        // project.
        f.form->config()->qmttagsBinary = QStringLiteral(QV_FAKE_TOOL);
        f.dialogs.ClearLog();
        f.form->doOpenProject(db);
        QVERIFY(f.form->project()->isOpen);
        QCOMPARE(f.form->windowTitle(), QString("Quorvant Compiler Studio - p"));
        // The message is shown only after FinishOpening, and only once, so the count is checked
        // after it.
        f.form->FinishOpening(); // the tag file was read meanwhile; said once it is in
        QCOMPARE(f.dialogs.Count(), 1);
        QVERIFY2(f.dialogs.Texts().first().startsWith(message),
                 qPrintable(f.dialogs.Texts().first().left(200)));
    }

    // Closing the open project for another one loses nothing (a changed editor still asks):
    // Enter at the question answers Yes.
    void closeProjectQuestionTakesEnterAsYes_data()
    {
        QTest::addColumn<bool>("newOne");
        QTest::addColumn<QString>("question");
        // Both ways of leaving an open project ask a Yes/No question that defaults to Yes. No
        // answer is queued, so the dialog takes its default, as Enter would.
        QTest::newRow("open another") << false << "Close all files and open a new project?";
        QTest::newRow("new project") << true << "Close it and start a new project?";
    }
    void closeProjectQuestionTakesEnterAsYes()
    {
        QFETCH(bool, newOne);
        QFETCH(QString, question);
        TFixture f;
        const QString first = f.Project("one", {{"a.php", "<?php\n"}});
        const QString second = f.Project("two", {{"b.php", "<?php\n"}});
        f.form->doOpenProject(first);
        QVERIFY(f.form->project()->isOpen);
        f.dialogs.ClearLog();
        int propsRuns = 0;
        // newProject shows the properties dialog through DialogRunner. Rejecting it here leaves no
        // project open, which the isOpen check expects.
        f.form->DialogRunner = [&](QDialog *) {
            ++propsRuns;
            return int(QDialog::Rejected);
        };
        if (newOne)
            f.form->newProject();
        else
            f.form->doOpenProject(second);
        // Only the close question is shown, because the first project has no changed editor to ask
        // about.
        QCOMPARE(f.dialogs.Count(), 1);
        const TScriptedDialogs::Shown &asked = f.dialogs.Log().first();
        QVERIFY(asked.text.endsWith(question));
        QCOMPARE(asked.buttons, int(mbYesNo));
        QCOMPARE(asked.defaultButton, mrYes);
        // Unanswered, the question took its default: the first project was closed.
        QCOMPARE(f.form->project()->isOpen, !newOne);
        if (!newOne)
            QCOMPARE(f.form->project()->projectName, QString("two"));
        QCOMPARE(propsRuns, newOne ? 1 : 0);
    }

    void openOrActivateFile()
    {
        TFixture f;
        const QString db = f.Project("p", {{"a.php", "<?php\n"}});
        f.form->doOpenProject(db);
        // A relative name is resolved against the open project. Both spellings must return the
        // same editor, so there is only one editor per file.
        IEditorPtr byRelative = f.form->openOrActivateFile("a.php");
        QVERIFY(byRelative);
        IEditorPtr byAbsolute = f.form->openOrActivateFile(f.root.File("p/a.php"));
        QCOMPARE(byAbsolute, byRelative); // one editor per file
        QCOMPARE(f.factory->GetEditorCount(), 1);
        // A path that does not exist gives a null editor and opens nothing.
        QVERIFY(!f.form->openOrActivateFile(f.root.File("p/missing.php")));
        // An empty path opens a new untitled editor, which raises the count to 2.
        IEditorPtr untitled = f.form->openOrActivateFile(QString());
        QVERIFY(untitled && untitled->IsUntitled());
        QCOMPARE(f.factory->GetEditorCount(), 2);
    }

    void goToLine_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("error");
        QTest::newRow("valid") << "3" << 3 << false;
        QTest::newRow("plus sign") << "+5" << 1 << true;
        QTest::newRow("trailing letter") << "5a" << 1 << true;
        QTest::newRow("out of range") << "999" << 1 << true;
        QTest::newRow("empty") << "" << 1 << false;
    }
    void goToLine()
    {
        QFETCH(QString, answer);
        QFETCH(int, line);
        QFETCH(bool, error);
        TFixture f;
        const QString file = f.root.File("g.php");
        WriteAll(file, "<?php\n1;\n2;\n3;\n4;\n5;\n");
        QVERIFY(f.form->openOrActivateFile(file));
        f.dialogs.QueueInput(answer);
        // Actions are enabled by updateActions from the current editor. Without this call the
        // trigger could reach a disabled action and do nothing.
        f.form->updateActions();
        f.form->actEditGoToLine->trigger();
        QCOMPARE(f.dialogs.Count(), error ? 2 : 1);
        // The range in the prompt comes from the file's six written lines.
        QCOMPARE(f.dialogs.Log().first().text, QString("Enter line number (1..6)"));
        QCOMPARE(f.dialogs.Texts().contains("Invalid line number"), error);
        QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), line);
    }

    void treeShowsTheProject()
    {
        TFixture f;
        // sub/y.png is an image file in the project. The tree must show it under the same folder
        // node as sub/x.php.
        const QString db = f.Project("t", {{"main.php", "<?php\n"}, {"sub/x.php", "<?php\n"},
                                           {"sub/y.png", "png"}});
        f.form->doOpenProject(db);
        QTreeWidget *tree = f.form->projectFileTree;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("t"));
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        // Double-click on a file node opens it.
        QTreeWidgetItemIterator it(tree);
        QTreeWidgetItem *x = nullptr;
        // File nodes are found by their project-relative path through TProjectTree::PathOf, not by
        // their display text.
        for (; *it; ++it) {
            if (TProjectTree::PathOf(*it) == "sub/x.php")
                x = *it;
        }
        QVERIFY(x);
        tree->setCurrentItem(x);
        f.form->projectFileTreeDblClick();
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), f.root.File("t/sub/x.php"));
        // Set As Main moves image 0 to the new main file.
        f.form->actPFilesSetMainExecute();
        QCOMPARE(f.form->project()->mainFile, QString("sub/x.php"));
        // Remove closes its editor.
        f.dialogs.QueueAnswer(mrYes);
        // The selection is cleared and the node looked up again, so Remove acts on a node found in
        // the tree as it now is.
        tree->setCurrentItem(nullptr);
        QTreeWidgetItemIterator again(tree);
        for (; *again; ++again) {
            if (TProjectTree::PathOf(*again) == "sub/x.php")
                tree->setCurrentItem(*again);
        }
        // The queued Yes confirms the removal. The file leaves the project and its open editor is
        // closed.
        f.form->actPFilesRemoveExecute();
        QVERIFY(!f.form->project()->HasFile("sub/x.php"));
        QCOMPARE(f.factory->GetEditorCount(), 0);
    }

    // The tree pop-up's enabling rules.
    void treePopUpRules_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("fileCommands");
        QTest::addColumn<bool>("add");
        // Rows give the tree state and whether Open, Remove and Set As Main are enabled, then
        // whether Add is. Only a file node enables the three file commands, and Add needs only an
        // open project.
        QTest::newRow("no project") << "none" << false << false;
        QTest::newRow("nothing selected") << "open" << false << true;
        QTest::newRow("folder selected") << "folder" << false << true;
        QTest::newRow("file selected") << "file" << true << true;
    }
    void treePopUpRules()
    {
        QFETCH(QString, state);
        QFETCH(bool, fileCommands);
        QFETCH(bool, add);
        TFixture f;
        const QString db = f.Project("t", {{"main.php", "<?php\n"}, {"sub/x.php", "<?php\n"}});
        QTreeWidget *tree = f.form->projectFileTree;
        if (state != "none")
            f.form->doOpenProject(db);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QString path = TProjectTree::PathOf(*it);
            // A folder node has an empty path but a parent. The top-level project node has no
            // parent, so it is never picked as a folder.
            if ((state == "file" && path == "sub/x.php")
                || (state == "folder" && path.isEmpty() && (*it)->parent()))
                tree->setCurrentItem(*it);
        }
        if (state == "open")
            tree->setCurrentItem(nullptr);
        f.form->updateActions();
        for (QAction *a : {f.form->actPFilesOpen, f.form->actPFilesRemove,
                           f.form->actPFilesSetMain})
            QCOMPARE(a->isEnabled(), fileCommands);
        QCOMPARE(f.form->actPFilesAdd->isEnabled(), add);
    }

    // A file "added" with no project open must not land in the next project opened.
    void addWithoutAProjectReachesNoProject()
    {
        TFixture f;
        const QString db = f.Project("t", {{"main.php", "<?php\n"}});
        const QString stray = f.root.File("stray.php");
        WriteAll(stray, "<?php\n");
        f.dialogs.QueueFiles({stray});
        f.form->updateActions();
        // The action is triggered while it may be disabled, and the handler is then called
        // directly. Either way, no file may be added while no project is open.
        f.form->actPFilesAdd->trigger();
        f.form->actPFilesAddExecute();
        f.form->doOpenProject(db);
        // The project opened afterwards holds only its own main.php, and the tree shows no
        // "stray.php" node.
        QCOMPARE(f.form->project()->files.Keys(), QStringList{"main.php"});
        QStringList shown;
        for (QTreeWidgetItemIterator it(f.form->projectFileTree); *it; ++it)
            shown << (*it)->text(0);
        QVERIFY2(!shown.contains("stray.php"), qPrintable(shown.join(',')));
    }

    void cgiOutputShowsAsHtml()
    {
        TFixture f;
        const QString db = f.Project("cgi", {{"index.php", "<?php\necho '<h1>Hi</h1>';\n"}}, ptCGI);
        f.form->doOpenProject(db);
        f.form->interpretMainFile();
        // CGI output goes to a temporary .html file shown in the browser pane, which comes to the
        // front.
        QCOMPARE(f.form->outputPage->currentWidget(), static_cast<QWidget *>(f.form->WebBrowser));
        QVERIFY(QFileInfo::exists(f.form->htmlOutputFile));
        QVERIFY(f.form->htmlOutputFile.endsWith(".html"));
        QVERIFY(f.form->WebBrowser->toPlainText().contains("Hi"));
        const QString old = f.form->htmlOutputFile;
        // Leaving the browser page and coming back may reload the page. The old file must then be
        // gone or have been replaced by one with a new name.
        f.form->outputPage->setCurrentIndex(0);
        f.form->outputPage->setCurrentWidget(f.form->WebBrowser);
        QVERIFY(!QFileInfo::exists(old) || old != f.form->htmlOutputFile);
        // Closing is allowed with nothing running, and it deletes the current HTML file.
        QVERIFY(f.form->FormCloseQuery());
        QVERIFY(!QFileInfo::exists(f.form->htmlOutputFile)); // deleted on close
    }
};

QTEST_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
