// Builds with the qmt stand-in: every PHP file of the project is checked with PHP's syntax
// check; a clean project gets its output program (a shell script that runs the main file
// with PHP) or, for a library, its library files.
#pragma once

#include "qmtargs.h"
#include "qmtenv.h"
#include "qmtproject.h"

#include <QString>

// The shell script that runs a built program. qmtPath is the stand-in that rewrites the
// program's diagnostics at run time; the script runs PHP directly when it is gone.
struct TProgramRecipe {
    TQmtProject project;
    QString phpCli;
    QString phpCgi;
    QString qmtPath;
    QStringList phpItems; // ini, diagnostic and include_path items
};
QString ProgramScript(const TProgramRecipe &recipe);

// The marker every written program carries on its second line; a failed build removes an
// old output only when it carries it.
inline constexpr const char *ProgramMarker = "# qmt-output:";

// Removes the programs a build with these arguments would have written, when they carry the
// marker: for a build that stops before it can even read its project.
void RemoveFailedBuildOutputs(const TQmtArgs &args);

// Returns the exit code: 0 built, 1 errors in the sources or nothing could be written,
// 2 unusable input (no makefile, no PHP).
int RunBuild(const TQmtArgs &args, const TQmtConfig &config, const QString &qmtPath);
