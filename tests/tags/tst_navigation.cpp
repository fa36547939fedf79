// Navigation without windows: the back and forward lists, file identity, the fuzzy filter and
// ranking of Go to Symbol over tag stores, and the hover's lines for a declaration.
#include "tags/hovertext.h"
#include "tags/navhistory.h"
#include "tags/symbolsearch.h"
#include "tags/tagmanager.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// "a.php:3" as a place; "-" as none.
TNavLocation Place(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    return {QStringLiteral("/p/") + text.left(colon), text.mid(colon + 1).toInt(), 0};
}

QString Show(const std::optional<TNavLocation> &place)
{
    return place ? place->file.mid(3) + QLatin1Char(':') + QString::number(place->line)
                 : QStringLiteral("-");
}

// An empty list joins to "", which is how the history rows write a back or forward list with no
// entries.
QString Show(const QList<TNavLocation> &list)
{
    QStringList out;
    for (const TNavLocation &l : list)
        out << Show(std::optional<TNavLocation>(l));
    return out.join(QLatin1Char(' '));
}

// Tag lines with "|" for TAB.
void Load(TTagManager &store, const QString &text, const QString &baseDir = "/p")
{
    QString t = text;
    // Because every "|" becomes a TAB before the text is split, the tag lines written in this file
    // can hold no literal "|" inside a field.
    t.replace(QLatin1Char('|'), QLatin1Char('\t'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // baseDir defaults to "/p", the prefix Place adds. The library store in
    // symbolIndexFollowsTheStores passes an empty one instead.
    store.ParseTags(lines, baseDir, QString());
}

// The lines hold twelve tags as name, file, address ending in ;", kind letter, then key:value
// fields. There are two classes named Kernel in different namespaces, methods and a constant tied
// to a class, global functions, and one property, $app, which the index is expected to leave out.
const char *Laravel =
    "Kernel|Http/Kernel.php|10;\"|c|namespace:Illuminate\\Foundation\\Http\n"
    "handle|Http/Kernel.php|20;\"|m|class:Kernel|namespace:Illuminate\\Foundation\\Http"
    "|parameters:($request)\n"
    "Kernel|Console/Kernel.php|8;\"|c|namespace:Illuminate\\Foundation\\Console\n"
    "HttpKernelInterface|HttpKernelInterface.php|5;\"|c|namespace:Symfony\\Component\\HttpKernel\n"
    "helper_kernel|helpers.php|3;\"|f\n"
    "hash_kernel|helpers.php|9;\"|f\n"
    "VERSION|Application.php|30;\"|d|class:Application|namespace:Illuminate\\Foundation\n"
    "$app|Http/Kernel.php|12;\"|v|class:Kernel|namespace:Illuminate\\Foundation\\Http\n"
    "kernel|k.php|1;\"|f\n"
    "shrink|helpers.php|12;\"|f\n"
    "apply|Style.php|40;\"|m|class:OutputFormatterStyle"
    "|namespace:Symfony\\Component\\Console\\Formatter\n"
    "Application|Application.php|70;\"|c|namespace:Symfony\\Component\\Console";

// The returned texts keep the order of the entries, so a ranked Search result can be compared
// directly with the expected string lists.
QStringList Texts(const TSymbolIndex &index, const QList<int> &entries)
{
    QStringList out;
    for (int e : entries)
        out << index.Text(e).toString();
    return out;
}

} // namespace

// Each pair of slots is a data-driven Qt test: QtTest calls the _data slot to build the rows, then
// runs the test slot once per row with those columns fetched.
class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void history_data();
    void history();
    void sameFile_data();
    void sameFile();
    void matchScore_data();
    void matchScore();
    void symbolIndexTexts();
    void symbolRanking_data();
    void symbolRanking();
    void symbolIndexFollowsTheStores();
    void hoverLines_data();
    void hoverLines();
    void summarySurvivesAFileReplace();
};

void TestNavigation::history_data()
{
    // Steps: "r PLACE" records; "b PLACE=RESULT" goes back from PLACE; "f PLACE=RESULT" goes
    // forward. Then the back and forward lists left.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("forward");
    // An empty history returns no place in either direction, from any place.
    QTest::newRow("nothing to go back to") << QStringList{"b a.php:1=-", "f a.php:1=-"} << ""
                                           << "";
    // Trace: going back from c:9 returns b:5 and keeps c:9 for forward. Back from b:5 returns a:1.
    // Forward then walks a:1 to b:5 to c:9, and one more forward finds nothing. The places passed
    // through go back onto the back list, which ends as "a.php:1 b.php:5".
    QTest::newRow("back and forward again")
        << QStringList{"r a.php:1",         "r b.php:5",         "b c.php:9=b.php:5",
                       "b b.php:5=a.php:1", "f a.php:1=b.php:5", "f b.php:5=c.php:9",
                       "f c.php:9=-"}
        << "a.php:1 b.php:5"
        << "";
    // Going back from c:9 returns b:5 and puts c:9 on the forward list. Recording b:6 then clears
    // that list, and b:5 does not return to the back list.
    QTest::newRow("a new jump drops the forward list")
        << QStringList{"r a.php:1", "r b.php:5", "b c.php:9=b.php:5", "r b.php:6"}
        << "a.php:1 b.php:6"
        << "";
    // Recording the place that was just recorded again adds no second entry, while a:2 on the same
    // file is still a new place.
    QTest::newRow("the same place is kept once")
        << QStringList{"r a.php:1", "r a.php:1", "r a.php:2"} << "a.php:1 a.php:2"
        << "";
    // b:5 was the last place recorded, and the caret is already there. Going back from it
    // therefore returns a:1 and leaves b:5 as the only forward place.
    QTest::newRow("back skips the place the caret is at")
        << QStringList{"r a.php:1", "r b.php:5", "b b.php:5=a.php:1"} << ""
        << "b.php:5";
    // "r -" records a place with no file, so the history stays empty and back returns nothing.
    QTest::newRow("a place without a file is not kept") << QStringList{"r -", "b a.php:1=-"} << ""
                                                        << "";
    // Going back still works from an editor with no file, but the fileless starting place is not
    // stored for forward.
    QTest::newRow("back from an untitled editor keeps no forward place")
        << QStringList{"r a.php:1", "b -=a.php:1"} << ""
        << "";
}

void TestNavigation::history()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, back);
    QFETCH(QString, forward);
    TNavHistory h;
    for (const QString &step : steps) {
        // A step is a letter, a space, then its argument, so mid(2) skips both. For "b" and "f"
        // the argument splits at "=" into the starting place and the expected printout.
        const QString arg = step.mid(2);
        if (step.startsWith('r')) {
            h.Record(Place(arg));
            continue;
        }
        const QString from = arg.section('=', 0, 0), expected = arg.section('=', 1);
        const auto got = step.startsWith('b') ? h.Back(Place(from)) : h.Forward(Place(from));
        QCOMPARE(Show(got), expected);
    }
    QCOMPARE(Show(h.BackList()), back);
    QCOMPARE(Show(h.ForwardList()), forward);
    // The CanGoBack and CanGoForward flags must agree with whether each list is empty at the end
    // of every row.
    QCOMPARE(h.CanGoBack(), !back.isEmpty());
    QCOMPARE(h.CanGoForward(), !forward.isEmpty());
}

void TestNavigation::sameFile_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // In a temporary folder: src/Kernel.php, a link "vendor" to src, and other.php.
    QTest::newRow("as written") << "src/Kernel.php"
                                << "src/Kernel.php" << true;
    QTest::newRow("through ..") << "src/Kernel.php"
                                << "src/../src/Kernel.php" << true;
    QTest::newRow("through a link") << "src/Kernel.php"
                                    << "vendor/Kernel.php" << true;
    QTest::newRow("another file") << "src/Kernel.php"
                                  << "other.php" << false;
    QTest::newRow("gone, through ..") << "gone/a.php"
                                      << "src/../gone/a.php" << true;
    QTest::newRow("gone and another") << "gone/a.php"
                                      << "gone/b.php" << false;
    QTest::newRow("letter case counts") << "src/Kernel.php"
                                        << "src/kernel.php" << false;
    QTest::newRow("no name") << ""
                             << "" << false;
}

void TestNavigation::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("src"));
    for (const char *name : {"src/Kernel.php", "other.php"}) {
        // Opening with WriteOnly creates an empty file. The QFile closes it when it goes out of
        // scope at the end of each pass.
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The link makes "vendor/Kernel.php" reach the same file as "src/Kernel.php" under another
    // path.
    QVERIFY(QFile::link(dir.filePath("src"), dir.filePath("vendor")));
    // Empty names stay empty rather than becoming the temporary folder's own path, so the "no
    // name" row really passes two empty strings.
    const auto path = [&](const QString &p) { return p.isEmpty() ? p : dir.filePath(p); };
    QCOMPARE(SameFile(path(a), path(b)), same);
    // SameFile is checked in both argument orders, so each row also requires the relation to be
    // symmetric.
    QCOMPARE(SameFile(path(b), path(a)), same);
}

void TestNavigation::matchScore_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    // The query's letters must appear in order and in any case. "hkern" takes the H of Http and
    // then "kern" from Kernel, while "kernh" fails because no h follows Kernel's letters.
    QTest::newRow("word starts across the namespace")
        << "hkern"
        << "Illuminate\\Foundation\\Http\\Kernel" << true;
    QTest::newRow("any case") << "HKERN"
                              << "Illuminate\\Foundation\\Http\\Kernel" << true;
    QTest::newRow("letters out of order") << "kernh"
                                          << "Http\\Kernel" << false;
    QTest::newRow("a letter missing") << "hkernx"
                                      << "Http\\Kernel" << false;
    QTest::newRow("camel case") << "fcm"
                                << "App\\Cart::findCartMember" << true;
    QTest::newRow("empty query") << ""
                                 << "Kernel" << false;
}

void TestNavigation::matchScore()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // lastIndexOf returns -1 when the character is absent, so a plain name gets nameStart 0. For
    // "App\Cart::findCartMember" the last ':' is at index 9, so nameStart is 10, the "f". A score
    // of 0 or more counts as a match.
    const int nameStart = int(std::max(text.lastIndexOf('\\'), text.lastIndexOf(':')) + 1);
    QCOMPARE(SymbolMatchScore(query, text, nameStart) >= 0, matches);
}

void TestNavigation::symbolIndexTexts()
{
    TTagManager store;
    Load(store, Laravel);
    TSymbolIndex index;
    index.Build({&store});
    QStringList texts;
    QStringList names;
    // Each entry's Position points back into the store, and the loop requires the name and kind
    // read through it to equal what the index holds.
    for (int e = 0; e < index.Size(); ++e) {
        texts << index.Text(e).toString();
        names << index.Name(e).toString();
        QCOMPARE(store.NameAt(index.Position(e)), index.Name(e));
        QCOMPARE(index.Kind(e), store.KindAt(index.Position(e)));
    }
    // Properties are not symbols to go to; members are named through their class.
    QCOMPARE(texts,
             (QStringList{"Illuminate\\Foundation\\Http\\Kernel",
                          "Illuminate\\Foundation\\Http\\Kernel::handle",
                          "Illuminate\\Foundation\\Console\\Kernel",
                          "Symfony\\Component\\HttpKernel\\HttpKernelInterface", "helper_kernel",
                          "hash_kernel", "Illuminate\\Foundation\\Application::VERSION", "kernel",
                          "shrink",
                          "Symfony\\Component\\Console\\Formatter\\OutputFormatterStyle::apply",
                          "Symfony\\Component\\Console\\Application"}));
    // Name is the bare tag name, while Text is the qualified form built from namespace, class and
    // "::".
    QCOMPARE(names.mid(0, 2), (QStringList{"Kernel", "handle"}));
}

void TestNavigation::symbolRanking_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QStringList>("best");
    // The next row, which adds a recent entry, reorders the two Kernel classes, so the order
    // between them here comes from ranking among equals, not from their names.
    QTest::newRow("exact name first, a class before a function of one name")
        << "kernel" << QStringList()
        << QStringList{"Illuminate\\Foundation\\Http\\Kernel",
                       "Illuminate\\Foundation\\Console\\Kernel", "kernel"};
    QTest::newRow("word starts, the name's start first")
        << "hkern" << QStringList()
        << QStringList{"Illuminate\\Foundation\\Http\\Kernel", "hash_kernel",
                       "Symfony\\Component\\HttpKernel\\HttpKernelInterface", "helper_kernel"};
    // "shrink" matches only through scattered h and k letters, so it is expected last, after every
    // entry where they fall on word starts.
    QTest::newRow("word starts beat scattered letters")
        << "hk" << QStringList()
        << QStringList{"hash_kernel",
                       "Symfony\\Component\\HttpKernel\\HttpKernelInterface",
                       "helper_kernel",
                       "Illuminate\\Foundation\\Http\\Kernel",
                       "Illuminate\\Foundation\\Http\\Kernel::handle",
                       "shrink"};
    QTest::newRow("recently opened comes first among equals")
        << "kernel" << QStringList{"Illuminate\\Foundation\\Console\\Kernel"}
        << QStringList{"Illuminate\\Foundation\\Console\\Kernel",
                       "Illuminate\\Foundation\\Http\\Kernel", "kernel"};
    // "cons" is expected to match the four letters that start Console, not the "Co" of Component,
    // and so the two Console entries rank as shown.
    QTest::newRow("the longest run wins: Console, not Component")
        << "consapp" << QStringList()
        << QStringList{"Symfony\\Component\\Console\\Application",
                       "Symfony\\Component\\Console\\Formatter\\OutputFormatterStyle::apply"};
    QTest::newRow("a method by its class")
        << "kernhandle" << QStringList()
        << QStringList{"Illuminate\\Foundation\\Http\\Kernel::handle"};
    QTest::newRow("a class constant")
        << "appver" << QStringList()
        << QStringList{"Illuminate\\Foundation\\Application::VERSION"};
    // With an empty query, the recent list comes back in the order it was given, and nothing else
    // is listed.
    QTest::newRow("empty query lists what was opened lately")
        << "" << QStringList{"hash_kernel", "Illuminate\\Foundation\\Http\\Kernel"}
        << QStringList{"hash_kernel", "Illuminate\\Foundation\\Http\\Kernel"};
    QTest::newRow("empty query, nothing opened") << "" << QStringList() << QStringList();
    QTest::newRow("nothing matches") << "zzz" << QStringList() << QStringList();
}

void TestNavigation::symbolRanking()
{
    QFETCH(QString, query);
    QFETCH(QStringList, recent);
    QFETCH(QStringList, best);
    TTagManager store;
    Load(store, Laravel);
    TSymbolIndex index;
    index.Build({&store});
    // The limit passed is the length of the expected list, so each row lists the whole answer. The
    // empty rows therefore ask for at most 0 entries.
    const QStringList got = Texts(index, index.Search(query, int(best.size()), recent));
    QCOMPARE(got, best);
    // The limit holds.
    QVERIFY(index.Search(query, 1, recent).size() <= 1);
}

void TestNavigation::symbolIndexFollowsTheStores()
{
    TTagManager project, vendor, ext;
    Load(project, "Cart|cart.php|2;\"|c|namespace:App");
    Load(vendor, "Collection|Collection.php|9;\"|c|namespace:Illuminate\\Support");
    Load(ext, "strlen|standard|0;\"|f", QString());
    const QList<const TTagManager *> stores{&project, &vendor, &ext};
    TSymbolIndex index;
    QVERIFY(index.IsStale(stores));
    index.Build(stores);
    QVERIFY(!index.IsStale(stores));
    QCOMPARE(index.Size(), 3);
    // Every store of the list is searched, and each entry knows its store.
    const QList<int> hit = index.Search("coll", 5);
    QCOMPARE(hit.size(), 1);
    // Store returns the position of the entry's store in the list passed to Build: 1 for the
    // vendor store and 2 below for the library store.
    QCOMPARE(index.Store(hit[0]), 1);
    QCOMPARE(Texts(index, index.Search("strlen", 5)), QStringList{"strlen"});
    QCOMPARE(index.Store(index.Search("strlen", 5).value(0)), 2);
    // A change of one store makes the index stale; so does another list of stores.
    Load(project, "Order|order.php|1;\"|c|namespace:App");
    QVERIFY(index.IsStale(stores));
    index.Build(stores);
    QVERIFY(!index.IsStale(stores));
    QVERIFY(index.IsStale({&project, &ext}));
    QCOMPARE(Texts(index, index.Search("apporder", 5)), QStringList{"App\\Order"});
}

void TestNavigation::hoverLines_data()
{
    QTest::addColumn<QString>("tagLine");
    QTest::addColumn<QStringList>("lines");
    // The expected lines run: the declaration, then the class it is in (or its namespace, or
    // "global namespace"), then the summary, then "file:line". An empty summary field gives no
    // summary line, and the strlen row expects no place line. The summary keeps every colon after
    // the first "summary:".
    QTest::newRow("method with summary")
        << "handle|Http/Kernel.php|20;\"|m|class:Kernel|namespace:Illuminate\\Foundation\\Http"
           "|parameters:(Request $request)|type:Response"
           "|summary:Handle an incoming HTTP request."
        << QStringList{"function handle(Request $request): Response",
                       "class Illuminate\\Foundation\\Http\\Kernel",
                       "Handle an incoming HTTP request.", "Http/Kernel.php:20"};
    QTest::newRow("class without summary")
        << "Kernel|Http/Kernel.php|10;\"|c|namespace:Illuminate\\Foundation\\Http"
           "|inherits:Illuminate\\Foundation\\Base"
        << QStringList{"class Kernel extends Illuminate\\Foundation\\Base",
                       "namespace Illuminate\\Foundation\\Http", "Http/Kernel.php:10"};
    QTest::newRow("global function, empty summary")
        << "helper|helpers.php|3;\"|f|parameters:($a, $b = 2)|summary:"
        << QStringList{"function helper($a, $b = 2)", "global namespace", "helpers.php:3"};
    QTest::newRow("library function: no place")
        << "strlen|standard|0;\"|f|parameters:(string $string)|type:int"
           "|summary:Get string length."
        << QStringList{"function strlen(string $string): int", "global namespace",
                       "Get string length."};
    QTest::newRow("class constant")
        << "VERSION|Application.php|30;\"|d|class:Application|namespace:Illuminate\\Foundation"
           "|summary:The framework version. More text."
        << QStringList{"const VERSION", "class Illuminate\\Foundation\\Application",
                       "The framework version. More text.", "Application.php:30"};
    QTest::newRow("summary with a colon and a tab-free text")
        << "run|r.php|4;\"|f|summary:Runs: one step."
        << QStringList{"function run()", "global namespace", "Runs: one step.", "r.php:4"};
}

void TestNavigation::hoverLines()
{
    QFETCH(QString, tagLine);
    QFETCH(QStringList, lines);
    TTagManager store;
    Load(store, tagLine);
    // The row must parse to exactly one tag, so Tags(0) is the declaration under test.
    QCOMPARE(store.Count(), 1);
    QCOMPARE(HoverLines(store.Tags(0)), lines);
}

void TestNavigation::summarySurvivesAFileReplace()
{
    TTagManager project, editor;
    Load(project, "old|/p/a.php|1;\"|f|summary:Old one.\nkeep|/p/b.php|1;\"|f|summary:Kept.");
    Load(editor, "fresh|/p/a.php|2;\"|f|summary:Fresh one.");
    // The tags of "/p/a.php" are taken from the editor store, so "old" is replaced by "fresh". Its
    // summary must come through both as the tag's Summary field and through SummaryAt.
    project.ReplaceFileTags("/p/a.php", editor);
    TTagResults r;
    QVERIFY(project.Find("fresh", {tagFunction}, r));
    QCOMPARE(project.Tags(r.value(0)).Summary, QStringLiteral("Fresh one."));
    QCOMPARE(project.SummaryAt(r.value(0)), QStringView(u"Fresh one."));
    // Clearing keeps value(0) tied to the next Find rather than to a result from an earlier
    // search.
    r.clear();
    QVERIFY(project.Find("keep", {tagFunction}, r));
    QCOMPARE(project.Tags(r.value(0)).Summary, QStringLiteral("Kept."));
    // A tag added whole keeps its summary too.
    TSourceTag t = project.Tags(r.value(0));
    t.Name = "copy";
    // The copy is a whole TSourceTag. The test rebuilds the index before it searches for the new
    // name, and the copy must keep the summary of the tag it came from.
    project.AddTag(t);
    project.RebuildIndex();
    r.clear();
    QVERIFY(project.Find("copy", {tagFunction}, r));
    QCOMPARE(project.Tags(r.value(0)).Summary, QStringLiteral("Kept."));
}

// QTEST_MAIN supplies main() to run every private slot. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
