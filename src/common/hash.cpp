// Fixed-size hash tables: bucket function, key bookkeeping and the iteration protocol.
#include "hash.h"

#include <QStringList>

uint32_t THash::HashOf(const QByteArray &bytes)
{
    uint32_t h = 305419888u; // 0x12345670
    for (const char ch : bytes) {
        // Bits shifted past 32 are lost, and the top nibble is ORed back into bits 4 to 7, three
        // of which fall inside the bucket mask.
        h = (h << 4) + static_cast<uint8_t>(ch);
        const uint32_t top = h & 0xF0000000u;
        if (top != 0)
            h = h | (top >> 24);
    }
    return h;
}

int THash::BucketOf(const QString &key)
{
    // Masking with 127 works because BucketCount is a power of two: a hash of 300 lands in bucket
    // 44.
    return static_cast<int>(HashOf(key.toUtf8()) & (BucketCount - 1));
}

void THash::CheckKey(const QString &key)
{
    if (key.isEmpty())
        throw EHashInvalidKeyError(QStringLiteral("Key cannot be an empty string"));
}

THash::Slot THash::Find(const QString &key) const
{
    CheckKey(key);
    // An absent key yields QHash's default Slot, bucket -1, which callers test.
    return m_index.value(key);
}

THash::Slot THash::FindOrThrow(const QString &key) const
{
    const Slot s = Find(key);
    if (s.bucket < 0)
        throw EHashFindError(QStringLiteral("Key \"%1\" not found").arg(key));
    return s;
}

THash::Slot THash::AddKey(const QString &key)
{
    const int bucket = BucketOf(key);
    m_keys[bucket].push_back(key);
    // The subclass appends its value cell before the key is indexed, and the subclass's SetValue
    // then fills it through back().
    ValueAppended(bucket);
    ++m_count;
    m_modified = true;
    const Slot slot{bucket, static_cast<int>(m_keys[bucket].size()) - 1};
    m_index.insert(key, slot);
    return slot;
}

bool THash::Exists(const QString &key) const
{
    return Find(key).bucket >= 0;
}

void THash::Delete(const QString &key)
{
    const Slot s = FindOrThrow(key);
    auto &keys = m_keys[s.bucket];
    const int last = static_cast<int>(keys.size()) - 1;
    m_index.remove(key);
    // The bucket's last key is swapped into the hole: deleting a from [a, b, c] leaves [c, b],
    // with c's index entry rewritten to slot 0, so iteration order changes.
    if (s.index != last) {
        keys[s.index] = keys[last];
        m_index[keys[s.index]] = s;
        // Values follow the same swap, moved before the last cell is dropped.
        ValueMoved(s.bucket, last, s.index);
    }
    keys.pop_back();
    ValueRemovedLast(s.bucket);
    --m_count;
    m_modified = true;
}

void THash::Clear()
{
    for (auto &b : m_keys)
        b.clear();
    m_index.clear();
    ValuesCleared();
    // Clearing an empty table counts as no change, so a running iteration survives it.
    if (m_count > 0)
        m_modified = true;
    m_count = 0;
}

void THash::Restart()
{
    m_iterBucket = 0;
    m_iterIndex = -1;
    m_iterStarted = true;
    m_iterValid = false;
    // Changes made before this call are forgiven; adding or deleting a key afterwards, or clearing
    // a non-empty table, makes Next and CurrentKey throw.
    m_modified = false;
}

bool THash::Next()
{
    // Calling Next without Restart starts a fresh pass instead of failing.
    if (!m_iterStarted) {
        Restart();
    } else if (m_modified) {
        throw EHashIterateError(QStringLiteral(
            "Cannot get Next as the hash has been modified since Restart was called"));
    }
    if (m_iterBucket >= BucketCount)
        return false;
    ++m_iterIndex;
    // Empty buckets are skipped, and the index starts at 0 in each new bucket; once past the end,
    // later calls keep returning false.
    while (m_iterBucket < BucketCount
           && m_iterIndex >= static_cast<int>(m_keys[m_iterBucket].size())) {
        ++m_iterBucket;
        m_iterIndex = 0;
    }
    m_iterValid = m_iterBucket < BucketCount;
    return m_iterValid;
}

QString THash::CurrentKey() const
{
    if (m_iterStarted && m_modified)
        throw EHashIterateError(QStringLiteral(
            "Cannot find CurrentKey as the hash has been modified since Restart was called"));
    if (!m_iterValid) {
        if (m_iterStarted && m_iterBucket >= BucketCount)
            throw EHashIterateError(
                QStringLiteral("Cannot find CurrentKey as Next has gone past the last key"));
        throw EHashIterateError(
            QStringLiteral("Cannot find CurrentKey as Next has not yet been called after Restart"));
    }
    return m_keys[m_iterBucket][m_iterIndex];
}

QStringList THash::Keys() const
{
    QStringList out;
    out.reserve(m_count);
    // Same bucket-then-slot order that Next walks.
    for (const auto &b : m_keys)
        for (const QString &k : b)
            out.append(k);
    return out;
}
