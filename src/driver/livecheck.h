// The IDE's side of the long-lived checker ("qmt --checker"): sends the unsaved text of an
// editor with a generation number, hands back the answer of the newest generation of each
// file only, and restarts a checker that crashed or hung. Nothing here blocks: the answers
// come by signal from the event loop.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

// One diagnostic for a place in a file. Lines and columns are 1-based; column 0 means the
// checker named only the line.
struct TLiveProblem {
    enum TSeverity { Error, Warning };
    QString file;
    int line = 0;
    int column = 0;
    int length = 0; // characters to mark from column (0: to the end of the token there)
    QString message;
    TSeverity severity = Error;
    bool operator==(const TLiveProblem &o) const = default;
};

// The characters of a line that a message is about: the token it names where the line holds
// it, else the first token of the line. Column 1-based; length at least 1 (0 for a blank line).
struct TLiveSpan {
    int column = 1;
    int length = 0;
};
TLiveSpan LocateProblem(const QString &lineText, const QString &message);

// The problems in a checker's answer lines, read with the Build pane's recogniser.
QList<TLiveProblem> ProblemsFromLines(const QStringList &lines);

// The items of a build command line that change a check (the PHP version mode, the compiler
// configuration and the include directories), in their order, for "qmt --checker". With
// project, the project's makefile too: a checker of the project's files on disk shares the
// build's check cache.
QStringList CheckerItems(const QStringList &buildItems, bool project = false);

class TLiveChecker : public QObject {
    Q_OBJECT
public:
    explicit TLiveChecker(QObject *parent = nullptr);
    ~TLiveChecker() override;

    // The program and its items; a change ends the running checker (the next check starts
    // the new one).
    void SetCommand(const QString &program, const QStringList &items);
    // How long a request may go unanswered before the checker counts as hung.
    void SetTimeout(int ms);
    // Queues a check of text under the file's name and returns its generation. A file's
    // earlier request that has not been sent yet is replaced.
    qint64 Check(const QString &file, const QString &text);
    // Queues a check of the file as it stands on disk and returns its generation. Such checks
    // go to the checker many at once, judged side by side, and answer one by one.
    qint64 CheckFile(const QString &file);
    // Forgets a file: answers still to come for it are dropped.
    void Forget(const QString &file);

    qint64 ProcessId() const;
    int Restarts() const { return m_restarts; }
    bool Busy() const { return !m_inFlight.isEmpty(); }

signals:
    // The answer to the newest request of a file.
    void Checked(const QString &file, qint64 generation, const QList<TLiveProblem> &problems);
    // The newest request of a file could not be answered (no checker, or it failed twice).
    void Failed(const QString &file, qint64 generation, const QString &why);

private:
    struct TRequest {
        qint64 generation = 0;
        QString file;
        QByteArray text;
        int attempts = 0;
        bool fromDisk = false;
    };
    void SchedulePump();
    void Pump();
    bool EnsureRunning();
    void Read();
    void Lost(const QString &why);
    void StopProcess(bool wait = false);

    QString m_program;
    QStringList m_items;
    QProcess *m_process = nullptr;
    QTimer *m_timer = nullptr;
    int m_timeoutMs = 10000;
    int m_restarts = 0;
    int m_starts = 0;
    qint64 m_nextGeneration = 0;
    QHash<QString, qint64> m_latest;
    QList<TRequest> m_queue;
    QList<TRequest> m_inFlight; // in the order they were sent
    bool m_pumpScheduled = false;
    QByteArray m_buffer;
    qint64 m_answerGeneration = -1;
    int m_answerCount = -1;
    QStringList m_answerLines;
};
