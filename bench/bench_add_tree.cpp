// Add Source Tree over a generated tree of 100,000 files (1,000 directories of 100 files, two
// thirds of them PHP, plus a link loop), through the dialog as the user runs it: the search,
// the progress steps and the event processing once per directory, and the sorted file list it
// fills. Reports the whole run and the longest gap between two progress steps (how long the
// window would not answer). Goal: a few seconds for the run, gaps of a few milliseconds.
#include "common/mainnotify.h"
#include "project/ui/addtreeform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

struct TStepGaps : IMainWindowDispatch {
    void DispatchText(const TTextMessage &m) override
    {
        if (m.Msg != WM_PROGRESSSTEP)
            return;
        ++steps;
        if (last.isValid())
            longest = qMax(longest, last.restart());
        else
            last.start();
    }
    void DispatchErrorLine(const TErrorLineMessage &) override {}
    qint64 longest = 0;
    int steps = 0;
    QElapsedTimer last;
};

QString Tree()
{
    static QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    if (QFileInfo::exists(root))
        return root;
    const char *exts[] = {"php", "inc", "txt"};
    for (int d = 0; d < 1000; ++d) {
        const QString sub = QStringLiteral("%1/m%2/s%3").arg(root).arg(d / 50).arg(d);
        QDir().mkpath(sub);
        for (int f = 0; f < 100; ++f) {
            QFile file(QStringLiteral("%1/f%2.%3").arg(sub).arg(f).arg(exts[f % 3]));
            file.open(QIODevice::WriteOnly);
        }
    }
    QFile::link(root, root + QStringLiteral("/m0/loop"));
    return root;
}

void BM_AddTree(benchmark::State &state)
{
    const QString root = Tree();
    TStepGaps gaps;
    SetMainWindowDispatch(&gaps);
    TAddTreeForm form;
    QListWidget list;
    list.setSortingEnabled(true);
    form.targetList = &list;
    form.baseDirectory = root;
    for (auto _ : state) {
        list.clear();
        gaps.last.invalidate(); // gaps within one search only
        form.SetStartDirectory(root);
        form.show();
        form.bAddMatchingClick();
        if (list.count() != 67000)
            state.SkipWithError("wrong number of files found");
    }
    SetMainWindowDispatch(nullptr);
    state.counters["files"] = double(list.count());
    state.counters["progress_steps"] = double(gaps.steps);
    state.counters["longest_step_gap_ms"] = double(gaps.longest);
}
BENCHMARK(BM_AddTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
