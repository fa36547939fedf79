// The check cache file: "QMTCHECK", a payload in QDataStream form, and a hash of the payload,
// so that a file cut short, damaged or written by something else is recognised and ignored.
// It is written to a temporary file that is renamed over the old one: builds running at once
// each leave a whole file, and the last one stays.
#include "qmtcache.h"

#include "qmtenv.h"
#include "qmtpool.h"

#include "common/fileio.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace {

// Layout: these 8 magic bytes, the QDataStream payload, then the payload's 8-byte ContentHash in
// host byte order, read back the same way by Load.
constexpr char Magic[] = "QMTCHECK";
constexpr qsizetype MagicSize = 8;
constexpr quint32 FormatVersion = 1;
constexpr quint64 HashSeed = 0x716d74636865636bULL;
// A cache file larger than 256 MiB is not read.
constexpr qint64 MaxCacheBytes = 256 * 1024 * 1024;
// A file changed this close to the moment its stamp was taken may change again without its
// stamp changing (coarse file system clocks); its content is compared next time.
constexpr qint64 RacyNs = 2'000'000'000;

// A missing file gives "-", so a file that appears or vanishes changes the text; otherwise size,
// both times in nanoseconds, inode and device are joined with ':'.
QByteArray StampText(const QString &path)
{
    const TFileStamp s = StampOf(path);
    if (!s.valid)
        return QByteArrayLiteral("-");
    return QByteArray::number(s.size) + ':' + QByteArray::number(s.mtimeNs) + ':'
           + QByteArray::number(s.ctimeNs) + ':' + QByteArray::number(s.inode) + ':'
           + QByteArray::number(s.device);
}

QString Canonical(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist, and then the path is used as
    // given.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

} // namespace

TFileStamp StampOf(const QString &path)
{
    // A failed stat gives an invalid stamp, which never equals a valid one.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return TFileStamp();
    return StampFrom(st);
}

TFileStamp StampFrom(const struct stat &st)
{
    TFileStamp s;
    s.valid = true;
    s.size = st.st_size;
    // Seconds and nanoseconds fold into one count of nanoseconds: 3 s and 250 ns give 3000000250.
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    s.inode = st.st_ino;
    s.device = st.st_dev;
    return s;
}

qint64 NowNs()
{
    timespec ts{};
    // The realtime clock is used because file times are kept on that clock, and IsRacy compares
    // the two.
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

quint64 ContentHash(const QByteArray &bytes)
{
    // A 64-bit multiply-rotate hash in the manner of xxHash: fast, and the same in every
    // process (Qt's qHashBits is seeded per process).
    constexpr quint64 P1 = 0x9E3779B185EBCA87ULL, P2 = 0xC2B2AE3D27D4EB4FULL,
                      P3 = 0x165667B19E3779F9ULL, P4 = 0x85EBCA77C2B2AE63ULL,
                      P5 = 0x27D4EB2F165667C5ULL;
    auto rotl = [](quint64 x, int r) { return (x << r) | (x >> (64 - r)); };
    auto read64 = [](const uchar *p) {
        quint64 v;
        // memcpy avoids unaligned reads, and qFromLittleEndian gives the same hash on hosts of
        // either byte order.
        std::memcpy(&v, p, 8);
        return qFromLittleEndian(v);
    };
    auto round = [&](quint64 acc, quint64 input) { return rotl(acc + input * P2, 31) * P1; };
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = p + bytes.size();
    quint64 h;
    // Inputs of 32 bytes or more go through four lanes, 32 bytes at a time, which are then merged;
    // shorter inputs start from the seed alone.
    if (bytes.size() >= 32) {
        quint64 v1 = HashSeed + P1 + P2, v2 = HashSeed + P2, v3 = HashSeed, v4 = HashSeed - P1;
        for (; end - p >= 32; p += 32) {
            v1 = round(v1, read64(p));
            v2 = round(v2, read64(p + 8));
            v3 = round(v3, read64(p + 16));
            v4 = round(v4, read64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        for (quint64 v : {v1, v2, v3, v4})
            h = (h ^ round(0, v)) * P1 + P4;
    } else {
        h = HashSeed + P5;
    }
    // The length is mixed in, then the remaining whole 8-byte words and single bytes; the final
    // shifts and multiplies spread each input bit over the result.
    h += quint64(bytes.size());
    for (; end - p >= 8; p += 8)
        h = rotl(h ^ round(0, read64(p)), 27) * P1 + P4;
    for (; p < end; ++p)
        h = rotl(h ^ (*p * P5), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    return h ^ (h >> 32);
}

bool CheckCacheEnabled()
{
    // Any value other than exactly "0", including no variable at all, leaves the cache on.
    return qEnvironmentVariable("QMT_CHECK_CACHE") != QLatin1String("0");
}

QString TCheckCache::FileFor(const QString &projectDirectory, const QString &projectName)
{
    // Directory /p and name app give /p/app.qmtcheck.
    return QDir(projectDirectory).filePath(projectName + QStringLiteral(".qmtcheck"));
}

QByteArray TCheckCache::ProbeKey(const QString &phpCli, const TProbe &probe)
{
    // The key holds the stamps of the PHP binary, of each ini file and scan directory the probe
    // named, and two environment variables; a directory's stamp changes when a file is added to it
    // or removed from it, so a new ini file is noticed without asking PHP.
    QByteArray key =
        "php " + QFile::encodeName(Canonical(phpCli)) + ' ' + StampText(Canonical(phpCli)) + '\n';
    for (const QString &f : probe.iniFiles + probe.iniDirs)
        key += QFile::encodeName(f) + ' ' + StampText(f) + '\n';
    // Where PHP looks for its configuration can be moved by the environment.
    key += "PHPRC=" + qgetenv("PHPRC") + "\nPHP_INI_SCAN_DIR=" + qgetenv("PHP_INI_SCAN_DIR");
    return key;
}

bool TCheckCache::RunProbe(const QString &phpCli, TProbe *probe)
{
    // PHP prints its version, the loaded php.ini (empty when there is none) and the scanned files,
    // a comma list that may span lines.
    const TCaptured c = RunCaptured(
        phpCli, {QStringLiteral("-r"),
                 QStringLiteral("echo PHP_VERSION, \"\\n\", (string) php_ini_loaded_file(), "
                                "\"\\n\", (string) php_ini_scanned_files();")});
    *probe = TProbe();
    // On failure the probe stays empty, so its key covers only PHP itself and the environment.
    if (!c.started || c.exitCode != 0)
        return false;
    const QStringList lines = QString::fromUtf8(c.out).split(QLatin1Char('\n'));
    probe->phpVersion = lines.value(0).trimmed();
    // Each line after the version is split at commas and trimmed, with empty and repeated names
    // skipped: "/x/php.ini" and "/x/conf.d/a.ini, /x/conf.d/b.ini" give three files and the
    // directories /x and /x/conf.d.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        for (const QString &piece : lines.at(i).split(QLatin1Char(','))) {
            const QString file = piece.trimmed();
            if (file.isEmpty() || probe->iniFiles.contains(file))
                continue;
            probe->iniFiles << file;
            const QString dir = QFileInfo(file).absolutePath();
            if (!probe->iniDirs.contains(dir))
                probe->iniDirs << dir;
        }
    }
    return true;
}

QByteArray TCheckCache::Fingerprint(const TCheckSetting &setting) const
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    // The format version is hashed too, so a new format never matches an old fingerprint.
    h.addData(QByteArrayLiteral("qmt check cache ") + QByteArray::number(FormatVersion) + '\n');
    h.addData(QFile::encodeName(setting.qmtPath) + ' ' + StampText(setting.qmtPath) + '\n');
    h.addData(m_probe.key + '\n' + m_probe.phpVersion.toUtf8() + '\n');
    h.addData(setting.php5 ? QByteArrayLiteral("php5\n") : QByteArrayLiteral("php8\n"));
    // The "--" line ends each list, so an item cannot move from the ini items to the include
    // directories and keep the same hash.
    h.addData(setting.iniItems.join(QLatin1Char('\n')).toUtf8() + "\n--\n");
    h.addData(setting.includeDirs.join(QLatin1Char('\n')).toUtf8() + "\n--\n");
    h.addData((CheckWorkerItems() + LintItems()).join(QLatin1Char(' ')).toUtf8());
    return h.result();
}

void TCheckCache::Load(const QString &file, const TCheckSetting &setting)
{
    // The start time is taken before anything is read; IsRacy measures every stamp of this build
    // against it, and Save writes it out.
    m_startNs = NowNs();
    m_old.clear();
    m_new.clear();
    m_hits = 0;
    m_recorded = 0;
    QByteArray bytes;
    // A sound file is a regular file within the size limit, longer than magic plus hash so the
    // payload is never empty, and starting with the magic; a hash mismatch then drops the payload.
    const bool sound = FileIO::ReadRegularFile(file, bytes, MaxCacheBytes + 1)
                       && bytes.size() > MagicSize + 8 && bytes.size() <= MaxCacheBytes
                       && bytes.startsWith(QByteArray(Magic, MagicSize));
    QByteArray payload;
    if (sound) {
        payload = bytes.mid(MagicSize, bytes.size() - MagicSize - 8);
        quint64 sum = 0;
        std::memcpy(&sum, bytes.constData() + bytes.size() - 8, 8);
        if (sum != ContentHash(payload))
            payload.clear();
    }
    // A payload that fails to parse may have filled fields half-way, so entries, probe and
    // fingerprint are all dropped.
    if (payload.isEmpty() || !Parse(payload)) {
        m_old.clear();
        m_probe = TProbe();
        m_fingerprint.clear();
    }
    // The stored probe holds only while its key, recomputed from the files it named, still
    // matches; otherwise PHP is asked again and every entry is forgotten.
    if (m_probe.key.isEmpty() || ProbeKey(setting.phpCli, m_probe) != m_probe.key) {
        m_old.clear();
        RunProbe(setting.phpCli, &m_probe);
        m_probe.key = ProbeKey(setting.phpCli, m_probe);
    }
    const QByteArray stored = m_fingerprint;
    m_fingerprint = Fingerprint(setting);

    // Any other change to the setting, or a stored fingerprint that is empty, loses all read
    // entries.
    if (stored != m_fingerprint)
        m_old.clear();
}

bool TCheckCache::Parse(const QByteArray &payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 format = 0;
    in >> format;
    if (format != FormatVersion)
        return false;
    qint64 writtenAt = 0;
    quint32 count = 0;
    in >> m_fingerprint >> m_probe.phpVersion >> m_probe.iniFiles >> m_probe.iniDirs >> m_probe.key
        >> writtenAt >> count;
    if (in.status() != QDataStream::Ok)
        return false;
    // The loop stops at the first stream error, and parsing succeeds only if the stream ends
    // exactly after the last entry, so trailing bytes reject the file.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString path;
        TEntry e;
        qint64 size = 0;
        in >> path >> size >> e.stamp.mtimeNs >> e.stamp.ctimeNs >> e.stamp.inode >> e.stamp.device
            >> e.racy >> e.result.ok >> e.result.errors >> e.result.warnings
            >> e.result.contentHash;
        e.stamp.valid = true;
        e.stamp.size = size;
        // Only cacheable verdicts are ever saved, so each entry read back is marked cacheable.
        e.result.cacheable = true;
        m_old.insert(path, e);
    }
    return in.status() == QDataStream::Ok && in.atEnd();
}

bool TCheckCache::IsRacy(const TFileStamp &stamp) const
{
    // RacyNs is 2 s: with a build started at T, a file changed at T-1.5 s is racy and one changed
    // at T-3 s is not; times after T count as racy too.
    return stamp.ctimeNs >= m_startNs - RacyNs || stamp.mtimeNs >= m_startNs - RacyNs;
}

bool TCheckCache::Lookup(const QString &path, const TFileStamp &now, TCheckResult *result)
{
    const auto it = m_old.constFind(path);
    if (it == m_old.constEnd() || !now.valid)
        return false;
    // A changed stamp or a racy entry falls back to the content: the size must match and the whole
    // file must hash to the value stored with the verdict.
    if (!(it->stamp == now) || it->racy) {
        // Touched, copied back or written just before the last build: the content decides.
        QByteArray bytes;
        if (it->stamp.size != now.size || !FileIO::ReadRegularFile(path, bytes)
            || ContentHash(bytes) != it->result.contentHash)
            return false;
    }
    TEntry e = *it;
    // The hit carries over with the current stamp, whose raciness is judged against this build's
    // start.
    e.stamp = now;
    e.racy = IsRacy(now);
    m_new.insert(path, e);
    *result = e.result;
    ++m_hits;
    return true;
}

void TCheckCache::Record(const QString &path, const TFileStamp &stamp, const TCheckResult &result)
{
    // Invalid stamps and verdicts not marked cacheable are not kept; a later Record for the same
    // path replaces the earlier one.
    if (!stamp.valid || !result.cacheable)
        return;
    TEntry e;
    e.stamp = stamp;
    e.racy = IsRacy(stamp);
    e.result = result;
    m_new.insert(path, e);
    ++m_recorded;
}

void TCheckCache::KeepUnseen(const QStringList &paths)
{
    // Entries already found or recorded in this run win over the read ones.
    for (const QString &path : paths)
        if (!m_new.contains(path))
            if (const auto it = m_old.constFind(path); it != m_old.constEnd())
                m_new.insert(path, *it);
}

bool TCheckCache::Save(const QString &file) const
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // m_startNs is stored as the write time, and only m_new is written, so files this build
        // never looked up drop out unless KeepUnseen carried them over.
        out << FormatVersion << m_fingerprint << m_probe.phpVersion << m_probe.iniFiles
            << m_probe.iniDirs << m_probe.key << m_startNs << quint32(m_new.size());
        for (auto it = m_new.constBegin(); it != m_new.constEnd(); ++it) {
            const TEntry &e = it.value();
            out << it.key() << e.stamp.size << e.stamp.mtimeNs << e.stamp.ctimeNs << e.stamp.inode
                << e.stamp.device << e.racy << e.result.ok << e.result.errors << e.result.warnings
                << e.result.contentHash;
        }
    }
    const quint64 sum = ContentHash(payload);
    // The temporary file sits in the same directory behind a leading dot, so the rename stays on
    // one file system and replaces the cache file in one step.
    QTemporaryFile temp(QFileInfo(file).absolutePath() + QStringLiteral("/.")
                        + QFileInfo(file).fileName() + QStringLiteral("-XXXXXX"));
    if (!temp.open())
        return false;
    const QByteArray head(Magic, MagicSize);
    const QByteArray tail(reinterpret_cast<const char *>(&sum), 8);
    if (temp.write(head) != head.size() || temp.write(payload) != payload.size()
        || temp.write(tail) != tail.size() || !temp.flush())
        return false;
    temp.close();
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(file).constData())
        != 0)
        return false;
    // Auto-removal is turned off only after the rename; on every earlier failure QTemporaryFile
    // deletes the temporary file itself.
    temp.setAutoRemove(false);
    return true;
}
