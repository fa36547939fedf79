// Live diagnostics in the running IDE with the real qmt checker: an error typed into a PHP
// editor gets its squiggle, gutter mark, Problems row and status text; the marks follow
// edits and go when the error is fixed; build errors join the same list.
#include "app/livechecks.h"
#include "app/problemspane.h"
#include "editor/diagnosticmarks.h"
#include "editor/syneditor.h"
#include "mainformfixture.h"

#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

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

    // Build errors are rows of the same list; a double-click opens the file at the place.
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

        pane->Open(0);
        const IEditorPtr editor = AppSlots::ActiveEditor;
        QVERIFY(editor);
        QCOMPARE(editor->GetFilePath(), file);
        QCOMPARE(editor->GetCaretPos().y(), 3);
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
