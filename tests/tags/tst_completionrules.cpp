// The text rules of completion: the operator before the caret and its object, the walk to
// the function of a parameter hint and the hint's lines, and the class of a variable read
// from the code around the caret.
#include "tags/completionrules.h"
#include "tags/declarationrules.h"
#include "tags/tagmanager.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixture tags are written with '|' for readability and turned into the tab-separated fields that
// ParseTags reads; every '|' becomes a field break, including one inside a value such as the type
// of Cart's $store.
void Load(TTagManager &store, const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('|'), QLatin1Char('\t'));
    QStringList lines = t.split(QLatin1Char('\n'));
    store.ParseTags(lines, QString(), QString());
}

// A caret marked by "^" in the text: the line without it and the column.
QPair<QString, int> Caret(const QString &marked)
{
    // The marker is cut out and its index kept as the column: "$x->^ rest" gives the text "$x->
    // rest" and column 4.
    const int c = int(marked.indexOf(QLatin1Char('^')));
    return {QString(marked).remove(c, 1), c};
}

// Cart inherits Base, so Base's $logger reaches Cart's methods; Special inherits Cart and declares
// its own customer with a different return type, and a second Cart in namespace N has its own
// $store.
const char *ShopTags =
    "Base|/p/base.php|1;\"|c|end-line:20\n"
    "$logger|/p/base.php|2;\"|v|class:Base|type:?Logger\n"
    "Cart|/p/cart.php|1;\"|c|inherits:Base|end-line:50\n"
    "$store|/p/cart.php|2;\"|v|class:Cart|type:Store|null\n"
    "$count|/p/cart.php|3;\"|v|class:Cart|type:int\n"
    "create|/p/cart.php|4;\"|m|class:Cart|parameters:()|type:static|end-line:5\n"
    "customer|/p/cart.php|6;\"|m|class:Cart|parameters:()|type:?\\App\\Customer|end-line:7\n"
    "find_cart|/p/f.php|1;\"|f|parameters:($id)|type:Cart|end-line:3\n"
    "Logger|/p/log.php|1;\"|c|end-line:9\n"
    "Customer|/p/c.php|1;\"|c|end-line:9\n"
    "Store|/p/s.php|1;\"|c|end-line:9\n"
    "work|/p/w.php|3;\"|f|parameters:(Cart $c)|end-line:40\n"
    "run|/p/cart.php|10;\"|m|class:Cart|parameters:()|end-line:40\n"
    // A second Cart in namespace N, whose $store is a Logger, and a subclass overriding a
    // parent's return type.
    "Cart|/p/n.php|1;\"|c|namespace:N|end-line:30\n"
    "$store|/p/n.php|2;\"|v|class:Cart|namespace:N|type:Logger\n"
    "nrun|/p/n.php|3;\"|m|class:Cart|namespace:N|parameters:()|end-line:30\n"
    "Special|/p/sp.php|1;\"|c|inherits:Cart|end-line:9\n"
    "customer|/p/sp.php|2;\"|m|class:Special|parameters:()|type:Store|end-line:3";

} // namespace

// Each test slot reads its rows from the _data slot of the same name, one run per row.
class TestCompletionRules : public QObject {
    Q_OBJECT
private slots:
    void decideProposal_data();
    void decideProposal();
    void walkToFunction_data();
    void walkToFunction();
    void hintLines();
    void inferVariableClass_data();
    void inferVariableClass();
    void classFromType_data();
    void classFromType();
    void namespacedClassesThroughTheTool_data();
    void namespacedClassesThroughTheTool();
    void declarationsAsPhpResolvesThem_data();
    void declarationsAsPhpResolvesThem();
    void callTargets_data();
    void callTargets();
    void membersOfANamespacedCodeBase_data();
    void membersOfANamespacedCodeBase();
};

void TestCompletionRules::decideProposal_data()
{
    QTest::addColumn<QString>("line"); // ^ marks the caret
    QTest::addColumn<bool>("show");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("variable");

    // The caret stands right after the operator, so the object is the word before it without the
    // "$" and the row counts as a variable.
    QTest::newRow("variable arrow") << "  $cart->^" << true << "->" << "cart" << true;
    QTest::newRow("this") << "$this->^" << true << "->" << "this" << true;
    QTest::newRow("static") << "Cart::^" << true << "::" << "Cart" << false;
    QTest::newRow("parent") << "  parent::^" << true << "::" << "parent" << false;
    QTest::newRow("new and blank") << "$a = new ^" << true << "new" << "" << false;
    // The object text runs back only to the bracket, giving "0]", which is not taken as a
    // variable.
    QTest::newRow("array element") << "$a[0]->^" << true << "->" << "0]" << false;
    // A name that starts with a digit or ends in a call result offers nothing.
    QTest::newRow("digit first") << "1a->^" << false << "->" << "" << false;
    QTest::newRow("call result") << "foo()->^" << false << "->" << "" << false;
    QTest::newRow("one character") << ">^" << false << "" << "" << false;
    // Two blanks and "->" leave too little once trimmed, so no list opens.
    QTest::newRow("too short after trim") << "  ->^" << false << "" << "" << false;
    QTest::newRow("no operator") << "$cart^" << false << "" << "" << false;
    QTest::newRow("caret inside line") << "$x->^ rest" << true << "->" << "x" << true;
    // A blank between the operator and the caret still opens the list for that operator.
    QTest::newRow("blank after the operator") << "$cart-> ^" << true << "->" << "cart" << true;
    // Once a member name is being typed after the operator, no new list is proposed.
    QTest::newRow("typing a member name") << "$a->bc^" << false << "" << "" << false;
    // "new" counts only as a word of its own, not as the end of a longer one.
    QTest::newRow("word ending in new") << "renew^" << false << "" << "" << false;
}

void TestCompletionRules::decideProposal()
{
    QFETCH(QString, line);
    QFETCH(bool, show);
    QFETCH(QString, op);
    QFETCH(QString, object);
    QFETCH(bool, variable);
    const auto [text, caret] = Caret(line);
    const TProposalContext c = DecideProposal(text, caret);
    QCOMPARE(c.show, show);
    // A row that shows nothing checks only the show flag; its other columns are placeholders.
    if (show) {
        QCOMPARE(c.op, op);
        QCOMPARE(c.objectText, object);
        QCOMPARE(c.objectIsVariable, variable);
    }
}

void TestCompletionRules::walkToFunction_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("beyond"); // columns the caret stands past the marked place

    const QStringList foo{"foo", "strlen"};
    // The caret sits in foo's first parameter, so the index is 0.
    QTest::newRow("first parameter") << "x = foo(^" << foo << true << "foo" << 0 << 0;
    // The closed bar(2) group is skipped as a whole; the two commas at foo's level give index 2.
    QTest::newRow("nested group skipped") << "foo(1, bar(2), ^" << foo << true << "foo" << 2
                                          << 0;
    // baz is not known, so the walk goes on out to foo; the comma inside baz's open group still
    // counts, giving 2.
    QTest::newRow("inner unknown function")
        << "foo($a, baz(1, ^" << foo << true << "foo" << 2 << 0;
    QTest::newRow("inner known function") << "foo($a, strlen(^" << foo << true << "strlen" << 0
                                          << 0;
    // A blank between the name and its parenthesis stops the walk: nothing is found.
    QTest::newRow("blank before paren") << "foo (^" << foo << false << "" << 0 << 0;
    QTest::newRow("blank before an inner parenthesis")
        << "foo(1, array (^" << foo << false << "" << 0 << 0;
    QTest::newRow("nothing") << "$x = 1;^" << foo << false << "" << 0 << 0;
    QTest::newRow("caret at the end") << "strlen($s^" << foo << true << "strlen" << 0 << 0;
    // The caret is passed three columns past the end of "foo($a," (length 7, caret 10) and still
    // counts the one comma, index 1.
    QTest::newRow("caret beyond the end") << "foo($a,^" << foo << true << "foo" << 1 << 3;
}

void TestCompletionRules::walkToFunction()
{
    QFETCH(QString, line);
    QFETCH(QStringList, known);
    QFETCH(bool, found);
    QFETCH(QString, word);
    QFETCH(int, index);
    QFETCH(int, beyond);
    const auto [text, caret] = Caret(line);
    QStringList asked;
    // The callback records each candidate the walk asks about and answers from the known list.
    const TParamWalk w = WalkToFunction(text, caret + beyond, [&](const QString &candidate) {
        asked << candidate;
        return known.contains(candidate);
    });
    QCOMPARE(w.found, found);
    if (found) {
        QCOMPARE(w.word, word);
        QCOMPARE(w.paramIndex, index);
        // The found word is the last one asked, so the walk stops at the first known function.
        QCOMPARE(asked.last(), word);
    }
}

void TestCompletionRules::hintLines()
{
    TSourceTag one;
    one.Params = QStringLiteral("($a, $b)");
    one.Scope = QStringLiteral("A");
    TSourceTag none = one;
    none.Params = QStringLiteral("()");
    TSourceTag three = one;
    three.Params = QStringLiteral("($x, $y, $z)");
    three.Scope = QStringLiteral("B");
    int index = 1;
    // A single tag yields its parameters without parentheses and without a scope prefix, and a
    // fitting index is left alone.
    QCOMPARE(ParamHintLines({one}, index), QStringList{"$a, $b"});
    QCOMPARE(index, 1);
    index = 0;
    // An empty parameter list is shown as "*none*".
    QCOMPARE(ParamHintLines({none}, index), QStringList{"*none*"});
    index = 2; // becomes 3: A's two parameters are too few
    // A has parameters only at indexes 0 and 1, so index 2 does not fit it; B's three parameters
    // do, and only B's line is returned.
    QCOMPARE(ParamHintLines({one, three, three}, index), QStringList{"B: $x, $y, $z"});
    QCOMPARE(index, 3);
    // ParamSpan gives start and length of one parameter: "$b = f(1, 2)" starts at 4 and is 12
    // long, the comma inside f(...) not splitting it.
    QCOMPARE(ParamSpan(QStringLiteral("$a, $b = f(1, 2), $c"), 1), qMakePair(4, 12));
    // The "B: " prefix is skipped, so parameter 0 starts at 3 and "$x" is 2 long.
    QCOMPARE(ParamSpan(QStringLiteral("B: $x, $y"), 0), qMakePair(3, 2));
    // An index past the last parameter gives an empty span at 0.
    QCOMPARE(ParamSpan(QStringLiteral("$a"), 4), qMakePair(0, 0));
    // A default value's ": " is no "Scope: " prefix.
    QCOMPARE(ParamSpan(QStringLiteral("$sep = ': ', $b"), 0), qMakePair(0, 11));
}

void TestCompletionRules::inferVariableClass_data()
{
    QTest::addColumn<QString>("code");   // lines joined by \n; ^ marks the caret
    QTest::addColumn<QString>("enclosing"); // name of the enclosing tag, or empty
    QTest::addColumn<QString>("expected");

    // The class comes from the "new" earlier on the caret's own line.
    QTest::newRow("new on the same line") << "$cart = new Cart(); $cart->^" << "" << "Cart";
    // The leading backslash of a fully qualified name is dropped from the answer.
    QTest::newRow("qualified new") << "$c = new \\App\\Cart;\n$c->^" << "" << "App\\Cart";
    QTest::newRow("latest assignment wins")
        << "$c = new Store();\n$c = new Cart();\n$c->^" << "" << "Cart";
    // The latest assignment decides even when its class cannot be read, so the older "new Store"
    // no longer counts.
    QTest::newRow("unknown assignment hides older")
        << "$c = new Store();\n$c = $x + 1;\n$c->^" << "" << "";
    // The type comes from the enclosing function's signature.
    QTest::newRow("typed parameter")
        << "<?php\nfunction work(Cart $c)\n{\n  $c->^" << "work" << "Cart";
    // Of a union the first class wins; null is passed over, giving Store rather than Cart.
    QTest::newRow("nullable union parameter")
        << "<?php\nfunction work(null|Store|Cart $c) {\n  $c->^" << "work" << "Store";
    QTest::newRow("doc param")
        << "/**\n * @param \\App\\Customer $c the buyer\n */\nfunction work($c) {\n  $c->^"
        << "work4" << "App\\Customer";
    // An @var comment naming the variable sets its class even though the assignment itself is a
    // call.
    QTest::newRow("doc var") << "/** @var Logger $log */\n$log = $registry->get('log');\n$log->^"
                             << "" << "Logger";
    // An @var without a variable name applies to the assignment just below it.
    QTest::newRow("doc var above") << "/** @var Logger */\n$log = make();\n$log->^" << ""
                                   << "Logger";
    // run is a method of Cart, whose $store tag carries the type Store.
    QTest::newRow("typed property of this") << "$this->store->^" << "run" << "Store";
    // $logger is declared in Base and found through Cart's parent; the "?" of ?Logger is dropped.
    QTest::newRow("inherited typed property") << "$this->logger->^" << "run" << "Logger";
    // A scalar type such as int gives no class.
    QTest::newRow("scalar property") << "$this->count->^" << "run" << "";
    // The return type of find_cart's tag is used.
    QTest::newRow("function return type") << "$c = find_cart(3);\n$c->^" << "" << "Cart";
    // A static return type stands for the class the method is called on.
    QTest::newRow("static return type") << "$c = Cart::create();\n$c->^" << "" << "Cart";
    // The method's nullable qualified return type loses both its "?" and its leading backslash.
    QTest::newRow("method return type via this")
        << "$who = $this->customer();\n$who->^" << "run" << "App\\Customer";
    QTest::newRow("method return type via variable")
        << "$c = new Cart;\n$who = $c->customer();\n$who->^" << "" << "App\\Customer";
    // A plain copy takes the class of the variable copied.
    QTest::newRow("copy of a variable") << "$a = new Store;\n$b = $a;\n$b->^" << ""
                                        << "Store";
    QTest::newRow("this in a method") << "$this->^" << "run" << "";
    // nrun belongs to N\Cart, whose own $store is a Logger, not the global Cart's Store.
    QTest::newRow("property of this in a namespaced class") << "$this->store->^" << "nrun"
                                                            << "Logger";
    // N\Cart has no customer method, and the global Cart's one is not borrowed.
    QTest::newRow("namespaced class's own members only")
        << "$c = new \\N\\Cart;\n$who = $c->customer();\n$who->^" << "" << "";
    // Special's own customer returns Store and wins over Cart's.
    QTest::newRow("override nearer than the parent's")
        << "$s = new Special;\n$x = $s->customer();\n$x->^" << "" << "Store";
    // "==" is a comparison, so the earlier "new Cart" still stands.
    QTest::newRow("comparison is no assignment") << "$c = new Cart;\nif ($c == $d) $c->^" << ""
                                                 << "Cart";
    QTest::newRow("unknown") << "$c->^" << "" << "";
    // Of two assignments on one line, the later one before the caret wins.
    QTest::newRow("last of two assignments on a line")
        << "$c = new Store; $c = new Cart; $c->^" << "" << "Cart";
    // An assignment after the caret on the same line is ignored.
    QTest::newRow("assignment after the caret") << "$c = new Cart; $c->^ $c = new Store;" << ""
                                                << "Cart";
    // An assignment inside an earlier function belongs to that function and does not reach work5.
    QTest::newRow("assignment in an earlier function")
        << "<?php\nfunction first() {\n  $c = new Store;\n}\nfunction work5(Cart $c) {\n  $c->^"
        << "work5" << "Cart";
    // A doc comment above another function does not describe work5's parameter.
    QTest::newRow("doc comment of the function before")
        << "/**\n * @param Store $c\n */\nfunction a($c) {}\nfunction work5($c) {\n  $c->^"
        << "work5" << "";
    // A doc comment separated from the function by another comment and blank lines is not read as
    // its own.
    QTest::newRow("leftover doc comment above the function's own")
        << "/** @param Store $c */\n/** Works on a cart. */\n\n\nfunction work5($c) {\n  $c->^"
        << "work5" << "";
    // A leading backslash on the called function is dropped before its tag is looked up.
    QTest::newRow("qualified function call") << "$c = \\find_cart(3);\n$c->^" << ""
                                             << "Cart";
    // The property tag of namespace N's Cart is used, typed Logger.
    QTest::newRow("property of a namespaced class")
        << "$n = new \\N\\Cart;\n$s = $n->store;\n$s->^" << "" << "Logger";
    // Basket has no class tag, only the member total added by the test, and that member's return
    // type still gives the class.
    QTest::newRow("class known only by its members")
        << "<?php\nuse Lib\\Basket;\n$b = new Basket;\n$t = $b->total();\n$t->^" << ""
        << "Store";

    // Names as the file's namespace and use statements resolve them.
    QTest::newRow("use alias")
        << "<?php\nnamespace Shop;\nuse App\\Models\\Cart as Basket;\n$b = new Basket();\n$b->^"
        << "" << "App\\Models\\Cart";
    // Alias lookup ignores case and the leading backslash of the imported name.
    QTest::newRow("alias case and leading backslash")
        << "<?php\nuse \\App\\Models\\Cart AS Basket;\n$b = new basket;\n$b->^" << ""
        << "App\\Models\\Cart";
    // A group use joins its prefix with each member, so C stands for App\Models\Cart.
    QTest::newRow("group use with alias")
        << "<?php\nuse App\\{Models\\Cart as C, Store};\n$c = new C();\n$c->^" << ""
        << "App\\Models\\Cart";
    // A plain member of a multi-line group use with a trailing comma is imported as App\Store.
    QTest::newRow("group use plain member")
        << "<?php\nuse App\\{\n  Models\\Cart as C,\n  Store,\n};\n$s = new Store;\n$s->^" << ""
        << "App\\Store";
    // One use statement may import several names separated by commas.
    QTest::newRow("comma-separated uses")
        << "<?php\nuse Lib\\Store, Lib\\Cart as LC;\n$c = LC::create();\n$c->^" << ""
        << "Lib\\Cart";
    // An unqualified name with no import is taken relative to the current namespace.
    QTest::newRow("relative to the namespace")
        << "<?php\nnamespace App\\Models;\n$c = new Cart;\n$c->^" << ""
        << "App\\Models\\Cart";
    // A qualified name without a leading backslash is relative to the current namespace.
    QTest::newRow("sub-namespace") << "<?php\nnamespace App;\n$c = new Models\\Cart;\n$c->^"
                                   << "" << "App\\Models\\Cart";
    // The namespace keyword stands for the current namespace.
    QTest::newRow("namespace keyword")
        << "<?php\nnamespace App;\n$c = new namespace\\Sub\\Cart;\n$c->^" << ""
        << "App\\Sub\\Cart";
    QTest::newRow("fully qualified ignores the namespace")
        << "<?php\nnamespace App;\n$c = new \\Cart;\n$c->^" << "" << "Cart";
    // An imported namespace also resolves names that begin with its last part.
    QTest::newRow("imported namespace prefix")
        << "<?php\nnamespace X;\nuse App\\Models;\n$c = new Models\\Cart;\n$c->^" << ""
        << "App\\Models\\Cart";
    // A new namespace statement drops the imports of the one before it.
    QTest::newRow("second namespace forgets imports")
        << "<?php\nnamespace A;\nuse Lib\\Cart;\nnamespace B;\n$c = new Cart;\n$c->^" << ""
        << "B\\Cart";
    // Once a braced namespace closes, its imports are gone and the global block resolves to the
    // global Cart.
    QTest::newRow("braced namespace closed")
        << "<?php\nnamespace A {\n  use Lib\\Cart;\n}\nnamespace {\n  $c = new Cart;\n  $c->^"
        << "" << "Cart";
    QTest::newRow("braced namespace open")
        << "<?php\nnamespace A {\n  use Lib\\Cart;\n  $c = new Cart;\n  $c->^" << ""
        << "Lib\\Cart";
    // The closing brace of a function inside the namespace block does not end the namespace.
    QTest::newRow("braced namespace keeps its imports past a block")
        << "<?php\nnamespace App {\n  use Lib\\Cart;\n  function f() { return 1; }\n"
           "  $c = new Cart;\n  $c->^" << "" << "Lib\\Cart";
    QTest::newRow("braced namespace keeps its name past a block")
        << "<?php\nnamespace App {\n  if (true) {\n  }\n  $s = new Store;\n  $s->^" << ""
        << "App\\Store";
    // A namespace statement after the caret on the same line does not apply.
    QTest::newRow("namespace later on the caret's line")
        << "<?php\nnamespace A;\n$c = new Cart; $c->^; namespace B;" << "" << "A\\Cart";
    // The attribute's "#" does not start a comment that would hide the lines after it.
    QTest::newRow("attribute before a class")
        << "<?php\nnamespace App;\n#[Attr] class K {\n}\nuse Lib\\Cart;\n$c = new Cart;\n"
           "$c->^" << "" << "Lib\\Cart";
    // The apostrophe in inline HTML opens no string, so the later use statement is still read.
    QTest::newRow("apostrophe in inline HTML")
        << "<?php namespace App; ?>\n<p>Don't panic</p>\n<?php\nuse Lib\\Cart;\n"
           "$c = new Cart;\n$c->^" << "" << "Lib\\Cart";
    // A use inside a class body imports a trait, not a name.
    QTest::newRow("trait use is no import")
        << "<?php\nnamespace App;\nclass K {\n  use Lib\\Cart;\n  function f() {\n"
           "    $c = new Cart;\n    $c->^" << "" << "App\\Cart";
    // Use statements in comments or strings import nothing.
    QTest::newRow("use in comments and strings")
        << "<?php\nnamespace App;\n// use Lib\\Cart;\n/* use Lib\\Cart; */\n"
           "$s = 'x; use Lib\\Cart;';\n$c = new Cart;\n$c->^" << "" << "App\\Cart";
    // "use function" imports functions only, so Cart and Store keep no namespace here.
    QTest::newRow("function import is no class")
        << "<?php\nuse function Lib\\Cart;\nuse Lib\\{function Store};\n$c = new Cart;\n"
           "$s = new Store;\n$c->^" << "" << "Cart";
    // Inline HTML before the first PHP tag is not parsed for imports.
    QTest::newRow("inline html before the code")
        << "<p>{ use X\\Cart; }</p>\n<?php namespace App;\n$c = new Cart;\n$c->^" << ""
        << "App\\Cart";
    // The alias is resolved inside a nullable parameter type.
    QTest::newRow("typed parameter through an alias")
        << "<?php namespace App; use Lib\\Cart as LC;\nfunction work(?LC $c) {\n  $c->^"
        << "work" << "Lib\\Cart";
    // The alias is resolved inside an @var comment.
    QTest::newRow("doc var through an alias")
        << "<?php\nuse Lib\\Cart as LC;\n/** @var LC $c */\n$c = make();\n$c->^" << ""
        << "Lib\\Cart";
}

void TestCompletionRules::inferVariableClass()
{
    QFETCH(QString, code);
    QFETCH(QString, enclosing);
    QFETCH(QString, expected);
    TTagManager store;
    Load(store, QString::fromLatin1(ShopTags) + "\nwork4|/p/w.php|4;\"|f|end-line:40"
                    "\nwork5|/p/w.php|5;\"|f|end-line:40"
                    "\ntotal|/p/b.php|3;\"|m|class:Basket|parameters:()|type:Store|end-line:4");
    QStringList lines = code.split(QLatin1Char('\n'));
    // The caret's line is 1-based, so it equals the count of lines.
    const int caretLine = int(lines.size());
    const auto [last, caret] = Caret(lines.last());
    lines.last() = last;
    TSourceTag around;
    if (!enclosing.isEmpty()) {
        TTagResults r;
        store.Find(enclosing, {tagFunction, tagMethod}, r);
        QVERIFY(!r.isEmpty());
        // The first tag found under that name is taken as the enclosing one.
        around = store.Tags(r.first());
        if (enclosing == QLatin1String("work")) // the fixtures' signatures are on line 2
            around.Line = 2;
        if (enclosing == QLatin1String("run"))
            around.Line = 1;
    }
    // The object and operator found here are what InferVariableClass works from.
    const TProposalContext context = DecideProposal(lines.last(), caret);
    QVERIFY(context.show);
    QCOMPARE(InferVariableClass(lines, caretLine, caret, around, context, {&store}), expected);
}

void TestCompletionRules::classFromType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cls");
    QTest::newRow("nullable") << "?Cart" << "Cart";
    QTest::newRow("union with null first") << "null|\\A\\Cart" << "A\\Cart";
    QTest::newRow("qualified stays qualified") << "?App\\Cart" << "App\\Cart";
    QTest::newRow("scalar") << "int|string" << "";
    // self, static and $this all stand for the owner class passed as the second argument.
    QTest::newRow("self") << "self" << "Owner";
    QTest::newRow("static") << "?static" << "Owner";
    // An array of a class is not that class, so the answer is empty.
    QTest::newRow("array of") << "Cart[]" << "";
    // A parenthesised intersection is not taken apart and yields nothing.
    QTest::newRow("intersection text") << "(A&B)|null" << "";
    QTest::newRow("this in a doc comment") << "$this" << "Owner";
}

void TestCompletionRules::classFromType()
{
    QFETCH(QString, type);
    QFETCH(QString, cls);
    QCOMPARE(ClassFromType(type, QStringLiteral("Owner")), cls);
}

void TestCompletionRules::namespacedClassesThroughTheTool_data()
{
    QTest::addColumn<QString>("code"); // the edited file; the caret is at its end
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("members");

    QTest::newRow("aliased import")
        << "<?php\nnamespace Shop;\nuse App\\Models\\Cart as Basket;\n$b = new Basket();\n$b->"
        << "App\\Models\\Cart" << QStringList{"checkout", "save"};
    // With no import, Cart inside namespace Legacy is Legacy's own class.
    QTest::newRow("the other namespace's Cart")
        << "<?php\nnamespace Legacy;\n$c = new Cart;\n$c->" << "Legacy\\Cart"
        << QStringList{"oldTotal"};
    QTest::newRow("group import")
        << "<?php\nuse App\\Models\\{Cart, Base as B};\n$x = new B;\n$x->"
        << "App\\Models\\Base" << QStringList{"save"};
    // legacy.php types $modern as ?Modern, its alias of App\Models\Cart, and the tool's tag
    // carries that resolved class.
    QTest::newRow("typed property from the tool")
        << "<?php\nuse Legacy\\Cart;\n$c = new Cart;\n$m = $c->modern;\n$m->"
        << "App\\Models\\Cart" << QStringList{"checkout", "save"};
}

void TestCompletionRules::namespacedClassesThroughTheTool()
{
    QFETCH(QString, code);
    QFETCH(QString, cls);
    QFETCH(QStringList, members);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("models.php", "<?php\nnamespace App\\Models;\n"
                        "class Cart extends Base { public function checkout() {} }\n"
                        "class Base { public function save() {} }\n");
    write("legacy.php", "<?php\nnamespace Legacy;\nuse App\\Models\\Cart as Modern;\n"
                        "class Cart { public ?Modern $modern; public function oldTotal() {} }\n");
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    // The real tagging tool is run from the build's binary directory on the two files, named
    // relative to the working directory.
    tool.start(QStringLiteral(QV_BIN_DIR "/qmttags"), {"models.php", "legacy.php"});
    // The tool gets 30 seconds; a timeout fails the row.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QStringList tagLines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n');
    TTagManager store;
    // Relative file names in the output are read against the temporary directory.
    store.ParseTags(tagLines, dir.path(), QString());

    const QStringList lines = code.split(QLatin1Char('\n'));
    // The caret is placed at the end of the last line, right after the operator.
    const int column = int(lines.last().size());
    const TProposalContext context = DecideProposal(lines.last(), column);
    QVERIFY(context.show);
    const QString inferred =
        InferVariableClass(lines, int(lines.size()), column, TSourceTag(), context, {&store});
    QCOMPARE(inferred, cls);
    TCompletionList list;
    store.FillClassMembers(inferred, list);
    QStringList names;
    // Only inserts ending in "(" are methods; the parenthesis is cut to leave the name, in the
    // order the list gives them.
    for (const TPropPair &item : list.items)
        if (item.insert.endsWith(QLatin1Char('(')))
            names << item.insert.chopped(1);
    QCOMPARE(names, members);
}

// A namespaced code base: two Kernels and two helpers in two namespaces, a global Kernel and
// helper, a function declared twice (a stub and the real one) and a trait.
void TestCompletionRules::declarationsAsPhpResolvesThem_data()
{
    QTest::addColumn<QString>("code"); // main.php; "^" marks the caret
    QTest::addColumn<QString>("found");

    // main.php starts in namespace App\Console, so unqualified names there resolve to that
    // namespace first.
    const QString ns = QStringLiteral("<?php\nnamespace App\\Console;\n");
    QTest::newRow("use import") << ns + "use App\\Http\\Kernel;\n$k = new Ker^nel();"
                                << "App\\Http\\Kernel";
    QTest::newRow("own namespace") << ns + "$k = new Ker^nel();" << "App\\Console\\Kernel";
    // The leading backslash skips the namespace and picks the global Kernel.
    QTest::newRow("leading backslash") << ns + "$k = new \\Ker^nel;" << "Kernel";
    QTest::newRow("alias") << ns + "use App\\Http\\Kernel as HK;\nnew H^K;"
                           << "App\\Http\\Kernel";
    QTest::newRow("relative qualified")
        << "<?php\nnamespace App;\nnew Http\\Ker^nel;" << "App\\Http\\Kernel";
    QTest::newRow("namespace keyword")
        << "<?php\nnamespace App\\Http;\nnew namespace\\Ker^nel;" << "App\\Http\\Kernel";
    QTest::newRow("group import") << ns + "use App\\Http\\{Kernel, Other};\nnew Ker^nel;"
                                  << "App\\Http\\Kernel";
    // The caret on a name in a use statement finds the class it imports.
    QTest::newRow("the import line") << ns + "use App\\Http\\Ker^nel;" << "App\\Http\\Kernel";
    QTest::newRow("before ::") << ns + "use App\\Http\\Kernel;\nKer^nel::make();"
                               << "App\\Http\\Kernel";
    QTest::newRow("function of the namespace") << ns + "hel^per();" << "App\\Console\\helper";
    // App\Other declares no helper, so the call falls back to the global one.
    QTest::newRow("function falls back to global")
        << "<?php\nnamespace App\\Other;\nhel^per();" << "helper";
    QTest::newRow("global code") << "<?php\nhel^per();" << "helper";
    QTest::newRow("qualified function") << "<?php\n\\App\\Http\\hel^per();"
                                        << "App\\Http\\helper";
    QTest::newRow("method of an inferred class")
        << ns + "use App\\Http\\Kernel;\n$k = new Kernel();\n$k->han^dle();"
        << "App\\Http\\Kernel::handle";
    QTest::newRow("static method") << ns + "use App\\Http\\Kernel;\nKernel::ma^ke();"
                                   << "App\\Http\\Kernel::make";
    // With no class known for $x, every handle member in the code base is offered, in this order.
    QTest::newRow("unknown object: every member of that name")
        << "<?php\n$x->han^dle();"
        << "App\\Http\\Kernel::handle, App\\Console\\Kernel::handle";
    // Job has no handle of its own, so the search walks up to the Console Kernel it extends.
    QTest::newRow("$this through the parent chain")
        << ns + "class Job extends Kernel {\n  function run() { $this->han^dle(); }\n}"
        << "App\\Console\\Kernel::handle";
    QTest::newRow("parent::") << ns + "class Job extends Kernel {\n  function run() {\n"
                                      "    parent::han^dle(); }\n}"
                              << "App\\Console\\Kernel::handle";
    // Nowhere\Kernel does not exist, so all three classes named Kernel are returned.
    QTest::newRow("a class that is not there: every class of that name")
        << "<?php\nnamespace Nowhere;\nnew Ker^nel;"
        << "App\\Http\\Kernel, App\\Console\\Kernel, Kernel";
    // do_twice is declared in global.php and again in noop.php; both declarations come back.
    QTest::newRow("declared twice: both") << "<?php\ndo_tw^ice();" << "do_twice, do_twice";
    // Heredoc and nowdoc bodies are string text, so their namespace and use lines change nothing.
    QTest::newRow("a heredoc's text imports nothing")
        << ns + "$t = <<<EOF\nnamespace Other;\nuse App\\Http\\Kernel;\nEOF;\n"
                "$n = <<<'EOF'\nuse App\\Http\\Kernel;\n  EOF;\nnew Ker^nel();"
        << "App\\Console\\Kernel";
}

// The mini code base tagged by the real tool, with main.php holding the code; "^" in the code
// marks the caret, which comes back as a 1-based line and a column.
struct TMiniBase {
    // Removed when the base goes out of scope, with every file written into it.
    QTemporaryDir dir;
    TTagManager store;
    TSourceTag enclosing;
    QStringList lines;
    // The caret's line is 1-based, its column 0-based.
    int caretLine = 1;
    int column = 0;
};

void TagMiniBase(QString code, TMiniBase &base)
{
    QVERIFY(base.dir.isValid());
    const int caret = int(code.indexOf(QLatin1Char('^')));
    code.remove(caret, 1);
    base.lines = code.split(QLatin1Char('\n'));
    base.column = caret;
    while (base.column > base.lines[base.caretLine - 1].size()) {
        base.column -= int(base.lines[base.caretLine - 1].size()) + 1;
        ++base.caretLine;
    }
    // Two namespaces each hold a Kernel and a helper, the global space holds a third of each,
    // do_twice is declared in two files, and Reader and Query have methods named like functions.
    const QList<QPair<QString, QByteArray>> files = {
        {"http.php", "<?php\nnamespace App\\Http;\nclass Kernel {\n"
                     "  public function handle() {}\n  public static function make() {}\n"
                     "  public function __construct(array $routes) {}\n}\n"
                     "class Child extends Kernel {}\nfunction helper() {}\n"},
        {"console.php", "<?php\nnamespace App\\Console;\n"
                        "class Kernel {\n  public function handle() {}\n}\n"
                        "function helper($console) {}\n"},
        {"global.php", "<?php\nclass Kernel {}\nfunction helper($global) {}\n"
                       "function do_twice() {}\nfunction get_posts($args) {}\n"
                       "class Reader { function strlen($string) {} }\n"
                       "class Query { function get_posts($query) {} }\n"},
        {"noop.php", "<?php\nfunction do_twice() {}\n"},
        {"main.php", code.toUtf8()}};
    QStringList names;
    for (const auto &[name, text] : files) {
        QFile f(base.dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        names << name;
    }
    QProcess tool;
    tool.setWorkingDirectory(base.dir.path());
    tool.start(QStringLiteral(QV_BIN_DIR "/qmttags"), names);
    QVERIFY(tool.waitForFinished(30000));
    QStringList tagLines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n');
    base.store.ParseTags(tagLines, base.dir.path(), QString());
    // The enclosing tag is looked up by main.php's absolute path and the caret's line, and stays
    // empty in top-level code.
    base.store.FindEnclosing(QDir(base.dir.path()).absoluteFilePath("main.php"), base.caretLine,
                             base.enclosing);
}

void TestCompletionRules::declarationsAsPhpResolvesThem()
{
    QFETCH(QString, code);
    QFETCH(QString, found);
    TMiniBase base;
    TagMiniBase(code, base);
    // A failed QVERIFY in TagMiniBase returns only from that helper, so the row must be stopped
    // here.
    if (QTest::currentTestFailed())
        return;
    const TDeclarationSite site = DeclarationSiteAt(base.lines[base.caretLine - 1], base.column);
    QStringList got;
    for (int p : ResolveDeclarations(base.store, site, base.lines, base.caretLine,
                                     base.enclosing, {&base.store}))
        got << QualifiedTagName(base.store.Tags(p));
    QCOMPARE(got.join(QLatin1String(", ")), found);
}

void TestCompletionRules::callTargets_data()
{
    QTest::addColumn<QString>("code"); // "^" marks the start of the called name
    QTest::addColumn<QString>("hint");

    const QString ns = QStringLiteral("<?php\nnamespace App\\Console;\n");
    // strlen comes from the second store's function tag; Reader's method strlen is not offered for
    // a plain call.
    QTest::newRow("a plain call is no method")
        << "<?php\n$n = ^strlen(" << "strlen(string $string)";
    // After "->" only Query's method matches, not the global function get_posts.
    QTest::newRow("a member call is no function")
        << "<?php\n$q = new Query();\n$q->^get_posts(" << "Query::get_posts($query)";
    QTest::newRow("the function of the namespace") << ns + "^helper(" << "helper($console)";
    QTest::newRow("the global function outside it")
        << "<?php\nnamespace Elsewhere;\n^helper(" << "helper($global)";
    // After "new" the hint is the class's constructor, shown with its class but not its namespace.
    QTest::newRow("new X( shows the constructor")
        << ns + "use App\\Http\\Kernel;\nnew ^Kernel(" << "Kernel::__construct(array $routes)";
    // Child declares no constructor, so Kernel's is shown.
    QTest::newRow("an inherited constructor")
        << "<?php\nuse App\\Http\\Child;\nnew ^Child(" << "Kernel::__construct(array $routes)";
    // A class without a constructor gives no hint at all.
    QTest::newRow("no constructor, no hint") << "<?php\nnew ^Query(" << "";
}

void TestCompletionRules::callTargets()
{
    QFETCH(QString, code);
    QFETCH(QString, hint);
    TMiniBase base;
    TagMiniBase(code, base);
    if (QTest::currentTestFailed())
        return;
    TTagManager extension;
    // A separate store holds the function strlen with a typed parameter.
    Load(extension, "strlen|strlen.php|1;\"|f|parameters:(string $string)");
    QStringList got;
    // The column is where the called name begins, and both stores are searched.
    for (const TSourceTag &tag :
         CallTargets({&base.store, &extension}, base.lines[base.caretLine - 1], base.column,
                     base.lines, base.caretLine, base.enclosing))
        got << (tag.Scope.isEmpty() ? QString() : tag.Scope + "::") + tag.Name + tag.Params;
    QCOMPARE(got.join(QLatin1String(" / ")), hint);
}

// A namespaced code base tagged by the real tool: two Kernels in two namespaces, aliases, a
// group use, a trait with a method, an interface constant, protected, private and static
// members, and a function and a method of one name. Each row puts the caret on a name and
// states what Find Declaration finds, the list completion offers where the name begins (its
// inserts, "" when no list opens there), the hint of the call and the found one's summary.
void TestCompletionRules::membersOfANamespacedCodeBase_data()
{
    QTest::addColumn<QString>("code"); // main.php after the preamble; "^" marks the caret
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("summary");

    // Job extends the App\Http Kernel and has a private property; rows end the code inside its run
    // method.
    const QString job = QStringLiteral("class Job extends Kernel {\n  private $mine;\n"
                                       "  function run() {\n    ");
    // log comes from the trait Logs that Kernel uses; the summary is the first sentence of its doc
    // comment.
    QTest::newRow("a trait's method through ->")
        << "$k = new Kernel();\n$k->^log('x');" << "Lib\\Logs::log"
        << "open handle( limit( log( make(" << "Logs::log(string $m)"
        << "Writes a line to the log.";
    // LIMIT is declared in the interface that Kernel implements, so its summary comes from there
    // and there is no call to hint.
    QTest::newRow("an interface constant through the class")
        << "$n = Kernel::^LIMIT;" << "Lib\\HasLimit::LIMIT" << "LIMIT $count make(" << ""
        << "The most there may be.";
    QTest::newRow("an interface constant through its alias")
        << "$n = Limits::^LIMIT;" << "Lib\\HasLimit::LIMIT" << "LIMIT" << ""
        << "The most there may be.";
    // Base's boot is protected and listed, Job's own private $mine is listed, while Base's private
    // members are not.
    QTest::newRow("$this: protected and own private, not a parent's private")
        << job + "$this->^boot();\n  }\n}" << "Lib\\Base::boot"
        << "app mine open routes boot( handle( limit( log( make( run(" << "Base::boot()" << "";
    // After parent:: the list holds constants, static properties and methods, but no instance
    // property such as $open.
    QTest::newRow("parent:: lists methods and statics, no instance property")
        << job + "parent::^make();\n  }\n}" << "App\\Http\\Kernel::make"
        << "LIMIT $count boot( handle( limit( log( make(" << "Kernel::make()" << "";
    // self:: lists the class's private static method and protected constant but not the instance
    // property $inst.
    QTest::newRow("self:: lists the class's own private static")
        << "class Tool {\n  private static function hush() {}\n  protected const MODE = 1;\n"
           "  public $inst;\n  function go() {\n    self::^hush();\n  }\n}"
        << "App\\Tool::hush" << "MODE go( hush(" << "Tool::hush()" << "";
    QTest::newRow("static:: as self::")
        << "class Tool {\n  private static function hush() {}\n  function go() {\n"
           "    static::^hush();\n  }\n}"
        << "App\\Tool::hush" << "go( hush(" << "Tool::hush()" << "";
    QTest::newRow("the method, not the function of that name")
        << "$k = new Kernel();\n$k->^handle();" << "Lib\\Base::handle"
        << "open handle( limit( log( make(" << "Base::handle()" << "";
    // Without an object, the name resolves to the global function, not Base's method, and no list
    // opens.
    QTest::newRow("the function, not the method of that name")
        << "^handle(1);" << "handle" << "" << "handle($global)" << "";
    // The qualified call picks the function of namespace Lib.
    QTest::newRow("the qualified function")
        << "\\Lib\\^handle(1);" << "Lib\\handle" << "" << "handle($x)" << "";
    // ConsoleKernel is the preamble's alias for App\Console\Kernel.
    QTest::newRow("the other Kernel through its alias")
        << "$c = new ConsoleKernel();\n$c->^run(1);" << "App\\Console\\Kernel::run" << "run("
        << "Kernel::run($args)" << "";
    // After "new" the list holds every class.
    const QString classes = QStringLiteral("HasLimit Logs Base Kernel Kernel");
    QTest::newRow("the imported Kernel") << "new ^Kernel();" << "App\\Http\\Kernel" << classes
                                         << "" << "The kernel of the web side.";
    QTest::newRow("a class of a group use") << "$b = new ^Base();" << "Lib\\Base" << classes
                                            << "" << "";
    // $app is protected in Lib\Base and reached through Box's parent.
    QTest::newRow("an inherited protected property")
        << "class Box extends \\Lib\\Base {\n  function handle() {}\n  function f() {\n"
           "    return $this->^app;\n  }\n}"
        << "Lib\\Base::$app" << "app open boot( f( handle(" << "" << "";
}

void TestCompletionRules::membersOfANamespacedCodeBase()
{
    QFETCH(QString, code);
    QFETCH(QString, declaration);
    QFETCH(QString, list);
    QFETCH(QString, hint);
    QFETCH(QString, summary);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // main.php starts in namespace App and imports the web Kernel, the Console Kernel as
    // ConsoleKernel, and a group use from Lib with HasLimit aliased as Limits.
    const QString preamble = "<?php\nnamespace App;\nuse App\\Http\\Kernel;\n"
                             "use App\\Console\\Kernel as ConsoleKernel;\n"
                             "use Lib\\{HasLimit as Limits, Base};\n";
    QString text = preamble + code;
    const int caret = int(text.indexOf(QLatin1Char('^')));
    text.remove(caret, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The flat offset is turned into a 1-based line and a column the same way as in TagMiniBase.
    int caretLine = 1, column = caret;
    while (column > lines[caretLine - 1].size()) {
        column -= int(lines[caretLine - 1].size()) + 1;
        ++caretLine;
    }
    const QList<QPair<QString, QByteArray>> files = {
        {"lib.php", "<?php\nnamespace Lib;\ninterface HasLimit {\n"
                    "    /** The most there may be. */\n    const LIMIT = 10;\n"
                    "    public function limit(): int;\n}\n"
                    "trait Logs {\n    /** Writes a line to the log. Or not. */\n"
                    "    public function log(string $m) {}\n"
                    "    private function secret() {}\n}\n"
                    "class Base {\n    public $open;\n    protected $app;\n    private $hidden;\n"
                    "    public static $count = 0;\n    protected static function boot() {}\n"
                    "    private function basePrivate() {}\n    public function handle() {}\n}\n"
                    "function handle($x) {}\n"},
        {"http.php", "<?php\nnamespace App\\Http;\nuse Lib\\{Base, HasLimit, Logs};\n"
                     "/** The kernel of the web side. */\n"
                     "class Kernel extends Base implements HasLimit {\n    use Logs;\n"
                     "    public function limit(): int { return 1; }\n"
                     "    public static function make(): static {}\n"
                     "    private function own() {}\n    protected $routes;\n}\n"},
        {"console.php", "<?php\nnamespace App\\Console;\nclass Kernel {\n"
                        "    public function run($args) {}\n}\n"},
        {"global.php", "<?php\nfunction handle($global) {}\n"},
        {"main.php", text.toUtf8()}};
    QStringList names;
    for (const auto &[name, bytes] : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        names << name;
    }
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral(QV_BIN_DIR "/qmttags"), names);
    QVERIFY(tool.waitForFinished(30000));
    // A non-zero exit of the tool fails the test before any tag is read.
    QCOMPARE(tool.exitCode(), 0);
    const QStringList tagLines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n');
    // Once in one store, and once with the library in a store of its own, as a project and
    // the vendor packages it depends on: every answer is the same.
    for (const bool split : {false, true}) {
        // The pass name prefixes each failure message to tell the two runs apart.
        const QByteArray pass = split ? "split across two stores" : "one store";
        QStringList own, library;
        for (const QString &l : tagLines)
            (split && l.contains(QLatin1String("\tlib.php\t")) ? library : own) << l;
        TTagManager store, vendor;
        store.ParseTags(own, dir.path(), QString());
        vendor.ParseTags(library, dir.path(), QString());
        TSourceTag enclosing;
        // main.php's tags are always in the first store, so the enclosing tag is looked up there.
        store.FindEnclosing(QDir(dir.path()).absoluteFilePath("main.php"), caretLine, enclosing);
        QList<const TTagManager *> stores{&store};
        if (split)
            stores << &vendor;

        const TDeclarationSite site = DeclarationSiteAt(lines[caretLine - 1], column);
        // As Find Declaration asks: what a store resolves wins over what others only share.
        QStringList found, guessed;
        QString foundSummary, guessedSummary;
        for (const TTagManager *s : stores) {
            bool resolved = false;
            for (int p : ResolveDeclarations(*s, site, lines, caretLine, enclosing, stores,
                                             &resolved)) {
                // Results a store marks as resolved go to one list and the rest to another; the
                // guesses count only when no store resolved anything.
                QStringList &into = resolved ? found : guessed;
                QString &sum = resolved ? foundSummary : guessedSummary;
                into << QualifiedTagName(s->Tags(p));
                // The summary is taken from the first declaration added to each list.
                if (into.size() == 1)
                    sum = s->Tags(p).Summary;
            }
        }
        if (found.isEmpty()) {
            found = guessed;
            foundSummary = guessedSummary;
        }
        QVERIFY2(found.join(QLatin1String(", ")) == declaration,
                 pass + ": " + found.join(QLatin1String(", ")).toUtf8());
        QVERIFY2(foundSummary == summary, pass + ": " + foundSummary.toUtf8());

        QStringList inserts;
        // The list is asked for at the start of the name, where completion would open.
        const TCompletionList offered =
            MemberListAt(lines, caretLine, site.start, enclosing, stores);
        for (const TPropPair &item : offered.items)
            inserts << item.insert;
        // After "new" every class is listed, the first store's first.
        const QString classes = QStringLiteral("HasLimit Logs Base Kernel Kernel");
        const QString expected =
            split && list == classes ? QStringLiteral("Kernel Kernel HasLimit Logs Base") : list;
        QVERIFY2(inserts.join(' ') == expected, pass + ": " + inserts.join(' ').toUtf8());

        QStringList hinted;
        const QString &line = lines[caretLine - 1];
        // A hint is asked for only when "(" follows the name directly, so "Kernel::LIMIT;" expects
        // none.
        if (line.mid(site.start + site.name.size()).startsWith(QLatin1Char('(')))
            for (const TSourceTag &tag :
                 CallTargets(stores, line, site.start, lines, caretLine, enclosing))
                hinted << (tag.Scope.isEmpty() ? QString() : tag.Scope + "::") + tag.Name
                              + tag.Params;
        QVERIFY2(hinted.join(QLatin1String(" / ")) == hint,
                 pass + ": " + hinted.join(QLatin1String(" / ")).toUtf8());
    }
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestCompletionRules)
#include "tst_completionrules.moc"
