// Reading and writing qmtKS.ini.
#include "keybindingsfile.h"

#include "common/fileio.h"

#include <QFile>
#include <QtEndian>

namespace KeyBindingsFile {

QByteArray Encode(const TKeyBindings &bindings)
{
    // The buffer is sized to exactly the header plus whole records and starts zero-filled, so
    // three bindings give 4 + 3 × 8 = 28 bytes.
    QByteArray out(4 + RecordSize * bindings.size(), '\0');
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<qint32>(qint32(bindings.size()), p);
    p += 4;
    for (const TKeyBinding &b : bindings) {
        qToLittleEndian<quint16>(b.key1, p);
        // Each record holds key1 at bytes 0–1, shift1 at 2, key2 at 3–4, shift2 at 5 and command
        // at 6–7; Decode reads the same offsets.
        p[2] = b.shift1;
        qToLittleEndian<quint16>(b.key2, p + 3);
        p[5] = b.shift2;
        qToLittleEndian<quint16>(b.command, p + 6);
        p += RecordSize;
    }
    return out;
}

TReadResult Decode(const QByteArray &data, TKeyBindings &bindings)
{
    if (data.size() < 4)
        return TReadResult::Damaged;
    const uchar *p = reinterpret_cast<const uchar *>(data.constData());
    const qint32 count = qFromLittleEndian<qint32>(p);
    // Only whole records count: a 21-byte file has (21 − 4) / 8 = 2, so a header claiming 3
    // records marks it damaged.
    const qint64 present = (data.size() - 4) / RecordSize;
    if (count < 0 || count > MaxRecords || count > present)
        return TReadResult::Damaged;
    TKeyBindings read;
    read.reserve(count);
    p += 4;
    for (qint32 i = 0; i < count; ++i, p += RecordSize) {
        TKeyBinding b;
        b.key1 = qFromLittleEndian<quint16>(p);
        b.shift1 = p[2];
        b.key2 = qFromLittleEndian<quint16>(p + 3);
        b.shift2 = p[5];
        b.command = qFromLittleEndian<quint16>(p + 6);
        read.append(b);
    }
    // The caller's bindings change only here, after every check has passed.
    bindings = std::move(read);
    return TReadResult::Loaded;
}

TReadResult Read(const QString &path, TKeyBindings &bindings)
{
    // Never read more than the largest sound file could hold.
    const qint64 limit = 4 + qint64(MaxRecords) * RecordSize;
    QByteArray data;
    // Asking for one byte past the limit tells an oversized file from one exactly at the limit;
    // any failure to read counts as Missing.
    if (!FileIO::ReadRegularFile(path, data, limit + 1))
        return TReadResult::Missing;
    if (data.size() > limit) {
        // Oversized: still sound if the header's count fits in what was read.
        return Decode(data.left(limit), bindings);
    }
    return Decode(data, bindings);
}

void Write(const QString &path, const TKeyBindings &bindings)
{
    FileIO::WriteFileAtomic(path, Encode(bindings));
}

} // namespace KeyBindingsFile
