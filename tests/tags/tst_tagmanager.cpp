// The tag store: the tag-line grammar and its messages, slots and indexes, file replacement,
// and the completion and lookup queries. The runs of the tags tool are in tst_tagrun.cpp.
#include "common/progressdialog.h"
#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "tags/tagmanager.h"
#include "recordingprogress.h"
#include "testroot.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {


// Tag lines written with "|" for TAB.
QStringList Lines(const QString &text)
{
    // Every '|' becomes a TAB so test texts stay readable; a field written through this helper can
    // therefore never hold a literal '|'.
    QString t = text;
    t.replace(QLatin1Char('|'), QLatin1Char('\t'));
    // Splitting on '\n' alone leaves any '\r' at the line ends and gives an empty last element
    // when the text ends in a newline; the CR LF row and the empty-line rows rely on the parser
    // handling both.
    return t.split(QLatin1Char('\n'));
}

// Parses with no forced file name. The base is empty unless given, so relative file fields stay
// relative, as the "no base" row of fileNamesAndBase expects.
void Load(TTagManager &store, const QString &text, const QString &base = QString())
{
    // ParseTags takes the list by non-const reference, and fieldsOfOneLine shows that it strips
    // line ends in place, so the helper hands it a local list.
    QStringList lines = Lines(text);
    store.ParseTags(lines, base, QString());
}

// Collects only the display strings, in the list's order, so a whole completion list can be
// checked with one QCOMPARE.
QStringList Displays(const TCompletionList &list)
{
    QStringList out;
    for (const TPropPair &p : list.items)
        out << p.display;
    return out;
}

// Shared fixture of nine tags over three files. Cart inherits Base and each has its own save,
// there is a property in each class, a define with no class and a free function. The end-line
// fields give the line ranges that findEnclosing searches; memberLists and findEnclosing both load
// it.
const char *Shop =
    "Base|/p/base.php|3;\"|c|end-line:40\n"
    "save|/p/base.php|5;\"|m|class:Base|parameters:($force)|end-line:9\n"
    "$id|/p/base.php|4;\"|v|class:Base\n"
    "Cart|/p/cart.php|2;\"|c|inherits:Base|end-line:30\n"
    "addItem|/p/cart.php|10;\"|m|class:Cart|parameters:($id, $qty)|end-line:20\n"
    "save|/p/cart.php|21;\"|m|class:Cart|end-line:25\n"
    "$count|/p/cart.php|4;\"|v|class:Cart\n"
    "MAX|/p/cart.php|1;\"|d\n"
    "format_price|/p/util.php|7;\"|f|parameters:($p)|end-line:12";

} // namespace

// Each private slot is one QtTest case, and a slot with a _data twin runs once for each row added
// there.
class TestTagManager : public QObject {
    Q_OBJECT
private slots:
    void parseLines_data();
    void parseLines();
    void fieldsOfOneLine();
    void kindLetters_data();
    void kindLetters();
    void lineAddress_data();
    void lineAddress();
    void damagedTagFileIsReportedOnce();
    void fileNamesAndBase_data();
    void fileNamesAndBase();
    void loadsFileAndShowsProgress();
    void backgroundLoad_data();
    void backgroundLoad();
    void backgroundLoadOfSeveralFiles_data();
    void backgroundLoadOfSeveralFiles();
    void progressOnlyPastAThousandLines_data();
    void progressOnlyPastAThousandLines();
    void storeGrowsByBlocks_data();
    void storeGrowsByBlocks();
    void clearEmptiesEverything();
    void freeSlotsAreReusedFirstInFirstOut();
    void removeTagIgnoresPositionsOutside_data();
    void removeTagIgnoresPositionsOutside();
    void replaceFileTagsKeepsOtherCase();
    void replaceFileTagsMatchesFullRebuild_data();
    void replaceFileTagsMatchesFullRebuild();
    void currentTagsOfAFile_data();
    void currentTagsOfAFile();
    void copiedFileTagsAreARunAlone();
    void parentIndexAndFind();
    void classChain_data();
    void classChain();
    void memberLists();
    void namespacedMembers_data();
    void namespacedMembers();
    void findEnclosing_data();
    void findEnclosing();
    void relativeNamesAreRefused();
    void hostileTagFileLoads();
    void modifiersLinksAndSummary();
    void filteredListsOfOldTagFiles();
    void anonymousClassesAreNoListItems();
    void chainFollowsTraitsAndInterfaces_data();
    void chainFollowsTraitsAndInterfaces();
};

// Each row gives tag text, the number of tags expected afterwards and the start of the single
// dialog text. As the rows pair them, [0] is a missing ;" marker, [1] a wrong count of fields
// before it, [2] no field after it and [3] a bad kind letter.
void TestTagManager::parseLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");    // tags in the store afterwards
    QTest::addColumn<QString>("message"); // start of the one message, or empty for none

    QTest::newRow("plain") << "a|/f.php|1;\"|f\nb|/f.php|2;\"|d" << 2 << "";
    // Lines starting with '!' are skipped even without the marker, and so are empty lines, so only
    // the tag on the third line is counted.
    QTest::newRow("bang and empty lines skipped") << "!_TAG_ junk without marker\n\na|/f|1;\"|f"
                                                  << 1 << "";
    // Line numbers count from 1, as editors do.
    QTest::newRow("no marker clears all") << "a|/f|1;\"|f\nplain text" << 0
                                          << "Invalid tag file format [0] on line 2\r\nplain";
    // Four fields before the marker skip only that line and keep line b; the message lists each
    // field of the bad line on its own CR LF line.
    QTest::newRow("four main fields skip the line")
        << "a|/f|1|x;\"|f\nb|/f|2;\"|f" << 1
        << "Invalid tag file format [1] on line 1:\r\na\r\n/f\r\n1\r\nx\r\n";
    // An empty file field still counts as a field, so the line has its three fields and is kept
    // without a message.
    QTest::newRow("empty field between tabs counts") << "a||1;\"|f" << 1 << "";
    // The empty address before the marker is not counted, so the line has two fields and is
    // skipped; with no other line the store ends empty.
    QTest::newRow("trailing tab is no field") << "a|/f|;\"|f" << 0
                                              << "Invalid tag file format [1] on line 1";
    // A line with nothing after the marker is fatal, dropping the valid first line too, and the
    // message names the file of the offending line.
    QTest::newRow("no extension fields") << "a|/f|1;\"|f\nb|/g|2;\"" << 0
                                         << "Invalid tag file format [2] on line 2 in /g";
    // The kind must be a single lower-case letter; "C" is fatal with [3] even though "c" is the
    // class letter.
    QTest::newRow("upper-case kind") << "a|/f|1;\"|C" << 0
                                     << "Invalid tag file format [3] on line 1 in /f";
    QTest::newRow("two-letter kind") << "a|/f|1;\"|fd" << 0
                                     << "Invalid tag file format [3] on line 1 in /f";
    // A damaged file is reported once, however many of its lines are wrong.
    QTest::newRow("three short lines, one report")
        << "a|/f;\"|f\nok|/f|1;\"|f\nb;\"|f\n\nc|/f|2|3|4;\"|f" << 1
        << "Invalid tag file format [1] on 3 lines, the first 3:\r\n"
           "line 1: a\t/f;\"\tf\r\nline 3: b;\"\tf\r\nline 5: c\t/f\t2\t3\t4;\"\tf\r\n";
    // A skippable fault followed by a fatal one yields only the fatal [3] report, and the store
    // ends empty.
    QTest::newRow("wrong lines before a fatal one") << "a|/f;\"|f\nb|/g|2;\"|X" << 0
                                                    << "Invalid tag file format [3] on line 2";
    // A CR before the LF and a lone CR at the end are both stripped, so both kinds parse and no
    // message is shown.
    QTest::newRow("CR LF line ends") << "a|/f|1;\"|f\r\nb|/f|2;\"|v\r" << 2 << "";
}

// Counts the positions IsTag accepts rather than trusting Count, so positions that hold no tag are
// not taken as tags.
void TestTagManager::parseLines()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, message);
    // The scripted dialogs record the texts shown while they live, so they must exist before the
    // store parses.
    TScriptedDialogs dialogs;
    TTagManager store;
    Load(store, text);
    int tags = 0;
    for (int i = 0; i < store.Count(); ++i)
        tags += store.IsTag(i);
    QCOMPARE(tags, count);
    if (message.isEmpty()) {
        QCOMPARE(dialogs.Count(), 0);
    } else {
        QCOMPARE(dialogs.Count(), 1);
        // Only the start is compared because the message may go on past the quoted part; the full
        // text is printed if it fails.
        QVERIFY2(dialogs.Texts().first().startsWith(message), qPrintable(dialogs.Texts().first()));
    }
}

void TestTagManager::fieldsOfOneLine()
{
    TTagManager store;
    // The first line also carries extension fields the parser does not know ("flag", "other:x")
    // and a CR LF end; the second has a search pattern as its address and both class and inherits.
    QStringList lines = Lines("addItem|lib/cart.php|20;\"|m|class:Cart|parameters:($id, $qty)"
                              "|end-line:31|flag|other:x\r\n"
                              "Cart|lib/cart.php|/^class Cart/;\"|c|class:A|inherits:Base\n"
                              "noargs|lib/u.php|7;\"|f|end-line:zz|namespace:App\\Util");
    store.ParseTags(lines, QStringLiteral("/w/shop"), QString());
    // ParseTags changes the caller's list: the trailing CR LF of the first line is gone
    // afterwards.
    QCOMPARE(lines.first().endsWith(QLatin1String("other:x")), true); // line ends stripped
    const TSourceTag &m = store.Tags(0);
    QCOMPARE(m.Name, QStringLiteral("addItem"));
    // FileName joins the base and the relative field with one '/', while RelFileName keeps the
    // field as written.
    QCOMPARE(m.FileName, QStringLiteral("/w/shop/lib/cart.php"));
    QCOMPARE(m.RelFileName, QStringLiteral("lib/cart.php"));
    QCOMPARE(m.Params, QStringLiteral("($id, $qty)"));
    QCOMPARE(m.Line, 20);
    QCOMPARE(m.EndLine, 31);
    QCOMPARE(m.Kind, tagMethod);
    QCOMPARE(m.Scope, QStringLiteral("Cart"));
    // The key is the absolute file, "::", the scope, "::", then the name; for the u.php function
    // the empty scope gives "::::" and the namespace prefixes the name with a backslash.
    QCOMPARE(m.Key, QStringLiteral("/w/shop/lib/cart.php::Cart::addItem"));
    // Cart is on a later line than its method, yet the method's ParentIndex is 1, so parents are
    // resolved after every line has been read.
    QCOMPARE(m.ParentIndex, 1);
    const TSourceTag &c = store.Tags(1);
    QCOMPARE(c.Line, 0);                    // an address that is no number
    QCOMPARE(c.Scope, QStringLiteral("Base")); // the later of class and inherits
    // A tag without a parameters field gets "()" as its parameters.
    QCOMPARE(c.Params, QStringLiteral("()"));
    // An end-line that is not a number leaves EndLine at 0 and does not reject the line.
    QCOMPARE(store.Tags(2).EndLine, 0);
    QCOMPARE(store.Tags(2).Namespace, QStringLiteral("App\\Util"));
    QVERIFY(m.Namespace.isEmpty());
    QCOMPARE(store.IndexOfKey(QStringLiteral("/w/shop/lib/u.php::::App\\Util\\noargs")), 2);
    // An unknown key gives -1 rather than a position.
    QCOMPARE(store.IndexOfKey(QStringLiteral("nothing")), -1);
}

// Maps each of the five kind letters the parser accepts to the TTagKind it should produce.
void TestTagManager::kindLetters_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("kind");
    QTest::newRow("define") << "d" << int(tagDefine);
    QTest::newRow("class") << "c" << int(tagClass);
    QTest::newRow("function") << "f" << int(tagFunction);
    QTest::newRow("method") << "m" << int(tagMethod);
    QTest::newRow("variable") << "v" << int(tagVariable);
}

void TestTagManager::kindLetters()
{
    QFETCH(QString, letter);
    QFETCH(int, kind);
    TScriptedDialogs dialogs;
    TTagManager store;
    Load(store, "MAX|/p/a.php|3;\"|" + letter);
    QCOMPARE(int(store.Tags(0).Kind), kind);
    TTagResults found;
    // Find matches names without regard to case ("max" finds "MAX") and keeps only the kinds in
    // the given list.
    QVERIFY(store.Find(QStringLiteral("max"), {TTagKind(kind)}, found));
    QCOMPARE(found, TTagResults{0});
    QCOMPARE(dialogs.Count(), 0);
}

// The address before ;" becomes Line only when it is all decimal digits; anything else, a sign or
// a trailing character included, gives 0.
void TestTagManager::lineAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("line");
    QTest::newRow("nine") << "9" << 9;
    QTest::newRow("nineteen") << "19" << 19;
    QTest::newRow("ninety") << "90" << 90;
    QTest::newRow("zero") << "0" << 0;
    // Ten digits still fit an int, since 1234567890 is below 2147483647.
    QTest::newRow("digits around every other") << "1234567890" << 1234567890;
    QTest::newRow("search pattern") << "/^function f/" << 0;
    QTest::newRow("digits then a letter") << "12a" << 0;
    QTest::newRow("colon after the digits") << "9:" << 0;
    QTest::newRow("negative") << "-9" << 0;
}

void TestTagManager::lineAddress()
{
    QFETCH(QString, address);
    QFETCH(int, line);
    TScriptedDialogs dialogs;
    TTagManager store;
    // Count stays 1 and no dialog appears, so an odd address never rejects the line.
    Load(store, "f|/p/a.php|" + address + ";\"|f");
    QCOMPARE(store.Count(), 1);
    QCOMPARE(store.Tags(0).Line, line);
    QCOMPARE(dialogs.Count(), 0);
}

void TestTagManager::damagedTagFileIsReportedOnce()
{
    TTestRoot root;
    TScriptedDialogs dialogs;
    // The first line is a good tag, so every bad line sits one file line below its index plus one.
    QByteArray text = "good\t/p/a.php\t1;\"\tf\n";
    for (int i = 0; i < 100000; ++i)
        text += "bad" + QByteArray::number(i) + (i == 3 ? QByteArray(5000, 'x') : "")
                + "\t/p/a.php;\"\tf\n";
    WriteAll(root.File(QStringLiteral("damaged.tags")), text);
    TTagManager store;
    store.LoadTagFile(root.File(QStringLiteral("damaged.tags")), QString());
    // 100000 skipped lines still leave the one good tag and produce a single dialog.
    QCOMPARE(store.Count(), 1);
    QCOMPARE(dialogs.Count(), 1);
    const QString shown = dialogs.Texts().first();
    QVERIFY2(shown.startsWith(QStringLiteral("Invalid tag file format [1] on 100000 lines, the "
                                             "first 5:\r\nline 2: bad0\t/p/a.php;\"\tf\r\n")),
             qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("line 6: bad4")));
    QVERIFY(!shown.contains(QStringLiteral("bad5")));
    // A long line is shown by its start only.
    QVERIFY(shown.contains(QStringLiteral("line 5: bad3") + QString(150, 'x')));
    // 150 'x' characters of the long name are shown but not 300, so the quoted start is cut
    // somewhere between.
    QVERIFY(!shown.contains(QString(300, 'x')));
}

// Each row gives the file field, the base directory, the forced name passed to ParseTags and the
// expected FileName and RelFileName.
void TestTagManager::fileNamesAndBase_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("rel");

    QTest::newRow("relative with base") << "a.php" << "/p" << "" << "/p/a.php" << "a.php";
    // A base ending in '/' does not produce a doubled delimiter.
    QTest::newRow("base with delimiter") << "a.php" << "/p/" << "" << "/p/a.php" << "a.php";
    QTest::newRow("absolute inside base") << "/p/s/a.php" << "/p" << "" << "/p/s/a.php"
                                          << "s/a.php";
    // An absolute file outside the base keeps its absolute name as its relative name too.
    QTest::newRow("absolute outside base") << "/q/a.php" << "/p" << "" << "/q/a.php"
                                           << "/q/a.php";
    QTest::newRow("no base") << "a.php" << "" << "" << "a.php" << "a.php";
    // A forced name replaces the field in both FileName and RelFileName, whatever the field says.
    QTest::newRow("forced name wins") << "/p/a.php.tagtmp.php" << "" << "/p/a.php"
                                      << "/p/a.php" << "/p/a.php";
}

void TestTagManager::fileNamesAndBase()
{
    QFETCH(QString, field);
    QFETCH(QString, base);
    QFETCH(QString, forced);
    QFETCH(QString, file);
    QFETCH(QString, rel);
    TTagManager store;
    QStringList lines = Lines(QStringLiteral("x|%1|1;\"|f").arg(field));
    store.ParseTags(lines, base, forced);
    QCOMPARE(store.Tags(0).FileName, file);
    QCOMPARE(store.Tags(0).RelFileName, rel);
}

void TestTagManager::loadsFileAndShowsProgress()
{
    TTestRoot root;
    TRecordingProgress progress;
    // The progress dialog is set globally, so it is reset to nullptr at the end; otherwise later
    // tests would reach this dead local.
    SetProgressDialog(&progress);
    TTagManager store;
    store.LoadTagFile(root.File(QStringLiteral("missing.tags")), QString()); // ignored
    QCOMPARE(store.Count(), 0);
    QByteArray big;
    for (int i = 0; i < 1500; ++i)
        big += "f" + QByteArray::number(i) + "\t/p/a.php\t" + QByteArray::number(i) + ";\"\tf\n";
    WriteAll(root.File(QStringLiteral("big.tags")), big);
    store.LoadTagFile(root.File(QStringLiteral("big.tags")), QString());
    QCOMPARE(store.Count(), 1500);
    // The caption names the tag file without its directory, and exactly one caption is recorded
    // for the one large load.
    QCOMPARE(progress.captions, QStringList{QStringLiteral("Loading project tags: big.tags ...")});
    QCOMPARE(progress.maximum, 1500);
    // Maximum and steps both equal the 1500 lines, so each line is one step.
    QCOMPARE(progress.steps, 1500);
    QVERIFY(!progress.visible);
    QVERIFY(store.Capacity() > store.Count());
    // Capacity is a multiple of BlockSize and above Count; by the rule storeGrowsByBlocks checks,
    // 1500 tags give 1536.
    QCOMPARE(store.Capacity() % TTagManager::BlockSize, 0);
    // A small load while the window is hidden does not show it.
    Load(store, "g|/p/b.php|1;\"|f");
    // shows stays 1 because the one-line load is below the progress threshold.
    QCOMPARE(progress.shows, 1);
    SetProgressDialog(nullptr);
}

// Each row gives what the test does while the load runs, whether one line is damaged, the final
// count, the calls of the callback and the dialog count.
void TestTagManager::backgroundLoad_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("count");    // tags in the store at the end
    QTest::addColumn<int>("arrivals"); // calls of the load's callback
    QTest::addColumn<int>("messages");

    QTest::newRow("arrives from the event loop") << "nothing" << false << 1500 << 1 << 0;
    QTest::newRow("waited for by a query") << "wait" << false << 1500 << 1 << 0;
    QTest::newRow("a change waits for it") << "add" << false << 1501 << 1 << 0;
    QTest::newRow("cleared before it ends") << "clear" << false << 0 << 0 << 0;
    // The store is gone, so the count of -1 is never compared; the test returns before reaching
    // it.
    QTest::newRow("store gone before it ends") << "destroy" << false << -1 << 0 << 0;
    QTest::newRow("another load replaces it") << "reload" << false << 1 << 1 << 0;
    // The line with index 700 lacks the marker, which is fatal, so the store ends empty with the
    // old tag gone. The callback still runs once, and one message is shown.
    QTest::newRow("damaged file said here, once") << "nothing" << true << 0 << 1 << 1;
}

void TestTagManager::backgroundLoad()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, damaged);
    QFETCH(int, count);
    QFETCH(int, arrivals);
    QFETCH(int, messages);
    TTestRoot root;
    TScriptedDialogs dialogs;
    TRecordingProgress progress;
    SetProgressDialog(&progress);
    QByteArray text;
    for (int i = 0; i < 1500; ++i)
        text += "f" + QByteArray::number(i) + "\tsrc/a.php\t" + QByteArray::number(i + 1)
                + (damaged && i == 700 ? "\tf\n" : ";\"\tf\n");
    WriteAll(root.File(QStringLiteral("big.tags")), text);
    WriteAll(root.File(QStringLiteral("small.tags")), "g\t/q/b.php\t1;\"\tf\n");
    // Held on the heap so the "destroy" row can delete the store while its load is running.
    auto store = std::make_unique<TTagManager>();
    // One tag exists before the load; it must still be the only one until the load is taken in
    // whole.
    Load(*store, "old|/p/old.php|1;\"|f");
    int arrived = 0;
    // The callback counts arrivals through a reference to a local, and the test waits for the
    // thread pool before that local goes away.
    store->LoadTagFileInBackground(root.File(QStringLiteral("big.tags")), QStringLiteral("/p"),
                                   [&] { ++arrived; });
    // Nothing of the load shows before it is taken in whole.
    QVERIFY(store->Loading());
    QCOMPARE(store->Count(), 1);
    QCOMPARE(store->Tags(0).Name, QStringLiteral("old"));
    if (meanwhile == QLatin1String("wait")) {
        // WaitForLoad returns with the result taken in, but the callback has not run yet; it runs
        // later from the event loop, as the final arrivals of 1 show.
        store->WaitForLoad();
        QVERIFY(!store->Loading());
        QCOMPARE(store->Count(), count);
        QCOMPARE(arrived, 0); // the query that waited goes on first
    } else if (meanwhile == QLatin1String("add")) {
        TSourceTag t;
        t.Name = QStringLiteral("x");
        t.FileName = QStringLiteral("/p/x.php");
        t.Kind = tagFunction;
        // A change made during a load waits for it, so the new tag lands at 1500, after the loaded
        // ones, and the old tag is no longer there (1501 in all).
        store->AddTag(t);
        QCOMPARE(store->Tags(1500).Name, QStringLiteral("x"));
    } else if (meanwhile == QLatin1String("clear")) {
        // Clearing during the load drops it: the callback never runs and the store ends empty.
        store->Clear();
    } else if (meanwhile == QLatin1String("destroy")) {
        // Destroying the store while the thread still works must not deliver the result or call
        // the callback.
        store.reset();
    } else if (meanwhile == QLatin1String("reload")) {
        // A second load replaces the first: only small.tags ends in the store and only this
        // callback runs, once.
        store->LoadTagFileInBackground(root.File(QStringLiteral("small.tags")), QString(),
                                       [&] { arrived += 1; });
    }
    // Every load has ended and what the threads sent back has been handled.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // A second round handles any events posted while the first round was handled.
    QCoreApplication::processEvents();
    SetProgressDialog(nullptr);
    QCOMPARE(arrived, arrivals);
    QCOMPARE(dialogs.Count(), messages);
    // A background load never shows the progress dialog, even though it has more than a thousand
    // lines.
    QCOMPARE(progress.shows, 0);
    // Only the "destroy" row has no store left; its expected count is not compared.
    if (!store)
        return;
    QVERIFY(!store->Loading());
    QCOMPARE(store->Count(), count);
    if (count == 1500 || count == 1501) {
        TTagResults found;
        // "F7" finds f7 regardless of case, exactly once among the 1500 tags.
        QVERIFY(store->Find(QStringLiteral("F7"), {tagFunction}, found));
        QCOMPARE(found.size(), 1);
        QCOMPARE(store->Tags(found.first()).FileName, QStringLiteral("/p/src/a.php"));
        QCOMPARE(store->Tags(found.first()).Line, 8);
        // The key index points at the same position as the name index, so both indexes come from
        // the same load.
        QCOMPARE(store->IndexOfKey(store->Tags(found.first()).Key), found.first());
        // The tag that was there before the load is gone once the load is taken in.
        QVERIFY(!store->Find(QStringLiteral("old"), {tagFunction}, found));
    }
}

// Several tag files, each read with its own base directory, into one store on another
// thread: taken over whole, in the files' order, as loading them one after another would.
void TestTagManager::backgroundLoadOfSeveralFiles_data()
{
    QTest::addColumn<QStringList>("files"); // name=base of each file, in order
    QTest::addColumn<bool>("drop");         // the load is dropped before it is taken over
    QTest::addColumn<QStringList>("result"); // the store's tags at the end: file names
    QTest::addColumn<int>("messages");

    QTest::newRow("each file with its base")
        << QStringList{"a=/p1", "b=/p2"} << false
        << QStringList{"/p1/src/a.php", "/p1/src/a2.php", "/p2/lib/b.php"} << 0;
    QTest::newRow("a missing file is passed over")
        << QStringList{"missing=/p0", "b=/p2"} << false << QStringList{"/p2/lib/b.php"} << 0;
    // A fatal format fault empties the store, as it does in a load on this thread; the files
    // after it still come in.
    QTest::newRow("a damaged file empties what came before")
        << QStringList{"a=/p1", "bad=/p3", "b=/p2"} << false << QStringList{"/p2/lib/b.php"}
        << 1;
    QTest::newRow("no files make an empty store") << QStringList() << false << QStringList()
                                                  << 0;
    QTest::newRow("dropped, the old tags stay") << QStringList{"a=/p1", "b=/p2"} << true
                                                << QStringList{"/q/old.php"} << 0;
}

void TestTagManager::backgroundLoadOfSeveralFiles()
{
    QFETCH(QStringList, files);
    QFETCH(bool, drop);
    QFETCH(QStringList, result);
    QFETCH(int, messages);
    TTestRoot root;
    TScriptedDialogs dialogs;
    WriteAll(root.File(QStringLiteral("a.tags")),
             "f\tsrc/a.php\t1;\"\tf\ng\tsrc/a2.php\t2;\"\tf\n");
    WriteAll(root.File(QStringLiteral("b.tags")), "h\tlib/b.php\t3;\"\tf\n");
    WriteAll(root.File(QStringLiteral("bad.tags")), "plain text\n");
    // Builds (tag file path, base directory) pairs from "name=base" strings: the part before '='
    // is the file's stem and the part after is its base.
    QList<std::pair<QString, QString>> list;
    for (const QString &f : std::as_const(files))
        list.append({root.File(f.section(QLatin1Char('='), 0, 0) + QStringLiteral(".tags")),
                     f.section(QLatin1Char('='), 1)});
    TTagManager store;
    Load(store, "old|/q/old.php|1;\"|f");
    int arrived = 0;
    // The pairs are read in list order into one result that replaces the store at once.
    store.LoadTagFilesInBackground(list, [&] { ++arrived; });
    QVERIFY(store.Loading());
    QCOMPARE(store.Count(), 1);
    if (drop) {
        // DropLoad ends Loading immediately and discards the result, so the old tag stays and the
        // callback never runs.
        store.DropLoad();
        QVERIFY(!store.Loading());
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(!store.Loading());
    QCOMPARE(arrived, drop ? 0 : 1);
    QCOMPARE(dialogs.Count(), messages);
    // File names of occupied positions in position order; they follow the order of the files in
    // the list.
    QStringList names;
    for (int i = 0; i < store.Count(); ++i)
        if (store.IsTag(i))
            names << store.Tags(i).FileName;
    QCOMPARE(names, result);
    // The indexes are whole: each tag is found by its name and its key.
    for (int i = 0; i < store.Count(); ++i) {
        TTagResults found;
        // Every name is unique here, so Find must return exactly this position.
        QVERIFY(store.Find(store.Tags(i).Name, {tagFunction}, found));
        QCOMPARE(found, TTagResults{i});
        QCOMPARE(store.IndexOfKey(store.Tags(i).Key), i);
    }
}

// Progress shows only above 1000 lines, whether the lines come from LoadTagFile or from ParseTags
// directly.
void TestTagManager::progressOnlyPastAThousandLines_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shows");
    QTest::newRow("file of 1000 lines") << true << 1000 << 0;
    QTest::newRow("file of 1001 lines") << true << 1001 << 1;
    QTest::newRow("1000 lines parsed") << false << 1000 << 0;
    QTest::newRow("1001 lines parsed") << false << 1001 << 1;
}

void TestTagManager::progressOnlyPastAThousandLines()
{
    QFETCH(bool, fromFile);
    QFETCH(int, lines);
    QFETCH(int, shows);
    TTestRoot root;
    TRecordingProgress progress;
    SetProgressDialog(&progress);
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "f" + QByteArray::number(i) + "\t/p/a.php\t1;\"\tf\n";
    TTagManager store;
    if (fromFile) {
        WriteAll(root.File(QStringLiteral("t.tags")), text);
        store.LoadTagFile(root.File(QStringLiteral("t.tags")), QString());
    } else {
        // SkipEmptyParts drops the empty piece after the final newline, so ParseTags gets exactly
        // "lines" lines.
        QStringList list = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        store.ParseTags(list, QString(), QString());
    }
    SetProgressDialog(nullptr);
    QCOMPARE(store.Count(), lines);
    QCOMPARE(progress.shows, shows);
    // Each showing records one caption, so captions match shows.
    QCOMPARE(progress.captions.size(), shows);
    if (shows)
        QCOMPARE(progress.steps, lines);
    QVERIFY(!progress.visible);
}

// Capacity grows in steps of BlockSize and always stays above Count: for example, 1024 tags give
// (1024 / 512 + 1) * 512 = 1536, while 1023 tags give 1024.
void TestTagManager::storeGrowsByBlocks_data()
{
    QTest::addColumn<int>("tags");
    QTest::addColumn<int>("capacity");
    QTest::newRow("none") << 0 << 512;
    QTest::newRow("511") << 511 << 512;
    QTest::newRow("512: one less than the length grows") << 512 << 1024;
    QTest::newRow("1023") << 1023 << 1024;
    QTest::newRow("1024") << 1024 << 1536;
}

void TestTagManager::storeGrowsByBlocks()
{
    QFETCH(int, tags);
    QFETCH(int, capacity);
    TTagManager store;
    QStringList lines;
    for (int i = 0; i < tags; ++i)
        lines << QStringLiteral("f%1\t/p/a.php\t1;\"\tf").arg(i);
    store.ParseTags(lines, QString(), QString());
    QCOMPARE(store.Count(), tags);
    QCOMPARE(store.Capacity(), capacity);
}

void TestTagManager::clearEmptiesEverything()
{
    TTagManager store;
    Load(store, "A|/p/a.php|1;\"|c\nm|/p/a.php|2;\"|m|class:A\nf|/p/a.php|3;\"|f");
    // The free list holds position 2 before Clear, so the test shows that Clear empties it too.
    store.RemoveTag(2);
    store.Clear();
    QCOMPARE(store.Count(), 0);
    // Clear leaves one block of capacity rather than none.
    QCOMPARE(store.Capacity(), int(TTagManager::BlockSize));
    QVERIFY(store.FreeSlots().isEmpty());
    TTagResults found;
    QVERIFY(!store.Find(QStringLiteral("A"), {tagAny}, found));
    QCOMPARE(store.IndexOfKey(QStringLiteral("/p/a.php::::A")), -1);
    TCompletionList members;
    // Clearing also removes the class member lookup, not only the tag list and the two indexes.
    store.FillClassMembers(QStringLiteral("A"), members);
    QVERIFY(members.items.isEmpty());
    // The first tag added afterwards takes position 0.
    TSourceTag t;
    t.Name = QStringLiteral("x");
    t.FileName = QStringLiteral("/p/x.php");
    t.Kind = tagFunction;
    store.AddTag(t);
    QCOMPARE(store.Count(), 1);
    QVERIFY(store.IsTag(0));
}

void TestTagManager::freeSlotsAreReusedFirstInFirstOut()
{
    TTagManager store;
    Load(store, "a|/p/a.php|1;\"|f\nb|/p/a.php|2;\"|f\nc|/p/a.php|3;\"|f");
    // Positions are freed in the order 2, then 0; FreeSlots keeps that order.
    store.RemoveTag(2);
    store.RemoveTag(0);
    store.RemoveTag(7); // beyond Count: ignored
    QCOMPARE(QList<int>(store.FreeSlots()), (QList<int>{2, 0}));
    QVERIFY(!store.IsTag(0));
    // A freed position no longer counts as a tag and its ParentIndex is reset to -1.
    QCOMPARE(store.Tags(0).ParentIndex, -1);
    TSourceTag t;
    t.Name = QStringLiteral("x");
    t.FileName = QStringLiteral("/p/x.php");
    t.Kind = tagFunction;
    // The first AddTag takes slot 2, the earliest freed; the next takes 0; the third finds no free
    // slot and appends at 3, making Count 4.
    store.AddTag(t);
    QCOMPARE(store.Tags(2).Name, QStringLiteral("x"));
    t.Name = QStringLiteral("y");
    store.AddTag(t);
    QCOMPARE(store.Tags(0).Name, QStringLiteral("y"));
    store.AddTag(t);
    QCOMPARE(store.Count(), 4);
    // Parsing never takes a free slot.
    store.RemoveTag(1);
    // Parsing appends at 4 and leaves the freed slot 1 empty.
    Load(store, "z|/p/z.php|1;\"|f");
    QCOMPARE(store.Tags(4).Name, QStringLiteral("z"));
    QVERIFY(!store.IsTag(1));
}

void TestTagManager::removeTagIgnoresPositionsOutside_data()
{
    // Offsets below zero all map to position -1 in the test; 0 and 5 give Count and a position
    // beyond it.
    QTest::addColumn<int>("offset"); // from Count
    QTest::newRow("before the first") << -4;
    QTest::newRow("at Count") << 0;
    QTest::newRow("beyond Count") << 5;
}

void TestTagManager::removeTagIgnoresPositionsOutside()
{
    QFETCH(int, offset);
    TTagManager store;
    Load(store, "a|/p/a.php|1;\"|f\nb|/p/a.php|2;\"|f");
    store.RemoveTag(offset < 0 ? -1 : store.Count() + offset);
    // A position outside 0..Count-1 does not enter the free list.
    QVERIFY(store.FreeSlots().isEmpty());
    QVERIFY(store.IsTag(0) && store.IsTag(1));
    // The next tag added is appended and counted, not put in a slot past the end.
    TSourceTag t;
    t.Name = QStringLiteral("x");
    t.FileName = QStringLiteral("/p/x.php");
    t.Kind = tagFunction;
    store.AddTag(t);
    // The new tag is looked up after RebuildIndex, so Find works through indexes rebuilt with it.
    store.RebuildIndex();
    QCOMPARE(store.Count(), 3);
    QCOMPARE(store.Tags(2).Name, QStringLiteral("x"));
    TTagResults found;
    QVERIFY(store.Find(QStringLiteral("x"), {tagAny}, found));
    QCOMPARE(found, TTagResults{2});
}

void TestTagManager::replaceFileTagsKeepsOtherCase()
{
    TTagManager project, own;
    // Positions: 0 a in /p/a.php, 1 upper in /p/A.php, 2 b; the m loaded next sits at 3 with class
    // C still unknown.
    Load(project, "a|/p/a.php|1;\"|f\nupper|/p/A.php|1;\"|f\nb|/p/b.php|1;\"|f");
    Load(own, "a2|/p/a.php|5;\"|f\nC|/p/a.php|6;\"|c");
    Load(project, "m|/p/b.php|2;\"|m|class:C");
    // Removes a from position 0, then copies a2 into that freed slot and appends C at 4, giving
    // Count 5.
    project.ReplaceFileTags(QStringLiteral("/p/a.php"), own);
    TTagResults r;
    QVERIFY(!project.Find(QStringLiteral("a"), {tagAny}, r));
    // The tag in /p/A.php survives, so file names are matched with case, while Find still ignores
    // case in "UPPER".
    QVERIFY(project.Find(QStringLiteral("UPPER"), {tagAny}, r));
    QCOMPARE(project.Tags(0).Name, QStringLiteral("a2")); // the freed slot, reused
    QCOMPARE(project.Count(), 5);
    // Once C arrives at 4, m's ParentIndex is updated even though m is in another file.
    QCOMPARE(project.Tags(3).ParentIndex, 4); // recomputed after the copy
}

void TestTagManager::replaceFileTagsMatchesFullRebuild_data()
{
    // An empty replacement text leaves the own store empty, so that run removes all tags of
    // /p/a.php.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("replacements"); // tags of /p/a.php, one text per run

    const QString initial = "A|/p/a.php|1;\"|c\n"
                            "f|/p/a.php|2;\"|m|class:A\n"
                            "B|/p/b.php|1;\"|c|inherits:A\n"
                            "g|/p/b.php|2;\"|m|class:A\n"
                            "$v|/p/b.php|3;\"|v|class:B\n"
                            "A|/p/c.php|1;\"|c\n"
                            "K|/p/c.php|2;\"|d|class:A";
    QTest::newRow("class moves to the other file") << initial << QStringList{"h|/p/a.php|1;\"|f"};
    // The second run brings class A back after it was gone, and it lands in a freed position lower
    // than the c.php copy of A.
    QTest::newRow("class comes back at a lower position")
        << initial << QStringList{"h|/p/a.php|1;\"|f", "A|/p/a.php|1;\"|c\nf|/p/a.php|2;\"|m|class:A"};
    QTest::newRow("names vanish") << initial << QStringList{""};
    // Two tags named f in one file share a key; the incremental index must pick the same position
    // a rebuild does.
    QTest::newRow("duplicate keys in one file")
        << initial << QStringList{"f|/p/a.php|1;\"|f\nf|/p/a.php|9;\"|f\nA|/p/a.php|3;\"|c"};
    const QString spaced = "Base|/p/a.php|1;\"|c|namespace:Lib\n"
                           "Cart|/p/b.php|1;\"|c|inherits:Lib\\Base|namespace:App\n"
                           "add|/p/b.php|2;\"|m|class:Cart|namespace:App\n"
                           "Base|/p/c.php|1;\"|c\n"
                           "Cart|/p/c.php|2;\"|c|inherits:Base\n";
    // Runs change which namespace a/p/a.php Base belongs to, so App\Cart's parent Lib\Base comes
    // and goes while the global Base and Cart in c.php stay.
    QTest::newRow("namespaced parent goes, global one stays")
        << spaced << QStringList{"Base|/p/a.php|1;\"|c|namespace:Other", "",
                                 "Cart|/p/a.php|1;\"|c|namespace:App",
                                 "Lib\\Base|/p/a.php|1;\"|c"};
    // B and $v move into /p/a.php with a new class C, are removed, then B alone returns, shifting
    // the parents of tags in other files.
    QTest::newRow("new parent for others") << initial
        << QStringList{"C|/p/a.php|1;\"|c\nB|/p/a.php|4;\"|c|inherits:C\n$v|/p/a.php|5;\"|v|class:C",
                       "", "B|/p/a.php|4;\"|c"};
}

void TestTagManager::replaceFileTagsMatchesFullRebuild()
{
    QFETCH(QString, initial);
    QFETCH(QStringList, replacements);
    TTagManager store;
    Load(store, initial);
    for (const QString &text : replacements) {
        TTagManager own;
        if (!text.isEmpty())
            Load(own, text);
        store.ReplaceFileTags(QStringLiteral("/p/a.php"), own);
        // A copy whose indexes are rebuilt from scratch is the reference that the incrementally
        // updated store must match.
        TTagManager rebuilt = store;
        rebuilt.RebuildIndex();
        QSet<QString> names;
        for (int i = 0; i < store.Count(); ++i) {
            QCOMPARE(store.Tags(i).ParentIndex, rebuilt.Tags(i).ParentIndex);
            QCOMPARE(store.IndexOfKey(store.Tags(i).Key), rebuilt.IndexOfKey(store.Tags(i).Key));
            names << store.Tags(i).Name;
        }
        // Names that may have vanished are added so lookups of missing names are compared as well.
        names << "A" << "f" << "C" << "h" << "v";
        for (const QString &n : names) {
            TTagResults a, b;
            // Both the return value and the found positions must agree.
            QCOMPARE(store.Find(n, {tagAny}, a), rebuilt.Find(n, {tagAny}, b));
            QCOMPARE(a, b);
            TCompletionList la, lb;
            store.FillClassMembers(n, la);
            rebuilt.FillClassMembers(n, lb);
            // Member lists must match too, so class links in the incremental store are the same as
            // in the rebuild.
            QCOMPARE(la.items, lb.items);
        }
    }
}

// Whether the store's tags of a file describe it as it is on disk: older than the tag file it
// was loaded from, or matching the stamp its last run left; a replacement without a stamp
// (the tags of typed text) never does.
void TestTagManager::currentTagsOfAFile_data()
{
    QTest::addColumn<QString>("change"); // what happens after the tag file is loaded
    QTest::addColumn<bool>("current");

    QTest::newRow("unchanged since the tag file") << "" << true;
    QTest::newRow("written after the tag file") << "touch" << false;
    QTest::newRow("another tag file was loaded") << "other tag file" << false;
    QTest::newRow("store cleared") << "clear" << false;
    QTest::newRow("missing") << "remove" << false;
    QTest::newRow("tags replaced, no stamp") << "replace" << false;
    QTest::newRow("replaced and stamped") << "replace stamp" << true;
    QTest::newRow("stamped, then the file grew") << "replace stamp grow" << false;
    QTest::newRow("stamped, then touched") << "replace stamp touch" << false;
}

void TestTagManager::currentTagsOfAFile()
{
    QFETCH(QString, change);
    QFETCH(bool, current);
    TTestRoot root;
    // cleanPath makes the test's names match the absolute names the store builds from the base.
    const QString dir = QDir::cleanPath(root.Path());
    const QString file = dir + QStringLiteral("/a.php");
    const QString tags = dir + QStringLiteral("/p.tags");
    // setTime sets the modification time relative to now; a failing QVERIFY inside the lambda only
    // returns from the lambda.
    const auto setTime = [&](int seconds) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                              QFileDevice::FileModificationTime));
    };
    WriteAll(file, "<?php function f() {}\n");
    // The source is dated a minute in the past and the tag file is written after it, so the source
    // is older than the tag file.
    setTime(-60);
    WriteAll(tags, "f\ta.php\t1;\"\tf\n");
    TTagManager store;
    // The base makes "a.php" absolute, so the store knows the file under the same name as asked
    // below.
    store.LoadTagFile(tags, dir);
    QCOMPARE(store.Count(), 1);
    const auto touch = [&] { setTime(60); };
    if (change.contains(QLatin1String("replace"))) {
        TTagManager own;
        // The replacement uses the absolute name and carries no stamp of its own.
        Load(own, "g|" + file + "|1;\"|f");
        store.ReplaceFileTags(file, own);
    }
    if (change.contains(QLatin1String("stamp"))) {
        const QFileInfo fi(file);
        // The stamp records the size and the modification time in milliseconds as they are now.
        store.SetFileStamp(file, fi.size(), fi.lastModified().toMSecsSinceEpoch());
    }
    if (change.contains(QLatin1String("grow")))
        WriteAll(file, "<?php function f() {} function g() {}\n");
    // Moves the time a minute into the future, newer than the tag file and different from any
    // stamp.
    if (change.contains(QLatin1String("touch")))
        touch();
    if (change == QLatin1String("clear"))
        store.Clear();
    if (change == QLatin1String("remove"))
        QFile::remove(file);
    // Asking with a tag file other than the one loaded must answer false even when nothing else
    // changed.
    const QString asked = change == QLatin1String("other tag file") ? dir + "/q.tags" : tags;
    QCOMPARE(store.HoldsCurrentTags(file, asked), current);
}

// An editor's store filled from the project's tags holds what a run over the file alone
// gives: the file's tags only, named by the absolute name in both spellings, with their own
// parent links.
void TestTagManager::copiedFileTagsAreARunAlone()
{
    TTagManager project;
    QStringList lines = Lines("Other|x.php|1;\"|c\n"
                              "Cart|cart.php|2;\"|c|inherits:Base|namespace:App|end-line:30\n"
                              "add|cart.php|10;\"|m|class:Cart|namespace:App|parameters:($id)"
                              "|access:private|properties:static|type:int|summary:Adds.\n"
                              "Base|base.php|1;\"|c|namespace:App\n"
                              "MAX|cart.php|1;\"|d");
    // The base /p makes cart.php absolute; Other and Base belong to other files and must not be
    // copied.
    project.ParseTags(lines, QStringLiteral("/p"), QString());
    TTagManager own;
    // Only the tags of /p/cart.php are taken from the project, in their order.
    own.CopyFileTags(QStringLiteral("/p/cart.php"), project);
    TTagManager alone;
    QStringList mine = Lines("Cart|/p/cart.php|2;\"|c|inherits:Base|namespace:App|end-line:30\n"
                             "add|/p/cart.php|10;\"|m|class:Cart|namespace:App|parameters:($id)"
                             "|access:private|properties:static|type:int|summary:Adds.\n"
                             "MAX|/p/cart.php|1;\"|d");
    // The reference run parses the same three lines with absolute names and no base.
    alone.ParseTags(mine, QString(), QString());
    QCOMPARE(own.Count(), 3);
    for (int i = 0; i < own.Count(); ++i) {
        const TSourceTag a = own.Tags(i), b = alone.Tags(i);
        QCOMPARE(a.Name, b.Name);
        QCOMPARE(a.FileName, QStringLiteral("/p/cart.php"));
        QCOMPARE(a.RelFileName, b.RelFileName);
        QCOMPARE(a.Params, b.Params);
        QCOMPARE(a.Line, b.Line);
        QCOMPARE(a.EndLine, b.EndLine);
        QCOMPARE(a.Kind, b.Kind);
        QCOMPARE(a.Scope, b.Scope);
        QCOMPARE(a.Type, b.Type);
        QCOMPARE(a.Namespace, b.Namespace);
        QCOMPARE(a.Access, b.Access);
        QCOMPARE(a.Static, b.Static);
        QCOMPARE(a.Summary, b.Summary);
        // Parent links must refer to positions in the copy, not in the project store.
        QCOMPARE(a.ParentIndex, b.ParentIndex);
        QCOMPARE(a.Key, b.Key);
    }
    TCompletionList members;
    // The namespaced class name finds exactly one member, add.
    own.FillClassMembers(QStringLiteral("App\\Cart"), {QStringLiteral("App\\Cart"), true},
                         members);
    QCOMPARE(members.items.size(), 1);
    // A file the project holds nothing for leaves the store empty.
    TTagManager none;
    none.CopyFileTags(QStringLiteral("/p/none.php"), project);
    QCOMPARE(none.Count(), 0);
}

void TestTagManager::parentIndexAndFind()
{
    TTagManager store;
    Load(store, "foo|/p/a.php|9;\"|m|class:Bar\n"
                "Bar|/p/a.php|2;\"|c\n"
                "Bar|/p/b.php|2;\"|c\n"
                "$count|/p/a.php|3;\"|v|class:Bar\n"
                "count|/p/a.php|4;\"|f\n"
                "orphan|/p/a.php|5;\"|m|class:Nowhere\n"
                "inApp|/p/c.php|6;\"|m|class:Bar|namespace:App");
    // foo's class Bar resolves to the first Bar in load order (position 1), not to the one in
    // b.php.
    QCOMPARE(store.Tags(0).ParentIndex, 1);
    // A class name with no class tag leaves ParentIndex at -1.
    QCOMPARE(store.Tags(5).ParentIndex, -1);
    // No Bar in its namespace: the first global one.
    QCOMPARE(store.Tags(6).ParentIndex, 1);
    TTagResults r;
    // A variable is found without its leading $ and with the kind filter applied.
    QVERIFY(store.Find(QStringLiteral("count"), {tagVariable}, r));
    QCOMPARE(r, (TTagResults{3}));
    r.clear();
    QVERIFY(store.Find(QStringLiteral("COUNT"), {tagAny}, r));
    // With any kind, "COUNT" finds both the variable and the function, in position order.
    QCOMPARE(r, (TTagResults{3, 4}));
    r.clear();
    // The $ is not part of the indexed name, so "$count" is not found.
    QVERIFY(!store.Find(QStringLiteral("$count"), {tagAny}, r));
    // Find returns true when the name is known even though no kind matched, leaving the results
    // empty.
    QVERIFY(store.Find(QStringLiteral("bar"), {tagFunction}, r)); // known, no kind matched
    QVERIFY(r.isEmpty());
}

void TestTagManager::classChain_data()
{
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("chain");

    // The lower-case start "c" still finds class C, and the chain follows inherits upward.
    QTest::newRow("deep") << "A|/p|1;\"|c\nB|/p|2;\"|c|inherits:A\nC|/p|3;\"|c|inherits:B"
                          << "c" << QStringList{"C", "B", "A"};
    // The chain stops at the first class it has already visited, so a cycle of two gives two
    // names.
    QTest::newRow("cycle") << "B|/p|1;\"|c|inherits:A\nA|/p|2;\"|c|inherits:B" << "B"
                           << QStringList{"B", "A"};
    // A class inheriting itself in another case is listed once.
    QTest::newRow("self") << "S|/p|1;\"|c|inherits:s" << "S" << QStringList{"S"};
    // A parent named only by a function ends the chain.
    QTest::newRow("parent only a function") << "B|/p|1;\"|c|inherits:X\nX|/p|2;\"|f" << "B"
                                            << QStringList{"B"};
    // A start that is not a class gives an empty chain.
    QTest::newRow("no class") << "X|/p|2;\"|f" << "X" << QStringList{};

    // Two namespaces with classes of the same short names; only Lib's Base has a parent.
    const QString spaced = "Base|/p|1;\"|c|namespace:Core\n"
                           "Base|/p|2;\"|c|inherits:Root|namespace:Lib\n"
                           "Root|/p|3;\"|c\n"
                           "Cart|/p|4;\"|c|inherits:Core\\Base|namespace:A\n"
                           "Cart|/p|5;\"|c|inherits:\\Lib\\Base|namespace:B\n"
                           "Sub|/p|6;\"|c|inherits:B\\Cart|namespace:A\n";
    // A short name without a namespace takes the first Cart in load order (namespace A), whose
    // parent Core\Base has none.
    QTest::newRow("short name takes the first class") << spaced << "Cart"
                                                      << QStringList{"Cart", "Base"};
    // B\Cart inherits \Lib\Base, which inherits Root, so the chain has three names.
    QTest::newRow("qualified name picks its namespace")
        << spaced << "B\\Cart" << QStringList{"Cart", "Base", "Root"};
    // A leading backslash and lower case are both accepted.
    QTest::newRow("leading backslash") << spaced << "\\b\\cart"
                                       << QStringList{"Cart", "Base", "Root"};
    // A\Sub inherits B\Cart, so the chain moves into namespace B and on to Root.
    QTest::newRow("same short name up the chain")
        << spaced << "A\\Sub" << QStringList{"Sub", "Cart", "Base", "Root"};
    // A namespace holding no Cart gives an empty chain.
    QTest::newRow("unknown namespace") << spaced << "C\\Cart" << QStringList{};
    // Tags without a namespace field still match qualified names by their short part.
    QTest::newRow("tags without namespaces serve qualified names")
        << "Cart|/p|1;\"|c|inherits:App\\Base\nBase|/p|2;\"|c|inherits:X\nX|/p|3;\"|c"
        << "App\\Cart" << QStringList{"Cart", "Base", "X"};
    // App\Cart's unqualified Base is taken as the global Base, which has no parent, not App's Base
    // that inherits Root.
    QTest::newRow("unqualified parent is the global class")
        << "Base|/p|1;\"|c|namespace:App|inherits:Root\nRoot|/p|2;\"|c\n"
           "Base|/p|3;\"|c\nCart|/p|4;\"|c|namespace:App|inherits:Base"
        << "App\\Cart" << QStringList{"Cart", "Base"};
    // Class tags named with a backslash are matched as written, regardless of case.
    QTest::newRow("classes named by their qualified names")
        << "Random\\Engine|/p|1;\"|c\nRandom\\Mt|/p|2;\"|c|inherits:\\Random\\Engine"
        << "random\\mt" << QStringList{"Random\\Mt", "Random\\Engine"};
}

void TestTagManager::classChain()
{
    QFETCH(QString, tags);
    QFETCH(QString, start);
    QFETCH(QStringList, chain);
    TTagManager store;
    Load(store, tags);
    QStringList got;
    store.ClassChain(start, got);
    QCOMPARE(got, chain);
}

void TestTagManager::memberLists()
{
    TTagManager store;
    // Adds class Other with two methods whose names differ only in case.
    Load(store, QString::fromLatin1(Shop) + "\nOther|/p/c.php|1;\"|c\n"
                                            "Get|/p/c.php|1;\"|m|class:Other\n"
                                            "get|/p/c.php|2;\"|m|class:Other");
    TCompletionList all;
    store.FillAllMembers(all);
    // The expected list puts properties before methods, prefixes each with its class, wraps method
    // names in the bold markers and keeps each tag's own parameters; define and free function are
    // left out.
    QCOMPARE(Displays(all), (QStringList{
        "Cart::$count", "Base::$id",
        "Cart::\\style{+B}addItem\\style{-B}($id, $qty)",
        "Other::\\style{+B}get\\style{-B}()", "Other::\\style{+B}Get\\style{-B}()",
        "Cart::\\style{+B}save\\style{-B}()", "Base::\\style{+B}save\\style{-B}($force)"}));
    // The insert text drops the $ and the class prefix.
    QCOMPARE(all.items[0].insert, QStringLiteral("count"));
    // A method's insert ends with "(" so the call can be typed straight on.
    QCOMPARE(all.items[2].insert, QStringLiteral("addItem("));

    TCompletionList cart;
    // Lower-case "cart" finds Cart, and its list takes in Base's members through inheritance.
    store.FillClassMembers(QStringLiteral("cart"), cart);
    // One save: the tag with the lower position, Base's.
    QCOMPARE(Displays(cart), (QStringList{"$count", "$id", "\\style{+B}addItem\\style{-B}($id, $qty)",
                                          "\\style{+B}save\\style{-B}($force)"}));
    TCompletionList other;
    store.FillClassMembers(QStringLiteral("Other"), other);
    QCOMPARE(other.items.size(), 1); // Get and get are one name within a class
    TCompletionList none;
    store.FillClassMembers(QStringLiteral("format_price"), none);
    // A function name is no class, so no members are listed.
    QVERIFY(none.items.isEmpty());

    TCompletionList classes;
    store.FillClasses(classes);
    // Classes are listed in store order, which here is load order, and each one is inserted by its
    // plain name.
    QCOMPARE(Displays(classes), (QStringList{"Base", "Cart", "Other"}));
    QCOMPARE(classes.items[1].insert, QStringLiteral("Cart"));
}

void TestTagManager::namespacedMembers_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("members");

    // The short name takes the first Cart loaded (namespace A); its variable is listed before its
    // method.
    QTest::newRow("first class of the short name") << "cart" << QStringList{"$a", "add"};
    // B\Cart's list includes save from Model, its parent.
    QTest::newRow("other namespace") << "B\\Cart" << QStringList{"$b", "remove", "save"};
    QTest::newRow("with its namespace") << "A\\Cart" << QStringList{"$a", "add"};
    QTest::newRow("namespace without that class") << "C\\Cart" << QStringList{};
    // A class tag named "Random\Engine" collects both a member whose class field is qualified and
    // one whose short class and namespace together make the same name.
    QTest::newRow("class tag named qualified") << "Random\\Engine"
                                               << QStringList{"generate", "next"};
}

void TestTagManager::namespacedMembers()
{
    QFETCH(QString, className);
    QFETCH(QStringList, members);
    TTagManager store;
    // Members name their class short; their namespace tells the two Carts apart.
    Load(store, "add|/p/a.php|3;\"|m|class:Cart|namespace:A\n"
                "Cart|/p/a.php|2;\"|c|namespace:A\n"
                "$a|/p/a.php|4;\"|v|class:Cart|namespace:A\n"
                "Cart|/p/b.php|2;\"|c|namespace:B|inherits:Model\n"
                "remove|/p/b.php|3;\"|m|class:Cart|namespace:B\n"
                "$b|/p/b.php|4;\"|v|class:Cart|namespace:B\n"
                "Model|/p/m.php|1;\"|c\n"
                "save|/p/m.php|2;\"|m|class:Model\n"
                "Random\\Engine|/p/r.php|1;\"|c\n"
                "generate|/p/r.php|2;\"|m|class:Random\\Engine\n"
                "next|/p/r.php|3;\"|m|class:Engine|namespace:Random");
    TCompletionList list;
    store.FillClassMembers(className, list);
    QStringList names;
    for (const TPropPair &item : list.items)
        names << QString(item.display).remove(QLatin1String(BoldOn)).remove(QLatin1String(BoldOff))
                     .remove(QLatin1String("()"));
    QCOMPARE(names, members);
}

void TestTagManager::findEnclosing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("name");

    QTest::newRow("first line") << "/p/cart.php" << 10 << "addItem";
    QTest::newRow("last line") << "/p/util.php" << 12 << "format_price";
    QTest::newRow("after the end") << "/p/util.php" << 13 << "";
    QTest::newRow("class is no definition") << "/p/cart.php" << 26 << "";
    // The file is matched with case, so "/p/Cart.php" finds nothing.
    QTest::newRow("other case of file") << "/p/Cart.php" << 10 << "";
}

void TestTagManager::findEnclosing()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, name);
    TTagManager store;
    Load(store, QString::fromLatin1(Shop) + "\nnoend|/p/util.php|1;\"|f");
    TSourceTag out;
    // Starts with stale values so the test sees a miss overwrite them: Name empty and Kind
    // tagNone.
    out.Name = QStringLiteral("stale");
    out.Kind = tagClass;
    store.FindEnclosing(file, line, out);
    QCOMPARE(out.Name, name);
    QCOMPARE(out.Kind == tagNone, name.isEmpty());
}

void TestTagManager::relativeNamesAreRefused()
{
    TTagManager store, other;
    TSourceTag t;
    t.Name = QStringLiteral("x");
    t.FileName = QStringLiteral("rel.php");
    // A relative file name makes AddTag throw ETagAssertion.
    QVERIFY_THROWS_EXCEPTION(ETagAssertion, store.AddTag(t));
    QVERIFY_THROWS_EXCEPTION(ETagAssertion, store.ReplaceFileTags(QStringLiteral("a.php"), other));
    QStringList lines;
    // With an empty list, only the relative forced name can cause the throw.
    QVERIFY_THROWS_EXCEPTION(ETagAssertion,
                             store.ParseTags(lines, QString(), QStringLiteral("b.php")));
}

void TestTagManager::hostileTagFileLoads()
{
    TScriptedDialogs dialogs;
    TTagManager store;
    const QString longName(100000, QLatin1Char('n'));
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("C%1\t/p/a.php\t1;\"\tc\tinherits:C%2").arg(i).arg((i + 1) % 200);
    // A name of 100000 characters, a line number too large for an int and an end-line that is not
    // a number all appear in one tag.
    lines << longName + QStringLiteral("\t/p/a.php\t99999999999999;\"\tm\tclass:C0\tend-line:")
                            + longName;
    // A line whose name, file and address are all empty is still kept: 200 classes plus these two
    // lines give 202.
    lines << QStringLiteral("\t\t\t;\"\tv");
    store.ParseTags(lines, QString(), QString());
    QCOMPARE(store.Count(), 202);
    QStringList chain;
    store.ClassChain(QStringLiteral("C5"), chain);
    // The chain from C5 visits each of the 200 classes once and stops where the ring closes.
    QCOMPARE(chain.size(), 200);
    TCompletionList list;
    store.FillClassMembers(QStringLiteral("C7"), list);
    // C7's list reaches C0 through the ring and finds the one long-named method.
    QCOMPARE(list.items.size(), 1);
}

// Visibility, static, a class's traits and interfaces and the doc summary survive a load, a
// copy into another store and a full rebuild; tag files without them read as public members.
void TestTagManager::modifiersLinksAndSummary()
{
    TTagManager own;
    // "static,x" sets Static, "final" alone does not, and the unknown access "wide" reads as
    // public.
    Load(own, "Cart|/p/a.php|2;\"|c|inherits:Base|implements:I,J|traits:T|summary:A cart.\n"
              "$n|/p/a.php|3;\"|v|class:Cart|access:protected|properties:static,x\n"
              "go|/p/a.php|4;\"|m|class:Cart|access:private|summary:Goes; far.\n"
              "old|/p/a.php|5;\"|m|class:Cart\n"
              "odd|/p/a.php|6;\"|m|class:Cart|access:wide|properties:final");
    TTagManager store;
    Load(store, "X|/p/x.php|1;\"|c");
    // The store already holds X at 0, so the copied tags start at position 1.
    store.ReplaceFileTags(QStringLiteral("/p/a.php"), own);
    for (const TTagManager *s : {&own, &store}) {
        // The offset lets one loop check the same tags in the own store and in the store they were
        // copied into.
        const int base = s == &own ? 0 : 1;
        const TSourceTag cart = s->Tags(base);
        QCOMPARE(cart.Interfaces, QStringLiteral("I,J"));
        QCOMPARE(cart.Traits, QStringLiteral("T"));
        QCOMPARE(cart.Summary, QStringLiteral("A cart."));
        QCOMPARE(cart.Scope, QStringLiteral("Base"));
        QCOMPARE(s->Tags(base + 1).Access, tagProtected);
        QVERIFY(s->Tags(base + 1).Static);
        QCOMPARE(s->Tags(base + 2).Access, tagPrivate);
        QVERIFY(!s->Tags(base + 2).Static);
        QCOMPARE(s->Tags(base + 2).Summary, QStringLiteral("Goes; far."));
        QCOMPARE(s->Tags(base + 3).Access, tagPublic); // not said: public, as PHP has it
        QCOMPARE(s->Tags(base + 4).Access, tagPublic);
        QVERIFY(!s->Tags(base + 4).Static);
        QVERIFY(s->Tags(base + 3).Interfaces.isEmpty());
    }
    // A tag handed in whole keeps them too.
    TSourceTag tag = own.Tags(0);
    tag.Name = QStringLiteral("Copy");
    // The tag is added whole under a new name; its links and summary must survive AddTag and a
    // rebuild.
    store.AddTag(tag);
    store.RebuildIndex();
    const TSourceTag copy = store.Tags(store.Count() - 1);
    QCOMPARE(copy.Traits, QStringLiteral("T"));
    QCOMPARE(copy.Interfaces, QStringLiteral("I,J"));
    QCOMPARE(copy.Summary, QStringLiteral("A cart."));
}

// A tag file that never says "access" or "static" (written before the tool did) keeps every
// method in a "::" list, rather than offering none.
void TestTagManager::filteredListsOfOldTagFiles()
{
    const QString tags = "Clock|/p/c.php|1;\"|c\nnow|/p/c.php|2;\"|m|class:Clock\n"
                         "ZONE|/p/c.php|3;\"|d|class:Clock\n$tz|/p/c.php|4;\"|v|class:Clock\n";
    // The filter asks only for static members.
    TMemberFilter statics;
    statics.statics = true;
    TTagManager old;
    Load(old, tags);
    TCompletionList list;
    old.FillClassMembers(QStringLiteral("Clock"), statics, list);
    QStringList inserts;
    for (const TPropPair &item : list.items)
        inserts << item.insert;
    // No tag in this file says anything about access or static, so all three members pass: the
    // define, the variable and the method.
    QCOMPARE(inserts.join(' '), QStringLiteral("ZONE $tz now("));
    TTagManager current;
    // One tag saying static is enough for the filter to apply in full.
    Load(current, tags + "$at|/p/c.php|5;\"|v|class:Clock|properties:static\n");
    list.Clear();
    current.FillClassMembers(QStringLiteral("Clock"), statics, list);
    inserts.clear();
    for (const TPropPair &item : list.items)
        inserts << item.insert;
    // Only the define and the static variable remain; now and $tz are dropped.
    QCOMPARE(inserts.join(' '), QStringLiteral("ZONE $at"));
}

// "new" offers classes a user can name: the generated names of anonymous classes are left out.
void TestTagManager::anonymousClassesAreNoListItems()
{
    TTagManager store;
    Load(store, "AnonymousClass9de65b3d01|/p/a.php|1;\"|c|function:make\n"
                "Real|/p/a.php|2;\"|c\nAnonymousClassic|/p/b.php|1;\"|c\n"
                "AnonymousClass9de65b3d0g|/p/b.php|2;\"|c\n");
    TCompletionList list;
    store.FillClasses(list);
    QStringList names;
    for (const TPropPair &item : list.items)
        names << item.insert;
    // Only the first class is left out; Real and the two other names that start alike stay, listed
    // in load order.
    QCOMPARE(names.join(' '), QStringLiteral("Real AnonymousClassic AnonymousClass9de65b3d0g"));
}

void TestTagManager::chainFollowsTraitsAndInterfaces_data()
{
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("chain");   // ChainPositions as names
    QTest::addColumn<QString>("parents"); // ClassChain: the class and its ancestors only

    const QString base = "Cart|/p/c.php|1;\"|c|inherits:App\\Base|namespace:App"
                         "|implements:App\\Sized,Countable|traits:App\\Logs,App\\Memo\n"
                         "Base|/p/b.php|1;\"|c|namespace:App|traits:App\\Boots\n"
                         "Logs|/p/l.php|1;\"|c|namespace:App|traits:App\\Writes\n"
                         "Writes|/p/l.php|5;\"|c|namespace:App\n"
                         "Memo|/p/m.php|1;\"|c|namespace:App\n"
                         "Boots|/p/m.php|5;\"|c|namespace:App\n"
                         "Sized|/p/s.php|1;\"|c|inherits:App\\Shape|namespace:App"
                         "|implements:App\\Named\n"
                         "Shape|/p/s.php|5;\"|c|namespace:App\n"
                         "Named|/p/s.php|9;\"|c|namespace:App\n"
                         "Countable|/x/spl.php|1;\"|c\n";
    // Cart comes first, then each of its traits followed by that trait's own traits, then the
    // parent with its trait, then each interface with its parent and interfaces, and last
    // Countable, found without a namespace. ClassChain keeps only Cart and Base.
    QTest::newRow("class, its traits, the parent chain with theirs, then interfaces")
        << base << "App\\Cart" << "Cart Logs Writes Memo Base Boots Sized Shape Named Countable"
        << "Cart Base";
    // Each class is visited once, so T using itself and A adds only T.
    QTest::newRow("a trait that uses itself ends")
        << "A|/p/a.php|1;\"|c|traits:T\nT|/p/t.php|1;\"|c|traits:T,A\n" << "A" << "A T"
        << "A";
    // Links to names with no class tag are passed over, leaving the class alone.
    QTest::newRow("a link to nothing known is passed over")
        << "A|/p/a.php|1;\"|c|traits:Gone|implements:Away\n" << "A" << "A" << "A";
}

void TestTagManager::chainFollowsTraitsAndInterfaces()
{
    QFETCH(QString, tags);
    QFETCH(QString, start);
    TTagManager store;
    Load(store, tags);
    QStringList names;
    // ChainPositions returns store positions, which are turned into names for comparison.
    for (int p : store.ChainPositions(start))
        names << store.Tags(p).Name;
    // QTEST compares with the column of the same name in the current row.
    QTEST(names.join(' '), "chain");
    QStringList parents;
    store.ClassChain(start, parents);
    QTEST(parents.join(' '), "parents");
}

// Runs the cases under a core application with no GUI; its event loop is what processEvents drives
// to deliver background loads.
QTEST_GUILESS_MAIN(TestTagManager)
#include "tst_tagmanager.moc"
