// The bracket matcher: finds the partner of the bracket token at a text position, comparing only
// tokens of the highlighter's symbol kind, so brackets inside strings and comments never match.
// The editor window draws both brackets from the result (bracketmarks.h).
#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class TSynEditor;

// The token kind the PHP highlighter gives to symbols.
constexpr int tkSymbolKind = 7;

struct TSynTokenMatch {
    const char *OpenToken;
    const char *CloseToken;
    int TokenKind;
};

// Positions are (column, line) from 1; columns count characters.
struct TSynTokenMatches {
    QString OpenToken;
    QPoint OpenTokenPos;
    QString CloseToken;
    QPoint CloseTokenPos;
    int TokenKind = 0;
    QString TokenAttri; // the highlighter attribute (style name) of the token at the position
};

// "(" ")", "[" "]", "{" "}", each of the symbol kind.
const QList<TSynTokenMatch> &PhpTokenPairs();

// The kind of a lexer style: tkSymbolKind for operator styles, 0 otherwise.
int TokenKindOfStyle(const TSynEditor *editor, int style);

// 0: the token at position is none of the pairs; 1: an opener without partner; 2: an opener
// with its partner; -1: a closer without partner; -2: a closer with its partner.
int FindTokenPartner(TSynEditor *editor, const QPoint &position,
                     const QList<TSynTokenMatch> &pairs, TSynTokenMatches &matches);
// As FindTokenPartner, and when that finds no pair token and the column is 2 or more, one
// column to the left, so a bracket just before the caret counts.
int FindTokenPartnerNear(TSynEditor *editor, const QPoint &position,
                         const QList<TSynTokenMatch> &pairs, TSynTokenMatches &matches);
