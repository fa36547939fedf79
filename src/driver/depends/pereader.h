// The names of the modules a PE/COFF executable or DLL imports, read from its import
// directory. Pure: works on the file's bytes, whatever platform runs it.
#pragma once

#include <QByteArray>
#include <QStringList>

// True when the bytes start like a PE image ("MZ" stub pointing at a "PE\0\0" signature).
bool IsPeImage(const QByteArray &data);
// The machine field of a PE image's COFF header (0x14c x86, 0x8664 x64, ...); 0 for bytes
// that are no PE image.
quint16 PeMachine(const QByteArray &data);

// Fills modules with the imported module names in lower case, in import-table order, each
// once. A name that is empty, too long or holds a path delimiter or a drive is left out (it
// could make a deployment reach outside the program's directories). False when the bytes are no PE
// image or the import directory cannot be read; names read before the fault stay.
bool ReadPeImports(const QByteArray &data, QStringList &modules);
