// qmtKS.ini, the key-binding file: despite its name a little-endian binary file holding a
// 32-bit record count and then that many 8-byte records (key1 u16, shift1 u8, key2 u16,
// shift2 u8, command u16).
#pragma once

#include "editorcommands.h"

#include <QByteArray>
#include <QString>

namespace KeyBindingsFile {

// More records than any keyboard can use: a count above this marks a damaged file.
constexpr qint32 MaxRecords = 65536;
constexpr int RecordSize = 8;

enum class TReadResult {
    Loaded,  // the bindings were replaced by the file's records
    Missing, // no readable file: the bindings are unchanged
    Damaged, // the header does not fit the data: the bindings are unchanged
};

QByteArray Encode(const TKeyBindings &bindings);
// Decodes a whole file. A file shorter than its header, a negative count, a count above
// MaxRecords or a count larger than the records present marks the file as damaged and
// leaves bindings alone; bytes after the last counted record are ignored.
TReadResult Decode(const QByteArray &data, TKeyBindings &bindings);

TReadResult Read(const QString &path, TKeyBindings &bindings);
// Replaces the file; raises EFileError when it cannot be written.
void Write(const QString &path, const TKeyBindings &bindings);

} // namespace KeyBindingsFile
