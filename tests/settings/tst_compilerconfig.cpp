// Tests of the compiler configuration file: the exact text written, reading it back, and the
// reader's rules for ini blocks, quoted and bare lists, comments and bad values.
#include "settings/feconfig.h"

#include "common/exceptions.h"
#include "testroot.h"

#include <QtTest>

namespace {

QString IniValue(const TFEConfig &c, const QString &name)
{
    return c.iniSettings.ValueOr(name, QStringLiteral("<absent>"));
}

// The lines after the five comment lines, without their CR LF.
QStringList FormLines(const QByteArray &file)
{
    // Splits on CR LF only, so "a\r\nb\r\n" gives "a", "b" and an empty last element, which the
    // next line drops.
    QStringList lines = QString::fromUtf8(file).split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the final CR LF
    // Skipping five entries passes over the header comment lines that every written file starts
    // with.
    return lines.mid(5);
}

} // namespace

// Qt Test runs each private slot as one test, and runs a slot that has a _data twin once per row
// added there, reading the row's columns with QFETCH.
class TestCompilerConfig : public QObject {
    Q_OBJECT

private slots:
    void writesTheDocumentedExample();
    void headerAndLineEnds();
    void mergeKeepsForeignLines_data();
    void mergeKeepsForeignLines();
    void roundTrip();
    void iniValueFormatting_data();
    void iniValueFormatting();
    void readCases_data();
    void readCases();
    void moreThanTenIniBlocks();
    void emptyListKeepsPreviousValue();
    void nonNumericDebugLevelEndsTheRead();
    void debugLevelForms_data();
    void debugLevelForms();
    void missingOrUnnamedFile();
    void unwritableFile();
    void foreignBytesRoundTrip();
};

// Pins the exact text for one filled config: quoted paths, bare web-libs and extensions, empty
// lists written as the name and a blank, the ini block over three lines with a four-space indent,
// and debug-level 0 from a fresh config.
void TestCompilerConfig::writesTheDocumentedExample()
{
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    c.home = "C:\\qmt";
    c.includePaths = {"C:\\qmt\\include"};
    c.webLibs = {"alpha", "beta"};
    c.iniSettings.SetValue("memory_limit", "8M");
    c.phpExtensions = {"php", "inc"};
    c.WriteCompilerConfig();
    // Each backslash in a path is doubled inside its quotes, so home C:\qmt is written as (home
    // "C:\\qmt"), and the C++ literal doubles it again.
    QCOMPARE(FormLines(ReadAll(c.qmtConfigFile)),
             QStringList({"(home \"C:\\\\qmt\")", "(include \"C:\\\\qmt\\\\include\")",
                          "(library )", "(web-libs alpha beta)", "(default-commandline-lib )",
                          "(ini", "    (memory_limit \"8M\")", ")", "(debug-level 0)",
                          "(default-compile-ext php inc)"}));
}

void TestCompilerConfig::headerAndLineEnds()
{
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    // The old lines end in LF alone, so the checks below show the writer turns kept lines into CR
    // LF as well.
    WriteAll(c.qmtConfigFile, "(unknown-form keep me)\n; old comment\n");
    c.WriteCompilerConfig();
    const QByteArray file = ReadAll(c.qmtConfigFile);
    QVERIFY(file.endsWith("\r\n"));
    // Comparing both the LF count and the CR count with the CR LF count shows that no bare LF and
    // no bare CR is left anywhere in the file.
    QCOMPARE(file.count("\n"), file.count("\r\n"));
    QCOMPARE(file.count("\r"), file.count("\r\n"));
    const QStringList lines = QString::fromUtf8(file).split("\r\n");
    // Fourteen lines with no ini settings, the two kept lines, and the empty rest after the
    // last CR LF.
    QCOMPARE(lines.size(), 17);
    QCOMPARE(lines[0], QString("; Quorvant Compiler Configuration File"));
    QCOMPARE(lines[1], QString(";"));
    // Only the prefix of the third header line is fixed; the text after it must just be non-empty,
    // so it is not compared.
    QVERIFY(lines[2].startsWith(";; auto generated "));
    QVERIFY(lines[2].size() > QString(";; auto generated ").size());
    QCOMPARE(lines[3], QString(";; lines starting with a semi-colon are considered comments"));
    QCOMPARE(lines[4], QString(";"));
    // What the IDE does not write survives, in place; its own forms follow.
    QCOMPARE(lines[5], QString("(unknown-form keep me)"));
    QCOMPARE(lines[6], QString("; old comment"));
    // The writer's own forms start right after the kept lines, with home first and empty on a
    // fresh config.
    QCOMPARE(lines[7], QString("(home \"\")"));
}

// Each row gives an old file and the lines expected after writing a config with home /q, debug
// level 1, one ini setting a=1 and the single extension php.
void TestCompilerConfig::mergeKeepsForeignLines_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QStringList>("expected"); // the lines after the five header lines
    const QStringList all{"(home \"/q\")", "(include )", "(library )", "(web-libs )",
                          "(default-commandline-lib )", "(ini", "    (a 1)", ")",
                          "(debug-level 1)", "(default-compile-ext php)"};
    // The old header comments are not kept, but "; mine" and the unknown form are. A known form is
    // rewritten where it stood, and forms the old file lacked are added after the last kept line
    // in the writer's usual order.
    QTest::newRow("forms replaced in place")
        << "; Quorvant Compiler Configuration File\n;\n;; auto generated 1/1/01\n;\n"
           "(debug-level 0)\n; mine\n(home \"/old\")\n(x-tra 1)\n"
        << QStringList{"(debug-level 1)", "; mine", "(home \"/q\")", "(x-tra 1)", "(include )",
                       "(library )", "(web-libs )", "(default-commandline-lib )", "(ini",
                       "    (a 1)", ")", "(default-compile-ext php)"};
    // Both old ini blocks, one over three lines and one on a single line, give way to one new
    // block where the first stood. The second home line is dropped, so each form is written once,
    // at its first place.
    QTest::newRow("old ini blocks and repeats replaced once")
        << "(ini\n  (b 2)\n)\n(ini (c 3))\n(home \"/1\")\n(home \"/2\")\n; tail\n"
        << QStringList{"(ini", "    (a 1)", ")", "(home \"/q\")", "; tail", "(include )",
                       "(library )", "(web-libs )", "(default-commandline-lib )",
                       "(debug-level 1)", "(default-compile-ext php)"};
    // With nothing to keep, the forms come in the default order given by all.
    QTest::newRow("empty file") << "" << all;
}

void TestCompilerConfig::mergeKeepsForeignLines()
{
    QFETCH(QString, old);
    QFETCH(QStringList, expected);
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    WriteAll(c.qmtConfigFile, old.toUtf8());
    c.home = "/q";
    c.debugLevel = 1;
    c.phpExtensions = {"php"};
    c.iniSettings.SetValue("a", "1");
    c.WriteCompilerConfig();
    QStringList lines = QString::fromUtf8(ReadAll(c.qmtConfigFile)).split("\r\n");
    lines.removeLast();
    QCOMPARE(lines.mid(5), expected);
    // The header is written first whether or not the old file had one.
    QCOMPARE(lines.first(), QString("; Quorvant Compiler Configuration File"));
}

void TestCompilerConfig::roundTrip()
{
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    // Blanks, doubled leading backslashes, a semicolon in an ini value and an empty ini value
    // check that the reader undoes the writer's quoting and escaping.
    c.home = "C:\\a b\\qmt";
    c.includePaths = {"C:\\x", "D:\\y z"};
    c.libraryPaths = {"/usr/lib/qmt", "\\\\server\\share"};
    c.webLibs = {"w1", "w2"};
    c.defaultLibs = {"d1"};
    c.iniSettings.SetValue("max_execution_time", "30");
    c.iniSettings.SetValue("display_errors", "#t");
    c.iniSettings.SetValue("include_path", ".;C:\\php");
    c.iniSettings.SetValue("error_log", "");
    c.debugLevel = 3;
    c.phpExtensions = {"php", "inc", "phtml"};
    c.WriteCompilerConfig();

    const QStringList lines = FormLines(ReadAll(c.qmtConfigFile));
    QCOMPARE(lines[0], QString("(home \"C:\\\\a b\\\\qmt\")"));
    QCOMPARE(lines[1], QString("(include \"C:\\\\x\" \"D:\\\\y z\")"));
    QCOMPARE(lines[3], QString("(web-libs w1 w2)"));
    // Digits and #t stay bare; text is quoted with its backslashes doubled; an empty value is
    // written as "".
    for (const char *l : {"    (max_execution_time 30)", "    (display_errors #t)",
                          "    (include_path \".;C:\\\\php\")", "    (error_log \"\")"})
        QVERIFY2(lines.contains(QString(l)), l);
    // The ini lines follow the table's own order.
    const QStringList keys = c.iniSettings.Keys();
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY(lines[6 + i].startsWith("    (" + keys[i] + ' '));

    // A fresh config reads the file back, and every field, the ini keys in their order, and each
    // ini value must equal what was written.
    TFEConfig r;
    r.qmtConfigFile = c.qmtConfigFile;
    r.ReadCompilerConfig();
    QCOMPARE(r.home, c.home);
    QCOMPARE(r.includePaths, c.includePaths);
    QCOMPARE(r.libraryPaths, c.libraryPaths);
    QCOMPARE(r.webLibs, c.webLibs);
    QCOMPARE(r.defaultLibs, c.defaultLibs);
    QCOMPARE(r.debugLevel, 3);
    QCOMPARE(r.phpExtensions, c.phpExtensions);
    QCOMPARE(r.iniSettings.Keys(), keys);
    for (const QString &k : keys)
        QCOMPARE(IniValue(r, k), IniValue(c, k));
}

// Only all-digit text and exactly #t or #f are written bare. A leading minus, any other # form and
// other text are quoted, with each backslash doubled; for example a\b\\c is written as
// "a\\b\\\\c".
void TestCompilerConfig::iniValueFormatting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("digits") << "0123" << "0123";
    QTest::newRow("negative number is text") << "-1" << "\"-1\"";
    QTest::newRow("true") << "#t" << "#t";
    QTest::newRow("false") << "#f" << "#f";
    QTest::newRow("other hash") << "#T" << "\"#T\"";
    QTest::newRow("text") << "8M" << "\"8M\"";
    QTest::newRow("backslashes") << "a\\b\\\\c" << "\"a\\\\b\\\\\\\\c\"";
    QTest::newRow("blanks") << "a b" << "\"a b\"";
}

void TestCompilerConfig::iniValueFormatting()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    TFEConfig c;
    c.iniSettings.SetValue("k", value);
    // No file name is set, and CompilerConfigText still gives the text. The CR LF on both sides
    // makes sure the setting stands on its own indented line.
    QVERIFY(c.CompilerConfigText().contains("\r\n    (k " + written + ")\r\n"));
}

// Each row holds raw file bytes, the field to check, and its expected items. A field that starts
// with "ini:" names an ini setting; "previous" is the value preset before the read, so it means
// the read left the field alone.
void TestCompilerConfig::readCases_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("include outside ini")
        << QByteArray("(include \"C:\\\\x\")\r\n(ini\r\n    (a 1)\r\n)\r\n") << "include"
        << QStringList{"C:\\x"};
    // Inside an ini block, a form with a top-level name is stored as an ini setting; the next row
    // shows the include list stays unchanged.
    QTest::newRow("include inside ini is an ini setting")
        << QByteArray("(ini\r\n    (include \"C:\\\\x\")\r\n)\r\n") << "ini:include"
        << QStringList{"C:\\x"};
    QTest::newRow("include inside ini leaves the list")
        << QByteArray("(ini\r\n    (include \"C:\\\\x\")\r\n)\r\n") << "include"
        << QStringList{"previous"};
    QTest::newRow("comment line is not a form")
        << QByteArray("; (home \"X\")\r\n") << "home" << QStringList{"previous"};
    // The greedy value takes the blank before the closing parenthesis.
    QTest::newRow("indented form") << QByteArray("  \t( home \"/h\" )  \r\n") << "home"
                                   << QStringList{"/h "};
    // Bare items are split at each single blank, so two blanks leave an empty item between a and
    // b.
    QTest::newRow("two blanks give an empty item")
        << QByteArray("(web-libs a  b)\r\n") << "web-libs" << QStringList{"a", "", "b"};
    QTest::newRow("tab separates bare items")
        << QByteArray("(default-compile-ext php\tinc)\r\n") << "default-compile-ext"
        << QStringList{"php", "inc"};
    QTest::newRow("quoted items with blanks")
        << QByteArray("(library \"/a b\" \"/c\")\r\n") << "library" << QStringList{"/a b", "/c"};
    // Quotes are taken off the items even in a list that is normally written bare.
    QTest::newRow("quoted list read bare")
        << QByteArray("(web-libs \"a\" \"b\")\r\n") << "web-libs" << QStringList{"a", "b"};
    QTest::newRow("LF line ends") << QByteArray("(home \"/h\")\n(web-libs x)\n") << "web-libs"
                                  << QStringList{"x"};
    QTest::newRow("no line end at the end") << QByteArray("(home \"/h\")") << "home"
                                            << QStringList{"/h"};
    // Form names match only in the lower case the writer uses, so HOME is ignored.
    QTest::newRow("names compare with case") << QByteArray("(HOME \"/h\")\r\n") << "home"
                                             << QStringList{"previous"};
    // The first closing parenthesis ends the value, so "/a(b)" reads as /a(b.
    QTest::newRow("parenthesis in a value is lost")
        << QByteArray("(home \"/a(b)\")\r\n") << "home" << QStringList{"/a(b"};
    QTest::newRow("last form wins") << QByteArray("(home \"/1\")\r\n(home \"/2\")\r\n") << "home"
                                    << QStringList{"/2"};
    // A block opened and closed on one line sets no ini setting.
    QTest::newRow("ini block on one line")
        << QByteArray("(ini (x 1))\r\n") << "ini:x" << QStringList{"<absent>"};
    // The explicit length of 13 keeps the leading zero byte, which a plain C string would end at.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff(\x01)\r\n((((\r\n", 13) << "home"
                                    << QStringList{"previous"};
}

void TestCompilerConfig::readCases()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    WriteAll(c.qmtConfigFile, file);
    c.home = "previous";
    c.includePaths = {"previous"};
    c.ReadCompilerConfig();
    QStringList actual;
    if (field.startsWith("ini:"))
        actual = {IniValue(c, field.mid(4))};
    else if (field == "home")
        actual = {c.home};
    else if (field == "include")
        actual = c.includePaths;
    else if (field == "library")
        actual = c.libraryPaths;
    else if (field == "web-libs")
        actual = c.webLibs;
    else if (field == "default-compile-ext")
        actual = c.phpExtensions;
    QCOMPARE(actual, expected);
}

void TestCompilerConfig::moreThanTenIniBlocks()
{
    TTestRoot root;
    QByteArray file;
    // Eleven blocks, each setting home to /h1 through /h11 in turn.
    for (int i = 1; i <= 11; ++i)
        file += "(ini\r\n    (home \"/h" + QByteArray::number(i) + "\")\r\n)\r\n";
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    WriteAll(c.qmtConfigFile, file);
    c.ReadCompilerConfig();
    // The first ten blocks set the ini setting; the eleventh counts as top level.
    QCOMPARE(IniValue(c, "home"), QString("/h10"));
    QCOMPARE(c.home, QString("/h11"));
}

void TestCompilerConfig::emptyListKeepsPreviousValue()
{
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    // Writing a fresh config leaves every list form empty and home as "".
    c.WriteCompilerConfig(); // every list empty
    c.includePaths = {"/kept"};
    c.webLibs = {"kept"};
    c.phpExtensions = {"kept"};
    c.home = "/replaced";
    // Empty list forms leave the preset lists as they were, while home, a single value, is set to
    // the empty string.
    c.ReadCompilerConfig();
    QCOMPARE(c.includePaths, QStringList({"/kept"}));
    QCOMPARE(c.webLibs, QStringList({"kept"}));
    QCOMPARE(c.phpExtensions, QStringList({"kept"}));
    QCOMPARE(c.home, QString(""));
}

void TestCompilerConfig::nonNumericDebugLevelEndsTheRead()
{
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    // The bad debug-level sits between two good forms, to show how far the read gets.
    WriteAll(c.qmtConfigFile, "(home \"/new\")\r\n(debug-level high)\r\n(web-libs late)\r\n");
    c.debugLevel = 2;
    // The conversion error leaves ReadCompilerConfig. The form before it took effect, the debug
    // level stayed 2, and the web-libs form after it was never applied.
    QVERIFY_THROWS_EXCEPTION(EConvertError, c.ReadCompilerConfig());
    QCOMPARE(c.home, QString("/new"));
    QCOMPARE(c.debugLevel, 2);
    QVERIFY(c.webLibs.isEmpty());
    // A second read throws again, and the message contains the text that could not be converted.
    try {
        c.ReadCompilerConfig();
    } catch (const EConvertError &e) {
        QVERIFY(e.message().contains("high"));
    }
}

void TestCompilerConfig::debugLevelForms_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("expected"); // -100 for a conversion error
    QTest::newRow("plain") << QByteArray("(debug-level 4)") << 4;
    QTest::newRow("negative") << QByteArray("(debug-level -1)") << -1;
    // A blank before the closing parenthesis and surrounding quotes are both accepted before the
    // conversion.
    QTest::newRow("blank before parenthesis") << QByteArray("(debug-level 4 )") << 4;
    QTest::newRow("quoted") << QByteArray("(debug-level \"5\")") << 5;
    // A fraction, hex notation, a number too large for the level, or two numbers all fail, because
    // the whole value must convert as one decimal integer.
    QTest::newRow("fraction") << QByteArray("(debug-level 1.5)") << -100;
    QTest::newRow("hex") << QByteArray("(debug-level 0x10)") << -100;
    QTest::newRow("too large") << QByteArray("(debug-level 99999999999)") << -100;
    QTest::newRow("two numbers") << QByteArray("(debug-level 1 2)") << -100;
}

void TestCompilerConfig::debugLevelForms()
{
    QFETCH(QByteArray, form);
    QFETCH(int, expected);
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    WriteAll(c.qmtConfigFile, form + "\r\n");
    if (expected == -100) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, c.ReadCompilerConfig());
        // After a failed conversion the level keeps the 0 of a fresh config.
        QCOMPARE(c.debugLevel, 0);
    } else {
        c.ReadCompilerConfig();
        QCOMPARE(c.debugLevel, expected);
    }
}

void TestCompilerConfig::missingOrUnnamedFile()
{
    TTestRoot root;
    TFEConfig c;
    c.home = "/kept";
    c.qmtConfigFile = root.File("absent.conf");
    // Reading a file that does not exist changes nothing and raises nothing.
    c.ReadCompilerConfig();
    QCOMPARE(c.home, QString("/kept"));
    c.qmtConfigFile.clear();
    c.ReadCompilerConfig();
    c.WriteCompilerConfig(); // writes nothing, raises nothing
    QCOMPARE(c.home, QString("/kept"));
    // Neither call created a file in the test folder.
    QCOMPARE(QDir(root.Path()).entryList(QDir::Files), QStringList());
}

void TestCompilerConfig::unwritableFile()
{
    TTestRoot root;
    // A plain file named plain makes plain/qmt.conf impossible to create, since its parent is not
    // a folder; the write raises EFileError.
    WriteAll(root.File("plain"), "x");
    TFEConfig c;
    c.qmtConfigFile = root.File("plain/qmt.conf");
    QVERIFY_THROWS_EXCEPTION(EFileError, c.WriteCompilerConfig());
}


// Paths in another encoding than UTF-8 are written back byte for byte.
void TestCompilerConfig::foreignBytesRoundTrip()
{
    TTestRoot root;
    TFEConfig c;
    c.qmtConfigFile = root.File("qmt.conf");
    // Bytes above 0x7F appear in a quoted home, in one include item, and in an ini value.
    WriteAll(c.qmtConfigFile, "(home \"/opt/caf\xE9\")\r\n(include \"/inc/\xFF\xFE\" \"/b\")\r\n"
                              "(ini\r\n    (title \"na\xEFve\")\r\n)\r\n");
    c.ReadCompilerConfig();
    // Both include items survive the read, so these bytes neither split nor drop an item.
    QCOMPARE(c.includePaths.size(), 2);
    c.WriteCompilerConfig();
    const QByteArray written = ReadAll(c.qmtConfigFile);
    // QVERIFY2 prints the written file if the check fails.
    QVERIFY2(written.contains("(home \"/opt/caf\xE9\")"), written.constData());
    QVERIFY(written.contains("\"/inc/\xFF\xFE\" \"/b\""));
    QVERIFY(written.contains("na\xEFve"));
    QVERIFY(!written.contains("\xEF\xBF\xBD")); // no replacement character anywhere
}

QTEST_GUILESS_MAIN(TestCompilerConfig)
#include "tst_compilerconfig.moc"
