// Argument list assembly for child process command lines.
#include "arglist.h"

#include "strutils.h"

void TArgList::AddQuoted(const QString &item)
{
    m_items.append(StrUtils::DoubleQuote(item));
}

bool TArgList::ContainsText(const QString &item) const
{
    return m_items.contains(item, Qt::CaseInsensitive);
}
