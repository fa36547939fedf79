// The workspace across two runs of the main window, offscreen with real files: a project made
// through the properties dialog, built with the qmt stand-in, and back with its editors at
// their lines after a restart; loose editors; the recent submenus.
#include "app/argform.h"
#include "app/panelines.h"
#include "app/workspace.h"
#include "common/inifile.h"
#include "editor/commandsmodule.h"
#include "mainformfixture.h"
#include "project/projectprop.h"
#include "project/ui/addtreeform.h"
#include "project/ui/projectpropsform.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace
{

// Path of the qmt program built beside the tests; Configure hands it to each window's settings, so
// the builds in this file run it.
const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");

// A main window that can be closed and started again on the same installation root.
struct TRuns : TMainFormFixture {
    // Configure runs before Start, so the first window starts with tags off, the qmt path set and
    // the default project folder in place.
    TRuns()
    {
        Configure();
        Start();
    }
    void Configure()
    {
        // Everything below changes the fixture's window settings before that window is started; no
        // file is written here.
        TFEConfig *c = form->config();
        c->tagsEnabled = false;
        c->qmtBinary = Qmt;
        c->qmtConfigFile.clear();
        c->phpExtensions = {"php", "inc"};
        // The project folder lies under the test root and is made now, so the properties dialog in
        // the first test has a place for "work/e2e".
        c->defaultProjectDir = root.File("work");
        QDir().mkpath(c->defaultProjectDir);
    }
    // Closes the window as the user does (the close query saves the workspace), then starts a
    // new one on the same root.
    void Restart(const std::function<void()> &whileClosed = {})
    {
        // A failed QVERIFY here records the failure and returns from Restart only, not from the
        // calling test. The window is destroyed before whileClosed runs, so the callback can
        // change or remove files while no window holds them.
        QVERIFY(form->close());
        form.reset();
        if (whileClosed)
            whileClosed();
        // Only the splash and tags are set on the new window; Configure is not run again.
        form = std::make_unique<TMainForm>(QStringList{"quorvant-studio"});
        form->config()->splashEnabled = false;
        form->config()->tagsEnabled = false;
        Start();
    }
    QList<IEditorPtr> Editors() const
    {
        // Editors in the factory's index order; the order tests compare this list with the order
        // in which files were opened.
        QList<IEditorPtr> out;
        for (int i = 0; i < AppSlots::EditorFactory->GetEditorCount(); ++i)
            out << AppSlots::EditorFactory->GetEditor(i);
        return out;
    }
    IEditorPtr EditorOf(const QString &path) const
    {
        // Null when no editor has this path, which is what the checks for forgotten or vanished
        // files rely on.
        return AppSlots::EditorFactory->FindEditor(path);
    }
    QStringList Messages() const
    {
        // Only log entries of kind "message" count, so other shown dialogs do not make a test fail
        // its "nothing said" checks; ClearLog empties what this reads.
        QStringList out;
        for (const TScriptedDialogs::Shown &s : dialogs.Log()) {
            if (s.what == "message")
                out << s.text;
        }
        return out;
    }
    static QStringList Visible(const QList<QAction *> &items)
    {
        // The recent menus keep their actions and hide the unused ones, so only visible actions
        // count as entries.
        QStringList out;
        for (QAction *a : items) {
            if (a->isVisible())
                out << a->text();
        }
        return out;
    }
};

void Write(const QString &path, const QByteArray &text)
{
    // Parent folders are made first, so callers can name nested paths such as "src/helper.inc" or
    // "sub/b.php" directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteAll(path, text);
}

} // namespace

// Only declarations; each slot is defined below, and QTEST_MAIN at the end runs them in this
// order.
class TestWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void newProjectBuildQuitAndComeBack();
    void looseEditorsComeBack_data();
    void looseEditorsComeBack();
    void everyLooseEditorComesBackByteForByte_data();
    void everyLooseEditorComesBackByteForByte();
    void workspaceOfAnEarlierVersionStillOpens();
    void relativeProjectOfAnEarlierWorkspaceIsMadeAbsolute();
    void failedSaveKeepsTheOldWorkspace();
    void restoreBringsOneEditorForwardOnce();
    void recentFiles();
    void recentProjects();
    void propertiesChangesReachTheWindow();
    void examplesOpenBuildAndRun_data();
    void examplesOpenBuildAndRun();
};

void TestWorkspace::newProjectBuildQuitAndComeBack()
{
    TRuns f;
    const QString work = f.root.File("work");
    const QString dir = work + "/e2e";
    // main.php reaches its three functions three ways: helper through a path relative to itself,
    // banner through the include folder "shared", and greet through the library "greet". The run
    // below prints "banner hi e2e" only if all three are passed to the build.
    Write(dir + "/main.php",
          "<?php\nrequire __DIR__ . '/src/helper.inc';\nrequire 'banner.php';\n"
          "require 'greet.php';\necho banner(), ' ', greet(helper()), \"\\n\";\n");
    Write(dir + "/src/helper.inc", "<?php\nfunction helper() {\n  return 'e2e';\n}\n");
    Write(f.root.File("shared/banner.php"), "<?php\nfunction banner() { return 'banner'; }\n");
    Write(f.root.File("greetsrc/greet.php"), "<?php\nfunction greet($n) { return \"hi $n\"; }\n");
    // A library description in "libs" naming greetsrc as its directory; the dialog finds it once
    // "libs" is a library folder and the list is refreshed.
    Write(f.root.File("libs/greet.heap"),
          ("[library]\nname=greet\ndirectory=" + f.root.File("greetsrc") + "\n").toUtf8());

    TProjectPropsForm *props = f.form->propsForm();
    // Every dialog opened in this test goes through here instead of running modally. The add-tree
    // form adds the matching files, the properties form is filled in as a user would fill it, and
    // any other dialog is rejected.
    f.form->DialogRunner = [&](QDialog *d) {
        d->show();
        if (d == f.form->addTreeForm()) {
            f.form->addTreeForm()->bAddMatchingClick();
            return d->result();
        }
        if (d != props)
            return int(QDialog::Rejected);
        QTest::keyClicks(props->edProjectName, "e2e");
        // Called by hand, since typed keys alone do not move the focus out of the name field.
        props->NameExit();
        props->cbProjectType->setCurrentIndex(ptConsole);
        // This button opens the add-tree form, which comes back through this same runner.
        props->bAddTree->click();
        props->cbMainFile->setCurrentIndex(props->cbMainFile->findText("main.php"));
        // The answer is queued before the click, so the folder prompt the button opens receives
        // it.
        f.dialogs.QueueInput(f.root.File("shared"));
        props->bAddInclude->click();
        f.dialogs.QueueInput(f.root.File("libs"));
        props->bAddLibDir->click();
        props->bRefreshLibs->click();
        const auto found = props->lbAvailableLibs->findItems("greet", Qt::MatchExactly);
        // Exactly one match is selected; with none, no library is added and the libUse check below
        // fails.
        if (found.size() == 1)
            found.first()->setSelected(true);
        props->bAddLib->click();
        props->bOK->click();
        return d->result();
    };
    f.form->newProject();
    TProjectProp *p = f.form->project();
    QVERIFY(p->isOpen);
    QCOMPARE(f.form->windowTitle(), QString("Quorvant Compiler Studio - e2e"));
    const QString db = dir + "/e2e.qvdb";
    QCOMPARE(p->GetProjectFileName(), db);
    QStringList files;
    p->GetFileList(files);
    // Only the files under the project folder with a PHP extension are added; banner.php and
    // greet.php lie outside it.
    QCOMPARE(files, (QStringList{"main.php", "src/helper.inc"}));
    QCOMPARE(p->libUse, QStringList{"greet"});
    QCOMPARE(f.form->projectFileTree->topLevelItemCount(), 1);

    f.form->buildProject();
    const QStringList build = f.form->buildLines()->Lines();
    // The first build line is the command line: the include folder quoted after -I and the library
    // after -u.
    QVERIFY2(build.first().contains("-I \"" + f.root.File("shared") + "\""),
             qPrintable(build.first()));
    QVERIFY2(build.first().contains("-u greet"), qPrintable(build.first()));
    QCOMPARE(build.last(), QString("Build Complete"));
    // On failure the whole build log is printed.
    QVERIFY2(p->OutputExists(), qPrintable(build.join('\n')));
    f.form->runProjectBinary();
    QCOMPARE(f.form->outputLines()->Lines(), QStringList{"banner hi e2e"});

    // Editors at chosen lines, and one outside the project that is not remembered with it.
    Write(f.root.File("loose.php"), "<?php\n");
    // A name relative to the project folder; the editor is then found under its full path.
    QVERIFY(f.form->openOrActivateFile("main.php"));
    f.EditorOf(dir + "/main.php")->GotoLine(4);
    QVERIFY(f.form->openOrActivateFile(dir + "/src/helper.inc"));
    f.EditorOf(dir + "/src/helper.inc")->GotoLine(3);
    QVERIFY(f.form->openOrActivateFile(f.root.File("loose.php")));

    // The close query saves the workspace; the new window reads it.
    f.Restart();
    const TIniFile ws(f.root.File("qmtWS.ini"));
    // The workspace names the project's database file and writes version 2.1 with a release key;
    // the old "editors" section is gone.
    QCOMPARE(ws.ReadString("project", "config", ""), db);
    QCOMPARE(ws.ReadInteger("version", "major", 0), 2);
    QCOMPARE(ws.ReadInteger("version", "minor", 0), 1);
    QVERIFY(ws.ValueExists("version", "release"));
    QVERIFY(!ws.SectionExists("editors"));

    p = f.form->project();
    QVERIFY(p->isOpen);
    QCOMPARE(p->GetProjectFileName(), db);
    // Two editors, not three: loose.php lay outside the open project and is not remembered with
    // it.
    QCOMPARE(f.Editors().size(), 2);
    QVERIFY(f.EditorOf(dir + "/main.php"));
    // The caret row is the line given to GotoLine.
    QCOMPARE(f.EditorOf(dir + "/main.php")->GetCaretPos().y(), 4);
    QCOMPARE(f.EditorOf(dir + "/src/helper.inc")->GetCaretPos().y(), 3);
    QVERIFY(f.Messages().isEmpty());

    // Closed, the project is offered under Project > Recent, and opens from there.
    f.form->closeProject();
    // The menus set their items' states when about to show, so the signal is emitted as opening
    // the menu would.
    emit f.form->projectMenu->aboutToShow();
    QVERIFY(f.form->projectRecentMenu->menuAction()->isEnabled());
    emit f.form->projectRecentMenu->aboutToShow();
    QCOMPARE(TRuns::Visible(f.form->projectRecentItems), QStringList{db});
    f.form->projectRecentItems.first()->trigger();
    QVERIFY(f.form->project()->isOpen);
    // Opening the project from the list takes it off the list.
    QCOMPARE(f.form->commands()->RecentProjectCount(), 0);
}

void TestWorkspace::looseEditorsComeBack_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("workspace remembered") << true;
    QTest::newRow("workspace switched off") << false;
}

void TestWorkspace::looseEditorsComeBack()
{
    // With saving off, no workspace file is written at all, but the window's size still is.
    QFETCH(bool, remember);
    TRuns f;
    f.form->config()->saveWorkspace = remember;
    QStringList paths;
    for (const char *name : {"a.php", "sub/b.php", "c & d.php"}) {
        paths << f.root.File(name);
        Write(paths.last(), "<?php\n");
        QVERIFY(f.form->openOrActivateFile(paths.last()));
    }
    // The untitled editor is left out of the saved list.
    QVERIFY(f.form->openOrActivateFile(QString())); // untitled: never remembered
    f.form->resize(640, 400);
    f.Restart();
    QCOMPARE(QFileInfo::exists(f.root.File("qmtWS.ini")), remember);
    // The main window's placement is kept either way.
    const TIniFile fe(f.root.File("qmtFE.ini"));
    QCOMPARE(fe.ReadInteger("Main", "Width", 0), 640);
    if (!remember) {
        QCOMPARE(f.Editors().size(), 0);
        return;
    }
    const TIniFile ws(f.root.File("qmtWS.ini"));
    // The default "x" tells a missing key from an empty one: with loose editors only, the key
    // exists and is empty.
    QCOMPARE(ws.ReadString("project", "config", "x"), QString());
    // One entry per editor, the last editor first.
    QCOMPARE(ws.ReadSection("editorFiles"), (QStringList{"file1", "file2", "file3"}));
    // Keys run file1 to file3 from the editor opened last; paths.at(2) is "c & d.php".
    const QStringList entries{"file1=" + paths.at(2), "file2=" + paths.at(1),
                              "file3=" + paths.at(0)};
    QCOMPARE(ws.ReadSectionValues("editorFiles"), entries);
    QVERIFY(!ws.SectionExists("editors"));
    QCOMPARE(f.Editors().size(), 3);
    for (const QString &path : paths)
        QVERIFY(f.EditorOf(path));

    // A workspace naming a project and a file that are gone opens the rest, quietly.
    f.Restart([&] {
        QFile::remove(paths.first());
        WriteAll(f.root.File("qmtWS.ini"),
                 ("[project]\nconfig=" + f.root.File("gone/gone.qvdb") + "\n[editors]\n" +
                  paths.first() + "=\n" + paths.last() + "=\n")
                     .toUtf8());
    });
    QVERIFY(!f.form->project()->isOpen);
    QCOMPARE(f.Editors().size(), 1);
    QVERIFY(f.EditorOf(paths.last()));
    QVERIFY(f.Messages().isEmpty());
}

// Names an INI key cannot hold as they are: each editor still comes back once, in its place.
void TestWorkspace::everyLooseEditorComesBackByteForByte_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("equals sign") << QStringList{"a=b.php", "x.php"};
    QTest::newRow("names differing in case only") << QStringList{"Case.php", "case.php"};
    QTest::newRow("blanks at either end") << QStringList{" lead.php", "trail.php ", "mid dle.php"};
    QTest::newRow("percent, brackets and comment marks")
        << QStringList{"100%25.php", "[s].php", ";c.php", "#h.php"};
    QTest::newRow("non-ASCII and tab") << QStringList{"\u00fcber.php", "t\tab.php"};
    // Two names that differ in case only, below a folder whose name holds "=": neither the key nor
    // the value side of an INI line may split or merge them.
    QTest::newRow("folder with an equals sign") << QStringList{"k=v/Same.php", "k=v/same.php"};
}

void TestWorkspace::everyLooseEditorComesBackByteForByte()
{
    QFETCH(QStringList, names);
    TRuns f;
    QStringList paths;
    // Each file is opened in list order, and the test expects the same order back.
    for (const QString &name : names) {
        paths << f.root.File(name);
        Write(paths.last(), "<?php\n");
        QVERIFY(f.form->openOrActivateFile(paths.last()));
    }
    f.Restart();
    QStringList back;
    for (const IEditorPtr &e : f.Editors())
        back << e->GetFilePath();
    QCOMPARE(back, paths);
    QVERIFY(f.Messages().isEmpty());
    // And the next save writes the same workspace again.
    const QByteArray first = ReadAll(f.root.File("qmtWS.ini"));
    f.Restart();
    QCOMPARE(ReadAll(f.root.File("qmtWS.ini")), first);
    QCOMPARE(f.Editors().size(), paths.size());
}

// A workspace written by an earlier version, one key per editor, still opens its editors.
void TestWorkspace::workspaceOfAnEarlierVersionStillOpens()
{
    TRuns f;
    QStringList paths;
    for (const char *name : {"one.php", "Two.php", "two.php", "sub/three.php"}) {
        paths << f.root.File(name);
        Write(paths.last(), "<?php\n");
    }
    f.Restart([&] {
        // The old layout with CRLF line ends, one empty-valued key per editor path.
        QByteArray text = "[version]\r\nmajor=2\r\nminor=1\r\nrelease=0\r\n\r\n"
                          "[project]\r\nconfig=\r\n\r\n[editors]\r\n";
        // Keys are written from the last path to the first, as that layout stores the last editor
        // first. The check below expects the original order back, with "Two.php" and "two.php"
        // kept apart.
        for (qsizetype i = paths.size() - 1; i >= 0; --i)
            text += paths.at(i).toUtf8() + "=\r\n";
        WriteAll(f.root.File("qmtWS.ini"), text);
    });
    QStringList back;
    for (const IEditorPtr &e : f.Editors())
        back << e->GetFilePath();
    QCOMPARE(back, paths);
    QVERIFY(f.Messages().isEmpty());
}

// An earlier version could write a relative project name; it is read against the directory
// the IDE starts in and never stays relative.
void TestWorkspace::relativeProjectOfAnEarlierWorkspaceIsMadeAbsolute()
{
    // Restores the starting folder on every way out of the test, a failed QVERIFY's return
    // included, so later tests do not run in the project folder.
    struct TBackHome {
        QString dir = QDir::currentPath();
        ~TBackHome() { QDir::setCurrent(dir); }
    } backHome;
    TRuns f;
    const QString dir = f.root.File("work/rel");
    Write(dir + "/main.php", "<?php\n");
    {
        TProjectProp p;
        p.projectName = "rel";
        p.projectDirectory = dir;
        p.projectType = ptConsole;
        p.SetProjectFileName(dir + "/rel.qvdb");
        p.AddFile(dir + "/main.php", true, false);
        QVERIFY(p.SaveProject(false));
    }
    // The relative name "rel.qvdb" written next resolves against this folder.
    QVERIFY(QDir::setCurrent(dir));
    f.Restart([&] { WriteAll(f.root.File("qmtWS.ini"), "[project]\nconfig=rel.qvdb\n"); });
    QVERIFY(f.form->project()->isOpen);
    QCOMPARE(f.form->project()->GetProjectFileName(), dir + "/rel.qvdb");
    // A different current folder before the next save: had the name stayed relative, the saved
    // path would now point into "work" instead.
    QVERIFY(QDir::setCurrent(f.root.File("work")));
    f.Restart();
    QCOMPARE(TIniFile(f.root.File("qmtWS.ini")).ReadString("project", "config", ""),
             dir + "/rel.qvdb");
    QVERIFY(!QFileInfo::exists(f.root.File("work/rel.qvdb")));
}

// A workspace that cannot be written (here: a file-size limit, as a full disk) leaves the old
// file as it was, and the user is told.
void TestWorkspace::failedSaveKeepsTheOldWorkspace()
{
    TRuns f;
    Write(f.root.File("kept.php"), "<?php\n");
    QVERIFY(f.form->openOrActivateFile(f.root.File("kept.php")));
    f.Restart();
    const QByteArray before = ReadAll(f.root.File("qmtWS.ini"));
    QVERIFY(before.contains("kept.php"));
    // Enough editors with long names that the new file is well past any write buffer.
    for (int i = 0; i < 80; ++i) {
        const QString path = f.root.File(QString("%1%2.php").arg(QString(200, 'm')).arg(i));
        Write(path, "<?php\n");
        QVERIFY(f.form->openOrActivateFile(path));
    }
    // Only messages from the save below are counted.
    f.dialogs.ClearLog();
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the
    // write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit equals the old file's size: the old content still fits, anything larger cannot be
    // written.
    small.rlim_cur = rlim_t(before.size());
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    f.form->workspace()->saveWorkSpace();
    // Limit and handler are restored before any check, so a failing check does not leave later
    // writes limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(ReadAll(f.root.File("qmtWS.ini")), before);
    // The message must name the workspace file; on failure all messages are printed.
    QVERIFY2(f.Messages().join('|').contains("qmtWS.ini"), qPrintable(f.Messages().join('|')));
}

// Thousands of editors come back in one pass: the page control changes its page no more than
// for the first page and the one brought forward at the end.
void TestWorkspace::restoreBringsOneEditorForwardOnce()
{
    TRuns f;
    QStringList paths;
    for (int i = 0; i < 60; ++i) {
        paths << f.root.File(QString("e%1.php").arg(i));
        Write(paths.last(), "<?php\n");
        QVERIFY(f.form->openOrActivateFile(paths.last()));
    }
    QVERIFY(f.form->close());
    // A restart by hand instead of Restart, so the spy is connected before Start restores the
    // editors.
    f.form.reset();
    f.form = std::make_unique<TMainForm>(QStringList{"quorvant-studio"});
    f.form->config()->splashEnabled = false;
    QSignalSpy pageChanges(f.form->editorPage, &QTabWidget::currentChanged);
    f.Start();
    QCOMPARE(f.Editors().size(), paths.size());
    // At most two page changes: the first page shown and the last editor brought forward.
    QVERIFY2(pageChanges.size() <= 2, qPrintable(QString::number(pageChanges.size())));
    QVERIFY(f.form->editorPage->isVisible());
    QCOMPARE(f.form->editorPage->count(), paths.size());
    QVERIFY(AppSlots::ActiveEditor);
    QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), paths.last());
    // The editor opened last is the active one and its tab is current.
    QCOMPARE(f.form->editorPage->currentIndex(), paths.size() - 1);
    // The tabs carry their captions in order.
    QCOMPARE(f.form->editorPage->tabText(0), QString("e0.php"));
    QCOMPARE(f.form->editorPage->tabText(59), QString("e59.php"));
}

void TestWorkspace::recentFiles()
{
    TRuns f;
    TMainForm &w = *f.form;
    emit w.fileMenu->aboutToShow();
    QVERIFY(!w.fileRecentMenu->menuAction()->isEnabled());
    QStringList paths;
    // Eleven files are opened and closed, one more than the list shows.
    for (int i = 1; i <= 11; ++i) {
        paths << f.root.File(QString("f%1.php").arg(i));
        Write(paths.last(), "<?php\n");
        IEditorPtr e = w.openOrActivateFile(paths.last());
        QVERIFY(e);
        e->Close();
    }
    emit w.fileMenu->aboutToShow();
    QVERIFY(w.fileRecentMenu->menuAction()->isEnabled());
    emit w.fileRecentMenu->aboutToShow();
    QStringList expected;
    // Newest first: f11 down to f2; f1 has dropped off the end.
    for (int i = 11; i >= 2; --i)
        expected << f.root.File(QString("f%1.php").arg(i));
    QCOMPARE(TRuns::Visible(w.fileRecentItems), expected);
    // The tenth item opens its file like the first; while open it leaves the list.
    w.fileRecentItems.at(9)->trigger();
    QVERIFY(f.EditorOf(f.root.File("f2.php")));
    emit w.fileRecentMenu->aboutToShow();
    QCOMPARE(TRuns::Visible(w.fileRecentItems).size(), 9);
    QVERIFY(w.fileRecentItems.at(9)->text().isEmpty() && !w.fileRecentItems.at(9)->isVisible());
    // An entry whose file vanished opens nothing and says nothing.
    QFile::remove(f.root.File("f11.php"));
    w.fileRecentItems.at(0)->trigger();
    QVERIFY(!f.EditorOf(f.root.File("f11.php")));
    QVERIFY(f.Messages().isEmpty());
    // A path with "&" shows it, not an access key.
    Write(f.root.File("x&y.php"), "<?php\n");
    w.openOrActivateFile(f.root.File("x&y.php"))->Close();
    emit w.fileRecentMenu->aboutToShow();
    // The "&" is doubled so the menu shows it instead of taking it as an access key.
    QCOMPARE(w.fileRecentItems.first()->text(), f.root.File("x&&y.php"));
}

void TestWorkspace::recentProjects()
{
    TRuns f;
    TMainForm &w = *f.form;
    emit w.projectMenu->aboutToShow();
    QVERIFY(!w.projectRecentMenu->menuAction()->isEnabled());
    // A project file that does not exist, so opening it fails.
    w.commands()->AddRecentProject(f.root.File("gone.qvdb"));
    emit w.projectMenu->aboutToShow();
    QVERIFY(w.projectRecentMenu->menuAction()->isEnabled());
    // Busy: the item does nothing.
    w.busy = true;
    // While busy, the item is ignored: no message and no attempt to open.
    w.projectRecentItems.first()->trigger();
    QVERIFY(f.Messages().isEmpty());
    w.busy = false;
    w.projectRecentItems.first()->trigger();
    QCOMPARE(f.Messages(), QStringList{"Unable to open project: " + f.root.File("gone.qvdb")});
    // The failed open takes the entry off the list.
    QCOMPARE(w.commands()->RecentProjectCount(), 0);
}

void TestWorkspace::propertiesChangesReachTheWindow()
{
    TRuns f;
    const QString dir = f.root.File("work/p");
    Write(dir + "/main.php", "<?php\necho 1;\n");
    Write(dir + "/extra.php", "<?php\n");
    {
        TProjectProp p;
        p.projectName = "p";
        p.projectDirectory = dir;
        p.projectType = ptConsole;
        p.SetProjectFileName(dir + "/p.qvdb");
        p.AddFile(dir + "/main.php", true, false);
        p.AddFile(dir + "/extra.php", true, false);
        p.mainFile = "main.php";
        QVERIFY(p.SaveProject(false));
    }
    f.form->doOpenProject(dir + "/p.qvdb");
    f.form->buildProject();
    QVERIFY(f.form->project()->OutputExists());
    // Main.php and extra.php under the project node.
    QCOMPARE(f.form->projectFileTree->topLevelItem(0)->childCount(), 2);
    TProjectPropsForm *props = f.form->propsForm();
    // The properties dialog removes extra.php, keeps main.php as main file and picks build type 1.
    f.form->DialogRunner = [&](QDialog *d) {
        d->show();
        const auto extra = props->lbFiles->findItems("extra.php", Qt::MatchExactly);
        if (extra.size() == 1)
            extra.first()->setSelected(true);
        props->bRemoveFiles->click();
        props->cbMainFile->setCurrentIndex(props->cbMainFile->findText("main.php"));
        props->rgBuildType->button(1)->setChecked(true);
        props->bOK->click();
        return d->result();
    };
    // The properties action is enabled only once the actions are updated for the open project.
    f.form->updateActions();
    QVERIFY(f.form->commands()->actProjectProp->isEnabled());
    f.form->commands()->actProjectProp->trigger();
    // The tree follows the file list, and the changed build type cleaned the old program.
    QCOMPARE(f.form->projectFileTree->topLevelItem(0)->childCount(), 1);
    // Changing the build type removed the program built above.
    QVERIFY(!f.form->project()->OutputExists());
    QCOMPARE(f.form->project()->btype, 1);
}

void TestWorkspace::examplesOpenBuildAndRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QStringList>("getRows");
    QTest::addColumn<QStringList>("postRows");
    // Rows of GET data send the run through interpretMainFile, otherwise the built program runs
    // with the arguments.
    QTest::addColumn<QStringList>("expected"); // lines the program's output must hold
    QTest::newRow("console program") << "hello_console"
                                     << "ann bob" << QStringList{} << QStringList{}
                                     << QStringList{"Hello, Ann!", "Hello, Bob!", "3 words"};
    QTest::newRow("CGI form") << "web_form"
                              << "" << QStringList{"name=Ann"} << QStringList{"message=Hi there"}
                              << QStringList{"<p>GET name: Ann</p>",
                                             "<p>POST message: Hi there</p>"};
}

void TestWorkspace::examplesOpenBuildAndRun()
{
    QFETCH(QString, name);
    QFETCH(QString, args);
    QFETCH(QStringList, getRows);
    QFETCH(QStringList, postRows);
    QFETCH(QStringList, expected);
    TRuns f;
    // A copy, so building leaves the source tree alone and the project proves it can move.
    const QString from =
        QDir::cleanPath(QStringLiteral(QV_TEST_DATA_DIR "/../../../examples/") + name);
    const QString to = f.root.File(name);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The source path's part below the example folder, kept under the copy.
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(file, target));
    }
    f.form->doOpenProject(to + "/" + name + ".qvdb");
    TProjectProp *p = f.form->project();
    QVERIFY(p->isOpen);
    // The project opens from its new place, so its folder follows the database file, not where the
    // example was made.
    QCOMPARE(QDir(p->projectDirectory).absolutePath(), to);
    QVERIFY2(f.Messages().isEmpty(), qPrintable(f.Messages().join('|')));
    f.form->buildProject();
    const QStringList build = f.form->buildLines()->Lines();
    QCOMPARE(build.last(), QString("Build Complete"));
    // -1: no build line is marked as an error.
    QCOMPARE(f.form->highlightedBuildLine, -1);
    QVERIFY2(p->OutputExists(), qPrintable(build.join('\n')));
    f.form->argForm()->SetGetRows(getRows);
    f.form->argForm()->SetPostRows(postRows);
    f.form->argForm()->SetCurrentArgs(args);
    // The console example has no GET rows and runs the built program; the CGI example has some and
    // is interpreted with them.
    if (getRows.isEmpty())
        f.form->runProjectBinary();
    else
        f.form->interpretMainFile();
    const QStringList out = f.form->outputLines()->Lines();
    for (const QString &line : expected)
        QVERIFY2(out.contains(line), qPrintable(out.join('\n')));
}

// QTEST_MAIN makes the application object and runs the slots in declaration order.
QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
