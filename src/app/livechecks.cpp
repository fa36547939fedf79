// The live checks feature: one debounce timer per watched editor, one checker for all.
#include "livechecks.h"

#include "appcontext.h"
#include "apptagging.h"
#include "driver/fesystem.h"
#include "editor/diagnosticmarks.h"
#include "editor/syneditor.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// A checker that failed this many times in a row is not started again until the compiler
// setting changes (a compiler without the checker mode, or no PHP).
constexpr int MaxFailures = 3;

} // namespace

bool TLiveChecks::IsPhpFile(const QString &path) const
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    // Without a compiler configuration naming them, ".php" is PHP.
    QStringList extensions = m_ctx.config ? m_ctx.config->phpExtensions : QStringList();
    if (extensions.isEmpty())
        extensions << QStringLiteral("php");
    for (const QString &e : extensions)
        if (suffix.compare(e.startsWith(QLatin1Char('.')) ? e.mid(1) : e, Qt::CaseInsensitive)
            == 0)
            return true;
    return false;
}

TLiveChecks::TLiveChecks(TAppContext &ctx, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_checker(this)
{
    connect(&m_checker, &TLiveChecker::Checked, this,
            [this](const QString &file, qint64, const QList<TLiveProblem> &problems) {
                m_failures = 0;
                Answered(file, problems);
            });
    connect(&m_checker, &TLiveChecker::Failed, this, [this](const QString &, qint64,
                                                            const QString &) { ++m_failures; });
}

TLiveChecks::~TLiveChecks() = default;

QList<const TTagManager *> TLiveChecks::WarningStores(const QString &file) const
{
    if (!m_ctx.config || !m_ctx.config->tagsEnabled || !m_ctx.ProjectOpen()
        || m_ctx.extensionTags.Count() == 0)
        return {};
    const TTagManager *project = TAppTagging::ProjectStore(m_ctx.project);
    const QString dir = QDir(m_ctx.project->projectDirectory).absolutePath() + QLatin1Char('/');
    // A file outside the project may use what files the tags never saw declare.
    if (!project || project->Count() == 0 || !QFileInfo(file).absoluteFilePath().startsWith(dir))
        return {};
    return {project, &m_ctx.extensionTags};
}

QList<TLiveProblem> TLiveChecks::TagWarnings(const QString &file, const QString &text)
{
    QList<TLiveProblem> out;
    const QList<const TTagManager *> stores = WarningStores(file);
    if (stores.isEmpty())
        return out;
    m_tagWarnings.SetStores(stores);
    for (const TTagWarning &w : m_tagWarnings.Check(text)) {
        TLiveProblem p;
        p.file = file;
        p.line = w.line;
        p.column = w.column;
        p.length = w.length;
        p.message = w.message;
        p.severity = TLiveProblem::Warning;
        out << p;
    }
    return out;
}

int TLiveChecks::Delay() const
{
    return m_ctx.config ? m_ctx.config->editorOptions.LiveCheckDelay
                        : TEditorOptions::DefaultLiveCheckDelay;
}

void TLiveChecks::Attach(const IEditorPtr &editor)
{
    auto *control = editor ? qobject_cast<TSynEditor *>(editor->GetEditControl()) : nullptr;
    if (!control)
        return;
    for (const auto &w : m_watches)
        if (w->control == control)
            return;
    auto watch = std::make_unique<TWatch>();
    TWatch *w = watch.get();
    w->editor = editor;
    w->control = control;
    w->timer = new QTimer(this);
    w->timer->setSingleShot(true);
    connect(w->timer, &QTimer::timeout, this, [this, w] { Send(w); });
    connect(control, &QsciScintilla::textChanged, this, [this, w] { Changed(w); });
    // Queued: Scintilla reports caret moves while it paints, and the status bar repaints at once.
    connect(
        control, &QsciScintilla::cursorPositionChanged, this,
        [this, control = QPointer<TSynEditor>(control)](int, int) {
            if (control) // it may have closed before the queued call came
                ShowCaretProblem(control);
        },
        Qt::QueuedConnection);
    connect(control, &QObject::destroyed, this, [this, w] {
        for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
            if (it->get() == w) {
                m_checker.Forget(w->file);
                w->timer->deleteLater();
                m_watches.erase(it);
                emit ProblemsChanged();
                return;
            }
        }
    });
    m_watches.push_back(std::move(watch));
    Changed(w);
}

void TLiveChecks::Changed(TWatch *watch)
{
    ++watch->revision;
    const int delay = Delay();
    if (delay <= 0) {
        watch->timer->stop();
        if (auto *marks = TDiagnosticMarks::Find(watch->control); marks && watch->control) {
            marks->Clear();
            emit ProblemsChanged();
        }
        return;
    }
    watch->timer->start(delay);
}

void TLiveChecks::Send(TWatch *watch)
{
    const IEditorPtr editor = watch->editor.lock();
    if (!editor || !watch->control || Delay() <= 0)
        return;
    if (!IsPhpFile(editor->GetFilePath())) {
        // Not PHP (any more, after Save As): no marks.
        if (auto *marks = TDiagnosticMarks::Find(watch->control)) {
            marks->Clear();
            emit ProblemsChanged();
        }
        return;
    }
    const QString file = editor->GetFilePath();
    const QString text = watch->control->text();
    watch->sentRevision = watch->revision;
    watch->warnings = TagWarnings(file, text);
    // Without a checker the tags' warnings are all there is to show.
    auto warningsOnly = [&] {
        TDiagnosticMarks::For(watch->control)->SetProblems(watch->warnings);
        emit ProblemsChanged();
    };
    const QString program = m_ctx.config ? m_ctx.config->qmtBinary : QString();
    if (program.isEmpty()) {
        warningsOnly();
        return;
    }
    if (program != m_failedProgram)
        m_failures = 0;
    if (m_failures >= MaxFailures) {
        m_failedProgram = program;
        warningsOnly();
        return;
    }
    m_failedProgram = program;
    QStringList build;
    if (m_ctx.feSystem && m_ctx.ProjectOpen())
        m_ctx.feSystem->MakeBuildArgs(build, true);
    m_checker.SetCommand(program, CheckerItems(build));
    if (!watch->file.isEmpty() && watch->file != file)
        m_checker.Forget(watch->file);
    watch->file = file;
    m_checker.Check(file, text);
}

TLiveChecks::TWatch *TLiveChecks::WatchOf(const QString &file)
{
    for (const auto &w : m_watches)
        if (w->file == file && w->control)
            return w.get();
    return nullptr;
}

void TLiveChecks::Answered(const QString &file, const QList<TLiveProblem> &problems)
{
    TWatch *watch = WatchOf(file);
    // When the text changed since it was sent, a newer check follows the pause; until then
    // the marks there are stay, moved along with the edits.
    if (!watch || watch->revision != watch->sentRevision)
        return;
    TDiagnosticMarks::For(watch->control)->SetProblems(problems + watch->warnings);
    if (watch->control->hasFocus() || m_statusShown)
        ShowCaretProblem(watch->control);
    emit ProblemsChanged();
}

QList<TLiveProblem> TLiveChecks::Problems() const
{
    QList<TLiveProblem> all;
    for (const auto &w : m_watches) {
        if (!w->control)
            continue;
        if (const TDiagnosticMarks *marks = TDiagnosticMarks::Find(w->control)) {
            QList<TLiveProblem> mine = marks->Problems();
            const IEditorPtr editor = w->editor.lock();
            for (TLiveProblem &p : mine)
                p.file = editor ? editor->GetFilePath() : w->file;
            all += mine;
        }
    }
    return all;
}

void TLiveChecks::ShowCaretProblem(TSynEditor *control)
{
    const TDiagnosticMarks *marks = TDiagnosticMarks::Find(control);
    int line = 0, index = 0;
    control->getCursorPosition(&line, &index);
    const QString text =
        marks ? marks->MessagesAt(line + 1).section('\n', 0, 0) : QString();
    if (!text.isEmpty()) {
        m_ctx.SetStatusMessage(text);
        m_statusShown = true;
    } else if (m_statusShown) {
        m_ctx.SetStatusMessage(QString());
        m_statusShown = false;
    }
}
