// Project > Deploy offscreen with real files: the installation directory's checks, programs
// copied with the libraries they really need (a fixture program found by its DT_RUNPATH),
// the dependency dialog's buttons, crafted programs naming files that are no libraries,
// library projects, the directory opened afterwards; and the
// web commands' addresses.
#include "mainformfixture.h"
#include "../depends/imagebuilders.h"
#include "app/appcontext.h"
#include "app/appinfo.h"
#include "app/dependencyselect.h"
#include "app/deploycommands.h"
#include "app/tipform.h"
#include "driver/fesystem.h"
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorform.h"
#include "editor/syneditor.h"
#include "project/projectprop.h"

#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Directory holding the fixture program qvdepprog and its libraries lib/libqvdepa.so and
// lib/more/libqvdepb.so, taken from the QV_DEP_FIXTURE build definition. The tests copy these into
// the project with the same layout.
const QString Fixture = QStringLiteral(QV_DEP_FIXTURE);

// Receives what the desktop would have been asked to open.
class TOpened : public QObject {
    Q_OBJECT
public:
    // Registers this object for the file, https and http schemes, so QDesktopServices::openUrl
    // calls open() here instead of handing the URL to the desktop. The destructor unregisters the
    // same three schemes.
    TOpened()
    {
        for (const char *scheme : {"file", "https", "http"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~TOpened() override
    {
        for (const char *scheme : {"file", "https", "http"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Every URL the code asked to open, in order. Local files are kept as plain paths so tests can
    // compare them with root.File(...) directly; other URLs are kept as their full text.
    QStringList urls;
public slots:
    // Called by name through the "open" string given to setUrlHandler, so renaming this slot would
    // silently stop the recording.
    void open(const QUrl &url)
    {
        urls.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
};

// Main-window fixture. Tags are turned off and TipRunner is replaced before Start(), so each tip's
// text is recorded instead of showing a tip form.
struct TFixture : TMainFormFixture {
    TOpened opened;
    QStringList tips;
    // Counts the runs of the runner installed by AnswerWith; stays 0 when deployment never shows
    // the dependency dialog.
    int dialogRuns = 0;
    TFixture()
    {
        form->config()->tagsEnabled = false;
        form->TipRunner = [this](TTipForm *tip) { tips.append(tip->tipText->text()); };
        Start();
    }
    TDeployCommands &deploy() { return *form->deployCommands(); }

    // A project whose output program is `program` (copied in as <name>.exe), with the
    // fixture libraries beside it where its DT_RUNPATH looks.
    void Open(int type, const QString &installPath, const QByteArray &program,
              bool withLibraries = false)
    {
        // Saves a project file on disk and opens it through the form. An empty program leaves the
        // project unbuilt. A FastCGI project's output is written as proj.fcgi, any other type as
        // proj.exe. With withLibraries, the two fixture libraries go into lib/ and lib/more/ under
        // the project, mirroring the fixture layout.
        const QString dir = root.File("proj");
        QDir().mkpath(dir);
        TProjectProp p;
        p.projectDirectory = dir;
        p.projectName = "proj";
        p.projectType = type;
        p.installPath = installPath;
        p.SetProjectFileName(dir + "/proj.qvdb");
        p.SaveProject(false);
        // Writing nothing here is how the enabling tests get a "not built" project.
        if (!program.isEmpty())
            WriteAll(dir + (type == ptFastCGI ? "/proj.fcgi" : "/proj.exe"), program);
        if (withLibraries) {
            QDir().mkpath(dir + "/lib/more");
            WriteAll(dir + "/lib/libqvdepa.so", ReadAll(Fixture + "/lib/libqvdepa.so"));
            WriteAll(dir + "/lib/more/libqvdepb.so", ReadAll(Fixture + "/lib/more/libqvdepb.so"));
        }
        form->doOpenProject(dir + "/proj.qvdb");
        QVERIFY(form->project()->isOpen);
    }
    // Path inside the project directory; an empty rel gives the directory itself. For example,
    // Dir("lib/libqvdepa.so") gives <root>/proj/lib/libqvdepa.so.
    QString Dir(const QString &rel = QString()) const
    {
        return root.File("proj") + (rel.isEmpty() ? QString() : "/" + rel);
    }
    // Answers the dependency dialog with its own buttons.
    void AnswerWith(const QStringList &buttons)
    {
        // Clicks the named buttons in order on the shown dialog, then returns its result. Any name
        // other than "OK" or "Cancel" clicks Uncheck All. So {"Uncheck All", "OK"} clears every
        // row and accepts, while {"Cancel"} rejects.
        deploy().DependencyRunner = [this, buttons](TdependencySelect *d) {
            ++dialogRuns;
            d->show();
            for (const QString &b : buttons) {
                QPushButton *button = b == "OK"       ? d->okButton
                                      : b == "Cancel" ? d->cancelButton
                                                      : d->uncheckAllButton;
                QTest::mouseClick(button, Qt::LeftButton);
            }
            return d->result();
        };
    }
    // Names of the files in the installation directory, sorted by name. Hidden files are included,
    // so a dot file copied there would show up.
    QStringList Installed(const QString &install) const
    {
        return QDir(install).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

const QByteArray Script = "#!/bin/sh\necho hello\n"; // a program that needs no library

// Deployment on a bare application context: a settings store, a project and a tip function,
// and no main window.
struct TBareFixture {
    TTestRoot root;
    TScriptedDialogs dialogs;
    TOpened opened;
    TFEConfig config;
    // The project is built on the same config the context hands to the deploy commands.
    TProjectProp project{&config};
    TAppContext context;
    QStringList tips;
    std::unique_ptr<TDeployCommands> deploy;
    // context is fully wired (config, project, ShowTip) before TDeployCommands is created from it.
    // ShowTip records the tip's name, not its text as TFixture does.
    TBareFixture()
    {
        config.tagsEnabled = false;
        context.config = &config;
        context.project = &project;
        context.ShowTip = [this](const QString &name) { tips << name; };
        deploy = std::make_unique<TDeployCommands>(context);
    }
    // The deploy commands are released first, then an open project is closed, before the members
    // they refer to are destroyed.
    ~TBareFixture()
    {
        deploy.reset();
        if (project.isOpen)
            project.CloseProject();
    }
    QString Dir(const QString &rel) const { return root.File("proj/" + rel); }
    // Always a console project installing to <root>/out. lib/more is created even without
    // libraries. The project is opened through TProjectProp alone, with no form.
    void Open(const QByteArray &program, bool withLibraries)
    {
        const QString dir = root.File("proj");
        QDir().mkpath(dir + "/lib/more");
        TProjectProp p;
        p.projectDirectory = dir;
        p.projectName = "proj";
        p.projectType = ptConsole;
        p.installPath = root.File("out");
        p.SetProjectFileName(dir + "/proj.qvdb");
        p.SaveProject(false);
        if (!program.isEmpty())
            WriteAll(dir + "/proj.exe", program);
        if (withLibraries) {
            WriteAll(dir + "/lib/libqvdepa.so", ReadAll(Fixture + "/lib/libqvdepa.so"));
            WriteAll(dir + "/lib/more/libqvdepb.so", ReadAll(Fixture + "/lib/more/libqvdepb.so"));
        }
        QVERIFY(project.OpenProject(dir + "/proj.qvdb"));
    }
};

} // namespace

class TestDeploy : public QObject {
    Q_OBJECT
private slots:
    // A shell script has no libraries to find. So the dialog never runs even though a runner is
    // ready to press OK, and no licence tip or message box appears. Only proj.exe is copied, byte
    // for byte, and the installation directory is opened once.
    void programWithoutLibrariesSkipsTheDialog()
    {
        TFixture f;
        f.Open(ptConsole, f.root.File("out"), Script);
        QDir().mkdir(f.root.File("out"));
        f.AnswerWith({"OK"});
        f.form->updateActions();
        // Enabled because proj.exe exists, a project is open and the form is not busy.
        QVERIFY(f.form->commands()->actProjectInstall->isEnabled());
        f.form->commands()->actProjectInstall->trigger();
        QCOMPARE(f.dialogRuns, 0);
        QCOMPARE(f.Installed(f.root.File("out")), QStringList{"proj.exe"});
        QCOMPARE(ReadAll(f.root.File("out/proj.exe")), Script);
        QCOMPARE(f.opened.urls, QStringList{f.root.File("out")});
        QVERIFY(f.tips.isEmpty());
        QCOMPARE(f.dialogs.Count(), 0);
    }

    // The expected lists are sorted by name, as Installed returns them, so proj.exe comes last.
    void dependencyChoices_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("opened");
        const QStringList all{"libqvdepa.so", "libqvdepb.so", "proj.exe"};
        QTest::newRow("OK with every library") << QStringList{"OK"} << all << true;
        // Accepting with nothing checked still counts as success: the program alone is copied and
        // the directory opened.
        QTest::newRow("all unchecked") << QStringList{"Uncheck All", "OK"}
                                       << QStringList{"proj.exe"} << true;
        // On Cancel the program is still found installed, but the directory is not opened.
        QTest::newRow("Cancel") << QStringList{"Cancel"} << QStringList{"proj.exe"} << false;
    }

    void dependencyChoices()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, installed);
        QFETCH(bool, opened);
        TFixture f;
        f.Open(ptConsole, f.root.File("out"), ReadAll(Fixture + "/qvdepprog"), true);
        QDir().mkdir(f.root.File("out"));
        QStringList listed;
        QList<bool> checked;
        f.AnswerWith(buttons);
        // Wraps the AnswerWith runner. The listed paths and each row's check state are read as the
        // dialog opens, before any button press changes them.
        auto run = f.deploy().DependencyRunner;
        f.deploy().DependencyRunner = [&](TdependencySelect *d) {
            listed = d->Dependencies();
            for (int i = 0; i < d->depListBox->count(); ++i)
                checked.append(d->IsChecked(i));
            return run(d);
        };
        f.deploy().installProject();
        QCOMPARE(f.dialogRuns, 1);
        // The libraries the program really needs, found where its loader would find them.
        QCOMPARE(listed, (QStringList{f.Dir("lib/libqvdepa.so"), f.Dir("lib/more/libqvdepb.so")}));
        // Every library found starts out checked.
        QCOMPARE(checked, (QList<bool>{true, true}));
        QCOMPARE(f.tips.size(), 1); // the licence warning comes first
        QVERIFY(f.tips.first().startsWith("Some of the third party libraries"));
        QCOMPARE(f.Installed(f.root.File("out")), installed);
        QCOMPARE(f.opened.urls, opened ? QStringList{f.root.File("out")} : QStringList());
    }

    // Programs whose needs name files rather than libraries: only the program is copied. The
    // IDE's working directory holds ".secretrc"; PATH starts with /usr/bin.
    void onlyLibrariesOfTheProgramsKind_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QStringList>("listed"); // in the dialog; empty when it is not shown
        // The climbing path is "../" ten times followed by "etc/passwd".
        const QString climb = QString("../").repeated(10) + "etc/passwd";
        // An ELF program naming an absolute path and a climbing path: neither is offered, so the
        // dialog is never shown.
        QTest::newRow("ELF needing /etc/hostname and a climbing path")
            << BuildElf({"/etc/hostname", climb}, 62) << QStringList();
        // PE imports are listed as bare names. They are not resolved against the working directory
        // or PATH, so accepting them with OK still copies only proj.exe.
        QTest::newRow("PE importing a dot file of the working directory")
            << BuildPeFor({".secretrc"}) << QStringList{".secretrc"};
        QTest::newRow("PE importing a program on PATH")
            << BuildPeFor({"bash"}) << QStringList{"bash.dll"};
    }

    void onlyLibrariesOfTheProgramsKind()
    {
        QFETCH(QByteArray, program);
        QFETCH(QStringList, listed);
        TFixture f;
        // The temporary directory becomes the process's working directory while the test runs,
        // with .secretrc inside it.
        QTemporaryDir cwd;
        WriteAll(cwd.filePath(".secretrc"), "token=42\n");
        const QString oldCwd = QDir::currentPath();
        const QByteArray oldPath = qgetenv("PATH");
        // Puts the working directory and PATH back when the test returns, including after a failed
        // QCOMPARE.
        const auto restore = qScopeGuard([&] {
            QDir::setCurrent(oldCwd);
            qputenv("PATH", oldPath);
        });
        QDir::setCurrent(cwd.path());
        qputenv("PATH", "/usr/bin:" + oldPath);
        f.Open(ptConsole, f.root.File("out"), program);
        QDir().mkdir(f.root.File("out"));
        QStringList shown;
        f.AnswerWith({"OK"});
        auto run = f.deploy().DependencyRunner;
        f.deploy().DependencyRunner = [&](TdependencySelect *d) {
            shown = d->Dependencies();
            return run(d);
        };
        f.deploy().installProject();
        QCOMPARE(shown, listed);
        QCOMPARE(f.Installed(f.root.File("out")), QStringList{"proj.exe"});
        QCOMPARE(f.opened.urls, QStringList{f.root.File("out")});
    }

    void installationDirectoryChecks_data()
    {
        // "-" gives an empty installation path. Rows with mrNone queue no answer because no
        // question is expected.
        QTest::addColumn<QString>("installPath"); // relative to the test root; "-" for none
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("created");
        // With no directory set there is only a message, and the properties are opened on their
        // "Project Options" page.
        QTest::newRow("none set") << "-" << int(mrNone)
                                  << "You must set an installation directory for this project "
                                     "in the Project Properties"
                                  << false;
        QTest::newRow("missing, No") << "out" << int(mrNo)
                                     << "The project installation directory does not exist. "
                                        "Would you like to create it?"
                                     << false;
        QTest::newRow("missing, Yes") << "out" << int(mrYes)
                                      << "The project installation directory does not exist. "
                                         "Would you like to create it?"
                                      << true;
        // The parent "gone" does not exist. Yes is answered, creation fails, and the test checks
        // that the missing parent is not made either.
        QTest::newRow("parent missing") << "gone/out" << int(mrYes)
                                        << "Unable to create the installation directory: "
                                        << false;
    }

    void installationDirectoryChecks()
    {
        QFETCH(QString, installPath);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, created);
        TFixture f;
        const QString install = installPath == "-" ? QString() : f.root.File(installPath);
        f.Open(ptConsole, install, Script);
        int propertiesShown = 0;
        QString page;
        f.deploy().EditProjectProperties = [&](const QString &p) {
            ++propertiesShown;
            page = p;
        };
        // An answer is queued only where a question is expected; the none-set row shows just a
        // message.
        if (answer != mrNone)
            f.dialogs.QueueAnswer(TMsgResult(answer));
        f.deploy().installProject();
        QVERIFY(f.dialogs.Count() >= 1);
        // The last text matters: in the "parent missing" row the failure message follows the
        // create question.
        const QString shown = f.dialogs.Texts().last();
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        // The properties callback runs once only when no installation path is set, otherwise
        // never.
        QCOMPARE(propertiesShown, install.isEmpty() ? 1 : 0);
        QCOMPARE(page, install.isEmpty() ? QString("Project Options") : QString());
        QCOMPARE(QFileInfo(install).isDir(), created);
        if (installPath == "gone/out") {
            QCOMPARE(f.dialogs.Texts().last(),
                     "Unable to create the installation directory: " + install);
            QVERIFY(!QFileInfo::exists(f.root.File("gone")));
        }
        // The program is copied and the directory opened only when it could be created.
        QCOMPARE(QFileInfo::exists(install + "/proj.exe"), created);
        QCOMPARE(f.opened.urls, created ? QStringList{install} : QStringList());
    }

    // "dist" is resolved against the project directory (Dir("dist")), not the process's working
    // directory.
    void relativeInstallationDirectoryCountsFromTheProject()
    {
        TFixture f;
        f.Open(ptConsole, "dist", Script);
        QDir().mkdir(f.Dir("dist"));
        f.deploy().installProject();
        QVERIFY(QFileInfo::exists(f.Dir("dist/proj.exe")));
    }

    // No installs nothing. Yes copies the library and heap files, while the object file written
    // beside them stays behind.
    void libraryProjects_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("installed");
        QTest::newRow("No") << int(mrNo) << QStringList();
        QTest::newRow("Yes") << int(mrYes) << QStringList{"libproj_u.dll", "proj.heap"};
    }

    void libraryProjects()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, installed);
        TFixture f;
        // A library project with no program written: the built check depends on the files written
        // below, so the action starts disabled.
        f.Open(ptLibrary, f.root.File("out"), QByteArray());
        QDir().mkdir(f.root.File("out"));
        f.form->updateActions();
        QVERIFY(!f.form->commands()->actProjectInstall->isEnabled()); // nothing built yet
        WriteAll(f.Dir("libproj_u.dll"), "dll");
        WriteAll(f.Dir("proj.heap"), "heap");
        WriteAll(f.Dir("proj-make-lib_u.o"), "object files stay behind");
        f.form->updateActions();
        QVERIFY(f.form->commands()->actProjectInstall->isEnabled());
        // The install question is answered. The dependency runner is also set, but library
        // projects must never run it (dialogRuns stays 0).
        f.dialogs.QueueAnswer(TMsgResult(answer));
        f.AnswerWith({"OK"});
        f.deploy().installProject();
        // The only message is the confirmation naming the target directory.
        QCOMPARE(f.dialogs.Texts(),
                 QStringList{"Are you sure you wish to install to " + f.root.File("out") + "?"});
        QCOMPARE(f.Installed(f.root.File("out")), installed);
        QCOMPARE(f.opened.urls,
                 answer == mrYes ? QStringList{f.root.File("out")} : QStringList());
        QCOMPARE(f.dialogRuns, 0);
    }

    // The action needs an open project, a built proj.exe and a form that is not busy; each step
    // flips exactly one of these conditions.
    void deployEnabling()
    {
        TFixture f;
        f.form->updateActions();
        QVERIFY(!f.form->commands()->actProjectInstall->isEnabled()); // no project
        f.Open(ptConsole, f.root.File("out"), QByteArray());
        f.form->updateActions();
        QVERIFY(!f.form->commands()->actProjectInstall->isEnabled()); // not built
        WriteAll(f.Dir("proj.exe"), Script);
        f.form->updateActions();
        QVERIFY(f.form->commands()->actProjectInstall->isEnabled());
        f.form->busy = true;
        f.form->updateActions();
        QVERIFY(!f.form->commands()->actProjectInstall->isEnabled());
        // Cleared again so the fixture tears down a form that is not busy.
        f.form->busy = false;
    }

    // The command's rule read from the context alone: a project, a built program, not busy.
    void enablingWithoutAMainWindow_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("built");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("can");
        QTest::newRow("no project") << false << false << false << false;
        QTest::newRow("not built") << true << false << false << false;
        QTest::newRow("built") << true << true << false << true;
        QTest::newRow("built, busy") << true << true << true << false;
    }
    // CanDeploy is read from the bare context, whose busy flag is set directly.
    void enablingWithoutAMainWindow()
    {
        QFETCH(bool, open);
        QFETCH(bool, built);
        QFETCH(bool, busy);
        QFETCH(bool, can);
        TBareFixture f;
        if (open)
            f.Open(built ? Script : QByteArray(), false);
        f.context.busy = busy;
        QCOMPARE(f.deploy->CanDeploy(), can);
    }

    // A deploy with no main window: the licence tip goes through the context's tip function,
    // the chosen libraries are copied and the directory is opened.
    void deployWithoutAMainWindow()
    {
        TBareFixture f;
        f.Open(ReadAll(Fixture + "/qvdepprog"), true);
        QDir().mkdir(f.root.File("out"));
        int runs = 0;
        f.deploy->DependencyRunner = [&](TdependencySelect *d) {
            ++runs;
            d->show();
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            return d->result();
        };
        f.deploy->installProject();
        QCOMPARE(runs, 1);
        QCOMPARE(f.tips, QStringList{QString::fromLatin1(Tips::DepWarning)});
        // Listing without hidden files, unlike TFixture::Installed.
        QCOMPARE(QDir(f.root.File("out")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"libqvdepa.so", "libqvdepb.so", "proj.exe"}));
        QCOMPARE(f.opened.urls, QStringList{f.root.File("out")});
        QCOMPARE(f.dialogs.Count(), 0);
    }

    // The libraries the PHP extensions of the configuration need are offered with the
    // program's own: a path as it stands, a bare name in the extension directory.
    void librariesOfTheConfiguredExtensions_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("inExtensionDir");
        // A setting that is a path is used as written, whatever the key.
        QTest::newRow("extension by path") << "extension" << Fixture + "/lib/libqvdepa.so" << false;
        QTest::newRow("zend_extension by path")
            << "zend_extension" << Fixture + "/lib/libqvdepa.so" << false;
        // A bare name is looked up in extension_dir. With ".so" added, "libqvdepa" becomes
        // Fixture/lib/libqvdepa.so, the same file the next row names in full.
        QTest::newRow("bare name without .so") << "extension" << "libqvdepa" << true;
        QTest::newRow("bare file name") << "extension" << "libqvdepa.so" << true;
    }
    void librariesOfTheConfiguredExtensions()
    {
        QFETCH(QString, key);
        QFETCH(QString, setting);
        QFETCH(bool, inExtensionDir);
        TBareFixture f;
        f.config.iniSettings.SetValue(key, setting);
        if (inExtensionDir)
            f.config.iniSettings.SetValue("extension_dir", Fixture + "/lib");
        // The script brings no libraries of its own, so everything listed comes from the
        // configured extension.
        f.Open(Script, false);
        QDir().mkdir(f.root.File("out"));
        QStringList listed;
        f.deploy->DependencyRunner = [&](TdependencySelect *d) {
            listed = d->Dependencies();
            // Rejects at once; only the list matters here.
            return int(QDialog::Rejected);
        };
        f.deploy->installProject();
        // The extension's own file is not listed, only the library it needs, found under lib/more.
        QCOMPARE(listed, QStringList{Fixture + "/lib/more/libqvdepb.so"});
    }

    // A program that can check itself is run in that mode where it was installed: success is
    // reported (the directory opened) only when it says it starts. Other programs never run.
    void installedProgramIsCheckedBeforeSuccess_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("error");
        // Each script touches "ran" when run normally, and the test checks out/ran never appears.
        // This row exits 0 when QMT_DRY_RUN is 1, so success is reported with no message.
        QTest::newRow("starts") << QByteArray("#!/bin/sh\n[ \"$QMT_DRY_RUN\" = 1 ] && exit 0\n"
                                              "touch ran\n")
                                << "";
        // In this row, the message quotes the program's standard error after "does not start: ".
        QTest::newRow("an extension fails")
            << QByteArray("#!/bin/sh\nif [ \"$QMT_DRY_RUN\" = 1 ]; then\n"
                          "  echo 'proj: the PHP extension x.so does not load' >&2; exit 1\nfi\n"
                          "touch ran\n")
            << "does not start: proj: the PHP extension x.so does not load";
        // In this row, a failure with no output is reported by its exit code, here 3.
        QTest::newRow("silent failure")
            << QByteArray("#!/bin/sh\n[ \"$QMT_DRY_RUN\" = 1 ] && exit 3\ntouch ran\n")
            << "does not start: exit code 3";
        QTest::newRow("no check mode: never run") << QByteArray("#!/bin/sh\ntouch ran\n") << "";
    }
    void installedProgramIsCheckedBeforeSuccess()
    {
        QFETCH(QByteArray, program);
        QFETCH(QString, error);
        TBareFixture f;
        f.Open(program, false);
        // The owner execute bit is added so the installed script can be run at all.
        QVERIFY(QFile::setPermissions(f.Dir("proj.exe"),
                                      QFile::permissions(f.Dir("proj.exe")) | QFile::ExeOwner));
        QDir().mkdir(f.root.File("out"));
        f.deploy->installProject();
        QVERIFY(!QFile::exists(f.root.File("out/ran")));
        QCOMPARE(f.opened.urls, error.isEmpty() ? QStringList{f.root.File("out")} : QStringList());
        // A failed check gives exactly one message and leaves the directory unopened.
        QCOMPARE(f.dialogs.Count(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QVERIFY2(f.dialogs.Texts().value(0).contains(error),
                     qPrintable(f.dialogs.Texts().join('\n')));
    }

    void webCommands_data()
    {
        // A configured site without a trailing slash gets one appended before the paths are added.
        QTest::addColumn<QString>("site"); // qmtFE.ini's webSite; empty for the default
        QTest::addColumn<QString>("base");
        QTest::newRow("default site") << "" << "https://www.quorvant.example/";
        QTest::newRow("own site, no slash")
            << "http://intranet.local/qv" << "http://intranet.local/qv/";
    }

    void webCommands()
    {
        QFETCH(QString, site);
        QFETCH(QString, base);
        TFixture f;
        // qmtFE.ini is written after the form has started, and the test expects the addresses to
        // use it.
        if (!site.isEmpty())
            WriteAll(f.root.File("qmtFE.ini"), ("[baseConfig]\nwebSite=" + site + "\n").toUtf8());
        f.form->updateActions();
        for (QAction *a : {f.form->actHelpOnlineManual, f.form->actHelpSupportRequest,
                           f.form->actHelpCheckVersion}) {
            QVERIFY(a->isEnabled());
            a->trigger();
        }
        QCOMPARE(f.opened.urls.size(), 3);
        QCOMPARE(f.opened.urls[0], base + "p/manual/viewManual.php?prIDX=2");
        // cT differs from run to run, so the support address is matched by pattern: 32 lowercase
        // hex digits.
        const QRegularExpression support(
            "^" + QRegularExpression::escape(base)
            + "home/index\\.php\\?pageID=qvSupport&rID=root&cT=[0-9a-f]{32}$");
        QVERIFY(support.match(f.opened.urls[1]).hasMatch());
        QCOMPARE(f.opened.urls[2],
                 base + "home/index.php?pageID=compiler&ugCheck=1&ver=" + AppVersion());
        // The help page keeps the keyword as typed, blanks included.
        QCOMPARE(TFESystem::HelpAddress("array map"), base + "help.php?k=array map");
    }

    void helpForTheWordAtTheCaret()
    {
        TFixture f;
        WriteAll(f.root.File("a.php"), "<?php\n$x = array_map($f, $y);\n");
        f.form->openOrActivateFile(f.root.File("a.php"));
        auto *editor = dynamic_cast<TEditor *>(AppSlots::ActiveEditor.get());
        QVERIFY(editor && editor->Window());
        TSynEditor *syn = editor->Window()->SynEditor;
        syn->setCursorPosition(1, 8); // inside array_map
        // F1 opens the help page once, and triggering the action opens it again, hence two
        // identical entries below.
        QTest::keyClick(syn, Qt::Key_F1);
        f.form->updateActions();
        QAction *topic = f.form->commands()->actTopicSearch;
        QVERIFY(topic->isEnabled());
        QCOMPARE(topic->text(), QString("Lookup 'array_map' in manual..."));
        topic->trigger();
        const QString page = TFESystem::WebSite() + "help.php?k=array_map";
        QCOMPARE(f.opened.urls, (QStringList{page, page}));
        // With the text emptied, F1 opens nothing, the action is disabled with its default text,
        // and the count stays at two.
        syn->setText(QString());
        QTest::keyClick(syn, Qt::Key_F1); // no word: nothing opens
        f.form->updateActions();
        QVERIFY(!topic->isEnabled());
        QCOMPARE(topic->text(), QString("Topic Search"));
        QCOMPARE(f.opened.urls.size(), 2);
    }
};

QTEST_MAIN(TestDeploy)
#include "tst_deploy.moc"
