// Replacing 100,000 occurrences in a 10 MB PHP text in a real editor window, with the plain and
// the regular-expression engine, answering "Yes to all" at the first question.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/bench_search
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/editorform.h"
#include "editor/editorsearch.h"
#include "editor/searchstate.h"
#include "editor/textsearchdialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

namespace {

// 100,000 lines of about 100 bytes, each holding "needle" once.
QString TenMegabytes(int lines)
{
    QString text;
    // Each line is about a hundred characters, so reserving lines * 100 up front lets the appends
    // below fill the string without growing it again and again.
    text.reserve(lines * 100);
    // The counter is taken modulo 1000 and padded to three digits, so every line has the same
    // length: i = 7 gives "007", and i = 1234 gives "234".
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("    $value%1 = strtoupper($name) . \"a needle in some text\";"
                               " // padding to a hundred bytes\n")
                    .arg(i % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

void ReplaceAll(benchmark::State &state, bool regex)
{
    TCommandsDataModule module;
    std::shared_ptr<TEditorFactory> factory = TEditorFactory::Install();
    QTabWidget pages;
    IEditorPtr e = factory->CreateEditor(&pages);
    e->OpenFile(QString(), QString(), false);
    // The cast takes for granted that the factory's editor is a TEditor, whose window holds the
    // text control.
    TEditorForm *w = static_cast<TEditor *>(e.get())->Window();
    const int lines = int(state.range(0));
    const QString text = TenMegabytes(lines);
    // The confirm-replace question is answered "Yes to all" at once, with no dialog shown, so a
    // run never waits for input.
    EditorSearch::DialogRunner() = [](QDialog *d) { return int(TConfirmReplaceDialog::YesToAll); };
    SearchState().regularExpression = regex;
    for (auto _ : state) {
        // Each replacement changes the text, so the text and both patterns are set again outside
        // the timing, and every run starts from the same unreplaced text.
        state.PauseTiming();
        w->SynEditor->setText(text);
        // "n(ee)dle" with "pin$1" makes "pinee", and plain "needle" makes "pin"; either way each
        // line has exactly one match.
        SearchState().searchText = regex ? QStringLiteral("n(ee)dle") : QStringLiteral("needle");
        SearchState().replaceText = regex ? QStringLiteral("pin$1") : QStringLiteral("pin");
        state.ResumeTiming();
        const int n = EditorSearch::SearchReplace(w, true, false);
        // One replacement per line: 10,000 lines must give n = 10,000.
        if (n != lines)
            state.SkipWithError("wrong number of replacements");
    }
    // The size counted is the text's length in QString characters, once per run.
    state.SetBytesProcessed(state.iterations() * text.size());
    e->Discard();
}

void BM_ReplaceAllPlain(benchmark::State &state) { ReplaceAll(state, false); }
void BM_ReplaceAllRegex(benchmark::State &state) { ReplaceAll(state, true); }
// Two sizes, 10,000 and 100,000 lines, each replaced twice.
BENCHMARK(BM_ReplaceAllPlain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReplaceAllRegex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept; otherwise offscreen lets the window run without a
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
