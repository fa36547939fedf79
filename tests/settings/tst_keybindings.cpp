// Tests of the editor command table, the default key bindings and the binary qmtKS.ini file,
// including damaged files.
#include "settings/editorcommands.h"
#include "settings/keybindingsfile.h"

#include "common/exceptions.h"
#include "testroot.h"

#include <QSet>
#include <QtTest>

using KeyBindingsFile::TReadResult;
// Registers the read-result enum with Qt's meta-type system so damagedFiles_data can put it in a
// test column and damagedFiles can fetch it.
Q_DECLARE_METATYPE(TReadResult)

namespace {

// Gives the four little-endian bytes of a signed 32-bit value, which is the form of the count that
// opens the file; Le32(3) is 03 00 00 00 and Le32(-1) is FF FF FF FF.
QByteArray Le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// True only for a one-stroke binding (key2 zero) whose first key, shift state and command all
// match. shift2 is not compared, and a two-stroke binding never counts.
bool HasBinding(const TKeyBindings &list, quint16 key, quint8 shift, TEditorCommand command)
{
    for (const TKeyBinding &b : list) {
        if (b.key1 == key && b.shift1 == shift && b.key2 == 0 && b.command == command)
            return true;
    }
    return false;
}

} // namespace

class TestKeyBindings : public QObject {
    Q_OBJECT

private slots:
    void classicNumbers_data();
    void classicNumbers();
    void tableIsConsistent();
    void displayNames_data();
    void displayNames();
    void defaultBindings();
    void encodingLayout();
    void fileRoundTrip();
    void damagedFiles_data();
    void damagedFiles();
    void missingFile();
    void unwritableFile();
};

// classicNumbers checks each row in both directions, so changing any of these numbers or names
// fails here.
void TestKeyBindings::classicNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    const QList<QPair<const char *, int>> rows = {
        {"ecLeft", 1},           {"ecGotoXY", 17},        {"ecSelEditorBottom", 116},
        {"ecSelectAll", 199},    {"ecScrollRight", 214},  {"ecToggleMode", 223},
        {"ecLineSelect", 233},   {"ecMatchBracket", 250}, {"ecGotoMarker9", 310},
        {"ecSetMarker0", 351},   {"ecDeleteBOL", 505},    {"ecChar", 511},
        {"ecPaste", 605},        {"ecShiftTab", 613},     {"ecAutoCompletion", 650},
    };
    for (const auto &r : rows)
        QTest::newRow(r.first) << QString(r.first) << r.second;
}

void TestKeyBindings::classicNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(EditorCommandNumber(name), number);
    QCOMPARE(EditorCommandName(number), name);
}

// Walks the table in its stored order. Numbers must rise strictly, and names and numbers must be
// unique. Each name must be "ec" plus at least one more character, and every entry must lie below
// ecUserFirst.
void TestKeyBindings::tableIsConsistent()
{
    QSet<int> numbers;
    QSet<QString> names;
    int previous = -1;
    for (const TEditorCommandInfo &c : EditorCommands()) {
        const QString name = QString::fromLatin1(c.name);
        QVERIFY2(!numbers.contains(c.number), c.name);
        QVERIFY2(!names.contains(name), c.name);
        QVERIFY2(name.startsWith("ec") && name.size() > 2, c.name);
        QVERIFY2(c.number > previous, c.name);
        QVERIFY(c.number < ecUserFirst);
        numbers.insert(c.number);
        names.insert(name);
        previous = c.number;
    }
    // Every movement has its selection variant at +100.
    for (int n = ecLeft; n <= ecGotoXY; ++n) {
        // mid(2) drops the "ec", so ecGotoXY must be matched by a name ecSelGotoXY.
        const QString move = EditorCommandName(n);
        QCOMPARE(EditorCommandName(n + ecSelection), "ecSel" + move.mid(2));
    }
    // Numbers from ecUserFirst on have no table name. Name lookup is case-sensitive, so the
    // lower-case spelling gives -1.
    QCOMPARE(EditorCommandName(ecUserFirst), QString());
    QCOMPARE(EditorCommandNumber("ecselectall"), -1);
}

// The expected texts split the name after "ec" at capitals and digits but keep a run of capitals
// whole (BOL, XY). User numbers share one text, and 999 is expected to give an empty string.
void TestKeyBindings::displayNames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("display");
    QTest::newRow("line break") << int(ecLineBreak) << "Line Break";
    QTest::newRow("digit") << int(ecGotoMarker0 + 3) << "Goto Marker 3";
    QTest::newRow("capitals run") << int(ecDeleteBOL) << "Delete BOL";
    QTest::newRow("goto xy") << int(ecSelGotoXY) << "Sel Goto XY";
    QTest::newRow("none") << int(ecNone) << "None";
    QTest::newRow("user") << int(ecUserFirst + 5) << "User Command";
    QTest::newRow("unknown") << 999 << "";
}

void TestKeyBindings::displayNames()
{
    QFETCH(int, command);
    QFETCH(QString, display);
    QCOMPARE(EditorCommandDisplayName(command), display);
}

// Every default binding must name a known command other than ecNone, and no two may use the same
// keys. On a clash the message names the later binding's command.
void TestKeyBindings::defaultBindings()
{
    const TKeyBindings d = DefaultKeyBindings();
    for (int i = 0; i < d.size(); ++i) {
        QVERIFY(!EditorCommandName(d[i].command).isEmpty());
        QVERIFY(d[i].command != ecNone);
        for (int j = i + 1; j < d.size(); ++j)
            QVERIFY2(!d[i].SameKeys(d[j]), qPrintable(EditorCommandName(d[j].command)));
    }
    // Shift turns every movement binding into its selection variant.
    for (const TKeyBinding &b : d) {
        // Only unshifted bindings to commands up to ecEditorBottom are held to the Shift rule; a
        // binding that already has Shift is the selection side itself.
        if (b.shift1 & ssShift || b.command > ecEditorBottom)
            continue;
        QVERIFY2(HasBinding(d, b.key1, b.shift1 | ssShift, TEditorCommand(b.command + ecSelection)),
                 qPrintable(EditorCommandName(b.command)));
    }
    QVERIFY(HasBinding(d, 'C', ssCtrl, ecCopy));
    QVERIFY(HasBinding(d, VK::Insert, ssCtrl, ecCopy));
    QVERIFY(HasBinding(d, 'Z', ssCtrl | ssShift, ecRedo));
    QVERIFY(HasBinding(d, VK::Delete, ssShift, ecCut));
    QVERIFY(HasBinding(d, VK::Back, ssCtrl, ecDeleteLastWord));
    QVERIFY(HasBinding(d, 'B', ssCtrl | ssShift, ecMatchBracket));
    // Ctrl plus a digit goes to that marker and Ctrl+Shift plus the digit sets it, so Ctrl+Shift+7
    // must bind ecSetMarker0 + 7.
    for (int n = 0; n < 10; ++n) {
        QVERIFY(HasBinding(d, '0' + n, ssCtrl, TEditorCommand(ecGotoMarker0 + n)));
        QVERIFY(HasBinding(d, '0' + n, ssCtrl | ssShift, TEditorCommand(ecSetMarker0 + n)));
    }
}

// The expected layout is a four-byte little-endian count, then eight bytes per binding in field
// order: key1 as two little-endian bytes, shift1 as one, key2 as two, shift2 as one and command as
// two, so 0x1234 is written 34 12.
void TestKeyBindings::encodingLayout()
{
    const TKeyBindings one = {{0x1234, 0x05, 0xABCD, 0x42, 0x0201}};
    QCOMPARE(KeyBindingsFile::Encode(one), QByteArray::fromHex("01000000" "3412" "05" "cdab" "42"
                                                               "0102"));
    // An empty list encodes as nothing but the zero count.
    QCOMPARE(KeyBindingsFile::Encode({}), QByteArray(4, '\0'));
}

// The two extra entries are a two-stroke binding to a user command beyond the table and one with
// every field at its largest value, so Read must neither drop unknown commands nor clip any field.
void TestKeyBindings::fileRoundTrip()
{
    TTestRoot root;
    TKeyBindings list = DefaultKeyBindings();
    list.append({'K', ssCtrl, 'B', ssCtrl | ssShift, ecUserFirst + 7});
    list.append({0xFFFF, 0xFF, 0xFFFF, 0xFF, 0xFFFF});
    const QString path = root.File("qmtKS.ini");
    KeyBindingsFile::Write(path, list);
    // Four count bytes plus eight per binding; a list of 10 would be 84 bytes.
    QCOMPARE(QFileInfo(path).size(), 4 + 8 * list.size());
    TKeyBindings read;
    QCOMPARE(KeyBindingsFile::Read(path, read), TReadResult::Loaded);
    QCOMPARE(read, list);
}

// Each row starts from a one-entry sentinel list. Damaged must leave that list as it was and
// Loaded must replace it, so count is the size afterwards.
void TestKeyBindings::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<TReadResult>("result");
    QTest::addColumn<int>("count"); // bindings afterwards; the sentinel list has 1

    // One eight-byte record that the reader must turn into the Shift+Up binding to ecUp, as
    // damagedFiles checks.
    const QByteArray rec = QByteArray::fromHex("2600" "01" "0000" "00" "0300");
    QTest::newRow("empty file") << QByteArray() << TReadResult::Damaged << 1;
    QTest::newRow("three bytes") << QByteArray(3, '\0') << TReadResult::Damaged << 1;
    QTest::newRow("zero count") << Le32(0) << TReadResult::Loaded << 0;
    // Bytes after the declared records are ignored, even when the count is zero.
    QTest::newRow("zero count, trailing bytes") << Le32(0) + rec << TReadResult::Loaded << 0;
    QTest::newRow("negative count") << Le32(-1) + rec << TReadResult::Damaged << 1;
    QTest::newRow("most negative count") << Le32(INT_MIN) << TReadResult::Damaged << 1;
    // Three records are declared but only two follow.
    QTest::newRow("count past the data") << Le32(3) + rec + rec << TReadResult::Damaged << 1;
    // Five bytes are less than one eight-byte record.
    QTest::newRow("half a record") << Le32(1) + rec.left(5) << TReadResult::Damaged << 1;
    QTest::newRow("huge count") << Le32(INT_MAX) + rec << TReadResult::Damaged << 1;
    // One over MaxRecords is refused even though the data holds every record, so the limit
    // decides, not the file size.
    QTest::newRow("above the record limit")
        << Le32(KeyBindingsFile::MaxRecords + 1) + rec.repeated(KeyBindingsFile::MaxRecords + 1)
        << TReadResult::Damaged << 1;
    // Exactly MaxRecords loads, and the three spare records after them are ignored.
    QTest::newRow("at the record limit")
        << Le32(KeyBindingsFile::MaxRecords) + rec.repeated(KeyBindingsFile::MaxRecords + 3)
        << TReadResult::Loaded << KeyBindingsFile::MaxRecords;
    QTest::newRow("extra bytes after the records")
        << Le32(2) + rec + rec + "junk" << TReadResult::Loaded << 2;
    QTest::newRow("text file") << QByteArray("[keys]\nCtrl+C=Copy\n") << TReadResult::Damaged << 1;
}

void TestKeyBindings::damagedFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(TReadResult, result);
    QFETCH(int, count);
    TTestRoot root;
    const QString path = root.File("qmtKS.ini");
    WriteAll(path, data);
    // Differs from the binding rec encodes, so finding it afterwards shows Read left the list
    // alone.
    const TKeyBinding sentinel{'Q', ssAlt, 0, 0, ecSelectAll};
    TKeyBindings bindings = {sentinel};
    QCOMPARE(KeyBindingsFile::Read(path, bindings), result);
    QCOMPARE(bindings.size(), count);
    // A damaged file leaves the sentinel, and a loaded file with records starts with the binding
    // rec encodes.
    if (result == TReadResult::Damaged)
        QCOMPARE(bindings.first(), sentinel);
    else if (count > 0)
        QCOMPARE(bindings.first(), (TKeyBinding{VK::Up, ssShift, 0, 0, ecUp}));
}

// A path that does not exist and an empty path both report Missing and leave the defaults in the
// list untouched.
void TestKeyBindings::missingFile()
{
    TTestRoot root;
    TKeyBindings bindings = DefaultKeyBindings();
    QCOMPARE(KeyBindingsFile::Read(root.File("none"), bindings), TReadResult::Missing);
    QCOMPARE(KeyBindingsFile::Read(QString(), bindings), TReadResult::Missing);
    QCOMPARE(bindings, DefaultKeyBindings());
}

// A plain file sits where the parent directory should be, so the target cannot be created and
// Write must throw EFileError instead of returning.
void TestKeyBindings::unwritableFile()
{
    TTestRoot root;
    WriteAll(root.File("plain"), "x");
    QVERIFY_THROWS_EXCEPTION(EFileError,
                             KeyBindingsFile::Write(root.File("plain/qmtKS.ini"), {}));
}

QTEST_GUILESS_MAIN(TestKeyBindings)
#include "tst_keybindings.moc"
