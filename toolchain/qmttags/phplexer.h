// A PHP 8 tokenizer for the tags tool: inline HTML, open and close tags, comments and doc
// comments, attributes, single- and double-quoted strings with nested interpolation,
// heredoc and nowdoc, names, variables, numbers and punctuation. It keeps only what a
// declaration parser needs: each token's kind, text, line and whether blanks preceded it.
// Faults PHP would reject are noted with where they begin, so the first can be reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmttags {

enum class TokKind : unsigned char {
    Name,      // identifiers, keywords and qualified names (Foo\Bar, \Foo)
    Variable,  // $name
    Number,
    String,    // any string literal, heredoc and nowdoc included
    DocComment,
    Punct,     // operators and punctuation; "::", "->", "?->", "=>", "..." are one token
    AttrOpen,  // "#[" (the matching "]" is an ordinary Punct)
    CloseTag,  // "?>" (ends a statement)
    End
};

// Packed to 24 bytes: a large generated file holds hundreds of thousands of tokens.
struct Token {
    TokKind kind;
    bool spaceBefore;
    int line;
    std::string_view text;
};

struct LexError {
    int line = 0;
    std::string message;
    size_t offset = 0; // where in the source it begins
};

// Tokenizes the whole source; src must outlive the tokens. Returns false with err filled when
// the source ends inside a comment, string or heredoc (the tokens so far are kept). Faults
// the tokens can go on past (a byte PHP rejects, a "<<<" without a proper label) are added to
// faults, in source order. Code after a statement __halt_compiler(); is data and not read.
// With php5, "#" always starts a comment (attributes came with PHP 8).
bool Tokenize(std::string_view src, std::vector<Token> &tokens, LexError &err,
              std::vector<LexError> &faults, bool php5 = false);

// The first bracket ("(", "[", "{", "#[") that does not pair up: a closer with nothing open,
// a closer of another kind, or, when the tokens reach the end of the source (complete), the
// innermost one left open. False when all pair up.
bool CheckBrackets(const std::vector<Token> &tokens, std::string_view src, bool complete,
                   LexError &fault);

} // namespace qmttags
