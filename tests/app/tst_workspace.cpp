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
#include <QTreeWidget>
#include <QtTest>

namespace
{

const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");

// A main window that can be closed and started again on the same installation root.
struct TRuns : TMainFormFixture {
    TRuns()
    {
        Configure();
        Start();
    }
    void Configure()
    {
        TFEConfig *c = form->config();
        c->tagsEnabled = false;
        c->qmtBinary = Qmt;
        c->qmtConfigFile.clear();
        c->phpExtensions = {"php", "inc"};
        c->defaultProjectDir = root.File("work");
        QDir().mkpath(c->defaultProjectDir);
    }
    // Closes the window as the user does (the close query saves the workspace), then starts a
    // new one on the same root.
    void Restart(const std::function<void()> &whileClosed = {})
    {
        QVERIFY(form->close());
        form.reset();
        if (whileClosed)
            whileClosed();
        form = std::make_unique<TMainForm>(QStringList{"quorvant-studio"});
        form->config()->splashEnabled = false;
        form->config()->tagsEnabled = false;
        Start();
    }
    QList<IEditorPtr> Editors() const
    {
        QList<IEditorPtr> out;
        for (int i = 0; i < AppSlots::EditorFactory->GetEditorCount(); ++i)
            out << AppSlots::EditorFactory->GetEditor(i);
        return out;
    }
    IEditorPtr EditorOf(const QString &path) const
    {
        return AppSlots::EditorFactory->FindEditor(path);
    }
    QStringList Messages() const
    {
        QStringList out;
        for (const TScriptedDialogs::Shown &s : dialogs.Log()) {
            if (s.what == "message")
                out << s.text;
        }
        return out;
    }
    static QStringList Visible(const QList<QAction *> &items)
    {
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteAll(path, text);
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void newProjectBuildQuitAndComeBack();
    void looseEditorsComeBack_data();
    void looseEditorsComeBack();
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
    Write(dir + "/main.php",
          "<?php\nrequire __DIR__ . '/src/helper.inc';\nrequire 'banner.php';\n"
          "require 'greet.php';\necho banner(), ' ', greet(helper()), \"\\n\";\n");
    Write(dir + "/src/helper.inc", "<?php\nfunction helper() {\n  return 'e2e';\n}\n");
    Write(f.root.File("shared/banner.php"), "<?php\nfunction banner() { return 'banner'; }\n");
    Write(f.root.File("greetsrc/greet.php"), "<?php\nfunction greet($n) { return \"hi $n\"; }\n");
    Write(f.root.File("libs/greet.heap"),
          ("[library]\nname=greet\ndirectory=" + f.root.File("greetsrc") + "\n").toUtf8());

    TProjectPropsForm *props = f.form->propsForm();
    f.form->DialogRunner = [&](QDialog *d) {
        d->show();
        if (d == f.form->addTreeForm()) {
            f.form->addTreeForm()->bAddMatchingClick();
            return d->result();
        }
        if (d != props)
            return int(QDialog::Rejected);
        QTest::keyClicks(props->edProjectName, "e2e");
        props->NameExit();
        props->cbProjectType->setCurrentIndex(ptConsole);
        props->bAddTree->click();
        props->cbMainFile->setCurrentIndex(props->cbMainFile->findText("main.php"));
        f.dialogs.QueueInput(f.root.File("shared"));
        props->bAddInclude->click();
        f.dialogs.QueueInput(f.root.File("libs"));
        props->bAddLibDir->click();
        props->bRefreshLibs->click();
        const auto found = props->lbAvailableLibs->findItems("greet", Qt::MatchExactly);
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
    QCOMPARE(files, (QStringList{"main.php", "src/helper.inc"}));
    QCOMPARE(p->libUse, QStringList{"greet"});
    QCOMPARE(f.form->projectFileTree->topLevelItemCount(), 1);

    f.form->buildProject();
    const QStringList build = f.form->buildLines()->Lines();
    QVERIFY2(build.first().contains("-I \"" + f.root.File("shared") + "\""),
             qPrintable(build.first()));
    QVERIFY2(build.first().contains("-u greet"), qPrintable(build.first()));
    QCOMPARE(build.last(), QString("Build Complete"));
    QVERIFY2(p->OutputExists(), qPrintable(build.join('\n')));
    f.form->runProjectBinary();
    QCOMPARE(f.form->outputLines()->Lines(), QStringList{"banner hi e2e"});

    // Editors at chosen lines, and one outside the project that is not remembered with it.
    Write(f.root.File("loose.php"), "<?php\n");
    QVERIFY(f.form->openOrActivateFile("main.php"));
    f.EditorOf(dir + "/main.php")->GotoLine(4);
    QVERIFY(f.form->openOrActivateFile(dir + "/src/helper.inc"));
    f.EditorOf(dir + "/src/helper.inc")->GotoLine(3);
    QVERIFY(f.form->openOrActivateFile(f.root.File("loose.php")));

    f.Restart();
    const TIniFile ws(f.root.File("qmtWS.ini"));
    QCOMPARE(ws.ReadString("project", "config", ""), db);
    QCOMPARE(ws.ReadInteger("version", "major", 0), 2);
    QCOMPARE(ws.ReadInteger("version", "minor", 0), 1);
    QVERIFY(ws.ValueExists("version", "release"));
    QVERIFY(!ws.SectionExists("editors"));

    p = f.form->project();
    QVERIFY(p->isOpen);
    QCOMPARE(p->GetProjectFileName(), db);
    QCOMPARE(f.Editors().size(), 2);
    QVERIFY(f.EditorOf(dir + "/main.php"));
    QCOMPARE(f.EditorOf(dir + "/main.php")->GetCaretPos().y(), 4);
    QCOMPARE(f.EditorOf(dir + "/src/helper.inc")->GetCaretPos().y(), 3);
    QVERIFY(f.Messages().isEmpty());

    // Closed, the project is offered under Project > Recent, and opens from there.
    f.form->closeProject();
    emit f.form->projectMenu->aboutToShow();
    QVERIFY(f.form->projectRecentMenu->menuAction()->isEnabled());
    emit f.form->projectRecentMenu->aboutToShow();
    QCOMPARE(TRuns::Visible(f.form->projectRecentItems), QStringList{db});
    f.form->projectRecentItems.first()->trigger();
    QVERIFY(f.form->project()->isOpen);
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
    QFETCH(bool, remember);
    TRuns f;
    f.form->config()->saveWorkspace = remember;
    QStringList paths;
    for (const char *name : {"a.php", "sub/b.php", "c & d.php"}) {
        paths << f.root.File(name);
        Write(paths.last(), "<?php\n");
        QVERIFY(f.form->openOrActivateFile(paths.last()));
    }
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
    QCOMPARE(ws.ReadString("project", "config", "x"), QString());
    QStringList keys = ws.ReadSection("editors");
    keys.sort();
    QStringList expected = paths;
    expected.sort();
    QCOMPARE(keys, expected);
    for (const QString &k : keys)
        QCOMPARE(ws.ReadString("editors", k, "x"), QString());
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

void TestWorkspace::recentFiles()
{
    TRuns f;
    TMainForm &w = *f.form;
    emit w.fileMenu->aboutToShow();
    QVERIFY(!w.fileRecentMenu->menuAction()->isEnabled());
    QStringList paths;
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
    QCOMPARE(w.fileRecentItems.first()->text(), f.root.File("x&&y.php"));
}

void TestWorkspace::recentProjects()
{
    TRuns f;
    TMainForm &w = *f.form;
    emit w.projectMenu->aboutToShow();
    QVERIFY(!w.projectRecentMenu->menuAction()->isEnabled());
    w.commands()->AddRecentProject(f.root.File("gone.qvdb"));
    emit w.projectMenu->aboutToShow();
    QVERIFY(w.projectRecentMenu->menuAction()->isEnabled());
    // Busy: the item does nothing.
    w.busy = true;
    w.projectRecentItems.first()->trigger();
    QVERIFY(f.Messages().isEmpty());
    w.busy = false;
    w.projectRecentItems.first()->trigger();
    QCOMPARE(f.Messages(), QStringList{"Unable to open project: " + f.root.File("gone.qvdb")});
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
    QCOMPARE(f.form->projectFileTree->topLevelItem(0)->childCount(), 2);
    TProjectPropsForm *props = f.form->propsForm();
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
    f.form->updateActions();
    QVERIFY(f.form->commands()->actProjectProp->isEnabled());
    f.form->commands()->actProjectProp->trigger();
    // The tree follows the file list, and the changed build type cleaned the old program.
    QCOMPARE(f.form->projectFileTree->topLevelItem(0)->childCount(), 1);
    QVERIFY(!f.form->project()->OutputExists());
    QCOMPARE(f.form->project()->btype, 1);
}

void TestWorkspace::examplesOpenBuildAndRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QStringList>("getRows");
    QTest::addColumn<QStringList>("postRows");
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
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(file, target));
    }
    f.form->doOpenProject(to + "/" + name + ".qvdb");
    TProjectProp *p = f.form->project();
    QVERIFY(p->isOpen);
    QCOMPARE(QDir(p->projectDirectory).absolutePath(), to);
    QVERIFY2(f.Messages().isEmpty(), qPrintable(f.Messages().join('|')));
    f.form->buildProject();
    const QStringList build = f.form->buildLines()->Lines();
    QCOMPARE(build.last(), QString("Build Complete"));
    QCOMPARE(f.form->highlightedBuildLine, -1);
    QVERIFY2(p->OutputExists(), qPrintable(build.join('\n')));
    f.form->argForm()->SetGetRows(getRows);
    f.form->argForm()->SetPostRows(postRows);
    f.form->argForm()->SetCurrentArgs(args);
    if (getRows.isEmpty())
        f.form->runProjectBinary();
    else
        f.form->interpretMainFile();
    const QStringList out = f.form->outputLines()->Lines();
    for (const QString &line : expected)
        QVERIFY2(out.contains(line), qPrintable(out.join('\n')));
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
