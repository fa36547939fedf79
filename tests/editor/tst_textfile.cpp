// Loading files into a real QScintilla control and saving them back: every kind of 8-bit and
// UTF-16 text must come back byte for byte when nothing was changed.
#include "editor/textfile.h"

#include "common/exceptions.h"
#include "testroot.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TstTextFile : public QObject {
    Q_OBJECT
private slots:
    void utf8Validation_data();
    void utf8Validation();
    void roundTrip_data();
    void roundTrip();
    void editedUtf16KeepsEncoding();
    void editedEightBitKeepsUntouchedBytes();
    void newLinesFollowFileLineEnds_data();
    void newLinesFollowFileLineEnds();
    void failedSaveKeepsFile();
    void longLinesAreSplitForDisplay_data();
    void longLinesAreSplitForDisplay();
    void textArrivesInWholePieces_data();
    void textArrivesInWholePieces();
    void linesCountedAsTheControlCounts_data();
    void linesCountedAsTheControlCounts();

private:
    // One temporary directory is shared by every test and row; the tests reuse fixed file names,
    // so each write replaces what the previous row left there.
    QTemporaryDir m_dir;
};

// Builds a UTF-16 file image: a byte order mark, then each QChar code unit as two bytes in the
// chosen order. For example, with le true, "x" becomes FF FE 78 00, and with le false it becomes
// FE FF 00 78.
static QByteArray Utf16(const QString &s, bool le)
{
    QByteArray b = le ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        b.append(le ? lo : hi);
        b.append(le ? hi : lo);
    }
    return b;
}

void TstTextFile::utf8Validation_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // An empty buffer counts as valid UTF-8. The ASCII row and the last two rows are longer than
    // eight bytes, so the checker must look at bytes after its first eight and must reject a
    // sequence cut off at the very end.
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii longer than a word") << QByteArray("<?php echo 'hello world';\n") << true;
    QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9") << true;
    QTest::newRow("three-byte euro") << QByteArray("\xE2\x82\xAC") << true;
    QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("latin-1 e acute") << QByteArray("caf\xE9") << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << false;
    // These rows are well-formed in shape but still rejected: overlong forms, a surrogate code
    // point and a value above the Unicode range must all fail, not only stray high bytes.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("truncated at end") << QByteArray("abcdefgh\xE2\x82") << false;
    QTest::newRow("high byte after 8 ascii") << QByteArray("abcdefgh\xFF") << false;
}

void TstTextFile::utf8Validation()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(TextFile::IsValidUtf8(bytes.constData(), bytes.size()), valid);
}

void TstTextFile::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    // The encoding column holds plain ints, so every expected value is the enum cast to int, and
    // the test compares it the same way.
    const int u8 = int(TTextEncoding::Utf8), b8 = int(TTextEncoding::EightBit);
    // An empty file is detected as UTF-8, and NUL bytes alone do not stop UTF-8 detection.
    QTest::newRow("empty file") << QByteArray() << u8;
    QTest::newRow("LF") << QByteArray("<?php\necho 1;\n") << u8;
    QTest::newRow("CRLF") << QByteArray("<?php\r\necho 1;\r\n") << u8;
    QTest::newRow("CR only") << QByteArray("a\rb\rc") << u8;
    QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd\n\r\n") << u8;
    QTest::newRow("no final newline") << QByteArray("<?php echo 1;") << u8;
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF<?php // \xC3\xA9\n") << u8;
    QTest::newRow("utf-8 text") << QByteArray("// \xE2\x82\xAC \xF0\x9F\x98\x80\n") << u8;
    QTest::newRow("latin-1 bytes") << QByteArray("// caf\xE9 na\xEFve\r\n") << b8;
    // A single invalid sequence anywhere in the file makes the whole file EightBit, even when
    // valid UTF-8 is also present.
    QTest::newRow("mixed utf-8 and latin-1") << QByteArray("\xC3\xA9 and \xE9\n") << b8;
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c\n", 7) << u8;
    QTest::newRow("NUL and high bytes") << QByteArray("\0\xFF\xFE\x80\n", 5) << b8;
    QTest::newRow("utf-16 LE") << Utf16(QStringLiteral("<?php\r\necho '\u00e9\u20ac';\r\n"), true)
                               << int(TTextEncoding::Utf16LE);
    QTest::newRow("utf-16 BE") << Utf16(QStringLiteral("x\ny"), false) << int(TTextEncoding::Utf16BE);
    // A mark with nothing after it is still UTF-16. An odd byte count or an unpaired surrogate
    // after a mark gives EightBit, so the mark bytes then come back as ordinary data.
    QTest::newRow("utf-16 mark only") << QByteArray("\xFF\xFE", 2) << int(TTextEncoding::Utf16LE);
    QTest::newRow("utf-16 odd length") << QByteArray("\xFF\xFEx\0y", 5) << b8;
    QTest::newRow("utf-16 lone surrogate") << QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6) << b8;
}

void TstTextFile::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    const QString in = m_dir.filePath(QStringLiteral("in.php"));
    const QString out = m_dir.filePath(QStringLiteral("out.php"));
    WriteAll(in, bytes);
    QsciScintilla ed;
    // Load must leave the control unmodified and with no undo history, so filling the control is
    // not recorded as a user edit.
    const TTextEncoding enc = TextFile::Load(&ed, in);
    QCOMPARE(int(enc), encoding);
    QVERIFY(!ed.isModified());
    QVERIFY(!ed.isUndoAvailable());
    // Saving with the detected encoding must reproduce the input exactly, including a byte order
    // mark, mixed line ends and NULs.
    TextFile::Save(&ed, out, enc);
    QCOMPARE(ReadAll(out), bytes);
}

void TstTextFile::editedUtf16KeepsEncoding()
{
    const QString path = m_dir.filePath(QStringLiteral("u16.txt"));
    WriteAll(path, Utf16(QStringLiteral("\u00e9t\u00e9\r\n"), true));
    QsciScintilla ed;
    const TTextEncoding enc = TextFile::Load(&ed, path);
    // The control holds the decoded text without the mark; Save writes the mark again in front.
    QCOMPARE(ed.text(), QStringLiteral("\u00e9t\u00e9\r\n"));
    // The inserted character must come out as a UTF-16 LE code unit right after the mark, not in
    // UTF-8.
    ed.insertAt(QStringLiteral("\u20ac"), 0, 0);
    TextFile::Save(&ed, path, enc);
    QCOMPARE(ReadAll(path), Utf16(QStringLiteral("\u20ac\u00e9t\u00e9\r\n"), true));
}

void TstTextFile::editedEightBitKeepsUntouchedBytes()
{
    const QString path = m_dir.filePath(QStringLiteral("l1.php"));
    WriteAll(path, QByteArray("first \xE9\r\nsecond\nthird \xFF"));
    QsciScintilla ed;
    const TTextEncoding enc = TextFile::Load(&ed, path);
    QCOMPARE(int(enc), int(TTextEncoding::EightBit));
    // The E9 and FF bytes sit on lines that are not edited, and both must survive unchanged, as
    // must the mix of CRLF and LF line ends.
    ed.insertAt(QStringLiteral("X"), 1, 0); // only the second line changes
    TextFile::Save(&ed, path, enc);
    QCOMPARE(ReadAll(path), QByteArray("first \xE9\r\nXsecond\nthird \xFF"));
}

void TstTextFile::newLinesFollowFileLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    // SCI_NEWLINE inserts the control's current line end, so the result shows which end Load
    // chose. The LF row holds one LF and one CRLF, and LF, the one that comes first, wins. A file
    // with no break gets LF.
    QTest::newRow("CRLF file") << QByteArray("a\r\nb") << QByteArray("\r\na\r\nb");
    QTest::newRow("LF file") << QByteArray("a\nb\r\n") << QByteArray("\na\nb\r\n");
    QTest::newRow("CR file") << QByteArray("a\rb") << QByteArray("\ra\rb");
    QTest::newRow("single line") << QByteArray("a") << QByteArray("\na");
}

void TstTextFile::newLinesFollowFileLineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    const QString path = m_dir.filePath(QStringLiteral("eol.txt"));
    WriteAll(path, bytes);
    QsciScintilla ed;
    const TTextEncoding enc = TextFile::Load(&ed, path);
    ed.setCursorPosition(0, 0);
    ed.SendScintilla(QsciScintillaBase::SCI_NEWLINE);
    TextFile::Save(&ed, path, enc);
    QCOMPARE(ReadAll(path), expected);
}

void TstTextFile::failedSaveKeepsFile()
{
    QsciScintilla ed;
    ed.setText(QStringLiteral("text"));
    const QString missing = m_dir.filePath(QStringLiteral("no/such/dir/a.php"));
    // The parent directory does not exist, so the save throws EFileError and no file is left at
    // that path.
    QVERIFY_THROWS_EXCEPTION(EFileError, TextFile::Save(&ed, missing, TTextEncoding::Utf8));
    QVERIFY(!QFileInfo::exists(missing));
    // A directory in the way: the directory stays, nothing else appears beside it.
    const QString dirPath = m_dir.filePath(QStringLiteral("adir"));
    QVERIFY(QDir().mkpath(dirPath));
    // Saving onto an existing directory must throw and must leave the directory in place.
    QVERIFY_THROWS_EXCEPTION(EFileError, TextFile::Save(&ed, dirPath, TTextEncoding::Utf8));
    QVERIFY(QFileInfo(dirPath).isDir());
}

void TstTextFile::longLinesAreSplitForDisplay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("short lines") << QByteArray("abc\nde\n") << true << QByteArray("abc\nde\n");
    // The limit is 4 bytes, so a line of exactly 4 is kept whole. Each inserted break is a bare
    // LF, even inside a CRLF line.
    QTest::newRow("exactly the limit") << QByteArray("abcd\nx") << true << QByteArray("abcd\nx");
    QTest::newRow("one over") << QByteArray("abcde\n") << true << QByteArray("abcd\ne\n");
    QTest::newRow("many pieces") << QByteArray("abcdefghij") << true
                                 << QByteArray("abcd\nefgh\nij");
    QTest::newRow("CR LF line") << QByteArray("abcdef\r\nx") << true
                                << QByteArray("abcd\nef\r\nx");
    // With UTF-8 on, the cut at 4 would fall inside the two-byte character, so the cut moves after
    // it and the piece grows to 5 bytes. With 8-bit text, the cut falls at 4 between the two
    // bytes.
    QTest::newRow("no cut inside a character")
        << QByteArray("abc\xC3\xA9" "fg") << true << QByteArray("abc\xC3\xA9\nfg");
    QTest::newRow("8-bit cuts anywhere")
        << QByteArray("abc\xC3\xA9" "fg") << false << QByteArray("abc\xC3\n\xA9" "fg");
}

void TstTextFile::longLinesAreSplitForDisplay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QByteArray, shown);
    // split starts true, so the check below proves SplitLongLines sets it back to false when it
    // returns the input unchanged.
    bool split = true;
    QCOMPARE(TextFile::SplitLongLines(bytes, 4, utf8, split), shown);
    QCOMPARE(split, shown != bytes);
}

// A text given in pieces ends as the same bytes, unmodified, with no undo history; each piece
// ends after a line break when one is in reach and never inside a character.
void TstTextFile::textArrivesInWholePieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QList<int>>("ends"); // where each piece ends
    // With maxBytes 5, the first piece can reach offset 5; its last break is at index 2, so it
    // ends at 3. It then ends at 6 and 9 in the same way.
    QTest::newRow("LF lines") << QByteArray("ab\ncd\nef\n") << true << 5 << QList<int>{3, 6, 9};
    QTest::newRow("CR LF kept together")
        << QByteArray("ab\r\ncd\r\n") << true << 4 << QList<int>{4, 8};
    QTest::newRow("lone CR") << QByteArray("ab\rcd\ref") << true << 4 << QList<int>{3, 6, 8};
    // With maxBytes 3 and no break, the piece from offset 3 would reach 6 and split a character,
    // so it stops at 5 instead.
    QTest::newRow("no break: whole characters")
        << QByteArray("a\xC3\xA9\xC3\xA9\xC3\xA9") << true << 3 << QList<int>{3, 5, 7};
    QTest::newRow("8-bit, no break") << QByteArray("abcdefg") << false << 3 << QList<int>{3, 6, 7};
    QTest::newRow("last piece without break")
        << QByteArray("abc\nde") << true << 4 << QList<int>{4, 6};
    QTest::newRow("one piece") << QByteArray("abc\n") << true << 100 << QList<int>{4};
}

void TstTextFile::textArrivesInWholePieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(int, maxBytes);
    QFETCH(QList<int>, ends);
    QsciScintilla ed;
    ed.setText(QStringLiteral("old text"));
    // The control starts read-only with old text, so BeginDocument must clear it despite read-only
    // mode and must apply the UTF-8 flag checked at the end.
    ed.setReadOnly(true);
    TextFile::BeginDocument(&ed, bytes, utf8);
    QCOMPARE(ed.length(), 0);
    QList<int> seen;
    for (qsizetype at = 0; at < bytes.size();) {
        // AppendPiece returns the offset just past the piece it added, and the next call starts
        // there. After every piece the control must hold exactly the prefix so far, still
        // unmodified and still read-only.
        at = TextFile::AppendPiece(&ed, bytes, at, maxBytes);
        seen << int(at);
        QCOMPARE(TextFile::DocumentBytes(&ed), bytes.left(at));
        QVERIFY(!ed.isModified());
        QVERIFY(ed.isReadOnly());
        // A call that returned the same offset would loop forever; this check fails the row once
        // more pieces appear than are expected.
        QVERIFY(seen.size() <= ends.size()); // no endless loop
    }
    // EndDocument leaves no undo history from the pieces, but later edits are recorded normally.
    TextFile::EndDocument(&ed);
    QCOMPARE(seen, ends);
    QCOMPARE(TextFile::DocumentBytes(&ed), bytes);
    QVERIFY(!ed.isModified());
    QVERIFY(!ed.isUndoAvailable());
    QCOMPARE(ed.isUtf8(), utf8);
    // Edits after the last piece are recorded again.
    ed.setReadOnly(false);
    ed.insertAt(QStringLiteral("x"), 0, 0);
    QVERIFY(ed.isModified());
    QVERIFY(ed.isUndoAvailable());
}

void TstTextFile::linesCountedAsTheControlCounts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    // A CRLF pair counts as one break and a lone CR as one. The last row holds LF, LF, CRLF and
    // CR, giving 4 lines, and an empty buffer has 0.
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("one line, no break") << QByteArray("abc") << 1;
    QTest::newRow("one line with break") << QByteArray("abc\n") << 1;
    QTest::newRow("only a break") << QByteArray("\n") << 1;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << 2;
    QTest::newRow("lone CR") << QByteArray("a\rb") << 2;
    QTest::newRow("mixed, last unended") << QByteArray("a\r\nb\nc\rd") << 4;
    QTest::newRow("empty lines") << QByteArray("\n\n\r\n\r") << 4;
}

void TstTextFile::linesCountedAsTheControlCounts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    QCOMPARE(TextFile::CountLines(bytes), lines);
    QsciScintilla ed;
    TextFile::SetDocumentBytes(&ed, bytes, true);
    // The control counts one more (the empty line after a final break, or after nothing).
    const bool ended = bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');
    // For "abc\n", CountLines gives 1 and the control reports 2. For "abc", both give 1.
    QCOMPARE(ed.lines(), ended ? lines + 1 : lines);
}

// QTEST_MAIN creates a QApplication when the widgets module is linked, which the QsciScintilla
// controls in every test need.
QTEST_MAIN(TstTextFile)
#include "tst_textfile.moc"
