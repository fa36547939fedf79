// The back and forward lists of navigation.
#include "navhistory.h"

#include <QDir>
#include <QFileInfo>

bool SameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    if (!ca.isEmpty())
        return ca == QFileInfo(b).canonicalFilePath();
    // A file that does not exist (any more) has no canonical name: compare the cleaned names.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

bool SamePlace(const TNavLocation &a, const TNavLocation &b)
{
    return a.line == b.line && SameFile(a.file, b.file);
}

void TNavHistory::Push(QList<TNavLocation> &list, const TNavLocation &place, int limit)
{
    if (!list.isEmpty() && SamePlace(list.constLast(), place))
        list.last() = place; // the newer column
    else
        list.append(place);
    while (list.size() > limit)
        list.removeFirst();
}

void TNavHistory::Record(const TNavLocation &from)
{
    if (from.file.isEmpty())
        return;
    Push(m_back, from, m_limit);
    m_forward.clear();
}

std::optional<TNavLocation> TNavHistory::Step(QList<TNavLocation> &from, QList<TNavLocation> &to,
                                              const TNavLocation &current, int limit)
{
    // A place equal to where the caret is would make the step do nothing.
    while (!from.isEmpty() && SamePlace(from.constLast(), current))
        from.removeLast();
    if (from.isEmpty())
        return std::nullopt;
    if (!current.file.isEmpty())
        Push(to, current, limit);
    return from.takeLast();
}

std::optional<TNavLocation> TNavHistory::Back(const TNavLocation &current)
{
    return Step(m_back, m_forward, current, m_limit);
}

std::optional<TNavLocation> TNavHistory::Forward(const TNavLocation &current)
{
    return Step(m_forward, m_back, current, m_limit);
}

void TNavHistory::Clear()
{
    m_back.clear();
    m_forward.clear();
}
