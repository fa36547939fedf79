// The editor options dialog: building the pages, filling them from the options container and
// back, and the colour page with its sample editor.
#include "editoroptionsdialog.h"

#include "editorkeys.h"
#include "syneditor.h"

#include "common/userdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sample PHP shown read-only on the colour page, with a comment, keywords, numbers, strings,
// variables and symbols so the listed token classes can all be seen in it. SetHighlighter reloads
// it each time the highlighter is replaced.
const char *const PhpSample =
    "<?php\n"
    "// Syntax highlighting\n"
    "function printNumber(int $number): void\n"
    "{\n"
    "    $text = \"Number: \";\n"
    "    for ($i = 0; $i < 10; $i++) {\n"
    "        echo $text . $i * 1.5, PHP_EOL;\n"
    "    }\n"
    "}\n";

// Makes a check box whose object name and accessible name are set, so it can be found by name. The
// tooltip is set only for a non-empty hint. With a null layout the caller places the box itself in
// a grid, or leaves it out and hides it.
QCheckBox *Box(QWidget *parent, QLayout *layout, const char *name, const QString &caption,
               const QString &hint = QString())
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    if (layout)
        layout->addWidget(b);
    return b;
}

// A flat button that serves as a colour swatch. Its colour comes from the style sheet set by
// ShowPanelColor, and the minimum size keeps it visible while it has no text.
QPushButton *Panel(QWidget *parent, const char *name, const QString &accessible)
{
    auto *p = new QPushButton(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setAccessibleName(accessible);
    p->setFlat(true);
    p->setAutoFillBackground(true);
    p->setMinimumSize(60, 20);
    return p;
}

// Label text for a chosen font, for example family "Mono" at 10 points gives "Mono 10pt". A font
// sized in pixels has a point size of -1 and shows as "-1pt".
QString FontText(const QFont &f)
{
    return QStringLiteral("%1 %2pt").arg(f.family()).arg(f.pointSize());
}

// Reads a whole number from an edit after trimming spaces, so " 120 " gives 120. Empty or
// non-numeric text such as "12a" gives the fallback. Negative numbers pass through, so callers
// check the range themselves.
int NumberOr(const QLineEdit *edit, int fallback)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Maps a colour-list row to a token class by position, so the list items must keep the enum's
// order. Row -1 (nothing selected) or any row past the end gives PhpTokenClassCount, which every
// caller tests to do nothing.
TPhpTokenClass ClassOfRow(int row)
{
    // Comment, Identifier, Keyword, Number, Space, String, Symbol, Variable.
    return row >= 0 && row < PhpTokenClassCount ? TPhpTokenClass(row) : PhpTokenClassCount;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TShortcutEdit::TShortcutEdit(QWidget *parent) : QWidget(parent)
{
    // The read-only line edit only displays the combination. Its focus proxy is this widget, so
    // key presses arrive at keyPressEvent here. StrongFocus lets the field be reached by both Tab
    // and click.
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_text = new QLineEdit(this);
    m_text->setReadOnly(true);
    m_text->setFocusProxy(this);
    l->addWidget(m_text);
    setFocusPolicy(Qt::StrongFocus);
}

// Zero clears the field. PortableText writes the combination the same way on every platform, for
// example "Ctrl+Shift+B".
void TShortcutEdit::SetShortcut(int combo)
{
    m_combo = combo;
    m_text->setText(combo ? QKeySequence(combo).toString(QKeySequence::PortableText) : QString());
}

// A press of Ctrl then Shift then B arrives as key B with the Ctrl and Shift modifiers, and is
// stored as B|Ctrl|Shift. Modifier keys pressed alone are ignored, so the field waits for the real
// key.
void TShortcutEdit::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_unknown)
        return;
    // Only Shift, Ctrl and Alt are kept, so a Meta modifier is dropped from the stored
    // combination.
    const int mods = int(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // A key with no virtual-key code leaves the previous shortcut in place rather than clearing
    // it.
    if (!EditorKeys::VKFromQtKey(key))
        return; // a key the binding file cannot hold
    SetShortcut(key | mods);
}

// ---------------------------------------------------------------------------------------------

std::function<bool(QFont &)> &TfmEditorOptionsDialog::FontChooser()
{
    // One shared, replaceable chooser. The default opens the font dialog without a parent and
    // limited to monospaced fonts. It writes the font back only on OK, so a cancel leaves the
    // caller's font as it was.
    static std::function<bool(QFont &)> chooser = [](QFont &font) {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, font, nullptr, QStringLiteral("Font"),
                                             QFontDialog::MonospacedFonts);
        if (ok)
            font = f;
        return ok;
    };
    return chooser;
}

// Builds the four tabs in a fixed order. The OK, Cancel and Help buttons are wired to the dialog's
// accept and reject. The colour sample is linked to the highlighter copy so that any change to it
// redraws the sample.
TfmEditorOptionsDialog::TfmEditorOptionsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmEditorOptionsDialog"));
    setWindowTitle(QStringLiteral("Editor Options"));
    // Created before the pages because BuildColorsPage asks this highlighter for the sample
    // editor's lexer.
    SynPHPSyn = new TPhpHighlighter(QString(), 1, this);
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setAccessibleName(QStringLiteral("Editor option pages"));
    pages->addTab(BuildDisplayPage(), QStringLiteral("Display"));
    pages->addTab(BuildOptionsPage(), QStringLiteral("Options"));
    pages->addTab(BuildKeysPage(), QStringLiteral("Keystrokes"));
    pages->addTab(BuildColorsPage(), QStringLiteral("Colors"));
    layout->addWidget(pages);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    btnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    btnHelp->setEnabled(false); // no help pages exist
    btnOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected after the pages exist, since RefreshSample reads SynMemo's lexer. From here on,
    // every attributesChanged from the highlighter copy recolours the sample.
    connect(SynPHPSyn, &TPhpHighlighter::attributesChanged, this, &TfmEditorOptionsDialog::RefreshSample);
}

// Lays out the display page in a grid. The gutter group spans both columns of row 0, right edge
// and spacing share row 1, and bookmarks and editor font share row 2. Font and colour buttons edit
// the dialog's member values, not the container, until PutData.
QWidget *TfmEditorOptionsDialog::BuildDisplayPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    auto *gutter = new QGroupBox(QStringLiteral("Gutter"), page);
    auto *gl = new QGridLayout(gutter);
    ckGutterVisible = Box(gutter, nullptr, "ckGutterVisible", QStringLiteral("Visible"));
    ckGutterAutosize = Box(gutter, nullptr, "ckGutterAutosize", QStringLiteral("Autosize"));
    // Hidden from view, but GetData and PutData still carry its value, so the stored setting
    // survives a round trip.
    ckGutterAutosize->hide();
    ckGutterShowLineNumbers =
        Box(gutter, nullptr, "ckGutterShowLineNumbers", QStringLiteral("Show line numbers"));
    ckGutterStartAtZero = Box(gutter, nullptr, "ckGutterStartAtZero", QStringLiteral("Start at zero"));
    ckGutterShowLeaderZeros =
        Box(gutter, nullptr, "ckGutterShowLeaderZeros", QStringLiteral("Show leading zeros"));
    cbGutterFont = Box(gutter, nullptr, "cbGutterFont", QStringLiteral("Use Gutter Font"));
    btnGutterFont = new QPushButton(QStringLiteral("Font"), gutter);
    btnGutterFont->setAccessibleName(QStringLiteral("Gutter font"));
    lblGutterFont = new QLabel(gutter);
    lblGutterFont->setObjectName(QStringLiteral("lblGutterFont"));
    pGutterColor = Panel(gutter, "pGutterColor", QStringLiteral("Gutter color"));
    gl->addWidget(ckGutterVisible, 0, 0);
    gl->addWidget(ckGutterShowLineNumbers, 1, 0);
    gl->addWidget(ckGutterStartAtZero, 2, 0);
    gl->addWidget(ckGutterShowLeaderZeros, 3, 0);
    gl->addWidget(cbGutterFont, 0, 1);
    gl->addWidget(btnGutterFont, 1, 1);
    gl->addWidget(lblGutterFont, 2, 1);
    gl->addWidget(new QLabel(QStringLiteral("Gutter color:"), gutter), 3, 1);
    gl->addWidget(pGutterColor, 4, 1);
    grid->addWidget(gutter, 0, 0, 1, 2);
    // Toggling the gutter font box enables its label and button. GetData also sets their state
    // directly, because setChecked emits toggled only when the state actually changes.
    connect(cbGutterFont, &QCheckBox::toggled, this, [this](bool on) {
        lblGutterFont->setEnabled(on);
        btnGutterFont->setEnabled(on);
    });
    // PickFont uses the label it is given to decide which font member to edit.
    connect(btnGutterFont, &QPushButton::clicked, this, [this] { PickFont(lblGutterFont); });
    // All colour swatches share ColorPanelClick, which tells them apart by pointer.
    connect(pGutterColor, &QPushButton::clicked, this, [this] { ColorPanelClick(pGutterColor); });

    auto *edge = new QGroupBox(QStringLiteral("Right Edge"), page);
    auto *el = new QFormLayout(edge);
    // These edits have no validator. PutData parses them with NumberOr and falls back on bad text.
    eRightEdge = new QLineEdit(edge);
    eRightEdge->setObjectName(QStringLiteral("eRightEdge"));
    eRightEdge->setAccessibleName(QStringLiteral("Edge Column"));
    pRightEdgeColor = Panel(edge, "pRightEdgeColor", QStringLiteral("Edge color"));
    el->addRow(QStringLiteral("Edge Column:"), eRightEdge);
    el->addRow(QStringLiteral("Edge color:"), pRightEdgeColor);
    grid->addWidget(edge, 1, 0);
    connect(pRightEdgeColor, &QPushButton::clicked, this, [this] { ColorPanelClick(pRightEdgeColor); });

    auto *spacing = new QGroupBox(QStringLiteral("Line spacing / Tab spacing"), page);
    auto *sl = new QFormLayout(spacing);
    eLineSpacing = new QLineEdit(spacing);
    eLineSpacing->setObjectName(QStringLiteral("eLineSpacing"));
    eLineSpacing->setAccessibleName(QStringLiteral("Extra Lines"));
    eTabWidth = new QLineEdit(spacing);
    eTabWidth->setObjectName(QStringLiteral("eTabWidth"));
    eTabWidth->setAccessibleName(QStringLiteral("Tab Width"));
    sl->addRow(QStringLiteral("Extra Lines:"), eLineSpacing);
    sl->addRow(QStringLiteral("Tab Width:"), eTabWidth);
    eCompletionDelay = new QLineEdit(spacing);
    eCompletionDelay->setObjectName(QStringLiteral("eCompletionDelay"));
    eCompletionDelay->setAccessibleName(QStringLiteral("Completion delay"));
    eCompletionDelay->setToolTip(QStringLiteral("Milliseconds; 0 shows the list at once"));
    sl->addRow(QStringLiteral("Completion delay (ms):"), eCompletionDelay);
    eLiveCheckDelay = new QLineEdit(spacing);
    eLiveCheckDelay->setObjectName(QStringLiteral("eLiveCheckDelay"));
    eLiveCheckDelay->setAccessibleName(QStringLiteral("Live check delay"));
    eLiveCheckDelay->setToolTip(QStringLiteral("Milliseconds of pause before a PHP file is "
                                               "checked while typing; 0 turns it off"));
    sl->addRow(QStringLiteral("Live check delay (ms):"), eLiveCheckDelay);
    grid->addWidget(spacing, 1, 1);

    auto *bookmarks = new QGroupBox(QStringLiteral("Bookmarks"), page);
    auto *bl = new QVBoxLayout(bookmarks);
    ckBookmarkKeys = Box(bookmarks, bl, "ckBookmarkKeys", QStringLiteral("Bookmark keys"));
    ckBookmarkVisible = Box(bookmarks, bl, "ckBookmarkVisible", QStringLiteral("Bookmarks visible"));
    grid->addWidget(bookmarks, 2, 0);

    auto *font = new QGroupBox(QStringLiteral("Editor Font"), page);
    auto *fl = new QVBoxLayout(font);
    labFont = new QLabel(font);
    labFont->setObjectName(QStringLiteral("labFont"));
    btnFont = new QPushButton(QStringLiteral("Font"), font);
    btnFont->setAccessibleName(QStringLiteral("Editor font"));
    fl->addWidget(labFont);
    fl->addWidget(btnFont);
    grid->addWidget(font, 2, 1);
    connect(btnFont, &QPushButton::clicked, this, [this] { PickFont(labFont); });
    return page;
}

// The options page places the visible boxes through the add lambda in columns of nine. The hidden
// boxes are built without a layout, and the caret shape group is built and then hidden.
QWidget *TfmEditorOptionsDialog::BuildOptionsPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("Options"), page);
    auto *grid = new QGridLayout(group);
    int n = 0;
    const auto add = [&](const char *name, const QString &caption, const QString &hint) {
        QCheckBox *b = Box(group, nullptr, name, caption, hint);
        // The box count n fills column by column: n=9, the tenth box, lands at row 0 of column 1.
        // The eighteen boxes added here make two full columns.
        grid->addWidget(b, n % 9, n / 9);
        ++n;
        return b;
    };
    ckAutoIndent = add("ckAutoIndent", QStringLiteral("Auto indent"),
                       QStringLiteral("Will indent the caret on new lines with the same amount of "
                                      "leading white space as the preceding line"));
    ckDragAndDropEditing = add("ckDragAndDropEditing", QStringLiteral("Drag and drop editing"),
                               QStringLiteral("Allows you to select a block of text and drag it "
                                              "within the document to another location"));
    ckDropFiles = add("ckDropFiles", QStringLiteral("Drag and drop files"),
                      QStringLiteral("Allows the editor accept OLE file drops"));
    ckAltSetsColumnMode =
        add("ckAltSetsColumnMode", QStringLiteral("Alt sets column mode"),
            QStringLiteral("Holding down the Alt Key will put the selection mode into columnar format"));
    ckKeepCaretX = add("ckKeepCaretX", QStringLiteral("Maintain caret column"),
                       QStringLiteral("When moving through lines the X position will always stay "
                                      "the same"));
    ckTabIndent = add("ckTabIndent", QStringLiteral("Block Indent/Unindent"), QString());
    ckShowSpecialChars = add("ckShowSpecialChars", QStringLiteral("Show special chars"),
                             QStringLiteral("Shows linebreaks, spaces and tabs using special symbols"));
    ckRightMouseMovesCursor =
        add("ckRightMouseMovesCursor", QStringLiteral("Right mouse moves cursor"),
            QStringLiteral("When clicking with the right mouse for a popup menu, move the cursor "
                           "to that location"));
    ckEnhanceHomeKey = add("ckEnhanceHomeKey", QStringLiteral("Enhance Home Key"),
                           QStringLiteral("enhances home key positioning, similar to visual studio"));
    ckHalfPageScroll = add("ckHalfPageScroll", QStringLiteral("Half page scroll"),
                           QStringLiteral("When scrolling with page-up and page-down commands, only "
                                          "scroll a half page at a time"));
    ckScrollPastEOF = add("ckScrollPastEOF", QStringLiteral("Scroll past end of file"),
                          QStringLiteral("Allows the cursor to go past the end of file marker"));
    ckScrollPastEOL = add("ckScrollPastEOL", QStringLiteral("Scroll past end of line"),
                          QStringLiteral("Allows the cursor to go past the last character into the "
                                         "white space at the end of a line"));
    ckShowScrollHint = add("ckShowScrollHint", QStringLiteral("Show scroll hint"),
                           QStringLiteral("Shows a hint of the visible line numbers when scrolling "
                                          "vertically"));
    ckScrollHintFollows = add("ckScrollHintFollows", QStringLiteral("Scroll follows mouse"),
                              QStringLiteral("The scroll hint follows the mouse when scrolling "
                                             "vertically"));
    ckTabsToSpaces = add("ckTabsToSpaces", QStringLiteral("Tabs to spaces"),
                         QStringLiteral("Converts a tab character to the number of spaces in Tab "
                                        "Width"));
    ckTrimTrailingSpaces = add("ckTrimTrailingSpaces", QStringLiteral("Trim trailing spaces"),
                               QStringLiteral("Spaces at the end of lines will be trimmed and not "
                                              "saved"));
    ckGroupUndo = add("ckGroupUndo", QStringLiteral("Group undo"),
                      QStringLiteral("When undoing/redoing actions, handle all continous changes of "
                                     "the same kind in one call instead undoing/redoing each "
                                     "command separately"));
    ckDisableScrollArrows =
        add("ckDisableScrollArrows", QStringLiteral("Disable scroll arrows"),
            QStringLiteral("Disables the scroll bar arrow buttons when you can't scroll in that "
                           "direction any more"));
    // Kept but not shown, as they have always been.
    ckNoSelection = Box(group, nullptr, "ckNoSelection", QStringLiteral("*No selection"));
    // These boxes have no place in the layout and are hidden below. The ones listed in the flags
    // tables of GetData and PutData still carry their option bits through unchanged.
    ckNoCaret = Box(group, nullptr, "ckNoCaret", QStringLiteral("*No caret"));
    ckScrollByOneLess = Box(group, nullptr, "ckScrollByOneLess", QStringLiteral("*Scroll by one less"));
    ckWantTabs = Box(group, nullptr, "ckWantTabs", QStringLiteral("*Want tabs"));
    ckHideShowScrollbars = Box(group, nullptr, "ckHideShowScrollbars", QStringLiteral("*Hide scrollbars"));
    ckSmartTabDelete = Box(group, nullptr, "ckSmartTabDelete", QStringLiteral("Smart tab delete"));
    ckSmartTabs = Box(group, nullptr, "ckSmartTabs", QStringLiteral("Smart tabs"));
    for (QCheckBox *b : {ckNoSelection, ckNoCaret, ckScrollByOneLess, ckWantTabs,
                         ckHideShowScrollbars, ckSmartTabDelete, ckSmartTabs})
        b->hide();
    // The smart-tab boxes are in neither flags table, so their bits are cleared whenever PutData
    // resets Options.
    ckSmartTabDelete->setEnabled(false);
    ckSmartTabs->setEnabled(false);
    outer->addWidget(group);

    // The combo index is the stored caret value, 0 to 3, in this order. GetData clamps the stored
    // value into this range.
    const QStringList shapes = {QStringLiteral("Vertical Line"), QStringLiteral("Horizontal Line"),
                                QStringLiteral("Half Block"), QStringLiteral("Block")};
    auto *caret = new QGroupBox(QStringLiteral("Caret"), page);
    auto *cl = new QFormLayout(caret);
    cInsertCaret = new QComboBox(caret);
    cInsertCaret->addItems(shapes);
    cInsertCaret->setAccessibleName(QStringLiteral("Insert caret"));
    cOverwriteCaret = new QComboBox(caret);
    cOverwriteCaret->addItems(shapes);
    cOverwriteCaret->setAccessibleName(QStringLiteral("Overwrite caret"));
    cl->addRow(QStringLiteral("Insert caret:"), cInsertCaret);
    cl->addRow(QStringLiteral("Overwrite caret:"), cOverwriteCaret);
    caret->hide();
    outer->addWidget(caret);
    outer->addStretch();
    return page;
}

// Builds the token-class list, the colour swatches, the style boxes and a read-only sample editor
// that uses a lexer from SynPHPSyn. The list text must follow the enum order that ClassOfRow
// assumes.
QWidget *TfmEditorOptionsDialog::BuildColorsPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("Syntax Highlighting"), page);
    auto *gl = new QGridLayout(group);
    ColorTypeList = new QListWidget(group);
    ColorTypeList->setObjectName(QStringLiteral("ColorTypeList"));
    ColorTypeList->setAccessibleName(QStringLiteral("Token classes"));
    ColorTypeList->addItems({"Comment", "Identifier", "Keyword", "Number", "Space", "String",
                             "Symbol", "Variable"});
    ColorTypeList->setMaximumHeight(150);
    gl->addWidget(ColorTypeList, 0, 0, 5, 1);
    SynFGColorShow = Panel(group, "SynFGColorShow", QStringLiteral("Foreground color"));
    SynBGColorShow = Panel(group, "SynBGColorShow", QStringLiteral("Background color"));
    gl->addWidget(new QLabel(QStringLiteral("Foreground Color:"), group), 0, 1);
    gl->addWidget(SynFGColorShow, 0, 2);
    gl->addWidget(new QLabel(QStringLiteral("Background Color:"), group), 1, 1);
    gl->addWidget(SynBGColorShow, 1, 2);
    cbBold = Box(group, nullptr, "cbBold", QStringLiteral("Bold"));
    cbItalic = Box(group, nullptr, "cbItalic", QStringLiteral("Italic"));
    gl->addWidget(cbBold, 2, 1);
    gl->addWidget(cbItalic, 3, 1);
    btnResetColors = new QPushButton(QStringLiteral("Reset All"), group);
    gl->addWidget(btnResetColors, 4, 1);
    outer->addWidget(group);
    outer->addWidget(new QLabel(QStringLiteral("Sample"), page));
    SynMemo = new TSynEditor(page);
    SynMemo->setObjectName(QStringLiteral("SynMemo"));
    SynMemo->setAccessibleName(QStringLiteral("Sample"));
    // Zero width for margins 0 to 2 hides the gutter areas, leaving only the text in the sample.
    for (int m = 0; m < 3; ++m)
        SynMemo->setMarginWidth(m, 0);
    // The sample's lexer comes from the highlighter copy. RefreshSample later pushes the copy's
    // attributes into it.
    SynMemo->setLexer(SynPHPSyn->CreateLexer(SynMemo));
    SynMemo->setText(QString::fromLatin1(PhpSample));
    SynMemo->setReadOnly(true);
    outer->addWidget(SynMemo, 1);

    // The row argument is ignored, and ColorTypeListClick reads currentRow itself.
    connect(ColorTypeList, &QListWidget::currentRowChanged, this,
            &TfmEditorOptionsDialog::ColorTypeListClick);
    connect(SynFGColorShow, &QPushButton::clicked, this, [this] { ColorPanelClick(SynFGColorShow); });
    connect(SynBGColorShow, &QPushButton::clicked, this, [this] { ColorPanelClick(SynBGColorShow); });
    // clicked fires only on user action, so the setChecked calls in ColorTypeListClick and
    // btnResetColorsClick do not write back into the highlighter.
    connect(cbBold, &QCheckBox::clicked, this, &TfmEditorOptionsDialog::cbStyleClick);
    connect(cbItalic, &QCheckBox::clicked, this, &TfmEditorOptionsDialog::cbStyleClick);
    connect(btnResetColors, &QPushButton::clicked, this, &TfmEditorOptionsDialog::btnResetColorsClick);
    return page;
}

// Copies the given highlighter into the dialog's own copy, then reloads the sample text and
// recolours it. The caller's highlighter is not touched.
void TfmEditorOptionsDialog::SetHighlighter(const TPhpHighlighter &highlighter)
{
    SynPHPSyn->Assign(highlighter);
    SynMemo->setText(QString::fromLatin1(PhpSample));
    RefreshSample();
}

// Pushes the highlighter copy's attributes into the sample's lexer and recolours. It does nothing
// when the sample has no lexer.
void TfmEditorOptionsDialog::RefreshSample()
{
    if (QsciLexer *lexer = SynMemo->lexer()) {
        SynPHPSyn->ApplyTo(lexer);
        SynMemo->recolor();
    }
}

// Keeps the raw TColor in the "tcolor" property so ColorPanelClick can read it back, and paints
// the swatch with a style sheet. Mid grey is passed as the fallback for the conversion.
void TfmEditorOptionsDialog::ShowPanelColor(QPushButton *panel, TColor color)
{
    const QColor c = ColorFromTColor(color, QColor(0x80, 0x80, 0x80));
    panel->setProperty("tcolor", color);
    panel->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(c.name()));
}

// Loads the selected class's colours and styles into the swatches and boxes. With no valid row it
// returns and leaves them as they were.
void TfmEditorOptionsDialog::ColorTypeListClick()
{
    const TPhpTokenClass c = ClassOfRow(ColorTypeList->currentRow());
    if (c == PhpTokenClassCount)
        return;
    const THighlightAttribute a = SynPHPSyn->Attribute(c);
    ShowPanelColor(SynFGColorShow, a.foreground);
    ShowPanelColor(SynBGColorShow, a.background);
    cbBold->setChecked(a.Has(fsBold));
    cbItalic->setChecked(a.Has(fsItalic));
}

// The foreground and background swatches need a selected token class. The gutter and edge swatches
// do not. The current colour is read from the swatch's "tcolor" property, edited in place by the
// colour dialog, and on cancel nothing changes.
void TfmEditorOptionsDialog::ColorPanelClick(QPushButton *panel)
{
    const bool token = panel == SynFGColorShow || panel == SynBGColorShow;
    const TPhpTokenClass c = ClassOfRow(ColorTypeList->currentRow());
    if (token && c == PhpTokenClassCount)
        return;
    quint32 color = quint32(panel->property("tcolor").toInt());
    if (!UserDialogs().SelectColor(color))
        return;
    ShowPanelColor(panel, TColor(color));
    // The gutter and edge colours wait in members until PutData copies them into the container on
    // OK.
    if (panel == pGutterColor)
        m_gutterColor = TColor(color);
    else if (panel == pRightEdgeColor)
        m_edgeColor = TColor(color);
    if (!token)
        return;
    // Only the foreground or background of the selected class is replaced. SetAttribute then
    // stores the whole attribute back.
    THighlightAttribute a = SynPHPSyn->Attribute(c);
    (panel == SynFGColorShow ? a.foreground : a.background) = TColor(color);
    SynPHPSyn->SetAttribute(c, a);
}

// Rewrites both bold and italic from the boxes for the selected class. With no selection the boxes
// change but nothing is stored.
void TfmEditorOptionsDialog::cbStyleClick()
{
    const TPhpTokenClass c = ClassOfRow(ColorTypeList->currentRow());
    if (c == PhpTokenClassCount)
        return;
    THighlightAttribute a = SynPHPSyn->Attribute(c);
    a.Set(fsBold, cbBold->isChecked());
    a.Set(fsItalic, cbItalic->isChecked());
    SynPHPSyn->SetAttribute(c, a);
}

// Asks first, with No as the default. It restores the reference highlighter when one was given,
// otherwise the initial attributes, then greys the swatches and clears the style boxes. The list
// selection is kept.
void TfmEditorOptionsDialog::btnResetColorsClick()
{
    if (UserDialogs().MessageBox(TMsgKind::Information, QString(),
                                 QStringLiteral("Are you sure you want to reset all colors to their "
                                                "default values?"),
                                 mbYesNo, mrNo)
        != mrYes)
        return;
    if (m_reference)
        SynPHPSyn->Assign(*m_reference);
    else
        SynPHPSyn->SetAttributes(TPhpHighlighter::InitialAttributes());
    ShowPanelColor(SynFGColorShow, clGray);
    ShowPanelColor(SynBGColorShow, clGray);
    cbBold->setChecked(false);
    cbItalic->setChecked(false);
}

// The label picks the font member, the editor font or the gutter font. Working on a copy means a
// cancelled chooser leaves both the member and the label unchanged. Only the editor font also
// changes the sample.
void TfmEditorOptionsDialog::PickFont(QLabel *label)
{
    QFont &font = label == labFont ? m_font : m_gutterFont;
    QFont chosen = font;
    if (!FontChooser()(chosen))
        return;
    font = chosen;
    label->setFont(font);
    label->setText(FontText(font));
    if (label == labFont)
        SetSampleFont(font);
}

// Takes the font by value because it adds a fixed-pitch style hint. For every style 0 to 127 it
// replaces only family and size, so bold and italic set by the highlighter remain.
void TfmEditorOptionsDialog::SetSampleFont(QFont font)
{
    font.setStyleHint(QFont::TypeWriter);
    QsciLexer *lexer = SynMemo->lexer();
    lexer->setDefaultFont(font);
    for (int style = 0; style < 128; ++style) {
        QFont f = lexer->font(style); // bold and italic stay
        f.setFamily(font.family());
        f.setPointSize(font.pointSize());
        f.setStyleHint(QFont::TypeWriter);
        lexer->setFont(f, style);
    }
}

// Fills every control from the container and the auto-indent flag. It needs m_options and
// m_autoIndent, which only Execute sets. The flags table pairs each box with its option bit and
// must match the one in PutData.
void TfmEditorOptionsDialog::GetData()
{
    const TEditorOptions &o = *m_options;
    ckGutterVisible->setChecked(o.Gutter.Visible);
    ckGutterAutosize->setChecked(o.Gutter.AutoSize);
    ckGutterShowLineNumbers->setChecked(o.Gutter.ShowLineNumbers);
    ckGutterStartAtZero->setChecked(o.Gutter.ZeroStart);
    ckGutterShowLeaderZeros->setChecked(o.Gutter.LeadingZeros);
    cbGutterFont->setChecked(o.Gutter.UseFontStyle);
    lblGutterFont->setEnabled(o.Gutter.UseFontStyle);
    btnGutterFont->setEnabled(o.Gutter.UseFontStyle);
    m_gutterColor = o.Gutter.Color;
    m_edgeColor = o.RightEdgeColor;
    ShowPanelColor(pGutterColor, m_gutterColor);
    ShowPanelColor(pRightEdgeColor, m_edgeColor);
    eRightEdge->setText(QString::number(o.RightEdge));
    eLineSpacing->setText(QString::number(o.ExtraLineSpacing));
    eCompletionDelay->setText(QString::number(o.CompletionDelay));
    eLiveCheckDelay->setText(QString::number(o.LiveCheckDelay));
    eTabWidth->setText(QString::number(o.TabWidth));
    ckBookmarkKeys->setChecked(o.Bookmarks.EnableKeys);
    ckBookmarkVisible->setChecked(o.Bookmarks.GlyphsVisible);
    // Builds the fonts from face and size. FontText then shows the resulting point size.
    m_font = QFont(o.FontFace, o.FontSize);
    m_gutterFont = QFont(o.GutterFontFace, o.GutterFontSize);
    labFont->setFont(m_font);
    labFont->setText(FontText(m_font));
    lblGutterFont->setFont(m_gutterFont);
    lblGutterFont->setText(FontText(m_gutterFont));

    ckAutoIndent->setChecked(*m_autoIndent);
    const QList<QPair<QCheckBox *, TEditorOption>> flags = {
        {ckDragAndDropEditing, eoDragDropEditing}, {ckDropFiles, eoDropFiles},
        {ckAltSetsColumnMode, eoAltSetsColumnMode}, {ckKeepCaretX, eoKeepCaretX},
        {ckTabIndent, eoTabIndent}, {ckShowSpecialChars, eoShowSpecialChars},
        {ckRightMouseMovesCursor, eoRightMouseMovesCursor}, {ckEnhanceHomeKey, eoEnhanceHomeKey},
        {ckHalfPageScroll, eoHalfPageScroll}, {ckScrollPastEOF, eoScrollPastEof},
        {ckScrollPastEOL, eoScrollPastEol}, {ckShowScrollHint, eoShowScrollHint},
        {ckTabsToSpaces, eoTabsToSpaces}, {ckTrimTrailingSpaces, eoTrimTrailingSpaces},
        {ckGroupUndo, eoGroupUndo}, {ckDisableScrollArrows, eoDisableScrollArrows},
        {ckNoSelection, eoNoSelection}, {ckNoCaret, eoNoCaret},
        {ckScrollByOneLess, eoScrollByOneLess}, {ckHideShowScrollbars, eoHideShowScrollbars}};
    for (const auto &f : flags)
        f.first->setChecked(o.HasOption(f.second));
    ckWantTabs->setChecked(o.WantTabs);
    // Clamps stored caret values into the four combo entries, so 7 selects index 3 and -1 selects
    // index 0.
    cInsertCaret->setCurrentIndex(qBound(0, o.InsertCaret, 3));
    cOverwriteCaret->setCurrentIndex(qBound(0, o.OverwriteCaret, 3));
    // Applies the editor font to the sample here, so the sample matches the stored options each
    // time the dialog opens.
    SetSampleFont(m_font);
    FillKeyList();
}

// Writes every control back into the container and the auto-indent flag. Bad numeric text falls
// back to a default rather than failing.
void TfmEditorOptionsDialog::PutData()
{
    TEditorOptions &o = *m_options;
    o.Gutter.Visible = ckGutterVisible->isChecked();
    o.Gutter.AutoSize = ckGutterAutosize->isChecked();
    o.Gutter.ShowLineNumbers = ckGutterShowLineNumbers->isChecked();
    o.Gutter.ZeroStart = ckGutterStartAtZero->isChecked();
    o.Gutter.LeadingZeros = ckGutterShowLeaderZeros->isChecked();
    o.Gutter.UseFontStyle = cbGutterFont->isChecked();
    o.Gutter.Color = m_gutterColor;
    o.RightEdgeColor = m_edgeColor;
    o.FontFace = m_font.family();
    // A font without a point size keeps the stored size, since QFont reports -1 for fonts sized in
    // pixels.
    o.FontSize = m_font.pointSize() > 0 ? m_font.pointSize() : o.FontSize;
    o.GutterFontFace = m_gutterFont.family();
    o.GutterFontSize = m_gutterFont.pointSize() > 0 ? m_gutterFont.pointSize() : o.GutterFontSize;
    // Empty or non-numeric edge text gives 80, and line spacing falls back to 0.
    o.RightEdge = NumberOr(eRightEdge, 80);
    o.ExtraLineSpacing = NumberOr(eLineSpacing, 0);
    o.CompletionDelay = NumberOr(eCompletionDelay, TEditorOptions::DefaultCompletionDelay);
    // "-5" parses as -5 and is replaced by the default, while 0 is kept, which the tooltip
    // describes as showing the list at once.
    if (o.CompletionDelay < 0)
        o.CompletionDelay = TEditorOptions::DefaultCompletionDelay;
    o.LiveCheckDelay = NumberOr(eLiveCheckDelay, TEditorOptions::DefaultLiveCheckDelay);
    // As above: a negative delay becomes the default, and 0 is kept, which the tooltip says turns
    // the live check off.
    if (o.LiveCheckDelay < 0)
        o.LiveCheckDelay = TEditorOptions::DefaultLiveCheckDelay;
    // Non-numeric tab width falls back to 8. A typed 0 or a negative value is stored as given.
    o.TabWidth = NumberOr(eTabWidth, 8);
    o.Bookmarks.EnableKeys = ckBookmarkKeys->isChecked();
    o.Bookmarks.GlyphsVisible = ckBookmarkVisible->isChecked();
    *m_autoIndent = ckAutoIndent->isChecked();
    const QList<QPair<QCheckBox *, TEditorOption>> flags = {
        {ckDragAndDropEditing, eoDragDropEditing}, {ckDropFiles, eoDropFiles},
        {ckAltSetsColumnMode, eoAltSetsColumnMode}, {ckKeepCaretX, eoKeepCaretX},
        {ckTabIndent, eoTabIndent}, {ckShowSpecialChars, eoShowSpecialChars},
        {ckRightMouseMovesCursor, eoRightMouseMovesCursor}, {ckEnhanceHomeKey, eoEnhanceHomeKey},
        {ckHalfPageScroll, eoHalfPageScroll}, {ckScrollPastEOF, eoScrollPastEof},
        {ckScrollPastEOL, eoScrollPastEol}, {ckShowScrollHint, eoShowScrollHint},
        {ckTabsToSpaces, eoTabsToSpaces}, {ckTrimTrailingSpaces, eoTrimTrailingSpaces},
        {ckGroupUndo, eoGroupUndo}, {ckDisableScrollArrows, eoDisableScrollArrows},
        {ckNoSelection, eoNoSelection}, {ckNoCaret, eoNoCaret},
        {ckScrollByOneLess, eoScrollByOneLess}, {ckHideShowScrollbars, eoHideShowScrollbars}};
    o.Options = 0; // the greyed smart-tab boxes count as unchecked
    // Only bits in the table are set again, so any other bit that was in Options is dropped.
    for (const auto &f : flags)
        o.SetOption(f.second, f.first->isChecked());
    o.WantTabs = ckWantTabs->isChecked();
    o.InsertCaret = cInsertCaret->currentIndex();
    o.OverwriteCaret = cOverwriteCaret->currentIndex();
}

// Points the dialog at the caller's container and flag for the duration of the run. It clears the
// colour list selection and greys the swatches so no stale class shows, fills the form, and runs
// it modally. The container is written only when the result is Accepted, and the pointers are
// cleared again before returning.
bool TfmEditorOptionsDialog::Execute(TEditorOptions &options, bool &autoIndent)
{
    m_options = &options;
    m_autoIndent = &autoIndent;
    ColorTypeList->setCurrentRow(-1);
    ColorTypeList->clearSelection();
    ShowPanelColor(SynFGColorShow, clGray);
    ShowPanelColor(SynBGColorShow, clGray);
    GetData();
    const bool ok = Runner()(this) == QDialog::Accepted;
    if (ok)
        PutData();
    m_options = nullptr;
    m_autoIndent = nullptr;
    return ok;
}

// Replaceable runner for modal execution. The default calls exec and returns its result code.
std::function<int(QDialog *)> &TfmEditorOptionsDialog::Runner()
{
    static std::function<int(QDialog *)> runner = [](QDialog *d) { return d->exec(); };
    return runner;
}

// Reached from the button box's accepted signal through the virtual accept. It runs the keystroke
// page's update handler before closing, as the update button would.
void TfmEditorOptionsDialog::accept()
{
    btnUpdateKeyClick();
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

TSynEditOptionsDialog::TSynEditOptionsDialog(QObject *owner)
    : QObject(owner), m_highlighter(QString(), 1, this)
{
}

// Copies the highlighter to edit. The reference is kept only as a pointer and is used by Reset
// All, so it must still exist when Execute runs.
void TSynEditOptionsDialog::SetHighlighter(const TPhpHighlighter &highlighter,
                                           const TPhpHighlighter *reference)
{
    m_highlighter.Assign(highlighter);
    m_reference = reference;
}

// A fresh dialog is made on the stack for each run and given a copy of the highlighter and the
// reference. The options and auto-indent flag are written by the dialog itself on OK. The edited
// highlighter is copied back only on OK, so a cancel leaves m_highlighter unchanged.
bool TSynEditOptionsDialog::Execute(TEditorOptions &options, bool &autoIndent, QWidget *parent)
{
    TfmEditorOptionsDialog form(parent);
    form.SetHighlighter(m_highlighter);
    form.SetDefaultHighlighter(m_reference);
    if (!form.Execute(options, autoIndent))
        return false;
    m_highlighter.Assign(form.Highlighter());
    return true;
}
