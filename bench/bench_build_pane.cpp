// A chatty build into the Build pane: a child prints 100,000 compiler lines on standard error,
// which the runner hands to the pane sink of the main window in batches. Reports the whole
// run's time and the longest gap between two progress steps (how long the window would not
// answer). The pane is set up and shown as the main window's Build pane. Goal: a longest gap
// under 30 ms.
#include "app/panelines.h"
#include "common/mainnotify.h"
#include "driver/processrunner.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct TStepGaps : IMainWindowDispatch {
    void DispatchText(const TTextMessage &m) override
    {
        if (m.Msg != WM_PROGRESSSTEP)
            return;
        if (last.isValid())
            longest = qMax(longest, last.restart());
        else
            last.start();
    }
    void DispatchErrorLine(const TErrorLineMessage &) override {}
    qint64 longest = 0;
    QElapsedTimer last;
};

QString LinesFile(int lines)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("build-%1.txt").arg(lines));
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < lines; ++i)
            f.write("/home/dev/shop/src/module" + QByteArray::number(i % 500)
                    + ".php: compiled, 0 warnings -- pass " + QByteArray::number(i) + "\n");
    }
    return path;
}

void BM_BuildIntoPane(benchmark::State &state)
{
    const QString file = LinesFile(int(state.range(0)));
    QsciScintilla memo;
    SetUpBuildPane(&memo);
    memo.resize(800, 200);
    memo.show();
    TPaneLines pane(&memo);
    TStepGaps gaps;
    SetMainWindowDispatch(&gaps);
    for (auto _ : state) {
        pane.Clear();
        RunProcess({QStringLiteral("-c"), QStringLiteral("\"cat '%1' >&2\"").arg(file)},
                   QStringLiteral("/bin/sh"), nullptr, &pane, QStringLiteral("Building"), true);
        if (memo.lines() < state.range(0))
            state.SkipWithError("lines were lost");
    }
    SetMainWindowDispatch(nullptr);
    state.counters["longest_step_gap_ms"] = double(gaps.longest);
}
BENCHMARK(BM_BuildIntoPane)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
