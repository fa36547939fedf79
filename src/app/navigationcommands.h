// Navigate Back and Forward over the places jumps left (Alt+Left, Alt+Right, the mouse's back
// and forward buttons), Go to Symbol in Project (Ctrl+T) and the keyboard's hover (Ctrl+K
// Ctrl+I). Every jump of the shell notes the caret here first, through the context's
// NoteJump; a step back or forward opens the place's file (or brings its editor forward).
#pragma once

#include "tags/navhistory.h"
#include "tags/symbolsearch.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class TAppContext;
class TCompletionCommands;
class TSymbolDialog;
class TTagManager;

class TNavigationCommands : public QObject
{
    Q_OBJECT
public:
    // completion shows the hover; it may be null (the hover command is then disabled).
    TNavigationCommands(TAppContext &context, TCompletionCommands *completion);

    QAction *actNavigateBack, *actNavigateForward, *actGoToSymbol, *actShowHover;
    QList<QAction *> Actions() const;
    void UpdateActions();

    // Where the active editor's caret is (no file: an untitled editor or none).
    TNavLocation Here() const;
    void NoteJump();
    void navigateBackExecute();
    void navigateForwardExecute();
    void goToSymbolExecute();
    const TNavHistory &History() const { return m_history; }

    // Go to Symbol: the stores it searches (the project's, or the active editor's own, then
    // the extension tags; any store added later goes in this list), the rows for a filter,
    // and opening one.
    QList<const TTagManager *> SymbolStores() const;
    void symbolFilterChange(const QString &text);
    void openSymbol(int row);
    TSymbolDialog *SymbolDialog() const { return m_dialog; }
    // Qualified names opened from Go to Symbol, the latest first.
    QStringList recentSymbols;
    static constexpr int ShownSymbols = 200;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool GoTo(const TNavLocation &place);
    // A row of the list, kept as a copy: a re-tag may reuse the store's positions.
    struct TFound {
        QString qualified, file;
        int line = 0;
    };

    TAppContext &m_ctx;
    TCompletionCommands *m_completion;
    TNavHistory m_history;
    TSymbolIndex m_index;
    TSymbolDialog *m_dialog = nullptr;
    QList<TFound> m_found;
};
