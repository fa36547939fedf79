// Byte-exact text file loading and saving for the editing control.
#include "textfile.h"

#include "common/exceptions.h"
#include "common/fileio.h"

#include <Qsci/qsciscintilla.h>

#include <cstring>

namespace TextFile {

bool IsValidUtf8(const char *data, qsizetype size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII are the common case: skip them eight bytes at a time.
        while (i + 8 <= size) {
            quint64 chunk;
            std::memcpy(&chunk, s + i, 8);
            if (chunk & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        quint32 cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false; // continuation byte without a lead, overlong lead, or beyond U+10FFFF
        }
        if (i + extra >= size)
            return false; // truncated sequence at the end
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {

bool HasUtf16Mark(const QByteArray &b, bool &littleEndian)
{
    if (b.size() < 2)
        return false;
    const auto b0 = static_cast<unsigned char>(b[0]);
    const auto b1 = static_cast<unsigned char>(b[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
        littleEndian = true;
        return true;
    }
    if (b0 == 0xFE && b1 == 0xFF) {
        littleEndian = false;
        return true;
    }
    return false;
}

QString DecodeUtf16(const QByteArray &b, bool littleEndian)
{
    const qsizetype n = (b.size() - 2) / 2;
    QString s(n, Qt::Uninitialized);
    QChar *out = s.data();
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + 2;
    for (qsizetype i = 0; i < n; ++i, p += 2)
        out[i] = QChar(littleEndian ? char16_t(p[0] | (p[1] << 8)) : char16_t((p[0] << 8) | p[1]));
    return s;
}

QByteArray EncodeUtf16(const QString &s, bool littleEndian)
{
    QByteArray b(2 + s.size() * 2, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(b.data());
    *p++ = littleEndian ? 0xFF : 0xFE;
    *p++ = littleEndian ? 0xFE : 0xFF;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        *p++ = littleEndian ? (u & 0xFF) : (u >> 8);
        *p++ = littleEndian ? (u >> 8) : (u & 0xFF);
    }
    return b;
}

} // namespace

TTextEncoding Detect(const QByteArray &fileBytes)
{
    bool le = false;
    if (HasUtf16Mark(fileBytes, le) && fileBytes.size() % 2 == 0) {
        // Unpaired surrogates would not survive the trip through UTF-8: such a file is kept
        // as 8-bit text instead, which loses nothing.
        const QString text = DecodeUtf16(fileBytes, le);
        if (QString::fromUtf8(text.toUtf8()) == text)
            return le ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
    }
    return IsValidUtf8(fileBytes.constData(), fileBytes.size()) ? TTextEncoding::Utf8
                                                                : TTextEncoding::EightBit;
}

QByteArray ToDocument(const QByteArray &fileBytes, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf16LE:
        return DecodeUtf16(fileBytes, true).toUtf8();
    case TTextEncoding::Utf16BE:
        return DecodeUtf16(fileBytes, false).toUtf8();
    default:
        return fileBytes;
    }
}

QByteArray FromDocument(const QByteArray &documentBytes, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf16LE:
        return EncodeUtf16(QString::fromUtf8(documentBytes), true);
    case TTextEncoding::Utf16BE:
        return EncodeUtf16(QString::fromUtf8(documentBytes), false);
    default:
        return documentBytes;
    }
}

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
