// File dialog filters: the "description|patterns|description|patterns" form the dialogs are
// given in, turned into Qt's "description (patterns);;..." form.
#pragma once

#include <QString>

QString QtFileFilter(const QString &windowsFilter);
