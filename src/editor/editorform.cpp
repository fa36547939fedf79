// The editor window: flags, activation, reload question, debugger marks, variable hints.
#include "editorform.h"

#include "commandsmodule.h"
#include "editor.h"
#include "editorfactory.h"
#include "bracketmarks.h"
#include "searchstate.h"
#include "syneditphpbehaviour.h"

#include "common/userdialogs.h"
#include "settings/feconfig.h"

#include <Qsci/qscilexer.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Returns whatever the shared debugger slot holds; callers treat a null result as "no debugger"
// and then skip every breakpoint, glyph and hint step.
IDebugger *Debugger()
{
    return AppSlots::Debugger.get();
}

// The colour is packed with red in the low byte, then green, then blue. For example, 0x00FF8040
// gives QColor(0x40, 0x80, 0xFF). System colours are mapped through their low byte to a role of
// the application palette. clNone yields the caller's fallback.
QColor ToQColor(TColor c, const QColor &none)
{
    if (c == clNone)
        return none;
    if (IsSystemColor(c)) {
        const QPalette pal = QApplication::palette();
        // Low bytes not listed in the switch fall back to the Window role.
        switch (c & 0xFF) {
        case 5: return pal.color(QPalette::Base);
        case 8: return pal.color(QPalette::Text);
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);
        case 18: return pal.color(QPalette::ButtonText);
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A style name counts as a variable when it is exactly "Variable" in any case, or when it ends in
// " variable" and does not mention "quoted". So "PHP variable" matches and "Double quoted
// variable" does not.
bool IsVariableStyle(const QString &name)
{
    return name.compare(QLatin1String("Variable"), Qt::CaseInsensitive) == 0
           || (name.endsWith(QLatin1String(" variable"), Qt::CaseInsensitive)
               && !name.contains(QLatin1String("quoted"), Qt::CaseInsensitive));
}

} // namespace

// ---------------------------------------------------------------------------------------------

TDebugSupportPlugin::TDebugSupportPlugin(TEditorForm *form, TSynEditor *editor)
    : QObject(editor), m_form(form)
{
    // All three notifications come from the editing control, and this object is owned by that
    // control, so the connections end with it.
    connect(editor, &TSynEditor::Painted, this, &TDebugSupportPlugin::AfterPaint);
    connect(editor, &TSynEditor::LinesInserted, this, &TDebugSupportPlugin::LinesInserted);
    connect(editor, &TSynEditor::LinesDeleted, this, &TDebugSupportPlugin::LinesDeleted);
}

void TDebugSupportPlugin::AfterPaint()
{
    // Marks are brought up to date once the paint is over: changing them while the control
    // paints would only ask for the next paint from inside this one.
    if (m_paintQueued)
        return;
    m_paintQueued = true;
    // The zero-delay single shot runs after the current event is finished. Because this object is
    // the context, the lambda is dropped if the plugin is destroyed first. The flag makes a burst
    // of paints queue only one update.
    QTimer::singleShot(0, this, [this] {
        m_paintQueued = false;
        // Only the lines currently in view are refreshed here; RefreshMarks is the wider refresh.
        m_form->PaintGutterGlyphs(m_form->SynEditor->TopLine(), m_form->SynEditor->BottomLine());
    });
}

void TDebugSupportPlugin::LinesInserted(int firstLine, int count)
{
    const auto editor = m_form->Editor();
    // The breakpoints of this file move down by count lines from firstLine (true means insertion).
    // Nothing happens without a debugger or a live document.
    if (IDebugger *dbg = Debugger(); dbg && editor)
        dbg->ShiftBreakpoints(editor->GetFilePath(), true, firstLine, count);
}

void TDebugSupportPlugin::LinesDeleted(int firstLine, int count)
{
    const auto editor = m_form->Editor();
    // Same as insertion, with false so the debugger moves later breakpoints up by count lines.
    if (IDebugger *dbg = Debugger(); dbg && editor)
        dbg->ShiftBreakpoints(editor->GetFilePath(), false, firstLine, count);
}

// ---------------------------------------------------------------------------------------------

TEditorForm::TEditorForm(TEditorFactory *factory, QWidget *parent)
    : QWidget(parent), m_factory(factory)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SynEditor = new TSynEditor(this);
    SynEditor->setObjectName(QStringLiteral("SynEditor"));
    layout->addWidget(SynEditor);
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::TypeWriter);
    SynEditor->setFont(font);
    SynEditor->setMarginsFont(font);

    // Typing comfort: PHP indentation under the multi-language highlighter, bracket marks.
    PHPBehaviour = new TSynEditPHPBehaviour(this);
    // PHP indentation is used only while the highlighter is the commands module's multi-language
    // one. With no commands module it is always off.
    PHPBehaviour->SetHighlighterCheck([this] {
        return CommandsDataModule && m_highlighter
               && m_highlighter == CommandsDataModule->SynMultiSyn1;
    });
    // Auto-indent defaults to on when there is no factory or no configuration to ask.
    PHPBehaviour->SetAutoIndent([this] {
        return !m_factory || !m_factory->Config() || m_factory->Config()->autoIndent;
    });
    PHPBehaviour->SetEditor(SynEditor);
    BracketMarks = new TBracketMarks(SynEditor);
    SearchState().fromCaret = true;

    varInspectTimer = new QTimer(this);
    // The mouse must rest on one variable for a full second before its value is fetched, see
    // SynEditorMouseMove.
    varInspectTimer->setInterval(1000);
    connect(varInspectTimer, &QTimer::timeout, this, &TEditorForm::varInspectTimerTimer);

    // Text changes are handled once the control has finished the change: the reload that the
    // handler may start must not replace the text from inside the control's own notification.
    m_changeTimer = new QTimer(this);
    m_changeTimer->setSingleShot(true);
    m_changeTimer->setInterval(0);
    connect(m_changeTimer, &QTimer::timeout, this, &TEditorForm::SynEditorChange);
    // qOverload<> selects the argument-less QTimer::start. Every textChanged restarts the
    // zero-interval timer, so several changes in one event pass lead to a single SynEditorChange.
    connect(SynEditor, &QsciScintilla::textChanged, m_changeTimer, qOverload<>(&QTimer::start));

    connect(SynEditor, &QsciScintilla::modificationChanged, this,
            [this](bool) { SynEditorStatusChange(scModified); });
    connect(SynEditor, &QsciScintilla::selectionChanged, this,
            [this] { SynEditorStatusChange(scSelection); });
    connect(SynEditor, &TSynEditor::FocusEntered, this, &TEditorForm::SynEditorEnter);
    connect(SynEditor, &TSynEditor::GutterClicked, this, &TEditorForm::SynEditorGutterClick);
    connect(SynEditor, &TSynEditor::MouseMovedTo, this, &TEditorForm::SynEditorMouseMove);
    connect(SynEditor, &TSynEditor::CharKeyPressed, this, &TEditorForm::SynEditorKeyPress);
    connect(SynEditor, &TSynEditor::KeyDown, this, &TEditorForm::SynEditorKeyDown);

    BuildPopupMenu();
    if (CommandsDataModule)
        SetHighlighter(CommandsDataModule->SynMultiSyn1);
}

TEditorForm::~TEditorForm()
{
    // The hint is closed first so no tooltip outlives its window.
    CloseInspectionHint();
    // The weak pointer may already be expired. In that case only the slots and the factory are
    // cleaned up.
    const auto editor = m_editor.lock();
    if (editor)
        editor->DetachWindow();
    // Every slot still naming this editor is emptied, not only when it is the active one: a
    // command slot left behind would point at a document without a window.
    DoAssignInterfacePointer(false);
    // m_factory is a QPointer, so this is skipped if the factory is already gone. The raw pointer
    // is used because the shared one may no longer lock.
    if (m_factory && m_rawEditor)
        m_factory->RemoveEditor(m_rawEditor);
}

void TEditorForm::BuildPopupMenu()
{
    pmnuEditor = new QMenu(this);
    if (CommandsDataModule) {
        TCommandsDataModule *m = CommandsDataModule;
        // Each nullptr entry in this list becomes a separator in the menu.
        const QList<QAction *> items = {m->actProjectFindDecl, m->actTopicSearch, nullptr,
                                        m->actEditUndo,        m->actEditRedo,    nullptr,
                                        m->actEditCut,         m->actEditCopy,    m->actEditPaste,
                                        m->actEditDelete,      nullptr,           m->actEditSelectAll};
        for (QAction *a : items) {
            if (a)
                pmnuEditor->addAction(a);
            else
                pmnuEditor->addSeparator();
        }
        // The extra actions get a separator only when there are any.
        if (!m->editorPopupExtras.isEmpty())
            pmnuEditor->addSeparator();
        for (QAction *a : std::as_const(m->editorPopupExtras))
            pmnuEditor->addAction(a);
        // The commands module updates its actions each time the menu opens, so enabled states
        // match the moment of opening.
        connect(pmnuEditor, &QMenu::aboutToShow, m, &TCommandsDataModule::UpdateActions);
    }
    SynEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SynEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The form is activated first so that the menu's commands act on this editor and not on
        // whichever editor was active before.
        FormActivate();
        pmnuEditor->popup(SynEditor->mapToGlobal(p));
    });
}

void TEditorForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    FormShow();
}

void TEditorForm::DoAssignInterfacePointer(bool active)
{
    if (active) {
        const auto editor = m_editor.lock();
        if (!editor)
            return;
        // All four slots get the same document, each through its own interface. If the document is
        // expired, none of the slots change.
        AppSlots::ActiveEditor = editor;
        AppSlots::EditCommands = editor;
        AppSlots::FileCommands = editor;
        AppSlots::SearchCommands = editor;
        return;
    }
    if (!m_rawEditor)
        return;
    // Each slot is compared through the matching interface cast, because one object seen through
    // different base classes can have different pointer values. Only slots that name this editor
    // are reset; slots naming other editors stay.
    if (AppSlots::ActiveEditor.get() == static_cast<IEditor *>(m_rawEditor))
        AppSlots::ActiveEditor.reset();
    if (AppSlots::EditCommands.get() == static_cast<IEditCommands *>(m_rawEditor))
        AppSlots::EditCommands.reset();
    if (AppSlots::FileCommands.get() == static_cast<IFileCommands *>(m_rawEditor))
        AppSlots::FileCommands.reset();
    if (AppSlots::SearchCommands.get() == static_cast<ISearchCommands *>(m_rawEditor))
        AppSlots::SearchCommands.reset();
}

QString TEditorForm::GetVarAtRowCol(const QPoint &position) const
{
    QString style;
    // The point holds the column in x and the line in y, while TokenAt takes the line first.
    const QString token = SynEditor->TokenAt(position.y(), position.x(), &style);
    return IsVariableStyle(style) ? token : QString();
}

int TEditorForm::GlyphForState(int s, bool modified)
{
    // Precedence is current line, then executable line, then a bare breakpoint. For example,
    // current|breakpoint gives 2 and executable|breakpoint gives 3. A breakpoint alone gives 4
    // only in an unmodified text; once modified it gets no glyph (-1).
    if ((s & dlCurrent) && (s & dlBreakpoint))
        return 2;
    if (s & dlCurrent)
        return 1;
    if ((s & dlExecutable) && (s & dlBreakpoint))
        return 3;
    if (s & dlExecutable)
        return 0;
    if ((s & dlBreakpoint) && !modified)
        return 4;
    return -1;
}

TSynEditor::TLineColor TEditorForm::LineColorFor(bool marked, bool debugger, int s, bool modified)
{
    // The marked line starts red; debugger state then overrides it. A breakpoint line is red when
    // the text is modified or the line is executable. Otherwise, such as a breakpoint on a
    // non-code line of an unsaved-free file, it is grey.
    TSynEditor::TLineColor c = marked ? TSynEditor::lcRed : TSynEditor::lcNone;
    if (debugger) {
        if (s & dlCurrent)
            c = TSynEditor::lcBlue;
        else if (s & dlBreakpoint)
            c = (modified || (s & dlExecutable)) ? TSynEditor::lcRed : TSynEditor::lcGrey;
    }
    return c;
}

void TEditorForm::PaintGutterGlyphs(int firstLine, int lastLine)
{
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    IDebugger *dbg = Debugger();
    // The path is only fetched when a debugger exists; without one, every line gets glyph -1 and
    // only the marked line is coloured.
    const QString path = dbg ? editor->GetFilePath() : QString();
    const bool modified = SynEditor->isModified();
    const int marked = editor->MarkedLine();
    // The range is clamped to 1..LineCount, so callers may pass view bounds or lines past the end.
    // A range where firstLine is greater than lastLine does nothing.
    lastLine = qMin(lastLine, SynEditor->LineCount());
    for (int line = qMax(1, firstLine); line <= lastLine; ++line) {
        const int state = dbg ? dbg->GetLineState(path, line) : 0;
        SynEditor->SetLineGlyph(line, dbg ? GlyphForState(state, modified) : -1);
        SynEditor->SetLineColor(line, LineColorFor(line == marked, dbg != nullptr, state, modified));
    }
}

void TEditorForm::RefreshMarks()
{
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    const int top = SynEditor->TopLine();
    const int bottom = SynEditor->BottomLine();
    // Lines out of view that carry marks of ours are looked at again, so no stale mark waits
    // there for the view to come by.
    constexpr int ours = ((1 << TSynEditor::GlyphCount) - 1)
                         | (0x7 << (TSynEditor::LineColorMarker0 + 1));
    QList<int> stale;
    // markerFindNext counts lines from 0 while the marks count from 1, hence l + 1. The search
    // starts again one line after each hit and stops at -1.
    for (int l = SynEditor->markerFindNext(0, ours); l >= 0; l = SynEditor->markerFindNext(l + 1, ours))
        if (l + 1 < top || l + 1 > bottom)
            stale.append(l + 1);
    for (int line : stale)
        PaintGutterGlyphs(line, line);
    // The marked line is repainted even when out of view, so clearing or moving it takes effect
    // everywhere.
    if (const int marked = editor->MarkedLine(); marked > 0 && (marked < top || marked > bottom))
        PaintGutterGlyphs(marked, marked);
    PaintGutterGlyphs(top, bottom);
    // The viewport is repainted after the markers are set, so the new marks show at once.
    SynEditor->viewport()->update();
}

void TEditorForm::SetHighlighter(THighlighter *highlighter)
{
    // Connections are only rebuilt when the highlighter changes. Calling this again with the same
    // highlighter, as the attributesChanged lambda does, only rebuilds the lexer.
    if (m_highlighter != highlighter) {
        if (m_highlighter)
            disconnect(m_highlighter, nullptr, this, nullptr);
        // New colours reach this editor at once: its lexer is made again from them.
        if (highlighter)
            connect(highlighter, &THighlighter::attributesChanged, this,
                    [this] { SetHighlighter(m_highlighter); });
    }
    m_highlighter = highlighter;
    QsciLexer *old = m_lexer;
    m_lexer = highlighter ? highlighter->CreateLexer(SynEditor) : nullptr;
    SynEditor->setLexer(m_lexer);
    // The old lexer is deleted only after the control has switched to the new one, so the control
    // never holds a deleted lexer.
    delete old;
    if (m_factory && m_factory->Config())
        ApplyOptions(m_factory->Config()->editorOptions);
}

void TEditorForm::ApplyOptions(const TEditorOptions &o)
{
    TSynEditor *ed = SynEditor;
    // A size of zero or less falls back to 9 points. The tab width below falls back to 8 in the
    // same way.
    QFont font(o.FontFace, o.FontSize > 0 ? o.FontSize : 9);
    font.setStyleHint(QFont::TypeWriter);
    const QColor paper = ToQColor(o.Color, QApplication::palette().color(QPalette::Base));
    if (QsciLexer *lx = ed->lexer()) {
        // The highlighter's colours first (they may have changed since the lexer was made);
        // its bold and italic stay, face and size come from the options.
        if (m_highlighter)
            m_highlighter->ApplyTo(lx);
        const QColor oldPaper = lx->defaultPaper();
        // Styles without a description are skipped as unused. A style's paper is replaced only
        // when it equalled the old default paper, so styles with their own background keep it.
        for (int style = 0; style < 128; ++style) {
            if (lx->description(style).isEmpty())
                continue;
            QFont f = lx->font(style);
            f.setFamily(o.FontFace);
            f.setPointSize(font.pointSize());
            lx->setFont(f, style);
            if (lx->paper(style) == oldPaper)
                lx->setPaper(paper, style);
        }
        lx->setDefaultFont(font);
        lx->setDefaultPaper(paper);
    } else {
        // Without a lexer, the control's own font and colours carry the options, and the text
        // colour comes from the palette.
        ed->setFont(font);
        ed->setPaper(paper);
        ed->setColor(QApplication::palette().color(QPalette::Text));
    }
    QFont gutterFont(o.GutterFontFace, o.GutterFontSize > 0 ? o.GutterFontSize : 9);
    ed->setMarginsFont(o.Gutter.UseFontStyle ? gutterFont : font);
    ed->setMarginsBackgroundColor(
        ToQColor(o.Gutter.Color, QApplication::palette().color(QPalette::Button)));
    ed->setSelectionForegroundColor(
        ToQColor(o.SelectedColorFG, QApplication::palette().color(QPalette::HighlightedText)));
    ed->setSelectionBackgroundColor(
        ToQColor(o.SelectedColorBG, QApplication::palette().color(QPalette::Highlight)));

    // Gutter: bookmarks and debugger glyphs, then line numbers when asked for.
    const bool gutter = o.Gutter.Visible;
    ed->setMarginWidth(TSynEditor::BookmarkMargin, gutter ? 14 : 0);
    ed->setMarginWidth(TSynEditor::GlyphMargin, gutter ? 12 : 0);
    if (gutter && o.Gutter.ShowLineNumbers) {
        // With auto size, the width follows the line count with at least two digits, plus one
        // spare. For example, 1234 lines gives the width of "99999". Without auto size the width
        // is always that of five nines.
        const int digits = o.Gutter.AutoSize ? qMax(2, int(QString::number(ed->LineCount()).size()))
                                             : 4;
        ed->setMarginWidth(TSynEditor::LineNumberMargin, QString(digits + 1, QLatin1Char('9')));
    } else {
        ed->setMarginWidth(TSynEditor::LineNumberMargin, 0);
    }
    ed->setMarginMarkerMask(TSynEditor::BookmarkMargin,
                            o.Bookmarks.GlyphsVisible ? (0x3FF << TSynEditor::BookmarkMarker0) : 0);
    ed->SetBookmarkKeysEnabled(o.Bookmarks.EnableKeys);

    ed->setTabWidth(o.TabWidth > 0 ? o.TabWidth : 8);
    ed->setIndentationsUseTabs(!o.HasOption(eoTabsToSpaces));
    ed->setTabIndents(o.HasOption(eoTabIndent));
    ed->setBackspaceUnindents(o.HasOption(eoSmartTabDelete));
    if (o.RightEdge > 0) {
        ed->setEdgeMode(QsciScintilla::EdgeLine);
        ed->setEdgeColumn(o.RightEdge);
        ed->setEdgeColor(ToQColor(o.RightEdgeColor, QColor(0xC0, 0xC0, 0xC0)));
    } else {
        ed->setEdgeMode(QsciScintilla::EdgeNone);
    }
    ed->setWhitespaceVisibility(o.HasOption(eoShowSpecialChars) ? QsciScintilla::WsVisible
                                                                : QsciScintilla::WsInvisible);
    ed->setEolVisibility(o.HasOption(eoShowSpecialChars));
    // 0 lets the view scroll past the last line, 1 stops at it.
    ed->SendScintilla(QsciScintillaBase::SCI_SETENDATLASTLINE, o.HasOption(eoScrollPastEof) ? 0L : 1L);
    ed->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, long(qMax(1, o.MaxScrollWidth)));
    // Width tracking is on only when scrolling past line ends is not wanted.
    ed->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, o.HasOption(eoScrollPastEol) ? 0L : 1L);
    const Qt::ScrollBarPolicy bars =
        o.HasOption(eoHideShowScrollbars) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    ed->setVerticalScrollBarPolicy(bars);
    ed->setHorizontalScrollBarPolicy(bars);
    // Extra line spacing is split with the odd pixel going below. For example, 5 gives 2 pixels
    // above and 3 below.
    ed->SendScintilla(QsciScintillaBase::SCI_SETEXTRAASCENT, long(o.ExtraLineSpacing / 2));
    ed->SendScintilla(QsciScintillaBase::SCI_SETEXTRADESCENT,
                      long(o.ExtraLineSpacing - o.ExtraLineSpacing / 2));
    // Caret shapes: a block for the block styles, a bar otherwise (the control has no
    // horizontal-line or half-block caret; the setting stays as it is in the options).
    long caret = o.HasOption(eoNoCaret) ? QsciScintillaBase::CARETSTYLE_INVISIBLE
                 : o.InsertCaret == 3   ? QsciScintillaBase::CARETSTYLE_BLOCK
                                        : QsciScintillaBase::CARETSTYLE_LINE;
    if (o.OverwriteCaret == 3 || o.OverwriteCaret == 2)
        caret |= 0x10; // block caret in overwrite mode
    ed->SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE, caret);
    ed->SetAcceptFileDrops(true);
    ed->ApplyKeyBindings(o.Keystrokes);
    // Marks are repainted last, because margin widths and markers may have changed above.
    RefreshMarks();
}

void TEditorForm::CloseInspectionHint()
{
    if (m_hint) {
        m_hint->hide();
        // deleteLater leaves destruction to the event loop, so a hint that is still handling an
        // event is not destroyed under it. Clearing the pointer makes repeated calls do nothing.
        m_hint->deleteLater();
        m_hint = nullptr;
    }
}

void TEditorForm::FormActivate()
{
    DoAssignInterfacePointer(true);
}

void TEditorForm::FormShow()
{
    if (const auto editor = m_editor.lock())
        editor->UpdateCaption();
}

void TEditorForm::SynEditorEnter()
{
    FormActivate();
}

void TEditorForm::SynEditorChange()
{
    const auto editor = m_editor.lock();
    // m_inChange stops re-entry while the reload question is open or Reload replaces the text.
    if (!editor || m_inChange)
        return;
    m_inChange = true;
    if (!suppressReloadQuestion && editor->FileChangedOnDisk()) {
        const QString text = QString::fromLatin1(SynEditor->isModified()
                                                     ? EditorText::AskReloadModified
                                                     : EditorText::AskReload);
        // No is the default answer. Answering No sets suppressReloadQuestion, so this window does
        // not ask again.
        if (UserDialogs().MessageBox(TMsgKind::Warning, QString(), text, mbYesNo, mrNo) == mrYes)
            editor->Reload();
        else
            suppressReloadQuestion = true;
    }
    // Any modification drops the marked error line, because its line number may no longer fit the
    // text.
    if (editor->MarkedLine() != -1 && SynEditor->isModified()) {
        editor->SetMarkedLine(-1);
        RefreshMarks();
    }
    // Each empty line takes at most two bytes of line break: a longer text has a non-empty line.
    const long length = SynEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    bool empty = true;
    // For example, with 3 lines a length of 7 bytes must include a non-line-break byte, while a
    // length of 6 or less needs the byte scan.
    if (length > 2L * SynEditor->LineCount()) {
        empty = false;
    } else {
        const QByteArray bytes = TextFile::DocumentBytes(SynEditor);
        for (const char c : bytes)
            if (c != '\r' && c != '\n') {
                empty = false;
                break;
            }
    }
    editor->empty = empty;
    // Every handled change asks for tagging again, whatever was edited.
    editor->needsTagging = true;
    m_inChange = false;
}

void TEditorForm::SynEditorStatusChange(int changes)
{
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    // scAll includes every part, so one call with scAll refreshes selection, read-only and
    // modified state.
    if (changes & (scAll | scSelection)) {
        editor->hasSelection = SynEditor->hasSelectedText();
        editor->readOnly = SynEditor->isReadOnly();
    }
    if (changes & (scAll | scModified)) {
        editor->modified = SynEditor->isModified();
        if (editor->modified && Debugger()) {
            // Line information the debugger gathered for this file no longer fits edited text, so
            // it is dropped.
            Debugger()->ClearLineInfo(editor->GetFilePath());
            m_plugin->AfterPaint(); // gutter again, after the control's own change is done
        }
        editor->UpdateCaption();
    }
}

void TEditorForm::SynEditorGutterClick(int line)
{
    const auto editor = m_editor.lock();
    IDebugger *dbg = Debugger();
    // Clicks that are not on a text line (line below 1) are ignored, as are all clicks without a
    // debugger.
    if (!dbg || !editor || line < 1)
        return;
    dbg->ToggleBreakpoint(editor->GetFilePath(), line);
    RefreshMarks();
}

void TEditorForm::SynEditorMouseMove(const QPoint &viewportPoint)
{
    // The position is kept even when the debugger is inactive, because the timer reads it later.
    m_lastMouse = viewportPoint;
    IDebugger *dbg = Debugger();
    if (!dbg || !dbg->IsActive())
        return;
    const QPoint pos = SynEditor->TextPosAt(viewportPoint);
    const QString name = pos.y() > 0 ? GetVarAtRowCol(pos) : QString();
    // The timer starts only for a new name while nothing is being inspected and no wait is
    // running.
    if (!name.isEmpty() && inspectedName.isEmpty() && !varInspectTimer->isActive()) {
        inspectedName = name;
        varInspectTimer->start();
    }
    // Staying on the inspected name keeps the running wait or the shown hint. Any other position
    // clears the name, stops the wait and closes the hint.
    if (!name.isEmpty() && name == inspectedName)
        return;
    inspectedName.clear();
    varInspectTimer->stop();
    CloseInspectionHint();
}

void TEditorForm::varInspectTimerTimer()
{
    IDebugger *dbg = Debugger();
    if (dbg && dbg->IsActive() && !inspectedName.isEmpty()) {
        const QPoint pos = SynEditor->TextPosAt(m_lastMouse);
        // The token is read again at the latest mouse position; the value is fetched only if the
        // mouse is still on the same name.
        const QString name = pos.y() > 0 ? GetVarAtRowCol(pos) : QString();
        if (name == inspectedName) {
            QStringList lines;
            dbg->GetVariableValue(name, lines);
            bool allEmpty = true;
            for (const QString &l : lines)
                allEmpty = allEmpty && l.trimmed().isEmpty();
            // If every returned line is blank, no hint is shown and the name is cleared so the
            // next move can start over.
            if (allEmpty) {
                inspectedName.clear();
            } else {
                CloseInspectionHint();
                const QString text = (name + QLatin1Char('=') + lines.join(QLatin1Char('\n'))).trimmed();
                m_hint = new QLabel(text, this, Qt::ToolTip);
                m_hint->setObjectName(QStringLiteral("inspectionHint"));
                m_hint->setMargin(2);
                m_hint->setFrameShape(QFrame::Box);
                // The text is measured wrapped at 100 pixels; the label is then sized to that
                // block plus 8 pixels.
                const QRect r = m_hint->fontMetrics().boundingRect(QRect(0, 0, 100, 10000),
                                                                    Qt::TextWordWrap, text);
                m_hint->setWordWrap(true);
                m_hint->resize(r.width() + 8, r.height() + 8);
                // Top left on the character cell under the mouse, one line lower.
                const long p = SynEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                                        long(m_lastMouse.x()), long(m_lastMouse.y()));
                const int x = int(SynEditor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, p));
                const int y = int(SynEditor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, p));
                m_hint->move(SynEditor->viewport()->mapToGlobal(QPoint(x, y + SynEditor->LineHeight())));
                m_hint->show();
            }
        }
    }
    // The timer is stopped on every path, so each wait leads to at most one lookup.
    varInspectTimer->stop();
}

void TEditorForm::SynEditorKeyPress(const QString &)
{
    IDebugger *dbg = Debugger();
    // Typing asks nothing when there is no debugger or it is idle. Otherwise the user may reset
    // it, with No as the default.
    if (!dbg || dbg->IsIdle())
        return;
    if (UserDialogs().MessageBox(TMsgKind::Warning, QString(),
                                 QString::fromLatin1(EditorText::ResetDebugger), mbYesNo, mrNo)
        == mrYes)
        dbg->Reset();
}

void TEditorForm::SynEditorKeyDown(QKeyEvent *event)
{
    // Only F1 with no modifier other than the keypad flag is handled; any other key passes through
    // untouched.
    if (event->key() != Qt::Key_F1 || (event->modifiers() & ~Qt::KeypadModifier))
        return;
    const QString word = SynEditor->WordAtCaret();
    if (!word.isEmpty() && m_factory && m_factory->HelpLookup())
        m_factory->HelpLookup()(word);
    // F1 is accepted even when there is no word or no help lookup, so it never reaches the
    // control.
    event->accept();
}

THighlighter *TEditorForm::Highlighter() const
{
    return m_highlighter;
}
