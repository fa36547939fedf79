// Reader of the loader's cache file in its old ("ld.so-1.7.0") and new
// ("glibc-ld.so.cache1.1") layouts; when both are present the new one is used.
#include "ldcache.h"

#include "bytereader.h"

namespace {

const QByteArray OldMagic = "ld.so-1.7.0";
const QByteArray NewMagic = "glibc-ld.so.cache1.1";
// A name or path with no NUL within this many bytes makes its entry skipped.
constexpr int MaxPath = 4096;

// Entries whose key and value offsets count from stringBase.
QList<TLdCacheEntry> ReadEntries(const TByteReader &r, quint64 first, quint32 count,
                                 quint64 entrySize, quint64 stringBase)
{
    QList<TLdCacheEntry> out;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 e = first + quint64(i) * entrySize;
        quint32 key = 0, value = 0;
        if (!r.u32(e + 4, key) || !r.u32(e + 8, value))
            break;
        QByteArray name, path;
        if (!r.cString(stringBase + key, r.size(), MaxPath, name)
            || !r.cString(stringBase + value, r.size(), MaxPath, path))
            continue;
        // Entries with an empty name or a relative path are dropped.
        if (!name.isEmpty() && path.startsWith('/'))
            out.append({QString::fromLocal8Bit(name), QString::fromLocal8Bit(path)});
    }
    return out;
}

} // namespace

QList<TLdCacheEntry> ReadLdCache(const QByteArray &data)
{
    const TByteReader r(data);
    quint64 newStart = 0;
    if (data.startsWith(OldMagic)) {
        quint32 count = 0;
        if (!r.u32(12, count))
            return {};
        // Old entries are 12 bytes after a 16-byte header; the new table starts at the next 8-byte
        // boundary, e.g. three entries end at 52 and the new magic is looked for at 56.
        const quint64 entriesEnd = 16 + quint64(count) * 12;
        newStart = (entriesEnd + 7) & ~quint64(7);
        // Without the new magic there, only the old entries are read, their strings counting from
        // the end of the entry array.
        if (!r.fits(newStart, NewMagic.size())
            || data.mid(int(newStart), NewMagic.size()) != NewMagic)
            return ReadEntries(r, 16, count, 12, entriesEnd);
    } else if (!data.startsWith(NewMagic)) {
        return {};
    }
    quint32 count = 0;
    // New-layout offsets count from its magic, which is at 0 when the file starts with it.
    if (!r.u32(newStart + 20, count))
        return {};
    return ReadEntries(r, newStart + 48, count, 24, newStart);
}
