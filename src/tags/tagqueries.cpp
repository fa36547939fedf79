// The questions completion and lookup ask a store: classes, members, class chains, members of
// a class with its ancestors, and the function or method enclosing a line.
#include "tagmanager.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace {

// Case-insensitive order as QString::compare gives it, by hand for ASCII (nearly every name).
int CompareNoCase(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive);
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

TPropPair MemberItem(QStringView scope, QStringView name, QStringView params, bool method,
                     bool withScope)
{
    const QString bold = QLatin1String(BoldOn), plain = QLatin1String(BoldOff);
    const QStringView sep = withScope ? QStringView(u"::") : QStringView();
    if (!withScope)
        scope = QStringView();
    if (method)
        return {JoinText({scope, sep, bold, name, plain, params}), JoinText({name, u"("})};
    // A property inserts its bare name: a trailing blank would sit between it and the "->" or
    // "=" typed next.
    return {JoinText({scope, sep, name}), name.mid(1).toString()};
}

// The name the tags tool gives an anonymous class: "AnonymousClass" and ten hex digits.
bool IsAnonymousClassName(QStringView name)
{
    static const QLatin1String prefix("AnonymousClass");
    if (name.size() != prefix.size() + 10 || !name.startsWith(prefix))
        return false;
    for (QChar c : name.mid(prefix.size()))
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

void TTagManager::FillClasses(TCompletionList &list) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_recs[size_t(i)].kind == tagClass && !IsAnonymousClassName(NameAt(i))) {
            const QString name = m_text.Text(m_recs[size_t(i)].name);
            list.items.append({name, name});
        }
}

// Sorted by name without regard to case; an equal name goes before the ones already there, so
// among equal names the later position comes first. Then each becomes its item.
void TTagManager::AppendSorted(std::vector<int> &positions, bool withScope,
                               TCompletionList &list, bool keepDollar) const
{
    std::sort(positions.begin(), positions.end(), [this](int a, int b) {
        const int c = CompareNoCase(m_text.View(m_recs[size_t(a)].name),
                                    m_text.View(m_recs[size_t(b)].name));
        return c != 0 ? c < 0 : a > b;
    });
    list.items.reserve(list.items.size() + qsizetype(positions.size()));
    for (int p : positions) {
        const TRecord &r = m_recs[size_t(p)];
        if (r.kind == tagDefine || (keepDollar && r.kind == tagVariable)) {
            const QString name = m_text.Text(r.name);
            list.items.append({name, name});
            continue;
        }
        list.items.append(MemberItem(m_text.View(r.scope), m_text.View(r.name),
                                     m_text.View(r.params), r.kind == tagMethod, withScope));
    }
}

void TTagManager::FillAllMembers(TCompletionList &list) const
{
    std::vector<int> methods, variables;
    for (int i = 0; i < m_count; ++i) {
        const TTagKind kind = m_recs[size_t(i)].kind;
        if (kind == tagMethod)
            methods.push_back(i);
        else if (kind == tagVariable)
            variables.push_back(i);
    }
    AppendSorted(variables, true, list);
    AppendSorted(methods, true, list);
}

std::vector<int> TTagManager::ParentPositions(const QString &className) const
{
    // A short name means the first class of that name, whatever its namespace.
    int position = ResolveClass(className, QStringView(), true);
    std::vector<int> chain;
    // Positions, not names, end a cycle: two classes of one short name in different
    // namespaces may well derive from each other.
    QSet<int> seen;
    while (position >= 0 && !seen.contains(position)) {
        chain.push_back(position);
        seen.insert(position);
        position = m_recs[size_t(position)].parent;
    }
    return chain;
}

void TTagManager::LinkedClasses(int position, bool interfaces, std::vector<int> &out) const
{
    const uint32_t links = m_recs[size_t(position)].links;
    if (links == TTagStrings::Empty)
        return;
    QStringView text = m_text.View(links);
    const qsizetype semi = text.indexOf(QLatin1Char(';'));
    text = interfaces ? text.mid(semi + 1) : text.left(semi);
    for (QStringView name : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Written fully qualified: no namespace of the class's own is added.
        const int p = ResolveClass(name, QStringView(), false);
        if (p >= 0)
            out.push_back(p);
    }
}

std::vector<int> TTagManager::ChainPositions(const QString &className) const
{
    return ChainFrom(ResolveClass(className, QStringView(), true));
}

std::vector<int> TTagManager::ChainFrom(int start) const
{
    std::vector<int> chain;
    QSet<int> seen;
    auto add = [&](int p) {
        if (p < 0 || seen.contains(p))
            return false;
        seen.insert(p);
        chain.push_back(p);
        return true;
    };
    // A trait's members count as the class's own, its traits' traits too.
    // A damaged tag file may link thousands deep: the walk stops well before the stack does.
    constexpr int MaxDepth = 64;
    std::function<void(int, int)> withTraits = [&](int p, int depth) {
        if (!add(p) || depth >= MaxDepth)
            return;
        std::vector<int> traits;
        LinkedClasses(p, false, traits);
        for (int t : traits)
            withTraits(t, depth + 1);
    };
    QSet<int> parents;
    for (int p = start; p >= 0 && !parents.contains(p); p = m_recs[size_t(p)].parent) {
        parents.insert(p);
        withTraits(p, 0);
    }
    // Interfaces last, each followed by the interfaces it extends.
    std::function<void(int, int)> withParents = [&](int p, int depth) {
        if (!add(p) || depth >= MaxDepth)
            return;
        std::vector<int> more;
        if (m_recs[size_t(p)].parent >= 0)
            more.push_back(m_recs[size_t(p)].parent);
        LinkedClasses(p, true, more);
        for (int m : more)
            withParents(m, depth + 1);
    };
    const size_t classes = chain.size();
    for (size_t k = 0; k < classes; ++k) {
        std::vector<int> interfaces;
        LinkedClasses(chain[k], true, interfaces);
        for (int i : interfaces)
            withParents(i, 0);
    }
    return chain;
}

void TTagManager::ClassChain(const QString &className, QStringList &chain) const
{
    // Names already in the list end the walk, as they would have been listed twice.
    const QSet<QString> before(chain.begin(), chain.end());
    for (int position : ParentPositions(className)) {
        const QString name = m_text.Text(m_recs[size_t(position)].name);
        if (before.contains(name))
            return;
        chain.append(name);
    }
}

void TTagManager::FillClassMembers(const QString &className, TCompletionList &list) const
{
    FillMembers(className, nullptr, list);
}

void TTagManager::FillClassMembers(const QString &className, const TMemberFilter &filter,
                                   TCompletionList &list) const
{
    FillMembers(className, &filter, list);
}

void TTagManager::FillMembers(const QString &className, const TMemberFilter *filter,
                              TCompletionList &list) const
{
    const std::vector<int> chain = ChainPositions(className);
    const QSet<int> classes(chain.begin(), chain.end());
    // What the code's own class may see: its own members and its traits' (private ones
    // included), protected ones along its hierarchy.
    const int viewer =
        filter && !filter->viewer.isEmpty() ? ResolveClass(filter->viewer, QStringView(), true)
                                            : -1;
    QSet<int> viewerOwn, viewerChain;
    if (viewer >= 0) {
        std::vector<int> own{viewer};
        for (size_t k = 0; k < own.size() && k < 64; ++k)
            LinkedClasses(own[k], false, own);
        viewerOwn = QSet<int>(own.begin(), own.end());
        const std::vector<int> vc = ChainFrom(viewer);
        viewerChain = QSet<int>(vc.begin(), vc.end());
    }
    auto visible = [&](const TRecord &r) {
        if (r.access == tagPublic || !m_modifiers)
            return true;
        if (viewer < 0)
            return filter->inherited && r.access == tagProtected;
        if (r.access == tagPrivate)
            return viewerOwn.contains(r.parent);
        return viewerChain.contains(r.parent) || classes.contains(viewer);
    };
    auto wanted = [&](const TRecord &r) {
        if (!filter)
            return r.kind == tagMethod || r.kind == tagVariable;
        bool kind;
        const bool any = !m_modifiers; // nothing says what is static
        if (filter->statics)
            kind = r.kind == tagDefine || (r.kind == tagVariable && (r.isStatic || any))
                || (r.kind == tagMethod && (r.isStatic || any || filter->instanceMethods));
        else
            kind = r.kind == tagMethod || (r.kind == tagVariable && !r.isStatic);
        return kind && visible(r);
    };
    // Members are filed under their class's short name.
    QSet<uint32_t> chainKeys;
    QString key;
    for (int c : chain) {
        TagScopeKey(m_text.View(m_recs[size_t(c)].name), key);
        const uint32_t id = m_text.Find(key);
        if (id != TTagStrings::None)
            chainKeys.insert(id);
    }
    // Members of the chain's classes, in position order, through the scope chains; a member
    // belongs to the class its parent link names, so namespaces keep equal names apart.
    std::vector<int> positions;
    for (uint32_t id : chainKeys)
        for (int p = m_text.Links(id).scopeHead; p >= 0; p = m_scopeNext[size_t(p)]) {
            const TRecord &r = m_recs[size_t(p)];
            if (classes.contains(r.parent) && wanted(r))
                positions.push_back(p);
        }
    std::sort(positions.begin(), positions.end());
    // One item per name, the first in position order, names compared without regard to
    // case: ASCII names through their indexed name keys (and whether they start with "$").
    std::vector<int> groups[3]; // variables, methods, constants
    QSet<quint64> seenKeys[3];
    QSet<QString> seenFolded[3];
    for (int i : positions) {
        const TRecord &r = m_recs[size_t(i)];
        const int group = r.kind == tagMethod ? 1 : r.kind == tagDefine ? 2 : 0;
        const QStringView name = m_text.View(r.name);
        const uint32_t nameKey = m_text.Links(r.name).nameKey;
        bool fresh;
        if (nameKey != TTagStrings::None && IsAscii(name)) {
            const quint64 k =
                (quint64(nameKey) << 1) | (name.startsWith(QLatin1Char('$')) ? 1 : 0);
            fresh = !seenKeys[group].contains(k);
            if (fresh)
                seenKeys[group].insert(k);
        } else {
            const QString folded = name.toString().toCaseFolded();
            fresh = !seenFolded[group].contains(folded);
            if (fresh)
                seenFolded[group].insert(folded);
        }
        if (fresh)
            groups[group].push_back(i);
    }
    const bool statics = filter && filter->statics;
    AppendSorted(groups[2], false, list);
    AppendSorted(groups[0], false, list, statics);
    AppendSorted(groups[1], false, list);
}

void TTagManager::FindEnclosing(const QString &fileName, int line, TSourceTag &out) const
{
    Check(!fileName.isEmpty() && !IsRelativePath(fileName), "file name must be absolute");
    out.Name.clear();
    out.Kind = tagNone;
    const uint32_t fileId = m_text.Find(fileName);
    if (fileId == TTagStrings::None)
        return;
    for (int i = 0; i < m_count; ++i) {
        const TRecord &r = m_recs[size_t(i)];
        if ((r.kind == tagFunction || r.kind == tagMethod) && r.line <= line
            && line <= r.endLine && m_files[r.file].nameId == fileId) {
            out = Tags(i);
            return;
        }
    }
}
