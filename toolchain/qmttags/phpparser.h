// The declaration parser's walk, shared by its two halves: phptagger.cpp holds the walk over
// the tokens, namespaces and imports; phpdeclarations.cpp reads each kind of declaration.
// Private to the tags tool.
#pragma once

#include "phplexer.h"
#include "phptagger.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qmttags {

std::string Lower(std::string_view s);
bool IsModifier(const std::string &lowerWord);
// The first sentence of a doc comment's text, on one line; empty when it has none.
std::string DocSummary(std::string_view comment);

enum class FrameKind { Block, Class, Function, Namespace };

struct Frame {
    FrameKind kind;
    int tag;      // index into tags, or -1
    int line = 0; // of the opening brace
};

// Modifiers read before a member.
struct Modifiers {
    std::string access;
    bool isStatic = false;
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
    static constexpr size_t NoDoc = size_t(-1);

    std::string_view source;
    const std::vector<Token> &tok;
    const TagOptions &options;
    ParseResult &result;
    std::vector<LexError> &faults; // declarations no tag line can hold
    size_t i = 0;
    std::vector<Frame> stack;
    bool stmtStart = true;
    bool pendingAnon = false;
    size_t pendingDoc = NoDoc; // the doc comment the next declaration may take
    std::string_view prev;     // text of the last significant token
    std::string ns;            // the namespace in force
    // Imported class names: lower-case alias to the fully qualified name.
    std::unordered_map<std::string, std::string> imports;
    int anonymousClasses = 0;
    std::string sourceStamp; // names this source's anonymous classes, made on first need

    // phptagger.cpp: the walk, names and imports.
    std::string Resolve(std::string_view name) const;
    std::string ResolveType(const std::string &type) const;
    const Token &At(size_t k) const { return tok[k < tok.size() ? k : tok.size() - 1]; }
    bool IsPunct(size_t k, std::string_view p) const
    {
        return At(k).kind == TokKind::Punct && At(k).text == p;
    }
    bool InClassBody() const { return !stack.empty() && stack.back().kind == FrameKind::Class; }
    std::string ClassName() const;
    size_t Next(size_t k) const;
    void Consume(size_t k);
    int AddTag(Tag tag, bool inNamespace = true);
    size_t MatchGroup(size_t k) const;
    std::string TypeText(size_t a, size_t b) const;
    size_t SkipExpression(size_t k) const;
    std::string Summary() const;
    void Step();
    void Punct(const Token &t);
    bool Keyword(const Token &t);
    bool Namespace();
    bool Use();
    bool TraitUse();
    void TraitRules(size_t open, const std::string &traits, int cls);
    bool SkipUse(bool classBody);
    // A comma-separated list of class names from k, resolved; stops at "{", ";" or a word
    // of stopWords. end is left on the token after the list.
    std::string NameList(size_t k, size_t &end) const;

    // phpdeclarations.cpp: one kind of declaration each.
    bool IsEnum() const;
    bool ClassLike(const std::string &w);
    bool AnonymousClass();
    bool Function(bool classBody, const Modifiers &mods = {});
    bool Closure(size_t var);
    std::string ParamText(size_t open, size_t close) const;
    void PromotedProperties(size_t open, size_t close);
    bool Member();
    bool Constants(size_t k, bool inClass, const Modifiers &mods = {});
    bool EnumCase();
    bool Define();
    std::string EnclosingFunction() const;
};

} // namespace qmttags
