// The closing line of a build and the Build pane's rule for opening files.
#include "buildresults.h"

#include "feutils/feutils.h"

#include <QFile>
#include <QFileInfo>

namespace {
// As much as the editor reads before it decides how to decode a file.
constexpr qint64 FirstBlock = 4096;
} // namespace

QString BuildClosingLine(const TRunOutcome &outcome, const QStringList &buildLines)
{
    if (outcome.aborted)
        return QStringLiteral("Build Stopped");
    if (!outcome.Succeeded())
        return QStringLiteral("Build Failed");
    for (const QString &line : buildLines) {
        if (!line.isEmpty() && MatchErrorLine(line).matched)
            return QStringLiteral("Build Failed");
    }
    return QStringLiteral("Build Complete");
}

QString WhyNotEditableText(const QString &path, const QStringList &editableExtensions)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a file").arg(path);
    const bool editable = editableExtensions.contains(info.suffix(), Qt::CaseInsensitive);
    if (info.isExecutable() && !editable)
        return QStringLiteral("%1 is a program, not a text file").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read").arg(path);
    if (file.read(FirstBlock).contains('\0'))
        return QStringLiteral("%1 is not a text file").arg(path);
    return QString();
}
