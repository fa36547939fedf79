// The editor command table and the default key bindings.
#include "editorcommands.h"

#include <QRegularExpression>

namespace {

// Builds the table in ascending number order, which the header promises. The marker entries are
// generated between ecMatchBracket (250) and ecDeleteLastChar (501) because their numbers,
// 301..310 and 351..360, fall in that gap. The name lookups below scan linearly and stop at the
// first match, so a number or name listed twice would hide its later entry.
QList<TEditorCommandInfo> BuildCommands()
{
    QList<TEditorCommandInfo> t = {
        {ecNone, "ecNone"},
        {ecLeft, "ecLeft"},
        {ecRight, "ecRight"},
        {ecUp, "ecUp"},
        {ecDown, "ecDown"},
        {ecWordLeft, "ecWordLeft"},
        {ecWordRight, "ecWordRight"},
        {ecLineStart, "ecLineStart"},
        {ecLineEnd, "ecLineEnd"},
        {ecPageUp, "ecPageUp"},
        {ecPageDown, "ecPageDown"},
        {ecPageLeft, "ecPageLeft"},
        {ecPageRight, "ecPageRight"},
        {ecPageTop, "ecPageTop"},
        {ecPageBottom, "ecPageBottom"},
        {ecEditorTop, "ecEditorTop"},
        {ecEditorBottom, "ecEditorBottom"},
        {ecGotoXY, "ecGotoXY"},
        {ecSelLeft, "ecSelLeft"},
        {ecSelRight, "ecSelRight"},
        {ecSelUp, "ecSelUp"},
        {ecSelDown, "ecSelDown"},
        {ecSelWordLeft, "ecSelWordLeft"},
        {ecSelWordRight, "ecSelWordRight"},
        {ecSelLineStart, "ecSelLineStart"},
        {ecSelLineEnd, "ecSelLineEnd"},
        {ecSelPageUp, "ecSelPageUp"},
        {ecSelPageDown, "ecSelPageDown"},
        {ecSelPageLeft, "ecSelPageLeft"},
        {ecSelPageRight, "ecSelPageRight"},
        {ecSelPageTop, "ecSelPageTop"},
        {ecSelPageBottom, "ecSelPageBottom"},
        {ecSelEditorTop, "ecSelEditorTop"},
        {ecSelEditorBottom, "ecSelEditorBottom"},
        {ecSelGotoXY, "ecSelGotoXY"},
        {ecSelectAll, "ecSelectAll"},
        {ecScrollUp, "ecScrollUp"},
        {ecScrollDown, "ecScrollDown"},
        {ecScrollLeft, "ecScrollLeft"},
        {ecScrollRight, "ecScrollRight"},
        {ecInsertMode, "ecInsertMode"},
        {ecOverwriteMode, "ecOverwriteMode"},
        {ecToggleMode, "ecToggleMode"},
        {ecNormalSelect, "ecNormalSelect"},
        {ecColumnSelect, "ecColumnSelect"},
        {ecLineSelect, "ecLineSelect"},
        {ecMatchBracket, "ecMatchBracket"},
    };
    // Entry n of each array is the name of command ecGotoMarker0 + n or ecSetMarker0 + n. For
    // example, n = 3 pairs 304 with "ecGotoMarker3".
    static const char *const gotoNames[] = {
        "ecGotoMarker0", "ecGotoMarker1", "ecGotoMarker2", "ecGotoMarker3", "ecGotoMarker4",
        "ecGotoMarker5", "ecGotoMarker6", "ecGotoMarker7", "ecGotoMarker8", "ecGotoMarker9"};
    static const char *const setNames[] = {
        "ecSetMarker0", "ecSetMarker1", "ecSetMarker2", "ecSetMarker3", "ecSetMarker4",
        "ecSetMarker5", "ecSetMarker6", "ecSetMarker7", "ecSetMarker8", "ecSetMarker9"};
    // The bound 10 matches the length of both name arrays and the ranges
    // ecGotoMarker0..ecGotoMarker9 (301..310) and ecSetMarker0..ecSetMarker9 (351..360).
    for (int n = 0; n < 10; ++n)
        t.append({TEditorCommand(ecGotoMarker0 + n), gotoNames[n]});
    for (int n = 0; n < 10; ++n)
        t.append({TEditorCommand(ecSetMarker0 + n), setNames[n]});
    // The remaining commands, 501 up to 650, come after the markers so that the whole table stays
    // in ascending order.
    t.append({
        {ecDeleteLastChar, "ecDeleteLastChar"},
        {ecDeleteChar, "ecDeleteChar"},
        {ecDeleteWord, "ecDeleteWord"},
        {ecDeleteLastWord, "ecDeleteLastWord"},
        {ecDeleteBOL, "ecDeleteBOL"},
        {ecDeleteEOL, "ecDeleteEOL"},
        {ecDeleteLine, "ecDeleteLine"},
        {ecClearAll, "ecClearAll"},
        {ecLineBreak, "ecLineBreak"},
        {ecInsertLine, "ecInsertLine"},
        {ecChar, "ecChar"},
        {ecUndo, "ecUndo"},
        {ecRedo, "ecRedo"},
        {ecCut, "ecCut"},
        {ecCopy, "ecCopy"},
        {ecPaste, "ecPaste"},
        {ecBlockIndent, "ecBlockIndent"},
        {ecBlockUnindent, "ecBlockUnindent"},
        {ecTab, "ecTab"},
        {ecShiftTab, "ecShiftTab"},
        {ecUpperCase, "ecUpperCase"},
        {ecLowerCase, "ecLowerCase"},
        {ecToggleCase, "ecToggleCase"},
        {ecTitleCase, "ecTitleCase"},
        {ecAutoCompletion, "ecAutoCompletion"},
    });
    return t;
}

// Every default is a single keystroke. One key can carry several bindings as long as the shift
// states differ, for example Ctrl+C copies while Ctrl+Shift+C selects columns.
TKeyBindings BuildDefaults()
{
    TKeyBindings b;
    // Only key1, shift1 and command are filled in. key2 and shift2 stay 0, which makes each
    // binding a single key rather than a two-key sequence.
    const auto add = [&b](quint16 key, quint8 shift, TEditorCommand command) {
        b.append({key, shift, 0, 0, command});
    };
    // Passes the ASCII code through unchanged, so 'A' gives 0x41. Letters must therefore be given
    // in upper case to match the key codes.
    const auto letter = [](char c) { return quint16(c); };

    // Each movement key moves, selects with Shift, and has a Ctrl meaning of its own.
    struct Move {
        quint16 key;
        TEditorCommand plain;
        TEditorCommand ctrl;
    };
    const Move moves[] = {
        {VK::Up, ecUp, ecScrollUp},          {VK::Down, ecDown, ecScrollDown},
        {VK::Left, ecLeft, ecWordLeft},      {VK::Right, ecRight, ecWordRight},
        {VK::Prior, ecPageUp, ecPageTop},    {VK::Next, ecPageDown, ecPageBottom},
        {VK::Home, ecLineStart, ecEditorTop}, {VK::End, ecLineEnd, ecEditorBottom},
    };
    // The Shift variants rely on the ecSelection offset. ecSelection + ecScrollUp would be 311,
    // which is no command in the table, and that is why the scrolling keys get no Shift+Ctrl
    // entry.
    for (const Move &m : moves) {
        add(m.key, 0, m.plain);
        // For example, Shift+Left gives ecSelection + ecLeft = 101 = ecSelLeft.
        add(m.key, ssShift, TEditorCommand(ecSelection + m.plain));
        // With Shift added as well, Ctrl+Left becomes ecSelection + ecWordLeft = 105 =
        // ecSelWordLeft, and Ctrl+Home becomes 115 = ecSelEditorTop.
        add(m.key, ssCtrl, m.ctrl);
        // Scrolling has no selection variant.
        if (m.ctrl != ecScrollUp && m.ctrl != ecScrollDown)
            add(m.key, ssShift | ssCtrl, TEditorCommand(ecSelection + m.ctrl));
    }

    add(VK::Insert, 0, ecToggleMode);
    add(VK::Insert, ssCtrl, ecCopy);
    add(VK::Insert, ssShift, ecPaste);
    add(VK::Delete, 0, ecDeleteChar);
    add(VK::Delete, ssShift, ecCut);
    add(VK::Back, 0, ecDeleteLastChar);
    // Shift does not change what Backspace does; Return behaves the same way below.
    add(VK::Back, ssShift, ecDeleteLastChar);
    add(VK::Back, ssCtrl, ecDeleteLastWord);
    // Alt+Backspace undoes and Alt+Shift+Backspace redoes, alongside Ctrl+Z and Ctrl+Shift+Z
    // further down.
    add(VK::Back, ssAlt, ecUndo);
    add(VK::Back, ssAlt | ssShift, ecRedo);
    add(VK::Return, 0, ecLineBreak);
    add(VK::Return, ssShift, ecLineBreak);
    add(VK::Tab, 0, ecTab);
    add(VK::Tab, ssShift, ecShiftTab);

    add(letter('A'), ssCtrl, ecSelectAll);
    add(letter('C'), ssCtrl, ecCopy);
    add(letter('V'), ssCtrl, ecPaste);
    add(letter('X'), ssCtrl, ecCut);
    add(letter('Z'), ssCtrl, ecUndo);
    add(letter('Z'), ssCtrl | ssShift, ecRedo);
    add(letter('T'), ssCtrl, ecDeleteWord);
    add(letter('Y'), ssCtrl, ecDeleteLine);
    add(letter('Y'), ssCtrl | ssShift, ecDeleteEOL);
    add(letter('N'), ssCtrl, ecInsertLine);
    add(letter('I'), ssCtrl | ssShift, ecBlockIndent);
    add(letter('U'), ssCtrl | ssShift, ecBlockUnindent);
    add(letter('N'), ssCtrl | ssShift, ecNormalSelect);
    add(letter('C'), ssCtrl | ssShift, ecColumnSelect);
    add(letter('L'), ssCtrl | ssShift, ecLineSelect);
    add(letter('B'), ssCtrl | ssShift, ecMatchBracket);

    // Digit keys use their ASCII codes 0x30..0x39. For n = 5, Ctrl+5 (0x35) goes to marker 306 and
    // Ctrl+Shift+5 sets marker 356.
    for (int n = 0; n < 10; ++n) {
        add(quint16('0' + n), ssCtrl, TEditorCommand(ecGotoMarker0 + n));
        add(quint16('0' + n), ssCtrl | ssShift, TEditorCommand(ecSetMarker0 + n));
    }
    return b;
}

} // namespace

const QList<TEditorCommandInfo> &EditorCommands()
{
    // The function-local static is built once, on the first call, and every caller receives a
    // reference to that same list.
    static const QList<TEditorCommandInfo> table = BuildCommands();
    return table;
}

// Scans the table for the first entry with this number. An unknown number returns a null QString,
// which callers test with isEmpty.
QString EditorCommandName(int command)
{
    for (const TEditorCommandInfo &c : EditorCommands()) {
        if (c.number == command)
            return QString::fromLatin1(c.name);
    }
    return QString();
}

// The comparison is exact and case sensitive. -1 is the "not found" value because 0 is the valid
// command ecNone.
int EditorCommandNumber(const QString &name)
{
    for (const TEditorCommandInfo &c : EditorCommands()) {
        if (name == QLatin1String(c.name))
            return c.number;
    }
    return -1;
}

QString EditorCommandDisplayName(int command)
{
    // Numbers from ecUserFirst up return this fixed text without a table lookup, so they never
    // come back empty.
    if (command >= ecUserFirst)
        return QStringLiteral("User Command");
    QString name = EditorCommandName(command);
    if (name.isEmpty())
        return name;
    // Compiled once and reused. It matches a lowercase letter followed by an uppercase letter or a
    // digit.
    static const QRegularExpression wordStart(QStringLiteral("([a-z])([A-Z0-9])"));
    // Drops the "ec" prefix and puts a space at each match. For example, "ecGotoMarker3" becomes
    // "GotoMarker3" and then "Goto Marker 3", and "ecDeleteBOL" becomes "Delete BOL".
    return name.mid(2).replace(wordStart, QStringLiteral("\\1 \\2"));
}

TKeyBindings DefaultKeyBindings()
{
    static const TKeyBindings defaults = BuildDefaults();
    // Returns a copy of the cached list, so a caller that edits its copy leaves the defaults
    // unchanged.
    return defaults;
}
