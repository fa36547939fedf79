// What the checker must know of a PHP source before a shared worker may judge it: the class
// names it may declare (a worker that already holds one of them compiles the file silently
// differently), whether it extends classes at all, and whether one of its classes extends a
// class declared before it in the same file (a check that only PHP's own lint performs).
#pragma once

#include <QByteArray>
#include <QList>

struct TSourceScan {
    // Every name the file may declare as a class, interface, trait or enum, qualified with
    // every namespace the file may name (and the global one), in lower case. Taken from the
    // raw text, comments and strings included, so a real declaration is never missed.
    QList<QByteArray> classNames;
    bool extends = false;        // the word "extends" occurs
    bool sameFileParent = false; // a class extends a class declared earlier in the file
};

TSourceScan ScanSource(const QByteArray &source);

// The precise half of the scan: with PHP's tokens, whether a class extends (by its last name
// segment) a class, interface, trait or enum declared before it in the same file.
bool ExtendsEarlierDeclaration(const QByteArray &source);
