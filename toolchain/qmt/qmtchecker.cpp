// The checker loop. Each text is written to a private folder under the file's own name and
// compiled by a fresh worker that was started ahead (a worker keeps what it compiled, so it
// judges one text only); what a worker cannot vouch for goes to "php -l" as in a build. The
// temporary path is put back to the real name in PHP's words before they are read. Files on
// disk asked for in a batch go through the build's pool of workers, side by side.
#include "qmtchecker.h"

#include "qmtcache.h"
#include "qmtenv.h"
#include "qmtmessages.h"
#include "qmtpool.h"
#include "qmtproject.h"
#include "qmtscan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

class TChecker {
public:
    explicit TChecker(const QString &phpCli) : m_php(phpCli) { StartWorker(); }
    ~TChecker() { StopWorker(); }

    TCheckResult Judge(const QString &file, const QByteArray &text)
    {
        const QString name = QFileInfo(file).fileName();
        // A folder per request: OPcache, shared by a forking worker's children, would answer a
        // path it has seen from its cache.
        const QString folder = m_dir.filePath(QString::number(++m_requests));
        const QString temp =
            folder + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("untitled.php") : name);
        QFile f(temp);
        if (!m_dir.isValid() || !QDir().mkpath(folder)
            || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(text) != text.size()) {
            TCheckResult r;
            r.ok = false;
            r.warnings << QStringLiteral("qmt: cannot write a copy of %1 to check").arg(file);
            return r;
        }
        f.close();
        const TSourceScan scan = ScanSource(text);
        TCheckResult r;
        if (scan.sameFileParent || !FromWorker(file, temp, scan, r))
            r = Lint(file, temp);
        QFile::remove(temp);
        QDir().rmdir(folder);
        StartWorker();
        return r;
    }

private:
    static QByteArray Real(QByteArray log, const QString &temp, const QString &file)
    {
        return log.replace(QFile::encodeName(temp), file.toUtf8());
    }

    TCheckResult Lint(const QString &file, const QString &temp)
    {
        const TCaptured c = RunCaptured(m_php, LintItems() << QStringLiteral("-l") << temp);
        if (!c.started) {
            TCheckResult r;
            r.ok = false;
            r.warnings << QStringLiteral("qmt: cannot start %1").arg(m_php);
            return r;
        }
        return ReadLintOutput(file, c.exitCode, Real(c.out, temp, file),
                              Real(c.err, temp, file));
    }

    // One status line of the worker, with PHP's log lines before it; false when it ended.
    bool NextStatus(QByteArray &status, QByteArray &log)
    {
        for (;;) {
            const qsizetype nl = m_carry.indexOf('\n');
            if (nl >= 0) {
                const QByteArray line = m_carry.left(nl);
                m_carry.remove(0, nl + 1);
                if (line.startsWith(m_marker + ' ')) {
                    status = line.mid(m_marker.size() + 1);
                    return true;
                }
                log += line + '\n';
                continue;
            }
            if (m_worker->state() == QProcess::NotRunning)
                return false;
            // Ends when the worker writes or ends.
            if (!m_worker->waitForReadyRead(-1) && m_worker->state() == QProcess::NotRunning) {
                m_carry += m_worker->readAllStandardError();
                if (m_carry.indexOf('\n') < 0)
                    return false;
                continue;
            }
            m_carry += m_worker->readAllStandardError();
        }
    }

    bool FromWorker(const QString &file, const QString &temp, const TSourceScan &scan,
                    TCheckResult &r)
    {
        if (!m_worker)
            return false;
        QByteArray status;
        QByteArray log;
        if (!m_ready) {
            if (!NextStatus(status, log) || (status != "ready" && status != "ready fork")) {
                // "none": this PHP cannot compile without running; others: it died.
                m_useWorkers = m_useWorkers && status != "none" && ++m_failedStarts < 3;
                StopWorker();
                return false;
            }
            m_ready = true;
            m_forks = status == "ready fork";
            m_failedStarts = 0;
            log.clear();
        }
        // A forking worker judges each text in a child forked for it alone, as "php -l" would
        // in a PHP of its own, and stays for the next; any other worker serves one text.
        QByteArray line = QByteArray(m_forks ? 1 : 0, '\0') + QFile::encodeName(temp);
        for (const QByteArray &name : scan.classNames)
            line += '\0' + name;
        m_worker->write(line + '\n');
        if (!m_forks)
            m_worker->closeWriteChannel();
        const bool answered = NextStatus(status, log);
        if (!m_forks || !answered || status == "full" || status == "odd")
            StopWorker();
        if (!answered)
            return false;
        if (status == "done" && log.isEmpty()) {
            r = ReadLintOutput(file, 0, QByteArray(), QByteArray());
            return true;
        }
        if (!WorkerStatusTrusted(status, scan.extends, m_forks))
            return false;
        r = ReadLintOutput(file, status == "done" ? 0 : 255, QByteArray(),
                           Real(log, temp, file));
        return status == "done" || !r.errors.isEmpty();
    }

    void StartWorker()
    {
        if (m_worker || !m_useWorkers)
            return;
        m_ready = false;
        m_carry.clear();
        m_marker = "qmt-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        m_worker = std::make_unique<QProcess>();
        m_worker->setProgram(m_php);
        m_worker->setArguments(CheckWorkerItems() << QStringLiteral("-r") << CheckWorkerScript()
                                                  << QStringLiteral("--")
                                                  << QString::fromLatin1(m_marker));
        m_worker->setStandardOutputFile(QProcess::nullDevice());
        m_worker->setReadChannel(QProcess::StandardError);
        EndWithQmt(*m_worker);
        m_worker->start();
    }

    void StopWorker()
    {
        if (!m_worker)
            return;
        if (m_worker->state() != QProcess::NotRunning) {
            m_worker->kill();
            m_worker->waitForFinished(-1);
        }
        m_worker.reset();
    }

    QString m_php;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_worker;
    QByteArray m_marker;
    QByteArray m_carry;
    bool m_ready = false;
    bool m_forks = false; // the worker forks a child per text
    qint64 m_requests = 0;
    bool m_useWorkers = true;
    int m_failedStarts = 0;
};

bool ReadLine(QByteArray &line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF) {
        if (c == '\n')
            return true;
        line += char(c);
    }
    return !line.isEmpty();
}

void Answer(qint64 generation, const QStringList &lines)
{
    QByteArray out = "answer " + QByteArray::number(generation) + ' '
                     + QByteArray::number(lines.size()) + '\n';
    for (const QString &l : lines)
        out += QString(l).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

// What PHP said of the files on disk this checker judged, for as long as it runs: a file
// whose stamp is unchanged is not judged again. A stamp taken within the file system's time
// resolution of a write proves nothing; the content's hash decides then.
class TVerdicts {
public:
    bool Find(const QString &file, const TFileStamp &now, TCheckResult &result) const
    {
        const auto it = m_known.constFind(file);
        if (it == m_known.constEnd() || !now.valid || !(it->stamp == now))
            return false;
        if (now.mtimeNs >= it->takenNs - RacyNs || now.ctimeNs >= it->takenNs - RacyNs) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly) || ContentHash(f.readAll()) != it->result.contentHash)
                return false;
        }
        result = it->result;
        return true;
    }
    // stamp and takenNs: as they were before the file was read for judging.
    void Keep(const QString &file, const TFileStamp &stamp, qint64 takenNs,
              const TCheckResult &result)
    {
        if (!stamp.valid || !result.cacheable || !(StampOf(file) == stamp))
            m_known.remove(file);
        else
            m_known.insert(file, {stamp, takenNs, result});
    }

private:
    static constexpr qint64 RacyNs = 2'000'000'000;
    struct TKnown {
        TFileStamp stamp;
        qint64 takenNs = 0;
        TCheckResult result;
    };
    QHash<QString, TKnown> m_known;
};

// The build's check cache of the project the checker was started for ("-m"), under the
// setting a build of the same items would have. It is read again for a batch only when the
// file, the makefile or the setting changed since (a build may have written it meanwhile),
// and written after a batch that judged something, so verdicts reached here serve the builds
// and checks to come.
class TSharedCache {
public:
    TSharedCache(const TQmtArgs &args, const QString &php) : m_args(args), m_php(php) {}

    // False when there is no cache to share: no project, the cache turned off, a project or
    // configuration that cannot be read (then a build would not run either).
    bool Open()
    {
        m_open = false;
        if (m_args.makeFile.isEmpty() || !CheckCacheEnabled())
            return false;
        const TQmtConfig config =
            LoadQmtConfig(m_args.configFile, QCoreApplication::applicationDirPath());
        if (!config.error.isEmpty())
            return false;
        const TFileStamp makeStamp = StampOf(m_args.makeFile);
        if (!m_loaded || !(makeStamp == m_makeStamp)) {
            TQmtProject project;
            QString error;
            m_loaded = false;
            if (!ReadProjectMakeFile(m_args.makeFile, config.phpExtensions, project, &error))
                return false;
            m_project = project;
            m_makeStamp = makeStamp;
        }
        const TCheckSetting setting{m_php, QCoreApplication::applicationFilePath(), m_args.php5,
                                    PhpIniItems(config.ini),
                                    ResolveSearch(m_args, config, &m_project).includeDirs};
        const QString file = TCheckCache::FileFor(m_project.directory, m_project.name);
        if (!m_loaded || file != m_file || !(StampOf(file) == m_fileStamp)
            || !SameSetting(setting)) {
            m_file = file;
            m_setting = setting;
            m_cache.Load(m_file, setting);
            m_fileStamp = StampOf(m_file);
            m_loaded = true;
        }
        m_hitsBefore = m_cache.Hits();
        m_recordedBefore = m_cache.Recorded();
        m_open = true;
        return true;
    }
    bool Lookup(const QString &file, const TFileStamp &stamp, TCheckResult *result)
    {
        return m_open && m_cache.Lookup(file, stamp, result);
    }
    void Record(const QString &file, const TFileStamp &stamp, const TCheckResult &result)
    {
        if (m_open)
            m_cache.Record(file, stamp, result);
    }
    // Writes the cache with what was found and what was not touched, when this batch judged
    // anything.
    void Close()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_cache.Recorded() != m_recordedBefore) {
            m_cache.KeepUnseen(m_project.phpFiles);
            m_cache.Save(m_file);
            m_fileStamp = StampOf(m_file);
        }
        if (m_args.verbose && m_cache.Hits() > m_hitsBefore)
            PrintErr(HarmlessLine(QStringLiteral("qmt: %1 unchanged file(s) answered from the "
                                                 "check cache")
                                      .arg(m_cache.Hits() - m_hitsBefore)));
    }

private:
    bool SameSetting(const TCheckSetting &s) const
    {
        return s.phpCli == m_setting.phpCli && s.qmtPath == m_setting.qmtPath
               && s.php5 == m_setting.php5 && s.iniItems == m_setting.iniItems
               && s.includeDirs == m_setting.includeDirs;
    }

    const TQmtArgs &m_args;
    QString m_php;
    QString m_file;
    TQmtProject m_project;
    TFileStamp m_makeStamp;
    TFileStamp m_fileStamp;
    TCheckSetting m_setting;
    TCheckCache m_cache;
    bool m_loaded = false;
    bool m_open = false;
    int m_hitsBefore = 0;
    int m_recordedBefore = 0;
};

// Judges a batch of files from disk as a build does, answering each as soon as it and those
// before it are judged; files judged before and unchanged since are answered at once.
void JudgeFiles(const QString &php, const QList<QPair<qint64, QString>> &batch,
                TVerdicts &verdicts, TSharedCache &shared)
{
    QStringList files;
    QList<qint64> generations;
    QList<TFileStamp> stamps;
    const qint64 takenNs = NowNs();
    shared.Open();
    for (const auto &[generation, file] : batch) {
        // What a build reports as unreadable has nothing for the editor to mark.
        if (!SourceFileProblem(file).isEmpty()) {
            Answer(generation, {});
            continue;
        }
        const TFileStamp stamp = StampOf(file);
        TCheckResult known;
        if (verdicts.Find(file, stamp, known) || shared.Lookup(file, stamp, &known)) {
            Answer(generation, known.errors);
            continue;
        }
        files << file;
        generations << generation;
        stamps << stamp;
    }
    TCheckPool pool(php, DefaultCheckWorkers());
    pool.Check(files, [&](qsizetype i, const TCheckResult &r) {
        verdicts.Keep(files.at(i), stamps.at(i), takenNs, r);
        // A file that changed while it was judged is judged again next time.
        if (StampOf(files.at(i)) == stamps.at(i))
            shared.Record(files.at(i), stamps.at(i), r);
        Answer(generations.at(i), r.errors);
    });
    shared.Close();
}

bool ReadBatch(const QByteArray &header, QList<QPair<qint64, QString>> &batch)
{
    bool ok = false;
    const qint64 count = header.mid(6).toLongLong(&ok);
    if (!ok || count < 0)
        return false;
    QByteArray line;
    for (qint64 i = 0; i < count; ++i) {
        if (!ReadLine(line))
            return false;
        const qsizetype space = line.indexOf(' ');
        const qint64 generation = space > 0 ? line.left(space).toLongLong(&ok) : 0;
        if (space > 0 && ok && space + 1 < line.size())
            batch.append({generation, QString::fromUtf8(line.mid(space + 1))});
    }
    return true;
}

} // namespace

bool ParseCheckerRequest(const QByteArray &line, TCheckerRequest &request)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 4 || parts.at(0) != "check")
        return false;
    bool okGen = false;
    bool okLen = false;
    request.generation = parts.at(1).toLongLong(&okGen);
    request.length = parts.at(2).toLongLong(&okLen);
    const qsizetype at = parts.at(0).size() + parts.at(1).size() + parts.at(2).size() + 3;
    request.file = QString::fromUtf8(line.mid(at));
    return okGen && okLen && request.length >= 0 && !request.file.isEmpty();
}

QByteArray CheckerRequestHeader(qint64 generation, qint64 length, const QString &file)
{
    return "check " + QByteArray::number(generation) + ' ' + QByteArray::number(length) + ' '
           + file.toUtf8() + '\n';
}

int RunChecker(const TQmtArgs &args)
{
    // Include directories and -5 do not change what "php -l" says; they only decide, with the
    // project ("-m"), which verdicts of the build's check cache stand.
    const QString php = FindPhpCli();
    if (php.isEmpty()) {
        PrintErr(QStringLiteral("qmt: PHP was not found (install php8.2-cli or set QMT_PHP)"));
        return 2;
    }
    TChecker checker(php);
    TVerdicts verdicts;
    TSharedCache shared(args, php);
    QByteArray line;
    while (ReadLine(line)) {
        if (line == "quit")
            break;
        if (line.startsWith("files ")) {
            QList<QPair<qint64, QString>> batch;
            if (!ReadBatch(line, batch))
                break;
            JudgeFiles(php, batch, verdicts, shared);
            continue;
        }
        TCheckerRequest request;
        if (!ParseCheckerRequest(line, request)) {
            PrintErr(HarmlessLine(QStringLiteral("qmt: not a check request: ")
                                  + QString::fromUtf8(line.left(200))));
            continue;
        }
        QByteArray text(request.length, Qt::Uninitialized);
        if (request.length > 0
            && std::fread(text.data(), 1, size_t(request.length), stdin)
                   != size_t(request.length))
            break;
        Answer(request.generation, checker.Judge(request.file, text).errors);
    }
    return 0;
}
