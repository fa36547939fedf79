// Tests of the settings store against real qmtFE.ini and qmtKS.ini files in a private
// installation root: first start, load rules, save order, failures and window placement.
#include "settings/feconfig.h"
#include "settings/keybindingsfile.h"

#include "common/exceptions.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records each list the store publishes, tagged "php", "xml" or "html", in the order the calls
// arrive, so extensionListsArePublished and compilerConfigReadAtLoad can check both which lists
// were sent and their order.
struct TRecordingListener : IExtensionListsListener {
    QList<QPair<QString, QStringList>> calls;
    void SetPHPExtensions(const QStringList &e) override { calls.append({"php", e}); }
    void SetXMLExtensions(const QStringList &e) override { calls.append({"xml", e}); }
    void SetHTMLExtensions(const QStringList &e) override { calls.append({"html", e}); }
};

// Wraps a string literal in a QByteArray for WriteAll. The bytes are copied up to the first NUL,
// so the literal must not contain one.
QByteArray Ini(const char *text)
{
    return QByteArray(text);
}

// A file in the root that exists, for the tool paths.
QString Touch(const TTestRoot &root, const QString &name)
{
    WriteAll(root.File(name), "#!/bin/sh\n");
    return root.File(name);
}

// Checks the effective user id. Only readOnlyDirectory uses it, because permission bits do not
// stop user id 0 from writing.
bool RunningAsRoot()
{
    return geteuid() == 0;
}

// An installation root and an executable folder of the test's own, with settings in the root
// or apart from it.
struct TPlaces {
    // Owns the temporary tree, so every path in places stays valid only as long as this object
    // lives.
    QTemporaryDir dir;
    TInstallPlaces places;
    // The folders end in "/", so the tests build file paths by plain concatenation, such as
    // places.root + "qmt". Only root and executableDir are created here. When apart is true,
    // settingsDir does not exist yet, and the store has to make it itself.
    explicit TPlaces(bool apart = false)
    {
        places.root = dir.filePath("root/");
        places.executableDir = dir.filePath("exe/");
        places.settingsDir = apart ? dir.filePath("config/quorvant-studio/") : places.root;
        QDir().mkpath(places.root);
        QDir().mkpath(places.executableDir);
    }
};

} // namespace

class TestFEConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartWritesEveryKeyWithItsDefault();
    void constructorTouchesNoFile();
    void toolPathsSwitchFeaturesOff_data();
    void toolPathsSwitchFeaturesOff();
    void extensionSections();
    void removedExtensionStaysGone();
    void optionSwitchesAreSavedOneByOne_data();
    void optionSwitchesAreSavedOneByOne();
    void namesThatCannotBeKeysAreLeftOut_data();
    void namesThatCannotBeKeysAreLeftOut();
    void recentListsLoadAndSave();
    void recentListsOfTheCaller();
    void unchangedSentinel_data();
    void unchangedSentinel();
    void optionFlagLoadRules();
    void outOfRangeEditorValuesAreIgnored();
    void liveCheckDelayLoadsAndSaves();
    void highlightStyleBitsKeepOthers();
    void keyBindingsLoadedWithSettings();
    void unknownSectionsAndKeysSurvive();
    void runtimeLibraries();
    void garbageSettingsFileGivesDefaults();
    void windowPlacement_data();
    void windowPlacement();
    void saveWindowPlacementFlushes();
    void extensionListsArePublished();
    void compilerConfigReadAtLoad();
    void installedTools_data();
    void installedTools();
    void settingsApartFromTheInstallation();
    void unwritableRootDoesNotStopLoading();
    void unwritableSettingsFolderDoesNotStopLoading();
    void readOnlyDirectory();
    void failingKeysFileEndsTheSave();
    void destructorFlushes();
    void installedDefaultFiles();
    void foreignBytesInRecentLists();
    void specialFilesDoNotBlockTheStart_data();
    void specialFilesDoNotBlockTheStart();

private:
    // A configuration home private to this test case. It lives for the whole run, so tests that
    // point XDG_CONFIG_HOME somewhere else can put this one back afterwards.
    QTemporaryDir m_xdg;
};

void TestFEConfig::initTestCase()
{
    // Settings that leave the root go to a private folder, never the tester's own.
    QVERIFY(m_xdg.isValid());
    // Set once, before any store is built, so every store created later resolves its user folder
    // under m_xdg.
    qputenv("XDG_CONFIG_HOME", m_xdg.path().toUtf8());
}

// With an empty root, loading saves every key with its default. Both files are then compared byte
// for byte against a reference: qmtFE.ini against a golden file, and qmtKS.ini against the
// encoding of DefaultKeyBindings.
void TestFEConfig::firstStartWritesEveryKeyWithItsDefault()
{
    TTestRoot root;
    {
        TFEConfig config;
        config.LoadSettings();
        // On failure the message lists every load error, one per line.
        QVERIFY2(config.loadErrors.isEmpty(), qPrintable(config.loadErrors.join('\n')));
        QCOMPARE(config.projectNavWidth, 150);
        QCOMPARE(config.outputPageHeight, 150);
        QVERIFY(!config.tagsEnabled);
        QVERIFY(!config.debuggerEnabled);
        QVERIFY(config.autoIndent);
    }
    // A store on its own has no PHP colours: the PHP highlighter seeds them in the IDE (the
    // main window's first-start test checks those).
    const QByteArray golden = ReadAll(QStringLiteral(QV_TEST_DATA_DIR "/first-start-qmtFE.ini"));
    QVERIFY(!golden.isEmpty());
    QCOMPARE(QString::fromUtf8(ReadAll(root.File("qmtFE.ini"))), QString::fromUtf8(golden));
    // The key file must hold exactly the encoded default bindings, not just decode to them.
    QCOMPARE(ReadAll(root.File("qmtKS.ini")), KeyBindingsFile::Encode(DefaultKeyBindings()));
    // Nothing else is left in the settings directory (no temporary files).
    QCOMPARE(QDir(root.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"qmtFE.ini", "qmtKS.ini"}));
}

// Constructing a store sets up file names and in-memory defaults but reads nothing. If the store
// is destroyed without ever loading, it must not write either file.
void TestFEConfig::constructorTouchesNoFile()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"), "[baseConfig]\nqmtBinary=/x\n");
    {
        TFEConfig config;
        QCOMPARE(config.settingsFileName, root.File("qmtFE.ini"));
        QCOMPARE(config.keysFileName, root.File("qmtKS.ini"));
        // These lists come from the constructor itself, because LoadSettings is never called in
        // this test.
        QCOMPARE(config.imageExtensions, QStringList({"png", "gif", "jpg", "bmp", "swf"}));
        QCOMPARE(config.editableExtensions, QStringList({"txt", "sql", "php", "htm", "html"}));
        QCOMPARE(config.debugLevel, 0);
        QVERIFY(!config.optionsAccepted);
    }
    // A store that never loaded must not flush an empty file over the user's settings.
    QCOMPARE(ReadAll(root.File("qmtFE.ini")), QByteArray("[baseConfig]\nqmtBinary=/x\n"));
    // qmtKS.ini must not exist, because only a load followed by a save creates it.
    QVERIFY(!QFile::exists(root.File("qmtKS.ini")));
}

void TestFEConfig::toolPathsSwitchFeaturesOff_data()
{
    // For the "empty" row, toolPathsSwitchFeaturesOff matches no branch, so both paths stay empty
    // QStrings and the file gets "qmtBinary=" with no value.
    QTest::addColumn<QString>("tool");   // "file", "missing", "dir" or "empty"
    QTest::addColumn<QString>("stored"); // value of both switches in the file, "" for absent
    QTest::addColumn<bool>("expected");
    QTest::newRow("tools exist, switches absent") << "file" << "" << true;
    QTest::newRow("tools exist, switches on") << "file" << "1" << true;
    QTest::newRow("tools exist, switches off") << "file" << "0" << false;
    QTest::newRow("tools missing") << "missing" << "1" << false;
    QTest::newRow("tool path is a directory") << "dir" << "1" << false;
    QTest::newRow("tool paths empty") << "empty" << "1" << false;
}

// tagsEnabled and debuggerEnabled are on only when their tool paths name regular files and the
// stored switch is not "0". For example, the "dir" row stores 1, but because the path is a folder
// both switches load as false.
void TestFEConfig::toolPathsSwitchFeaturesOff()
{
    QFETCH(QString, tool);
    QFETCH(QString, stored);
    QFETCH(bool, expected);
    TTestRoot root;
    QString qmt, tags;
    if (tool == "file") {
        qmt = Touch(root, "qmt");
        tags = Touch(root, "qmttags");
    } else if (tool == "missing") {
        qmt = root.File("nothing/qmt");
        tags = root.File("nothing/qmttags");
    } else if (tool == "dir") {
        qmt = tags = root.Path();
    }
    // Both tool paths go under [baseConfig]. An [Options] header is always written, even when the
    // row leaves the switches out.
    QByteArray ini = "[baseConfig]\nqmtBinary=" + qmt.toUtf8() + "\nqmttagsBinary=" + tags.toUtf8()
                     + "\n[Options]\n";
    if (!stored.isEmpty())
        ini += "tagsEnabled=" + stored.toUtf8() + "\ndebuggerEnabled=" + stored.toUtf8() + "\n";
    WriteAll(root.File("qmtFE.ini"), ini);
    TFEConfig config;
    config.LoadSettings();
    QCOMPARE(config.tagsEnabled, expected);
    QCOMPARE(config.debuggerEnabled, expected);
    // The forced value is what the next save stores.
    TIniFile written(root.File("qmtFE.ini"));
    // The fallback is the opposite of the expected value, so the assertion passes only if the save
    // actually wrote the key.
    QCOMPARE(written.ReadBool("Options", "tagsEnabled", !expected), expected);
    // The tool path is written back unchanged, even when it names a folder or nothing at all.
    QCOMPARE(written.ReadString("baseConfig", "qmtBinary", "?"), qmt);
}

// An [xmlExtensions] section that exists but is empty loads as the defaults "xml" and "glade".
// Those defaults are saved back. The HTML entries keep their case ("HTM"), and a tip may contain a
// blank.
void TestFEConfig::extensionSections()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"), Ini("[xmlExtensions]\n[htmlExtensions]\nHTM=\ntpl=\n"
                                        "[tips]\nFirstTip=\nOther Tip=\n"));
    TFEConfig config;
    config.LoadSettings();
    QCOMPARE(config.xmlExtensions, QStringList({"xml", "glade"}));
    QCOMPARE(config.htmlExtensions, QStringList({"HTM", "tpl"}));
    QCOMPARE(config.tips, QStringList({"FirstTip", "Other Tip"}));
    const TIniFile written(root.File("qmtFE.ini"));
    QCOMPARE(written.ReadSection("xmlExtensions"), QStringList({"xml", "glade"}));
    QCOMPARE(written.ReadSection("htmlExtensions"), QStringList({"HTM", "tpl"}));
    // ReadSectionValues shows that each list entry is stored as a key with an empty value.
    QCOMPARE(written.ReadSectionValues("htmlExtensions"), QStringList({"HTM=", "tpl="}));
}

// A list entry removed in memory must be gone from the file after saving. Replacing a list must
// not bring back a default entry, here an "htm" key or "glade".
void TestFEConfig::removedExtensionStaysGone()
{
    TTestRoot root;
    {
        TFEConfig config;
        config.LoadSettings();
        config.htmlExtensions = {"html", "phtml"};
        config.xmlExtensions.removeAll("glade");
        config.tips.append("SomeTip");
        config.SaveSettings();
    }
    const QString text = QString::fromUtf8(ReadAll(root.File("qmtFE.ini")));
    QVERIFY(!text.contains("glade"));
    QVERIFY(!text.contains("htm="));
    TFEConfig again;
    again.LoadSettings();
    QCOMPARE(again.xmlExtensions, QStringList({"xml"}));
    QCOMPARE(again.htmlExtensions, QStringList({"html", "phtml"}));
    QCOMPARE(again.tips, QStringList({"SomeTip"}));
    // Emptied and refilled sections keep their place in the file.
    const QStringList sections = TIniFile(root.File("qmtFE.ini")).ReadSections();
    QVERIFY(sections.indexOf("xmlExtensions") < sections.indexOf("EditorOptions"));
    again.xmlExtensions = {"svg"};
    again.SaveSettings();
    QCOMPARE(TIniFile(root.File("qmtFE.ini")).ReadSections(), sections);
}

// Each switch of [Options] is written under its own key: one turned off alone comes back off
// alone.
void TestFEConfig::optionSwitchesAreSavedOneByOne_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("splash") << "splashEnabled";
    QTest::newRow("backups") << "backupsEnabled";
    QTest::newRow("workspace") << "saveWorkspace";
}

// Each row turns off exactly one of three switches and leaves the other two on. For example, with
// key "backupsEnabled" the file must read splashEnabled=1, backupsEnabled=0, saveWorkspace=1, and
// a new store must load the same three values.
void TestFEConfig::optionSwitchesAreSavedOneByOne()
{
    QFETCH(QString, key);
    TTestRoot root;
    {
        TFEConfig config;
        config.LoadSettings();
        config.splashEnabled = key != "splashEnabled";
        config.backupsEnabled = key != "backupsEnabled";
        config.saveWorkspace = key != "saveWorkspace";
        config.SaveSettings();
    }
    const TIniFile back(root.File("qmtFE.ini"));
    for (const char *k : {"splashEnabled", "backupsEnabled", "saveWorkspace"})
        QCOMPARE(back.ReadString("Options", k, "-"), QString(k == key ? "0" : "1"));
    TFEConfig again;
    again.LoadSettings();
    QCOMPARE(again.splashEnabled, key != "splashEnabled");
    QCOMPARE(again.backupsEnabled, key != "backupsEnabled");
    QCOMPARE(again.saveWorkspace, key != "saveWorkspace");
}

// A list entry is written as a key: one the file could not read back as that key is left out.
void TestFEConfig::namesThatCannotBeKeysAreLeftOut_data()
{
    // Each row is a name that, if accepted, is written once into [tips] and once into
    // [xmlExtensions]. The rejected rows cover names that an INI reader would read as a comment, a
    // section header, a key=value split, a trimmed key, a line break or an empty key.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow("plain") << "svg" << true;
    QTest::newRow("inner blank") << "Other Tip" << true;
    QTest::newRow("comment ;") << ";svg" << false;
    QTest::newRow("comment #") << "#svg" << false;
    QTest::newRow("section bracket") << "[svg" << false;
    QTest::newRow("equals sign") << "a=b" << false;
    QTest::newRow("padded") << " svg" << false;
    QTest::newRow("line break") << "sv\ng" << false;
    QTest::newRow("carriage return") << "sv\rg" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFEConfig::namesThatCannotBeKeysAreLeftOut()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    // The bad name is placed second in tips and first in the XML list. This shows that dropping it
    // leaves the valid neighbours in place, whichever side it was on.
    config.tips = {"First", name};
    config.xmlExtensions = {name, "xml"};
    config.SaveSettings();
    const TIniFile back(root.File("qmtFE.ini"));
    const QStringList tips = written ? QStringList{"First", name} : QStringList{"First"};
    const QStringList xml = written ? QStringList{name, "xml"} : QStringList{"xml"};
    QCOMPARE(back.ReadSection("tips"), tips);
    QCOMPARE(back.ReadSection("xmlExtensions"), xml);
    // The kept tip must come first and be written as "First=". A rejected name must not have
    // turned into an extra line or changed that entry.
    QCOMPARE(back.ReadSectionValues("tips").value(0), QString("First="));
    // For the empty name the check is skipped, because every byte array contains the empty string.
    if (!name.isEmpty()) // not even as a comment line or a broken one
        QCOMPARE(ReadAll(root.File("qmtFE.ini")).contains(name.toUtf8()), written);
}

void TestFEConfig::recentListsLoadAndSave()
{
    TTestRoot root;
    // MRUFile3 is present but empty, and MRUProjFiles holds ten entries numbered 1 to 10.
    QByteArray ini = "[MRUFiles]\nMRUFile1=/p/one.php\nMRUFile2=/p/two.php\nMRUFile3=\n"
                     "MRUFile4=/p/four.php\n[MRUProjFiles]\n";
    for (int n = 1; n <= 10; ++n)
        ini += "MRUProjFile" + QByteArray::number(n) + "=/q/p" + QByteArray::number(n) + ".qvdb\n";
    WriteAll(root.File("qmtFE.ini"), ini);

    TFEConfig config;
    config.LoadSettings();
    // The empty entry is skipped on load, so entries 1, 2 and 4 become list positions 0, 1 and 2.
    QCOMPARE(config.RecentFiles().Items(),
             QStringList({"/p/one.php", "/p/two.php", "/p/four.php"}));
    QCOMPARE(config.RecentProjects().Count(), 10);
    QCOMPARE(config.RecentProjects().Item(0), QString("/q/p1.qvdb"));
    QCOMPARE(config.RecentProjects().Item(9), QString("/q/p10.qvdb"));

    // The empty entry 3 closed up; entries past the list are deleted.
    TIniFile written(root.File("qmtFE.ini"));
    // The save run at load renumbers the entries without gaps. "/p/four.php" moves from MRUFile4
    // to MRUFile3, and no MRUFile4 key is left.
    QCOMPARE(written.ReadSection("MRUFiles"), QStringList({"MRUFile1", "MRUFile2", "MRUFile3"}));
    QCOMPARE(written.ReadString("MRUFiles", "MRUFile3", ""), QString("/p/four.php"));

    config.RecentProjects().Clear();
    config.RecentProjects().Add("/q/only.qvdb");
    config.SaveSettings();
    // The TIniFile is reread so that it sees what SaveSettings has just written.
    written.Load();
    // After the project list is cut down to one entry, the nine old keys are gone and only
    // MRUProjFile1 remains.
    QCOMPARE(written.ReadSectionValues("MRUProjFiles"), QStringList({"MRUProjFile1=/q/only.qvdb"}));
}

void TestFEConfig::recentListsOfTheCaller()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"), "[MRUFiles]\nMRUFile1=/a\nMRUFile2=/b\n");
    TRecentList files, projects;
    // The store is built on recent lists that the caller owns. The loaded entries go into those
    // objects, and the store's accessors return the same objects, as the address comparison shows.
    TFEConfig config(&files, &projects);
    config.LoadSettings();
    QCOMPARE(files.Items(), QStringList({"/a", "/b"}));
    QCOMPARE(&config.RecentFiles(), &files);
    // The project model adds through the store; the owner's list is the one that changes.
    config.RecentProjects().Add("/p.qvdb");
    QCOMPARE(projects.Item(0), QString("/p.qvdb"));
    config.SaveSettings();
    QCOMPARE(TIniFile(root.File("qmtFE.ini")).ReadString("MRUProjFiles", "MRUProjFile1", ""),
             QString("/p.qvdb"));
}

// Each row stores one value, or no file at all when stored is empty, and names the value the field
// must hold after loading. -999 is treated as "unchanged": the field keeps its TEditorOptions
// default.
void TestFEConfig::unchangedSentinel_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // "" leaves the key out
    QTest::addColumn<int>("expected");

    // A fresh TEditorOptions supplies the defaults for rows that expect the sentinel to leave a
    // value unchanged, so those rows follow the defaults instead of repeating numbers.
    const TEditorOptions fresh;
    QTest::newRow("selection fg -999") << "EditorOptions" << "SelectedColorFG" << "-999"
                                       << int(fresh.SelectedColorFG);
    QTest::newRow("selection fg absent") << "EditorOptions" << "SelectedColorFG" << ""
                                         << int(fresh.SelectedColorFG);
    QTest::newRow("selection fg red") << "EditorOptions" << "SelectedColorFG" << "255" << 255;
    QTest::newRow("selection bg system") << "EditorOptions" << "SelectedColorBG" << "-16777198"
                                         << int(SystemColor(18));
    QTest::newRow("background -999") << "EditorOptions" << "Color" << "-999" << int(fresh.Color);
    // The stored decimal 16777215 must load as 0xFFFFFF.
    QTest::newRow("background set") << "EditorOptions" << "Color" << "16777215" << 0xFFFFFF;
    QTest::newRow("right edge -999") << "EditorOptions" << "RightEdge" << "-999" << 80;
    QTest::newRow("right edge set") << "EditorOptions" << "RightEdge" << "120" << 120;
    QTest::newRow("max undo absent") << "EditorOptions" << "MaxUndo" << "" << 1024;
    QTest::newRow("max undo set") << "EditorOptions" << "MaxUndo" << "50" << 50;
    QTest::newRow("caret -999") << "EditorOptions" << "OverwriteCaret" << "-999" << 3;
    QTest::newRow("caret set") << "EditorOptions" << "OverwriteCaret" << "1" << 1;
    QTest::newRow("edge colour -999") << "EditorOptions" << "RightEdgeColor" << "-999"
                                      << int(clSilver);
    QTest::newRow("gutter colour -999") << "GutterOptions" << "Color" << "-999" << int(clBtnFace);
    // The stored decimal 65280 must load as 0x00FF00.
    QTest::newRow("gutter colour set") << "GutterOptions" << "Color" << "65280" << 0x00FF00;
    QTest::newRow("keyword fg -999") << "SynHighlight" << "KeywordFG" << "-999"
                                     << int(fresh.Highlight[tcKeyword].foreground);
    QTest::newRow("keyword fg set") << "SynHighlight" << "KeywordFG" << "4" << 4;
    QTest::newRow("variable bg set") << "SynHighlight" << "VariableBG" << "7" << 7;
    QTest::newRow("tab width absent") << "EditorOptions" << "TabWidth" << "" << 4;
    QTest::newRow("font size absent") << "EditorOptions" << "FontSize" << "" << 9;
}

void TestFEConfig::unchangedSentinel()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, expected);
    TTestRoot root;
    // Rows with an empty stored value create no qmtFE.ini at all, so the value comes from a first
    // start.
    if (!stored.isEmpty())
        WriteAll(root.File("qmtFE.ini"),
                 QString("[%1]\n%2=%3\n").arg(section, key, stored).toUtf8());
    TFEConfig config;
    config.LoadSettings();
    const TEditorOptions &eo = config.editorOptions;
    // Maps each "section/key" name used by the data rows to the loaded field, so one test body can
    // check any row.
    const QHash<QString, int> fields = {
        {"EditorOptions/SelectedColorFG", eo.SelectedColorFG},
        {"EditorOptions/SelectedColorBG", eo.SelectedColorBG},
        {"EditorOptions/Color", eo.Color},
        {"EditorOptions/RightEdge", eo.RightEdge},
        {"EditorOptions/MaxUndo", eo.MaxUndo},
        {"EditorOptions/OverwriteCaret", eo.OverwriteCaret},
        {"EditorOptions/RightEdgeColor", eo.RightEdgeColor},
        {"EditorOptions/TabWidth", eo.TabWidth},
        {"EditorOptions/FontSize", eo.FontSize},
        {"GutterOptions/Color", eo.Gutter.Color},
        {"SynHighlight/KeywordFG", eo.Highlight[tcKeyword].foreground},
        {"SynHighlight/VariableBG", eo.Highlight[tcVariable].background},
    };
    // This check fails on a data row whose name is not in the map, so a misspelt row cannot pass
    // by comparing the missing entry's default value of 0.
    QVERIFY(fields.contains(section + '/' + key));
    QCOMPARE(fields.value(section + '/' + key), expected);
    // The save writes the value in effect, never the sentinel.
    QCOMPARE(TIniFile(root.File("qmtFE.ini")).ReadInteger(section, key, -1), expected);
}

// The file turns on every flag except the two smart-tab flags, stores eoAutoIndent=0, and stores
// eoSmartTabs=1 with eoSmartTabDelete=0. After loading, eoSmartTabDelete is set and eoSmartTabs is
// not, even though the store was given eoSmartTabs before the load.
void TestFEConfig::optionFlagLoadRules()
{
    TTestRoot root;
    // Every readable flag on, the two smart-tab flags stored the wrong way round.
    QByteArray ini = "[EditorOptions]\neoAutoIndent=0\neoSmartTabs=1\neoSmartTabDelete=0\n";
    for (const TEditorOptionInfo &f : EditorOptionFlags()) {
        if (f.flag != eoSmartTabs && f.flag != eoSmartTabDelete)
            ini += QByteArray(f.name) + "=1\n";
    }
    WriteAll(root.File("qmtFE.ini"), ini);
    TFEConfig config;
    // This is set before loading so that the test shows the load replaces the flag set, not just
    // adds to it.
    config.editorOptions.Options = eoSmartTabs;
    config.LoadSettings();
    const TEditorOptionSet all = eoAltSetsColumnMode | eoDisableScrollArrows | eoDragDropEditing
                                 | eoDropFiles | eoEnhanceHomeKey | eoGroupUndo | eoHalfPageScroll
                                 | eoHideShowScrollbars | eoKeepCaretX | eoNoCaret | eoNoSelection
                                 | eoRightMouseMovesCursor | eoScrollByOneLess | eoScrollPastEof
                                 | eoScrollPastEol | eoShowScrollHint | eoShowSpecialChars
                                 | eoTabIndent | eoTabsToSpaces | eoTrimTrailingSpaces;
    QCOMPARE(config.editorOptions.Options, all | eoSmartTabDelete);
    // autoIndent follows the stored eoAutoIndent=0.
    QVERIFY(!config.autoIndent);
    // WantTabs is on here even though the file does not name it.
    QVERIFY(config.editorOptions.WantTabs);

    // All flags off: the set holds nothing but eoSmartTabDelete.
    QByteArray off = "[EditorOptions]\n";
    for (const TEditorOptionInfo &f : EditorOptionFlags())
        off += QByteArray(f.name) + "=0\n";
    off += "WantTabs=0\n";
    WriteAll(root.File("qmtFE.ini"), off);
    TFEConfig second;
    second.LoadSettings();
    // Even with every flag and WantTabs stored as 0, eoSmartTabDelete and WantTabs come back on,
    // and eoSmartTabs stays off.
    QCOMPARE(second.editorOptions.Options, TEditorOptionSet(eoSmartTabDelete));
    QVERIFY(second.editorOptions.WantTabs);
    // The save at load writes the values that were forced on load, not the ones the file held.
    const TIniFile written(root.File("qmtFE.ini"));
    QCOMPARE(written.ReadString("EditorOptions", "eoSmartTabs", "?"), QString("0"));
    QCOMPARE(written.ReadString("EditorOptions", "eoSmartTabDelete", "?"), QString("1"));
    QCOMPARE(written.ReadString("EditorOptions", "WantTabs", "?"), QString("1"));
}

// Each stored value is out of range, empty or not a number. The field then keeps its default: for
// example, TabWidth=0 leaves 4, FontSize=-3 leaves 9, RightEdge=abc leaves 80 and an empty
// FontFace leaves "Courier New".
void TestFEConfig::outOfRangeEditorValuesAreIgnored()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"), "[EditorOptions]\nInsertCaret=7\nOverwriteCaret=-1\n"
                                     "TabWidth=0\nFontSize=-3\nFontFace=\nMaxScrollWidth=0\n"
                                     "ExtraLineSpacing=-5\nRightEdge=abc\n"
                                     "CompletionDelay=-1\nLiveCheckDelay=-5\n");
    TFEConfig config;
    config.LoadSettings();
    const TEditorOptions &eo = config.editorOptions;
    QCOMPARE(eo.InsertCaret, 0);
    QCOMPARE(eo.OverwriteCaret, 3);
    QCOMPARE(eo.TabWidth, 4);
    QCOMPARE(eo.FontSize, 9);
    QCOMPARE(eo.FontFace, QString("Courier New"));
    QCOMPARE(eo.MaxScrollWidth, 1024);
    QCOMPARE(eo.ExtraLineSpacing, 0);
    QCOMPARE(eo.RightEdge, 80);
    QCOMPARE(eo.CompletionDelay, 700);
    QCOMPARE(eo.LiveCheckDelay, TEditorOptions::DefaultLiveCheckDelay);
}

// LiveCheckDelay defaults to 300. Zero is a valid stored value, as the inline comment at the
// assignment marks it, and it loads back as 0 instead of being replaced by the default.
void TestFEConfig::liveCheckDelayLoadsAndSaves()
{
    TTestRoot root;
    {
        TFEConfig config;
        config.LoadSettings();
        QCOMPARE(config.editorOptions.LiveCheckDelay, 300);
        config.editorOptions.LiveCheckDelay = 0; // off
        config.SaveSettings();
    }
    TFEConfig config;
    config.LoadSettings();
    QCOMPARE(config.editorOptions.LiveCheckDelay, 0);
}

// Each style key changes only its own bit and leaves the other bits as they were. String:
// italic|underline, with B=1 and I=0, becomes bold|underline. Comment: bold|strikeout, with only
// I=1, becomes bold|italic|strikeout.
void TestFEConfig::highlightStyleBitsKeepOthers()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"), "[SynHighlight]\nStringB=1\nStringI=0\nCommentI=1\n");
    TFEConfig config;
    config.editorOptions.Highlight[tcString].style = fsItalic | fsUnderline;
    config.editorOptions.Highlight[tcComment].style = fsBold | fsStrikeOut;
    config.LoadSettings();
    QCOMPARE(int(config.editorOptions.Highlight[tcString].style), fsBold | fsUnderline);
    // A missing style key keeps the bit it found, like a missing colour key.
    QCOMPARE(int(config.editorOptions.Highlight[tcComment].style),
             fsBold | fsItalic | fsStrikeOut);
    const TIniFile written(root.File("qmtFE.ini"));
    QCOMPARE(written.ReadString("SynHighlight", "StringB", "?"), QString("1"));
    // CommentB was absent from the file but is written as 1 from the bit the store held.
    QCOMPARE(written.ReadString("SynHighlight", "CommentB", "?"), QString("1"));
    // Keys run class by class, FG BG B I.
    const QStringList keys = written.ReadSection("SynHighlight");
    QCOMPARE(keys.size(), 32);
    QCOMPARE(keys.mid(0, 4), QStringList({"StringB", "StringI", "CommentI", "CommentFG"}));
    QCOMPARE(keys.last(), QString("VariableI"));
}

// The store loads qmtKS.ini together with the settings and writes it back in its encoded form, so
// a file written by KeyBindingsFile::Write must survive byte for byte.
void TestFEConfig::keyBindingsLoadedWithSettings()
{
    TTestRoot root;
    // Two bindings, including one that takes a second key with its own modifier.
    const TKeyBindings mine = {{VK::Return, ssCtrl, 0, 0, ecInsertLine},
                               {'K', ssCtrl, 'B', ssCtrl, ecSelectAll}};
    KeyBindingsFile::Write(root.File("qmtKS.ini"), mine);
    TFEConfig config;
    config.LoadSettings();
    QCOMPARE(config.editorOptions.Keystrokes, mine);
    QCOMPARE(ReadAll(root.File("qmtKS.ini")), KeyBindingsFile::Encode(mine));

    // A file of four zero bytes leaves the editor without key bindings.
    WriteAll(root.File("qmtKS.ini"), QByteArray(4, '\0'));
    TFEConfig empty;
    empty.LoadSettings();
    QVERIFY(empty.editorOptions.Keystrokes.isEmpty());

    // A damaged file keeps the default bindings and is replaced by them.
    WriteAll(root.File("qmtKS.ini"), QByteArray::fromHex("05000000aabb"));
    TFEConfig damaged;
    damaged.LoadSettings();
    QCOMPARE(damaged.editorOptions.Keystrokes, DefaultKeyBindings());
    QCOMPARE(ReadAll(root.File("qmtKS.ini")), KeyBindingsFile::Encode(DefaultKeyBindings()));
}

// Sections and keys that the store does not handle, comment lines and their position are all kept
// when the file is saved. splashEnabled=0 still loads in the same [Options] section as the unknown
// key.
void TestFEConfig::unknownSectionsAndKeysSurvive()
{
    TTestRoot root;
    WriteAll(root.File("qmtFE.ini"), "; hand-written note\n[Custom]\nalpha=1\n; comment\n"
                                     "[Options]\nfutureSwitch=7\nsplashEnabled=0\n"
                                     "[Main]\nLeft=10\nTop=20\nWidth=300\nHeight=200\n");
    {
        TFEConfig config;
        config.LoadSettings();
        QVERIFY(!config.splashEnabled);
        config.SaveSettings();
    }
    const TIniFile written(root.File("qmtFE.ini"));
    QCOMPARE(written.ReadString("Custom", "alpha", ""), QString("1"));
    QCOMPARE(written.ReadString("Options", "futureSwitch", ""), QString("7"));
    QCOMPARE(written.ReadInteger("Main", "Width", 0), 300);
    const QString text = QString::fromUtf8(ReadAll(root.File("qmtFE.ini")));
    // The comment before the first section stays at the very start of the file.
    QVERIFY(text.startsWith("; hand-written note\n"));
    QVERIFY(text.contains("alpha=1\n; comment\n"));
    // The unknown section was first in the file and stays first after the save.
    QCOMPARE(written.ReadSections().first(), QString("Custom"));
}

void TestFEConfig::runtimeLibraries()
{
    TTestRoot root;
    {
        TFEConfig config;
        // Before loading, the list is already DefaultRuntimeLibraries.
        QCOMPARE(config.runtimeLibraries, TFEConfig::DefaultRuntimeLibraries());
        config.LoadSettings();
        QCOMPARE(config.runtimeLibraries,
                 QStringList({"qmtcore", "qmtstd", "qmtweb", "qmtgui", "qmtdb", "qmtrt"}));
    }
    // With no [RuntimeLibraries] section in the file, the save does not add one, so the default
    // list stays implicit.
    QVERIFY(!TIniFile(root.File("qmtFE.ini")).SectionExists("RuntimeLibraries"));

    QByteArray ini = ReadAll(root.File("qmtFE.ini"));
    // The section is put in front of the saved content, so the file otherwise stays the same as
    // the store wrote it.
    WriteAll(root.File("qmtFE.ini"), "[RuntimeLibraries]\nmylib=\nother=\n" + ini);
    {
        TFEConfig config;
        config.LoadSettings();
        QCOMPARE(config.runtimeLibraries, QStringList({"mylib", "other"}));
    }
    QCOMPARE(TIniFile(root.File("qmtFE.ini")).ReadSection("RuntimeLibraries"),
             QStringList({"mylib", "other"}));
}

// A file of 4096 filler bytes followed by a broken header, a key with no "=", and an empty header
// and empty key loads with every default. TabWidth=4 is written back.
void TestFEConfig::garbageSettingsFileGivesDefaults()
{
    TTestRoot root;
    QByteArray garbage;
    // The multiply-and-mod loop gives bytes of many values, including ones that are not valid
    // UTF-8.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 256));
    garbage += "\n[EditorOptions\nTabWidth\n=5\n[]\n==\n";
    WriteAll(root.File("qmtFE.ini"), garbage);
    TFEConfig config;
    config.LoadSettings();
    QCOMPARE(config.editorOptions.TabWidth, 4);
    QCOMPARE(config.projectNavWidth, 150);
    QCOMPARE(config.xmlExtensions, QStringList({"xml", "glade"}));
    QCOMPARE(TIniFile(root.File("qmtFE.ini")).ReadInteger("EditorOptions", "TabWidth", 0), 4);
}

void TestFEConfig::windowPlacement_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("designedMaximized");
    // The design placement given to RestoreWindowPlacement is always left 5, top 6, width 700,
    // height 500, with the row's maximized flag.
    QTest::addColumn<QList<int>>("expected"); // left, top, width, height, maximized

    QTest::newRow("nothing stored") << QByteArray() << false << QList<int>{5, 6, 700, 500, 0};
    QTest::newRow("all positive") << QByteArray("Left=10\nTop=20\nWidth=300\nHeight=200\n")
                                  << false << QList<int>{10, 20, 300, 200, 0};
    // A window at the screen's edge, or on a screen left of or above the primary one.
    QTest::newRow("left zero restored")
        << QByteArray("Left=0\nTop=20\nWidth=300\nHeight=200\n") << false
        << QList<int>{0, 20, 300, 200, 0};
    QTest::newRow("top zero restored")
        << QByteArray("Left=40\nTop=0\nWidth=300\nHeight=200\n") << false
        << QList<int>{40, 0, 300, 200, 0};
    QTest::newRow("negative left restored")
        << QByteArray("Left=-1280\nTop=-30\nWidth=300\nHeight=200\n") << false
        << QList<int>{-1280, -30, 300, 200, 0};
    QTest::newRow("left and top missing") << QByteArray("Width=300\nHeight=200\n") << false
                                          << QList<int>{0, 0, 300, 200, 0};
    // Width or height of zero or less rejects the whole stored rectangle, including the valid Left
    // and Top, and the design rectangle is used.
    QTest::newRow("zero width keeps design")
        << QByteArray("Left=1\nTop=1\nWidth=0\nHeight=200\n") << false
        << QList<int>{5, 6, 700, 500, 0};
    QTest::newRow("negative height keeps design")
        << QByteArray("Left=1\nTop=1\nWidth=300\nHeight=-2\n") << false
        << QList<int>{5, 6, 700, 500, 0};
    // Maximized is restored on its own, even when no rectangle is stored.
    QTest::newRow("maximized only") << QByteArray("Maximized=1\n") << false
                                    << QList<int>{5, 6, 700, 500, 1};
    // Maximized=0 does not clear a design that is maximized: only a stored 1 changes the flag.
    QTest::newRow("stored not maximized leaves state")
        << QByteArray("Left=1\nTop=2\nWidth=3\nHeight=4\nMaximized=0\n") << true
        << QList<int>{1, 2, 3, 4, 1};
}

void TestFEConfig::windowPlacement()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, designedMaximized);
    QFETCH(QList<int>, expected);
    TTestRoot root;
    // Every row stores its keys under [LocalVars], and no header at all when stored is empty.
    WriteAll(root.File("qmtFE.ini"), "[LocalVars]\n" + stored);
    TFEConfig config;
    config.LoadSettings();
    const TWindowPlacement p =
        config.RestoreWindowPlacement("LocalVars", {5, 6, 700, 500, designedMaximized});
    QCOMPARE((QList<int>{p.left, p.top, p.width, p.height, int(p.maximized)}), expected);
    // The design width 700 shows when the stored rectangle was not used. HasWindowPlacement must
    // be true only for rows whose width came from the file. For example, "maximized only" restores
    // the flag but still reports false.
    QCOMPARE(config.HasWindowPlacement("LocalVars"), p.width != 700);
}

// SaveWindowPlacement writes to disk by itself, with no SaveSettings call. The five keys appear in
// the order Left, Top, Width, Height, Maximized, and read back through RestoreWindowPlacement as
// the same values.
void TestFEConfig::saveWindowPlacementFlushes()
{
    TTestRoot root;
    TFEConfig config;
    config.LoadSettings();
    config.SaveWindowPlacement("CallStack", {11, 22, 333, 444, true});
    const TIniFile onDisk(root.File("qmtFE.ini"));
    QCOMPARE(onDisk.ReadSectionValues("CallStack"),
             QStringList({"Left=11", "Top=22", "Width=333", "Height=444", "Maximized=1"}));
    // The empty design argument shows that the result comes wholly from the stored keys.
    QCOMPARE(config.RestoreWindowPlacement("CallStack", {}),
             (TWindowPlacement{11, 22, 333, 444, true}));
}

void TestFEConfig::extensionListsArePublished()
{
    TTestRoot root;
    // The PHP list comes from the default-compile-ext line of the compiler configuration named by
    // qmtConfigFile.
    WriteAll(root.File("qmt.conf"), "(default-compile-ext php inc)\n");
    WriteAll(root.File("qmtFE.ini"), ("[baseConfig]\nqmtConfigFile=" + root.File("qmt.conf")
                                      + "\n[htmlExtensions]\ntpl=\n").toUtf8());
    TRecordingListener listener;
    TFEConfig config;
    config.SetExtensionListener(&listener);
    config.LoadSettings();
    // Exactly three calls arrive, in the order PHP, XML, HTML. XML falls back to its defaults, and
    // HTML takes the single "tpl" entry from the file.
    QCOMPARE(listener.calls.size(), 3);
    QCOMPARE(listener.calls[0], (QPair<QString, QStringList>("php", {"php", "inc"})));
    QCOMPARE(listener.calls[1], (QPair<QString, QStringList>("xml", {"xml", "glade"})));
    QCOMPARE(listener.calls[2], (QPair<QString, QStringList>("html", {"tpl"})));

    // Without a configuration file there are no PHP extensions, and no call for them.
    TTestRoot other;
    TRecordingListener second;
    TFEConfig plain;
    plain.SetExtensionListener(&second);
    plain.LoadSettings();
    QCOMPARE(second.calls.size(), 2);
    QCOMPARE(second.calls[0].first, QString("xml"));
    QCOMPARE(second.calls[1].first, QString("html"));
}

void TestFEConfig::compilerConfigReadAtLoad()
{
    TTestRoot root;
    // The lines end in CRLF. The debug-level value "x1" is invalid, and reading stops there.
    WriteAll(root.File("qmt.conf"),
             "(home \"/opt/qmt\")\r\n(include \"/i\")\r\n(debug-level x1)\r\n(web-libs w)\r\n"
             "(default-compile-ext php)\r\n");
    WriteAll(root.File("qmtFE.ini"),
             ("[baseConfig]\nqmtConfigFile=" + root.File("qmt.conf") + "\n").toUtf8());
    TRecordingListener listener;
    TFEConfig config;
    config.SetExtensionListener(&listener);
    config.LoadSettings();
    // The bad debug level ends the read but not the start.
    QCOMPARE(config.home, QString("/opt/qmt"));
    QCOMPARE(config.includePaths, QStringList({"/i"}));
    QVERIFY(config.webLibs.isEmpty());
    QVERIFY(config.phpExtensions.isEmpty());
    QCOMPARE(config.loadErrors.size(), 1);
    QVERIFY(config.loadErrors.first().contains("x1"));
    // Only XML and HTML are published, because no PHP extensions were read.
    QCOMPARE(listener.calls.size(), 2);
}

// Tools, the compiler configuration and extension tags the settings do not name are the
// installation's: in the root, else beside the executable.
void TestFEConfig::installedTools_data()
{
    // Each row lists the files to create in the root and beside the executable, an optional stored
    // qmtBinary, where each tool and qmt.conf must be found, and the expected MissingToolsNotice
    // text. In the notice, "extension tags" stands for a tags folder with no php.tag.
    QTest::addColumn<QStringList>("inRoot");
    QTest::addColumn<QStringList>("besideExe");
    QTest::addColumn<QString>("stored"); // qmtBinary in qmtFE.ini, "" for none
    QTest::addColumn<QString>("qmt");    // "root", "exe", "stored" or "" (none)
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("conf");
    QTest::addColumn<QString>("notice");
    const QStringList all{"qmt", "qmttags", "qmt.conf", "tags/php.tag"};
    QTest::newRow("empty root, everything beside the executable")
        << QStringList{} << all << "" << "exe" << "exe" << "exe" << "";
    QTest::newRow("everything in the root") << all << QStringList{} << "" << "root" << "root"
                                            << "root" << "";
    QTest::newRow("the root comes first") << all << all << "" << "root" << "root" << "root"
                                          << "";
    QTest::newRow("no tags tool")
        << QStringList{} << QStringList{"qmt", "qmt.conf", "tags/php.tag"} << "" << "exe" << ""
        << "exe" << "Not found: qmttags";
    QTest::newRow("nothing anywhere")
        << QStringList{} << QStringList{} << "" << "" << "" << ""
        << "Not found: qmt, qmttags, qmt.conf, extension tags";
    QTest::newRow("a stored compiler that is gone stays named")
        << QStringList{} << all << "/gone/qmt" << "stored" << "exe" << "exe"
        << "Not found: qmt";
    QTest::newRow("an empty tags folder")
        << QStringList{"qmt", "qmttags", "qmt.conf", "tags/readme.txt"} << QStringList{} << ""
        << "root" << "root" << "root" << "Not found: extension tags";
}

void TestFEConfig::installedTools()
{
    QFETCH(QStringList, inRoot);
    QFETCH(QStringList, besideExe);
    QFETCH(QString, stored);
    QFETCH(QString, qmt);
    QFETCH(QString, tags);
    QFETCH(QString, conf);
    QFETCH(QString, notice);
    TPlaces p;
    // Creates each named file under dir, making subfolders as needed for "tags/php.tag". qmt.conf
    // gets a default-compile-ext line, and every other file gets a shell stub.
    const auto place = [&](const QStringList &names, const QString &dir) {
        for (const QString &name : names) {
            QDir().mkpath(QFileInfo(dir + name).absolutePath());
            WriteAll(dir + name, name == "qmt.conf" ? "(default-compile-ext php phtml)\r\n"
                                                    : "#!/bin/sh\n");
        }
    };
    place(inRoot, p.places.root);
    place(besideExe, p.places.executableDir);
    if (!stored.isEmpty())
        WriteAll(p.places.root + "qmtFE.ini", "[baseConfig]\nqmtBinary=" + stored.toUtf8() + "\n");
    // Turns a row's location word into the expected path: the root or executable folder plus the
    // name, the stored value itself, or an empty string for "not found".
    const auto expected = [&](const QString &where, const QString &name) {
        return where == "root"     ? p.places.root + name
               : where == "exe"    ? p.places.executableDir + name
               : where == "stored" ? stored
                                   : QString();
    };
    TFEConfig config;
    config.SetInstallPlaces(p.places);
    // Without a separate settings folder, the settings file stays in the root.
    QCOMPARE(config.settingsFileName, p.places.root + "qmtFE.ini");
    config.LoadSettings();
    // Missing tools are reported through MissingToolsNotice, not through loadErrors.
    QVERIFY2(config.loadErrors.isEmpty(), qPrintable(config.loadErrors.join('\n')));
    QCOMPARE(config.qmtBinary, expected(qmt, "qmt"));
    QCOMPARE(config.qmttagsBinary, expected(tags, "qmttags"));
    QCOMPARE(config.qmtConfigFile, expected(conf, "qmt.conf"));
    // Tagging and debugging are on exactly when their tools are there.
    QCOMPARE(config.debuggerEnabled, qmt == "root" || qmt == "exe");
    QCOMPARE(config.tagsEnabled, !tags.isEmpty());
    QCOMPARE(config.phpExtensions,
             conf.isEmpty() ? QStringList() : QStringList({"php", "phtml"}));
    QCOMPARE(config.MissingToolsNotice(), notice);
    // What was found is what the settings now name.
    const TIniFile written(p.places.root + "qmtFE.ini");
    // The save after loading writes the found paths back, and an empty string where nothing was
    // found.
    QCOMPARE(written.ReadString("baseConfig", "qmtBinary", "?"), expected(qmt, "qmt"));
    QCOMPARE(written.ReadString("baseConfig", "qmtConfigFile", "?"), expected(conf, "qmt.conf"));
}

// An installation the user cannot write: the user's folder is seeded from it, the settings
// are read and written there, and the installation stays as it was.
void TestFEConfig::settingsApartFromTheInstallation()
{
    // settingsDir points to a folder of its own that does not exist yet, separate from the root.
    TPlaces p(true);
    const QString root = p.places.root;
    const QString user = p.places.settingsDir;
    for (const char *tool : {"qmt", "qmttags"})
        WriteAll(root + tool, "#!/bin/sh\n");
    WriteAll(root + "qmt.conf",
             "(home \"/usr/lib/quorvant-studio\")\r\n(default-compile-ext php)\r\n");
    WriteAll(root + "qmtFE.ini", "[Options]\nsplashEnabled=0\n");
    // A snapshot of the root's files, to show afterwards that the store neither added nor changed
    // any of them.
    const QStringList installed = QDir(root).entryList(QDir::Files | QDir::Hidden);
    {
        TFEConfig config;
        config.SetInstallPlaces(p.places);
        QCOMPARE(config.settingsFileName, user + "qmtFE.ini");
        QCOMPARE(config.keysFileName, user + "qmtKS.ini");
        config.LoadSettings();
        QVERIFY2(config.loadErrors.isEmpty(), qPrintable(config.loadErrors.join('\n')));
        // The installation's defaults hold, its tools are found, its configuration is copied.
        QVERIFY(!config.splashEnabled);
        QCOMPARE(config.qmtBinary, root + "qmt");
        QVERIFY(config.tagsEnabled);
        QVERIFY(config.debuggerEnabled);
        // The store copies qmt.conf into the user folder and works from the copy, while the tools
        // stay named in the root.
        QCOMPARE(config.qmtConfigFile, user + "qmt.conf");
        QCOMPARE(config.home, QString("/usr/lib/quorvant-studio"));
        config.home = "/home/ann/qmt";
        // The changed home is written to the user's copy of qmt.conf. The installation's copy must
        // keep its original text.
        config.WriteCompilerConfig();
        config.RecentProjects().Add("/home/ann/p/p.qvdb");
        config.SaveSettings();
    }
    QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), installed);
    QCOMPARE(ReadAll(root + "qmtFE.ini"), QByteArray("[Options]\nsplashEnabled=0\n"));
    QVERIFY(!ReadAll(root + "qmt.conf").contains("/home/ann"));
    QVERIFY(ReadAll(user + "qmt.conf").contains("(home \"/home/ann/qmt\")"));
    const TIniFile mine(user + "qmtFE.ini");
    QCOMPARE(mine.ReadString("MRUProjFiles", "MRUProjFile1", ""), QString("/home/ann/p/p.qvdb"));
    QVERIFY(QFileInfo(user + "qmtKS.ini").isFile());
    // The next start reads the user's files, not the installation's.
    TFEConfig again;
    again.SetInstallPlaces(p.places);
    again.LoadSettings();
    QCOMPARE(again.home, QString("/home/ann/qmt"));
    QCOMPARE(again.RecentProjects().Item(0), QString("/home/ann/p/p.qvdb"));
}

void TestFEConfig::unwritableRootDoesNotStopLoading()
{
    TTestRoot root;
    QTemporaryDir xdg;
    // A throwaway configuration home for this test only. m_xdg is put back once the store has
    // gone.
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    // A root whose parent is a regular file cannot be written, whoever runs the test: the
    // settings live in the user's folder instead.
    WriteAll(root.File("plain"), "x");
    // QUORVANT_ROOT is set to a path under a regular file, so the root cannot be created whatever
    // the user's permissions.
    qputenv("QUORVANT_ROOT", root.File("plain/inner").toUtf8());
    {
        TFEConfig config;
        // The store already picks the user folder when it is constructed, before any load.
        QCOMPARE(config.settingsFileName, xdg.filePath("quorvant-studio/qmtFE.ini"));
        config.LoadSettings();
        QVERIFY2(config.loadErrors.isEmpty(), qPrintable(config.loadErrors.join('\n')));
        QCOMPARE(config.editorOptions.TabWidth, 4);
        config.SaveWindowPlacement("Main", {1, 2, 3, 4, false});
    }
    qputenv("XDG_CONFIG_HOME", m_xdg.path().toUtf8());
    QCOMPARE(ReadAll(root.File("plain")), QByteArray("x"));
    // Saving the window placement writes only to the user folder, and the regular file standing in
    // the root's path is unchanged.
    QVERIFY(ReadAll(xdg.filePath("quorvant-studio/qmtFE.ini")).contains("[Main]\nLeft=1\n"));
}

void TestFEConfig::unwritableSettingsFolderDoesNotStopLoading()
{
    TTestRoot root;
    // Neither the root nor the user's folder can be made, whoever runs the test.
    WriteAll(root.File("plain"), "x");
    qputenv("QUORVANT_ROOT", root.File("plain/inner").toUtf8());
    // The configuration home is also placed under the regular file, so the user folder cannot be
    // made either.
    qputenv("XDG_CONFIG_HOME", root.File("plain/config").toUtf8());
    TFEConfig config;
    config.LoadSettings();
    qputenv("XDG_CONFIG_HOME", m_xdg.path().toUtf8());
    // The folder could not be made, and so the save after loading failed too.
    QCOMPARE(config.loadErrors.size(), 2);
    QVERIFY(config.loadErrors.at(0).contains(root.File("plain/config/quorvant-studio")));
    QVERIFY(config.loadErrors.at(1).contains("qmtKS.ini"));
    QCOMPARE(config.editorOptions.TabWidth, 4);
    // Once loaded, every later save fails with EFileError instead of returning quietly.
    QVERIFY_THROWS_EXCEPTION(EFileError, config.SaveSettings());
    QVERIFY_THROWS_EXCEPTION(EFileError, config.SaveWindowPlacement("Main", {1, 2, 3, 4, false}));
    QCOMPARE(ReadAll(root.File("plain")), QByteArray("x"));
}

void TestFEConfig::readOnlyDirectory()
{
    if (RunningAsRoot())
        QSKIP("Permissions do not stop root from writing; the regular-file parent case covers it");
    TTestRoot root;
    QTemporaryDir xdg;
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    // Gives the owner read and search access but no write access, so the root can be read but not
    // written.
    QFile::setPermissions(root.Path(), QFile::ReadOwner | QFile::ExeOwner);
    TFEConfig config;
    config.LoadSettings();
    qputenv("XDG_CONFIG_HOME", m_xdg.path().toUtf8());
    // A root the user may not write keeps no settings; the user's folder does.
    QVERIFY2(config.loadErrors.isEmpty(), qPrintable(config.loadErrors.join('\n')));
    // The root gets no files at all, and the settings are created in the user folder.
    QCOMPARE(QDir(root.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(QFileInfo(xdg.filePath("quorvant-studio/qmtFE.ini")).isFile());
    // Restores owner write access, undoing the change this test made to the root.
    QFile::setPermissions(root.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// SaveSettings writes into the in-memory file in a fixed order and flushes it only at the end.
// When the key file fails, the disk copy is not touched, and only the sections written before the
// key file hold the new values.
void TestFEConfig::failingKeysFileEndsTheSave()
{
    TTestRoot root;
    {
        TFEConfig config;
        config.LoadSettings();
    }
    const QByteArray before = ReadAll(root.File("qmtFE.ini"));
    // A directory where qmtKS.ini belongs makes its write fail even for root.
    QFile::remove(root.File("qmtKS.ini"));
    QVERIFY(QDir(root.Path()).mkdir("qmtKS.ini"));
    TFEConfig config;
    config.LoadSettings();
    // The only load error is the key file, which the save run at load could not write over the
    // directory.
    QCOMPARE(config.loadErrors.size(), 1);
    config.projectNavWidth = 321;
    config.editorOptions.TabWidth = 7;
    QVERIFY_THROWS_EXCEPTION(EFileError, config.SaveSettings());
    QCOMPARE(ReadAll(root.File("qmtFE.ini")), before);
    // The save stopped at the key file: what comes before it is in memory, what follows is not.
    QCOMPARE(config.settingsFile.ReadInteger("Workspace", "projectNavWidth", 0), 321);
    // EditorOptions comes after the key file, so TabWidth in memory is still 4, not 7.
    QCOMPARE(config.settingsFile.ReadInteger("EditorOptions", "TabWidth", 0), 4);
}

void TestFEConfig::destructorFlushes()
{
    TTestRoot root;
    {
        TFEConfig config;
        config.LoadSettings();
        // The value is written straight into the store's in-memory file. The destructor's flush is
        // the only thing that puts it on disk.
        config.settingsFile.WriteString("Extra", "k", "v");
    }
    QCOMPARE(TIniFile(root.File("qmtFE.ini")).ReadString("Extra", "k", ""), QString("v"));
}

// The default files the build installs beside the IDE, as an installer would: the
// configuration keeps its comment lines whole, and the tags tool beside the IDE is named.
void TestFEConfig::installedDefaultFiles()
{
    TTestRoot root;
    // Runs the build's defaults script through CMake with BIN_DIR set to the root, as an installer
    // would. It has 60 seconds and must exit with 0.
    QProcess cmake;
    cmake.start(QStringLiteral(QV_CMAKE_COMMAND),
                {"-DBIN_DIR=" + QDir(root.Path()).absolutePath(), "-P",
                 QStringLiteral(QV_DEFAULTS_SCRIPT)});
    QVERIFY(cmake.waitForFinished(60000));
    QCOMPARE(cmake.exitCode(), 0);
    // The installed configuration uses CRLF line ends, so it is split on them to compare the first
    // five comment lines whole.
    const QStringList conf = QString::fromUtf8(ReadAll(root.File("qmt.conf"))).split("\r\n");
    QCOMPARE(conf.mid(0, 5),
             QStringList({"; Quorvant Compiler Configuration File", ";",
                          ";; written by the build as a default; the build never replaces it",
                          ";; lines starting with a semi-colon are considered comments", ";"}));
    WriteAll(root.File("qmttags"), "#!/bin/sh\n"); // as the build puts it there
    TFEConfig config;
    config.LoadSettings();
    QVERIFY2(config.loadErrors.isEmpty(), qPrintable(config.loadErrors.join('\n')));
    // The default names the tags tool beside the IDE, so tagging is on from the first start.
    QCOMPARE(config.qmttagsBinary, root.File("qmttags"));
    QVERIFY(config.tagsEnabled);
    QCOMPARE(config.qmtConfigFile, root.File("qmt.conf"));
    // The PHP list comes from the installed configuration and loads with no errors.
    QCOMPARE(config.phpExtensions, QStringList({"php", "inc"}));
}

// A recent entry in another encoding than UTF-8 comes back as the same bytes.
void TestFEConfig::foreignBytesInRecentLists()
{
    TTestRoot root;
    // \xE9 is a lone byte that is not valid UTF-8 on its own.
    WriteAll(root.File("qmtFE.ini"), "[MRUFiles]\nMRUFile1=/p/caf\xE9.php\n");
    {
        TFEConfig config;
        config.LoadSettings();
        QCOMPARE(config.RecentFiles().Count(), 1);
        config.SaveSettings();
    }
    const QByteArray written = ReadAll(root.File("qmtFE.ini"));
    QVERIFY2(written.contains("MRUFile1=/p/caf\xE9.php\n"), written.constData());
    // EF BF BD is the UTF-8 form of the replacement character. It must not appear, so the byte was
    // not replaced during the load-and-save round trip.
    QVERIFY(!written.contains("\xEF\xBF\xBD"));
}

// Settings files that are no regular files read as missing, at once.
void TestFEConfig::specialFilesDoNotBlockTheStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO settings") << "qmtFE.ini" << "fifo";
    QTest::newRow("FIFO key bindings") << "qmtKS.ini" << "fifo";
    QTest::newRow("dangling link settings") << "qmtFE.ini" << "dangling";
}

// A FIFO, or a symbolic link to a missing target, in place of a settings file must not stop
// LoadSettings from returning. Defaults load, such as TabWidth 4.
void TestFEConfig::specialFilesDoNotBlockTheStart()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    TTestRoot root;
    const QString path = root.File(name);
    // The FIFO is made with owner read and write permission, and mkfifo must return 0.
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(root.File("gone/nowhere.ini"), path));
    TFEConfig config;
    config.LoadSettings(); // before: blocked for ever in open() on the FIFO
    QCOMPARE(config.editorOptions.TabWidth, 4);
    // Only the FIFO rows check the file afterwards. The dangling link row checks only that loading
    // returns with defaults.
    if (kind == "fifo") {
        // The first save puts a regular file in its place.
        QVERIFY(config.loadErrors.isEmpty());
        QVERIFY(QFileInfo(path).isFile());
    }
}

QTEST_GUILESS_MAIN(TestFEConfig)
#include "tst_feconfig.moc"
