// Declarations of the name at a place, resolved as PHP resolves names.
#include "declarationrules.h"

#include "tagmanager.h"

#include <QSet>
#include <algorithm>

namespace
{

// Backslash is allowed so qualified names read as one word, and any non-ASCII character counts
// since PHP names may use such characters.
bool IsNameChar(QChar c)
{
    return IsWordChar(c) || c == QLatin1Char('\\') || c.unicode() >= 0x80;
}

// "App\Models\Cart" gives "Cart" and "$count" gives "count"; with no backslash lastIndexOf is -1
// and the whole name is kept.
QString ShortOf(const QString &name)
{
    QString s = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    if (s.startsWith(QLatin1Char('$')))
        s.remove(0, 1);
    return s;
}

// The word that ends at end (exclusive) after skipping blanks to the left, lower case.
QString WordBefore(const QString &line, int end)
{
    // For "new  Cart" with end at the column of "C" the blanks are skipped and "new" is returned;
    // end 0 gives an empty word.
    while (end > 0 && line[end - 1].isSpace())
        --end;
    int start = end;
    while (start > 0 && IsWordChar(line[start - 1]))
        --start;
    return line.mid(start, end - start).toLower();
}

bool Same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Methods, properties and class constants; a non-empty Scope is required, which leaves out global
// functions and define() constants.
bool IsMemberKind(const TSourceTag &tag)
{
    return !tag.Scope.isEmpty() &&
           (tag.Kind == tagMethod || tag.Kind == tagVariable || tag.Kind == tagDefine);
}

// Outside a method there is no class, so self, static, parent and $this resolve to nothing.
QString EnclosingClass(const TSourceTag &enclosing)
{
    return enclosing.Kind == tagMethod ? QualifiedScope(enclosing) : QString();
}

// The second position of a store's chain is taken as the parent; the first store with a chain
// longer than one decides.
QString ParentClass(const QString &cls, const QList<const TTagManager *> &stores)
{
    for (const TTagManager *store : stores) {
        const std::vector<int> chain = store->ParentPositions(cls);
        if (chain.size() > 1)
            return QualifiedTagName(store->Tags(chain[1]));
    }
    return QString();
}

// self, static and parent name classes through the enclosing method; other names are
// resolved against the file's namespace and imports.
QString ClassNamed(const QString &name, const TNameContext &names, const TSourceTag &enclosing,
                   const QList<const TTagManager *> &stores)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("self") || lower == QLatin1String("static"))
        return EnclosingClass(enclosing);
    if (lower == QLatin1String("parent")) {
        const QString own = EnclosingClass(enclosing);
        return own.isEmpty() ? QString() : ParentClass(own, stores);
    }
    return ResolveClassName(name, names);
}

// Only class tags whose fully qualified name equals fq, ignoring case as PHP does for class names,
// are added, each once.
void AddClassesNamed(const TTagManager &store, const TTagResults &all, const QString &fq,
                     TTagResults &out)
{
    for (int p : all) {
        const TSourceTag &tag = store.Tags(p);
        if (tag.Kind == tagClass && Same(QualifiedTagName(tag), fq) && !out.contains(p))
            out.append(p);
    }
}

// Functions and constants: a qualified name means exactly that name; an unqualified one the
// namespace's own first and the global one only when the namespace has none.
void AddCallables(const TTagManager &store, const TTagResults &all, const QString &written,
                  const TNameContext &names, TTagResults &out)
{
    // add reports whether anything matched, which drives the fallback to the global name below.
    auto add = [&](const QString &fq) {
        bool any = false;
        for (int p : all) {
            const TSourceTag &tag = store.Tags(p);
            if ((tag.Kind == tagFunction || (tag.Kind == tagDefine && tag.Scope.isEmpty())) &&
                Same(QualifiedTagName(tag), fq)) {
                any = true;
                if (!out.contains(p))
                    out.append(p);
            }
        }
        return any;
    };
    // "\A\f" means exactly "A\f"; "Sub\f" is resolved like a class name; in namespace App,
    // "strlen" tries "App\strlen" first and "strlen" only if that finds nothing.
    if (written.startsWith(QLatin1Char('\\'))) {
        add(written.mid(1));
    } else if (written.contains(QLatin1Char('\\'))) {
        add(ResolveClassName(written, names));
    } else if (names.ns.isEmpty() || !add(names.ns + QLatin1Char('\\') + written)) {
        add(written);
    }
}

} // namespace

// A queue walks class names breadth first, each asked once ignoring case; for a name, stores are
// tried in order and the first with positions not yet covered contributes, its part holding the
// names it answered. Links the store cannot follow within the same chain are queued for the
// others.
QList<TChainPart> ChainAcrossStores(const QString &className,
                                    const QList<const TTagManager *> &stores)
{
    QList<TChainPart> parts;
    QList<QSet<int>> covered(stores.size());
    QStringList queue{className};
    QSet<QString> asked;
    // A damaged chain may name classes without end: the walk stops well before that matters.
    for (int n = 0; n < queue.size() && n < 64; ++n) {
        const QString name = queue[n];
        if (name.isEmpty() || asked.contains(name.toLower()))
            continue;
        asked.insert(name.toLower());
        for (int s = 0; s < stores.size(); ++s) {
            const TTagManager &store = *stores[s];
            const std::vector<int> chain = store.ChainPositions(name);
            bool fresh = false;
            for (int p : chain)
                fresh |= !covered[s].contains(p);
            // When every position is already covered from an earlier name, the loop moves on to
            // the next store instead of stopping.
            if (!fresh)
                continue;
            auto part = std::find_if(parts.begin(), parts.end(),
                                     [&](const TChainPart &c) { return c.store == &store; });
            if (part == parts.end())
                part = parts.insert(parts.end(), TChainPart{&store, {}});
            part->classes << name;
            // What this store cannot link is looked for in the others.
            const QSet<int> mine(chain.begin(), chain.end());
            for (int p : chain) {
                covered[s].insert(p);
                if (store.KindAt(p) != tagClass)
                    continue;
                const TSourceTag tag = store.Tags(p);
                // For a class, Scope is taken as its parent's name only when ParentIndex is
                // negative, i.e. the parent is not linked in this store; traits and interfaces are
                // comma-separated lists.
                QStringList links{tag.ParentIndex < 0 ? tag.Scope : QString()};
                links << tag.Traits.split(QLatin1Char(','), Qt::SkipEmptyParts)
                      << tag.Interfaces.split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (const QString &link : std::as_const(links)) {
                    if (link.isEmpty())
                        continue;
                    const std::vector<int> linked = store.ChainPositions(link);
                    // A link is queued when this store has no chain for it or that chain starts
                    // outside the positions just walked.
                    if (linked.empty() || !mine.contains(linked.front()))
                        queue << link;
                }
            }
            break; // the first store that knows a class decides what it is
        }
    }
    return parts;
}

// Positions are collected in part order and, within a part, in each class's chain order, each
// position once.
std::vector<int> ChainPositionsIn(const TTagManager &store, const QList<TChainPart> &chain)
{
    std::vector<int> out;
    QSet<int> seen;
    for (const TChainPart &part : chain)
        if (part.store == &store)
            for (const QString &cls : part.classes)
                for (int p : store.ChainPositions(cls))
                    if (!seen.contains(p)) {
                        seen.insert(p);
                        out.push_back(p);
                    }
    return out;
}

// A member gives "App\Cart::total"; a name already holding a backslash is kept; "Cart" in
// namespace "App" gives "App\Cart".
QString QualifiedTagName(const TSourceTag &tag)
{
    if (IsMemberKind(tag))
        return QualifiedScope(tag) + QLatin1String("::") + tag.Name;
    if (tag.Namespace.isEmpty() || tag.Name.contains(QLatin1Char('\\')))
        return tag.Name;
    return tag.Namespace + QLatin1Char('\\') + tag.Name;
}

TDeclarationSite DeclarationSiteAt(const QString &line, int column)
{
    TDeclarationSite site;
    const int n = int(line.size());
    int pos = qBound(0, column, n);
    // A caret just after a name still picks it: in "foo(" with column at "(" the position steps
    // back onto "o".
    if ((pos == n || !IsNameChar(line[pos])) && pos > 0 && IsNameChar(line[pos - 1]))
        --pos;
    if (pos >= n || !IsNameChar(line[pos]))
        return site;
    int start = pos, end = pos;
    while (start > 0 && IsNameChar(line[start - 1]))
        --start;
    while (end < n && IsNameChar(line[end]))
        ++end;
    // A leading "$" joins the name, so variables and properties are named with it.
    if (start > 0 && line[start - 1] == QLatin1Char('$'))
        --start;
    QString name = line.mid(start, end - start);
    // Trailing backslashes of a half-typed name are dropped: "App\" becomes "App".
    while (name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    if (name.isEmpty() || name == QLatin1String("$"))
        return site;
    site.name = name;
    site.start = start;

    int after = end;
    while (after < n && line[after].isSpace())
        ++after;
    int before = start;
    while (before > 0 && line[before - 1].isSpace())
        --before;
    // call records a "(" after the name, blanks allowed, e.g. "total ()".
    site.call = after < n && line[after] == QLatin1Char('(');
    // The two characters before the name's blanks; with fewer than two available the text matches
    // neither operator.
    const QString op = line.mid(qMax(0, before - 2), qMin(2, before));
    if (op == QLatin1String("->") || op == QLatin1String("::")) {
        site.role = TDeclarationSite::Member;
        site.staticAccess = op == QLatin1String("::");
        // The object: a variable, a $this property, or (before "::") a class name.
        int objEnd = before - 2;
        // The nullsafe "?->" is stepped over so its object is read like that of "->".
        if (objEnd > 0 && line[objEnd - 1] == QLatin1Char('?'))
            --objEnd;
        int objStart = objEnd;
        while (objStart > 0 && IsNameChar(line[objStart - 1]))
            --objStart;
        if (objStart > 0 && line[objStart - 1] == QLatin1Char('$'))
            --objStart;
        site.memberOf = line.mid(objStart, objEnd - objStart);
        // In "$this->cart->total" the object "cart" is preceded by "$this->" and becomes
        // "$this->cart", a property of the current object.
        if (!site.staticAccess && !site.memberOf.startsWith(QLatin1Char('$')) &&
            line.left(objStart).endsWith(QLatin1String("$this->")))
            site.memberOf.prepend(QLatin1String("$this->"));
        return site;
    }
    // A name followed by "::", as in "Cart::make", is a class.
    if (line.mid(after, 2) == QLatin1String("::")) {
        site.role = TDeclarationSite::Class;
        return site;
    }
    static const QStringList classWords = {"new",        "extends",   "implements",
                                           "instanceof", "insteadof", "use"};
    // The word before the name, lower-cased, marks class positions; "use" also flags the name as
    // an import.
    const QString word = WordBefore(line, start);
    if (classWords.contains(word)) {
        site.role = TDeclarationSite::Class;
        site.isImport = word == QLatin1String("use");
        return site;
    }
    // Only a non-variable name followed by "(" is a callable; any other name keeps the default
    // role.
    if (after < n && line[after] == QLatin1Char('(') && !name.startsWith(QLatin1Char('$')))
        site.role = TDeclarationSite::Callable;
    return site;
}

QString MemberSiteClass(const TDeclarationSite &site, const QStringList &lines, int caretLine,
                        const TSourceTag &enclosing, const QList<const TTagManager *> &stores)
{
    // "$this" gives the enclosing class, a bare name is resolved as a class, and "$v" or
    // "$this->p" goes through the same inference as completion after "->".
    const QString &object = site.memberOf;
    if (object.isEmpty())
        return QString();
    if (Same(object, QLatin1String("$this")))
        return EnclosingClass(enclosing);
    const TNameContext names = NameContextAt(lines, caretLine, qMax(0, site.start));
    if (!object.startsWith(QLatin1Char('$')))
        return ClassNamed(object, names, enclosing, stores);
    TProposalContext context;
    context.op = QStringLiteral("->");
    context.show = true;
    if (object.startsWith(QLatin1String("$this->"))) {
        // mid(7) drops the seven characters of "$this->", leaving the property name.
        context.objectText = object.mid(7);
        context.objectIsThisProperty = true;
    } else {
        context.objectText = object.mid(1);
        context.objectIsVariable = true;
    }
    return InferVariableClass(lines, caretLine, qMax(0, site.start), enclosing, context, stores);
}

TTagResults ResolveDeclarations(const TTagManager &store, const TDeclarationSite &site,
                                const QStringList &lines, int caretLine,
                                const TSourceTag &enclosing,
                                const QList<const TTagManager *> &stores, bool *resolved)
{
    // dummy lets resolved be null while the code below writes through one reference.
    bool dummy = false;
    bool &exact = resolved ? *resolved : dummy;
    exact = false;
    TTagResults all;
    const QString shortName = ShortOf(site.name);
    if (shortName.isEmpty())
        return all;
    // Every tag of this store with the short name, any kind, is the pool the steps below narrow.
    store.Find(shortName, {tagAny}, all);
    if (site.role == TDeclarationSite::Member) {
        TTagResults out;
        const QString cls = MemberSiteClass(site, lines, caretLine, enclosing, stores);
        // A call names a method; otherwise a property or a constant, whose name keeps its
        // case.
        auto fits = [&](const TSourceTag &tag) {
            if (!IsMemberKind(tag))
                return false;
            if (site.call)
                return tag.Kind == tagMethod;
            return tag.Kind == tagVariable ||
                   (tag.Kind == tagDefine && tag.Name == ShortOf(site.name));
        };
        // Members are taken in chain order, each class's own before those it inherits, matched by
        // their ParentIndex being that class's position.
        if (!cls.isEmpty()) {
            // The nearest class of the chain first, as PHP looks members up; the chain may
            // begin in another store (a project class extending a package's).
            for (int c : ChainPositionsIn(store, ChainAcrossStores(cls, stores)))
                for (int p : all)
                    if (store.Tags(p).ParentIndex == c && fits(store.Tags(p)))
                        out.append(p);
        }
        exact = !out.isEmpty();
        // With no class known or no match, every member of that name is offered and resolved stays
        // false; without any member at all the whole pool is returned.
        if (out.isEmpty())
            for (int p : all)
                if (IsMemberKind(store.Tags(p)))
                    out.append(p);
        return out.isEmpty() ? all : out;
    }
    // A variable outside member access is not narrowed: every tag of its name is returned
    // unresolved.
    if (site.name.startsWith(QLatin1Char('$')))
        return all;
    const TNameContext names = NameContextAt(lines, caretLine, qMax(0, site.start));
    QString importFq, classFq;
    if (site.role != TDeclarationSite::Callable) {
        // An alias is not the class's name: the class it stands for is looked up too.
        if (site.isImport)
            importFq = site.name.startsWith(QLatin1Char('\\')) ? site.name.mid(1) : site.name;
        // An alias such as "Basket" for "App\Models\Cart" resolves to a different short name, so
        // "Cart" is searched too and added to the pool.
        classFq = ClassNamed(site.name, names, enclosing, stores);
        if (!classFq.isEmpty() && !Same(ShortOf(classFq), shortName))
            store.Find(ShortOf(classFq), {tagAny}, all);
    }
    TTagResults out;
    if (!importFq.isEmpty())
        AddClassesNamed(store, all, importFq, out);
    // The class behind the written name is matched only when the import's own name found nothing.
    if (out.isEmpty() && !classFq.isEmpty())
        AddClassesNamed(store, all, classFq, out);
    // A class position never names a function; a callable or unmarked name also tries functions
    // and global constants.
    if (site.role != TDeclarationSite::Class)
        AddCallables(store, all, site.name, names, out);
    exact = !out.isEmpty();
    return out.isEmpty() ? all : out;
}

// The tags whose parameters a hint can show for the call whose name starts at wordStart: a
// constructor after "new", methods of the object's class, or functions as PHP resolves their
// names.
QList<TSourceTag> CallTargets(const QList<const TTagManager *> &stores, const QString &line,
                              int wordStart, const QStringList &lines, int caretLine,
                              const TSourceTag &enclosing)
{
    QList<TSourceTag> out;
    const TDeclarationSite site = DeclarationSiteAt(line, wordStart);
    if (site.name.isEmpty() || site.name.startsWith(QLatin1Char('$')))
        return out;
    // Stores are tried in order and methods taken in chain order; firstOnly stops at the first one
    // found, the nearest class's constructor.
    auto methodsOf = [&](const QString &cls, const QString &name, bool firstOnly) {
        const QList<TChainPart> chain = ChainAcrossStores(cls, stores);
        for (const TTagManager *store : stores) {
            TTagResults named;
            store->Find(name, {tagMethod}, named);
            for (int c : ChainPositionsIn(*store, chain))
                for (int p : named)
                    if (store->Tags(p).ParentIndex == c) {
                        out << store->Tags(p);
                        if (firstOnly)
                            return;
                    }
        }
    };
    if (site.role == TDeclarationSite::Class) {
        const TNameContext names = NameContextAt(lines, caretLine, qMax(0, site.start));
        const QString cls = ClassNamed(site.name, names, enclosing, stores);
        if (!cls.isEmpty())
            methodsOf(cls, QStringLiteral("__construct"), true);
        return out;
    }
    const QString shortName = ShortOf(site.name);
    if (site.role == TDeclarationSite::Member) {
        const QString cls = MemberSiteClass(site, lines, caretLine, enclosing, stores);
        if (!cls.isEmpty())
            methodsOf(cls, shortName, false);
        // When the object's class is unknown or lacks the method, every method of that name in
        // every store is offered.
        if (out.isEmpty())
            for (const TTagManager *store : stores) {
                TTagResults named;
                store->Find(shortName, {tagMethod}, named);
                for (int p : named)
                    out << store->Tags(p);
            }
        return out;
    }
    const TNameContext names = NameContextAt(lines, caretLine, qMax(0, site.start));
    auto functionsNamed = [&](const QString &fq) {
        for (const TTagManager *store : stores) {
            TTagResults named;
            store->Find(shortName, {tagFunction}, named);
            for (int p : named)
                if (fq.isEmpty() || Same(QualifiedTagName(store->Tags(p)), fq))
                    out << store->Tags(p);
        }
        // out only grows, so the result tells whether anything has been collected so far, not just
        // for this fq.
        return !out.isEmpty();
    };
    if (site.name.startsWith(QLatin1Char('\\')))
        functionsNamed(site.name.mid(1));
    else if (site.name.contains(QLatin1Char('\\')))
        functionsNamed(ResolveClassName(site.name, names));
    else if (names.ns.isEmpty() || !functionsNamed(names.ns + QLatin1Char('\\') + site.name))
        functionsNamed(site.name);
    // A function the stores know only in other namespaces is still the best hint there is.
    if (out.isEmpty())
        functionsNamed(QString());
    return out;
}

TCompletionList MemberListAt(const QStringList &lines, int caretLine, int column,
                             const TSourceTag &enclosing, const QList<const TTagManager *> &stores)
{
    TCompletionList list;
    // value() gives an empty line for a caret line outside lines, and DecideProposal then decides
    // on that.
    const TProposalContext context = DecideProposal(lines.value(caretLine - 1), column);
    if (!context.show)
        return list;
    // After "new" every class of every store is listed, not members.
    if (context.op == QLatin1String("new")) {
        for (const TTagManager *store : stores)
            store->FillClasses(list);
        return list;
    }
    const QString self = EnclosingClass(enclosing);
    TMemberFilter filter;
    filter.viewer = self;
    QString cls;
    if (context.op == QLatin1String("::")) {
        filter.statics = true;
        const QString lower = context.objectText.toLower();
        if (lower == QLatin1String("self") || lower == QLatin1String("static") ||
            lower == QLatin1String("parent")) {
            // Inside a method these may call the instance methods of the hierarchy too.
            filter.instanceMethods = !self.isEmpty();
            cls = lower == QLatin1String("parent") && !self.isEmpty() ? ParentClass(self, stores)
                                                                      : self;
        } else {
            cls = ResolveClassName(context.objectText, NameContextAt(lines, caretLine, column));
        }
        if (cls.isEmpty())
            return list;
    } else if (context.objectIsVariable && context.objectText == QLatin1String("this")) {
        cls = self;
    } else {
        cls = InferVariableClass(lines, caretLine, column, enclosing, context, stores);
    }
    list.title = cls;
    // With no class known, every member of every store is offered under an empty title.
    if (cls.isEmpty()) {
        for (const TTagManager *store : stores)
            store->FillAllMembers(list);
        return list;
    }
    // The chain may go on in another store; a member the nearer part has hides the farther.
    const bool ownHierarchy =
        !self.isEmpty() &&
        (Same(cls, self) ||
         context.objectText.compare(QLatin1String("parent"), Qt::CaseInsensitive) == 0);
    const QList<TChainPart> chain = ChainAcrossStores(cls, stores);
    QSet<QString> inserted;
    int parts = 0;
    for (const TTagManager *store : stores)
        for (const TChainPart &part : chain) {
            if (part.store != store)
                continue;
            TMemberFilter own = filter;
            // inherited is set when the list is for the enclosing class's own hierarchy and this
            // store has no chain for that class.
            own.inherited = ownHierarchy && store->ChainPositions(self).empty();
            for (const QString &name : part.classes) {
                TCompletionList some;
                store->FillClassMembers(name, own, some);
                ++parts;
                for (const TPropPair &item : std::as_const(some.items)) {
                    // Methods are one whatever their case, as in PHP.
                    const QString key = item.insert.endsWith(QLatin1Char('('))
                                            ? item.insert.toLower()
                                            : item.insert;
                    if (!inserted.contains(key)) {
                        inserted.insert(key);
                        list.items << item;
                    }
                }
            }
        }
    // One part keeps its store's order; items merged from several parts are resorted into a single
    // order.
    if (parts > 1) {
        // One list, ordered as one store orders it: constants, properties, methods, by name.
        auto group = [](const TPropPair &item) {
            if (item.insert.endsWith(QLatin1Char('(')))
                return 2;
            // Methods end with "(", properties are shown with "$", and anything else counts as a
            // constant.
            return item.display.startsWith(QLatin1Char('$')) ? 1 : 0;
        };
        auto name = [](const TPropPair &item) {
            QString n = item.insert;
            if (n.endsWith(QLatin1Char('(')))
                n.chop(1);
            if (n.startsWith(QLatin1Char('$')))
                n.remove(0, 1);
            return n;
        };
        std::stable_sort(list.items.begin(), list.items.end(),
                         [&](const TPropPair &a, const TPropPair &b) {
                             const int ga = group(a), gb = group(b);
                             if (ga != gb)
                                 return ga < gb;
                             return name(a).compare(name(b), Qt::CaseInsensitive) < 0;
                         });
    }
    return list;
}
