// Whole-file reads and writes. Writes go to a temporary file in the same directory that is
// written in full, synced and measured before it is renamed over the target, so a failed
// write (a full disk, a size limit, an I/O error) never leaves an empty or half-written file
// behind and is always reported.
#pragma once

#include <QByteArray>
#include <QString>

namespace FileIO {

// Replaces the file at path by data. A link is followed and the file it names is replaced; an
// existing file keeps its permissions, a new one gets the usual ones. Raises EFileError
// "Cannot create file \"<path>\". <reason>" when any step fails, and the old file is then left
// exactly as it was.
void WriteFileAtomic(const QString &path, const QByteArray &data);
// Copies source to destination as WriteFileAtomic writes, with source's permissions. Raises
// EFileError when source cannot be read or destination cannot be written.
void CopyFileAtomic(const QString &source, const QString &destination);
// Raises EFileError "Cannot open file \"<path>\". <reason>" when the file cannot be read.
QByteArray ReadFile(const QString &path);
// Reads a settings-like file only when it is a regular file (after following links): a FIFO,
// device or directory is refused without blocking. At most limit bytes when limit >= 0.
// False when there is no such regular file or it cannot be read.
bool ReadRegularFile(const QString &path, QByteArray &data, qint64 limit = -1);

} // namespace FileIO
