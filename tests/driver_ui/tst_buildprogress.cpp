// The progress window's contract: caption, range, stepping, and the reset on show and hide.
#include "driver/ui/buildprogress.h"

#include <QProgressBar>
#include <QtTest>

class TestBuildProgress : public QObject {
    Q_OBJECT
private slots:
    // Checks a freshly built dialog: caption, a 0 to 100 range, fixed size, non-modal, kept on top
    // of other windows and without a close button.
    void defaults()
    {
        TfrmBuildProgress dlg;
        QCOMPARE(dlg.windowTitle(), QString("Working..."));
        QCOMPARE(dlg.ProgressBar()->minimum(), 0);
        QCOMPARE(dlg.ProgressBar()->maximum(), 100);
        QCOMPARE(dlg.size(), QSize(377, 107));
        QVERIFY(!dlg.isModal());
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    }

    // Drives the dialog only through IProgressDialog, so the interface, not the widget, must carry
    // the clamping and the resets.
    void stepsAndResets()
    {
        TfrmBuildProgress dlg;
        IProgressDialog &p = dlg;
        p.SetCaption("Cleaning project...");
        p.SetRange(0, 3);
        p.Show();
        QVERIFY(p.IsVisible());
        QCOMPARE(dlg.windowTitle(), QString("Cleaning project..."));
        // Five steps against a maximum of 3 go 1, 2, 3, 3, 3.
        for (int i = 0; i < 5; ++i)
            p.StepIt();
        QCOMPARE(p.Position(), 3); // never beyond the maximum
        p.Hide();
        QVERIFY(!p.IsVisible());
        QCOMPARE(p.Position(), 0);
        // Stepping while hidden and then showing still leaves 0, so Show resets the position as
        // Hide does.
        p.StepIt();
        p.Show();
        QCOMPARE(p.Position(), 0);
    }

    // Passing nullptr must clear the process-wide pointer, so nothing refers to dlg once it is
    // destroyed at the end of the scope.
    void installsAsTheProcessWideDialog()
    {
        TfrmBuildProgress dlg;
        SetProgressDialog(&dlg);
        QCOMPARE(ProgressDialog(), static_cast<IProgressDialog *>(&dlg));
        SetProgressDialog(nullptr);
        QVERIFY(ProgressDialog() == nullptr);
    }
};

QTEST_MAIN(TestBuildProgress)
#include "tst_buildprogress.moc"
