// Which declarations a name at a place in a PHP file means, as PHP itself resolves it: a class
// name through the file's namespace and use imports, a function or constant name in the
// namespace first and then globally, a member through the class of the object before "->" or
// "::". Kept free of any window so tables of code and carets can test it.
#pragma once

#include "completionrules.h"
#include "sourcetag.h"

class TTagManager;

// What the text around the caret says of the name there.
struct TDeclarationSite {
    enum Role { Unknown, Class, Callable, Member };
    Role role = Unknown;
    QString name;       // as written, with any namespace part ("Http\\Kernel", "\\strlen")
    int start = -1;     // column of the name's first character, -1 when there is no name
    QString memberOf;   // for a member: the object text ("$cart", "self", "Foo")
    bool staticAccess = false; // the member follows "::"
    bool isImport = false;     // the name is written in a use statement: already qualified
    bool call = false;         // "(" follows the name
};

// Reads the name under or just before column in line (0-based) and what surrounds it.
TDeclarationSite DeclarationSiteAt(const QString &line, int column);

// The class whose members a member site names, fully qualified: the inferred class of a
// variable, the enclosing class for $this, self and static, its parent for parent, or the
// resolved class name before "::". Empty when it cannot be known.
QString MemberSiteClass(const TDeclarationSite &site, const QStringList &lines, int caretLine,
                        const TSourceTag &enclosing, const QList<const TTagManager *> &stores);

// The positions in store of the declarations the site means, best first. When the resolution
// finds nothing the store knows, every tag of that short name is returned, as a plain name
// search would. lines and caretLine (1-based) give the file for the namespace and imports.
// resolved tells which of the two it was, so that a store that resolves the name can win over
// another that only shares it.
TTagResults ResolveDeclarations(const TTagManager &store, const TDeclarationSite &site,
                                const QStringList &lines, int caretLine,
                                const TSourceTag &enclosing,
                                const QList<const TTagManager *> &stores,
                                bool *resolved = nullptr);

// Where a class's chain lies when it spans several stores (a project class extending a vendor
// package's class): the stores that hold part of it, each with the class names its part
// starts at, in the order PHP looks members up. A store's own chain ends at a parent, trait
// or interface it does not know; the chain goes on with that name in the other stores.
struct TChainPart {
    const TTagManager *store = nullptr;
    QStringList classes; // qualified
};
QList<TChainPart> ChainAcrossStores(const QString &className,
                                    const QList<const TTagManager *> &stores);
// The positions of a store's part of the chain, nearest first.
std::vector<int> ChainPositionsIn(const TTagManager &store, const QList<TChainPart> &chain);

// A class tag's fully qualified name ("App\\Models\\Cart"), or any tag's name qualified by its
// namespace.
QString QualifiedTagName(const TSourceTag &tag);

// The declarations whose parameters the hint of a call shows; wordStart is the column of the
// called name in line. "name(" means the functions of that name as PHP resolves it (the
// namespace's, then the global ones); "->name(" and "::name(" the methods of the object's
// class chain, nearest first; "new X(" the constructor X has or inherits. Stores are asked in
// order; a plain call never shows a method and a member call never a function.
QList<TSourceTag> CallTargets(const QList<const TTagManager *> &stores, const QString &line,
                              int wordStart, const QStringList &lines, int caretLine,
                              const TSourceTag &enclosing);

// The list completion shows with the caret just after "->", "::" or "new" (column): the
// members of the object's class as the code there may use them (public ones from outside the
// hierarchy; protected ones inside it; private ones of the class itself and its traits; with
// "::" the static members and constants, and for self::, static:: and parent:: in a method
// the instance methods too), every member when the class is not known, the classes after
// "new". Its title is the class. Stores are asked in order.
TCompletionList MemberListAt(const QStringList &lines, int caretLine, int column,
                             const TSourceTag &enclosing,
                             const QList<const TTagManager *> &stores);
