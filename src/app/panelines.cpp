// Pane sinks: batches of captured lines appended to a read-only pane in one edit.
#include "panelines.h"

#include <Qsci/qsciscintilla.h>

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
    const bool readOnly = m_memo->isReadOnly();
    m_memo->setReadOnly(false); // a read-only document refuses programmatic appends too
    m_memo->append(text);
    m_memo->setReadOnly(readOnly);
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
    const bool readOnly = m_memo->isReadOnly();
    m_memo->setReadOnly(false);
    m_memo->clear();
    m_memo->setReadOnly(readOnly);
}
