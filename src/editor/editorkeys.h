// Key bindings as the settings store them (virtual-key codes, shift bits and command numbers)
// turned into what the editing control understands: Qt key combinations and QScintilla
// commands. Bindings without a QScintilla command are run by the editor itself.
#pragma once

#include "settings/editorcommands.h"

namespace EditorKeys {

// The Qt key for a virtual-key code; 0 when there is none.
int QtKeyFromVK(quint16 vk);
// Qt modifier bits for the keyboard shift bits (mouse bits are ignored).
int QtModifiersFromShift(quint8 shift);
// Key plus modifiers as one int; 0 when the key cannot be expressed.
int QtKeyCombination(quint16 vk, quint8 shift);
// The other way: the virtual-key code and shift bits of a Qt key combination (0 when none).
quint16 VKFromQtKey(int key);
quint8 ShiftFromQtModifiers(int modifiers);
// A binding's shortcut as text ("Ctrl+Shift+B"); empty for none.
QString ShortcutText(quint16 vk, quint8 shift);
// The QsciCommand::Command that does what the editor command does; -1 when none does.
int SciCommandFor(TEditorCommand command);

} // namespace EditorKeys
