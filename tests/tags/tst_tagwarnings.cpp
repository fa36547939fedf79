// The tag warnings over tables of PHP code, with the project's tags made by the real tags tool
// from files on disk and a small extension store in the form the extension generator writes:
// unknown functions and classes as PHP resolves names, argument counts, methods missing on
// $this, and the many places where nothing can be known and nothing is said.
#include "tags/tagmanager.h"
#include "tags/tagwarnings.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace
{

// The library the real tags tool reads. Each declaration serves a case below: helper has one
// optional parameter, anyArgs reads func_get_args, spread is variadic, Cart reaches save through
// Base, Magic has __call, Child's parent comes from the extension store, Orphan's parent is in no
// store, and the trait calls a method it does not declare.
const char *const LibSource = R"(<?php
namespace App;
function helper($a, $b = 1) {}
function anyArgs() { return func_get_args(); }
function spread($a, ...$rest) {}
class Base { public function save($x) {} protected function hook() {} }
class Cart extends Base {
    public function __construct($id) {}
    public function add($item, $qty = 1) { $this->save($item); }
}
class Magic { public function __call($n, $a) {} }
class Child extends \Exception {}
class Orphan extends Missing\Thing {}
trait Helps { public function assist() { $this->providedByTheUser(); } }
)";

// A function outside any namespace, so that namespaced code can reach it only through the global
// fallback.
const char *const GlobalSource = "<?php\nfunction global_fn($x) {}\n";

// What the extension generator writes for a few of PHP's own names.
const QStringList ExtensionLines = {
    "strlen\tstandard\t0;\"\tf\tparameters:(string $string)\ttype:int",
    "sprintf\tstandard\t0;\"\tf\tparameters:(string $format, mixed ...$values)",
    "str_replace\tstandard\t0;\"\tf\tparameters:(array|string $search, array|string $replace, "
    "array|string $subject, &$count = null)",
    "Exception\tCore\t0;\"\tc\timplements:Throwable",
    "__construct\tCore\t0;\"\tm\tclass:Exception\tparameters:(string $message = '', int $code "
    "= 0, ?Throwable $previous = null)",
    "Throwable\tCore\t0;\"\tc",
    "stdClass\tCore\t0;\"\tc",
    "function_exists\tCore\t0;\"\tf\tparameters:(string $function)",
    "class_exists\tCore\t0;\"\tf\tparameters:(string $class, bool $autoload = true)",
};

// Tag lines of a store with many tags: a function in each of count namespaces "Ns<i>"
// (minus the one left out), and a class Base with 300 subclasses each declaring work($a).
QStringList ManyTags(int count, int leaveOut = -1)
{
    // Tag lines are tab-separated: name, file, address, a kind letter (c, f, m), then key:value
    // fields. Base comes first so that every Sub<i> inherits from a class the store holds.
    QStringList lines{"Base\t/p/base.php\t1;\"\tc"};
    // With the default leaveOut of -1 no index matches, so every namespace is present.
    // ManyTags(20000, 0) gives 19999 functions in Ns1 to Ns19999, with no Ns0.
    for (int i = 0; i < count; ++i)
        if (i != leaveOut)
            lines << QStringLiteral("f%1\t/p/n%1.php\t0;\"\tf\tnamespace:Ns%1").arg(i);
    // Each subclass declares work($a), but Base does not. A check of $this->work inside Base must
    // therefore look at the chains of all 300 classes.
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("Sub%1\t/p/s%1.php\t0;\"\tc\tinherits:Base").arg(i)
              << QStringLiteral("work\t/p/s%1.php\t0;\"\tm\tclass:Sub%1\tparameters:($a)")
                     .arg(i);
    // The caller parses these lines into a store with no base directory.
    return lines;
}

// Code whose first lines are plain statements that ask the stores nothing.
QString AfterFiller(const QString &start, const QString &end)
{
    return start + QStringLiteral("$x = 1;\n").repeated(100) + end;
}

// Formats each warning as line:column:message, joined by newlines. An empty list gives an empty
// string, which is what the rows expecting no warning compare against.
QString Show(const QList<TTagWarning> &warnings)
{
    // The order is the order Check or the run returns, so the expected strings also check the
    // order of warnings.
    QStringList out;
    for (const TTagWarning &w : warnings)
        out << QStringLiteral("%1:%2:%3").arg(w.line).arg(w.column).arg(w.message);
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestTagWarnings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A failed QVERIFY marks the test failed and returns from this helper only. The caller then
    // goes on with whatever is on disk.
    void Write(const QString &name, const QByteArray &text)
    {
        QFile f(m_dir.filePath(name));
        // Truncate makes sure a shorter main.php from a later row leaves nothing of the earlier
        // text behind.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // The tags of the library, the global file and main.php, as the project store holds them.
    void TagProject(TTagManager &store)
    {
        // Runs the built tags tool on the three file names relative to the directory. The tag
        // lines it prints carry those relative paths, and ParseTags receives the directory as
        // their base.
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(QV_BIN_DIR "/qmttags"), {"lib.php", "global.php", "main.php"});
        // A timeout of -1 waits with no limit, so a slow tool cannot turn into a false failure.
        QVERIFY(tool.waitForFinished(-1));
        QCOMPARE(tool.exitCode(), 0);
        QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n');
        store.ParseTags(lines, m_dir.path(), QString());
        // Guards against a tool that exits with 0 but prints no tags, which would make every row
        // report undefined names.
        QVERIFY(store.Count() > 0);
    }

private slots:
    // required is the fewest arguments a call must pass. max is the most it may pass, with -1
    // meaning no limit. Commas inside a default value do not separate parameters. An optional
    // parameter before a required one counts as required, so ($a = 1, $b) gives 2 and 2. A default
    // written as "?" still counts as optional.
    void arityOfParameters_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("required");
        QTest::addColumn<int>("max");
        QTest::newRow("none") << "()" << 0 << 0;
        QTest::newRow("two required") << "($a, $b)" << 2 << 2;
        QTest::newRow("one optional") << "($a, $b = 1)" << 1 << 2;
        QTest::newRow("variadic") << "($a, ...$rest)" << 1 << -1;
        QTest::newRow("typed variadic by reference") << "(int &...$all)" << 0 << -1;
        QTest::newRow("default with commas") << "($a = [1, 2], $b = ',')" << 0 << 2;
        QTest::newRow("optional before required counts as required") << "($a = 1, $b)" << 2 << 2;
        QTest::newRow("extension default unknown") << "(int $min = ?, int $max = ?)" << 0 << 2;
        QTest::newRow("call in a default") << "($a = array(1, 2), $b = null)" << 0 << 2;
    }

    // ArityOf works on the parameter text alone, as it appears in a tag's parameters field.
    void arityOfParameters()
    {
        QFETCH(QString, params);
        QFETCH(int, required);
        QFETCH(int, max);
        const TArity a = ArityOf(params);
        QCOMPARE(a.required, required);
        QCOMPARE(a.max, max);
    }

    // Each row is the text of main.php and the warnings expected from it, in Show's format. An
    // empty string means no warning. Columns count from 1 and point at the name. In "$a = new
    // Nope();" the class name starts at column 10, and in "new Cart(1);" at column 5.
    void warningsOfCode_data()
    {
        QTest::addColumn<QString>("code"); // main.php
        QTest::addColumn<QString>("expected");

        // Functions, resolved in the namespace, then globally.
        QTest::newRow("undefined function") << "<?php\nnope();"
                                            << "2:1:Call to undefined "
                                               "function nope()";
        // An unqualified call inside namespace App finds App\helper.
        QTest::newRow("the namespace's function") << "<?php\nnamespace App;\nhelper(1);"
                                                  << "";
        // From inside namespace App, strlen is found in the extension store and global_fn in the
        // project. Both pass one argument, so neither is reported.
        QTest::newRow("global fallback from a namespace")
            << "<?php\nnamespace App;\nstrlen('x'); global_fn(1);"
            << "";
        // An unresolved call in a namespace is reported under its namespace-qualified name. The
        // two leading spaces put the call at column 3.
        QTest::newRow("undefined in a namespace") << "<?php\nnamespace App;\n  nope();"
                                                  << "3:3:Call to undefined function App\\nope()";
        QTest::newRow("fully qualified") << "<?php\n\\App\\helper(1);\n\\App\\nope();"
                                         << "3:1:Call to undefined function App\\nope()";
        // From global code, helper does not reach App\helper.
        QTest::newRow("not the namespace's when global code")
            << "<?php\nhelper(1);"
            << "2:1:Call to undefined function helper()";
        // The alias h resolves to App\helper, and the message uses the real name rather than the
        // alias.
        QTest::newRow("use function with alias, counted")
            << "<?php\nuse function App\\helper as h;\nh(1);\nh();"
            << "4:1:App\\helper() expects at least 1 argument, 0 given";
        // Both names imported in one group resolve, and each call passes enough arguments.
        QTest::newRow("group use function")
            << "<?php\nuse function App\\{helper, spread};\nhelper(1); spread(1);"
            << "";
        // The call guarded by function_exists on the same name gives no warning.
        QTest::newRow("function_exists guard") << "<?php\nif (function_exists('nope')) { nope(); }"
                                               << "";
        // The row expects no warning when nope also appears as a string value in the text.
        QTest::newRow("callable string") << "<?php\n$f = 'nope';\nif ($f) nope();"
                                         << "";
        // A function declared later in the same text is known and counted by its own parameters.
        QTest::newRow("declared later in the text")
            << "<?php\nlater(1);\nlater(1, 2);\nfunction later($x) {}"
            << "3:1:later() expects exactly 1 argument, 2 given";
        // Neither name is in the extension store, yet the row expects no warning for either.
        QTest::newRow("optional extension") << "<?php\nmb_strlen('x');\nnew DOMDocument();"
                                            << "";

        // Arguments.
        QTest::newRow("too many to a user function")
            << "<?php\nglobal_fn(1, 2);"
            << "2:1:global_fn() expects exactly 1 argument, 2 given";
        // Too few against a parameter list with an optional one gives "at least".
        QTest::newRow("too few") << "<?php\nnamespace App;\nhelper();"
                                 << "3:1:App\\helper() expects at least 1 argument, 0 given";
        // Too many against the same list gives "at most".
        QTest::newRow("too many with an optional one")
            << "<?php\nnamespace App;\nhelper(1, 2, 3);"
            << "3:1:App\\helper() expects at most 2 arguments, 3 given";
        // anyArgs declares no parameters, but because its body reads func_get_args, three
        // arguments are accepted.
        QTest::newRow("reads func_get_args") << "<?php\nnamespace App;\nanyArgs(1, 2, 3);"
                                             << "";
        // spread's variadic parameter takes any number of arguments after its first.
        QTest::newRow("variadic takes many") << "<?php\nnamespace App;\nspread(1, 2, 3, 4);"
                                             << "";
        // The variadic parameter does not make the first one optional, so zero arguments is too
        // few.
        QTest::newRow("variadic needs its first")
            << "<?php\nnamespace App;\nspread();"
            << "3:1:App\\spread() expects at least 1 argument, 0 given";
        // An unpacked argument, a named argument and the first-class callable form helper(...) are
        // never counted.
        QTest::newRow("spread, named, first-class callable")
            << "<?php\nnamespace App;\nhelper(...$a); helper(a: 1); $f = helper(...);"
            << "";
        // A trailing comma does not add an argument.
        QTest::newRow("trailing comma") << "<?php\nnamespace App;\nhelper(1, 2,);"
                                        << "";
        // Commas inside strings, arrays and nested calls do not count. On the second line,
        // helper(f(1, 2), 3, 4) has three arguments. The nested f sits at column 8, after the
        // seven characters of "helper(", and is reported after helper on the same line.
        QTest::newRow("nested commas count once")
            << "<?php\nnamespace App;\nhelper(strlen('a,b'), [1, 2]);\nhelper(f(1, 2), 3, 4);"
            << "4:1:App\\helper() expects at most 2 arguments, 3 given\n"
               "4:8:Call to undefined function App\\f()";
        // sprintf is variadic, so it stays quiet. str_replace's by-reference &$count is optional,
        // so two arguments fall one short of the three required.
        QTest::newRow("extension function")
            << "<?php\nstrlen('a', 'b');\nsprintf('%s %s', 1, 2);\nstr_replace('a', 'b');"
            << "2:1:strlen() expects exactly 1 argument, 2 given\n"
               "4:1:str_replace() expects at least 3 arguments, 2 given";
        // A call spread over several lines is reported at the line and column where it starts.
        QTest::newRow("over several lines") << "<?php\nstrlen(\n  'a',\n  'b'\n);"
                                            << "2:1:strlen() expects exactly 1 "
                                               "argument, 2 given";

        // Classes.
        QTest::newRow("new of an unknown class") << "<?php\n$a = new Nope();"
                                                 << "2:10:Class \"Nope\" not found";
        // A relative name in the namespace, an alias imported later in the text and a fully
        // qualified name all find App\Cart.
        QTest::newRow("new in the namespace, imported, qualified")
            << "<?php\nnamespace App;\nnew Cart(1);\nuse App\\Cart as C;\nnew C(1);\n"
               "new \\App\\Cart(1);"
            << "";
        // From global code, Cart does not reach App\Cart. The name starts at column 5.
        QTest::newRow("not the namespace's class from global code")
            << "<?php\nnew Cart(1);"
            << "2:5:Class \"Cart\" not found";
        // The constructor message names the class by its short name, Cart.
        QTest::newRow("constructor arguments")
            << "<?php\nuse App\\Cart;\nnew Cart();"
            << "3:5:Cart::__construct() expects exactly 1 argument, 0 given";
        // Child declares no constructor, so Exception's constructor from the extension store
        // applies, with at most three arguments.
        QTest::newRow("constructor inherited from the extension")
            << "<?php\nnew App\\Child(1, 2, 3, 4);"
            << "2:5:Child::__construct() expects at most 3 arguments, 4 given";
        // A class with no constructor anywhere in its chain takes any number of arguments.
        QTest::newRow("no constructor: arguments ignored") << "<?php\nnew App\\Base(1, 2);"
                                                           << "";
        // W's constructor in the text must not be confused with the constructor of the class
        // actually created.
        QTest::newRow("no constructor, though the text's own class has one")
            << "<?php\nclass W { function __construct($a, $b) {} }\n$o = new stdClass();"
            << "";
        // The new is guarded by class_exists on the same name.
        QTest::newRow("class_exists guard") << "<?php\nif (class_exists('Nope')) { new Nope; }"
                                            << "";
        // Dynamic, static and anonymous class expressions name no class that can be looked up.
        QTest::newRow("new self, static, a variable, anonymous")
            << "<?php\nnew $x; new static; new class {};"
            << "";
        // class_exists given Gone2::class guards just as a quoted name does.
        QTest::newRow("class_exists with ::class")
            << "<?php\nif (class_exists(Gone2::class)) { new Gone2(); }"
            << "";
        // The Gone namespace is in no store, so its names are treated as part of a library that is
        // not there and stay quiet. App is known, so App\Nope is reported.
        QTest::newRow("a library that is not there")
            << "<?php\nnew Gone\\Thing();\n\\Gone\\call();\nnew App\\Nope();"
            << "4:5:Class \"App\\Nope\" not found";
        // A class declared after its use in the same text is known.
        QTest::newRow("class declared in the text") << "<?php\nnew Later;\nclass Later {}"
                                                    << "";

        // Methods on $this.
        QTest::newRow("missing method on $this")
            << "<?php\nnamespace App;\nclass Shop extends Cart {\n  function run() {\n"
               "    $this->add(1);\n    $this->save(1);\n    $this->missing();\n  }\n}"
            << "7:12:Call to undefined method App\\Shop::missing()";
        // The arity message names the class of $this by its short name, Shop, not Cart, where add
        // is declared.
        QTest::newRow("method arguments on $this")
            << "<?php\nnamespace App;\nclass Shop extends Cart {\n  function run() {\n"
               "    $this->add();\n  }\n}"
            << "5:12:Shop::add() expects at least 1 argument, 0 given";
        // Creating an object from a class held in a property of $this is never looked up.
        QTest::newRow("new of the class a property names")
            << "<?php\nnamespace App;\nclass N extends Cart {\n  function f() {\n"
               "    return new $this->viewer(1);\n  }\n}"
            << "";
        // The method helpOut exists only as an alias from the trait's use block.
        QTest::newRow("trait method under another name")
            << "<?php\nnamespace App;\nclass TA extends Cart {\n  use Helps { assist as protected "
               "helpOut; }\n  function f() { $this->helpOut(); }\n}"
            << "";
        // __call anywhere in the chain accepts any method name.
        QTest::newRow("__call in the chain")
            << "<?php\nnamespace App;\nclass M2 extends Magic {\n  function f() {\n"
               "    $this->anything();\n  }\n}"
            << "";
        // Orphan's parent is in no store, so the chain is incomplete and nothing is said.
        QTest::newRow("unknown ancestor")
            << "<?php\nnamespace App;\nclass O2 extends Orphan {\n  function f() {\n"
               "    $this->anything();\n  }\n}"
            << "";
        // The chain is complete through Child to the extension's Exception, so a missing method is
        // reported.
        QTest::newRow("ancestor from the extension")
            << "<?php\nnamespace App;\nclass E2 extends Child {\n  function f() {\n"
               "    $this->nothing();\n  }\n}"
            << "5:12:Call to undefined method App\\E2::nothing()";
        // In a trait or an abstract class, $this may be a class that adds methods, so unknown
        // calls stay quiet.
        QTest::newRow("in a trait, in an abstract class")
            << "<?php\ntrait T { function f() { $this->zz(); } }\n"
               "abstract class A { function f() { $this->zz(); } }"
            << "";
        // A static closure and a plain function have no $this class to check against.
        QTest::newRow("in a static closure, in a function")
            << "<?php\nclass S { function f() { return static function () { $this->zz(); }; } "
               "}\nfunction g() { $this->zz(); }"
            << "";
        // step(1, 2) passes because the override in Q takes two arguments. step() fails against
        // every declaration and is counted by P's own. The column, 53, is the start of the second
        // "step" on that line.
        QTest::newRow("a subclass override takes more")
            << "<?php\nclass P { function go() { $this->step(1, 2); $this->step(); }\n"
               "  function step($a) {} }\nclass Q extends P { function step($a, $b) {} }"
            << "2:53:P::step() expects exactly 1 argument, 0 given";
        // Cart::add is counted, with "App\\Cart::" taking the first ten columns. A static call on
        // the unknown class Nope, and one to the undeclared method nothing on Cart, both stay
        // quiet.
        QTest::newRow("static calls counted")
            << "<?php\nApp\\Cart::add();\nNope::add();\nApp\\Cart::nothing();"
            << "2:11:Cart::add() expects at least 1 argument, 0 given";

        // Places that hold no code.
        QTest::newRow("strings, comments, heredoc, inline HTML")
            << "<p>nope()</p><?php\n// nope();\n$s = 'nope()'; /* new Nope */\n# new Nope;\n"
               "$h = <<<EOT\nnope()\nEOT;\n?>\n<b>new Nope</b>"
            << "";
        // Language constructs that look like calls, declarations, arrow functions and attributes
        // are neither calls nor object creation.
        QTest::newRow("keywords and declarations")
            << "<?php\nif (isset($a)) { list($x) = array(1); echo(1); }\nfunction nope2() {}\n"
               "$f = fn($x) => $x;\n#[Nope(1)]\nfunction g2() { exit(0); }"
            << "";
        // A call on a variable whose class is unknown, with or without the nullsafe operator,
        // cannot be checked.
        QTest::newRow("calls on objects of unknown class") << "<?php\n$x->nope(); $x?->nope();"
                                                           << "";
    }

    // Each row gets a fresh project store, tagged from disk, and an extension store parsed from
    // the generator's lines with no base directory. The result of a single Check must then match
    // the result of a run resumed piece by piece.
    void warningsOfCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QVERIFY(m_dir.isValid());
        Write("lib.php", LibSource);
        Write("global.php", GlobalSource);
        Write("main.php", code.toUtf8());
        TTagManager project;
        TagProject(project);
        TTagManager extension;
        QStringList ext = ExtensionLines;
        // ParseTags takes the list by non-const reference, so a copy of the constant list is
        // passed.
        extension.ParseTags(ext, QString(), QString());
        TTagWarnings warnings({&project, &extension});
        QCOMPARE(Show(warnings.Check(code)), expected);
        // Prepared on another thread, then asked of the stores in the smallest pieces.
        std::shared_ptr<const TTagWarningText> prepared;
        // PrepareTagWarnings is given only the text, never a store, so it can run on another
        // thread. The join happens before prepared is read.
        std::thread([&] { prepared = PrepareTagWarnings(code); }).join();
        TTagWarningRun run(prepared);
        // With a budget of 0, each Resume does the least it can. It returns true once the run is
        // done.
        while (!warnings.Resume(run, 0)) {
        }
        QVERIFY(run.Done());
        QCOMPARE(Show(run.Warnings()), expected);
    }

    // What a saved file's new text changes of its declarations, for finding the files that
    // use them; a change inside a body changes nothing.
    void changedDeclarations_data()
    {
        // Rows give a text before and after a save, and the names whose declarations changed. The
        // names are lowercase, as PHP compares function and class names without regard to case.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("changed");
        const QString base = "<?php\nfunction f($a) { return g(1); }\nclass C {\n"
                             "    function m($x, $y = 1) {}\n}\n";
        QTest::newRow("same") << base << base << QStringList();
        // Only a body changes here, so no declaration changes, though the calls it makes change.
        QTest::newRow("body edited") << base << QString(base).replace("g(1)", "g(2) + h()")
                                     << QStringList();
        // Renaming f to F2 changes both the old name and the new one, compared as "f" and "f2".
        QTest::newRow("function renamed") << base << QString(base).replace("f(", "F2(")
                                          << QStringList{"f", "f2"};
        QTest::newRow("parameter added") << base << QString(base).replace("f($a)", "f($a, $b)")
                                         << QStringList{"f"};
        QTest::newRow("method made variadic")
            << base << QString(base).replace("$y = 1", "...$y") << QStringList{"m"};
        // Turning a class into a trait removes c and adds t, so both are listed.
        QTest::newRow("class gone") << base << QString(base).replace("class C", "trait T")
                                    << QStringList{"c", "t"};
    }

    // ChangedNames gives a set. Its values are sorted so the comparison does not depend on set
    // order.
    void changedDeclarations()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const TTextDeclarations a = DeclarationsOf(*PrepareTagWarnings(before));
        const TTextDeclarations b = DeclarationsOf(*PrepareTagWarnings(after));
        QStringList changed = ChangedNames(a, b).values();
        changed.sort();
        QTEST(changed, "changed");
        // used holds the names called in a text. g is called in every before text, and h appears
        // only where the after text calls h().
        QVERIFY(a.used.contains("g"));
        QCOMPARE(b.used.contains("h"), after.contains("h()"));
    }

    // A long text is asked of the stores in many short pieces, the state carried between
    // them (namespace, class, imports), and gives what one piece gives.
    void longTextInPieces()
    {
        // Each of the 400 lines gives three warnings, 1200 in all. h(i, 2, 3) passes three
        // arguments to helper, which takes at most two. save() passes none where Base::save needs
        // one. nope0 to nope2 are undefined. Getting these right needs the namespace, the alias
        // and the class to carry from piece to piece.
        QVERIFY(m_dir.isValid());
        Write("lib.php", LibSource);
        Write("global.php", GlobalSource);
        QString code = QStringLiteral("<?php\nnamespace App;\nuse function App\\helper as h;\n"
                                      "class Shop extends Base {\n    function run() {\n");
        for (int i = 0; i < 400; ++i)
            code += QStringLiteral("        h(%1, 2, 3); $this->save(); nope%2();\n")
                        .arg(i)
                        .arg(i % 3);
        code += QStringLiteral("    }\n}\n");
        Write("main.php", code.toUtf8());
        TTagManager project;
        TagProject(project);
        TTagWarnings warnings({&project});
        const QList<TTagWarning> whole = warnings.Check(code);
        QCOMPARE(whole.size(), 1200);
        TTagWarningRun run(PrepareTagWarnings(code));
        int pieces = 1;
        // A budget of 0 must still move forward on every call, or this loop would never end.
        while (!warnings.Resume(run, 0))
            ++pieces;
        // More than 50 pieces shows the text is not checked in one go when there is no time.
        QVERIFY2(pieces > 50, qPrintable(QString::number(pieces)));
        QCOMPARE(run.Warnings(), whole);
        // A finished run stays finished and gains no further warnings.
        QVERIFY(warnings.Resume(run, 0)); // done stays done
    }

    // One question can fill a large cache (the namespaces of a store, the chains of the many
    // classes that declare a method); given no time, each piece fills a part of it and ends,
    // and the pieces together say what one piece says.
    void fillsEndTheirPiece_data()
    {
        // All rows use a store of 20000 namespaces and 300 subclasses. minPieces is the fewest
        // Resume calls a case may take with a budget of 0.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("minPieces");
        // Ns19999 comes last in the store, so resolving it makes the namespace cache be filled
        // across at least five pieces.
        QTest::newRow("namespaces of a large store")
            << "<?php\nnew Ns19999\\Missing;"
            << "2:5:Class \"Ns19999\\Missing\" not found" << 5;
        // Ns10 is found early, so only part of the namespaces needs reading, and one piece may be
        // enough.
        QTest::newRow("namespace read only as far as needed")
            << "<?php\nnew Ns10\\Missing;" << "2:5:Class \"Ns10\\Missing\" not found" << 1;
        // Checking work on Base goes through the chains of all 300 subclasses. The arity error
        // comes from their work($a).
        QTest::newRow("the chains of every class with the method")
            << "<?php\nclass Base {\n    function f() { $this->work(1, 2); }\n}\n"
            << "3:27:Base::work() expects exactly 1 argument, 2 given" << 300;
    }

    void fillsEndTheirPiece()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QFETCH(int, minPieces);
        TTagManager store;
        QStringList lines = ManyTags(20000);
        store.ParseTags(lines, QString(), QString());
        // The one-shot Check uses a separate instance, so the caches of warnings start empty for
        // the piecewise run.
        QCOMPARE(Show(TTagWarnings({&store}).Check(code)), expected);
        TTagWarnings warnings({&store});
        TTagWarningRun run(PrepareTagWarnings(code));
        int pieces = 1;
        while (!warnings.Resume(run, 0))
            ++pieces;
        QCOMPARE(Show(run.Warnings()), expected);
        QVERIFY2(pieces >= minPieces, qPrintable(QString::number(pieces)));
        // Filled once, the caches answer a second text in one piece.
        TTagWarningRun again(PrepareTagWarnings(code));
        // A second run on the same instance reuses the filled caches and must finish in its first
        // piece.
        QVERIFY(warnings.Resume(again, 0));
        QCOMPARE(Show(again.Warnings()), expected);
    }

    // A store that changes between two pieces: what was learnt of it before, a namespace
    // read in part included, is not used after; the same name asked before and after the
    // change gets each time the answer of the store as it then was.
    void storeChangesBetweenPieces_data()
    {
        // Before the change, piecesBefore pieces run, and none of them may finish. The store is
        // then cleared and refilled from the after lines, and the run goes on to the end.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("piecesBefore"); // those the first line's question takes
        QTest::addColumn<QStringList>("before"); // tag lines of the store
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("expected");
        // A piece that moved on ends at the next fill; the class is looked for, then __call,
        // then the namespaces a stretch at a time.
        const QStringList many = ManyTags(20000);
        const QStringList fewer = ManyTags(20000, 0);
        const QString ns0 = AfterFiller("<?php\nnew Ns0\\Missing;\n", "new Ns0\\Missing;\n");
        QTest::newRow("namespace gone after it was read")
            << ns0 << 4 << many << fewer << "2:5:Class \"Ns0\\Missing\" not found";
        QTest::newRow("namespace come while the store was read")
            << ns0 << 5 << fewer << many
            << "2:5:Class \"Ns0\\Missing\" not found\n"
               "103:5:Class \"Ns0\\Missing\" not found";
        const QString fn = "late_fn\t/v/f.php\t0;\"\tf\tparameters:($a)";
        QTest::newRow("function gone")
            << AfterFiller("<?php\nlate_fn(1);\n", "late_fn(1);\n") << 2 << QStringList{fn}
            << QStringList{"other\t/v/f.php\t0;\"\tf"}
            << "103:1:Call to undefined function late_fn()";
        QTest::newRow("function come")
            << AfterFiller("<?php\nlate_fn(1);\n", "late_fn(1);\n") << 2
            << QStringList{"other\t/v/f.php\t0;\"\tf"} << QStringList{fn}
            << "2:1:Call to undefined function late_fn()";
        const QString cls = "Shop\t/v/s.php\t0;\"\tc";
        const QString method = "run\t/v/s.php\t0;\"\tm\tclass:Shop";
        const QString magic = "__call\t/v/s.php\t0;\"\tm\tclass:Shop\tparameters:($n, $a)";
        const QString shop = "<?php\nclass Shop {\n    function run() {\n        $this->nope();\n";
        QTest::newRow("class chain gains __call")
            << AfterFiller(shop, "        $this->nope();\n    }\n}\n") << 4
            << QStringList{cls, method} << QStringList{cls, method, magic}
            << "4:16:Call to undefined method Shop::nope()";
        QTest::newRow("class chain loses __call")
            << AfterFiller(shop, "        $this->nope();\n    }\n}\n") << 4
            << QStringList{cls, method, magic} << QStringList{cls, method}
            << "105:16:Call to undefined method Shop::nope()";
    }

    // Each of the first pieces must leave the run unfinished. Otherwise the change would fall
    // after the end and test nothing.
    void storeChangesBetweenPieces()
    {
        QFETCH(QString, code);
        QFETCH(int, piecesBefore);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, expected);
        TTagManager store;
        store.ParseTags(before, QString(), QString());
        TTagWarnings warnings({&store});
        TTagWarningRun run(PrepareTagWarnings(code));
        for (int i = 0; i < piecesBefore; ++i)
            QVERIFY(!warnings.Resume(run, 0));
        store.Clear();
        store.ParseTags(after, QString(), QString());
        while (!warnings.Resume(run, 0)) {
        }
        QCOMPARE(Show(run.Warnings()), expected);
    }

    // A further store (a vendor store) is one more entry of the list.
    void everyStoreOfTheListCounts()
    {
        // vendor_fn is undefined with the project store alone, and Vendor\Client is quiet because
        // its namespace is in no store. Adding the vendor store makes both known. The function is
        // then counted against its one parameter, and the class, with no constructor, is quiet.
        QVERIFY(m_dir.isValid());
        Write("lib.php", LibSource);
        Write("global.php", GlobalSource);
        const QString code = QStringLiteral("<?php\nvendor_fn();\nnew Vendor\\Client;");
        Write("main.php", code.toUtf8());
        TTagManager project;
        TagProject(project);
        // (Vendor\Client's namespace is unknown without the store: a library not there.)
        QCOMPARE(Show(TTagWarnings({&project}).Check(code)),
                 QStringLiteral("2:1:Call to undefined function vendor_fn()"));
        TTagManager vendor;
        QStringList lines = {"vendor_fn\t/v/f.php\t3;\"\tf\tparameters:($a)",
                             "Client\t/v/c.php\t5;\"\tc\tnamespace:Vendor"};
        vendor.ParseTags(lines, QString(), QString());
        QCOMPARE(Show(TTagWarnings({&project, &vendor}).Check(code)),
                 QStringLiteral("2:1:vendor_fn() expects exactly 1 argument, 0 given"));
    }
};

// Generates main(), which creates a QApplication and runs every private slot of the test class,
// with data-driven slots run once per row.
QTEST_MAIN(TestTagWarnings)
#include "tst_tagwarnings.moc"
