// One search text with its options, compiled once and run over the bytes of a document (the
// text an editor holds for a file): every occurrence with its line, as byte offsets an editor
// can select, and the replacement of each. Lines end at LF, CR LF or a lone CR, as in the
// editor; a match never spans a line break.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>

struct TTextQuery {
    QString text;
    bool caseSensitive = false;
    bool wholeWords = false;
    bool regularExpression = false;
};

// The text of group n of an expression's match (null when the group took no part).
using TGroupText = std::function<QString(int)>;

// One occurrence, in bytes of the document.
struct TDocMatch {
    int line = 0;            // 0-based
    qsizetype lineStart = 0; // first byte of the line
    qsizetype lineEnd = 0;   // the byte after the line's text, before its break
    qsizetype start = 0, end = 0;
    bool latin1 = false; // the document is not UTF-8 and was read byte by byte
    const TGroupText *groups = nullptr; // expressions only, and only during the visit
};

// A change of the document: the bytes start..end become bytes.
struct TTextEdit {
    qsizetype start = 0, end = 0;
    QByteArray bytes;
};

class TTextMatcher
{
public:
    explicit TTextMatcher(const TTextQuery &query);
    ~TTextMatcher();
    TTextMatcher(const TTextMatcher &) = delete;
    TTextMatcher &operator=(const TTextMatcher &) = delete;

    // False for an empty text or a regular expression that does not compile.
    bool IsValid() const { return m_valid; }
    QString ErrorText() const { return m_error; }
    const TTextQuery &Query() const { return m_query; }

    // Visits every occurrence in order; the visit answers false to stop.
    void FindAll(QByteArrayView doc, const std::function<bool(const TDocMatch &)> &visit) const;
    // The bytes that replace one occurrence (group references expanded for an expression).
    QByteArray Replacement(const TDocMatch &match, const QString &replaceText) const;
    // Every replacement of the document, in order.
    QList<TTextEdit> PlanReplacements(QByteArrayView doc, const QString &replaceText) const;

private:
    void FindPlain(QByteArrayView doc, const std::function<bool(const TDocMatch &)> &visit) const;
    void FindRegex(QByteArrayView doc, const std::function<bool(const TDocMatch &)> &visit) const;
    void FindRegexUtf8(QByteArrayView doc,
                       const std::function<bool(const TDocMatch &)> &visit) const;

    struct TCompiled; // the expression for UTF-8 bytes, when it compiled

    TTextQuery m_query;
    bool m_valid = false;
    bool m_useRegex = false;
    QString m_error;
    QByteArray m_needle;        // plain search: the text's UTF-8 bytes
    QByteArray m_needle8;       // and its Latin-1 bytes for 8-bit documents (when it has any)
    bool m_hasNeedle8 = false;
    bool m_asciiNeedle = true;
    QRegularExpression m_regex; // regular expression, or a plain text that needs Unicode case
    std::unique_ptr<TCompiled> m_bytes;
};

namespace TextSearch
{

// The replacement of a regular-expression match: $0..$9 and ${n} insert groups, a backslash
// takes the next character literally (\n and \t are a line break and a tab).
QString ExpandReplacement(const QRegularExpressionMatch &match, const QString &replacement);
QString ExpandReplacement(const TGroupText &group, const QString &replacement);
// The text an expression runs over: a document that is not UTF-8 is read byte by byte
// (latin1); otherwise a byte order mark at its start is left out (bomBytes tells its size) and
// every other byte decoded, so that the UTF-8 length of any stretch of the text is its bytes.
QString ExpressionText(QByteArrayView doc, bool &latin1, qsizetype &bomBytes);
// A pattern with the editor's line rules: ^ and $ also at a lone CR, and . never matching one.
QString LinePattern(const QString &pattern);
// The document with the edits (ordered, not overlapping) made.
QByteArray ApplyEdits(QByteArrayView doc, const QList<TTextEdit> &edits);
// Whether the character at pos (or the one ending just before it) is a letter, a digit or
// the underscore; a byte that is not UTF-8 counts as its Latin-1 character.
bool WordCharAt(QByteArrayView doc, qsizetype pos);
bool WordCharBefore(QByteArrayView doc, qsizetype pos);

} // namespace TextSearch
