// Bracket matching over the styled text: only characters of the symbol kind take part.
#include "syntokenmatch.h"

#include "syneditor.h"

#include <Qsci/qscilexer.h>

#include <vector>

namespace {

using Sci = QsciScintillaBase;

struct TScan {
    TSynEditor *ed;
    const char *text; // the whole document, valid while the text does not change
    long length;
    char open;
    char close;

    bool IsSymbol(long pos) const
    {
        return TokenKindOfStyle(ed, int(ed->SendScintilla(Sci::SCI_GETSTYLEAT, pos)))
               == tkSymbolKind;
    }
    // 1 for an opener, -1 for a closer, 0 for anything else at pos.
    int Kind(long pos) const
    {
        const char c = text[pos];
        if (c != open && c != close)
            return 0;
        if (!IsSymbol(pos))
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
    TScan scan{ed, nullptr, length, found->OpenToken[0], found->CloseToken[0]};

    if (result == 1) {
        int level = 1;
        for (long p = pos + 1; p < length; ++p) {
            if ((p & 0xFFFF) == 0 || p == pos + 1) {
                // Style ahead in slices; the text pointer may move when styling allocates.
                ed->EnsureStyledTo(qMin(length - 1, p + 0xFFFF));
                scan.text = reinterpret_cast<const char *>(
                    ed->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
            }
            const int k = scan.Kind(p);
            if (k == 0)
                continue;
            level += k;
            if (level == 0) {
                Fill(ed, p, matches.CloseToken, matches.CloseTokenPos);
                return 2;
            }
        }
        return 1;
    }

    scan.text = reinterpret_cast<const char *>(ed->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    // The same line, left of the closer: the nearest unmatched opener is the partner.
    std::vector<long> stack;
    const long lineStart = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    for (long p = lineStart; p < pos; ++p) {
        const int k = scan.Kind(p);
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
        for (long p = start; p < end; ++p) {
            const int k = scan.Kind(p);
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
