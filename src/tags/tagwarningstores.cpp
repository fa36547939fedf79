// What the tag warnings ask of the tag stores: the declarations of a function or a method,
// whether a class or a namespace is known, a class's chain, and whether a declaration reads
// its arguments itself. Answers are kept until the stores change.
#include "tagwarnings.h"

#include "completionrules.h"
#include "declarationrules.h"
#include "tagmanager.h"
#include "tagwarningtokens.h"

#include <QFile>

// Counts the parameters in a tag's parameter text. Commas split it only outside quotes and
// brackets, so a default such as array(1, 2) or ',' stays one parameter. For "($a, $b = 1, $c)"
// max goes 1, 2, 3, and required is set at 1 and again at 3, which gives 3. Any "..." marks a
// variadic: max becomes -1 and required keeps the count reached before it.
TArity ArityOf(const QString &params)
{
    TArity a;
    QString inner = params.trimmed();
    if (inner.startsWith(QLatin1Char('(')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char(')')))
        inner.chop(1);
    QStringList pieces;
    int depth = 0;
    QChar quote;
    QString cur;
    for (const QChar c : inner) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            pieces << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    pieces << cur;
    if (pieces.size() == 1 && pieces.first().trimmed().isEmpty())
        return a;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString p = pieces.at(i).trimmed();
        // A trailing comma, as in "($a, )", leaves a blank piece that is not counted.
        if (p.isEmpty())
            continue;
        if (p.contains(QLatin1String("..."))) {
            a.max = -1;
            return a;
        }
        ++a.max;
        // An optional parameter before a required one is required in PHP.
        if (!p.contains(QLatin1Char('=')))
            a.required = a.max;
    }
    return a;
}

// Answers are cached per lower-cased name, empty lists included, until Refresh clears them. If Due
// throws before the search, nothing is cached and the next call starts over. The stores are
// searched by the short name, and the hits are kept only when their full qualified name matches,
// ignoring case.
QList<TTagWarnings::TDecl> TTagWarnings::Functions(const QString &qualified)
{
    const QString key = qualified.toLower();
    const auto it = m_functions.constFind(key);
    if (it != m_functions.constEnd())
        return *it;
    Due();
    QList<TDecl> out;
    const QString shortName = ShortOf(qualified);
    for (const TTagManager *store : m_stores) {
        TTagResults found;
        store->Find(shortName, {tagFunction}, found);
        for (int p : found) {
            const TSourceTag tag = store->Tags(p);
            // A closure assigned to a variable is tagged under the variable's name.
            if (tag.Name.startsWith(QLatin1Char('$')))
                continue;
            if (QualifiedTagName(tag).compare(qualified, Qt::CaseInsensitive) != 0)
                continue;
            out << TDecl{tag.Params, tag.Line > 0, tag.FileName, tag.Line, tag.EndLine};
        }
    }
    m_functions.insert(key, out);
    // Due throws only once m_progress is set, so marking it here lets the next Due end the slice,
    // and each slice completes at least one answer.
    m_progress = true;
    return out;
}

bool TTagWarnings::ClassKnown(const QString &qualified)
{
    return ClassInfo(qualified).found;
}

TTagWarnings::TClassInfo TTagWarnings::ClassInfo(const QString &qualified)
{
    const QString key = Plain(qualified).toLower();
    auto it = m_classes.find(key);
    if (it == m_classes.end()) {
        Due();
        it = m_classes.insert(key, WalkClass(Plain(qualified)));
        m_progress = true;
    }
    if (!it->magicKnown) {
        // Asked once the chain is kept, so a piece that ends here need not walk it again.
        const QList<TOwnedDecl> &calls = MethodsNamed(QStringLiteral("__call"));
        it = m_classes.find(key);
        // magicCall turns true when the owner of any __call method, lower-cased like the chain, is
        // the class itself or one of the classes in its chain.
        for (const TOwnedDecl &m : calls)
            it->magicCall = it->magicCall || it->chain.contains(m.owner);
        it->magicKnown = true;
    }
    return *it;
}

// Walks breadth-first from the class through its parent (the class tag's Scope), its traits and
// its interfaces, queueing each name once regardless of case and examining at most 64 names. chain
// gets the lower-cased names that some store knows. complete turns false when an examined name is
// in no store, and found depends only on the class itself.
TTagWarnings::TClassInfo TTagWarnings::WalkClass(const QString &qualified) const
{
    TClassInfo info;
    info.complete = true;
    QStringList queue{qualified};
    // A class may name hundreds of interfaces: the queue is looked up, not searched.
    QSet<QString> queued{qualified.toCaseFolded()};
    for (qsizetype q = 0; q < queue.size() && q < 64; ++q) {
        const QString name = queue.at(q);
        bool any = false;
        for (const TTagManager *store : m_stores) {
            TTagResults found;
            store->Find(ShortOf(name), {tagClass}, found);
            for (int p : found) {
                const TSourceTag tag = store->Tags(p);
                if (QualifiedTagName(tag).compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                any = true;
                if (q == 0 && info.parent.isEmpty())
                    info.parent = Plain(tag.Scope);
                QStringList links;
                if (!tag.Scope.isEmpty())
                    links << tag.Scope;
                links += tag.Traits.split(QLatin1Char(','), Qt::SkipEmptyParts);
                links += tag.Interfaces.split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (const QString &l : links) {
                    const QString link = Plain(l.trimmed());
                    if (link.isEmpty())
                        continue;
                    if (!queued.contains(link.toCaseFolded())) {
                        queued.insert(link.toCaseFolded());
                        queue << link;
                    }
                }
            }
        }
        if (q == 0)
            info.found = any;
        if (!any) {
            info.complete = false;
            continue;
        }
        info.chain << name.toLower();
    }
    return info;
}

// Gathers every method tag of this name across all stores, each paired with its lower-cased owner.
// The read state lives in m_methodsRead: after Due throws, the next call for the same name resumes
// at the same store and tag, while a call for another name starts afresh. The reference returned
// points into m_methodsNamed, and a later insertion there may invalidate it.
const QList<TTagWarnings::TOwnedDecl> &TTagWarnings::MethodsNamed(const QString &method)
{
    const QString key = method.toLower();
    auto it = m_methodsNamed.find(key);
    if (it != m_methodsNamed.end())
        return *it;
    // A name as common as __construct has thousands of tags: they are read a stretch at a
    // time, and a piece that ends between two stretches goes on from there.
    constexpr qsizetype Stretch = 256;
    TMethodsRead &read = m_methodsRead;
    if (read.key != key)
        read = TMethodsRead{key};
    for (; read.store < m_stores.size(); ++read.store) {
        const TTagManager *store = m_stores.at(read.store);
        // A zero position means this store has not been searched yet. A resumed read with a
        // position above zero keeps the hits it already has.
        if (read.at == 0) {
            read.found.clear();
            store->Find(method, {tagMethod}, read.found);
        }
        while (read.at < read.found.size()) {
            Due();
            const qsizetype end = qMin(read.found.size(), read.at + Stretch);
            for (; read.at < end; ++read.at) {
                const TSourceTag tag = store->Tags(read.found.at(read.at));
                read.out << TOwnedDecl{QualifiedScope(tag).toLower(),
                                       TDecl{tag.Params, tag.Line > 0, tag.FileName, tag.Line,
                                             tag.EndLine}};
            }
            m_progress = true;
        }
        read.at = 0;
    }
    it = m_methodsNamed.insert(key, std::move(read.out));
    // The read state is reset only after the full list is cached, so an interruption never loses
    // tags already read.
    read = TMethodsRead();
    return *it;
}

// Keeps the method's declarations whose owner is the class or is in its chain. With subclasses
// set, it also keeps those of any class whose own chain contains this class.
QList<TTagWarnings::TDecl> TTagWarnings::Methods(const QString &qualified, const QString &method,
                                                 bool subclasses)
{
    const QString cls = Plain(qualified).toLower();
    const QStringList chain = ClassInfo(qualified).chain;
    const QList<TOwnedDecl> named = MethodsNamed(method); // a copy: ClassInfo may add names
    QList<TDecl> out;
    for (const TOwnedDecl &m : named) {
        bool mine = chain.contains(m.owner);
        // An override in a subclass may be the one a call on $this reaches.
        if (!mine && subclasses && m.owner != cls)
            mine = ClassInfo(m.owner).chain.contains(cls);
        if (mine)
            out << m.decl;
    }
    return out;
}

// Namespace names are collected per store in stretches of 4096 positions, along with how far each
// store has been scanned. An interrupted search therefore resumes where it stopped, and a later
// question may be answered from names already read. False comes only after every store is scanned
// to its end.
bool TTagWarnings::NamespaceKnown(const QString &ns)
{
    if (ns.isEmpty())
        return true;
    const QString lower = ns.toLower();
    // What is read of a store so far may already hold it.
    for (const TTagManager *store : m_stores)
        if (const auto it = m_namespaces.constFind(store);
            it != m_namespaces.constEnd() && it->names.contains(lower))
            return true;
    constexpr int Stretch = 4096;
    for (const TTagManager *store : m_stores) {
        TStoreNamespaces &known = m_namespaces[store];
        while (!known.names.contains(lower) && known.scanned < store->Count()) {
            Due();
            // Neighbouring tags mostly come from one file, and so from one namespace.
            QStringView last;
            const int end = qMin(store->Count(), known.scanned + Stretch);
            for (int p = known.scanned; p < end; ++p) {
                if (!store->IsTag(p))
                    continue;
                const QStringView name = store->NamespaceAt(p);
                // last is declared inside each stretch, so the repeat check works only within a
                // stretch, and the set absorbs any repeats.
                if (name.isEmpty() || name == last)
                    continue;
                last = name;
                known.names.insert(name.toString().toLower());
            }
            known.scanned = end;
            m_progress = true;
        }
        if (known.names.contains(lower))
            return true;
    }
    return false;
}

// A negative budget means no time limit. Otherwise TSliceSpent is thrown once the clock has passed
// the budget and something has been completed in this slice.
void TTagWarnings::Due()
{
    if (m_budgetNs >= 0 && m_progress && m_clock.nsecsElapsed() > m_budgetNs)
        throw TSliceSpent();
}

// The stamp lists each store's address and generation in order, so a changed, added, removed or
// reordered store clears the caches. Scanned namespaces are kept per store: with A at generation 3
// and B moving from 5 to 6, A's names stay and B's entry is made anew at 6.
void TTagWarnings::Refresh()
{
    QList<quint64> stamp;
    for (const TTagManager *store : m_stores)
        stamp << quintptr(store) << store->Generation();
    if (stamp == m_stamp)
        return;
    m_stamp = stamp;
    // Each store's namespaces stay while that store stays as it was.
    for (auto it = m_namespaces.begin(); it != m_namespaces.end();) {
        const qsizetype at = m_stores.indexOf(it.key());
        if (at < 0 || it->generation != it.key()->Generation())
            it = m_namespaces.erase(it);
        else
            ++it;
    }
    for (const TTagManager *store : m_stores)
        if (!m_namespaces.contains(store))
            m_namespaces[store].generation = store->Generation();
    m_functions.clear();
    m_classes.clear();
    m_methodsNamed.clear();
    m_methodsRead = TMethodsRead();
    m_readsAll.clear();
    m_fileLines.clear();
}

// Searches the declaration's lines for func_get_arg, which also matches func_get_args, or for
// func_num_args. Only declarations with user set, a file and a positive line are examined; any
// other answers false. Results are cached per file and line, and each file is read only once.
bool TTagWarnings::ReadsAllArguments(const TDecl &decl)
{
    if (!decl.user || decl.file.isEmpty() || decl.line <= 0)
        return false;
    const QString key = decl.file + QLatin1Char(':') + QString::number(decl.line);
    const auto it = m_readsAll.constFind(key);
    if (it != m_readsAll.constEnd())
        return *it;
    auto lines = m_fileLines.find(decl.file);
    if (lines == m_fileLines.end()) {
        Due();
        QFile f(decl.file);
        QStringList read;
        // A file that cannot be opened is cached as an empty list, which is then treated as
        // reading its arguments.
        if (f.open(QIODevice::ReadOnly))
            read = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        lines = m_fileLines.insert(decl.file, read);
    }
    // Without the source, it may well read them: no warning.
    bool reads = lines->isEmpty();
    const int last = decl.endLine > 0 ? decl.endLine : decl.line + 200;
    for (int l = decl.line; !reads && l <= last && l <= lines->size(); ++l) {
        const QString &t = lines->at(l - 1);
        reads =
            t.contains(QLatin1String("func_get_arg")) || t.contains(QLatin1String("func_num_args"));
    }
    m_readsAll.insert(key, reads);
    m_progress = true;
    return reads;
}
