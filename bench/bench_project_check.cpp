// The background project check on a large real project: every PHP file of the tree named by
// BENCH_PROJECT_DIR (MediaWiki from Debian, see bench/project_check.sh) becomes a file of a
// project in a real main window with the real "qmt --checker" and, once the project's tags are
// loaded, the tag warnings. A run is a fresh Check Project, timed until its last answer is
// taken in; a 2 ms timer meanwhile records the longest pass of the event loop (the GUI stall),
// in wall time and in the GUI thread's own processor time (what a loaded machine adds aside).
// The timed runs follow a first check (the one the project's opening starts), printed alone.
#include "app/livechecks.h"
#include "app/mainform.h"
#include "app/tagnavigators.h"
#include "common/userdialogs.h"
#include "editor/editorfactory.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "settings/installroot.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace
{

struct TSetup {
    QTemporaryDir root;
    std::shared_ptr<TEditorFactory> factory;
    std::unique_ptr<TMainForm> form;
    QString dir;
    QString sample; // a file of the project, for asking whether its warnings can be given
    int files = 0;
    bool tags = false;

    TSetup()
    {
        dir = qEnvironmentVariable("BENCH_PROJECT_DIR");
        if (dir.isEmpty())
            return;
        qputenv("QUORVANT_ROOT", root.path().toUtf8() + "/");
        SetUserDialogs(nullptr);
        factory = TEditorFactory::Install();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("quorvant-studio")});
        TFEConfig *config = form->config();
        config->splashEnabled = false;
        config->qmtBinary = QStringLiteral(QV_BIN_DIR "/qmt");
        config->qmttagsBinary = QStringLiteral(QV_BIN_DIR "/qmttags");
        tags = qEnvironmentVariableIntValue("BENCH_NO_TAGS") == 0;
        config->tagsEnabled = tags;
        config->phpExtensions = {QStringLiteral("php")};
        QDir().mkpath(root.filePath(QStringLiteral("tags")));
        QFile::copy(QStringLiteral(QV_BIN_DIR "/tags/php.tag"),
                    root.filePath(QStringLiteral("tags/php.tag")));
        form->tagNavigators()->loadSystemTags(GetInstallRoot());
        form->show();
        form->ApplicationEventsActivate();
        TProjectProp p;
        p.projectDirectory = dir;
        p.projectName = QStringLiteral("bench");
        p.SetProjectFileName(dir + QStringLiteral("/bench.qvdb"));
        QStringList paths;
        for (QDirIterator it(dir, {QStringLiteral("*.php")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (!QFileInfo(path).isSymLink())
                paths << path;
        }
        paths.sort();
        // BENCH_FILES=N: the first N files only (a slow client over the whole tree takes minutes).
        if (const int limit = qEnvironmentVariableIntValue("BENCH_FILES"); limit > 0)
            paths = paths.mid(0, limit);
        for (const QString &path : paths)
            p.AddFile(path, true, false);
        files = int(paths.size());
        sample = paths.value(0);
        p.SaveProject(false);
        form->doOpenProject(p.databaseFileName);
        if (tags) {
            // The project's tags come from a background tagging run.
            QElapsedTimer waited;
            waited.start();
            while (form->liveChecks()->WarningStores(sample).isEmpty()
                   && waited.elapsed() < 300000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            std::fprintf(stderr, "tags loaded after %lld ms: %s\n", waited.elapsed(),
                         form->liveChecks()->WarningStores(sample).isEmpty() ? "no" : "yes");
        }
        if (qEnvironmentVariableIntValue("BENCH_SLOWEST") > 0) {
            // The files whose tag warnings alone take longest on the GUI thread.
            QList<QPair<qint64, QString>> costs;
            for (const QString &path : paths) {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly) || f.size() > 512 * 1024)
                    continue;
                const QString text = QString::fromUtf8(f.readAll());
                QElapsedTimer t;
                t.start();
                form->liveChecks()->TagWarnings(path, text);
                costs.append({t.nsecsElapsed(), path});
            }
            std::sort(costs.begin(), costs.end());
            for (qsizetype i = qMax<qsizetype>(0, costs.size() - 8); i < costs.size(); ++i)
                std::fprintf(stderr, "%.1f ms %s\n", double(costs.at(i).first) / 1e6,
                             qPrintable(costs.at(i).second));
        }
        // The opening starts the first check once its editors are back: a check started by
        // the runs below before that would be started over in the middle of one.
        QElapsedTimer opening;
        opening.start();
        while (!form->liveChecks()->ProjectCheckRunning() && opening.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QElapsedTimer first;
        first.start();
        double cpu = 0;
        const double stall = WaitDone(&cpu);
        std::fprintf(stderr,
                     "%d files, first check over %lld ms later, longest pass %.1f ms (%.1f ms "
                     "on the processor)\n",
                     files, first.elapsed(), stall, cpu);
    }

    // The processor time of the GUI thread so far, in ns.
    static qint64 ThreadNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }

    // Runs the event loop until the project check is over; the longest pass in ms. On a
    // shared machine a pass may wait for the processor: longestCpu is the longest pass's own
    // processor time, what the code costs whatever the load.
    double WaitDone(double *longestCpu = nullptr)
    {
        QElapsedTimer last;
        last.start();
        qint64 longest = 0, longestOwn = 0, lastCpu = ThreadNs();
        QTimer tick;
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = qMax(longest, last.nsecsElapsed());
            last.restart();
            const qint64 cpu = ThreadNs();
            longestOwn = qMax(longestOwn, cpu - lastCpu);
            lastCpu = cpu;
        });
        tick.start();
        QElapsedTimer guard;
        guard.start();
        while (form->liveChecks()->ProjectCheckRunning() && guard.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (longestCpu)
            *longestCpu = double(longestOwn) / 1e6;
        return double(longest) / 1e6;
    }
};

std::unique_ptr<TSetup> g_setup;

void BM_CheckProject(benchmark::State &state)
{
    if (!g_setup)
        g_setup = std::make_unique<TSetup>();
    TSetup &s = *g_setup;
    if (!s.form) {
        state.SkipWithError("BENCH_PROJECT_DIR names no project tree");
        return;
    }
    double stall = 0, stallCpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        s.form->liveChecks()->CheckProject();
        double cpu = 0;
        stall = qMax(stall, s.WaitDone(&cpu));
        stallCpu = qMax(stallCpu, cpu);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    int errors = 0, warnings = 0;
    for (const TLiveProblem &p : s.form->liveChecks()->Problems())
        ++(p.severity == TLiveProblem::Error ? errors : warnings);
    state.counters["files"] = s.files;
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_stall_cpu_ms"] = stallCpu;
    state.counters["errors"] = errors;
    state.counters["warnings"] = warnings;
    state.counters["tags"] = s.tags ? 1 : 0;
}
BENCHMARK(BM_CheckProject)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    benchmark::Shutdown();
    return 0;
}
