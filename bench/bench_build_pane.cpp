// A chatty build into the Build pane: a child prints 100,000 compiler lines on standard error,
// which the runner hands to the pane sink of the main window in batches. Reports the whole
// run's time and the longest gap between two progress steps (how long the window would not
// answer), in wall time and in the GUI thread's processor time (the fairer figure on a shared
// machine). The pane is set up and shown as the main window's Build pane, with its lexer.
// Goal: a longest gap under 30 ms.
#include "app/buildlexer.h"
#include "app/panelines.h"
#include "common/mainnotify.h"
#include "driver/processrunner.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TStepGaps : IMainWindowDispatch {
    void DispatchText(const TTextMessage &m) override
    {
        if (m.Msg != WM_PROGRESSSTEP)
            return;
        const double cpu = ThreadCpuMs();
        if (last.isValid()) {
            longest = qMax(longest, last.restart());
            longestCpu = qMax(longestCpu, cpu - lastCpu);
        } else {
            last.start();
        }
        lastCpu = cpu;
    }
    void DispatchErrorLine(const TErrorLineMessage &) override {}
    qint64 longest = 0;
    double longestCpu = 0, lastCpu = 0;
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
    TBuildLexer lexer;
    memo.setLexer(&lexer);
    // QV_BENCH_NO_WRAP=1: the same run with word wrap off, to see what wrapping costs.
    if (qEnvironmentVariableIsSet("QV_BENCH_NO_WRAP"))
        memo.setWrapMode(QsciScintilla::WrapNone);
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
    state.counters["longest_step_gap_cpu_ms"] = gaps.longestCpu;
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
