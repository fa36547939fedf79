// File time stamps. Two stamps name the same moment when they differ by less than a
// millisecond, which absorbs the rounding of file systems that store finer times.
#pragma once

#include <QDateTime>

namespace TimeStamps {

bool SameTime(const QDateTime &a, const QDateTime &b);
// Whole seconds between two stamps, truncated, never negative.
qint64 SecondsBetween(const QDateTime &a, const QDateTime &b);
// Modification time of a file, or an invalid stamp when it does not exist.
QDateTime FileTime(const QString &path);

} // namespace TimeStamps
