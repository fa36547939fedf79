// The search behind Find in Project, without windows: what the matcher finds in a document's
// bytes (lines, byte columns, whole words, letter case, expressions, line ends, encodings),
// the replacements it plans, and the project search over a tree on disk with open-editor
// texts, skipped files and cancelling from another thread.
#include "editor/textsearch/projectsearch.h"
#include "editor/textsearch/textencoding.h"
#include "editor/textsearch/textmatcher.h"

#include "testroot.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace
{

// Each letter in flags switches on one option: c for letter case, w for whole words, r for an
// expression; other characters, such as a space, are ignored.
TTextQuery Query(const QString &text, const QString &flags)
{
    TTextQuery q;
    q.text = text;
    q.caseSensitive = flags.contains('c');
    q.wholeWords = flags.contains('w');
    q.regularExpression = flags.contains('r');
    return q;
}

// Each match as "line:column:length" (0-based line, byte column).
QStringList Matches(const QByteArray &doc, const TTextQuery &q)
{
    // Lines count from 0, and columns and lengths are in bytes of the document, measured from the
    // line's first byte.
    QStringList out;
    TTextMatcher matcher(q);
    matcher.FindAll(doc, [&](const TDocMatch &m) {
        out << QString("%1:%2:%3").arg(m.line).arg(m.start - m.lineStart).arg(m.end - m.start);
        return true;
    });
    return out;
}

// Writes a file, making its folders.
void Put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The folders are made first, so a path deep in a new tree can be written in one call.
    WriteAll(path, bytes);
}

// Each match of an expression as a reader finds it: the document decoded (byte by byte when
// it is not UTF-8), split at its line breaks, and each line searched on its own with
// QRegularExpression; columns and lengths in bytes, as Matches gives them.
QStringList LineByLine(const QByteArray &doc, const TTextQuery &q)
{
    QString pattern = q.text;
    // Whole words are made from lookarounds: a match may not touch a letter, a digit or an
    // underscore on either side.
    if (q.wholeWords)
        pattern = QString("(?<![\\p{L}\\p{N}_])(?:%1)(?![\\p{L}\\p{N}_])").arg(pattern);
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!q.caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    // The PCRE verb (*ANYCRLF) lets ^ and $ take CR, LF and CR LF as line ends.
    const QRegularExpression re("(*ANYCRLF)" + pattern, options);
    // A document that is not wholly valid UTF-8 is read as Latin-1, one character per byte, so
    // byte lengths are UTF-8 lengths in the first case and character counts in the second.
    const bool utf8 = QUtf8StringView(doc).isValidUtf8();
    const auto bytes = [utf8](const QString &s) { return utf8 ? s.toUtf8().size() : s.size(); };
    QStringList out;
    // A byte order mark is left out of the first line's text, but its 3 bytes are added back to
    // that line's columns.
    qsizetype at = utf8 && doc.startsWith("\xef\xbb\xbf") ? 3 : 0;
    const qsizetype bom = at;
    for (int line = 0;; ++line) {
        qsizetype end = at;
        while (end < doc.size() && doc[end] != '\n' && doc[end] != '\r')
            ++end;
        const QByteArray raw = doc.mid(at, end - at);
        const QString text = utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
        const qsizetype indent = line == 0 ? bom : 0;
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out << QString("%1:%2:%3")
                       .arg(line)
                       .arg(indent + bytes(text.left(m.capturedStart())))
                       .arg(bytes(m.captured()));
        }
        if (end >= doc.size())
            break;
        // CR LF counts as one break, a lone CR or LF as one each.
        at = end + (doc[end] == '\r' && end + 1 < doc.size() && doc[end + 1] == '\n' ? 2 : 1);
        if (at >= doc.size())
            break; // an empty last line after the final break is not searched
    }
    return out;
}

} // namespace

// Runs under QTEST_GUILESS_MAIN, so no test here creates a widget.
class TestProjectSearch : public QObject
{
    Q_OBJECT
private slots:
    void matches_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("expected");
        const QByteArray php = "<?php\n$name = 'x';\necho $Name . $names;\n";
        QTest::newRow("ignore case") << php << "name"
                                     << "" << QStringList{"1:1:4", "2:6:4", "2:14:4"};
        QTest::newRow("case") << php << "Name"
                              << "c" << QStringList{"2:6:4"};
        // Whole words drop "names", whose "name" is followed by a letter.
        QTest::newRow("whole words") << php << "name"
                                     << "w" << QStringList{"1:1:4", "2:6:4"};
        QTest::newRow("no match") << php << "absent"
                                  << "" << QStringList{};
        QTest::newRow("line start and end") << QByteArray("ab\nxab\nab") << "ab"
                                            << "" << QStringList{"0:0:2", "1:1:2", "2:0:2"};
        // After a match the search goes on past its end, so "aaaa" holds two matches, not three
        // overlapping ones.
        QTest::newRow("two on a line") << QByteArray("aaaa") << "aa"
                                       << "" << QStringList{"0:0:2", "0:2:2"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb x\r\nx") << "x"
                               << "" << QStringList{"1:2:1", "2:0:1"};
        QTest::newRow("lone CR") << QByteArray("a\rb x\rx") << "x"
                                 << "" << QStringList{"1:2:1", "2:0:1"};
        // Two two-byte letters and a space put "café" at byte 6, and its "é" makes the match 5
        // bytes long.
        QTest::newRow("utf-8 columns are bytes")
            << QByteArray("\xc3\xa9t\xc3\xa9 caf\xc3\xa9\n") << "café"
            << "c" << QStringList{"0:6:5"};
        QTest::newRow("unicode case") << QByteArray("CAF\xc3\x89\n") << "café"
                                      << "" << QStringList{"0:0:5"};
        // The first "x" touches a two-byte letter, so only the "x" at byte 4 is a whole word.
        QTest::newRow("word beside a letter") << QByteArray("\xc3\xa9x x") << "x"
                                              << "w" << QStringList{"0:4:1"};
        // The signs on both sides are three bytes each and are no letters, so "id" at byte 4
        // counts as a word, while "id2" does not.
        QTest::newRow("word beside punctuation")
            << QByteArray("u\xe2\xa7\xbcid\xe2\xa7\xbd id2") << "id" << "w" << QStringList{"0:4:2"};
        // The text is not UTF-8, so its first byte is one 8-bit letter, and only the second "id"
        // is a whole word.
        QTest::newRow("word beside an 8-bit letter") << QByteArray("\xe9id id") << "id" << "w"
                                                     << QStringList{"0:4:2"};
        QTest::newRow("regex") << php << "\\$\\w+"
                               << "rc" << QStringList{"1:0:5", "2:5:5", "2:13:6"};
        QTest::newRow("regex anchors") << QByteArray("ab\nba\n") << "^b|b$"
                                       << "r" << QStringList{"0:1:1", "1:0:1"};
        // A match never crosses a line break, even for \s.
        QTest::newRow("regex stays in its line") << QByteArray("a\nb\n") << "a\\s*b"
                                                 << "r" << QStringList{};
        QTest::newRow("regex whole word") << php << "name"
                                          << "rw" << QStringList{"1:1:4", "2:6:4"};
        QTest::newRow("regex on 8-bit text") << QByteArray("caf\xe9 x\n") << "x"
                                             << "r" << QStringList{"0:5:1"};
        QTest::newRow("regex after utf-8") << QByteArray("\xc3\xa9\n\xc3\xa9 k9") << "k\\d"
                                           << "r" << QStringList{"1:3:2"};
        // The empty line after the last break is not searched, so "^" matches once.
        QTest::newRow("empty last line") << QByteArray("x\n") << "^"
                                         << "r" << QStringList{"0:0:0"};
        QTest::newRow("line end before the final break") << QByteArray("x\r\n") << "$"
                                                         << "r" << QStringList{"0:1:0"};
        QTest::newRow("empty line alone") << QByteArray("\n") << "^"
                                          << "r" << QStringList{"0:0:0"};
        QTest::newRow("empty lines between") << QByteArray("a\n\nb") << "^$"
                                             << "r" << QStringList{"1:0:0"};
        // A lone CR ends a line for the anchors as it does for the line numbers.
        QTest::newRow("regex line start after a lone CR") << QByteArray("a\rb\r\nb") << "^b"
                                                          << "r" << QStringList{"1:0:1", "2:0:1"};
        QTest::newRow("regex line end before a lone CR") << QByteArray("a\rba") << "a$"
                                                         << "r" << QStringList{"0:0:1", "1:1:1"};
        QTest::newRow("regex dot stops at a lone CR") << QByteArray("a\rb") << "a.*"
                                                      << "r" << QStringList{"0:0:1"};
        // Text that is not UTF-8 is read byte by byte: a letter is found by its own byte.
        QTest::newRow("8-bit letter, case") << QByteArray("caf\xe9 \xc9\n") << "é"
                                            << "c" << QStringList{"0:3:1"};
        QTest::newRow("8-bit letter, ignoring case") << QByteArray("caf\xe9 \xc9\n") << "é"
                                                     << "" << QStringList{"0:3:1", "0:5:1"};
        // The second letter follows "x", so only the one at byte 0 is a whole word.
        QTest::newRow("8-bit letter, whole word") << QByteArray("\xe9 x\xe9\n") << "é"
                                                  << "cw" << QStringList{"0:0:1"};
        // The last byte is not valid UTF-8, so the whole document is 8-bit and the two bytes
        // before it are two characters, not the needle.
        QTest::newRow("8-bit text holds no UTF-8 sequence")
            << QByteArray("\xc3\xa9\xff\n") << "é"
            << "c" << QStringList{};
        // The needle holds a character beyond Latin-1, so no 8-bit text can contain it.
        QTest::newRow("8-bit text and a wide letter") << QByteArray("\xe9?\n") << "é€"
                                                      << "c" << QStringList{};
        // Letter case folds across the whole ASCII alphabet, z and Z included, both where
        // sixteen bytes are compared at once and in the tail.
        QTest::newRow("z and Z")
            << QByteArray("zz Zz zZ ZZ ya YA {a [a za Za zz ZZ z") << "zz"
            << "" << QStringList{"0:0:2", "0:3:2", "0:6:2", "0:9:2", "0:30:2", "0:33:2"};
        QTest::newRow("z and Z at the needle's ends")
            << QByteArray("zaz ZAZ [a{ zaZ `a@ ZaZ xx zAz") << "ZaZ"
            << "" << QStringList{"0:0:3", "0:4:3", "0:12:3", "0:20:3", "0:27:3"};
        // "@" and "`" differ from each other only in the case bit and lie just below "A" and "a",
        // so "@@" and "``" at 24 and 27 must not match "aa".
        QTest::newRow("A and a") << QByteArray("@a `A aa AA Aa aA bb BB @@ `` aA")
                                 << "aa" << "" << QStringList{"0:6:2", "0:9:2", "0:12:2",
                                                              "0:15:2", "0:30:2"};
        // A letter outside the basic plane is four bytes (two UTF-16 units).
        QTest::newRow("whole word after a 4-byte letter")
            << QByteArray("\xf0\x9e\xa4\x80x x\xf0\x9e\xa4\x80 x") << "x"
            << "w" << QStringList{"0:12:1"};
        QTest::newRow("whole word beside a 4-byte letter")
            << QByteArray("x\xf0\x98\x8c\x80 \xf0\x98\x8c\x80x x") << "x"
            << "w" << QStringList{"0:12:1"};
        // The 8-bit byte before "id" is not a letter, so "id" at byte 1 is a whole word.
        QTest::newRow("whole word after an 8-bit sign") << QByteArray("\xd7id \xd7") << "id"
                                                        << "w" << QStringList{"0:1:2"};
        QTest::newRow("underscore is a word character") << QByteArray("a_id id") << "id"
                                                        << "w" << QStringList{"0:5:2"};
        // The needle's letter is the last one in Latin-1, found as the single byte at 1.
        QTest::newRow("8-bit last Latin-1 letter") << QByteArray("x\xff\n") << "ÿ"
                                                   << "c" << QStringList{"0:1:1"};
        // 1 + 2 + 2 + 3 bytes come before "x", so it is at byte 8.
        QTest::newRow("regex after one- to three-byte limits")
            << QByteArray("\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80x") << "x" << "r"
            << QStringList{"0:8:1"};
        // "oo" starts after 4 + 1 + 1 bytes, at 6; a space and two four-byte characters put the
        // last "o" at 17.
        QTest::newRow("regex after a 4-byte character")
            << QByteArray("\xf0\x9f\x98\x80 foo \xf0\x9f\x98\x80\xf0\x9f\x98\x80o")
            << "o+" << "r" << QStringList{"0:6:2", "0:17:1"};
        // The byte order mark belongs to the first line, but no pattern sees it.
        QTest::newRow("regex after a byte order mark") << QByteArray("\xef\xbb\xbf<?php f()")
                                                       << "^<\\?php|f" << "r"
                                                       << QStringList{"0:3:5", "0:9:1"};
        QTest::newRow("regex after a byte order mark and a wide letter")
            << QByteArray("\xef\xbb\xbf\xc3\xa9 f") << "f" << "r" << QStringList{"0:6:1"};
        // Only the first mark is left out of the text, the second stays before "x"; either way "x"
        // starts at byte 6.
        QTest::newRow("regex after two byte order marks")
            << QByteArray("\xef\xbb\xbf\xef\xbb\xbfx") << "x" << "r" << QStringList{"0:6:1"};
        QTest::newRow("plain after a byte order mark") << QByteArray("\xef\xbb\xbf<?php f()")
                                                       << "f" << "c" << QStringList{"0:9:1"};
        // Expressions over UTF-8 run on the bytes, 8-bit text on its decoded copy: the same
        // answers either way, at the edges of lines and characters.
        QTest::newRow("regex anchors on CR LF")
            << QByteArray("{\r\nx {\r\n{") << "\\{$|^x" << "rc"
            << QStringList{"0:0:1", "1:0:1", "1:2:1", "2:0:1"};
        QTest::newRow("regex last line without a break") << QByteArray("a\nab") << "b$"
                                                         << "rc" << QStringList{"1:1:1"};
        // Empty matches move on by whole characters: after the one at 0 the next try starts past
        // both bytes of the letter, at 2.
        QTest::newRow("regex empty matches step over characters")
            << QByteArray("\xc3\xa9x\n") << "x*" << "rc"
            << QStringList{"0:0:0", "0:2:1", "0:3:0"};
        // After "b" at 1 the empty match at the line end, 2, is still reported.
        QTest::newRow("regex empty match after a match") << QByteArray("ab") << "b|$"
                                                        << "rc" << QStringList{"0:1:1", "0:2:0"};
        // Ignoring case, the two-byte letter at 0 matches "ä", and the three-byte character at 10
        // matches "ß".
        QTest::newRow("regex ignoring case beyond ASCII")
            << QByteArray("\xc3\x84rger \xc3\xa4 \xe1\xba\x9e") << "ä|ß" << "r"
            << QStringList{"0:0:2", "0:7:2", "0:10:3"};
        QTest::newRow("plain beyond ASCII ignoring case")
            << QByteArray("x \xc3\x84\n\xc3\xa4") << "ä" << "" << QStringList{"0:2:2", "1:0:2"};
        // "éid", "id_" and "idé" all touch a word character; the only whole word starts at byte
        // 14.
        QTest::newRow("regex whole words beside letters beyond ASCII")
            << QByteArray("\xc3\xa9id id_ id\xc3\xa9 id") << "id" << "rwc"
            << QStringList{"0:14:2"};
        QTest::newRow("regex in text with an invalid byte")
            << QByteArray("\xc3\xa9\n\xff k9 \xe9") << "k\\d|\xc3\xa9" << "rc"
            << QStringList{"1:2:2", "1:5:1"};
        // "." takes the four-byte character whole, so the match is 1 + 4 + 1 = 6 bytes.
        QTest::newRow("regex dot over a 4-byte character")
            << QByteArray("a\xf0\x9f\x98\x80" "b") << "a.b" << "rc" << QStringList{"0:0:6"};
        // "\s+" takes only the two spaces before the break, not the break and the empty line after
        // it.
        QTest::newRow("regex running past its line is matched in the line")
            << QByteArray("a  \n\nb") << "\\s+$" << "rc" << QStringList{"0:1:2"};
        // Lines are counted sixteen bytes at a time in runs of 255 blocks.
        QTest::newRow("line numbers far down")
            << QByteArray("\n").repeated(9000) + "ab\nb" << "b" << "c"
            << QStringList{"9000:1:1", "9001:0:1"};
        // Each repeat ends two lines, one with LF and one empty line with CR LF: 3000 repeats make
        // 6000.
        QTest::newRow("regex line numbers far down")
            << QByteArray("a\n\r\n").repeated(3000) + "ab\nb" << "b$" << "rc"
            << QStringList{"6000:1:1", "6001:0:1"};
        // Only the whole match's place is reported, whatever the groups capture.
        QTest::newRow("regex groups do not change the places")
            << QByteArray("f(a) f(b)\n") << "f\\((\\w)\\)" << "rc"
            << QStringList{"0:0:4", "0:5:4"};
    }
    void matches()
    {
        QFETCH(QByteArray, doc);
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(QStringList, expected);
        QCOMPARE(Matches(doc, Query(text, flags)), expected);
    }

    // Plain texts are found sixteen bytes at a time and lines counted the same way; the
    // expression search is a separate road, so over long generated documents both must agree.
    void plainAgreesWithExpression_data()
    {
        QTest::addColumn<QString>("alphabet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::newRow("case") << "ab\n" << "ab" << "c";
        QTest::newRow("ignore case") << "aAbB\n" << "Ab" << "";
        QTest::newRow("case bit beside letters") << "@`aA\n" << "@a" << "";
        QTest::newRow("one byte") << "xy\n" << "x" << "";
        QTest::newRow("long text") << "ab\n" << "abab" << "";
        QTest::newRow("CR LF and lone CR") << "ab\r\n" << "ba" << "c";
        QTest::newRow("whole words") << "a b\n" << "a" << "w";
    }
    void plainAgreesWithExpression()
    {
        QFETCH(QString, alphabet);
        QFETCH(QString, text);
        QFETCH(QString, flags);
        // A fixed seed makes every run build the same 40 documents, from 1 to 274 characters long.
        quint32 seed = 12345;
        for (int round = 0; round < 40; ++round) {
            QByteArray doc;
            const int length = 1 + round * 7;
            for (int i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                doc += alphabet.at(int((seed >> 16) % alphabet.size())).toLatin1();
            }
            const QStringList plain = Matches(doc, Query(text, flags));
            // The same text, escaped, run as an expression must give the very same list; the
            // failing document is printed percent-encoded.
            const QStringList expression =
                Matches(doc, Query(QRegularExpression::escape(text), flags + 'r'));
            QVERIFY2(plain == expression, doc.toPercentEncoding().constData());
        }
    }

    // Expressions run over the bytes of UTF-8 text in one pass, and over a decoded copy of
    // 8-bit text: over generated documents with every kind of line break, characters of one
    // to four bytes, a byte order mark and stray bytes, both must find what a line-by-line
    // search finds.
    void expressionsAgreeWithLineByLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::newRow("brace at line end") << "\\{$" << "rc";
        QTest::newRow("line start") << "^a" << "rc";
        QTest::newRow("empty matches") << "a*" << "rc";
        QTest::newRow("empty line") << "^$" << "rc";
        QTest::newRow("match or line end") << "b|$" << "rc";
        QTest::newRow("any character") << "." << "rc";
        QTest::newRow("not a") << "[^a]+" << "rc";
        QTest::newRow("spaces at line end") << "\\s+$" << "rc";
        QTest::newRow("letters beyond ASCII, no case") << "é+|ä" << "r";
        QTest::newRow("whole words") << "ab|é" << "rw";
        // Flags "w r" mean whole words and an expression without letter case: Query ignores the
        // space.
        QTest::newRow("whole words, no case") << "a|Ä" << "w r";
        QTest::newRow("lookbehind in the line") << "(?<=a)b" << "rc";
        QTest::newRow("plain beyond ASCII, no case") << "ä" << "";
    }
    void expressionsAgreeWithLineByLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, flags);
        const QList<QByteArray> pieces = {"a", "b", "ab", "{", " ", "\xc3\xa9", "\xc3\x84",
                                          "\xc3\xa4", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                          "\n", "\r\n", "\r", "\n\n"};
        quint32 seed = 2024;
        const auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        const TTextQuery q = Query(text, flags);
        for (int round = 0; round < 60; ++round) {
            // Every fifth round from round 1 starts with a byte order mark.
            QByteArray doc = round % 5 == 1 ? QByteArray("\xef\xbb\xbf") : QByteArray();
            const int length = 1 + round * 3;
            // Lengths grow by 3 pieces per round, from 1 to 178.
            for (int i = 0; i < length; ++i)
                doc += pieces.at(next(pieces.size()));
            // Every seventh round from round 3 gets one invalid byte at a random place, which
            // makes the whole document 8-bit.
            if (round % 7 == 3)
                doc.insert(next(int(doc.size())), '\xff'); // 8-bit text from here
            QVERIFY2(Matches(doc, q) == LineByLine(doc, q), doc.toPercentEncoding().constData());
        }
    }

    void invalidQueries()
    {
        // An empty query can never be valid.
        QVERIFY(!TTextMatcher(Query("", "")).IsValid());
        TTextMatcher bad(Query("(unclosed", "r"));
        QVERIFY(!bad.IsValid());
        QVERIFY(bad.ErrorText().startsWith("Invalid regular expression"));
        // A matcher whose expression does not compile finds nothing at all.
        QVERIFY(Matches("anything", Query("(unclosed", "r")).isEmpty());
    }

    void replacements_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QByteArray>("expected");
        // Only the matched bytes change: the CR LF line ends stay as they were.
        QTest::newRow("plain keeps CR LF") << QByteArray("old\r\nold x\r\n") << "old"
                                           << "c"
                                           << "new" << QByteArray("new\r\nnew x\r\n");
        QTest::newRow("whole words") << QByteArray("id idx id") << "id"
                                     << "w"
                                     << "key" << QByteArray("key idx key");
        // In an expression replacement, $1 and $2 insert the captured groups.
        QTest::newRow("groups") << QByteArray("f(a, b)\n") << "f\\((\\w), (\\w)\\)"
                                << "r"
                                << "g($2, $1)" << QByteArray("g(b, a)\n");
        // The Latin-1 letter of the replacement goes in as one byte, and the stray byte after the
        // match is kept.
        QTest::newRow("8-bit bytes kept")
            << QByteArray("caf\xe9 old\xff\n") << "old"
            << "r" << QString::fromLatin1("n\xe9w") << QByteArray("caf\xe9 n\xe9w\xff\n");
        QTest::newRow("no final newline") << QByteArray("a b a") << "a"
                                          << "c"
                                          << "" << QByteArray(" b ");
        // Groups still capture the right bytes after the byte order mark, which itself is kept.
        QTest::newRow("groups after a byte order mark")
            << QByteArray("\xef\xbb\xbf<?php foo(); fooo();\n") << "f(o+)"
            << "r" << "<$1>" << QByteArray("\xef\xbb\xbf<?php <oo>(); <ooo>();\n");
        QTest::newRow("expression after a 4-byte character")
            << QByteArray("\xf0\x9f\x98\x80 foo\n\xf0\x9f\x98\x80\xf0\x9f\x98\x80 foo\n")
            << "o+" << "r" << "0"
            << QByteArray("\xf0\x9f\x98\x80 f0\n\xf0\x9f\x98\x80\xf0\x9f\x98\x80 f0\n");
        // "^" matches at the start of each line ended by a lone CR; the empty text after the final
        // CR is not a line and gets no "> ".
        QTest::newRow("expression at line starts after a lone CR")
            << QByteArray("a\rb\r") << "^" << "r" << "> " << QByteArray("> a\r> b\r");
        QTest::newRow("escapes in the replacement")
            << QByteArray("a b\n") << "(a) (b)" << "r" << "$2\\t$1\\n\\$\\\\${x}${1}$"
            << QByteArray("b\ta\n$\\${x}a$\n");
        // Without the expression flag the replacement is inserted exactly as written, while the
        // search still ignores letter case.
        QTest::newRow("plain text, replacement as it is") << QByteArray("CAF\xc3\x89\n") << "café"
                                                          << "" << "$0\\n"
                                                          << QByteArray("$0\\n\n");
        // In 8-bit text the replacement is written in the same 8-bit form: its letter becomes the
        // single byte 0xE8.
        QTest::newRow("plain replacement in 8-bit text")
            << QByteArray("caf\xe9 old\n") << "old" << "c" << "nèw"
            << QByteArray("caf\xe9 n\xe8w\n");
        QTest::newRow("8-bit text gets 8-bit replacements")
            << QByteArray("caf\xe9!\n") << "é"
            << "c" << "è" << QByteArray("caf\xe8!\n");
    }
    void replacements()
    {
        QFETCH(QByteArray, doc);
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(QString, with);
        QFETCH(QByteArray, expected);
        TTextMatcher matcher(Query(text, flags));
        QCOMPARE(TextSearch::ApplyEdits(doc, matcher.PlanReplacements(doc, with)), expected);
    }

    void searchesATree()
    {
        TTestRoot root;
        const QString dir = root.File("proj");
        // a.php, sub/b.php and wide.php are searched from the tree; bin.php holds a zero byte,
        // big.php is larger than the size limit, notes.txt has another extension, and the file
        // under .git gives no hit.
        Put(dir + "/a.php", "<?php\n// needle\n");
        Put(dir + "/sub/b.php", "needle needle\n");
        Put(dir + "/sub/c.inc", "no match here\n");
        Put(dir + "/bin.php", QByteArray("needle\0\x01", 8));
        Put(dir + "/big.php", QByteArray(2000, 'x') + "needle");
        Put(dir + "/notes.txt", "needle\n"); // not a searched extension
        Put(dir + "/.git/x.php", "needle\n");
        // UTF-16 with its mark: searched as the editor reads it.
        const QString u16 = QStringLiteral("x\nneedle\n");
        // UTF-16 little endian: a mark of FF FE, then each character as its low byte and its high
        // byte.
        QByteArray le("\xff\xfe");
        for (QChar c : u16)
            le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        Put(dir + "/wide.php", le);
        TSearchRequest request;
        request.query = Query("needle", "");
        // c.inc is named here and also lies in the tree, yet it is reported once, first.
        request.files = {dir + "/sub/c.inc"}; // explicit files come first
        request.rootDir = dir;
        request.extensions = {"php", "INC"};
        request.baseDir = dir;
        // big.php's 2006 bytes exceed this limit of 1000.
        request.sizeLimit = 1000;
        // An open editor's unsaved text replaces the file's.
        request.editorTexts.insert(dir + "/sub/c.inc", "unsaved needle\n");
        std::atomic<bool> cancel{false};
        QStringList lines;
        // Hits come in with lines counted from 1, byte columns and the line's text; file names are
        // relative to baseDir.
        const TSearchSummary summary = ProjectSearch::Run(
            request, cancel, [&](const TSearchedFile &f, const QList<TSearchHit> &hits) {
                for (const TSearchHit &h : hits)
                    lines << QString("%1%2:%3:%4:%5")
                                 .arg(f.fromEditor ? "*" : "", f.name)
                                 .arg(h.line)
                                 .arg(h.column)
                                 .arg(h.lineText);
            });
        QCOMPARE(lines, (QStringList{"*sub/c.inc:1:8:unsaved needle", "a.php:2:3:// needle",
                                     "sub/b.php:1:0:needle needle", "sub/b.php:1:7:needle needle",
                                     "wide.php:2:0:needle"}));
        // Of the six candidate files, bin.php and big.php are skipped, and the other four are each
        // searched and matched.
        QCOMPARE(summary.binarySkipped, 1);
        QCOMPARE(summary.largeSkipped, 1);
        QCOMPARE(summary.filesSearched, 4);
        QCOMPARE(summary.filesMatched, 4);
        QCOMPARE(summary.matches, 5);
        QVERIFY(!summary.cancelled);
    }

    // What each result shows of its line: the line without its break, the match marked.
    void resultLines_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("expected");
        // Result lines are counted from 1; "x" is the lone CR line ending, and "needle" in the
        // last line needs no break after it.
        QTest::newRow("CR line ends") << QByteArray("a\rneedle x\rb needle") << "needle" << ""
                                      << QStringList{"2:0:[needle] x", "3:2:b [needle]"};
        QTest::newRow("CR LF line ends") << QByteArray("a\r\nx needle\r\n") << "needle" << ""
                                         << QStringList{"2:2:x [needle]"};
        QTest::newRow("CR line ends, expression") << QByteArray("a\rneedle x\rb") << "ne+dle"
                                                  << "r" << QStringList{"2:0:[needle] x"};
        QTest::newRow("two on a line share its text")
            << QByteArray("x = f(a) + f(b);\n") << "f(" << ""
            << QStringList{"1:4:x = [f(]a) + f(b);", "1:11:x = f(a) + [f(]b);"};
        // The column, 6, is in bytes, while the mark lies at the letter's index in the decoded
        // line.
        QTest::newRow("8-bit line") << QByteArray("caf\xe9 \xe9t\xe9\n") << "t" << ""
                                    << QStringList{"1:6:café é[t]é"};
        // The column counts the mark's 3 bytes, giving 4, but the line shown leaves the mark out.
        QTest::newRow("after a byte order mark") << QByteArray("\xef\xbb\xbf" "ab") << "b" << "r"
                                                 << QStringList{"1:4:a[b]"};
        // Columns 9 and 15 are bytes, 2 + 3 + 4 before the first "x"; in the text shown the
        // four-byte character is two units.
        QTest::newRow("marks after characters of two to four bytes")
            << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80x \xf0\x9f\x98\x80x\n") << "x"
            << "c" << QStringList{"1:9:é€😀[x] 😀x", "1:15:é€😀x 😀[x]"};
        QTest::newRow("a match of wide characters") << QByteArray("a \xc3\xa4\xc3\xa4 b") << "ä+"
                                                    << "r" << QStringList{"1:2:a [ää] b"};
        // A mark inside the line is not at the document's start, so it stays in the text as U+FEFF
        // and its 3 bytes count in the column 4.
        QTest::newRow("a mark inside the line stays")
            << QByteArray("a\xef\xbb\xbf" "b") << "b" << "c" << QStringList{"1:4:a\uFEFF[b]"};
    }
    void resultLines()
    {
        QFETCH(QByteArray, doc);
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(QStringList, expected);
        TTextMatcher matcher(Query(text, flags));
        QStringList shown;
        for (const TSearchHit &h : ProjectSearch::SearchDocument(matcher, doc, 0)) {
            QString line = h.lineText;
            // The closing bracket is put in first, so markStart still points at the right place
            // for the opening one.
            line.insert(h.markStart + h.markLength, ']').insert(h.markStart, '[');
            shown << QString("%1:%2:%3").arg(h.line).arg(h.column).arg(line);
        }
        QCOMPARE(shown, expected);
    }

    // A long line is shown around its matches: matches close together share one stretch,
    // distant ones are joined by "...", and every match of the line is marked in one text.
    void longLinesShowEveryMatch()
    {
        // One line of about 15000 bytes: one needle after 5000 letters, and two more needles 7
        // bytes apart after another 5000.
        const QByteArray doc = QByteArray(5000, 'a') + " needle " + QByteArray(5000, 'b') +
                               " needle needle " + QByteArray(5000, 'c') + "\n";
        TTextMatcher matcher(Query("needle", ""));
        const QList<TSearchHit> hits = ProjectSearch::SearchDocument(matcher, doc, 0);
        QCOMPARE(hits.size(), 3);
        const QString text = hits.first().lineText;
        QVERIFY(text.size() < 1600);
        QVERIFY(text.startsWith("...") && text.endsWith("..."));
        // The text starts and ends with "...", and a third joins the stretch round the first
        // needle to the stretch holding the other two.
        QCOMPARE(text.count("..."), 3);
        int lastMark = -1;
        for (const TSearchHit &h : hits) {
            QCOMPARE(h.lineText, text);
            QCOMPARE(h.lineText.mid(h.markStart, h.markLength), QString("needle"));
            QVERIFY(h.markStart > lastMark);
            lastMark = h.markStart;
        }
        // The two close needles share one stretch, so their marks lie exactly "needle " apart: 7.
        QCOMPARE(hits.at(2).markStart - hits.at(1).markStart, 7);
    }

    // A FIFO or a device among the files is never read: opening a FIFO would wait for a
    // writer for good, and a device may never end.
    void onlyRegularFilesAreRead()
    {
        TTestRoot root;
        const QString dir = root.File("proj");
        Put(dir + "/a.php", "needle\n");
        const QByteArray fifo = QFile::encodeName(dir + "/pipe.php");
        // A FIFO and a link to /dev/zero, both with a searched extension, are listed as files
        // before the regular file.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link("/dev/zero", dir + "/zero.php"));
        TSearchRequest request;
        request.query = Query("needle", "");
        request.files = {dir + "/pipe.php", dir + "/zero.php", dir + "/a.php"};
        request.rootDir = dir;
        request.extensions = {"php"};
        request.baseDir = dir;
        TProjectSearch search;
        QSignalSpy finished(&search, &TProjectSearch::Finished);
        search.Start(request);
        if (!finished.wait(30000)) {
            // Let a reader stuck in the FIFO go before failing.
            const int w = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
            search.Wait();
            QFAIL("the search waited on the FIFO");
        }
        const TSearchSummary &s = search.Summary();
        QCOMPARE(s.filesSearched, 1);
        QCOMPARE(s.matches, 1);
        // Both are listed as unreadable in the order given, and only a.php is searched.
        QCOMPARE(s.unreadable, (QStringList{dir + "/pipe.php", dir + "/zero.php"}));
    }

    void longLinesShowTheirMatch()
    {
        const QByteArray doc = QByteArray(5000, 'a') + " needle " + QByteArray(5000, 'b') + "\n";
        TTextMatcher matcher(Query("needle", ""));
        const QList<TSearchHit> hits = ProjectSearch::SearchDocument(matcher, doc, 0);
        QCOMPARE(hits.size(), 1);
        const TSearchHit &h = hits.first();
        // 5000 letters and a space come before the needle, so its byte column is 5001.
        QCOMPARE(h.column, 5001);
        QVERIFY(h.lineText.size() < 1000);
        QCOMPARE(h.lineText.mid(h.markStart, h.markLength), QString("needle"));
        QVERIFY(h.lineText.startsWith("...") && h.lineText.endsWith("..."));
    }

    void cancelStopsBetweenFiles()
    {
        TTestRoot root;
        TSearchRequest request;
        request.query = Query("x", "");
        // 1000 files, each holding one "x", named in the request so they are searched in order.
        for (int i = 0; i < 1000; ++i) {
            request.files << root.File(QString("f%1.php").arg(i));
            WriteAll(request.files.last(), "x\n");
        }
        std::atomic<bool> cancel{false};
        int delivered = 0;
        const TSearchSummary s = ProjectSearch::Run(
            request, cancel, [&](const TSearchedFile &, const QList<TSearchHit> &) { ++delivered; },
            [&](int done, int) {
                if (done == 500)
                    cancel = true;
            });
        QVERIFY(s.cancelled);
        // File 500 may or may not have been read by then; nothing after it is taken.
        QVERIFY2(s.filesSearched == 500 || s.filesSearched == 501,
                 qPrintable(QString::number(s.filesSearched)));
        // The hit callback ran once for each file searched, as each file holds a hit.
        QCOMPARE(delivered, s.filesSearched);
    }

    void workerDeliversAndCancels()
    {
        TTestRoot root;
        const QString dir = root.File("many");
        for (int i = 0; i < 3000; ++i)
            Put(QString("%1/d%2/f%3.php").arg(dir).arg(i / 100).arg(i, 4, 10, QChar('0')),
                QByteArray("<?php\n") + QByteArray(2000, ' ') + "\n$needle = 1;\n");
        TProjectSearch search;
        QSignalSpy finished(&search, &TProjectSearch::Finished);
        TSearchRequest request;
        request.query = Query("$needle", "c");
        request.rootDir = dir;
        request.baseDir = dir;
        request.extensions = {"php"};
        search.Start(request);
        // Start returns while the search is still running, and Finished is awaited through the
        // event loop.
        QVERIFY(search.IsRunning());
        QVERIFY(finished.wait(30000));
        QVERIFY(!search.IsRunning());
        QCOMPARE(search.Summary().matches, 3000);
        QCOMPARE(search.Hits().size(), 3000);
        QCOMPARE(search.Files().first().name, QString("d0/f0000.php"));
        QCOMPARE(search.Hits().last().line, 3);

        // Cancelled as soon as the first results arrive: the run stops short, and what it
        // found so far stays, grouped by file in order.
        QSignalSpy found(&search, &TProjectSearch::HitsFound);
        // Cancel comes right after Start, so the run ends well short of the 3000 files.
        request.files = {};
        search.Start(request);
        search.Cancel();
        QVERIFY(finished.wait(30000));
        QVERIFY(search.Summary().cancelled);
        QVERIFY(search.Summary().filesSearched < 3000);
        // Every file found so far holds one hit, so the hits and files stay equal in number, and
        // the files come in strictly rising path order.
        QCOMPARE(search.Hits().size(), search.Files().size());
        for (int i = 1; i < search.Files().size(); ++i)
            QVERIFY(search.Files().at(i - 1).path < search.Files().at(i).path);
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestProjectSearch)
#include "tst_projectsearch.moc"
