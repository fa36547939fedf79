// The debugger line protocol as pure functions: a recorded answer stream of the real qmt fed
// in chunks of every size, each answer form with its edge cases, and the command line in both
// path styles.
#include "debugger/debugprotocol.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace DebugProtocol;

namespace {

// A missing or unreadable file gives an empty array, which chunkedReads rejects through its size
// check.
QByteArray Transcript()
{
    QFile f(QStringLiteral(QV_TEST_DATA_DIR "/transcript.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Every slot calls the DebugProtocol functions directly on literal lines or on the recorded
// transcript; no process is started.
class TstDebugProtocol : public QObject {
    Q_OBJECT
private slots:
    void chunkedReads_data();
    void chunkedReads();
    void lastPartialLine();
    void findLocation_data();
    void findLocation();
    void readVariables_data();
    void readVariables();
    void lineNumbers_data();
    void lineNumbers();
    void messagesAndPrompt();
    void transcriptAnswers();
    void commandLine_data();
    void commandLine();
    void callStackFrame_data();
    void callStackFrame();
    void valueParts_data();
    void valueParts();
};

void TstDebugProtocol::chunkedReads_data()
{
    QTest::addColumn<int>("chunk");
    for (int size : {1, 2, 3, 7, 13, 64, 100000})
        QTest::addRow("%d bytes", size) << size;
}

void TstDebugProtocol::chunkedReads()
{
    // However the reads cut the stream, the lines come out whole and in order.
    QFETCH(int, chunk);
    const QByteArray all = Transcript();
    QVERIFY(all.size() > 200);
    QByteArray carry;
    const QStringList whole = SplitRead(all, false, carry);
    QStringList lines;
    for (qsizetype at = 0; at < all.size(); at += chunk) {
        // more is false only for the last chunk, so SplitRead emits the unterminated tail there
        // instead of keeping it in carry.
        const bool more = at + chunk < all.size();
        // carry holds the part of a line cut by a read boundary until a later call completes it.
        lines += SplitRead(all.mid(at, chunk), more, carry);
    }
    QCOMPARE(lines, whole);
    QVERIFY(carry.isEmpty());
    QVERIFY(whole.contains(QStringLiteral("Location: /site/inc.php:5")));
}

void TstDebugProtocol::lastPartialLine()
{
    QByteArray carry;
    // Carriage returns vanish; an unterminated end is a line when nothing more waits.
    QCOMPARE(SplitRead("a\r\nb\rc\nrest", false, carry),
             QStringList({"a", "bc", "rest"}));
    // With more true the unterminated "hal" stays in carry instead of becoming a line.
    QCOMPARE(SplitRead("a\nhal", true, carry), QStringList({"a"}));
    QCOMPARE(carry, QByteArray("hal"));
    // The next read is appended to the carried "hal", giving "half line" and leaving carry empty.
    QCOMPARE(SplitRead("f line\n", false, carry), QStringList({"half line"}));
    QCOMPARE(SplitRead("", false, carry), QStringList());
    QCOMPARE(SplitRead("a\nb", false, carry), QStringList({"a", "b"}));
}

void TstDebugProtocol::findLocation_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("rest");
    // FindLocation takes the last "Location:" line and removes it from the list; earlier ones stay
    // in rest.
    QTest::newRow("later of two wins")
        << QStringList{"Location: /a.php:3", "x", "Location: /b.php:9"} << true << "/b.php" << 9
        << QStringList{"Location: /a.php:3", "x"};
    QTest::newRow("no program") << QStringList{"Location: #f:0"} << true << "#f" << 0
                                << QStringList{};
    QTest::newRow("minus signs") << QStringList{"Location: C:/site/a.php:-1"} << true
                                 << "C:/site/a.php" << 1 << QStringList{};
    QTest::newRow("trailing empty lines") << QStringList{"Location: /a.php:4", "", ""} << true
                                          << "/a.php" << 4 << QStringList{"", ""};
    // The number is taken after the last colon, so a colon inside the path stays in the file name.
    QTest::newRow("colon in the path") << QStringList{"Location: /x:y/a.php:12"} << true
                                       << "/x:y/a.php" << 12 << QStringList{};
    // Each line breaks one rule: nothing after the prefix, a number that is not digits, a
    // lower-case prefix, text before the prefix; none is removed from the list.
    QTest::newRow("garbage") << QStringList{"Location:", "Location: a.php:x", "location: a:1",
                                            "\x01\x02 Location: /a.php:1"}
                             << false << "" << 0
                             << QStringList{"Location:", "Location: a.php:x", "location: a:1",
                                            "\x01\x02 Location: /a.php:1"};
    QTest::newRow("none") << QStringList{} << false << "" << 0 << QStringList{};
}

void TstDebugProtocol::findLocation()
{
    QFETCH(QStringList, lines);
    const TLocation loc = FindLocation(lines);
    QTEST(loc.found, "found");
    QTEST(loc.file, "file");
    QTEST(loc.line, "line");
    QTEST(lines, "rest");
}

void TstDebugProtocol::readVariables_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("flat"); // name, value, name, value...
    QTest::newRow("example") << QStringList{"VAR:$count", "5", "VAR:$name", "Bob"}
                             << QStringList{"$count", "5", "$name", "Bob"};
    // The lines of one value are joined without a separator: "[1," and " 2]" give "[1, 2]".
    QTest::newRow("value over lines") << QStringList{"VAR:$a", "[1,", " 2]"}
                                      << QStringList{"$a", "[1, 2]"};
    // Text before the first "VAR:" line is kept in front of the first value, giving "junk1".
    QTest::newRow("text before the first") << QStringList{"junk", "VAR:$a", "1"}
                                           << QStringList{"$a", "junk1"};
    // A repeated name keeps its first position but takes the later value.
    QTest::newRow("later replaces") << QStringList{"VAR:$a", "1", "VAR:$b", "2", "VAR:$a", "3"}
                                    << QStringList{"$a", "3", "$b", "2"};
    QTest::newRow("empty value") << QStringList{"VAR:$a", "VAR:$b", "x"}
                                 << QStringList{"$a", "", "$b", "x"};
    // "VAR" without the colon is ordinary text and, like "junk", joins the first value.
    QTest::newRow("VAR: too short") << QStringList{"VAR", "VAR:$a", "1"}
                                    << QStringList{"$a", "VAR1"};
    QTest::newRow("nothing") << QStringList{"garbage", "more"} << QStringList{};
    // A "VAR:" line without a name is dropped together with the value lines after it.
    QTest::newRow("VAR: without a name") << QStringList{"VAR:$a", "1", "VAR:", "2"}
                                         << QStringList{"$a", "1"};
}

void TstDebugProtocol::readVariables()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, flat);
    QStringList got;
    for (const auto &[name, value] : ReadVariables(lines))
        got << name << value;
    QCOMPARE(got, flat);
}

void TstDebugProtocol::lineNumbers_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("example") << QStringList{"(3 4 7 12)"} << QList<int>{3, 4, 7, 12};
    QTest::newRow("no parentheses") << QStringList{"3 4 7"} << QList<int>{};
    QTest::newRow("not closed") << QStringList{"(3 4"} << QList<int>{};
    QTest::newRow("empty") << QStringList{"()"} << QList<int>{};
    // A word that is not a number gives 0, while the empty piece between the two blanks gives
    // nothing.
    QTest::newRow("not a number") << QStringList{"(3 x  5)"} << QList<int>{3, 0, 5};
    // The group may sit inside a line, and only the first one found is read.
    QTest::newRow("first pair only") << QStringList{"note (1 2)", "(9)"} << QList<int>{1, 2};
}

void TstDebugProtocol::lineNumbers()
{
    QFETCH(QStringList, lines);
    QTEST(LineNumbers(lines), "numbers");
}

void TstDebugProtocol::messagesAndPrompt()
{
    // A line is a message if it starts with "error" or "warning" in any case; "Err" and "Warn" are
    // too short, and leading blanks disqualify "  Error".
    QCOMPARE(MessageLines({"Error: x", "error lower", "Warning: y", "WARNINGS", "Err", "Warn",
                           "  Error", "Note"}),
             QStringList({"Error: x", "error lower", "Warning: y", "WARNINGS"}));
    // A bare prompt is an answer whose lines are all blank except "(pdb)", blanks around it
    // allowed; an empty answer is not one.
    QVERIFY(IsBarePrompt({"(pdb)"}));
    QVERIFY(IsBarePrompt({"", "  (pdb) "}));
    QVERIFY(!IsBarePrompt({"r=5", "(pdb)"}));
    QVERIFY(!IsBarePrompt({}));
}

void TstDebugProtocol::transcriptAnswers()
{
    // The recorded answers, read the way the driver reads each kind.
    QByteArray carry;
    QStringList lines = SplitRead(Transcript(), false, carry);
    QCOMPARE(MessageLines(lines).size(), 1);
    const qsizetype info = lines.indexOf(QStringLiteral("(5 6 11 12)"));
    QVERIFY(info > 0);
    QCOMPARE(LineNumbers(lines.mid(info, 1)), QList<int>({5, 6, 11, 12}));
    const qsizetype vars = lines.indexOf(QStringLiteral("VAR:$argv"));
    QVERIFY(vars > 0);
    // Ten lines from "VAR:$argv" on hold five variables; the fourth, "$list", is a nested array.
    const TVariableTable table = ReadVariables(lines.mid(vars, 10));
    QCOMPARE(table.size(), 5);
    QCOMPARE(table.at(3).first, QStringLiteral("$list"));
    QCOMPARE(table.at(3).second, QStringLiteral("[0 => 'one', 1 => 'two', 2 => ['deep' => true]]"));
    // FindLocation removes what it returns, so this call finds the last location, "#f", and the
    // next call finds the one before it.
    const TLocation last = FindLocation(lines);
    QCOMPARE(last.file, QStringLiteral("#f"));
    QCOMPARE(FindLocation(lines).file, QStringLiteral("/site/main.php"));
}

void TstDebugProtocol::commandLine_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("expected");
    // Items and "-c" are separated by two blanks, the main file is passed by name only, and the
    // program arguments follow "--".
    QTest::newRow("windows example")
        << int(TPathStyle::Windows) << "C:\\tools\\qmt.exe" << "" << "-I \"C:\\lib\" -5"
        << "C:\\tools\\qmt.conf" << "C:\\site\\main.php" << "a b"
        << "C:\\tools\\qmt.exe -I \"C:\\lib\" -5  -c \"C:\\tools\\qmt.conf\" -d 0 -g main.php -- a b";
    // The web part brings its own leading blank; with no items, config or arguments neither "-c"
    // nor "--" appears, and the file name with a blank is not quoted.
    QTest::newRow("posix, web, no project")
        << int(TPathStyle::Posix) << "/opt/qmt" << " --GET \"id=5\"" << "" << "" << "/s/a b.php"
        << "" << "/opt/qmt --GET \"id=5\" -d 0 -g a b.php";
    QTest::newRow("posix with items")
        << int(TPathStyle::Posix) << "/opt/qmt" << "" << "-I \"/lib\"" << "/etc/qmt.conf"
        << "/s/main.php" << "x" << "/opt/qmt -I \"/lib\"  -c \"/etc/qmt.conf\" -d 0 -g main.php -- x";
    QTest::newRow("posix, main file under the root")
        << int(TPathStyle::Posix) << "/opt/qmt" << "" << "" << "" << "/main.php" << ""
        << "/opt/qmt -d 0 -g main.php";
    // A drive letter without a separator is stripped like a directory.
    QTest::newRow("windows, drive without a delimiter")
        << int(TPathStyle::Windows) << "C:\\qmt.exe" << "" << "" << "" << "D:main.php" << ""
        << "C:\\qmt.exe -d 0 -g main.php";
}

void TstDebugProtocol::commandLine()
{
    QFETCH(int, style);
    QFETCH(QString, exe);
    QFETCH(QString, web);
    QFETCH(QString, items);
    QFETCH(QString, config);
    QFETCH(QString, file);
    QFETCH(QString, args);
    const QString line = CommandLine(exe, web, items, config, file, args, TPathStyle(style));
    QTEST(line, "expected");
    // Split the way the process is started: the debug options stay together.
    const QStringList split = QProcess::splitCommand(line);
    const qsizetype d = split.indexOf(QStringLiteral("-d"));
    QVERIFY(d > 0);
    QCOMPARE(split.mid(d, 3), QStringList({"-d", "0", "-g"}));
    // ProjectItems joins the items with blanks and appends "-5" when its flag is true; no items
    // and false give an empty string.
    QCOMPARE(ProjectItems({"-I", "\"/lib\""}, true), QStringLiteral("-I \"/lib\" -5"));
    QCOMPARE(ProjectItems({}, false), QString());
}

void TstDebugProtocol::callStackFrame_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    // The location is "file:line" before the first blank, split at its last colon; what follows is
    // the function and its arguments.
    QTest::newRow("plain") << "/s/inc.php:5 add(a=2, b=3)" << true << "/s/inc.php" << 5;
    QTest::newRow("colon in an argument")
        << "/s/t3.php:4 at(when=\"12:30\")" << true << "/s/t3.php" << 4;
    QTest::newRow("colon in the directory") << "/a:b/c.php:7 {main}" << true << "/a:b/c.php" << 7;
    QTest::newRow("windows drive") << "C:\\s\\a.php:12 f()" << true << "C:\\s\\a.php" << 12;
    QTest::newRow("no function") << "/s/a.php:3" << true << "/s/a.php" << 3;
    QTest::newRow("top level") << "(top level)" << false << "" << 0;
    // The only colon comes after the first blank, so this row has no line and the outputs keep
    // their initial values.
    QTest::newRow("no line") << "/s/a.php f(x:1)" << false << "" << 0;
}

void TstDebugProtocol::callStackFrame()
{
    QFETCH(QString, row);
    QString file;
    int line = 0;
    QTEST(CallStackFrame(row, &file, &line), "found");
    QTEST(file, "file");
    QTEST(line, "line");
}

void TstDebugProtocol::valueParts_data()
{
    // The parts of a shown value as "key=value" rows, nested parts indented by a blank.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("parts");
    // Scalars, quoted strings with brackets and commas inside, and empty arrays have no parts.
    QTest::newRow("scalar") << "5" << QStringList{};
    QTest::newRow("string with brackets") << "'[a => b], c'" << QStringList{};
    QTest::newRow("empty array") << "[]" << QStringList{};
    // Commas and brackets inside quotes, and an escaped quote, do not end a part.
    QTest::newRow("list") << "[0 => 'one', 1 => 'tw\\'o, ]']"
                          << QStringList{"0='one'", "1='tw\\'o, ]'"};
    // Each part's value is split again; "[...]" has no parts, so the walk stops there.
    QTest::newRow("nested") << "[0 => 'one', 'k' => ['deep' => true, 'x' => [0 => [...]]]]"
                            << QStringList{"0='one'", "'k'=['deep' => true, 'x' => [0 => [...]]]",
                                           " 'deep'=true", " 'x'=[0 => [...]]", "  0=[...]"};
    QTest::newRow("object and a cut list") << "ArrayObject {storage => [0 => 1], name => null}"
                                           << QStringList{"storage=[0 => 1]", " 0=1", "name=null"};
    // A trailing "..." becomes a part with key "..." and an empty value.
    QTest::newRow("more than shown") << "[0 => 1, ...]" << QStringList{"0=1", "...="};
    QTest::newRow("malformed") << "[0 => 'open" << QStringList{};
}

void TstDebugProtocol::valueParts()
{
    QFETCH(QString, value);
    QStringList rows;
    // std::function lets the lambda call itself for nested parts, indenting each level by one more
    // blank.
    std::function<void(const QList<TValuePart> &, int)> walk = [&](const QList<TValuePart> &parts,
                                                                   int depth) {
        for (const TValuePart &p : parts) {
            rows << QString(depth, QLatin1Char(' ')) + p.key + QLatin1Char('=') + p.value;
            walk(ValueParts(p.value), depth + 1);
        }
    };
    walk(ValueParts(value), 0);
    QTEST(rows, "parts");
}

QTEST_GUILESS_MAIN(TstDebugProtocol)
#include "tst_debugprotocol.moc"
