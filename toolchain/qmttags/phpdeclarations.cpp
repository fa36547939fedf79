// The declarations the parser reads: classes (anonymous ones too), functions, methods and
// closures assigned to variables, properties, constants, enum cases and define() calls, with
// their modifiers and the first sentence of the doc comment before them.
#include "phpparser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qmttags {
namespace {

// Caps a summary in bytes. DocSummary cuts a longer text back to a UTF-8 character boundary and
// then appends "...".
constexpr size_t SummaryBytes = 200;

// A fixed set of ASCII blanks. No byte above 0x7f ever counts, so multibyte UTF-8 text is never
// split or trimmed here.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The text of a quoted string token without its quotes, when it holds nothing PHP would
// change (escapes, interpolation); false otherwise.
bool PlainString(std::string_view text, std::string &out)
{
    // A token too short to hold two quotes, or one not opened by a quote (a heredoc, say), is not
    // taken as a plain string.
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"'))
        return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    // A backslash rejects both quote styles, since single quotes still unescape \' and \\. A
    // dollar sign only matters in double quotes: 'A$B' gives A$B, while "A$B" is rejected.
    if (inner.find('\\') != std::string_view::npos
        || (text.front() == '"' && inner.find('$') != std::string_view::npos))
        return false;
    out = std::string(inner);
    return true;
}

// The body of a heredoc or nowdoc token on one line, trimmed; false when it spans lines or
// interpolates.
bool HeredocText(std::string_view text, std::string &out)
{
    // A quote before the first line feed means it lies in the opening <<<'ID' line, which marks a
    // nowdoc. Only a heredoc can interpolate.
    const bool nowdoc = text.find('\'') < text.find('\n');
    const size_t first = text.find('\n');
    const size_t last = text.rfind('\n');
    // The body lies between the first and the last line feed, so at least two are needed.
    // "<<<EOT\n  FOO \nEOT" trims to FOO.
    if (first == std::string_view::npos || last <= first)
        return false;
    std::string_view body = text.substr(first + 1, last - first - 1);
    while (!body.empty() && IsBlank(body.front()))
        body.remove_prefix(1);
    while (!body.empty() && IsBlank(body.back()))
        body.remove_suffix(1);
    if (body.empty() || body.find('\n') != std::string_view::npos
        || (!nowdoc && (body.find('$') != std::string_view::npos
                        || body.find('\\') != std::string_view::npos)))
        return false;
    out = std::string(body);
    return true;
}

// The 32-bit FNV-1a hash, with its standard offset basis and prime.
uint32_t Fnv(std::string_view s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

std::string DocSummary(std::string_view comment)
{
    if (comment.size() < 5)
        return std::string();
    comment = comment.substr(3, comment.size() - 5); // without "/**" and "*/"
    // The description: lines without their leading stars, up to a blank line or a tag.
    std::string text;
    size_t a = 0;
    // The <= lets a last line without a line feed still be read. After it, a is one past the end
    // and the loop stops.
    while (a <= comment.size()) {
        size_t b = comment.find('\n', a);
        if (b == std::string_view::npos)
            b = comment.size();
        std::string_view line = comment.substr(a, b - a);
        a = b + 1;
        // Leading blanks and stars go together, so " * Reads a file" becomes "Reads a file".
        while (!line.empty() && (IsBlank(line.front()) || line.front() == '*'))
            line.remove_prefix(1);
        while (!line.empty() && IsBlank(line.back()))
            line.remove_suffix(1);
        // Blank lines before the description are skipped. The first blank line after it ends it.
        if (line.empty() && !text.empty())
            break;
        if (!line.empty() && line.front() == '@')
            break;
        for (char c : line) {
            const bool blank = IsBlank(c) || (unsigned char)c < 0x20 || c == 0x7f;
            if (!blank)
                text += c;
            else if (!text.empty() && text.back() != ' ')
                text += ' ';
        }
        if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // A sentence ends at a full stop before a blank and a word that is no continuation
    // ("e.g. this" goes on).
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '.')
            continue;
        // A full stop as the last byte already ends the text, so nothing is cut.
        if (k + 1 == text.size())
            break;
        // The cut keeps the full stop. "Reads a file. Then parses it." becomes "Reads a file.",
        // while "Uses e.g. this" goes on because 't' is lower case.
        if (text[k + 1] == ' ' && k + 2 < text.size()
            && !std::islower((unsigned char)text[k + 2])) {
            text.resize(k + 1);
            break;
        }
    }
    // With 300 ASCII bytes the text becomes its first 200 bytes plus "...".
    if (text.size() > SummaryBytes) {
        size_t cut = SummaryBytes;
        // If byte 200 is a UTF-8 continuation byte, the cut moves back to that character's lead
        // byte. The whole character is then dropped.
        while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 character
        text.resize(cut);
        text += "...";
    }
    return text;
}

// "enum" declares only when a name follows and then "{", ":" (a backed type) or implements. In PHP
// 5 mode the word is never an enum.
bool Parser::IsEnum() const
{
    if (options.php5)
        return false;
    const size_t n = Next(i);
    if (At(n).kind != TokKind::Name)
        return false;
    const size_t a = Next(n);
    return IsPunct(a, "{") || IsPunct(a, ":") || Lower(At(a).text) == "implements";
}

bool Parser::ClassLike(const std::string &w)
{
    const size_t n = Next(i);
    const std::string next = Lower(At(n).text);
    // After "class", a non-name (as in new class(...)) or a direct extends/implements goes to
    // AnonymousClass. For other keywords only the keyword itself is consumed.
    if (At(n).kind != TokKind::Name
        || (w == "class" && (next == "extends" || next == "implements"))) {
        if (w == "class")
            return AnonymousClass();
        stmtStart = false;
        Consume(i);
        return true;
    }
    Tag tag;
    tag.name = std::string(At(n).text);
    tag.line = At(n).line;
    tag.kind = 'c';
    tag.summary = Summary();
    size_t k = Next(n);
    // The header runs from the name to the opening brace or a semicolon. Only extends and
    // implements are read from it.
    while (At(k).kind != TokKind::End && !IsPunct(k, "{") && !IsPunct(k, ";")) {
        const std::string word = At(k).kind == TokKind::Name ? Lower(At(k).text) : "";
        // Only the first extends sets the parent, because the scope must still be empty.
        if (word == "extends" && At(Next(k)).kind == TokKind::Name && tag.scope.empty()) {
            tag.scope = Resolve(At(Next(k)).text);
            tag.inherits = true;
            k = Next(k);
            // An interface may extend several: the first is its parent, all count as its
            // interfaces.
            if (w == "interface" && IsPunct(Next(k), ",")) {
                // NameList reads the names after the comma and leaves end on the token where it
                // stopped. The continue resumes the scan there without another step.
                size_t end = k;
                tag.implements = NameList(Next(Next(k)), end);
                k = end;
                continue;
            }
        } else if (word == "implements") {
            size_t end = k;
            tag.implements = NameList(Next(k), end);
            k = end;
            continue;
        }
        k = Next(k);
    }
    // The frame keeps the tag's index. This lets members inside the braces find their class
    // through the stack.
    const int index = AddTag(std::move(tag));
    if (IsPunct(k, "{")) {
        stack.push_back({FrameKind::Class, index, At(k).line});
        stmtStart = true;
        Consume(k);
    } else {
        // Without a brace only the keyword is consumed, and the walk goes on from the name.
        Consume(i);
    }
    return true;
}

// new class (...) extends X implements Y { ... }: a class of its own, named as other taggers
// name anonymous classes, scoped to the function it is written in.
bool Parser::AnonymousClass()
{
    size_t k = Next(i);
    // Constructor arguments, as in new class(1, 2), are skipped whole. MatchGroup gives their
    // closing parenthesis.
    if (IsPunct(k, "("))
        k = Next(MatchGroup(k));
    Tag tag;
    tag.kind = 'c';
    tag.line = At(i).line;
    while (At(k).kind == TokKind::Name) {
        const std::string word = Lower(At(k).text);
        if (word == "extends" && At(Next(k)).kind == TokKind::Name) {
            tag.scope = Resolve(At(Next(k)).text);
            tag.inherits = true;
            k = Next(Next(k));
        } else if (word == "implements") {
            // NameList moves k to where the list stops, so the loop then looks at the token after
            // it.
            tag.implements = NameList(Next(k), k);
        } else {
            break;
        }
    }
    // With no brace it is no class body (X::class, for one). Only the keyword is consumed.
    if (!IsPunct(k, "{")) {
        stmtStart = false;
        Consume(i);
        return true;
    }
    // The stamp hashes the whole source once, on the first anonymous class. Every later one in the
    // same parse reuses it.
    if (sourceStamp.empty()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", unsigned(Fnv(source)));
        sourceStamp = hex;
    }
    char count[8];
    // The count keeps its low eight bits as two hex digits. The third anonymous class in a source
    // hashing to 1a2b3c4d is AnonymousClass1a2b3c4d03.
    std::snprintf(count, sizeof count, "%02x", unsigned(++anonymousClasses & 0xff));
    tag.name = "AnonymousClass" + sourceStamp + count;
    // This is the innermost tagged function around the class, and it is empty at top level.
    tag.function = EnclosingFunction();
    const int index = AddTag(std::move(tag));
    stack.push_back({FrameKind::Class, index, At(k).line});
    stmtStart = true;
    Consume(k);
    return true;
}

std::string Parser::EnclosingFunction() const
{
    // The search runs from the innermost frame outward, passing over frames whose tag index is
    // negative.
    for (size_t f = stack.size(); f > 0; --f)
        if (stack[f - 1].kind == FrameKind::Function && stack[f - 1].tag >= 0)
            return result.tags[size_t(stack[f - 1].tag)].name;
    return std::string();
}

bool Parser::Function(bool classBody, const Modifiers &mods)
{
    size_t n = Next(i);
    // A function returning by reference, function &name(, is tagged by the name after the &.
    if (IsPunct(n, "&"))
        n = Next(n);
    if (At(n).kind != TokKind::Name || !IsPunct(Next(n), "(")) {
        stmtStart = false;
        Consume(i); // a closure: its braces are ordinary blocks
        return true;
    }
    const size_t open = Next(n);
    const size_t close = MatchGroup(open);
    Tag tag;
    tag.name = std::string(At(n).text);
    tag.line = At(n).line;
    tag.kind = classBody ? 'm' : 'f';
    if (classBody) {
        tag.scope = ClassName();
        tag.access = mods.access;
        tag.isStatic = mods.isStatic;
    }
    tag.summary = Summary();
    tag.params = ParamText(open, close);
    size_t k = Next(close);
    if (IsPunct(k, ":")) {
        const size_t typeStart = Next(k);
        k = typeStart;
        while (At(k).kind != TokKind::End && !IsPunct(k, "{") && !IsPunct(k, ";"))
            k = Next(k);
        tag.type = TypeText(typeStart, k);
    }
    // Checked before the move, in lower case, because PHP method names ignore case.
    const bool constructor = classBody && Lower(tag.name) == "__construct";
    const int index = AddTag(std::move(tag));
    // Promoted properties are tagged after the constructor, so they follow it in the tag order.
    if (constructor)
        PromotedProperties(open, close);
    if (IsPunct(k, "{")) {
        stack.push_back({FrameKind::Function, index, At(k).line});
    } else {
        // An abstract or interface method ends at its semicolon. It opens no frame and gets its
        // end line at once.
        result.tags[size_t(index)].endLine = At(k).line;
    }
    stmtStart = true;
    Consume(k);
    return true;
}

// $name = [static] function (...) [use (...)] [: type] { ... };  $name = [static] fn (...)
// [: type] => expr;  the closure is tagged as a function named like the variable.
bool Parser::Closure(size_t var)
{
    // var is the variable and the token after it is the "=", so k starts at the value.
    size_t k = Next(Next(var));
    if (At(k).kind == TokKind::Name && Lower(At(k).text) == "static")
        k = Next(k);
    if (At(k).kind != TokKind::Name)
        return false;
    const std::string word = Lower(At(k).text);
    const bool arrow = word == "fn" && !options.php5; // a PHP 5 function may be named fn
    if (!arrow && word != "function")
        return false;
    size_t open = Next(k);
    if (IsPunct(open, "&"))
        open = Next(open);
    // Returning false consumes nothing, and the caller walks these tokens as usual.
    if (!IsPunct(open, "("))
        return false;
    const size_t close = MatchGroup(open);
    Tag tag;
    // The tag drops the "$": $handler = function (...) {...} is tagged handler.
    tag.name = std::string(At(var).text.substr(1));
    tag.line = At(var).line;
    tag.kind = 'f';
    tag.summary = Summary();
    tag.params = ParamText(open, close);
    size_t body = Next(close);
    // Only a full function may have a use (...) list. It is skipped whole before any return type.
    if (!arrow && Lower(At(body).text) == "use" && IsPunct(Next(body), "("))
        body = Next(MatchGroup(Next(body)));
    if (IsPunct(body, ":")) {
        const size_t typeStart = Next(body);
        body = typeStart;
        // An arrow function's type also stops at "=>".
        while (At(body).kind != TokKind::End && !IsPunct(body, "{") && !IsPunct(body, "=>")
               && !IsPunct(body, ";"))
            body = Next(body);
        tag.type = TypeText(typeStart, body);
    }
    if (arrow ? !IsPunct(body, "=>") : !IsPunct(body, "{"))
        return false;
    // An arrow function's end line is the line of the token where its expression ends.
    if (arrow)
        tag.endLine = At(SkipExpression(Next(body))).line;
    const int index = AddTag(std::move(tag));
    if (arrow) {
        stmtStart = false;
        // Only up to the "=>" is consumed. Closures or classes inside the expression are still
        // found by the main walk.
        Consume(body); // the expression is walked as any other code
    } else {
        stack.push_back({FrameKind::Function, index, At(body).line});
        stmtStart = true;
        Consume(body);
    }
    return true;
}

std::string Parser::ParamText(size_t open, size_t close) const
{
    std::string out = "(";
    // Doc comments and attributes are dropped, and one space stands where the source had any.
    // "(#[A] int $a, )" becomes "(int $a)".
    for (size_t j = Next(open); j < close; ++j) {
        const Token &t = At(j);
        if (t.kind == TokKind::DocComment)
            continue;
        if (t.kind == TokKind::AttrOpen) {
            j = MatchGroup(j);
            continue;
        }
        if (t.spaceBefore && out.size() > 1 && out.back() != ' ')
            out += ' ';
        out += t.text;
    }
    // A trailing comma after the last parameter is no parameter of its own.
    while (out.size() > 1 && (out.back() == ',' || out.back() == ' '))
        out.pop_back();
    out += ')';
    return out;
}

void Parser::PromotedProperties(size_t open, size_t close)
{
    size_t segment = Next(open);
    while (segment < close) {
        size_t end = segment;
        int depth = 0;
        // A comma splits parameters only at depth zero. Brackets, parentheses and attribute
        // openers raise the depth, so default values such as [1, 2] stay whole.
        while (end < close) {
            const Token &t = At(end);
            if (t.kind == TokKind::AttrOpen
                || (t.kind == TokKind::Punct && (t.text == "(" || t.text == "[")))
                ++depth;
            else if (t.kind == TokKind::Punct && (t.text == ")" || t.text == "]"))
                --depth;
            else if (depth == 0 && IsPunct(end, ","))
                break;
            ++end;
        }
        size_t k = segment;
        while (At(k).kind == TokKind::AttrOpen)
            k = Next(MatchGroup(k));
        bool promoted = false;
        std::string access;
        // A parameter is promoted only when any word IsModifier accepts leads it. Of those words,
        // only the access word is kept.
        while (k < end && At(k).kind == TokKind::Name && IsModifier(Lower(At(k).text))) {
            promoted = true;
            const std::string w = Lower(At(k).text);
            if (w == "public" || w == "protected" || w == "private")
                access = w;
            k = Next(k);
        }
        size_t var = k;
        while (var < end && At(var).kind != TokKind::Variable)
            ++var;
        if (promoted && var < end) {
            Tag tag;
            tag.name = std::string(At(var).text);
            tag.line = At(var).line;
            tag.kind = 'v';
            tag.scope = ClassName();
            tag.access = access;
            // The type is the tokens between the modifiers and the variable, without a trailing &
            // or ...: "private ?int &$x" gives "?int".
            size_t typeEnd = var;
            while (typeEnd > k && (IsPunct(typeEnd - 1, "&") || IsPunct(typeEnd - 1, "...")))
                --typeEnd;
            tag.type = TypeText(k, typeEnd);
            AddTag(std::move(tag));
        }
        // Next(end) steps over the comma that ended this parameter.
        segment = Next(end);
    }
}

// Modifiers, then a method, class constants or properties.
bool Parser::Member()
{
    size_t k = i;
    Modifiers mods;
    // Modifiers may come in any order. "var" counts as public, and the last access word wins.
    while (At(k).kind == TokKind::Name && IsModifier(Lower(At(k).text))) {
        const std::string w = Lower(At(k).text);
        if (w == "public" || w == "protected" || w == "private")
            mods.access = w;
        else if (w == "var")
            mods.access = "public";
        else if (w == "static")
            mods.isStatic = true;
        k = Next(k);
    }
    const std::string w = Lower(At(k).text);
    if (At(k).kind == TokKind::Name && w == "function") {
        // Function expects i on the "function" keyword, so the modifiers are left behind.
        i = k;
        return Function(true, mods);
    }
    if (At(k).kind == TokKind::Name && w == "const")
        return Constants(k, true, mods);
    // Properties: an optional type, then $a [= x], $b [= y];
    size_t var = k;
    while (At(var).kind != TokKind::End && At(var).kind != TokKind::Variable
           && !IsPunct(var, ";") && !IsPunct(var, "{") && !IsPunct(var, "}"))
        var = Next(var);
    // The tokens before the first variable are the type. One type and one summary serve every
    // property in the list.
    const std::string type = TypeText(k, var);
    const std::string summary = Summary();
    while (At(var).kind == TokKind::Variable) {
        Tag tag;
        tag.name = std::string(At(var).text);
        tag.line = At(var).line;
        tag.kind = 'v';
        tag.scope = ClassName();
        tag.type = type;
        tag.access = mods.access;
        tag.isStatic = mods.isStatic;
        tag.summary = summary;
        AddTag(std::move(tag));
        // SkipExpression passes over a default value, so "$a = [1, 2], $b;" tags both $a and $b.
        var = SkipExpression(Next(var));
        if (IsPunct(var, ","))
            var = Next(var);
        else
            break;
    }
    // Property hooks or anything unexpected are left to the main walk.
    if (IsPunct(var, ";")) {
        stmtStart = true;
        Consume(var);
    } else {
        stmtStart = false;
        // Consuming up to the token before var leaves that token, such as a hook's brace, to the
        // main walk. When var is i, only i is consumed.
        Consume(var > i ? var - 1 : i);
    }
    return true;
}

// const [type] A = 1, B = 2;  k is on "const".
bool Parser::Constants(size_t k, bool inClass, const Modifiers &mods)
{
    // One doc summary is shared by every constant in the statement.
    const std::string summary = Summary();
    size_t j = Next(k);
    for (;;) {
        size_t eq = j;
        while (At(eq).kind != TokKind::End && !IsPunct(eq, "=") && !IsPunct(eq, ";"))
            eq = Next(eq);
        if (!IsPunct(eq, "="))
            break;
        size_t nameAt = eq;
        // The last name before "=" is the constant, so "const int A = 1" tags A, not int.
        for (size_t b = j; b < eq; b = Next(b))
            if (At(b).kind == TokKind::Name)
                nameAt = b;
        // With no name before "=", nothing is tagged, but the scan still moves past the value.
        if (nameAt != eq) {
            Tag tag;
            tag.name = std::string(At(nameAt).text);
            tag.line = At(nameAt).line;
            tag.kind = 'd';
            if (inClass) {
                tag.scope = ClassName();
                tag.access = mods.access;
            }
            tag.summary = summary;
            AddTag(std::move(tag));
        }
        j = SkipExpression(Next(eq));
        if (!IsPunct(j, ","))
            break;
        j = Next(j);
    }
    // As in Member, a semicolon ends the statement. Otherwise only the tokens before j are
    // consumed.
    stmtStart = IsPunct(j, ";");
    Consume(IsPunct(j, ";") ? j : (j > k ? j - 1 : k));
    return true;
}

bool Parser::EnumCase()
{
    const size_t n = Next(i);
    // "case" followed by no name is not an enum case here, and returning false leaves it to the
    // caller.
    if (At(n).kind != TokKind::Name)
        return false;
    Tag tag;
    tag.name = std::string(At(n).text);
    tag.line = At(n).line;
    tag.kind = 'd';
    tag.scope = ClassName();
    tag.summary = Summary();
    AddTag(std::move(tag));
    const size_t end = SkipExpression(Next(n));
    stmtStart = IsPunct(end, ";");
    // Without a semicolon only the name is consumed, and the walk resumes after it.
    Consume(IsPunct(end, ";") ? end : n);
    return true;
}

// define('NAME', ...), and names PHP knows before running: a heredoc or nowdoc on one line,
// string literals joined with ".", or a constant (tagged by its own name, as other taggers
// do). A name made at run time is not tagged.
bool Parser::Define()
{
    // i is on "define" and the token after it is "(", so s is the first argument. end is where
    // SkipExpression says that argument ends.
    const size_t s = Next(Next(i));
    const size_t end = SkipExpression(s);
    const Token &first = At(s);
    std::string name;
    bool known = false;
    // A single-token first argument is either a quoted string, whose inner text is taken, or a
    // heredoc/nowdoc.
    if (first.kind == TokKind::String && Next(s) == end) {
        const std::string_view text = first.text;
        if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"')) {
            name = std::string(text.substr(1, text.size() - 2));
            known = true;
        } else {
            known = HeredocText(text, name);
        }
    } else if (first.kind == TokKind::Name && Next(s) == end) {
        name = std::string(first.text);
        known = true;
    } else if (first.kind == TokKind::String) {
        // 'A' . 'B' . ...
        known = true;
        // The loop alternates: a plain string at k, then a "." or the end. The for step moves to
        // the next string, so define('A' . 'B', 1) is tagged AB.
        for (size_t k = s; k < end && known; k = Next(k)) {
            std::string part;
            known = PlainString(At(k).text, part);
            name += part;
            k = Next(k);
            if (k < end && !IsPunct(k, "."))
                known = false;
            if (k >= end)
                break;
        }
    }
    if (known) {
        Tag tag;
        tag.name = std::move(name);
        tag.line = first.line;
        tag.kind = 'd';
        tag.summary = Summary();
        const bool control = std::any_of(tag.name.begin(), tag.name.end(), [](char c) {
            return (unsigned char)c < 0x20 || c == 0x7f;
        });
        // A name with a control byte is not tagged. It is recorded as a fault with its line and
        // the byte offset of its token in the source.
        if (control)
            faults.push_back({tag.line, "constant name holds a control character",
                              size_t(first.text.data() - source.data())});
        // define() names a global constant whatever namespace it is called in.
        else if (!tag.name.empty() && tag.name.find('\\') == std::string::npos)
            AddTag(std::move(tag), false);
    }
    stmtStart = false;
    // Only the first argument's first token is consumed. The rest of the call is walked as
    // ordinary code.
    Consume(s);
    return true;
}

} // namespace qmttags
