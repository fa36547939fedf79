// Saving and reopening a project of 10,000 files in its database: the first save writes every
// file row, a reopen reads them all back. Goals: save under 0.5 s, reopen under 0.3 s.
#include "project/projectprop.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString MakeProject(TProjectProp &p, const QString &dir, int files)
{
    p.projectDirectory = dir;
    p.projectName = QStringLiteral("big");
    p.projectType = ptConsole;
    const QString db = dir + QStringLiteral("/big.qvdb");
    p.SetProjectFileName(db);
    for (int i = 0; i < files; ++i)
        p.AddFile(QStringLiteral("%1/src/module%2/file%3.php").arg(dir).arg(i % 97).arg(i), true,
                  false);
    return db;
}

void BM_SaveNewProject(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TProjectProp p;
        MakeProject(p, dir.path(), static_cast<int>(state.range(0)));
        state.ResumeTiming();
        if (!p.SaveProject(false))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveNewProject)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReopenProject(benchmark::State &state)
{
    QTemporaryDir dir;
    QString db;
    {
        TProjectProp p;
        db = MakeProject(p, dir.path(), static_cast<int>(state.range(0)));
        p.SaveProject(false);
    }
    for (auto _ : state) {
        TProjectProp p;
        if (!p.OpenProject(db) || p.files.Count() != state.range(0))
            state.SkipWithError("reopen failed");
    }
}
BENCHMARK(BM_ReopenProject)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
