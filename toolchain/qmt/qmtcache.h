// The check cache beside a project: what PHP said of each source file the last time, kept
// with the file's size, times and a hash of its content, and with a fingerprint of everything
// else that decides the verdict (PHP and its configuration, qmt itself, the compiler
// configuration's ini settings, the include directories). A rebuild judges again only files
// that changed; a different fingerprint, or a file that is not a sound cache, forgets it all.
#pragma once

#include "qmtcheck.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// What the file system says of a file; two equal stamps mean an unchanged file unless it was
// written within the file system's time resolution of the moment the stamp was taken.
struct TFileStamp {
    bool valid = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const TFileStamp &o) const
    {
        return valid == o.valid && size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs
               && inode == o.inode && device == o.device;
    }
};
TFileStamp StampOf(const QString &path);
TFileStamp StampFrom(const struct stat &st);
qint64 NowNs();

quint64 ContentHash(const QByteArray &bytes);

// Everything besides a file's content that changes what the check says of it.
struct TCheckSetting {
    QString phpCli;
    QString qmtPath;
    bool php5 = false;
    QStringList iniItems;    // the configuration's "-d" items, in order
    QStringList includeDirs; // resolved, in order
};

class TCheckCache {
public:
    // The cache file of a project.
    static QString FileFor(const QString &projectDirectory, const QString &projectName);

    // Reads the cache file and works out the fingerprint of setting (asking PHP about its
    // configuration files only when the ones it named last time changed). Entries recorded
    // under another fingerprint, and a file that is missing, foreign or damaged, give an
    // empty cache.
    void Load(const QString &file, const TCheckSetting &setting);

    // The recorded verdict on path when the file is still the one judged: its stamp is the
    // same and was not taken too close to a write, or its content hashes the same.
    bool Lookup(const QString &path, const TFileStamp &now, TCheckResult *result);
    // A verdict reached in this build; stamp is the one taken before the file was read.
    void Record(const QString &path, const TFileStamp &stamp, const TCheckResult &result);

    // Carries the read entries of these files that this run neither found nor replaced over
    // to the next Save (a check of some files keeps the verdicts on the others).
    void KeepUnseen(const QStringList &paths);

    // Writes the entries recorded or found in this build (and no others) to a temporary file
    // that replaces the cache file whole; false when it could not be written.
    bool Save(const QString &file) const;

    int Hits() const { return m_hits; }
    // Verdicts recorded since the cache was loaded.
    int Recorded() const { return m_recorded; }

private:
    struct TEntry {
        TFileStamp stamp;
        bool racy = false;
        TCheckResult result;
    };
    struct TProbe {
        QString phpVersion;
        QStringList iniFiles; // the php.ini read and the files of its scan directories
        QStringList iniDirs;  // the scan directories themselves
        QByteArray key;       // stamps of PHP, those files and directories
    };
    static QByteArray ProbeKey(const QString &phpCli, const TProbe &probe);
    static bool RunProbe(const QString &phpCli, TProbe *probe);
    QByteArray Fingerprint(const TCheckSetting &setting) const;
    bool Parse(const QByteArray &payload);
    bool IsRacy(const TFileStamp &stamp) const;

    TProbe m_probe;
    QByteArray m_fingerprint;
    qint64 m_startNs = 0;
    QHash<QString, TEntry> m_old; // read from the file
    QHash<QString, TEntry> m_new; // found or recorded in this build
    int m_hits = 0;
    int m_recorded = 0;
};

// False when QMT_CHECK_CACHE is 0: every file is judged afresh and no cache is written.
bool CheckCacheEnabled();
