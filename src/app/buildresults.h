// What the Build pane's text means to the main window: the line that closes a build (did it
// succeed, fail or get stopped?) and whether a word of the pane names a file that may open in
// an editor. Pure functions over lines, run results and the file's first bytes.
#pragma once

#include "driver/processrunner.h"

#include <QString>
#include <QStringList>

// "Build Complete" only when the compiler ran, exited with 0 and printed no recognised error
// line; "Build Stopped" when the user aborted it; "Build Failed" otherwise.
QString BuildClosingLine(const TRunOutcome &outcome, const QStringList &buildLines);

// Why a file named in the Build pane must not open in an editor, or empty when it may: it
// must be a readable regular file without NUL bytes in its first block, and not a program
// (an executable whose extension the IDE does not edit).
QString WhyNotEditableText(const QString &path, const QStringList &editableExtensions);
