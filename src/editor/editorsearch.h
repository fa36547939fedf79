// Find, Find Next, Find Previous and Replace in an editor window: running the dialogs with the
// shared search state, the search itself over the QScintilla text with the plain or the
// regular-expression engine, and the question asked before each replacement.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QDialog;
class QRegularExpressionMatch;
class TEditorForm;

namespace EditorSearch {

inline constexpr const char *NotFound = "Search string not found";

// Search option bits.
enum TSearchOption {
    ssoMatchCase = 1, ssoWholeWord = 2, ssoBackwards = 4, ssoEntireScope = 8,
    ssoSelectedOnly = 16, ssoReplace = 32, ssoReplaceAll = 64, ssoPrompt = 128
};

// Runs every dialog of a search modally and returns its result; tests replace it.
std::function<int(QDialog *)> &DialogRunner();

// Find (replace false) or Replace (replace true) with the dialog.
void ShowDialog(TEditorForm *form, bool replace);
// One search with the shared state; returns the number of occurrences found.
int SearchReplace(TEditorForm *form, bool replace, bool backwards);
// The option bits a search uses.
int SearchOptions(bool replace, bool backwards, bool continueFromCaret);

// Where the confirmation goes (the top-left of its frame, dialog being the frame's size):
// beside the found text, inside the editor's rectangle, and on the screen when one is given.
QPoint ConfirmDialogPosition(const QRect &editorRect, const QSize &dialog,
                             const QPoint &foundTopLeft, int lineHeight,
                             const QRect &screen = QRect());
// The replacement of a regular-expression match: $0..$9 and ${n} insert groups, a backslash
// takes the next character literally (\n and \t are a line break and a tab).
QString ExpandReplacement(const QRegularExpressionMatch &match, const QString &replacement);

} // namespace EditorSearch
