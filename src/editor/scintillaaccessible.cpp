// The accessible text interface of QScintilla controls, on the control's line index.
#include "scintillaaccessible.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QWidget>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

bool IsUtf8(const QsciScintillaBase *control)
{
    // Any other code page is treated as one byte per character: positions equal offsets and text
    // is read as Latin-1.
    return control->SendScintilla(Sci::SCI_GETCODEPAGE) == Sci::SC_CP_UTF8;
}

// The control keeps the UTF-16 length of every line from here on, at little cost per change.
void EnsureIndex(const QsciScintillaBase *control)
{
    // Checking first means repeated calls send the allocation only once. Nothing in this file
    // releases the index.
    if (!(control->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX)
          & Sci::SC_LINECHARACTERINDEX_UTF16))
        control->SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX,
                               long(Sci::SC_LINECHARACTERINDEX_UTF16));
}

QString Range(const QsciScintillaBase *control, long start, long end)
{
    if (end <= start)
        return {};
    // One extra byte, because SCI_GETTEXTRANGE writes a terminating NUL. The truncate drops it.
    // For start 10 and end 14, a 5-byte buffer is filled and 4 bytes are kept.
    QByteArray bytes(end - start + 1, '\0');
    control->SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.truncate(end - start);
    return IsUtf8(control) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    // Asked for the most derived class first, so this answers before the control's own
    // factory, which answers for the base class.
    if (className == QLatin1String("QsciScintilla"))
        if (auto *control = qobject_cast<QsciScintillaBase *>(object))
            return new TScintillaAccessible(control);
    // Returning null lets Qt try the other factories for this object.
    return nullptr;
}

} // namespace

TScintillaAccessible::TScintillaAccessible(QsciScintillaBase *control)
    : QAccessibleWidget(control, QAccessible::EditableText)
{
}

void TScintillaAccessible::Install()
{
    // A function-local static is initialised only once, even across threads, so the factory is
    // installed once however often Install is called.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

int TScintillaAccessible::OffsetOf(const QsciScintillaBase *control, long position)
{
    position = std::clamp(position, 0L, long(control->SendScintilla(Sci::SCI_GETLENGTH)));
    if (!IsUtf8(control))
        return int(position);
    EnsureIndex(control);
    const long line = control->SendScintilla(Sci::SCI_LINEFROMPOSITION, position);
    const long lineStart = control->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    return int(control->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, line,
                                      long(Sci::SC_LINECHARACTERINDEX_UTF16))
               + control->SendScintilla(Sci::SCI_COUNTCODEUNITS, lineStart, position));
}

long TScintillaAccessible::PositionOf(const QsciScintillaBase *control, int offset)
{
    const long length = control->SendScintilla(Sci::SCI_GETLENGTH);
    if (!IsUtf8(control))
        return std::clamp(long(offset), 0L, length);
    // Clamped to the document's UTF-16 length, so out-of-range offsets from assistive tools land
    // on the first or last position.
    offset = std::clamp(offset, 0, OffsetOf(control, length));
    EnsureIndex(control);
    const long line = control->SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION, long(offset),
                                             long(Sci::SC_LINECHARACTERINDEX_UTF16));
    const long lineStart = control->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long lineOffset = control->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, line,
                                                   long(Sci::SC_LINECHARACTERINDEX_UTF16));
    return control->SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart,
                                  offset - lineOffset);
}

QsciScintillaBase *TScintillaAccessible::Control() const
{
    // widget() is the control given to the constructor, so the cast matches its type.
    return static_cast<QsciScintillaBase *>(widget());
}

void *TScintillaAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Qt asks through interface_cast whether text and editable-text support exist. Without these
    // branches it would see only the plain widget interface.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TScintillaAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.selectableText = true;
    st.multiLine = true;
    // Read-only and editable are set exclusively, following the control's read-only flag.
    if (Control()->SendScintilla(Sci::SCI_GETREADONLY))
        st.readOnly = true;
    else
        st.editable = true;
    return st;
}

void TScintillaAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    const QsciScintillaBase *c = Control();
    const long start = c->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = c->SendScintilla(Sci::SCI_GETSELECTIONEND);
    // Only one selection, index 0, is reported, from the control's selection start and end. An
    // empty selection or any other index yields 0 for both.
    if (selectionIndex != 0 || start == end) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = OffsetOf(c, start);
    *endOffset = OffsetOf(c, end);
}

int TScintillaAccessible::selectionCount() const
{
    const QsciScintillaBase *c = Control();
    const long start = c->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    return start != c->SendScintilla(Sci::SCI_GETSELECTIONEND) ? 1 : 0;
}

void TScintillaAccessible::addSelection(int startOffset, int endOffset)
{
    // Replaces the single selection rather than adding a second one.
    setSelection(0, startOffset, endOffset);
}

void TScintillaAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection at the caret, so the caret does not move.
    if (selectionIndex == 0)
        Control()->SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                                 Control()->SendScintilla(Sci::SCI_GETCURRENTPOS));
}

void TScintillaAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    QsciScintillaBase *c = Control();
    // SCI_SETSEL puts the anchor at the start and the caret at the end, so the caret lands at
    // endOffset.
    c->SendScintilla(Sci::SCI_SETSEL, PositionOf(c, startOffset), PositionOf(c, endOffset));
}

int TScintillaAccessible::cursorPosition() const
{
    return OffsetOf(Control(), Control()->SendScintilla(Sci::SCI_GETCURRENTPOS));
}

void TScintillaAccessible::setCursorPosition(int position)
{
    Control()->SendScintilla(Sci::SCI_GOTOPOS, PositionOf(Control(), position));
}

QString TScintillaAccessible::text(int startOffset, int endOffset) const
{
    const QsciScintillaBase *c = Control();
    // A reversed range yields an empty string through Range.
    return Range(c, PositionOf(c, startOffset), PositionOf(c, endOffset));
}

int TScintillaAccessible::characterCount() const
{
    // The UTF-16 length of the whole document.
    return OffsetOf(Control(), Control()->SendScintilla(Sci::SCI_GETLENGTH));
}

QRect TScintillaAccessible::characterRect(int offset) const
{
    const QsciScintillaBase *c = Control();
    const long pos = PositionOf(c, offset);
    const long next = c->SendScintilla(Sci::SCI_POSITIONAFTER, pos);
    const int x = int(c->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(c->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int line = int(c->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos));
    const int height = int(c->SendScintilla(Sci::SCI_TEXTHEIGHT, long(line)));
    // The width is the distance to the next character. At the end of the document (next equals
    // pos) or at a line end (next is on another line), the width of a blank in the default style
    // is used instead.
    int width = int(c->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, next)) - x;
    if (width <= 0 || c->SendScintilla(Sci::SCI_LINEFROMPOSITION, next) != line)
        width = int(c->SendScintilla(Sci::SCI_TEXTWIDTH, long(Sci::STYLE_DEFAULT), " "));
    // Scintilla's coordinates are relative to the viewport, not the outer widget, so the viewport
    // maps the point to screen coordinates.
    return QRect(c->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height));
}

int TScintillaAccessible::offsetAtPoint(const QPoint &point) const
{
    const QsciScintillaBase *c = Control();
    const QPoint p = c->viewport()->mapFromGlobal(point);
    const long pos = c->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, long(p.x()), long(p.y()));
    // SCI_POSITIONFROMPOINTCLOSE gives -1 when no text is near the point, and that is passed on as
    // -1.
    return pos < 0 ? -1 : OffsetOf(c, pos);
}

void TScintillaAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    QsciScintillaBase *c = Control();
    // SCI_SCROLLRANGE takes the secondary position first and the primary second. Passing the end
    // first makes the start the position that is surely shown.
    c->SendScintilla(Sci::SCI_SCROLLRANGE, PositionOf(c, endIndex), PositionOf(c, startIndex));
}

QString TScintillaAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    // No text attributes are reported: an empty run at the offset and an empty string.
    return QString();
}

void TScintillaAccessible::deleteText(int startOffset, int endOffset)
{
    QsciScintillaBase *c = Control();
    const long start = PositionOf(c, startOffset);
    const long end = PositionOf(c, endOffset);
    // The length is end - start in bytes. An empty or reversed range deletes nothing.
    if (end > start)
        c->SendScintilla(Sci::SCI_DELETERANGE, start, end - start);
}

void TScintillaAccessible::insertText(int offset, const QString &text)
{
    QsciScintillaBase *c = Control();
    // Encoded like the document, so the bytes match what Range decodes.
    const QByteArray bytes = IsUtf8(c) ? text.toUtf8() : text.toLatin1();
    c->SendScintilla(Sci::SCI_INSERTTEXT, PositionOf(c, offset), bytes.constData());
}

void TScintillaAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    QsciScintillaBase *c = Control();
    const QByteArray bytes = IsUtf8(c) ? text.toUtf8() : text.toLatin1();
    c->SendScintilla(Sci::SCI_SETTARGETRANGE, PositionOf(c, startOffset), PositionOf(c, endOffset));
    // The byte length is passed explicitly, so the replacement is not cut at a NUL terminator.
    c->SendScintilla(Sci::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
}
