// The qualified names of a project's symbols and the fuzzy filter of Go to Symbol.
#include "symbolsearch.h"

#include "tagmanager.h"

#include <QHash>
#include <algorithm>

namespace
{

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char(':') ||
           c == QLatin1Char('$') || c == QLatin1Char(' ') || c == QLatin1Char('.');
}

// A word starts at the text's start, after a separator, at a capital after a small letter
// (camelCase) and at the first digit of a number.
bool WordStart(QStringView text, qsizetype i)
{
    if (i == 0)
        return true;
    const QChar c = text[i], prev = text[i - 1];
    if (IsSeparator(prev))
        return !IsSeparator(c);
    if (c.isUpper() && prev.isLower())
        return true;
    return c.isDigit() && !prev.isDigit();
}

// True when every character of q appears in lower from i on, in order.
bool Subsequence(const QChar *q, qsizetype qn, const QChar *lower, qsizetype i, qsizetype n)
{
    qsizetype k = 0;
    for (; i < n && k < qn; ++i)
        if (lower[i] == q[k])
            ++k;
    return k == qn;
}

// Scores of one match: letters, word starts, runs; gaps and length cost a little.
// A run that begins at the name's start ("kern" of Http\Kernel) gains per letter.
constexpr int LetterScore = 2, WordStartScore = 10, RunScore = 8, NameOnlyScore = 6,
              NameRunScore = 3, PrefixScore = 25, ExactScore = 50, MaxGapCost = 6;

int Score(const QChar *q, qsizetype qn, QStringView text, const QChar *lower, int nameStart)
{
    const qsizetype n = text.size();
    if (qn == 0 || !Subsequence(q, qn, lower, 0, n))
        return -1;
    int score = 0;
    // Letters that all fall in the name are matched there, not in the namespace.
    qsizetype pos = Subsequence(q, qn, lower, nameStart, n) ? nameStart : 0, prev = -2;
    bool inName = true, nameRun = false;
    for (qsizetype k = 0; k < qn; ++k) {
        qsizetype j = pos;
        if (prev < 0 || prev + 1 >= n || lower[prev + 1] != q[k]) {
            // A new run starts: of the places that leave the rest of the query matchable, the
            // one with the longest run, a word start among equals ("cons" in Console, not
            // "co" in Component; the H of Http, not the h of Schema).
            int bestKey = -1;
            for (qsizetype w = pos; w < n; ++w) {
                if (lower[w] != q[k])
                    continue;
                const bool start = WordStart(text, w);
                if (bestKey >= 0 && !start)
                    continue;
                if (!Subsequence(q + k + 1, qn - k - 1, lower, w + 1, n))
                    break; // nor will any later place
                qsizetype run = 1;
                while (k + run < qn && w + run < n && lower[w + run] == q[k + run])
                    ++run;
                const int key = int(run) * 2 + (start ? 1 : 0);
                if (key > bestKey) {
                    bestKey = key;
                    j = w;
                }
            }
        } else {
            j = prev + 1;
        }
        score += LetterScore;
        if (j == prev + 1)
            score += RunScore;
        else if (WordStart(text, j))
            score += WordStartScore;
        if (prev >= 0 && j != prev + 1)
            score -= int(std::min<qsizetype>(j - prev - 1, MaxGapCost));
        inName = inName && j >= nameStart;
        nameRun = j == nameStart || (nameRun && j == prev + 1);
        if (nameRun)
            score += NameRunScore;
        prev = j;
        pos = j + 1;
    }
    if (inName)
        score += NameOnlyScore;
    const QStringView name = text.mid(nameStart);
    const QStringView query(q, qn);
    if (name.size() == qn && name.compare(query, Qt::CaseInsensitive) == 0)
        score += ExactScore;
    else if (name.startsWith(query, Qt::CaseInsensitive))
        score += PrefixScore;
    // Letters of the name left unmatched cost a little; a long namespace costs less.
    return score - int(std::max<qsizetype>(name.size() - qn, 0) / 4) - nameStart / 32;
}

int KindBonus(TTagKind kind)
{
    switch (kind) {
    case tagClass:
        return 3;
    case tagFunction:
        return 2;
    case tagMethod:
        return 1;
    default:
        return 0;
    }
}

// The latest opened names weigh about as much as a word start or two.
constexpr int RecentCount = 20, RecentTopBonus = 20;

} // namespace

int SymbolMatchScore(QStringView query, QStringView text, int nameStart)
{
    const QString q = query.toString().toLower();
    const QString lower = text.toString().toLower();
    if (lower.size() != text.size())
        return -1; // a letter whose lower case is longer: no position to compare
    return Score(q.constData(), q.size(), text, lower.constData(), nameStart);
}

void TSymbolIndex::Build(const QList<const TTagManager *> &stores)
{
    m_entries.clear();
    m_text.clear();
    m_built.clear();
    for (int s = 0; s < stores.size(); ++s) {
        const TTagManager *store = stores[s];
        if (!store)
            continue;
        m_built.emplace_back(store, store->Generation());
        for (int p = 0; p < store->Count(); ++p) {
            const TTagKind kind = store->KindAt(p);
            if (kind != tagClass && kind != tagFunction && kind != tagMethod && kind != tagDefine)
                continue;
            const QStringView ns = store->NamespaceAt(p), scope = store->ScopeAt(p),
                              name = store->NameAt(p);
            const qsizetype start = m_text.size();
            // A class's Scope is its parent; a member's is its class in its own namespace.
            const bool member = kind != tagClass && !scope.isEmpty();
            const bool qualifiedScope = member && scope.contains(QLatin1Char('\\'));
            if (!ns.isEmpty() && !name.contains(QLatin1Char('\\')) && !qualifiedScope)
                m_text.append(ns).append(QLatin1Char('\\'));
            if (member)
                m_text.append(scope).append(QLatin1String("::"));
            const qsizetype nameStart = m_text.size() - start;
            m_text.append(name);
            const qsizetype length = m_text.size() - start;
            if (length > 0xffff) {
                m_text.truncate(start);
                continue;
            }
            TEntry e;
            e.start = uint32_t(start);
            e.length = uint16_t(length);
            e.nameStart = uint16_t(nameStart);
            e.kind = kind;
            e.store = uint8_t(s);
            e.position = p;
            m_entries.push_back(e);
        }
    }
    m_lower = m_text.toLower();
    if (m_lower.size() != m_text.size())
        m_lower = m_text; // lower case of another length: match by case instead
}

bool TSymbolIndex::IsStale(const QList<const TTagManager *> &stores) const
{
    std::vector<std::pair<const TTagManager *, quint64>> now;
    for (const TTagManager *store : stores)
        if (store)
            now.emplace_back(store, store->Generation());
    return now != m_built;
}

QStringView TSymbolIndex::Text(int entry) const
{
    const TEntry &e = m_entries[size_t(entry)];
    return QStringView(m_text).mid(e.start, e.length);
}

QStringView TSymbolIndex::Name(int entry) const
{
    const TEntry &e = m_entries[size_t(entry)];
    return QStringView(m_text).mid(e.start + e.nameStart, e.length - e.nameStart);
}

QList<int> TSymbolIndex::Search(const QString &query, int limit, const QStringList &recent) const
{
    // Recent names by the hash of their lower case, so a hit is looked up without a copy.
    std::vector<std::pair<QString, int>> recentNames;
    QHash<size_t, int> recency;
    for (int i = 0; i < recent.size() && i < RecentCount; ++i) {
        const QString name = recent[i].toLower();
        if (recency.contains(qHash(QStringView(name))))
            continue;
        recency.insert(qHash(QStringView(name)), int(recentNames.size()));
        recentNames.emplace_back(name, RecentTopBonus - i * RecentTopBonus / RecentCount);
    }
    const QString q = query.trimmed().toLower();
    struct THit {
        int score;
        int entry;
    };
    std::vector<THit> hits;
    const QChar *lower = m_lower.constData();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const TEntry &e = m_entries[i];
        const QStringView text = QStringView(m_text).mid(e.start, e.length);
        int score = 0;
        if (q.isEmpty()) {
            if (recency.isEmpty())
                break;
        } else {
            score = Score(q.constData(), q.size(), text, lower + e.start, e.nameStart);
            if (score < 0)
                continue;
        }
        int bonus = KindBonus(e.kind);
        if (!recency.isEmpty()) {
            const QStringView lowerText = QStringView(m_lower).mid(e.start, e.length);
            const auto it = recency.constFind(qHash(lowerText));
            const bool known =
                it != recency.constEnd() && recentNames[size_t(it.value())].first == lowerText;
            if (known)
                bonus += recentNames[size_t(it.value())].second;
            else if (q.isEmpty())
                continue;
        }
        hits.push_back({score + bonus, int(i)});
    }
    // Best score first; then the shorter name, then the text, so equal scores keep an order.
    auto better = [this](const THit &a, const THit &b) {
        if (a.score != b.score)
            return a.score > b.score;
        const TEntry &ea = m_entries[size_t(a.entry)], &eb = m_entries[size_t(b.entry)];
        if (ea.length != eb.length)
            return ea.length < eb.length;
        const int c = Text(a.entry).compare(Text(b.entry), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.entry < b.entry;
    };
    const size_t n = std::min(hits.size(), size_t(std::max(limit, 0)));
    std::partial_sort(hits.begin(), hits.begin() + qsizetype(n), hits.end(), better);
    QList<int> out;
    out.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        out.append(hits[i].entry);
    return out;
}
