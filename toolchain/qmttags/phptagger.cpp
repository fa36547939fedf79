// The declaration parser's walk. It goes over the tokens once with a stack of open braces; a
// brace that opens a class body or a function body remembers its tag so the closing brace
// sets the end line. Everything it does not recognise is passed over, so code it does not
// understand costs tags, never a crash. Namespaces, imports and the tag lines live here too.
#include "phpparser.h"

#include <algorithm>
#include <cctype>

namespace qmttags {

std::string Lower(std::string_view s)
{
    // PHP folds names in ASCII only, as the C locale's tolower does, without its call per byte.
    std::string out(s);
    for (char &c : out)
        c = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return out;
}

bool IsModifier(const std::string &w)
{
    return w == "public" || w == "protected" || w == "private" || w == "static" || w == "var"
        || w == "readonly" || w == "abstract" || w == "final";
}

namespace {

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

// Texts of a tag line hold no tab, line break or other control byte (a default value's
// string may).
void Flatten(std::string &s)
{
    for (char &c : s)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = ' ';
}

void AppendNumber(std::string &out, int n)
{
    char digits[12];
    char *p = digits + sizeof digits;
    unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0)
        *--p = '-';
    out.append(p, size_t(digits + sizeof digits - p));
}

void AppendField(std::string &out, const char *key, const std::string &value)
{
    if (value.empty())
        return;
    out += '\t';
    out += key;
    out += ':';
    out += value;
}

} // namespace

// A class name as PHP resolves it in this file, without leading backslash.
std::string Parser::Resolve(std::string_view name) const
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
        return slash == std::string_view::npos ? it->second
                                               : it->second + std::string(name.substr(slash));
    return ns.empty() ? std::string(name) : ns + '\\' + std::string(name);
}

// Every class name of a type text resolved: "?Cart|null" in App gives "?App\Cart|null".
std::string Parser::ResolveType(const std::string &type) const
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

std::string Parser::ClassName() const
{
    const int t = stack.empty() ? -1 : stack.back().tag;
    return t >= 0 ? result.tags[size_t(t)].name : std::string();
}

// Next significant index after k (doc comments are passed over).
size_t Parser::Next(size_t k) const
{
    ++k;
    while (At(k).kind == TokKind::DocComment)
        ++k;
    return std::min(k, tok.size() - 1);
}

void Parser::Consume(size_t k)
{
    const Token &t = At(k);
    if (t.kind != TokKind::DocComment && t.kind != TokKind::End)
        prev = t.text;
    // Never past the End token: a source that stops inside a construct ends the run.
    i = std::min(k + 1, tok.size() - 1);
}

int Parser::AddTag(Tag tag, bool inNamespace)
{
    Flatten(tag.params);
    tag.type = ResolveType(tag.type);
    Flatten(tag.type);
    if (inNamespace)
        tag.ns = ns;
    result.tags.push_back(std::move(tag));
    return int(result.tags.size()) - 1;
}

std::string Parser::Summary() const
{
    return pendingDoc == NoDoc ? std::string() : DocSummary(At(pendingDoc).text);
}

// Index of the token closing the group opened at k ("(" or "[" or "#["); End if none.
size_t Parser::MatchGroup(size_t k) const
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
std::string Parser::TypeText(size_t a, size_t b) const
{
    std::string out;
    for (size_t j = a; j < b; ++j)
        if (At(j).kind != TokKind::DocComment && At(j).kind != TokKind::AttrOpen)
            out += At(j).text;
    return out;
}

// From k, the index of the "," or ";" that ends an expression at depth 0 (or of a brace that
// would close the enclosing block).
size_t Parser::SkipExpression(size_t k) const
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

void Parser::Step()
{
    const Token &t = tok[i];
    switch (t.kind) {
    case TokKind::DocComment:
        pendingDoc = i;
        ++i;
        return;
    case TokKind::AttrOpen: // attributes stand between a doc comment and its declaration
        Consume(MatchGroup(i));
        return;
    case TokKind::CloseTag:
        stmtStart = true;
        pendingDoc = NoDoc;
        Consume(i);
        return;
    case TokKind::Punct:
        pendingDoc = NoDoc;
        Punct(t);
        return;
    case TokKind::Variable:
        if (stmtStart && IsPunct(Next(i), "=") && Closure(i)) {
            pendingDoc = NoDoc;
            return;
        }
        break;
    case TokKind::Name:
        if (prev != "->" && prev != "?->" && prev != "::") {
            if (Keyword(t)) {
                pendingDoc = NoDoc;
                return;
            }
            // "final class", "abstract class", "readonly class" keep their doc comment.
            if (t.text.size() <= 9 && IsModifier(Lower(t.text))) {
                stmtStart = false;
                Consume(i);
                return;
            }
        }
        break;
    default:
        break;
    }
    pendingDoc = NoDoc;
    stmtStart = false;
    Consume(i);
}

void Parser::Punct(const Token &t)
{
    if (t.text == "{") {
        stack.push_back({FrameKind::Block, -1, t.line});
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
bool Parser::Keyword(const Token &t)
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
        return classBody ? TraitUse() : Use();
    if (!classBody && stmtStart && w == "const")
        return Constants(i, false);
    if (w == "define" && IsPunct(Next(i), "(") && prev != "function" && prev != "new")
        return Define();
    if (stmtStart && w == "namespace")
        return Namespace();
    return false;
}

// namespace A\B;  namespace A\B { ... }  namespace { ... }  (namespace\f() is no declaration:
// it is one name token.)
bool Parser::Namespace()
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
bool Parser::Use()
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

std::string Parser::NameList(size_t k, size_t &end) const
{
    std::string out;
    while (At(k).kind == TokKind::Name) {
        const std::string w = Lower(At(k).text);
        if (w == "implements" || w == "extends")
            break;
        if (!out.empty())
            out += ',';
        out += Resolve(At(k).text);
        k = Next(k);
        if (!IsPunct(k, ","))
            break;
        k = Next(k);
    }
    end = k;
    return out;
}

// use T1, T2;  use T1, T2 { T1::a insteadof T2; b as protected c; }  in a class body: the
// traits join the class's tag, so the store can follow them.
bool Parser::TraitUse()
{
    size_t end = i;
    const std::string traits = NameList(Next(i), end);
    const int cls = stack.back().tag;
    if (cls >= 0 && !traits.empty()) {
        std::string &list = result.tags[size_t(cls)].traits;
        list += list.empty() ? traits : ',' + traits;
    }
    if (cls >= 0 && IsPunct(end, "{"))
        TraitRules(end, traits, cls);
    return SkipUse(true);
}

// The rules of a trait block: "T::m insteadof U;" picks a trait's method, "[T::]m as
// [visibility] [alias];" gives the class a method of another name or visibility, tagged as
// the class's own at the rule's line, with the parameters, type and summary of the trait's
// method when this file declares it.
void Parser::TraitRules(size_t open, const std::string &traits, int cls)
{
    // The trait (qualified) whose method of a lower-case name wins.
    std::unordered_map<std::string, std::string> chosen;
    std::vector<std::string> listed;
    for (size_t a = 0; a <= traits.size();) {
        const size_t comma = std::min(traits.find(',', a), traits.size());
        listed.push_back(traits.substr(a, comma - a));
        a = comma + 1;
    }
    auto qualified = [](const Tag &t) { return t.ns.empty() ? t.name : t.ns + '\\' + t.name; };
    // The trait's method as this file declares it (-1 when it does not).
    auto methodOf = [&](const std::string &trait, const std::string &method) {
        for (size_t t = 0; t < result.tags.size(); ++t) {
            const Tag &c = result.tags[t];
            if (c.kind != 'c' || c.inherits || Lower(qualified(c)) != Lower(trait))
                continue;
            for (size_t m = t + 1; m < result.tags.size(); ++m) {
                const Tag &tag = result.tags[m];
                if (tag.kind == 'm' && tag.scope == c.name && tag.ns == c.ns
                    && Lower(tag.name) == Lower(method))
                    return int(m);
            }
        }
        return -1;
    };
    size_t k = Next(open);
    while (At(k).kind != TokKind::End && !IsPunct(k, "}")) {
        // One rule: the words up to ";".
        std::vector<size_t> words;
        while (At(k).kind != TokKind::End && !IsPunct(k, ";") && !IsPunct(k, "}")) {
            if (At(k).kind == TokKind::Name)
                words.push_back(k);
            k = Next(k);
        }
        if (IsPunct(k, ";"))
            k = Next(k);
        if (words.size() < 2)
            continue;
        // "T::m" is the trait's name, "::" and the method's.
        std::string trait;
        size_t w = 0;
        if (words.size() >= 3 && IsPunct(Next(words[0]), "::")) {
            trait = Resolve(At(words[0]).text);
            w = 1;
        }
        const std::string method(At(words[w]).text);
        const std::string op = Lower(At(words[w + 1]).text);
        if (op == "insteadof") {
            if (!trait.empty())
                chosen[Lower(method)] = trait;
            continue;
        }
        if (op != "as")
            continue;
        std::string access, alias;
        for (size_t r = w + 2; r < words.size(); ++r) {
            const std::string word = Lower(At(words[r]).text);
            if (word == "public" || word == "protected" || word == "private")
                access = word;
            else
                alias = std::string(At(words[r]).text);
        }
        if (trait.empty()) {
            const auto it = chosen.find(Lower(method));
            if (it != chosen.end())
                trait = it->second;
            for (size_t l = 0; l < listed.size() && trait.empty(); ++l)
                if (methodOf(listed[l], method) >= 0)
                    trait = listed[l];
        }
        const int source = trait.empty() ? -1 : methodOf(trait, method);
        Tag tag;
        tag.name = alias.empty() ? method : alias;
        tag.line = At(words[0]).line;
        tag.kind = 'm';
        tag.scope = result.tags[size_t(cls)].name;
        tag.access = access;
        if (source >= 0) {
            const Tag &from = result.tags[size_t(source)];
            tag.params = from.params;
            tag.type = from.type;
            tag.summary = from.summary;
            tag.isStatic = from.isStatic;
            if (access.empty())
                tag.access = from.access;
        }
        tag.ns = result.tags[size_t(cls)].ns;
        result.tags.push_back(std::move(tag));
    }
}

// use A\B; use function x; use A\{B, C}; and in a class: use T1, T2 { ... }
bool Parser::SkipUse(bool classBody)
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

bool DefinitionLimit::Admit(const Tag &tag)
{
    if (m_limit <= 0)
        return true;
    // Classes, functions and methods are named without regard to case in PHP.
    const bool folded = tag.kind == 'c' || tag.kind == 'f' || tag.kind == 'm';
    const auto append = [this](const std::string &part, bool fold) {
        const size_t from = m_key.size();
        m_key += part;
        if (fold)
            for (size_t i = from; i < m_key.size(); ++i)
                if (m_key[i] >= 'A' && m_key[i] <= 'Z')
                    m_key[i] = char(m_key[i] + ('a' - 'A'));
    };
    m_key.assign(1, tag.kind);
    m_key += '\t';
    append(tag.ns, true);
    m_key += '\t';
    if (!tag.inherits)
        append(tag.scope, true); // a class's scope is its parent, which is no part of its name
    m_key += '\t';
    append(tag.name, folded);
    const auto it = m_counts.find(m_key);
    if (it != m_counts.end())
        return ++it->second <= m_limit;
    m_counts.emplace(m_key, 1);
    return 1 <= m_limit;
}

ParseResult ParsePhp(std::string_view source, const TagOptions &options)
{
    ParseResult result;
    // Kept from file to file: a project run faults its memory in once, not once per file.
    static thread_local std::vector<Token> tokens;
    tokens.clear();
    LexError lexError;
    std::vector<LexError> faults;
    const bool lexed = Tokenize(source, tokens, lexError, faults, options.php5);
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
    out.reserve(64 + tag.name.size() + file.size() + tag.params.size() + tag.summary.size());
    AppendTag(out, tag, file);
    return out;
}

void AppendTag(std::string &out, const Tag &tag, std::string_view file)
{
    out += tag.name;
    out += '\t';
    out += file;
    out += '\t';
    AppendNumber(out, tag.line);
    out += ";\"\t";
    out += tag.kind;
    AppendField(out, tag.inherits ? "inherits" : "class", tag.scope);
    AppendField(out, "namespace", tag.ns);
    AppendField(out, "function", tag.function);
    AppendField(out, "access", tag.access);
    if (tag.isStatic)
        out += "\tproperties:static";
    AppendField(out, "implements", tag.implements);
    AppendField(out, "traits", tag.traits);
    AppendField(out, "parameters", tag.params);
    AppendField(out, "type", tag.type);
    if (tag.endLine > 0) {
        out += "\tend-line:";
        AppendNumber(out, tag.endLine);
    }
    AppendField(out, "summary", tag.summary);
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
