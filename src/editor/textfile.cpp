// Byte-exact text file loading and saving for the editing control.
#include "textfile.h"

#include "common/exceptions.h"
#include "common/fileio.h"

#include <Qsci/qsciscintilla.h>

#include <cstring>

namespace TextFile {

int DetectEolMode(const QByteArray &documentBytes)
{
    const char *d = documentBytes.constData();
    const qsizetype n = documentBytes.size();
    const void *lf = std::memchr(d, '\n', size_t(n));
    const void *cr = std::memchr(d, '\r', lf ? size_t(static_cast<const char *>(lf) - d) : size_t(n));
    if (cr) {
        const char *c = static_cast<const char *>(cr);
        return (c + 1 < d + n && c[1] == '\n') ? QsciScintilla::EolWindows : QsciScintilla::EolMac;
    }
    return QsciScintilla::EolUnix;
}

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

void SetDocumentBytes(QsciScintilla *editor, const QByteArray &bytes, bool utf8)
{
    const bool readOnly = editor->isReadOnly();
    if (readOnly)
        editor->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 0L);
    editor->setUtf8(utf8);
    editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    editor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(bytes.size() + 1));
    if (!bytes.isEmpty())
        editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                              static_cast<unsigned long>(bytes.size()), bytes.constData());
    editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1L);
    editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor->setEolMode(static_cast<QsciScintilla::EolMode>(DetectEolMode(bytes)));
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    if (readOnly)
        editor->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1L);
}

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

TTextEncoding Load(QsciScintilla *editor, const QString &path, bool *splitLongLines)
{
    const QByteArray bytes = FileIO::ReadFile(path);
    const TTextEncoding encoding = Detect(bytes);
    const bool utf8 = encoding != TTextEncoding::EightBit;
    bool split = false;
    const QByteArray document = ToDocument(bytes, encoding);
    SetDocumentBytes(editor, SplitLongLines(document, LongLineLimit, utf8, split), utf8);
    if (splitLongLines)
        *splitLongLines = split;
    return encoding;
}

void Save(QsciScintilla *editor, const QString &path, TTextEncoding encoding)
{
    FileIO::WriteFileAtomic(path, FromDocument(DocumentBytes(editor), encoding));
}

} // namespace TextFile
