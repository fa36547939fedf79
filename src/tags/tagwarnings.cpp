// The tag warnings: a light token walk over the PHP text (strings, comments, heredocs and
// inline HTML passed over) that finds calls, "new" and "$this->" sites, resolves their names
// as PHP does and asks the stores. Every doubt ends in silence.
#include "tagwarnings.h"

#include "completionrules.h"
#include "declarationrules.h"
#include "tagmanager.h"
#include "tagwarningtokens.h"

#include <QFile>
#include <algorithm>

namespace tagwarnings_detail
{

// A declaration written in the text itself.
struct TTextDecl {
    // The text from the "(" through its matching ")", parentheses included.
    QString params;
    // True when the body calls func_get_arg* or func_num_args, or when the entry is a trait alias;
    // either way any argument count is accepted.
    bool readsAll = false;
};

// One frame is pushed for each "{" and popped at its "}".
enum class FrameKind { Block, Class, Function };
struct TFrame {
    FrameKind kind = FrameKind::Block;
    QString cls; // qualified, for a class frame
    // Code inside a trait is never checked for $this-> or static calls, because the class that
    // uses the trait is not known.
    bool trait = false;
    bool abstract = false;
    bool anonymous = false;
    // Set on "static function"; currentClass stops at such a frame.
    bool staticClosure = false;
};

} // namespace tagwarnings_detail

namespace tagwarnings_detail
{

// The tokens of a text with the questions both halves of a check ask of them.
struct TToks {
    const QString &text;
    const std::vector<TTok> &toks;
    qsizetype count = qsizetype(toks.size());
    QString str(qsizetype k) const
    {
        return k >= 0 && k < count ? text.mid(toks[k].at, toks[k].size) : QString();
    }
    bool is(qsizetype k, const char *p) const
    {
        // String tokens never match, so a "(" inside quotes is not taken for punctuation.
        return k >= 0 && k < count && toks[k].kind != TokKind::Str &&
               QStringView(text).mid(toks[k].at, toks[k].size) == QLatin1String(p);
    }
    bool isWord(qsizetype k, const char *w) const
    {
        // Only name tokens match, compared without regard to case.
        return k >= 0 && k < count && toks[k].kind == TokKind::Name &&
               QStringView(text)
                       .mid(toks[k].at, toks[k].size)
                       .compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // All bracket kinds count together, and "#[" opens one; for "( [ ] )" starting at "(" the
    // depth runs 1, 2, 1, 0, which returns the ")".
    qsizetype matching(qsizetype open) const
    {
        int depth = 0;
        for (qsizetype k = open; k < count; ++k) {
            if (is(k, "(") || is(k, "[") || is(k, "{") || is(k, "#["))
                ++depth;
            else if ((is(k, ")") || is(k, "]") || is(k, "}")) && --depth == 0)
                return k;
        }
        // An unbalanced opener yields count, one past the last token.
        return count;
    }
};

} // namespace tagwarnings_detail

using namespace tagwarnings_detail;

// What the text alone tells: its tokens, lines, what it declares itself, and the names it
// spells out in strings (function_exists guards, callables, class_exists): those are never
// warned about as unknown.
struct TTagWarningText {
    QString text;
    std::vector<TTok> toks;
    // Every declaration of a name is kept, so a function declared twice with different parameters
    // accepts both counts.
    QHash<QString, QList<TTextDecl>> textFunctions, textMethods; // short name, lower case
    QSet<QString> textClasses, literals;
    QList<qsizetype> lineStarts{0};
    QStringList lines;
    QSet<QString> used; // short names called or made objects of, lower case
};

// Where a check over the stores stands between two pieces.
struct TTagWarningRun::TState {
    std::shared_ptr<const TTagWarningText> p;
    // The next token to examine; a piece that runs out of time resumes here.
    qsizetype k = 0;
    bool done = false;
    QList<TTagWarning> warnings;
    TNameContext names;
    // When set, the name context is read again at the next lookup that needs it.
    bool namesStale = true;
    QHash<QString, QString> functionImports; // lower-case alias to qualified name
    std::vector<TFrame> frames;
    // The class being declared; it becomes a frame at its opening brace.
    TFrame pending;
    bool pendingClass = false, pendingFunction = false, pendingStatic = false;
};

TTagWarningRun::TTagWarningRun(std::shared_ptr<const TTagWarningText> text)
    : d(std::make_unique<TState>())
{
    d->p = std::move(text);
    // A run with no text is done from the start.
    d->done = !d->p;
}

TTagWarningRun::~TTagWarningRun() = default;

bool TTagWarningRun::Done() const
{
    return d->done;
}

const TTagWarningText &TTagWarningRun::Text() const
{
    return *d->p;
}

TTextDeclarations DeclarationsOf(const TTagWarningText &text)
{
    TTextDeclarations out;
    for (auto [map, into] : {std::pair{&text.textFunctions, &out.functions},
                             std::pair{&text.textMethods, &out.methods}})
        for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
            QStringList params;
            for (const TTextDecl &d : it.value())
                params << d.params.simplified() + (d.readsAll ? QStringLiteral("...") : QString());
            params.sort();
            into->insert(it.key(), params);
        }
    out.classes = text.textClasses;
    out.used = text.used;
    return out;
}

QSet<QString> ChangedNames(const TTextDeclarations &before, const TTextDeclarations &after)
{
    QSet<QString> changed;
    for (auto [a, b] : {std::pair{&before.functions, &after.functions},
                        std::pair{&before.methods, &after.methods},
                        std::pair{&after.functions, &before.functions},
                        std::pair{&after.methods, &before.methods}})
        for (auto it = a->constBegin(); it != a->constEnd(); ++it)
            if (b->value(it.key(), {QStringLiteral("\n")}) != it.value())
                changed.insert(it.key());
    // Classes added or removed count as changed names as well.
    changed += (before.classes - after.classes) + (after.classes - before.classes);
    return changed;
}

QList<TTagWarning> TTagWarningRun::Warnings() const
{
    return d->warnings;
}

std::shared_ptr<const TTagWarningText> PrepareTagWarnings(const QString &source)
{
    auto prepared = std::make_shared<TTagWarningText>();
    prepared->text = source;
    prepared->toks = Tokenize(source);
    const QString &text = prepared->text;
    const std::vector<TTok> &toks = prepared->toks;
    const TToks tk{text, toks};
    const qsizetype count = tk.count;
    auto str = [&](qsizetype k) { return tk.str(k); };
    auto is = [&](qsizetype k, const char *p) { return tk.is(k, p); };
    auto isWord = [&](qsizetype k, const char *w) { return tk.isWord(k, w); };
    auto matching = [&](qsizetype open) { return tk.matching(open); };
    auto &textFunctions = prepared->textFunctions;
    auto &textMethods = prepared->textMethods;
    auto &textClasses = prepared->textClasses;
    auto &literals = prepared->literals;
    // One entry per open brace; classPending is set by a class keyword and consumed by the next
    // "{", anonymous classes included.
    std::vector<bool> classBody; // per open brace: a class's body
    bool classPending = false;
    for (qsizetype k = 0; k < count; ++k) {
        const TTok &t = toks[k];
        // The quote characters at both ends are dropped before the literal is recorded.
        if (t.kind == TokKind::Str && t.literal && t.size >= 2)
            literals << Plain(text.mid(t.at + 1, t.size - 2)).toLower();
        if (is(k, "{")) {
            classBody.push_back(classPending);
            classPending = false;
            continue;
        }
        if (is(k, "}")) {
            if (!classBody.empty())
                classBody.pop_back();
            continue;
        }
        if (t.kind != TokKind::Name)
            continue;
        if ((isWord(k, "class_exists") || isWord(k, "interface_exists") ||
             isWord(k, "trait_exists") || isWord(k, "enum_exists")) &&
            is(k + 1, "(") && k + 4 < count && toks[k + 2].kind == TokKind::Name &&
            is(k + 3, "::") && isWord(k + 4, "class")) {
            // A guard written with X::class names X as a string would.
            literals << Plain(str(k + 2)).toLower() << ShortOf(str(k + 2)).toLower();
            continue;
        }
        // Only a trait use inside a class body with a "{...}" block adds names; "use T;" adds
        // nothing.
        if (isWord(k, "use") && !classBody.empty() && classBody.back()) {
            // A trait's method taken in under another name: "use T { a as protected b; }".
            qsizetype u = k + 1;
            while (u < count && !is(u, ";") && !is(u, "{"))
                ++u;
            if (!is(u, "{"))
                continue;
            const qsizetype end = matching(u);
            for (qsizetype a = u; a < end; ++a) {
                if (!isWord(a, "as"))
                    continue;
                qsizetype alias = a + 1;
                // In "a as protected;" no name follows the visibility word, so only a visibility
                // change adds nothing.
                while (isWord(alias, "public") || isWord(alias, "protected") ||
                       isWord(alias, "private"))
                    ++alias;
                if (alias < end && toks[alias].kind == TokKind::Name)
                    textMethods[str(alias).toLower()] << TTextDecl{QString(), true};
            }
            continue;
        }
        if (isWord(k, "function")) {
            qsizetype n = k + 1;
            // Skips the "&" of a function that returns by reference.
            if (is(n, "&"))
                ++n;
            if (n < count && toks[n].kind == TokKind::Name && is(n + 1, "(")) {
                const qsizetype close = matching(n + 1);
                TTextDecl decl;
                decl.params =
                    text.mid(toks[n + 1].at, toks[qMin(close, count - 1)].at - toks[n + 1].at + 1);
                qsizetype body = close + 1;
                // Abstract and interface methods end at ";" and have no body to scan.
                while (body < count && !is(body, "{") && !is(body, ";"))
                    ++body;
                if (is(body, "{")) {
                    const qsizetype end = matching(body);
                    for (qsizetype b = body; b < end && !decl.readsAll; ++b) {
                        if (toks[b].kind != TokKind::Name)
                            continue;
                        const QStringView w = QStringView(text).mid(toks[b].at, toks[b].size);
                        decl.readsAll =
                            w.startsWith(QLatin1String("func_get_arg"), Qt::CaseInsensitive) ||
                            w.compare(QLatin1String("func_num_args"), Qt::CaseInsensitive) == 0;
                    }
                }
                // A function is a method only when the innermost brace is a class body; a function
                // nested in a method body is recorded as a plain function.
                const bool method = !classBody.empty() && classBody.back();
                (method ? textMethods : textFunctions)[str(n).toLower()] << decl;
            }
        } else if ((isWord(k, "class") || isWord(k, "interface") || isWord(k, "trait") ||
                    isWord(k, "enum")) &&
                   !is(k - 1, "::") && !is(k - 1, "->") && !is(k - 1, "?->")) {
            classPending = true;
            if (k + 1 < count && toks[k + 1].kind == TokKind::Name)
                textClasses << str(k + 1).toLower();
        }
    }

    // Any name followed by "(" or after "new" counts, keywords included.
    for (qsizetype k = 0; k < count; ++k)
        if (toks[k].kind == TokKind::Name && (is(k + 1, "(") || isWord(k - 1, "new")))
            prepared->used << ShortOf(str(k)).toLower();
    for (qsizetype p = text.indexOf(QLatin1Char('\n')); p >= 0;
         p = text.indexOf(QLatin1Char('\n'), p + 1))
        prepared->lineStarts << p + 1;
    prepared->lines = text.split(QLatin1Char('\n'));
    return prepared;
}

QList<TTagWarning> TTagWarnings::Check(const QString &text)
{
    TTagWarningRun run(PrepareTagWarnings(text));
    // A budget of -1 runs the whole walk in one piece.
    Resume(run, -1);
    return run.Warnings();
}

bool TTagWarnings::Resume(TTagWarningRun &run, qint64 budgetNs)
{
    if (run.d->done)
        return true;
    // Runs before each piece, so every piece sees the stores as they stand then.
    Refresh();
    m_clock.start();
    m_budgetNs = budgetNs;
    m_progress = false;
    // Returns false while tokens remain; Walk keeps its place in the run's state.
    try {
        return Walk(*run.d);
    } catch (const TSliceSpent &) {
        // A fill found the time spent: the token that asked is taken again next time, before
        // it said anything.
        return false;
    }
}

bool TTagWarnings::Walk(TTagWarningRun::TState &st)
{
    const qint64 budgetNs = m_budgetNs;
    const TTagWarningText &pre = *st.p;
    const QString &text = pre.text;
    const std::vector<TTok> &toks = pre.toks;
    const TToks tk{text, toks};
    const qsizetype count = tk.count;
    auto str = [&](qsizetype k) { return tk.str(k); };
    auto is = [&](qsizetype k, const char *p) { return tk.is(k, p); };
    auto isWord = [&](qsizetype k, const char *w) { return tk.isWord(k, w); };
    auto matching = [&](qsizetype open) { return tk.matching(open); };
    const auto &textFunctions = pre.textFunctions;
    const auto &textMethods = pre.textMethods;
    const auto &textClasses = pre.textClasses;
    const auto &literals = pre.literals;
    const QList<qsizetype> &lineStarts = pre.lineStarts;
    QList<TTagWarning> &warnings = st.warnings;
    auto place = [&](qsizetype offset, int &line, int &column) {
        const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
        line = int(it - lineStarts.begin());
        column = int(offset - lineStarts.at(line - 1)) + 1;
    };
    TNameContext &names = st.names;
    bool &namesStale = st.namesStale;
    QHash<QString, QString> &functionImports = st.functionImports;
    auto context = [&](qsizetype offset) -> const TNameContext & {
        if (namesStale) {
            int line = 0, column = 0;
            place(offset, line, column);
            // Read from the top of the text: far down it costs as much as a fill, and so
            // begins a piece of its own where the time is short.
            constexpr int LongReadLines = 100;
            if (line > LongReadLines)
                Due();
            names = NameContextAt(pre.lines, line, column - 1);
            namesStale = false;
            // A long read counts as progress, so a piece spent only on it still moves the run
            // along.
            m_progress = m_progress || line > LongReadLines;
        }
        return names;
    };
    auto warn = [&](TTagWarning::TKind kind, qsizetype k, const QString &message) {
        TTagWarning w;
        w.kind = kind;
        place(toks[k].at, w.line, w.column);
        w.length = int(toks[k].size);
        w.message = message;
        warnings << w;
    };
    // The arguments of the call whose "(" is at open; -1 when they cannot be counted
    // (a spread, named arguments, a first-class callable).
    auto arguments = [&](qsizetype open) {
        int depth = 0, commas = 0;
        bool any = false;
        for (qsizetype k = open; k < count; ++k) {
            if (is(k, "(") || is(k, "[") || is(k, "{") || is(k, "#[")) {
                if (++depth == 1)
                    continue;
            } else if (is(k, ")") || is(k, "]") || is(k, "}")) {
                if (--depth == 0)
                    return any ? commas + (is(k - 1, ",") ? 0 : 1) : 0;
            }
            if (depth != 1)
                continue;
            any = true;
            if (is(k, ","))
                ++commas;
            else if (is(k, "..."))
                return -1;
            else if (toks[k].kind == TokKind::Name && is(k + 1, ":") &&
                     (is(k - 1, "(") || is(k - 1, ",")))
                return -1;
        }
        return -1;
    };
    // Warns when no declaration takes the count; the first one names the expectation.
    auto checkArity = [&](qsizetype nameTok, qsizetype open, const QString &display,
                          const QList<TDecl> &decls, const QList<TTextDecl> &textDecls) {
        if (decls.isEmpty() && textDecls.isEmpty())
            return;
        const int n = arguments(open);
        if (n < 0)
            return;
        // Declarations in the text win: if any of them takes the count, the stores' declarations
        // are not consulted.
        for (const TTextDecl &d : textDecls)
            if (d.readsAll || ArityOf(d.params).Accepts(n))
                return;
        for (const TDecl &d : decls)
            if (ArityOf(d.params).Accepts(n))
                return;
        const TArity a = ArityOf(decls.isEmpty() ? textDecls.first().params : decls.first().params);
        const bool tooFew = n < a.required;
        // Too many arguments are forgiven when a stored declaration reads all of its arguments;
        // too few never are.
        if (!tooFew) {
            for (const TDecl &d : decls)
                if (ReadsAllArguments(d))
                    return;
        }
        const int expected = tooFew ? a.required : a.max;
        // With required 1 and max 3, n = 0 gives "at least 1 argument, 0 given", and n = 4 gives
        // "at most 3 arguments, 4 given".
        const QString how = a.required == a.max ? QStringLiteral("exactly")
                            : tooFew            ? QStringLiteral("at least")
                                                : QStringLiteral("at most");
        warn(tooFew ? TTagWarning::TooFewArguments : TTagWarning::TooManyArguments, nameTok,
             QStringLiteral("%1() expects %2 %3 argument%4, %5 given")
                 .arg(display, how)
                 .arg(expected)
                 .arg(expected == 1 ? QString() : QStringLiteral("s"))
                 .arg(n));
    };

    std::vector<TFrame> &frames = st.frames;
    TFrame &pending = st.pending;
    bool &pendingClass = st.pendingClass, &pendingFunction = st.pendingFunction,
         &pendingStatic = st.pendingStatic;
    // Returns the innermost class frame, or null when a static closure frame lies inside it.
    auto currentClass = [&]() -> const TFrame * {
        for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
            if (f->kind == FrameKind::Class)
                return &*f;
            if (f->kind == FrameKind::Function && f->staticClosure)
                return nullptr;
        }
        return nullptr;
    };
    auto statementStart = [&](qsizetype k) {
        // A punctuation token of size zero also counts as the start of a statement.
        return k == 0 || is(k - 1, ";") || is(k - 1, "{") || is(k - 1, "}") ||
               (toks[k - 1].kind == TokKind::Punct && toks[k - 1].size == 0);
    };

    qsizetype &k = st.k;
    const qsizetype first = k;
    // The clock is read every few dozen tokens and before each fill of a cache; a piece always
    // makes some progress.
    for (int steps = 0; k < count; ++k) {
        m_progress = m_progress || k != first;
        // The clock is read every 64 tokens, and a negative budget never stops the walk; on
        // return, k is left on the token not yet handled.
        if (budgetNs >= 0 && (++steps & 63) == 0 && m_clock.nsecsElapsed() > budgetNs)
            return false;
        const TTok &t = toks[k];
        if (is(k, "#[")) {
            // Jumps to the attribute's closing bracket; the loop's ++k then moves past it.
            k = matching(k); // attributes name classes, not calls
            continue;
        }
        if (is(k, "{")) {
            TFrame f;
            // A brace takes whatever is pending, a class frame or a function frame, and is
            // otherwise a plain block; both flags are cleared either way.
            if (pendingClass)
                f = pending;
            else if (pendingFunction) {
                f.kind = FrameKind::Function;
                f.staticClosure = pendingStatic;
            }
            frames.push_back(f);
            pendingClass = pendingFunction = pendingStatic = false;
            continue;
        }
        if (is(k, "}")) {
            if (!frames.empty())
                frames.pop_back();
            continue;
        }
        if (is(k, ";")) {
            // Ends a bodiless "function f();", so its pending flag does not attach to the next
            // brace; a pending class is kept.
            pendingFunction = pendingStatic = false;
            continue;
        }
        if (t.kind == TokKind::Var) {
            // $this->name( : a method the class chain must have.
            // "new $this->name(" makes an object of the class the property names.
            if (str(k) != QLatin1String("$this") || isWord(k - 1, "new") ||
                !(is(k + 1, "->") || is(k + 1, "?->")) || k + 3 >= count ||
                toks[k + 2].kind != TokKind::Name || !is(k + 3, "("))
                continue;
            const TFrame *cls = currentClass();
            if (!cls || cls->anonymous || cls->trait || cls->cls.isEmpty())
                continue;
            const QString method = str(k + 2);
            const TClassInfo info = ClassInfo(cls->cls);
            if (!info.found)
                continue;
            const QList<TDecl> decls = Methods(cls->cls, method, true);
            const QList<TTextDecl> textDecls = textMethods.value(method.toLower());
            if (decls.isEmpty()) {
                // A method typed but not yet tagged is not missing; its class may be another.
                if (textDecls.isEmpty() && info.complete && !info.magicCall && !cls->abstract)
                    warn(TTagWarning::UndefinedMethod, k + 2,
                         QStringLiteral("Call to undefined method %1::%2()").arg(cls->cls, method));
                continue;
            }
            checkArity(k + 2, k + 3, ShortOf(cls->cls) + QLatin1String("::") + method, decls,
                       textDecls);
            continue;
        }
        if (t.kind != TokKind::Name)
            continue;
        const QString word = str(k);
        const QString lower = word.toLower();
        if (lower == QLatin1String("namespace") && statementStart(k)) {
            namesStale = true;
            // Function imports belong to one namespace block, so they are cleared when a new one
            // begins.
            functionImports.clear();
            continue;
        }
        // The currentClass test keeps a trait use inside a class from being read as an import.
        if (lower == QLatin1String("use") && statementStart(k) && !currentClass()) {
            namesStale = true;
            if (!isWord(k + 1, "function"))
                continue;
            // use function A\b [as c], A\{b, c as d};
            QString prefix;
            for (qsizetype u = k + 2; u < count && !is(u, ";"); ++u) {
                if (toks[u].kind != TokKind::Name || isWord(u, "as"))
                    continue;
                // For "use function A\{b, c as d};", b maps to A\b and d to A\c.
                if (is(u + 1, "{") || (is(u + 1, "\\") && is(u + 2, "{"))) {
                    prefix = Plain(str(u));
                    if (!prefix.endsWith(QLatin1Char('\\')))
                        prefix += QLatin1Char('\\');
                    continue;
                }
                const QString full = prefix + Plain(str(u));
                QString alias = ShortOf(full);
                if (isWord(u + 1, "as") && u + 2 < count) {
                    alias = str(u + 2);
                    u += 2;
                }
                functionImports.insert(alias.toLower(), full);
            }
            continue;
        }
        if ((lower == QLatin1String("class") || lower == QLatin1String("interface") ||
             lower == QLatin1String("trait") || lower == QLatin1String("enum")) &&
            !is(k - 1, "::") && !is(k - 1, "->") && !is(k - 1, "?->")) {
            // "enum" counts as a declaration only when a name follows it.
            if (lower == QLatin1String("enum") &&
                !(k + 1 < count && toks[k + 1].kind == TokKind::Name))
                continue;
            pending = TFrame();
            pending.kind = FrameKind::Class;
            pending.trait = lower == QLatin1String("trait");
            // Interfaces count as abstract, so calls through $this inside them raise no
            // undefined-method warning.
            pending.abstract = isWord(k - 1, "abstract") || lower == QLatin1String("interface");
            pending.anonymous = isWord(k - 1, "new");
            if (!pending.anonymous && k + 1 < count && toks[k + 1].kind == TokKind::Name) {
                const TNameContext &ns = context(t.at);
                // The declared name is qualified with the current namespace, or left bare in the
                // global one.
                pending.cls = ns.ns.isEmpty() ? str(k + 1) : ns.ns + QLatin1Char('\\') + str(k + 1);
            }
            pendingClass = true;
            continue;
        }
        if (lower == QLatin1String("function")) {
            pendingFunction = true;
            pendingStatic = isWord(k - 1, "static");
            continue;
        }
        if (lower == QLatin1String("new")) {
            const qsizetype c = k + 1;
            if (c >= count || toks[c].kind != TokKind::Name)
                continue;
            const QString name = str(c);
            const QString cl = name.toLower();
            // Class keywords and the relative names self, static and parent are not checked.
            if (cl == QLatin1String("class") || cl == QLatin1String("static") ||
                cl == QLatin1String("self") || cl == QLatin1String("parent"))
                continue;
            const QString fq = ResolveClassName(name, context(toks[c].at));
            const QString shortLower = ShortOf(fq).toLower();
            if (!ClassKnown(fq)) {
                const qsizetype slash = fq.lastIndexOf(QLatin1Char('\\'));
                // An unknown class is reported only when the text does not declare it, its
                // namespace is known to the stores, no string literal names it, and no optional
                // extension provides it.
                if (!textClasses.contains(shortLower) &&
                    NamespaceKnown(slash < 0 ? QString() : fq.left(slash)) &&
                    !literals.contains(fq.toLower()) && !literals.contains(shortLower) &&
                    !FromOptionalExtension(shortLower, true))
                    warn(TTagWarning::UndefinedClass, c,
                         QStringLiteral("Class \"%1\" not found").arg(fq));
                continue;
            }
            // A class the text declares itself skips the constructor check, since its stored
            // declaration may be out of date.
            if (!is(c + 1, "(") || textClasses.contains(shortLower))
                continue;
            const QList<TDecl> decls = Methods(fq, QStringLiteral("__construct"), false);
            // Without a constructor the arguments are ignored: no error.
            if (!decls.isEmpty())
                checkArity(c, c + 1, ShortOf(fq) + QLatin1String("::__construct"), decls,
                           textMethods.value(QStringLiteral("__construct")));
            continue;
        }
        if (!is(k + 1, "(") && !(is(k + 1, "::") && k + 3 < count &&
                                 toks[k + 2].kind == TokKind::Name && is(k + 3, "(")))
            continue;
        // Method calls, declarations, instanceof and goto targets are not plain function calls.
        if (is(k - 1, "->") || is(k - 1, "?->") || is(k - 1, "::") || is(k - 1, "&") ||
            isWord(k - 1, "function") || isWord(k - 1, "fn") || isWord(k - 1, "const") ||
            isWord(k - 1, "new") || isWord(k - 1, "instanceof") || isWord(k - 1, "goto"))
            continue;
        if (is(k + 1, "::")) {
            // Class::method( : the arguments the chain's declarations take.
            const qsizetype m = k + 2;
            QString fq;
            const TFrame *own = currentClass();
            if (lower == QLatin1String("self") || lower == QLatin1String("static")) {
                fq = own && !own->anonymous ? own->cls : QString();
            } else if (lower == QLatin1String("parent")) {
                if (own && !own->anonymous && !own->cls.isEmpty()) {
                    const TClassInfo info = ClassInfo(own->cls);
                    // parent:: resolves only when the class info is complete.
                    fq = info.complete ? info.parent : QString();
                }
            } else {
                fq = ResolveClassName(word, context(t.at));
            }
            if (fq.isEmpty() || (own && own->trait) || !ClassInfo(fq).found)
                continue;
            const QString method = str(m);
            const QList<TDecl> decls = Methods(fq, method, true);
            // Static calls get only an arity check: an unknown method here raises no warning.
            if (!decls.isEmpty())
                checkArity(m, m + 1, ShortOf(fq) + QLatin1String("::") + method, decls,
                           textMethods.value(method.toLower()));
            continue;
        }
        // Constructs such as if( and while( are skipped.
        if (IsKeyword(lower))
            continue;
        // A plain call: the namespace's function, then the global one.
        const TNameContext &ns = context(t.at);
        QStringList candidates;
        const QString shortLower = ShortOf(word).toLower();
        if (word.startsWith(QLatin1Char('\\'))) {
            candidates << word.mid(1);
        } else if (lower.startsWith(QLatin1String("namespace\\"))) {
            // In namespace App, "namespace\foo" resolves to "App\foo", and in the global namespace
            // to "foo".
            candidates << (ns.ns.isEmpty() ? word.mid(10) : ns.ns + word.mid(9));
        } else if (word.contains(QLatin1Char('\\'))) {
            candidates << ResolveClassName(word, ns);
        } else if (functionImports.contains(lower)) {
            candidates << functionImports.value(lower);
        } else {
            // An unqualified call in namespace App tries "App\foo" first, then "foo".
            if (!ns.ns.isEmpty())
                candidates << ns.ns + QLatin1Char('\\') + word;
            candidates << word;
        }
        QList<TDecl> decls;
        QString display;
        for (const QString &c : candidates) {
            decls = Functions(c);
            if (!decls.isEmpty()) {
                display = c;
                break;
            }
        }
        // The text's own declarations count only for names that are neither qualified nor
        // imported.
        const bool written = !word.contains(QLatin1Char('\\')) && !functionImports.contains(lower);
        const QList<TTextDecl> textDecls =
            written ? textFunctions.value(shortLower) : QList<TTextDecl>();
        if (decls.isEmpty()) {
            const QString &named = candidates.first();
            const qsizetype slash = named.lastIndexOf(QLatin1Char('\\'));
            // Qualified or imported names are reported only in a namespace the stores know; other
            // names only when no string literal, text declaration or optional extension accounts
            // for them.
            if (textDecls.isEmpty() && !textFunctions.contains(shortLower) &&
                (!(word.contains(QLatin1Char('\\')) || functionImports.contains(lower)) ||
                 NamespaceKnown(slash < 0 ? QString() : named.left(slash))) &&
                !textMethods.contains(shortLower) &&
                !literals.contains(candidates.last().toLower()) && !literals.contains(shortLower) &&
                !FromOptionalExtension(shortLower, false))
                warn(TTagWarning::UndefinedFunction, k,
                     QStringLiteral("Call to undefined function %1()").arg(candidates.first()));
            continue;
        }
        checkArity(k, k + 1, display, decls, textDecls);
    }
    st.done = true;
    // A stable sort by line, then column, keeps warnings at the same position in the order they
    // were found.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const TTagWarning &a, const TTagWarning &b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return true;
}
