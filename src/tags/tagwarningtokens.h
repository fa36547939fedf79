// The token walk under the tag warnings: PHP text to names, variables, punctuation, strings
// and numbers, with comments, heredocs and inline HTML passed over; the words that are the
// language's own, and the names of PHP extensions a given PHP may lack.
#pragma once

#include <QString>
#include <vector>

enum class TokKind { Name, Var, Punct, Str, Num };

struct TTok {
    TokKind kind;
    qsizetype at;
    qsizetype size;
    bool literal = false; // a string whose text is known (no interpolation)
};

// The tokens of a PHP file's text; an open or close tag is a zero-length punctuation token.
std::vector<TTok> Tokenize(const QString &text);
// Words that read like a call before "(" but are the language's own (lower case).
bool IsKeyword(const QString &lower);
// A name (lower case, without namespace) of a PHP extension this PHP may lack, or of a
// function PHP 8 removed: code that runs where it exists is sound.
bool FromOptionalExtension(const QString &shortLower, bool isClass);

// The last part of a qualified name, and a name without its leading backslash.
inline QString ShortOf(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}
inline QString Plain(QString name)
{
    if (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    return name;
}
