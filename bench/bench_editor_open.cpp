// Opening (with the longest pass of the event loop on the way), scrolling and saving a 50 MB,
// 1,000,000-line PHP file and a 4 MB one of 168,000 short lines in a real editor window, beside
// their anchor: the same bytes read and handed to a bare control with SCI_SETTEXT; and a
// main window bringing back a workspace of thousands of loose editors at start-up.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/bench_editor_open
#include "app/mainform.h"
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/editorform.h"

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

namespace {

// A workspace of n loose editors, each a small PHP file, in its own installation root.
struct TWorkspaceRoot {
    QTemporaryDir dir;
    explicit TWorkspaceRoot(int n)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("src")));
        QByteArray ini = "[project]\nconfig=\n[editors]\n";
        for (int i = 0; i < n; ++i) {
            const QString path = dir.filePath(QStringLiteral("src/f%1.php").arg(i));
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write("<?php\necho " + QByteArray::number(i) + ";\n");
            ini += path.toUtf8() + "=\n";
        }
        QFile ws(dir.filePath(QStringLiteral("qmtWS.ini")));
        if (ws.open(QIODevice::WriteOnly))
            ws.write(ini);
    }
};

// The deferred start-up of a main window that finds n editors in its workspace: the time from
// the first activation until every editor is open and the last one in front.
void BM_RestoreWorkspaceEditors(benchmark::State &state)
{
    const int n = int(state.range(0));
    TWorkspaceRoot root(n);
    const QByteArray previousRoot = qgetenv("QUORVANT_ROOT");
    qputenv("QUORVANT_ROOT", QFile::encodeName(root.dir.path()));
    const std::shared_ptr<IEditorFactory> previousFactory = AppSlots::EditorFactory;
    for (auto _ : state) {
        state.PauseTiming();
        const auto factory = TEditorFactory::Install();
        auto form = std::make_unique<TMainForm>(QStringList{QStringLiteral("bench")});
        form->config()->splashEnabled = false;
        form->show();
        state.ResumeTiming();
        form->ApplicationEventsActivate();
        state.PauseTiming();
        if (factory->GetEditorCount() != n)
            state.SkipWithError("not every editor came back");
        form.reset();
        AppSlots::ClearAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    AppSlots::EditorFactory = previousFactory;
    if (previousRoot.isEmpty())
        qunsetenv("QUORVANT_ROOT");
    else
        qputenv("QUORVANT_ROOT", previousRoot);
}
// Doubling the count should double the time, not quadruple it.
BENCHMARK(BM_RestoreWorkspaceEditors)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Argument 0: 50 MB in 1,000,000 lines of PHP; argument 1: 4 MB in 168,000 short lines, the
// shape of a generated list of domains.
QString BigFile(QTemporaryDir &dir, int shape)
{
    const QString path = dir.filePath(QStringLiteral("big%1.php").arg(shape));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray chunk = shape == 1 ? "<?php\nreturn [\n" : "";
    const int lines = shape == 1 ? 168000 : 1000000;
    for (int i = 0; i < lines; ++i) {
        if (shape == 1)
            chunk += "\t'host" + QByteArray::number(i) + ".example' => 1,\n";
        else
            chunk += "    $value" + QByteArray::number(i % 1000)
                     + " = strtoupper($name) . \"text of some length here\"; // "
                     + QByteArray::number(i) + "\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return path;
}

struct TFixture {
    QTemporaryDir dir;
    QString paths[2] = {BigFile(dir, 0), BigFile(dir, 1)};
    TCommandsDataModule module;
    std::shared_ptr<TEditorFactory> factory = TEditorFactory::Install();
    QTabWidget pages;
    TFixture()
    {
        pages.resize(800, 600);
        pages.show();
    }
};

TFixture &Fixture()
{
    static TFixture f;
    return f;
}

// Processor time of this thread, so that other work on a shared machine does not count.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// From the opening until the whole text is in the control, the window shown and painting.
// open_pass_ms is the opening's own pass and longest_pass_ms the longest of the passes of the
// event loop that follow it until the text is in, both in processor time of the GUI thread;
// untimed after that, idle_style_pass_ms is the longest pass styling the text while the editor
// is in front, and jump_to_end_ms a jump to the last line with its paint.
void BM_OpenBigFile(benchmark::State &state)
{
    TFixture &f = Fixture();
    const QString path = f.paths[state.range(0)];
    double open = 0, longest = 0, passes = 0, styling = 0, jump = 0;
    for (auto _ : state) {
        double start = ThreadCpuMs();
        IEditorPtr e = f.factory->CreateEditor(&f.pages);
        e->OpenFile(path, QString(), false);
        open = qMax(open, ThreadCpuMs() - start);
        auto *doc = static_cast<TEditor *>(e.get());
        while (doc->TextArriving()) {
            start = ThreadCpuMs();
            QCoreApplication::processEvents();
            longest = qMax(longest, ThreadCpuMs() - start);
            ++passes;
        }
        benchmark::DoNotOptimize(e->GetLineCount());
        state.PauseTiming();
        // Brought forward: styled to its end while idle, then a jump to the last line.
        e->Activate();
        TSynEditor *ed = doc->Window()->SynEditor;
        const auto styledEnd = [ed] {
            return ed->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)
                   >= ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        };
        for (int i = 0; i < 100000 && !styledEnd(); ++i) {
            const double begin = ThreadCpuMs();
            QCoreApplication::processEvents();
            styling = qMax(styling, ThreadCpuMs() - begin);
        }
        const double begin = ThreadCpuMs();
        e->GotoLine(e->GetLineCount());
        ed->viewport()->repaint();
        jump = qMax(jump, ThreadCpuMs() - begin);
        e->Discard();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["open_pass_ms"] = open;
    state.counters["longest_pass_ms"] = longest;
    state.counters["passes"] = passes / double(state.iterations());
    state.counters["idle_style_pass_ms"] = styling;
    state.counters["jump_to_end_ms"] = jump;
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_OpenBigFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: the file read whole and set into a plain control, nothing else.
void BM_RawSetText(benchmark::State &state)
{
    TFixture &f = Fixture();
    const QString path = f.paths[state.range(0)];
    std::unique_ptr<QsciScintilla> control;
    for (auto _ : state) {
        control = std::make_unique<QsciScintilla>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the file");
            break;
        }
        const QByteArray bytes = file.readAll();
        control->SendScintilla(QsciScintillaBase::SCI_SETTEXT, bytes.constData());
        benchmark::DoNotOptimize(control->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
        state.PauseTiming();
        control.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_RawSetText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollAndSaveBigFile(benchmark::State &state)
{
    TFixture &f = Fixture();
    IEditorPtr e = f.factory->CreateEditor(&f.pages);
    e->OpenFile(f.paths[0], QString(), false);
    static_cast<TEditor *>(e.get())->FinishArrival();
    for (auto _ : state) {
        e->GotoLine(999999);
        e->GotoLine(500000);
        static_cast<TEditor *>(e.get())->Window()->SynEditor->insertAt(QStringLiteral("x"), 0, 0);
        e->Save();
    }
    e->Discard();
}
BENCHMARK(BM_ScrollAndSaveBigFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
