// The QsciScintilla adapter: positions, markers, tokens, key table, bookmarks, dropped files.
#include "syneditor.h"

#include "editorkeys.h"
#include "scintillaaccessible.h"
#include "textfile.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace {

using Sci = QsciScintillaBase;

// One bit for each glyph marker number from 0 up to GlyphCount - 1, so the glyph markers take the
// lowest marker numbers.
constexpr int GlyphMask = (1 << TSynEditor::GlyphCount) - 1;
// Ten bits starting at BookmarkMarker0, one for each bookmark 0 to 9, matching the ten markers
// that DefineMarkers creates.
constexpr int BookmarkMask = 0x3FF << TSynEditor::BookmarkMarker0;
// Three bits starting one above LineColorMarker0, one for each colour from lcRed to lcGrey; marker
// LineColorMarker0 + 0 is left out of the mask.
constexpr int LineColorMask = 0x7 << (TSynEditor::LineColorMarker0 + 1);

// The changes the control reports: only before text comes or goes. Reports after the change
// reach the control's accessibility support, which counts every character from the start of
// the document for each of them; so a change is announced by FlushChange instead.
constexpr int ModificationEvents = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE
                                   | Sci::SC_MOD_CHANGEFOLD;

// The six gutter glyphs, 11 by 14 pixels: 0 code line, 1 execution point, 2 execution point on
// a breakpoint, 3 breakpoint on code, 4 breakpoint without line information, 5 spare.
QPixmap GlyphPixmap(int index)
{
    // The background is transparent, so only the drawn shape covers the margin.
    QPixmap pm(11, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres a circle of the given diameter in the 11 by 14 cell, outlined in a darker shade of
    // its fill; size 4 gives a box at (3.5, 5).
    const auto dot = [&](const QColor &fill, int size) {
        p.setPen(QPen(fill.darker(160), 1));
        p.setBrush(fill);
        p.drawEllipse(QRectF((11 - size) / 2.0, (14 - size) / 2.0, size, size));
    };
    const auto arrow = [&]() {
        // Seven points trace a right-pointing arrow: a shaft from x 1 to 6 and a head reaching x
        // 10.5 at mid-height.
        const QPointF pts[] = {{1, 4}, {6, 4}, {6, 1.5}, {10.5, 7}, {6, 12.5}, {6, 10}, {1, 10}};
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(0, 200, 0));
        p.drawPolygon(pts, 7);
    };
    switch (index) {
    case 0:
        dot(QColor(0, 120, 255), 4);
        break;
    case 1:
        arrow();
        break;
    // The dot is drawn first so that the arrow lies on top of it.
    case 2:
        dot(QColor(230, 0, 0), 10);
        arrow();
        break;
    case 3:
        dot(QColor(230, 0, 0), 10);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(3, 7), QPointF(5, 9.5));
        p.drawLine(QPointF(5, 9.5), QPointF(8.5, 4.5));
        break;
    case 4:
        dot(QColor(160, 160, 160), 10);
        break;
    // Index 5 and any other index outside 0 to 4 get the crossed red dot.
    default:
        dot(QColor(230, 0, 0), 10);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(3.5, 4.5), QPointF(7.5, 9.5));
        p.drawLine(QPointF(7.5, 4.5), QPointF(3.5, 9.5));
        break;
    }
    return pm;
}

QPixmap BookmarkPixmap(int number)
{
    QPixmap pm(12, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 255, 200));
    p.drawRect(0, 1, 11, 12);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    // The digit is centred in the box; DefineMarkers only passes 0 to 9, so it always fits as one
    // character.
    p.drawText(QRect(0, 1, 12, 12), Qt::AlignCenter, QString::number(number));
    return pm;
}

} // namespace

TSynEditor::TSynEditor(QWidget *parent) : QsciScintilla(parent)
{
    // In UTF-8 mode the control's positions count bytes, so a position and a character count
    // differ once the text holds characters outside ASCII.
    setUtf8(true);
    // Opaque, so that a repaint of the control (the scroll bars' change after each new line)
    // stops here instead of repainting every window around it first.
    setAutoFillBackground(true);
    // Three margins are used. Each marker mask sends one family of markers to one margin:
    // bookmarks to the first, glyphs to the second, none to line numbers. Line-colour markers are
    // in no mask and show only as line backgrounds.
    setMargins(3);
    setMarginType(BookmarkMargin, SymbolMargin);
    setMarginType(GlyphMargin, SymbolMargin);
    setMarginType(LineNumberMargin, QsciScintilla::NumberMargin);
    setMarginWidth(BookmarkMargin, 14);
    setMarginWidth(GlyphMargin, 12);
    setMarginWidth(LineNumberMargin, 0);
    setMarginMarkerMask(BookmarkMargin, BookmarkMask);
    setMarginMarkerMask(GlyphMargin, GlyphMask);
    setMarginMarkerMask(LineNumberMargin, 0);
    // Sensitive margins report clicks as marginClicked instead of moving the caret.
    for (int m = 0; m < 3; ++m)
        setMarginSensitivity(m, true);
    DefineMarkers();
    // Text-colour indicator drawn in white; SetLineColor lays it over lines that get a coloured
    // background.
    SendScintilla(SCI_INDICSETSTYLE, WhiteTextIndicator, INDIC_TEXTFORE);
    SendScintilla(SCI_INDICSETFORE, WhiteTextIndicator, 0xFFFFFFL);

    // The control's lines count from 0; GutterClicked gets lines counted from 1.
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { emit GutterClicked(line + 1); });
    // A right click reports a byte position, so it is turned into a line first.
    connect(this, &QsciScintillaBase::SCN_MARGINRIGHTCLICK, this, [this](int position, int, int) {
        emit GutterClicked(int(SendScintilla(SCI_LINEFROMPOSITION, long(position))) + 1);
    });
    // Assistive technologies get our interface, which finds character offsets through the line
    // index rather than by counting from the start of the text at each caret move.
    TScintillaAccessible::Install();
    // OnModified then receives only the before-change reports it checks for, plus fold changes,
    // which it ignores.
    SendScintilla(SCI_SETMODEVENTMASK, long(ModificationEvents));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TSynEditor::OnModified);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &TSynEditor::OnUpdateUi);
    connect(this, &QsciScintillaBase::SCN_PAINTED, this, &TSynEditor::Painted);
    // Single-key commands work for hooks even before ApplyKeyBindings is called.
    BuildKeyCommands(DefaultKeyBindings());
}

// Fills the key-to-command table that hooks see. Two-key bindings are skipped, because HandleKey
// keeps those in m_sequences. A key that maps to no Qt combination (0) is dropped. A later binding
// for the same key replaces an earlier one.
void TSynEditor::BuildKeyCommands(const TKeyBindings &bindings)
{
    m_keyCommands.clear();
    for (const TKeyBinding &b : bindings) {
        if (b.key2)
            continue;
        if (const int k = EditorKeys::QtKeyCombination(b.key1, b.shift1))
            m_keyCommands.insert(k, b.command);
    }
}

// Ids grow from m_nextHookId and are not handed out again. The id returned is the value before the
// increment.
int TSynEditor::AddCommandHook(TCommandHook hook)
{
    m_hooks.append({m_nextHookId, std::move(hook)});
    return m_nextHookId++;
}

// Removes only the first hook with that id; an unknown id changes nothing.
void TSynEditor::RemoveCommandHook(int id)
{
    for (qsizetype i = 0; i < m_hooks.size(); ++i) {
        if (m_hooks[i].first == id) {
            m_hooks.removeAt(i);
            return;
        }
    }
}

bool TSynEditor::RunCommandHooks(TEditorCommand command, QChar ch, bool after)
{
    bool handled = false;
    // Because the loop runs over a copy, a hook removed during the loop is still called this time,
    // and a hook added then is not. Every hook is called whether or not an earlier one set
    // handled.
    const auto hooks = m_hooks; // a hook may remove itself
    for (const auto &h : hooks)
        h.second(command, ch, after, handled);
    return handled;
}

void TSynEditor::DefineMarkers()
{
    // Glyph markers take numbers 0 up to GlyphCount - 1 and bookmarks ten numbers from
    // BookmarkMarker0. Line colours are Background markers, which tint the whole line; back[c - 1]
    // gives colour c its tint, starting with lcRed.
    for (int i = 0; i < GlyphCount; ++i)
        markerDefine(GlyphPixmap(i), i);
    for (int n = 0; n < 10; ++n)
        markerDefine(BookmarkPixmap(n), BookmarkMarker0 + n);
    const QColor back[] = {QColor(0xFF, 0, 0), QColor(0, 0, 0xFF), QColor(0x80, 0x80, 0x80)};
    for (int c = lcRed; c <= lcGrey; ++c) {
        markerDefine(QsciScintilla::Background, LineColorMarker0 + c);
        setMarkerBackgroundColor(back[c - 1], LineColorMarker0 + c);
    }
}

int TSynEditor::LineCount() const
{
    // The control counts at least one line, even for an empty document.
    return int(SendScintilla(SCI_GETLINECOUNT));
}

QPoint TSynEditor::CaretXY() const
{
    // Column and line count from 1. SCI_GETCOLUMN expands tabs, so x is a display column: after
    // one tab with a tab width of 4, x is 5.
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
    return QPoint(int(SendScintilla(SCI_GETCOLUMN, pos)) + 1, line + 1);
}

void TSynEditor::GotoLineCentred(int line)
{
    const long pos = SendScintilla(SCI_POSITIONFROMLINE, long(line - 1));
    SendScintilla(SCI_GOTOPOS, pos); // moves the caret and drops the selection
    const int visible = int(SendScintilla(SCI_VISIBLEFROMDOCLINE, long(line - 1)));
    const int onScreen = int(SendScintilla(SCI_LINESONSCREEN));
    SendScintilla(SCI_SETFIRSTVISIBLELINE, long(qMax(0, visible - onScreen / 2)));
}

int TSynEditor::TopLine() const
{
    // Converts the first display row into a document line counted from 1.
    return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE))) + 1;
}

int TSynEditor::BottomLine() const
{
    // The row just below the last full row is included, so a partly shown line counts. The result
    // is clamped to LineCount for views that reach past the end of the text.
    const long lastRow = SendScintilla(SCI_GETFIRSTVISIBLELINE) + SendScintilla(SCI_LINESONSCREEN);
    return qMin(LineCount(), int(SendScintilla(SCI_DOCLINEFROMVISIBLE, lastRow)) + 1);
}

int TSynEditor::LineHeight() const
{
    return int(SendScintilla(SCI_TEXTHEIGHT, 0L));
}

QPoint TSynEditor::TextPosAt(const QPoint &viewportPoint) const
{
    // The close variant returns -1 for a point away from any text, and (-1, -1) is returned then.
    // The column is a display column, as in CaretXY.
    const long pos = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, long(viewportPoint.x()),
                                   long(viewportPoint.y()));
    if (pos < 0)
        return QPoint(-1, -1);
    return QPoint(int(SendScintilla(SCI_GETCOLUMN, pos)) + 1,
                  int(SendScintilla(SCI_LINEFROMPOSITION, pos)) + 1);
}

namespace {
// Reads bytes start to end. The buffer has one extra byte for the NUL that SCI_GETTEXTRANGE
// writes, and the NUL is then cut off. Text is decoded as UTF-8 or Latin-1, whichever the control
// is set to.
QString TextRange(const QsciScintilla *ed, long start, long end)
{
    if (end <= start)
        return {};
    QByteArray buf(end - start + 1, '\0');
    ed->SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, buf.data());
    buf.truncate(end - start);
    return ed->isUtf8() ? QString::fromUtf8(buf) : QString::fromLatin1(buf);
}
} // namespace

QString TSynEditor::WordAtCaret() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    // Passing 1 limits the search to word characters. With the caret outside a word, start equals
    // end and the result is empty.
    return TextRange(this, SendScintilla(SCI_WORDSTARTPOSITION, pos, 1L),
                     SendScintilla(SCI_WORDENDPOSITION, pos, 1L));
}

long TSynEditor::PositionOf(int column, int line) const
{
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, long(qMax(1, line) - 1));
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, long(qMax(1, line) - 1));
    if (column <= 1)
        return lineStart;
    const long pos = SendScintilla(SCI_POSITIONRELATIVE, lineStart, long(column - 1));
    // SCI_POSITIONRELATIVE returns 0 when it runs past the document. That result, or a position
    // beyond the line, clamps to the line end: column 10 of "abc" gives the position after "c".
    return pos <= 0 || pos > lineEnd ? lineEnd : pos;
}

QPoint TSynEditor::CharPosOf(long position) const
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, position);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    // The inverse of PositionOf: the column is the number of characters from the line start, plus
    // 1.
    return QPoint(int(SendScintilla(SCI_COUNTCHARACTERS, start, position)) + 1, int(line) + 1);
}

QString TSynEditor::LineText(int line) const
{
    if (line < 1 || line > LineCount())
        return {};
    // The range stops before the line-end characters.
    return TextRange(this, SendScintilla(SCI_POSITIONFROMLINE, long(line - 1)),
                     SendScintilla(SCI_GETLINEENDPOSITION, long(line - 1)));
}

void TSynEditor::EnsureStyledTo(long position)
{
    const long styled = SendScintilla(SCI_GETENDSTYLED);
    // Styling is done only when the position is not yet styled and a lexer is set. It reaches one
    // past the position, capped at the document length.
    if (position >= styled && lexer())
        SendScintilla(SCI_COLOURISE, styled, qMin(position + 1, long(SendScintilla(SCI_GETLENGTH))));
}

QString TSynEditor::TokenAt(int line, int column, QString *styleName) const
{
    if (styleName)
        styleName->clear();
    if (line < 1 || line > LineCount() || column < 1)
        return {};
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, long(line - 1));
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, long(line - 1));
    // Like CaretXY, the column is a display column with tabs expanded. A position at or beyond the
    // line end lies past the text, so no token is returned.
    const long pos = SendScintilla(SCI_FINDCOLUMN, long(line - 1), long(column - 1));
    if (pos >= lineEnd)
        return {};
    // Style the line first: the lexer may not have reached it yet.
    const_cast<TSynEditor *>(this)->SendScintilla(SCI_COLOURISE, lineStart, lineEnd);
    const int style = int(SendScintilla(SCI_GETSTYLEAT, pos));
    // Widens the run in both directions while the style stays the same, within the line only. In
    // "x = 10;" a column on "1" yields "10" when the lexer styles numbers apart.
    long start = pos, end = pos + 1;
    while (start > lineStart && SendScintilla(SCI_GETSTYLEAT, start - 1) == style)
        --start;
    while (end < lineEnd && SendScintilla(SCI_GETSTYLEAT, end) == style)
        ++end;
    if (styleName && lexer())
        *styleName = lexer()->description(style);
    return TextRange(this, start, end);
}

void TSynEditor::InvalidateLine(int line)
{
    Q_UNUSED(line);
    viewport()->update(); // Scintilla redraws whole rows; one update covers the line
}

void TSynEditor::InvalidateGutter()
{
    viewport()->update();
}

void TSynEditor::SetLineGlyph(int line, int glyph)
{
    if (line < 1 || line > LineCount())
        return;
    // Any glyph outside 0 to GlyphCount - 1 means no glyph. A line keeps at most one glyph.
    const int wanted = glyph >= 0 && glyph < GlyphCount ? (1 << glyph) : 0;
    const int present = int(markersAtLine(line - 1)) & GlyphMask;
    if (present == wanted)
        return; // adding an existing marker again would only force another paint
    // Every glyph already on the line is deleted before the wanted one is added, so several glyphs
    // never stay together.
    for (int g = 0; g < GlyphCount; ++g)
        if (present & (1 << g))
            markerDelete(line - 1, g);
    if (wanted)
        markerAdd(line - 1, glyph);
}

int TSynEditor::LineGlyph(int line) const
{
    const int present = int(markersAtLine(line - 1)) & GlyphMask;
    for (int g = 0; g < GlyphCount; ++g)
        if (present & (1 << g))
            return g;
    return -1;
}

void TSynEditor::SetLineColor(int line, TLineColor color)
{
    if (line < 1 || line > LineCount())
        return;
    // Each colour has its own marker bit; lcNone wants no bit.
    const int wanted = color == lcNone ? 0 : 1 << (LineColorMarker0 + color);
    const int present = int(markersAtLine(line - 1)) & LineColorMask;
    // The marker is touched only when it differs, but the indicator below is checked every time.
    if (present != wanted) {
        for (int c = lcRed; c <= lcGrey; ++c)
            if (present & (1 << (LineColorMarker0 + c)))
                markerDelete(line - 1, LineColorMarker0 + c);
        if (wanted)
            markerAdd(line - 1, LineColorMarker0 + color);
    }
    const long start = SendScintilla(SCI_POSITIONFROMLINE, long(line - 1));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, long(line - 1));
    // An empty line has no text to colour, so only the marker applies to it.
    if (end <= start)
        return;
    // The line counts as white only if the indicator is set at its start and its run reaches at
    // least the line end.
    const bool white = SendScintilla(SCI_INDICATORVALUEAT, long(WhiteTextIndicator), start) != 0
                       && SendScintilla(SCI_INDICATOREND, long(WhiteTextIndicator), start) >= end;
    // Fill and clear act on the current indicator, so it has to be chosen first.
    SendScintilla(SCI_SETINDICATORCURRENT, long(WhiteTextIndicator));
    if (color != lcNone && !white) {
        SendScintilla(SCI_INDICATORFILLRANGE, start, end - start);
    } else if (color == lcNone
               && (white || SendScintilla(SCI_INDICATOREND, long(WhiteTextIndicator), start) < end)) {
        SendScintilla(SCI_INDICATORCLEARRANGE, start, end - start);
    }
}

TSynEditor::TLineColor TSynEditor::LineColor(int line) const
{
    // Returns the first colour found from lcRed on, or lcNone.
    const int present = int(markersAtLine(line - 1)) & LineColorMask;
    for (int c = lcRed; c <= lcGrey; ++c)
        if (present & (1 << (LineColorMarker0 + c)))
            return TLineColor(c);
    return lcNone;
}

void TSynEditor::ClearAllContent()
{
    for (int n = 0; n < 10; ++n)
        markerDeleteAll(BookmarkMarker0 + n);
    // FlushChange reads the flag as it was when the change was recorded, so the reload emits no
    // LinesInserted or LinesDeleted. The old value is restored afterwards so that an outer setting
    // survives.
    const bool old = suppressLineNotifications;
    suppressLineNotifications = true;
    TextFile::SetDocumentBytes(this, QByteArray(), isUtf8());
    suppressLineNotifications = old;
}

void TSynEditor::ApplyKeyBindings(const TKeyBindings &bindings)
{
    if (bindings.isEmpty())
        return; // no table of our own: the control's defaults stay
    // The control's own key assignments are all cleared, so only keys from this table remain.
    QsciCommandSet *set = standardCommands();
    set->clearKeys();
    set->clearAlternateKeys();
    m_ownKeys.clear();
    m_sequences.clear();
    // Sequences are rebuilt, so a half-typed sequence from the old table is dropped.
    m_pendingFirstKey = 0;
    BuildKeyCommands(bindings);
    for (const TKeyBinding &b : bindings) {
        const int k1 = EditorKeys::QtKeyCombination(b.key1, b.shift1);
        if (!k1)
            continue;
        // Two-key bindings are stored by first key, then second. If the second key maps to
        // nothing, the binding is dropped.
        if (b.key2) {
            const int k2 = EditorKeys::QtKeyCombination(b.key2, b.shift2);
            if (k2)
                m_sequences[k1][k2] = b.command;
            continue;
        }
        const int sci = EditorKeys::SciCommandFor(b.command);
        QsciCommand *cmd =
            sci >= 0 && QsciCommand::validKey(k1) ? set->find(QsciCommand::Command(sci)) : nullptr;
        if (cmd && !cmd->key())
            cmd->setKey(k1);
        else if (cmd && !cmd->alternateKey())
            cmd->setAlternateKey(k1);
        else
            m_ownKeys.insert(k1, b.command);
    }
}

void TSynEditor::ExecuteCommand(TEditorCommand command)
{
    // Commands with a Scintilla equivalent go straight to the control, without the read-only
    // checks made below.
    const int sci = EditorKeys::SciCommandFor(command);
    if (sci >= 0) {
        SendScintilla(static_cast<unsigned int>(sci));
        return;
    }
    const int caretLine = CaretXY().y();
    // Bookmark keys do nothing unless m_bookmarkKeys is set; they are not passed on through
    // CommandRequested.
    if (command >= ecSetMarker0 && command <= ecSetMarker9) {
        if (m_bookmarkKeys)
            ToggleBookmark(command - ecSetMarker0, caretLine);
    } else if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
        if (m_bookmarkKeys)
            GotoBookmark(command - ecGotoMarker0);
    } else if (command == ecInsertMode) {
        setOverwriteMode(false);
    } else if (command == ecOverwriteMode) {
        setOverwriteMode(true);
    } else if (command == ecMatchBracket) {
        moveToMatchingBrace();
    } else if (command == ecNormalSelect || command == ecColumnSelect || command == ecLineSelect) {
        SendScintilla(SCI_SETSELECTIONMODE, command == ecColumnSelect ? long(SC_SEL_RECTANGLE)
                                            : command == ecLineSelect ? long(SC_SEL_LINES)
                                                                      : long(SC_SEL_STREAM));
    } else if (command == ecClearAll) {
        if (!isReadOnly())
            SendScintilla(SCI_CLEARALL);
    } else if (command == ecInsertLine) {
        if (!isReadOnly()) {
            // Inserts a line break at the caret and puts the caret back, so the text after the
            // caret moves down while the caret stays put.
            const long pos = SendScintilla(SCI_GETCURRENTPOS);
            SendScintilla(SCI_NEWLINE);
            SendScintilla(SCI_GOTOPOS, pos);
        }
    } else if (command != ecNone) {
        emit CommandRequested(command); // completion and the IDE's own commands
    }
}

bool TSynEditor::ToggleBookmark(int number, int line)
{
    if (number < 0 || number > 9 || line < 1 || line > LineCount())
        return false;
    const int marker = BookmarkMarker0 + number;
    const bool here = BookmarkLine(number) == line;
    markerDeleteAll(marker);
    if (!here)
        markerAdd(line - 1, marker);
    return !here;
}

bool TSynEditor::GotoBookmark(int number)
{
    const int line = BookmarkLine(number);
    if (line < 1)
        return false;
    GotoLineCentred(line);
    return true;
}

int TSynEditor::BookmarkLine(int number) const
{
    if (number < 0 || number > 9)
        return -1;
    const int line = markerFindNext(0, 1 << (BookmarkMarker0 + number));
    return line < 0 ? -1 : line + 1;
}

void TSynEditor::keyPressEvent(QKeyEvent *e)
{
    HandleKey(e);
    FlushChange(); // what the key changed is announced before the next event
}

void TSynEditor::HandleKey(QKeyEvent *e)
{
    // The event starts ignored, so a KeyDown listener has to accept it to take the key.
    e->ignore();
    emit KeyDown(e);
    if (e->isAccepted())
        return;
    e->accept();
    // Only Shift, Ctrl and Alt are part of the combination; Meta and keypad flags are left out.
    const int combo =
        e->key() | int(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    const int key = e->key();
    const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control
                              || key == Qt::Key_Alt || key == Qt::Key_Meta;
    // Pressing Ctrl again for the second key of a sequence keeps the sequence going.
    if (m_pendingFirstKey && !modifierOnly) {
        const int first = m_pendingFirstKey;
        m_pendingFirstKey = 0;
        const auto seq = m_sequences.value(first);
        if (seq.contains(combo)) {
            ExecuteCommand(seq.value(combo));
            return;
        }
    }
    // A key that starts a sequence never reaches the control; it waits for the second key.
    if (m_sequences.contains(combo)) {
        m_pendingFirstKey = combo;
        return;
    }
    if (m_ownKeys.contains(combo)) {
        ExecuteCommand(m_ownKeys.value(combo));
        return;
    }
    const QString text = e->text();
    // A key types text only when it is printable and Ctrl and Alt are both up. A key without a
    // command of its own then becomes ecChar carrying that character.
    const bool typed = !text.isEmpty() && text.at(0).isPrint()
                       && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed)
        emit CharKeyPressed(text);
    TEditorCommand command = m_keyCommands.value(combo, ecNone);
    QChar ch;
    if (command == ecNone && typed) {
        command = ecChar;
        ch = text.at(0);
    }
    // While the completion list is open its keys belong to the list.
    if (command == ecNone || m_hooks.isEmpty() || isListActive() || isReadOnly()) {
        QsciScintilla::keyPressEvent(e);
        return;
    }
    // Hooks run first with after false and can stop the key. Otherwise the control handles it, and
    // the hooks run again with after true.
    if (RunCommandHooks(command, ch, false))
        return;
    QsciScintilla::keyPressEvent(e);
    RunCommandHooks(command, ch, true);
}

void TSynEditor::focusInEvent(QFocusEvent *e)
{
    QsciScintilla::focusInEvent(e);
    emit FocusEntered();
}

void TSynEditor::focusOutEvent(QFocusEvent *e)
{
    QsciScintilla::focusOutEvent(e);
    emit FocusLeft();
}

void TSynEditor::mouseMoveEvent(QMouseEvent *e)
{
    // The signal is emitted before the control handles the move, with the position in widget
    // coordinates.
    emit MouseMovedTo(e->position().toPoint());
    QsciScintilla::mouseMoveEvent(e);
}

namespace {
QStringList LocalFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    // URLs that are not local files are dropped.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}
} // namespace

void TSynEditor::dragEnterEvent(QDragEnterEvent *e)
{
    // File drags are taken only when file drops are on, a handler is set and at least one local
    // file is present. Any other drag goes to the control.
    if (m_acceptFileDrops && m_dropHandler && !LocalFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(e);
}

void TSynEditor::dragMoveEvent(QDragMoveEvent *e)
{
    if (m_acceptFileDrops && m_dropHandler && !LocalFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(e);
}

void TSynEditor::dropEvent(QDropEvent *e)
{
    const QStringList files = LocalFiles(e->mimeData());
    // Checks the same conditions as the drag events, then hands the list of local files to the
    // handler instead of inserting text.
    if (m_acceptFileDrops && m_dropHandler && !files.isEmpty()) {
        e->acceptProposedAction();
        m_dropHandler(this, files);
        return;
    }
    QsciScintilla::dropEvent(e);
}

void TSynEditor::OnModified(int position, int modificationType, const char *, int length, int,
                            int, int, int, int, int)
{
    // Only before-change reports are used; fold changes stop here.
    if (!(modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    // Only one change is pending at a time, so the previous change is announced before this one
    // replaces it.
    FlushChange(); // the change before this one is complete
    TPendingChange c;
    c.pending = true;
    c.insert = modificationType & SC_MOD_BEFOREINSERT;
    c.lineNotifications = !suppressLineNotifications;
    c.position = position;
    c.length = length;
    c.linesBefore = LineCount();
    // A change that starts at the beginning of a line moves that line itself; one that starts
    // inside a line leaves the line where it is and moves the ones after it. The text before
    // the change stays as it is, so this holds before and after.
    const long line = SendScintilla(SCI_LINEFROMPOSITION, long(position));
    const bool atLineStart = SendScintilla(SCI_POSITIONFROMLINE, line) == position;
    // Lines count from 1. A change at the start of line index 4 gives 5, the line itself; a change
    // inside that line gives 6.
    c.firstMovedLine = int(line) + (atLineStart ? 1 : 2);
    // Offsets and removed text are only needed while accessibility is active. Removed text has to
    // be read now, because after the deletion it is gone.
    if (QAccessible::isActive()) {
        c.offset = TScintillaAccessible::OffsetOf(this, position);
        if (!c.insert)
            c.removed = TextRange(this, position, position + length);
    }
    m_change = c;
    // A queued call flushes after control returns to the event loop, so a change with no explicit
    // FlushChange is still announced. The flag keeps a burst of changes from queuing more than one
    // call.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_flushQueued = false;
                FlushChange();
            },
            Qt::QueuedConnection);
    }
}

void TSynEditor::append(const QString &text)
{
    // Each editing override flushes right after the base call, so signals and events go out before
    // the method returns rather than from the queued call.
    QsciScintilla::append(text);
    FlushChange();
}

void TSynEditor::clear()
{
    QsciScintilla::clear();
    FlushChange();
}

void TSynEditor::cut()
{
    QsciScintilla::cut();
    FlushChange();
}

void TSynEditor::insert(const QString &text)
{
    QsciScintilla::insert(text);
    FlushChange();
}

void TSynEditor::insertAt(const QString &text, int line, int index)
{
    QsciScintilla::insertAt(text, line, index);
    FlushChange();
}

void TSynEditor::paste()
{
    QsciScintilla::paste();
    FlushChange();
}

void TSynEditor::redo()
{
    QsciScintilla::redo();
    FlushChange();
}

void TSynEditor::removeSelectedText()
{
    QsciScintilla::removeSelectedText();
    FlushChange();
}

void TSynEditor::replace(const QString &replaceStr)
{
    QsciScintilla::replace(replaceStr);
    FlushChange();
}

void TSynEditor::replaceSelectedText(const QString &text)
{
    QsciScintilla::replaceSelectedText(text);
    FlushChange();
}

void TSynEditor::setText(const QString &text)
{
    QsciScintilla::setText(text);
    FlushChange();
}

void TSynEditor::undo()
{
    QsciScintilla::undo();
    FlushChange();
}

void TSynEditor::FlushChange()
{
    if (!m_change.pending)
        return;
    // The pending change is cleared before anything is emitted, so a FlushChange reached again
    // from a connected slot does nothing.
    const TPendingChange c = std::exchange(m_change, TPendingChange());
    // Lines added are counted now against the count taken before the change; a deletion gives a
    // negative number.
    const int linesAdded = LineCount() - c.linesBefore;
    if (c.offset >= 0 && QAccessible::isActive()) {
        if (c.insert) {
            QAccessibleTextInsertEvent ev(this, c.offset,
                                          TextRange(this, c.position, c.position + c.length));
            QAccessible::updateAccessibility(&ev);
        } else {
            QAccessibleTextRemoveEvent ev(this, c.offset, c.removed);
            QAccessible::updateAccessibility(&ev);
        }
    }
    // Emitted once for each recorded change, after the text is final.
    emit textChanged();
    if (linesAdded != 0)
        emit linesChanged();
    // No line signals are sent when the change was recorded under suppressLineNotifications or
    // when the line count did not change.
    if (!c.lineNotifications || linesAdded == 0)
        return;
    if (linesAdded > 0)
        emit LinesInserted(c.firstMovedLine, linesAdded);
    else
        emit LinesDeleted(c.firstMovedLine, -linesAdded);
}

void TSynEditor::OnUpdateUi(int updated)
{
    // Only selection updates matter here, and only while accessibility is active.
    if (!(updated & SC_UPDATE_SELECTION) || !QAccessible::isActive())
        return;
    const int caret = TScintillaAccessible::OffsetOf(this, SendScintilla(SCI_GETCURRENTPOS));
    // The caret offset is compared with the last one announced, so an update that leaves it
    // unchanged sends no cursor event.
    if (caret == m_accessibleCaret)
        return;
    m_accessibleCaret = caret;
    QAccessibleTextCursorEvent ev(this, caret);
    QAccessible::updateAccessibility(&ev);
}
