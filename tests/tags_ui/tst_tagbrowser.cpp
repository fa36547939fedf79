// The symbol browser tree: node texts, images and data, members only under a class of their
// own file, grouping by file, progress for large stores, and expanded classes kept across a
// rebuild.
#include "common/progressdialog.h"
#include "tags/tagmanager.h"
#include "tags/ui/tagbrowser.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Turns each '|' into a tab so every row of the test text becomes one tab-separated tag line. The
// lines then go to the store with baseDir, and the expected outlines show relative names joined to
// it: cart.php under base /p becomes /p/cart.php.
void Load(TTagManager &store, const QString &text, const QString &baseDir = "/p")
{
    QString t = text;
    t.replace(QLatin1Char('|'), QLatin1Char('\t'));
    // A trailing newline leaves one empty entry at the end, and that entry is passed to the store
    // as well.
    QStringList lines = t.split(QLatin1Char('\n'));
    store.ParseTags(lines, baseDir, QString());
}

// The tree as indented "text [data]" lines.
QStringList Outline(QTreeWidgetItem *item, int depth = 0)
{
    // Walks the tree pre-order and indents two spaces per level. Two trees compare equal only when
    // their texts, data and child order all match, and grouping nodes such as files and namespaces
    // show -1 in every expected outline.
    QStringList out{QString(depth * 2, QLatin1Char(' ')) + item->text(0) + " ["
                    + QString::number(TTagBrowser::NodeData(item)) + "]"};
    for (int i = 0; i < item->childCount(); ++i)
        out += Outline(item->child(i), depth + 1);
    return out;
}

// Records what the browser asks of the progress dialog: the caption, the upper bound of the range,
// how many steps were taken, and whether it is still shown at the end.
class TCountingProgress : public IProgressDialog {
public:
    void SetCaption(const QString &c) override { caption = c; }
    // The minimum is dropped; the tests check only the upper bound.
    void SetRange(int, int mx) override { maximum = mx; }
    void StepIt() override { ++steps; }
    // Reports the steps counted so far as the position.
    int Position() const override { return steps; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    QString caption;
    int maximum = 0, steps = 0;
    bool visible = false;
};

// Seven rows, numbered 0 to 6 in load order, and those numbers are the node data the outlines
// expect. Row 3 (extra, a Cart member declared in other.php) and row 4 ($global, a variable with
// no class) appear in no expected outline.
const char *Shop = "Cart|cart.php|2;\"|c|inherits:Base\n"
                   "addItem|cart.php|5;\"|m|class:Cart|parameters:($id)\n"
                   "$count|cart.php|3;\"|v|class:Cart\n"
                   "extra|other.php|9;\"|m|class:Cart\n"
                   "$global|cart.php|1;\"|v\n"
                   "MAX|cart.php|1;\"|d\n"
                   "price|util.php|7;\"|f|parameters:($p)";

// Two vendor packages, each loaded with its own directory as base.
const char *AcmeLog = "Logger|src/Logger.php|5;\"|c|namespace:Acme\\Log\n"
                      "write|src/Logger.php|7;\"|m|class:Logger|namespace:Acme\\Log"
                      "|parameters:($m)\n"
                      "$level|src/Logger.php|6;\"|v|class:Logger|namespace:Acme\\Log\n"
                      "Level|src/Sub/Level.php|3;\"|c|namespace:Acme\\Log\\Sub\n"
                      "log_it|src/helpers.php|2;\"|f|parameters:($x)";
// Loaded after AcmeLog into the same store, so its rows continue the numbering: Str is 5 and lower
// is 6.
const char *AcmeUtil = "Str|src/Str.php|4;\"|c|namespace:Acme\\Util\n"
                       "lower|src/Str.php|6;\"|m|class:Str|namespace:Acme\\Util"
                       "|parameters:($s)";

} // namespace

// Each slot makes its own stores and browsers, so no state passes from one test to the next. The
// only shared setting is the global progress dialog, which largeStoreShowsProgress removes again.
class TestTagBrowser : public QObject {
    Q_OBJECT
private slots:
    void buildsOutline_data();
    void buildsOutline();
    void largeStoreShowsProgress();
    void expandedClassesSurviveRebuild();
    void nodesAreMadeOnExpansion_data();
    void nodesAreMadeOnExpansion();
    void storesAreToldApartByIdentity_data();
    void storesAreToldApartByIdentity();
    void expandingEveryNodeGivesTheWholeTree_data();
    void expandingEveryNodeGivesTheWholeTree();
    void groupsAndFilter_data();
    void groupsAndFilter();
    void filterBoxKeepsEntriesInPlace();
    void longListsAreFilledInSlices_data();
    void longListsAreFilledInSlices();
};

void TestTagBrowser::buildsOutline_data()
{
    QTest::addColumn<bool>("byFile");
    QTest::addColumn<QStringList>("outline");
    // Flat: Cart holds its own two members, while MAX and price sit directly under the entry.
    QTest::newRow("flat") << false << QStringList{
        "shop [-1]", "  Cart (Base) [0]", "    addItem($id) [1]", "    $count [2]", "  MAX [5]",
        "  price($p) [6]"};
    // By file: one node per file, named with the base directory, each holding that file's symbols.
    QTest::newRow("by file") << true << QStringList{
        "shop [-1]", "  /p/cart.php [-1]", "    Cart (Base) [0]", "      addItem($id) [1]",
        "      $count [2]", "    MAX [5]", "  /p/util.php [-1]", "    price($p) [6]"};
}

void TestTagBrowser::buildsOutline()
{
    QFETCH(bool, byFile);
    QFETCH(QStringList, outline);
    TTagManager store;
    Load(store, Shop);
    TTagBrowser browser;
    browser.BuildStoreTree(store, "shop", byFile);
    browser.BuildStoreTree(store, "shop", byFile); // replaces, never doubles
    QCOMPARE(browser.topLevelItemCount(), 1);
    QCOMPARE(Outline(browser.topLevelItem(0)), outline);
    // Removal is by store, not by caption, and it leaves no entry behind.
    browser.RemoveStoreTree(store);
    QCOMPARE(browser.topLevelItemCount(), 0);
}

void TestTagBrowser::largeStoreShowsProgress()
{
    TCountingProgress progress;
    // Installs the counter globally so the build reports to it.
    SetProgressDialog(&progress);
    TTagManager store;
    QString text;
    // 1500 functions in one file, each on its own line number.
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("f%1|a.php|%1;\"|f\n").arg(i);
    Load(store, text);
    // Load already ran with the counter installed, so it is zeroed here to count only the build's
    // steps.
    progress.steps = 0;
    TTagBrowser browser;
    browser.BuildStoreTree(store, "big", false);
    // Removed before the checks because the counter is a local and its address must not outlive
    // this slot.
    SetProgressDialog(nullptr);
    QCOMPARE(progress.caption, QStringLiteral("Building symbol browser..."));
    // The expected range is twice the tag count (1500 tags give 3000), and every one of those
    // steps must be taken.
    QCOMPARE(progress.maximum, 3000);
    QCOMPARE(progress.steps, 3000);
    QVERIFY(!progress.visible);
    // Flat grouping puts all 1500 functions directly under the entry.
    QCOMPARE(browser.topLevelItem(0)->childCount(), 1500);
}

void TestTagBrowser::expandedClassesSurviveRebuild()
{
    TTagManager store;
    // Adds class Other with its member run as rows 7 and 8, so the project holds two classes that
    // have members.
    Load(store, QString::fromLatin1(Shop) + "\nOther|other.php|1;\"|c\nrun|other.php|2;\"|m|class:Other");
    TTagManager ext; // another store of the same tags: its classes are not the project's
    Load(ext, Shop);
    TTagBrowser browser;
    // Built first, so the project's entry is the second top-level item.
    browser.BuildStoreTree(ext, "Extensions", true);
    browser.BuildStoreTree(store, "shop", false);
    QTreeWidgetItem *shop = browser.topLevelItem(1);
    QTreeWidgetItem *cart = shop->child(0);
    QCOMPARE(cart->text(0), QStringLiteral("Cart (Base)"));
    cart->setExpanded(true);
    // The saved key joins the file with its base, the inherits value and the class name. Only this
    // store's open classes are collected.
    browser.SaveExpandedClasses(store);
    QCOMPARE(browser.ExpandedClasses(), QStringList{"/p/cart.php::Base::Cart"});
    // The rebuild reopens Cart from the saved key; Other was never saved, so it stays closed.
    browser.BuildStoreTree(store, "shop", false);
    shop = browser.topLevelItem(1);
    QVERIFY(shop->child(0)->isExpanded());
    QTreeWidgetItem *other = shop->child(1);
    QCOMPARE(other->text(0), QStringLiteral("Other"));
    QVERIFY(!other->isExpanded());
}

void TestTagBrowser::nodesAreMadeOnExpansion_data()
{
    QTest::addColumn<bool>("byFile");
    QTest::addColumn<int>("topChildren");
    // Flat top level: Cart, MAX and price. By file: cart.php and util.php.
    QTest::newRow("flat: classes and functions, no members yet") << false << 3;
    QTest::newRow("by file: files only") << true << 2;
}

// A store past the eager limit gets its nodes as they are expanded; the outline expanded in
// full is the one a whole build gives.
void TestTagBrowser::nodesAreMadeOnExpansion()
{
    QFETCH(bool, byFile);
    QFETCH(int, topChildren);
    TTagManager store;
    Load(store, Shop);
    TTagBrowser whole;
    whole.BuildStoreTree(store, "shop", byFile);
    TTagBrowser browser;
    // A limit of 0 puts even this seven-row store past the eager limit, so nodes are made only on
    // expansion.
    browser.SetEagerLimit(0);
    browser.BuildStoreTree(store, "shop", byFile);
    QTreeWidgetItem *top = browser.topLevelItem(0);
    QCOMPARE(top->childCount(), topChildren);
    QTreeWidgetItem *cart = top->child(0);
    if (byFile) {
        QCOMPARE(cart->childCount(), 0); // the file's nodes wait for it to open
        // ShowIndicator lets the arrow appear while the node has no children yet.
        QCOMPARE(cart->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        cart->setExpanded(true);
        cart = cart->child(0);
    }
    QCOMPARE(cart->text(0), QStringLiteral("Cart (Base)"));
    QCOMPARE(cart->childCount(), 0);
    QCOMPARE(cart->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    cart->setExpanded(true);
    // Two members appear, addItem and $count; extra from other.php is left out.
    QCOMPARE(cart->childCount(), 2);
    cart->setExpanded(false);
    cart->setExpanded(true); // made once
    QCOMPARE(cart->childCount(), 2);
    // Opening the first level is enough here: Cart, the only class with members, is already open,
    // so the full outline must match the whole build.
    for (int i = 0; i < top->childCount(); ++i)
        top->child(i)->setExpanded(true);
    QCOMPARE(Outline(top), Outline(whole.topLevelItem(0)));
    // A class without members shows no arrow.
    TTagManager bare;
    // A class with no members, to check that no arrow is promised.
    Load(bare, "Lone|a.php|1;\"|c");
    browser.BuildStoreTree(bare, "bare", byFile);
    QTreeWidgetItem *lone = browser.topLevelItem(1)->child(0);
    if (byFile) {
        lone->setExpanded(true);
        lone = lone->child(0);
    }
    QVERIFY(lone->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator);
}

void TestTagBrowser::storesAreToldApartByIdentity_data()
{
    QTest::addColumn<QString>("project");
    // Each caption matches a text shown in the extensions entry, or that entry's own caption, so
    // finding the project by caption would pick the wrong entry.
    QTest::newRow("named like an extension's node") << "json";
    QTest::newRow("named like the extensions' entry") << "Extensions";
    QTest::newRow("named like a function node") << "json_encode($value)";
}

// A project's entry is found by its store, never by a caption that a node of another store
// may carry too.
void TestTagBrowser::storesAreToldApartByIdentity()
{
    QFETCH(QString, project);
    TTagManager ext, shop;
    Load(ext, "json_encode|json|0;\"|f|parameters:($value)\nstrlen|standard|0;\"|f",
         QString()); // as the extension tags load: no base directory
    Load(shop, Shop);
    TTagBrowser browser;
    browser.BuildStoreTree(ext, "Extensions", true);
    const QStringList extensions = Outline(browser.topLevelItem(0));
    browser.BuildStoreTree(shop, project, false);
    browser.BuildStoreTree(shop, project, false); // a rebuild replaces the project's entry
    QCOMPARE(browser.topLevelItemCount(), 2);
    // The extensions entry keeps its place and outline through both project builds.
    QCOMPARE(Outline(browser.topLevelItem(0)), extensions);
    QCOMPARE(browser.topLevelItem(1)->text(0), project);
    // StoreOf maps a node back to the store it was built from, whatever its caption.
    QCOMPARE(browser.StoreOf(browser.topLevelItem(0)->child(0)), &ext);
    QCOMPARE(browser.StoreOf(browser.topLevelItem(1)->child(0)), &shop);
    browser.topLevelItem(1)->child(0)->setExpanded(true);
    browser.SaveExpandedClasses(shop);
    QCOMPARE(browser.ExpandedClasses(), QStringList{"/p/cart.php::Base::Cart"});
    // Even when the project is captioned "Extensions", removal by store leaves the extensions
    // entry in place.
    browser.RemoveStoreTree(shop);
    QCOMPARE(browser.topLevelItemCount(), 1);
    QCOMPARE(Outline(browser.topLevelItem(0)), extensions);
    QCOMPARE(browser.StoreOf(browser.topLevelItem(0)), &ext);
}

namespace {

// Opens every node, as a user clicking each arrow would.
void ExpandEvery(QTreeWidgetItem *item)
{
    // Recurses after expanding, so it also reaches children that the expansion itself created.
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandEvery(item->child(i));
}

} // namespace

void TestTagBrowser::expandingEveryNodeGivesTheWholeTree_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("outline");
    // Both packages hold a src/Logger.php with a class Logger: members join the class of their
    // own package's file, never the other one.
    const QStringList twoLoggers{
        "v [-1]", "  acme/log [-1]", "    Acme\\Log [-1]", "      Logger [0]", "        write($m) [1]",
        "        $level [2]", "        close() [8]", "    Acme\\Log\\Sub [-1]", "      Level [3]",
        "    log_it($x) [4]", "  acme/util [-1]", "    Acme\\Util [-1]", "      Str [5]",
        "        lower($s) [6]", "    Other\\Log [-1]", "      Logger [7]"};
    // Package nodes carry the expected names acme/log and acme/util, the last two parts of the
    // base directories these rows are loaded with.
    QTest::newRow("by package") << int(TTagBrowser::ByPackage) << "" << twoLoggers;
    // log_it has no namespace, so it comes last, directly under the entry. The second Logger, in
    // Other\Log, gets no members because close names Acme\Log.
    QTest::newRow("by namespace")
        << int(TTagBrowser::ByNamespace) << ""
        << QStringList{"v [-1]", "  Acme\\Log [-1]", "    Logger [0]", "      write($m) [1]",
                       "      $level [2]", "      close() [8]", "  Acme\\Log\\Sub [-1]",
                       "    Level [3]", "  Acme\\Util [-1]", "    Str [5]", "      lower($s) [6]",
                       "  Other\\Log [-1]", "    Logger [7]", "  log_it($x) [4]"};
    // File nodes show full paths, so the two src/Logger.php files stay apart: /v/acme/log/... and
    // /v/acme/util/....
    QTest::newRow("by file")
        << int(TTagBrowser::ByFile) << ""
        << QStringList{"v [-1]", "  /v/acme/log/src/Logger.php [-1]", "    Logger [0]",
                       "      write($m) [1]", "      $level [2]", "      close() [8]",
                       "  /v/acme/log/src/Sub/Level.php [-1]", "    Level [3]",
                       "  /v/acme/util/src/Str.php [-1]", "    Str [5]", "      lower($s) [6]",
                       "  /v/acme/util/src/Logger.php [-1]", "    Logger [7]",
                       "  /v/acme/log/src/helpers.php [-1]", "    log_it($x) [4]"};
    // The filter reaches members of classes whose nodes were never made.
    QTest::newRow("filter typed after a lazy build")
        << int(TTagBrowser::ByPackage) << "clo"
        << QStringList{"v [-1]", "  acme/log [-1]", "    Acme\\Log [-1]", "      Logger [0]",
                       "        close() [8]"};
}

// A store past the eager limit, every node opened by hand, is the tree a whole build makes;
// a filter typed later finds what sits in nodes never opened.
void TestTagBrowser::expandingEveryNodeGivesTheWholeTree()
{
    QFETCH(int, grouping);
    QFETCH(QString, filter);
    QFETCH(QStringList, outline);
    TTagManager store;
    Load(store, AcmeLog, "/v/acme/log");
    Load(store, AcmeUtil, "/v/acme/util");
    // Row 7: a second Logger with the same relative file but under the util base and in its own
    // namespace.
    Load(store, "Logger|src/Logger.php|1;\"|c|namespace:Other\\Log", "/v/acme/util");
    // Row 8: close is loaded with the log base, so it joins Logger 0 and not Logger 7.
    Load(store, "close|src/Logger.php|9;\"|m|class:Logger|namespace:Acme\\Log|parameters:()",
         "/v/acme/log");
    TTagBrowser lazy;
    // A limit of 0 leaves only the first level built, as the loop below checks.
    lazy.SetEagerLimit(0);
    lazy.BuildStoreTree(store, "v", TTagBrowser::TGrouping(grouping));
    QTreeWidgetItem *top = lazy.topLevelItem(0);
    QVERIFY(top->childCount() > 0);
    for (int i = 0; i < top->childCount(); ++i)
        QCOMPARE(top->child(i)->childCount(), 0); // nothing below the first level yet
    if (filter.isEmpty()) {
        ExpandEvery(top);
    } else {
        // Raised to 3 before filtering; nine tags still put the store past that limit, so the
        // filter must look into nodes that were never made.
        lazy.SetEagerLimit(3);
        lazy.SetFilter(filter);
    }
    QCOMPARE(Outline(lazy.topLevelItem(0)), outline);
    if (filter.isEmpty()) {
        TTagBrowser whole;
        // The default limit builds everything at once, which is the reference the lazy tree must
        // equal.
        whole.BuildStoreTree(store, "v", TTagBrowser::TGrouping(grouping));
        QCOMPARE(Outline(whole.topLevelItem(0)), outline);
    }
}

void TestTagBrowser::groupsAndFilter_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("outline");
    // Namespace nodes come first, and the function without a namespace follows them under the
    // entry.
    QTest::newRow("by namespace, global ones under the entry")
        << int(TTagBrowser::ByNamespace) << ""
        << QStringList{"v [-1]", "  Acme\\Log [-1]", "    Logger [0]", "      write($m) [1]",
                       "      $level [2]", "  Acme\\Log\\Sub [-1]", "    Level [3]",
                       "  Acme\\Util [-1]", "    Str [5]", "      lower($s) [6]",
                       "  log_it($x) [4]"};
    QTest::newRow("by package, then namespace")
        << int(TTagBrowser::ByPackage) << ""
        << QStringList{"v [-1]", "  acme/log [-1]", "    Acme\\Log [-1]", "      Logger [0]",
                       "        write($m) [1]", "        $level [2]", "    Acme\\Log\\Sub [-1]",
                       "      Level [3]", "    log_it($x) [4]", "  acme/util [-1]",
                       "    Acme\\Util [-1]", "      Str [5]", "        lower($s) [6]"};
    // "LEV" matches $level and Level regardless of case. Logger stays only as the parent of
    // $level, so write is dropped.
    QTest::newRow("filter: a class by a member, and a class of its own")
        << int(TTagBrowser::ByPackage) << "LEV"
        << QStringList{"v [-1]", "  acme/log [-1]", "    Acme\\Log [-1]", "      Logger [0]",
                       "        $level [2]", "    Acme\\Log\\Sub [-1]", "      Level [3]"};
    // Str matches, and its member lower stays even though lower does not match.
    QTest::newRow("filter: a matching class keeps all its members")
        << int(TTagBrowser::ByNamespace) << "str"
        << QStringList{"v [-1]", "  Acme\\Util [-1]", "    Str [5]", "      lower($s) [6]"};
    // Only log_it contains "_it", so only its file node remains.
    QTest::newRow("filter: a function") << int(TTagBrowser::ByFile) << "_it"
        << QStringList{"v [-1]", "  /v/acme/log/src/helpers.php [-1]", "    log_it($x) [4]"};
    // No match leaves the entry with no children, but the entry itself is kept.
    QTest::newRow("filter: nothing") << int(TTagBrowser::ByNamespace) << "zzz"
        << QStringList{"v [-1]"};
}

void TestTagBrowser::groupsAndFilter()
{
    QFETCH(int, grouping);
    QFETCH(QString, filter);
    QFETCH(QStringList, outline);
    TTagManager store;
    Load(store, AcmeLog, "/v/acme/log");
    Load(store, AcmeUtil, "/v/acme/util");
    TTagBrowser browser;
    // The filter is set before the build, so the build shows only what matches.
    browser.SetFilter(filter);
    browser.BuildStoreTree(store, "v", TTagBrowser::TGrouping(grouping));
    QCOMPARE(Outline(browser.topLevelItem(0)), outline);
    // A store too large to be made at once shows what the filter leaves in full too.
    TTagBrowser lazy;
    // Seven tags against a limit of 3 keep the filtered build lazy. With an empty filter the lazy
    // tree is built with limit 0, but nothing is compared.
    lazy.SetEagerLimit(filter.isEmpty() ? 0 : 3);
    lazy.SetFilter(filter);
    lazy.BuildStoreTree(store, "v", TTagBrowser::TGrouping(grouping));
    if (!filter.isEmpty())
        QCOMPARE(Outline(lazy.topLevelItem(0)), outline);
}

// Typing into the Code page's box filters every entry; each stays in its place, and clearing
// the box brings the whole tree back.
void TestTagBrowser::filterBoxKeepsEntriesInPlace()
{
    TTagManager ext, shop, vendor;
    Load(ext, "json_encode|json|0;\"|f|parameters:($value)\nstrlen|standard|0;\"|f", QString());
    Load(shop, Shop);
    Load(vendor, AcmeLog, "/v/acme/log");
    auto *browser = new TTagBrowser;
    // The page puts a filter box in front of the browser; the names are checked below.
    TTagBrowserPage page(browser);
    QCOMPARE(page.FilterBox()->accessibleName(), QStringLiteral("Symbol browser filter"));
    QCOMPARE(browser->accessibleName(), QStringLiteral("Symbol browser"));
    browser->BuildStoreTree(ext, "Extensions", true);
    browser->BuildStoreTree(shop, "shop", false);
    browser->BuildStoreTree(vendor, "Vendor packages", TTagBrowser::ByPackage);
    const QStringList whole = Outline(browser->topLevelItem(1));
    // Typing into the box updates the browser's filter text and filters every entry.
    QTest::keyClicks(page.FilterBox(), "price");
    QCOMPARE(browser->Filter(), QStringLiteral("price"));
    QCOMPARE(browser->topLevelItemCount(), 3);
    QCOMPARE(browser->topLevelItem(0)->text(0), QStringLiteral("Extensions"));
    // Nothing in the extensions matches, so the entry stays first and empty.
    QCOMPARE(browser->topLevelItem(0)->childCount(), 0);
    QCOMPARE(Outline(browser->topLevelItem(1)), (QStringList{"shop [-1]", "  price($p) [6]"}));
    QCOMPARE(browser->topLevelItem(2)->text(0), QStringLiteral("Vendor packages"));
    QCOMPARE(browser->topLevelItem(2)->childCount(), 0);
    // A rebuild while filtered keeps the filter and the entry's place.
    browser->BuildStoreTree(shop, "shop", false);
    QCOMPARE(Outline(browser->topLevelItem(1)), (QStringList{"shop [-1]", "  price($p) [6]"}));
    page.FilterBox()->clear();
    // An empty box restores the full outline captured before typing.
    QCOMPARE(Outline(browser->topLevelItem(1)), whole);
    // The vendor entry is still third and still tied to its store.
    QCOMPARE(browser->StoreOf(browser->topLevelItem(2)), &vendor);
}

namespace {

// The texts of a node's children, in order.
QStringList Children(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

} // namespace

void TestTagBrowser::longListsAreFilledInSlices_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("inNamespace"); // the classes in a namespace node, not at the top
    QTest::newRow("filled from the event loop") << "nothing" << false;
    QTest::newRow("a rebuild drops the rest") << "rebuild" << false;
    QTest::newRow("the entry removed") << "remove" << false;
    QTest::newRow("a class past the first slice opened again") << "reopen" << false;
    QTest::newRow("a long namespace opened by hand") << "nothing" << true;
}

// A node with more children than a slice gets the first slice at once and the rest from the
// event loop, in order, ending as a whole build does; a rebuild or a removal drops the rest.
void TestTagBrowser::longListsAreFilledInSlices()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, inNamespace);
    QString text;
    // When set, the namespace field is appended to every class and member row.
    const QString ns = inNamespace ? QStringLiteral("|namespace:Big") : QString();
    for (int c = 0; c < 30; ++c) {
        // Class Cn sits on line c*10+1 and its member run on c*10+2; for example, C20 is on 201
        // and run on 202.
        text += QStringLiteral("C%1|a.php|%2;\"|c%3\n").arg(c).arg(c * 10 + 1).arg(ns);
        text += QStringLiteral("run|a.php|%1;\"|m|class:C%2%3\n").arg(c * 10 + 2).arg(c).arg(ns);
    }
    for (int f = 0; f < 10; ++f)
        text += QStringLiteral("fn%1|b.php|%2;\"|f\n").arg(f).arg(f + 1);
    // Drops the final newline so no empty line follows the last row.
    text.chop(1);
    TTagManager store;
    Load(store, text);
    TTagBrowser whole;
    whole.BuildStoreTree(store, "p", TTagBrowser::ByNamespace);
    QTreeWidgetItem *model = whole.topLevelItem(0);
    if (inNamespace)
        model = model->child(0);
    const QStringList all = Children(model);
    // At the top: 30 classes plus 10 functions make 40. Inside Big: only the 30 classes.
    QCOMPARE(all.size(), inNamespace ? 30 : 40);

    TTagBrowser browser;
    browser.SetEagerLimit(0);
    // Slices of 8: a node gets its first 8 children at once and the rest later.
    browser.SetFillSlice(8);
    browser.BuildStoreTree(store, "p", TTagBrowser::ByNamespace);
    QTreeWidgetItem *top = browser.topLevelItem(0);
    QTreeWidgetItem *node = top;
    if (inNamespace) {
        QCOMPARE(Children(top).first(), QStringLiteral("Big"));
        QTRY_VERIFY(!browser.Filling()); // the namespace and the ten functions
        node = top->child(0);
        node->setExpanded(true);
    }
    // Only the first slice of 8 is there yet.
    QCOMPARE(Children(node), all.mid(0, 8));
    // Filling stays true while children are still pending.
    QVERIFY(browser.Filling());
    if (meanwhile == QLatin1String("rebuild")) {
        // A rebuild drops the pending rest and starts again, showing the first slice.
        browser.BuildStoreTree(store, "p", TTagBrowser::ByNamespace);
        node = browser.topLevelItem(0);
        QCOMPARE(Children(node), all.mid(0, 8));
    } else if (meanwhile == QLatin1String("remove")) {
        // Removing the store must stop the pending fill too.
        browser.RemoveStoreTree(store);
        QTRY_VERIFY(!browser.Filling());
        QCOMPARE(browser.topLevelItemCount(), 0);
        return;
    } else if (meanwhile == QLatin1String("reopen")) {
        QTRY_VERIFY(!browser.Filling());
        // Index 20 lies past the first slice of 8, so this class was added by the event loop.
        node->child(20)->setExpanded(true);
        browser.SaveExpandedClasses(store);
        // C20 has no inherits field, so the middle part of its key is empty.
        QCOMPARE(browser.ExpandedClasses(), QStringList{"/p/a.php::::C20"});
        browser.BuildStoreTree(store, "p", TTagBrowser::ByNamespace);
        node = browser.topLevelItem(0);
        // Made at once as far as the class, which is open with its member.
        QCOMPARE(Children(node), all);
        QVERIFY(node->child(20)->isExpanded());
        QCOMPARE(Children(node->child(20)), QStringList{"run()"});
    }
    // Waits for the event loop to add the remaining children.
    QTRY_VERIFY(!browser.Filling());
    QCOMPARE(browser.topLevelItemCount(), 1);
    QCOMPARE(Children(node), all);
    // Each node as a whole build makes it, with its own members below it.
    for (int i = 0; i < node->childCount(); ++i) {
        // Each node must carry the same data as the node a whole build puts at that index, and
        // then the same members once opened.
        QCOMPARE(TTagBrowser::NodeData(node->child(i)), TTagBrowser::NodeData(model->child(i)));
        node->child(i)->setExpanded(true);
        QCOMPARE(Children(node->child(i)), Children(model->child(i)));
    }
}

// Generates main, which runs each private slot once per row of its _data function.
QTEST_MAIN(TestTagBrowser)
#include "tst_tagbrowser.moc"
