// The pool of PHP check workers. Everything runs in one local event loop: workers answer over
// their standard output, and the files they send back for judging alone are checked by
// "php -l" processes running beside them. Results are handed out in file order.
#include "qmtpool.h"

#include "qmtenv.h"

#include <QEventLoop>
#include <QProcess>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

namespace {

// A worker that dies this many times in a row before answering "ready" is not tried again.
constexpr int MaxFailedStarts = 3;

struct TWorker {
    std::unique_ptr<QProcess> process;
    bool ready = false;
    bool ending = false; // said "check" and ends itself
    qsizetype file = -1; // the file being compiled, -1 when idle
    QByteArray carry;
};

class TPoolRun {
public:
    TPoolRun(const QString &phpCli, int workers, const QStringList &files,
             const std::function<void(qsizetype, const TCheckResult &)> &report)
        : m_phpCli(phpCli), m_width(qMax(1, workers)), m_files(files), m_report(report),
          m_results(static_cast<size_t>(files.size())), m_useWorkers(workers > 0)
    {
        for (qsizetype i = 0; i < files.size(); ++i) {
            // A name with a line break cannot travel over the line protocol.
            if (files.at(i).contains(QLatin1Char('\n')) || !m_useWorkers)
                m_alone.append(i);
            else
                m_queue.append(i);
        }
    }

    void Run()
    {
        if (m_files.isEmpty())
            return;
        if (m_useWorkers) {
            const qsizetype n = qMin<qsizetype>(m_width, m_queue.size());
            for (qsizetype i = 0; i < n; ++i)
                StartWorker();
        }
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

private:
    void StartWorker()
    {
        auto w = std::make_unique<TWorker>();
        w->process = std::make_unique<QProcess>();
        QProcess *p = w->process.get();
        TWorker *raw = w.get();
        p->setProgram(m_phpCli);
        p->setArguments(CheckWorkerItems() << QStringLiteral("-r") << CheckWorkerScript());
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setStandardErrorFile(QProcess::nullDevice());
        EndWithQmt(*p);
        QObject::connect(p, &QProcess::readyReadStandardOutput, p, [this, raw] { Read(raw); });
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
        w->carry += w->process->readAllStandardOutput();
        qsizetype nl;
        while ((nl = w->carry.indexOf('\n')) >= 0) {
            const QByteArray answer = w->carry.left(nl).trimmed();
            w->carry.remove(0, nl + 1);
            if (!w->ready) {
                if (answer == "ready") {
                    w->ready = true;
                    m_failedStarts = 0;
                } else {
                    // This PHP cannot compile without running: every file goes to php -l.
                    m_useWorkers = false;
                    m_alone.append(m_queue);
                    m_queue.clear();
                }
            } else if (w->file >= 0) {
                const qsizetype file = w->file;
                w->file = -1;
                if (answer == "ok") {
                    Done(file, TCheckResult());
                } else {
                    m_alone.append(file);
                    w->ending = true;
                }
            }
        }
        Feed(w);
        Pump();
    }

    void Feed(TWorker *w)
    {
        if (!w->ready || w->ending || w->file >= 0 || w->process->state() != QProcess::Running)
            return;
        if (!m_useWorkers || m_queue.isEmpty()) {
            w->process->closeWriteChannel(); // no more files: the worker ends
            return;
        }
        w->file = m_queue.takeFirst();
        w->process->write(m_files.at(w->file).toUtf8() + '\n');
    }

    void Ended(TWorker *w)
    {
        if (w->file >= 0) {
            // It died on this file (a fatal compile error, or killed): judge it alone.
            m_alone.append(w->file);
            w->file = -1;
        }
        if (!w->ready && !w->ending && ++m_failedStarts >= MaxFailedStarts)
            m_useWorkers = false;
        w->ready = false;
        // Deleting the process inside its own signal is not safe: it goes later.
        for (auto it = m_workers.begin(); it != m_workers.end(); ++it) {
            if (it->get() == w) {
                it->get()->process->disconnect();
                it->get()->process.release()->deleteLater();
                m_workers.erase(it);
                break;
            }
        }
        if (!m_useWorkers) {
            m_alone.append(m_queue);
            m_queue.clear();
        } else if (!m_queue.isEmpty() && BusyWorkers() < m_width) {
            StartWorker();
        }
        Pump();
    }

    int BusyWorkers() const { return static_cast<int>(m_workers.size()); }

    // Starts "php -l" for files to be judged alone, as many as there is room for.
    void Pump()
    {
        const int room = m_useWorkers && !m_queue.isEmpty() ? qMax(1, m_width - BusyWorkers())
                                                            : m_width;
        while (!m_alone.isEmpty() && m_lints < room) {
            const qsizetype file = m_alone.takeFirst();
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
                    const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode()
                                                                            : 128 + 9;
                    r = ReadLintOutput(m_files.at(file), code, p->readAllStandardOutput(),
                                       p->readAllStandardError());
                }
                Done(file, r);
                Pump();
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
    std::vector<std::optional<TCheckResult>> m_results;
    qsizetype m_reported = 0;
    bool m_useWorkers;
    int m_failedStarts = 0;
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
            report(i, CheckFile(m_phpCli, files.at(i)));
        }
        return;
    }
    TPoolRun run(m_phpCli, m_workers, files, report);
    run.Run();
    m_workersStarted += run.workersStarted;
    m_judgedAlone += run.judgedAlone;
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
    // enter the worker, so a later file that declares the same names fails here and is judged
    // again alone.
    return QStringLiteral(
        "if (!function_exists('opcache_compile_file') || !@opcache_get_status(false)) {"
        " echo \"none\\n\"; exit(0); }"
        "echo \"ready\\n\";"
        "while (($f = fgets(STDIN)) !== false) {"
        " $f = rtrim($f, \"\\n\");"
        " error_clear_last();"
        " try { $ok = opcache_compile_file($f); } catch (\\Throwable $e) { $ok = false; }"
        " if (!$ok || error_get_last() !== null) { echo \"check\\n\"; exit(0); }"
        " echo \"ok\\n\";"
        "}");
}

QStringList CheckWorkerItems()
{
    QStringList items;
    const char *settings[] = {
        "display_errors=0", "log_errors=0", "html_errors=0", "error_reporting=-1",
        "auto_prepend_file=", "auto_append_file=", "xdebug.mode=off",
        "opcache.enable=1", "opcache.enable_cli=1", "opcache.restrict_api=",
        // A file written a moment ago would otherwise be compiled outside the cache.
        "opcache.file_update_protection=0", "opcache.file_cache=", "opcache.preload=",
        "opcache.memory_consumption=256", "opcache.interned_strings_buffer=32",
        "opcache.max_accelerated_files=100000", "opcache.optimization_level=0",
        "opcache.jit_buffer_size=0", "opcache.record_warnings=0"};
    for (const char *s : settings)
        items << QStringLiteral("-d") << QString::fromLatin1(s);
    return items;
}
