// Whole-file reads and atomic writes.
#include "fileio.h"

#include "exceptions.h"

#include <QFile>
#include <QSaveFile>

namespace FileIO {

void WriteFileAtomic(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    const auto fail = [&](const QString &reason) {
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    };
    if (path.isEmpty())
        fail(QStringLiteral("No file name given."));
    if (!f.open(QIODevice::WriteOnly))
        fail(f.errorString());
    if (f.write(data) != data.size()) {
        const QString reason = f.errorString();
        f.cancelWriting();
        fail(reason);
    }
    if (!f.commit())
        fail(f.errorString());
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return f.readAll();
}

} // namespace FileIO
