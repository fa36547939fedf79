// Warnings the tags can give about a PHP text without running it: a call of a function or a
// "new" of a class that no store declares, a call with more or fewer arguments than the known
// declaration takes, a method called on $this that the class chain lacks. Whatever the tags
// cannot vouch for gives no warning: a false warning costs more trust than a missed one.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class TTagManager;

struct TTagWarning {
    enum TKind {
        UndefinedFunction,
        UndefinedClass,
        TooManyArguments,
        TooFewArguments,
        UndefinedMethod
    };
    TKind kind = UndefinedFunction;
    int line = 0;   // 1-based
    int column = 0; // 1-based, in characters
    int length = 0; // characters of the name the warning is about
    QString message;
    bool operator==(const TTagWarning &o) const = default;
};

// How many arguments a parameter list text ("($a, $b = 1, ...$c)") takes.
struct TArity {
    int required = 0;
    int max = 0; // -1: no limit (a variadic parameter)
    bool Accepts(int count) const { return count >= required && (max < 0 || count <= max); }
};
TArity ArityOf(const QString &params);

// The text half of a check: its tokens, lines and what the text itself declares. It reads
// the text alone, never a store, so any thread may make it.
struct TTagWarningText;
std::shared_ptr<const TTagWarningText> PrepareTagWarnings(const QString &text);

// What a text declares (functions, methods: lower-case short name to the parameter texts;
// classes) and the short names (lower case) it calls or makes objects of, for telling which
// files a change of declarations concerns.
struct TTextDeclarations {
    QHash<QString, QStringList> functions, methods;
    QSet<QString> classes;
    QSet<QString> used;
};
TTextDeclarations DeclarationsOf(const TTagWarningText &text);
// The names (lower case) declared differently in before and after: added, gone, or with other
// parameters.
QSet<QString> ChangedNames(const TTextDeclarations &before, const TTextDeclarations &after);

// A check of a prepared text against the stores, done a piece at a time (TTagWarnings::Resume).
class TTagWarningRun
{
public:
    explicit TTagWarningRun(std::shared_ptr<const TTagWarningText> text);
    ~TTagWarningRun();
    bool Done() const;
    const TTagWarningText &Text() const;
    // The warnings, sorted by place, once done.
    QList<TTagWarning> Warnings() const;

private:
    friend class TTagWarnings;
    struct TState;
    std::unique_ptr<TState> d;
};

class TTagWarnings
{
public:
    // The stores a name may be declared in (the project's, the extension store, a vendor
    // store...), asked in order; not owned, and read only while Check runs.
    explicit TTagWarnings(const QList<const TTagManager *> &stores = {}) : m_stores(stores) {}
    void SetStores(const QList<const TTagManager *> &stores) { m_stores = stores; }

    // The warnings of text, sorted by place. Declarations in the text itself count too, so
    // what was typed but not yet tagged is known.
    QList<TTagWarning> Check(const QString &text);
    // Goes on with a run for about budgetNs of time (all of it when negative); true when it is
    // done. The stores are asked on the calling thread only; between two pieces they may
    // change, and what is asked later sees the change.
    bool Resume(TTagWarningRun &run, qint64 budgetNs);

private:
    struct TDecl {
        QString params;
        bool user = true; // declared in PHP code (extra arguments are then no error)
        QString file;
        int line = 0, endLine = 0;
    };
    struct TClassInfo {
        bool found = false;
        bool complete = false; // every ancestor, trait and interface is known
        bool magicCall = false;
        bool magicKnown = false; // magicCall asked (the chain is kept while it waits)
        QStringList chain;       // qualified names, lower case
        QString parent;          // the class it extends, qualified
    };
    struct TOwnedDecl {
        QString owner; // the class, qualified, lower case
        TDecl decl;
    };
    // The walk over a run's tokens from where it stands; false when the piece's time is spent.
    bool Walk(TTagWarningRun::TState &st);
    // What is learnt of the stores is kept until one of them changes.
    void Refresh();
    // Called before each fill of a cache: when the piece's time is spent (and it has made
    // some progress) the piece ends here and the question is asked again in the next one;
    // every fill finished so far is kept.
    void Due();
    struct TSliceSpent {
    };
    // Namespaces of one store, read a stretch of tags at a time.
    struct TStoreNamespaces {
        quint64 generation = 0;
        int scanned = 0;
        QSet<QString> names;
    };
    QList<TDecl> Functions(const QString &qualified);
    const QList<TOwnedDecl> &MethodsNamed(const QString &method);
    // A namespace some store declares something in; a name of any other namespace belongs to
    // a library that is not there.
    bool NamespaceKnown(const QString &ns);
    TClassInfo ClassInfo(const QString &qualified);
    // The class's chain as the stores give it, __call not yet asked.
    TClassInfo WalkClass(const QString &qualified) const;
    QList<TDecl> Methods(const QString &qualified, const QString &method, bool subclasses);
    bool ClassKnown(const QString &qualified);
    // A user function that reads its arguments with func_get_args() takes any number.
    bool ReadsAllArguments(const TDecl &decl);

    QList<const TTagManager *> m_stores;
    QHash<QString, QList<TDecl>> m_functions;
    QHash<QString, TClassInfo> m_classes;
    QHash<QString, bool> m_readsAll;
    QHash<QString, QStringList> m_fileLines;
    QHash<QString, QList<TOwnedDecl>> m_methodsNamed;
    // A MethodsNamed under way: the store and the tag it has come to.
    struct TMethodsRead {
        QString key;
        qsizetype store = 0, at = 0;
        QList<int> found;
        QList<TOwnedDecl> out;
    } m_methodsRead;
    QHash<const TTagManager *, TStoreNamespaces> m_namespaces;
    QList<quint64> m_stamp;
    // The piece under way: its clock, its time (negative: no limit), whether it moved on.
    QElapsedTimer m_clock;
    qint64 m_budgetNs = -1;
    bool m_progress = false;
};
