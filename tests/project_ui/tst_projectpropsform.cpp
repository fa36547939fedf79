// The project dialogs offscreen on real project databases: creating a project, the checks of
// OK, Cancel discarding every edit, the file, library, path and icon controls, and adding a
// source tree (the walk itself and the dialog around it).
#include "../project/projecttestutil.h"
#include "project/sourcetreesearch.h"
#include "project/ui/addtreeform.h"
#include "project/ui/projectpropsform.h"
#include "recordingdispatch.h"
#include "scripteddialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

namespace
{

// Bundles everything one test needs: a temporary root, scripted dialog answers, a config, a
// project bound to that config, the Add Source Tree dialog and the properties form bound to both.
// Members are built in declaration order, so config exists before project and form take its
// address, and project before form; they are destroyed in reverse, so the form goes first and the
// root last.
struct TFixture {
    TTestRoot root;
    // Tests queue answers here with QueueInput, QueueAnswer and QueueFiles before clicking a
    // button that asks; Log() keeps what was shown, in order, and each entry has a kind, a text
    // and a default button.
    TScriptedDialogs dialogs;
    TFEConfig config;
    TProjectProp project{&config};
    TAddTreeForm tree;
    TProjectPropsForm form{&project, &config};
    // The default project directory is pointed into the root and created, so new-project defaults
    // land there; the first test expects work + "/new_project1/".
    TFixture()
    {
        SetUpConfig(config);
        config.defaultProjectDir = root.File("work");
        QDir().mkpath(config.defaultProjectDir);
        // Without this link the form has no tree dialog to run when Add Tree is clicked.
        form.addTreeForm = &tree;
        // The Add Source Tree dialog runs shown but without a modal loop.
        form.DialogRunner = [this](QDialog *d) {
            d->show();
            // The search starts at once from inside the runner, so by the time the runner returns
            // the dialog has closed itself as Accepted or Rejected, and that result goes back to
            // the form.
            tree.bAddMatchingClick();
            return d->result();
        };
    }
    // An existing project, open in the model, with files on disk.
    QString Existing(const QStringList &files = {"main.php", "lib/util.php"})
    {
        const QString db = MakeProject(project, root, "proj", "proj", {});
        for (const QString &f : files) {
            // Nested names such as "lib/util.php" need their parent folder before WriteAll can
            // create the file.
            QDir().mkpath(QFileInfo(root.File("proj/" + f)).absolutePath());
            WriteAll(root.File("proj/" + f), "<?php\n");
            project.AddFile(root.File("proj/" + f), true, false);
        }
        project.mainFile = files.value(0);
        project.SaveProject(false);
        project.MarkOpen();
        return db;
    }
    // Texts in the order the widget holds them. The tests expect that order to be sorted, for
    // example "lib/util.php" before "main.php" even though main.php is added first.
    static QStringList Items(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // The texts of the message boxes shown, in order.
    QStringList Messages() const
    {
        // Input, file and other dialog kinds in the log are skipped, so queued answers never show
        // up among the messages.
        QStringList out;
        for (const TScriptedDialogs::Shown &s : dialogs.Log()) {
            if (s.what == "message")
                out << s.text;
        }
        return out;
    }
};

// The form's message constants are plain char strings, so tests turn them into QString before
// comparing them with the logged texts.
QString Str(const char *s)
{
    return QString::fromLatin1(s);
}

} // namespace

// Each private slot is one test. A slot ending in _data fills the table rows that the slot of the
// same name reads with QFETCH.
class TestProjectPropsForm : public QObject
{
    Q_OBJECT
private slots:
    void newProjectThroughTheDialog();
    void okChecksKeepTheDialogOpen_data();
    void okChecksKeepTheDialogOpen();
    void relativeProjectFileIsTakenInTheProjectDirectory_data();
    void relativeProjectFileIsTakenInTheProjectDirectory();
    void cancelDiscardsEveryEdit();
    void filesPageAndResults();
    void forceRebuild_data();
    void forceRebuild();
    void fieldRules_data();
    void fieldRules();
    void iconChoice_data();
    void iconChoice();
    void storedIconSurvivesCancel_data();
    void storedIconSurvivesCancel();
    void ambleportPageFollowsTheSavedType();
    void tagProjectSavesFirst();
    void treeSearch_data();
    void treeSearch();
    void treeSearchSkipsLoopsAndUnreadableDirectories();
    void addTreeDialog();
    void addTreeCancelledMidway();
    void newProjectFromComposerJson_data();
    void newProjectFromComposerJson();
    void composerJsonThatCannotBeRead();
};

// Walks a new project from the defaults filled in by show() to a database that a separate project
// object reads back.
void TestProjectPropsForm::newProjectThroughTheDialog()
{
    TFixture f;
    TProjectPropsForm &w = f.form;
    const QString work = f.config.defaultProjectDir;
    w.newProjectMode = true;
    w.show();
    QCOMPARE(w.edProjectName->text(), QString("new_project1"));
    QCOMPARE(w.edProjectDir->text(), work + "/new_project1/");
    QCOMPARE(w.edProjectFile->text(), work + "/new_project1/new_project1.qvdb");
    QCOMPARE(w.cbProjectType->currentText(), QString("Desktop GUI Application (PHP-GTK)"));
    QCOMPARE(w.rgBuildType->checkedId(), 0);
    QCOMPARE(w.rgLangCompat->checkedId(), 0);
    QCOMPARE(w.lblFileCount->text(), QString("0 project files"));
    // show() consumes the new-project flag, so a later show() loads from the project instead of
    // filling new defaults.
    QVERIFY(!w.newProjectMode);
    // The whole name is selected, so typing replaces it and the paths follow.
    QTest::keyClicks(w.edProjectName, "demo");
    QCOMPARE(w.edProjectDir->text(), work + "/demo/");
    QCOMPARE(w.edProjectFile->text(), work + "/demo/demo.qvdb");
    // NameExit ends the tracking of the name: after it, typing "x" makes the name "demox" but the
    // directory stays at "/demo/". The name is then set back so the saved name is "demo".
    w.NameExit();
    QTest::keyClicks(w.edProjectName, "x");
    QCOMPARE(w.edProjectDir->text(), work + "/demo/"); // no longer tracking
    w.edProjectName->setText("demo");

    // Index 0 is read back below as ptConsole.
    w.cbProjectType->setCurrentIndex(0);
    // The include directory is never created; the dialog accepts it and saves it as entered.
    f.dialogs.QueueInput(f.root.File("inc"));
    w.bAddInclude->click();
    const QString libs = f.root.File("libs");
    QDir().mkpath(libs);
    // Two empty .heap files are enough: after refresh the available list shows their base names,
    // "gd" and "web", without the extension.
    WriteAll(libs + "/gd.heap", "");
    WriteAll(libs + "/web.heap", "");
    f.dialogs.QueueInput(libs);
    w.bAddLibDir->click();
    w.bRefreshLibs->click();
    QCOMPARE(TFixture::Items(w.lbAvailableLibs), (QStringList{"gd", "web"}));
    // Adding moves the selected name: "gd" leaves the available list and appears in the used list.
    w.lbAvailableLibs->item(0)->setSelected(true);
    w.bAddLib->click();
    QCOMPARE(TFixture::Items(w.lbUsedLibs), QStringList{"gd"});
    QCOMPARE(TFixture::Items(w.lbAvailableLibs), QStringList{"web"});
    w.rgBuildType->button(1)->setChecked(true);
    w.cbLinkStatic->setChecked(true);

    // Creating the missing directory is the safe answer: Enter (no scripted answer) says Yes.
    w.bOK->click();
    // Exactly one message is shown, the create-directory question, and its default button is Yes;
    // with no queued answer, that default is taken.
    QCOMPARE(f.Messages(), QStringList{Str(TProjectPropsForm::MsgCreateDir)});
    QCOMPARE(f.dialogs.Log().last().defaultButton, mrYes);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());
    const QString db = work + "/demo/demo.qvdb";
    QVERIFY(QFileInfo(db).isFile());
    QVERIFY(f.project.isOpen);

    // A fresh config and project open the file, so every value checked comes from disk and not
    // from the project the form edited.
    TFEConfig config;
    SetUpConfig(config);
    TProjectProp reread(&config);
    QVERIFY(reread.OpenProject(db));
    QCOMPARE(reread.projectName, QString("demo"));
    QCOMPARE(reread.projectType, int(ptConsole));
    QCOMPARE(reread.btype, 1);
    QVERIFY(reread.linkStatic);
    QCOMPARE(reread.includeDirs, QStringList{f.root.File("inc")});
    QCOMPARE(reread.libDirs, QStringList{libs});
    QCOMPARE(reread.libUse, QStringList{"gd"});
    QCOMPARE(QDir(reread.projectDirectory).absolutePath(), work + "/demo");
}

void TestProjectPropsForm::okChecksKeepTheDialogOpen_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");  // relative to the root; "-" leaves it missing
    QTest::addColumn<QString>("file"); // relative to the root
    QTest::addColumn<int>("answer");   // to the create-directory question
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Every row breaks one rule on OK and names the message expected and the objectName of the
    // widget that must hold the focus afterwards. A type of -1 leaves the combo box with no
    // selection.
    QTest::newRow("no type") << -1 << "p"
                             << "p"
                             << "p/p.qvdb" << 0 << Str(TProjectPropsForm::MsgNoType)
                             << "cbProjectType";
    QTest::newRow("blank in name")
        << 0 << "my app"
        << "p"
        << "p/p.qvdb" << 0 << Str(TProjectPropsForm::MsgBadName) << "edProjectName";
    QTest::newRow("dot in name") << 0 << "a.b"
                                 << "p"
                                 << "p/p.qvdb" << 0 << Str(TProjectPropsForm::MsgBadName)
                                 << "edProjectName";
    QTest::newRow("empty name") << 0 << ""
                                << "p"
                                << "p/p.qvdb" << 0 << Str(TProjectPropsForm::MsgBadName)
                                << "edProjectName";
    // Only this row queues an answer: No to the create-directory question, which must keep the
    // dialog open. The other rows pass 0 and queue nothing.
    QTest::newRow("missing dir, not created")
        << 0 << "p"
        << "-"
        << "p/p.qvdb" << int(mrNo) << Str(TProjectPropsForm::MsgCreateDir) << "edProjectDir";
    QTest::newRow("file in a missing dir")
        << 0 << "p"
        << "p"
        << "nowhere/p.qvdb" << 0 << Str(TProjectPropsForm::MsgBadFile) << "edProjectFile";
    // "=" marks a name as typed: a file without a directory would land wherever the IDE
    // happens to run.
    QTest::newRow("file without a directory")
        << 0 << "p"
        << "p"
        << "=rel.qvdb" << 0 << Str(TProjectPropsForm::MsgBadFile) << "edProjectFile";
    QTest::newRow("relative directory missing in the project")
        << 0 << "p"
        << "p"
        << "=nowhere/rel.qvdb" << 0 << Str(TProjectPropsForm::MsgBadFile) << "edProjectFile";
}

// Starting on the compiler page shows that a refused OK switches back to the options page; after
// the refusal, exactly one message has been shown, the dialog is still visible, nothing is
// written, the project stays closed and the typed name is kept.
void TestProjectPropsForm::okChecksKeepTheDialogOpen()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, dir);
    QFETCH(QString, file);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TFixture f;
    TProjectPropsForm &w = f.form;
    w.newProjectMode = true;
    w.show();
    w.pageControl->setCurrentIndex(TProjectPropsForm::pgCompiler);
    w.cbProjectType->setCurrentIndex(type);
    w.edProjectName->setText(name);
    if (dir != "-")
        QDir().mkpath(f.root.File(dir));
    // A "-" row still puts root/p in the field, but the folder is never created, which triggers
    // the create-directory question.
    w.edProjectDir->setText(f.root.File(dir == "-" ? "p" : dir));
    const bool typed = file.startsWith('=');
    // Typed rows go in exactly as written after the "="; the other rows get an absolute path under
    // the root.
    w.edProjectFile->setText(typed ? file.mid(1) : f.root.File(file));
    if (answer)
        f.dialogs.QueueAnswer(TMsgResult(answer));
    w.bOK->click();
    if (typed) {
        // A refused relative name must leave no file either where the test runs or in the project
        // directory.
        QVERIFY(!QFileInfo::exists(file.mid(1)));
        QVERIFY(!QFileInfo::exists(f.root.File(dir + "/" + file.mid(1))));
    }
    QCOMPARE(f.Messages(), QStringList{message});
    QVERIFY(w.isVisible());
    QCOMPARE(w.pageControl->currentIndex(), int(TProjectPropsForm::pgOptions));
    QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
    QVERIFY(!QFileInfo::exists(f.root.File(file)));
    QVERIFY(!f.project.isOpen);
    QCOMPARE(w.edProjectName->text(), name); // the entries stay
}

// A relative project file is taken in the project directory, never where the IDE runs; one
// without a directory part is refused, also when Tag Project saves without OK's checks.
void TestProjectPropsForm::relativeProjectFileIsTakenInTheProjectDirectory_data()
{
    QTest::addColumn<QString>("button"); // "ok" or "tag"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created"); // relative to the project directory, or empty
    // With OK, the field is rewritten to the absolute path in the project directory. With Tag
    // Project and no directory part, no file is created and the project keeps no file name.
    QTest::newRow("OK, folder of the project") << "ok" << "sub/p.qvdb" << "sub/p.qvdb";
    QTest::newRow("Tag Project, folder of the project") << "tag" << "sub/p.qvdb" << "sub/p.qvdb";
    QTest::newRow("Tag Project, no directory") << "tag" << "rel.qvdb" << "";
}

void TestProjectPropsForm::relativeProjectFileIsTakenInTheProjectDirectory()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, created);
    TFixture f;
    TProjectPropsForm &w = f.form;
    w.newProjectMode = true;
    w.show();
    const QString dir = f.root.File("p");
    // The sub folder exists beforehand, so "sub/p.qvdb" passes the directory check and only the
    // relative form of the name is under test.
    QVERIFY(QDir().mkpath(dir + "/sub"));
    w.cbProjectType->setCurrentIndex(ptConsole);
    w.edProjectName->setText("p");
    w.edProjectDir->setText(dir);
    w.edProjectFile->setText(typed);
    if (button == "ok") {
        w.bOK->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.edProjectFile->text(), dir + "/" + created);
    } else {
        // Yes answers Tag Project's save-first question, so the tag path saves without going
        // through OK's checks.
        f.dialogs.QueueAnswer(mrYes);
        w.bTagProject->click();
    }
    // Whichever button was used, nothing appears at the relative name where the test runs.
    QVERIFY(!QFileInfo::exists(typed));
    QCOMPARE(f.project.GetProjectFileName(), created.isEmpty() ? QString() : dir + "/" + created);
    if (!created.isEmpty())
        QCOMPARE(Query(dir + "/" + created, "SELECT stringVal FROM projectData WHERE "
                                             "pKey='projectName'"),
                 QStringList{"p"});
}

// Makes edits on several pages, presses Cancel, and checks that neither the database bytes nor the
// project in memory changed.
void TestProjectPropsForm::cancelDiscardsEveryEdit()
{
    TFixture f;
    const QString db = f.Existing();
    // The raw bytes are kept so the comparison after Cancel catches any write at all, even one
    // that leaves every value the same.
    const QByteArray before = ReadAll(db);
    TProjectPropsForm &w = f.form;
    w.show();
    QCOMPARE(TFixture::Items(w.lbFiles), (QStringList{"lib/util.php", "main.php"}));
    QCOMPARE(w.cbMainFile->currentText(), QString("main.php"));
    QCOMPARE(w.lblFileCount->text(), QString("2 project files"));
    w.edProjectName->setText("renamed");
    w.cbProjectType->setCurrentIndex(ptLibrary);
    w.lbFiles->item(0)->setSelected(true);
    w.bRemoveFiles->click();
    f.dialogs.QueueInput(f.root.File("inc"));
    w.bAddInclude->click();
    w.rgLangCompat->button(1)->setChecked(true);
    w.bCancel->click();
    QCOMPARE(w.result(), int(QDialog::Rejected));
    // Unchanged bytes show that Cancel wrote nothing; the checks below show the project in memory
    // was not touched by the removal, the new include directory or the language change.
    QCOMPARE(ReadAll(db), before);
    QCOMPARE(f.project.projectName, QString("proj"));
    QCOMPARE(f.project.projectType, int(ptConsole));
    QCOMPARE(f.project.files.Count(), 2);
    QVERIFY(f.project.includeDirs.isEmpty());
    QCOMPARE(f.project.langCompat, 0);
    // Showing again starts from the project.
    w.show();
    QCOMPARE(w.edProjectName->text(), QString("proj"));
    QCOMPARE(w.lbFiles->count(), 2);
    QCOMPARE(w.lbIncludeDirs->count(), 0);
    QCOMPARE(w.rgLangCompat->checkedId(), 0);
}

void TestProjectPropsForm::filesPageAndResults()
{
    TFixture f;
    // Runs the Files page through adding, choosing and resetting the main file, removing and
    // linking, and checks the change flags OK reports along with what lands in the database.
    const QString db = f.Existing({"main.php"});
    TProjectPropsForm &w = f.form;
    w.show();
    const QString dir = f.project.projectDirectory;
    WriteAll(dir + "/b.php", "<?php\n");
    WriteAll(dir + "/Main.PHP", "<?php\n");
    // Only b.php is added: the list has no third entry, so a name that differs from main.php only
    // in case counts as present.
    f.dialogs.QueueFiles({dir + "/b.php", dir + "/MAIN.php"}); // the second is present already
    // The main file is chosen before adding so the check after the add shows the choice survives
    // the rebuild of the list.
    w.cbMainFile->setCurrentIndex(w.cbMainFile->findText("main.php"));
    w.bAddFiles->click();
    QCOMPARE(TFixture::Items(w.lbFiles), (QStringList{"b.php", "main.php"}));
    QCOMPARE(w.cbMainFile->currentText(), QString("main.php")); // kept across the rebuild
    QCOMPARE(w.lblFileCount->text(), QString("2 project files"));
    // Changing both the files and the main file sets filesChanged and mainFileChanged, and the new
    // main file is saved to projectData.
    w.cbMainFile->setCurrentIndex(w.cbMainFile->findText("b.php"));
    w.bOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(w.filesChanged);
    QVERIFY(w.mainFileChanged);
    QCOMPARE(f.project.mainFile, QString("b.php"));
    QCOMPARE(Query(db, "SELECT fileName FROM projectFiles ORDER BY fileName"),
             (QStringList{"b.php", "main.php"}));
    QCOMPARE(Query(db, "SELECT stringVal FROM projectData WHERE pKey='mainFile'"),
             QStringList{"b.php"});

    // Reset leaves no main file; nothing else changed.
    w.show();
    // Reset leaves no entry selected. OK then reports only a main-file change and saves an empty
    // main file.
    w.bResetMain->click();
    QCOMPARE(w.cbMainFile->currentIndex(), -1);
    w.bOK->click();
    QVERIFY(!w.filesChanged);
    QVERIFY(w.mainFileChanged);
    QVERIFY(f.project.mainFile.isEmpty());

    // Removing loses the main-file choice; a required project counts as a file change.
    w.show();
    // The list is sorted, so item 0 is b.php and main.php stays.
    w.lbFiles->item(0)->setSelected(true);
    w.bRemoveFiles->click();
    QCOMPARE(TFixture::Items(w.lbFiles), QStringList{"main.php"});
    QCOMPARE(w.lblFileCount->text(), QString("1 project files"));
    // The project's own database exists and is accepted as a linked project; the missing file in
    // the next queue is refused without a message being checked.
    f.dialogs.QueueFiles({db});
    w.bAddLinked->click();
    f.dialogs.QueueFiles({f.root.File("missing.qvdb")}); // not appended
    w.bAddLinked->click();
    QCOMPARE(TFixture::Items(w.lbLinkedProjects), QStringList{db});
    w.bOK->click();
    QVERIFY(w.filesChanged);
    QCOMPARE(Query(db, "SELECT projectDB FROM projectLinks"), QStringList{db});
    QCOMPARE(Query(db, "SELECT fileName FROM projectFiles"), QStringList{"main.php"});
}

void TestProjectPropsForm::forceRebuild_data()
{
    // Only the options that change how the build is made set forceRebuild. Changing the language
    // level or the install path leaves it false.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("rebuild");
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("language only") << "lang" << false;
    QTest::newRow("build type") << "btype" << true;
    QTest::newRow("link statically") << "static" << true;
    QTest::newRow("profiling") << "profile" << true;
    QTest::newRow("project type") << "type" << true;
    QTest::newRow("install path") << "install" << false;
}

void TestProjectPropsForm::forceRebuild()
{
    QFETCH(QString, change);
    QFETCH(bool, rebuild);
    TFixture f;
    f.Existing();
    // Cleared after setup so that only the OK under test can set it.
    f.project.forceRebuild = false;
    TProjectPropsForm &w = f.form;
    w.show();
    if (change == "lang")
        w.rgLangCompat->button(1)->setChecked(true);
    else if (change == "btype")
        w.rgBuildType->button(1)->setChecked(true);
    else if (change == "static")
        w.cbLinkStatic->setChecked(true);
    else if (change == "profile")
        w.cbProfile->setChecked(true);
    else if (change == "type")
        w.cbProjectType->setCurrentIndex(ptCGI);
    else if (change == "install")
        w.edInstallPath->setText(f.root.File("install"));
    w.bOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(f.project.forceRebuild, rebuild);
    // The language row is the only one expected to save langCompat as 1; this also shows that OK
    // saved the values whether or not a rebuild was forced.
    QCOMPARE(f.project.langCompat, change == "lang" ? 1 : 0);
}

void TestProjectPropsForm::fieldRules_data()
{
    // Every row edits one field and calls that field's exit handler. In the texts, "@/" is
    // replaced by root.File(""). An empty installAfter expands to an empty field.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fileAfter"); // "" when the project file field is not checked
    QTest::addColumn<QString>("installAfter");
    QTest::addColumn<QStringList>("messages");
    const QString bad = Str(TProjectPropsForm::MsgInstallIsProjectDir);
    // The extension added is ".qvdb" unless the name already ends in exactly ".qvdb" in lower
    // case: "x" becomes "x.qvdb", "x.zpf" becomes "x.zpf.qvdb" and "x.QVDB" becomes "x.QVDB.qvdb".
    QTest::newRow("file gets .qvdb") << "file"
                                     << "@/x"
                                     << "@/x.qvdb"
                                     << "" << QStringList{};
    QTest::newRow("zpf gets .qvdb too") << "file"
                                        << "@/x.zpf"
                                        << "@/x.zpf.qvdb"
                                        << "" << QStringList{};
    QTest::newRow("upper case is not .qvdb") << "file"
                                             << "@/x.QVDB"
                                             << "@/x.QVDB.qvdb"
                                             << "" << QStringList{};
    QTest::newRow("qvdb stays") << "file"
                                << "@/x.qvdb"
                                << "@/x.qvdb"
                                << "" << QStringList{};
    // A new directory moves the project file into it under the old name, proj.qvdb.
    QTest::newRow("directory moves the file") << "dir"
                                              << "@/other"
                                              << "@/other/proj.qvdb"
                                              << "" << QStringList{};
    // An install path equal to the project directory, trailing slash included, shows the message
    // and leaves the field empty; any other path is kept as typed.
    QTest::newRow("install equals project dir") << "install"
                                                << "@/proj/"
                                                << ""
                                                << "" << QStringList{bad};
    QTest::newRow("install elsewhere") << "install"
                                       << "@/inst"
                                       << ""
                                       << "@/inst" << QStringList{};
}

void TestProjectPropsForm::fieldRules()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, fileAfter);
    QFETCH(QString, installAfter);
    QFETCH(QStringList, messages);
    TFixture f;
    f.Existing();
    TProjectPropsForm &w = f.form;
    w.show();
    const QString base = f.root.File("");
    const auto at = [&](QString s) { return s.replace("@/", base); };
    // The exit handlers are called directly, standing in for the field losing the focus.
    if (field == "file") {
        w.edProjectFile->setText(at(typed));
        w.FileExit();
    } else if (field == "dir") {
        // Tracking is turned on and the field marked as modified so DirExit sees a change made by
        // the user; it must then turn tracking off.
        w.dirTracking = true;
        w.edProjectDir->setText(at(typed));
        w.edProjectDir->setModified(true);
        w.DirExit();
        QVERIFY(!w.dirTracking);
    } else {
        w.edInstallPath->setText(at(typed));
        w.InstallPathExit();
        QCOMPARE(w.edInstallPath->text(), at(installAfter));
    }
    if (!fileAfter.isEmpty())
        QCOMPARE(w.edProjectFile->text(), at(fileAfter));
    QCOMPARE(f.Messages(), messages);
}

void TestProjectPropsForm::iconChoice_data()
{
    // Only an existing file with a lower-case ".ico" name is kept. A bitmap, a missing file and an
    // upper-case ".ICO" name are all refused.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("kept");
    QTest::newRow("ico") << "app.ico" << true;
    QTest::newRow("bmp") << "app.bmp" << false;
    QTest::newRow("missing ico") << "gone.ico" << false;
    QTest::newRow("upper-case ICO") << "APP.ICO" << false;
}

void TestProjectPropsForm::iconChoice()
{
    QFETCH(QString, file);
    QFETCH(bool, kept);
    TFixture f;
    f.Existing();
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Real 32x32 icons are written under both names, so the upper-case row refers to a file that
    // exists and can be read.
    for (const char *name : {"app.ico", "APP.ICO"})
        QVERIFY(image.save(f.root.File(name), "ICO"));
    QVERIFY(image.save(f.root.File("app.bmp"), "BMP"));
    TProjectPropsForm &w = f.form;
    w.show();
    f.dialogs.QueueFiles({f.root.File(file)});
    w.bLoadIcon->click();
    // A refused file leaves no name and no picture behind, and OK then saves no icon.
    QCOMPARE(w.iconFileName, kept ? f.root.File(file) : QString());
    QCOMPARE(!w.imgIcon->pixmap().isNull(), kept);
    w.bOK->click();
    QCOMPARE(f.project.icon, kept ? f.root.File(file) : QString());
    if (kept) {
        // Showing again loads the saved icon back; Clear empties the picture, and OK saves the
        // project with no icon.
        w.show();
        QCOMPARE(w.iconFileName, f.root.File(file)); // loaded back from the project
        w.bClearIcon->click();
        QVERIFY(w.imgIcon->pixmap().isNull());
        w.bOK->click();
        QVERIFY(f.project.icon.isEmpty());
    }
}

// The icon the project holds comes back into the dialog, a relative one from the project
// directory, so Cancel (or OK) keeps it and its resource script.
void TestProjectPropsForm::storedIconSurvivesCancel_data()
{
    QTest::addColumn<QString>("icon"); // "@/" stands for the project directory
    QTest::addColumn<bool>("kept");
    // Relative names are resolved against the project directory and stay relative in the dialog; a
    // missing file or a bitmap ends up as no icon.
    QTest::newRow("relative") << "app.ico" << true;
    QTest::newRow("relative in a folder") << "res/app.ico" << true;
    QTest::newRow("absolute") << "@/app.ico" << true;
    QTest::newRow("relative, missing") << "gone.ico" << false;
    QTest::newRow("relative bitmap") << "app.bmp" << false;
}

void TestProjectPropsForm::storedIconSurvivesCancel()
{
    QFETCH(QString, icon);
    QFETCH(bool, kept);
    TFixture f;
    f.Existing();
    const QString dir = f.project.projectDirectory;
    // "@/" becomes the project directory, so the absolute row is dir/app.ico.
    icon.replace("@/", dir + "/");
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QDir(dir).mkpath("res");
    for (const char *name : {"app.ico", "res/app.ico"})
        QVERIFY(image.save(dir + "/" + name, "ICO"));
    QVERIFY(image.save(dir + "/app.bmp", "BMP"));
    f.project.icon = icon;
    // When the icon is usable, saving the project also writes its resource script; the check on
    // the next line relies on that.
    QVERIFY(f.project.SaveProject(false));
    if (kept)
        QVERIFY(QFileInfo::exists(f.project.ResourceFileName()));
    TProjectPropsForm &w = f.form;
    w.show();
    // The dialog holds the stored string unchanged, relative or absolute, with a picture only for
    // the kept rows.
    QCOMPARE(w.iconFileName, kept ? icon : QString());
    QCOMPARE(!w.imgIcon->pixmap().isNull(), kept);
    w.bCancel->click();
    // After Cancel the project holds the same icon for the kept rows and none for the others, and
    // a new save keeps or drops the resource script to match. OK afterwards gives the same result.
    QCOMPARE(f.project.icon, kept ? icon : QString());
    QVERIFY(f.project.SaveProject(false));
    QCOMPARE(QFileInfo::exists(f.project.ResourceFileName()), kept);
    w.show();
    w.bOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(f.project.icon, kept ? icon : QString());
    QCOMPARE(QFileInfo::exists(f.project.ResourceFileName()), kept);
}

void TestProjectPropsForm::ambleportPageFollowsTheSavedType()
{
    TFixture f;
    const QString db = f.Existing();
    TProjectPropsForm &w = f.form;
    w.show();
    QVERIFY(!w.pageControl->isTabVisible(TProjectPropsForm::pgAmbleport));
    QVERIFY(!w.pageControl->isTabVisible(TProjectPropsForm::pgLibraryCreation));
    QVERIFY(!w.pageControl->isTabVisible(TProjectPropsForm::pgWeb));
    // Choosing the micro-web type alone does not show the Ambleport page; it appears only after OK
    // has saved that type, and the port is stored under microWebPort.
    w.cbProjectType->setCurrentIndex(ptMicroWeb);
    QVERIFY(!w.pageControl->isTabVisible(TProjectPropsForm::pgAmbleport));
    w.edServerPort->setText("9090");
    w.bOK->click();
    QVERIFY(w.pageControl->isTabVisible(TProjectPropsForm::pgAmbleport));
    QCOMPARE(Query(db, "SELECT stringVal FROM projectData WHERE pKey='microWebPort'"),
             QStringList{"9090"});
    w.show();
    // The port field accepts digits only: of "x1", only the "1" gets in.
    QTest::keyClicks(w.edServerPort, "x1");
    QVERIFY(!w.edServerPort->text().contains('x')); // digits only
}

void TestProjectPropsForm::tagProjectSavesFirst()
{
    TFixture f;
    const QString db = f.Existing({"main.php"});
    TProjectPropsForm &w = f.form;
    w.show();
    w.edProjectName->setText("proj");
    f.dialogs.QueueInput(f.root.File("inc"));
    w.bAddInclude->click();
    f.dialogs.QueueAnswer(mrNo);
    w.bTagProject->click();
    QVERIFY(f.project.includeDirs.isEmpty());
    f.dialogs.QueueAnswer(mrYes);
    w.bTagProject->click();
    // Both clicks ask the same question, MsgTagProject. Only the first two messages are checked.
    QCOMPARE(f.Messages().mid(0, 2), (QStringList{Str(TProjectPropsForm::MsgTagProject),
                                                  Str(TProjectPropsForm::MsgTagProject)}));
    QCOMPARE(Query(db, "SELECT dirName FROM projectDirs WHERE dirType=2"),
             QStringList{f.root.File("inc")});
}

void TestProjectPropsForm::treeSearch_data()
{
    // Each row gives an extension list, the names already in the target, where the search starts,
    // and the sorted names that must be added.
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("start"); // relative to the tree
    QTest::addColumn<QStringList>("added");
    const QString defaults = Str(TAddTreeForm::DefaultExtensions);
    // None of the rows adds MAIN.PHP, d.php.bak, e.pxp or anything named with a leading dot, such
    // as .hidden.php or the files under .git.
    QTest::newRow("default extensions")
        << defaults << QStringList{} << "" << QStringList{"a.php", "b.inc", "sub/c.php3"};
    QTest::newRow("no blank after the comma")
        << "php,inc" << QStringList{} << "" << QStringList{"a.php", "b.inc"};
    // A.PHP already in the target stops a.php from being added, so names already present are
    // compared without regard to case.
    QTest::newRow("present in another case")
        << "php" << QStringList{"A.PHP"} << "" << QStringList{};
    QTest::newRow("start below the base")
        << "php3" << QStringList{} << "sub" << QStringList{"sub/c.php3"};
    // "p.p" matches neither "php" nor "pxp", so the extension is compared as plain text, not as a
    // pattern.
    QTest::newRow("dots are literal") << "p.p" << QStringList{} << "" << QStringList{};
}

void TestProjectPropsForm::treeSearch()
{
    QFETCH(QString, extensions);
    QFETCH(QStringList, present);
    QFETCH(QString, start);
    QFETCH(QStringList, added);
    TTestRoot root;
    const QString base = root.File("tree");
    for (const char *name : {"a.php", "b.inc", "sub/c.php3", "d.php.bak", "MAIN.PHP", ".hidden.php",
                             ".git/x.php", "e.pxp"}) {
        QDir().mkpath(QFileInfo(base + "/" + name).absolutePath());
        WriteAll(base + "/" + name, "");
    }
    // The search appends to the list it is given. What it found is everything after the names
    // already present, sorted because the order of the directory listing is not fixed.
    QStringList target = present;
    // Found names are relative to the base even when the search starts in a subfolder, as with
    // "sub/c.php3".
    TSourceTreeSearch search(target, base, TSourceTreeSearch::SplitExtensions(extensions));
    QVERIFY(search.Search(start.isEmpty() ? base : base + "/" + start));
    QStringList found = target.mid(present.size());
    found.sort();
    QCOMPARE(found, added);
}

void TestProjectPropsForm::treeSearchSkipsLoopsAndUnreadableDirectories()
{
    TTestRoot root;
    const QString base = root.File("tree");
    QDir().mkpath(base + "/a/b");
    WriteAll(base + "/a/b/x.php", "");
    // a/b/up points back to a, making a loop, and "again" is a second path to a/b. The search must
    // still end and report x.php once.
    QVERIFY(QFile::link(base + "/a", base + "/a/b/up"));  // a loop
    QVERIFY(QFile::link(base + "/a/b", base + "/again")); // a second road to one place
    QStringList target;
    TSourceTreeSearch search(target, base, {"php"});
    QVERIFY(search.Search(base));
    // Found once, by whichever road the listing offered first.
    QCOMPARE(target.size(), 1);
    QVERIFY(target.first() == "a/b/x.php" || target.first() == "again/x.php");
    // Three directories are visited, the base, a and a/b, no matter which path reached a/b first.
    QCOMPARE(search.DirectoriesVisited(), 3);
    // A directory listed outside the base gives an absolute name.
    QStringList outside;
    // The base is a folder outside the start directory, so the name found is the full absolute
    // path.
    TSourceTreeSearch other(outside, root.File("elsewhere"), {"php"});
    QVERIFY(other.Search(base + "/a"));
    QCOMPARE(outside, QStringList{base + "/a/b/x.php"});

    // File permissions do not stop root, so the locked folder would be read and the check below
    // would fail.
    if (geteuid() == 0)
        QSKIP("root reads every directory");
    QDir().mkpath(base + "/locked");
    WriteAll(base + "/locked/y.php", "");
    QFile::setPermissions(base + "/locked", QFileDevice::Permissions());
    QStringList more;
    TSourceTreeSearch locked(more, base, {"php"});
    // Search still returns true when a folder cannot be read; the only name found is x.php from
    // the earlier tree.
    QVERIFY(locked.Search(base));
    // Permissions are restored before the checks, since a failing QCOMPARE returns at once and the
    // temporary root must still be removable.
    QFile::setPermissions(base + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(more.size(), 1);
    QVERIFY(!more.first().contains("locked"));
}

void TestProjectPropsForm::addTreeDialog()
{
    TFixture f;
    f.Existing({"main.php"});
    // The configured extensions prefill the tree dialog joined with ", ", so "php, inc" appears in
    // the field.
    f.config.phpExtensions = {"php", "inc"};
    const QString dir = f.project.projectDirectory;
    QDir().mkpath(dir + "/lib/deep");
    WriteAll(dir + "/lib/one.inc", "");
    WriteAll(dir + "/lib/deep/two.php", "");
    WriteAll(dir + "/notes.txt", "");
    TRecordingDispatch dispatch;
    TProjectPropsForm &w = f.form;
    w.show();
    // The fixture's runner starts the search from the project directory: one.inc and two.php are
    // added, notes.txt is not, and the main-file box and count follow the new list.
    w.bAddTree->click();
    QCOMPARE(f.tree.edExtensions->text(), QString("php, inc"));
    QCOMPARE(f.tree.result(), int(QDialog::Accepted));
    QCOMPARE(TFixture::Items(w.lbFiles),
             (QStringList{"lib/deep/two.php", "lib/one.inc", "main.php"}));
    QCOMPARE(w.cbMainFile->count(), 3);
    QCOMPARE(w.lblFileCount->text(), QString("3 project files"));
    // The recorder sees the search as one progress run: a start message with the text "Searching
    // for files...", at least three steps, and a stop message last.
    QCOMPARE(dispatch.texts.first().Msg, WM_PROGRESSSTART);
    QCOMPARE(dispatch.texts.first().Text, QString("Searching for files..."));
    QCOMPARE(dispatch.texts.last().Msg, WM_PROGRESSSTOP);
    QVERIFY(dispatch.CountOf(WM_PROGRESSSTEP) >= 3);

    // A start directory that does not exist closes with Cancel and adds nothing.
    f.form.DialogRunner = [&](QDialog *d) {
        // The start is set to a folder that does not exist before the search runs, so the dialog
        // closes as Rejected and the file list stays at three.
        f.tree.SetStartDirectory(dir + "/gone");
        d->show();
        f.tree.bAddMatchingClick();
        return d->result();
    };
    w.bAddTree->click();
    QCOMPARE(f.tree.result(), int(QDialog::Rejected));
    QCOMPARE(w.lbFiles->count(), 3);
}

void TestProjectPropsForm::addTreeCancelledMidway()
{
    TFixture f;
    f.Existing({"main.php"});
    const QString dir = f.project.projectDirectory;
    // Fifty folders, each holding a file, make the search long enough to still be running when the
    // queued click arrives.
    for (int i = 0; i < 50; ++i) {
        QDir().mkpath(dir + QString("/d%1").arg(i));
        WriteAll(dir + QString("/d%1/f.php").arg(i), "");
    }
    TProjectPropsForm &w = f.form;
    w.show();
    // Cancel is pressed while the search runs (events run once per directory).
    QTimer::singleShot(0, &f.tree, [&] { f.tree.bCancel->click(); });
    w.bAddTree->click();
    // A cancelled search ends as Rejected, is no longer running, and adds none of the files it had
    // already found.
    QCOMPARE(f.tree.result(), int(QDialog::Rejected));
    QVERIFY(!f.tree.Searching());
    QCOMPARE(TFixture::Items(w.lbFiles), QStringList{"main.php"});
}

void TestProjectPropsForm::newProjectFromComposerJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");       // the project's name afterwards
    QTest::addColumn<QStringList>("files");  // relative to the project directory
    QTest::addColumn<QString>("include");    // relative to the root
    const QStringList all{"app/Http/Kernel.php", "app/Models/Cart.php", "helpers.php",
                          "legacy/Old.php", "lib/Util.php"};
    // The package name is taken after the slash. psr-4 roots may be a string or an array; psr-0,
    // files and classmap entries add files too, legacy only once; autoload-dev and non-PHP files
    // such as app/readme.txt are left out; the vendor folder becomes the include directory.
    QTest::newRow("every kind of root") << QByteArray(R"({"name": "acme/shop_app2",
        "autoload": {"psr-4": {"App\\": "app/", "Lib\\": ["lib/"]}, "psr-0": {"Old_": "legacy"},
                     "files": ["helpers.php"], "classmap": ["legacy/"]},
        "autoload-dev": {"psr-4": {"Tests\\": "tests/"}}})")
        << "shop_app2" << all << "shop/vendor";
    // An empty psr-4 root takes the whole folder except the vendor tree; deps is included here
    // because this file names no vendor-dir. The blank in "Shop App" becomes a hyphen in the
    // project name.
    QTest::newRow("the whole directory as a root leaves the vendor tree out")
        << QByteArray(R"({"name": "acme/Shop App", "autoload": {"psr-4": {"": ""}}})")
        << "Shop-App"
        << QStringList{"app/Http/Kernel.php", "app/Models/Cart.php", "deps/acme/log/Logger.php",
                       "helpers.php", "index.php", "legacy/Old.php", "lib/Util.php",
                       "tests/CartTest.php"}
        << "shop/vendor";
    // vendor-dir moves the include directory to deps. With no name, the default new_project1
    // stays, and a root without a trailing slash still works.
    QTest::newRow("another vendor directory, no name")
        << QByteArray(R"({"config": {"vendor-dir": "deps"},
                         "autoload": {"psr-4": {"App\\": "app"}}})")
        << "new_project1" << QStringList{"app/Http/Kernel.php", "app/Models/Cart.php"}
        << "shop/deps";
}

// Project > New from a composer.json: the project goes where the file is, named after its
// package, with the files of its autoload roots and the vendor directory to include.
void TestProjectPropsForm::newProjectFromComposerJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(QString, include);
    TFixture f;
    const QString app = f.root.File("shop");
    // Every row sees the same tree on disk; each composer.json picks out a different subset of it.
    for (const char *file : {"app/Models/Cart.php", "app/Http/Kernel.php", "app/readme.txt",
                             "lib/Util.php", "helpers.php", "legacy/Old.php", "index.php",
                             "tests/CartTest.php", "vendor/acme/log/src/Logger.php",
                             "deps/acme/log/Logger.php"}) {
        QDir().mkpath(QFileInfo(app + "/" + file).absolutePath());
        WriteAll(app + "/" + file, "<?php\n");
    }
    WriteAll(app + "/composer.json", json);
    TProjectPropsForm &w = f.form;
    // The button is checked by its accessible name.
    QCOMPARE(w.bFromComposer->accessibleName(), QStringLiteral("Files from composer.json"));
    w.newProjectMode = true;
    w.show();
    f.dialogs.QueueFiles({app + "/composer.json"});
    w.bFromComposer->click();
    // The project folder becomes the folder holding composer.json, and the project file takes the
    // package name with ".qvdb".
    QCOMPARE(w.edProjectName->text(), name);
    QCOMPARE(w.edProjectDir->text(), app + "/");
    QCOMPARE(w.edProjectFile->text(), app + "/" + name + ".qvdb");
    QStringList listed = TFixture::Items(w.lbFiles);
    listed.sort();
    QCOMPARE(listed, files);
    QCOMPARE(TFixture::Items(w.lbIncludeDirs), QStringList{f.root.File(include)});
    QCOMPARE(w.lblFileCount->text(), QStringLiteral("%1 project files").arg(files.size()));
    // Taken twice, nothing doubles.
    f.dialogs.QueueFiles({app + "/composer.json"});
    w.bFromComposer->click();
    QCOMPARE(w.lbFiles->count(), files.size());
    QCOMPARE(w.lbIncludeDirs->count(), 1);
    // OK creates and opens the project in that folder with the listed files and the one include
    // directory.
    w.bOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(f.project.isOpen);
    QCOMPARE(QDir(f.project.projectDirectory).absolutePath(), app);
    QCOMPARE(f.project.includeDirs, QStringList{f.root.File(include)});
    QCOMPARE(f.project.files.Count(), files.size());
}

// A composer.json that is no JSON object changes nothing and says why.
void TestProjectPropsForm::composerJsonThatCannotBeRead()
{
    TFixture f;
    const QString app = f.root.File("broken");
    QDir().mkpath(app + "/src");
    WriteAll(app + "/src/A.php", "<?php\n");
    // The text stops before its outer object is closed, so it cannot be parsed as JSON.
    WriteAll(app + "/composer.json", "{\"autoload\": {\"psr-4\": {\"A\\\\\": \"src\"}");
    TProjectPropsForm &w = f.form;
    w.newProjectMode = true;
    w.show();
    const QString dir = w.edProjectDir->text();
    f.dialogs.QueueFiles({app + "/composer.json"});
    w.bFromComposer->click();
    QCOMPARE(f.Messages().size(), 1);
    // Only the start of the message is fixed: the path followed by ": "; the parser's own wording
    // after it is not checked.
    QVERIFY(f.Messages()[0].startsWith("Unable to read " + app + "/composer.json: "));
    QCOMPARE(w.edProjectName->text(), QStringLiteral("new_project1"));
    QCOMPARE(w.edProjectDir->text(), dir);
    QCOMPARE(w.lbFiles->count(), 0);
    QCOMPARE(w.lbIncludeDirs->count(), 0);
    // Cancelling the choice changes nothing either.
    w.bFromComposer->click();
    QCOMPARE(w.lbFiles->count(), 0);
    QCOMPARE(f.Messages().size(), 1);
}

// QTEST_MAIN makes the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestProjectPropsForm)
#include "tst_projectpropsform.moc"
