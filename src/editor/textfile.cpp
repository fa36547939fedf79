// Byte-exact text file loading and saving for the editing control.
#include "textfile.h"

#include "common/exceptions.h"
#include "common/fileio.h"

#include <Qsci/qsciscintilla.h>

#include <cstring>

namespace TextFile {

// The first line break decides the mode. A CR directly before an LF gives Windows, a CR followed
// by anything else gives Mac, and no CR before the first LF gives Unix. Unix is also the result
// for empty text or text without breaks. For example, "a\r\nb\n" gives Windows and "a\rb\n" gives
// Mac.
int DetectEolMode(const QByteArray &documentBytes)
{
    const char *d = documentBytes.constData();
    const qsizetype n = documentBytes.size();
    const void *lf = std::memchr(d, '\n', size_t(n));
    // The CR is searched for only before the first LF, so a CR later in the text cannot override
    // an earlier Unix break.
    const void *cr = std::memchr(d, '\r', lf ? size_t(static_cast<const char *>(lf) - d) : size_t(n));
    if (cr) {
        const char *c = static_cast<const char *>(cr);
        // The bounds test handles a CR as the very last byte, which counts as Mac.
        return (c + 1 < d + n && c[1] == '\n') ? QsciScintilla::EolWindows : QsciScintilla::EolMac;
    }
    return QsciScintilla::EolUnix;
}

// Returns the raw bytes in the control's own encoding; an empty document gives an empty array.
QByteArray DocumentBytes(QsciScintilla *editor)
{
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length <= 0)
        return {};
    // The character pointer gives the whole text in one piece, NUL bytes included.
    const auto *p = static_cast<const char *>(
        editor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QByteArray(p, length);
}

// Prepares an empty document to be filled in pieces; callers then use AppendPiece, and EndDocument
// when done. Read-only is lifted for the duration because the control refuses to change a
// read-only document. The code page is set before any text arrives. Undo collection is off, so the
// load leaves no undo history. The line-end mode is detected from the whole text, so newly typed
// breaks match the file's.
void BeginDocument(QsciScintilla *editor, const QByteArray &bytes, bool utf8)
{
    const bool readOnly = editor->isReadOnly();
    if (readOnly)
        editor->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 0L);
    editor->setUtf8(utf8);
    editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    editor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    // Room for the first piece only: making room for all of a large text touches every page
    // of it, which is a pass's worth of time on its own (see ReserveDocument).
    ReserveDocument(editor, qMin(bytes.size(), PieceBytes));
    editor->setEolMode(static_cast<QsciScintilla::EolMode>(DetectEolMode(bytes)));
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    if (readOnly)
        editor->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1L);
}

// Asks the control for room for size plus one bytes; the text itself does not change.
void ReserveDocument(QsciScintilla *editor, qsizetype size)
{
    editor->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(size + 1));
}

// Appends bytes from `from` up to at most maxBytes further, and returns where the piece ended,
// which the caller passes back as the next `from`. When nothing is left it returns bytes.size().
// For example, with maxBytes 4 and "ab\ncdefg" from 0, the LF at 2 gives a cut at 3.
qsizetype AppendPiece(QsciScintilla *editor, const QByteArray &bytes, qsizetype from,
                      qsizetype maxBytes)
{
    const qsizetype n = bytes.size();
    if (from >= n)
        return n;
    qsizetype end = n;
    if (n - from > maxBytes) {
        const char *d = bytes.constData();
        // At least one byte is taken even when maxBytes is 0 or less, so repeated calls always
        // advance.
        end = from + qMax<qsizetype>(1, maxBytes);
        // After the last line feed in reach, else a carriage return (not the first half of a
        // CR LF), else at the start of a character.
        qsizetype cut = -1;
        for (qsizetype i = end - 1; i >= from && cut < 0; --i)
            if (d[i] == '\n')
                cut = i + 1;
        // Here i+1 stays inside the array, because end is below n whenever this branch runs.
        for (qsizetype i = end - 1; i >= from && cut < 0; --i)
            if (d[i] == '\r' && d[i + 1] != '\n')
                cut = i + 1;
        if (cut < 0) {
            cut = end;
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split,
            // but never back to `from` itself.
            while (cut > from + 1 && (static_cast<unsigned char>(d[cut]) & 0xC0) == 0x80)
                --cut;
        }
        end = cut;
    }
    const bool readOnly = editor->isReadOnly();
    if (readOnly)
        editor->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 0L);
    editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(end - from),
                          bytes.constData() + from);
    if (readOnly)
        editor->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1L);
    return end;
}

// Undo is turned back on with an empty history, and the save point marks the loaded text as
// unmodified.
void EndDocument(QsciScintilla *editor)
{
    editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1L);
    editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
}

// Loads everything as one piece: the maxBytes equal to the full size means no cut is searched for.
void SetDocumentBytes(QsciScintilla *editor, const QByteArray &bytes, bool utf8)
{
    BeginDocument(editor, bytes, utf8);
    ReserveDocument(editor, bytes.size());
    AppendPiece(editor, bytes, 0, bytes.size());
    EndDocument(editor);
}

// Every LF counts as a break, and a CR only when no LF follows it, so CR LF counts once. A final
// break does not open a counted empty line. For example, "a\r\nb" gives 2, "a\n" gives 1, and
// empty text gives 0.
int CountLines(const QByteArray &documentBytes)
{
    const char *d = documentBytes.constData();
    const qsizetype n = documentBytes.size();
    if (n == 0)
        return 0;
    const auto next = [d, n](const char *from, char c) {
        return static_cast<const char *>(std::memchr(from, c, size_t(d + n - from)));
    };
    qsizetype breaks = 0;
    for (const char *p = next(d, '\n'); p; p = next(p + 1, '\n'))
        ++breaks;
    for (const char *p = next(d, '\r'); p; p = next(p + 1, '\r'))
        if (p + 1 == d + n || p[1] != '\n')
            ++breaks;
    const char last = d[n - 1];
    return int(last == '\n' || last == '\r' ? breaks : breaks + 1);
}

// Breaks every stretch longer than limit bytes between LFs (a lone CR does not end a stretch) by
// inserting LFs. limit must be positive. With limit 4, "abcdefghij" becomes "abcd\nefgh\nij". In
// UTF-8 a break waits for the next character start, so a line can run up to three bytes over.
// split is set only when a break was actually inserted.
QByteArray SplitLongLines(const QByteArray &bytes, qsizetype limit, bool utf8, bool &split)
{
    split = false;
    const char *d = bytes.constData();
    const qsizetype n = bytes.size();
    // A quick pass: most files have no long line and are returned as they are.
    qsizetype start = 0;
    bool any = false;
    while (start < n) {
        const void *lf = std::memchr(d + start, '\n', size_t(n - start));
        const qsizetype end = lf ? static_cast<const char *>(lf) - d : n;
        if (end - start > limit) {
            any = true;
            break;
        }
        start = end + 1;
    }
    // Nothing exceeds the limit, so the input is returned as it is.
    if (!any)
        return bytes;
    QByteArray out;
    out.reserve(n + n / limit + 1);
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = d[i];
        const bool continuation = utf8 && (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (c != '\n' && run >= limit && !continuation) {
            out.append('\n');
            run = 0;
            split = true;
        }
        out.append(c);
        run = c == '\n' ? 0 : run + 1;
    }
    return out;
}

// utf8 is set for every encoding except EightBit. Lines are counted after splitting, so lineCount
// matches what the control will hold.
TLoadedText Read(const QString &path)
{
    TLoadedText text;
    const QByteArray bytes = FileIO::ReadFile(path);
    text.encoding = Detect(bytes);
    text.utf8 = text.encoding != TTextEncoding::EightBit;
    text.document = SplitLongLines(ToDocument(bytes, text.encoding), LongLineLimit, text.utf8,
                                   text.split);
    text.lineCount = CountLines(text.document);
    return text;
}

// The control receives the split text. The detected encoding is returned, and splitLongLines, when
// given, reports whether any line was broken.
TTextEncoding Load(QsciScintilla *editor, const QString &path, bool *splitLongLines)
{
    const TLoadedText text = Read(path);
    SetDocumentBytes(editor, text.document, text.utf8);
    if (splitLongLines)
        *splitLongLines = text.split;
    return text.encoding;
}

// The control's bytes are converted with FromDocument to the encoding given, then written with
// FileIO::WriteFileAtomic.
void Save(QsciScintilla *editor, const QString &path, TTextEncoding encoding)
{
    FileIO::WriteFileAtomic(path, FromDocument(DocumentBytes(editor), encoding));
}

} // namespace TextFile
