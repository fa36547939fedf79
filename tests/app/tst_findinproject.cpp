// Find and Replace in Project through the main window, offscreen: a project tree on disk with
// an unsaved editor, the lines of the Search page and the jump to a match, replacing across
// files on disk and in an editor (bytes, encodings, line ends, one undo step, files changed
// since the search), and stopping a search of a large tree with the abort button.
#include "app/appcontext.h"
#include "app/mainform.h"
#include "app/projectsearchcommands.h"
#include "app/projectsearchdialog.h"
#include "editor/searchstate.h"
#include "editor/textfile.h"
#include "mainformfixture.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Sci = QsciScintillaBase;

void Put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteAll(path, bytes);
}

QByteArray Utf16LE(const QString &text)
{
    QByteArray b("\xff\xfe");
    for (QChar c : text)
        b.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return b;
}

struct TFixture : TMainFormFixture {
    QString dir;
    TFixture()
    {
        form->config()->tagsEnabled = false;
        form->config()->phpExtensions = {"php", "inc"};
        form->config()->htmlExtensions = {"html"};
        form->config()->xmlExtensions = {"xml"};
        Start();
    }
    // A project in root/name: files listed in the project, others only on disk.
    void Open(const QMap<QString, QByteArray> &files, const QMap<QString, QByteArray> &others = {})
    {
        TProjectProp p;
        dir = root.File("proj");
        QDir().mkpath(dir);
        p.projectDirectory = dir;
        p.projectName = "proj";
        p.projectType = ptConsole;
        p.SetProjectFileName(dir + "/proj.qvdb");
        for (auto it = files.begin(); it != files.end(); ++it) {
            Put(dir + "/" + it.key(), it.value());
            p.AddFile(dir + "/" + it.key(), true, false);
        }
        for (auto it = others.begin(); it != others.end(); ++it)
            Put(dir + "/" + it.key(), it.value());
        p.SaveProject(false);
        form->doOpenProject(p.databaseFileName);
        QVERIFY(form->project()->isOpen);
    }
    TProjectSearchCommands &Search() { return *form->projectSearch(); }
    // Runs a search to its end, as the dialog's OK starts it.
    void Run(const QString &text, const QString &flags, bool directory = false,
             bool replace = false, const QString &with = {})
    {
        TTextQuery q;
        q.text = text;
        q.caseSensitive = flags.contains('c');
        q.wholeWords = flags.contains('w');
        q.regularExpression = flags.contains('r');
        QSignalSpy finished(&Search(), &TProjectSearchCommands::PageFinished);
        Search().StartSearch(q, directory, replace, with);
        QVERIFY(finished.wait(30000));
    }
    QStringList Page() const
    {
        QStringList lines = form->projectSearch()->searchMemo->text().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QsciScintilla *EditorOf(const QString &name)
    {
        IEditorPtr e = form->openOrActivateFile(dir + "/" + name);
        return e ? e->GetEditControl() : nullptr;
    }
};

// The status panel, as a list of the messages it was given.
struct TStatusLog : IStatusPanel {
    QStringList messages;
    void SetStatusMessage(const QString &text) override { messages << text; }
};

// Find in Project on a bare application context: a settings store, a project, an output area
// and a status panel of its own, and no main window.
struct TBareFixture {
    TTestRoot root;
    TScriptedDialogs dialogs;
    TFEConfig config;
    TProjectProp project{&config};
    TStatusLog status;
    QTabWidget outputPage;
    TAppContext context;
    std::unique_ptr<TProjectSearchCommands> search;
    QString dir;
    TBareFixture()
    {
        config.tagsEnabled = false;
        config.phpExtensions = {"php", "inc"};
        config.htmlExtensions = {"html"};
        config.xmlExtensions = {"xml"};
        context.config = &config;
        context.project = &project;
        context.status = &status;
        search = std::make_unique<TProjectSearchCommands>(context, &outputPage);
    }
    ~TBareFixture()
    {
        search.reset();
        if (project.isOpen)
            project.CloseProject();
    }
    void Open(const QMap<QString, QByteArray> &files, const QMap<QString, QByteArray> &others)
    {
        TProjectProp p;
        dir = root.File("proj");
        p.projectDirectory = dir;
        p.projectName = "proj";
        p.projectType = ptConsole;
        p.SetProjectFileName(dir + "/proj.qvdb");
        QDir().mkpath(dir);
        for (auto it = files.begin(); it != files.end(); ++it) {
            Put(dir + "/" + it.key(), it.value());
            p.AddFile(dir + "/" + it.key(), true, false);
        }
        for (auto it = others.begin(); it != others.end(); ++it)
            Put(dir + "/" + it.key(), it.value());
        p.SaveProject(false);
        QVERIFY(project.OpenProject(p.databaseFileName));
    }
    QStringList Page() const
    {
        QStringList lines = search->searchMemo->text().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

} // namespace

class TestFindInProject : public QObject
{
    Q_OBJECT
private slots:
    void searchPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("project files, unsaved text")
            << "needle"
            << "" << false
            << QStringList{
                   "Searching for \"needle\" in the project files",
                   "lib/a.php:2: // Needle typed, not saved", "main.php:2: $needle = 1; // needle",
                   "3 matches in 2 files (2 searched)"};
        QTest::newRow("whole words, case")
            << "needle"
            << "cw" << false
            << QStringList{"Searching for \"needle\" (case sensitive, whole words) in the "
                           "project files",
                           "main.php:2: $needle = 1; // needle",
                           "2 matches in 1 file (2 searched)"};
        QTest::newRow("directory, expression")
            << "^\\$ne+dle"
            << "r" << true
            << QStringList{"Searching for \"^\\$ne+dle\" (regular expression) in the project "
                           "directory",
                           "extra/page.html:1: $needle in html",
                           "main.php:2: $needle = 1; // needle",
                           "2 matches in 2 files (3 searched); 1 binary file skipped"};
    }
    void searchPage()
    {
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(bool, directory);
        QFETCH(QStringList, expected);
        TFixture f;
        f.Open({{"main.php", "<?php\n$needle = 1; // needle\n"},
                {"lib/a.php", "<?php\n// saved text\n"}},
               {{"extra/page.html", "$needle in html\n"},
                {"extra/notes.txt", "$needle\n"},
                {"extra/blob.php", QByteArray("$needle\0", 8)}});
        QsciScintilla *a = f.EditorOf("lib/a.php");
        QVERIFY(a);
        a->setText("<?php\n// Needle typed, not saved\n");
        QVERIFY(a->isModified());
        f.Run(text, flags, directory);
        QCOMPARE(f.Page(), expected);
        QCOMPARE(f.form->outputPage->currentWidget(),
                 static_cast<QWidget *>(f.Search().searchMemo));
        QVERIFY(!f.form->busy);
        QVERIFY(ReadAll(f.dir + "/lib/a.php").contains("saved text")); // nothing was saved
    }

    // The same searches with no main window: the page goes into the output area given, the
    // counts into the status panel, and the command follows the context's busy state.
    void withoutAMainWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("project files")
            << "needle" << false
            << QStringList{"Searching for \"needle\" in the project files",
                           "main.php:2: $needle = 1; // needle",
                           "2 matches in 1 file (2 searched)"};
        QTest::newRow("directory")
            << "needle" << true
            << QStringList{"Searching for \"needle\" in the project directory",
                           "extra/page.html:1: $needle in html",
                           "main.php:2: $needle = 1; // needle",
                           "3 matches in 2 files (3 searched)"};
    }
    void withoutAMainWindow()
    {
        QFETCH(QString, text);
        QFETCH(bool, directory);
        QFETCH(QStringList, expected);
        TBareFixture f;
        f.search->UpdateActions();
        QVERIFY(!f.search->actSearchFindInProject->isEnabled()); // no project yet
        f.Open({{"main.php", "<?php\n$needle = 1; // needle\n"},
                {"lib/a.php", "<?php\n// saved text\n"}},
               {{"extra/page.html", "$needle in html\n"}, {"extra/notes.txt", "$needle\n"}});
        f.context.busy = true;
        f.search->UpdateActions();
        QVERIFY(!f.search->actSearchFindInProject->isEnabled());
        f.context.busy = false;
        f.search->UpdateActions();
        QVERIFY(f.search->actSearchFindInProject->isEnabled());
        f.outputPage.addTab(new QWidget, "Build");
        f.outputPage.setCurrentIndex(1);
        TTextQuery q;
        q.text = text;
        QSignalSpy finished(f.search.get(), &TProjectSearchCommands::PageFinished);
        f.search->StartSearch(q, directory, false, QString());
        QVERIFY(finished.wait(30000));
        QCOMPARE(f.Page(), expected);
        QCOMPARE(f.outputPage.currentWidget(), static_cast<QWidget *>(f.search->searchMemo));
        QVERIFY(!f.status.messages.isEmpty());
        QCOMPARE(f.status.messages.last(), expected.last());
        QCOMPARE(f.dialogs.Count(), 0);
    }

    void jumpSelectsTheMatch()
    {
        TFixture f;
        f.Open({{"main.php", "<?php\n$x = 1;\n$y = 'café'; $needle = 2;\n"},
                {"b.php", "<?php\n"}});
        f.Run("needle", "");
        const QStringList page = f.Page();
        QCOMPARE(page.at(1), QString("main.php:3: $y = 'café'; $needle = 2;"));
        // The match is marked on the page.
        QsciScintilla *memo = f.Search().searchMemo;
        const long at = memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1L) +
                        page.at(1).left(page.at(1).indexOf("needle")).toUtf8().size();
        QVERIFY(memo->SendScintilla(Sci::SCI_INDICATORALLONFOR, at) & (1 << 9));
        QVERIFY(!(memo->SendScintilla(Sci::SCI_INDICATORALLONFOR, at - 2) & (1 << 9)));
        QCOMPARE(f.Search().HitOfLine(0), -1);
        QCOMPARE(f.Search().HitOfLine(2), -1); // the count

        // Enter on the match's line opens the file there with the match selected (the column
        // is in bytes, past a two-byte letter).
        memo->setCursorPosition(1, 0);
        QTest::keyClick(memo, Qt::Key_Return);
        QVERIFY(AppSlots::ActiveEditor);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), f.dir + "/main.php");
        QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 3);
        QCOMPARE(AppSlots::ActiveEditor->GetEditControl()->selectedText(), QString("needle"));
        // A double-click goes the same way.
        QVERIFY(f.form->openOrActivateFile(f.dir + "/b.php"));
        emit memo->SCN_DOUBLECLICK(0, 1, 0);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), f.dir + "/main.php");
        // The header line goes nowhere.
        QVERIFY(!f.Search().searchMemoJump(0));
    }

    // A line with several matches is one row of the page with every match marked; the row
    // leads to the line's first match.
    void oneRowPerLine()
    {
        TFixture f;
        f.Open({{"edit-comments.php", "<?php\n$a = f($b, f($c));\nf();\n$d = 1;\n"},
                {"b.php", "<?php\n"}});
        f.Run("f(", "c");
        const QStringList page = f.Page();
        QCOMPARE(page, (QStringList{"Searching for \"f(\" (case sensitive) in the project files",
                                    "edit-comments.php:2: $a = f($b, f($c));",
                                    "edit-comments.php:3: f();",
                                    "3 matches in 1 file (2 searched)"}));
        QsciScintilla *memo = f.Search().searchMemo;
        const long row = memo->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1L);
        const QString prefix = "edit-comments.php:2: ";
        QList<bool> marked;
        for (int column = 0; column < page.at(1).size(); ++column)
            marked << bool(memo->SendScintilla(Sci::SCI_INDICATORALLONFOR, row + column) &
                           (1 << 9));
        const QString line = page.at(1);
        for (int column = 0; column < line.size(); ++column) {
            const int one = int(line.indexOf("f(")), two = int(line.lastIndexOf("f("));
            const bool inMatch =
                (column >= one && column < one + 2) || (column >= two && column < two + 2);
            QVERIFY2(marked.at(column) == inMatch, qPrintable(QString::number(column)));
        }
        QVERIFY(line.startsWith(prefix));
        QCOMPARE(f.Search().HitOfLine(1), 0);
        QCOMPARE(f.Search().HitOfLine(2), 2);
        QCOMPARE(f.Search().HitOfLine(3), -1);
        QVERIFY(f.Search().searchMemoJump(1));
        QCOMPARE(AppSlots::ActiveEditor->GetEditControl()->selectedText(), QString("f("));
        QCOMPARE(AppSlots::ActiveEditor->GetCaretPos(), QPoint(8, 2));
    }

    // What the page lists belongs to the project searched: closing it, or opening another,
    // clears the page, and its rows lead nowhere any more.
    void resultsGoWithTheProject()
    {
        TFixture f;
        f.Open({{"a.php", "<?php\n// needle\n"}});
        f.Run("needle", "");
        QCOMPARE(f.Page().size(), 3);
        f.form->updateActions();
        QCOMPARE(f.Page().size(), 3); // the same project: kept
        f.form->closeProject();
        f.form->updateActions();
        QVERIFY(f.Page().isEmpty());
        QCOMPARE(f.Search().HitOfLine(1), -1);
        QVERIFY(!f.Search().searchMemoJump(1));
        QVERIFY(f.Search().Search().Hits().isEmpty());

        // Another project opened straight after a search of the first.
        f.Open({{"a.php", "<?php\n// needle\n"}});
        f.Run("needle", "");
        QCOMPARE(f.Page().size(), 3);
        TProjectProp other;
        const QString otherDir = f.root.File("other");
        QDir().mkpath(otherDir);
        other.projectDirectory = otherDir;
        other.projectName = "other";
        other.projectType = ptConsole;
        other.SetProjectFileName(otherDir + "/other.qvdb");
        other.SaveProject(false);
        f.dialogs.QueueAnswer(mrYes); // close the open project
        f.form->doOpenProject(other.databaseFileName);
        QCOMPARE(f.form->project()->projectName, QString("other"));
        f.form->updateActions();
        QVERIFY(f.Page().isEmpty());
        QCOMPARE(f.Search().HitOfLine(1), -1);
    }

    void commandFollowsTheProject()
    {
        TFixture f;
        f.form->updateActions();
        QVERIFY(!f.Search().actSearchFindInProject->isEnabled());
        QVERIFY(f.form->editMenu->actions().contains(f.Search().actSearchFindInProject));
        QCOMPARE(f.Search().actSearchFindInProject->shortcut(), QKeySequence("Ctrl+Shift+F"));
        f.Open({{"a.php", "<?php\n"}});
        f.form->updateActions();
        QVERIFY(f.Search().actSearchFindInProject->isEnabled());
        QVERIFY(f.Search().actSearchReplaceInProject->isEnabled());
        // The dialog's OK runs the search with its options and keeps the history.
        f.form->DialogRunner = [](QDialog *d) {
            auto *dlg = static_cast<TProjectSearchDialog *>(d);
            dlg->cbSearchText->setEditText("php");
            dlg->cbSearchCaseSensitive->setChecked(true);
            dlg->rbProjectDirectory->setChecked(true);
            dlg->accept();
            return int(QDialog::Accepted);
        };
        // Every control of both dialogs is named for assistive tools.
        for (bool replace : {false, true}) {
            for (QWidget *w : f.Search().dialog(replace)->findChildren<QWidget *>()) {
                if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w))
                    QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            }
        }
        QVERIFY(!f.Search().searchMemo->accessibleName().isEmpty());
        QSignalSpy finished(&f.Search(), &TProjectSearchCommands::PageFinished);
        f.Search().actSearchFindInProject->trigger();
        QVERIFY(finished.wait(30000));
        QCOMPARE(f.Page().first(),
                 QString("Searching for \"php\" (case sensitive) in the project directory"));
        QCOMPARE(f.Page().last(), QString("1 match in 1 file (1 searched)"));
        // The text joins the history the editors' own search dialogs share.
        QCOMPARE(SearchState().searchText, QString("php"));
        QCOMPARE(SearchHistory::Split(SearchState().searchHistory).first(), QString("php"));
        QVERIFY(SearchState().caseSensitive);
    }

    void replaceAcrossFiles()
    {
        TFixture f;
        const QByteArray one = "<?php\r\n$old = 'caf\xe9 old';\r\n// older\r\n"; // CR LF, 8-bit
        const QString two = "<?php\n$a = old();\n";
        f.Open({{"one.php", one},
                {"two.php", Utf16LE(two)},
                {"three.php", "<?php\n// old\n"},
                {"four.php", "<?php\nold;\n"}});
        QsciScintilla *three = f.EditorOf("three.php");
        QVERIFY(three);
        three->SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "/* old */");
        const QString beforeReplace = three->text();
        // four.php is declined; the others are confirmed one by one, then all.
        f.dialogs.QueueAnswer(mrNo);       // four.php
        f.dialogs.QueueAnswer(mrYes);      // one.php
        f.dialogs.QueueAnswer(mrYesToAll); // three.php, then two.php without asking
        f.Run("old", "w", false, true, "new");
        const TReplaceOutcome &out = f.Search().LastReplace();
        QCOMPARE(out.files, 3);
        QCOMPARE(out.occurrences, 5);
        QVERIFY(out.changed.isEmpty());
        QCOMPARE(f.dialogs.Count(), 3);
        QVERIFY(f.dialogs.Log().first().text.contains("\"four.php\""));
        // On disk: exactly the words changed, line ends and the 8-bit byte kept.
        QCOMPARE(ReadAll(f.dir + "/one.php"),
                 QByteArray("<?php\r\n$new = 'caf\xe9 new';\r\n// older\r\n"));
        QCOMPARE(ReadAll(f.dir + "/two.php"), Utf16LE("<?php\n$a = new();\n"));
        QCOMPARE(ReadAll(f.dir + "/four.php"), QByteArray("<?php\nold;\n"));
        // The open editor changed in place, its file not; one undo takes the whole step back.
        QCOMPARE(ReadAll(f.dir + "/three.php"), QByteArray("<?php\n// old\n"));
        QCOMPARE(three->text(), QString("/* new */<?php\n// new\n"));
        three->undo();
        QCOMPARE(three->text(), beforeReplace);
        // The editor's file is not saved, and the closing lines say so.
        QCOMPARE(f.Page().mid(f.Page().size() - 2),
                 (QStringList{"Replaced 5 occurrences in 3 files; 1 of them is changed only "
                              "in its open editor, not saved",
                              "three.php: changed in its open editor, not saved"}));
        QVERIFY(f.form->statusPanels[4]->text().startsWith(
            "Replaced 5 occurrences in 3 files; 1 of"));
    }

    // A file on disk that cannot be written is named, and neither it nor its occurrences
    // count as replaced; the others are written.
    void failedWritesAreReported()
    {
        TFixture f;
        QByteArray big = "<?php\n";
        while (big.size() < 64 * 1024)
            big += "// old text that grows when replaced\n";
        f.Open({{"a.php", "<?php\nold\n"}, {"b.php", big}});
        f.Run("old", "c");
        // Files may not grow past 16 KB: writing b.php fails as on a full disk.
        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 16 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        f.dialogs.QueueAnswer(mrYesToAll);
        const TReplaceOutcome out = f.Search().ReplaceFound("renewed");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldSignal);
        QCOMPARE(out.files, 1);
        QCOMPARE(out.occurrences, 1);
        QCOMPARE(out.failed.size(), 1);
        QVERIFY2(out.failed.first().contains("b.php"), qPrintable(out.failed.first()));
        QCOMPARE(ReadAll(f.dir + "/a.php"), QByteArray("<?php\nrenewed\n"));
        QCOMPARE(ReadAll(f.dir + "/b.php"), big);
        QVERIFY(f.Page().contains("Replaced 1 occurrence in 1 file"));
        QVERIFY(f.Page().contains(out.failed.first()));
        QVERIFY(f.dialogs.Texts().last().contains("b.php"));
    }

    // A file that became a FIFO or a device after the search is neither waited on nor read
    // without end: it is left alone and named.
    void replaceReadsOnlyRegularFiles()
    {
        TFixture f;
        f.Open({{"a.php", "<?php\nold\n"}, {"b.php", "<?php\nold\n"}, {"c.php", "old\n"}});
        f.Run("old", "c");
        const QByteArray fifo = QFile::encodeName(f.dir + "/a.php");
        QVERIFY(QFile::remove(f.dir + "/a.php"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::remove(f.dir + "/b.php"));
        QVERIFY(QFile::link("/dev/zero", f.dir + "/b.php"));
        // Should the replacing wait on the FIFO, a writer lets it go and the test fails.
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false, rescued = false;
        std::thread rescuer([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!doneChanged.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
                rescued = true;
                const int w = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0)
                    ::close(w);
            }
        });
        f.dialogs.QueueAnswer(mrYesToAll);
        const TReplaceOutcome out = f.Search().ReplaceFound("new");
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        doneChanged.notify_all();
        rescuer.join();
        QVERIFY(!rescued);
        QCOMPARE(out.files, 1);
        QCOMPARE(ReadAll(f.dir + "/c.php"), QByteArray("new\n"));
        QCOMPARE(out.failed.size() + out.changed.size(), 2);
        QVERIFY(QFileInfo(f.dir + "/b.php").isSymLink());
    }

    // Writing a new file in place of the old one (so that a full disk never leaves half a
    // file) parts it from its other hard links: the file is replaced, and the page says
    // which files had such links, which keep the old text.
    void hardLinkedFilesAreNamed()
    {
        TFixture f;
        f.Open({{"a.php", "<?php\nold\n"}, {"b.php", "<?php\nold\n"}});
        const QByteArray a = QFile::encodeName(f.dir + "/a.php");
        const QByteArray link = QFile::encodeName(f.root.File("elsewhere.php"));
        QCOMPARE(::link(a.constData(), link.constData()), 0);
        f.dialogs.QueueAnswer(mrYesToAll);
        f.Run("old", "c", false, true, "new");
        QCOMPARE(f.Search().LastReplace().files, 2);
        QCOMPARE(ReadAll(f.dir + "/a.php"), QByteArray("<?php\nnew\n"));
        QCOMPARE(ReadAll(QFile::decodeName(link)), QByteArray("<?php\nold\n"));
        QCOMPARE(f.Page().mid(f.Page().size() - 2),
                 (QStringList{"Replaced 2 occurrences in 2 files",
                              "a.php: written anew; its other hard links keep the old text"}));
    }

    void changedFilesAreSkipped()
    {
        TFixture f;
        f.Open({{"a.php", "<?php\nold\n"}, {"b.php", "<?php\nold\n"}, {"c.php", "old\n"}});
        QsciScintilla *c = f.EditorOf("c.php");
        f.Run("old", "c");
        Put(f.dir + "/a.php", "<?php\nold // edited elsewhere\n");
        c->setText("old, edited after the search\n");
        f.dialogs.QueueAnswer(mrYesToAll);
        const TReplaceOutcome out = f.Search().ReplaceFound("new");
        QCOMPARE(out.files, 1);
        QCOMPARE(out.changed, (QStringList{"a.php", "c.php"}));
        QCOMPARE(ReadAll(f.dir + "/a.php"), QByteArray("<?php\nold // edited elsewhere\n"));
        QCOMPARE(ReadAll(f.dir + "/b.php"), QByteArray("<?php\nnew\n"));
        QCOMPARE(c->text(), QString("old, edited after the search\n"));
        // The skipped files are listed on the page and in one warning.
        QVERIFY(f.Page().contains("Skipped a.php: it changed since the search"));
        QVERIFY(f.dialogs.Texts().last().contains("a.php\r\nc.php"));
    }

    void abortStopsALargeSearch()
    {
        TFixture f;
        QMap<QString, QByteArray> files;
        const QByteArray body = "<?php\n" + QByteArray(2000, ' ') + "\n$needle = 1;\n";
        for (int i = 0; i < 3000; ++i)
            files.insert(QString("d%1/f%2.php").arg(i / 200).arg(i, 4, 10, QChar('0')), body);
        f.Open({{"main.php", "<?php\n"}}, files);
        QSignalSpy finished(&f.Search(), &TProjectSearchCommands::PageFinished);
        TTextQuery q;
        q.text = "needle";
        f.Search().StartSearch(q, true, false, {});
        QVERIFY(f.form->busy);
        QVERIFY(f.form->abortButton->isEnabled());
        f.form->updateActions();
        QVERIFY(!f.Search().actSearchFindInProject->isEnabled());
        f.form->abortButtonClick();
        QVERIFY(finished.wait(30000));
        const TSearchSummary &s = f.Search().Search().Summary();
        QVERIFY(s.cancelled);
        // Stopped before the last of the 3001 files.
        QVERIFY2(s.filesSearched < 3001, qPrintable(QString::number(s.filesSearched)));
        QVERIFY(f.Page().last().endsWith("; search stopped"));
        QCOMPARE(f.Page().size(), 2 + s.matches);
        QVERIFY(!f.form->busy);
        QVERIFY(!f.form->abortButton->isEnabled());
        f.form->updateActions();
        QVERIFY(f.Search().actSearchFindInProject->isEnabled());
    }

    void manyResultsReachThePageInSlices()
    {
        // 30000 matches, reaching the page in batches of 15000 or more: listed in order and
        // counted, while the event loop keeps turning.
        TFixture f;
        QByteArray body = "<?php\n";
        for (int i = 1; i <= 15000; ++i)
            body += "$x = " + QByteArray::number(i) + "; // hit\n";
        QMap<QString, QByteArray> files;
        for (int i = 0; i < 2; ++i)
            files.insert(QString("f%1.php").arg(i), body);
        f.Open({{"main.php", "<?php\n"}}, files);
        // Between two turns of the event loop the page grows by one slice at most.
        int lines = 0, turns = 0, mostAdded = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const int now = f.Search().searchMemo->lines();
            mostAdded = qMax(mostAdded, now - lines);
            lines = now;
            ++turns;
        });
        ticker.start();
        QSignalSpy searched(&f.Search().Search(), &TProjectSearch::Finished);
        QSignalSpy finished(&f.Search(), &TProjectSearchCommands::PageFinished);
        TTextQuery q;
        q.text = "hit";
        q.caseSensitive = true;
        f.Search().StartSearch(q, true, false, {});
        QVERIFY(searched.wait(30000));
        // Still listing: no new search may start yet.
        if (finished.isEmpty()) {
            f.form->updateActions();
            QVERIFY(f.Search().IsRunning());
            QVERIFY(!f.Search().actSearchFindInProject->isEnabled());
        }
        QVERIFY(finished.count() == 1 || finished.wait(30000));
        ticker.stop();
        // The last slice may end the wait before the ticker saw it.
        mostAdded = qMax(mostAdded, f.Search().searchMemo->lines() - lines);
        const QStringList page = f.Page();
        QCOMPARE(page.size(), 2 + 30000);
        QCOMPARE(page.last(), QString("30000 matches in 2 files (3 searched)"));
        for (int n : {0, 14999, 15000, 29999}) {
            const QString want = QString("f%1.php:%2: $x = %3; // hit")
                                     .arg(n / 15000).arg(n % 15000 + 2).arg(n % 15000 + 1);
            QCOMPARE(page.at(1 + n), want);
            QCOMPARE(f.Search().HitOfLine(1 + n), n);
        }
        QVERIFY2(turns >= 3 && mostAdded < 10000,
                 qPrintable(QString("%1 turns, at most %2 lines").arg(turns).arg(mostAdded)));
        QVERIFY(!f.Search().IsRunning());
    }
};

QTEST_MAIN(TestFindInProject)
#include "tst_findinproject.moc"
