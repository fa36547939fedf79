// Name=value helpers over string lists.
#include "textlist.h"

namespace TextList {

QString NameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString ValueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int IndexOfName(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i) {
        const QString &line = list.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The lengths are compared first, so "ab" does not match "abc=1". A line without '=' gives
        // -1 and is never found.
        if (eq == name.size() && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString Value(const QStringList &list, const QString &name)
{
    const int i = IndexOfName(list, name);
    // A missing name and an empty value both give an empty string.
    return i < 0 ? QString() : ValueOf(list.at(i));
}

void SetValue(QStringList &list, const QString &name, const QString &value)
{
    const int i = IndexOfName(list, name);
    // Only the first line with that name is removed; later duplicates stay.
    if (value.isEmpty()) {
        if (i >= 0)
            list.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        list[i] = line;
    else
        list.append(line);
}

} // namespace TextList
