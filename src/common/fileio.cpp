// Whole-file reads and checked, atomic writes.
#include "fileio.h"

#include "exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIO {

namespace {

[[noreturn]] void Fail(const QString &path, const QString &reason)
{
    throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

QString SystemReason(int error)
{
    return qt_error_string(error);
}

// The file a link chain ends at (the path itself when it is no link), as the user means it
// when saving through a link. A chain that never ends stays the path itself.
QString FinalTarget(const QString &path)
{
    QFileInfo fi(path);
    for (int depth = 0; depth < 64 && fi.isSymLink(); ++depth)
        fi.setFile(fi.symLinkTarget());
    return fi.isSymLink() ? path : fi.filePath();
}

// Writes all of data to fd, going on after short writes; false with errno set on failure.
bool WriteAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Creates a new, empty file beside target under an unused name; -1 with errno on failure.
// The mode given is narrowed by the umask, as for any new file.
int CreateTemporary(const QString &target, QString &name, mode_t mode)
{
    const QFileInfo fi(target);
    // A long name is shortened so that the temporary name stays within the system's limit.
    const QString stem = fi.absolutePath() + QStringLiteral("/.") + fi.fileName().left(100)
                         + QStringLiteral(".qvsave-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The checked write proper. keepMode >= 0 gives the new file these permission bits;
// otherwise an existing file's bits are kept and a new file gets the usual ones.
void WriteChecked(const QString &path, const QByteArray &data, int keepMode)
{
    if (path.isEmpty())
        Fail(path, QStringLiteral("No file name given."));
    const QString target = FinalTarget(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        Fail(path, SystemReason(EISDIR));
    QString tempName;
    const int fd = CreateTemporary(target, tempName, 0666);
    if (fd < 0)
        Fail(path, SystemReason(errno));
    const QByteArray temp = QFile::encodeName(tempName);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        Fail(path, SystemReason(error));
    };
    if (exists && keepMode < 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only a privileged user may give the file away; anyone else owns it already.
    }
    if (keepMode >= 0 || exists)
        ::fchmod(fd, keepMode >= 0 ? mode_t(keepMode) : old.st_mode & 07777);
    if (!WriteAll(fd, data))
        abandon(errno);
    // The data must be on the disk, not only in the cache, before the old file goes: a full
    // disk or an I/O error may show itself only here.
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            abandon(errno);
    }
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        abandon(errno);
    if (written.st_size != data.size()) {
        ::close(fd);
        ::unlink(temp.constData());
        Fail(path, QStringLiteral("Only %1 of %2 bytes could be written.")
                       .arg(qint64(written.st_size))
                       .arg(data.size()));
    }
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlink(temp.constData());
        Fail(path, SystemReason(error));
    }
    if (::rename(temp.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        Fail(path, SystemReason(error));
    }
    // The rename itself reaches the disk with the directory; a failure here leaves either the
    // old or the new file whole, so it is not reported.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

void WriteFileAtomic(const QString &path, const QByteArray &data)
{
    WriteChecked(path, data, -1);
}

void CopyFileAtomic(const QString &source, const QString &destination)
{
    const QByteArray bytes = ReadFile(source);
    struct stat st {};
    const int mode = ::stat(QFile::encodeName(source).constData(), &st) == 0
                         ? int(st.st_mode & 07777) : -1;
    WriteChecked(destination, bytes, mode);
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
