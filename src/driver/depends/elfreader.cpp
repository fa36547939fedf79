// ELF reader: header, program headers, the PT_DYNAMIC entries and the dynamic string table.
#include "elfreader.h"

#include "bytereader.h"

#include <QVector>

namespace {

// Program header types and dynamic tags as the ELF standard numbers them; tags other than these
// are passed over.
constexpr quint32 PtLoad = 1;
constexpr quint32 PtDynamic = 2;
constexpr quint64 DtNull = 0;
constexpr quint64 DtNeeded = 1;
constexpr quint64 DtStrtab = 5;
constexpr quint64 DtStrsz = 10;
constexpr quint64 DtRpath = 15;
constexpr quint64 DtRunpath = 29;
// A needed name or search list with no NUL within this many bytes is treated as unreadable.
constexpr int MaxStringLength = 4096;
constexpr quint32 MaxProgramHeaders = 65535;
// Far more than any real object has; ends a dynamic section that never terminates.
constexpr quint64 MaxDynamicEntries = 1 << 16;

struct TLoad {
    quint64 vaddr = 0;
    quint64 offset = 0;
    quint64 filesz = 0;
};

// The first PT_LOAD segment whose file bytes hold the address gives its offset: vaddr 0x400000,
// offset 0x1000, filesz 0x2000 maps 0x400500 to 0x1500. Comparing address - vaddr avoids
// overflowing vaddr + filesz.
bool MapAddress(const QVector<TLoad> &loads, quint64 address, quint64 &offset)
{
    for (const TLoad &l : loads) {
        if (address >= l.vaddr && address - l.vaddr < l.filesz) {
            offset = l.offset + (address - l.vaddr);
            return true;
        }
    }
    return false;
}

// A name the loader looks for in its search directories. A name with a slash is a path that
// the loader opens as it stands (a relative one from the working directory).
bool IsPlainName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

QStringList SplitSearchList(const QByteArray &text)
{
    QStringList out;
    for (const QByteArray &part : text.split(':')) {
        if (!part.isEmpty())
            out.append(QString::fromLocal8Bit(part));
    }
    return out;
}

} // namespace

bool IsElfImage(const QByteArray &data)
{
    // Sixteen bytes cover the identification block, so ReadElfInfo can index bytes 4 and 5 without
    // a further check.
    return data.size() >= 16 && data.startsWith("\x7f" "ELF");
}

bool ReadElfInfo(const QByteArray &data, TElfInfo &info)
{
    info = TElfInfo();
    if (!IsElfImage(data))
        return false;
    // Class must be 1 (32-bit) or 2 (64-bit) and byte order 1 (little) or 2 (big); anything else
    // rejects the file.
    const quint8 elfClass = quint8(data[4]);
    const quint8 order = quint8(data[5]);
    if ((elfClass != 1 && elfClass != 2) || (order != 1 && order != 2))
        return false;
    info.is64 = elfClass == 2;
    info.bigEndian = order == 2;
    const TByteReader r(data, info.bigEndian);
    const bool w = info.is64;
    quint64 phoff = 0;
    quint16 phentsize = 0, phnum = 0;
    if (!r.u16(18, info.machine) || !r.word(w ? 32 : 28, w, phoff)
        || !r.u16(w ? 54 : 42, phentsize) || !r.u16(w ? 56 : 44, phnum))
        return false;
    // Entries shorter than their class's standard size could not hold the fields read below; a
    // larger phentsize is accepted and serves as the stride.
    const quint16 minimumEntry = w ? 56 : 32;
    if (phnum == 0 || phentsize < minimumEntry || phnum > MaxProgramHeaders)
        return true; // nothing the loader would read: no dependencies

    QVector<TLoad> loads;
    quint64 dynOffset = 0, dynSize = 0;
    bool hasDynamic = false;
    for (quint32 i = 0; i < phnum; ++i) {
        const quint64 ph = phoff + quint64(i) * phentsize;
        quint32 type = 0;
        TLoad load;
        // Field offsets differ between the two classes.
        if (!r.u32(ph, type) || !r.word(ph + (w ? 8 : 4), w, load.offset)
            || !r.word(ph + (w ? 16 : 8), w, load.vaddr)
            || !r.word(ph + (w ? 32 : 16), w, load.filesz))
            break; // a truncated table: use the entries read so far
        if (type == PtLoad)
            loads.append(load);
        else if (type == PtDynamic && !hasDynamic) {
            // Only the first PT_DYNAMIC counts.
            hasDynamic = true;
            dynOffset = load.offset;
            dynSize = load.filesz;
        }
    }
    if (!hasDynamic)
        return true;

    // Gather the entries first: the string table's address may come after the names.
    const quint64 entrySize = w ? 16 : 8;
    QVector<quint64> neededOffsets;
    quint64 strtab = 0, strsz = 0, rpath = 0, runpath = 0;
    bool hasStrtab = false, hasRpath = false;
    // Each entry is a tag word then a value word, 16 bytes in 64-bit files: a 400-byte segment
    // gives 25 entries, and reading stops sooner at DT_NULL or at an entry past the image.
    const quint64 count = qMin(dynSize / entrySize, MaxDynamicEntries);
    for (quint64 i = 0; i < count; ++i) {
        quint64 tag = 0, value = 0;
        const quint64 e = dynOffset + i * entrySize;
        if (!r.word(e, w, tag) || !r.word(e + entrySize / 2, w, value) || tag == DtNull)
            break;
        switch (tag) {
        case DtNeeded: neededOffsets.append(value); break;
        case DtStrtab: strtab = value; hasStrtab = true; break;
        case DtStrsz: strsz = value; break;
        case DtRpath: rpath = value; hasRpath = true; break;
        case DtRunpath: runpath = value; info.hasRunpath = true; break;
        default: break;
        }
    }
    quint64 tableOffset = 0;
    // DT_STRTAB is a virtual address, so it needs a PT_LOAD segment to find its bytes; without one
    // only the header fields are returned.
    if (!hasStrtab || !MapAddress(loads, strtab, tableOffset))
        return true;
    if (tableOffset >= r.size())
        return true;
    const quint64 available = r.size() - tableOffset;
    // DT_STRSZ bounds the table only when nonzero and inside the file; otherwise the table runs to
    // the image's end.
    const quint64 tableEnd = tableOffset + (strsz != 0 && strsz < available ? strsz : available);
    // Offsets are relative to the table; one at or past its size, or a string lacking a NUL before
    // tableEnd, yields false.
    auto stringAt = [&](quint64 index, QByteArray &out) {
        return index < tableEnd - tableOffset
               && r.cString(tableOffset + index, tableEnd, MaxStringLength, out);
    };
    QByteArray text;
    for (quint64 index : neededOffsets) {
        if (stringAt(index, text) && IsPlainName(text)) {
            const QString name = QString::fromLocal8Bit(text);
            if (!info.needed.contains(name))
                info.needed.append(name);
        }
    }
    // The flags gate these reads because an offset of zero is itself a valid index.
    if (hasRpath && stringAt(rpath, text))
        info.rpath = SplitSearchList(text);
    if (info.hasRunpath && stringAt(runpath, text))
        info.runpath = SplitSearchList(text);
    return true;
}

bool ElfCompatible(const TElfInfo &requester, const TElfInfo &candidate)
{
    return requester.is64 == candidate.is64 && requester.bigEndian == candidate.bigEndian
           && requester.machine == candidate.machine;
}
