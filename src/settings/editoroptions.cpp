// Editor option defaults, the flag names and the PHP token-class keys.
#include "editoroptions.h"

const QList<TEditorOptionInfo> &EditorOptionFlags()
{
    // Listed in ascending bit order. Bits such as 0x2 and 0x10000 have no flag and no key here.
    static const QList<TEditorOptionInfo> table = {
        {eoAltSetsColumnMode, "eoAltSetsColumnMode"},
        {eoDisableScrollArrows, "eoDisableScrollArrows"},
        {eoDragDropEditing, "eoDragDropEditing"},
        {eoDropFiles, "eoDropFiles"},
        {eoEnhanceHomeKey, "eoEnhanceHomeKey"},
        {eoGroupUndo, "eoGroupUndo"},
        {eoHalfPageScroll, "eoHalfPageScroll"},
        {eoHideShowScrollbars, "eoHideShowScrollbars"},
        {eoKeepCaretX, "eoKeepCaretX"},
        {eoNoCaret, "eoNoCaret"},
        {eoNoSelection, "eoNoSelection"},
        {eoRightMouseMovesCursor, "eoRightMouseMovesCursor"},
        {eoScrollByOneLess, "eoScrollByOneLess"},
        {eoScrollPastEof, "eoScrollPastEof"},
        {eoScrollPastEol, "eoScrollPastEol"},
        {eoShowScrollHint, "eoShowScrollHint"},
        {eoShowSpecialChars, "eoShowSpecialChars"},
        {eoSmartTabDelete, "eoSmartTabDelete"},
        {eoSmartTabs, "eoSmartTabs"},
        {eoTabIndent, "eoTabIndent"},
        {eoTabsToSpaces, "eoTabsToSpaces"},
        {eoTrimTrailingSpaces, "eoTrimTrailingSpaces"},
    };
    return table;
}

TEditorOptionSet EditorOptionByName(const QString &name)
{
    for (const TEditorOptionInfo &f : EditorOptionFlags()) {
        // The comparison is exact and case sensitive.
        if (name == QLatin1String(f.name))
            return f.flag;
    }
    // 0 sets no bit, so OR-ing the result for an unknown key into an option set leaves the set
    // unchanged.
    return 0;
}

QString PhpTokenClassKey(TPhpTokenClass c)
{
    // The array index follows the enum order, so tcComment (0) maps to "Comment" and tcVariable
    // (7) maps to "Variable".
    static const char *const keys[PhpTokenClassCount] = {
        "Comment", "Ident", "Keyword", "Number", "Space", "String", "Symbol", "Variable"};
    // Any value outside 0..7, including PhpTokenClassCount (8) itself, yields an empty string
    // instead of indexing past the array.
    return c >= 0 && c < PhpTokenClassCount ? QString::fromLatin1(keys[c]) : QString();
}

TEditorOptions::TEditorOptions()
{
    // The flags a settings file without option keys gives, so a fresh editor and a first
    // start agree.
    Options = eoDragDropEditing | eoShowScrollHint | eoTabsToSpaces | eoTrimTrailingSpaces
              | eoSmartTabDelete | eoEnhanceHomeKey | eoGroupUndo | eoTabIndent;
    // Starts from the default key bindings, which reading qmtKS.ini may later replace.
    Keystrokes = DefaultKeyBindings();
}
