// Go to Symbol and the hover on a store of 200,000 tags: one keystroke's search (the filter and
// the ranking of every class, function, method and constant), the index built when the dialog
// opens, and one hover (the name resolved through the file's imports, its lines made).
#include "tags/declarationrules.h"
#include "tags/hovertext.h"
#include "tags/symbolsearch.h"
#include "tags/tagmanager.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace
{

const char *const Words[] = {
    "Http",       "Kernel",   "Request",   "Response", "Collection",   "Manager",    "Factory",
    "Builder",    "Query",    "Cache",     "Event",    "Listener",     "Console",    "Command",
    "Model",      "Store",    "Session",   "Route",    "Controller",   "Middleware", "Validator",
    "Filesystem", "Queue",    "Job",       "Mail",     "Notification", "Support",    "Config",
    "Container",  "Pipeline", "Encrypter", "Hasher"};
const char *const Verbs[] = {"get",  "set",     "handle",   "make", "build",    "create",
                             "find", "resolve", "register", "boot", "dispatch", "send"};
constexpr int WordCount = int(std::size(Words)), VerbCount = int(std::size(Verbs));

// 20,000 classes in 400 namespaces, each with 7 methods and a constant, and 20,000 functions:
// 200,000 tags, named as a large framework names them.
TTagManager &BigStore()
{
    static TTagManager store;
    if (store.Count() > 0)
        return store;
    QStringList lines;
    lines.reserve(200000);
    for (int c = 0; c < 20000; ++c) {
        const QString ns = QStringLiteral("Vendor%1\\%2\\%3")
                               .arg(c % 20)
                               .arg(QLatin1String(Words[c % WordCount]))
                               .arg(QLatin1String(Words[(c / 20) % WordCount]));
        const QString cls = QLatin1String(Words[(c / 7) % WordCount]) +
                            QLatin1String(Words[(c / 3) % WordCount]) + QString::number(c);
        const QString file = QStringLiteral("src/%1/%2.php").arg(c % 400).arg(cls);
        lines << QStringLiteral("%1\t%2\t%3;\"\tc\tnamespace:%4\tsummary:The %1 class.")
                     .arg(cls, file)
                     .arg(10)
                     .arg(ns);
        for (int m = 0; m < 7; ++m)
            lines << QStringLiteral("%1%2\t%3\t%4;\"\tm\tclass:%5\tnamespace:%6"
                                    "\tparameters:($a, $b = null)\tsummary:Does it.")
                         .arg(QLatin1String(Verbs[(c + m) % VerbCount]))
                         .arg(QLatin1String(Words[(c + 3 * m) % WordCount]), file)
                         .arg(20 + m * 10)
                         .arg(cls, ns);
        lines << QStringLiteral("VERSION_%1\t%2\t12;\"\td\tclass:%3\tnamespace:%4")
                     .arg(c)
                     .arg(file, cls, ns);
        lines << QStringLiteral("%1_%2_%3\tsrc/helpers%4.php\t%5;\"\tf\tparameters:($x)")
                     .arg(QString::fromLatin1(Verbs[c % VerbCount]).toLower())
                     .arg(QString::fromLatin1(Words[(c / 5) % WordCount]).toLower())
                     .arg(c)
                     .arg(c % 50)
                     .arg(c % 1000 + 1);
    }
    store.ParseTags(lines, QStringLiteral("/work/big"), QString());
    return store;
}

TSymbolIndex &BigIndex()
{
    static TSymbolIndex index;
    if (index.Size() == 0)
        index.Build({&BigStore()});
    return index;
}

// One keystroke: the whole filter and ranking for what is typed so far, 200 rows kept.
void BM_GoToSymbolKeystroke(benchmark::State &state, const char *query)
{
    const TSymbolIndex &index = BigIndex();
    const QString q = QString::fromLatin1(query);
    const QStringList recent{QStringLiteral("Vendor1\\Validator\\Kernel\\ResponseBuilder21")};
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<int> rows = index.Search(q, 200, recent);
        hits = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(hits);
    state.counters["entries"] = double(index.Size());
}
BENCHMARK_CAPTURE(BM_GoToSymbolKeystroke, h, "h")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoToSymbolKeystroke, hk, "hk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoToSymbolKeystroke, hkern, "hkern")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoToSymbolKeystroke, get, "get")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoToSymbolKeystroke, collection, "collection")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoToSymbolKeystroke, vendorpath, "vendor1\\request\\http")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoToSymbolKeystroke, nomatch, "zzqx")->Unit(benchmark::kMillisecond);

// The index the dialog builds when it opens after a change of the stores.
void BM_GoToSymbolIndexBuild(benchmark::State &state)
{
    const TTagManager &store = BigStore();
    for (auto _ : state) {
        TSymbolIndex index;
        index.Build({&store});
        benchmark::DoNotOptimize(index.Size());
    }
}
BENCHMARK(BM_GoToSymbolIndexBuild)->Unit(benchmark::kMillisecond);

// One hover: the class name at the mouse resolved through the file's use statement, as Find
// Declaration resolves it, and the lines of what it found.
void BM_Hover(benchmark::State &state)
{
    const TTagManager &store = BigStore();
    const QStringList lines{QStringLiteral("<?php"), QStringLiteral("namespace App;"),
                            QStringLiteral("use Vendor1\\Validator\\Kernel\\ResponseBuilder21;"),
                            QStringLiteral("$k = new ResponseBuilder21();")};
    const TDeclarationSite site = DeclarationSiteAt(lines[3], 12);
    QStringList shown;
    for (auto _ : state) {
        const TTagResults found =
            ResolveDeclarations(store, site, lines, 4, TSourceTag(), {&store});
        shown = found.isEmpty() ? QStringList() : HoverLines(store.Tags(found.first()));
        benchmark::DoNotOptimize(shown.size());
    }
    if (shown.isEmpty())
        state.SkipWithError("the hover found nothing");
}
BENCHMARK(BM_Hover)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
