// TSynEditor, our thin adapter over QsciScintilla: the few things the editor window needs that
// the control offers only as raw messages (1-based line and column helpers, raw-byte text,
// gutter glyphs and whole-line colours as markers, tokens with their style names), notifications
// for inserted and deleted lines, a gutter click with its line, the key-binding table of the
// settings, bookmarks and dropped files.
#pragma once

#include "settings/editorcommands.h"

#include <Qsci/qsciscintilla.h>

#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QStringList>
#include <functional>

class TSynEditor : public QsciScintilla {
    Q_OBJECT
public:
    // Gutter layout: bookmarks, then the debugger's glyphs (14 pixels from the left edge), then
    // line numbers.
    static constexpr int BookmarkMargin = 0;
    static constexpr int GlyphMargin = 1;
    static constexpr int LineNumberMargin = 2;
    static constexpr int GlyphCount = 6;
    // Marker numbers: glyphs 0..5, bookmarks 10..19, whole-line backgrounds 20..22.
    static constexpr int BookmarkMarker0 = 10;
    enum TLineColor { lcNone = 0, lcRed = 1, lcBlue = 2, lcGrey = 3 };
    static constexpr int LineColorMarker0 = 19; // + TLineColor
    static constexpr int WhiteTextIndicator = 8;

    explicit TSynEditor(QWidget *parent = nullptr);

    // Lines and columns are 1-based here, as the rest of the program counts them.
    int LineCount() const;
    QPoint CaretXY() const; // x = column, y = line
    // Caret to column 1 of the line, no selection, the line in the middle of the view.
    void GotoLineCentred(int line);
    int TopLine() const;
    int BottomLine() const; // last text line with a row in view
    int LineHeight() const;
    // The text position under a point of the viewport; (-1, -1) when not over text.
    QPoint TextPosAt(const QPoint &viewportPoint) const;
    QString WordAtCaret() const;
    // Text positions with columns counted in characters (a tab is one): the byte position of a
    // (column, line), clamped to the line, and back.
    long PositionOf(int column, int line) const;
    QPoint CharPosOf(long position) const;
    QPoint CaretCharPos() const { return CharPosOf(SendScintilla(SCI_GETCURRENTPOS)); }
    // A line's text without its line break.
    QString LineText(int line) const;
    // Styles the text up to position when the lexer has not reached it yet.
    void EnsureStyledTo(long position);
    // The run of text in one style around a position and the style's name as the lexer gives
    // it (empty without lexer).
    QString TokenAt(int line, int column, QString *styleName) const;
    void InvalidateLine(int line);
    void InvalidateGutter();

    void SetLineGlyph(int line, int glyph); // -1 for none
    int LineGlyph(int line) const;          // -1 for none
    void SetLineColor(int line, TLineColor color);
    TLineColor LineColor(int line) const;

    // Empties text, bookmarks, undo history and the modified flag.
    void ClearAllContent();
    // Replaces the control's key table by the bindings; bindings it cannot express are left
    // out here (they stay in the settings).
    void ApplyKeyBindings(const TKeyBindings &bindings);
    void SetBookmarkKeysEnabled(bool on) { m_bookmarkKeys = on; }
    void ExecuteCommand(TEditorCommand command);
    bool ToggleBookmark(int number, int line);
    bool GotoBookmark(int number);
    int BookmarkLine(int number) const; // -1 when not set

    using TDropHandler = std::function<void(QObject *, const QStringList &)>;
    void SetDropFilesHandler(TDropHandler handler) { m_dropHandler = std::move(handler); }
    void SetAcceptFileDrops(bool on) { m_acceptFileDrops = on; }

    // Set while the whole text is replaced, so that a load does not count as inserted lines.
    bool suppressLineNotifications = false;
    // Sends what a change of the text announces (textChanged, linesChanged, the line
    // notifications) now if the last change has not been announced yet. The control announces
    // a change after it is made, before the next one starts, at the end of a key press and
    // otherwise when control returns to the event loop.
    void FlushChange();

    // The control's own editing calls, each announcing its change before it returns.
    void append(const QString &text) override;
    void clear() override;
    void cut() override;
    void insert(const QString &text) override;
    void insertAt(const QString &text, int line, int index) override;
    void paste() override;
    void redo() override;
    void removeSelectedText() override;
    void replace(const QString &replaceStr) override;
    void replaceSelectedText(const QString &text) override;
    void setText(const QString &text) override;
    void undo() override;

    // A hook around each keyboard command: called before the control executes it (after false)
    // and after (after true). Setting handled before execution stops the control from executing
    // it. Typed characters come as ecChar with the character.
    using TCommandHook =
        std::function<void(TEditorCommand command, QChar ch, bool after, bool &handled)>;
    int AddCommandHook(TCommandHook hook);
    void RemoveCommandHook(int id);
    // The command a key combination (Qt key | modifiers) runs; ecNone when none.
    TEditorCommand CommandForKey(int combo) const { return m_keyCommands.value(combo, ecNone); }

signals:
    void LinesInserted(int firstLine, int count);
    void LinesDeleted(int firstLine, int count);
    void Painted();
    void GutterClicked(int line);
    void FocusEntered();
    void FocusLeft();
    void MouseMovedTo(const QPoint &viewportPoint);
    // Before the control handles a key; a handler may accept the event to consume it.
    void KeyDown(QKeyEvent *event);
    void CharKeyPressed(const QString &text);
    // Commands of the key table that the editor window or others carry out.
    void CommandRequested(int command);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void OnModified(int position, int modificationType, const char *text, int length, int, int,
                    int, int, int, int);
    void OnUpdateUi(int updated);
    void HandleKey(QKeyEvent *e);
    void DefineMarkers();

    void BuildKeyCommands(const TKeyBindings &bindings);
    bool RunCommandHooks(TEditorCommand command, QChar ch, bool after);

    QHash<int, TEditorCommand> m_ownKeys;      // single keys run by ExecuteCommand
    QHash<int, TEditorCommand> m_keyCommands;  // every single-key binding, for the hooks
    QList<QPair<int, TCommandHook>> m_hooks;
    int m_nextHookId = 1;
    QHash<int, QHash<int, TEditorCommand>> m_sequences; // first key -> second key -> command
    int m_pendingFirstKey = 0;
    bool m_bookmarkKeys = true;
    bool m_acceptFileDrops = true;
    TDropHandler m_dropHandler;

    // The change being made: the control reports it before it happens only (see OnModified).
    struct TPendingChange {
        bool pending = false;
        bool insert = false;
        bool lineNotifications = true;
        int firstMovedLine = 0; // 1-based: the first line that moves when lines come or go
        int linesBefore = 0;
        long position = 0;
        long length = 0;
        int offset = -1; // character offset, for assistive technologies only
        QString removed; // likewise
    };
    TPendingChange m_change;
    bool m_flushQueued = false;
    int m_accessibleCaret = -1;
};
