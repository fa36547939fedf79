// The Options dialog offscreen on real settings files: OK writes qmtFE.ini and the compiler
// configuration keeping what it did not change, Cancel writes nothing, the version check runs
// the qmt stand-in through the driver, and switching configuration files reloads the controls.
#include "settings/ui/frontendoptionsform.h"

#include "common/inifile.h"
#include "driver/fesystem.h"
#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace
{

// Builds a temporary settings root and a form over it. qmtFE.ini holds only a section the form
// does not know. qmt.conf holds a comment, a cache-dir entry the form never shows, one ini block
// and two extensions, so tests can check what survives a save.
struct TFixture {
    TTestRoot root;
    TScriptedDialogs dialogs;
    // Declared before form, so it is destroyed after the form that holds its address.
    TFEConfig config;
    std::unique_ptr<TFrontEndOptionsForm> form;
    TFixture()
    {
        WriteAll(root.File("qmtFE.ini"), "[Custom]\nkeep=me\n");
        WriteAll(root.File("qmt.conf"),
                 "; my own notes\n(home \"/opt/qmt\")\n(cache-dir \"/var/cache/qmt\")\n"
                 "(ini\n    (memory_limit \"8M\")\n)\n(debug-level 0)\n"
                 "(default-compile-ext php inc)\n");
        // Set before LoadSettings and again after it, so ReadCompilerConfig reads the fixture's
        // file whatever LoadSettings put in the field.
        config.qmtConfigFile = root.File("qmt.conf");
        config.LoadSettings();
        config.qmtConfigFile = root.File("qmt.conf");
        config.ReadCompilerConfig();
        // Saving before the form exists makes the files on disk the baseline that the Cancel and
        // failed-OK tests compare against byte for byte.
        config.SaveSettings();
        form = std::make_unique<TFrontEndOptionsForm>(&config);
    }
    // Keeps only entries logged as "message". Questions answered through QueueAnswer are logged
    // this way too, as switchingConfigurationFiles shows.
    QStringList Messages() const
    {
        QStringList out;
        for (const TScriptedDialogs::Shown &s : dialogs.Log()) {
            if (s.what == "message")
                out << s.text;
        }
        return out;
    }
    static QStringList Items(const QListWidget *l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    // Edits on every page.
    void EditEverything()
    {
        // Each QueueInput is taken by the next button that asks for text, so the queue order must
        // match the clicks below.
        TFrontEndOptionsForm &w = *form;
        w.show();
        w.edProjectDir->setText(root.File("projects"));
        w.cbBackups->setChecked(false);
        w.seDebugLevel->setValue(2);
        // Entered with a leading dot, yet okWritesBothFilesKeepingTheRest expects the list to show
        // "inc2".
        dialogs.QueueInput(".inc2");
        w.bAddPHP->click();
        // Selected by text, since "glade" is not at a fixed row.
        w.lbXMLExt->setCurrentRow(Items(w.lbXMLExt).indexOf("glade"));
        w.bRemoveXML->click();
        w.edHome->setText(root.File("home"));
        dialogs.QueueInput(root.File("include"));
        w.bAddInclude->click();
        // The empty pdo.heap in the added library folder is what lets Refresh list "pdo" as
        // available.
        QDir().mkpath(root.File("libs"));
        WriteAll(root.File("libs/pdo.heap"), "");
        dialogs.QueueInput(root.File("libs"));
        w.bAddLibrary->click();
        w.bRefreshLibs->click();
        w.lbAvailLibs->item(0)->setSelected(true);
        w.bAddLib->click();
        // Row 0 already holds memory_limit from qmt.conf, so the new row is row 1.
        w.bNewOption->click();
        w.gridIni->setItem(1, 0, new QTableWidgetItem("display_errors"));
        w.gridIni->setItem(1, 1, new QTableWidgetItem("#t"));
        w.bNewOption->click(); // a row without a key is dropped
        w.gridIni->setItem(2, 1, new QTableWidgetItem("lost"));
    }
};

} // namespace

class TestOptionsForm : public QObject
{
    Q_OBJECT
private slots:
    void okWritesBothFilesKeepingTheRest();
    void cancelWritesNothing();
    void testSettings_data();
    void testSettings();
    void switchingConfigurationFiles_data();
    void switchingConfigurationFiles();
    void showingWithoutOkLeavesTheStoreAlone_data();
    void showingWithoutOkLeavesTheStoreAlone();
    void failedOkLeavesTheStoreAsItWas();
    void associateGoesThroughTheSlot_data();
    void associateGoesThroughTheSlot();
};

void TestOptionsForm::okWritesBothFilesKeepingTheRest()
{
    TFixture f;
    TFrontEndOptionsForm &w = *f.form;
    // The controls start from the store: the two extensions from default-compile-ext and one ini
    // row.
    QCOMPARE(TFixture::Items(w.lbPHPExt), (QStringList{"php", "inc"}));
    QCOMPARE(w.gridIni->rowCount(), 1);
    f.EditEverything();
    QCOMPARE(TFixture::Items(w.lbPHPExt), (QStringList{"php", "inc", "inc2"}));
    QCOMPARE(TFixture::Items(w.lbDefaultLibs), QStringList{"pdo"});
    w.bOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // OK shows exactly one message, MsgEditorsNotAffected.
    QCOMPARE(f.Messages(), QStringList{TFrontEndOptionsForm::MsgEditorsNotAffected});
    QVERIFY(!w.extensionsChanged);
    QVERIFY(!f.config.optionsAccepted); // cleared again as the dialog hid

    // qmtFE.ini must carry the edits and still hold the Custom section the form never touched.
    const TIniFile fe(f.root.File("qmtFE.ini"));
    QCOMPARE(fe.ReadString("baseConfig", "defaultProjectDir", ""), f.root.File("projects"));
    QCOMPARE(fe.ReadString("Options", "backupsEnabled", ""), QString("0"));
    QCOMPARE(fe.ReadSection("xmlExtensions"), QStringList{"xml"});
    QCOMPARE(fe.ReadString("Custom", "keep", ""), QString("me"));

    // qmt.conf is rewritten with CRLF line ends. The comment and cache-dir survive, and the new
    // ini key follows the old one inside the only ini block. The keyless row's value is not
    // written.
    const QString conf = QString::fromUtf8(ReadAll(f.root.File("qmt.conf")));
    QVERIFY2(conf.contains("; my own notes\r\n"), qPrintable(conf));
    QVERIFY(conf.contains("(cache-dir \"/var/cache/qmt\")"));
    QVERIFY(conf.contains("(debug-level 2)"));
    QVERIFY(conf.contains("(default-compile-ext php inc inc2)"));
    QVERIFY(conf.contains("(default-commandline-lib pdo)"));
    QVERIFY(conf.contains("    (memory_limit \"8M\")\r\n    (display_errors #t)\r\n)"));
    QVERIFY(!conf.contains("lost"));
    QCOMPARE(conf.count("(ini"), 1);

    // A fresh config read from disk must see every edit, both those kept in qmtFE.ini and those in
    // qmt.conf.
    TFEConfig again;
    again.LoadSettings();
    QCOMPARE(again.phpExtensions, (QStringList{"php", "inc", "inc2"}));
    QCOMPARE(again.xmlExtensions, QStringList{"xml"});
    QCOMPARE(again.home, f.root.File("home"));
    QCOMPARE(again.includePaths, QStringList{f.root.File("include")});
    QCOMPARE(again.defaultLibs, QStringList{"pdo"});
    QCOMPARE(again.debugLevel, 2);
    QCOMPARE(again.iniSettings.Value("display_errors"), QString("#t"));
}

// The snapshots are taken after the fixture has saved, so any write caused by Cancel would change
// them.
void TestOptionsForm::cancelWritesNothing()
{
    TFixture f;
    const QByteArray fe = ReadAll(f.root.File("qmtFE.ini"));
    const QByteArray conf = ReadAll(f.root.File("qmt.conf"));
    f.EditEverything();
    f.form->bCancel->click();
    QCOMPARE(f.form->result(), int(QDialog::Rejected));
    // Both files must be byte-identical, and the store keeps its debug level and extensions.
    QCOMPARE(ReadAll(f.root.File("qmtFE.ini")), fe);
    QCOMPARE(ReadAll(f.root.File("qmt.conf")), conf);
    QCOMPARE(f.config.debugLevel, 0);
    QCOMPARE(f.config.xmlExtensions, (QStringList{"xml", "glade"}));
    // The next showing starts from the store again.
    QCOMPARE(f.form->seDebugLevel->value(), 0);
    QCOMPARE(TFixture::Items(f.form->lbXMLExt), (QStringList{"xml", "glade"}));
    QCOMPARE(f.form->lbInclude->count(), 0);
    QCOMPARE(f.form->gridIni->rowCount(), 1);
}

// said is true only when the binary answers the version query. In testSettings, "@silent" is
// replaced by a script that exits at once with no output.
void TestOptionsForm::testSettings_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<bool>("said");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("missing") << "/nonexistent/qmt" << false;
    QTest::newRow("silent program") << "@silent" << false;
    QTest::newRow("qmt stand-in") << QV_BIN_DIR "/qmt" << true;
}

void TestOptionsForm::testSettings()
{
    QFETCH(QString, compiler);
    QFETCH(bool, said);
    TFixture f;
    TFESystem driver(nullptr, &f.config);
    // Routes the form's version query through the driver's GetCompilerVersion.
    f.form->VersionQuery = [&](const QString &exe) { return driver.GetCompilerVersion(exe); };
    if (compiler == "@silent") {
        compiler = f.root.File("silent");
        WriteAll(compiler, "#!/bin/sh\nexit 0\n");
        // The script must be executable, or it would fail the way a missing program does.
        QFile::setPermissions(compiler, QFile::permissions(compiler) | QFile::ExeOwner);
    }
    f.form->show();
    f.form->edCompiler->setText(compiler);
    f.form->bTestSettings->click();
    const QStringList shown = f.Messages();
    // Exactly one message appears, whichever way the check ends.
    QCOMPARE(shown.size(), 1);
    if (said) {
        QVERIFY2(shown.first().startsWith("Quorvant Compiler binary said:\r\nqmt "),
                 qPrintable(shown.first()));
    } else {
        // On failure the message is MsgBadCompiler, and focus goes back to the compiler field.
        QCOMPARE(shown.first(), QString(TFrontEndOptionsForm::MsgBadCompiler));
        QCOMPARE(f.form->focusWidget(), static_cast<QWidget *>(f.form->edCompiler));
    }
}

void TestOptionsForm::switchingConfigurationFiles_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(mrYes);
    QTest::newRow("no") << int(mrNo);
}

// ConfigFileExit handles leaving the configuration-file field. It is called directly here, and the
// queued answer replies to its question.
void TestOptionsForm::switchingConfigurationFiles()
{
    QFETCH(int, answer);
    TFixture f;
    WriteAll(f.root.File("other.conf"), "(debug-level 1)\n(home \"/elsewhere\")\n");
    TFrontEndOptionsForm &w = *f.form;
    w.show();
    // Flips one edit to see whether reloading keeps it.
    w.cbSplash->setChecked(!f.config.splashEnabled);
    w.edConfigFile->setText(f.root.File("other.conf"));
    f.dialogs.QueueAnswer(TMsgResult(answer));
    w.ConfigFileExit();
    QCOMPARE(f.Messages(), QStringList{TFrontEndOptionsForm::MsgNewConfigFile});
    if (answer == mrYes) {
        // The controls show the other file; the store takes it only with OK.
        QCOMPARE(f.config.qmtConfigFile, f.root.File("qmt.conf"));
        QCOMPARE(f.config.debugLevel, 0);
        QCOMPARE(w.seDebugLevel->value(), 1);
        QCOMPARE(w.edHome->text(), QString("/elsewhere"));
        QCOMPARE(w.cbSplash->isChecked(), f.config.splashEnabled); // the edit is lost
        // Leaving the field again asks nothing more.
        w.ConfigFileExit();
        QCOMPARE(f.Messages().size(), 1);
        // OK asks nothing more. It then stores other.conf as the configuration file, both in the
        // store and in qmtFE.ini.
        w.bOK->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(f.Messages().size(), 1);
        QCOMPARE(f.config.qmtConfigFile, f.root.File("other.conf"));
        QCOMPARE(f.config.debugLevel, 1);
        QCOMPARE(f.config.home, QString("/elsewhere"));
        QCOMPARE(TIniFile(f.root.File("qmtFE.ini")).ReadString("baseConfig", "qmtConfigFile", ""),
                 f.root.File("other.conf"));
    } else {
        // Answering No puts the old path back and keeps the controls, edit included.
        QCOMPARE(w.edConfigFile->text(), f.root.File("qmt.conf"));
        QCOMPARE(w.seDebugLevel->value(), 0);
        QCOMPARE(w.cbSplash->isChecked(), !f.config.splashEnabled);
    }
}

// Naming another configuration file and then leaving with Cancel or Escape: the store and
// both files stay as they were, and leaving by Cancel or Escape asks nothing.
void TestOptionsForm::showingWithoutOkLeavesTheStoreAlone_data()
{
    // asked is true only in the row that leaves the field by moving focus elsewhere.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("asked");
    QTest::newRow("Cancel clicked from the field") << "cancel" << false;
    QTest::newRow("Escape in the field") << "escape" << false;
    QTest::newRow("window closed from the field") << "close" << false;
    QTest::newRow("field left with Yes, then Cancel") << "leave" << true;
}

void TestOptionsForm::showingWithoutOkLeavesTheStoreAlone()
{
    QFETCH(QString, how);
    QFETCH(bool, asked);
    TFixture f;
    WriteAll(f.root.File("other.conf"), "(debug-level 2)\n(home \"/elsewhere\")\n");
    const QByteArray fe = ReadAll(f.root.File("qmtFE.ini"));
    const QByteArray conf = ReadAll(f.root.File("qmt.conf"));
    const QByteArray other = ReadAll(f.root.File("other.conf"));
    TFrontEndOptionsForm &w = *f.form;
    w.show();
    w.activateWindow();
    // The window must be active before focus and key events reach the field.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.edConfigFile->setFocus();
    QVERIFY(w.edConfigFile->hasFocus());
    w.edConfigFile->setText(f.root.File("other.conf"));
    f.dialogs.QueueAnswer(mrYes); // a question, if one came, would be answered Yes
    if (how == "cancel") {
        // Uses a real mouse click instead of click(), so the press goes through the event system
        // as a user's would.
        QTest::mouseClick(w.bCancel, Qt::LeftButton);
    } else if (how == "escape") {
        QTest::keyClick(w.edConfigFile, Qt::Key_Escape);
    } else if (how == "close") {
        w.close();
    } else {
        // Moving focus out of the field asks the question. The queue answers Yes, and the controls
        // then show other.conf's values.
        w.seDebugLevel->setFocus();
        QCOMPARE(w.seDebugLevel->value(), 2);
        QCOMPARE(w.edHome->text(), QString("/elsewhere"));
        w.bCancel->click();
    }
    // Every way of leaving ends with the dialog hidden and rejected.
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(f.Messages(),
             asked ? QStringList{TFrontEndOptionsForm::MsgNewConfigFile} : QStringList{});
    // The store is unchanged and all three files are byte-identical.
    QCOMPARE(f.config.qmtConfigFile, f.root.File("qmt.conf"));
    QCOMPARE(f.config.debugLevel, 0);
    QCOMPARE(f.config.home, QString("/opt/qmt"));
    QCOMPARE(ReadAll(f.root.File("qmtFE.ini")), fe);
    QCOMPARE(ReadAll(f.root.File("qmt.conf")), conf);
    QCOMPARE(ReadAll(f.root.File("other.conf")), other);
    // The next showing starts from the store.
    QCOMPARE(w.edConfigFile->text(), f.root.File("qmt.conf"));
    QCOMPARE(w.seDebugLevel->value(), 0);
    QCOMPARE(w.edHome->text(), QString("/opt/qmt"));
}

// OK whose configuration file cannot be written says so, keeps the dialog open and leaves
// the store and qmtFE.ini as they were; Cancel afterwards changes nothing either.
void TestOptionsForm::failedOkLeavesTheStoreAsItWas()
{
    TFixture f;
    const QByteArray fe = ReadAll(f.root.File("qmtFE.ini"));
    TFrontEndOptionsForm &w = *f.form;
    w.show();
    w.seDebugLevel->setValue(2);
    w.cbBackups->setChecked(!f.config.backupsEnabled);
    // The directory does not exist, so writing qmt.conf there fails.
    w.edConfigFile->setText(f.root.File("no/such/dir/qmt.conf"));
    w.bOK->click();
    // The dialog stays open, and its single message names the path that failed.
    QVERIFY(w.isVisible());
    QCOMPARE(f.Messages().size(), 1);
    QVERIFY2(f.Messages().first().contains("no/such/dir/qmt.conf"), qPrintable(f.Messages()[0]));
    QCOMPARE(f.config.qmtConfigFile, f.root.File("qmt.conf"));
    QCOMPARE(f.config.debugLevel, 0);
    // The checkbox was flipped, so the store keeping its value means it equals the checkbox's
    // opposite.
    QCOMPARE(f.config.backupsEnabled, !w.cbBackups->isChecked());
    // The in-memory settings file still names the old configuration file, as qmtFE.ini on disk
    // does.
    QCOMPARE(f.config.settingsFile.ReadString("baseConfig", "qmtConfigFile", ""),
             f.root.File("qmt.conf"));
    QCOMPARE(ReadAll(f.root.File("qmtFE.ini")), fe);
    QCOMPARE(w.seDebugLevel->value(), 2); // the user's entries stay for another try
    // Cancel after the failed OK must not write the edits either.
    w.bCancel->click();
    QCOMPARE(f.config.debugLevel, 0);
    QCOMPARE(f.config.qmtConfigFile, f.root.File("qmt.conf"));
    QCOMPARE(ReadAll(f.root.File("qmtFE.ini")), fe);
}

void TestOptionsForm::associateGoesThroughTheSlot_data()
{
    QTest::addColumn<bool>("associate");
    QTest::addColumn<int>("answer");
    QTest::newRow("associate") << true << int(mrYes);
    QTest::newRow("disassociate") << false << int(mrYes);
    QTest::newRow("associate cancelled") << true << int(mrCancel);
}

void TestOptionsForm::associateGoesThroughTheSlot()
{
    QFETCH(bool, associate);
    QFETCH(int, answer);
    TFixture f;
    QList<QPair<QStringList, bool>> calls;
    // Records each call instead of changing any real association.
    f.form->AssociateExtensions = [&](const QStringList &e, bool on) { calls.append({e, on}); };
    f.form->show();
    // The answer to the confirmation that either button asks.
    f.dialogs.QueueAnswer(TMsgResult(answer));
    (associate ? f.form->bAssociate : f.form->bDisassociate)->click();
    QCOMPARE(f.Messages(), QStringList{associate ? TFrontEndOptionsForm::MsgAssociate
                                                 : TFrontEndOptionsForm::MsgDisassociate});
    // A Cancel answer must not reach the hook.
    if (answer != mrYes) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    // The hook gets the form's PHP extensions, with true to associate and false to disassociate.
    QCOMPARE(calls.first().first, (QStringList{"php", "inc"}));
    QCOMPARE(calls.first().second, associate);
}

QTEST_MAIN(TestOptionsForm)
#include "tst_optionsform.moc"
