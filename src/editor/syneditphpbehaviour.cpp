// The PHP indentation rules on line break, Tab and closing brace.
#include "syneditphpbehaviour.h"

#include "syneditor.h"

#include <Qsci/qscilexer.h>

namespace {

using Sci = QsciScintillaBase;

bool IsCodeLine(const QString &trimmed)
{
    return !trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("//"));
}

bool IsBlockHeader(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1String("if")) || trimmed.startsWith(QLatin1String("els"))
           || trimmed.startsWith(QLatin1String("for"));
}

} // namespace

TSynEditPHPBehaviour::TSynEditPHPBehaviour(QObject *owner) : QObject(owner) {}

// SetEditor(nullptr) takes the hook off the control, so the control never calls DoEditorCommand on
// a destroyed object. m_editor is a QPointer, so if the control went first it reads null and
// nothing is removed.
TSynEditPHPBehaviour::~TSynEditPHPBehaviour()
{
    SetEditor(nullptr);
}

void TSynEditPHPBehaviour::SetEditor(TSynEditor *editor)
{
    // With the same control, returning early keeps the registered hook and its id as they are,
    // instead of removing it and adding it again.
    if (m_editor == editor)
        return;
    // An id of 0 stands for no registered hook.
    if (m_editor && m_hookId)
        m_editor->RemoveCommandHook(m_hookId);
    m_hookId = 0;
    m_editor = editor;
    if (editor) {
        // The hook captures this. That is only sound because the destructor and every later
        // SetEditor call remove it again.
        m_hookId = editor->AddCommandHook(
            [this](TEditorCommand c, QChar ch, bool after, bool &handled) {
                DoEditorCommand(c, ch, after, handled);
            });
    }
}

// Strips every character below code 33 from both ends: blanks, tabs, CR, LF and other control
// characters. For example, "\t  if ($a) {\r" becomes "if ($a) {", and an all-blank line becomes
// empty.
QString TSynEditPHPBehaviour::TrimLine(const QString &line)
{
    qsizetype b = 0, e = line.size();
    while (b < e && line.at(b).unicode() < 33)
        ++b;
    while (e > b && line.at(e - 1).unicode() < 33)
        --e;
    return line.mid(b, e - b);
}

// With parenRule, a line that opens a parenthesis without closing one indents to just after its
// first '(', counted in characters. In spaces mode "foo(a," gives 4; in tab mode with width 4 it
// gives 1. Otherwise the leading blanks are counted: with width 4, "\t  x" gives 2+4=6 in spaces
// mode and 1 in tab mode, because spaces add a tab only in whole tab widths.
int TSynEditPHPBehaviour::IndentOf(const QString &line, bool parenRule, bool spacesMode,
                                   int tabWidth)
{
    // The clamp to 1 keeps the divisions below from dividing by zero.
    tabWidth = qMax(1, tabWidth);
    if (parenRule && line.contains(QLatin1Char('(')) && !line.contains(QLatin1Char(')'))) {
        const int p = int(line.indexOf(QLatin1Char('('))) + 1;
        if (spacesMode)
            return p;
        return p < tabWidth ? 0 : p / tabWidth;
    }
    int s = 0, t = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            ++s;
        else if (c == QLatin1Char('\t'))
            ++t;
        else
            break;
    }
    if (spacesMode)
        return s + t * tabWidth;
    return t + (s >= tabWidth ? s / tabWidth : 0);
}

// Requires m_editor. Every caller of this and the helpers below is reached only through
// DoEditorCommand, which has checked it.
bool TSynEditPHPBehaviour::SpacesMode() const
{
    return !m_editor->indentationsUseTabs();
}

int TSynEditPHPBehaviour::TabWidth() const
{
    return qMax(1, m_editor->tabWidth());
}

// line is 1-based, like all line numbers here.
int TSynEditPHPBehaviour::IndentOfLine(int line, bool parenRule) const
{
    return IndentOf(m_editor->LineText(line), parenRule, SpacesMode(), TabWidth());
}

int TSynEditPHPBehaviour::PrevCodeLine(int line) const
{
    for (int l = line - 1; l >= 2; --l) {
        if (IsCodeLine(TrimLine(m_editor->LineText(l))))
            return l;
    }
    return 0;
}

int TSynEditPHPBehaviour::StatementEndAbove(int line) const
{
    for (int l = line - 1; l >= 3; --l) {
        const QString t = TrimLine(m_editor->LineText(l));
        if (IsCodeLine(t) && (t.endsWith(QLatin1Char(';')) || t.endsWith(QLatin1Char('{'))))
            return l;
    }
    return 0;
}

// Returns 0 when no code line follows up to the last line.
int TSynEditPHPBehaviour::NextCodeLine(int line) const
{
    const int last = m_editor->LineCount();
    for (int l = line + 1; l <= last; ++l) {
        if (IsCodeLine(TrimLine(m_editor->LineText(l))))
            return l;
    }
    return 0;
}

// position is a byte position. The text is styled first because Scintilla's brace matching pairs
// only braces of the same style. The result is the partner's 1-based line, or 0 when the control
// finds no partner.
int TSynEditPHPBehaviour::MatchingBracketLine(long position) const
{
    m_editor->EnsureStyledTo(position);
    const long partner = m_editor->SendScintilla(Sci::SCI_BRACEMATCH, position, 0L);
    return partner < 0 ? 0 : int(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, partner)) + 1;
}

// Gives n spaces or n tabs, matching the mode; a negative n gives an empty string.
QString TSynEditPHPBehaviour::Amount(int n) const
{
    return QString(qMax(0, n), SpacesMode() ? QLatin1Char(' ') : QLatin1Char('\t'));
}

// Rewrites the whole line (without its break) as n units plus the trimmed text, so trailing blanks
// go too, in one undo step. The caret is then placed right after the new indentation; the UTF-8
// size equals the character count because the indentation holds only spaces or tabs.
void TSynEditPHPBehaviour::ReindentLine(int line, int n)
{
    const QString trimmed = TrimLine(m_editor->LineText(line));
    const QString indent = Amount(n);
    const long start = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(line - 1));
    const long end = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(line - 1));
    m_editor->beginUndoAction();
    m_editor->SendScintilla(Sci::SCI_SETSEL, start, end);
    m_editor->replaceSelectedText(indent + trimmed);
    m_editor->endUndoAction();
    m_editor->SendScintilla(Sci::SCI_GOTOPOS, start + long(indent.toUtf8().size()));
}

// Inserts n units at the caret as one undo step, then moves the caret past them.
void TSynEditPHPBehaviour::InsertAmount(int n)
{
    const QByteArray bytes = Amount(n).toUtf8();
    const long pos = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    m_editor->beginUndoAction();
    m_editor->SendScintilla(Sci::SCI_INSERTTEXT, pos, bytes.constData());
    m_editor->endUndoAction();
    m_editor->SendScintilla(Sci::SCI_GOTOPOS, pos + long(bytes.size()));
}

void TSynEditPHPBehaviour::DoEditorCommand(TEditorCommand command, QChar ch, bool after,
                                           bool &handled)
{
    // m_busy is set while a rule edits the text, so any command that arrives meanwhile does not
    // run the rules again. Without a highlighter check, nothing happens.
    if (!m_editor || m_busy || !m_highlighterCheck || !m_highlighterCheck())
        return;
    const bool tab = command == ecTab;
    // A Tab with a selection is left to the control.
    if (tab && m_editor->hasSelectedText())
        return;
    if (tab && !after) {
        const long pos = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
        // Unstyled text reads as style 0, so the text is styled up to the caret before its style
        // is asked.
        m_editor->EnsureStyledTo(pos);
        const int style = int(m_editor->SendScintilla(Sci::SCI_GETSTYLEAT, pos));
        // A Tab inside a string is a character of the string.
        if (m_editor->lexer()
            && m_editor->lexer()->description(style).contains(QLatin1String("string"),
                                                              Qt::CaseInsensitive))
            return;
    }
    // The auto-indent switch counts as on when no callback was set.
    const bool autoIndent = !m_autoIndent || m_autoIndent();
    if (!autoIndent)
        return;
    m_busy = true;
    // Tab is handled before execution, so that setting handled can stop the control's own Tab. A
    // line break is handled after execution, when the caret is already on the new line. A typed
    // '}' is handled after it has been inserted.
    if ((tab && !after) || (command == ecLineBreak && after))
        ApplyIndentRules(tab, handled);
    else if (command == ecChar && ch == QLatin1Char('}') && after)
        ApplyClosingBrace(handled);
    m_busy = false;
}

void TSynEditPHPBehaviour::ApplyIndentRules(bool tab, bool &handled)
{
    const bool spaces = SpacesMode();
    // One indentation step in the mode's units: a tab width of columns in spaces mode, one tab in
    // tab mode.
    const int level = spaces ? TabWidth() : 1;
    const QPoint caret = m_editor->CaretCharPos();
    const int caretLine = caret.y();

    // The previous code line, its own previous code line and their indentation.
    const int p = PrevCodeLine(caretLine);
    // Of the code line before p, only the trimmed text (qTrim) is used.
    QString pRaw, pTrim, qTrim;
    int prevIndent = 0;
    if (p) {
        pRaw = m_editor->LineText(p);
        pTrim = TrimLine(pRaw);
        prevIndent = IndentOfLine(p, true);
        if (const int q = PrevCodeLine(p))
            qTrim = TrimLine(m_editor->LineText(q));
    }
    const QString lineRaw = m_editor->LineText(caretLine);
    const QString lineTrim = TrimLine(lineRaw);

    // Tab after the indentation with no word at the caret is a plain Tab.
    if (tab && !lineTrim.isEmpty() && IndentOf(lineRaw, true, spaces, TabWidth()) < caret.x() - 1
        && m_editor->WordAtCaret().isEmpty())
        return;

    // The first case that applies wins. The line deepens one step after a '{' (tested on the raw
    // line, so blanks after the brace defeat it). A line starting with '}' takes its partner's
    // indentation. A header without ';' deepens one step. After a brace-less header's single body
    // line, the line steps back one. Otherwise it keeps the previous line's indentation. Example
    // in tab mode: "if ($a)" at 1, "foo();" at 2, then a line break gives 2-1=1.
    int wanted;
    if (!pRaw.isEmpty() && !lineTrim.startsWith(QLatin1Char('}'))
        && pRaw.endsWith(QLatin1Char('{'))) {
        wanted = prevIndent + level;
    } else if (lineTrim.startsWith(QLatin1Char('}'))) {
        const long lineStart = m_editor->PositionOf(1, caretLine);
        // Only characters below 33 can precede the '}', since the trimmed line starts with it. So
        // the UTF-8 length of that prefix is its byte count, and lineStart plus that length is the
        // brace's byte position.
        const long brace = lineStart + long(lineRaw.left(lineRaw.indexOf(QLatin1Char('}')))
                                                .toUtf8()
                                                .size());
        const int partnerLine = MatchingBracketLine(brace);
        wanted = partnerLine ? IndentOfLine(partnerLine, true) : 0;
    } else if (IsBlockHeader(pTrim) && !pTrim.endsWith(QLatin1Char(';'))) {
        wanted = prevIndent + level;
    } else if (!qTrim.isEmpty() && !qTrim.endsWith(QLatin1Char('{')) && IsBlockHeader(qTrim)) {
        wanted = prevIndent - level;
    } else {
        wanted = prevIndent;
        // The last line of a statement spread over several lines: back to where the statement
        // began.
        if (pTrim.size() >= 3 && pTrim.endsWith(QLatin1String(");"))
            && !pTrim.contains(QLatin1Char('('))) {
            const int s1 = StatementEndAbove(caretLine);
            const int s2 = s1 ? StatementEndAbove(s1) : 0;
            const int n = s2 ? NextCodeLine(s2) : 0;
            if (n) {
                wanted = IndentOfLine(n, false);
                // If the statement's first line opens a block, the new line goes one step deeper.
                if (m_editor->LineText(n).endsWith(QLatin1Char('{')))
                    wanted += level;
            }
        }
    }
    wanted = qMax(0, wanted);

    // A Tab on a blank line where no indentation is wanted stays a plain Tab for the control.
    if (tab && lineTrim.isEmpty() && wanted == 0)
        return;
    // Converts to columns so the result can be compared with the caret column. For example, 2 tabs
    // at width 4 give a target of 8.
    const int target = spaces ? wanted : wanted * TabWidth();
    const int displayColumn = m_editor->CaretXY().x();
    if (lineTrim.isEmpty() && displayColumn >= target)
        return;
    // A line with text is reindented only when its indentation differs, but it is marked handled
    // either way. So a Tab on a correctly indented line inserts nothing.
    if (!lineTrim.isEmpty()) {
        if (IndentOf(lineRaw, true, spaces, TabWidth()) != wanted)
            ReindentLine(caretLine, wanted);
        handled = true;
        return;
    }
    // On a blank line, the full amount is inserted at the caret.
    InsertAmount(wanted);
    handled = true;
}

// Acts only when the character just left of the caret is '}' with nothing but spaces and tabs
// before it. For example, in "    }" with the caret at column 6, braceIndex is 4. The caret column
// is clamped to one past the line end.
void TSynEditPHPBehaviour::ApplyClosingBrace(bool &handled)
{
    const QPoint caret = m_editor->CaretCharPos();
    const QString line = m_editor->LineText(caret.y());
    const int a = qMin(caret.x(), int(line.size()) + 1);
    // Only blanks before the brace just typed.
    const int braceIndex = a - 2;
    if (braceIndex < 0 || line.at(braceIndex) != QLatin1Char('}'))
        return;
    for (int i = 0; i < braceIndex; ++i) {
        if (line.at(i) != QLatin1Char(' ') && line.at(i) != QLatin1Char('\t'))
            return;
    }
    // Converts the brace's 1-based character column to the byte position that brace matching
    // needs.
    const long bracePos = m_editor->PositionOf(braceIndex + 1, caret.y());
    const int partnerLine = MatchingBracketLine(bracePos);
    const int indent = partnerLine ? IndentOfLine(partnerLine, true) : 0;
    // The text from the brace onward is kept; only the blanks before it are replaced by the
    // partner line's indentation, or by none when there is no partner.
    const QString text = Amount(indent) + line.mid(braceIndex);
    const long start = m_editor->PositionOf(1, caret.y());
    const long end = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(caret.y() - 1));
    m_editor->beginUndoAction();
    m_editor->SendScintilla(Sci::SCI_SETSEL, start, end);
    m_editor->replaceSelectedText(text);
    m_editor->endUndoAction();
    // The line end is read again because the rewrite changed the line's length; the caret goes
    // there.
    m_editor->SendScintilla(Sci::SCI_GOTOPOS,
                            m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(caret.y() - 1)));
    handled = true;
}
