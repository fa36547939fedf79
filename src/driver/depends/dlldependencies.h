// The shared libraries a built program needs besides the system's own, found by reading the
// program and, in turn, each library it names: PE import tables for Windows programs, ELF
// DT_NEEDED entries resolved as the dynamic loader would for Linux programs. The program is
// never run.
#pragma once

#include <QString>
#include <QStringList>

// Where names are looked for. Of() describes this machine; tests build their own.
struct TDependencyEnvironment {
    QString currentDir;        // PE: searched after the program's directory
    QStringList searchPath;    // PE: the directories of PATH
    QString ldCacheFile;       // ELF: the loader's cache ("" for none)
    QStringList defaultDirs;   // ELF: searched last, after the cache
    static TDependencyEnvironment Of();
};

// Modules of the Windows system that a deployment never copies (compared ignoring case).
bool IsSystemDll(const QString &fileName);
// Libraries of the Linux base system (the C library with its loader and companions, the
// compiler's runtime support) that every target has and a deployment never copies.
bool IsBaseSystemLibrary(const QString &fileName);

// Fills output (emptied first) with the full paths of the libraries the executable needs,
// directly or through other libraries, sorted and each once; system libraries left out. Only
// plain names count, and each resolves only to a library of the executable's own kind (PE of
// its machine, ELF of its class and machine) through that kind's search rules. A name that
// cannot be found stays as the bare name. Unreadable files contribute nothing.
void ListDllDependencies(const QString &executable, QStringList &output,
                         const TDependencyEnvironment &env = TDependencyEnvironment::Of());
