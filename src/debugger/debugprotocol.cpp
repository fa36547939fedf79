// The debugger line protocol: command line and answer forms, without any process.
#include "debugprotocol.h"

#include <QRegularExpression>

namespace DebugProtocol {

// The name is cut after the last path delimiter and, for Windows paths, also after a drive colon,
// so "C:x.php" gives "x.php". webArgs is appended straight after the executable, so any blank that
// separates them has to be part of webArgs.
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
    // The carry from the previous read goes first, so a line split across two reads is joined
    // again. Example: carry "ab" and bytes "c\r\nd" give ["abc"], with carry "d" when more is
    // waiting, or ["abc","d"] when it is not.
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
    // Blank lines and surrounding whitespace still count as bare, so ["", "(pdb) "] matches.
    return lines.join(QStringLiteral("\r\n")).trimmed() == QLatin1String("(pdb)");
}

QStringList MessageLines(const QStringList &lines)
{
    QStringList found;
    for (const QString &l : lines) {
        // The comparison is a case-insensitive prefix test, so "ERRORS: 2" also counts, while a
        // line shorter than the word never matches.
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
    // Scanning backwards finds the last location line, and only that one is removed.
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
    // A name that is still empty stores nothing and leaves value uncleared, which is how text
    // before the first block ends up prefixed to the first value. Example: ["x","VAR:a","1"] gives
    // a = "x1", because value lines are joined with no separator.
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
    // The lines are joined first so that a list which spans lines is still found. Example: "(3 5
    // 9)" gives [3, 5, 9].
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
    // The lazy file group stops at the first colon followed by digits and then a blank or the end.
    // Example: "C:\a.php:7 f(x:3)" gives "C:\a.php" and 7, because "C:" is followed by "\" and not
    // by digits.
    static const QRegularExpression re(QStringLiteral("^(.+?):(\\d+)(?=\\s|$)"));
    const QRegularExpressionMatch m = re.match(row);
    if (!m.hasMatch())
        return false;
    *file = m.captured(1);
    *line = m.captured(2).toInt();
    return true;
}

namespace
{

// Reads one value from at; false when the text does not follow the shown form.
bool SkipValue(const QString &t, qsizetype &at);

// Called with at on the opening quote. A backslash skips the character after it. On success at
// points just past the closing quote; an unclosed quote returns false.
bool SkipQuoted(const QString &t, qsizetype &at)
{
    for (++at; at < t.size(); ++at) {
        if (t.at(at) == QLatin1Char('\\'))
            ++at;
        else if (t.at(at) == QLatin1Char('\''))
            return ++at, true;
    }
    return false;
}

// The items of a container whose opening has been read, up to its closing character.
bool ReadItems(const QString &t, qsizetype &at, QChar close, QList<TValuePart> *parts)
{
    const QString arrow = QStringLiteral(" => ");
    if (at < t.size() && t.at(at) == close)
        return ++at, true;
    for (;;) {
        TValuePart part;
        // An elided item "..." has a key but no value, so its value stays a null string.
        if (t.mid(at, 3) == QLatin1String("...")) {
            part.key = QStringLiteral("...");
            at += 3;
        } else {
            const qsizetype keyStart = at;
            if (at < t.size() && t.at(at) == QLatin1Char('\'')) {
                if (!SkipQuoted(t, at))
                    return false;
            } else {
                // An unquoted key runs up to the next " => " anywhere later in the text, not only
                // up to the end of this item.
                const qsizetype a = t.indexOf(arrow, at);
                if (a < 0)
                    return false;
                at = a;
            }
            part.key = t.mid(keyStart, at - keyStart);
            if (t.mid(at, arrow.size()) != arrow)
                return false;
            at += arrow.size();
            const qsizetype valueStart = at;
            if (!SkipValue(t, at))
                return false;
            part.value = t.mid(valueStart, at - valueStart);
        }
        if (parts)
            parts->append(part);
        if (at < t.size() && t.at(at) == close)
            return ++at, true;
        // Items are separated by exactly ", ", and any other text between items makes the whole
        // read fail.
        if (t.mid(at, 2) != QLatin1String(", "))
            return false;
        at += 2;
    }
}

bool SkipValue(const QString &t, qsizetype &at)
{
    if (at >= t.size())
        return false;
    if (t.at(at) == QLatin1Char('\''))
        return SkipQuoted(t, at);
    if (t.at(at) == QLatin1Char('['))
        return ++at, ReadItems(t, at, QLatin1Char(']'), nullptr);
    const qsizetype start = at;
    // A plain value stops at a comma, a bracket, a brace or a blank, so a bare word cannot contain
    // a blank.
    while (at < t.size() && !QStringLiteral(",]} {").contains(t.at(at)))
        ++at;
    // A word followed by " {" is an object such as "Foo {a => 1}", or "Foo {...}" when the
    // debugger did not look inside it.
    if (t.mid(at, 2) == QLatin1String(" {")) {
        at += 2;
        if (t.mid(at, 4) == QLatin1String("...}"))
            return at += 4, true;
        return ReadItems(t, at, QLatin1Char('}'), nullptr);
    }
    // An empty plain value does not count as a value.
    return at > start;
}

} // namespace

QList<TValuePart> ValueParts(const QString &value)
{
    QList<TValuePart> parts;
    qsizetype at = 0;
    // Cut off where the debugger stopped looking deeper: nothing more is known.
    if (value == QLatin1String("[...]") || value.endsWith(QLatin1String(" {...}")))
        return {};
    // The " {" must come after the first character, and a value that starts with a quote is a
    // string, because a string's text may itself contain " {".
    if (value.startsWith(QLatin1Char('['))) {
        at = 1;
    } else if (const qsizetype brace = value.indexOf(QLatin1String(" {"));
               brace > 0 && !value.startsWith(QLatin1Char('\''))) {
        at = brace + 2;
    } else {
        return {};
    }
    // The character just before at is the opening bracket or brace, and it decides which closing
    // character is expected.
    const QChar close = value.at(at - 1) == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('}');
    // The items must consume the whole text, so trailing text such as "[0 => 1] x" gives no parts.
    if (!ReadItems(value, at, close, &parts) || at != value.size())
        return {};
    // Elided "..." items get an empty, non-null value.
    for (TValuePart &p : parts)
        if (p.value.isNull())
            p.value = QStringLiteral("");
    return parts;
}

} // namespace DebugProtocol
