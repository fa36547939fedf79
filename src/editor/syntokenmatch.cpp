// Bracket matching over the styled text: only characters of the symbol kind take part.
#include "syntokenmatch.h"

#include "syneditor.h"

#include <Qsci/qscilexer.h>

#include <array>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using Sci = QsciScintillaBase;

// The text from..to without moving the control's gap when it lies outside (the whole-text
// pointer would move the gap, which sits at the caret after typing, to the end each time).
struct TTextSpan {
    const char *data = nullptr;
    long from = 0;
    long to = 0;
    TTextSpan(const TSynEditor *ed, long start, long end) : from(start), to(end)
    {
        if (end > start)
            data = reinterpret_cast<const char *>(
                ed->SendScintilla(Sci::SCI_GETRANGEPOINTER, start, end - start));
    }
    char operator[](long pos) const { return data[pos - from]; }
};

// The first position in from..to holding a or b; to when none does.
long NextOf(const TTextSpan &text, long from, long to, char a, char b)
{
    const char *p = text.data + (from - text.from);
    const char *end = text.data + (to - text.from);
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb));
        const int bits = _mm_movemask_epi8(hits);
        if (bits)
            return text.from + long(p - text.data) + __builtin_ctz(unsigned(bits));
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b)
            return text.from + long(p - text.data);
    return to;
}

struct TScan {
    TSynEditor *ed;
    char open;
    char close;
    std::array<signed char, 256> kinds; // per style: 1 symbol, 0 not, -1 not yet asked

    TScan(TSynEditor *editor, char o, char c) : ed(editor), open(o), close(c) { kinds.fill(-1); }

    bool IsSymbolStyle(int style)
    {
        if (kinds[size_t(style)] < 0)
            kinds[size_t(style)] = TokenKindOfStyle(ed, style) == tkSymbolKind ? 1 : 0;
        return kinds[size_t(style)] == 1;
    }
    // 1 for an opener, -1 for a closer, 0 for anything else at pos. Text below styledTo (the
    // control's styled part) keeps the style it had before the last change, which is right
    // unless that change opened a string or a comment (the control restyles what it shows);
    // text that never had a style (style 0 there) is styled first, ahead in slices, so that
    // styling goes only as far as the partner lies and happens once.
    int Kind(const TTextSpan &text, long pos, long &styledTo, long length)
    {
        const char c = text[pos];
        if (c != open && c != close)
            return 0;
        int style = int(ed->SendScintilla(Sci::SCI_GETSTYLEAT, pos)) & 0xFF;
        if (style == 0 && pos >= styledTo) {
            ed->EnsureStyledTo(qMin(length - 1, pos + 0xFFFF));
            styledTo = ed->SendScintilla(Sci::SCI_GETENDSTYLED);
            style = int(ed->SendScintilla(Sci::SCI_GETSTYLEAT, pos)) & 0xFF;
        }
        if (!IsSymbolStyle(style))
            return 0;
        return c == open ? 1 : -1;
    }
};

void Fill(TSynEditor *ed, long pos, QString &token, QPoint &where)
{
    where = ed->CharPosOf(pos);
    token = QString(QChar::fromLatin1(char(ed->SendScintilla(Sci::SCI_GETCHARAT, pos))));
}

} // namespace

const QList<TSynTokenMatch> &PhpTokenPairs()
{
    static const QList<TSynTokenMatch> pairs = {
        {"(", ")", tkSymbolKind}, {"[", "]", tkSymbolKind}, {"{", "}", tkSymbolKind}};
    return pairs;
}

int TokenKindOfStyle(const TSynEditor *editor, int style)
{
    const QsciLexer *lexer = editor->lexer();
    if (!lexer)
        return 0;
    return lexer->description(style).contains(QLatin1String("operator"), Qt::CaseInsensitive)
               ? tkSymbolKind
               : 0;
}

int FindTokenPartner(TSynEditor *ed, const QPoint &position, const QList<TSynTokenMatch> &pairs,
                     TSynTokenMatches &matches)
{
    if (!ed->lexer() || position.y() < 1 || position.y() > ed->LineCount() || position.x() < 1)
        return 0;
    const long line = position.y() - 1;
    const long lineEnd = ed->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    const long pos = ed->PositionOf(position.x(), position.y());
    if (pos >= lineEnd)
        return 0;
    ed->EnsureStyledTo(lineEnd);
    const char c = char(ed->SendScintilla(Sci::SCI_GETCHARAT, pos));
    const int style = int(ed->SendScintilla(Sci::SCI_GETSTYLEAT, pos));
    const int kind = TokenKindOfStyle(ed, style);
    int result = 0;
    const TSynTokenMatch *found = nullptr;
    for (const TSynTokenMatch &p : pairs) {
        if (p.TokenKind != kind)
            continue;
        if (c == p.OpenToken[0] && !p.OpenToken[1]) {
            result = 1;
        } else if (c == p.CloseToken[0] && !p.CloseToken[1]) {
            result = -1;
        } else {
            continue;
        }
        found = &p;
        break;
    }
    if (!found)
        return 0;
    matches = TSynTokenMatches();
    matches.TokenKind = kind;
    matches.TokenAttri = ed->lexer()->description(style);
    if (result == 1)
        Fill(ed, pos, matches.OpenToken, matches.OpenTokenPos);
    else
        Fill(ed, pos, matches.CloseToken, matches.CloseTokenPos);

    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    TScan scan(ed, found->OpenToken[0], found->CloseToken[0]);

    long styledTo = ed->SendScintilla(Sci::SCI_GETENDSTYLED);
    if (result == 1) {
        int level = 1;
        const TTextSpan text(ed, pos + 1, length);
        for (long p = NextOf(text, pos + 1, length, scan.open, scan.close); p < length;
             p = NextOf(text, p + 1, length, scan.open, scan.close)) {
            level += scan.Kind(text, p, styledTo, length);
            if (level == 0) {
                Fill(ed, p, matches.CloseToken, matches.CloseTokenPos);
                return 2;
            }
        }
        return 1;
    }

    // Everything above the closer is styled: the lines before it were styled up to its own.
    const TTextSpan text(ed, 0, pos);
    // The same line, left of the closer: the nearest unmatched opener is the partner.
    std::vector<long> stack;
    const long lineStart = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    for (long p = NextOf(text, lineStart, pos, scan.open, scan.close); p < pos;
         p = NextOf(text, p + 1, pos, scan.open, scan.close)) {
        const int k = scan.Kind(text, p, styledTo, length);
        if (k == 1)
            stack.push_back(p);
        else if (k == -1 && !stack.empty())
            stack.pop_back();
    }
    if (!stack.empty()) {
        Fill(ed, stack.back(), matches.OpenToken, matches.OpenTokenPos);
        return -2;
    }
    // Lines above: the openers a line leaves unmatched answer the closers still pending, the
    // last opener of the line the nearest closer.
    long pending = 1;
    for (long l = line - 1; l >= 0; --l) {
        const long start = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, l);
        const long end = ed->SendScintilla(Sci::SCI_GETLINEENDPOSITION, l);
        stack.clear();
        long closers = 0;
        for (long p = NextOf(text, start, end, scan.open, scan.close); p < end;
             p = NextOf(text, p + 1, end, scan.open, scan.close)) {
            const int k = scan.Kind(text, p, styledTo, length);
            if (k == 1)
                stack.push_back(p);
            else if (k == -1 && !stack.empty())
                stack.pop_back();
            else if (k == -1)
                ++closers;
        }
        const long open = long(stack.size());
        if (open >= pending) {
            Fill(ed, stack[size_t(open - pending)], matches.OpenToken, matches.OpenTokenPos);
            return -2;
        }
        pending = pending - open + closers;
    }
    return -1;
}

int FindTokenPartnerNear(TSynEditor *editor, const QPoint &position,
                         const QList<TSynTokenMatch> &pairs, TSynTokenMatches &matches)
{
    const int result = FindTokenPartner(editor, position, pairs, matches);
    if (result == 0 && position.x() >= 2)
        return FindTokenPartner(editor, QPoint(position.x() - 1, position.y()), pairs, matches);
    return result;
}
