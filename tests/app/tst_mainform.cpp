// The main window offscreen: its layout, output panes and command table, the notifications
// it handles, the project-command rules, tips, the command-line files and the close question.
#include "mainformfixture.h"
#include "app/mainform.h"
#include "app/panelines.h"
#include "app/progresspanel.h"
#include "app/tipform.h"
#include "app/aboutform.h"
#include "app/filetypes.h"
#include "app/splashform.h"
#include "common/inifile.h"
#include "editor/commandsmodule.h"
#include "editor/searchstate.h"
#include "editor/editorfactory.h"
#include "project/projectprop.h"
#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "settings/ui/windowplacement.h"
#include "testroot.h"
#include "writefaults.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QWidgetAction>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// The items of a menu as "caption\tshortcut", separators as "-".
QStringList MenuItems(const QMenu *menu)
{
    // Builds one entry per action in the menu's order. The separator check comes first, so every
    // separator gives "-" whether or not it is visible, while hidden ordinary actions are dropped.
    QStringList items;
    for (const QAction *a : menu->actions()) {
        // PortableText renders shortcuts the same way on every locale and platform, so "Ctrl+N"
        // and a two-chord binding such as "Ctrl+K, Ctrl+I" compare as literal strings.
        if (a->isSeparator())
            items << "-";
        else if (a->isVisible())
            items << a->text() + (a->shortcut().isEmpty()
                                      ? QString()
                                      : "\t" + a->shortcut().toString(QKeySequence::PortableText));
    }
    return items;
}

using TFixture = TMainFormFixture;

// Creates root/name, writes each listed file there with a two-line PHP script, adds it to a fresh
// project of the given type and saves it. The project file is root/name/name.qvdb. The returned
// databaseFileName is what the tests pass to doOpenProject and put on the command line.
QString WriteProject(const TTestRoot &root, const QString &name, const QStringList &files,
                     int type = ptConsole)
{
    TProjectProp p;
    // The folder has to exist before any file is written into it or the project is saved.
    QDir().mkpath(root.File(name));
    p.projectDirectory = root.File(name);
    p.projectName = name;
    p.projectType = type;
    p.SetProjectFileName(root.File(name + "/" + name + ".qvdb"));
    for (const QString &f : files) {
        WriteAll(root.File(name + "/" + f), "<?php\necho 'hi';\n");
        p.AddFile(p.projectDirectory + "/" + f, true, false);
    }
    // The project is saved before returning, so a form that opens the returned name reads it from
    // disk.
    p.SaveProject(false);
    return p.databaseFileName;
}

} // namespace

// Each slot builds its own fixture or scratch root, so no window, settings file or editor carries
// over from one case to the next.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    // Checks the window as constructed and then after Start: the caption, the first-start
    // geometry, the toolbars, the tab pages, the run and abort buttons, and the status panel
    // widths.
    void layoutAndCaption()
    {
        TFixture f;
        TMainForm &w = *f.form;
        QCOMPARE(w.windowTitle(), QString("Quorvant Compiler Studio"));
        // No stored placement: a first start's size on this screen, the design's proportions.
        const TWindowDesign design{QSize(745, 467), 156, 121};
        const TFirstPlacement first =
            FirstStartPlacement(QGuiApplication::primaryScreen()->availableGeometry(), design);
        QCOMPARE(w.geometry(), QRect(first.window.left, first.window.top, first.window.width,
                                     first.window.height));
        // The pane sizes are already in the config after construction, but the splitters below are
        // only checked after Start.
        QCOMPARE(w.config()->projectNavWidth, first.navWidth);
        QCOMPARE(w.config()->outputPageHeight, first.outputHeight);
        // The splitter sizes are compared only from here on, once the window has been started.
        f.Start();
        QCOMPARE(w.navSplitter->sizes().value(0), first.navWidth);
        QCOMPARE(w.outputSplitter->sizes().value(1), first.outputHeight);
        // Only direct children are collected, and in their construction order, so the list also
        // pins the order of the five toolbars.
        QList<QToolBar *> bars = w.findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
        QStringList names;
        for (QToolBar *b : bars)
            names << b->objectName();
        QCOMPARE(names, (QStringList{"fileToolbar", "editToolbar", "projectToolbar",
                                     "runToolbar", "debugToolbar"}));
        QCOMPARE(w.projectNavPage->count(), 3);
        QCOMPARE(w.projectNavPage->tabText(0), QString("Project"));
        QCOMPARE(w.projectNavPage->tabToolTip(0), QString("Project Files"));
        QCOMPARE(w.projectNavPage->tabText(1), QString("File"));
        QCOMPARE(w.projectNavPage->tabToolTip(1), QString("Code Navigator"));
        QCOMPARE(w.projectNavPage->tabText(2), QString("Code"));
        QCOMPARE(w.outputPage->tabPosition(), QTabWidget::South);
        QCOMPARE(w.outputPage->tabText(0), QString("Build"));
        QCOMPARE(w.outputPage->tabText(1), QString("Output"));
        QCOMPARE(w.outputPage->tabText(2), QString("HTML"));
        QVERIFY(w.editorPage->isHidden());
        // With nothing running, Run is enabled and Abort is not. progressNotifications shows the
        // two swap while busy.
        QVERIFY(w.bProjGo->isEnabled());
        QVERIFY(!w.abortButton->isEnabled());
        QCOMPARE(w.bProjGo->text(), QString("Run"));
        QCOMPARE(w.bProjGo->toolTip(), QString("Execute current file (no debugging)"));
        QCOMPARE(w.statusPanels[0]->width(), 84);
        QCOMPARE(w.statusPanels[1]->width(), 72);
        QCOMPARE(w.progressPanel->width(), 50);
        QCOMPARE(AppVersion(), QString("2.1.0-beta"));
        // Constructing the form registers it as the application's project-command handler.
        QCOMPARE(AppSlots::ProjectCommands, static_cast<IProjectCommands *>(&w));
    }

    // The Build pane: read-only, no caret, word wrap, no gutter, no undo, a small fixed font,
    // vertical scroll bar only, no Ctrl+Ins; the Output pane: editable, 10 points.
    void outputPanes_data()
    {
        // Each row names a pane by its object name, a property key that outputPanes maps to a
        // query, and the value that query must give.
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        using S = QsciScintillaBase;
        QTest::newRow("Build: word wrap") << "buildMemo" << "wrap" << QVariant(S::SC_WRAP_WORD);
        QTest::newRow("Build: no horizontal bar") << "buildMemo" << "hscroll" << QVariant(0);
        QTest::newRow("Build: no caret")
            << "buildMemo" << "caret" << QVariant(S::CARETSTYLE_INVISIBLE);
        QTest::newRow("Build: no undo") << "buildMemo" << "undo" << QVariant(0);
        QTest::newRow("Build: read-only") << "buildMemo" << "readonly" << QVariant(1);
        QTest::newRow("Build: no gutter") << "buildMemo" << "gutter" << QVariant(0);
        QTest::newRow("Build: no Ctrl+Ins") << "buildMemo" << "ctrl+ins" << QVariant(false);
        // 12 pixels at 96 dpi: the control takes style sizes in points.
        QTest::newRow("Build: 9-point font") << "buildMemo" << "points" << QVariant(9);
        QTest::newRow("Build: named") << "buildMemo" << "name" << QVariant("Build");
        QTest::newRow("Output: editable") << "outputMemo" << "readonly" << QVariant(0);
        QTest::newRow("Output: no gutter") << "outputMemo" << "gutter" << QVariant(0);
        QTest::newRow("Output: 10-point font") << "outputMemo" << "points" << QVariant(10);
        QTest::newRow("Output: named") << "outputMemo" << "name" << QVariant("Output");
    }

    // Looks the pane up by object name and reads one property through Scintilla messages or the
    // QScintilla API, then compares it with the row's expected value.
    void outputPanes()
    {
        QFETCH(QString, pane);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        TFixture f;
        auto *memo = f.form->findChild<QsciScintilla *>(pane);
        QVERIFY(memo);
        // SendScintilla returns a long. Narrowing it to int lets the QVariant compare equal to the
        // int-valued rows.
        const auto send = [memo](unsigned message, unsigned long arg = 0) {
            return int(memo->SendScintilla(message, arg));
        };
        // The font the pane's text is drawn in: its lexer's, or its own without one.
        const QFont font = memo->lexer() ? memo->lexer()->font(0) : memo->font();
        QVariant got;
        if (property == "wrap")
            got = send(QsciScintilla::SCI_GETWRAPMODE);
        else if (property == "hscroll")
            got = send(QsciScintilla::SCI_GETHSCROLLBAR);
        else if (property == "caret")
            got = send(QsciScintilla::SCI_GETCARETSTYLE);
        else if (property == "undo")
            got = send(QsciScintilla::SCI_GETUNDOCOLLECTION);
        else if (property == "readonly")
            got = send(QsciScintilla::SCI_GETREADONLY);
        else if (property == "gutter") {
            // The widths of margins 0 to 4 are added up, so a nonzero width on any of them counts
            // as a gutter and the row fails.
            int width = 0;
            for (unsigned m = 0; m < 5; ++m)
                width += send(QsciScintilla::SCI_GETMARGINWIDTHN, m);
            got = width;
        } else if (property == "ctrl+ins")
            got = memo->standardCommands()->boundTo(
                      QKeyCombination(Qt::CTRL, Qt::Key_Insert).toCombined())
                  != nullptr;
        else if (property == "points")
            got = font.pointSize();
        else if (property == "name")
            got = memo->accessibleName();
        QCOMPARE(got, expected);
    }

    // Checks what construction does: which file types it registers and which tag files it finds.
    // Then checks that the deferred start-up shows the splash, which a click dismisses, and that
    // the About form carries the version.
    void startUpOrder()
    {
        struct TRecordingRegistry : IFileTypeRegistry {
            QStringList extensions;
            bool RegisterFileType(const QString &e) override
            {
                extensions << e;
                return true;
            }
        } registry;
        // Installed before the form is built, because construction is where the registrations
        // happen.
        SetFileTypeRegistry(&registry);
        TTestRoot root;
        QDir().mkpath(root.File("tags"));
        // Only the .tag file should be picked up as a system tag file. notes.txt sits in the same
        // folder to show that other files are skipped.
        WriteAll(root.File("tags/php.tag"), "");
        WriteAll(root.File("tags/notes.txt"), "");
        {
            TScriptedDialogs dialogs;
            auto factory = TEditorFactory::Install();
            TMainForm w({"quorvant-studio"});
            QCOMPARE(registry.extensions, (QStringList{"zpf", "qvdb"}));
            QCOMPARE(w.SystemTagFiles(), QStringList{"php.tag"});
            // The splash comes with the deferred start-up, and goes after five seconds or a
            // click.
            QVERIFY(!w.splash()->isVisible());
            // splashEnabled is switched on after construction but before
            // ApplicationEventsActivate, because the splash belongs to the deferred start-up and
            // not to the constructor.
            w.config()->splashEnabled = true;
            w.show();
            w.ApplicationEventsActivate();
            QVERIFY(w.splash()->isVisible());
            QVERIFY(w.splash()->versionLabel->text().endsWith("Version: 2.1.0-beta"));
            QCOMPARE(w.splash()->hideTimer->interval(), 5000);
            QVERIFY(w.splash()->hideTimer->isActive());
            // A single left click on the splash is enough to hide it before its five-second timer
            // runs out.
            QTest::mouseClick(w.splash(), Qt::LeftButton);
            QVERIFY(!w.splash()->isVisible());
            QCOMPARE(w.aboutForm()->windowTitle(), QString("About"));
            QVERIFY(w.aboutForm()->versionLabel->text().contains("2.1.0-beta"));
        }
        AppSlots::ClearAll();
        SetFileTypeRegistry(nullptr);
    }

    // With no settings file the link uses the built-in site. A webSite value under [baseConfig]
    // replaces it.
    void aboutLinkFollowsTheSiteSetting_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no setting") << QByteArray() << "https://www.quorvant.example/"
                                    << "www.quorvant.example";
        QTest::newRow("installer's site")
            << QByteArray("[baseConfig]\nwebSite=https://php.example.org/studio\n")
            << "https://php.example.org/studio/" << "php.example.org";
    }

    // The About form is built after the settings file is written, so it reads the site setting
    // that is on disk at that moment.
    void aboutLinkFollowsTheSiteSetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, href);
        QFETCH(QString, shown);
        TTestRoot root;
        // The empty row writes no file at all, so the default applies instead of an empty setting.
        if (!ini.isEmpty())
            WriteAll(root.File("qmtFE.ini"), ini);
        TAboutForm about;
        QCOMPARE(about.linkLabel->text(),
                 QStringLiteral("<a href=\"%1\">%2</a>").arg(href, shown));
    }

    // Pins the menu bar titles and every visible entry of each menu, with its shortcut, in order.
    // Also pins the recent-file placeholders and two status tips.
    void commandTable()
    {
        TFixture f;
        TMainForm &w = *f.form;
        QStringList titles;
        for (QAction *a : w.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Debug", "&Project", "&Tools", "&Help"}));
        // "Recent" and "Debug Windows" are submenu entries, so they carry no shortcut.
        QCOMPARE(MenuItems(w.fileMenu),
                 (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "Recent", "&Save\tCtrl+S",
                              "Save &As...\tCtrl+Alt+S", "Sa&ve All", "-", "Run...", "-",
                              "&Close", "Close Al&l", "-", "E&xit\tCtrl+Q"}));
        QCOMPARE(MenuItems(w.editMenu),
                 (QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Shift+Z", "-", "Cu&t\tCtrl+X",
                              "&Copy\tCtrl+C", "&Paste\tCtrl+V", "De&lete", "Select &All\tCtrl+A",
                              "-", "&Find...\tCtrl+F", "Find &Next\tCtrl+G",
                              "Find &Previous\tCtrl+Alt+G", "&Replace...\tCtrl+R",
                              "Find &in Project...\tCtrl+Shift+F",
                              "Replace in Pro&ject...\tCtrl+Shift+R", "-",
                              "Go To Line...\tCtrl+L", "-",
                              "Navigate Back\tAlt+Left", "Navigate Forward\tAlt+Right",
                              "Go to Symbol in Project...\tCtrl+T",
                              "Show Declaration Info\tCtrl+K, Ctrl+I"}));
        QCOMPARE(MenuItems(w.debugMenu),
                 (QStringList{"Run\tF9", "Step Over\tF8", "Step Into\tF7", "Step Out\tShift+F8",
                              "Run To Cursor\tF4", "Program Pause", "Program Reset\tCtrl+F2",
                              "Toggle Breakpoint\tCtrl+F8", "Clear File Breakpoints",
                              "Clear All Breakpoints\tCtrl+Shift+F8",
                              "Evaluate/Modify...\tCtrl+F7", "Add Watch\tCtrl+F5",
                              "Program Input...\tCtrl+Alt+I", "End Program Input",
                              "Break On Uncaught Exceptions", "Debug Windows"}));
        QCOMPARE(MenuItems(w.debugWindowsMenu),
                 (QStringList{"Debug Process Watcher", "Local Variables\tCtrl+Alt+L",
                              "Breakpoints\tCtrl+Alt+B", "Call Stack\tCtrl+Alt+C",
                              "Watches\tCtrl+Alt+W"}));
        QCOMPARE(MenuItems(w.projectMenu),
                 (QStringList{"&New", "&Open", "Recent", "Save &As...", "&Close", "-", "&Build",
                              "C&lean", "&Deploy...", "-", "Program Arguments...",
                              "Interpret Main File", "Run Project", "-", "&Properties",
                              "Browse Project Folder..."}));
        QCOMPARE(MenuItems(w.toolsMenu),
                 (QStringList{"IDE Options", "&Editor Options", "-", "Glade GUI Designer"}));
        QCOMPARE(MenuItems(w.helpMenu),
                 (QStringList{"Online Manual", "-", "Quorvant Support Request...", "-",
                              "Check for new version", "&About"}));
        // Ten recent-file slots exist. Until they are filled they show [MRUn] placeholder texts,
        // numbered from 1.
        QCOMPARE(w.fileRecentItems.size(), 10);
        QCOMPARE(w.fileRecentItems.last()->text(), QString("[MRU10]"));
        QCOMPARE(w.projectRecentItems.first()->text(), QString("[MRUP1]"));
        QCOMPARE(w.actFileNew->statusTip(), QString("New File"));
        QCOMPARE(w.actFileCloseAll->statusTip(), QString("Close File"));
    }

    // A key bound to two actions of the window fires neither (Qt calls it ambiguous), so no
    // two actions may share one: with a project and an editor open, as without.
    void noTwoActionsShareAShortcut()
    {
        TFixture f;
        f.Start();
        // Actions can be attached to a child widget, parented to the form, or added to the form
        // itself. All three sources are gathered, and the set removes actions that turn up in more
        // than one.
        const auto check = [&] {
            QSet<QAction *> actions;
            for (QWidget *w : f.form->findChildren<QWidget *>())
                for (QAction *a : w->actions())
                    actions.insert(a);
            for (QAction *a : f.form->findChildren<QAction *>())
                actions.insert(a);
            for (QAction *a : f.form->actions())
                actions.insert(a);
            // Every shortcut of every action is listed with the texts of the actions that use it.
            // Any key with two or more owners is reported, along with their names.
            QHash<QKeySequence, QStringList> owners;
            for (QAction *a : std::as_const(actions))
                for (const QKeySequence &key : a->shortcuts())
                    owners[key] << a->text();
            QStringList shared;
            for (auto it = owners.cbegin(); it != owners.cend(); ++it)
                if (it.value().size() > 1)
                    shared << it.key().toString() + ": " + it.value().join(", ");
            return shared;
        };
        QString shared = check().join("; ");
        QVERIFY2(shared.isEmpty(), qPrintable(shared));
        // The check is repeated with a project and an editor open, because these bring actions of
        // their own that could collide with the window's.
        f.form->doOpenProject(WriteProject(f.root, "keys", {"main.php"}));
        QVERIFY(f.form->project()->isOpen);
        QVERIFY(f.form->openOrActivateFile(f.root.File("keys/main.php")));
        shared = check().join("; ");
        QVERIFY2(shared.isEmpty(), qPrintable(shared));
    }

    // Checks that every toolbar action shows an icon, along with the abort and run buttons.
    void noIconIsBlank()
    {
        TFixture f;
        for (QToolBar *bar : f.form->findChildren<QToolBar *>()) {
            for (QAction *a : bar->actions()) {
                // Widget actions show an embedded widget instead of an icon, and separators show
                // nothing, so both are skipped.
                if (!a->isSeparator() && !qobject_cast<QWidgetAction *>(a))
                    QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            }
        }
        QVERIFY(!f.form->abortButton->icon().isNull());
        QVERIFY(!f.form->bProjGo->icon().isNull());
    }

    // WM_PROGRESSSTART makes the window busy and puts its text in status panel 4; it also swaps
    // Run and Abort. Each WM_PROGRESSSTEP moves the marker. WM_PROGRESSSTOP undoes all of this.
    void progressNotifications()
    {
        TFixture f;
        TMainForm &w = *f.form;
        SendMainWindow(WM_PROGRESSSTART, "Building...");
        QVERIFY(w.busy && w.IsBusy());
        QCOMPARE(w.statusPanels[4]->text(), QString("Building..."));
        QVERIFY(!w.bProjGo->isEnabled());
        QVERIFY(w.abortButton->isEnabled());
        // The marker bounces between -2 and 46 in steps of 2.
        QList<int> seen;
        // Traced: the steps go 2, 4, 6 and reach 46 at index 22. They then fall by 2 (44 at index
        // 23) down to -2 at index 46, and climb again. Sixty steps therefore cover both ends.
        for (int i = 0; i < 60; ++i) {
            SendMainWindow(WM_PROGRESSSTEP);
            seen << w.progressPosition;
        }
        QCOMPARE(seen.mid(0, 3), (QList<int>{2, 4, 6}));
        QCOMPARE(*std::max_element(seen.begin(), seen.end()), 46);
        QCOMPARE(*std::min_element(seen.begin(), seen.end()), -2);
        QCOMPARE(seen.at(22), 46);
        QCOMPARE(seen.at(23), 44);
        SendMainWindow(WM_PROGRESSSTOP);
        QVERIFY(!w.busy);
        QVERIFY(w.statusPanels[4]->text().isEmpty());
        QVERIFY(w.bProjGo->isEnabled());
        QVERIFY(!w.abortButton->isEnabled());
        // The position is captured after stop, so the check proves that a step arriving while idle
        // moves nothing.
        const int before = w.progressPosition;
        SendMainWindow(WM_PROGRESSSTEP); // ignored while not busy
        QCOMPARE(w.progressPosition, before);
    }

    // Checks that build and output messages append lines and bring their pane to the front, that
    // the status message fills panel 4, and that a clear empties both panes. Also checks the caret
    // panel's format and opening a file at a given line.
    void textNotifications()
    {
        TFixture f;
        TMainForm &w = *f.form;
        // The HTML page is selected first, so the switch to Build that the message causes can be
        // observed.
        w.outputPage->setCurrentIndex(2);
        SendMainWindow(WM_BUILDMESSAGE, "a.php:3: syntax error");
        QCOMPARE(w.buildLines()->Lines(), QStringList{"a.php:3: syntax error"});
        QCOMPARE(w.outputPage->currentWidget(), static_cast<QWidget *>(w.buildMemo));
        SendMainWindow(WM_OUTPUTMESSAGE, "hello");
        QCOMPARE(w.outputLines()->Lines(), QStringList{"hello"});
        QCOMPARE(w.outputPage->currentWidget(), static_cast<QWidget *>(w.outputMemo));
        SendMainWindow(WM_STATUSMESSAGE, "Ready");
        QCOMPARE(w.statusPanels[4]->text(), QString("Ready"));
        SendMainWindow(WM_BUILDCLEAR);
        QVERIFY(w.buildLines()->Lines().isEmpty());
        QVERIFY(w.outputLines()->Lines().isEmpty());
        QCOMPARE(CaretPanelText(12, 5), QString("     12:  5 "));
        QCOMPARE(CaretPanelText(1, 1), QString("      1:  1 "));
        // FileLineOpen opens the file at the line.
        const QString file = f.root.File("x.php");
        WriteAll(file, "<?php\n1;\n2;\n3;\n4;\n");
        f.Start();
        SendFileLineOpen(file, 4, QString());
        QVERIFY(AppSlots::ActiveEditor);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), file);
        QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 4);
        // The panels are refreshed by updateActions, so it runs before they are read.
        w.updateActions();
        QCOMPARE(w.statusPanels[0]->text(), CaretPanelText(4, 1));
        QVERIFY(w.statusPanels[1]->text().isEmpty());
    }

    // Queries the Can* rules directly: without a project, with one open, once the output file
    // exists, and while busy. Then checks that updateActions carries the rules over to the project
    // actions.
    void projectCommandRules()
    {
        TFixture f;
        TMainForm &w = *f.form;
        QVERIFY(!w.CanCloseProject() && !w.CanBuild() && !w.CanInterpret() && !w.CanClean());
        QVERIFY(!w.CanRunProgram() && !w.CanSetProgramArgs() && !w.CanBrowseFolder());
        const QString db = WriteProject(f.root, "p", {"main.php"});
        f.Start();
        w.doOpenProject(db);
        QVERIFY(w.project()->isOpen);
        QCOMPARE(w.windowTitle(), QString("Quorvant Compiler Studio - p"));
        QVERIFY(w.CanCloseProject() && w.CanBuild() && w.CanInterpret() && w.CanBrowseFolder());
        QVERIFY(!w.CanRunProgram() && !w.CanClean());
        // Running and cleaning are allowed only once the project's output file exists. Writing any
        // content to it is enough.
        WriteAll(w.project()->OutputFileName(), "x");
        QVERIFY(w.CanRunProgram() && w.CanClean());
        // A busy window refuses closing, building and running even with a project open.
        SendMainWindow(WM_PROGRESSSTART, "x");
        QVERIFY(!w.CanCloseProject() && !w.CanBuild() && !w.CanRunProgram());
        // The action states change only when updateActions runs, so it is called after each change
        // of state.
        w.updateActions();
        QVERIFY(!w.commands()->actProjectOpen->isEnabled());
        QVERIFY(!w.commands()->actProjectNew->isEnabled());
        // The recent-project entries are disabled along with New and Open while a job runs.
        QVERIFY(!w.projectRecentItems.first()->isEnabled());
        SendMainWindow(WM_PROGRESSSTOP);
        w.updateActions();
        QVERIFY(w.commands()->actProjectOpen->isEnabled());
        QVERIFY(w.commands()->actProjectBuild->isEnabled());
    }

    // Covers how tip requests are queued before start-up and shown after it, how the "don't show
    // again" box dismisses a tip, and how that choice is saved at once.
    void tipsShowOnceUntilDismissed()
    {
        TFixture f;
        TMainForm &w = *f.form;
        int shown = 0;
        bool keepChecked = true;
        // Stands in for the modal run of the tip. It counts the showings, checks that the box
        // starts ticked, and leaves the box as keepChecked says, the way a user would.
        w.TipRunner = [&](TTipForm *tip) {
            ++shown;
            QVERIFY(tip->dontShowAgain->isChecked());
            QVERIFY(tip->tipText->text().startsWith("The debugger is currently disabled"));
            tip->dontShowAgain->setChecked(keepChecked);
        };
        // Before start-up a request waits; only the last one survives.
        w.maybeShowTip(Tips::DebugUnavail);
        w.maybeShowTip(Tips::NeedMainToDebug);
        QCOMPARE(shown, 0);
        QCOMPARE(w.pendingTip, QString(Tips::NeedMainToDebug));
        // The user unticks the box at the start-up showing, so the tip is not recorded as
        // dismissed.
        keepChecked = false;
        f.Start();
        QCOMPARE(shown, 1);
        QVERIFY(w.pendingTip.isEmpty());
        keepChecked = true;
        w.maybeShowTip(Tips::NeedMainToDebug); // unchecked before: shows again
        QCOMPARE(shown, 2);
        // The previous showing left the box ticked, which recorded the tip in config()->tips. This
        // request therefore shows nothing.
        w.maybeShowTip(Tips::NeedMainToDebug); // dismissed now
        QCOMPARE(shown, 2);
        QVERIFY(w.config()->tips.contains(Tips::NeedMainToDebug));
        // Saved at once.
        TFEConfig reread;
        // A fresh config loaded from disk also holds the tip, which proves the dismissal was
        // written immediately and not at shutdown.
        reread.LoadSettings();
        QVERIFY(reread.tips.contains(Tips::NeedMainToDebug));
        // An unknown tip name raises Exception and is not silently ignored.
        QVERIFY_THROWS_EXCEPTION(Exception, w.maybeShowTip("noSuchTip"));
    }

    // Passes a .txt file, a PHP file, a project database and another PHP file on the command line.
    void commandLineFiles()
    {
        TTestRoot scratch;
        const QString db = WriteProject(scratch, "b", {"main.php"});
        const QString a = scratch.File("a.php"), c = scratch.File("c.php"),
                      t = scratch.File("t.txt");
        for (const QString &p : {a, c, t})
            WriteAll(p, "<?php\n");
        TFixture f({"quorvant-studio", t, a, db, c});
        // phpExtensions is set before Start, because the command-line names are only processed
        // during start-up.
        f.form->config()->phpExtensions = {"php", "inc"};
        f.Start();
        // Only a.php ends up in an editor. t.txt is not among phpExtensions, and c.php comes after
        // the project and opens none. Nothing raises a dialog, and the project named on the line
        // is open.
        QCOMPARE(f.factory->GetEditorCount(), 1);
        QCOMPARE(f.factory->GetEditor(0)->GetFilePath(), a);
        QVERIFY(f.form->project()->isOpen);
        QCOMPARE(f.form->project()->projectName, QString("b"));
        QVERIFY(f.dialogs.Texts().isEmpty());
    }

    // Relative names on the command line are taken from the directory the IDE was started in,
    // whatever the workspace opened first and wherever the working directory goes later.
    void commandLinePathsFromTheStartDirectory_data()
    {
        // startDir and opened are relative to the scratch root. arg is passed to the form exactly
        // as written, relative names included.
        QTest::addColumn<QString>("startDir"); // under the scratch root
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("opened"); // under the scratch root
        QTest::addColumn<bool>("workspaceProject");
        QTest::newRow("project in the start directory") << "rp"
                                                        << "rp.qvdb"
                                                        << "rp/rp.qvdb" << false;
        QTest::newRow("project up and across") << "start/sub"
                                               << "../../rp/./rp.qvdb"
                                               << "rp/rp.qvdb" << false;
        // The workspace project p also contains an a.php. The command-line a.php must still
        // resolve against the start directory, start/a.php, and not against the project.
        QTest::newRow("source while the workspace's project has one of that name")
            << "start"
            << "a.php"
            << "start/a.php" << true;
        QTest::newRow("source up one level") << "start/sub"
                                             << "../a.php"
                                             << "start/a.php" << false;
    }
    // Starts the form from a chosen directory with one relative name, then checks what opens. For
    // a project it also moves the working directory elsewhere, closes the form and restarts it
    // from the saved workspace.
    void commandLinePathsFromTheStartDirectory()
    {
        QFETCH(QString, startDir);
        QFETCH(QString, arg);
        QFETCH(QString, opened);
        QFETCH(bool, workspaceProject);
        // Restores the working directory when the slot ends, including the early return and any
        // failed check, so later slots do not run from the scratch folder.
        struct TBackHome {
            QString dir = QDir::currentPath();
            ~TBackHome() { QDir::setCurrent(dir); }
        } backHome;
        TTestRoot scratch;
        WriteProject(scratch, "rp", {"main.php", "a.php"});
        const QString otherProject = WriteProject(scratch, "p", {"a.php"});
        for (const char *dir : {"start/sub", "elsewhere"})
            QDir().mkpath(scratch.File(dir));
        WriteAll(scratch.File("start/a.php"), "<?php\n");
        // The working directory must be set before the fixture builds the form, because relative
        // arguments are taken from the directory the form starts in.
        QVERIFY(QDir::setCurrent(scratch.File(startDir)));
        TFixture f({"quorvant-studio", arg});
        f.form->config()->phpExtensions = {"php"};
        f.form->config()->tagsEnabled = false;
        // The workspace file is written into the fixture's settings root before Start, so the
        // start-up reopens project p alongside the command-line source.
        if (workspaceProject)
            WriteAll(f.root.File("qmtWS.ini"), "[project]\nconfig=" + otherProject.toUtf8());
        f.Start();
        const QString expected = scratch.File(opened);
        TProjectProp &p = *f.form->project();
        // A name of kind pkNone is treated as a source file. Only project names go on to the
        // close-and-restart half.
        if (TProjectProp::ProjectKindOf(arg) == pkNone) {
            QCOMPARE(f.factory->GetEditorCount(), 1);
            QCOMPARE(f.factory->GetEditor(0)->GetFilePath(), expected);
            QCOMPARE(p.isOpen, workspaceProject);
            QVERIFY2(f.dialogs.Texts().isEmpty(), qPrintable(f.dialogs.Texts().join('|')));
            return;
        }
        QVERIFY(p.isOpen);
        QCOMPARE(p.GetProjectFileName(), expected);
        // A change of directory (a build makes the project's current) leaves the names alone.
        QVERIFY(QDir::setCurrent(scratch.File("elsewhere")));
        QVERIFY(f.form->close());
        f.form.reset();
        // The saved workspace entry is the full path of the opened project, not the argument as
        // typed.
        QCOMPARE(TIniFile(f.root.File("qmtWS.ini")).ReadString("project", "config", ""), expected);
        // No project file was written relative to the new working directory.
        QVERIFY(!QFileInfo::exists(scratch.File("elsewhere/rp.qvdb")));
        // The next start finds the project whole.
        f.form = std::make_unique<TMainForm>(QStringList{"quorvant-studio"});
        f.form->config()->splashEnabled = false;
        f.Start();
        QVERIFY(f.form->project()->isOpen);
        QStringList files;
        f.form->project()->GetFileList(files);
        QCOMPARE(files, (QStringList{"a.php", "main.php"}));
        QVERIFY2(f.dialogs.Texts().isEmpty(), qPrintable(f.dialogs.Texts().join('|')));
    }

    // The colours a first start writes are the PHP highlighter's own, in the stored encoding.
    void firstStartWritesTheHighlighterColours_data()
    {
        // ReadInteger defaults to -1, so a key the first start did not write fails every row
        // except none.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("keyword maroon") << "KeywordFG" << 128;
        QTest::newRow("keyword not bold") << "KeywordB" << 0;
        QTest::newRow("number navy") << "NumberFG" << 8388608;
        QTest::newRow("string blue") << "StringFG" << 16711680;
        QTest::newRow("variable teal") << "VariableFG" << 8421376;
        QTest::newRow("identifier black") << "IdentFG" << 0;
        QTest::newRow("identifier bold") << "IdentB" << 1;
        QTest::newRow("symbol bold") << "SymbolB" << 1;
        QTest::newRow("comment green") << "CommentFG" << 32768;
        QTest::newRow("comment upright") << "CommentI" << 0;
        // clNone is stored as its integer value and marks a background without a colour.
        QTest::newRow("space without colour") << "SpaceBG" << int(clNone);
    }
    void firstStartWritesTheHighlighterColours()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        TFixture f;
        // The fixture's construction alone writes the file, without a call to Start.
        QCOMPARE(TIniFile(f.root.File("qmtFE.ini")).ReadInteger("SynHighlight", key, -1), value);
    }

    void storedColoursReachEveryEditor()
    {
        TFixture f;
        // The form has to be gone before the file is written, otherwise its shutdown would write
        // over the stored colours.
        f.form.reset(); // its shutdown writes the file, so the stored colours go in after it
        // Only the keyword foreground and bold keys are given. Every other key is left out, to
        // show that the highlighter's own defaults survive.
        WriteAll(f.root.File("qmtFE.ini"), "[SynHighlight]\nKeywordFG=255\nKeywordB=1\n");
        f.form = std::make_unique<TMainForm>(QStringList{"quorvant-studio"});
        f.form->config()->splashEnabled = false;
        f.Start();
        const QString a = f.root.File("a.php"), b = f.root.File("b.php");
        for (const QString &p : {a, b})
            WriteAll(p, "<?php\nif ($x) { echo 1; }\n");
        // Returns the PHP keyword colour and boldness of the editor's lexer. An editor without a
        // lexer gives an invalid colour and false, which no expected pair matches.
        const auto keyword = [](const IEditorPtr &e) {
            QsciLexer *lexer = e->GetEditControl()->lexer();
            return lexer ? std::make_pair(lexer->color(QsciLexerHTML::PHPKeyword),
                                          lexer->font(QsciLexerHTML::PHPKeyword).bold())
                         : std::make_pair(QColor(), false);
        };
        const IEditorPtr ea = f.form->openOrActivateFile(a);
        QVERIFY(ea);
        // The stored 255 puts red in the low byte, so it is read back as QColor(255, 0, 0). This
        // matches 0x8000 standing for RgbColor(0, 0x80, 0) further down.
        QCOMPARE(keyword(ea), std::make_pair(QColor(255, 0, 0), true));
        // A key the file lacks keeps the highlighter's own value: identifiers stay bold.
        QVERIFY(ea->GetEditControl()->lexer()->font(QsciLexerHTML::PHPDefault).bold());
        const IEditorPtr eb = f.form->openOrActivateFile(b);
        QVERIFY(eb);

        // A change of the colours reaches every open editor at once, and the settings.
        TPhpAttributes colours = f.form->commands()->PhpColours();
        // The style is italic alone, so the keyword loses its bold from the file. clNone leaves
        // the keyword without a background colour.
        colours[tcKeyword] = {RgbColor(0, 0x80, 0), clNone, fsItalic};
        f.form->commands()->SetPhpColours(colours);
        // Both editors were opened before the change, and both must follow it without being
        // reopened.
        for (const IEditorPtr &e : {ea, eb}) {
            QCOMPARE(keyword(e), std::make_pair(QColor(0, 0x80, 0), false));
            QVERIFY(e->GetEditControl()->lexer()->font(QsciLexerHTML::PHPKeyword).italic());
        }
        QCOMPARE(f.form->config()->editorOptions.Highlight[tcKeyword].foreground,
                 RgbColor(0, 0x80, 0));
        f.form->config()->SaveSettings();
        // RgbColor(0, 0x80, 0) is stored as 0x8000, with green in the second byte.
        QCOMPARE(TIniFile(f.root.File("qmtFE.ini")).ReadInteger("SynHighlight", "KeywordFG", -1),
                 0x8000);
    }

    // Opening a library project from the command line raises a tip during start-up. The tip must
    // wait until start-up has finished and the splash is gone.
    void tipDuringStartUpWaitsForItsEnd()
    {
        TTestRoot scratch;
        const QString db = WriteProject(scratch, "lib", {"l.php"}, ptLibrary);
        TFixture f({"quorvant-studio", db});
        TMainForm &w = *f.form;
        w.config()->splashEnabled = true;
        QStringList seen;
        w.TipRunner = [&](TTipForm *tip) {
            tip->show(); // as its modal run would
            // The first 22 characters of the tip text are recorded together with the started flag
            // and the splash's visibility at the moment the tip appears.
            seen << QString("%1 started=%2 splash=%3")
                        .arg(tip->tipText->text().left(22))
                        .arg(w.started)
                        .arg(w.splash()->isVisible());
            tip->hide();
        };
        f.Start();
        QVERIFY(w.project()->isOpen);
        // The splash, which stays on top, never covers the tip.
        QCOMPARE(seen, QStringList{"Integrated debugging i started=1 splash=0"});
    }

    // A dialog that appears while the splash is up hides the splash; other windows do not.
    void splashHidesForADialog_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("hides");
        QTest::newRow("message box") << "message box" << true;
        QTest::newRow("dialog") << "dialog" << true;
        QTest::newRow("modal window") << "modal window" << true;
        QTest::newRow("plain window") << "plain window" << false;
    }
    // Starts the form with the splash showing, opens one kind of window and compares the splash's
    // visibility with the row.
    void splashHidesForADialog()
    {
        QFETCH(QString, window);
        QFETCH(bool, hides);
        TFixture f;
        TMainForm &w = *f.form;
        w.config()->splashEnabled = true;
        f.Start();
        QVERIFY(w.splash()->isVisible());
        std::unique_ptr<QWidget> shown;
        if (window == "message box")
            shown = std::make_unique<QMessageBox>(QMessageBox::Question, "Confirm", "Create it?",
                                                  QMessageBox::Yes | QMessageBox::No, &w);
        else if (window == "dialog")
            shown = std::make_unique<QDialog>(&w);
        else {
            shown = std::make_unique<QWidget>();
            // Only application modality is set on the bare widget. That alone is enough to hide
            // the splash, which the plain-window row shows does not happen without it.
            if (window == "modal window")
                shown->setWindowModality(Qt::ApplicationModal);
        }
        shown->show();
        QVERIFY(shown->isVisible());
        QCOMPARE(w.splash()->isVisible(), !hides);
        shown->hide();
    }

    // A question of the start that is still open keeps the splash away.
    void noSplashOverAnOpenQuestion()
    {
        TFixture f;
        TMainForm &w = *f.form;
        w.config()->splashEnabled = true;
        QDialog question(&w);
        question.setModal(true);
        question.show();
        // This confirms the question counts as the active modal widget before Start looks for one.
        QVERIFY(QApplication::activeModalWidget());
        f.Start();
        QVERIFY(!w.splash()->isVisible());
        question.hide();
    }

    // Opens three files from the command line and checks that the last one named is the active
    // editor on page 2. Switching pages afterwards must still change the active editor.
    void commandLineEditorsEndWithTheLastActive()
    {
        TTestRoot scratch;
        QStringList files;
        for (const char *n : {"a.php", "b.php", "c.php"}) {
            files << scratch.File(n);
            WriteAll(files.last(), "<?php\n");
        }
        TFixture f(QStringList{"quorvant-studio"} + files);
        f.form->config()->phpExtensions = {"php"};
        f.Start();
        QCOMPARE(f.factory->GetEditorCount(), 3);
        QVERIFY(AppSlots::ActiveEditor);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), files.last());
        QCOMPARE(f.form->editorPage->currentIndex(), 2);
        // Pages the user switches to after start-up activate their editors again.
        f.form->editorPage->setCurrentIndex(0);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), files.first());
    }

    // Commands whose feature is not built yet are disabled, never silent no-ops; File > Run...
    // needs a file on disk.
    void commandsEnabledOnlyWhenTheyCanRun_data()
    {
        QTest::addColumn<QString>("editor"); // "none", "untitled", "named"
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("find");
        QTest::newRow("no editor") << "none" << false << false;
        QTest::newRow("untitled") << "untitled" << false << true;
        QTest::newRow("named") << "named" << true << true;
    }
    // Checks the Run and Find commands against three editor states: none, an untitled buffer, and
    // a file on disk. The two Options commands are enabled in every case.
    void commandsEnabledOnlyWhenTheyCanRun()
    {
        QFETCH(QString, editor);
        QFETCH(bool, run);
        QFETCH(bool, find);
        TFixture f;
        f.Start();
        TMainForm &w = *f.form;
        // A search term is set first, so Find Next and Find Previous have text to search for.
        SearchState().searchText = QStringLiteral("x");
        if (editor == "untitled") {
            w.actFileNew->trigger();
            // The untitled buffer gets content but no file name. Find is enabled for it, while Run
            // stays disabled.
            AppSlots::ActiveEditor->GetEditControl()->setText("<?php echo 1;\n");
        } else if (editor == "named") {
            WriteAll(f.root.File("n.php"), "<?php echo 1;\n");
            QVERIFY(w.openOrActivateFile(f.root.File("n.php")));
        }
        w.updateActions();
        QCOMPARE(w.actFileRun->isEnabled(), run);
        TCommandsDataModule *cm = w.commands();
        for (QAction *a : {cm->actSearchFind, cm->actSearchFindNext, cm->actSearchFindPrev,
                           cm->actSearchReplace})
            QVERIFY2(a->isEnabled() == find, qPrintable(a->text()));
        QVERIFY(w.actToolsIDEOptions->isEnabled());
        QVERIFY(w.actToolsEditorOptions->isEnabled());
        // Run... on an untitled editor does nothing and asks nothing.
        if (editor == "untitled") {
            int dialogs = 0;
            // Every dialog the command might open is counted and answered with Accepted. A count
            // of zero shows that Run... asked nothing and ended silently.
            w.DialogRunner = [&](QDialog *) { ++dialogs; return int(QDialog::Accepted); };
            w.actFileRunExecute();
            QCOMPARE(dialogs, 0);
        }
    }

    // A name that opens nothing says why instead of being dropped in silence.
    void commandLineNamesNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "dir" << "it is a folder, not a file";
        QTest::newRow("fifo") << "fifo" << "it is not a regular file";
        QTest::newRow("dangling link") << "dangling" << "which does not exist";
        QTest::newRow("missing source") << "missing" << "no such file";
    }
    // Puts one name that cannot be opened on the command line, followed by a good PHP file.
    // Expects exactly one error message giving the reason, and the good file still opened.
    void commandLineNamesNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TTestRoot scratch;
        // The folder gets a .php name, so the extension filter alone cannot explain why it is
        // rejected.
        const QString path = scratch.File(kind == "dir" ? "folder.php" : "x.php");
        if (kind == "dir")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "dangling")
            QVERIFY(QFile::link(scratch.File("gone.php"), path));
        const QString good = scratch.File("good.php");
        WriteAll(good, "<?php\n");
        TFixture f({"quorvant-studio", path, good});
        f.form->config()->phpExtensions = {"php", "inc"};
        f.Start();
        QCOMPARE(f.dialogs.Count(), 1);
        QCOMPARE(f.dialogs.Log().first().kind, TMsgKind::Error);
        // The message starts with the quoted path as given, then gives one of the row's reasons.
        QVERIFY2(f.dialogs.Texts().first().startsWith("Cannot open \"" + path + "\": "),
                 qPrintable(f.dialogs.Texts().first()));
        QVERIFY(f.dialogs.Texts().first().contains(reason));
        // The names after it still open.
        QCOMPARE(f.factory->GetEditorCount(), 1);
        QCOMPARE(f.factory->GetEditor(0)->GetFilePath(), good);
    }

    // Settings that cannot be written: the window still closes and says so once.
    void shutdownSurvivesUnsavableSettings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("settings file is a folder") << "qmtFE.ini" << "dir";
        QTest::newRow("key bindings file is a folder") << "qmtKS.ini" << "dir";
        QTest::newRow("settings file is a dangling link") << "qmtFE.ini" << "dangling";
        // Nothing may grow: a full disk as the writer meets it. The old file must stay.
        QTest::newRow("settings on a full disk") << "qmtFE.ini" << "full";
        QTest::newRow("key bindings on a full disk") << "qmtKS.ini" << "full";
    }
    // Makes one settings file impossible to write, then closes the window. The close must succeed
    // with exactly one error message that names the file. On a full disk, the old contents must be
    // left as they were.
    void shutdownSurvivesUnsavableSettings()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        TFixture f;
        f.Start();
        const QString path = f.root.File(name);
        // Any file already there is removed first, so that a folder or a link can take its name.
        QFile::remove(path);
        std::unique_ptr<TFileSizeLimit> full;
        QByteArray old;
        if (kind == "dir") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "full") {
            // What the user had, and the window a little moved so that the file must change.
            old = name == "qmtFE.ini" ? QByteArray("[Main]\nLeft=1\n") : QByteArray(4, '\0');
            WriteAll(path, old);
            // Moving the window changes the stored placement, so the writer really has to rewrite
            // the settings file and cannot skip it.
            f.form->move(f.form->pos() + QPoint(7, 7));
            // A limit of 0 is set after the setup files are written, so from here on no file may
            // grow.
            full = std::make_unique<TFileSizeLimit>(0);
        } else {
            QVERIFY(QFile::link(f.root.File("gone/nowhere.ini"), path));
        }
        // The log is cleared so that only messages from the shutdown are counted below.
        f.dialogs.ClearLog();
        const bool closed = f.form->close();
        f.form.reset(); // before: EFileError out of the destructor, std::terminate
        full.reset(); // from here on the test's own report can be written
        QVERIFY(closed);
        if (kind == "full")
            QCOMPARE(ReadAll(path), old);
        const QStringList texts = f.dialogs.Texts();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(f.dialogs.Log().first().kind, TMsgKind::Error);
        QVERIFY2(texts.first().startsWith("Some settings could not be saved:"),
                 qPrintable(texts.first()));
        QVERIFY(texts.first().contains(name));
    }

    // Only a save that happened lets the window close: a Yes whose save failed or whose Save
    // As was cancelled refuses the close and keeps the editor with its text.
    void closeQueryAsksAboutModifiedEditors_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::newRow("cancel") << "file" << int(mrCancel) << false << QByteArray("<?php\n");
        QTest::newRow("no") << "file" << int(mrNo) << true << QByteArray("<?php\n");
        QTest::newRow("yes") << "file" << int(mrYes) << true << QByteArray("changed <?php\n");
        QTest::newRow("yes, folder deleted") << "gone" << int(mrYes) << false << QByteArray();
        QTest::newRow("yes, save as cancelled") << "untitled" << int(mrYes) << false
                                                << QByteArray("<?php\n");
    }
    // Opens an editor, makes it modified and answers the close question with the row's reply. Then
    // checks whether the window closed, what is on disk and, if it did not close, that the editor
    // and its text are still there.
    void closeQueryAsksAboutModifiedEditors()
    {
        QFETCH(QString, editor);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QByteArray, onDisk);
        TFixture f;
        f.Start();
        QVERIFY(QDir().mkpath(f.root.File("work")));
        const QString file = f.root.File("work/m.php");
        WriteAll(file, "<?php\n");
        // An empty path gives an untitled editor. Saving it after Yes needs Save As, which nothing
        // answers here, so the save does not happen.
        IEditorPtr e = f.form->openOrActivateFile(editor == "untitled" ? QString() : file);
        QVERIFY(e);
        // The text is inserted at the caret position, so the buffer starts with "changed ".
        e->GetEditControl()->insert("changed ");
        QVERIFY(e->IsModified());
        if (editor == "gone")
            QVERIFY(QDir(f.root.File("work")).removeRecursively());
        // One answer is queued for the modified-file question. The first logged text must be that
        // question.
        f.dialogs.QueueAnswer(TMsgResult(answer));
        QCOMPARE(f.form->close(), closes);
        QVERIFY(f.dialogs.Texts().first().contains("has been modified"));
        // For the deleted folder the expected contents are an empty array, because the file no
        // longer exists. Yes writes the edited text, and every other row leaves the file as it
        // was.
        QCOMPARE(ReadAll(file), onDisk);
        if (!closes) {
            QVERIFY(f.form->isVisible());
            QCOMPARE(f.factory->GetEditorCount(), 1);
            QVERIFY(e->IsModified());
            QVERIFY(e->GetEditControl()->text().startsWith("changed "));
        }
        if (editor == "gone")
            QVERIFY(f.dialogs.Texts().contains("Unable to save file " + file));
    }

    // Resizes a window and its splitters, then closes it through FormCloseQuery. Expects the size,
    // the unmaximized state and both pane sizes in the settings file.
    void shutdownWritesPlacementAndPaneSizes()
    {
        TTestRoot root;
        TScriptedDialogs dialogs;
        auto factory = TEditorFactory::Install();
        int outputHeight = 0, navWidth = 0;
        {
            TMainForm w({"quorvant-studio"});
            w.config()->splashEnabled = false;
            w.show();
            w.ApplicationEventsActivate();
            w.resize(700, 420);
            w.outputSplitter->setSizes({280, 95});
            w.navSplitter->setSizes({170, 500});
            // The splitter sizes are read back after setSizes, because the splitter may adjust the
            // requested values. The settings must then hold what the splitter really used.
            outputHeight = w.outputSplitter->sizes().value(1);
            navWidth = w.navSplitter->sizes().value(0);
            // This makes sure the stored values prove a write and cannot come from defaults of
            // 150.
            QVERIFY(outputHeight != 150 && navWidth != 150); // not the defaults
            QVERIFY(w.FormCloseQuery());
        }
        AppSlots::ClearAll();
        const TIniFile ini(root.File("qmtFE.ini"));
        QCOMPARE(ini.ReadInteger("Main", "Width", 0), 700);
        QCOMPARE(ini.ReadInteger("Main", "Height", 0), 420);
        QCOMPARE(ini.ReadInteger("Main", "Maximized", -1), 0);
        TFEConfig reread;
        reread.LoadSettings();
        QCOMPARE(reread.outputPageHeight, outputHeight);
        QCOMPARE(reread.projectNavWidth, navWidth);
    }

    // A saved output height is applied at start-up only when it fits the window. A row of 10 and a
    // row just 5 below the window's own height are both refused.
    void outputHeightRestoredOnlyWhenItFits_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<bool>("applied");
        QTest::newRow("fits") << 200 << true;
        QTest::newRow("ten") << 10 << false;
        QTest::newRow("too tall") << -5 << false; // negative: below the window's height
    }
    void outputHeightRestoredOnlyWhenItFits()
    {
        QFETCH(int, saved);
        QFETCH(bool, applied);
        TFixture f;
        // A negative row value is taken relative to the window: -5 stores the window's height
        // minus 5.
        f.form->config()->outputPageHeight = saved < 0 ? f.form->height() + saved : saved;
        // The pane height before Start is what a refused value must leave in place.
        const int before = f.form->outputPage->height();
        f.Start();
        // The wait lasts until the deferred start-up has run, since the saved height is only
        // applied then.
        QTRY_VERIFY(f.form->started);
        if (applied)
            QCOMPARE(f.form->outputSplitter->sizes().value(1), saved);
        else
            QCOMPARE(f.form->outputSplitter->sizes().value(1), before);
    }
};

// QTEST_MAIN provides main, which creates the application object and runs every private slot of
// the class in order.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
