// The text rules of completion, parameter hints and variable classes.
#include "completionrules.h"

#include "feutils/feutils.h"
#include "tagmanager.h"

#include <QRegularExpression>
#include <QSet>

// Any Unicode letter or digit, plus underscore. Identifiers, the word before an operator and the
// parameter walk all use this test.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

namespace {

// PHP's label bytes: letters, digits, "_" and every non-ASCII character.
bool HeredocLabelChar(QChar c)
{
    // For example "é" continues a label, while "-" or a space ends it.
    return IsWordChar(c) || c.unicode() >= 0x80;
}

} // namespace

// Past a heredoc or nowdoc starting at "<<<" in text: to the end of its closing label, or of
// the text when it is never closed; only past "<<<" when no label follows.
qsizetype SkipHeredoc(const QString &text, qsizetype at)
{
    // Skips "<<<" and any spaces or tabs, then one optional quote, which is "'" for a nowdoc or
    // '"' for a quoted heredoc.
    qsizetype p = at + 3;
    while (p < text.size() && (text[p] == QLatin1Char(' ') || text[p] == QLatin1Char('\t')))
        ++p;
    if (p < text.size() && (text[p] == QLatin1Char('\'') || text[p] == QLatin1Char('"')))
        ++p;
    const qsizetype labelStart = p;
    while (p < text.size() && HeredocLabelChar(text[p]))
        ++p;
    const QString label = text.mid(labelStart, p - labelStart);
    // An empty label, or one that starts with a digit, is not a heredoc; only "<<<" is skipped, so
    // "<<<1" returns at + 3 and the scan goes on.
    if (label.isEmpty() || text[labelStart].isDigit())
        return at + 3;
    // Each following line is tried: the closing label may be indented, and the character after it
    // must not be a label character, so "EOTX" does not close "EOT" but "  EOT;" does, returning
    // the position just after its "T".
    for (qsizetype nl = text.indexOf(QLatin1Char('\n'), p); nl >= 0;
         nl = text.indexOf(QLatin1Char('\n'), nl + 1)) {
        qsizetype q = nl + 1;
        while (q < text.size() && (text[q] == QLatin1Char(' ') || text[q] == QLatin1Char('\t')))
            ++q;
        if (QStringView(text).mid(q, label.size()) == label
            && (q + label.size() >= text.size() || !HeredocLabelChar(text[q + label.size()])))
            return q + label.size();
    }
    // An unclosed heredoc swallows the rest of the text.
    return text.size();
}

int PreviousWordStart(const QString &line, int caret)
{
    // First steps back over non-word characters such as "->" or spaces, then over the word itself.
    // Example: "foo bar  " with the caret at the end returns 4, the start of "bar".
    int p = qMin(caret, int(line.size()));
    while (p > 0 && !IsWordChar(line[p - 1]))
        --p;
    while (p > 0 && IsWordChar(line[p - 1]))
        --p;
    return p;
}

TProposalContext DecideProposal(const QString &line, int caret)
{
    TProposalContext c;
    caret = qMin(caret, int(line.size()));
    if (line.size() < 2)
        return c;
    // Takes at most four characters before the caret and trims them. For "$obj->" with the caret
    // at 6 this is "bj->"; for "new " it is "new". A bare "->" trims to two characters and is
    // rejected, so an operator needs something before it.
    const QString before = line.mid(qMax(0, caret - 4), qMin(4, caret)).trimmed();
    if (before.size() < 3)
        return c;
    if (before.endsWith(QLatin1String("->")))
        c.op = QStringLiteral("->");
    else if (before.endsWith(QLatin1String("::")))
        c.op = QStringLiteral("::");
    else if (before == QLatin1String("new"))
        c.op = QStringLiteral("new");
    else
        return c;
    if (c.op != QLatin1String("new")) {
        // The operator ends at the last non-blank character before the caret.
        int end = caret;
        while (end > 0 && line[end - 1].isSpace())
            --end;
        // Example "$obj->", caret 6: end 6 and opStart 4; PreviousWordStart gives 1, the object
        // text is "obj", and the "$" at 0 marks it as a variable.
        const int opStart = end - 2;
        const int start = PreviousWordStart(line, opStart);
        // There is no word before the operator, as in " ->".
        if (start >= opStart)
            return c;
        c.objectText = line.mid(start, opStart - start);
        // Text ending in "]" skips the identifier check. For "$a[0]->" the word walk steps over
        // "]" and the object text is "0]".
        if (c.objectText.isEmpty()
            || (!c.objectText.endsWith(QLatin1Char(']')) && !IsValidIdentifier(c.objectText)))
            return c;
        c.objectIsVariable = start > 0 && line[start - 1] == QLatin1Char('$');
        // For "$this->items->" the object is "items" and the text before it ends with "$this->",
        // so InferVariableClass reads it as a property of the enclosing class.
        c.objectIsThisProperty = line.left(start).endsWith(QLatin1String("$this->"));
    }
    // For "new" no object text is needed; show alone signals the proposal.
    c.show = true;
    return c;
}

TParamWalk WalkToFunction(const QString &line, int caret,
                          const std::function<bool(const QString &)> &lookup)
{
    // Adapts a name-only lookup to WalkToCall, whose lookup also receives the word's start
    // position, which is ignored here.
    return WalkToCall(line, caret, [&](const QString &word, int) { return lookup(word); });
}

TParamWalk WalkToCall(const QString &line, int caret,
                      const std::function<bool(const QString &, int)> &lookup)
{
    TParamWalk w;
    // Starts on the character before the caret, or on the last character when the caret is past
    // the end, and walks left until a call is accepted.
    int p = caret > int(line.size()) ? int(line.size()) - 1 : caret - 1;
    while (p > 0 && !w.found) {
        const QChar ch = line[p];
        if (ch == QLatin1Char(',')) {
            ++w.paramIndex;
            --p;
        } else if (ch == QLatin1Char(')')) {
            // A closed "(...)" group is stepped over whole, so its commas are not counted. In
            // "f(a, g(b, c), " the index ends at 2.
            int depth = 0;
            while (p >= 0) {
                if (line[p] == QLatin1Char(')'))
                    ++depth;
                else if (line[p] == QLatin1Char('(') && --depth == 0)
                    break;
                --p;
            }
            --p;
        } else if (ch == QLatin1Char('(')) {
            int start = p;
            while (start > 0 && IsWordChar(line[start - 1]))
                --start;
            const QString word = line.mid(start, p - start);
            // An empty word before "(", as in "foo (" or "$x + (", stops the walk with found still
            // false.
            if (word.isEmpty())
                break;
            if (lookup(word, start)) {
                w.found = true;
                w.word = word;
            } else {
                // The word was rejected: the walk resumes left of it, looking for an enclosing
                // call.
                p = start - 1;
            }
        } else {
            --p;
        }
    }
    return w;
}

int ParamCount(const QString &params)
{
    // Counts commas plus one, so "()" counts as 1 and "($a, $b)" as 2.
    return int(params.count(QLatin1Char(','))) + 1;
}

QStringList ParamHintLines(const QList<TSourceTag> &tags, int &paramIndex)
{
    const bool several = tags.size() > 1;
    // With several tags the caller's index is raised by one and then compared with ParamCount.
    // Index 1 becomes 2, so a tag with "($a)" (count 1) is dropped and "($a, $b)" is kept.
    if (several)
        ++paramIndex;
    QStringList lines;
    for (const TSourceTag &t : tags) {
        if (several && ParamCount(t.Params) < paramIndex)
            continue;
        QString inner = t.Params;
        if (inner.startsWith(QLatin1Char('(')))
            inner.remove(0, 1);
        if (inner.endsWith(QLatin1Char(')')))
            inner.chop(1);
        if (inner.isEmpty())
            inner = QStringLiteral("*none*");
        // With several tags each line gets a "Scope: " prefix, which ParamSpan later skips.
        // Identical lines are listed once.
        const QString line = several ? t.Scope + QStringLiteral(": ") + inner : inner;
        if (!lines.contains(line))
            lines.append(line);
    }
    return lines;
}

QPair<int, int> ParamSpan(const QString &line, int index)
{
    int start = 0;
    const int colon = line.indexOf(QLatin1String(": "));
    // The "Scope: " prefix is skipped only when nothing before ": " contains "$", so parameter
    // text that contains ": " is not mistaken for a prefix.
    if (colon >= 0 && !line.left(colon).contains(QLatin1Char('$')))
        start = colon + 2;
    int depth = 0, piece = 0, pieceStart = start;
    // Runs one past the end and treats that position as a comma, so the last piece also closes.
    // Bracket depth keeps commas in defaults from splitting: "$a = [1, 2], $b" with index 1 gives
    // {13, 2}, the span of "$b".
    for (int i = start; i <= line.size(); ++i) {
        const QChar c = i < line.size() ? line[i] : QLatin1Char(',');
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth <= 0) {
            if (piece == index) {
                int a = pieceStart;
                while (a < i && line[a].isSpace())
                    ++a;
                // Leading blanks are cut from the span but trailing ones are not. An index past
                // the last piece falls through to {0, 0}.
                return {a, i - a};
            }
            ++piece;
            pieceStart = i + 1;
        }
    }
    return {0, 0};
}

namespace {

const QSet<QString> &ScalarTypes()
{
    // Lower-case scalar and pseudo type names, which ClassFromType and ResolveClassName never
    // treat as class names.
    static const QSet<QString> types = {
        "null", "false", "true", "int", "float", "string", "bool", "array", "iterable",
        "callable", "void", "mixed", "object", "never", "resource", "integer", "boolean",
        "double"};
    return types;
}

QString ShortName(const QString &name)
{
    // The last backslash-separated segment; without a backslash, lastIndexOf gives -1 and the
    // whole name is returned.
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}


// One use statement's text after "use": its class imports go into names.
void ReadUse(const QString &text, TNameContext &names)
{
    static const QRegularExpression kindWord(QStringLiteral("^\\s*(function|const)\\s"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression group(
        QStringLiteral("^\\s*\\\\?([\\w\\\\]+?)\\\\?\\s*\\{([^}]*)\\}"));
    static const QRegularExpression clause(
        QStringLiteral("^\\s*\\\\?([\\w\\\\]+)(?:\\s+as\\s+(\\w+))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // "use function" and "use const" import no classes and are skipped, whether for the whole
    // statement or for a single item of a group.
    if (kindWord.match(text).hasMatch())
        return;
    QString prefix;
    QString list = text;
    const QRegularExpressionMatch g = group.match(text);
    // Group form: "A\B\{C, D as E}" gives the prefix "A\B\" and the list "C, D as E", so the
    // imports become c → A\B\C and e → A\B\D.
    if (g.hasMatch()) {
        prefix = g.captured(1) + QLatin1Char('\\');
        list = g.captured(2);
    }
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (kindWord.match(item).hasMatch())
            continue;
        const QRegularExpressionMatch m = clause.match(item);
        if (!m.hasMatch())
            continue;
        const QString name = prefix + m.captured(1);
        const QString alias = m.captured(2).isEmpty() ? ShortName(name) : m.captured(2);
        // Aliases are keyed in lower case because PHP class names are case-insensitive;
        // ResolveClassName looks them up the same way.
        names.imports.insert(alias.toLower(), name);
    }
}

// The declared type of a member (method return type or property type) of cls or its
// ancestors, as a class; or of a function when cls is empty. The nearest class of the chain
// wins; members are matched through their parent links, so a class of the same short name in
// another namespace lends none of its members.
QString MemberType(const QList<const TTagManager *> &stores, const QString &cls,
                   const QString &name, TTagKind kind)
{
    bool classKnown = false;
    for (const TTagManager *s : stores) {
        TTagResults found;
        s->Find(name, {kind}, found);
        // For a function, the first tag with a type in any store wins, and self-like types resolve
        // to that tag's qualified scope.
        if (cls.isEmpty()) {
            for (int pos : found)
                if (!s->Tags(pos).Type.isEmpty())
                    return ClassFromType(s->Tags(pos).Type, QualifiedScope(s->Tags(pos)));
            continue;
        }
        const std::vector<int> chain = s->ChainPositions(cls);
        // Once any store knows the class, the short-name fallback below is skipped, even when no
        // typed member was found.
        classKnown = classKnown || !chain.empty();
        for (int owner : chain)
            for (int pos : found)
                if (s->ParentAt(pos) == owner && !s->TypeAt(pos).isEmpty())
                    return ClassFromType(s->TypeAt(pos).toString(), cls);
    }
    if (cls.isEmpty() || classKnown)
        return QString();
    // Members of a class no store has a tag for: matched by the class's short name.
    for (const TTagManager *s : stores) {
        TTagResults found;
        s->Find(name, {kind}, found);
        for (int pos : found) {
            const TSourceTag &t = s->Tags(pos);
            // The fallback compares a tag's bare Scope with the class's short name, ignoring case.
            if (t.Scope.compare(ShortName(cls), Qt::CaseInsensitive) == 0 && !t.Type.isEmpty())
                return ClassFromType(t.Type, cls);
        }
    }
    return QString();
}

class TInference {
public:
    TInference(const QStringList &lines, const TSourceTag &enclosing,
               const QList<const TTagManager *> &stores, const TNameContext &names)
        : m_lines(lines), m_enclosing(enclosing), m_stores(stores), m_names(names),
          m_self(QualifiedScope(enclosing)) {}

    QString OfThisProperty(const QString &property) const
    {
        // A $this property has a class only inside a method that has a class scope.
        if (m_enclosing.Kind != tagMethod || m_enclosing.Scope.isEmpty())
            return QString();
        return MemberType(m_stores, m_self, property, tagVariable);
    }

    // The class of $name from the lines before (caretLine, caretColumn), nearest first.
    QString OfVariable(const QString &name, int caretLine, int caretColumn, int depth) const
    {
        // The depth limit ends chains of variables that refer to each other, such as "$a = $b;"
        // and "$b = $a;"; each hop through OfExpression adds one.
        if (depth > 3)
            return QString();
        if (name == QLatin1String("this"))
            return m_enclosing.Kind == tagMethod ? m_self : QString();
        // Inside a function or method the search stops at its declaration line; elsewhere it runs
        // up to the first line of the file.
        const int first = IsDefinition() ? qMax(1, m_enclosing.Line) : 1;
        const QString var = QLatin1String("\\$") + QRegularExpression::escape(name) + "\\b";
        // "(?!=)" keeps comparisons such as "$a == $b" from counting as assignments.
        const QRegularExpression assign(var + QLatin1String("\\s*=(?!=)\\s*"));
        const QRegularExpression docVar(QLatin1String("@var\\s+(\\S+)\\s+") + var);
        const QRegularExpression docVarBare(QLatin1String("^\\s*/\\*\\*?\\s*@var\\s+(\\S+)\\s*\\*/"));
        for (int l = caretLine; l >= first; --l) {
            // value() gives an empty string for lines outside the list. The caret line is cut at
            // the caret so the object's own text is not read.
            QString text = m_lines.value(l - 1);
            if (l == caretLine)
                text = text.left(caretColumn);
            // Several statements may share a line: the last assignment on it counts (what
            // is assigned runs from there to the end of the line).
            QRegularExpressionMatchIterator it = assign.globalMatch(text);
            qsizetype lastValue = -1;
            while (it.hasNext())
                lastValue = it.next().capturedEnd();
            const bool any = lastValue >= 0;
            // Example: for "$a = 1; $a = new Foo();" the last match ends before "new Foo();",
            // which resolves to Foo through the imports and namespace.
            const QString found = any ? OfExpression(text.mid(lastValue), l, depth) : QString();
            if (!found.isEmpty())
                return found;
            const QRegularExpressionMatch doc = docVar.match(text);
            if (doc.hasMatch())
                return ClassFromType(doc.captured(1), m_self, &m_names);
            // The nearest assignment decides even when it cannot be read; earlier lines hold older
            // values, so the search ends here.
            if (any) {
                // A doc comment right above an assignment we cannot read names its class.
                const QString above = m_lines.value(l - 2);
                QRegularExpressionMatch d = docVar.match(above);
                if (!d.hasMatch())
                    d = docVarBare.match(above);
                if (d.hasMatch())
                    return ClassFromType(d.captured(1), m_self, &m_names);
                return QString();
            }
        }
        // No assignment was found, so the enclosing function's parameters are tried.
        return IsDefinition() ? OfParameter(name) : QString();
    }

private:
    // Every member refers to the caller's objects, so a TInference must not outlive the arguments
    // it was built from.
    const QStringList &m_lines;
    const TSourceTag &m_enclosing;
    const QList<const TTagManager *> &m_stores;
    const TNameContext &m_names;
    const QString m_self; // the enclosing method's class, qualified

    bool IsDefinition() const
    {
        return m_enclosing.Kind == tagFunction || m_enclosing.Kind == tagMethod;
    }

    QString OfExpression(const QString &expr, int line, int depth) const
    {
        // Only the start of the assigned text is matched, tried in this order: new, static call,
        // member call, function call, then a bare variable ending in ";".
        static const QRegularExpression newExpr(
            QStringLiteral("^new\\s+(\\\\?[A-Za-z_][\\w\\\\]*)"));
        static const QRegularExpression staticCall(
            QStringLiteral("^(\\\\?[A-Za-z_][\\w\\\\]*)::(\\w+)\\s*\\("));
        static const QRegularExpression memberCall(
            QStringLiteral("^\\$(\\w+)\\s*(?:\\?->|->)\\s*(\\w+)\\s*(\\()?"));
        static const QRegularExpression functionCall(
            QStringLiteral("^(\\\\?[A-Za-z_][\\w\\\\]*)\\s*\\("));
        static const QRegularExpression variable(QStringLiteral("^\\$(\\w+)\\s*;"));
        QRegularExpressionMatch m = newExpr.match(expr);
        if (m.hasMatch()) {
            const QString cls = m.captured(1).toLower();
            if (cls == QLatin1String("self") || cls == QLatin1String("static"))
                return m_self;
            return ResolveClassName(m.captured(1), m_names);
        }
        m = staticCall.match(expr);
        if (m.hasMatch()) {
            // "parent" also maps to the enclosing class; MemberType walks that class's ancestors,
            // where the parent's members are found.
            QString cls = m.captured(1).toLower();
            if (cls == QLatin1String("self") || cls == QLatin1String("static")
                || cls == QLatin1String("parent"))
                cls = m_self;
            else
                cls = ResolveClassName(m.captured(1), m_names);
            return MemberType(m_stores, cls, m.captured(2), tagMethod);
        }
        m = memberCall.match(expr);
        if (m.hasMatch()) {
            // The owner is looked up from the line above onward, through the whole of each line,
            // one level deeper.
            const QString owner = OfVariable(m.captured(1), line - 1, INT_MAX, depth + 1);
            if (m.captured(1) == QLatin1String("this") && m_enclosing.Kind != tagMethod)
                return QString();
            const QString cls = m.captured(1) == QLatin1String("this") ? m_self : owner;
            if (cls.isEmpty())
                return QString();
            // A "(" after the member name means a method's return type; without it the member is
            // read as a property.
            return MemberType(m_stores, cls, m.captured(2),
                              m.captured(3).isEmpty() ? tagVariable : tagMethod);
        }
        m = functionCall.match(expr);
        if (m.hasMatch())
            return MemberType(m_stores, QString(), ShortName(m.captured(1)), tagFunction);
        m = variable.match(expr);
        if (m.hasMatch())
            return OfVariable(m.captured(1), line - 1, INT_MAX, depth + 1);
        return QString();
    }

    // A typed parameter in the signature, or an @param line of the doc comment above it.
    QString OfParameter(const QString &name) const
    {
        const QString var = QLatin1String("\\$") + QRegularExpression::escape(name) + "\\b";
        QString signature;
        // Gathers the signature from the declaration line up to the first line with "{" (text
        // before it) or with ";", as in an abstract declaration.
        for (int l = m_enclosing.Line; l <= m_lines.size(); ++l) {
            const QString text = m_lines.value(l - 1);
            const int brace = text.indexOf(QLatin1Char('{'));
            signature += QLatin1Char(' ') + (brace >= 0 ? text.left(brace) : text);
            if (brace >= 0 || text.contains(QLatin1Char(';')))
                break;
        }
        // Example "function f(?Foo $x, int &...$y)": for $x it captures "?Foo", and ClassFromType
        // strips the "?" and resolves Foo.
        const QRegularExpression typed(QLatin1String("([?\\w\\\\|]+)\\s+&?(?:\\.\\.\\.)?") + var);
        const QRegularExpressionMatch m = typed.match(signature);
        if (m.hasMatch()) {
            const QString cls = ClassFromType(m.captured(1), m_self, &m_names);
            if (!cls.isEmpty())
                return cls;
        }
        const QRegularExpression param(QLatin1String("@param\\s+(\\S+)\\s+") + var);
        for (int l = m_enclosing.Line - 1; l >= 1; --l) {
            const QString text = m_lines.value(l - 1).trimmed();
            const bool docLine = text.startsWith(QLatin1Char('*')) || text.startsWith("/**")
                || text.startsWith(QLatin1String("#[")) || text.isEmpty();
            if (!docLine)
                break;
            const QRegularExpressionMatch p = param.match(text);
            if (p.hasMatch())
                return ClassFromType(p.captured(1), m_self, &m_names);
            if (text.startsWith(QLatin1String("/**")))
                break;
        }
        return QString();
    }
};

} // namespace

QString QualifiedScope(const TSourceTag &tag)
{
    // Returns the scope unchanged when it is empty, when there is no namespace, or when it is
    // already qualified; Scope User in namespace App gives App\User.
    if (tag.Scope.isEmpty() || tag.Namespace.isEmpty() || tag.Scope.contains(QLatin1Char('\\')))
        return tag.Scope;
    return tag.Namespace + QLatin1Char('\\') + tag.Scope;
}


QString ClassFromType(const QString &type, const QString &selfClass, const TNameContext *names)
{
    // The first class-like member of a union wins: "?int|Foo[]|Bar" skips int (a scalar) and Foo[]
    // (an array) and returns Bar. Parenthesised parts are skipped too.
    for (QString part : type.split(QLatin1Char('|'))) {
        part = part.trimmed();
        if (part.startsWith(QLatin1Char('?')))
            part.remove(0, 1);
        if (part.startsWith(QLatin1Char('(')) || part.endsWith(QLatin1String("[]")))
            continue;
        const QString lower = part.toLower();
        if (lower == QLatin1String("self") || lower == QLatin1String("static")
            || lower == QLatin1String("$this"))
            return selfClass;
        const QString shortName = ShortName(part);
        if (shortName.isEmpty() || ScalarTypes().contains(lower) || !IsValidIdentifier(shortName))
            continue;
        // With a name context the name is resolved through imports and the namespace; without one
        // only a leading backslash is removed.
        if (names)
            return ResolveClassName(part, *names);
        return part.startsWith(QLatin1Char('\\')) ? part.mid(1) : part;
    }
    return QString();
}

QString InferVariableClass(const QStringList &lines, int caretLine, int caretColumn,
                           const TSourceTag &enclosing, const TProposalContext &context,
                           const QList<const TTagManager *> &stores)
{
    if (context.op != QLatin1String("->") || !IsValidIdentifier(context.objectText))
        return QString();
    const TNameContext names = NameContextAt(lines, caretLine, caretColumn);
    TInference inference(lines, enclosing, stores, names);
    if (context.objectIsThisProperty)
        return inference.OfThisProperty(context.objectText);
    // $this-> has its own rule in the command.
    if (!context.objectIsVariable || context.objectText == QLatin1String("this"))
        return QString();
    // The object text and its operator are not part of what was assigned before.
    const QString line = lines.value(caretLine - 1);
    // The search starts where this "$obj" begins, so in "$b = new Foo(); $b->" the earlier
    // assignment on the same line is still read.
    const int objectStart = line.lastIndexOf(QLatin1Char('$') + context.objectText,
                                             qMax(0, caretColumn - 1));
    return inference.OfVariable(context.objectText, caretLine,
                                objectStart >= 0 ? objectStart : caretColumn, 0);
}

QString ResolveClassName(const QString &name, const TNameContext &names)
{
    if (name.isEmpty())
        return name;
    // A fully qualified name only loses its leading backslash.
    if (name.startsWith(QLatin1Char('\\')))
        return name.mid(1);
    const QString lower = name.toLower();
    if (lower == QLatin1String("self") || lower == QLatin1String("static")
        || lower == QLatin1String("parent") || ScalarTypes().contains(lower))
        return name;
    const QString qualify = names.ns.isEmpty() ? QString() : names.ns + QLatin1Char('\\');
    // "namespace\Foo" is relative to the current namespace; 10 is the length of "namespace\".
    if (lower.startsWith(QLatin1String("namespace\\")))
        return qualify + name.mid(10);
    const qsizetype slash = name.indexOf(QLatin1Char('\\'));
    // Only the first segment is looked up among the imports: with foo → Lib\Foo, "Foo\Bar" gives
    // Lib\Foo\Bar. Anything else gets the current namespace in front.
    const auto it = names.imports.constFind(slash < 0 ? lower : lower.left(slash));
    if (it != names.imports.constEnd())
        return *it + (slash < 0 ? QString() : name.mid(slash));
    return qualify + name;
}

TNameContext NameContextAt(const QStringList &lines, int line, int column)
{
    // A light scan over the PHP code before the place: strings, comments and inline HTML are
    // passed over; braces are counted so that a class's trait "use" is told from an import.
    QString text;
    // Lines up to the caret line are joined with "\n", and the caret line is cut at the column.
    for (int l = 1; l <= line && l <= lines.size(); ++l) {
        const QString &t = lines[l - 1];
        text += l == line ? t.left(column) : t;
        text += QLatin1Char('\n');
    }
    TNameContext names;
    bool php = false, statementStart = true;
    int depth = 0;
    int importDepth = 0;     // the brace depth where imports are written
    int namespaceBlock = -1; // depth of a braced namespace's body, -1 outside one
    const qsizetype n = text.size();
    auto word = [&](qsizetype at) {
        qsizetype e = at;
        while (e < n && (IsWordChar(text[e]) || text[e] == QLatin1Char('\\')))
            ++e;
        return e;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (!php) {
            // Outside PHP the scan jumps to the next "<?" (and a following "php" in any case);
            // with no tag left, the rest is HTML and the scan ends.
            const qsizetype open = text.indexOf(QLatin1String("<?"), i);
            if (open < 0)
                break;
            i = open + 2;
            if (text.mid(i, 3).compare(QLatin1String("php"), Qt::CaseInsensitive) == 0)
                i += 3;
            php = statementStart = true;
            continue;
        }
        if (c == QLatin1Char('?') && i + 1 < n && text[i + 1] == QLatin1Char('>')) {
            php = false;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('<') && QStringView(text).mid(i, 3) == QLatin1String("<<<")) {
            i = SkipHeredoc(text, i);
            statementStart = false;
            continue;
        }
        // Quoted strings are skipped with backslash escapes honoured; an unclosed string runs to
        // the end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype e = i + 1;
            while (e < n && text[e] != c)
                e += text[e] == QLatin1Char('\\') ? 2 : 1;
            i = e + 1;
            statementStart = false;
            continue;
        }
        // "#[" starts an attribute, not a comment.
        if ((c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/'))
            || (c == QLatin1Char('#') && (i + 1 >= n || text[i + 1] != QLatin1Char('[')))) {
            const qsizetype e = text.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(';')) {
            if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}') && --depth < namespaceBlock) {
                names = TNameContext();
                namespaceBlock = -1;
                importDepth = 0;
            }
            statementStart = true;
            ++i;
            continue;
        }
        if (!IsWordChar(c) && c != QLatin1Char('\\')) {
            statementStart = false;
            ++i;
            continue;
        }
        const qsizetype end = word(i);
        const QStringView w = QStringView(text).mid(i, end - i);
        auto is = [&](const char *keyword) {
            return w.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
        };
        if (statementStart && is("namespace")) {
            qsizetype k = end;
            while (k < n && text[k].isSpace())
                ++k;
            const qsizetype nameEnd = word(k);
            qsizetype after = nameEnd;
            while (after < n && text[after].isSpace())
                ++after;
            // A declaration needs ";" or "{" after the name. A bare "namespace {" opens the global
            // namespace, with an empty ns inside a block.
            const bool declares = after < n
                && (text[after] == QLatin1Char(';') || text[after] == QLatin1Char('{'));
            if (declares) {
                // A new namespace drops the previous one's imports.
                names = TNameContext();
                names.ns = text.mid(k, nameEnd - k);
                if (names.ns.startsWith(QLatin1Char('\\')))
                    names.ns.remove(0, 1);
                if (text[after] == QLatin1Char('{')) {
                    namespaceBlock = importDepth = depth + 1;
                }
                i = after; // the ";" or "{" is counted above
                continue;
            }
        } else if (statementStart && depth == importDepth && is("use")) {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), end);
            // A "use" with no ";" ends the scan.
            if (semi < 0)
                break;
            ReadUse(text.mid(end, semi - end), names);
            i = semi;
            continue;
        }
        statementStart = false;
        i = end;
    }
    return names;
}
