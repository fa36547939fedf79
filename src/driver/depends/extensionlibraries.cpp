// Extension settings resolved as PHP resolves them, then walked like a program's needs.
#include "extensionlibraries.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

QString ExtensionFile(const QString &setting, const QString &extensionDir)
{
    const QString name = setting.trimmed();
    if (name.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    const QString path = QDir::cleanPath(extensionDir + QLatin1Char('/') + name);
    // A bare name with no .so ending gets the suffix only when no such file exists in
    // extensionDir: "curl" becomes extensionDir/curl.so unless extensionDir/curl is a file.
    if (name.contains(QLatin1Char('/')) || QFileInfo(path).isFile()
        || name.endsWith(QLatin1String(".so")))
        return path;
    return path + QLatin1String(".so");
}

void ListExtensionDependencies(const QStringList &extensionFiles, QStringList &output,
                               const TDependencyEnvironment &env)
{
    output.clear();
    // Each file's list is already sorted and unique; seen keeps a library shared by several files
    // at its first place.
    QSet<QString> seen;
    for (const QString &file : extensionFiles) {
        QStringList needs;
        ListDllDependencies(file, needs, env);
        for (const QString &need : std::as_const(needs)) {
            if (!seen.contains(need)) {
                seen.insert(need);
                output.append(need);
            }
        }
    }
}
