// Pane sinks: batches of captured lines appended to a read-only pane in one edit.
#include "panelines.h"

#include <Qsci/qsciscintilla.h>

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
    for (const QString &l : lines) {
        text += l;
        text += QLatin1Char('\n');
    }
    Edit([&] { m_memo->append(text); });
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
    Edit([&] { m_memo->clear(); });
}

bool TPaneLines::IsEmpty() const
{
    return m_memo->length() == 0;
}
