// One tag record as the tags tool describes a definition, the kinds and kind sets of queries,
// and the value types the queries fill: result positions and completion items.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <initializer_list>

enum TTagKind : uint8_t {
    tagNone = 0,
    tagClass = 1,
    tagFunction = 2,
    tagDefine = 3,
    tagMethod = 4,
    tagVariable = 5,
    tagAny = 6
};

// A set of kinds, bits 0 to 7 of one byte; a set holding tagAny matches every kind.
class TTagKinds {
public:
    TTagKinds() = default;
    TTagKinds(std::initializer_list<TTagKind> kinds)
    {
        for (TTagKind k : kinds)
            m_bits |= uint8_t(1u << k);
    }
    bool Matches(TTagKind kind) const
    {
        return (m_bits & (1u << tagAny)) || (m_bits & (1u << kind));
    }

private:
    uint8_t m_bits = 0;
};

struct TSourceTag {
    QString Name;
    QString FileName;
    QString RelFileName;
    QString Params;
    int32_t Line = 0;
    int32_t EndLine = 0;
    TTagKind Kind = tagNone;
    QString Scope;
    // Declared type of a property, or return type of a function or method, as the tags tool
    // wrote it ("?Cart", "int|string", class names qualified); empty when not declared.
    QString Type;
    // PHP namespace the definition was declared in ("App\Models"); empty for the global
    // namespace and for tag files that do not say.
    QString Namespace;
    // The first sentence of the definition's doc comment, when the tags tool wrote one.
    QString Summary;
    int32_t ParentIndex = -1;
    QString Key;
};

// Positions in a store, in the order a query found them.
using TTagResults = QList<int>;

// One completion item: what the list shows (with the bold commands) and what it inserts.
struct TPropPair {
    QString display;
    QString insert;
    friend bool operator==(const TPropPair &a, const TPropPair &b)
    {
        return a.display == b.display && a.insert == b.insert;
    }
};

// The items of one completion list, appended in order, and its title.
struct TCompletionList {
    QString title;
    QList<TPropPair> items;
    void Clear()
    {
        title.clear();
        items.clear();
    }
};

inline constexpr const char *BoldOn = "\\style{+B}";
inline constexpr const char *BoldOff = "\\style{-B}";
