// Pane sinks: batches of captured lines appended to a pane in one edit; the panes' settings.
#include "panelines.h"

#include "editor/scintillaaccessible.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAccessible>

namespace {

void HideGutter(QsciScintilla *memo)
{
    for (int margin = 0; margin < 5; ++margin)
        memo->setMarginWidth(margin, 0);
}

} // namespace

void SetUpBuildPane(QsciScintilla *memo)
{
    memo->setAccessibleName(QStringLiteral("Build"));
    memo->setReadOnly(true);
    memo->SendScintilla(QsciScintilla::SCI_SETCARETSTYLE, QsciScintilla::CARETSTYLE_INVISIBLE);
    memo->setWrapMode(QsciScintilla::WrapWord);
    memo->SendScintilla(QsciScintilla::SCI_SETHSCROLLBAR, 0UL);
    HideGutter(memo);
    memo->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    memo->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    // No change reports: its text comes only from TPaneLines, which announces each batch
    // itself; the control's own announcement counts every character of the pane per batch.
    memo->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, 0UL);
    TScintillaAccessible::Install(); // offsets from the line index for assistive tools
    const int ctrlIns = QKeyCombination(Qt::CTRL, Qt::Key_Insert).toCombined();
    if (QsciCommand *copy = memo->standardCommands()->boundTo(ctrlIns)) {
        if (copy->key() == ctrlIns)
            copy->setKey(0);
        else
            copy->setAlternateKey(0);
    }
}

void SetUpOutputPane(QsciScintilla *memo)
{
    memo->setAccessibleName(QStringLiteral("Output"));
    memo->setReadOnly(false);
    HideGutter(memo);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    memo->setFont(font);
}

template <typename F>
void TPaneLines::Edit(F &&edit)
{
    const bool readOnly = m_memo->isReadOnly();
    m_memo->setReadOnly(false);
    edit();
    m_memo->setReadOnly(readOnly);
}

void TPaneLines::AppendLines(const QStringList &lines)
{
    if (lines.isEmpty() || !m_memo)
        return;
    QString text;
    qsizetype size = 0;
    for (const QString &l : lines)
        size += l.size() + 1;
    text.reserve(size);
    // The pane ends with a line break after each line, so appending never joins two lines.
    // Appending empties the undo history: in the editable Output pane, undo never takes a
    // tool's lines back out.
    for (const QString &l : lines) {
        text += l;
        text += QLatin1Char('\n');
    }
    const long before = m_memo->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    // The control's own change report counts every character of the pane up to the insert,
    // which made a long run of output quadratic: it is silenced for the batch, and the batch
    // announced here instead.
    const unsigned long mask = m_memo->SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK);
    if (mask)
        m_memo->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, 0UL);
    Edit([&] { m_memo->append(text); });
    if (mask)
        m_memo->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, mask);
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent ev(m_memo, TScintillaAccessible::OffsetOf(m_memo, before),
                                      text);
        QAccessible::updateAccessibility(&ev);
    }
}

bool TPaneLines::AnnouncedByControl() const
{
    return m_memo->SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK)
           & QsciScintilla::SC_MOD_INSERTTEXT;
}

QStringList TPaneLines::Lines() const
{
    QStringList lines = m_memo->text().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TPaneLines::Clear()
{
    const bool announce = !AnnouncedByControl() && QAccessible::isActive();
    const QString removed = announce ? m_memo->text() : QString();
    Edit([&] { m_memo->clear(); });
    if (announce && !removed.isEmpty()) {
        QAccessibleTextRemoveEvent ev(m_memo, 0, removed);
        QAccessible::updateAccessibility(&ev);
    }
}

bool TPaneLines::IsEmpty() const
{
    return m_memo->length() == 0;
}
