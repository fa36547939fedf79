// Text helpers: splitting, case-insensitive search, cutting and replacing.
#include "common/exceptions.h"
#include "common/strutils.h"
#include "common/textlist.h"
#include "common/timestamps.h"
#include "common/userdialogs.h"

#include <QtTest>

using namespace StrUtils;

// Each slot calls the StrUtils, TextList, TimeStamps and message helpers as free functions on
// literal inputs.
class TestStrUtils : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<bool>("keepEmpty");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("plain") << "a,b,c" << "," << false << QStringList{"a", "b", "c"};
        QTest::newRow("empty dropped") << "a,,b" << "," << false << QStringList{"a", "b"};
        QTest::newRow("empty kept") << "a,,b" << "," << true << QStringList{"a", "", "b"};
        // Keeping empties keeps a leading one but, as the next row shows, never a trailing one.
        QTest::newRow("leading empty kept") << ",a" << "," << true << QStringList{"", "a"};
        QTest::newRow("no trailing empty") << "a,b," << "," << true << QStringList{"a", "b"};
        QTest::newRow("multi-char separator") << "a -- b -- c" << " -- " << false
                                              << QStringList{"a", "b", "c"};
        QTest::newRow("no separator") << "abc" << "," << false << QStringList{"abc"};
        // Empty text gives no pieces at all, even with empties kept.
        QTest::newRow("empty text") << "" << "," << true << QStringList{};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QString, sep);
        QFETCH(bool, keepEmpty);
        QFETCH(QStringList, pieces);
        // The list starts non-empty, so the comparison proves Split replaces its content instead
        // of appending.
        QStringList list{"stale"};
        Split(text, sep, list, keepEmpty);
        QCOMPARE(list, pieces);
    }

    void searching()
    {
        // Positions count from 0 and case is ignored: "php" first starts at index 2 and last at
        // index 6 of "x.php.php".
        QCOMPARE(PosText("PHP", "x.php.php"), 2);
        QCOMPARE(LastPosText("PHP", "x.php.php"), 6);
        QCOMPARE(PosText("zz", "abc"), -1);
        // TextBefore cuts at the first separator and returns the whole text when there is none.
        QCOMPARE(TextBefore("key=value=x", "="), QString("key"));
        QCOMPARE(TextBefore("novalue", "="), QString("novalue"));
        QCOMPARE(TextBefore("all", ""), QString("all")); // an empty needle is never found
        // TextBetween needs both the opening and the closing character; if either is missing it
        // returns an empty string.
        QCOMPARE(TextBetween("call(a, b) rest", '(', ')'), QString("a, b"));
        QCOMPARE(TextBetween("call(a, b", '(', ')'), QString());
        QCOMPARE(TextBetween("no open)", '(', ')'), QString());
    }

    void cutting()
    {
        QCOMPARE(LeftStr("abcdef", 2), QString("ab"));
        QCOMPARE(LeftStr("ab", 10), QString("ab"));
        // A negative count gives an empty string, not an error.
        QCOMPARE(LeftStr("ab", -1), QString());
        QCOMPARE(RightStr("abcdef", 2), QString("ef"));
        // MidStr counts from 0: start 2 with length 3 takes "cde"; without a length it runs to the
        // end, and a start past the end gives an empty string.
        QCOMPARE(MidStr("abcdef", 2, 3), QString("cde"));
        QCOMPARE(MidStr("abcdef", 4), QString("ef"));
        QCOMPARE(MidStr("abc", 9, 2), QString());
        QCOMPARE(RepeatStr("ab", 3), QString("ababab"));
        QCOMPARE(RepeatStr("ab", 0), QString());
        QCOMPARE(CountChar("a\\b\\c", '\\'), 2);
        QVERIFY(IsDigits("0123"));
        QVERIFY(!IsDigits(""));
        QVERIFY(!IsDigits("12a"));
        QVERIFY(!IsDigits("-1"));
        QCOMPARE(RemoveChars("a\"b)c\"", "\")"), QString("abc"));
        // Every trailing separator goes, not just one; a string made only of separators becomes
        // empty.
        QCOMPARE(RTrimChars("C:\\dir\\\\", "\\"), QString("C:\\dir"));
        QCOMPARE(RTrimChars("\\\\", "\\"), QString());
        // DoubleQuote only wraps the text; inner quotes are left as they are.
        QCOMPARE(DoubleQuote("a \"b\""), QString("\"a \"b\"\""));
    }

    void replace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("with");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("result");
        QTest::newRow("first only") << "a-a-a" << "a" << "b" << 0 << "b-a-a";
        QTest::newRow("all") << "a-a-a" << "a" << "b" << int(rfReplaceAll) << "b-b-b";
        QTest::newRow("case matters") << "A-a" << "a" << "b" << int(rfReplaceAll) << "A-b";
        QTest::newRow("ignore case") << "A-a" << "a" << "b" << int(rfReplaceAll | rfIgnoreCase)
                                     << "b-b";
        // Each backslash becomes two and inserted text is not searched again, so two backslashes
        // become four.
        QTest::newRow("replacement contains search")
            << "\\\\" << "\\" << "\\\\" << int(rfReplaceAll) << "\\\\\\\\";
        QTest::newRow("absent") << "abc" << "x" << "y" << int(rfReplaceAll) << "abc";
    }
    void replace()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(QString, with);
        QFETCH(int, flags);
        QFETCH(QString, result);
        QCOMPARE(ReplaceText(text, search, with, flags), result);
    }

    void replaceWithBlankSearchFails()
    {
        try {
            // An empty search string raises EStringError instead of returning the text unchanged.
            ReplaceText("abc", "", "x", rfReplaceAll);
            QFAIL("no exception");
        } catch (const EStringError &e) {
            QCOMPARE(e.message(), QString("Search string cannot be blank"));
        }
    }

    void nameValueLists()
    {
        QStringList rows{"GET=1", "name=a=b", "flag"};
        // Value matches names case-insensitively and splits at the first "=", so "name=a=b" yields
        // "a=b"; a row without "=" has no value.
        QCOMPARE(TextList::Value(rows, "get"), QString("1"));
        QCOMPARE(TextList::Value(rows, "NAME"), QString("a=b"));
        QCOMPARE(TextList::Value(rows, "flag"), QString());
        // A name must match whole; "na" does not find "name".
        QCOMPARE(TextList::IndexOfName(rows, "na"), -1);
        TextList::SetValue(rows, "get", "2");
        // SetValue rewrites the row with the name as given, so "GET=1" becomes "get=2"; an unknown
        // name is appended at the end.
        QCOMPARE(rows.first(), QString("get=2"));
        TextList::SetValue(rows, "new", "x");
        QCOMPARE(rows.last(), QString("new=x"));
        // An empty value removes the row instead of storing "new=".
        TextList::SetValue(rows, "new", "");
        QVERIFY(!rows.contains("new=x"));
    }

    void timeStamps()
    {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(1700000000123);
        QVERIFY(TimeStamps::SameTime(t, QDateTime::fromMSecsSinceEpoch(1700000000123)));
        QVERIFY(!TimeStamps::SameTime(t, t.addMSecs(1)));
        // SecondsBetween ignores argument order and drops the fraction: 2999 ms gives 2 seconds
        // either way.
        QCOMPARE(TimeStamps::SecondsBetween(t, t.addMSecs(2999)), qint64(2));
        QCOMPARE(TimeStamps::SecondsBetween(t.addMSecs(2999), t), qint64(2));
        QVERIFY(!TimeStamps::FileTime("/nonexistent/file").isValid());
    }

    // Message texts keep their start and end; no line is long enough to stall a layout.
    void messageTextsAreElided_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("unchanged");
        const QString name = "/p/" + QString("x").repeated(3 * 1024 * 1024) + "/end.php";
        QTest::newRow("short") << "Unable to open project: a.qvdb" << 40 << true;
        QTest::newRow("exactly the limit") << QString("y").repeated(MaxMessageLine)
                                           << MaxMessageLine << true;
        QTest::newRow("3 MB name") << "missing:\r\n" + name + "\r\n" << 300 << false;
        QTest::newRow("many lines") << QString("line\r\n").repeated(5000) << 400 << false;
    }
    void messageTextsAreElided()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(bool, unchanged);
        const QString shown = ElideMessageText(text);
        QVERIFY2(shown.size() <= maxLength, qPrintable(QString::number(shown.size())));
        QCOMPARE(shown == text, unchanged);
        QVERIFY(shown.startsWith(text.left(8)));
        for (const QString &line : shown.split('\n'))
            QVERIFY(line.size() <= MaxMessageLine);
        // An elided long line keeps its end after an ellipsis character (U+2026), so the file name
        // stays readable.
        if (!unchanged && text.contains("end.php"))
            QVERIFY(shown.contains(QChar(0x2026)) && shown.contains("x/end.php"));
        // Only when the lines exceed MaxMessageLines is the dropped rest summarised with "more
        // lines".
        if (text.count('\n') > MaxMessageLines)
            QVERIFY(shown.contains("more lines"));
    }
};

QTEST_GUILESS_MAIN(TestStrUtils)
#include "tst_strutils.moc"
