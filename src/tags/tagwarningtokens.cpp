// The token walk of the tag warnings.
#include "tagwarningtokens.h"

#include "completionrules.h"

#include <QSet>

namespace
{

// Any code unit at or above 0x80 counts as a letter, so a name may use any non-ASCII character.
bool NameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool NameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}


} // namespace

// Turns PHP text into tokens that hold an offset and a length into text, never a copy. Text
// outside the open and close tags gives no tokens, and neither do whitespace or comments inside
// them.
std::vector<TTok> Tokenize(const QString &text)
{
    std::vector<TTok> toks;
    const qsizetype n = text.size();
    bool php = false;
    qsizetype i = 0;
    auto punct = [&](qsizetype size) {
        toks.push_back({TokKind::Punct, i, size});
        i += size;
    };
    while (i < n) {
        if (!php) {
            // "<?" opens PHP whether "php", "=" or nothing follows. The token sits at the "<", and
            // the name or "=" is passed over.
            const qsizetype open = text.indexOf(QLatin1String("<?"), i);
            if (open < 0)
                break;
            i = open + 2;
            // Near the end of the text, mid yields fewer than three characters and the comparison
            // simply fails.
            if (QStringView(text).mid(i, 3).compare(QLatin1String("php"), Qt::CaseInsensitive) == 0)
                i += 3;
            else if (i < n && text[i] == QLatin1Char('='))
                ++i;
            php = true;
            // Echo of an open tag: a statement starts here.
            toks.push_back({TokKind::Punct, open, 0});
            continue;
        }
        const QChar c = text[i];
        const QChar d = i + 1 < n ? text[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('?') && d == QLatin1Char('>')) {
            toks.push_back({TokKind::Punct, i, 0}); // ends a statement as ";" does
            php = false;
            i += 2;
        } else if ((c == QLatin1Char('/') && d == QLatin1Char('/')) ||
                   (c == QLatin1Char('#') && d != QLatin1Char('['))) {
            // A "#" followed by "[" is not a comment but the start of an attribute, which becomes
            // a two-character punctuation token below.
            while (i < n && text[i] != QLatin1Char('\n')) {
                // A close tag ends a line comment, so the "?>" is met next and leaves PHP.
                if (text[i] == QLatin1Char('?') && i + 1 < n && text[i + 1] == QLatin1Char('>'))
                    break;
                ++i;
            }
        } else if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
            const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // In all three quote kinds a backslash skips the next character, so \" does not end
            // the string. A "$" in double quotes marks the string as not literal, and a backtick
            // string is never literal. For an unclosed string the token stops at the end of the
            // text and i passes it, which ends the loop.
            qsizetype e = i + 1;
            bool plain = c != QLatin1Char('`');
            while (e < n && text[e] != c) {
                if (text[e] == QLatin1Char('\\'))
                    ++e;
                else if (c == QLatin1Char('"') && text[e] == QLatin1Char('$'))
                    plain = false;
                ++e;
            }
            toks.push_back({TokKind::Str, i, qMin(e + 1, n) - i, plain});
            i = e + 1;
        } else if (c == QLatin1Char('<') && QStringView(text).mid(i, 3) == QLatin1String("<<<")) {
            // SkipHeredoc gives the offset after the heredoc, and the whole heredoc becomes one
            // non-literal string token.
            const qsizetype e = SkipHeredoc(text, i);
            toks.push_back({TokKind::Str, i, e - i, false});
            i = e;
        } else if (c == QLatin1Char('$') && i + 1 < n && NameStart(d)) {
            // Reached only when a name start follows the "$". A "$$a" or "${" gives a lone "$"
            // punctuation token first.
            qsizetype e = i + 1;
            while (e < n && NameChar(text[e]))
                ++e;
            toks.push_back({TokKind::Var, i, e - i});
            i = e;
        } else if (NameStart(c) || (c == QLatin1Char('\\') && i + 1 < n && NameStart(d))) {
            // Backslashes inside a name keep a qualified name such as \Foo\Bar as one token,
            // leading backslash included.
            qsizetype e = i + 1;
            while (e < n && (NameChar(text[e]) || text[e] == QLatin1Char('\\')))
                ++e;
            toks.push_back({TokKind::Name, i, e - i});
            i = e;
        } else if (c.isDigit()) {
            // Digits run on through letters, underscores and dots, so 1.5e3 and 0x1F are each one
            // number token.
            qsizetype e = i + 1;
            while (e < n && (NameChar(text[e]) || text[e] == QLatin1Char('.')))
                ++e;
            toks.push_back({TokKind::Num, i, e - i});
            i = e;
        } else if (const QStringView three = QStringView(text).mid(i, 3);
                   three == QLatin1String("?->") || three == QLatin1String("...")) {
            // Three-character operators are tried before two-character ones, so "?->" is not split
            // into "?" and "->".
            punct(3);
        } else if (const QStringView two = QStringView(text).mid(i, 2);
                   two == QLatin1String("->") || two == QLatin1String("::") ||
                   two == QLatin1String("=>") || two == QLatin1String("#[")) {
            punct(2);
        } else {
            // Any other character, a lone "$" or "?" among them, becomes a one-character
            // punctuation token.
            punct(1);
        }
    }
    return toks;
}

// Words that read like a call before "(" but are the language's own.
bool IsKeyword(const QString &lower)
{
    // The set is built once, on first use. The match is exact, so the caller must pass the word
    // already lower-cased.
    static const QSet<QString> words = {
        "array",     "list",         "isset",     "empty",      "unset",     "eval",
        "exit",      "die",          "print",     "echo",       "include",   "include_once",
        "require",   "require_once", "return",    "if",         "elseif",    "else",
        "while",     "do",           "for",       "foreach",    "switch",    "match",
        "catch",     "fn",           "function",  "static",     "self",      "parent",
        "new",       "clone",        "and",       "or",         "xor",       "instanceof",
        "yield",     "throw",        "declare",   "use",        "case",      "__halt_compiler",
        "as",        "global",       "namespace", "default",    "from",      "readonly",
        "enum",      "class",        "interface", "trait",      "extends",   "implements",
        "public",    "protected",    "private",   "abstract",   "final",     "const",
        "var",       "goto",         "try",       "finally",    "break",     "continue",
        "endif",     "endwhile",     "endfor",    "endforeach", "endswitch", "enddeclare",
        "insteadof", "callable",     "int",       "float",      "bool",      "string",
        "object",    "mixed",        "void",      "never",      "null",      "true",
        "false"};
    return words.contains(lower);
}

// Extensions this PHP may lack: their names are not in the extension store, yet code that
// runs where they are installed is sound. Such names are not warned about.
bool FromOptionalExtension(const QString &shortLower, bool isClass)
{
    // Matching is by prefix, so one entry covers a family: mb_strlen starts with "mb_" and
    // imagecreate starts with "image".
    static const char *const functionPrefixes[] = {
        "mysqli_", "mysql_", "mb_", "curl_", "image", "gd_", "xml", "simplexml_", "dom_", "idn_",
        "intl", "grapheme_", "normalizer_", "numfmt_", "collator_", "datefmt_", "msgfmt_",
        "locale_", "transliterator_", "resourcebundle_", "pg_", "sqlite", "odbc_", "ldap_", "imap_",
        "apcu_", "apc_", "xcache_", "wincache_", "memcache", "mcrypt_", "bc", "gmp_", "zip_", "bz",
        "ssh2_", "yaml_", "tidy_", "enchant_", "pspell_", "snmp", "apache_", "litespeed_",
        "fastcgi_", "newrelic_", "xdebug_", "recode", "wddx_", "xmlrpc_", "mssql_", "sqlsrv_",
        "oci", "ibase_", "dba_", "geoip_", "uopz_", "runkit", "frankenphp_", "swoole_", "igbinary_",
        "msgpack_", "gnupg_", "mhash", "iptc", "sapi_windows_", "com_", "variant_", "win", "cli_",
        "dl", "xdiff_", "wikidiff2_", "excimer", "luasandbox", "krb5", "gssapi", "tideways",
        "xhprof",
        // Removed from PHP 8, still called behind version or function_exists() checks.
        "get_magic_quotes_", "set_magic_quotes_", "ereg", "split", "create_function", "each",
        "money_format", "hebrevc", "convert_cyr_string", "restore_include_path", "fgetss",
        "gzgetss", "is_real", "mysql"};
    // Class names are matched the same way, e.g. domdocument by "dom" and sqlite3stmt by
    // "sqlite3".
    static const char *const classPrefixes[] = {"dom",
                                                "simplexml",
                                                "xml",
                                                "xslt",
                                                "mysqli",
                                                "intl",
                                                "collator",
                                                "numberformatter",
                                                "normalizer",
                                                "locale",
                                                "messageformatter",
                                                "transliterator",
                                                "resourcebundle",
                                                "spoofchecker",
                                                "uconverter",
                                                "imagick",
                                                "gmagick",
                                                "memcache",
                                                "redis",
                                                "zip",
                                                "curl",
                                                "gd",
                                                "sqlite3",
                                                "mongo",
                                                "amqp",
                                                "swoole",
                                                "tidy",
                                                "soap",
                                                "gmp",
                                                "ev",
                                                "event",
                                                "com",
                                                "dotnet",
                                                "variant",
                                                "apcu",
                                                "yaf",
                                                "phalcon",
                                                "ldap",
                                                "pgsql",
                                                "odbc",
                                                "snmp",
                                                "intlchar",
                                                "excimer",
                                                "luasandbox",
                                                "krb5",
                                                "gssapi",
                                                "xhprof"};
    // Only the list for the asked kind is searched. A function whose name starts with a class
    // prefix is not matched by that prefix.
    if (isClass) {
        for (const char *p : classPrefixes)
            if (shortLower.startsWith(QLatin1String(p)))
                return true;
        return false;
    }
    for (const char *p : functionPrefixes)
        if (shortLower.startsWith(QLatin1String(p)))
            return true;
    return false;
}
