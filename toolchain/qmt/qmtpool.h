// Checking the files of a build with a few long-lived PHP workers instead of one PHP process
// per file. A worker compiles each file it is sent without running it and reports what PHP
// logged, in the words "php -l" uses. A file whose verdict could depend on what the worker
// compiled before, or on a check that only "php -l" makes, is judged again alone by "php -l".
#pragma once

#include "qmtcheck.h"

#include <QString>
#include <QStringList>
#include <functional>

class TCheckPool {
public:
    // workers: how many PHP processes check at once; 0 checks every file with its own
    // "php -l", one after the other.
    TCheckPool(const QString &phpCli, int workers);

    // Judges every file and calls report(index, result) once per file, in file order. Each
    // result carries the hash of the bytes that were judged.
    void Check(const QStringList &files,
               const std::function<void(qsizetype, const TCheckResult &)> &report);

    int WorkersStarted() const { return m_workersStarted; }
    int FilesJudgedAlone() const { return m_judgedAlone; }
    // Files a worker judged twice: the second time in a child forked for the file alone.
    int FilesJudgedFresh() const { return m_judgedFresh; }

private:
    QString m_phpCli;
    int m_workers;
    int m_workersStarted = 0;
    int m_judgedAlone = 0;
    int m_judgedFresh = 0;
};

// Whether a worker's status about a file may stand for "php -l"'s verdict: a parse error
// always; a compile (or a clean compile) only for a file that extends no class, or one judged
// in a process of its own (a child forked for it alone), where a name clash is its own too.
bool WorkerStatusTrusted(const QByteArray &status, bool extends, bool ownProcess = false);

// One worker per core; QMT_CHECK_WORKERS overrides (0: one "php -l" per file).
int DefaultCheckWorkers();
// The PHP program a worker runs (given to "php -r", with a marker word as its argument). It
// writes everything on standard error: PHP's own log lines for a file, then a line of the
// marker and a status. "ready" (or "none" when this PHP cannot compile without running)
// opens; then per file "done" (compiled), "parse" or "compile" (a ParseError or CompileError,
// whose log line it writes itself, as PHP would have), "clash" (not compiled: a class the
// file may declare is already declared in this worker), or, before the worker ends itself,
// "fatal" (a compile error that leaves the process unfit), "refatal" (the same, caused by a
// name an earlier file declared), "full" (not cached: the verdict may differ) or "odd".
QString CheckWorkerScript();
// The PHP items of a worker, before "-r".
QStringList CheckWorkerItems();
