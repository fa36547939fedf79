// A most-recent-first list of file names, as used for the recent files and recent projects.
// The commands module owns the two lists the menus show; the settings store moves their names
// to and from qmtFE.ini, and the project model adds projects to them as they close.
#pragma once

#include <QString>
#include <QStringList>

class TRecentList {
public:
    static constexpr int MaxEntries = 10;

    // Paths compare with case on Linux, whose file systems do; without case on Windows.
    explicit TRecentList(Qt::CaseSensitivity cs = NativeCaseSensitivity()) : m_cs(cs) {}

    static constexpr Qt::CaseSensitivity NativeCaseSensitivity()
    {
#ifdef Q_OS_WIN
        return Qt::CaseInsensitive;
#else
        return Qt::CaseSensitive;
#endif
    }

    // Puts name at the top, dropping an equal entry and trimming to MaxEntries. An empty name
    // changes nothing.
    void Add(const QString &name)
    {
        if (name.isEmpty())
            return;
        Remove(name);
        m_items.prepend(name);
        while (m_items.size() > MaxEntries)
            m_items.removeLast();
    }
    // Removes every entry equal to name.
    void Remove(const QString &name)
    {
        m_items.removeIf([&](const QString &s) { return s.compare(name, m_cs) == 0; });
    }
    void Clear() { m_items.clear(); }

    int Count() const { return int(m_items.size()); }
    // The entry at index (0 is the most recent); empty for an index outside the list.
    QString Item(int index) const
    {
        return index >= 0 && index < m_items.size() ? m_items.at(index) : QString();
    }
    const QStringList &Items() const { return m_items; }

private:
    Qt::CaseSensitivity m_cs;
    QStringList m_items;
};
