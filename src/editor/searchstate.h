// The search options and texts that every editor shares for the whole run (never saved), and
// the rule by which the search dialogs keep their histories.
#pragma once

#include <QString>
#include <QStringList>

struct TSearchState {
    bool backwards = false;
    bool caseSensitive = false;
    bool fromCaret = false; // switched on whenever an editor window is created
    bool selectedOnly = false;
    bool wholeWords = false;
    bool regularExpression = false;
    QString searchText;
    QString searchHistory; // one text per line, most recent first, at most 10
    QString replaceText;
    QString replaceHistory;
};

// The one shared state.
TSearchState &SearchState();

namespace SearchHistory {
constexpr int MaxItems = 10;
// Moves text to the top of items (inserted when new); an empty text changes nothing.
void MoveToTop(QStringList &items, const QString &text);
// The first MaxItems items joined with line breaks.
QString Join(const QStringList &items);
QStringList Split(const QString &history);
} // namespace SearchHistory
