// Bracket match marks through the control's brace highlight styles.
#include "bracketmarks.h"

#include "syneditor.h"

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
    // Set again each time: a new lexer resets every style of the control.
    TSynEditor *ed = m_editor;
    ed->SendScintilla(Sci::SCI_STYLESETFORE, long(Sci::STYLE_BRACELIGHT), BgrOf(MatchedColor));
    ed->SendScintilla(Sci::SCI_STYLESETBOLD, long(Sci::STYLE_BRACELIGHT), 1L);
    ed->SendScintilla(Sci::SCI_STYLESETFORE, long(Sci::STYLE_BRACEBAD), BgrOf(UnmatchedColor));
    ed->SendScintilla(Sci::SCI_STYLESETBOLD, long(Sci::STYLE_BRACEBAD), 1L);
    // The paper of the text around the bracket shows through.
    const long paper = ed->SendScintilla(Sci::SCI_STYLEGETBACK, long(Sci::STYLE_DEFAULT));
    ed->SendScintilla(Sci::SCI_STYLESETBACK, long(Sci::STYLE_BRACELIGHT), paper);
    ed->SendScintilla(Sci::SCI_STYLESETBACK, long(Sci::STYLE_BRACEBAD), paper);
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
        ed->SendScintilla(Sci::SCI_BRACEHIGHLIGHT, none, none);
    } else {
        DefineStyles();
        const long open = m_result == -1 ? none
                                         : ed->PositionOf(m_matches.OpenTokenPos.x(),
                                                          m_matches.OpenTokenPos.y());
        const long close = m_result == 1 ? none
                                         : ed->PositionOf(m_matches.CloseTokenPos.x(),
                                                          m_matches.CloseTokenPos.y());
        if (m_result == 2 || m_result == -2)
            ed->SendScintilla(Sci::SCI_BRACEHIGHLIGHT, open, close);
        else
            ed->SendScintilla(Sci::SCI_BRACEBADLIGHT, m_result == 1 ? open : close);
    }
    m_painting = false;
}
