// The indexes of the tag store: name chains and scope chains threaded through the records,
// the key index, parent links, and their upkeep when one file's tags are replaced.
#include "tagmanager.h"

#include <QSet>
#include <QVarLengthArray>

namespace {

// Inserts position into an ascending chain threaded through next (head and tail its ends).
void ChainInsert(std::vector<int32_t> &next, int32_t &head, int32_t &tail, int position)
{
    // An empty chain (head -1) takes position as both ends. Appending past the tail needs no walk,
    // and that is the case for every insert RebuildIndex makes. The middle case walks from the
    // head to the last link below position. Example: with chain 2, 5, 9 and position 7, p stops at
    // 5 because next[5] is 9; then next[7] becomes 9 and next[5] becomes 7. position must not be
    // in the chain yet, and next must already reach it.
    if (head < 0) {
        head = tail = position;
        next[size_t(position)] = -1;
    } else if (position > tail) {
        next[size_t(tail)] = position;
        next[size_t(position)] = -1;
        tail = position;
    } else if (position < head) {
        next[size_t(position)] = head;
        head = position;
    } else {
        int32_t p = head;
        while (next[size_t(p)] >= 0 && next[size_t(p)] < position)
            p = next[size_t(p)];
        next[size_t(position)] = next[size_t(p)];
        next[size_t(p)] = position;
    }
}

// A linear walk from the head that keeps the predecessor; a position not in the chain leaves
// everything unchanged. Erasing the tail moves tail back to the predecessor, which is -1 when the
// chain empties, matching head.
void ChainErase(std::vector<int32_t> &next, int32_t &head, int32_t &tail, int position)
{
    int32_t prev = -1;
    for (int32_t p = head; p >= 0; prev = p, p = next[size_t(p)]) {
        if (p != position)
            continue;
        if (prev < 0)
            head = next[size_t(p)];
        else
            next[size_t(prev)] = next[size_t(p)];
        if (tail == position)
            tail = prev;
        // Reset so that the position can be threaded into a chain again later.
        next[size_t(p)] = -1;
        return;
    }
}

// Packs file and scope into one 64-bit word and namespace and name into the other, then mixes
// them. KeyHash and the probe in IndexOfKey both pass the file's name id, so a stored record and a
// key parsed from text reach the same slot. Only the low 32 bits are kept, so equal hashes are
// still checked field by field.
uint32_t MixKey(uint32_t file, uint32_t scope, uint32_t ns, uint32_t name)
{
    // Two 64-bit halves mixed with the finaliser of MurmurHash3.
    const uint64_t low = uint64_t(ns) << 32 | name;
    uint64_t x = (uint64_t(file) << 32 | scope) ^ (low * 0x9E3779B97F4A7C15ull);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return uint32_t(x);
}

} // namespace

uint32_t TTagManager::NameKeyId(uint32_t nameId)
{
    // None means the key has not been computed yet: each distinct name is keyed once and the id
    // cached in its links, so later calls only read it.
    uint32_t &key = m_text.Links(nameId).nameKey;
    if (key == TTagStrings::None) {
        QString &text = m_scratch;
        TagNameKey(m_text.View(nameId), text);
        // A name that is its own key (upper case, no "$") needs no second copy.
        const uint32_t id = m_text.View(nameId) == text ? nameId : m_text.Intern(text);
        m_text.Links(nameId).nameKey = id;
        return id;
    }
    return key;
}

// Caches like NameKeyId, but always interns the key text. IndexOne hangs scope chains on this id,
// and ReplaceFileTags passes a class's name here to reach the tags whose scope names that class,
// so both sides must key the text the same way.
uint32_t TTagManager::ScopeKeyId(uint32_t scopeId)
{
    const uint32_t key = m_text.Links(scopeId).scopeKey;
    if (key != TTagStrings::None)
        return key;
    QString &text = m_scratch;
    TagScopeKey(m_text.View(scopeId), text);
    const uint32_t id = m_text.Intern(text);
    m_text.Links(scopeId).scopeKey = id;
    return id;
}

// Hashes the file's name id rather than rec.file: FileIndex gives one name with two relative
// spellings two file entries, and those must still share a key.
uint32_t TTagManager::KeyHash(const TRecord &rec) const
{
    return MixKey(m_files[rec.file].nameId, rec.scope, rec.ns, rec.name);
}

// Field-by-field equality behind KeyHash, comparing files by name id for the same reason.
bool TTagManager::SameKey(const TRecord &a, const TRecord &b) const
{
    return a.name == b.name && a.scope == b.scope && a.ns == b.ns
        && m_files[a.file].nameId == m_files[b.file].nameId;
}

// The table is open-addressed with linear probing, so size must be a power of two for the mask to
// work. Slot position -1 is empty and -2 deleted; deleted slots are dropped here and m_keysUsed is
// recounted as live slots only.
void TTagManager::KeyRehash(size_t size)
{
    std::vector<TKeySlot> old;
    old.swap(m_keys);
    m_keys.assign(size, TKeySlot());
    m_keysUsed = 0;
    const size_t mask = size - 1;
    for (const TKeySlot &s : old) {
        if (s.position < 0)
            continue;
        size_t i = s.hash & mask;
        while (m_keys[i].position != -1)
            i = (i + 1) & mask;
        m_keys[i] = s;
        ++m_keysUsed;
    }
}

void TTagManager::KeyInsert(int position)
{
    // m_keysUsed counts live and deleted slots, since erasing never lowers it, so the table
    // doubles before it would be more than half full. Example: with 16 slots and 8 in use, (8 + 1)
    // * 2 = 18 > 16 and it grows to 32. An empty slot therefore always ends the probe loops here,
    // in KeyErase and in IndexOfKey.
    if ((m_keysUsed + 1) * 2 > m_keys.size())
        KeyRehash(m_keys.size() * 2);
    const TRecord &rec = m_recs[size_t(position)];
    const uint32_t h = KeyHash(rec);
    const size_t mask = m_keys.size() - 1;
    // Will hold the first deleted slot on the way, or the empty slot that ends the probe; probing
    // goes on past deleted slots because the same key may sit further along.
    size_t free = size_t(-1);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        TKeySlot &s = m_keys[i];
        if (s.position == -1) {
            if (free == size_t(-1)) {
                free = i;
                ++m_keysUsed; // a deleted slot reused was counted already
            }
            break;
        }
        if (s.position == -2) {
            if (free == size_t(-1))
                free = i;
            continue;
        }
        // A later position with the same key wins, as in a full rebuild.
        if (s.hash == h && SameKey(m_recs[size_t(s.position)], rec)) {
            if (s.position < position)
                s.position = position;
            return;
        }
    }
    // The key was not present, so it takes the remembered slot.
    m_keys[free] = {position, h};
}

void TTagManager::KeyErase(int position)
{
    const uint32_t h = KeyHash(m_recs[size_t(position)]);
    const size_t mask = m_keys.size() - 1;
    // A found slot becomes -2 rather than -1, so probes for other keys that run through it still
    // go on. The hash comes from the record's fields, so this must run before the record is
    // cleared. When a later position with the same key owns the slot, nothing matches and the
    // table stays unchanged.
    for (size_t i = h & mask; m_keys[i].position != -1; i = (i + 1) & mask)
        if (m_keys[i].position == position) {
            m_keys[i].position = -2;
            return;
        }
}

int TTagManager::IndexOfKey(const QString &key) const
{
    // A key is file "::" scope "::" [namespace "\"] name, and a file name may itself hold
    // "::": every way of cutting it that names texts of the pool is looked up.
    QVarLengthArray<qsizetype, 8> cuts;
    // Collects every place where "::" starts; the file ends at one cut a and the scope at a later
    // cut b.
    for (qsizetype i = key.indexOf(QLatin1String("::")); i >= 0;
         i = key.indexOf(QLatin1String("::"), i + 1))
        cuts.append(i);
    // Example: "/w/a.php::Cart::App\add" has cuts at 8 and 14. Cut a = 8 gives file "/w/a.php",
    // and b = 14 gives scope "Cart". The rest, "App\add", is probed once as name "App\add" with no
    // namespace, and once as namespace "App" with name "add".
    int best = -1;
    auto probe = [&](uint32_t file, uint32_t scope, uint32_t ns, uint32_t name) {
        // A text absent from the pool cannot belong to any record, so there is nothing to probe.
        if (ns == TTagStrings::None || name == TTagStrings::None)
            return;
        const uint32_t h = MixKey(file, scope, ns, name);
        const size_t mask = m_keys.size() - 1;
        for (size_t i = h & mask; m_keys[i].position != -1; i = (i + 1) & mask) {
            const int p = m_keys[i].position;
            // Deleted slots and other hashes are passed over without ending the probe; the highest
            // matching position wins, as KeyInsert keeps it.
            if (p < 0 || m_keys[i].hash != h)
                continue;
            const TRecord &r = m_recs[size_t(p)];
            if (r.name == name && r.scope == scope && r.ns == ns
                && m_files[r.file].nameId == file)
                best = std::max(best, p);
        }
    };
    for (qsizetype a : cuts) {
        const uint32_t file = m_text.Find(QStringView(key).left(a));
        if (file == TTagStrings::None)
            continue;
        for (qsizetype b : cuts) {
            // The scope starts after the file's own "::"; b equal to a + 2 gives an empty scope.
            if (b < a + 2)
                continue;
            const uint32_t scope = m_text.Find(QStringView(key).mid(a + 2, b - a - 2));
            if (scope == TTagStrings::None)
                continue;
            const QStringView rest = QStringView(key).mid(b + 2);
            probe(file, scope, TTagStrings::Empty, m_text.Find(rest));
            // s starts above 0, so a leading backslash never yields an empty namespace.
            for (qsizetype s = rest.indexOf(QLatin1Char('\\')); s > 0;
                 s = rest.indexOf(QLatin1Char('\\'), s + 1))
                probe(file, scope, m_text.Find(rest.left(s)), m_text.Find(rest.mid(s + 1)));
        }
    }
    return best;
}

int TTagManager::FirstOfKey(QStringView key) const
{
    const uint32_t id = m_text.Find(key);
    // key must already be in key form. Returns the head of the name chain hung on that text, or -1
    // when the text was never interned.
    return id == TTagStrings::None ? -1 : m_text.Links(id).nameHead;
}

int TTagManager::ResolveClass(QStringView name, QStringView ns, bool anyNamespace) const
{
    // Example: "\App\Models\User" becomes "App\Models\User", which is qualified, so it wants
    // namespace "App\Models" and walks the chain for the key of "User".
    if (name.startsWith(QLatin1Char('\\')))
        name = name.mid(1);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('\\'));
    const bool qualified = slash >= 0;
    const QStringView wanted = qualified ? name.left(slash) : ns;
    const bool any = anyNamespace && !qualified;
    QString key;
    TagNameKey(name.mid(slash + 1), key);
    int global = -1;
    // The chain is ascending, so this returns the lowest class position in the wanted namespace
    // (compared case-insensitively), or the lowest class at all when any holds. The first class in
    // no namespace is kept as the last resort.
    for (int p = FirstOfKey(key); p >= 0; p = m_nameNext[size_t(p)]) {
        const TRecord &r = m_recs[size_t(p)];
        if (r.kind != tagClass)
            continue;
        const QStringView own = m_text.View(r.ns);
        if (any || own.compare(wanted, Qt::CaseInsensitive) == 0)
            return p;
        if (global < 0 && own.isEmpty())
            global = p;
    }
    // Tag files that name a class by its qualified name ("Random\Randomizer").
    if (!any && !wanted.isEmpty())
        for (int p = FirstOfKey(wanted.toString().toUpper() + QLatin1Char('\\') + key); p >= 0;
             p = m_nameNext[size_t(p)])
            if (m_recs[size_t(p)].kind == tagClass)
                return p;
    // Reached only when neither lookup found a class: the first class of that name in no
    // namespace, or -1.
    return global;
}

int TTagManager::ParentOf(const TRecord &rec) const
{
    // An empty scope names no class, so the tag has no parent.
    if (rec.scope == TTagStrings::Empty)
        return -1;
    // A class's parent is written fully qualified; a member's class shares its namespace.
    return ResolveClass(m_text.View(rec.scope),
                        rec.kind == tagClass ? QStringView() : m_text.View(rec.ns), false);
}

// The record must already be in m_recs, with chain slots allocated by AppendSlot. A name whose key
// is empty gets no name chain. Every record passed here enters the key table, and one with a scope
// also joins the chain of its scope key; that chain is how ReplaceFileTags finds the tags that
// name a class.
void TTagManager::IndexOne(int position)
{
    const TRecord &rec = m_recs[size_t(position)];
    const uint32_t key = NameKeyId(rec.name);
    if (key != TTagStrings::Empty) {
        TTagStrings::TLinks &l = m_text.Links(key);
        ChainInsert(m_nameNext, l.nameHead, l.nameTail, position);
    }
    KeyInsert(position);
    if (rec.scope != TTagStrings::Empty) {
        TTagStrings::TLinks &l = m_text.Links(ScopeKeyId(rec.scope));
        ChainInsert(m_scopeNext, l.scopeHead, l.scopeTail, position);
    }
}

void TTagManager::UnindexOne(int position)
{
    // Mirrors IndexOne and recomputes the same keys from the record, so it must run while the
    // record still holds its fields.
    const TRecord &rec = m_recs[size_t(position)];
    const uint32_t key = NameKeyId(rec.name);
    if (key != TTagStrings::Empty) {
        TTagStrings::TLinks &l = m_text.Links(key);
        ChainErase(m_nameNext, l.nameHead, l.nameTail, position);
    }
    // Keys name their file, so every tag sharing this key goes with it.
    KeyErase(position);
    if (rec.scope != TTagStrings::Empty) {
        TTagStrings::TLinks &l = m_text.Links(ScopeKeyId(rec.scope));
        ChainErase(m_scopeNext, l.scopeHead, l.scopeTail, position);
    }
}

// Every text id belongs to the source's pool and is re-interned here, and the file is mapped
// through FileIndex. line, kind, access and parent are copied as they stand; ReplaceFileTags
// recomputes parent for each tag it indexes.
TTagManager::TRecord TTagManager::Import(const TTagManager &source, const TRecord &rec)
{
    TRecord r = rec;
    r.name = m_text.Intern(source.m_text.View(rec.name));
    r.params = m_text.Intern(source.m_text.View(rec.params));
    r.scope = m_text.Intern(source.m_text.View(rec.scope));
    r.type = m_text.Intern(source.m_text.View(rec.type));
    r.ns = m_text.Intern(source.m_text.View(rec.ns));
    r.summary = m_text.Intern(source.m_text.View(rec.summary));
    r.links = m_text.Intern(source.m_text.View(rec.links));
    m_modifiers = m_modifiers || source.m_modifiers;
    r.file = FileIndex(source.m_files[rec.file].name, source.m_files[rec.file].rel);
    return r;
}

void TTagManager::ReplaceFileTags(const QString &fileName, const TTagManager &source)
{
    Settle();
    Check(!fileName.isEmpty() && !IsRelativePath(fileName), "file name must be absolute");
    // What the file's tags now describe only a stamp set afterwards can tell.
    m_stamps.insert(fileName, TStamp());
    m_fileErrors.remove(fileName);
    // None means the file name was never interned, so ofFile rejects every record and nothing is
    // removed.
    const uint32_t fileId = m_text.Find(fileName);
    auto ofFile = [&](int i) {
        const TRecord &r = m_recs[size_t(i)];
        return fileId != TTagStrings::None && r.kind != tagNone
            && m_files[r.file].nameId == fileId;
    };
    // The indexes are already stale, so there is nothing to keep up: replace the tags, then
    // rebuild everything once.
    if (!m_indexValid) {
        for (int i = 0; i < m_count; ++i)
            if (ofFile(i))
                RemoveTag(i);
        for (int i = 0; i < source.m_count; ++i)
            AddTagAt(Import(source, source.m_recs[size_t(i)]));
        RebuildIndex();
        return;
    }
    // Class names that come or go change the parent links of the tags naming them.
    QSet<uint32_t> classKeys;
    std::vector<int> added;
    for (int i = 0; i < m_count; ++i) {
        if (!ofFile(i))
            continue;
        if (m_recs[size_t(i)].kind == tagClass)
            classKeys.insert(ScopeKeyId(m_recs[size_t(i)].name));
        // Unindexed first, because the keys are computed from the record that RemoveTag resets.
        UnindexOne(i);
        RemoveTag(i);
    }
    m_indexValid = true; // the removals above kept the indexes
    for (int i = 0; i < source.m_count; ++i) {
        const int position = AddTagAt(Import(source, source.m_recs[size_t(i)]));
        // An imported record of kind tagNone takes a slot but is never indexed or given a parent.
        if (m_recs[size_t(position)].kind == tagNone)
            continue;
        IndexOne(position);
        added.push_back(position);
        if (m_recs[size_t(position)].kind == tagClass)
            classKeys.insert(ScopeKeyId(m_recs[size_t(position)].name));
    }
    // Every tag, in any file, whose scope names a class that went or came has its parent resolved
    // again. For example, tags scoped to Cart in other files move to the new Cart record, or to -1
    // when none is left.
    for (uint32_t key : classKeys)
        for (int p = m_text.Links(key).scopeHead; p >= 0; p = m_scopeNext[size_t(p)])
            m_recs[size_t(p)].parent = ParentOf(m_recs[size_t(p)]);
    // The new tags are resolved last, once every new class is in the indexes.
    for (int position : added)
        m_recs[size_t(position)].parent = ParentOf(m_recs[size_t(position)]);
}

void TTagManager::RebuildIndex()
{
    m_indexValid = true;
    // Bumped so that anything that remembers the generation sees the change.
    ++m_generation;
    m_text.ResetChains();
    std::fill(m_nameNext.begin(), m_nameNext.end(), -1);
    std::fill(m_scopeNext.begin(), m_scopeNext.end(), -1);
    // The smallest power of two, at least 16, that reaches twice the records plus two. Example:
    // 100 records need 202, so the size goes 16, 32, 64, 128, 256.
    size_t size = 16;
    while (size < size_t(m_count) * 2 + 2)
        size *= 2;
    m_keys.assign(size, TKeySlot());
    m_keysUsed = 0;
    for (int i = 0; i < m_count; ++i) {
        if (m_recs[size_t(i)].kind == tagNone)
            continue;
        IndexOne(i); // every chain grows at its tail here
    }
    // Members of one class follow each other: the last answer usually serves the next.
    uint32_t lastScope = TTagStrings::None, lastNs = TTagStrings::None;
    bool lastClass = false;
    int lastParent = -1;
    for (TRecord &rec : m_recs) {
        if (rec.kind == tagNone || rec.scope == TTagStrings::Empty)
            continue;
        const bool isClass = rec.kind == tagClass;
        // ParentOf depends only on the scope, on whether the tag is a class, and on the namespace
        // of a non-class. These three values therefore decide when the cached answer can be
        // reused.
        const uint32_t ns = isClass ? TTagStrings::Empty : rec.ns;
        if (rec.scope != lastScope || ns != lastNs || isClass != lastClass) {
            lastParent = ParentOf(rec);
            lastScope = rec.scope;
            lastNs = ns;
            lastClass = isClass;
        }
        rec.parent = lastParent;
    }
}

bool TTagManager::Find(const QString &name, TTagKinds kinds, TTagResults &results) const
{
    // Looks the name up upper-cased. results is appended to, not cleared, and true means the name
    // has a chain even when no tag of the wanted kinds was added.
    const int head = FirstOfKey(name.toUpper());
    if (head < 0)
        return false;
    for (int p = head; p >= 0; p = m_nameNext[size_t(p)])
        if (kinds.Matches(m_recs[size_t(p)].kind))
            results.append(p);
    return true;
}
