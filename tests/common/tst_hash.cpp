// The hash tables' observable contract: bucket function, iteration order, the deletion
// rule, ownership of objects and the exact error texts.
#include "common/hash.h"

#include <QtTest>

#include <algorithm>

namespace {

// Written independently of the table's code: 64-bit arithmetic masked to 32 bits.
int ReferenceBucket(const QByteArray &bytes)
{
    quint64 h = 0x12345670ull;
    for (unsigned char c : bytes) {
        // The mask keeps h to 32 bits, so the shift loses the high nibble just as 32-bit
        // wraparound would.
        h = ((h << 4) + c) & 0xFFFFFFFFull;
        const quint64 top = h & 0xF0000000ull;
        // The top nibble is copied down into bits 4 to 7 but stays set in place.
        if (top)
            h |= top >> 24;
    }
    // Taking h % 128 keeps only the low 7 bits, so a character only affects the bucket through
    // those bits, or through the top-nibble fold once later shifts move it up.
    return static_cast<int>(h % 128);
}

// Runs one full pass with the table's own Restart and Next cursor, so the result shows the
// iteration order.
QStringList Iterate(THash &hash)
{
    QStringList keys;
    hash.Restart();
    while (hash.Next())
        keys << hash.CurrentKey();
    return keys;
}

// Counts live instances through a shared int, so the tests can see when a table deletes an object
// it holds.
struct Counted {
    explicit Counted(int *alive) : alive(alive) { ++*alive; }
    ~Counted() { --*alive; }
    int *alive;
};

// Returns the message of a thrown E. Any other exception type propagates to the test, and the
// sentinel text is returned when nothing is thrown.
template <typename E, typename F>
QString MessageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

class TestHash : public QObject {
    Q_OBJECT
private slots:
    void bucketFunction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("bucket");
        // Buckets worked out by hand from the bucket function.
        QTest::newRow("a") << "a" << 97;
        QTest::newRow("b") << "b" << 98;
        QTest::newRow("abc") << "abc" << 67;
        QTest::newRow("index.php") << "index.php" << 112;
        QTest::newRow("windows path") << "C:\\p\\a.php" << 112;
        QTest::newRow("folded twice") << "zzzzzzzzzzzzzzzzzzzz" << 26;
        // "Key" and "key" share bucket 73 only because their first characters differ in bits that
        // mod 128 drops. The keys themselves stay distinct, as keysAreCaseSensitive checks.
        QTest::newRow("case folds together") << "Key" << 73;
        QTest::newRow("case folds together 2") << "key" << 73;
        QTest::newRow("utf-8 bytes") << QString::fromUtf8("\xc3\xa9t\xc3\xa9") << 121;
    }
    void bucketFunction()
    {
        QFETCH(QString, key);
        QFETCH(int, bucket);
        QCOMPARE(THash::BucketOf(key), bucket);
        // Hashing the UTF-8 encoding pins BucketOf to UTF-8 bytes rather than UTF-16 units, which
        // the multi-byte row would show.
        QCOMPARE(THash::BucketOf(key), ReferenceBucket(key.toUtf8()));
    }

    void bucketFunctionMatchesReferenceOnManyKeys()
    {
        for (int i = 0; i < 5000; ++i) {
            // The key mixes two numbers, so the bytes vary at several positions and long keys go
            // through the fold many times.
            const QString key = QStringLiteral("/home/user/project/src/file%1_%2.php").arg(i).arg(i * 7919);
            QCOMPARE(THash::BucketOf(key), ReferenceBucket(key.toUtf8()));
        }
    }

    void iterationIsBucketByBucketInInsertionOrder()
    {
        // ap, bp, cp, dp share bucket 48; abc is 67, a 97, b 98.
        TStringHash h;
        for (const char *k : {"b", "dp", "ap", "a", "abc", "cp"})
            h.SetValue(QString::fromLatin1(k), QString::fromLatin1(k).toUpper());
        // Buckets come in ascending order, 48, 67, 97 then 98, and keys within bucket 48 come in
        // insertion order: dp, ap, cp.
        QCOMPARE(Iterate(h), (QStringList{"dp", "ap", "cp", "abc", "a", "b"}));
        QCOMPARE(h.Keys(), Iterate(h));
        QCOMPARE(h.Count(), 6);
    }

    void deletingMovesTheBucketsLastKeyIntoTheHole()
    {
        TStringHash h;
        for (const char *k : {"dp", "ap", "cp", "bp"})
            h.SetValue(QString::fromLatin1(k), QString::fromLatin1(k));
        h.Delete(QStringLiteral("ap"));
        // In bucket 48 holding dp, ap, cp, bp, deleting ap moves the last key, bp, into its slot,
        // which gives dp, bp, cp.
        QCOMPARE(Iterate(h), (QStringList{"dp", "bp", "cp"}));
        // Both moved and untouched keys must still be found, so any lookup structure must follow
        // the move.
        QCOMPARE(h.Value(QStringLiteral("bp")), QStringLiteral("bp"));
        QCOMPARE(h.Value(QStringLiteral("cp")), QStringLiteral("cp"));
        h.Delete(QStringLiteral("cp")); // the last key of its bucket: nothing moves
        QCOMPARE(Iterate(h), (QStringList{"dp", "bp"}));
        QCOMPARE(h.Count(), 2);
    }

    void replacingKeepsPositionAndIteration()
    {
        TIntegerHash h;
        h.SetValue(QStringLiteral("dp"), 1);
        h.SetValue(QStringLiteral("ap"), 2);
        h.Restart();
        QVERIFY(h.Next());
        // Overwriting an existing key is not a modification for the iterator, unlike adding or
        // deleting a key.
        h.SetValue(QStringLiteral("dp"), 10); // replacing a value does not disturb iteration
        QCOMPARE(h.CurrentKey(), QStringLiteral("dp"));
        QVERIFY(h.Next());
        QCOMPARE(h.CurrentKey(), QStringLiteral("ap"));
        QVERIFY(!h.Next());
        QCOMPARE(h.Value(QStringLiteral("dp")), 10);
        QCOMPARE(h.Count(), 2);
    }

    void errors()
    {
        TStringHash h;
        h.SetValue(QStringLiteral("x"), QStringLiteral("1"));
        QCOMPARE(MessageOf<EHashInvalidKeyError>([&] { h.SetValue(QString(), QString()); }),
                 QStringLiteral("Key cannot be an empty string"));
        QCOMPARE(MessageOf<EHashInvalidKeyError>([&] { h.Exists(QString()); }),
                 QStringLiteral("Key cannot be an empty string"));
        // An empty key that is not null is just as invalid.
        QCOMPARE(MessageOf<EHashInvalidKeyError>([&] { h.SetValue(QStringLiteral(""), "v"); }),
                 QStringLiteral("Key cannot be an empty string"));
        QCOMPARE(MessageOf<EHashInvalidKeyError>([&] { h.Exists(QStringLiteral("")); }),
                 QStringLiteral("Key cannot be an empty string"));
        // The rejected SetValue calls must not have added anything.
        QCOMPARE(h.Count(), 1);
        QCOMPARE(MessageOf<EHashFindError>([&] { h.Value(QStringLiteral("nope")); }),
                 QStringLiteral("Key \"nope\" not found"));
        QCOMPARE(MessageOf<EHashFindError>([&] { h.Delete(QStringLiteral("nope")); }),
                 QStringLiteral("Key \"nope\" not found"));

        h.Restart();
        QCOMPARE(MessageOf<EHashIterateError>([&] { h.CurrentKey(); }),
                 QStringLiteral("Cannot find CurrentKey as Next has not yet been called after Restart"));
        QVERIFY(h.Next());
        // Adding a new key during an iteration invalidates it. After that, Next and CurrentKey
        // both throw until the next Restart.
        h.SetValue(QStringLiteral("y"), QStringLiteral("2"));
        QCOMPARE(MessageOf<EHashIterateError>([&] { h.Next(); }),
                 QStringLiteral("Cannot get Next as the hash has been modified since Restart was called"));
        QCOMPARE(MessageOf<EHashIterateError>([&] { h.CurrentKey(); }),
                 QStringLiteral("Cannot find CurrentKey as the hash has been modified since Restart was called"));

        h.Restart();
        QVERIFY(h.Next());
        // Deleting a key invalidates the iteration just as adding one does.
        h.Delete(QStringLiteral("y"));
        QCOMPARE(MessageOf<EHashIterateError>([&] { h.Next(); }),
                 QStringLiteral("Cannot get Next as the hash has been modified since Restart was called"));
        h.Restart(); // a new Restart makes the table iterable again
        QCOMPARE(Iterate(h), QStringList{"x"});
    }

    // Bucket 0 and the last bucket are where an off-by-one in a bucket test shows: lookup,
    // deletion (with the bucket's last key moving into the hole) and iteration order.
    void keysAtTheEdgeBuckets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sameBucket");
        QTest::addColumn<int>("bucket");
        // Each row pairs two keys of the same bucket. The key is inserted first, so deleting it
        // moves sameBucket into its slot.
        QTest::newRow("bucket 0") << "ldukccbqp" << "eejd2fxqp" << 0;
        QTest::newRow("bucket 0, other keys") << "ten.4ctip" << "8_x5jcjpap" << 0;
        QTest::newRow("bucket 127") << "ao" << "fo" << 127;
    }
    void keysAtTheEdgeBuckets()
    {
        QFETCH(QString, key);
        QFETCH(QString, sameBucket);
        QFETCH(int, bucket);
        QCOMPARE(THash::BucketOf(key), bucket);
        QCOMPARE(THash::BucketOf(sameBucket), bucket);
        TIntegerHash h;
        h.SetValue(QStringLiteral("b"), 1); // bucket 98
        h.SetValue(key, 2);
        h.SetValue(sameBucket, 3);
        QVERIFY(h.Exists(key));
        QCOMPARE(h.Value(key), 2);
        QCOMPARE(h.ValueOr(sameBucket, -1), 3);
        const QStringList edge{key, sameBucket};
        // Bucket 0 comes before "b" in bucket 98, and bucket 127 comes after it.
        QCOMPARE(Iterate(h), bucket == 0 ? edge + QStringList{"b"} : QStringList{"b"} + edge);
        h.Delete(key);
        QVERIFY(!h.Exists(key));
        QCOMPARE(h.Value(sameBucket), 3);
        QCOMPARE(h.Count(), 2);
        // Only sameBucket is left in the edge bucket after the move, in the same position relative
        // to "b".
        QCOMPARE(Iterate(h), bucket == 0 ? (QStringList{sameBucket, "b"})
                                         : (QStringList{"b", sameBucket}));
        QCOMPARE(h.Keys(), Iterate(h));
        h.Delete(sameBucket);
        QCOMPARE(Iterate(h), QStringList{"b"});
        QVERIFY_THROWS_EXCEPTION(EHashFindError, h.Value(sameBucket));
    }

    // Clearing is a change an iteration must notice, unless there was nothing to clear.
    void clearDuringAnIteration_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("noticed");
        QTest::newRow("one key") << QStringList{"a"} << true;
        QTest::newRow("several keys") << QStringList{"a", "b", "dp"} << true;
        // With nothing to clear, Clear is not a change, so Next simply reports the end instead of
        // throwing.
        QTest::newRow("empty table") << QStringList{} << false;
    }
    void clearDuringAnIteration()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, noticed);
        TIntegerHash h;
        for (const QString &k : keys)
            h.SetValue(k, 1);
        h.Restart();
        // Next returns false at once on an empty table.
        QCOMPARE(h.Next(), !keys.isEmpty());
        h.Clear();
        QCOMPARE(h.Count(), 0);
        for (const QString &k : keys)
            QVERIFY(!h.Exists(k));
        if (noticed)
            QVERIFY_THROWS_EXCEPTION(EHashIterateError, h.Next());
        else
            QVERIFY(!h.Next());
        // A table that was cleared accepts new keys and iterates normally after a fresh Restart.
        h.SetValue(QStringLiteral("z"), 2);
        QCOMPARE(Iterate(h), QStringList{"z"});
    }

    void keysAreCaseSensitive()
    {
        TStringHash h;
        h.SetValue(QStringLiteral("Key"), QStringLiteral("upper"));
        h.SetValue(QStringLiteral("key"), QStringLiteral("lower"));
        QCOMPARE(h.Count(), 2);
        QCOMPARE(h.Value(QStringLiteral("Key")), QStringLiteral("upper"));
        // Both keys land in bucket 73, so they iterate in insertion order.
        QCOMPARE(Iterate(h), (QStringList{"Key", "key"}));
    }

    void objectHashOwnsItsObjects()
    {
        int alive = 0;
        {
            TObjectHash<Counted> h;
            h.SetValue(QStringLiteral("dp"), new Counted(&alive));
            h.SetValue(QStringLiteral("ap"), new Counted(&alive));
            h.SetValue(QStringLiteral("cp"), new Counted(&alive));
            QCOMPARE(alive, 3);
            // Replacing a value in an owning table deletes the object it held, so the count stays
            // at 3.
            h.SetValue(QStringLiteral("dp"), new Counted(&alive)); // replaced: old one freed
            QCOMPARE(alive, 3);
            Counted *cp = h.Value(QStringLiteral("cp"));
            // Deleting dp frees its object. cp, the last key in bucket 48, moves into dp's slot as
            // the same pointer, so the order becomes cp, ap.
            h.Delete(QStringLiteral("dp")); // cp moves into the hole and must survive
            QCOMPARE(alive, 2);
            QCOMPARE(h.Value(QStringLiteral("cp")), cp);
            QCOMPARE(Iterate(h), (QStringList{"cp", "ap"}));
            h.Clear();
            QCOMPARE(alive, 0);
            QCOMPARE(h.Count(), 0);
            // This object is left in the table, so only the table's destructor can bring alive
            // back to zero.
            h.SetValue(QStringLiteral("z"), new Counted(&alive));
        }
        QCOMPARE(alive, 0); // the table's end frees what it still holds
    }

    void objectHashThatDoesNotOwn()
    {
        int alive = 0;
        // The objects live on the stack. A table built with false must never delete them on
        // replace, Delete, Clear or destruction, so alive stays at 2.
        Counted a(&alive), b(&alive);
        {
            TObjectHash<Counted> h(false);
            h.SetValue(QStringLiteral("a"), &a);
            h.SetValue(QStringLiteral("a"), &b);
            h.SetValue(QStringLiteral("b"), &a);
            h.Delete(QStringLiteral("b"));
            h.Clear();
        }
        QCOMPARE(alive, 2);
    }

    void fixedBucketsHoldManyKeys()
    {
        TIntegerHash h;
        // With a fixed 128 buckets, 20000 keys average about 156 per bucket. The table must keep
        // working at that size without rehashing.
        for (int i = 0; i < 20000; ++i)
            h.SetValue(QString::number(i), i);
        QCOMPARE(h.Count(), 20000);
        // Spot-checks every 997th key rather than all of them.
        for (int i = 0; i < 20000; i += 997)
            QCOMPARE(h.Value(QString::number(i)), i);
        QCOMPARE(Iterate(h).size(), 20000);
    }

    // The lookup index beside the buckets must follow every move the deletion rule makes:
    // checked against a plain model of the buckets through a long mix of changes.
    void lookupsAgreeWithTheBucketsThroughChanges()
    {
        TIntegerHash h;
        // The model keeps each bucket as a vector in insertion order and applies the same
        // swap-with-last rule on delete. Walking it bucket by bucket gives the expected iteration
        // order.
        std::vector<std::vector<std::pair<QString, int>>> model(THash::BucketCount);
        quint32 seed = 12345;
        // This is a 32-bit linear congruential generator with a fixed seed, so every run is
        // repeatable. The low bits of such a generator cycle quickly, so each use shifts them off
        // with >> 8.
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (int step = 0; step < 30000; ++step) {
            const QString key = QStringLiteral("k%1").arg((next() >> 8) % 3000);
            auto &bucket = model[THash::BucketOf(key)];
            const auto it = std::find_if(bucket.begin(), bucket.end(),
                                         [&](const auto &e) { return e.first == key; });
            // About one step in three is a delete, and the rest insert or overwrite. Deleting a
            // missing key must throw and leave both sides unchanged.
            if ((next() >> 8) % 3 == 0) {
                if (it == bucket.end()) {
                    QVERIFY_THROWS_EXCEPTION(EHashFindError, h.Delete(key));
                    continue;
                }
                h.Delete(key);
                *it = bucket.back(); // the bucket's last key fills the hole
                bucket.pop_back();
            } else {
                h.SetValue(key, step);
                if (it == bucket.end())
                    bucket.emplace_back(key, step);
                else
                    it->second = step;
            }
            // The first clear comes at step 0, right after the first change. Later ones come every
            // 5000 steps, so the table is checked across repeated clears.
            if (step % 5000 == 0) {
                h.Clear();
                for (auto &b : model)
                    b.clear();
            }
        }
        QStringList order;
        int count = 0;
        for (const auto &bucket : model) {
            for (const auto &[key, value] : bucket) {
                order << key;
                QCOMPARE(h.Value(key), value);
                ++count;
            }
        }
        QCOMPARE(h.Count(), count);
        // Keys, the iterator and the model's bucket order must all agree after the whole mix.
        QCOMPARE(h.Keys(), order);
        QCOMPARE(Iterate(h), order);
        // Checks all 3000 possible keys, so deleted keys must be absent as well as live ones
        // present.
        for (int i = 0; i < 3000; ++i) {
            const QString key = QStringLiteral("k%1").arg(i);
            QCOMPARE(h.Exists(key), order.contains(key));
        }
    }
};

QTEST_GUILESS_MAIN(TestHash)
#include "tst_hash.moc"
