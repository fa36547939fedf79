// Loading the settings with one very large section: every key of [xmlExtensions] is read and
// written back during the load, so the cost must grow with the key count, not its square.
// Goal: 40,000 keys load in well under a second.
#include "settings/feconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_LoadLargeSection(benchmark::State &state)
{
    QTemporaryDir root;
    qputenv("QUORVANT_ROOT", (root.path() + QStringLiteral("/")).toUtf8());
    QByteArray text = "[xmlExtensions]\n";
    for (int i = 0; i < state.range(0); ++i)
        text += "ext" + QByteArray::number(i) + "=\n";
    for (auto _ : state) {
        state.PauseTiming();
        QFile f(root.filePath(QStringLiteral("qmtFE.ini")));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            state.SkipWithError("cannot write the settings");
        f.close();
        state.ResumeTiming();
        TFEConfig config;
        config.LoadSettings();
        if (config.xmlExtensions.size() != state.range(0))
            state.SkipWithError("keys lost");
    }
}
BENCHMARK(BM_LoadLargeSection)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
