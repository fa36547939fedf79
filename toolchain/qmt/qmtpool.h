// Checking the files of a build with a few long-lived PHP workers instead of one PHP process
// per file. A worker compiles each file it is sent without running it; any file it does not
// pass cleanly is judged again, alone, by PHP's own syntax check, which gives the message.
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

    // Judges every file and calls report(index, result) once per file, in file order.
    void Check(const QStringList &files,
               const std::function<void(qsizetype, const TCheckResult &)> &report);

    int WorkersStarted() const { return m_workersStarted; }
    int FilesJudgedAlone() const { return m_judgedAlone; }

private:
    QString m_phpCli;
    int m_workers;
    int m_workersStarted = 0;
    int m_judgedAlone = 0;
};

// One worker per core; QMT_CHECK_WORKERS overrides (0: one "php -l" per file).
int DefaultCheckWorkers();
// The PHP program a worker runs (given to "php -r"): it answers "ready" (or "none" when this
// PHP cannot compile without running), then one line per file name it reads: "ok", or "check"
// before it ends itself, since a failed compile may leave the process unfit for the next file.
QString CheckWorkerScript();
// The PHP items of a worker, before "-r".
QStringList CheckWorkerItems();
