// The pool of PHP check workers. Everything runs in one local event loop: each worker is sent
// a few files ahead and answers on its standard error, and the files that must be judged
// alone are checked by "php -l" processes running beside it. Results are handed out in file
// order.
#include "qmtpool.h"

#include "qmtcache.h"
#include "qmtenv.h"
#include "qmtscan.h"

#include "common/fileio.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

namespace {

// A worker that dies this many times in a row before answering "ready" is not tried again.
constexpr int MaxFailedStarts = 3;
// Files sent to a worker ahead of its answers, so that it never waits for the next name.
constexpr int Ahead = 3;

struct TWorker {
    int id = 0;
    std::unique_ptr<QProcess> process;
    QByteArray marker; // starts each of its status lines
    bool ready = false;
    bool spare = false;  // started ahead of need, sent nothing yet
    bool ending = false; // ends itself, or was told there is nothing more
    bool forks = false;  // judges in a child it replaces after a fatal error
    QList<qsizetype> sent;
    QByteArray carry;   // an unfinished line
    QByteArray segment; // PHP's log lines for the file being judged
};

struct TFileInfo {
    QList<int> refusedBy; // workers that held a name the file declares
    bool prepared = false;
    bool readable = false;
    bool fresh = false; // sent to be judged in a process of its own
    quint64 hash = 0;
    TSourceScan scan;
};

class TPoolRun {
public:
    TPoolRun(const QString &phpCli, int workers, const QStringList &files,
             const std::function<void(qsizetype, const TCheckResult &)> &report)
        : m_phpCli(phpCli), m_width(qMax(1, workers)), m_files(files), m_report(report),
          m_info(static_cast<size_t>(files.size())), m_results(static_cast<size_t>(files.size())),
          m_useWorkers(workers > 0)
    {
        for (qsizetype i = 0; i < files.size(); ++i) {
            // A name with a line break cannot travel over the line protocol.
            if (files.at(i).contains(QLatin1Char('\n')) || !m_useWorkers)
                m_alone.append(i);
            else
                m_queue.append(i);
        }
        // A worker's start costs more than "php -l" of a file: a few files go alone.
        if (m_queue.size() <= m_width) {
            m_alone.append(m_queue);
            m_queue.clear();
            m_useWorkers = false;
        }
    }

    void Run()
    {
        if (m_files.isEmpty())
            return;
        if (m_useWorkers)
            for (qsizetype i = 0, n = qMin<qsizetype>(m_width, m_queue.size()); i < n; ++i)
                StartWorker(false);
        Pump();
        if (m_reported < m_files.size())
            m_loop.exec();
        for (auto &w : m_workers) {
            w->process->disconnect();
            w->process->closeWriteChannel();
            if (!w->process->waitForFinished(2000))
                w->process->kill();
        }
        m_workers.clear();
    }

    int workersStarted = 0;
    int judgedAlone = 0;
    int judgedFresh = 0;

private:
    // Reads a file once for the verdict's hash and for what decides where it is judged.
    TFileInfo &Prepare(qsizetype file)
    {
        TFileInfo &info = m_info[static_cast<size_t>(file)];
        if (info.prepared)
            return info;
        info.prepared = true;
        QByteArray bytes;
        info.readable = FileIO::ReadRegularFile(m_files.at(file), bytes);
        if (info.readable) {
            info.hash = ContentHash(bytes);
            if (m_useWorkers)
                info.scan = ScanSource(bytes);
        }
        return info;
    }

    void StartWorker(bool spare)
    {
        auto w = std::make_unique<TWorker>();
        w->id = ++m_lastId;
        w->marker = "qmt-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        w->spare = spare;
        w->process = std::make_unique<QProcess>();
        QProcess *p = w->process.get();
        TWorker *raw = w.get();
        p->setProgram(m_phpCli);
        p->setArguments(CheckWorkerItems()
                        << QStringLiteral("-r") << CheckWorkerScript() << QStringLiteral("--")
                        << QString::fromLatin1(w->marker));
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setReadChannel(QProcess::StandardError);
        EndWithQmt(*p);
        QObject::connect(p, &QProcess::readyReadStandardError, p, [this, raw] { Read(raw); });
        QObject::connect(p, &QProcess::finished, p, [this, raw] { Ended(raw); });
        QObject::connect(p, &QProcess::errorOccurred, p, [this, raw](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                Ended(raw);
        });
        m_workers.push_back(std::move(w));
        ++workersStarted;
        p->start();
    }

    void Read(TWorker *w)
    {
        w->carry += w->process->readAllStandardError();
        qsizetype start = 0;
        qsizetype nl;
        while ((nl = w->carry.indexOf('\n', start)) >= 0) {
            const QByteArray line = w->carry.mid(start, nl - start);
            start = nl + 1;
            if (line.startsWith(w->marker + ' '))
                Answer(w, line.mid(w->marker.size() + 1));
            else
                w->segment += line + '\n';
        }
        w->carry.remove(0, start);
        Keep();
    }

    void Answer(TWorker *w, const QByteArray &status)
    {
        const QByteArray log = w->segment;
        w->segment.clear();
        if (!w->ready) {
            if (status == "ready" || status == "ready fork") {
                w->ready = true;
                w->forks = status == "ready fork";
                m_failedStarts = 0;
            } else {
                // This PHP cannot compile without running: every file goes to php -l.
                m_useWorkers = false;
                w->ending = true;
                m_alone.append(m_queue);
                m_queue.clear();
            }
            return;
        }
        if (w->sent.isEmpty())
            return;
        const qsizetype file = w->sent.takeFirst();
        // A forking worker replaces its child itself; only a full cache ends it.
        const bool ends = w->forks ? status == "full"
                                   : status != "done" && status != "parse"
                                         && status != "compile" && status != "clash";
        TFileInfo &info = m_info[static_cast<size_t>(file)];
        // Classes that extend others are linked at different moments by "php -l" and by a
        // worker that saw other files, so their diagnostics may come in another order or not
        // at all; a process of the file's own sees what "php -l" sees. A clean compile is
        // clean in both: OPcache compiles each file blind to the classes of other files.
        const bool trusted = WorkerStatusTrusted(status, info.scan.extends, info.fresh);
        const bool answered = status == "done" || status == "compile" || status == "fatal"
                              || status == "clash" || status == "refatal";
        if (status == "done" && log.isEmpty()) {
            Done(file, Verdict(file, 0, QByteArray()));
        } else if (w->forks && !info.fresh && !trusted && answered) {
            // A forking worker judges it again in a child of its own, for a millisecond where
            // "php -l" costs a PHP start.
            info.fresh = true;
            ++judgedFresh;
            m_queue.prepend(file);
        } else if (trusted) {
            const TCheckResult r = Verdict(file, status == "done" ? 0 : 255, log);
            if (status != "done" && r.errors.isEmpty())
                Alone(file);
            else
                Done(file, r);
        } else if (status == "clash" || status == "refatal" || status == "full") {
            // Another worker, which never saw the names of the earlier file, may judge it.
            QList<int> &refused = m_info[static_cast<size_t>(file)].refusedBy;
            refused << w->id;
            if (refused.size() < 2 && (ends || OtherWorker(w)))
                m_queue.prepend(file);
            else
                Alone(file);
        } else {
            Alone(file);
        }
        if (!ends)
            return;
        // The worker ends itself: what it was sent after this file goes back to the queue.
        w->ending = true;
        for (qsizetype i = w->sent.size() - 1; i >= 0; --i)
            m_queue.prepend(w->sent.at(i));
        w->sent.clear();
        // From the second loss on, a warm spare stands ready for the next one.
        m_wantSpare = ++m_losses >= 2;
    }

    bool OtherWorker(const TWorker *w) const
    {
        for (const auto &o : m_workers)
            if (o.get() != w && !o->ending)
                return true;
        return false;
    }

    TCheckResult Verdict(qsizetype file, int exitCode, const QByteArray &log)
    {
        TCheckResult r = ReadLintOutput(m_files.at(file), exitCode, QByteArray(), log);
        r.contentHash = m_info[static_cast<size_t>(file)].hash;
        return r;
    }

    void Alone(qsizetype file) { m_alone.append(file); }

    // Sends each working worker files up to its window, promotes or starts workers and
    // spares as needed, and starts "php -l" for the files to be judged alone.
    void Keep()
    {
        if (m_useWorkers) {
            for (auto &w : m_workers)
                Feed(w.get());
            int working = 0;
            bool spare = false;
            for (auto &w : m_workers) {
                working += !w->ending && !w->spare;
                spare = spare || (!w->ending && w->spare);
            }
            for (auto &w : m_workers) {
                if (working >= m_width || m_queue.isEmpty())
                    break;
                if (!w->ending && w->spare && w->ready) {
                    w->spare = false;
                    ++working;
                    Feed(w.get());
                }
            }
            while (working < m_width && !m_queue.isEmpty() && m_useWorkers) {
                StartWorker(false);
                ++working;
            }
            spare = false;
            for (auto &w : m_workers)
                spare = spare || (!w->ending && w->spare);
            if (m_wantSpare && !spare && !m_queue.isEmpty() && m_useWorkers)
                StartWorker(true);
            if (m_queue.isEmpty())
                for (auto &w : m_workers)
                    if (w->sent.isEmpty() && !w->ending && (w->ready || w->spare)) {
                        w->ending = true;
                        w->process->closeWriteChannel(); // nothing more: the worker ends
                    }
        }
        Pump();
    }

    void Feed(TWorker *w)
    {
        if (!w->ready || w->spare || w->ending || w->process->state() != QProcess::Running)
            return;
        for (qsizetype k = 0; w->sent.size() < Ahead && k < m_queue.size();) {
            const qsizetype file = m_queue.at(k);
            if (m_info[static_cast<size_t>(file)].refusedBy.contains(w->id)) {
                ++k;
                continue;
            }
            const TFileInfo &info = Prepare(file);
            if (info.fresh && !w->forks) {
                ++k;
                continue;
            }
            m_queue.removeAt(k);
            if (!info.readable || info.scan.sameFileParent) {
                Alone(file);
                continue;
            }
            QByteArray line = QByteArray(info.fresh ? 1 : 0, '\0')
                              + QFile::encodeName(m_files.at(file));
            for (const QByteArray &name : info.scan.classNames)
                line += '\0' + name;
            w->sent.append(file);
            w->process->write(line + '\n');
        }
    }

    void Ended(TWorker *w)
    {
        w->carry += w->process->readAllStandardError();
        if (!w->carry.isEmpty() && !w->carry.endsWith('\n'))
            w->carry += '\n';
        Read(w);
        if (!w->sent.isEmpty()) {
            // It died on this file (killed, or worse): that file is judged alone.
            Alone(w->sent.takeFirst());
            for (qsizetype i = w->sent.size() - 1; i >= 0; --i)
                m_queue.prepend(w->sent.at(i));
            w->sent.clear();
            m_wantSpare = ++m_losses >= 2;
        }
        if (!w->ready && !w->ending && ++m_failedStarts >= MaxFailedStarts) {
            m_useWorkers = false;
            m_alone.append(m_queue);
            m_queue.clear();
        }
        // Deleting the process inside its own signal is not safe: it goes later.
        for (auto it = m_workers.begin(); it != m_workers.end(); ++it) {
            if (it->get() == w) {
                w->process->disconnect();
                w->process.release()->deleteLater();
                m_workers.erase(it);
                break;
            }
        }
        Keep();
    }

    int WorkingWorkers() const
    {
        int n = 0;
        for (const auto &w : m_workers)
            n += !w->ending && !w->spare;
        return n;
    }

    // Starts "php -l" for files to be judged alone, as many as there is room for.
    void Pump()
    {
        const int room =
            m_useWorkers && !m_queue.isEmpty() ? qMax(1, m_width - WorkingWorkers()) : m_width;
        while (!m_alone.isEmpty() && m_lints < room) {
            const qsizetype file = m_alone.takeFirst();
            Prepare(file);
            auto *p = new QProcess;
            p->setProgram(m_phpCli);
            p->setArguments(LintItems() << QStringLiteral("-l") << m_files.at(file));
            p->setStandardInputFile(QProcess::nullDevice());
            EndWithQmt(*p);
            ++m_lints;
            ++judgedAlone;
            auto finish = [this, p, file](bool started) {
                p->disconnect();
                p->deleteLater();
                --m_lints;
                TCheckResult r;
                if (!started) {
                    r.ok = false;
                    r.warnings << QStringLiteral("qmt: cannot start %1").arg(m_phpCli);
                } else {
                    const int code =
                        p->exitStatus() == QProcess::NormalExit ? p->exitCode() : 128 + 9;
                    r = ReadLintOutput(m_files.at(file), code, p->readAllStandardOutput(),
                                       p->readAllStandardError());
                    const TFileInfo &info = m_info[static_cast<size_t>(file)];
                    r.cacheable = r.cacheable && info.readable;
                    r.contentHash = info.hash;
                }
                Done(file, r);
                Keep();
            };
            QObject::connect(p, &QProcess::finished, p, [finish] { finish(true); });
            QObject::connect(p, &QProcess::errorOccurred, p, [finish](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart)
                    finish(false);
            });
            p->start();
        }
    }

    void Done(qsizetype file, const TCheckResult &result)
    {
        m_results[static_cast<size_t>(file)] = result;
        while (m_reported < m_files.size() && m_results[static_cast<size_t>(m_reported)]) {
            m_report(m_reported, *m_results[static_cast<size_t>(m_reported)]);
            m_results[static_cast<size_t>(m_reported)].reset();
            ++m_reported;
        }
        if (m_reported == m_files.size())
            m_loop.quit();
    }

    QString m_phpCli;
    int m_width;
    QStringList m_files;
    std::function<void(qsizetype, const TCheckResult &)> m_report;
    std::vector<TFileInfo> m_info;
    std::vector<std::optional<TCheckResult>> m_results;
    qsizetype m_reported = 0;
    bool m_useWorkers;
    bool m_wantSpare = false;
    int m_failedStarts = 0;
    int m_lastId = 0;
    int m_losses = 0;
    int m_lints = 0;
    QList<qsizetype> m_queue; // files for the workers
    QList<qsizetype> m_alone; // files for php -l
    std::vector<std::unique_ptr<TWorker>> m_workers;
    QEventLoop m_loop;
};

} // namespace

TCheckPool::TCheckPool(const QString &phpCli, int workers)
    : m_phpCli(phpCli), m_workers(qMax(0, workers))
{
}

void TCheckPool::Check(const QStringList &files,
                       const std::function<void(qsizetype, const TCheckResult &)> &report)
{
    if (m_workers == 0) {
        // The plain way: one php -l after the other.
        for (qsizetype i = 0; i < files.size(); ++i) {
            ++m_judgedAlone;
            QByteArray bytes;
            const bool readable = FileIO::ReadRegularFile(files.at(i), bytes);
            TCheckResult r = CheckFile(m_phpCli, files.at(i));
            r.cacheable = r.cacheable && readable;
            r.contentHash = ContentHash(bytes);
            report(i, r);
        }
        return;
    }
    TPoolRun run(m_phpCli, m_workers, files, report);
    run.Run();
    m_workersStarted += run.workersStarted;
    m_judgedAlone += run.judgedAlone;
    m_judgedFresh += run.judgedFresh;
}

bool WorkerStatusTrusted(const QByteArray &status, bool extends, bool ownProcess)
{
    // In a process of its own a name clash can only be the file's own error.
    const bool judged = status == "done" || status == "compile" || status == "fatal"
                        || (ownProcess && status == "refatal");
    return status == "parse" || (judged && (!extends || ownProcess));
}

int DefaultCheckWorkers()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QMT_CHECK_WORKERS", &ok);
    if (ok && n >= 0)
        return qMin(n, 64);
    return qMax(1, QThread::idealThreadCount());
}

QString CheckWorkerScript()
{
    // The file is compiled, never included: nothing of it runs. Its functions and classes do
    // enter the process; a class name already there would change the compile without a word,
    // so such a file is refused ("clash"), and a function name already there gives a compile
    // error of its own ("refatal"). PHP survives a compile error through OPcache, but the
    // compiler's state is left as the error found it: that process must end. So the worker
    // compiles nothing itself: a forked child judges the files, and when it has to end the
    // worker forks a fresh one, which costs a millisecond where a new PHP costs a hundred.
    // The worker hands the child one line at a time, so no name is lost with a child. Without
    // pcntl the worker judges the files itself and ends as the child would.
    return QStringLiteral(R"PHP(
$m = $argv[1];
if (!function_exists('opcache_compile_file') || !@opcache_get_status(false)) {
    fwrite(STDERR, "$m none\n");
    exit(0);
}
set_error_handler(function ($n, $s) {
    return strncmp($s, 'Zend OPcache could not compile file', 35) === 0;
}, E_WARNING);
// One file: its status line, and 'c' (go on), 'e' (this process must end) or 'f' (the cache
// is full: the whole worker must end).
$judge = function (string $l) use ($m): string {
    $p = explode("\0", rtrim($l, "\n"));
    $f = $p[0];
    for ($i = count($p) - 1; $i > 0; --$i) {
        $c = $p[$i];
        if ((class_exists($c, false) || interface_exists($c, false) || trait_exists($c, false))
            && (new ReflectionClass($c))->isUserDefined()) {
            fwrite(STDERR, "$m clash\n");
            return 'c';
        }
    }
    error_clear_last();
    try {
        $ok = opcache_compile_file($f);
    } catch (ParseError $e) {
        $k = 'Parse error'; $s = 'parse'; $ok = null;
    } catch (CompileError $e) {
        $k = 'Fatal error'; $s = 'compile'; $ok = null;
    } catch (Throwable $e) {
        fwrite(STDERR, "$m odd\n");
        return 'e';
    }
    if ($ok === null) {
        fwrite(STDERR, 'PHP ' . $k . ':  ' . $e->getMessage() . ' in ' . $e->getFile()
               . ' on line ' . $e->getLine() . "\n$m $s\n");
        return 'c';
    }
    if (!$ok) {
        $w = (string) (error_get_last()['message'] ?? '');
        $r = str_contains($w, 'because the name is already in use')
            || (preg_match('/^Cannot redeclare .*\(\) \(previously declared in (.*):\d+\)$/s',
                           $w, $g) && $g[1] !== $f);
        fwrite(STDERR, "$m " . ($r ? 'refatal' : 'fatal') . "\n");
        return 'e';
    }
    if (!opcache_is_script_cached($f)) {
        fwrite(STDERR, "$m full\n");
        return 'f';
    }
    fwrite(STDERR, "$m done\n");
    return 'c';
};
if (!function_exists('pcntl_fork') || !function_exists('stream_socket_pair')) {
    fwrite(STDERR, "$m ready\n");
    while (($l = fgets(STDIN)) !== false) {
        if ($judge($l) !== 'c') {
            exit(0);
        }
    }
    exit(0);
}
fwrite(STDERR, "$m ready fork\n");
// PHP's own shutdown costs a forked child some 25 ms; it has nothing to flush.
$quit = function () {
    if (function_exists('posix_kill')) {
        posix_kill(posix_getpid(), 9);
    }
    exit(0);
};
// What a compile may leave declared in a process: a child that still has none of it judges
// the next file as a PHP of its own would.
$declared = function (): int {
    return count(get_declared_classes()) + count(get_declared_interfaces())
        + count(get_declared_traits()) + count(get_defined_functions()['user']);
};
// A child that judges the lines it is sent over its socket until one ends it. A fresh child
// ends as soon as a file leaves a name declared in it.
// The worker's ends of its children's sockets: a child closes those it inherits, or a sibling
// would never see the end of its own.
$ends = [];
$spawn = function (bool $fresh = false) use ($m, $judge, $quit, $declared, &$ends) {
    $pair = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
    $pid = $pair ? pcntl_fork() : -1;
    if ($pid < 0) {
        fwrite(STDERR, "$m odd\n");
        exit(0);
    }
    if ($pid === 0) {
        fclose($pair[0]);
        foreach ($ends as $e) {
            fclose($e);
        }
        $names = $fresh ? $declared() : 0;
        while (($job = fgets($pair[1])) !== false) {
            $a = $judge($job);
            if ($fresh && $a === 'c' && $declared() !== $names) {
                $a = 'e';
            }
            fwrite($pair[1], "$a\n");
            if ($a !== 'c') {
                $quit();
            }
        }
        $quit();
    }
    fclose($pair[1]);
    $ends[$pid] = $pair[0];
    return [$pid, $pair[0]];
};
// Sends one line; false when the child is gone (and waited for) after it.
$ask = function (array $child, string $l) use ($m, &$ends) {
    fwrite($child[1], $l);
    $a = fgets($child[1]);
    if ($a === "c\n") {
        return "c\n";
    }
    if ($a === false) {
        fwrite(STDERR, "$m lost\n"); // the child died without a word
    }
    unset($ends[$child[0]]);
    fclose($child[1]);
    pcntl_waitpid($child[0], $status);
    return $a;
};
$child = null;
$fresh = null;
while (($l = fgets(STDIN)) !== false) {
    if ($l[0] === "\0") {
        // Judged as by a PHP of its own: in a child that never saw a name of the files before
        // it (most files that extend a class declare nothing until they run).
        $fresh ??= $spawn(true);
        $a = $ask($fresh, substr($l, 1));
        if ($a !== "c\n") {
            $fresh = null;
        }
    } else {
        $child ??= $spawn();
        $a = $ask($child, $l);
        if ($a !== "c\n") {
            $child = null;
        }
    }
    if ($a === "f\n") {
        exit(0);
    }
}
foreach ([$child, $fresh] as $c) {
    if ($c !== null) {
        fclose($c[1]);
        pcntl_waitpid($c[0], $status);
    }
}
)PHP");
}

QStringList CheckWorkerItems()
{
    QStringList items;
    const char *settings[] = {
        "display_errors=0", "log_errors=1", "error_log=", "html_errors=0", "error_reporting=-1",
        "memory_limit=-1", "auto_prepend_file=", "auto_append_file=", "xdebug.mode=off",
        "opcache.enable=1", "opcache.enable_cli=1", "opcache.restrict_api=",
        // A file written a moment ago would otherwise be compiled outside the cache.
        "opcache.file_update_protection=0",
        "opcache.file_cache=", "opcache.preload=", "opcache.memory_consumption=256",
        "opcache.interned_strings_buffer=32", "opcache.max_accelerated_files=100000",
        "opcache.optimization_level=0", "opcache.jit_buffer_size=0", "opcache.record_warnings=0",
        "opcache.log_verbosity_level=0"};
    for (const char *s : settings)
        items << QStringLiteral("-d") << QString::fromLatin1(s);
    return items;
}
