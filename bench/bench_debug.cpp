// The debugger with real PHP behind the real qmt: the code lines of a generated 168,000-line
// array file (the size of a large generated data file), beside the PHP tokenizer run that
// used to give them; and 100 MB of program output into an Output pane, with the longest time
// the event loop went without a turn (/0: the lines only counted, /1: shown in the pane),
// beside the same program's output read raw.
#include "app/panelines.h"
#include "debugger/debugger.h"
#include "debugger/debugviews.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int ArrayLines = 168000;
constexpr int OutputLines = 100000; // of 1,000 bytes: 100 MB

// One directory is shared by every generated file and kept until the program exits.
QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// An existing file is left as it is, so the text is written once even though the callers build it
// on each call, which they do outside the timed loops.
QString WriteFile(const QString &name, const QByteArray &text)
{
    const QString path = Dir().filePath(name);
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    return path;
}

QString ArrayFile()
{
    QByteArray text = "<?php\n// generated\nreturn [\n";
    for (int i = 0; i < ArrayLines; ++i)
        text += "\t'domain" + QByteArray::number(i) + ".example' => 1,\n";
    text += "];\n";
    return WriteFile(QStringLiteral("domains.php"), text);
}

QString FloodFile()
{
    return WriteFile(QStringLiteral("flood.php"),
                     "<?php\nfor ($i = 0; $i < " + QByteArray::number(OutputLines)
                         + "; $i++) {\n    echo str_repeat('x', 999), \"\\n\";\n}\n");
}

// Only the qmt binary is set in the environment; the two string arguments are left empty.
std::shared_ptr<TDebugger> Session(const QString &file)
{
    TDebugEnvironment env;
    env.qmtBinary = QStringLiteral(QV_BIN_DIR "/qmt");
    return std::make_shared<TDebugger>(file, QString(), QString(), env);
}

// Turns of the event loop: the longest gap says how long the window would have stood still.
struct TGapMeter {
    QTimer timer;
    QElapsedTimer last;
    qint64 longest = 0;
    // The timer fires every 5 ms while the event loop turns, so a gap near 5 ms means the loop was
    // free, and anything larger is how long it was held.
    TGapMeter()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (last.isValid())
                longest = qMax(longest, last.restart());
            else
                last.start();
        });
        timer.start();
    }
};

// The lines holding code as qmt's debug mode gave them before: PHP's tokenizer in a PHP run.
const char *TokenizerScript = R"PHP(
$src = @file_get_contents($argv[1]);
$skipFirst = [T_FUNCTION, T_CLASS, T_INTERFACE, T_TRAIT, T_ABSTRACT, T_FINAL, T_NAMESPACE,
  T_DECLARE, T_PUBLIC, T_PRIVATE, T_PROTECTED, T_VAR, T_ELSE, T_TRY, T_FINALLY, T_DO,
  T_INLINE_HTML, T_CLOSE_TAG, T_OPEN_TAG, T_CONST, T_USE];
$layout = [T_WHITESPACE, T_COMMENT, T_DOC_COMMENT, T_OPEN_TAG];
$first = []; $line = 1;
foreach (token_get_all($src) as $t) {
  if (is_array($t)) { [$id, $text, $line] = $t; } else { $id = 0; $text = $t; }
  if (is_array($t) && in_array($id, $layout, true)) { $line += substr_count($text, "\n"); continue; }
  if (!is_array($t) && in_array($text, ['{', '}', '(', ')', ';', ','], true)) continue;
  if (!isset($first[$line])) $first[$line] = $id === T_STATIC ? T_FUNCTION : $id;
  if (is_array($t)) $line += substr_count($text, "\n");
}
$lines = [];
foreach ($first as $l => $id) if (!in_array($id, $skipFirst, true)) $lines[] = $l;
echo '(' . implode(' ', $lines) . ")\n";
)PHP";

} // namespace

static void BM_LineInfoOfHugeFile(benchmark::State &state)
{
    const QString file = ArrayFile();
    auto d = Session(file);
    for (auto _ : state) {
        // Clearing first makes each iteration pay for a full load instead of finding the lines
        // already known.
        d->ClearLineInfo(file);
        d->LoadLineInfo(file);
        // The result arrives through events, so the loop blocks on the event queue until the
        // debugger no longer reports it pending.
        while (d->LineInfoPending(file))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["code_lines"] = d->IsExecutableLine(file, ArrayLines) ? ArrayLines : 0;
}
BENCHMARK(BM_LineInfoOfHugeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_LineInfoByPhpTokenizer(benchmark::State &state)
{
    const QString file = ArrayFile();
    for (auto _ : state) {
        QProcess p;
        // With -r the file ends up as $argv[1] for the script.
        p.start(QStringLiteral("php"), {QStringLiteral("-r"), QString::fromLatin1(TokenizerScript), file});
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_LineInfoByPhpTokenizer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_DebugOutputIntoPane(benchmark::State &state)
{
    const QString file = FloodFile();
    auto d = Session(file);
    QsciScintilla memo;
    memo.setReadOnly(true);
    memo.resize(800, 300);
    memo.show();
    TPaneLines pane(&memo);
    qint64 lines = 0, calls = 0, longestAppend = 0;
    // At 0 only lines and batches are counted; at 1 each batch is appended and the pane scrolled
    // to the end, and that append is timed on its own.
    const bool intoPane = state.range(0) != 0;
    d->OnProgramOutput = [&](TDebugger *, const QStringList &l) {
        lines += l.size();
        ++calls;
        if (!intoPane)
            return;
        QElapsedTimer append;
        append.start();
        pane.AppendLines(l);
        memo.SendScintilla(QsciScintilla::SCI_SCROLLTOEND);
        longestAppend = qMax(longestAppend, append.elapsed());
    };
    qint64 longest = 0;
    for (auto _ : state) {
        pane.Clear();
        // A fresh meter per run keeps the gaps of one run apart from the time between runs.
        TGapMeter gaps;
        d->Run();
        longest = qMax(longest, gaps.longest);
    }
    state.SetBytesProcessed(state.iterations() * qint64(OutputLines) * 1000);
    // Both counts are averaged per iteration; appends is the number of batches the debugger
    // delivered.
    state.counters["lines"] = double(lines) / double(state.iterations());
    state.counters["appends"] = double(calls) / double(state.iterations());
    state.counters["longest_gap_ms"] = double(longest);
    state.counters["longest_append_ms"] = double(longestAppend);
}
BENCHMARK(BM_DebugOutputIntoPane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

static void BM_PhpOutputRaw(benchmark::State &state)
{
    const QString file = FloodFile();
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("php"), {file});
        qint64 bytes = 0;
        // This is the same drain loop as the raw capture baseline, reading standard output only.
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(50);
            bytes += p.readAllStandardOutput().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * qint64(OutputLines) * 1000);
}
BENCHMARK(BM_PhpOutputRaw)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
