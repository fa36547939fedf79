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
#include <thread>

namespace
{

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
    WriteAll(path, bytes);
}

} // namespace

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
        QTest::newRow("whole words") << php << "name"
                                     << "w" << QStringList{"1:1:4", "2:6:4"};
        QTest::newRow("no match") << php << "absent"
                                  << "" << QStringList{};
        QTest::newRow("line start and end") << QByteArray("ab\nxab\nab") << "ab"
                                            << "" << QStringList{"0:0:2", "1:1:2", "2:0:2"};
        QTest::newRow("two on a line") << QByteArray("aaaa") << "aa"
                                       << "" << QStringList{"0:0:2", "0:2:2"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb x\r\nx") << "x"
                               << "" << QStringList{"1:2:1", "2:0:1"};
        QTest::newRow("lone CR") << QByteArray("a\rb x\rx") << "x"
                                 << "" << QStringList{"1:2:1", "2:0:1"};
        QTest::newRow("utf-8 columns are bytes")
            << QByteArray("\xc3\xa9t\xc3\xa9 caf\xc3\xa9\n") << "café"
            << "c" << QStringList{"0:6:5"};
        QTest::newRow("unicode case") << QByteArray("CAF\xc3\x89\n") << "café"
                                      << "" << QStringList{"0:0:5"};
        QTest::newRow("word beside a letter") << QByteArray("\xc3\xa9x x") << "x"
                                              << "w" << QStringList{"0:4:1"};
        QTest::newRow("word beside punctuation")
            << QByteArray("u\xe2\xa7\xbcid\xe2\xa7\xbd id2") << "id" << "w" << QStringList{"0:4:2"};
        QTest::newRow("word beside an 8-bit letter") << QByteArray("\xe9id id") << "id" << "w"
                                                     << QStringList{"0:4:2"};
        QTest::newRow("regex") << php << "\\$\\w+"
                               << "rc" << QStringList{"1:0:5", "2:5:5", "2:13:6"};
        QTest::newRow("regex anchors") << QByteArray("ab\nba\n") << "^b|b$"
                                       << "r" << QStringList{"0:1:1", "1:0:1"};
        QTest::newRow("regex stays in its line") << QByteArray("a\nb\n") << "a\\s*b"
                                                 << "r" << QStringList{};
        QTest::newRow("regex whole word") << php << "name"
                                          << "rw" << QStringList{"1:1:4", "2:6:4"};
        QTest::newRow("regex on 8-bit text") << QByteArray("caf\xe9 x\n") << "x"
                                             << "r" << QStringList{"0:5:1"};
        QTest::newRow("regex after utf-8") << QByteArray("\xc3\xa9\n\xc3\xa9 k9") << "k\\d"
                                           << "r" << QStringList{"1:3:2"};
        QTest::newRow("empty last line") << QByteArray("x\n") << "^"
                                         << "r" << QStringList{"0:0:0"};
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
        quint32 seed = 12345;
        for (int round = 0; round < 40; ++round) {
            QByteArray doc;
            const int length = 1 + round * 7;
            for (int i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                doc += alphabet.at(int((seed >> 16) % alphabet.size())).toLatin1();
            }
            const QStringList plain = Matches(doc, Query(text, flags));
            const QStringList expression =
                Matches(doc, Query(QRegularExpression::escape(text), flags + 'r'));
            QVERIFY2(plain == expression, doc.toPercentEncoding().constData());
        }
    }

    void invalidQueries()
    {
        QVERIFY(!TTextMatcher(Query("", "")).IsValid());
        TTextMatcher bad(Query("(unclosed", "r"));
        QVERIFY(!bad.IsValid());
        QVERIFY(bad.ErrorText().startsWith("Invalid regular expression"));
        QVERIFY(Matches("anything", Query("(unclosed", "r")).isEmpty());
    }

    void replacements_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain keeps CR LF") << QByteArray("old\r\nold x\r\n") << "old"
                                           << "c"
                                           << "new" << QByteArray("new\r\nnew x\r\n");
        QTest::newRow("whole words") << QByteArray("id idx id") << "id"
                                     << "w"
                                     << "key" << QByteArray("key idx key");
        QTest::newRow("groups") << QByteArray("f(a, b)\n") << "f\\((\\w), (\\w)\\)"
                                << "r"
                                << "g($2, $1)" << QByteArray("g(b, a)\n");
        QTest::newRow("8-bit bytes kept")
            << QByteArray("caf\xe9 old\xff\n") << "old"
            << "r" << QString::fromLatin1("n\xe9w") << QByteArray("caf\xe9 n\xe9w\xff\n");
        QTest::newRow("no final newline") << QByteArray("a b a") << "a"
                                          << "c"
                                          << "" << QByteArray(" b ");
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
        Put(dir + "/a.php", "<?php\n// needle\n");
        Put(dir + "/sub/b.php", "needle needle\n");
        Put(dir + "/sub/c.inc", "no match here\n");
        Put(dir + "/bin.php", QByteArray("needle\0\x01", 8));
        Put(dir + "/big.php", QByteArray(2000, 'x') + "needle");
        Put(dir + "/notes.txt", "needle\n"); // not a searched extension
        Put(dir + "/.git/x.php", "needle\n");
        // UTF-16 with its mark: searched as the editor reads it.
        const QString u16 = QStringLiteral("x\nneedle\n");
        QByteArray le("\xff\xfe");
        for (QChar c : u16)
            le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        Put(dir + "/wide.php", le);
        TSearchRequest request;
        request.query = Query("needle", "");
        request.files = {dir + "/sub/c.inc"}; // explicit files come first
        request.rootDir = dir;
        request.extensions = {"php", "INC"};
        request.baseDir = dir;
        request.sizeLimit = 1000;
        // An open editor's unsaved text replaces the file's.
        request.editorTexts.insert(dir + "/sub/c.inc", "unsaved needle\n");
        std::atomic<bool> cancel{false};
        QStringList lines;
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
        QCOMPARE(summary.binarySkipped, 1);
        QCOMPARE(summary.largeSkipped, 1);
        QCOMPARE(summary.filesSearched, 4);
        QCOMPARE(summary.filesMatched, 4);
        QCOMPARE(summary.matches, 5);
        QVERIFY(!summary.cancelled);
    }

    void longLinesShowTheirMatch()
    {
        const QByteArray doc = QByteArray(5000, 'a') + " needle " + QByteArray(5000, 'b') + "\n";
        TTextMatcher matcher(Query("needle", ""));
        const QList<TSearchHit> hits = ProjectSearch::SearchDocument(matcher, doc, 0);
        QCOMPARE(hits.size(), 1);
        const TSearchHit &h = hits.first();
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
        request.files = {};
        search.Start(request);
        search.Cancel();
        QVERIFY(finished.wait(30000));
        QVERIFY(search.Summary().cancelled);
        QVERIFY(search.Summary().filesSearched < 3000);
        QCOMPARE(search.Hits().size(), search.Files().size());
        for (int i = 1; i < search.Files().size(); ++i)
            QVERIFY(search.Files().at(i - 1).path < search.Files().at(i).path);
    }
};

QTEST_GUILESS_MAIN(TestProjectSearch)
#include "tst_projectsearch.moc"
