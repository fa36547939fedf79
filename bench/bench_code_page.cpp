// The Code page over a large store: the project's entry built (what a project open pays on the
// GUI thread), one namespace and one class opened, and a filter typed over nodes never opened.
// The store is the tag file QV_BENCH_TAG_FILE names (MediaWiki's), else 200,000 made-up tags.
#include "tags/tagmanager.h"
#include "tags/ui/tagbrowser.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const TTagManager &Store()
{
    static TTagManager store;
    static QTemporaryDir dir;
    if (store.Count() > 0)
        return store;
    QString path = qEnvironmentVariable("QV_BENCH_TAG_FILE");
    if (path.isEmpty()) {
        // 4,000 classes in 400 files and 40 namespaces, each with 30 members; 20,000 functions.
        path = dir.filePath(QStringLiteral("code.tags"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray out;
        for (int c = 0; c < 4000; ++c) {
            const QByteArray cls = "Class" + QByteArray::number(c);
            const QByteArray file = "src/m" + QByteArray::number(c / 10) + ".php";
            const QByteArray ns = "\tnamespace:App\\Part" + QByteArray::number(c % 40);
            out += cls + '\t' + file + "\t1;\"\tc" + ns + '\n';
            for (int m = 0; m < 30; ++m)
                out += "method" + QByteArray::number(m) + '\t' + file + "\t5;\"\tm\tclass:" + cls
                    + ns + "\tparameters:($a)\n";
            for (int g = 0; g < 5; ++g)
                out += "fn" + QByteArray::number(c * 5 + g) + '\t' + file + "\t9;\"\tf" + ns
                    + "\tparameters:($x)\n";
        }
        f.write(out);
    }
    store.LoadTagFile(path, QFileInfo(path).absolutePath());
    return store;
}

void BM_BuildProjectEntry(benchmark::State &state)
{
    const TTagManager &store = Store();
    TTagBrowser browser;
    for (auto _ : state) {
        browser.BuildStoreTree(store, QStringLiteral("project"), TTagBrowser::ByNamespace);
        benchmark::DoNotOptimize(browser.topLevelItem(0)->childCount());
    }
    state.counters["tags"] = store.Count();
}
BENCHMARK(BM_BuildProjectEntry)->Unit(benchmark::kMillisecond);

// The entry built, then its largest grouping node and a class beneath it opened.
void BM_BuildAndOpenOneClass(benchmark::State &state)
{
    const TTagManager &store = Store();
    TTagBrowser browser;
    for (auto _ : state) {
        browser.BuildStoreTree(store, QStringLiteral("project"), TTagBrowser::ByNamespace);
        QTreeWidgetItem *top = browser.topLevelItem(0);
        QTreeWidgetItem *group = top->child(0);
        group->setExpanded(true);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) {
                group->child(i)->setExpanded(true);
                break;
            }
        benchmark::DoNotOptimize(group->childCount());
    }
}
BENCHMARK(BM_BuildAndOpenOneClass)->Unit(benchmark::kMillisecond);

// A filter typed into the box: every entry rebuilt with only what matches.
void BM_FilterOverUnopenedNodes(benchmark::State &state)
{
    const TTagManager &store = Store();
    TTagBrowser browser;
    browser.BuildStoreTree(store, QStringLiteral("project"), TTagBrowser::ByNamespace);
    int round = 0;
    for (auto _ : state) {
        browser.SetFilter(round++ % 2 ? QStringLiteral("parse") : QStringLiteral("method1"));
        benchmark::DoNotOptimize(browser.topLevelItem(0)->childCount());
    }
}
BENCHMARK(BM_FilterOverUnopenedNodes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
