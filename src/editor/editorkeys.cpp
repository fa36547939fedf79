// Virtual-key codes to Qt keys and editor commands to QScintilla commands.
#include "editorkeys.h"

#include <Qsci/qscicommand.h>

#include <QHash>
#include <QKeySequence>

namespace EditorKeys {

int QtKeyFromVK(quint16 vk)
{
    // Digits and capital letters are returned unchanged.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk; // Qt::Key_0.. and Qt::Key_A.. share the ASCII codes
    // The codes 0x70 to 0x87 cover 24 function keys. For example, 0x70 gives F1 and 0x87 gives F1
    // + 23.
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69)
        return Qt::Key_0 + (vk - 0x60); // numeric keypad digits
    static const QHash<quint16, int> table = {
        {VK::Back, Qt::Key_Backspace}, {VK::Tab, Qt::Key_Tab}, {VK::Return, Qt::Key_Return},
        {VK::Escape, Qt::Key_Escape},  {VK::Space, Qt::Key_Space}, {VK::Prior, Qt::Key_PageUp},
        {VK::Next, Qt::Key_PageDown},  {VK::End, Qt::Key_End},     {VK::Home, Qt::Key_Home},
        {VK::Left, Qt::Key_Left},      {VK::Up, Qt::Key_Up},       {VK::Right, Qt::Key_Right},
        {VK::Down, Qt::Key_Down},      {VK::Insert, Qt::Key_Insert}, {VK::Delete, Qt::Key_Delete},
        {0x6A, Qt::Key_Asterisk},      {0x6B, Qt::Key_Plus},       {0x6D, Qt::Key_Minus},
        {0x6E, Qt::Key_Period},        {0x6F, Qt::Key_Slash},      {0xBA, Qt::Key_Semicolon},
        {0xBB, Qt::Key_Equal},         {0xBC, Qt::Key_Comma},      {0xBD, Qt::Key_Minus},
        {0xBE, Qt::Key_Period},        {0xBF, Qt::Key_Slash},      {0xC0, Qt::Key_QuoteLeft},
        {0xDB, Qt::Key_BracketLeft},   {0xDC, Qt::Key_Backslash},  {0xDD, Qt::Key_BracketRight},
        {0xDE, Qt::Key_Apostrophe},
    };
    // Codes not in the table give 0. Callers read 0 as "no key".
    return table.value(vk, 0);
}

int QtModifiersFromShift(quint8 shift)
{
    int m = 0;
    if (shift & ssShift)
        m |= Qt::SHIFT;
    if (shift & ssAlt)
        m |= Qt::ALT;
    if (shift & ssCtrl)
        m |= Qt::CTRL;
    return m;
}

int QtKeyCombination(quint16 vk, quint8 shift)
{
    // Bindings that carry mouse flags give 0, as does a key with no Qt equivalent. A bare modifier
    // combination is never returned.
    if (shift & (ssLeft | ssRight | ssMiddle | ssDouble))
        return 0; // mouse bindings are not keys
    const int key = QtKeyFromVK(vk);
    return key ? key | QtModifiersFromShift(shift) : 0;
}

quint16 VKFromQtKey(int key)
{
    static const QHash<int, quint16> reverse = [] {
        QHash<int, quint16> r;
        // The loop goes downward, so a lower code inserted later overwrites a higher one. For
        // example, Qt::Key_0 comes from both 0x30 and 0x60, and 0x30 is kept.
        for (int vk = 0xFF; vk >= 1; --vk) { // lower codes win: main keys over the keypad
            if (const int k = QtKeyFromVK(quint16(vk)))
                r.insert(k, quint16(vk));
        }
        return r;
    }();
    // Modifier bits are removed before the lookup. A key with no code gives 0.
    return reverse.value(key & ~int(Qt::KeyboardModifierMask), 0);
}

quint8 ShiftFromQtModifiers(int modifiers)
{
    quint8 s = 0;
    if (modifiers & Qt::SHIFT)
        s |= ssShift;
    if (modifiers & Qt::ALT)
        s |= ssAlt;
    if (modifiers & Qt::CTRL)
        s |= ssCtrl;
    return s;
}

QString ShortcutText(quint16 vk, quint8 shift)
{
    const int combo = QtKeyCombination(vk, shift);
    // PortableText gives the untranslated form of the shortcut. A binding with no key gives an
    // empty string.
    return combo ? QKeySequence(combo).toString(QKeySequence::PortableText) : QString();
}

int SciCommandFor(TEditorCommand command)
{
    using C = QsciCommand;
    // The block indent commands share the Tab and Backtab commands with ecTab and ecShiftTab.
    static const QHash<TEditorCommand, int> table = {
        {ecLeft, C::CharLeft},          {ecRight, C::CharRight},
        {ecUp, C::LineUp},              {ecDown, C::LineDown},
        {ecWordLeft, C::WordLeft},      {ecWordRight, C::WordRight},
        {ecLineStart, C::VCHome},       {ecLineEnd, C::LineEnd},
        {ecPageUp, C::PageUp},          {ecPageDown, C::PageDown},
        {ecEditorTop, C::DocumentStart}, {ecEditorBottom, C::DocumentEnd},
        {ecSelLeft, C::CharLeftExtend}, {ecSelRight, C::CharRightExtend},
        {ecSelUp, C::LineUpExtend},     {ecSelDown, C::LineDownExtend},
        {ecSelWordLeft, C::WordLeftExtend}, {ecSelWordRight, C::WordRightExtend},
        {ecSelLineStart, C::VCHomeExtend}, {ecSelLineEnd, C::LineEndExtend},
        {ecSelPageUp, C::PageUpExtend}, {ecSelPageDown, C::PageDownExtend},
        {ecSelEditorTop, C::DocumentStartExtend}, {ecSelEditorBottom, C::DocumentEndExtend},
        {ecSelectAll, C::SelectAll},    {ecScrollUp, C::LineScrollUp},
        {ecScrollDown, C::LineScrollDown}, {ecToggleMode, C::EditToggleOvertype},
        {ecDeleteLastChar, C::DeleteBack}, {ecDeleteChar, C::Delete},
        {ecDeleteWord, C::DeleteWordRight}, {ecDeleteLastWord, C::DeleteWordLeft},
        {ecDeleteBOL, C::DeleteLineLeft}, {ecDeleteEOL, C::DeleteLineRight},
        {ecDeleteLine, C::LineDelete},  {ecLineBreak, C::Newline},
        {ecUndo, C::Undo},              {ecRedo, C::Redo},
        {ecCut, C::SelectionCut},       {ecCopy, C::SelectionCopy},
        {ecPaste, C::Paste},            {ecTab, C::Tab},
        {ecShiftTab, C::Backtab},       {ecBlockIndent, C::Tab},
        {ecBlockUnindent, C::Backtab},  {ecUpperCase, C::SelectionUpperCase},
        {ecLowerCase, C::SelectionLowerCase},
    };
    // -1 marks an editor command that has no QScintilla command in this table.
    return table.value(command, -1);
}

} // namespace EditorKeys
