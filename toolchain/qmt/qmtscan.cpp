// The scan runs over every file a build checks, so it is a plain pass over bytes: it looks
// for the few keywords that declare classes and namespaces, skipping only the blanks and
// comments PHP allows between a keyword and its name. It never skips strings or comments as
// a whole, so what it misreads only adds names; the tokenizer is used only to confirm.
#include "qmtscan.h"

#include "phplexer.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

bool NameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool NameChar(unsigned char c)
{
    return NameStart(c) || (c >= '0' && c <= '9');
}

bool Blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QByteArray LowerAscii(QByteArray s)
{
    for (char &c : s)
        c = Lower(c);
    return s;
}

// The keyword kw (lower case, n bytes) at p as a whole word.
bool KeywordAt(const char *p, const char *end, const char *kw, size_t n)
{
    if (size_t(end - p) < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(p[i]) != kw[i])
            return false;
    return p + n == end || !NameChar(static_cast<unsigned char>(p[n]));
}

const char *SkipTrivia(const char *p, const char *end)
{
    for (;;) {
        while (p < end && Blank(static_cast<unsigned char>(*p)))
            ++p;
        if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            const char *close =
                static_cast<const char *>(memmem(p + 2, size_t(end - p - 2), "*/", 2));
            if (!close)
                return end;
            p = close + 2;
            continue;
        }
        const bool hash = p < end && *p == '#' && !(end - p >= 2 && p[1] == '[');
        if (hash || (end - p >= 2 && p[0] == '/' && p[1] == '/')) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl)
                return end;
            p = nl + 1;
            continue;
        }
        return p;
    }
}

// A name (with backslashes when qualified) at p.
QByteArray NameAt(const char *p, const char *end, bool qualified)
{
    const char *q = p;
    while (q < end && (NameChar(static_cast<unsigned char>(*q)) || (qualified && *q == '\\')))
        ++q;
    QByteArray name(p, q - p);
    while (name.startsWith('\\'))
        name.remove(0, 1);
    while (name.endsWith('\\'))
        name.chop(1);
    if (name.isEmpty() || !NameStart(static_cast<unsigned char>(name.at(0))))
        return QByteArray();
    return LowerAscii(name);
}

QByteArray LastSegment(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('\\');
    return slash < 0 ? name : name.mid(slash + 1);
}

} // namespace

TSourceScan ScanSource(const QByteArray &source)
{
    TSourceScan scan;
    std::set<QByteArray> names;
    std::set<QByteArray> spaces;
    std::set<QByteArray> parents;
    const char *const begin = source.constData();
    const char *const end = begin + source.size();
    for (const char *p = begin; p < end; ++p) {
        const char c = Lower(*p);
        if (c != 'c' && c != 'i' && c != 't' && c != 'e' && c != 'n')
            continue;
        if (p > begin && NameChar(static_cast<unsigned char>(p[-1])))
            continue;
        size_t n = 0;
        enum { Declares, Namespace, Extends } what = Declares;
        if (c == 'c' && KeywordAt(p, end, "class", 5))
            n = 5;
        else if (c == 'i' && KeywordAt(p, end, "interface", 9))
            n = 9;
        else if (c == 't' && KeywordAt(p, end, "trait", 5))
            n = 5;
        else if (c == 'e' && KeywordAt(p, end, "enum", 4))
            n = 4;
        else if (c == 'e' && KeywordAt(p, end, "extends", 7)) {
            n = 7;
            what = Extends;
        } else if (c == 'n' && KeywordAt(p, end, "namespace", 9)) {
            n = 9;
            what = Namespace;
        }
        if (n == 0)
            continue;
        const char *at = SkipTrivia(p + n, end);
        const QByteArray name = NameAt(at, end, what != Declares);
        if (what == Extends) {
            scan.extends = true;
            if (!name.isEmpty())
                parents.insert(LastSegment(name));
        } else if (!name.isEmpty()) {
            (what == Namespace ? spaces : names).insert(name);
        }
        p += n - 1;
    }
    spaces.insert(QByteArray());
    for (const QByteArray &name : names)
        for (const QByteArray &space : spaces)
            scan.classNames.append(space.isEmpty() ? name : space + '\\' + name);
    bool parentHere = false;
    for (const QByteArray &parent : parents)
        parentHere = parentHere || names.count(parent) > 0;
    scan.sameFileParent = parentHere && ExtendsEarlierDeclaration(source);
    return scan;
}

bool ExtendsEarlierDeclaration(const QByteArray &source)
{
    using qmttags::TokKind;
    std::vector<qmttags::Token> tokens;
    qmttags::LexError error;
    std::vector<qmttags::LexError> faults;
    // A file the tokenizer cannot read, or reads with faults, is left to PHP's own lint.
    if (!qmttags::Tokenize(std::string_view(source.constData(), size_t(source.size())), tokens,
                           error, faults)
        || !faults.empty())
        return true;
    auto lower = [](std::string_view text) {
        return LowerAscii(QByteArray(text.data(), qsizetype(text.size())));
    };
    auto punct = [&](size_t i, const char *text) {
        return i < tokens.size() && tokens[i].kind == TokKind::Punct && tokens[i].text == text;
    };
    auto name = [&](size_t i) { return i < tokens.size() && tokens[i].kind == TokKind::Name; };
    // PHP binds a class while compiling only when it is declared at the top (a namespace
    // block counts as the top), implements no interface and uses no trait, and its parent,
    // if any, is bound already: a parent of this file bound before it, or one PHP knows.
    enum class TBrace { Namespace, Body, Other };
    struct TClass {
        QByteArray name;
        QByteArray parent;
        bool top = false;
        bool plain = false; // no interfaces, not an enum
        bool traits = false;
        size_t depth = 0;
    };
    std::vector<TBrace> braces;
    std::vector<TClass> open;
    std::set<QByteArray> declared;
    std::set<QByteArray> bound;
    bool namespaceBrace = false;
    bool bodyBrace = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (punct(i, "{")) {
            braces.push_back(namespaceBrace ? TBrace::Namespace
                             : bodyBrace    ? TBrace::Body
                                            : TBrace::Other);
            namespaceBrace = bodyBrace = false;
            continue;
        }
        if (punct(i, "}")) {
            if (braces.empty())
                return true;
            const TBrace closed = braces.back();
            braces.pop_back();
            if (closed != TBrace::Body || open.empty())
                continue;
            const TClass c = open.back();
            open.pop_back();
            const bool parentHere = !c.parent.isEmpty() && declared.count(c.parent) > 0;
            const bool linked = c.top && c.plain && !c.traits;
            if (linked && parentHere && bound.count(c.parent) > 0)
                return true;
            declared.insert(c.name);
            if (linked && (!parentHere || bound.count(c.parent) > 0))
                bound.insert(c.name);
            continue;
        }
        if (!name(i)
            || (i > 0 && (punct(i - 1, "::") || punct(i - 1, "->") || punct(i - 1, "?->"))))
            continue;
        const QByteArray word = lower(tokens[i].text);
        if (word == "namespace" && (name(i + 1) || punct(i + 1, "{"))) {
            namespaceBrace = true;
            continue;
        }
        if (word == "use" && !open.empty() && braces.size() == open.back().depth + 1
            && braces.back() == TBrace::Body) {
            open.back().traits = true;
            continue;
        }
        if (word != "class" && word != "interface" && word != "trait" && word != "enum")
            continue;
        if (!name(i + 1))
            continue;
        TClass c;
        c.name = LastSegment(lower(tokens[i + 1].text));
        if (c.name == "extends" || c.name == "implements")
            continue; // an anonymous class
        c.top = std::all_of(braces.begin(), braces.end(),
                            [](TBrace b) { return b == TBrace::Namespace; });
        c.plain = word != "enum";
        size_t j = i + 2;
        if (name(j) && lower(tokens[j].text) == "extends" && name(j + 1)) {
            if (word == "class")
                c.parent = LastSegment(lower(tokens[j + 1].text));
            else
                c.plain = false; // an interface that extends others
        }
        for (; j < tokens.size() && !punct(j, "{") && !punct(j, ";"); ++j)
            if (name(j) && lower(tokens[j].text) == "implements")
                c.plain = false;
        c.depth = braces.size();
        open.push_back(c);
        bodyBrace = true;
        i = j - 1;
    }
    return false;
}
