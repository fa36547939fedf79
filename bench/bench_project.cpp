// Saving and reopening projects in their databases: the first save writes every file row, a
// reopen reads them all back. Goals: save 10,000 files under 0.5 s, reopen them under 0.3 s;
// a project of 100,000 files, as a database or as a .zpf file, opens in under 2 s.
#include "project/projectprop.h"

#include <QFile>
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
BENCHMARK(BM_ReopenProject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenLegacyProject(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString zpf = dir.path() + QStringLiteral("/big.zpf");
    {
        QByteArray text = "[base]\nprojectName=big\nprojectType=1\n[files]\n";
        for (int i = 0; i < state.range(0); ++i)
            text += QStringLiteral("src/module%1/file%2.php=0\n").arg(i % 97).arg(i).toUtf8();
        QFile f(zpf);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            state.SkipWithError("cannot write the .zpf file");
    }
    for (auto _ : state) {
        TProjectProp p;
        if (!p.OpenProject(zpf) || p.files.Count() != state.range(0))
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenLegacyProject)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
