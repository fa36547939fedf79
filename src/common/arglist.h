// Command-line argument lists for child processes: items are kept as given and joined with
// single blanks. Whoever adds an item decides whether it is quoted; nothing is escaped.
#pragma once

#include <QString>
#include <QStringList>

class TArgList {
public:
    void Add(const QString &item) { m_items.append(item); }
    void AddQuoted(const QString &item);
    bool ContainsText(const QString &item) const; // without regard to case
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    const QStringList &Items() const { return m_items; }
    QString Joined() const { return m_items.join(QLatin1Char(' ')); }

private:
    QStringList m_items;
};
