// Live diagnostics in the running IDE with the real qmt checker: an error typed into a PHP
// editor gets its squiggle, gutter mark, Problems row and status text; the marks follow
// edits and go when the error is fixed; build errors join the same list.
#include "app/apptagging.h"
#include "app/livechecks.h"
#include "app/navigationcommands.h"
#include "app/problemspane.h"
#include "app/projecttree.h"
#include "app/tagnavigators.h"
#include "editor/diagnosticmarks.h"
#include "editor/syneditor.h"
#include "mainformfixture.h"
#include "project/projectprop.h"
#include "settings/installroot.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>

#include <sys/stat.h>
#include <QTreeWidgetItemIterator>
#include <QTabWidget>
#include <QTreeWidget>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");
// Generous: the checker answers in well under a second, but the machine may be busy.
constexpr int AnswerWait = 60000;

bool PhpHere()
{
    QProcess p;
    p.start(QStringLiteral("php"), {QStringLiteral("-v")});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

QTabWidget *OutputPage(TMainForm &form)
{
    return form.findChild<QTabWidget *>(QStringLiteral("outputPage"));
}

// A tagged project (lib.php declares helper($a) and class Cart) with the extension tags the
// build generated installed as an installer would; returns the project's directory.
QString OpenTaggedProject(TMainFormFixture &f, const QMap<QString, QByteArray> &more = {})
{
    TFEConfig *c = f.form->config();
    c->qmtBinary = Qmt;
    c->qmttagsBinary = QStringLiteral(QV_BIN_DIR "/qmttags");
    c->tagsEnabled = true;
    c->phpExtensions = {"php"};
    QDir().mkpath(f.root.File("tags"));
    QFile::copy(QStringLiteral(QV_BIN_DIR "/tags/php.tag"), f.root.File("tags/php.tag"));
    f.form->tagNavigators()->loadSystemTags(GetInstallRoot());
    f.Start();
    const QString dir = f.root.File("shop");
    QDir().mkpath(dir);
    TProjectProp p;
    p.projectDirectory = dir;
    p.projectName = QStringLiteral("shop");
    p.SetProjectFileName(dir + "/shop.qvdb");
    WriteAll(dir + "/lib.php", "<?php\nfunction helper($a) {}\nclass Cart {\n"
                               "    function add($x) {}\n}\n");
    WriteAll(dir + "/main.php", "<?php\nhelper(1);\n");
    p.AddFile(dir + "/lib.php", true, false);
    p.AddFile(dir + "/main.php", true, false);
    for (auto it = more.begin(); it != more.end(); ++it) {
        WriteAll(dir + "/" + it.key(), it.value());
        p.AddFile(dir + "/" + it.key(), true, false);
    }
    p.SaveProject(false);
    f.form->doOpenProject(p.databaseFileName);
    return dir;
}

} // namespace

class TestLiveDiagnostics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!PhpHere())
            QSKIP("php is not installed");
    }

    void typedErrorIsMarkedAndGoesWhenFixed()
    {
        TMainFormFixture f;
        f.form->config()->qmtBinary = Qmt;
        QCOMPARE(f.form->liveChecks()->Delay(), TEditorOptions::DefaultLiveCheckDelay);
        f.Start();
        const QString file = f.root.File("a.php");
        WriteAll(file, "<?php\n$a = 1;\necho $a;\n");
        const IEditorPtr editor = f.form->context().OpenOrActivateFile(file);
        QVERIFY(editor);
        auto *control = qobject_cast<TSynEditor *>(editor->GetEditControl());
        QVERIFY(control);
        TProblemsPane *pane = f.form->problems();
        QCOMPARE(pane->List()->accessibleName(), QStringLiteral("Problems"));
        QTabWidget *pages = OutputPage(*f.form);
        QVERIFY(pages->indexOf(pane->List()) >= 0);
        // The clean file was checked when its page came up: the checker answered nothing.
        QTRY_VERIFY_WITH_TIMEOUT(TDiagnosticMarks::Find(control), AnswerWait);
        QVERIFY(pane->Rows().isEmpty());

        // Typed: "$a = 1 +;"
        control->setCursorPosition(1, 6);
        control->setFocus();
        QTest::keyClicks(control, " +");
        QTRY_VERIFY_WITH_TIMEOUT(!pane->Rows().isEmpty(), AnswerWait);
        const TLiveProblem p = pane->Rows().first();
        QCOMPARE(p.file, file);
        QCOMPARE(p.line, 2);
        QCOMPARE(p.column, 9);
        QVERIFY2(p.message.contains("unexpected token \";\""), qPrintable(p.message));
        QCOMPARE(pane->List()->topLevelItemCount(), 1);
        QCOMPARE(pane->List()->topLevelItem(0)->text(3), QStringLiteral("Error"));
        QCOMPARE(pages->tabText(pages->indexOf(pane->List())),
                 QStringLiteral("Problems (1 error, 0 warnings)"));
        TDiagnosticMarks *marks = TDiagnosticMarks::Find(control);
        const long semicolon = control->PositionOf(9, 2);
        QVERIFY(marks->HasIndicatorAt(semicolon, TDiagnosticMarks::ErrorIndicator));
        QVERIFY(!marks->HasIndicatorAt(semicolon - 1, TDiagnosticMarks::ErrorIndicator));
        QVERIFY(control->markersAtLine(1) & (1 << TDiagnosticMarks::ErrorMarker));
        // The caret is on the line: the status bar explains it; off the line it is cleared.
        QCOMPARE(f.form->statusPanels[4]->text(), p.message);
        // (Scintilla tells of caret moves when it next updates the view.)
        control->setCursorPosition(2, 0);
        QTRY_COMPARE(f.form->statusPanels[4]->text(), QString());
        control->setCursorPosition(1, 0);
        QTRY_COMPARE(f.form->statusPanels[4]->text(), p.message);

        // A line inserted above: the marks move with the text at once.
        control->insertAt(QStringLiteral("// a note\n"), 0, 0);
        QCOMPARE(f.form->liveChecks()->Problems().value(0).line, 3);
        QVERIFY(control->markersAtLine(2) & (1 << TDiagnosticMarks::ErrorMarker));
        QVERIFY(marks->HasIndicatorAt(control->PositionOf(9, 3),
                                      TDiagnosticMarks::ErrorIndicator));
        QTRY_COMPARE_WITH_TIMEOUT(pane->Rows().value(0).line, 3, AnswerWait);

        // Fixed: everything goes.
        control->setCursorPosition(2, 8);
        QTest::keyClick(control, Qt::Key_Backspace);
        QTest::keyClick(control, Qt::Key_Backspace);
        QCOMPARE(control->text(2), QStringLiteral("$a = 1;\n"));
        QTRY_VERIFY_WITH_TIMEOUT(pane->Rows().isEmpty(), AnswerWait);
        QVERIFY(!marks->HasIndicatorAt(control->PositionOf(7, 3),
                                       TDiagnosticMarks::ErrorIndicator));
        QCOMPARE(control->markersAtLine(2) & (1 << TDiagnosticMarks::ErrorMarker), 0);
        QCOMPARE(pages->tabText(pages->indexOf(pane->List())), QStringLiteral("Problems"));
        QTRY_COMPARE(f.form->statusPanels[4]->text(), QString());
        QCOMPARE(f.form->liveChecks()->Checker().Restarts(), 0);
    }

    // Warnings of the tags: a quieter indicator, a Warning row, gone when the code is mended;
    // an error and a warning stand side by side.
    void tagWarningIsMarkedQuietlyAndGoesWhenFixed()
    {
        if (!QFileInfo::exists(QStringLiteral(QV_BIN_DIR "/tags/php.tag")))
            QSKIP("no extension tags were generated (no PHP at build time)");
        TMainFormFixture f;
        const QString dir = OpenTaggedProject(f);
        QVERIFY(f.form->context().ProjectOpen());
        const IEditorPtr editor = f.form->context().OpenOrActivateFile(dir + "/main.php");
        QVERIFY(editor);
        auto *control = qobject_cast<TSynEditor *>(editor->GetEditControl());
        TProblemsPane *pane = f.form->problems();
        QTRY_VERIFY_WITH_TIMEOUT(TDiagnosticMarks::Find(control), AnswerWait);
        QVERIFY(pane->Rows().isEmpty());

        // Typed on line 3: a call of a function nothing declares, and one with a missing
        // argument.
        control->setCursorPosition(2, 0);
        control->setFocus();
        QTest::keyClicks(control, "nope(); helper(); strlen('x');");
        QTRY_COMPARE_WITH_TIMEOUT(pane->Rows().size(), 2, AnswerWait);
        TLiveProblem p = pane->Rows().first();
        QCOMPARE(p.file, dir + "/main.php");
        QCOMPARE(p.line, 3);
        QCOMPARE(p.column, 1);
        QCOMPARE(p.message, QStringLiteral("Call to undefined function nope()"));
        QCOMPARE(p.severity, TLiveProblem::Warning);
        QCOMPARE(pane->Rows().at(1).column, 9);
        QCOMPARE(pane->Rows().at(1).message,
                 QStringLiteral("helper() expects exactly 1 argument, 0 given"));
        QCOMPARE(pane->List()->topLevelItem(0)->text(3), QStringLiteral("Warning"));
        QCOMPARE(pane->TabText(), QStringLiteral("Problems (0 errors, 2 warnings)"));
        TDiagnosticMarks *marks = TDiagnosticMarks::Find(control);
        const long at = control->PositionOf(1, 3);
        QVERIFY(marks->HasIndicatorAt(at, TDiagnosticMarks::WarningIndicator));
        QVERIFY(marks->HasIndicatorAt(at + 3, TDiagnosticMarks::WarningIndicator));
        QVERIFY(!marks->HasIndicatorAt(at + 4, TDiagnosticMarks::WarningIndicator));
        QVERIFY(!marks->HasIndicatorAt(at, TDiagnosticMarks::ErrorIndicator));
        QVERIFY(control->markersAtLine(2) & (1 << TDiagnosticMarks::WarningMarker));
        QCOMPARE(control->markersAtLine(2) & (1 << TDiagnosticMarks::ErrorMarker), 0);

        // An error on another line joins them, errors counted apart.
        control->setCursorPosition(1, 9);
        QTest::keyClicks(control, " +");
        QTRY_COMPARE_WITH_TIMEOUT(pane->Rows().size(), 3, AnswerWait);
        QCOMPARE(pane->TabText(), QStringLiteral("Problems (1 error, 2 warnings)"));
        control->setCursorPosition(1, 11);
        QTest::keyClick(control, Qt::Key_Backspace);
        QTest::keyClick(control, Qt::Key_Backspace);

        // Mended: the function declared, the argument given.
        control->setCursorPosition(2, 15);
        QTest::keyClicks(control, "1");
        control->append(QStringLiteral("\nfunction nope() {}\n"));
        QTRY_VERIFY_WITH_TIMEOUT(pane->Rows().isEmpty(), AnswerWait);
        QVERIFY(!marks->HasIndicatorAt(at, TDiagnosticMarks::WarningIndicator));
        QCOMPARE(control->markersAtLine(2) & (1 << TDiagnosticMarks::WarningMarker), 0);
        QCOMPARE(pane->TabText(), QStringLiteral("Problems"));
    }

    // Opening a project checks its files from disk in the background: the rows come, the
    // tree marks the file with an error, the progress bar goes when the run is over; a file
    // mended and checked again loses its row and its mark.
    void projectIsCheckedInTheBackground()
    {
        if (!QFileInfo::exists(QStringLiteral(QV_BIN_DIR "/tags/php.tag")))
            QSKIP("no extension tags were generated (no PHP at build time)");
        TMainFormFixture f;
        TLiveChecks *live = f.form->liveChecks();
        QSignalSpy progress(live, &TLiveChecks::ProjectCheckProgress);
        const QString dir = OpenTaggedProject(
            f, {{"bad.php", "<?php\n\nfunction f($x, $x) {}\n"},
                {"warn.php", "<?php\nhelper(1, 2);\n"},
                {"notes.txt", "not PHP: nope();\n"}});
        QVERIFY(live->ProgressBar());
        QCOMPARE(live->ProgressBar()->accessibleName(), QStringLiteral("Project check"));
        TProblemsPane *pane = f.form->problems();
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0) == 4
                                     && progress.last().at(1) == 4,
                                 AnswerWait);
        QVERIFY(!live->ProjectCheckRunning());
        QVERIFY(live->ProgressBar()->isHidden());
        const QList<TLiveProblem> rows = pane->Rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).file, dir + "/bad.php");
        QCOMPARE(rows.at(0).line, 3);
        QCOMPARE(rows.at(0).column, 16); // on the repeated "$x"
        QCOMPARE(rows.at(0).severity, TLiveProblem::Error);
        QCOMPARE(rows.at(1).file, dir + "/warn.php");
        QCOMPARE(rows.at(1).message,
                 QStringLiteral("helper() expects exactly 1 argument, 2 given"));
        QCOMPARE(rows.at(1).severity, TLiveProblem::Warning);
        auto marked = [&] {
            QStringList names;
            for (QTreeWidgetItemIterator it(f.form->projectFileTree); *it; ++it)
                if (TProjectTree::HasErrorMark(*it))
                    names << (*it)->text(0);
            return names;
        };
        QCOMPARE(marked(), QStringList{"bad.php"});

        // Mended on disk and checked again, as after a save.
        WriteAll(dir + "/bad.php", "<?php\n\nfunction f($x, $y) {}\n");
        live->CheckFiles({dir + "/bad.php"});
        QTRY_COMPARE_WITH_TIMEOUT(pane->Rows().size(), 1, AnswerWait);
        QCOMPARE(pane->Rows().first().file, dir + "/warn.php");
        QCOMPARE(marked(), QStringList());
        // Closing the project takes its findings away.
        f.form->closeProject();
        QVERIFY(pane->Rows().isEmpty());
    }

    // Many files at once: every one is answered and counted once, even one asked for again
    // while its first answer is still to come; only the broken ones give rows.
    void manyProjectFilesAreCheckedSideBySide()
    {
        if (!QFileInfo::exists(QStringLiteral(QV_BIN_DIR "/tags/php.tag")))
            QSKIP("no extension tags were generated (no PHP at build time)");
        TMainFormFixture f;
        TLiveChecks *live = f.form->liveChecks();
        QSignalSpy progress(live, &TLiveChecks::ProjectCheckProgress);
        // Until the last file is in, the run says it is running, also between answers.
        const auto saidOver = std::make_shared<int>(0);
        connect(live, &TLiveChecks::ProjectCheckProgress, live,
                [live, saidOver](int done, int total) {
                    *saidOver += done < total && !live->ProjectCheckRunning();
                });
        QMap<QString, QByteArray> files;
        for (int i = 0; i < 120; ++i)
            files.insert(QStringLiteral("m%1.php").arg(i, 3, 10, QLatin1Char('0')),
                         "<?php\nfunction f" + QByteArray::number(i) + "($a) { return $a; }\n");
        files.insert("m077.php", "<?php\nfunction g($a, $a) {}\n");
        files.insert("m101.php", "<?php\n\n$x = ;\n");
        const QString dir = OpenTaggedProject(f, files);
        // 120 files, lib.php and main.php.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(1) == 122, AnswerWait);
        live->CheckFiles({dir + "/m050.php", dir + "/m101.php"});
        QTRY_VERIFY_WITH_TIMEOUT(!live->ProjectCheckRunning(), AnswerWait);
        QCOMPARE(progress.last().at(0).toInt(), progress.last().at(1).toInt());
        QVERIFY(progress.last().at(1).toInt() >= 122);
        QVERIFY(progress.last().at(1).toInt() <= 124);
        const QList<TLiveProblem> rows = f.form->problems()->Rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).file, dir + "/m077.php");
        QCOMPARE(rows.at(0).line, 2);
        QCOMPARE(rows.at(1).file, dir + "/m101.php");
        QCOMPARE(rows.at(1).line, 3);
        QCOMPARE(rows.at(1).column, 6); // on the ";"
        QVERIFY(live->ProgressBar()->isHidden());
        QCOMPARE(*saidOver, 0);
    }

    // An answer of the project check on its way in (its file being read and its warnings
    // prepared off the GUI thread) is dropped when the file is asked for again, or when the
    // project closes, before it is taken in: what it said never shows, and the run's count
    // stays whole.
    void staleProjectAnswersAreDropped_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("file asked for again") << false;
        QTest::newRow("project closed and opened again") << true;
    }

    void staleProjectAnswersAreDropped()
    {
        if (!QFileInfo::exists(QStringLiteral(QV_BIN_DIR "/tags/php.tag")))
            QSKIP("no extension tags were generated (no PHP at build time)");
        QFETCH(bool, close);
        TMainFormFixture f;
        TLiveChecks *live = f.form->liveChecks();
        QSignalSpy progress(live, &TLiveChecks::ProjectCheckProgress);
        const QString dir = OpenTaggedProject(f, {{"warn.php", "<?php\nhelper(1, 2);\n"}});
        const QString bad = dir + "/warn.php";
        const QString database = dir + "/shop.qvdb";
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0) == 3
                                     && progress.last().at(1) == 3,
                                 AnswerWait);
        TProblemsPane *pane = f.form->problems();
        QTRY_COMPARE_WITH_TIMEOUT(pane->Rows().size(), 1, AnswerWait);

        WriteAll(bad, "<?php\n$x = ;\n");
        bool overtaken = false;
        bool reopen = false;
        connect(&live->ProjectChecker(), &TLiveChecker::Checked, live,
                [&](const QString &file, qint64, const QList<TLiveProblem> &problems) {
                    if (overtaken || file != bad || problems.isEmpty())
                        return;
                    overtaken = true;
                    // The error's answer is on its way in; the file is mended at once.
                    WriteAll(bad, "<?php\nhelper(1);\n");
                    if (close)
                        reopen = f.form->closeProject();
                    else
                        live->CheckFiles({bad});
                });
        int errorsShown = 0;
        connect(live, &TLiveChecks::ProblemsChanged, live, [&] {
            for (const TLiveProblem &p : live->Problems())
                errorsShown += overtaken && p.severity == TLiveProblem::Error;
        });
        live->CheckFiles({bad});
        QTRY_VERIFY_WITH_TIMEOUT(overtaken, AnswerWait);
        QCOMPARE(reopen, close);
        if (reopen)
            f.form->doOpenProject(database);
        QTRY_VERIFY_WITH_TIMEOUT(!live->ProjectCheckRunning() && !progress.isEmpty()
                                     && progress.last().at(0) == progress.last().at(1),
                                 AnswerWait);
        QCOMPARE(errorsShown, 0);
        QVERIFY(pane->Rows().isEmpty());
        QVERIFY(live->ProgressBar()->isHidden());
    }

    // A function renamed in one file and saved: the files that call it, open in an editor or
    // only in the project, get their warnings; renamed back and saved, the warnings go.
    void savedDeclarationChangeRechecksItsUsers_data()
    {
        QTest::addColumn<bool>("callerOpen");
        QTest::newRow("caller only in the project") << false;
        QTest::newRow("caller open in an editor") << true;
    }

    void savedDeclarationChangeRechecksItsUsers()
    {
        if (!QFileInfo::exists(QStringLiteral(QV_BIN_DIR "/tags/php.tag")))
            QSKIP("no extension tags were generated (no PHP at build time)");
        QFETCH(bool, callerOpen);
        TMainFormFixture f;
        TLiveChecks *live = f.form->liveChecks();
        QSignalSpy progress(live, &TLiveChecks::ProjectCheckProgress);
        const QString dir = OpenTaggedProject(f, {{"other.php", "<?php\nhelper(2);\n"}});
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0) == 3
                                     && progress.last().at(1) == 3,
                                 AnswerWait);
        TProblemsPane *pane = f.form->problems();
        if (callerOpen) {
            const IEditorPtr caller = f.form->context().OpenOrActivateFile(dir + "/main.php");
            QVERIFY(caller);
            QTRY_VERIFY_WITH_TIMEOUT(
                TDiagnosticMarks::Find(qobject_cast<TSynEditor *>(caller->GetEditControl())),
                AnswerWait);
        }
        QVERIFY(pane->Rows().isEmpty());
        const IEditorPtr lib = f.form->context().OpenOrActivateFile(dir + "/lib.php");
        QVERIFY(lib);
        auto *control = qobject_cast<TSynEditor *>(lib->GetEditControl());
        auto rename = [&](const QString &from, const QString &to) {
            control->setText(control->text().replace(from, to));
            QTest::qWait(10); // the editor takes note of the change when the control is done
            lib->Save();
        };
        rename("function helper(", "function helperRenamed(");
        auto warned = [&] {
            QStringList files;
            for (const TLiveProblem &p : pane->Rows())
                if (p.message == QStringLiteral("Call to undefined function helper()"))
                    files << QFileInfo(p.file).fileName();
            files.sort();
            return files;
        };
        QTRY_COMPARE_WITH_TIMEOUT(warned(), (QStringList{"main.php", "other.php"}), AnswerWait);
        rename("function helperRenamed(", "function helper(");
        QTRY_COMPARE_WITH_TIMEOUT(warned(), QStringList(), AnswerWait);
        QTRY_VERIFY_WITH_TIMEOUT(pane->Rows().isEmpty(), AnswerWait);
    }

    // The project's or the vendor store still loading on another thread when a check starts:
    // nothing waits for it on the GUI thread, and the warnings are those the stores give once
    // in (never a "not found" for what the late store declares). Vendor tags that arrive
    // after the check make its files and the open editors be checked again.
    void storesLoadingOrArrivingLate_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("project store loading as the check starts") << 0;
        QTest::newRow("vendor store loading as the check starts") << 1;
        QTest::newRow("vendor tags arriving after the check") << 2;
        QTest::newRow("vendor tags arriving while the file is open") << 3;
    }

    void storesLoadingOrArrivingLate()
    {
        if (!QFileInfo::exists(QStringLiteral(QV_BIN_DIR "/tags/php.tag")))
            QSKIP("no extension tags were generated (no PHP at build time)");
        QFETCH(int, when);
        TMainFormFixture f;
        TLiveChecks *live = f.form->liveChecks();
        QSignalSpy progress(live, &TLiveChecks::ProjectCheckProgress);
        const QString dir =
            OpenTaggedProject(f, {{"uses.php", "<?php\nvendor_fn(1, 2);\nhelper(1, 2);\n"}});
        const QString uses = dir + "/uses.php";
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0) == 3
                                     && progress.last().at(1) == 3,
                                 AnswerWait);
        // A Composer package's function, outside the project, and its tag file.
        const QString vendorFile = f.root.File("vendorlib/f.php");
        QDir().mkpath(f.root.File("vendorlib"));
        WriteAll(vendorFile, "<?php\nfunction vendor_fn($a) {}\n");
        const QString vendorTags = f.root.File("vendor.tags");
        WriteAll(vendorTags, ("vendor_fn\t" + vendorFile + "\t2;\"\tf\tparameters:($a)\n")
                                 .toUtf8());
        TTagManager &vendor = f.form->context().tagging->VendorStore();
        TTagManager *project = TAppTagging::ProjectStoreNoWait(f.form->context().project);
        TProblemsPane *pane = f.form->problems();
        auto shown = [&] {
            QStringList rows;
            for (const TLiveProblem &p : pane->Rows())
                rows << QStringLiteral("%1:%2:%3")
                            .arg(QFileInfo(p.file).fileName())
                            .arg(p.line)
                            .arg(p.message);
            return rows;
        };
        const QStringList expected{"uses.php:2:vendor_fn() expects exactly 1 argument, 2 given",
                                   "uses.php:3:helper() expects exactly 1 argument, 2 given"};
        QCOMPARE(shown().first(), QStringLiteral("uses.php:2:Call to undefined function "
                                                 "vendor_fn()"));
        if (when >= 2) {
            if (when == 3) {
                const IEditorPtr editor = f.form->context().OpenOrActivateFile(uses);
                QVERIFY(editor);
                auto *control = qobject_cast<TSynEditor *>(editor->GetEditControl());
                QTRY_VERIFY_WITH_TIMEOUT(TDiagnosticMarks::Find(control)
                                             && TDiagnosticMarks::Find(control)->Problems().size()
                                                    == 2,
                                         AnswerWait);
            }
            vendor.LoadTagFile(vendorTags, QString());
            QTRY_COMPARE_WITH_TIMEOUT(shown(), expected, AnswerWait);
            return;
        }
        int notFound = 0;
        connect(live, &TLiveChecks::ProblemsChanged, live, [&] {
            for (const TLiveProblem &p : live->Problems())
                notFound += p.message.contains(QStringLiteral("undefined function vendor_fn"));
        });
        TTagManager *loading = project;
        if (when == 0) {
            vendor.LoadTagFile(vendorTags, QString());
            project->Clear();
            project->LoadTagFileInBackground(f.form->context().project->TagsFileName(), dir, {});
        } else {
            vendor.LoadTagFileInBackground(vendorTags, QString(), {});
            loading = &vendor;
        }
        live->CheckProject();
        QVERIFY(loading->Loading());
        QVERIFY(live->WarningStores(uses).isEmpty());
        QCOMPARE(live->WarningStoresState(uses), TLiveChecks::TStoresState::Loading);
        QVERIFY(loading->Loading()); // asked, not waited for
        QTRY_VERIFY_WITH_TIMEOUT(!live->ProjectCheckRunning(), AnswerWait);
        QVERIFY(!loading->Loading());
        QCOMPARE(shown(), expected);
        QCOMPARE(notFound, 0);
    }

    // While a tag store loads, the project check's answers wait; what waits is each file's
    // name and findings, not its text read and prepared: a few files are read ahead only.
    void projectCheckReadsAheadOnlyAFew()
    {
        if (!QFileInfo::exists(QStringLiteral(QV_BIN_DIR "/tags/php.tag")))
            QSKIP("no extension tags were generated (no PHP at build time)");
        TMainFormFixture f;
        TLiveChecks *live = f.form->liveChecks();
        QSignalSpy progress(live, &TLiveChecks::ProjectCheckProgress);
        QMap<QString, QByteArray> files;
        for (int i = 0; i < 200; ++i)
            files.insert(QStringLiteral("f%1.php").arg(i),
                         QStringLiteral("<?php\nfunction f%1() { return helper(1, 2); }\n")
                             .arg(i)
                             .toUtf8());
        const QString dir = OpenTaggedProject(f, files);
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0) == 202
                                     && progress.last().at(1) == 202,
                                 AnswerWait);
        const int found = int(live->Problems().size());
        QCOMPARE(found, 200); // each file calls helper() with one argument too many
        // The store's tag file comes through a pipe: it loads until the test writes it.
        TTagManager *project = TAppTagging::ProjectStoreNoWait(f.form->context().project);
        const QString tagFile = f.form->context().project->TagsFileName();
        const QString fifo = f.root.File("slow.tags");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        project->Clear();
        project->LoadTagFileInBackground(fifo, dir, {});
        live->CheckProject();
        bool held = true;
        QTRY_VERIFY_WITH_TIMEOUT(live->ProjectFilesWaiting() == 202 || !project->Loading(),
                                 AnswerWait);
        held = project->Loading();
        const qsizetype texts = live->ProjectTextsHeld();
        QFile pipe(fifo);
        QFile tags(tagFile);
        QVERIFY(tags.open(QIODevice::ReadOnly));
        QVERIFY(pipe.open(QIODevice::WriteOnly));
        pipe.write(tags.readAll());
        pipe.close();
        QVERIFY(held);
        QVERIFY2(texts <= 32, qPrintable(QString::number(texts)));
        QTRY_VERIFY_WITH_TIMEOUT(!live->ProjectCheckRunning() && live->ProjectFilesWaiting() == 0,
                                 AnswerWait);
        QCOMPARE(int(live->Problems().size()), found);
    }

    // Build errors are rows of the same list; a double-click opens the file at the place.
    // An editor closed while its check is due: the check that was waiting never runs.
    void editorClosedWhileItsCheckIsDue()
    {
        TMainFormFixture f;
        f.form->config()->qmtBinary = Qmt;
        f.form->config()->editorOptions.LiveCheckDelay = 10;
        f.Start();
        for (int round = 0; round < 20; ++round) {
            const QString file = f.root.File(QString("c%1.php").arg(round));
            WriteAll(file, "<?php\n$a = 1;\n");
            const IEditorPtr editor = f.form->context().OpenOrActivateFile(file);
            QVERIFY(editor);
            auto *control = qobject_cast<TSynEditor *>(editor->GetEditControl());
            QVERIFY(control);
            control->setCursorPosition(1, 6);
            QTest::keyClicks(control, " +");
            QThread::msleep(30); // the timer is due when the editor goes
            editor->Close();
            QTest::qWait(30);
        }
        QVERIFY(f.form->problems()->Rows().isEmpty());
    }

    void buildErrorsJoinTheListAndJump()
    {
        TMainFormFixture f;
        f.form->config()->qmtBinary = Qmt;
        f.Start();
        const QString file = f.root.File("b.php");
        WriteAll(file, "<?php\n\nfunction f($x, $x) {}\n");
        TProblemsPane *pane = f.form->problems();
        pane->SetBuildLines({QStringLiteral("qmt: building"),
                             file + ":3: Redefinition of parameter $x -- near line 3",
                             file + ":3: Redefinition of parameter $x -- near line 3"});
        QCOMPARE(pane->Rows().size(), 1);
        QCOMPARE(pane->Rows().first().line, 3);
        QCOMPARE(pane->List()->topLevelItem(0)->text(2), QString()); // the build names no column
        QCOMPARE(pane->TabText(), QStringLiteral("Problems (1 error, 0 warnings)"));

        // The jump is recorded: Navigate Back returns to where the caret was.
        const QString before = f.root.File("a.php");
        WriteAll(before, "<?php\n$a = 1;\necho $a;\n");
        const IEditorPtr first = f.form->context().OpenFileAtLine(before, 3);
        QVERIFY(first);
        pane->Open(0);
        const IEditorPtr editor = AppSlots::ActiveEditor;
        QVERIFY(editor);
        QCOMPARE(editor->GetFilePath(), file);
        QCOMPARE(editor->GetCaretPos().y(), 3);
        f.form->navigation()->navigateBackExecute();
        QVERIFY(AppSlots::ActiveEditor);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), before);
        QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 3);
        f.form->navigation()->navigateForwardExecute();
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), file);
        // The opened editor's own check places the error on the second "$x".
        auto *control = qobject_cast<TSynEditor *>(editor->GetEditControl());
        QTRY_VERIFY_WITH_TIMEOUT(pane->Rows().value(0).column == 16, AnswerWait);
        QCOMPARE(pane->Rows().size(), 1);
        pane->Open(0);
        int line = -1, index = -1;
        control->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        QCOMPARE(index, 15);
    }
};

QTEST_MAIN(TestLiveDiagnostics)
#include "tst_livediagnostics.moc"
