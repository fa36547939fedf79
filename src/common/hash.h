// Fixed-size hash tables from text keys to values. Their iteration order is part of the
// program's observable behaviour (which error file opens first, the order rows are written),
// so the table never grows and the bucket function and deletion rule are fixed. An index from
// key to slot sits beside the buckets so that a lookup costs the same however full they are.
#pragma once

#include "exceptions.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class THash {
public:
    static constexpr int BucketCount = 128;

    virtual ~THash() = default;

    // The bucket a key falls into: the low 7 bits of the key's hash over its bytes.
    static int BucketOf(const QString &key);
    static uint32_t HashOf(const QByteArray &bytes);

    bool Exists(const QString &key) const;
    void Delete(const QString &key);
    void Clear();
    int Count() const { return m_count; }

    void Restart();
    bool Next();
    QString CurrentKey() const;

    // All keys in iteration order; a convenience that does not disturb a running iteration.
    QStringList Keys() const;

protected:
    THash() = default;
    THash(const THash &) = delete;
    THash &operator=(const THash &) = delete;

    // Slot index of the key, or -1; bucket returned through the out parameter.
    struct Slot {
        int bucket = -1;
        int index = -1;
    };
    Slot Find(const QString &key) const;
    Slot FindOrThrow(const QString &key) const;
    // Adds a new key at the end of its bucket and returns the slot; value storage follows.
    Slot AddKey(const QString &key);
    static void CheckKey(const QString &key);

    // Value storage is kept by the subclasses, parallel to the key lists.
    virtual void ValueAppended(int bucket) = 0;
    virtual void ValueMoved(int bucket, int from, int to) = 0;
    virtual void ValueRemovedLast(int bucket) = 0;
    virtual void ValuesCleared() = 0;

private:
    std::array<std::vector<QString>, BucketCount> m_keys;
    QHash<QString, Slot> m_index;
    int m_count = 0;
    int m_iterBucket = 0;
    int m_iterIndex = -1;
    bool m_iterStarted = false;
    bool m_iterValid = false;
    bool m_modified = false;
};

// A hash whose values are stored in a parallel vector per bucket.
template <typename V>
class TValueHash : public THash {
public:
    void SetValue(const QString &key, const V &value)
    {
        const Slot s = Find(key);
        if (s.bucket >= 0) {
            m_values[s.bucket][s.index] = value;
            return;
        }
        const Slot added = AddKey(key);
        m_values[added.bucket].back() = value;
    }
    V Value(const QString &key) const
    {
        const Slot s = FindOrThrow(key);
        return m_values[s.bucket][s.index];
    }
    // Value of the key or the fallback when the key is absent; an empty key still fails.
    V ValueOr(const QString &key, const V &fallback) const
    {
        const Slot s = Find(key);
        return s.bucket >= 0 ? m_values[s.bucket][s.index] : fallback;
    }
    V CurrentValue() const { return Value(CurrentKey()); }

protected:
    void ValueAppended(int bucket) override { m_values[bucket].emplace_back(); }
    void ValueMoved(int bucket, int from, int to) override
    {
        m_values[bucket][to] = std::move(m_values[bucket][from]);
    }
    void ValueRemovedLast(int bucket) override { m_values[bucket].pop_back(); }
    void ValuesCleared() override
    {
        for (auto &b : m_values)
            b.clear();
    }

private:
    std::array<std::vector<V>, BucketCount> m_values;
};

class TStringHash : public TValueHash<QString> {};
class TIntegerHash : public TValueHash<int32_t> {};

// Table from text keys to objects. By default the table owns its objects and frees an object
// when it is replaced, deleted or cleared, and when the table itself goes.
template <typename T>
class TObjectHash : public THash {
public:
    explicit TObjectHash(bool ownsObjects = true) : m_owns(ownsObjects) {}
    ~TObjectHash() override { Clear(); }

    bool OwnsObjects() const { return m_owns; }

    void SetValue(const QString &key, T *object)
    {
        const Slot s = Find(key);
        if (s.bucket >= 0) {
            T *&cell = m_values[s.bucket][s.index];
            if (cell != object)
                Release(cell);
            cell = object;
            return;
        }
        const Slot added = AddKey(key);
        m_values[added.bucket].back() = object;
    }
    T *Value(const QString &key) const
    {
        const Slot s = FindOrThrow(key);
        return m_values[s.bucket][s.index];
    }
    T *ValueOr(const QString &key, T *fallback = nullptr) const
    {
        const Slot s = Find(key);
        return s.bucket >= 0 ? m_values[s.bucket][s.index] : fallback;
    }
    T *CurrentValue() const { return Value(CurrentKey()); }

protected:
    void ValueAppended(int bucket) override { m_values[bucket].push_back(nullptr); }
    void ValueMoved(int bucket, int from, int to) override
    {
        // "to" is the deleted key's slot: its object goes before the last one moves in.
        Release(m_values[bucket][to]);
        m_values[bucket][to] = m_values[bucket][from];
        m_values[bucket][from] = nullptr;
    }
    void ValueRemovedLast(int bucket) override
    {
        Release(m_values[bucket].back());
        m_values[bucket].pop_back();
    }
    void ValuesCleared() override
    {
        for (auto &b : m_values) {
            for (T *o : b)
                Release(o);
            b.clear();
        }
    }

private:
    void Release(T *o)
    {
        if (m_owns)
            delete o;
    }
    bool m_owns;
    std::array<std::vector<T *>, BucketCount> m_values;
};
