// Bracket match marks through the control's brace highlight styles.
#include "bracketmarks.h"

#include "syneditor.h"

#include <utility>

namespace {
using Sci = QsciScintillaBase;

long BgrOf(unsigned rgb)
{
    return long(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
} // namespace

TBracketMarks::TBracketMarks(TSynEditor *editor) : QObject(editor), m_editor(editor)
{
    connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { Update(); });
}

void TBracketMarks::DefineStyles()
{
    // Checked each time, since a new lexer resets every style of the control; set only when
    // they differ, since setting a style redraws the whole view and forgets its layouts.
    TSynEditor *ed = m_editor;
    // The paper of the text around the bracket shows through.
    const long paper = ed->SendScintilla(Sci::SCI_STYLEGETBACK, long(Sci::STYLE_DEFAULT));
    const auto set = [ed](unsigned get, unsigned setMessage, int style, long value) {
        if (ed->SendScintilla(get, long(style)) != value)
            ed->SendScintilla(setMessage, long(style), value);
    };
    for (const auto &[style, color] : {std::pair(int(Sci::STYLE_BRACELIGHT), MatchedColor),
                                       std::pair(int(Sci::STYLE_BRACEBAD), UnmatchedColor)}) {
        set(Sci::SCI_STYLEGETFORE, Sci::SCI_STYLESETFORE, style, BgrOf(color));
        set(Sci::SCI_STYLEGETBOLD, Sci::SCI_STYLESETBOLD, style, 1L);
        set(Sci::SCI_STYLEGETBACK, Sci::SCI_STYLESETBACK, style, paper);
    }
}

void TBracketMarks::Update()
{
    if (!m_editor || m_painting)
        return;
    m_painting = true;
    TSynEditor *ed = m_editor;
    m_result = 0;
    m_matches = TSynTokenMatches();
    if (!ed->hasSelectedText())
        m_result = FindTokenPartnerNear(ed, ed->CaretCharPos(), PhpTokenPairs(), m_matches);
    const long none = -1;
    if (m_result == 0) {
        // Cleared in the style last used: a change between the matched and the unmatched
        // style makes the control redraw its whole view.
        if (m_badStyle)
            ed->SendScintilla(Sci::SCI_BRACEBADLIGHT, none);
        else
            ed->SendScintilla(Sci::SCI_BRACEHIGHLIGHT, none, none);
    } else {
        DefineStyles();
        const long open = m_result == -1 ? none
                                         : ed->PositionOf(m_matches.OpenTokenPos.x(),
                                                          m_matches.OpenTokenPos.y());
        const long close = m_result == 1 ? none
                                         : ed->PositionOf(m_matches.CloseTokenPos.x(),
                                                          m_matches.CloseTokenPos.y());
        m_badStyle = m_result != 2 && m_result != -2;
        if (!m_badStyle)
            ed->SendScintilla(Sci::SCI_BRACEHIGHLIGHT, open, close);
        else
            ed->SendScintilla(Sci::SCI_BRACEBADLIGHT, m_result == 1 ? open : close);
    }
    m_painting = false;
}
