// Builds with the qmt stand-in: every PHP file of the project is checked with PHP's syntax
// check (files unchanged since the last build are answered from the check cache); a clean
// project gets its output program, a self-contained PHP archive, or, for a library, its
// library files.
#pragma once

#include "qmtargs.h"
#include "qmtenv.h"
#include "qmtproject.h"

#include <QString>

// Removes the programs a build with these arguments would have written, when they carry the
// marker: for a build that stops before it can even read its project.
void RemoveFailedBuildOutputs(const TQmtArgs &args);

// Returns the exit code: 0 built, 1 errors in the sources or nothing could be written,
// 2 unusable input (no makefile, no PHP).
int RunBuild(const TQmtArgs &args, const TQmtConfig &config, const QString &qmtPath);
