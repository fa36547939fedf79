// zorlLaunch: opens files in Quorvant Compiler Studio. Installed beside the IDE (or under the
// installation root's local/bin), it hands its files to the running IDE, which opens them and
// comes forward, or starts the IDE with them when none runs.
#include "instance/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

const QString StudioName = QStringLiteral("quorvant-studio");

// Beside the launcher, or two levels up when the launcher lies in <root>/local/bin.
QString FindStudio(const QString &launcherDir)
{
    for (const QString &candidate :
         {launcherDir + QLatin1Char('/') + StudioName,
          launcherDir + QStringLiteral("/../../") + StudioName}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList files;
    // The IDE runs elsewhere: relative names must not depend on our directory.
    for (const QString &arg : QCoreApplication::arguments().mid(1))
        files.append(QFileInfo(arg).absoluteFilePath());

    const QString studio = FindStudio(QCoreApplication::applicationDirPath());
    if (studio.isEmpty()) {
        std::fprintf(stderr, "zorlLaunch: %s was not found beside the launcher\n",
                     qPrintable(StudioName));
        return 2;
    }
    if (TSingleInstance::HandOver(studio, files))
        return 0;
    if (!QProcess::startDetached(studio, files, QDir::homePath())) {
        std::fprintf(stderr, "zorlLaunch: %s could not be started\n", qPrintable(studio));
        return 1;
    }
    return 0;
}
