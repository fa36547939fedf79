// The editor-options part of qmtFE.ini: sections EditorOptions, GutterOptions,
// BookmarkOptions and SynHighlight, and the key bindings written to qmtKS.ini in between.
#include "feconfig.h"

#include "keybindingsfile.h"

#include <climits>

namespace {

// Both ReadEditorOptions and WriteEditorOptions use these four section names, so renaming one
// changes where both read and write it, and values already stored under the old name stop being
// read.
const QString sEditor = QStringLiteral("EditorOptions");
const QString sGutter = QStringLiteral("GutterOptions");
const QString sBookmark = QStringLiteral("BookmarkOptions");
const QString sHighlight = QStringLiteral("SynHighlight");

// The option flags in the order they are read; eoSmartTabs and eoSmartTabDelete are written
// but never read.
const TEditorOption ReadOrder[] = {
    eoDragDropEditing, eoDropFiles,        eoNoSelection,        eoNoCaret,
    eoAltSetsColumnMode, eoHalfPageScroll, eoScrollByOneLess,    eoScrollPastEof,
    eoScrollPastEol,   eoShowScrollHint,   eoTabsToSpaces,       eoTrimTrailingSpaces,
    eoKeepCaretX,      eoRightMouseMovesCursor, eoEnhanceHomeKey, eoGroupUndo,
    eoDisableScrollArrows, eoHideShowScrollbars, eoShowSpecialChars, eoTabIndent,
};

// The value a flag takes when its key is missing from EditorOptions. Seven flags default to on and
// every other flag to off. eoSmartTabs and eoSmartTabDelete never get here because ReadOrder
// leaves them out.
bool FlagDefault(TEditorOption flag)
{
    switch (flag) {
    case eoDragDropEditing:
    case eoShowScrollHint:
    case eoTabsToSpaces:
    case eoTrimTrailingSpaces:
    case eoEnhanceHomeKey:
    case eoGroupUndo:
    case eoTabIndent:
        return true;
    default:
        return false;
    }
}

// All twenty flags of ReadOrder plus eoSmartTabs and eoSmartTabDelete, so the file holds keys for
// both even though reading ignores them.
const TEditorOption WriteOrder[] = {
    eoDragDropEditing,    eoDropFiles,      eoNoSelection,     eoNoCaret,
    eoSmartTabs,          eoAltSetsColumnMode, eoHalfPageScroll, eoScrollByOneLess,
    eoScrollPastEof,      eoScrollPastEol,  eoShowScrollHint,  eoTabsToSpaces,
    eoTrimTrailingSpaces, eoKeepCaretX,     eoSmartTabDelete,  eoRightMouseMovesCursor,
    eoEnhanceHomeKey,     eoGroupUndo,      eoDisableScrollArrows, eoHideShowScrollbars,
    eoShowSpecialChars,   eoTabIndent,
};

// Searches the EditorOptionFlags table one entry at a time and uses the table's name as the ini
// key. A flag the table lacks yields an empty key, which both read and write would then use.
QString FlagKey(TEditorOption flag)
{
    for (const TEditorOptionInfo &f : EditorOptionFlags()) {
        if (f.flag == flag)
            return QString::fromLatin1(f.name);
    }
    return QString();
}

} // namespace

void TFEConfig::ReadEditorOptions()
{
    TEditorOptions &eo = editorOptions;
    const TIniFile &ini = settingsFile;

    eo.FontFace =
        ini.ReadString(sEditor, QStringLiteral("FontFace"), QStringLiteral("Courier New"));
    eo.FontSize = ini.ReadInteger(sEditor, QStringLiteral("FontSize"), 9);
    eo.GutterFontFace =
        ini.ReadString(sEditor, QStringLiteral("GutterFontFace"), QStringLiteral("Courier New"));
    eo.GutterFontSize = ini.ReadInteger(sEditor, QStringLiteral("GutterFontSize"), 9);
    // A font no editor can draw comes from a damaged file, not from the user.
    if (eo.FontFace.isEmpty())
        eo.FontFace = QStringLiteral("Courier New");
    if (eo.GutterFontFace.isEmpty())
        eo.GutterFontFace = QStringLiteral("Courier New");
    if (eo.FontSize < 1)
        eo.FontSize = 9;
    if (eo.GutterFontSize < 1)
        eo.GutterFontSize = 9;
    ReadColor(sEditor, QStringLiteral("SelectedColorFG"), eo.SelectedColorFG);
    ReadColor(sEditor, QStringLiteral("SelectedColorBG"), eo.SelectedColorBG);
    ReadColor(sEditor, QStringLiteral("Color"), eo.Color);

    // Clearing Options first means no bit set before the read survives. Each flag in ReadOrder is
    // then set from the file or from its FlagDefault, and eoSmartTabs stays off whatever was
    // stored.
    eo.Options = 0;
    // Auto-indent lives in TFEConfig::autoIndent rather than in the Options bits, though its key
    // sits among the flag keys.
    autoIndent = ini.ReadBool(sEditor, QStringLiteral("eoAutoIndent"), true);
    for (TEditorOption flag : ReadOrder) {
        eo.SetOption(flag, ini.ReadBool(sEditor, FlagKey(flag), FlagDefault(flag)));
        // eoSmartTabDelete is switched on once during each pass, whatever the file says. The loop
        // never overwrites it because ReadOrder does not contain it.
        if (flag == eoKeepCaretX)
            eo.SetOption(eoSmartTabDelete, true);
    }

    // Spacing cannot go below zero: a stored -2 is read as 0.
    eo.ExtraLineSpacing = qMax(0, ini.ReadInteger(sEditor, QStringLiteral("ExtraLineSpacing"), 0));
    eo.HideSelection = ini.ReadBool(sEditor, QStringLiteral("HideSelection"), false);
    // v is shared by every readRange call and reset to Unchanged before each ReadInt. Without the
    // reset, a key that ReadInt leaves untouched would inherit the previous key's number.
    int v = Unchanged;
    // Keeps the field's current value when the key is missing, reads as Unchanged, or falls
    // outside [min, max]. For example, InsertCaret=5 or MaxScrollWidth=0 leaves the field as it
    // was, while InsertCaret=2 is taken.
    const auto readRange = [&](const QString &key, int &field, int min, int max) {
        v = Unchanged;
        ReadInt(sEditor, key, v);
        if (v != Unchanged && v >= min && v <= max)
            field = v;
    };
    readRange(QStringLiteral("InsertCaret"), eo.InsertCaret, 0, 3);
    readRange(QStringLiteral("OverwriteCaret"), eo.OverwriteCaret, 0, 3);
    readRange(QStringLiteral("MaxScrollWidth"), eo.MaxScrollWidth, 1, INT_MAX);
    readRange(QStringLiteral("MaxUndo"), eo.MaxUndo, 0, INT_MAX);
    readRange(QStringLiteral("RightEdge"), eo.RightEdge, 0, INT_MAX);
    readRange(QStringLiteral("CompletionDelay"), eo.CompletionDelay, 0, INT_MAX);
    readRange(QStringLiteral("LiveCheckDelay"), eo.LiveCheckDelay, 0, INT_MAX);
    ReadColor(sEditor, QStringLiteral("RightEdgeColor"), eo.RightEdgeColor);
    // A width below one would leave tabs with no width, so 0 or a negative number becomes 4.
    eo.TabWidth = ini.ReadInteger(sEditor, QStringLiteral("TabWidth"), 4);
    if (eo.TabWidth < 1)
        eo.TabWidth = 4;
    // WantTabs is always on after a read. The WantTabs key that WriteEditorOptions stores is never
    // consulted.
    eo.WantTabs = true;

    eo.Gutter.Visible = ini.ReadBool(sGutter, QStringLiteral("Visible"), true);
    eo.Gutter.AutoSize = ini.ReadBool(sGutter, QStringLiteral("AutoSize"), true);
    eo.Gutter.ShowLineNumbers = ini.ReadBool(sGutter, QStringLiteral("ShowLineNumbers"), false);
    eo.Gutter.ZeroStart = ini.ReadBool(sGutter, QStringLiteral("ZeroStart"), false);
    eo.Gutter.LeadingZeros = ini.ReadBool(sGutter, QStringLiteral("LeadingZeros"), false);
    ReadColor(sGutter, QStringLiteral("Color"), eo.Gutter.Color);
    eo.Gutter.UseFontStyle = ini.ReadBool(sGutter, QStringLiteral("UseFontStyle"), false);
    eo.Bookmarks.EnableKeys = ini.ReadBool(sBookmark, QStringLiteral("EnableKeys"), true);
    eo.Bookmarks.GlyphsVisible = ini.ReadBool(sBookmark, QStringLiteral("GlyphsVisible"), true);

    // Each token class reads four keys built from its PhpTokenClassKey prefix plus "FG", "BG", "B"
    // or "I". These are the same names the write loop below produces.
    for (int c = 0; c < PhpTokenClassCount; ++c) {
        const QString x = PhpTokenClassKey(TPhpTokenClass(c));
        THighlightAttribute &a = eo.Highlight[c];
        ReadColor(sHighlight, x + QStringLiteral("FG"), a.foreground);
        ReadColor(sHighlight, x + QStringLiteral("BG"), a.background);
        // A missing style key keeps the highlighter's own bit, like a missing colour.
        a.Set(fsBold, ini.ReadBool(sHighlight, x + QStringLiteral("B"), a.Has(fsBold)));
        a.Set(fsItalic, ini.ReadBool(sHighlight, x + QStringLiteral("I"), a.Has(fsItalic)));
    }
}

// Writes back the keys ReadEditorOptions reads, in the same sections, plus eoSmartTabs,
// eoSmartTabDelete and WantTabs, which reading ignores.
void TFEConfig::WriteEditorOptions()
{
    const TEditorOptions &eo = editorOptions;
    TIniFile &ini = settingsFile;

    ini.WriteString(sEditor, QStringLiteral("FontFace"), eo.FontFace);
    ini.WriteInteger(sEditor, QStringLiteral("FontSize"), eo.FontSize);
    ini.WriteString(sEditor, QStringLiteral("GutterFontFace"), eo.GutterFontFace);
    ini.WriteInteger(sEditor, QStringLiteral("GutterFontSize"), eo.GutterFontSize);

    // The key bindings go to their own file, qmtKS.ini, here between the font keys and the
    // colours. If this call throws, none of the keys after it are set in settingsFile during this
    // call.
    KeyBindingsFile::Write(keysFileName, eo.Keystrokes);

    // Colours are stored as plain integers. These are the same keys that ReadColor reads back.
    ini.WriteInteger(sEditor, QStringLiteral("SelectedColorFG"), eo.SelectedColorFG);
    ini.WriteInteger(sEditor, QStringLiteral("SelectedColorBG"), eo.SelectedColorBG);
    ini.WriteInteger(sEditor, QStringLiteral("Color"), eo.Color);
    ini.WriteBool(sEditor, QStringLiteral("eoAutoIndent"), autoIndent);
    // Writes the current state of all twenty-two flags. After a read, this means eoSmartTabs is
    // stored off and eoSmartTabDelete on.
    for (TEditorOption flag : WriteOrder)
        ini.WriteBool(sEditor, FlagKey(flag), eo.HasOption(flag));
    ini.WriteInteger(sEditor, QStringLiteral("ExtraLineSpacing"), eo.ExtraLineSpacing);
    ini.WriteBool(sEditor, QStringLiteral("HideSelection"), eo.HideSelection);
    ini.WriteInteger(sEditor, QStringLiteral("InsertCaret"), eo.InsertCaret);
    ini.WriteInteger(sEditor, QStringLiteral("OverwriteCaret"), eo.OverwriteCaret);
    ini.WriteInteger(sEditor, QStringLiteral("MaxScrollWidth"), eo.MaxScrollWidth);
    ini.WriteInteger(sEditor, QStringLiteral("MaxUndo"), eo.MaxUndo);
    ini.WriteInteger(sEditor, QStringLiteral("RightEdge"), eo.RightEdge);
    ini.WriteInteger(sEditor, QStringLiteral("CompletionDelay"), eo.CompletionDelay);
    ini.WriteInteger(sEditor, QStringLiteral("LiveCheckDelay"), eo.LiveCheckDelay);
    ini.WriteInteger(sEditor, QStringLiteral("RightEdgeColor"), eo.RightEdgeColor);
    ini.WriteInteger(sEditor, QStringLiteral("TabWidth"), eo.TabWidth);
    ini.WriteBool(sEditor, QStringLiteral("WantTabs"), eo.WantTabs);

    // AutoSize comes before Visible here, the reverse of the read order. This does no harm because
    // every value is looked up by section and key, not by position.
    ini.WriteBool(sGutter, QStringLiteral("AutoSize"), eo.Gutter.AutoSize);
    ini.WriteBool(sGutter, QStringLiteral("Visible"), eo.Gutter.Visible);
    ini.WriteBool(sGutter, QStringLiteral("ShowLineNumbers"), eo.Gutter.ShowLineNumbers);
    ini.WriteBool(sGutter, QStringLiteral("ZeroStart"), eo.Gutter.ZeroStart);
    ini.WriteBool(sGutter, QStringLiteral("LeadingZeros"), eo.Gutter.LeadingZeros);
    ini.WriteInteger(sGutter, QStringLiteral("Color"), eo.Gutter.Color);
    ini.WriteBool(sGutter, QStringLiteral("UseFontStyle"), eo.Gutter.UseFontStyle);
    ini.WriteBool(sBookmark, QStringLiteral("EnableKeys"), eo.Bookmarks.EnableKeys);
    ini.WriteBool(sBookmark, QStringLiteral("GlyphsVisible"), eo.Bookmarks.GlyphsVisible);

    for (int c = 0; c < PhpTokenClassCount; ++c) {
        const QString x = PhpTokenClassKey(TPhpTokenClass(c));
        const THighlightAttribute &a = eo.Highlight[c];
        ini.WriteInteger(sHighlight, x + QStringLiteral("FG"), a.foreground);
        ini.WriteInteger(sHighlight, x + QStringLiteral("BG"), a.background);
        ini.WriteBool(sHighlight, x + QStringLiteral("B"), a.Has(fsBold));
        ini.WriteBool(sHighlight, x + QStringLiteral("I"), a.Has(fsItalic));
    }
}
