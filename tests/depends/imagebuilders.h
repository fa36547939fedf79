// Executable images built byte by byte for the dependency tests: a small PE image with an
// import table and a small ELF object with DT_NEEDED names, so every case needs no compiler
// of that kind and names anything a hostile file could name.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

inline void Put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

inline void Put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

// A minimal PE image: headers, one section holding the import descriptors and the names.
struct TPeLayout {
    QStringList modules;
    bool plus = false;         // PE32+
    bool bound = false;        // descriptors stamped as bound, with a bound import directory
    bool terminated = true;    // a closing all-zero descriptor
    quint32 importRva = 0x1000;
    quint32 nameRvaOverride = 0; // every name at this RVA instead
    int truncateAt = -1;
};

inline QByteArray BuildPe(const TPeLayout &layout)
{
    const int optionalSize = layout.plus ? 240 : 224;
    const int coff = 0x44, optional = coff + 20, sections = optional + optionalSize;
    const int rawOffset = 0x400, rawSize = 0x400, rva = 0x1000;
    QByteArray b(rawOffset + rawSize, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3c, 0x40);
    b.replace(0x40, 4, QByteArray("PE\0\0", 4));
    Put16(b, coff, layout.plus ? 0x8664 : 0x14c);
    Put16(b, coff + 2, 1);
    Put16(b, coff + 16, optionalSize);
    Put16(b, optional, layout.plus ? 0x20b : 0x10b);
    Put32(b, optional + 60, 0x400); // SizeOfHeaders
    const int dirs = optional + (layout.plus ? 112 : 96);
    Put32(b, optional + (layout.plus ? 108 : 92), 16);
    Put32(b, dirs + 8, layout.importRva);
    Put32(b, dirs + 12, 20 * (layout.modules.size() + 1));
    b.replace(sections, 6, ".idata");
    Put32(b, sections + 8, rawSize);
    Put32(b, sections + 12, rva);
    Put32(b, sections + 16, rawSize);
    Put32(b, sections + 20, rawOffset);

    const int count = layout.modules.size();
    int names = rawOffset + 20 * (count + 1);
    if (!layout.terminated) {
        // Descriptors fill the whole section: no closing entry before its end.
        for (int d = rawOffset; d + 20 <= rawOffset + rawSize; d += 20) {
            Put32(b, d + 12, 0x380); // the name lies in the headers
            Put32(b, d + 16, rva);
        }
        b.replace(0x380, 6, QByteArray("x.dll", 6));
        return b;
    }
    QByteArray bound;
    for (int i = 0; i < count; ++i) {
        const int d = rawOffset + 20 * i;
        const QByteArray name = layout.modules[i].toLatin1();
        Put32(b, d, rva + 0x300);                            // lookup table
        Put32(b, d + 4, layout.bound ? 0xffffffffu : 0);       // time stamp
        Put32(b, d + 12,
              layout.nameRvaOverride ? layout.nameRvaOverride : rva + (names - rawOffset));
        Put32(b, d + 16, rva + 0x300);                       // address table
        b.replace(names, name.size(), name);
        names += name.size() + 1;
        bound += name + '\0';
    }
    if (layout.bound) {
        // The bound import directory lives in the headers: descriptors, then the names.
        const int at = 0x300;
        int nameOffset = 8 * (count + 1);
        for (int i = 0; i < count; ++i) {
            Put32(b, at + 8 * i, 0x5f000000);
            Put16(b, at + 8 * i + 4, quint16(nameOffset));
            nameOffset += layout.modules[i].size() + 1;
        }
        b.replace(at + 8 * (count + 1), bound.size(), bound);
        Put32(b, dirs + 8 * 11, at);
        Put32(b, dirs + 8 * 11 + 4, 8 * (count + 1) + bound.size());
    }
    if (layout.truncateAt >= 0)
        b.truncate(layout.truncateAt);
    return b;
}

inline void Put64(QByteArray &b, int at, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

// A minimal 64-bit little-endian ELF object: one PT_LOAD over the whole file, a PT_DYNAMIC
// with the DT_NEEDED names and an optional DT_RUNPATH, the string table after it.
inline QByteArray BuildElf(const QStringList &needed, quint16 machine,
                           const QString &runpath = {})
{
    QByteArray strings(1, '\0');
    QList<quint64> neededAt;
    for (const QString &n : needed) {
        neededAt.append(quint64(strings.size()));
        strings += n.toLocal8Bit() + '\0';
    }
    const quint64 runpathAt = quint64(strings.size());
    strings += runpath.toLocal8Bit() + '\0';
    const int dynamic = 64 + 2 * 56;
    const int entries = int(needed.size()) + (runpath.isEmpty() ? 0 : 1) + 3;
    const int table = dynamic + 16 * entries;
    QByteArray b(table + strings.size(), '\0');
    b.replace(0, 4, "\x7f" "ELF");
    b[4] = 2; // 64-bit
    b[5] = 1; // little-endian
    b[6] = 1;
    Put16(b, 16, 3); // a shared object
    Put16(b, 18, machine);
    Put32(b, 20, 1);
    Put64(b, 32, 64); // program headers follow the header
    Put16(b, 52, 64);
    Put16(b, 54, 56);
    Put16(b, 56, 2);
    Put32(b, 64, 1); // PT_LOAD: file offsets and addresses agree
    Put64(b, 64 + 32, quint64(b.size()));
    Put64(b, 64 + 40, quint64(b.size()));
    Put32(b, 120, 2); // PT_DYNAMIC
    Put64(b, 120 + 8, dynamic);
    Put64(b, 120 + 16, dynamic);
    Put64(b, 120 + 32, quint64(16 * entries));
    int e = dynamic;
    const auto entry = [&](quint64 tag, quint64 value) {
        Put64(b, e, tag);
        Put64(b, e + 8, value);
        e += 16;
    };
    for (quint64 at : neededAt)
        entry(1, at);
    if (!runpath.isEmpty())
        entry(29, runpathAt);
    entry(5, quint64(table));
    entry(10, quint64(strings.size()));
    entry(0, 0);
    b.replace(table, strings.size(), strings);
    return b;
}

inline QByteArray BuildPeFor(const QStringList &modules, bool plus = false)
{
    TPeLayout s;
    s.modules = modules;
    s.plus = plus;
    return BuildPe(s);
}
