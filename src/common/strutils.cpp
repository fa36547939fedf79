// Text helpers shared by every subsystem.
#include "strutils.h"

#include "exceptions.h"

namespace StrUtils {

// For example "a,,b," split at "," gives [a, b], or [a, "", b] with keepEmpty set.
void Split(const QString &text, const QString &separator, QStringList &list, bool keepEmpty)
{
    list.clear();
    // An empty separator cannot be searched for, so the whole text becomes one piece, or there are
    // none when the text is empty.
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            list.append(text);
        return;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0)
            break;
        const QString piece = text.mid(start, at - start);
        if (keepEmpty || !piece.isEmpty())
            list.append(piece);
        start = at + separator.size();
    }
    if (start < text.size())
        list.append(text.mid(start));
}

QStringList Split(const QString &text, const QString &separator, bool keepEmpty)
{
    QStringList out;
    Split(text, separator, out, keepEmpty);
    return out;
}

// The needle comes first and the haystack second; -1 when not found.
int PosText(const QString &needle, const QString &haystack)
{
    return static_cast<int>(haystack.indexOf(needle, 0, Qt::CaseInsensitive));
}

int LastPosText(const QString &needle, const QString &haystack)
{
    // A start of -1 makes the search begin at the end of haystack.
    return static_cast<int>(haystack.lastIndexOf(needle, -1, Qt::CaseInsensitive));
}

QString TextBefore(const QString &text, const QString &needle)
{
    // An empty needle counts as absent, so the whole text is returned.
    const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle);
    return at < 0 ? text : text.left(at);
}

QString TextBetween(const QString &text, QChar open, QChar close)
{
    const qsizetype a = text.indexOf(open);
    if (a < 0)
        return {};
    // The close is searched only after the open. "(a)b)" gives "a", and "x)(y" gives empty.
    const qsizetype b = text.indexOf(close, a + 1);
    if (b < 0)
        return {};
    return text.mid(a + 1, b - a - 1);
}

QString LeftStr(const QString &text, int count)
{
    return count <= 0 ? QString() : text.left(count);
}

QString RightStr(const QString &text, int count)
{
    return count <= 0 ? QString() : text.right(count);
}

// A negative start is clamped to 0, and a negative count means "to the end". MidStr("hello", 1, 3)
// gives "ell".
QString MidStr(const QString &text, int start, int count)
{
    if (start < 0)
        start = 0;
    if (start >= text.size())
        return {};
    return count < 0 ? text.mid(start) : text.mid(start, count);
}

QString RepeatStr(const QString &text, int times)
{
    return times <= 0 ? QString() : text.repeated(times);
}

int CountChar(const QString &text, QChar ch)
{
    return static_cast<int>(text.count(ch));
}

bool IsDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Only the ASCII digits pass; other Unicode digits are rejected.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString RemoveChars(const QString &text, const QString &chars)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!chars.contains(c))
            out.append(c);
    }
    return out;
}

QString RTrimChars(const QString &text, const QString &chars)
{
    qsizetype end = text.size();
    // Only the end is trimmed: "ab;;" with ";" gives "ab".
    while (end > 0 && chars.contains(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString DoubleQuote(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString ReplaceText(const QString &text, const QString &search, const QString &replacement,
                    int flags)
{
    if (search.isEmpty())
        throw EStringError(QStringLiteral("Search string cannot be blank"));
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString out;
    qsizetype start = 0;
    // The search resumes in the original text after each match, so a replacement is never searched
    // again. "aaaa" with "aa" replaced by "a" everywhere gives "aa".
    for (;;) {
        const qsizetype at = text.indexOf(search, start, cs);
        if (at < 0)
            break;
        out += QStringView(text).mid(start, at - start);
        out += replacement;
        start = at + search.size();
        // Without rfReplaceAll, the loop ends after the first match.
        if (!(flags & rfReplaceAll))
            break;
    }
    out += QStringView(text).mid(start);
    return out;
}

} // namespace StrUtils
