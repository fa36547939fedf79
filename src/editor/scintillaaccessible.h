// What assistive technologies see of a QScintilla control: its text, caret and selection as
// character offsets (UTF-16 units, as Qt counts them). Offsets come from the control's index of
// line starts, so no question costs a walk from the start of the document; the control's own
// interface counts every character up to the caret on each change and each repaint, which made
// typing slower the further down a file the caret was.
#pragma once

#include <QAccessibleWidget>

class QsciScintillaBase;

class TScintillaAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit TScintillaAccessible(QsciScintillaBase *control);

    // Makes every QsciScintilla (and class derived from it) answer with this interface; once.
    static void Install();

    // Conversions between byte positions of the control and character offsets.
    static int OffsetOf(const QsciScintillaBase *control, long position);
    static long PositionOf(const QsciScintillaBase *control, int offset);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    using QAccessibleWidget::text;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QsciScintillaBase *Control() const;
};
