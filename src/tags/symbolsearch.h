// Go to Symbol: every class, function, method and constant of a list of tag stores under its
// qualified name ("Illuminate\Foundation\Http\Kernel", "App\Cart::add"), and a fuzzy filter
// over them: the letters typed appear in order, word starts and runs count most, ranked by
// match quality, kind and recency. Built once per store change, searched per keystroke.
#pragma once

#include "sourcetag.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TTagManager;

// How well query (any case) matches text, whose own name begins at nameStart (after the
// namespace or class); -1 when the letters of query do not all appear in order.
int SymbolMatchScore(QStringView query, QStringView text, int nameStart);

class TSymbolIndex
{
public:
    // Replaces the entries by those of the stores, in store order and position order.
    void Build(const QList<const TTagManager *> &stores);
    // True when the stores are not the ones built from, or have changed since.
    bool IsStale(const QList<const TTagManager *> &stores) const;
    int Size() const { return int(m_entries.size()); }

    QStringView Text(int entry) const;
    // The part of Text after the namespace or class.
    QStringView Name(int entry) const;
    TTagKind Kind(int entry) const { return m_entries[size_t(entry)].kind; }
    // Index of the store in the list given to Build, and the tag's position there.
    int Store(int entry) const { return m_entries[size_t(entry)].store; }
    int Position(int entry) const { return m_entries[size_t(entry)].position; }

    // The best entries for query, best first, at most limit. recent holds qualified names
    // the user opened lately, the latest first; an empty query lists those.
    QList<int> Search(const QString &query, int limit,
                      const QStringList &recent = QStringList()) const;

private:
    struct TEntry {
        uint32_t start = 0; // in m_text
        uint16_t length = 0;
        uint16_t nameStart = 0; // within the entry
        TTagKind kind = tagNone;
        uint8_t store = 0;
        int32_t position = -1;
    };
    std::vector<TEntry> m_entries;
    QString m_text, m_lower; // every entry's text, one after another
    std::vector<std::pair<const TTagManager *, quint64>> m_built;
};
