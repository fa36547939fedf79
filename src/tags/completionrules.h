// The text rules behind completion and lookup, kept free of any window so tables of lines can
// test them: which operator the caret follows and the object text before it, the walk back to
// the function whose parameters a hint shows, the hint lines, and the class of a variable as
// the enclosing function's code declares it.
#pragma once

#include "sourcetag.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TTagManager;

struct TProposalContext {
    bool show = false;
    QString op;         // "->", "::" or "new"
    QString objectText; // the text between the previous word's start and the operator
    bool objectIsVariable = false;     // a "$" stands before the object text
    bool objectIsThisProperty = false; // "$this->" stands before the object text
};

// Steps 2 to 5 of deciding on the member list; caret is the 0-based column of the caret.
TProposalContext DecideProposal(const QString &line, int caret);

// Where the previous word begins, seen from the caret: non-word characters, then word
// characters, are skipped to the left.
int PreviousWordStart(const QString &line, int caret);
bool IsWordChar(QChar c);
// Past a heredoc or nowdoc starting at "<<<" in text: to the end of its closing label, or of
// the text when it is never closed; only past "<<<" when no label follows.
qsizetype SkipHeredoc(const QString &text, qsizetype at);

struct TParamWalk {
    bool found = false;
    QString word;
    int paramIndex = 0;
};

// Walks left from the caret over commas and balanced groups to an opening parenthesis whose
// word the lookup knows. The lookup is asked for each candidate word, nearest first.
TParamWalk WalkToFunction(const QString &line, int caret,
                          const std::function<bool(const QString &word)> &lookup);
// The same walk, the lookup also told the column where the word starts.
TParamWalk WalkToCall(const QString &line, int caret,
                      const std::function<bool(const QString &word, int start)> &lookup);

// The hint's lines for the tags found, in order; paramIndex is the walk's index and becomes
// the emphasised one (one more when several tags were found).
QStringList ParamHintLines(const QList<TSourceTag> &tags, int &paramIndex);
// Number of parameters a Params text declares: its commas plus one.
int ParamCount(const QString &params);
// Start and length, in line, of the parameter at index (the text after any "Scope: " prefix),
// for the emphasis; length 0 when there is no such parameter.
QPair<int, int> ParamSpan(const QString &line, int index);

// The namespace and class imports in force at a place in a PHP file.
struct TNameContext {
    QString ns;                      // empty for the global namespace
    QHash<QString, QString> imports; // lower-case alias to fully qualified name
};
// Reads the namespace and use statements before (line, column); line is 1-based.
TNameContext NameContextAt(const QStringList &lines, int line, int column);
// A class name as PHP resolves it at that place, fully qualified without leading backslash;
// self, static, parent and scalar types are returned unchanged.
QString ResolveClassName(const QString &name, const TNameContext &names);

// The class a member tag belongs to, qualified by its namespace ("App\\Cart" for a method
// of Cart tagged in namespace App), so two classes of one short name stay apart.
QString QualifiedScope(const TSourceTag &tag);

// The class of a variable as far as the code before the caret tells it: an assignment of
// "new X", of a call whose declared return type is a class, a typed parameter, a doc comment
// ("@var X $v", "@param X $v"), or for "$this->p" the declared type of the property p. Empty
// when it cannot be known. Class names are resolved against the file's namespace and use
// imports, so the result may be qualified ("App\Models\Cart"), which the stores' class
// queries accept. lines are the file's lines, caretLine and enclosing's lines are 1-based,
// caretColumn is 0-based; stores are asked in order.
QString InferVariableClass(const QStringList &lines, int caretLine, int caretColumn,
                           const TSourceTag &enclosing, const TProposalContext &context,
                           const QList<const TTagManager *> &stores);
// The class a declared type names ("?Cart" and "Cart|null" give Cart, "\A\Cart" gives
// A\Cart; scalar types give nothing); self and static give selfClass. With names, a name
// written in that file is resolved against its namespace and imports.
QString ClassFromType(const QString &type, const QString &selfClass,
                      const TNameContext *names = nullptr);
