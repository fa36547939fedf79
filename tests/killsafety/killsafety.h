// What the kill-safety suite and its child program agree on: the two versions each save path
// alternates between, so that after a kill the parent knows what "old" and "new" look like.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace KillSafety {

// The file set of a project version: count names under a folder of the version's own.
inline QStringList ProjectFiles(int version, int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("v%1/file%2.php").arg(version).arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

// An editor text of about megabytes MB; the versions differ on every line.
inline QByteArray EditorText(int version, int megabytes)
{
    const qsizetype size = qsizetype(megabytes) << 20;
    QByteArray text;
    text.reserve(size + 100);
    for (int line = 0; text.size() < size; ++line)
        text += QByteArray("<?php // line ") + QByteArray::number(line) + " of version "
                + QByteArray::number(version) + " ......................................\n";
    return text;
}

} // namespace KillSafety
