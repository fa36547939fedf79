// Lossless decoding of bytes as UTF-8 and back.
#include "bytetext.h"

namespace ByteText {

namespace {

// Escapes cover only bytes 0x80 to 0xFF, so they fall in U+10FF80 to U+10FFFF; a byte below 0x80
// is always valid UTF-8 and never needs one.
constexpr char32_t EscapeBase = 0x10FF00;

bool IsEscape(char32_t cp)
{
    return cp >= EscapeBase + 0x80 && cp <= EscapeBase + 0xFF;
}

void AppendCodePoint(QString &out, char32_t cp)
{
    if (cp < 0x10000) {
        out.append(QChar(char16_t(cp)));
    } else {
        out.append(QChar::highSurrogate(cp));
        out.append(QChar::lowSurrogate(cp));
    }
}

// Length of the valid UTF-8 sequence at p (1 to 4) and its code point, or 0 when invalid.
int ValidSequence(const unsigned char *p, qsizetype left, char32_t &cp)
{
    // A byte below 0x80 decodes as itself. Otherwise the lead byte's high bits give the length and
    // its payload bits, and each continuation byte adds six bits.
    const unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int len = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is invalid, so its lead byte is escaped alone.
    if (left < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are rejected, so each accepted code
    // point has exactly one byte form and Encode reproduces it. Example: C3 A9 gives 0x03, then
    // (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the result is é with length 2. C0 80
    // gives 0, which is below the minimum of 0x80, so it is rejected.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString Decode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = ValidSequence(p + i, n - i, cp);
        // A real U+10FF80 in the file, F4 8F BE 80, is valid, but its code point is an escape. It
        // is therefore taken byte by byte as four escapes, and Encode writes the same four bytes
        // back.
        if (len == 0 || IsEscape(cp)) {
            AppendCodePoint(out, EscapeBase + p[i]);
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += len;
    }
    return out;
}

QByteArray Encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        char32_t cp = u;
        const char16_t next = i + 1 < n ? text.at(i + 1).unicode() : 0;
        // Only a high surrogate followed by a low one forms a pair. A lone surrogate cannot come
        // out of Decode, only out of edited text, and becomes U+FFFD, written as EF BF BD.
        if (QChar::isHighSurrogate(u) && QChar::isLowSurrogate(next)) {
            cp = QChar::surrogateToUcs4(u, next);
            ++i;
        } else if (QChar::isSurrogate(u)) {
            cp = QChar::ReplacementCharacter;
        }
        // Undoes Decode's escape. U+10FFFF minus EscapeBase is 0xFF, and that single byte is
        // written back.
        if (IsEscape(cp)) {
            out.append(char(cp - EscapeBase));
            continue;
        }
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace ByteText
