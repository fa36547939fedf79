// Opening, scrolling and saving a 50 MB, 1,000,000-line PHP file in a real editor window,
// beside its anchor: the same bytes read and handed to a bare control with SCI_SETTEXT.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/bench_editor_open
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/editorform.h"

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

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
