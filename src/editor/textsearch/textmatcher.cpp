// The matcher: plain texts are found in the bytes themselves (lines are counted only up to a
// hit), regular expressions run over the whole text once and then over the rest of each line
// where they matched, so that no match crosses a line break. In UTF-8 they run on the bytes
// with PCRE2's 8-bit library (the engine behind QRegularExpression, with the same options);
// 8-bit text is decoded byte by byte and searched with QRegularExpression.
#include "textmatcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QStringDecoder>
#include <QUtf8StringView>

#include <algorithm>
#include <cstring>
#include <functional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

bool IsAscii(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Line feeds in from..to, and whether a carriage return is among them: sixteen bytes at a
// time, as counting lines up to each hit is most of the work of a plain search.
qsizetype CountLineFeeds(const char *from, const char *to, bool &sawCR)
{
    qsizetype n = 0;
    sawCR = false;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    __m128i anyCR = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    while (to - from >= 16) {
        // Each byte lane counts its line feeds (a match is -1, subtracted) for up to 255
        // blocks, then the lanes are summed: no per-bit work however dense the lines are.
        __m128i lanes = zero;
        for (int block = 0; block < 255 && to - from >= 16; ++block, from += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
            anyCR = _mm_or_si128(anyCR, _mm_cmpeq_epi8(v, cr));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        n += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
    sawCR = _mm_movemask_epi8(anyCR) != 0;
#endif
    for (; from < to; ++from) {
        n += *from == '\n';
        sawCR |= *from == '\r';
    }
    return n;
}

bool IsAsciiLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Whether the bytes at p equal the needle (folded to lower case when fold).
bool SameBytes(const char *p, const char *needle, qsizetype len, bool fold)
{
    if (!fold)
        return std::memcmp(p, needle, size_t(len)) == 0;
    for (qsizetype i = 0; i < len; ++i) {
        if (Fold(static_cast<unsigned char>(p[i])) != static_cast<unsigned char>(needle[i]))
            return false;
    }
    return true;
}

// The first occurrence of the needle in from..end. Sixteen places are tried at once by their
// first and last bytes, and only those candidates compared whole; with fold, a letter's case
// bit is ignored in that test and the comparison folds.
const char *FindNeedle(const char *from, const char *end, const char *needle, qsizetype len,
                       bool fold)
{
    const auto first = static_cast<unsigned char>(needle[0]);
    const auto last = static_cast<unsigned char>(needle[len - 1]);
#ifdef __SSE2__
    const __m128i firstBytes = _mm_set1_epi8(char(first));
    const __m128i lastBytes = _mm_set1_epi8(char(last));
    const __m128i firstCase = _mm_set1_epi8(fold && IsAsciiLetter(first) ? 0x20 : 0);
    const __m128i lastCase = _mm_set1_epi8(fold && IsAsciiLetter(last) ? 0x20 : 0);
    // Both loads stay inside the text: the last one ends at from + len + 14.
    for (; end - from >= len + 15; from += 16) {
        const __m128i a = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), firstCase);
        const __m128i b = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + len - 1)), lastCase);
        unsigned bits = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, firstBytes), _mm_cmpeq_epi8(b, lastBytes))));
        while (bits) {
            const char *at = from + __builtin_ctz(bits);
            if (SameBytes(at, needle, len, fold))
                return at;
            bits &= bits - 1;
        }
    }
#endif
    for (; end - from >= len; ++from) {
        const auto c = static_cast<unsigned char>(*from);
        if ((fold ? Fold(c) : c) == first && SameBytes(from, needle, len, fold))
            return from;
    }
    return nullptr;
}

// Turns byte offsets into line numbers, moving forward only.
class TLineLocator
{
public:
    explicit TLineLocator(QByteArrayView doc) : m_d(doc.data()), m_n(doc.size()) {}
    // The line holding pos (pos never before the last one asked for).
    void Seek(qsizetype pos)
    {
        const char *from = m_d + m_scan;
        const char *to = m_d + pos;
        bool sawCR = false;
        const qsizetype breaks = CountLineFeeds(from, to, sawCR);
        if (!sawCR) {
            if (breaks > 0) {
                m_line += int(breaks);
                const void *last = memrchr(from, '\n', size_t(to - from));
                m_lineStart = static_cast<const char *>(last) - m_d + 1;
            }
            m_scan = pos;
            return;
        }
        // A lone CR ends a line too, and CR LF is one break.
        for (qsizetype i = m_scan; i < pos; ++i) {
            const char c = m_d[i];
            if (c == '\n' || (c == '\r' && (i + 1 >= m_n || m_d[i + 1] != '\n'))) {
                ++m_line;
                m_lineStart = i + 1;
            }
        }
        m_scan = pos;
    }
    int Line() const { return m_line; }
    qsizetype LineStart() const { return m_lineStart; }
    qsizetype LineEnd(qsizetype pos) const // after Seek
    {
        const void *lf = std::memchr(m_d + pos, '\n', size_t(m_n - pos));
        const qsizetype end = lf ? static_cast<const char *>(lf) - m_d : m_n;
        const void *cr = std::memchr(m_d + pos, '\r', size_t(end - pos));
        return cr ? static_cast<const char *>(cr) - m_d : end;
    }

private:
    const char *m_d;
    qsizetype m_n;
    qsizetype m_scan = 0;
    int m_line = 0;
    qsizetype m_lineStart = 0;
};

bool IsBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// UTF-8 length of UTF-16 text (each unit one byte for text read byte by byte).
qsizetype Utf8Length(QStringView s, bool latin1)
{
    if (latin1)
        return s.size();
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < s.size()) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

// What one thread needs to run compiled expressions: the JIT's stack grows as
// QRegularExpression lets it (up to 512 KiB) before a match gives up.
class TMatchContext
{
public:
    TMatchContext()
        : m_stack(pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr)),
          m_context(pcre2_match_context_create(nullptr))
    {
        if (m_stack && m_context)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~TMatchContext()
    {
        pcre2_match_context_free(m_context);
        pcre2_jit_stack_free(m_stack);
    }
    TMatchContext(const TMatchContext &) = delete;
    TMatchContext &operator=(const TMatchContext &) = delete;
    pcre2_match_context *Get() const { return m_context; }

private:
    pcre2_jit_stack *m_stack;
    pcre2_match_context *m_context;
};

} // namespace

struct TTextMatcher::TCompiled {
    pcre2_code *code = nullptr;
    ~TCompiled() { pcre2_code_free(code); }
};

TTextMatcher::TTextMatcher(const TTextQuery &query) : m_query(query)
{
    if (query.text.isEmpty()) {
        m_error = QStringLiteral("Search string cannot be blank");
        return;
    }
    // Plain text is searched in bytes unless letter case must be folded beyond ASCII.
    m_useRegex = query.regularExpression || (!query.caseSensitive && !IsAscii(query.text));
    if (!m_useRegex) {
        m_needle = query.text.toUtf8();
        if (!query.caseSensitive) {
            for (char &c : m_needle)
                c = char(Fold(static_cast<unsigned char>(c)));
        }
        // An 8-bit document shows each byte as its Latin-1 character, so that is what a text
        // beyond ASCII is found by there; one with a character Latin-1 lacks is not found.
        m_asciiNeedle = IsAscii(query.text);
        m_hasNeedle8 = std::all_of(query.text.begin(), query.text.end(),
                                   [](QChar c) { return c.unicode() <= 0xFF; });
        if (m_hasNeedle8)
            m_needle8 = query.text.toLatin1();
        m_valid = true;
        return;
    }
    QString pattern = query.regularExpression ? query.text : QRegularExpression::escape(query.text);
    if (query.wholeWords)
        pattern = QStringLiteral("(?<![\\p{L}\\p{N}_])(?:%1)(?![\\p{L}\\p{N}_])").arg(pattern);
    pattern = TextSearch::LinePattern(pattern);
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!query.caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    m_regex.setPattern(pattern);
    m_regex.setPatternOptions(options);
    if (!m_regex.isValid()) {
        m_error = QStringLiteral("Invalid regular expression: %1").arg(m_regex.errorString());
        return;
    }
    m_regex.optimize();
    m_valid = true;
    // The same pattern and options as QRegularExpression gives PCRE2 (it adds UTF itself);
    // invalid UTF-8 is never reached here, and is a mismatch rather than an error if it were.
    const QByteArray utf8 = pattern.toUtf8();
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE;
    if (!query.caseSensitive)
        flags |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()),
                                     PCRE2_SIZE(utf8.size()), flags, &error, &errorOffset, nullptr);
    if (code) {
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT it is only slower
        m_bytes = std::make_unique<TCompiled>();
        m_bytes->code = code;
    }
}

TTextMatcher::~TTextMatcher() = default;

void TTextMatcher::FindAll(QByteArrayView doc,
                           const std::function<bool(const TDocMatch &)> &visit) const
{
    if (!m_valid || doc.isEmpty())
        return;
    if (m_useRegex && m_bytes && QUtf8StringView(doc).isValidUtf8())
        FindRegexUtf8(doc, visit);
    else if (m_useRegex)
        FindRegex(doc, visit);
    else
        FindPlain(doc, visit);
}

void TTextMatcher::FindPlain(QByteArrayView doc,
                             const std::function<bool(const TDocMatch &)> &visit) const
{
    const char *d = doc.data();
    const qsizetype n = doc.size();
    qsizetype len = m_needle.size();
    const char *needle = m_needle.constData();
    TLineLocator lines(doc);
    int latin1 = -1; // decided at the first hit, or first of all when the bytes depend on it
    if (!m_asciiNeedle) {
        latin1 = QUtf8StringView(doc).isValidUtf8() ? 0 : 1;
        if (latin1 == 1) {
            if (!m_hasNeedle8)
                return;
            needle = m_needle8.constData();
            len = m_needle8.size();
        }
    }
    // The case-folding search needs a table per needle, built once per document.
    const bool fold = !m_query.caseSensitive;
    const auto find = [=](const char *from) { return FindNeedle(from, d + n, needle, len, fold); };
    const char *at = d;
    while (at + len <= d + n) {
        const char *hit = find(at);
        if (!hit)
            return;
        const qsizetype start = hit - d;
        const qsizetype end = start + len;
        if (m_query.wholeWords &&
            (TextSearch::WordCharBefore(doc, start) || TextSearch::WordCharAt(doc, end))) {
            at = hit + 1;
            continue;
        }
        if (latin1 < 0)
            latin1 = QUtf8StringView(doc).isValidUtf8() ? 0 : 1;
        lines.Seek(start);
        TDocMatch m;
        m.line = lines.Line();
        m.lineStart = lines.LineStart();
        m.lineEnd = lines.LineEnd(start);
        m.start = start;
        m.end = end;
        m.latin1 = latin1 == 1;
        if (!visit(m))
            return;
        at = hit + len;
    }
}

void TTextMatcher::FindRegex(QByteArrayView doc,
                             const std::function<bool(const TDocMatch &)> &visit) const
{
    // Text that is not UTF-8 is read byte by byte, as the editor's own search does.
    bool latin1 = false;
    qsizetype bom = 0;
    const QString text = TextSearch::ExpressionText(doc, latin1, bom);
    const bool sameOffsets = text.size() + bom == doc.size();
    TLineLocator lines(doc);
    // Unit to byte offsets, forward only.
    qsizetype unit = 0, byte = bom;
    const auto toByte = [&](qsizetype target) {
        if (sameOffsets)
            return target + bom;
        byte += Utf8Length(QStringView(text).mid(unit, target - unit), false);
        unit = target;
        return byte;
    };
    const qsizetype size = text.size();
    qsizetype from = 0;
    while (from <= size) {
        // Decoded text is valid UTF-16: checking it again at every call would cost a pass
        // over the whole document per matching line.
        const QRegularExpressionMatch first =
            m_regex.match(text, from, QRegularExpression::NormalMatch,
                          QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!first.hasMatch())
            return;
        const qsizetype s = first.capturedStart();
        qsizetype lineStartUnit = s;
        while (lineStartUnit > from && !IsBreak(text.at(lineStartUnit - 1).unicode()))
            --lineStartUnit;
        // An empty last line after a final break holds no text worth reporting.
        if (s == size && lineStartUnit == size && size > 0)
            return;
        qsizetype lineEndUnit = s;
        while (lineEndUnit < size && !IsBreak(text.at(lineEndUnit).unicode()))
            ++lineEndUnit;
        // The byte order mark is the first line's, though no pattern sees it.
        const qsizetype textStartByte = toByte(lineStartUnit);
        const qsizetype lineStartByte = lineStartUnit == 0 ? 0 : textStartByte;
        lines.Seek(lineStartByte);
        const QStringView line = QStringView(text).mid(lineStartUnit, lineEndUnit - lineStartUnit);
        const qsizetype lineEndByte = textStartByte + Utf8Length(line, latin1);
        // Unit offsets within the line, converted forward only.
        qsizetype lu = 0, lb = textStartByte;
        const auto report = [&](const QRegularExpressionMatch &m, qsizetype start) {
            TDocMatch dm;
            dm.line = lines.Line();
            dm.lineStart = lineStartByte;
            dm.lineEnd = lineEndByte;
            lb += Utf8Length(line.mid(lu, start - lu), latin1);
            lu = start;
            dm.start = lb;
            dm.end = lb + Utf8Length(line.mid(lu, m.capturedLength()), latin1);
            dm.latin1 = latin1;
            const TGroupText groups = [&m](int n) { return m.captured(n); };
            dm.groups = &groups;
            return visit(dm);
        };
        // The match that found the line is its first one when it stays inside the line; the
        // line is matched again only for the matches after it, from where it ends. An empty
        // first match, or one running past the line, has the whole line matched on its own.
        qsizetype rest = 0;
        if (first.capturedLength() > 0 && first.capturedEnd() <= lineEndUnit) {
            if (!report(first, s - lineStartUnit))
                return;
            rest = first.capturedEnd() - lineStartUnit;
        }
        auto it = m_regex.globalMatch(line, rest, QRegularExpression::NormalMatch,
                                      QRegularExpression::DontCheckSubjectStringMatchOption);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!report(m, m.capturedStart()))
                return;
        }
        if (lineEndUnit >= size)
            return;
        const qsizetype breakLength =
            (text.at(lineEndUnit) == QLatin1Char('\r') && lineEndUnit + 1 < size &&
             text.at(lineEndUnit + 1) == QLatin1Char('\n'))
                ? 2
                : 1;
        from = lineEndUnit + breakLength;
    }
}

void TTextMatcher::FindRegexUtf8(QByteArrayView doc,
                                 const std::function<bool(const TDocMatch &)> &visit) const
{
    thread_local const TMatchContext context;
    pcre2_code *code = m_bytes->code;
    const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data *)> data(
        pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
    if (!data)
        return;
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data.get());
    const uint32_t pairs = pcre2_get_ovector_count(data.get());
    // No pattern sees a byte order mark at the start, though it belongs to the first line.
    const qsizetype bom = doc.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const char *text = doc.data() + bom;
    const qsizetype size = doc.size() - bom;
    const auto subject = [](const char *p) { return reinterpret_cast<PCRE2_SPTR>(p); };
    const auto isBreak = [text](qsizetype i) { return text[i] == '\n' || text[i] == '\r'; };
    // Group n of the last match, made over the subject at base.
    const char *base = text;
    const TGroupText groups = [&](int n) {
        if (n < 0 || uint32_t(n) >= pairs || ov[2 * n] == PCRE2_UNSET)
            return QString();
        return QString::fromUtf8(base + ov[2 * n], qsizetype(ov[2 * n + 1] - ov[2 * n]));
    };
    TLineLocator lines(doc);
    qsizetype from = 0;
    while (from <= size) {
        base = text;
        if (pcre2_match(code, subject(text), PCRE2_SIZE(size), PCRE2_SIZE(from), 0, data.get(),
                        context.Get()) < 0)
            return;
        const qsizetype s = qsizetype(ov[0]);
        const qsizetype e = qsizetype(ov[1]);
        qsizetype lineStart = s;
        while (lineStart > from && !isBreak(lineStart - 1))
            --lineStart;
        // An empty last line after a final break holds no text worth reporting.
        if (s == size && lineStart == size && size > 0)
            return;
        qsizetype lineEnd = s;
        while (lineEnd < size && !isBreak(lineEnd))
            ++lineEnd;
        const qsizetype textStartByte = lineStart + bom;
        const qsizetype lineStartByte = lineStart == 0 ? 0 : textStartByte;
        lines.Seek(lineStartByte);
        const auto report = [&](qsizetype start, qsizetype end) {
            TDocMatch dm;
            dm.line = lines.Line();
            dm.lineStart = lineStartByte;
            dm.lineEnd = lineEnd + bom;
            dm.start = textStartByte + start;
            dm.end = textStartByte + end;
            dm.groups = &groups;
            return visit(dm);
        };
        // The match that found the line is its first one when it stays inside the line; the
        // line alone is matched for the matches after it, from where it ends, stepping over
        // empty matches as QRegularExpression's global match does. An empty first match, or
        // one running past the line, has the whole line matched on its own.
        qsizetype at = 0;
        if (e > s && e <= lineEnd) {
            if (!report(s - lineStart, e - lineStart))
                return;
            at = e - lineStart;
        }
        const char *line = text + lineStart;
        const qsizetype length = lineEnd - lineStart;
        bool afterEmpty = false;
        base = line;
        while (at <= length) {
            int rc = pcre2_match(code, subject(line), PCRE2_SIZE(length), PCRE2_SIZE(at),
                                 afterEmpty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0,
                                 data.get(), context.Get());
            if (rc == PCRE2_ERROR_NOMATCH && afterEmpty) {
                ++at; // one character on, over its continuation bytes
                while (at < length && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
                    ++at;
                if (at > length)
                    break;
                rc = pcre2_match(code, subject(line), PCRE2_SIZE(length), PCRE2_SIZE(at), 0,
                                 data.get(), context.Get());
            }
            if (rc < 0)
                break;
            if (!report(qsizetype(ov[0]), qsizetype(ov[1])))
                return;
            afterEmpty = ov[0] == ov[1];
            at = qsizetype(ov[1]);
        }
        if (lineEnd >= size)
            return;
        from = lineEnd +
               (text[lineEnd] == '\r' && lineEnd + 1 < size && text[lineEnd + 1] == '\n' ? 2 : 1);
    }
}

QByteArray TTextMatcher::Replacement(const TDocMatch &match, const QString &replaceText) const
{
    const QString text = match.groups && m_query.regularExpression
                             ? TextSearch::ExpandReplacement(*match.groups, replaceText)
                             : replaceText;
    return match.latin1 ? text.toLatin1() : text.toUtf8();
}

QList<TTextEdit> TTextMatcher::PlanReplacements(QByteArrayView doc,
                                                const QString &replaceText) const
{
    QList<TTextEdit> edits;
    FindAll(doc, [&](const TDocMatch &m) {
        edits.append({m.start, m.end, Replacement(m, replaceText)});
        return true;
    });
    return edits;
}

namespace TextSearch
{

namespace
{

// The character whose UTF-8 sequence starts at pos; a stray byte stands for itself.
char32_t CharAt(QByteArrayView doc, qsizetype pos)
{
    const auto *p = reinterpret_cast<const unsigned char *>(doc.data()) + pos;
    const qsizetype left = doc.size() - pos;
    const unsigned char c = p[0];
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (len == 1 || left < len)
        return c;
    char32_t cp = c & (0x3F >> (len - 1));
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return cp;
}

bool IsWordChar(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(c);
}

} // namespace

bool WordCharAt(QByteArrayView doc, qsizetype pos)
{
    return pos < doc.size() && IsWordChar(CharAt(doc, pos));
}

bool WordCharBefore(QByteArrayView doc, qsizetype pos)
{
    if (pos <= 0)
        return false;
    qsizetype lead = pos - 1;
    while (lead > 0 && pos - lead < 4 && (static_cast<unsigned char>(doc[lead]) & 0xC0) == 0x80)
        --lead;
    return IsWordChar(CharAt(doc, lead));
}

QString ExpressionText(QByteArrayView doc, bool &latin1, qsizetype &bomBytes)
{
    latin1 = !QUtf8StringView(doc).isValidUtf8();
    bomBytes = 0;
    if (latin1)
        return QString::fromLatin1(doc);
    if (doc.startsWith("\xEF\xBB\xBF"))
        bomBytes = 3;
    // QString::fromUtf8 would drop a mark at the start of what it is given: a second one (or
    // the first, had it not been skipped) must stay, or every offset after it moves.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(doc.sliced(bomBytes));
}

QString LinePattern(const QString &pattern)
{
    return QStringLiteral("(*ANYCRLF)") + pattern;
}

QString ExpandReplacement(const QRegularExpressionMatch &match, const QString &replacement)
{
    return ExpandReplacement([&match](int n) { return match.captured(n); }, replacement);
}

QString ExpandReplacement(const TGroupText &group, const QString &replacement)
{
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == QLatin1Char('\\') && i + 1 < replacement.size()) {
            const QChar n = replacement.at(++i);
            out += n == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                   : n == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                           : n;
        } else if (c == QLatin1Char('$') && i + 1 < replacement.size() &&
                   replacement.at(i + 1).isDigit()) {
            out += group(replacement.at(++i).digitValue());
        } else if (c == QLatin1Char('$') && i + 1 < replacement.size() &&
                   replacement.at(i + 1) == QLatin1Char('{')) {
            const qsizetype close = replacement.indexOf(QLatin1Char('}'), i + 2);
            bool ok = false;
            const int n = close < 0 ? -1 : replacement.mid(i + 2, close - i - 2).toInt(&ok);
            if (!ok) {
                out += c;
                continue;
            }
            out += group(n);
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray ApplyEdits(QByteArrayView doc, const QList<TTextEdit> &edits)
{
    QByteArray out;
    qsizetype grow = 0;
    for (const TTextEdit &e : edits)
        grow += e.bytes.size() - (e.end - e.start);
    out.reserve(doc.size() + qMax<qsizetype>(0, grow));
    qsizetype at = 0;
    for (const TTextEdit &e : edits) {
        out.append(doc.sliced(at, e.start - at));
        out.append(e.bytes);
        at = e.end;
    }
    out.append(doc.sliced(at));
    return out;
}

} // namespace TextSearch
