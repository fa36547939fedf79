// The declaration parser of the tags tool: from PHP tokens to tags (classes, interfaces,
// traits, enums and anonymous classes; functions, closures assigned to variables and methods
// with parameters, return types and end lines; constants, class constants and enum cases;
// properties, promoted constructor properties included, with their types; visibility, static,
// interfaces, traits and doc summaries) and the tag lines the IDE reads. Class names in
// parents and types are resolved against the file's namespace and its use imports.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qmttags {

struct Tag {
    std::string name;
    int line = 0;
    char kind = 'f'; // c, f, m, d, v
    std::string scope;
    bool inherits = false; // scope is the parent class (a class tag), not the owning class
    std::string params;    // "(...)" for functions and methods, empty otherwise
    std::string type;      // declared type of a property, return type of a function
    std::string ns;        // namespace of the declaration, empty for the global one
    std::string access;    // "public", "protected" or "private" when the source says so
    bool isStatic = false;
    std::string implements; // a class's interfaces, qualified, comma-separated
    std::string traits;     // the traits a class uses, qualified, comma-separated
    std::string function;   // for an anonymous class, the function it is declared in
    std::string summary;    // first sentence of the doc comment right before it
    int endLine = 0;
};

struct ParseResult {
    std::vector<Tag> tags;
    bool ok = true;
    int errorLine = 0;
    std::string errorMessage;
};

struct TagOptions {
    bool php5 = false; // PHP 5 rules: "enum" is no keyword
};

// Keeps at most limit definitions of one qualified name (kind, namespace, class, name) over a
// whole run: conditional re-definitions and copies of a library beyond that many add nothing a
// user can jump to. A limit of 0 keeps everything.
class DefinitionLimit {
public:
    explicit DefinitionLimit(int limit = 0) : m_limit(limit)
    {
        if (limit > 0)
            m_counts.reserve(1u << 16);
    }
    bool Admit(const Tag &tag);

private:
    int m_limit;
    std::unordered_map<std::string, int> m_counts;
    std::string m_key; // the key being made, kept for its memory
};

ParseResult ParsePhp(std::string_view source, const TagOptions &options = {});

// One tag line: name TAB file TAB line ;" TAB kind, then the attributes.
std::string FormatTag(const Tag &tag, std::string_view file);
// The same line appended to out, without its line feed.
void AppendTag(std::string &out, const Tag &tag, std::string_view file);
// The diagnostic line the IDE recognises: file:line: message -- near line N
std::string FormatError(std::string_view file, int line, std::string_view message);

} // namespace qmttags
