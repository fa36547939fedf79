// Bounds-checked reads of little- and big-endian integers and NUL-terminated names from a
// file image. Every read states whether it fit, so a truncated or hostile file can only make
// a reader stop early, never read outside the image.
#pragma once

#include <QByteArray>
#include <cstdint>

class TByteReader {
public:
    explicit TByteReader(const QByteArray &data, bool bigEndian = false)
        : m_data(data), m_bigEndian(bigEndian)
    {
    }

    quint64 size() const { return quint64(m_data.size()); }
    bool fits(quint64 offset, quint64 length) const
    {
        return offset <= size() && length <= size() - offset;
    }

    bool u8(quint64 offset, quint8 &v) const { return read(offset, 1, v); }
    bool u16(quint64 offset, quint16 &v) const { return read(offset, 2, v); }
    bool u32(quint64 offset, quint32 &v) const { return read(offset, 4, v); }
    bool u64(quint64 offset, quint64 &v) const { return read(offset, 8, v); }
    // A 32- or 64-bit word widened to 64 bits.
    bool word(quint64 offset, bool wide, quint64 &v) const
    {
        if (wide)
            return u64(offset, v);
        quint32 narrow = 0;
        const bool ok = u32(offset, narrow);
        v = narrow;
        return ok;
    }

    // The text from offset up to the first NUL, looked for no further than limit (an absolute
    // offset, clipped to the image) or maxLength bytes. False when no NUL ends it in range.
    bool cString(quint64 offset, quint64 limit, int maxLength, QByteArray &out) const
    {
        out.clear();
        if (limit > size())
            limit = size();
        if (offset >= limit)
            return false;
        const quint64 end = qMin(limit, offset + quint64(maxLength) + 1);
        const char *base = m_data.constData();
        for (quint64 i = offset; i < end; ++i) {
            if (base[i] == '\0') {
                out = QByteArray(base + offset, int(i - offset));
                return true;
            }
        }
        return false;
    }

private:
    template <typename T>
    bool read(quint64 offset, int length, T &v) const
    {
        v = 0;
        if (!fits(offset, quint64(length)))
            return false;
        const auto *p = reinterpret_cast<const unsigned char *>(m_data.constData() + offset);
        quint64 value = 0;
        for (int i = 0; i < length; ++i) {
            const int shift = m_bigEndian ? 8 * (length - 1 - i) : 8 * i;
            value |= quint64(p[i]) << shift;
        }
        v = T(value);
        return true;
    }

    const QByteArray &m_data;
    bool m_bigEndian;
};
