// File time stamp comparisons.
#include "timestamps.h"

#include <QFileInfo>

namespace TimeStamps {

bool SameTime(const QDateTime &a, const QDateTime &b)
{
    // Two invalid stamps count as the same, while a valid one never equals an invalid one.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return qAbs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) < 1;
}

qint64 SecondsBetween(const QDateTime &a, const QDateTime &b)
{
    // Argument order does not matter: stamps 2500 ms apart give 2.
    return qAbs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) / 1000;
}

QDateTime FileTime(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return {};
    return fi.lastModified();
}

} // namespace TimeStamps
