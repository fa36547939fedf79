// UTF-8 validation, encoding detection and the document conversions of text files.
#include "textencoding.h"

#include <QString>

#include <cstring>

namespace TextFile {

// Returns true for empty input. A lead byte fixes how many continuation bytes follow, and the
// decoded code point is then checked against the range its length allows, so overlong forms,
// surrogates and values past U+10FFFF are all rejected.
bool IsValidUtf8(const char *data, qsizetype size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII are the common case: skip them eight bytes at a time.
        while (i + 8 <= size) {
            quint64 chunk;
            std::memcpy(&chunk, s + i, 8);
            // A high bit in any of the eight bytes ends the fast loop, and the byte-by-byte path
            // below resumes at the start of that chunk.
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
        // A lead byte at i needs bytes up to i + extra. For example, with size 3, i = 1 and extra
        // = 2, index 3 lies past the end.
        if (i + extra >= size)
            return false; // truncated sequence at the end
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, below 0x800 (overlong); ED A0 80 gives 0xD800 (a
        // surrogate); F4 90 80 80 gives 0x110000.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {

// Looks only at the first two bytes. When there is no mark, littleEndian is left as the caller set
// it.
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
    // The count leaves out the two-byte mark, and an odd final byte is dropped; Detect takes this
    // path only for even sizes.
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
    // The mark plus two bytes per unit: "ab" in little-endian becomes FF FE 61 00 62 00.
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
    // With an odd size, the bytes FF and FE fail IsValidUtf8 as lead bytes, so such a file is
    // detected as EightBit.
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

// The default case covers both 8-bit encodings, whose bytes are returned unchanged.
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

// documentBytes is read as UTF-8, and EncodeUtf16 writes the mark back in front.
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

} // namespace TextFile
