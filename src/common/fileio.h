// Whole-file reads and writes. Writes go to a temporary file in the same directory that is
// renamed over the target, so a failed write never leaves a half-written file behind.
#pragma once

#include <QByteArray>
#include <QString>

namespace FileIO {

// Raises EFileError "Cannot create file \"<path>\". <reason>" when the file cannot be written.
void WriteFileAtomic(const QString &path, const QByteArray &data);
// Raises EFileError "Cannot open file \"<path>\". <reason>" when the file cannot be read.
QByteArray ReadFile(const QString &path);
// Reads a settings-like file only when it is a regular file (after following links): a FIFO,
// device or directory is refused without blocking. At most limit bytes when limit >= 0.
// False when there is no such regular file or it cannot be read.
bool ReadRegularFile(const QString &path, QByteArray &data, qint64 limit = -1);

} // namespace FileIO
