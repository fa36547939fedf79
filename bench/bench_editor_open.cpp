// Opening, scrolling and saving a 50 MB, 1,000,000-line PHP file in a real editor window,
// beside its anchor: the same bytes read and handed to a bare control with SCI_SETTEXT; and a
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
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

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

QString BigFile(QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("big.php"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray chunk;
    for (int i = 0; i < 1000000; ++i) {
        chunk += "    $value" + QByteArray::number(i % 1000)
                 + " = strtoupper($name) . \"text of some length here\"; // " + QByteArray::number(i)
                 + "\n";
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
    QString path = BigFile(dir);
    TCommandsDataModule module;
    std::shared_ptr<TEditorFactory> factory = TEditorFactory::Install();
    QTabWidget pages;
};

TFixture &Fixture()
{
    static TFixture f;
    return f;
}

void BM_OpenBigFile(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        IEditorPtr e = f.factory->CreateEditor(&f.pages);
        e->OpenFile(f.path, QString(), false);
        benchmark::DoNotOptimize(e->GetLineCount());
        state.PauseTiming();
        e->Discard();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(f.path).size());
}
BENCHMARK(BM_OpenBigFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: the file read whole and set into a plain control, nothing else.
void BM_RawSetText(benchmark::State &state)
{
    TFixture &f = Fixture();
    std::unique_ptr<QsciScintilla> control;
    for (auto _ : state) {
        control = std::make_unique<QsciScintilla>();
        QFile file(f.path);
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
    state.SetBytesProcessed(state.iterations() * QFile(f.path).size());
}
BENCHMARK(BM_RawSetText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollAndSaveBigFile(benchmark::State &state)
{
    TFixture &f = Fixture();
    IEditorPtr e = f.factory->CreateEditor(&f.pages);
    e->OpenFile(f.path, QString(), false);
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
