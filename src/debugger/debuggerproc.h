// TDebuggerProc, the debugger child process: the compiler in its debug mode, driven through a
// line protocol (commands on its standard input, answers on its standard error, the program's
// output and the prompt on its standard output). It starts, restarts and ends the child, sends
// commands, and waits for answers while the GUI keeps running (a local event loop that wakes
// on data, on the child's end or every 50 ms; never a spin). A break is SIGINT to the child's
// process group. The start does not wait; a child that dies, hangs or answers garbage is
// restarted, never waited on forever except while the program itself runs, which Interrupt
// and Reset end.
#pragma once

#include "common/exceptions.h"
#include "debugprotocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QProcess;
class QTimer;
class TProjectProp;
class TFEConfig;

class EDebugProc : public Exception {
public:
    EDebugProc() : Exception(QStringLiteral("The debugger process died")) {}
};

// What the command line needs from the settings and the open project.
struct TDebugEnvironment {
    QString qmtBinary;
    QString qmtConfigFile;
    QString items; // project items, empty when no project is open
    static TDebugEnvironment Of(const TProjectProp *project, const TFEConfig *config);
};

class TDebuggerProc : public QObject {
    Q_OBJECT
public:
    TDebuggerProc(const QString &fileName, const QString &webArgs, const QString &programArgs,
                  const TDebugEnvironment &env, QObject *parent = nullptr);
    ~TDebuggerProc() override;

    QString FileName;
    QString WebArgs;
    QString ProgramArgs;
    TDebugEnvironment Environment;

    bool Running = false;
    bool Busy = false;
    bool Waiting = false;
    bool Destroying = false;

    std::function<void(QObject *, const QStringList &)> OnOutput;
    std::function<void(QObject *, const QString &, int)> OnLocation;
    std::function<void(QObject *, const QString &)> OnMessage;

    QString CommandLineText() const;

    void Start();
    void Restart();
    void Quit();
    void Terminate();
    bool Reset();
    bool Next() { return Execute(QStringLiteral("next")); }
    bool Step() { return Execute(QStringLiteral("step")); }
    bool Out() { return Execute(QStringLiteral("out")); }
    bool Run() { return Execute(QStringLiteral("run")); }
    bool Continue() { return Execute(QStringLiteral("continue")); }
    bool Interrupt();
    bool Backtrace();
    bool Locals();
    // suffix: what follows FILE:LINE (a hit count, a condition), may be empty.
    bool SetBreakpoint(const QString &file, int line, const QString &suffix = QString());
    bool ClearBreakpoint(const QString &file, int line);
    bool ClearAllBreakpoints();
    bool SetExceptionBreak(bool on);
    bool LineInfo(const QString &file, QList<int> &numbers);
    // The same question without a wait: the numbers are handed to done when the answer
    // comes (ok false when it never will: the debugger ended or failed). Questions wait
    // their turn while a command or the program runs; the caller never does.
    using TLineInfoDone = std::function<void(bool ok, const QList<int> &numbers)>;
    void AskLineInfo(const QString &file, TLineInfoDone done);
    bool Evaluate(const QString &text, QStringList &lines);
    // A line for the program's standard input, or the end of that input. Sent at once, also
    // while the program runs; no answer comes back.
    bool SendProgramInput(const QString &text);
    bool EndProgramInput();

    // How long the start's answer and a short command's answer may take, in ms. A start
    // without an answer disables the debugger; a command without one offers a reset.
    int StartLimitMs = 15000;
    int AnswerLimitMs = 5000;

private:
    void IsAlive();
    int SendCommand(const QString &text);
    bool WaitForResponse(int limitMs);
    // Waits for the answer to the start's slavemode (sent without waiting). False when the
    // debugger is not usable.
    bool AwaitStart();
    void StartAnswered();
    QStringList ReadPipe(bool errorChannel, qint64 maxBytes);
    void PumpOutput(bool wholeLines = false);
    // One whole answer; a short command's wait is bounded (see AnswerLimitMs).
    void ReadChunk(QStringList &lines, bool program = false);
    QStringList TakeAnswer();
    void ReportMessages(const QStringList &lines);
    bool FindLocation(QStringList &lines);
    bool ReadResponse(QStringList *lines = nullptr, bool program = false);
    bool Execute(const QString &text);
    // Runs a protocol step; a failure restarts the child (unless a restart or an end has
    // already happened meanwhile). False on failure.
    bool Guarded(const std::function<void()> &step);
    bool ShortCommand(const QString &text, QStringList *lines);
    bool WriteAside(const QByteArray &bytes);

    // Questions asked without a wait: at most one is sent and unanswered at a time (answers
    // have no names), the rest wait in line.
    struct TQuestion {
        QString command;
        std::function<void(bool ok, const QStringList &lines)> done;
    };
    void Ask(const QString &command, std::function<void(bool, const QStringList &)> done);
    void SendQuestionsLater();
    void SendQuestion();
    // Takes what arrived for the question on its way; true once its answer is whole.
    bool TakeQuestionAnswer();
    // A command that needs the debugger first lets the question on its way be answered.
    bool AwaitQuestion();
    void FailQuestions();
    QList<TQuestion> m_questions;
    std::optional<TQuestion> m_asked;
    QByteArray m_askedBytes;
    bool m_questionsScheduled = false;
    void FinishQuestion();
    // A start nobody waits for still ends: unanswered after StartLimitMs, it has failed.
    void StartFailed();
    QTimer *m_startTimer = nullptr;
    QElapsedTimer m_startClock;

    QPointer<QProcess> m_process;
    QByteArray m_errCarry;
    QByteArray m_outCarry;
    // Since the program's unfinished last line last grew: a question waiting for its answer
    // is shown once the program has been quiet for a moment.
    QElapsedTimer m_carryClock;
    quint64 m_generation = 0;
    // Prompts read from standard output, commands sent: a back end that prompts has answered
    // the last command whole only once as many prompts as commands have come.
    int m_prompts = 0;
    int m_commandsSent = 0;
    bool m_prompting = false;
    bool m_startPending = false;
    QString m_startedCommandLine;
};
