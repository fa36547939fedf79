// Text read from files the user may have written in any encoding: UTF-8 where the bytes are
// valid UTF-8, and every other byte kept as a code point of its own, so that text read here
// and written back gives the same bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ByteText {

// Valid UTF-8 sequences become their characters; each byte that is not part of one becomes
// U+DC00 + the byte (an unpaired low surrogate, which valid UTF-8 can never produce).
QString Decode(QByteArrayView bytes);
// The inverse of Decode: those surrogates become their bytes again, the rest UTF-8.
QByteArray Encode(const QString &text);

} // namespace ByteText
