// The shared search state and the history rule.
#include "searchstate.h"

TSearchState &SearchState()
{
    // A function-local static is built on the first call, and every caller then shares that same
    // object.
    static TSearchState state;
    return state;
}

namespace SearchHistory {

void MoveToTop(QStringList &items, const QString &text)
{
    if (text.isEmpty())
        return;
    // Removing the text before prepending keeps each text only once: ["b","a"] with "a" becomes
    // ["a","b"].
    items.removeAll(text);
    items.prepend(text);
}

QString Join(const QStringList &items)
{
    return items.mid(0, MaxItems).join(QLatin1Char('\n'));
}

QStringList Split(const QString &history)
{
    // Splitting an empty string would give one empty item, so an empty history becomes an empty
    // list instead.
    return history.isEmpty() ? QStringList() : history.split(QLatin1Char('\n'));
}

} // namespace SearchHistory
