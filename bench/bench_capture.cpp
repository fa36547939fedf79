// Capture throughput of the process runner: a child writes 50 MB of short lines on each
// stream; compared with reading the same bytes raw from the pipes and discarding them.
#include "common/mainnotify.h"
#include "driver/processrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Each run writes this many bytes on standard output and again on standard error, which is why
// both benchmarks report 2 × StreamBytes processed per iteration.
constexpr qint64 StreamBytes = 50LL * 1000 * 1000;

QString DataFile()
{
    static QTemporaryDir dir;
    // An empty path means the file has not been written in this process yet; the static keeps
    // later calls from writing it again.
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("lines.txt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block;
        // The block grows line by line until it reaches at least 1 MiB (1,048,576 bytes), so it
        // ends on a whole line and is only a few bytes over 1 MiB.
        for (int i = 0; block.size() < 1 << 20; ++i)
            block += "src/module" + QByteArray::number(i % 1000) + ".php: compiled ok\n";
        // The block is written whole while it fits, and the last write is cut to what remains, so
        // the file is exactly StreamBytes: 47 full blocks, then a shorter one.
        for (qint64 written = 0; written < StreamBytes; written += block.size())
            f.write(block.left(static_cast<int>(qMin<qint64>(block.size(), StreamBytes - written))));
    }
    return path;
}

QString ShellCommand()
{
    // The two cats run one after the other, so the child fills standard output first and standard
    // error only after that.
    return QStringLiteral("cat '%1'; cat '%1' >&2").arg(DataFile());
}

// The first progress step only starts the timer, and each later step records the time since the
// step before it, so longestGap is the widest spacing seen over all runs.
struct TStepCounter : IMainWindowDispatch {
    void DispatchText(const TTextMessage &m) override
    {
        if (m.Msg == WM_PROGRESSSTEP) {
            ++steps;
            if (last.isValid())
                longestGap = qMax(longestGap, last.restart());
            else
                last.start();
        }
    }
    void DispatchErrorLine(const TErrorLineMessage &) override {}
    int steps = 0;
    qint64 longestGap = 0;
    QElapsedTimer last;
};

// Only the number of lines is kept, so the cost measured is the runner's capture and splitting,
// not any display.
struct TCountingSink : ILineSink {
    void AppendLines(const QStringList &lines) override { count += lines.size(); }
    qint64 count = 0;
};

} // namespace

static void BM_RawPipe(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ShellCommand()});
        p.waitForStarted();
        qint64 bytes = 0;
        // The loop keeps reading while the child runs or bytes are still buffered, and it waits at
        // most 50 ms each time, so the exit of the child is noticed.
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(50);
            bytes += p.readAllStandardOutput().size() + p.readAllStandardError().size();
        }
        // This final read takes whatever arrived between the last wait and the end of the loop.
        bytes += p.readAllStandardOutput().size() + p.readAllStandardError().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * 2 * StreamBytes);
}
BENCHMARK(BM_RawPipe)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_RunProcessCapture(benchmark::State &state)
{
    // Arg 0 runs without progress steps and Arg 1 runs with them, so the two rows show what the
    // steps cost.
    const bool progress = state.range(0) != 0;
    TStepCounter counter;
    SetMainWindowDispatch(&counter);
    for (auto _ : state) {
        TCountingSink out, err;
        RunProcess({QStringLiteral("-c"), QLatin1Char('"') + ShellCommand() + QLatin1Char('"')},
                   QStringLiteral("/bin/sh"), &out, &err, QString(), progress);
        benchmark::DoNotOptimize(out.count + err.count);
    }
    SetMainWindowDispatch(nullptr);
    state.SetBytesProcessed(state.iterations() * 2 * StreamBytes);
    // Steps are totalled over all iterations, not averaged.
    state.counters["steps"] = counter.steps;
    state.counters["longest_step_gap_ms"] = static_cast<double>(counter.longestGap);
}
BENCHMARK(BM_RunProcessCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
