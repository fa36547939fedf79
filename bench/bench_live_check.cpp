// Live diagnostics in a real main window: a 3,000-line file of an open project in a real
// editor, the real "qmt --checker" warm, the extension and project tags loaded. One round
// puts an error in (or takes it out) and waits for the marks to show it; the pause is 1 ms,
// so a round is the latency from the end of the pause to the mark. The tag warnings of the
// same text are measured alone. Runs offscreen.
#include "app/apptagging.h"
#include "app/livechecks.h"
#include "app/mainform.h"
#include "app/tagnavigators.h"
#include "common/userdialogs.h"
#include "editor/diagnosticmarks.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/syneditor.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "settings/installroot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

void Write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// 60 classes of 50 lines (3,001 lines) that call each other, the library and PHP's own.
QByteArray PageSource()
{
    QByteArray src = "<?php\n";
    for (int c = 0; c < 60; ++c) {
        src += "class Page" + QByteArray::number(c) + " extends Base\n{\n";
        src += "    // one page of the site\n    private ?Cart $cart = null;\n";
        for (int m = 0; m < 9; ++m)
            src += "    public function act" + QByteArray::number(m) +
                   "(int $a, string $b = \"x\"): ?Page0\n    {\n        $this->cart = new "
                   "Cart(strlen($b));\n        $this->save(helper($a), $b);\n    }\n";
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
    QString text;

    TSetup()
    {
        qputenv("QUORVANT_ROOT", root.path().toUtf8() + "/");
        SetUserDialogs(nullptr);
        factory = TEditorFactory::Install();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("quorvant-studio")});
        TFEConfig *config = form->config();
        config->splashEnabled = false;
        config->qmtBinary = QStringLiteral(QV_BIN_DIR "/qmt");
        config->qmttagsBinary = QStringLiteral(QV_BIN_DIR "/qmttags");
        config->tagsEnabled = true;
        config->phpExtensions = {QStringLiteral("php")};
        config->editorOptions.LiveCheckDelay = 1;
        QDir().mkpath(root.filePath(QStringLiteral("tags")));
        QFile::copy(QStringLiteral(QV_BIN_DIR "/tags/php.tag"),
                    root.filePath(QStringLiteral("tags/php.tag")));
        form->tagNavigators()->loadSystemTags(GetInstallRoot());
        form->show();
        form->ApplicationEventsActivate();
        const QString dir = root.filePath(QStringLiteral("shop"));
        QDir().mkpath(dir);
        TProjectProp p;
        p.projectDirectory = dir;
        p.projectName = QStringLiteral("shop");
        p.SetProjectFileName(dir + QStringLiteral("/shop.qvdb"));
        text = QString::fromUtf8(PageSource());
        Write(dir + QStringLiteral("/page.php"), text.toUtf8());
        Write(dir + QStringLiteral("/cart.php"),
              "<?php\nfunction helper($x) { return $x; }\n"
              "class Base { function save($a, $b = null) {} }\n"
              "class Cart extends Base { function __construct(int $n) {} }\n");
        p.AddFile(dir + QStringLiteral("/page.php"), true, false);
        p.AddFile(dir + QStringLiteral("/cart.php"), true, false);
        p.SaveProject(false);
        form->doOpenProject(p.databaseFileName);
        WaitFor([this] { return !form->liveChecks()->ProjectCheckRunning(); });
        std::fprintf(stderr, "project checked\n");
        editor = dynamic_cast<TEditor *>(form->openOrActivateFile(dir + "/page.php").get());
        if (!editor)
            qFatal("the page did not open");
        control = editor->GetEditControl();
        // The first check of the page: the checker started and warm.
        WaitFor([this] { return TDiagnosticMarks::Find(qobject_cast<TSynEditor *>(control)); });
        std::fprintf(stderr, "page checked\n");
    }

    // Runs the event loop until done() holds after a change of the problems or a step of the
    // project check (or at once).
    bool WaitFor(const std::function<bool()> &done)
    {
        if (done())
            return true;
        QEventLoop loop;
        QTimer guard; // ends a wait that would never end: the checker is gone
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        auto check = [&] {
            if (done())
                loop.quit();
        };
        QObject::connect(form->liveChecks(), &TLiveChecks::ProblemsChanged, &loop, check);
        QObject::connect(form->liveChecks(), &TLiveChecks::ProjectCheckProgress, &loop, check);
        guard.start(qEnvironmentVariableIntValue("BENCH_GUARD_MS") > 0
                        ? qEnvironmentVariableIntValue("BENCH_GUARD_MS")
                        : 60000);
        loop.exec();
        return done();
    }

    bool HasError() const
    {
        for (const TLiveProblem &p : form->liveChecks()->Problems())
            if (p.severity == TLiveProblem::Error)
                return true;
        return false;
    }
};

std::unique_ptr<TSetup> g_setup;

TSetup &Setup()
{
    if (!g_setup)
        g_setup = std::make_unique<TSetup>();
    return *g_setup;
}

// Line 1,509 reads "        $this->save(helper($a), $b);": " +" before its ";" is an error.
void BM_PauseToMark(benchmark::State &state)
{
    TSetup &s = Setup();
    const int line = 1508; // 0-based
    static const int at = int(s.control->text(line).indexOf(QLatin1Char(';')));
    // Each repetition turns the error on or off: half the rounds draw a mark, half take it
    // away. The state carries over from one repetition to the next.
    static bool broken = false;
    static bool checked = false;
    if (!checked) {
        checked = true;
        if (s.HasError() || at < 0) {
            for (const TLiveProblem &p : s.form->liveChecks()->Problems())
                std::fprintf(stderr, "%s:%d: %s\n", qPrintable(p.file), p.line,
                             qPrintable(p.message));
            state.SkipWithError("the page has errors before the rounds");
            return;
        }
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!broken)
            s.control->insertAt(QStringLiteral(" +"), line, at);
        else
            s.control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                     s.control->positionFromLineIndex(line, at), 2L);
        broken = !broken;
        if (!s.WaitFor([&] { return s.HasError() == broken; })) {
            std::fprintf(stderr, "line now: %s| checker pid %lld restarts %d\n",
                         qPrintable(s.control->text(line)),
                         s.form->liveChecks()->Checker().ProcessId(),
                         s.form->liveChecks()->Checker().Restarts());
            for (const TLiveProblem &p : s.form->liveChecks()->Problems())
                std::fprintf(stderr, "%s:%d: %s\n", qPrintable(p.file), p.line,
                             qPrintable(p.message));
            state.SkipWithError("no answer");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PauseToMark)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_TagWarnings3000Lines(benchmark::State &state)
{
    TSetup &s = Setup();
    QList<TLiveProblem> found;
    for (auto _ : state)
        found = s.form->liveChecks()->TagWarnings(s.editor->GetFilePath(), s.text);
    state.counters["warnings"] = double(found.size());
}
BENCHMARK(BM_TagWarnings3000Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    benchmark::Shutdown();
    return 0;
}
