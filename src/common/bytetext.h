// Text read from files the user may have written in any encoding: UTF-8 where the bytes are
// valid UTF-8, and every other byte kept as a code point of its own, so that text read here
// and written back gives the same bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ByteText {

// Valid UTF-8 sequences become their characters; each byte that is not part of one becomes
// U+10FF00 + the byte, a private-use character (well-formed UTF-16, so regular expressions
// still work on the text). Those 128 characters, should a file really hold them, are taken
// byte by byte in the same way, so that every byte sequence comes back unchanged.
QString Decode(QByteArrayView bytes);
// The inverse of Decode: those characters become their bytes again, the rest UTF-8.
QByteArray Encode(const QString &text);

} // namespace ByteText
