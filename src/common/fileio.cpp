// Whole-file reads and atomic writes.
#include "fileio.h"

#include "exceptions.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool ReadRegularFile(const QString &path, QByteArray &data, qint64 limit)
{
    data.clear();
    if (path.isEmpty())
        return false;
    // Opened without blocking, then looked at: opening a FIFO for reading would otherwise
    // wait for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    data = limit >= 0 ? f.read(limit) : f.readAll();
    return true;
}

} // namespace FileIO
