// The options every editor window receives: fonts, colours, behaviour flags, gutter and
// bookmark settings, key bindings and the colours of the PHP token classes. A plain container:
// the settings store fills it from qmtFE.ini and qmtKS.ini, the editor copies it onto its
// editing control. Colours stay in the stored encoding here (see TColor).
#pragma once

#include "editorcommands.h"

#include <QList>
#include <QString>
#include <array>

// A colour as the settings files store it: 0x00BBGGRR for an RGB colour; a value whose top
// byte is 0xFF names a system colour whose index is the low byte; clNone means "no colour of
// its own" (the editor's colour shows through).
using TColor = qint32;

constexpr TColor SystemColor(int index) { return TColor(0xFF000000u | quint32(index & 0xFF)); }
constexpr bool IsSystemColor(TColor c) { return (quint32(c) >> 24) == 0xFF; }
constexpr TColor RgbColor(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clSilver = RgbColor(0xC0, 0xC0, 0xC0);
constexpr TColor clGray = RgbColor(0x80, 0x80, 0x80);
constexpr TColor clNone = 0x1FFFFFFF;

// The editor's behaviour flags, with the bit values the option set has always used.
enum TEditorOption : quint32 {
    eoAltSetsColumnMode = 0x1,
    eoDisableScrollArrows = 0x8,
    eoDragDropEditing = 0x10,
    eoDropFiles = 0x20,
    eoEnhanceHomeKey = 0x40,
    eoGroupUndo = 0x100,
    eoHalfPageScroll = 0x200,
    eoHideShowScrollbars = 0x400,
    eoKeepCaretX = 0x800,
    eoNoCaret = 0x1000,
    eoNoSelection = 0x2000,
    eoRightMouseMovesCursor = 0x4000,
    eoScrollByOneLess = 0x8000,
    eoScrollPastEof = 0x20000,
    eoScrollPastEol = 0x40000,
    eoShowScrollHint = 0x80000,
    eoShowSpecialChars = 0x100000,
    eoSmartTabDelete = 0x200000,
    eoSmartTabs = 0x400000,
    eoTabIndent = 0x1000000,
    eoTabsToSpaces = 0x2000000,
    eoTrimTrailingSpaces = 0x4000000,
};
using TEditorOptionSet = quint32;

struct TEditorOptionInfo {
    TEditorOption flag;
    const char *name; // the settings key, "eoTabsToSpaces"
};
// Every flag with its settings key, in bit order.
const QList<TEditorOptionInfo> &EditorOptionFlags();
// The flag named by a settings key (exact spelling), or 0.
TEditorOptionSet EditorOptionByName(const QString &name);

// Style bits of a highlighter attribute.
constexpr quint8 fsBold = 1;
constexpr quint8 fsItalic = 2;
constexpr quint8 fsUnderline = 4;
constexpr quint8 fsStrikeOut = 8;

struct THighlightAttribute {
    TColor foreground = clNone;
    TColor background = clNone;
    quint8 style = 0;

    bool Has(quint8 bit) const { return style & bit; }
    void Set(quint8 bit, bool on) { style = on ? quint8(style | bit) : quint8(style & ~bit); }
    friend bool operator==(const THighlightAttribute &, const THighlightAttribute &) = default;
};

// The PHP token classes whose colours the settings keep, in their stored order.
enum TPhpTokenClass {
    tcComment, tcIdent, tcKeyword, tcNumber, tcSpace, tcString, tcSymbol, tcVariable,
    PhpTokenClassCount
};
// "Comment", "Ident", ...: the key prefix in the SynHighlight section.
QString PhpTokenClassKey(TPhpTokenClass c);
using TPhpAttributes = std::array<THighlightAttribute, PhpTokenClassCount>;

struct TGutterOptions {
    bool AutoSize = true;
    bool Visible = true;
    bool ShowLineNumbers = false;
    bool ZeroStart = false;
    bool LeadingZeros = false;
    TColor Color = clBtnFace;
    bool UseFontStyle = false;
    friend bool operator==(const TGutterOptions &, const TGutterOptions &) = default;
};

struct TBookmarkOptions {
    bool EnableKeys = true;
    bool GlyphsVisible = true;
    friend bool operator==(const TBookmarkOptions &, const TBookmarkOptions &) = default;
};

// Defaults are those of a fresh editor; docs/settings.md lists them.
class TEditorOptions {
public:
    TEditorOptions();

    bool HasOption(TEditorOption flag) const { return Options & flag; }
    void SetOption(TEditorOption flag, bool on)
    {
        Options = on ? (Options | flag) : (Options & ~quint32(flag));
    }

    QString FontFace = QStringLiteral("Courier New");
    int FontSize = 9;
    QString GutterFontFace = QStringLiteral("Courier New");
    int GutterFontSize = 9;
    TColor SelectedColorFG = clHighlightText;
    TColor SelectedColorBG = clHighlight;
    TColor Color = clWindow;
    TEditorOptionSet Options = 0;
    int ExtraLineSpacing = 0;
    bool HideSelection = false;
    int InsertCaret = 0;    // 0 vertical line, 1 horizontal line, 2 half block, 3 block
    int OverwriteCaret = 3;
    int MaxScrollWidth = 1024;
    int MaxUndo = 1024;
    int RightEdge = 80;
    TColor RightEdgeColor = clSilver;
    int TabWidth = 4;
    bool WantTabs = true;
    // How long after a trigger character the completion list or the parameter hint comes up,
    // in milliseconds; 0 brings it up at once.
    static constexpr int DefaultCompletionDelay = 700;
    int CompletionDelay = DefaultCompletionDelay;
    // How long typing must pause before a PHP editor's text is checked, in milliseconds;
    // 0 turns the live check off.
    static constexpr int DefaultLiveCheckDelay = 300;
    int LiveCheckDelay = DefaultLiveCheckDelay;
    TGutterOptions Gutter;
    TBookmarkOptions Bookmarks;
    TKeyBindings Keystrokes;
    // No colours of their own until the PHP highlighter, which owns the initial colours,
    // seeds them (TCommandsDataModule::SeedPhpColours); a key missing from the file keeps them.
    TPhpAttributes Highlight;

    friend bool operator==(const TEditorOptions &, const TEditorOptions &) = default;
};
