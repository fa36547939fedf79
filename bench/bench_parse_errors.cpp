// How fast the error-line recogniser reads a large build log: 100,000 lines, a mix of
// progress lines, compiler diagnostics and runtime errors.
#include "feutils/feutils.h"

#include <benchmark/benchmark.h>

// Cycles four shapes by i % 4 (progress line, diagnostic with file and line, runtime error, empty
// line), so 100,000 lines hold 25,000 of each.
static QStringList MakeLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0:
            lines << QStringLiteral("Compiling /home/dev/shop/src/module%1.php").arg(i);
            break;
        case 1:
            lines << QStringLiteral("/home/dev/shop/src/module%1.php:%2: syntax error, unexpected "
                                    "token \"}\" -- near line %2")
                         .arg(i % 500)
                         .arg(i % 900 + 1);
            break;
        case 2:
            lines << QStringLiteral("Runtime error in file /home/dev/shop/src/page%1.php on line "
                                    "%2: Undefined variable $x")
                         .arg(i % 300)
                         .arg(i % 70 + 1);
            break;
        default:
            lines << QString();
        }
    }
    return lines;
}

static void BM_ParseErrorLines(benchmark::State &state)
{
    const QStringList lines = MakeLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new table each pass, so every pass starts from an empty one.
        TErrorTable table;
        benchmark::DoNotOptimize(ParseErrorLines(lines, table));
    }
    // Items are lines read in all passes: for 3 iterations of 100,000 lines, 300,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseErrorLines)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
