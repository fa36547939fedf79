// What the hover over a name shows of its declaration: the signature, the class or namespace
// that declares it, the summary of its doc comment when the tags carry one, and its place.
#pragma once

#include "sourcetag.h"

#include <QStringList>

// The lines of the hover for one declaration, in the order shown; the summary line is left
// out when the tags have none, the place when the tag has no line (a library symbol).
QStringList HoverLines(const TSourceTag &tag);
