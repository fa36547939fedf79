// Typing in a long PHP file: 200 keystrokes (statements on fresh lines) sent as key events to
// a real editor of a real main window, at lines near the start, the middle and the end of a
// 20,000-line file, each keystroke followed by the events it queues (painting included). The
// anchor is a bare QsciScintilla with the control's own PHP/HTML lexer and nothing of ours
// attached, typed into the same way in the same run: what a keystroke costs the control
// itself. A keystroke's cost should not depend on its line. typing_speed.sh types the same
// keys into the IDE and into another editor through a virtual X display.
#include "app/mainform.h"
#include "common/userdialogs.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "settings/feconfig.h"

#include <benchmark/benchmark.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace {

// 20,000 lines of ordinary PHP: classes with doc comments, properties, methods with loops,
// arrays, strings with variables and calls.
QByteArray LongSource()
{
    QByteArray src = "<?php\nnamespace App\\Shop;\n\n"
                     "use App\\Core\\Store;\nuse App\\Core\\Cart;\n\n";
    int n = 0;
    int lines = 6;
    while (lines < 20000) {
        const QByteArray c = QByteArray::number(n++);
        QByteArray block = "/**\n * Page " + c + " of the shop.\n */\nclass Page" + c
                           + " extends Base\n{\n    private ?Store $store = null;\n"
                             "    protected array $items = ['a' => 1, 'b' => 2];\n\n";
        for (int m = 0; m < 6; ++m) {
            const QByteArray mm = QByteArray::number(m);
            block += "    /**\n     * @param int $count how many\n     */\n"
                     "    public function act" + mm + "(int $count, string $name = \"x\"): int\n"
                     "    {\n"
                     "        $total = 0; // running sum\n"
                     "        foreach ($this->items as $key => $value) {\n"
                     "            if ($value > $count && strlen($name) < 40) {\n"
                     "                $total += $value * " + mm + ";\n"
                     "            }\n"
                     "        }\n"
                     "        echo \"Page {$name}: $total items\\n\";\n"
                     "        return $total;\n"
                     "    }\n\n";
        }
        block += "}\n\n";
        src += block;
        lines += int(block.count('\n'));
    }
    return src;
}

QString SourcePath()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.php"));
    if (!QFile::exists(path)) {
        QFile f(path);
        const QByteArray text = LongSource();
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// The keys: 200 of them, statements typed on fresh lines.
struct TKey {
    int key;
    QString text;
};
QList<TKey> Keystrokes()
{
    const QString typed = QStringLiteral("$sum = count($list) + max($a, $b) * 2; // check it\n"
                                         "$name = trim($first . $last);\n"
                                         "if ($sum > 10) {\n");
    QList<TKey> keys;
    while (keys.size() < 200) {
        for (QChar c : typed) {
            if (keys.size() == 200)
                break;
            if (c == QLatin1Char('\n'))
                keys.append({Qt::Key_Return, QStringLiteral("\r")});
            else
                keys.append({c.toUpper().unicode(), QString(c)});
        }
    }
    return keys;
}

void Press(QWidget *target, const TKey &k)
{
    const Qt::KeyboardModifiers mods =
        !k.text.isEmpty() && k.text.at(0).isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, k.key, mods, k.text);
    QKeyEvent release(QEvent::KeyRelease, k.key, mods, k.text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // What the keystroke queued (repaints, zero timers) runs before the next one.
    QApplication::processEvents();
}

struct TSetup {
    QTemporaryDir root;
    std::shared_ptr<TEditorFactory> factory;
    std::unique_ptr<TMainForm> form;
    QsciScintilla *ide = nullptr;
    QsciScintilla bare;

    TSetup()
    {
        qputenv("QUORVANT_ROOT", root.path().toUtf8() + "/");
        SetUserDialogs(nullptr); // every question takes its default: a benchmark never waits
        factory = TEditorFactory::Install();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("quorvant-studio")});
        form->config()->splashEnabled = false;
        form->config()->phpExtensions = {QStringLiteral("php")};
        form->resize(1000, 800);
        form->show();
        form->ApplicationEventsActivate();
        const IEditorPtr editor = form->openOrActivateFile(SourcePath());
        ide = editor ? editor->GetEditControl() : nullptr;
        if (!ide)
            qFatal("the file did not open");

        QFile f(SourcePath());
        f.open(QIODevice::ReadOnly);
        bare.setUtf8(true);
        // The same face and size as the editor's, so that both draw the same glyphs.
        auto *lexer = new QsciLexerHTML(&bare);
        lexer->setDefaultFont(ide->lexer()->defaultFont());
        lexer->setFont(ide->lexer()->defaultFont(), -1);
        bare.setLexer(lexer);
        bare.setText(QString::fromUtf8(f.readAll()));
        bare.resize(ide->size());
        bare.show();
        QApplication::processEvents();
    }
};

std::unique_ptr<TSetup> g_setup;

TSetup &Setup()
{
    if (!g_setup)
        g_setup = std::make_unique<TSetup>();
    return *g_setup;
}

void Type(benchmark::State &state, QsciScintilla *control)
{
    const int line = int(state.range(0));
    const QList<TKey> keys = Keystrokes();
    control->activateWindow();
    control->setFocus();
    const QString before = control->text();
    // Typed on a fresh empty line, so that what the indentation rules add stays before the
    // caret and the text after it is never touched.
    control->insertAt(QStringLiteral("\n"), line - 1, 0);
    control->setCursorPosition(line - 1, 0);
    control->ensureLineVisible(line - 1);
    QApplication::processEvents();
    const long start = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    for (auto _ : state) {
        for (const TKey &k : keys)
            Press(control, k);
        state.PauseTiming();
        const long end = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, start, end - start);
        control->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, start);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    control->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, start, 1L);
    if (control->text() != before)
        state.SkipWithError("the typed text was not taken out again");
    state.counters["keys"] = double(keys.size());
}

void BM_TypeInIde(benchmark::State &state)
{
    Type(state, Setup().ide);
}

void BM_TypeInBareControl(benchmark::State &state)
{
    Type(state, &Setup().bare);
}

BENCHMARK(BM_TypeInIde)->Arg(20)->Arg(5000)->Arg(9996)->Arg(19990)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeInBareControl)->Arg(20)->Arg(5000)->Arg(9996)->Arg(19990)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // "--write-source FILE" writes the long file and ends: typing_speed.sh types into it.
    if (argc == 3 && qstrcmp(argv[1], "--write-source") == 0) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        const QByteArray text = LongSource();
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_setup.reset();
    return 0;
}
