// Real write failures for tests. A file size limit makes the kernel refuse every write beyond
// it, as a full disk does, and runs everywhere; a small tmpfs filled to its last page is the
// full disk itself, where the test may mount one.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

// While it lives, no write of this process may make a file larger than bytes.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(qint64 bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

// A tmpfs of the given size mounted on a private directory, unmounted again at the end.
class TSmallDisk {
public:
    explicit TSmallDisk(qint64 bytes = 2 * 1024 * 1024);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;
    bool IsMounted() const { return m_mounted; }
    QString Why() const { return m_why; } // why it could not be mounted
    QString File(const QString &name) const { return m_dir.filePath(name); }
    // Takes the free space with one file until the next byte written anywhere fails.
    bool Fill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
