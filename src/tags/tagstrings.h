// The text pool of a tag store: every distinct text of its tags (names, parameter lists,
// scopes, types, namespaces, file names) kept once in one growing character array and named
// by a small number, so a tag record holds numbers only and loading allocates per block, not
// per tag. Each text also carries the index links of the store that are keyed by it.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <vector>

class TTagStrings {
public:
    static constexpr uint32_t None = 0xffffffffu;
    static constexpr uint32_t Empty = 0; // the id of the empty text

    // What the store files under a text: derived keys and the ends of two position chains.
    struct TLinks {
        uint32_t nameKey = None;  // as a tag name: its name key (upper case, no leading "$")
        uint32_t scopeKey = None; // as a scope: the name key of its short name
        int32_t nameHead = -1, nameTail = -1;   // as a name key: tags of that key
        int32_t scopeHead = -1, scopeTail = -1; // as a name key: tags whose scope names it
    };

    TTagStrings() { Clear(); }
    void Clear();
    // Room for about this many more texts of this many characters in all.
    void Reserve(size_t texts, size_t chars);

    uint32_t Intern(QStringView text);
    // The id of a text already in the pool, or None.
    uint32_t Find(QStringView text) const;
    QStringView View(uint32_t id) const
    {
        return QStringView(m_chars.data() + m_offsets[id], Length(id));
    }
    QString Text(uint32_t id) const { return View(id).toString(); }
    qsizetype Length(uint32_t id) const { return qsizetype(m_offsets[id + 1] - m_offsets[id]); }
    TLinks &Links(uint32_t id) { return m_links[id]; }
    const TLinks &Links(uint32_t id) const { return m_links[id]; }
    uint32_t Count() const { return uint32_t(m_links.size()); }
    // Forgets every chain end (the keys stay): the start of a full index rebuild.
    void ResetChains();

private:
    static uint32_t Hash(QStringView text);
    void Grow();
    void Rehash(size_t size); // a power of two

    std::vector<char16_t> m_chars;
    std::vector<uint32_t> m_offsets; // text i is [m_offsets[i], m_offsets[i + 1])
    std::vector<TLinks> m_links;
    // Open addressing: id + 1 (0 free) and the text's hash, at a load of at most one half.
    struct TSlot {
        uint32_t id1 = 0;
        uint32_t hash = 0;
    };
    std::vector<TSlot> m_table;
};

// A tag name's key (upper case, one leading "$" dropped) or a scope's (the same of the part
// after the last backslash), written into out; out's old contents go.
void TagNameKey(QStringView name, QString &out);
void TagScopeKey(QStringView scope, QString &out);

// The texts joined into one string, allocated once.
inline QString JoinText(std::initializer_list<QStringView> parts)
{
    qsizetype n = 0;
    for (QStringView p : parts)
        n += p.size();
    QString out;
    out.reserve(n);
    for (QStringView p : parts)
        out.append(p);
    return out;
}
