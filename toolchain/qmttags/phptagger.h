// The declaration parser of the tags tool: from PHP tokens to tags (classes, interfaces,
// traits and enums; functions and methods with parameters, return types and end lines;
// constants, class constants and enum cases; properties, promoted constructor properties
// included, with their types) and the tag lines the IDE reads.
#pragma once

#include <string>
#include <string_view>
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

ParseResult ParsePhp(std::string_view source, const TagOptions &options = {});

// One tag line: name TAB file TAB line ;" TAB kind, then the attributes.
std::string FormatTag(const Tag &tag, std::string_view file);
// The diagnostic line the IDE recognises: file:line: message -- near line N
std::string FormatError(std::string_view file, int line, std::string_view message);

} // namespace qmttags
