// Live checks of the open PHP editors: after a pause in typing, an editor's unsaved text goes
// to the long-lived checker under its real file name, with the project's build settings; the
// answer is drawn as marks in that editor and kept for the Problems pane. The line the caret
// is on explains itself in the status bar.
#pragma once

#include "common/editappintfs.h"
#include "driver/livecheck.h"
#include "tags/tagwarnings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <deque>
#include <memory>

class QProgressBar;
class QStatusBar;
class QThread;
class QTimer;
class TAppContext;
class TSynEditor;

// Tag warnings as problems of file.
QList<TLiveProblem> AsProblems(const QString &file, const QList<TTagWarning> &warnings);

class TLiveChecks : public QObject {
    Q_OBJECT
public:
    explicit TLiveChecks(TAppContext &ctx, QObject *parent = nullptr);
    ~TLiveChecks() override;

    // Watches an editor: its text is checked once now and after each pause in typing.
    void Attach(const IEditorPtr &editor);
    // The problems of the watched editors, where their marks stand now.
    QList<TLiveProblem> Problems() const;
    // The pause in milliseconds; 0 when the live check is off.
    int Delay() const;
    TLiveChecker &Checker() { return m_checker; }
    // A file the live check reads: its extension is one of the PHP extensions (tags or not).
    bool IsPhpFile(const QString &path) const;
    // The stores the tag warnings of a file consult, in order (the project's, the extension
    // store); empty when they could not vouch for the file: no project, the file outside it,
    // tags off or a store not loaded, or a store still loading (never waited for).
    QList<const TTagManager *> WarningStores(const QString &file) const;
    enum class TStoresState { None, Loading, Ready };
    // The same, saying apart the stores that cannot vouch from those still loading.
    TStoresState WarningStoresState(const QString &file,
                                    QList<const TTagManager *> *stores = nullptr) const;
    // The tag warnings of a text as problems of the file.
    QList<TLiveProblem> TagWarnings(const QString &file, const QString &text);

    // The background check of the project's files from disk, through a checker of its own
    // that judges many side by side, so the editors' checks never wait behind it. Answers
    // are taken in (the file read, its tag warnings) a few at a time per pass of the event
    // loop. CheckProject starts over with every PHP file of the open project; CheckFiles adds
    // files to the run (a saved file, a file whose editor closed). Results join Problems() as
    // they come.
    void CheckProject();
    void CheckFiles(const QStringList &files);
    void ProjectClosed();
    bool ProjectCheckRunning() const { return m_projectDone < m_projectTotal; }
    // Answered files of the project check not yet taken in, and of them those whose texts
    // are read and held in memory.
    qsizetype ProjectFilesWaiting() const
    {
        return qsizetype(m_toPrepare.size()) + m_preparing + qsizetype(m_projectJobs.size());
    }
    qsizetype ProjectTextsHeld() const { return m_preparing + qsizetype(m_projectJobs.size()); }
    TLiveChecker &ProjectChecker() { return m_projectChecker; }
    // A small progress bar in the status bar, shown while the project is checked.
    void ShowProgressIn(QStatusBar *bar);
    QProgressBar *ProgressBar() const { return m_progress; }
    // Files (absolute) with at least one error now.
    QStringList FilesWithErrors() const;
    // The same, as the project names its files (for the project tree).
    QStringList ProjectNamesWithErrors() const;

signals:
    void ProblemsChanged();
    // After each file of the project check; done == total when the run is over.
    void ProjectCheckProgress(int done, int total);

private:
    struct TWatch {
        std::weak_ptr<IEditor> editor;
        QPointer<TSynEditor> control;
        QTimer *timer = nullptr;
        QString file; // as last sent
        int revision = 0; // counts the text's changes
        int sentRevision = -1;
        QList<TLiveProblem> warnings; // of the text as sent
        QList<quint64> storesMark;    // the stores they were asked of (StoresMark)
    };
    TWatch *WatchOf(const QString &file);
    void Changed(TWatch *watch);
    void Send(TWatch *watch);
    void Answered(const QString &file, const QList<TLiveProblem> &problems);
    void ShowCaretProblem(TSynEditor *control);

    // An answer of the project check on its way in: the file read and its text prepared for
    // the tag warnings on the preparing thread, then asked of the stores on the GUI thread a
    // piece at a time. A newer request of the file, or the project's closing, makes it stale.
    struct TProjectJob {
        QString file;
        quint64 seq = 0;
        quint64 epoch = 0;
        bool readable = false;
        QList<TLiveProblem> problems;
        std::unique_ptr<TTagWarningRun> run; // none: no tag warnings for it
        QList<quint64> storesMark;
        bool started = false;  // its first piece asked the stores
        bool noStores = false; // no stores could vouch for it when it was answered
    };
    // What the warning stores are now, as a whole: a store come or gone, the project's tags
    // loaded again from a rewritten tag file, the vendor or extension store loaded again.
    // Empty when the warnings cannot be given. A change of one file's tags (a save) is not
    // one: the users of what changed are checked again on their own.
    QList<quint64> StoresMark();
    // The mark of the stores of one file (empty outside the project).
    QList<quint64> StoresMark(const QString &file);
    // The state of the warning stores of the project's files.
    TStoresState ProjectStoresState(QList<const TTagManager *> *stores) const;
    // Files and editors whose warnings were asked of other stores than now are checked
    // again; while a store loads, nothing is asked.
    void PollStores();
    void ScheduleProjectStep(int delayMs = 0);
    void ProjectStep();
    void ProjectAnswered(const QString &file, const QList<TLiveProblem> &problems);
    void Prepared(std::shared_ptr<TProjectJob> job);
    bool Stale(const TProjectJob &job) const;
    void DropFrontJob();
    void FinishJob(TProjectJob &job, bool stale);
    void TakeInAnswer(const QString &file, QList<TLiveProblem> problems);
    // After a file's declarations changed: the project files and open editors that use one of
    // the names are checked again.
    void RecheckUsers(const QString &file, const QSet<QString> &names);
    bool Watched(const QString &file) const;
    // The project's files, absolute.
    QStringList ProjectFiles() const;
    QStringList CheckerCommand(QString &program) const;

    TAppContext &m_ctx;
    TLiveChecker m_checker;
    TLiveChecker m_projectChecker;
    QStringList m_projectQueue; // not sent yet
    QSet<QString> m_projectQueued;
    QSet<QString> m_projectSent; // sent, not answered yet
    std::deque<std::shared_ptr<TProjectJob>> m_projectJobs; // prepared, not taken in yet
    QHash<QString, int> m_projectTaking; // files with answers being prepared or taken in
    QHash<QString, quint64> m_projectSeq; // bumped when a file is asked for again
    quint64 m_projectEpoch = 0;           // bumped when the project's findings are dropped
    QHash<QString, TTextDeclarations> m_declared; // of each project file, as last taken in
    QHash<QString, QList<quint64>> m_checkedWith; // StoresMark of each file's warnings
    QTimer *m_storesPoll = nullptr;
    QList<quint64> m_polledMark;
    quint64 m_projectGeneration = ~quint64(0); // the tag file is looked at when it moves
    QList<quint64> m_tagFileMark;
    int m_preparing = 0;
    // Answered files waiting to be read and prepared (see PrepareMore).
    std::deque<std::shared_ptr<TProjectJob>> m_toPrepare;
    void PrepareMore();
    // Queues the PHP files among these that are not queued yet; project, when given, is the
    // set of the project's files, the only ones taken.
    void QueueFiles(const QStringList &files, const QSet<QString> *project);
    void Prepare(std::shared_ptr<TProjectJob> job);
    QThread *m_prepareThread = nullptr;
    QObject *m_preparer = nullptr; // lives in m_prepareThread
    bool m_projectStepScheduled = false;
    bool m_problemsDue = false; // a ProblemsChanged of the project check is on its way
    QHash<QString, QList<TLiveProblem>> m_projectProblems;
    int m_projectDone = 0;
    int m_projectTotal = 0;
    QProgressBar *m_progress = nullptr;
    TTagWarnings m_tagWarnings;
    std::vector<std::unique_ptr<TWatch>> m_watches;
    int m_failures = 0;
    QString m_failedProgram;
    bool m_statusShown = false;
};
