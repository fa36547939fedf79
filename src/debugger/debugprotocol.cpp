// The debugger line protocol: command line and answer forms, without any process.
#include "debugprotocol.h"

#include <QRegularExpression>

namespace DebugProtocol {

QString CommandLine(const QString &executable, const QString &webArgs, const QString &items,
                    const QString &configFile, const QString &fileName,
                    const QString &programArgs, TPathStyle style)
{
    QString name = fileName;
    const qsizetype cut = qMax(fileName.lastIndexOf(PathDelimiter(style)),
                               style == TPathStyle::Windows ? fileName.lastIndexOf(QLatin1Char(':'))
                                                            : qsizetype(-1));
    if (cut >= 0)
        name = fileName.mid(cut + 1);
    QString line = executable + webArgs;
    if (!items.isEmpty())
        line += QLatin1Char(' ') + items + QLatin1Char(' ');
    if (!configFile.isEmpty())
        line += QStringLiteral(" -c \"") + configFile + QLatin1Char('"');
    line += QStringLiteral(" -d 0 -g ") + name;
    if (!programArgs.isEmpty())
        line += QStringLiteral(" -- ") + programArgs;
    return line;
}

QString ProjectItems(const QStringList &interpretItems, bool php5)
{
    QStringList items = interpretItems;
    if (php5)
        items << QStringLiteral("-5");
    return items.join(QLatin1Char(' '));
}

QStringList SplitRead(const QByteArray &bytes, bool moreWaiting, QByteArray &carry)
{
    QByteArray text = carry + bytes;
    carry.clear();
    text.replace('\r', QByteArray());
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype nl = text.indexOf('\n'); nl >= 0; nl = text.indexOf('\n', start)) {
        lines << QString::fromLocal8Bit(text.mid(start, nl - start));
        start = nl + 1;
    }
    if (start < text.size()) {
        if (moreWaiting)
            carry = text.mid(start);
        else
            lines << QString::fromLocal8Bit(text.mid(start));
    }
    return lines;
}

bool IsBarePrompt(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")).trimmed() == QLatin1String("(pdb)");
}

QStringList MessageLines(const QStringList &lines)
{
    QStringList found;
    for (const QString &l : lines) {
        if (l.left(5).compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0
            || l.left(7).compare(QLatin1String("Warning"), Qt::CaseInsensitive) == 0)
            found << l;
    }
    return found;
}

TLocation FindLocation(QStringList &lines)
{
    static const QRegularExpression re(QStringLiteral("^Location: (.+):-*(\\d+)$"));
    TLocation loc;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).isEmpty())
            continue;
        const QRegularExpressionMatch m = re.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        loc.found = true;
        loc.file = m.captured(1);
        loc.line = m.captured(2).toInt();
        lines.removeAt(i);
        break;
    }
    return loc;
}

TVariableTable ReadVariables(const QStringList &lines)
{
    TVariableTable table;
    QString name;
    QString value;
    const auto store = [&] {
        if (name.isEmpty())
            return;
        for (auto &entry : table) {
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        }
        table.append({name, value});
    };
    for (const QString &l : lines) {
        if (l.size() > 3 && l.startsWith(QLatin1String("VAR:"))) {
            store();
            if (!name.isEmpty())
                value.clear();
            name = l.mid(4);
        } else {
            value += l;
        }
    }
    store();
    return table;
}

QList<int> LineNumbers(const QStringList &lines)
{
    const QString text = lines.join(QStringLiteral("\r\n"));
    QList<int> numbers;
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return numbers;
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return numbers;
    const QStringList pieces =
        text.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &p : pieces)
        numbers << p.toInt();
    return numbers;
}

bool CallStackFrame(const QString &row, QString *file, int *line)
{
    static const QRegularExpression re(QStringLiteral("^(.+?):(\\d+)(?=\\s|$)"));
    const QRegularExpressionMatch m = re.match(row);
    if (!m.hasMatch())
        return false;
    *file = m.captured(1);
    *line = m.captured(2).toInt();
    return true;
}

} // namespace DebugProtocol
