// One completion round exactly as the editor command runs it: a real main window with an open
// project, a 3,000-line file in a real editor, "->" typed inside a method; each round re-tags
// the edited text through the real tags tool, replaces the file's tags in the project's store,
// finds the enclosing method, infers the variable's class, fills the list and opens the list
// window. Cold rounds follow an edit off the caret line (the tool runs); warm rounds follow
// typing on the caret line only (the tags from the round before stand). Runs offscreen.
#include "app/completioncommands.h"
#include "app/completionpopup.h"
#include "app/mainform.h"
#include "common/userdialogs.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <benchmark/benchmark.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace {

void Write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// 60 classes of 50 lines (3,001 lines); every method body has a blank line to type into.
QByteArray PageSource()
{
    QByteArray src = "<?php\n";
    for (int c = 0; c < 60; ++c) {
        src += "class Page" + QByteArray::number(c) + " extends Base\n{\n";
        src += "    // one page of the site\n    private ?Store $store = null;\n";
        for (int m = 0; m < 9; ++m)
            src += "    public function act" + QByteArray::number(m)
                + "(int $a, string $b = \"x\"): ?Page\n    {\n        $cart = new Cart();\n"
                  "\n    }\n";
        src += "}\n";
    }
    return src;
}

// Forty more files of library classes, so the project's store is not a toy (about 9,000 tags).
QByteArray LibrarySource(int file)
{
    QByteArray src = "<?php\n";
    for (int c = 0; c < 10; ++c) {
        const QByteArray name = "Lib" + QByteArray::number(file) + "_" + QByteArray::number(c);
        src += "class " + name + (c ? " extends Lib" + QByteArray::number(file) + "_"
                                          + QByteArray::number(c - 1)
                                    : QByteArray()) + "\n{\n";
        for (int p = 0; p < 5; ++p)
            src += "    public int $p" + QByteArray::number(p) + " = 0;\n";
        for (int m = 0; m < 15; ++m)
            src += "    public function m" + QByteArray::number(m) + "($x, $y = 1) { return $x; }\n";
        src += "}\n";
    }
    return src;
}

struct TSetup {
    QTemporaryDir root;
    std::shared_ptr<TEditorFactory> factory;
    std::unique_ptr<TMainForm> form;
    TEditor *editor = nullptr;
    QsciScintilla *control = nullptr;
    QString realFile;

    TSetup()
    {
        qputenv("QUORVANT_ROOT", root.path().toUtf8() + "/");
        // The fallback answers every dialog with its default: a benchmark never waits.
        SetUserDialogs(nullptr);
        factory = TEditorFactory::Install();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("quorvant-studio")});
        TFEConfig *config = form->config();
        config->splashEnabled = false;
        config->qmttagsBinary = QStringLiteral(QV_BIN_DIR "/qmttags");
        config->tagsEnabled = true;
        config->phpExtensions = {QStringLiteral("php")};
        form->show();
        form->ApplicationEventsActivate();
        const QString dir = root.filePath(QStringLiteral("shop"));
        QDir().mkpath(dir);
        TProjectProp p;
        p.projectDirectory = dir;
        p.projectName = QStringLiteral("shop");
        p.SetProjectFileName(dir + QStringLiteral("/shop.qvdb"));
        Write(dir + QStringLiteral("/page.php"), PageSource());
        Write(dir + QStringLiteral("/cart.php"),
              "<?php\nclass Base { public $id; function save() {} }\n"
              "class Cart extends Base { private int $count = 0; function addItem($id) {} }\n");
        p.AddFile(dir + QStringLiteral("/page.php"), true, false);
        p.AddFile(dir + QStringLiteral("/cart.php"), true, false);
        // A real file to complete in, when named (BM_KeyToListInRealFile).
        realFile = qEnvironmentVariable("QV_BENCH_COMPLETION_FILE");
        if (!realFile.isEmpty()) {
            const QString copy = dir + QLatin1Char('/') + QFileInfo(realFile).fileName();
            if (!QFile::copy(realFile, copy))
                qFatal("cannot copy %s", qPrintable(realFile));
            realFile = copy;
            p.AddFile(copy, true, false);
        }
        for (int i = 0; i < 40; ++i) {
            const QString lib = dir + QStringLiteral("/lib%1.php").arg(i);
            Write(lib, LibrarySource(i));
            p.AddFile(lib, true, false);
        }
        p.SaveProject(false);
        form->doOpenProject(p.databaseFileName);
        editor = dynamic_cast<TEditor *>(form->openOrActivateFile(dir + "/page.php").get());
        if (!editor)
            qFatal("the page did not open");
        control = editor->GetEditControl();
    }

    // Types the object text and operator on a blank line in the middle of the file.
    void TypeAt(int line, const QString &text)
    {
        control->setCursorPosition(line - 1, 0);
        control->insert(text);
        control->setCursorPosition(line - 1, int(text.size()));
    }
};

// Made on first use and ended by main while the application still exists: windows destroyed
// after it would crash the run at exit.
std::unique_ptr<TSetup> g_setup;

TSetup &Setup()
{
    if (!g_setup)
        g_setup = std::make_unique<TSetup>();
    return *g_setup;
}

// elsewhere: the text was also edited off the caret line since the last round, so the tags
// tool must run (a cold round); otherwise only the caret line changed, which is blanked for
// tagging, and the tags of the last round stand (a warm round).
void Round(benchmark::State &state, const QString &typed, int expectItems, bool elsewhere)
{
    TSetup &s = Setup();
    const int line = 1529; // the blank line of method act4 of class Page30
    s.TypeAt(line, typed);
    TCompletionCommands *completion = s.form->completion();
    bool mark = false;
    for (auto _ : state) {
        if (elsewhere) {
            // A character added to or taken from a comment line far above.
            mark = !mark;
            if (mark)
                s.control->insertAt(QStringLiteral("!"), 3, 27);
            else
                s.control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                         s.control->positionFromLineIndex(3, 27), 1L);
            s.control->setCursorPosition(line - 1, int(typed.size()));
        }
        s.editor->needsTagging = true; // as after any keystroke
        completion->ActivateProposal();
        if (!completion->ListActive() || completion->list.items.size() < expectItems) {
            state.SkipWithError("the list did not open as expected");
            break;
        }
        completion->Popup()->Cancel();
    }
    state.counters["items"] = double(completion->list.items.size());
    if (mark)
        s.control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                 s.control->positionFromLineIndex(3, 27), 1L);
    s.control->setSelection(line - 1, 0, line - 1, int(typed.size()));
    s.control->removeSelectedText();
}

void BM_CompletionRoundThis(benchmark::State &state)
{
    Round(state, QStringLiteral("        $this->"), 3, true);
}
BENCHMARK(BM_CompletionRoundThis)->Unit(benchmark::kMillisecond);

void BM_CompletionRoundNewObject(benchmark::State &state)
{
    Round(state, QStringLiteral("        $cart->"), 3, true);
}
BENCHMARK(BM_CompletionRoundNewObject)->Unit(benchmark::kMillisecond);

void BM_CompletionRoundAllMembers(benchmark::State &state)
{
    Round(state, QStringLiteral("        $unknown->"), 1000, true);
}
BENCHMARK(BM_CompletionRoundAllMembers)->Unit(benchmark::kMillisecond);

void BM_WarmRoundNewObject(benchmark::State &state)
{
    Round(state, QStringLiteral("        $cart->"), 3, false);
}
BENCHMARK(BM_WarmRoundNewObject)->Unit(benchmark::kMillisecond);

void BM_WarmRoundAllMembers(benchmark::State &state)
{
    Round(state, QStringLiteral("        $unknown->"), 1000, false);
}
BENCHMARK(BM_WarmRoundAllMembers)->Unit(benchmark::kMillisecond);

// The timed loop of the key-to-list benchmarks: before each ">" key, markText is put at
// (markLine, markIndex) or taken away again, far from the caret, so that each round is cold
// (the tags tool runs); the caret goes to (line, column), both 0-based. False when the list
// did not open. Returns the number of items of the last list.
qsizetype KeyToListRounds(benchmark::State &state, TCompletionCommands *completion,
                          QsciScintilla *control, int line, int column, int markLine,
                          int markIndex, const QString &markText)
{
    qsizetype items = 0;
    bool mark = false;
    for (auto _ : state) {
        state.PauseTiming();
        mark = !mark;
        if (mark)
            control->insertAt(markText, markLine, markIndex);
        else
            control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                   control->positionFromLineIndex(markLine, markIndex),
                                   long(markText.size()));
        control->setCursorPosition(line, column);
        QApplication::processEvents();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Greater, Qt::ShiftModifier, QStringLiteral(">"));
        QApplication::sendEvent(control, &press);
        QElapsedTimer wait;
        wait.start();
        while (!completion->ListActive() && wait.elapsed() < 5000)
            QApplication::processEvents();
        state.PauseTiming();
        if (!completion->ListActive() || completion->list.items.size() < 3) {
            state.SkipWithError("the list did not open as expected");
            break;
        }
        items = completion->list.items.size();
        completion->Popup()->Cancel();
        control->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
        state.ResumeTiming();
    }
    if (mark)
        control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                               control->positionFromLineIndex(markLine, markIndex),
                               long(markText.size()));
    return items;
}

// From the ">" key to the list on screen with the completion delay at 0, the round cold (the
// tags tool runs), as a user sees it: the key goes to the editor as an event, and the events
// it queues run until the list is up. Goal: under 30 ms.
void BM_KeyToListAtNoDelay(benchmark::State &state)
{
    TSetup &s = Setup();
    const int line = 1529;
    const QString typed = QStringLiteral("        $cart-");
    s.TypeAt(line, typed);
    s.form->config()->editorOptions.CompletionDelay = 0;
    s.control->setFocus();
    KeyToListRounds(state, s.form->completion(), s.control, line - 1, int(typed.size()), 3, 27,
                    QStringLiteral("!"));
    s.form->config()->editorOptions.CompletionDelay = TEditorOptions::DefaultCompletionDelay;
    s.control->setSelection(line - 1, 0, line - 1, int(typed.size()));
    s.control->removeSelectedText();
}
BENCHMARK(BM_KeyToListAtNoDelay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same from the key to the list in the file QV_BENCH_COMPLETION_FILE names (MediaWiki's
// Parser.php for the goal), "$this->" typed on a new line at the top of its last method's
// body, so that everything before the caret is the real file; cold rounds, as
// BM_KeyToListAtNoDelay. Listed only then.
void BM_KeyToListInRealFile(benchmark::State &state)
{
    TSetup &s = Setup();
    auto *editor = dynamic_cast<TEditor *>(s.form->openOrActivateFile(s.realFile).get());
    QsciScintilla *control = editor ? editor->GetEditControl() : nullptr;
    if (!control) {
        state.SkipWithError("the file did not open");
        return;
    }
    int line = -1; // 0-based: the line after the last method's opening brace
    bool inHead = false;
    for (int l = 0; l < control->lines(); ++l) {
        const QString t = control->text(l).trimmed();
        if (t.contains(QLatin1String("function ")) && !t.startsWith(QLatin1String("//"))
            && !t.startsWith(QLatin1Char('*')))
            inHead = true;
        if (inHead && t.endsWith(QLatin1Char('{'))) {
            line = l + 1;
            inHead = false;
        }
    }
    if (line < 0) {
        state.SkipWithError("no method body found");
        return;
    }
    const QString typed = QStringLiteral("$this-");
    control->setCursorPosition(line, 0);
    control->insert(typed + QLatin1Char('\n'));
    s.form->config()->editorOptions.CompletionDelay = 0;
    control->setFocus();
    // A blank added to or taken from the second line.
    const qsizetype items = KeyToListRounds(state, s.form->completion(), control, line,
                                            int(typed.size()), 1, 0, QStringLiteral(" "));
    state.counters["items"] = double(items);
    s.form->config()->editorOptions.CompletionDelay = TEditorOptions::DefaultCompletionDelay;
    state.counters["line"] = line + 1;
}

// The parts of the all-members round on their own: re-tagging the edited text, filling the
// list from both stores, and opening the list window on the filled list.
void BM_PartRetagText(benchmark::State &state)
{
    TSetup &s = Setup();
    bool mark = false;
    for (auto _ : state) {
        mark = !mark; // the text changes off the blanked line each time: the tool runs
        if (mark)
            s.control->insertAt(QStringLiteral("!"), 3, 27);
        else
            s.control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                     s.control->positionFromLineIndex(3, 27), 1L);
        s.editor->needsTagging = true;
        s.editor->TagText(1529, false);
    }
    if (mark)
        s.control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                 s.control->positionFromLineIndex(3, 27), 1L);
}
BENCHMARK(BM_PartRetagText)->Unit(benchmark::kMillisecond);

void BM_PartFillAllMembers(benchmark::State &state)
{
    TSetup &s = Setup();
    TCompletionCommands *completion = s.form->completion();
    for (auto _ : state) {
        TCompletionList list;
        completion->CurrentStore()->FillAllMembers(list);
        completion->ExtensionTags().FillAllMembers(list);
        benchmark::DoNotOptimize(list.items.size());
    }
}
BENCHMARK(BM_PartFillAllMembers)->Unit(benchmark::kMillisecond);

void BM_PartOpenListWindow(benchmark::State &state)
{
    TSetup &s = Setup();
    TCompletionCommands *completion = s.form->completion();
    TCompletionList list;
    completion->CurrentStore()->FillAllMembers(list);
    completion->ExtensionTags().FillAllMembers(list);
    TCompletionPopup popup({});
    const QList<int> images(list.items.size(), -1);
    const long pos = s.control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    for (auto _ : state) {
        popup.Open(s.control, list, images, pos);
        popup.Cancel();
    }
}
BENCHMARK(BM_PartOpenListWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_COMPLETION_FILE"))
        benchmark::RegisterBenchmark("BM_KeyToListInRealFile", BM_KeyToListInRealFile)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_setup.reset();
    return 0;
}
