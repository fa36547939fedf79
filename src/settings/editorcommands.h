// The editor commands and their fixed numbers, the key bindings that invoke them and the
// default binding set. qmtKS.ini stores these numbers, so they never change: they follow the
// classic numbering so that key-binding files of older installations keep working.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

using TEditorCommand = quint16;

// Movement commands; each selection variant is ecSelection + the movement number.
constexpr TEditorCommand ecNone = 0;
constexpr TEditorCommand ecLeft = 1;
constexpr TEditorCommand ecRight = 2;
constexpr TEditorCommand ecUp = 3;
constexpr TEditorCommand ecDown = 4;
constexpr TEditorCommand ecWordLeft = 5;
constexpr TEditorCommand ecWordRight = 6;
constexpr TEditorCommand ecLineStart = 7;
constexpr TEditorCommand ecLineEnd = 8;
constexpr TEditorCommand ecPageUp = 9;
constexpr TEditorCommand ecPageDown = 10;
constexpr TEditorCommand ecPageLeft = 11;
constexpr TEditorCommand ecPageRight = 12;
constexpr TEditorCommand ecPageTop = 13;
constexpr TEditorCommand ecPageBottom = 14;
constexpr TEditorCommand ecEditorTop = 15;
constexpr TEditorCommand ecEditorBottom = 16;
constexpr TEditorCommand ecGotoXY = 17;

constexpr TEditorCommand ecSelection = 100;
constexpr TEditorCommand ecSelLeft = ecSelection + ecLeft;
constexpr TEditorCommand ecSelRight = ecSelection + ecRight;
constexpr TEditorCommand ecSelUp = ecSelection + ecUp;
constexpr TEditorCommand ecSelDown = ecSelection + ecDown;
constexpr TEditorCommand ecSelWordLeft = ecSelection + ecWordLeft;
constexpr TEditorCommand ecSelWordRight = ecSelection + ecWordRight;
constexpr TEditorCommand ecSelLineStart = ecSelection + ecLineStart;
constexpr TEditorCommand ecSelLineEnd = ecSelection + ecLineEnd;
constexpr TEditorCommand ecSelPageUp = ecSelection + ecPageUp;
constexpr TEditorCommand ecSelPageDown = ecSelection + ecPageDown;
constexpr TEditorCommand ecSelPageLeft = ecSelection + ecPageLeft;
constexpr TEditorCommand ecSelPageRight = ecSelection + ecPageRight;
constexpr TEditorCommand ecSelPageTop = ecSelection + ecPageTop;
constexpr TEditorCommand ecSelPageBottom = ecSelection + ecPageBottom;
constexpr TEditorCommand ecSelEditorTop = ecSelection + ecEditorTop;
constexpr TEditorCommand ecSelEditorBottom = ecSelection + ecEditorBottom;
constexpr TEditorCommand ecSelGotoXY = ecSelection + ecGotoXY;
constexpr TEditorCommand ecSelectAll = 199;

constexpr TEditorCommand ecScrollUp = 211;
constexpr TEditorCommand ecScrollDown = 212;
constexpr TEditorCommand ecScrollLeft = 213;
constexpr TEditorCommand ecScrollRight = 214;
constexpr TEditorCommand ecInsertMode = 221;
constexpr TEditorCommand ecOverwriteMode = 222;
constexpr TEditorCommand ecToggleMode = 223;
constexpr TEditorCommand ecNormalSelect = 231;
constexpr TEditorCommand ecColumnSelect = 232;
constexpr TEditorCommand ecLineSelect = 233;
constexpr TEditorCommand ecMatchBracket = 250;

constexpr TEditorCommand ecGotoMarker0 = 301; // ecGotoMarker0 + n for n = 0 .. 9
constexpr TEditorCommand ecGotoMarker9 = 310;
constexpr TEditorCommand ecSetMarker0 = 351; // ecSetMarker0 + n for n = 0 .. 9
constexpr TEditorCommand ecSetMarker9 = 360;

constexpr TEditorCommand ecDeleteLastChar = 501;
constexpr TEditorCommand ecDeleteChar = 502;
constexpr TEditorCommand ecDeleteWord = 503;
constexpr TEditorCommand ecDeleteLastWord = 504;
constexpr TEditorCommand ecDeleteBOL = 505;
constexpr TEditorCommand ecDeleteEOL = 506;
constexpr TEditorCommand ecDeleteLine = 507;
constexpr TEditorCommand ecClearAll = 508;
constexpr TEditorCommand ecLineBreak = 509;
constexpr TEditorCommand ecInsertLine = 510;
constexpr TEditorCommand ecChar = 511;

constexpr TEditorCommand ecUndo = 601;
constexpr TEditorCommand ecRedo = 602;
constexpr TEditorCommand ecCut = 603;
constexpr TEditorCommand ecCopy = 604;
constexpr TEditorCommand ecPaste = 605;
constexpr TEditorCommand ecBlockIndent = 610;
constexpr TEditorCommand ecBlockUnindent = 611;
constexpr TEditorCommand ecTab = 612;
constexpr TEditorCommand ecShiftTab = 613;
constexpr TEditorCommand ecUpperCase = 620;
constexpr TEditorCommand ecLowerCase = 621;
constexpr TEditorCommand ecToggleCase = 622;
constexpr TEditorCommand ecTitleCase = 623;
constexpr TEditorCommand ecAutoCompletion = 650;

constexpr TEditorCommand ecUserFirst = 1001; // the IDE's own commands are numbered from here

struct TEditorCommandInfo {
    TEditorCommand number;
    const char *name; // "ecSelectAll"
};

// Every command the editor knows, in number order (ecNone first).
const QList<TEditorCommandInfo> &EditorCommands();
// "ecSelectAll" for ecSelectAll; empty for a number outside the table.
QString EditorCommandName(int command);
// The number of a command name (exact spelling), or -1.
int EditorCommandNumber(const QString &name);
// The name as a user reads it: "ecLineBreak" becomes "Line Break"; numbers from ecUserFirst up
// are "User Command"; an unknown number is empty.
QString EditorCommandDisplayName(int command);

// Shift-state bits of a key binding.
constexpr quint8 ssShift = 1;
constexpr quint8 ssAlt = 2;
constexpr quint8 ssCtrl = 4;
constexpr quint8 ssLeft = 8;
constexpr quint8 ssRight = 16;
constexpr quint8 ssMiddle = 32;
constexpr quint8 ssDouble = 64;

// Virtual-key codes used by the default bindings (letters and digits are their ASCII codes).
namespace VK {
constexpr quint16 Back = 0x08, Tab = 0x09, Return = 0x0D, Escape = 0x1B, Space = 0x20;
constexpr quint16 Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr quint16 Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr quint16 Insert = 0x2D, Delete = 0x2E;
} // namespace VK

// One key binding: the command runs on key1+shift1, or on the sequence key1+shift1 then
// key2+shift2 when key2 is not 0.
struct TKeyBinding {
    quint16 key1 = 0;
    quint8 shift1 = 0;
    quint16 key2 = 0;
    quint8 shift2 = 0;
    quint16 command = ecNone;

    bool SameKeys(const TKeyBinding &o) const
    {
        return key1 == o.key1 && shift1 == o.shift1 && key2 == o.key2 && shift2 == o.shift2;
    }
    friend bool operator==(const TKeyBinding &, const TKeyBinding &) = default;
};

using TKeyBindings = QList<TKeyBinding>;

// The bindings a new installation starts with.
TKeyBindings DefaultKeyBindings();
