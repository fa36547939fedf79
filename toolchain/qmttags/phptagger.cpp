// The declaration parser. It walks the tokens once with a stack of open braces; a brace that
// opens a class body or a function body remembers its tag so the closing brace sets the end
// line. Everything it does not recognise is passed over, so code it does not understand costs
// tags, never a crash.
#include "phptagger.h"

#include "phplexer.h"

#include <algorithm>
#include <cctype>

namespace qmttags {
namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = char(std::tolower((unsigned char)c));
    return out;
}

// Names that a type or parent may hold which no namespace or import changes.
bool IsReservedType(const std::string &lower)
{
    static const char *const words[] = {
        "self", "static", "parent", "null", "false", "true", "int", "float", "string", "bool",
        "array", "iterable", "callable", "void", "mixed", "object", "never"};
    for (const char *w : words)
        if (lower == w)
            return true;
    return false;
}

bool IsNameByte(char c)
{
    return std::isalnum((unsigned char)c) || c == '_' || c == '\\' || (unsigned char)c >= 0x80;
}

bool IsModifier(const std::string &w)
{
    return w == "public" || w == "protected" || w == "private" || w == "static" || w == "var"
        || w == "readonly" || w == "abstract" || w == "final";
}

// Texts of a tag line hold no tab, line break or other control byte (a default value's
// string may).
void Flatten(std::string &s)
{
    for (char &c : s)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = ' ';
}

enum class FrameKind { Block, Class, AnonClass, Function, Namespace };

struct Frame {
    FrameKind kind;
    int tag; // index into tags, or -1
    int line = 0; // of the opening brace
};

class Parser {
public:
    Parser(std::string_view src, const std::vector<Token> &t, const TagOptions &o,
           ParseResult &r, std::vector<LexError> &f)
        : source(src), tok(t), options(o), result(r), faults(f) {}

    // Brackets are checked apart (CheckBrackets); the walk only tolerates what does not pair.
    void Run()
    {
        while (tok[i].kind != TokKind::End)
            Step();
    }

private:
    std::string_view source;
    const std::vector<Token> &tok;
    const TagOptions &options;
    ParseResult &result;
    std::vector<LexError> &faults; // declarations no tag line can hold
    size_t i = 0;
    std::vector<Frame> stack;
    bool stmtStart = true;
    bool pendingAnon = false;
    std::string_view prev; // text of the last significant token
    std::string ns;        // the namespace in force
    // Imported class names: lower-case alias to the fully qualified name.
    std::unordered_map<std::string, std::string> imports;

    // A class name as PHP resolves it in this file, without leading backslash.
    std::string Resolve(std::string_view name) const
    {
        if (name.empty())
            return std::string();
        if (name.front() == '\\')
            return std::string(name.substr(1));
        const std::string lower = Lower(name);
        if (IsReservedType(lower))
            return std::string(name);
        if (lower.rfind("namespace\\", 0) == 0)
            return ns.empty() ? std::string(name.substr(10))
                              : ns + '\\' + std::string(name.substr(10));
        const size_t slash = name.find('\\');
        const auto it = imports.find(Lower(name.substr(0, slash)));
        if (it != imports.end())
            return it->second + std::string(slash == std::string_view::npos ? std::string_view()
                                                                             : name.substr(slash));
        return ns.empty() ? std::string(name) : ns + '\\' + std::string(name);
    }

    // Every class name of a type text resolved: "?Cart|null" in App gives "?App\Cart|null".
    std::string ResolveType(const std::string &type) const
    {
        std::string out;
        for (size_t a = 0; a < type.size();) {
            if (!IsNameByte(type[a])) {
                out += type[a++];
                continue;
            }
            size_t b = a;
            while (b < type.size() && IsNameByte(type[b]))
                ++b;
            out += Resolve(std::string_view(type).substr(a, b - a));
            a = b;
        }
        return out;
    }

    const Token &At(size_t k) const { return tok[std::min(k, tok.size() - 1)]; }
    bool IsPunct(size_t k, std::string_view p) const
    {
        return At(k).kind == TokKind::Punct && At(k).text == p;
    }
    bool InClassBody() const { return !stack.empty() && stack.back().kind == FrameKind::Class; }
    bool InAnonClassBody() const
    {
        return !stack.empty() && stack.back().kind == FrameKind::AnonClass;
    }
    int ClassTag() const { return stack.empty() ? -1 : stack.back().tag; }
    std::string ClassName() const
    {
        const int t = ClassTag();
        return t >= 0 ? result.tags[size_t(t)].name : std::string();
    }

    // Next significant index after k (doc comments are passed over).
    size_t Next(size_t k) const
    {
        ++k;
        while (At(k).kind == TokKind::DocComment)
            ++k;
        return std::min(k, tok.size() - 1);
    }

    void Consume(size_t k)
    {
        const Token &t = At(k);
        if (t.kind != TokKind::DocComment && t.kind != TokKind::End)
            prev = t.text;
        // Never past the End token: a source that stops inside a construct ends the run.
        i = std::min(k + 1, tok.size() - 1);
    }

    int AddTag(Tag tag, bool inNamespace = true)
    {
        Flatten(tag.params);
        tag.type = ResolveType(tag.type);
        Flatten(tag.type);
        if (inNamespace)
            tag.ns = ns;
        result.tags.push_back(std::move(tag));
        return int(result.tags.size()) - 1;
    }

    // Index of the token closing the group opened at k ("(" or "[" or "#["); End if none.
    size_t MatchGroup(size_t k) const
    {
        int depth = 0;
        for (size_t j = k; At(j).kind != TokKind::End; ++j) {
            const Token &t = At(j);
            if (t.kind == TokKind::AttrOpen
                || (t.kind == TokKind::Punct && (t.text == "(" || t.text == "[")))
                ++depth;
            else if (t.kind == TokKind::Punct && (t.text == ")" || t.text == "]") && --depth == 0)
                return j;
        }
        return tok.size() - 1;
    }

    // Type text from token a up to (not including) b, without blanks.
    std::string TypeText(size_t a, size_t b) const
    {
        std::string out;
        for (size_t j = a; j < b; ++j)
            if (At(j).kind != TokKind::DocComment && At(j).kind != TokKind::AttrOpen)
                out += At(j).text;
        return out;
    }

    void Step()
    {
        const Token &t = tok[i];
        switch (t.kind) {
        case TokKind::DocComment:
            ++i;
            return;
        case TokKind::AttrOpen:
            Consume(MatchGroup(i));
            return;
        case TokKind::CloseTag:
            stmtStart = true;
            Consume(i);
            return;
        case TokKind::Punct:
            Punct(t);
            return;
        case TokKind::Name:
            if (prev != "->" && prev != "?->" && prev != "::" && Keyword(t))
                return;
            break;
        default:
            break;
        }
        stmtStart = false;
        Consume(i);
    }

    void Punct(const Token &t)
    {
        if (t.text == "{") {
            if (pendingAnon) {
                stack.push_back({FrameKind::AnonClass, -1, t.line});
                pendingAnon = false;
            } else {
                stack.push_back({FrameKind::Block, -1, t.line});
            }
            stmtStart = true;
        } else if (t.text == "}") {
            if (!stack.empty()) {
                if (stack.back().tag >= 0)
                    result.tags[size_t(stack.back().tag)].endLine = t.line;
                if (stack.back().kind == FrameKind::Namespace) {
                    ns.clear();
                    imports.clear();
                }
                stack.pop_back();
            }
            stmtStart = true;
        } else {
            stmtStart = t.text == ";";
        }
        Consume(i);
    }

    // True when the keyword was handled (and i moved on).
    bool Keyword(const Token &t)
    {
        // Every word handled here has 3 to 9 letters ("use" to "namespace").
        if (t.text.size() < 3 || t.text.size() > 9)
            return false;
        const std::string w = Lower(t.text);
        const bool classBody = InClassBody();
        if (w == "class" || w == "interface" || w == "trait" || (w == "enum" && IsEnum()))
            return ClassLike(w);
        if (w == "function")
            return Function(classBody);
        if (classBody && stmtStart && IsModifier(w))
            return Member();
        if (classBody && stmtStart && w == "const")
            return Constants(i, true);
        if (classBody && stmtStart && w == "case")
            return EnumCase();
        if (stmtStart && w == "use")
            return classBody || InAnonClassBody() ? SkipUse(true) : Use();
        if (!classBody && !InAnonClassBody() && stmtStart && w == "const")
            return Constants(i, false);
        if (w == "define" && IsPunct(Next(i), "(") && At(Next(Next(i))).kind == TokKind::String)
            return Define();
        if (stmtStart && w == "namespace")
            return Namespace();
        return false;
    }

    bool IsEnum() const
    {
        if (options.php5)
            return false;
        const size_t n = Next(i);
        if (At(n).kind != TokKind::Name)
            return false;
        const size_t a = Next(n);
        return IsPunct(a, "{") || IsPunct(a, ":") || Lower(At(a).text) == "implements";
    }

    bool ClassLike(const std::string &w)
    {
        const size_t n = Next(i);
        const std::string next = Lower(At(n).text);
        if (At(n).kind != TokKind::Name
            || (w == "class" && (next == "extends" || next == "implements"))) {
            // new class (...) extends X { ... }: its members belong to no named class.
            if (w == "class")
                pendingAnon = true;
            stmtStart = false;
            Consume(i);
            return true;
        }
        Tag tag;
        tag.name = std::string(At(n).text);
        tag.line = At(n).line;
        tag.kind = 'c';
        size_t k = Next(n);
        while (At(k).kind != TokKind::End && !IsPunct(k, "{") && !IsPunct(k, ";")) {
            if (Lower(At(k).text) == "extends" && At(Next(k)).kind == TokKind::Name
                && tag.scope.empty()) {
                tag.scope = Resolve(At(Next(k)).text);
                tag.inherits = true;
            }
            k = Next(k);
        }
        const int index = AddTag(std::move(tag));
        if (IsPunct(k, "{")) {
            stack.push_back({FrameKind::Class, index, At(k).line});
            stmtStart = true;
            Consume(k);
        } else {
            Consume(i);
        }
        return true;
    }

    bool Function(bool classBody)
    {
        size_t n = Next(i);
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
        if (classBody)
            tag.scope = ClassName();
        tag.params = ParamText(open, close);
        size_t k = Next(close);
        if (IsPunct(k, ":")) {
            const size_t typeStart = Next(k);
            k = typeStart;
            while (At(k).kind != TokKind::End && !IsPunct(k, "{") && !IsPunct(k, ";"))
                k = Next(k);
            tag.type = TypeText(typeStart, k);
        }
        const bool named = !InAnonClassBody();
        const bool constructor = classBody && Lower(tag.name) == "__construct";
        int index = -1;
        if (named)
            index = AddTag(std::move(tag));
        if (constructor)
            PromotedProperties(open, close);
        if (IsPunct(k, "{")) {
            stack.push_back({FrameKind::Function, index, At(k).line});
            stmtStart = true;
            Consume(k);
        } else {
            if (index >= 0)
                result.tags[size_t(index)].endLine = At(k).line;
            stmtStart = true;
            Consume(k);
        }
        return true;
    }

    std::string ParamText(size_t open, size_t close) const
    {
        std::string out = "(";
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

    void PromotedProperties(size_t open, size_t close)
    {
        size_t segment = Next(open);
        while (segment < close) {
            size_t end = segment;
            int depth = 0;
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
            while (k < end && At(k).kind == TokKind::Name && IsModifier(Lower(At(k).text))) {
                promoted = true;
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
                size_t typeEnd = var;
                while (typeEnd > k && (IsPunct(typeEnd - 1, "&") || IsPunct(typeEnd - 1, "...")))
                    --typeEnd;
                tag.type = TypeText(k, typeEnd);
                AddTag(std::move(tag));
            }
            segment = Next(end);
        }
    }

    // Modifiers, then a method, class constants or properties.
    bool Member()
    {
        size_t k = i;
        while (At(k).kind == TokKind::Name && IsModifier(Lower(At(k).text)))
            k = Next(k);
        const std::string w = Lower(At(k).text);
        if (At(k).kind == TokKind::Name && w == "function") {
            i = k;
            return Function(true);
        }
        if (At(k).kind == TokKind::Name && w == "const")
            return Constants(k, true);
        // Properties: an optional type, then $a [= x], $b [= y];
        size_t var = k;
        while (At(var).kind != TokKind::End && At(var).kind != TokKind::Variable
               && !IsPunct(var, ";") && !IsPunct(var, "{") && !IsPunct(var, "}"))
            var = Next(var);
        const std::string type = TypeText(k, var);
        while (At(var).kind == TokKind::Variable) {
            Tag tag;
            tag.name = std::string(At(var).text);
            tag.line = At(var).line;
            tag.kind = 'v';
            tag.scope = ClassName();
            tag.type = type;
            AddTag(std::move(tag));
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
            Consume(var > i ? var - 1 : i);
        }
        return true;
    }

    // From k, the index of the "," or ";" that ends an expression at depth 0 (or of a brace
    // that would close the enclosing block).
    size_t SkipExpression(size_t k) const
    {
        int depth = 0;
        while (At(k).kind != TokKind::End) {
            const Token &t = At(k);
            if (t.kind == TokKind::AttrOpen)
                ++depth;
            else if (t.kind == TokKind::Punct) {
                if (t.text == "(" || t.text == "[" || t.text == "{")
                    ++depth;
                else if (t.text == ")" || t.text == "]" || t.text == "}") {
                    if (depth == 0)
                        return k;
                    --depth;
                } else if (depth == 0 && (t.text == "," || t.text == ";"))
                    return k;
            } else if (t.kind == TokKind::CloseTag && depth == 0)
                return k;
            k = Next(k);
        }
        return k;
    }

    // const [type] A = 1, B = 2;  k is on "const".
    bool Constants(size_t k, bool inClass)
    {
        size_t j = Next(k);
        for (;;) {
            size_t eq = j;
            while (At(eq).kind != TokKind::End && !IsPunct(eq, "=") && !IsPunct(eq, ";"))
                eq = Next(eq);
            if (!IsPunct(eq, "="))
                break;
            size_t nameAt = eq;
            for (size_t b = j; b < eq; b = Next(b))
                if (At(b).kind == TokKind::Name)
                    nameAt = b;
            if (nameAt != eq) {
                Tag tag;
                tag.name = std::string(At(nameAt).text);
                tag.line = At(nameAt).line;
                tag.kind = 'd';
                if (inClass)
                    tag.scope = ClassName();
                AddTag(std::move(tag));
            }
            j = SkipExpression(Next(eq));
            if (!IsPunct(j, ","))
                break;
            j = Next(j);
        }
        stmtStart = IsPunct(j, ";");
        Consume(IsPunct(j, ";") ? j : (j > k ? j - 1 : k));
        return true;
    }

    bool EnumCase()
    {
        const size_t n = Next(i);
        if (At(n).kind != TokKind::Name)
            return false;
        Tag tag;
        tag.name = std::string(At(n).text);
        tag.line = At(n).line;
        tag.kind = 'd';
        tag.scope = ClassName();
        AddTag(std::move(tag));
        const size_t end = SkipExpression(Next(n));
        stmtStart = IsPunct(end, ";");
        Consume(IsPunct(end, ";") ? end : n);
        return true;
    }

    bool Define()
    {
        const size_t s = Next(Next(i));
        std::string_view text = At(s).text;
        if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"')) {
            Tag tag;
            tag.name = std::string(text.substr(1, text.size() - 2));
            tag.line = At(s).line;
            tag.kind = 'd';
            const bool control = std::any_of(tag.name.begin(), tag.name.end(), [](char c) {
                return (unsigned char)c < 0x20 || c == 0x7f;
            });
            if (control)
                faults.push_back({tag.line, "constant name holds a control character",
                                  size_t(text.data() - source.data())});
            // define() names a global constant whatever namespace it is called in.
            else if (!tag.name.empty() && tag.name.find('\\') == std::string::npos)
                AddTag(std::move(tag), false);
        }
        stmtStart = false;
        Consume(s);
        return true;
    }

    // namespace A\B;  namespace A\B { ... }  namespace { ... }  (namespace\f() is no
    // declaration: it is one name token.)
    bool Namespace()
    {
        size_t k = Next(i);
        std::string name;
        if (At(k).kind == TokKind::Name) {
            name = std::string(At(k).text);
            if (!name.empty() && name.front() == '\\')
                name.erase(0, 1);
            k = Next(k);
        }
        if (IsPunct(k, "{")) {
            stack.push_back({FrameKind::Namespace, -1, At(k).line});
        } else if (!IsPunct(k, ";")) {
            stmtStart = false;
            Consume(i);
            return true;
        }
        ns = name;
        imports.clear();
        stmtStart = true;
        Consume(k);
        return true;
    }

    // use A\B [as C], D;  use A\{B, C\D as E};  use function f;  use const X;
    // Only class imports matter to the tags: functions and constants are passed over.
    bool Use()
    {
        size_t k = Next(i);
        auto kindWord = [&](size_t at) {
            const std::string w = At(at).kind == TokKind::Name ? Lower(At(at).text) : "";
            return w == "function" || w == "const";
        };
        bool classes = true;
        if (kindWord(k)) {
            classes = false;
            k = Next(k);
        }
        // One clause: a name with an optional alias; prefix is a group's common part.
        auto clause = [&](size_t at, const std::string &prefix, bool wanted) {
            std::string name = prefix + std::string(At(at).text);
            if (!name.empty() && name.front() == '\\')
                name.erase(0, 1);
            size_t next = Next(at);
            std::string alias = name.substr(name.rfind('\\') + 1);
            if (Lower(At(next).text) == "as" && At(Next(next)).kind == TokKind::Name) {
                alias = std::string(At(Next(next)).text);
                next = Next(Next(next));
            }
            if (wanted && !name.empty())
                imports[Lower(alias)] = name;
            return next;
        };
        while (At(k).kind == TokKind::Name) {
            size_t next = Next(k);
            if (IsPunct(next, "\\") && IsPunct(Next(next), "{")) {
                std::string prefix(At(k).text);
                prefix += '\\';
                next = Next(Next(next));
                while (At(next).kind == TokKind::Name) {
                    bool wanted = classes;
                    if (kindWord(next) && At(Next(next)).kind == TokKind::Name) {
                        wanted = false;
                        next = Next(next);
                    }
                    next = clause(next, prefix, wanted);
                    if (!IsPunct(next, ","))
                        break;
                    next = Next(next);
                }
                if (IsPunct(next, "}"))
                    next = Next(next);
            } else {
                next = clause(k, std::string(), classes);
            }
            if (!IsPunct(next, ","))
                break;
            k = Next(next);
        }
        return SkipUse(false);
    }

    // use A\B; use function x; use A\{B, C}; and in a class: use T1, T2 { ... }
    bool SkipUse(bool classBody)
    {
        size_t k = Next(i);
        while (At(k).kind != TokKind::End && !IsPunct(k, ";")) {
            if (IsPunct(k, "{")) {
                int depth = 0;
                for (; At(k).kind != TokKind::End; k = Next(k)) {
                    if (IsPunct(k, "{"))
                        ++depth;
                    else if (IsPunct(k, "}") && --depth == 0)
                        break;
                }
                if (classBody)
                    break; // the trait block ends the statement
            }
            k = Next(k);
        }
        stmtStart = true;
        Consume(k);
        return true;
    }
};

void AppendNumber(std::string &out, int n)
{
    out += std::to_string(n);
}

} // namespace

bool DefinitionLimit::Admit(const Tag &tag)
{
    if (m_limit <= 0)
        return true;
    // Classes, functions and methods are named without regard to case in PHP.
    const bool folded = tag.kind == 'c' || tag.kind == 'f' || tag.kind == 'm';
    std::string key(1, tag.kind);
    key += '\t';
    key += Lower(tag.ns);
    key += '\t';
    if (!tag.inherits)
        key += Lower(tag.scope); // a class's scope is its parent, which is no part of its name
    key += '\t';
    key += folded ? Lower(tag.name) : tag.name;
    return ++m_counts[key] <= m_limit;
}

ParseResult ParsePhp(std::string_view source, const TagOptions &options)
{
    ParseResult result;
    // Kept from file to file: a project run faults its memory in once, not once per file.
    static thread_local std::vector<Token> tokens;
    tokens.clear();
    LexError lexError;
    std::vector<LexError> faults;
    const bool lexed = Tokenize(source, tokens, lexError, faults);
    Parser parser(source, tokens, options, result, faults);
    parser.Run();
    // Of all faults, the first in the file is reported, as PHP would.
    LexError bracket;
    if (CheckBrackets(tokens, source, lexed, bracket))
        faults.push_back(std::move(bracket));
    if (!lexed)
        faults.push_back(std::move(lexError));
    const auto first = std::min_element(faults.begin(), faults.end(),
                                         [](const LexError &a, const LexError &b) {
                                             return a.offset < b.offset;
                                         });
    if (first != faults.end()) {
        result.ok = false;
        result.errorLine = first->line;
        result.errorMessage = first->message;
    }
    return result;
}

std::string FormatTag(const Tag &tag, std::string_view file)
{
    std::string out;
    out.reserve(64 + tag.name.size() + file.size() + tag.params.size());
    out += tag.name;
    out += '\t';
    out += file;
    out += '\t';
    AppendNumber(out, tag.line);
    out += ";\"\t";
    out += tag.kind;
    if (!tag.scope.empty()) {
        out += tag.inherits ? "\tinherits:" : "\tclass:";
        out += tag.scope;
    }
    if (!tag.ns.empty()) {
        out += "\tnamespace:";
        out += tag.ns;
    }
    if (!tag.params.empty()) {
        out += "\tparameters:";
        out += tag.params;
    }
    if (!tag.type.empty()) {
        out += "\ttype:";
        out += tag.type;
    }
    if (tag.endLine > 0) {
        out += "\tend-line:";
        AppendNumber(out, tag.endLine);
    }
    return out;
}

std::string FormatError(std::string_view file, int line, std::string_view message)
{
    std::string out(file);
    out += ':';
    AppendNumber(out, line);
    out += ": ";
    out += message;
    out += " -- near line ";
    AppendNumber(out, line);
    return out;
}

} // namespace qmttags
