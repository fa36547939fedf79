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

bool NameLess(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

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
    return {prefix + tag.Name, tag.Name.mid(1) + QLatin1Char(' ')};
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

void TTagManager::ClassChain(const QString &className, QStringList &chain) const
{
    QString name = className;
    // The names already in the list, so that a long cycle ends in linear time.
    QSet<QString> seen(chain.begin(), chain.end());
    for (;;) {
        TTagResults found;
        if (!Find(name, {tagClass}, found) || found.isEmpty())
            return;
        const TSourceTag &cls = m_tags[size_t(found.first())];
        chain.append(cls.Name);
        seen.insert(cls.Name);
        if (cls.ParentIndex == -1)
            return;
        name = m_tags[size_t(cls.ParentIndex)].Name;
        if (seen.contains(name))
            return;
    }
}

void TTagManager::FillClassMembers(const QString &className, TCompletionList &list) const
{
    QStringList chain;
    ClassChain(className, chain);
    QSet<QString> chainKeys;
    for (const QString &c : chain)
        chainKeys.insert(c.toUpper());
    // Members of the chain's classes, in position order, through the scope index.
    std::vector<int> positions;
    for (const QString &key : chainKeys) {
        auto it = m_scopeIndex.constFind(key);
        if (it != m_scopeIndex.constEnd())
            positions.insert(positions.end(), it->begin(), it->end());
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
