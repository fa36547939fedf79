// The tokenizer, and the check that brackets pair up. Strings are skipped as whole tokens;
// "{$" and "${" inside double-quoted strings and heredocs open nested code that is tokenized
// (and discarded) up to its brace.
#include "phplexer.h"

#include <cstdio>
#include <cstring>

namespace qmttags {
namespace {

// Bytes from 0x80 up count as name bytes, so a UTF-8 name is taken byte by byte without being
// decoded.
bool IsNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Only a's ASCII capitals are folded, so b must already be lower case: "PHP" matches "php", but
// nothing matches "PHP".
bool IEquals(std::string_view a, const char *b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

// Moves pos and line forward together over the source and appends tokens to the caller's vector.
// Fatal errors go to error, and faults the scan can get past go to faults.
class Lexer {
public:
    Lexer(std::string_view src, std::vector<Token> &out, LexError &err,
          std::vector<LexError> &passed, bool php5Rules)
        : s(src), tokens(out), error(err), faults(passed), php5(php5Rules) {}

    // Inline HTML and PHP code alternate. Code returns at each close tag, and the loop ends when
    // the source is used up. The End token is pushed here on success and by Fail otherwise, so the
    // token list always ends in End.
    bool Run()
    {
        Html();
        while (pos < s.size()) {
            if (!Code(false))
                return false;
            if (pos < s.size())
                Html();
        }
        tokens.push_back({TokKind::End, true, line, {}});
        return true;
    }

private:
    std::string_view s;
    std::vector<Token> &tokens;
    LexError &error;
    std::vector<LexError> &faults;
    bool php5;
    // pos is a byte offset into s. line is 1-based and counts the line feeds passed so far.
    size_t pos = 0;
    int line = 1;
    // Set by blanks, comments, open tags and skipped bytes. Emit stores it as spaceBefore and
    // clears it.
    bool space = true;
    bool halting = false; // __halt_compiler was read: its statement ends the code

    // Pushes End with the current line, so the parser's walk over the tokens stops even when
    // lexing stopped early.
    bool Fail(int at, size_t offset, const char *message)
    {
        error = {at, message, offset};
        tokens.push_back({TokKind::End, true, line, {}});
        return false;
    }

    void Fault(int at, size_t offset, std::string message)
    {
        faults.push_back({at, std::move(message), offset});
    }

    // After the statement of __halt_compiler, the rest of the file is data.
    bool Halted()
    {
        // Once __halt_compiler's statement has ended, the rest of the source is passed over, so no
        // more tokens come and Run's loop ends.
        if (!halting)
            return false;
        Advance(s.size() - pos);
        return true;
    }

    // Whether the next token begins a statement: only there is __halt_compiler the
    // keyword ("Foo::__halt_compiler()" and "function __halt_compiler" name members).
    bool AtStatementStart() const
    {
        // Walks back past doc comments to the last real token. An empty list means the start of
        // the code, which counts as a statement start.
        for (size_t k = tokens.size(); k > 0; --k) {
            const Token &t = tokens[k - 1];
            if (t.kind == TokKind::DocComment)
                continue;
            return t.kind == TokKind::CloseTag
                || (t.kind == TokKind::Punct
                    && (t.text == ";" || t.text == "{" || t.text == "}"));
        }
        return true;
    }

    void Advance(size_t n)
    {
        // n is clamped to what is left. With 2 bytes left and n = 5, pos stops at s.size(). Every
        // byte passed is checked for '\n' so line stays right.
        const size_t end = n < s.size() - pos ? pos + n : s.size();
        if (n < 16) { // operators and escapes: a call to memchr costs more than the bytes
            for (; pos < end; ++pos)
                line += s[pos] == '\n';
            return;
        }
        const char *p = s.data() + pos;
        const char *const stop = s.data() + end;
        // Each hit counts one line and resumes after it. A null result means no line feed is left
        // before stop.
        while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(stop - p))))) {
            ++line;
            ++p;
        }
        pos = end;
    }

    static bool IsBlank(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    }

    void Emit(TokKind kind, size_t start, int at)
    {
        // The text spans from start to the current pos, so the caller must have moved pos past the
        // token before calling.
        tokens.push_back({kind, space, at, s.substr(start, pos - start)});
        space = false;
    }

    // Inline HTML up to and including the next open tag.
    void Html()
    {
        while (pos < s.size()) {
            // "<?php" counts only when no name byte follows, and its letters may be any case.
            // "<?PHP " opens code, while "<?phpinfo" falls to the short tag branch, leaving
            // "phpinfo" as a name.
            const size_t lt = s.find("<?", pos);
            if (lt == std::string_view::npos) {
                Advance(s.size() - pos);
                return;
            }
            Advance(lt - pos);
            if (pos + 5 <= s.size() && IEquals(s.substr(pos + 2, 3), "php")
                && (pos + 5 == s.size() || !IsNameChar((unsigned char)s[pos + 5]))) {
                Advance(5);
            } else if (pos + 2 < s.size() && s[pos + 2] == '=') {
                // "<?=" is consumed whole, and the echo expression after it is lexed as code.
                Advance(3);
            } else if (pos + 5 <= s.size() && IEquals(s.substr(pos + 2, 3), "xml")) {
                // An XML declaration in a page is text: short open tags never mean it.
                Advance(5);
                // The loop goes on looking for a real open tag after the "<?xml".
                continue;
            } else {
                Advance(2);
            }
            // Whatever follows an open tag is treated as if blanks preceded it.
            space = true;
            return;
        }
    }

    // PHP code until a close tag (top level) or, nested in a string, the brace that closes
    // the interpolation. False on an unterminated construct.
    bool Code(bool nested)
    {
        // Counts "{" opened inside nested code, so that only the brace balancing the interpolation
        // ends it.
        int depth = 0;
        while (pos < s.size()) {
            const unsigned char c = (unsigned char)s[pos];
            const int at = line;
            const size_t start = pos;
            // Blanks are skipped inline and not emitted, and each line feed is counted as it is
            // passed.
            if (IsBlank(c)) {
                do {
                    line += s[pos] == '\n';
                    ++pos;
                } while (pos < s.size() && IsBlank((unsigned char)s[pos]));
                space = true;
                continue;
            }
            // A control byte is recorded as a fault and skipped, and lexing goes on.
            if (c < 0x20 || c == 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", unsigned(c));
                Fault(at, start, std::string("syntax error, unexpected character ") + hex);
                Advance(1);
                space = true;
                continue;
            }
            // Only top-level code has close tags. Inside an interpolation "?>" falls through to
            // Punct as "?" and ">".
            if (c == '?' && pos + 1 < s.size() && s[pos + 1] == '>' && !nested) {
                Advance(2);
                Emit(TokKind::CloseTag, start, at);
                if (Halted())
                    return true;
                // A line feed right after the close tag belongs to it.
                if (pos < s.size() && s[pos] == '\n')
                    Advance(1);
                else if (pos + 1 < s.size() && s[pos] == '\r' && s[pos + 1] == '\n')
                    Advance(2);
                return true;
            }
            // "#[" opens an attribute only under PHP 8 rules. Under php5 it falls to the comment
            // branch below.
            if (c == '#' && !php5 && pos + 1 < s.size() && s[pos + 1] == '[') {
                Advance(2);
                Emit(TokKind::AttrOpen, start, at);
                continue;
            }
            if (c == '#' || (c == '/' && pos + 1 < s.size() && s[pos + 1] == '/')) {
                LineComment(nested);
                continue;
            }
            if (c == '/' && pos + 1 < s.size() && s[pos + 1] == '*') {
                const size_t end = s.find("*/", pos + 2);
                if (end == std::string_view::npos)
                    return Fail(at, start, "syntax error, unterminated comment starting");
                const bool doc = pos + 2 < s.size() && s[pos + 2] == '*' && end > pos + 2;
                Advance(end + 2 - pos);
                if (doc)
                    Emit(TokKind::DocComment, start, at);
                space = true;
                continue;
            }
            // A "$" not followed by a name start, as in the first "$" of "$$a", is lexed later as
            // a one-byte Punct.
            if (c == '$' && pos + 1 < s.size() && IsNameStart((unsigned char)s[pos + 1])) {
                ++pos; // no name byte is a line feed
                while (pos < s.size() && IsNameChar((unsigned char)s[pos]))
                    ++pos;
                Emit(TokKind::Variable, start, at);
                continue;
            }
            if (IsNameStart(c) || (c == '\\' && pos + 1 < s.size()
                                   && IsNameStart((unsigned char)s[pos + 1]))) {
                // This must be worked out before Emit, which would make the name itself the last
                // token.
                const bool statement = AtStatementStart();
                Name();
                Emit(TokKind::Name, start, at);
                // Only a top-level __halt_compiler at a statement start sets halting, so
                // "Foo::__halt_compiler" does not.
                if (!nested && statement && IEquals(tokens.back().text, "__halt_compiler"))
                    halting = true;
                continue;
            }
            // Digits, letters and dots are all taken, so "1.5e3" and "0x1F" are each one Number
            // token.
            if (c >= '0' && c <= '9') {
                while (pos < s.size() && (IsNameChar((unsigned char)s[pos]) || s[pos] == '.'))
                    ++pos;
                Emit(TokKind::Number, start, at);
                continue;
            }
            if (c == '\'') {
                if (!Quoted('\''))
                    return Fail(at, start, "syntax error, unterminated string starting");
                Emit(TokKind::String, start, at);
                continue;
            }
            if (c == '"' || c == '`') {
                if (!Interpolated(char(c)))
                    return Fail(at, start, "syntax error, unterminated string starting");
                Emit(TokKind::String, start, at);
                continue;
            }
            // A heredoc returns 1 when read as a string, -1 when it runs to the end of the source,
            // and 0 for a bad start, which is recorded as a fault before lexing goes on.
            if (c == '<' && s.substr(pos, 3) == "<<<") {
                std::string why;
                const int r = Heredoc(why);
                if (r < 0)
                    return Fail(at, start, "syntax error, unterminated heredoc starting");
                if (r > 0) {
                    Emit(TokKind::String, start, at);
                } else {
                    Fault(at, start, std::move(why));
                    space = true;
                }
                continue;
            }
            if (nested) {
                if (c == '{')
                    ++depth;
                // The post-decrement tests depth before lowering it. A "}" at depth 0 closes the
                // interpolation and is consumed without a token.
                if (c == '}' && depth-- == 0) {
                    Advance(1);
                    return true;
                }
            }
            Punct();
            Emit(TokKind::Punct, start, at);
            // With halting set, the ";" ending "__halt_compiler();" stops the code.
            if (c == ';' && Halted())
                return true;
        }
        // Nested code that reaches the end of the source never found its closing brace.
        if (nested)
            return Fail(line, pos, "syntax error, unexpected end of file in string");
        return true;
    }

    // The line feed is left for the blank loop to count. At top level "?>" also ends the comment,
    // so the close tag still counts. The comment yields no token.
    void LineComment(bool nested)
    {
        while (pos < s.size() && s[pos] != '\n') {
            if (!nested && s[pos] == '?' && pos + 1 < s.size() && s[pos + 1] == '>')
                break;
            ++pos;
        }
        space = true;
    }

    void Name()
    {
        if (s[pos] == '\\')
            ++pos;
        for (;;) {
            while (pos < s.size() && IsNameChar((unsigned char)s[pos]))
                ++pos;
            if (pos + 1 < s.size() && s[pos] == '\\' && IsNameStart((unsigned char)s[pos + 1]))
                ++pos;
            else
                return;
        }
    }

    // One operator: "?->", "...", "<=>", "===", "!==" and the two-character ones the
    // parser tells apart are single tokens.
    void Punct()
    {
        // Past the end, '\0' stands for the next byte, which matches no case, so one byte is
        // taken.
        const char c1 = pos + 1 < s.size() ? s[pos + 1] : '\0';
        const char c2 = pos + 2 < s.size() ? s[pos + 2] : '\0';
        size_t n = 1;
        switch (s[pos]) {
        case '?': n = c1 == '-' && c2 == '>' ? 3 : c1 == '?' ? 2 : 1; break;
        case '.': n = c1 == '.' && c2 == '.' ? 3 : 1; break;
        case ':': n = c1 == ':' ? 2 : 1; break;
        case '-': n = c1 == '>' || c1 == '-' ? 2 : 1; break;
        case '=': n = c1 == '=' && c2 == '=' ? 3 : c1 == '>' || c1 == '=' ? 2 : 1; break;
        case '<': n = c1 == '=' && c2 == '>' ? 3 : c1 == '=' ? 2 : 1; break;
        case '!': n = c1 == '=' && c2 == '=' ? 3 : c1 == '=' ? 2 : 1; break;
        case '>': n = c1 == '=' ? 2 : 1; break;
        case '&': n = c1 == '&' ? 2 : 1; break;
        case '|': n = c1 == '|' ? 2 : 1; break;
        case '+': n = c1 == '+' ? 2 : 1; break;
        case '*': n = c1 == '*' ? 2 : 1; break;
        default: break;
        }
        Advance(n);
    }

    // Called with pos on the opening quote. After a backslash both bytes are skipped through
    // Advance, so an escaped line feed is still counted. Returns false when the source ends first.
    bool Quoted(char quote)
    {
        ++pos;
        while (pos < s.size()) {
            const char c = s[pos];
            if (c == '\\') {
                Advance(2);
                continue;
            }
            ++pos;
            if (c == quote)
                return true;
            line += c == '\n';
        }
        return false;
    }

    // Skips "{$ ... }" or "${ ... }" code inside a string; pos is on the "{" or "$".
    bool Interpolation()
    {
        // Nested code is tokenized on the side and dropped: it declares nothing.
        std::vector<Token> scratch;
        // The inner lexer shares the source and the faults list but keeps its own tokens and
        // error. On failure that error is copied out.
        LexError nestedError;
        Lexer inner(s, scratch, nestedError, faults, php5);
        // For "{$" the inner lexer starts on the "$", so the variable is lexed. For "${" it starts
        // past both bytes.
        inner.pos = pos + (s[pos] == '$' ? 2 : 1);
        inner.line = line;
        if (!inner.Code(true)) {
            error = nestedError;
            return false;
        }
        // Advance counts the line feeds of the skipped span again, so line agrees with the inner
        // lexer's.
        Advance(inner.pos - pos);
        return true;
    }

    // Used for double quotes and backticks alike. Escapes are skipped whole, so an escaped quote
    // does not end the string.
    bool Interpolated(char quote)
    {
        Advance(1);
        while (pos < s.size()) {
            const char c = s[pos];
            if (c == '\\') {
                Advance(2);
                continue;
            }
            if (c == quote) {
                ++pos;
                return true;
            }
            if ((c == '{' && pos + 1 < s.size() && s[pos + 1] == '$')
                || (c == '$' && pos + 1 < s.size() && s[pos + 1] == '{')) {
                if (!Interpolation())
                    return false;
                continue;
            }
            line += c == '\n';
            ++pos;
        }
        return false;
    }

    // 1: a heredoc or nowdoc was skipped; -1: unterminated; 0: PHP rejects its start, why
    // says how, and "<<<" with what there is of the label is passed over.
    int Heredoc(std::string &why)
    {
        // Spaces and tabs may follow "<<<". A single-quoted label gives a nowdoc, and a
        // double-quoted one behaves like a bare label.
        size_t p = pos + 3;
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
            ++p;
        char quote = 0;
        if (p < s.size() && (s[p] == '\'' || s[p] == '"'))
            quote = s[p++];
        const size_t idStart = p;
        while (p < s.size() && IsNameChar((unsigned char)s[p]))
            ++p;
        // The label must begin with a name start, so "<<<1A" or "<<<" followed by a blank line is
        // rejected here.
        if (p == idStart || !IsNameStart((unsigned char)s[idStart])) {
            why = "syntax error, '<<<' without a heredoc label";
            Advance(3);
            return 0;
        }
        const std::string_view id = s.substr(idStart, p - idStart);
        if (quote) {
            if (p >= s.size() || s[p] != quote) {
                why = "syntax error, unclosed quote around the heredoc label";
                Advance(p - pos);
                return 0;
            }
            ++p;
        }
        // The label must end its line, with either "\n" or "\r\n".
        if (p < s.size() && s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n')
            ++p;
        if (p >= s.size() || s[p] != '\n') {
            why = "syntax error, no line break after the heredoc label";
            Advance(p - pos);
            return 0;
        }
        Advance(p + 1 - pos);
        // Nowdoc bodies are raw: no escapes and no interpolation.
        const bool interpolate = quote != '\'';
        // The body ends at a line whose first non-blank text is the identifier, not followed
        // by a name character.
        bool lineStart = true;
        while (pos < s.size()) {
            if (lineStart) {
                size_t q = pos;
                while (q < s.size() && (s[q] == ' ' || s[q] == '\t'))
                    ++q;
                // The closing label may be indented. With label EOT, the line "  EOT;" ends the
                // body, but "  EOTX" does not.
                if (s.substr(q, id.size()) == id
                    && (q + id.size() == s.size() || !IsNameChar((unsigned char)s[q + id.size()]))) {
                    // Only the label is consumed. Anything after it on the line, such as ";", is
                    // lexed as code.
                    Advance(q + id.size() - pos);
                    return 1;
                }
            }
            const char c = s[pos];
            lineStart = c == '\n';
            if (interpolate && c == '\\') {
                Advance(2);
                // When the escaped byte was a line feed, the next byte starts a line and may begin
                // the closing label.
                lineStart = pos > 0 && s[pos - 1] == '\n';
                continue;
            }
            if (interpolate && ((c == '{' && pos + 1 < s.size() && s[pos + 1] == '$')
                                || (c == '$' && pos + 1 < s.size() && s[pos + 1] == '{'))) {
                if (!Interpolation())
                    return -1;
                continue;
            }
            Advance(1);
        }
        return -1;
    }
};

} // namespace

bool Tokenize(std::string_view src, std::vector<Token> &tokens, LexError &err,
              std::vector<LexError> &faults, bool php5)
{
    // Guesses one token for every four source bytes, to cut down reallocations.
    tokens.reserve(src.size() / 4);
    Lexer lexer(src, tokens, err, faults, php5);
    return lexer.Run();
}

// Walks the tokens with a stack of open brackets. "#[" pairs with "]" because any opener other
// than "(" or "{" wants "]".
bool CheckBrackets(const std::vector<Token> &tokens, std::string_view src, bool complete,
                   LexError &fault)
{
    struct Open {
        std::string_view text;
        int line;
    };
    std::vector<Open> open;
    for (const Token &t : tokens) {
        if (t.kind == TokKind::End)
            break;
        if (t.kind == TokKind::AttrOpen
            || (t.kind == TokKind::Punct && (t.text == "(" || t.text == "[" || t.text == "{"))) {
            open.push_back({t.text, t.line});
            continue;
        }
        if (t.kind != TokKind::Punct || (t.text != ")" && t.text != "]" && t.text != "}"))
            continue;
        // Token texts are views into src, so the pointer difference gives the byte offset. This
        // needs the same src that was tokenized.
        const size_t at = size_t(t.text.data() - src.data());
        const std::string closer(t.text);
        if (open.empty()) {
            fault = {t.line, "syntax error, unexpected '" + closer + "'", at};
            return true;
        }
        const char opener = open.back().text.front();
        // The mismatch names the innermost open bracket and its line next to the wrong closer.
        const char wanted = opener == '(' ? ')' : opener == '{' ? '}' : ']';
        if (closer.front() != wanted) {
            fault = {t.line,
                     "syntax error, unclosed '" + std::string(open.back().text) + "' on line "
                         + std::to_string(open.back().line) + " does not match '" + closer
                         + "'",
                     at};
            return true;
        }
        open.pop_back();
    }
    // Brackets still open are reported only when the tokens reached the end of the source, since a
    // lex failure is reported on its own.
    if (open.empty() || !complete)
        return false;
    // The offset is src.size(), which places this fault after any fault inside the source.
    fault = {tokens.back().line,
             "syntax error, unclosed '" + std::string(open.back().text) + "' on line "
                 + std::to_string(open.back().line),
             src.size()};
    return true;
}

} // namespace qmttags
