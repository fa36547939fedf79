// The tag store's text pool: interning with an open-addressed table over one character array.
#include "tagstrings.h"

#include <QHashFunctions>
#include <cstring>

void TTagStrings::Clear()
{
    m_chars.clear();
    // A leading 0 lets text i span m_offsets[i] to m_offsets[i + 1] with no special case for the
    // first text.
    m_offsets.assign(1, 0);
    m_links.clear();
    // 64 slots, a power of two, as the masks in Find and Intern need.
    m_table.assign(64, TSlot());
    // Interning the empty text first gives it id 0, the value of Empty.
    Intern(QStringView()); // id 0: the empty text
}

void TTagStrings::Reserve(size_t texts, size_t chars)
{
    m_chars.reserve(m_chars.size() + chars);
    m_offsets.reserve(m_offsets.size() + texts);
    m_links.reserve(m_links.size() + texts);
    size_t size = m_table.size();
    // For a table of 64 with 10 texts and 100 more expected, 220 needs 128 and then 256 slots,
    // reached by a single rehash.
    while ((m_links.size() + texts) * 2 > size)
        size *= 2;
    if (size != m_table.size())
        Rehash(size); // once, not once per doubling
}

void TTagStrings::ResetChains()
{
    for (TLinks &l : m_links)
        l.nameHead = l.nameTail = l.scopeHead = l.scopeTail = -1;
}

uint32_t TTagStrings::Hash(QStringView text)
{
    const size_t h = qHash(text, 0);
    return uint32_t(h ^ (h >> 32));
}

uint32_t TTagStrings::Find(QStringView text) const
{
    const uint32_t h = Hash(text);
    const size_t mask = m_table.size() - 1;
    // Linear probing; the load of at most one half guarantees a free slot, which ends a search for
    // a missing text.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const TSlot &s = m_table[i];
        if (s.id1 == 0)
            return None;
        // Comparing stored hashes first skips most text comparisons.
        if (s.hash == h && View(s.id1 - 1) == text)
            return s.id1 - 1;
    }
}

void TTagStrings::Grow()
{
    Rehash(m_table.size() * 2);
}

void TTagStrings::Rehash(size_t size)
{
    std::vector<TSlot> table(size);
    const size_t mask = table.size() - 1;
    for (const TSlot &s : m_table) {
        if (s.id1 == 0)
            continue;
        // The stored hash is reused, so no text is rehashed.
        size_t i = s.hash & mask;
        while (table[i].id1 != 0)
            i = (i + 1) & mask;
        table[i] = s;
    }
    m_table.swap(table);
}

uint32_t TTagStrings::Intern(QStringView text)
{
    const uint32_t h = Hash(text);
    size_t mask = m_table.size() - 1;
    size_t i = h & mask;
    // The same probe as Find; on a miss, i is left at the free slot where the new text goes.
    for (;; i = (i + 1) & mask) {
        const TSlot &s = m_table[i];
        if (s.id1 == 0)
            break;
        if (s.hash == h && View(s.id1 - 1) == text)
            return s.id1 - 1;
    }
    const uint32_t id = uint32_t(m_links.size());
    m_chars.insert(m_chars.end(), reinterpret_cast<const char16_t *>(text.data()),
                   reinterpret_cast<const char16_t *>(text.data()) + text.size());
    m_offsets.push_back(uint32_t(m_chars.size()));
    m_links.emplace_back();
    m_table[i] = {id + 1, h};
    // The slot is filled before growing, so the rehash carries the new text along.
    if (m_links.size() * 2 > m_table.size())
        Grow();
    return id;
}

namespace {

bool IsAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

void TagNameKey(QStringView name, QString &out)
{
    // Non-ASCII names go through Qt's upper-casing; ASCII names are converted in place, so
    // "$fooBar" gives "FOOBAR".
    if (!IsAscii(name)) {
        out = name.toString().toUpper();
        if (out.startsWith(QLatin1Char('$')))
            out.remove(0, 1);
        return;
    }
    const qsizetype skip = name.startsWith(QLatin1Char('$')) ? 1 : 0;
    out.resize(name.size() - skip);
    QChar *d = out.data();
    for (qsizetype i = skip; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        *d++ = QChar(c >= 'a' && c <= 'z' ? char16_t(c - 32) : c);
    }
}

void TagScopeKey(QStringView scope, QString &out)
{
    if (scope.startsWith(QLatin1Char('\\')))
        scope = scope.mid(1);
    // "\A\B\Cls" gives "CLS"; with no backslash, lastIndexOf's -1 plus one keeps the whole scope.
    TagNameKey(scope.mid(scope.lastIndexOf(QLatin1Char('\\')) + 1), out);
}
