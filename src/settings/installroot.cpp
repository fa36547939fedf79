// Installation root lookup.
#include "installroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString WithDelimiter(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString ExecutableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in tools without one) ask the kernel.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    return target.isEmpty() ? QDir::currentPath() : QFileInfo(target).absolutePath();
}

} // namespace

QString GetInstallRoot()
{
    const QString env = qEnvironmentVariable("QUORVANT_ROOT");
    if (!env.isEmpty())
        return WithDelimiter(env);
    const QSettings user(QStringLiteral("Quorvant"), QStringLiteral("Compiler"));
    const QString stored =
        user.value(QStringLiteral("%1.%2/root").arg(2).arg(1)).toString();
    if (!stored.isEmpty())
        return WithDelimiter(stored);
    return WithDelimiter(ExecutableDir());
}
