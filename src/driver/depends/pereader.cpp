// PE/COFF import directory reader: headers, section table, RVA mapping, import descriptors.
#include "pereader.h"

#include "bytereader.h"

#include <QVector>

namespace {

constexpr quint16 Pe32Magic = 0x10b;
constexpr quint16 Pe32PlusMagic = 0x20b;
constexpr quint32 ImportDirectoryIndex = 1;
constexpr quint32 DescriptorSize = 20;
constexpr int MaxNameLength = 255;
// Far more than any real program imports; ends a table that never terminates.
constexpr int MaxDescriptors = 4096;

struct TSection {
    quint32 virtualAddress = 0;
    quint32 virtualSize = 0;
    quint32 rawSize = 0;
    quint32 rawOffset = 0;
};

struct TPeLayout {
    quint32 sizeOfHeaders = 0;
    quint32 importRva = 0;
    QVector<TSection> sections;
};

bool ReadLayout(const TByteReader &r, TPeLayout &layout)
{
    quint32 peOffset = 0;
    quint32 signature = 0;
    if (!r.u32(0x3c, peOffset) || !r.u32(peOffset, signature) || signature != 0x00004550)
        return false;
    const quint64 coff = quint64(peOffset) + 4;
    quint16 sectionCount = 0, optionalSize = 0, magic = 0;
    if (!r.u16(coff + 2, sectionCount) || !r.u16(coff + 16, optionalSize))
        return false;
    const quint64 optional = coff + 20;
    if (!r.u16(optional, magic) || (magic != Pe32Magic && magic != Pe32PlusMagic))
        return false;
    const bool plus = magic == Pe32PlusMagic;
    const quint64 countOffset = optional + (plus ? 108 : 92);
    const quint64 directories = optional + (plus ? 112 : 96);
    quint32 directoryCount = 0;
    if (!r.u32(optional + 60, layout.sizeOfHeaders) || !r.u32(countOffset, directoryCount))
        return false;
    // The directory must lie inside the optional header the COFF header announces.
    if (directoryCount <= ImportDirectoryIndex
        || directories + 8 * (ImportDirectoryIndex + 1) > optional + optionalSize)
        return false;
    if (!r.u32(directories + 8 * ImportDirectoryIndex, layout.importRva))
        return false;
    const quint64 table = optional + optionalSize;
    for (quint32 i = 0; i < sectionCount; ++i) {
        const quint64 s = table + 40 * quint64(i);
        TSection section;
        if (!r.u32(s + 8, section.virtualSize) || !r.u32(s + 12, section.virtualAddress)
            || !r.u32(s + 16, section.rawSize) || !r.u32(s + 20, section.rawOffset))
            return false;
        layout.sections.append(section);
    }
    return true;
}

// The file offset of an RVA and the end of the raw data that holds it; false when the RVA
// maps to no bytes of the file.
bool MapRva(const TPeLayout &layout, quint32 rva, quint64 &offset, quint64 &end)
{
    for (const TSection &s : layout.sections) {
        const quint64 extent = qMax(s.virtualSize, s.rawSize);
        if (rva < s.virtualAddress || rva - quint64(s.virtualAddress) >= extent)
            continue;
        const quint64 delta = rva - quint64(s.virtualAddress);
        if (delta >= s.rawSize)
            return false; // uninitialised data: nothing in the file
        offset = quint64(s.rawOffset) + delta;
        end = quint64(s.rawOffset) + s.rawSize;
        return true;
    }
    if (rva < layout.sizeOfHeaders) {
        offset = rva;
        end = layout.sizeOfHeaders;
        return true;
    }
    return false;
}

// A module name without any path: no delimiter and no drive ("c:x.dll" is drive-relative).
bool AcceptableName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains(':')
           && name != "." && name != "..";
}

} // namespace

bool IsPeImage(const QByteArray &data)
{
    const TByteReader r(data);
    quint32 peOffset = 0, signature = 0;
    return data.startsWith("MZ") && r.u32(0x3c, peOffset) && r.u32(peOffset, signature)
           && signature == 0x00004550;
}

quint16 PeMachine(const QByteArray &data)
{
    const TByteReader r(data);
    quint32 peOffset = 0;
    quint16 machine = 0;
    if (!IsPeImage(data) || !r.u32(0x3c, peOffset) || !r.u16(quint64(peOffset) + 4, machine))
        return 0;
    return machine;
}

bool ReadPeImports(const QByteArray &data, QStringList &modules)
{
    modules.clear();
    if (!data.startsWith("MZ"))
        return false;
    const TByteReader r(data);
    TPeLayout layout;
    if (!ReadLayout(r, layout))
        return false;
    if (layout.importRva == 0)
        return true; // imports nothing
    quint64 offset = 0, end = 0;
    if (!MapRva(layout, layout.importRva, offset, end))
        return false;
    for (int i = 0; i < MaxDescriptors; ++i, offset += DescriptorSize) {
        if (offset + DescriptorSize > end)
            return false; // the table runs off its section without its closing entry
        quint32 lookup = 0, nameRva = 0, thunks = 0;
        if (!r.u32(offset, lookup) || !r.u32(offset + 12, nameRva)
            || !r.u32(offset + 16, thunks))
            return false;
        if (nameRva == 0 && thunks == 0 && lookup == 0)
            return true;
        quint64 nameOffset = 0, nameEnd = 0;
        QByteArray name;
        if (!MapRva(layout, nameRva, nameOffset, nameEnd)
            || !r.cString(nameOffset, nameEnd, MaxNameLength, name))
            return false;
        if (!AcceptableName(name))
            continue;
        const QString module = QString::fromLatin1(name).toLower();
        if (!modules.contains(module))
            modules.append(module);
    }
    return false;
}
