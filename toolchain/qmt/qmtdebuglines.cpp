// The lines of a PHP source that hold code (where a breakpoint can stop), for the debug
// mode's lineinfo answer and its steps. Read with the tags tool's tokenizer in-process: a
// generated file of a hundred thousand lines takes milliseconds, not a PHP run of seconds.
#include "qmtdebug.h"

#include "phplexer.h"

#include <QFile>

#include <algorithm>
#include <cctype>

namespace {

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    for (std::string_view w : words)
        if (w.size() == word.size()
            && std::equal(w.begin(), w.end(), word.begin(), [](char a, char b) {
                   return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
               }))
            return true;
    return false;
}

// A line whose first token is one of these declares or introduces; it runs nothing itself.
bool OpensDeclaration(const qmttags::Token &t, const qmttags::Token *next)
{
    using qmttags::TokKind;
    if (t.kind == TokKind::AttrOpen || t.kind == TokKind::CloseTag)
        return true;
    if (t.kind != TokKind::Name)
        return false;
    if (IsOneOf(t.text, {"enum"}))
        return next && next->kind == TokKind::Name; // "enum Suit", not a call of enum()
    return IsOneOf(t.text, {"function", "class", "interface", "trait", "abstract", "final",
                            "namespace", "declare", "public", "private", "protected", "var",
                            "else", "try", "finally", "do", "const", "use", "readonly",
                            "static"});
}

} // namespace

QList<int> PhpCodeLines(const QByteArray &source)
{
    using qmttags::TokKind;
    std::vector<qmttags::Token> tokens;
    qmttags::LexError error;
    std::vector<qmttags::LexError> faults;
    // A source that ends inside a string or comment still has the lines read before it.
    qmttags::Tokenize(std::string_view(source.constData(), size_t(source.size())), tokens, error,
                      faults);
    QList<int> lines;
    int last = 0; // the line whose first token has been looked at
    for (size_t i = 0; i < tokens.size(); ++i) {
        const qmttags::Token &t = tokens[i];
        if (t.kind == TokKind::End || t.kind == TokKind::DocComment || t.line <= last)
            continue;
        if (t.kind == TokKind::Punct && t.text.size() == 1
            && std::string_view("{}();,").find(t.text[0]) != std::string_view::npos)
            continue;
        last = t.line;
        if (!OpensDeclaration(t, i + 1 < tokens.size() ? &tokens[i + 1] : nullptr))
            lines << t.line;
    }
    return lines;
}

QString PhpCodeLinesAnswer(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("()");
    const QList<int> lines = PhpCodeLines(f.readAll());
    QByteArray text;
    text.reserve(lines.size() * 7 + 2);
    text += '(';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            text += ' ';
        text += QByteArray::number(lines[i]);
    }
    text += ')';
    return QString::fromLatin1(text);
}
