// How the bytes of a text file become the text an editor holds, and back: UTF-16 with a byte
// order mark is edited as UTF-8 and regains its mark when written; every other file is 8-bit
// text kept byte for byte. Pure functions over bytes, shared by the editors and the project
// search, which must see a file exactly as an editor would.
#pragma once

#include <QByteArray>

enum class TTextEncoding {
    Utf8,     // 8-bit text that is valid UTF-8 (also any newly created text)
    EightBit, // 8-bit text that is not valid UTF-8: shown one byte per character
    Utf16LE,  // with its byte order mark
    Utf16BE,  // with its byte order mark
};

namespace TextFile
{

bool IsValidUtf8(const char *data, qsizetype size);
// How a file's bytes are edited. A UTF-16 mark is honoured only when the rest decodes and
// encodes back to the same bytes; otherwise the file is kept as 8-bit text.
TTextEncoding Detect(const QByteArray &fileBytes);
// The bytes the editing control holds for a file's bytes, and back. Both are the identity for
// the 8-bit encodings; UTF-16 becomes UTF-8 without its mark and regains it on the way out.
QByteArray ToDocument(const QByteArray &fileBytes, TTextEncoding encoding);
QByteArray FromDocument(const QByteArray &documentBytes, TTextEncoding encoding);

} // namespace TextFile
