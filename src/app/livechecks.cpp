// The live checks feature: one debounce timer per watched editor, one checker for all.
#include "livechecks.h"

#include "appcontext.h"
#include "apptagging.h"
#include "driver/fesystem.h"
#include "editor/diagnosticmarks.h"
#include "editor/syneditor.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "tags/vendortags.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QStatusBar>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {

// A checker that failed this many times in a row is not started again until the compiler
// setting changes (a compiler without the checker mode, or no PHP).
constexpr int MaxFailures = 3;
// Texts larger than this get no tag warnings in the background check: a generated file of
// megabytes would hold the GUI thread for a noticeable moment.
constexpr qsizetype MaxBackgroundWarningBytes = 512 * 1024;
// The GUI thread's share of the project check per pass of the event loop: answers are taken
// in until this much time has gone, and the rest wait for the next pass.
// Files read and prepared ahead of the GUI thread's questions, at most.
constexpr qsizetype MaxPreparedAhead = 32;
constexpr qint64 ProjectSliceNs = 6'000'000;
// While the project check runs, its findings reach the Problems pane at most this often.
constexpr int ProblemsEveryMs = 100;
// While a tag store loads on another thread, the project check looks again this often.
constexpr int LoadingPollMs = 50;
// How often the warning stores are looked at for a change as a whole (a cheap look).
constexpr int StoresPollMs = 500;

} // namespace

bool TLiveChecks::IsPhpFile(const QString &path) const
{
    // Asked of every project file when a check starts: the name alone, no file information.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')) || dot + 1 == path.size())
        return false;
    const QStringView suffix = QStringView(path).mid(dot + 1);
    // Without a compiler configuration naming them, ".php" is PHP.
    if (!m_ctx.config || m_ctx.config->phpExtensions.isEmpty())
        return suffix.compare(QLatin1String("php"), Qt::CaseInsensitive) == 0;
    for (const QString &e : m_ctx.config->phpExtensions)
        if (suffix.compare(QStringView(e).mid(e.startsWith(QLatin1Char('.')) ? 1 : 0),
                           Qt::CaseInsensitive)
            == 0)
            return true;
    return false;
}

TLiveChecks::TLiveChecks(TAppContext &ctx, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_checker(this), m_projectChecker(this)
{
    connect(&m_projectChecker, &TLiveChecker::Checked, this,
            [this](const QString &file, qint64, const QList<TLiveProblem> &problems) {
                ProjectAnswered(file, problems);
            });
    // A file the checker could not judge has nothing to show; the run goes on.
    connect(&m_projectChecker, &TLiveChecker::Failed, this,
            [this](const QString &file, qint64, const QString &) { ProjectAnswered(file, {}); });
    connect(&m_checker, &TLiveChecker::Checked, this,
            [this](const QString &file, qint64, const QList<TLiveProblem> &problems) {
                m_failures = 0;
                Answered(file, problems);
            });
    connect(&m_checker, &TLiveChecker::Failed, this, [this](const QString &, qint64,
                                                            const QString &) { ++m_failures; });
    m_prepareThread = new QThread(this);
    m_prepareThread->setObjectName(QStringLiteral("projectCheckPreparer"));
    m_preparer = new QObject;
    m_preparer->moveToThread(m_prepareThread);
    m_prepareThread->start();
    m_storesPoll = new QTimer(this);
    m_storesPoll->setInterval(StoresPollMs);
    connect(m_storesPoll, &QTimer::timeout, this, &TLiveChecks::PollStores);
}

TLiveChecks::~TLiveChecks()
{
    // The preparing thread may still post to this object: it ends first.
    m_prepareThread->quit();
    m_prepareThread->wait();
    delete m_preparer;
}

TLiveChecks::TStoresState
TLiveChecks::ProjectStoresState(QList<const TTagManager *> *stores) const
{
    if (!m_ctx.config || !m_ctx.config->tagsEnabled || !m_ctx.ProjectOpen()
        || m_ctx.extensionTags.Count() == 0)
        return TStoresState::None;
    // Not the reader's ProjectStore: that waits for a load, and the GUI thread must not.
    const TTagManager *project = TAppTagging::ProjectStoreNoWait(m_ctx.project);
    if (!project)
        return TStoresState::None;
    bool loading = project->Loading();
    if (m_ctx.tagging) {
        // Half-tagged vendor packages would make their missing classes look undeclared.
        const TVendorTagRun *run = m_ctx.tagging->VendorRun();
        loading = loading || m_ctx.tagging->VendorStore().Loading() || (run && run->Running());
    }
    if (loading)
        return TStoresState::Loading;
    if (project->Count() == 0)
        return TStoresState::None;
    if (stores) {
        *stores = {project};
        if (m_ctx.tagging && m_ctx.tagging->VendorStore().Count() > 0)
            *stores << &m_ctx.tagging->VendorStore();
        *stores << &m_ctx.extensionTags;
    }
    return TStoresState::Ready;
}

TLiveChecks::TStoresState
TLiveChecks::WarningStoresState(const QString &file, QList<const TTagManager *> *stores) const
{
    if (!m_ctx.ProjectOpen())
        return TStoresState::None;
    const QString dir = QDir(m_ctx.project->projectDirectory).absolutePath() + QLatin1Char('/');
    // A file outside the project may use what files the tags never saw declare.
    if (!QFileInfo(file).absoluteFilePath().startsWith(dir))
        return TStoresState::None;
    return ProjectStoresState(stores);
}

QList<const TTagManager *> TLiveChecks::WarningStores(const QString &file) const
{
    QList<const TTagManager *> stores;
    if (WarningStoresState(file, &stores) != TStoresState::Ready)
        return {};
    return stores;
}

QList<quint64> TLiveChecks::StoresMark()
{
    QList<const TTagManager *> stores;
    if (ProjectStoresState(&stores) != TStoresState::Ready)
        return {};
    const TTagManager *project = stores.first();
    // The project's store changes with every file tagged; loaded again, it comes from a tag
    // file written anew, and only then is the file looked at.
    if (project->Generation() != m_projectGeneration) {
        m_projectGeneration = project->Generation();
        const QFileInfo tags(m_ctx.project->TagsFileName());
        m_tagFileMark = {quint64(tags.lastModified().toMSecsSinceEpoch()), quint64(tags.size())};
    }
    QList<quint64> mark = m_tagFileMark;
    for (const TTagManager *store : stores) {
        mark << quintptr(store);
        if (store != project)
            mark << store->Generation();
    }
    return mark;
}

QList<quint64> TLiveChecks::StoresMark(const QString &file)
{
    return WarningStoresState(file) == TStoresState::None ? QList<quint64>() : StoresMark();
}

void TLiveChecks::PollStores()
{
    if (!m_ctx.ProjectOpen()) {
        m_storesPoll->stop();
        return;
    }
    if (ProjectStoresState(nullptr) == TStoresState::Loading)
        return;
    const QList<quint64> mark = StoresMark();
    if (mark == m_polledMark)
        return;
    m_polledMark = mark;
    QStringList again;
    for (auto it = m_checkedWith.constBegin(); it != m_checkedWith.constEnd(); ++it)
        if (*it != mark)
            again << it.key();
    again.sort();
    CheckFiles(again);
    for (const auto &w : m_watches)
        if (w->control && !w->file.isEmpty() && w->sentRevision == w->revision
            && w->storesMark != StoresMark(w->file))
            Send(w.get());
}

QList<TLiveProblem> TLiveChecks::TagWarnings(const QString &file, const QString &text)
{
    const QList<const TTagManager *> stores = WarningStores(file);
    if (stores.isEmpty())
        return {};
    m_tagWarnings.SetStores(stores);
    return AsProblems(file, m_tagWarnings.Check(text));
}

QList<TLiveProblem> AsProblems(const QString &file, const QList<TTagWarning> &warnings)
{
    QList<TLiveProblem> out;
    for (const TTagWarning &w : warnings) {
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
                // Its file on disk is what stands now (saved or not).
                if (!w->file.isEmpty())
                    QTimer::singleShot(0, this, [this, file = w->file] { CheckFiles({file}); });
                // At once: a timer left for later could still fire for the watch gone here.
                delete w->timer;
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
    if (!watch->file.isEmpty() && watch->file != file)
        m_checker.Forget(watch->file);
    watch->file = file;
    watch->sentRevision = watch->revision;
    // Asked again when a store loading now is in, or when one changes as a whole.
    watch->storesMark = StoresMark(file);
    watch->warnings = TagWarnings(file, text);
    if (m_ctx.ProjectOpen() && !m_storesPoll->isActive())
        m_storesPoll->start();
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
    // The project check's findings, where no editor has a fresher word.
    QStringList files = m_projectProblems.keys();
    files.sort();
    for (const QString &file : files)
        if (!Watched(file))
            all += m_projectProblems.value(file);
    return all;
}

bool TLiveChecks::Watched(const QString &file) const
{
    for (const auto &w : m_watches) {
        if (!w->control || !TDiagnosticMarks::Find(w->control))
            continue;
        const IEditorPtr editor = w->editor.lock();
        if ((editor ? editor->GetFilePath() : w->file) == file)
            return true;
    }
    return false;
}

QStringList TLiveChecks::FilesWithErrors() const
{
    QStringList files;
    for (const TLiveProblem &p : Problems())
        if (p.severity == TLiveProblem::Error && !files.contains(p.file))
            files << p.file;
    return files;
}

QStringList TLiveChecks::ProjectNamesWithErrors() const
{
    const QStringList errors = FilesWithErrors();
    QStringList names;
    if (errors.isEmpty() || !m_ctx.ProjectOpen())
        return names;
    m_ctx.project->GetFileList(names);
    const QDir dir(m_ctx.project->projectDirectory);
    QStringList out;
    for (const QString &name : names)
        if (errors.contains(
                QDir::cleanPath(dir.absoluteFilePath(QString(name).replace('\\', '/')))))
            out << name;
    return out;
}

QStringList TLiveChecks::CheckerCommand(QString &program) const
{
    program = m_ctx.config ? m_ctx.config->qmtBinary : QString();
    QStringList build;
    if (m_ctx.feSystem && m_ctx.ProjectOpen())
        m_ctx.feSystem->MakeBuildArgs(build, true);
    return CheckerItems(build, true);
}

void TLiveChecks::ShowProgressIn(QStatusBar *bar)
{
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("projectCheckProgress"));
    m_progress->setAccessibleName(QStringLiteral("Project check"));
    // Room for its text on one line: a narrow bar wrapped "Checking N/M" into two.
    m_progress->setMinimumWidth(
        m_progress->fontMetrics().horizontalAdvance(QStringLiteral("Checking 99999/99999")) + 24);
    // As tall as its text: a fixed small height cut "Checking N/M" in half.
    m_progress->setMaximumHeight(m_progress->fontMetrics().height() + 4);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("Checking %v/%m"));
    m_progress->hide();
    bar->addPermanentWidget(m_progress);
}

QStringList TLiveChecks::ProjectFiles() const
{
    QStringList files;
    if (!m_ctx.ProjectOpen())
        return files;
    QStringList names;
    m_ctx.project->GetFileList(names);
    const QDir dir(m_ctx.project->projectDirectory);
    for (const QString &name : names)
        files << QDir::cleanPath(dir.absoluteFilePath(QString(name).replace('\\', '/')));
    return files;
}

void TLiveChecks::CheckProject()
{
    ProjectClosed();
    if (m_ctx.ProjectOpen())
        QueueFiles(ProjectFiles(), nullptr);
}

void TLiveChecks::CheckFiles(const QStringList &files)
{
    if (!m_ctx.ProjectOpen())
        return;
    const QStringList projectFiles = ProjectFiles();
    const QSet<QString> project(projectFiles.cbegin(), projectFiles.cend());
    QueueFiles(files, &project);
}

void TLiveChecks::QueueFiles(const QStringList &files, const QSet<QString> *project)
{
    for (const QString &file : files) {
        if (!IsPhpFile(file) || m_projectQueued.contains(file)
            || (project && !project->contains(file)))
            continue;
        m_projectQueue << file;
        m_projectQueued.insert(file);
        // A file asked again before its answer was taken in counts once: the older answer is
        // dropped.
        ++m_projectSeq[file];
        if (!m_projectSent.contains(file) && !m_projectTaking.contains(file))
            ++m_projectTotal;
    }
    if (!m_storesPoll->isActive())
        m_storesPoll->start();
    if (m_progress && m_projectTotal > m_projectDone) {
        m_progress->setRange(0, m_projectTotal);
        m_progress->setValue(m_projectDone);
        m_progress->show();
    }
    ScheduleProjectStep();
}

void TLiveChecks::ProjectClosed()
{
    for (const QString &file : std::as_const(m_projectSent))
        m_projectChecker.Forget(file);
    m_projectQueue.clear();
    m_projectQueued.clear();
    m_projectSent.clear();
    m_toPrepare.clear();
    // Prepared texts may be waiting: they are freed on the preparing thread.
    if (!m_projectJobs.empty()) {
        auto jobs = std::make_shared<std::deque<std::shared_ptr<TProjectJob>>>();
        jobs->swap(m_projectJobs);
        QMetaObject::invokeMethod(m_preparer, [jobs] {}, Qt::QueuedConnection);
    }
    m_projectTaking.clear();
    m_projectSeq.clear();
    m_declared.clear();
    m_checkedWith.clear();
    m_polledMark.clear();
    m_projectGeneration = ~quint64(0);
    m_storesPoll->stop();
    ++m_projectEpoch;
    m_projectDone = m_projectTotal = 0;
    if (m_progress)
        m_progress->hide();
    if (!m_projectProblems.isEmpty()) {
        m_projectProblems.clear();
        emit ProblemsChanged();
    }
}

void TLiveChecks::ScheduleProjectStep(int delayMs)
{
    if (m_projectStepScheduled)
        return;
    m_projectStepScheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_projectStepScheduled = false;
        ProjectStep();
    });
}

void TLiveChecks::ProjectStep()
{
    if (!m_projectQueue.isEmpty()) {
        QString program;
        const QStringList items = CheckerCommand(program);
        const bool checker = !program.isEmpty() && m_failures < MaxFailures;
        if (checker)
            m_projectChecker.SetCommand(program, items);
        for (const QString &file : std::as_const(m_projectQueue)) {
            m_projectSent.insert(file);
            if (checker)
                m_projectChecker.CheckFile(file);
        }
        const QStringList queued = m_projectQueue;
        m_projectQueue.clear();
        m_projectQueued.clear();
        if (!checker) // the tags' warnings alone
            for (const QString &file : queued)
                ProjectAnswered(file, {});
    }
    QElapsedTimer slice;
    slice.start();
    bool changed = false;
    const int doneBefore = m_projectDone;
    while (!m_projectJobs.empty() && slice.nsecsElapsed() < ProjectSliceNs) {
        TProjectJob &job = *m_projectJobs.front();
        if (Stale(job)) {
            FinishJob(job, true);
            DropFrontJob();
            continue;
        }
        QList<TLiveProblem> problems = job.problems;
        if (job.run) {
            // The stores are asked again each piece: one may have come, gone or changed.
            QList<const TTagManager *> stores;
            const TStoresState state = WarningStoresState(job.file, &stores);
            if (state == TStoresState::Loading) {
                // Nothing is asked of a store until it is in; this job and those behind it
                // wait (their files' errors too, so a file's findings come whole).
                ScheduleProjectStep(LoadingPollMs);
                break;
            }
            if (state == TStoresState::Ready) {
                if (!job.started) {
                    job.started = true;
                    job.storesMark = StoresMark();
                }
                m_tagWarnings.SetStores(stores);
                if (!m_tagWarnings.Resume(*job.run, ProjectSliceNs - slice.nsecsElapsed()))
                    break; // the rest next pass
                problems += AsProblems(job.file, job.run->Warnings());
            }
            TTextDeclarations now = DeclarationsOf(job.run->Text());
            const auto known = m_declared.constFind(job.file);
            const QSet<QString> changed =
                known == m_declared.constEnd() ? QSet<QString>() : ChangedNames(*known, now);
            m_declared.insert(job.file, std::move(now));
            if (!changed.isEmpty())
                RecheckUsers(job.file, changed);
        }
        // A file given no warnings for want of stores is checked again when they come.
        if (job.run || job.noStores)
            m_checkedWith.insert(job.file, job.storesMark);
        const QList<TLiveProblem> before = m_projectProblems.value(job.file);
        if (job.readable)
            TakeInAnswer(job.file, problems);
        else // gone or unreadable: nothing of it to show
            m_projectProblems.remove(job.file);
        changed = changed || before != m_projectProblems.value(job.file);
        FinishJob(job, false);
        DropFrontJob();
    }
    PrepareMore();
    if (!m_projectJobs.empty())
        ScheduleProjectStep();
    if (m_progress && m_projectDone != doneBefore)
        m_progress->setValue(m_projectDone);
    if (changed && ProjectCheckRunning()) {
        // The list and the tree are brought up to date in a pass of their own, a few times a
        // second while the run goes: with many findings that costs as much as a slice.
        if (!m_problemsDue) {
            m_problemsDue = true;
            QTimer::singleShot(ProblemsEveryMs, this, [this] {
                m_problemsDue = false;
                emit ProblemsChanged();
            });
        }
    } else if (changed || (m_problemsDue && !ProjectCheckRunning())) {
        // Once the run is over its findings are shown at once, also those a pass before
        // left for later.
        emit ProblemsChanged();
    }
    const bool idle = m_projectSent.isEmpty() && m_projectTaking.isEmpty();
    if (m_projectDone != doneBefore || idle) {
        emit ProjectCheckProgress(m_projectDone, m_projectTotal);
        if (m_projectDone >= m_projectTotal && m_progress)
            m_progress->hide();
    }
}

void TLiveChecks::DropFrontJob()
{
    // A large file's tokens and lines take milliseconds to free: the preparing thread does it.
    if (std::shared_ptr<TTagWarningRun> run = std::move(m_projectJobs.front()->run))
        QMetaObject::invokeMethod(m_preparer, [run] {}, Qt::QueuedConnection);
    m_projectJobs.pop_front();
}

bool TLiveChecks::Stale(const TProjectJob &job) const
{
    return job.epoch != m_projectEpoch || job.seq != m_projectSeq.value(job.file);
}

void TLiveChecks::FinishJob(TProjectJob &job, bool stale)
{
    if (job.epoch != m_projectEpoch)
        return; // counted in a run that is over
    if (!stale)
        ++m_projectDone;
    if (auto it = m_projectTaking.find(job.file); it != m_projectTaking.end() && --*it <= 0)
        m_projectTaking.erase(it);
}

void TLiveChecks::ProjectAnswered(const QString &file, const QList<TLiveProblem> &problems)
{
    if (!m_projectSent.remove(file))
        return;
    auto job = std::make_shared<TProjectJob>();
    job->file = file;
    job->seq = m_projectSeq.value(file);
    job->epoch = m_projectEpoch;
    job->problems = problems;
    // Prepared also while a store loads: it is asked once the store is in.
    job->noStores = WarningStoresState(file) == TStoresState::None;
    ++m_projectTaking[file];
    m_toPrepare.push_back(std::move(job));
    PrepareMore();
}

void TLiveChecks::PrepareMore()
{
    // A prepared text is the file's text several times over (lines, tokens): only a few are
    // read ahead of the GUI thread's questions, or a check that waits for a loading store
    // would hold the whole project in memory.
    while (!m_toPrepare.empty()
           && m_preparing + qsizetype(m_projectJobs.size()) < MaxPreparedAhead) {
        std::shared_ptr<TProjectJob> job = std::move(m_toPrepare.front());
        m_toPrepare.pop_front();
        if (Stale(*job)) {
            FinishJob(*job, true);
            continue;
        }
        Prepare(std::move(job));
    }
}

void TLiveChecks::Prepare(std::shared_ptr<TProjectJob> job)
{
    const bool warnings = !job->noStores;
    ++m_preparing;
    // Read and prepared off the GUI thread; the stores are asked on it, a slice at a time.
    QMetaObject::invokeMethod(
        m_preparer,
        [this, job, warnings] {
            QFile f(job->file);
            job->readable = f.open(QIODevice::ReadOnly);
            if (job->readable) {
                const QByteArray bytes = f.readAll();
                const QString text = QString::fromUtf8(bytes);
                if (!job->problems.isEmpty()) {
                    const QStringList lines = text.split(QLatin1Char('\n'));
                    // PHP names a line; the token the message is about gives the column, as
                    // in an editor.
                    for (TLiveProblem &p : job->problems)
                        if (p.column <= 0 && p.line >= 1 && p.line <= lines.size()) {
                            const TLiveSpan span = LocateProblem(lines.at(p.line - 1), p.message);
                            p.column = span.column;
                            p.length = span.length;
                        }
                }
                if (warnings && bytes.size() <= MaxBackgroundWarningBytes)
                    job->run = std::make_unique<TTagWarningRun>(PrepareTagWarnings(text));
            }
            QMetaObject::invokeMethod(this, [this, job] { Prepared(job); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TLiveChecks::Prepared(std::shared_ptr<TProjectJob> job)
{
    --m_preparing;
    m_projectJobs.push_back(std::move(job));
    ScheduleProjectStep();
}

void TLiveChecks::RecheckUsers(const QString &file, const QSet<QString> &names)
{
    QStringList users;
    for (auto it = m_declared.constBegin(); it != m_declared.constEnd(); ++it)
        if (it.key() != file && it->used.intersects(names))
            users << it.key();
    CheckFiles(users);
    for (const auto &w : m_watches) {
        if (!w->control || w->file.isEmpty() || w->file == file)
            continue;
        const QString text = w->control->text();
        for (const QString &name : names)
            if (text.contains(name, Qt::CaseInsensitive)) {
                Send(w.get());
                break;
            }
    }
}

void TLiveChecks::TakeInAnswer(const QString &file, QList<TLiveProblem> problems)
{
    if (problems.isEmpty())
        m_projectProblems.remove(file);
    else
        m_projectProblems.insert(file, problems);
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
