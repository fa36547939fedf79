// The questions completion and lookup ask a store: classes, members, class chains, members of
// a class with its ancestors, and the function or method enclosing a line.
#include "tagmanager.h"

#include <QSet>
#include <algorithm>

namespace {

struct TNamedItem {
    QString name;
    int position;
    TPropPair item;
};

// Sorted by name without regard to case; an equal name goes before the ones already there, so
// among equal names the later position comes first.
void SortAsInserted(std::vector<TNamedItem> &items)
{
    std::sort(items.begin(), items.end(), [](const TNamedItem &a, const TNamedItem &b) {
        const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.position > b.position;
    });
}

void AppendItems(const std::vector<TNamedItem> &items, TCompletionList &list)
{
    for (const TNamedItem &n : items)
        list.items.append(n.item);
}

TPropPair MemberItem(const TSourceTag &tag, bool withScope)
{
    const QString prefix = withScope ? tag.Scope + QStringLiteral("::") : QString();
    if (tag.Kind == tagMethod)
        return {prefix + QLatin1String(BoldOn) + tag.Name + QLatin1String(BoldOff) + tag.Params,
                tag.Name + QLatin1Char('(')};
    // A property inserts its bare name: a trailing blank would sit between it and the "->" or
    // "=" typed next.
    return {prefix + tag.Name, tag.Name.mid(1)};
}

} // namespace

void TTagManager::FillClasses(TCompletionList &list) const
{
    for (int i = 0; i < m_count; ++i) {
        const TSourceTag &tag = m_tags[size_t(i)];
        if (tag.Kind == tagClass)
            list.items.append({tag.Name, tag.Name});
    }
}

void TTagManager::FillAllMembers(TCompletionList &list) const
{
    std::vector<TNamedItem> methods, variables;
    for (int i = 0; i < m_count; ++i) {
        const TSourceTag &tag = m_tags[size_t(i)];
        if (tag.Kind == tagMethod)
            methods.push_back({tag.Name, i, MemberItem(tag, true)});
        else if (tag.Kind == tagVariable)
            variables.push_back({tag.Name, i, MemberItem(tag, true)});
    }
    SortAsInserted(variables);
    SortAsInserted(methods);
    AppendItems(variables, list);
    AppendItems(methods, list);
}

std::vector<int> TTagManager::ChainPositions(const QString &className) const
{
    // A short name means the first class of that name, whatever its namespace.
    int position = ResolveClass(className, QString(), true);
    std::vector<int> chain;
    // Positions, not names, end a cycle: two classes of one short name in different
    // namespaces may well derive from each other.
    QSet<int> seen;
    while (position >= 0 && !seen.contains(position)) {
        chain.push_back(position);
        seen.insert(position);
        position = m_tags[size_t(position)].ParentIndex;
    }
    return chain;
}

void TTagManager::ClassChain(const QString &className, QStringList &chain) const
{
    // Names already in the list end the walk, as they would have been listed twice.
    const QSet<QString> before(chain.begin(), chain.end());
    for (int position : ChainPositions(className)) {
        const QString &name = m_tags[size_t(position)].Name;
        if (before.contains(name))
            return;
        chain.append(name);
    }
}

void TTagManager::FillClassMembers(const QString &className, TCompletionList &list) const
{
    const std::vector<int> chain = ChainPositions(className);
    const QSet<int> classes(chain.begin(), chain.end());
    QSet<QString> chainKeys;
    for (int c : chain) {
        // Members are filed under their class's short name.
        const QString &name = m_tags[size_t(c)].Name;
        chainKeys.insert(NameKey(name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1)));
    }
    // Members of the chain's classes, in position order, through the scope index; a member
    // belongs to the class its parent link names, so namespaces keep equal names apart.
    std::vector<int> positions;
    for (const QString &key : chainKeys) {
        auto it = m_scopeIndex.constFind(key);
        if (it != m_scopeIndex.constEnd())
            for (int p : *it)
                if (classes.contains(m_tags[size_t(p)].ParentIndex))
                    positions.push_back(p);
    }
    std::sort(positions.begin(), positions.end());
    std::vector<TNamedItem> methods, variables;
    QSet<QString> seenMethods, seenVariables;
    for (int i : positions) {
        const TSourceTag &tag = m_tags[size_t(i)];
        const bool method = tag.Kind == tagMethod;
        QSet<QString> &seen = method ? seenMethods : seenVariables;
        const QString folded = tag.Name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        (method ? methods : variables).push_back({tag.Name, i, MemberItem(tag, false)});
    }
    SortAsInserted(variables);
    SortAsInserted(methods);
    AppendItems(variables, list);
    AppendItems(methods, list);
}

void TTagManager::FindEnclosing(const QString &fileName, int line, TSourceTag &out) const
{
    Check(!fileName.isEmpty() && !IsRelativePath(fileName), "file name must be absolute");
    out.Name.clear();
    out.Kind = tagNone;
    for (int i = 0; i < m_count; ++i) {
        const TSourceTag &tag = m_tags[size_t(i)];
        if ((tag.Kind == tagFunction || tag.Kind == tagMethod) && tag.Line <= line
            && line <= tag.EndLine && tag.FileName == fileName) {
            out = tag;
            return;
        }
    }
}
