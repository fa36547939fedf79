// The commands module: registry and filters, choosing a highlighter for a file, the save and
// open dialogs, recent lists, untitled numbers, image lists and the shared actions driven
// through the process-wide command slots.
#include "editor/commandsmodule.h"
#include "editor/images.h"

#include "common/editappintfs.h"
#include "project/projectprop.h"
#include "scripteddialogs.h"
#include "testroot.h"

#include <QtTest>
#include <functional>
#include <map>

namespace {

// Every command interface at once: queries answer from a set of names, operations are logged.
class TFakeCommands : public IFileCommands, public IEditCommands, public ISearchCommands,
                      public IProjectCommands {
public:
    // Query names that answer true; any query whose name is missing answers false.
    QSet<QString> can;
    // Operations in the order they were invoked, so a test can check both which ran and that
    // nothing else did.
    QStringList calls;
    // Every action handed to the two lookup queries, across all UpdateActions calls.
    QList<QAction *> askedWith;

    bool Q(const char *name) { return can.contains(QLatin1String(name)); }
    void C(const char *name) { calls << QLatin1String(name); }

    bool CanClose() override { return Q("CanClose"); }
    bool CanSave() override { return Q("CanSave"); }
    bool CanSaveAs() override { return Q("CanSaveAs"); }
    void Close() override { C("Close"); }
    void Save() override { C("Save"); }
    void SaveAs() override { C("SaveAs"); }

    bool CanCopy() override { return Q("CanCopy"); }
    bool CanCut() override { return Q("CanCut"); }
    bool CanDelete() override { return Q("CanDelete"); }
    bool CanPaste() override { return Q("CanPaste"); }
    bool CanRedo() override { return Q("CanRedo"); }
    bool CanSelectAll() override { return Q("CanSelectAll"); }
    bool CanUndo() override { return Q("CanUndo"); }
    void Copy() override { C("Copy"); }
    void Cut() override { C("Cut"); }
    void Delete() override { C("Delete"); }
    void Paste() override { C("Paste"); }
    void Redo() override { C("Redo"); }
    void SelectAll() override { C("SelectAll"); }
    void Undo() override { C("Undo"); }

    bool CanFind() override { return Q("CanFind"); }
    bool CanFindNext() override { return Q("CanFindNext"); }
    bool CanFindPrev() override { return Q("CanFindPrev"); }
    bool CanReplace() override { return Q("CanReplace"); }
    void Find() override { C("Find"); }
    void FindNext() override { C("FindNext"); }
    void FindPrev() override { C("FindPrev"); }
    void Replace() override { C("Replace"); }

    bool CanCloseProject() override { return Q("CanCloseProject"); }
    bool CanSaveProjectAs() override { return Q("CanSaveProjectAs"); }
    bool CanShowProperties() override { return Q("CanShowProperties"); }
    bool CanBuild() override { return Q("CanBuild"); }
    bool CanInterpret() override { return Q("CanInterpret"); }
    bool CanClean() override { return Q("CanClean"); }
    bool CanRunProgram() override { return Q("CanRunProgram"); }
    bool CanSetProgramArgs() override { return Q("CanSetProgramArgs"); }
    bool CanDeploy() override { return Q("CanDeploy"); }
    // Records the action and rewrites its caption, so a test can see that the module passes its
    // own action and keeps the caption the query sets.
    bool CanFindDeclaration(QAction *a) override
    {
        askedWith << a;
        a->setText("Find Declaration of foo");
        return Q("CanFindDeclaration");
    }
    // Records the action but leaves its caption as it is, unlike CanFindDeclaration.
    bool CanTopicSearch(QAction *a) override
    {
        askedWith << a;
        return Q("CanTopicSearch");
    }
    bool CanBrowseFolder() override { return Q("CanBrowseFolder"); }
    // Listed with the queries, so a test turns the busy state on by putting "IsBusy" into can.
    bool IsBusy() override { return Q("IsBusy"); }
    void Interpret() override { C("Interpret"); }
    void Clean() override { C("Clean"); }
    void CloseProject() override { C("CloseProject"); }
    void Build() override { C("Build"); }
    void ShowProperties() override { C("ShowProperties"); }
    void NewProject() override { C("NewProject"); }
    void Deploy() override { C("Deploy"); }
    void RunProgram() override { C("RunProgram"); }
    void SetProgramArgs() override { C("SetProgramArgs"); }
    void SaveProjectAs() override { C("SaveProjectAs"); }
    void OpenProject() override { C("OpenProject"); }
    void FindDeclaration() override { C("FindDeclaration"); }
    void TopicSearch() override { C("TopicSearch"); }
    void BrowseFolder() override { C("BrowseFolder"); }
};

// Fills the four command slots with one fake and empties them again.
struct TSlots {
    // One fake serves all four slots, so a single can set and a single calls log cover every
    // action.
    std::shared_ptr<TFakeCommands> fake = std::make_shared<TFakeCommands>();
    TSlots()
    {
        AppSlots::FileCommands = fake;
        AppSlots::EditCommands = fake;
        AppSlots::SearchCommands = fake;
        // The project slot takes a plain pointer rather than a shared one, so it stays valid only
        // while this struct holds fake.
        AppSlots::ProjectCommands = fake.get();
    }
    // The destructor body runs before members are destroyed, so the slots are emptied before fake
    // can be released and the plain project pointer never dangles.
    ~TSlots() { AppSlots::ClearAll(); }
};

// Keeps the save request so the start folder and proposed name can be checked.
class TSaveRecorder : public TScriptedDialogs {
public:
    // Copy of the most recent request, whether it came from a save or an open prompt.
    TFileDialogRequest last;
    // Keeps the request, then returns whatever answer the scripted base has queued.
    QString SaveFileName(TFileDialogRequest &request) override
    {
        last = request;
        return TScriptedDialogs::SaveFileName(request);
    }
    QStringList OpenFileNames(TFileDialogRequest &request) override
    {
        last = request;
        return TScriptedDialogs::OpenFileNames(request);
    }
};

// Filters in the module's own "description|patterns" form; the open-filter tests join them with
// '|' in a fixed order.
const QString PhpF = "PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc";
const QString CppF = "C files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp";
const QString HtmlF = "HTML Documents (*.htm;*.html)|*.htm;*.html";
const QString IniF = "INI Files (*.ini)|*.ini";
const QString PerlF = "Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi";
const QString SqlF = "SQL files (*.sql)|*.sql";
const QString XmlF = "XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd";

// True only when every pixel of the icon rendered at ImageSize is fully transparent; an icon that
// yields an empty image skips both loops and also counts as blank.
bool IsBlank(const QIcon &icon)
{
    const QImage img = icon.pixmap(ImageSize, ImageSize).toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                return false;
    return true;
}

} // namespace

// m_root supplies the paths the tests need, such as the project directory.
class TestCommandsModule : public QObject {
    Q_OBJECT
    TTestRoot m_root;

private slots:
    // Runs after every test function, so a test that fails while the slots are filled cannot leave
    // them filled for the next one.
    void cleanup() { AppSlots::ClearAll(); }

    // The constructor sets the process-wide pointer and the destructor clears it; the inner block
    // destroys the module before the last check.
    void processWidePointer()
    {
        QVERIFY(!CommandsDataModule);
        {
            TCommandsDataModule module;
            QCOMPARE(CommandsDataModule, &module);
        }
        QVERIFY(!CommandsDataModule);
    }

    // The registry is a list of name and highlighter pairs sorted by name; "PHP" maps to
    // SynDefaultPHPSyn, and SynPHPSyn1 stays out of it even though its language name is also PHP.
    void registryHoldsEightInOrder()
    {
        TCommandsDataModule m;
        const THighlighterList expected = {
            {"C/C++", m.SynCppSyn1},        {"General Multi-Highlighter", m.SynMultiSyn1},
            {"HTML", m.SynHTMLSyn1},        {"INI", m.SynIniSyn1},
            {"Perl", m.SynPerlSyn1},        {"PHP", m.SynDefaultPHPSyn},
            {"SQL", m.SynSQLSyn1},          {"XML", m.SynXMLSyn1}};
        QCOMPARE(m.Highlighters(), expected);
        for (const auto &e : m.Highlighters())
            QVERIFY(e.second != m.SynPHPSyn1);
        QCOMPARE(m.SynPHPSyn1->languageName(), QString("PHP"));
        QCOMPARE(m.SynPHPSyn1->exclusionMark(), 1);
        QCOMPARE(m.SynMultiSyn1->exclusionMark(), 1);
        QCOMPARE(m.SynDefaultPHPSyn->exclusionMark(), 1);
        QCOMPARE(m.SynCppSyn1->exclusionMark(), 0);
    }

    // The PHP filter appears once and leads, then C, HTML, INI, Perl, SQL and XML, then the
    // catch-all, all joined by '|'; the multi-highlighter and the default PHP highlighter both
    // start with the same PHP filter.
    void initialOpenFilter()
    {
        TCommandsDataModule m;
        const QString expected = QStringList({PhpF, CppF, HtmlF, IniF, PerlF, SqlF, XmlF,
                                              "All files|*"})
                                     .join('|');
        QCOMPARE(m.OpenFilter(), expected);
        QCOMPARE(m.SynMultiSyn1->filter(), PhpF);
        QCOMPARE(m.SynDefaultPHPSyn->filter(), PhpF);
    }

    // Only the suffix of the last path component counts, matched without regard to case: "a.PHP"
    // finds PHP, "php.ini" finds INI, and "/x.php/readme" finds nothing; PHP files go to the
    // multi-highlighter, not to SynPHPSyn1.
    void highlighterForFile_data()
    {
        QTest::addColumn<QStringList>("phpExtensions"); // empty: not applied
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected"); // member name, empty for none
        const QStringList none;
        const QStringList configured = {"php", "inc"};
        QTest::newRow("upper case php") << none << "a.PHP" << "SynMultiSyn1";
        QTest::newRow("header") << none << "/src/a.h" << "SynCppSyn1";
        QTest::newRow("text") << none << "a.txt" << "";
        QTest::newRow("no extension") << none << "Makefile" << "";
        QTest::newRow("dot in folder only") << none << "/x.php/readme" << "";
        QTest::newRow("empty") << none << "" << "";
        QTest::newRow("perl cgi") << none << "t.cgi" << "SynPerlSyn1";
        QTest::newRow("ini") << none << "php.ini" << "SynIniSyn1";
        QTest::newRow("configured php") << configured << "a.php" << "SynMultiSyn1";
        // With PHP set to {"php", "inc"}, php3 is no longer in the multi-highlighter's list, but
        // the default PHP highlighter keeps its initial filter and still takes "a.php3".
        QTest::newRow("php3 only in the initial filter") << configured << "a.php3"
                                                         << "SynDefaultPHPSyn";
    }
    void highlighterForFile()
    {
        QFETCH(QStringList, phpExtensions);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        TCommandsDataModule m;
        if (!phpExtensions.isEmpty())
            m.SetPHPExtensions(phpExtensions);
        // The empty name stands for "no highlighter" and maps to nullptr; at() throws on a
        // misspelled name in the data instead of quietly comparing against nullptr.
        const std::map<QString, THighlighter *> byName = {
            {"", nullptr},
            {"SynMultiSyn1", m.SynMultiSyn1},
            {"SynCppSyn1", m.SynCppSyn1},
            {"SynPerlSyn1", m.SynPerlSyn1},
            {"SynIniSyn1", m.SynIniSyn1},
            {"SynDefaultPHPSyn", m.SynDefaultPHPSyn}};
        QCOMPARE(m.HighlighterForFile(file), byName.at(expected));
    }

    // A setter rebuilds the highlighter's filter and the open filter in place: {"htm", "html",
    // "tpl"} becomes "HTML Files (*.htm;*.html;*.tpl)|*.htm;*.html;*.tpl", so the description now
    // reads "HTML Files" instead of the initial "HTML Documents".
    void extensionSetters()
    {
        TCommandsDataModule m;
        m.SetHTMLExtensions({"htm", "html", "tpl"});
        QCOMPARE(m.HighlighterForFile("page.tpl"), m.SynHTMLSyn1);
        const QString html = "HTML Files (*.htm;*.html;*.tpl)|*.htm;*.html;*.tpl";
        QCOMPARE(m.OpenFilter(), QStringList({PhpF, CppF, html, IniF, PerlF, SqlF, XmlF,
                                              "All files|*"})
                                     .join('|'));

        // The PHP setter changes SynPHPSyn1 and the multi-highlighter but leaves SynDefaultPHPSyn
        // at its initial filter, and the new PHP filter still leads the open filter.
        m.SetPHPExtensions({"php", "phtm"});
        const QString php = "PHP Files (*.php;*.phtm)|*.php;*.phtm";
        QCOMPARE(m.SynPHPSyn1->filter(), php);
        QCOMPARE(m.SynMultiSyn1->filter(), php);
        QCOMPARE(m.SynDefaultPHPSyn->filter(), PhpF);
        QVERIFY(m.OpenFilter().startsWith(php + "|" + CppF + "|"));
        QCOMPARE(m.HighlighterForFile("a.phtm"), m.SynMultiSyn1);

        // XML stays last before the catch-all, so its new filter sits right in front of "|All
        // files|*".
        m.SetXMLExtensions({"xml", "glade"});
        QCOMPARE(m.SynXMLSyn1->filter(), QString("XML Files (*.xml;*.glade)|*.xml;*.glade"));
        QVERIFY(m.OpenFilter().endsWith("|XML Files (*.xml;*.glade)|*.xml;*.glade|All files|*"));
        QCOMPARE(m.HighlighterForFile("w.glade"), m.SynXMLSyn1);
    }

    // Without a config, BuildExtensionFilter only formats the filter; once a config is set,
    // applying a list appends the extensions not yet in editableExtensions, in order and without
    // duplicates: {"txt", "php"} plus {"php", "inc", "module"} gives {"txt", "php", "inc",
    // "module"}.
    void buildExtensionFilterExtendsEditableList()
    {
        TFEConfig config;
        config.editableExtensions = {"txt", "php"};
        TCommandsDataModule m;
        QCOMPARE(m.BuildExtensionFilter("T", {"a"}), QString("T (*.a)|*.a")); // no config yet
        QCOMPARE(config.editableExtensions, QStringList({"txt", "php"}));
        m.SetConfig(&config);
        m.SetPHPExtensions({"php", "inc", "module"});
        QCOMPARE(config.editableExtensions, QStringList({"txt", "php", "inc", "module"}));
        m.SetPHPExtensions({"php", "inc", "module"}); // applying again adds nothing
        QCOMPARE(config.editableExtensions, QStringList({"txt", "php", "inc", "module"}));
    }

    // The config pushes its lists to the registered listener only when PublishExtensionLists is
    // called; assigning htmlExtensions alone changes nothing in the module.
    void settingsStorePublishesToModule()
    {
        TFEConfig config;
        TCommandsDataModule m;
        config.SetExtensionListener(&m);
        config.htmlExtensions = {"htm", "tpl"};
        config.PublishExtensionLists();
        QCOMPARE(m.SynHTMLSyn1->filter(), QString("HTML Files (*.htm;*.tpl)|*.htm;*.tpl"));
    }

    // The dialog gets Qt's filter form: '|' pairs become "description;;" entries with
    // space-separated patterns, so the PHP highlighter's filter comes first and "All files (*)"
    // last, or alone when no highlighter is given.
    void promptSaveFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("projectOpen");
        QTest::addColumn<bool>("withHighlighter");
        QTest::addColumn<QString>("answer"); // empty: cancelled
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("finalName");
        QTest::addColumn<QString>("startDir"); // "<project>" for the project directory
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("filter");
        const QString phpQt = "PHP Files (*.php *.php3 *.phtml *.inc);;All files (*)";
        // An untitled file whose chosen name has no extension in its last component gets ".php",
        // with or without a highlighter; "/w.d/page" shows that a dot in the folder does not
        // count.
        QTest::newRow("new gets .php") << "" << false << true << "/w/page" << true
                                       << "/w/page.php" << "" << "" << phpQt;
        QTest::newRow("new keeps its extension") << "" << false << false << "/w/a.txt" << true
                                                 << "/w/a.txt" << "" << ""
                                                 << "All files (*)";
        QTest::newRow("new dot in folder") << "" << false << false << "/w.d/page" << true
                                           << "/w.d/page.php" << "" << "" << "All files (*)";
        // An untitled file starts in the project directory only when a project is open, and
        // otherwise in an empty directory; an answer that already has an extension keeps it.
        QTest::newRow("new starts in project") << "" << true << true << "/w/x.inc" << true
                                               << "/w/x.inc" << "<project>" << "" << phpQt;
        // An existing file starts in its own folder with its own name proposed, and the answer is
        // used exactly as chosen, with no extension added.
        QTest::newRow("existing keeps name as chosen")
            << "/old/dir/a.php" << true << true << "/w/renamed" << true << "/w/renamed"
            << "/old/dir" << "a.php" << phpQt;
        // When nothing is queued the prompt counts as cancelled: it returns false and leaves
        // fileName untouched.
        QTest::newRow("cancel leaves name") << "/old/a.php" << false << false << "" << false
                                            << "/old/a.php" << "/old" << "a.php"
                                            << "All files (*)";
    }
    void promptSaveFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, projectOpen);
        QFETCH(bool, withHighlighter);
        QFETCH(QString, answer);
        QFETCH(bool, result);
        QFETCH(QString, finalName);
        QFETCH(QString, startDir);
        QFETCH(QString, proposed);
        QFETCH(QString, filter);
        // Only answers queued with QueueFiles come back; when none is queued the dialog behaves as
        // cancelled.
        TSaveRecorder dialogs;
        if (!answer.isEmpty())
            dialogs.QueueFiles({answer});
        TFEConfig config;
        TProjectProp project(&config);
        project.projectDirectory = m_root.File("proj");
        project.isOpen = projectOpen;
        TCommandsDataModule m;
        m.SetProject(&project);
        QString fileName = name;
        QCOMPARE(m.PromptSaveFileName(fileName, withHighlighter ? m.SynPHPSyn1 : nullptr),
                 result);
        QCOMPARE(fileName, finalName);
        // Exactly one dialog per prompt, including the cancelled case.
        QCOMPARE(dialogs.Count(), 1);
        QCOMPARE(dialogs.last.caption, QString("Save As"));
        QCOMPARE(dialogs.last.directory,
                 startDir == "<project>" ? project.projectDirectory : startDir);
        QCOMPARE(dialogs.last.fileName, proposed);
        QCOMPARE(dialogs.last.filter, filter);
    }

    // The open prompt allows multi-select, starts in the given folder and uses the open filter in
    // Qt's form; called without a folder and with nothing queued, it returns an empty list.
    void promptOpenFileNames()
    {
        TSaveRecorder dialogs;
        dialogs.QueueFiles({"/a/x.php", "/a/y.sql"});
        TCommandsDataModule m;
        QCOMPARE(m.PromptOpenFileNames("/a"), QStringList({"/a/x.php", "/a/y.sql"}));
        QCOMPARE(dialogs.last.caption, QString("Open"));
        QCOMPARE(dialogs.last.directory, QString("/a"));
        QVERIFY(dialogs.last.multiSelect);
        QVERIFY(dialogs.last.filter.startsWith(
            "PHP Files (*.php *.php3 *.phtml *.inc);;C files (*.c *.cpp *.h *.hpp);;"));
        QVERIFY(dialogs.last.filter.endsWith(";;All files (*)"));
        QVERIFY(m.PromptOpenFileNames().isEmpty()); // nothing queued: cancelled
    }

    void recentListsKeepTenMostRecent()
    {
        TCommandsDataModule m;
        for (int i = 1; i <= 11; ++i)
            m.AddRecentFile(QString("/f%1.php").arg(i));
        // Eleven adds with the newest first: "/f1.php" drops off the end, leaving "/f11.php" at 0
        // through "/f2.php" at 9; indexes outside 0..9 give an empty string rather than failing.
        QCOMPARE(m.RecentFileCount(), 10);
        QCOMPARE(m.RecentFile(0), QString("/f11.php"));
        QCOMPARE(m.RecentFile(9), QString("/f2.php"));
        QCOMPARE(m.RecentFile(10), QString());
        QCOMPARE(m.RecentFile(-1), QString());

        // Paths compare as the file system does: on Linux "/F5.PHP" is another file.
        m.AddRecentFile("/f5.php");
        // "/f5.php" was at index 6; adding it again moves it to the front without a second copy,
        // so the count stays 10.
        QCOMPARE(m.RecentFileCount(), 10);
        QCOMPARE(m.RecentFile(0), QString("/f5.php"));
        QCOMPARE(m.RecentFileList().Items().count("/f5.php"), 1);
        // A new entry goes to the front and pushes the earlier "/f5.php" to index 1.
        m.AddRecentFile("/F5.PHP");
        QCOMPARE(m.RecentFile(0), QString("/F5.PHP"));
        QCOMPARE(m.RecentFile(1), QString("/f5.php"));

        // An empty path is ignored and the front entry stays as it was.
        m.AddRecentFile("");
        QCOMPARE(m.RecentFile(0), QString("/F5.PHP"));
        // Removing an entry closes the gap, so the count drops to 9 and the next entry moves up to
        // the front.
        m.RemoveRecentFile("/F5.PHP");
        QCOMPARE(m.RecentFileCount(), 9);
        QCOMPARE(m.RecentFile(0), QString("/f5.php"));
        QCOMPARE(m.RecentProjectCount(), 0); // the lists are separate
    }

    // Recent projects follow the same rules in their own list: re-adding "/p/a.qvdb" moves it back
    // to the front, and the file list stays empty.
    void recentProjects()
    {
        TCommandsDataModule m;
        m.AddRecentProject("/p/a.qvdb");
        m.AddRecentProject("/p/b.qvdb");
        m.AddRecentProject("/p/a.qvdb");
        QCOMPARE(m.RecentProjectCount(), 2);
        QCOMPARE(m.RecentProject(0), QString("/p/a.qvdb"));
        QCOMPARE(m.RecentProject(1), QString("/p/b.qvdb"));
        m.RemoveRecentProject("/p/B.QVDB"); // another file here: nothing to remove
        QCOMPARE(m.RecentProjectCount(), 2);
        m.RemoveRecentProject("/p/b.qvdb");
        QCOMPARE(m.RecentProjectCount(), 1);
        QCOMPARE(m.RecentFileCount(), 0);
    }

    // Allocation always hands out the smallest free positive number, and a released number becomes
    // free again.
    void untitledNumbers()
    {
        TCommandsDataModule m;
        m.ReleaseUntitledNumber(1); // before any allocation: ignored
        QCOMPARE(m.AllocUntitledNumber(), 1);
        QCOMPARE(m.AllocUntitledNumber(), 2);
        QCOMPARE(m.AllocUntitledNumber(), 3);
        m.ReleaseUntitledNumber(2);
        QCOMPARE(m.AllocUntitledNumber(), 2);
        for (int n = 4; n <= 32; ++n)
            QCOMPARE(m.AllocUntitledNumber(), n);
        // The first 32 numbers are handed out in order; asking for the 33rd extends the set
        // instead of failing.
        QCOMPARE(m.AllocUntitledNumber(), 33); // grows the set
        QCOMPARE(m.AllocUntitledNumber(), 34);
        // 0 and -3 must not become free numbers, or they would be handed out before 7.
        m.ReleaseUntitledNumber(0);
        m.ReleaseUntitledNumber(-3);
        m.ReleaseUntitledNumber(1000);
        m.ReleaseUntitledNumber(33);
        m.ReleaseUntitledNumber(7);
        // After 33 and 7 are released, allocation returns 7, then 33, then the next new number,
        // 35.
        QCOMPARE(m.AllocUntitledNumber(), 7);
        QCOMPARE(m.AllocUntitledNumber(), 33);
        QCOMPARE(m.AllocUntitledNumber(), 35);
    }

    // Expected sizes per list: 31 enabled, 30 disabled, 8 tag, 5 misc and 7 debug icons; each must
    // render at ImageSize square, draw at least one visible pixel and differ from every other icon
    // in its list.
    void imageLists()
    {
        TCommandsDataModule m;
        const QList<QPair<QList<QIcon>, int>> lists = {{m.EnabledImages(), 31},
                                                       {m.DisabledImages(), 30},
                                                       {m.TagImages(), 8},
                                                       {m.MiscIcons(), 5},
                                                       {m.DebugIcons(), 7}};
        for (const auto &[icons, count] : lists) {
            QCOMPARE(icons.size(), count);
            QList<QImage> seen;
            for (int i = 0; i < icons.size(); ++i) {
                QVERIFY2(!IsBlank(icons[i]), qPrintable(QString::number(i)));
                const QImage img = icons[i].pixmap(ImageSize, ImageSize).toImage();
                QCOMPARE(img.size(), QSize(ImageSize, ImageSize));
                // QImage equality compares pixel contents, so two identical icons count as
                // duplicates.
                QVERIFY2(!seen.contains(img), qPrintable(QString("duplicate %1").arg(i)));
                seen << img;
            }
        }
        // At index 13 the disabled image must differ from the enabled one, not be a copy of it.
        QVERIFY(m.EnabledImage(13).pixmap(16).toImage()
                != m.DisabledImage(13).pixmap(16).toImage());
        // 31 is one past the last enabled icon and 30 one past the last disabled icon;
        // out-of-range and negative indexes give a null icon.
        QVERIFY(m.EnabledImage(31).isNull());
        QVERIFY(m.DisabledImage(30).isNull());
        QVERIFY(m.TagImage(-1).isNull());
    }

    void actionProperties_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<int>("image");
        // The row name doubles as the action's object name, which is how the test finds the
        // action.
        auto row = [](const char *n, const char *cat, const char *cap, const char *hint,
                      const QKeySequence &key, int img) {
            QTest::newRow(n) << n << cat << cap << hint << key << img;
        };
        // Image index -1 means no icon; every other index must produce a non-null icon.
        row("actFileSave", "File", "&Save", "Save active file", QKeySequence("Ctrl+S"), 22);
        row("actFileSaveAs", "File", "Save &As...", "Save active file with different name",
            QKeySequence("Ctrl+Alt+S"), 29);
        row("actFileClose", "File", "&Close", "Close current file", {}, -1);
        row("actEditCut", "Edit", "Cu&t", "Cut selected text", QKeySequence("Ctrl+X"), 3);
        row("actEditCopy", "Edit", "&Copy", "Copy selected text", QKeySequence("Ctrl+C"), 1);
        row("actEditPaste", "Edit", "&Paste", "Paste text from clipboard",
            QKeySequence("Ctrl+V"), 15);
        row("actEditDelete", "Edit", "De&lete", "Delete current text", {}, 4);
        row("actEditUndo", "Edit", "&Undo", "Undo last action", QKeySequence("Ctrl+Z"), 26);
        row("actEditRedo", "Edit", "&Redo", "Redo last action", QKeySequence("Shift+Ctrl+Z"),
            20);
        row("actEditSelectAll", "Edit", "Select &All", "Select all text",
            QKeySequence("Ctrl+A"), -1);
        row("actSearchFind", "Search", "&Find...", "Find text in current editor",
            QKeySequence("Ctrl+F"), 23);
        row("actSearchFindNext", "Search", "Find &Next", "Find next instance of text",
            QKeySequence("Ctrl+G"), -1);
        row("actSearchFindPrev", "Search", "Find &Previous", "Find previous instance of text",
            QKeySequence("Ctrl+Alt+G"), -1);
        row("actSearchReplace", "Search", "&Replace...", "Search and replace text",
            QKeySequence("Ctrl+R"), -1);
        row("actProjectProp", "Project", "&Properties", "Project properties", {}, 8);
        row("actProjectNew", "Project", "&New", "Create new project", {}, -1);
        row("actProjectClean", "Project", "C&lean", "Clean project build files", {}, -1);
        row("actProjectSaveAs", "Project", "Save &As...",
            "Save project with new project file name", {}, -1);
        row("actProjectClose", "Project", "&Close", "Close project", {}, -1);
        row("actProjectOpen", "Project", "&Open", "Open existing project", {}, 14);
        row("actProjectInterpret", "Project", "Interpret Main File",
            "Interpret the main file of the project", {}, -1);
        row("actRunBinary", "Project", "Run Project", "", {}, -1);
        row("actProjectInstall", "Project", "&Deploy...", "", {}, -1);
        row("actProjectSetArgs", "Project", "Program Arguments...", "", {}, -1);
        row("actProjectFindDecl", "Project", "Find Declaration", "", {}, -1);
        row("actProjectBrowseFolder", "Project", "Browse Project Folder...", "", {}, -1);
        row("actProjectBuild", "Project", "&Build", "", {}, -1);
        row("actTopicSearch", "Help", "Topic Search", "", {}, -1);
    }
    void actionProperties()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QKeySequence, shortcut);
        QFETCH(int, image);
        TCommandsDataModule m;
        // 28 actions, one per data row, each reachable by its object name and listed in Actions().
        QCOMPARE(m.Actions().size(), 28);
        QAction *a = m.findChild<QAction *>(name);
        QVERIFY(a);
        QVERIFY(m.Actions().contains(a));
        QCOMPARE(a->property("category").toString(), category);
        QCOMPARE(a->text(), caption);
        // Rows with an empty hint leave the status tip unchecked.
        if (!hint.isEmpty())
            QCOMPARE(a->statusTip(), hint);
        QCOMPARE(a->shortcut(), shortcut);
        QCOMPARE(a->property("imageIndex").toInt(), image);
        QCOMPARE(a->icon().isNull(), image < 0);
        // The editor categories start disabled; nothing has been asked yet.
        QCOMPARE(a->isEnabled(), category == "Project" || category == "Help");
    }

    // Pairs each action with the query that enables it and the operation it runs, as named in the
    // fake.
    void actionRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("operation");
        const char *rows[][3] = {
            {"actFileSave", "CanSave", "Save"},
            {"actFileSaveAs", "CanSaveAs", "SaveAs"},
            {"actFileClose", "CanClose", "Close"},
            {"actEditCut", "CanCut", "Cut"},
            {"actEditCopy", "CanCopy", "Copy"},
            {"actEditPaste", "CanPaste", "Paste"},
            {"actEditDelete", "CanDelete", "Delete"},
            {"actEditUndo", "CanUndo", "Undo"},
            {"actEditRedo", "CanRedo", "Redo"},
            {"actEditSelectAll", "CanSelectAll", "SelectAll"},
            {"actSearchFind", "CanFind", "Find"},
            {"actSearchFindNext", "CanFindNext", "FindNext"},
            {"actSearchFindPrev", "CanFindPrev", "FindPrev"},
            {"actSearchReplace", "CanReplace", "Replace"},
            {"actProjectProp", "CanShowProperties", "ShowProperties"},
            {"actProjectClean", "CanClean", "Clean"},
            {"actProjectSaveAs", "CanSaveProjectAs", "SaveProjectAs"},
            {"actProjectClose", "CanCloseProject", "CloseProject"},
            {"actProjectInterpret", "CanInterpret", "Interpret"},
            {"actRunBinary", "CanRunProgram", "RunProgram"},
            {"actProjectInstall", "CanDeploy", "Deploy"},
            {"actProjectSetArgs", "CanSetProgramArgs", "SetProgramArgs"},
            {"actProjectFindDecl", "CanFindDeclaration", "FindDeclaration"},
            {"actProjectBrowseFolder", "CanBrowseFolder", "BrowseFolder"},
            {"actProjectBuild", "CanBuild", "Build"},
            {"actTopicSearch", "CanTopicSearch", "TopicSearch"},
        };
        for (const auto &r : rows)
            QTest::newRow(r[0]) << r[0] << r[1] << r[2];
    }
    // Three phases per action: everything false, only its own query true, then all slots emptied.
    void actionRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(QString, operation);
        TCommandsDataModule m;
        QAction *a = m.findChild<QAction *>(name);
        QVERIFY(a);
        TSlots filled;
        auto &fake = *filled.fake;

        // can is still empty, so every query answers false.
        m.UpdateActions();
        QVERIFY(!a->isEnabled());
        // A disabled QAction ignores trigger, so nothing may reach the fake.
        a->trigger();
        QVERIFY(fake.calls.isEmpty());

        fake.can = {query};
        m.UpdateActions();
        QVERIFY(a->isEnabled());
        // Only this action answers to its query.
        for (QAction *other : m.Actions())
            if (other != a && other != m.actProjectNew && other != m.actProjectOpen)
                QVERIFY2(!other->isEnabled(), qPrintable(other->objectName()));
        a->trigger();
        QCOMPARE(fake.calls, QStringList({operation}));

        // Emptied slots disable the action and a direct execute does nothing.
        AppSlots::ClearAll();
        m.UpdateActions();
        QVERIFY(!a->isEnabled());
        // Forcing the action on gets past Qt's own guard, so the handler must itself check for an
        // empty slot; the unchanged log shows that no operation was called.
        a->setEnabled(true);
        a->trigger();
        QCOMPARE(fake.calls, QStringList({operation}));
    }

    // New and Open have no Can query; they are enabled exactly while IsBusy answers false, and
    // each runs its own operation.
    void newAndOpenFollowBusy()
    {
        TCommandsDataModule m;
        TSlots filled;
        m.UpdateActions();
        QVERIFY(m.actProjectNew->isEnabled());
        QVERIFY(m.actProjectOpen->isEnabled());
        m.actProjectNew->trigger();
        m.actProjectOpen->trigger();
        QCOMPARE(filled.fake->calls, QStringList({"NewProject", "OpenProject"}));
        filled.fake->can = {"IsBusy"};
        m.UpdateActions();
        QVERIFY(!m.actProjectNew->isEnabled());
        QVERIFY(!m.actProjectOpen->isEnabled());
    }

    // With no slot filled every action starts disabled, New and Open included, and a forced
    // trigger must not call anything.
    void emptyProjectSlotIsSafe()
    {
        TCommandsDataModule m;
        m.UpdateActions(); // no slot filled at all
        for (QAction *a : m.Actions()) {
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
            a->setEnabled(true);
            a->trigger(); // nothing to call, nothing may crash
        }
    }

    // Each lookup query receives its own action on UpdateActions; the caption the fake sets stays,
    // and TopicSearch stays disabled because its query is not in can.
    void lookupActionsReceiveTheirAction()
    {
        TCommandsDataModule m;
        TSlots filled;
        filled.fake->can = {"CanFindDeclaration"};
        m.UpdateActions();
        QVERIFY(filled.fake->askedWith.contains(m.actProjectFindDecl));
        QVERIFY(filled.fake->askedWith.contains(m.actTopicSearch));
        QCOMPARE(m.actProjectFindDecl->text(), QString("Find Declaration of foo"));
        QVERIFY(m.actProjectFindDecl->isEnabled());
        QVERIFY(!m.actTopicSearch->isEnabled());
    }

    // Emptying only the edit slot disables only the edit actions; the file, search and project
    // actions still answer from the same fake.
    void editorSlotsAreIndependent()
    {
        TCommandsDataModule m;
        TSlots filled;
        filled.fake->can = {"CanSave", "CanCopy", "CanFind", "CanBuild"};
        AppSlots::EditCommands.reset();
        m.UpdateActions();
        QVERIFY(m.actFileSave->isEnabled());
        QVERIFY(!m.actEditCopy->isEnabled());
        QVERIFY(m.actSearchFind->isEnabled());
        QVERIFY(m.actProjectBuild->isEnabled());
    }
};

QTEST_MAIN(TestCommandsModule)
#include "tst_commandsmodule.moc"
