// The programs a build writes: one executable file that holds the project's sources, the
// files of its include directories and of the libraries it uses, as a PHP archive (PHAR)
// behind a "#!/usr/bin/env php" line. Its start code applies the compiler configuration's ini
// settings and include path, hands CGI and web server work to the right PHP, and runs the
// main file from inside the archive, so the program runs wherever it is copied.
#pragma once

#include "qmtproject.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TProgramRecipe {
    TQmtProject project;
    QString phpCgi;  // found at build time; "php-cgi" on PATH when it is gone
    QString qmtPath; // rewrites the program's diagnostics while it is where the build found it
    QList<QPair<QString, QString>> ini; // the configuration's settings, then qmt's own
    QStringList includeDirs;            // packed, and on include_path in this order
    QStringList leaveOut;               // files never packed (the output, the check cache)
};

// The marker every written program carries near its start; a failed build removes an old
// output only when it carries it (or the one of the launcher scripts earlier builds wrote).
inline constexpr const char *ProgramMarker = "// qmt-output:";
inline constexpr const char *ScriptMarker = "# qmt-output:";
bool IsQmtProgram(const QByteArray &head);

struct TPharFile {
    QString source;
    QByteArray name; // inside the archive
};
// A path inside the archive: the absolute path without its leading "/", so that relative
// names between packed files work as they did on disk.
QByteArray ArchiveName(const QString &absolutePath);

// "console program", "CGI program", ...
QString ProjectTypeName(int type);

QByteArray ProgramStub(const TProgramRecipe &recipe);
// The project's files (every type), then the files under each include directory.
QList<TPharFile> ProgramFiles(const TProgramRecipe &recipe);

// Writes stub, manifest, contents and SHA-1 signature to a temporary file beside output and
// renames it over output, executable, only when all went well; false with a reason else.
bool WritePhar(const QString &output, const QByteArray &stub, const QList<TPharFile> &files,
               QString *error);
