// What every fuzz target shares: a private scratch directory (also the installation root, so
// nothing touches the user's settings), a user-dialogs stand-in that stays silent, and a way
// to put the input into a file for readers that take a path.
#pragma once

#include "common/userdialogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace FuzzSupport {

// Answers every question with its default, as an unattended run must.
class TSilentDialogs : public IUserDialogs {
public:
    TMsgResult MessageBox(TMsgKind, const QString &, const QString &, int,
                          TMsgResult defaultButton) override
    {
        return defaultButton;
    }
    bool InputBox(const QString &, const QString &, QString &) override { return false; }
    QStringList OpenFileNames(TFileDialogRequest &) override { return {}; }
    QString SaveFileName(TFileDialogRequest &) override { return {}; }
    QString SelectDirectory(const QString &, const QString &) override { return {}; }
    bool SelectColor(quint32 &) override { return false; }
};

// The scratch directory, made on first use and removed when the process ends normally.
inline const QString &ScratchDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qvfuzz-XXXXXX"));
    static const QString path = [] {
        if (!dir.isValid())
            std::abort();
        qputenv("QUORVANT_ROOT", dir.path().toLocal8Bit());
        static TSilentDialogs dialogs;
        SetUserDialogs(&dialogs);
        return dir.path();
    }();
    return path;
}

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Writes the input to name in the scratch directory and returns the file's path.
inline QString WriteScratch(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = ScratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

// A property of the reader that must hold for every input; a failure is reported as a crash.
inline void Require(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "fuzz invariant failed: %s\n", what);
        std::abort();
    }
}

} // namespace FuzzSupport
