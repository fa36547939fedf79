// The tag store at scale: a tag file of 200,000 tags loaded, names found, the members of a
// class at the end of a 40-class chain listed, and one whole completion round as the command
// runs it: a 3,000-line file re-tagged through the real tags tool, parsed, then queried.
#include "settings/feconfig.h"
#include "tags/completionrules.h"
#include "tags/tagmanager.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QTemporaryDir &Scratch()
{
    // One directory for every generated file; being static, it lives until the program ends, so
    // files written by one benchmark are reused by the next.
    static QTemporaryDir dir;
    return dir;
}

// 4,000 classes in chains of 40, each with 20 methods, 15 properties and 14 constants:
// 200,000 tags over 400 files.
QString BigTagFile()
{
    static QString path;
    // The file is written once per process; later calls return the cached path.
    if (!path.isEmpty())
        return path;
    path = Scratch().filePath(QStringLiteral("big.tags"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray out;
    int tags = 0;
    for (int c = 0; c < 4000; ++c) {
        const QByteArray cls = "Class" + QByteArray::number(c);
        // Ten classes per file, c / 10, give files m0.php to m399.php: 400 files.
        const QByteArray file = "src/m" + QByteArray::number(c / 10) + ".php";
        // A tag line holds name, file and address ("1;\"") separated by tabs, then the kind and
        // extra fields as key:value, also separated by tabs.
        out += cls + '\t' + file + "\t1;\"\tc";
        // Every class but the first of each block of 40 inherits the one before it: Class3960 has
        // no parent, and Class3999 ends a chain of 40.
        if (c % 40 != 0)
            out += "\tinherits:Class" + QByteArray::number(c - 1);
        out += "\tend-line:400\n";
        ++tags;
        // The suffix c % 97 repeats one method name across classes: method7_13 is in every class
        // with c % 97 == 13, that is c = 13, 110, up to 3990, 42 classes in all.
        for (int m = 0; m < 20; ++m, ++tags)
            out += "method" + QByteArray::number(m) + "_" + QByteArray::number(c % 97) + '\t' + file
                + '\t' + QByteArray::number(10 + m * 10) + ";\"\tm\tclass:" + cls
                + "\tparameters:($a, $b = 1)\tend-line:" + QByteArray::number(18 + m * 10) + '\n';
        for (int v = 0; v < 15; ++v, ++tags)
            out += "$prop" + QByteArray::number(v) + '\t' + file + "\t3;\"\tv\tclass:" + cls
                + "\ttype:?Class" + QByteArray::number(v) + '\n';
        for (int d = 0; d < 14; ++d, ++tags)
            out += "CONST_" + QByteArray::number(d) + '\t' + file + "\t2;\"\td\tclass:" + cls + '\n';
    }
    // Each class adds 1 + 20 + 15 + 14 = 50 tags, and 4,000 classes give 200,000.
    Q_ASSERT(tags == 200000);
    f.write(out);
    return path;
}

const TTagManager &LoadedStore()
{
    static TTagManager store;
    // The store is filled on first use only; an empty store counts as not yet loaded.
    if (store.Count() == 0)
        store.LoadTagFile(BigTagFile(), QStringLiteral("/work/big"));
    return store;
}

void BM_LoadTagFile200k(benchmark::State &state)
{
    const QString path = BigTagFile();
    for (auto _ : state) {
        // A fresh store each run, so every load starts from empty.
        TTagManager store;
        store.LoadTagFile(path, QStringLiteral("/work/big"));
        benchmark::DoNotOptimize(store.Count());
    }
}
BENCHMARK(BM_LoadTagFile200k)->Unit(benchmark::kMillisecond);

// A real project's tag file, when QV_BENCH_TAG_FILE names one (MediaWiki's: 52,980 tags with
// summaries and long paths), loaded with its directory as base.
void BM_LoadRealTagFile(benchmark::State &state)
{
    const QString path = qEnvironmentVariable("QV_BENCH_TAG_FILE");
    for (auto _ : state) {
        TTagManager store;
        // The base is the tag file's own directory.
        store.LoadTagFile(path, QFileInfo(path).absolutePath());
        benchmark::DoNotOptimize(store.Count());
    }
}
// Listed only when there is a file to load.
const bool RealTagFileListed = [] {
    // This runs during static initialisation, before main, so the benchmark is registered only
    // when the variable names a file.
    if (qEnvironmentVariableIsEmpty("QV_BENCH_TAG_FILE"))
        return false;
    benchmark::RegisterBenchmark("BM_LoadRealTagFile", BM_LoadRealTagFile)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

// One million tags: 200,000 classes in one inheritance cycle, each with four methods. The file
// loads, indexes and answers a member list over the whole cycle without hanging.
QString MillionTagFile()
{
    const QString path = Scratch().filePath(QStringLiteral("million.tags"));
    // Unlike the 200,000-tag file, this one is cached on disk: it is written only when missing
    // from the scratch directory.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray out;
        for (int i = 0; i < 1000000; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Every fifth entry is a class: 200,000 of them. Ci inherits C((i + 5) mod 1,000,000),
            // so C999995 inherits C0 and closes the cycle. The four entries after each class are
            // its methods: m7 belongs to C5.
            if (i % 5 == 0)
                out += "C" + n + "\ta.php\t1;\"\tc\tinherits:C" + QByteArray::number((i + 5) % 1000000)
                    + '\n';
            else
                out += "m" + n + "\ta.php\t2;\"\tm\tclass:C" + QByteArray::number(i - i % 5)
                    + "\tend-line:3\n";
        }
        f.write(out);
    }
    return path;
}

void BM_LoadOneMillionTagsWithCycle(benchmark::State &state)
{
    const QString path = MillionTagFile();
    for (auto _ : state) {
        TTagManager store;
        store.LoadTagFile(path, QStringLiteral("/w"));
        TCompletionList list;
        // Listing C0's members must walk the whole cycle and still stop.
        store.FillClassMembers(QStringLiteral("C0"), list);
        benchmark::DoNotOptimize(list.items.size());
    }
}
// A single run each, since one load of a million tags already takes long.
BENCHMARK(BM_LoadOneMillionTagsWithCycle)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same file loaded only, and the member list over the cycle alone.
void BM_LoadOneMillionTags(benchmark::State &state)
{
    const QString path = MillionTagFile();
    for (auto _ : state) {
        TTagManager store;
        store.LoadTagFile(path, QStringLiteral("/w"));
        benchmark::DoNotOptimize(store.Count());
    }
}
BENCHMARK(BM_LoadOneMillionTags)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MembersOverMillionTagCycle(benchmark::State &state)
{
    // The load is outside the timed loop; only the member list is timed.
    TTagManager store;
    store.LoadTagFile(MillionTagFile(), QStringLiteral("/w"));
    for (auto _ : state) {
        TCompletionList list;
        store.FillClassMembers(QStringLiteral("C0"), list);
        benchmark::DoNotOptimize(list.items.size());
    }
}
BENCHMARK(BM_MembersOverMillionTagCycle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Find(benchmark::State &state)
{
    const TTagManager &store = LoadedStore();
    for (auto _ : state) {
        TTagResults r;
        // Only methods are asked for; the name is found in the 42 classes it occurs in.
        store.Find(QStringLiteral("method7_13"), {tagMethod}, r);
        benchmark::DoNotOptimize(r.size());
    }
}
BENCHMARK(BM_Find)->Unit(benchmark::kMicrosecond);

void BM_FillClassMembersDeepChain(benchmark::State &state)
{
    const TTagManager &store = LoadedStore();
    for (auto _ : state) {
        TCompletionList list;
        // Class3999's chain runs back through its 39 parents to Class3960.
        store.FillClassMembers(QStringLiteral("Class3999"), list); // 40 classes deep
        benchmark::DoNotOptimize(list.items.size());
    }
}
BENCHMARK(BM_FillClassMembersDeepChain)->Unit(benchmark::kMicrosecond);

// The same chain as the code inside the class sees it ($this->), and as "::" from outside.
void BM_FilteredMembersDeepChain(benchmark::State &state)
{
    const TTagManager &store = LoadedStore();
    // The class itself as viewer, as code inside it would see its members.
    TMemberFilter inside;
    inside.viewer = QStringLiteral("Class3999");
    TMemberFilter statics;
    // Argument 1 selects the statics filter and argument 0 the inside one.
    statics.statics = state.range(0) != 0;
    for (auto _ : state) {
        TCompletionList list;
        store.FillClassMembers(QStringLiteral("Class3999"), state.range(0) ? statics : inside,
                               list);
        benchmark::DoNotOptimize(list.items.size());
    }
}
BENCHMARK(BM_FilteredMembersDeepChain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FindEnclosing(benchmark::State &state)
{
    const TTagManager &store = LoadedStore();
    for (auto _ : state) {
        TSourceTag out;
        store.FindEnclosing(QStringLiteral("/work/big/src/m399.php"), 95, out);
        benchmark::DoNotOptimize(out.Kind);
    }
}
BENCHMARK(BM_FindEnclosing)->Unit(benchmark::kMicrosecond);

// A 3,000-line PHP file: 60 classes of 50 lines.
QString BigSource()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = Scratch().filePath(QStringLiteral("page.php"));
    QByteArray src = "<?php\n";
    for (int c = 0; c < 60; ++c) {
        src += "class Page" + QByteArray::number(c) + " extends Base\n{\n";
        src += "    private ?Store $store = null;\n";
        for (int m = 0; m < 9; ++m)
            src += "    public function act" + QByteArray::number(m)
                + "(int $a, string $b = \"x\"): ?Page\n    {\n        $v = new Cart();\n"
                  "        return $this;\n    }\n";
        src += "}\n";
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(src);
    return path;
}

void BM_CompletionRound(benchmark::State &state)
{
    TFEConfig config(nullptr, nullptr);
    config.qmttagsBinary = QStringLiteral(QV_BIN_DIR "/qmttags");
    config.tagsEnabled = true;
    config.phpExtensions = {QStringLiteral("php")};
    const QString source = BigSource();
    const QString copy = source + QStringLiteral(".tagtmp.php");
    // QFile::copy does not overwrite an existing file, so a copy left behind by an earlier run is
    // removed first.
    QFile::remove(copy);
    QFile::copy(source, copy);
    TTagManager project;
    project.SetConfig(&config);
    // The replacement and the queries run against the 200,000-tag store, as in a large project.
    project.LoadTagFile(BigTagFile(), QStringLiteral("/work/big"));
    TTagManager own;
    own.SetConfig(&config);
    for (auto _ : state) {
        TErrorTable errors;
        // Cleared every round, so own holds only the tags from this round's tagging.
        own.Clear();
        // The tool reads the copy and is also handed the source path; the tags it yields then
        // replace the source's tags in the project store.
        own.TagFile(copy, 0, errors, false, source);
        project.ReplaceFileTags(source, own);
        TSourceTag enclosing;
        project.FindEnclosing(source, 1500, enclosing);
        TCompletionList list;
        project.FillClassMembers(enclosing.Scope, list);
        benchmark::DoNotOptimize(list.items.size());
    }
}
BENCHMARK(BM_CompletionRound)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
