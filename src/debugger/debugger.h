// TDebugger, the debug session for one PHP file (the project's main file): it owns the
// debugger process, keeps the user's breakpoints and the executable lines of each file, tracks
// whether the program is idle, running or paused and where it stands, and reports changes
// through six events. The rest of the IDE holds it as IDebugger.
#pragma once

#include "common/editappintfs.h"
#include "debuggerproc.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <functional>
#include <memory>

// When a breakpoint stops the program: only while the PHP expression holds (empty: always),
// and only from the hitCount-th time it is reached with the expression holding (0: every time).
struct TBreakpointCondition {
    QString expression;
    int hitCount = 0;
    bool IsEmpty() const { return expression.trimmed().isEmpty() && hitCount <= 0; }
    // What follows FILE:LINE in the debugger's break command.
    QString CommandSuffix() const;
    // As the breakpoints window shows it.
    QString Text() const;
};

class TDebugger : public IDebugger, public std::enable_shared_from_this<TDebugger> {
public:
    enum TState { dsIdle = 0, dsRunning = 1, dsPaused = 2 };

    TDebugger(const QString &fileName, const QString &webArgs, const QString &programArgs,
              const TDebugEnvironment &env);
    ~TDebugger() override;

    TDebuggerProc *Proc() const { return m_proc.get(); }
    int State = dsIdle;
    QString CurrentFile = QStringLiteral("unknown");
    int CurrentLine = -1;
    bool BreakpointsSent = true;
    // An uncaught exception pauses the program at the throwing line (the debugger's own
    // behaviour); when false every run tells the debugger to let the program end instead.
    bool BreakOnExceptions = true;

    std::function<void(TDebugger *, const QString &, int)> OnBreakpointChange;
    std::function<void(TDebugger *)> OnLineChange;
    std::function<void(TDebugger *)> OnFileChange;
    std::function<void(TDebugger *, int, int)> OnStateChange;
    std::function<void(TDebugger *, const QStringList &)> OnProgramOutput;
    std::function<void(TDebugger *, const QString &)> OnProgramError;
    // The code lines of a file asked for by LoadLineInfo have arrived.
    std::function<void(TDebugger *, const QString &)> OnLineInfo;

    // Ends the debugger process now (a session that is being let go): a run in progress
    // returns at once.
    void Shutdown();
    // Whether executable lines of the file are known.
    bool HasLineInfo(const QString &file) const { return !m_lineInfo.value(file).isEmpty(); }
    // Whether an answer with the file's code lines is still on its way.
    bool LineInfoPending(const QString &file) const { return m_lineInfoAsked.contains(file); }
    // Runs until the current function returns to its caller (only while paused: a program
    // that has not started stands in no function).
    bool CanStepOut() { return State == dsPaused && CanStep(); }
    void StepOut();
    // What the user types for the program's standard input while it runs, and its end.
    bool SendProgramInput(const QString &text) { return IsRunning() && m_proc->SendProgramInput(text); }
    bool EndProgramInput() { return IsRunning() && m_proc->EndProgramInput(); }
    // A condition for an existing breakpoint (nothing happens on a line without one).
    void SetBreakpointCondition(const QString &file, int line, const TBreakpointCondition &c);
    TBreakpointCondition BreakpointCondition(const QString &file, int line) const;

    // IDebugger
    void ShiftBreakpoints(const QString &file, bool inserted, int firstLine, int count) override;
    bool CanPause() override;
    bool CanRun() override;
    bool CanStep() override;
    bool CanReset() override;
    void ClearAllBreakpoints() override;
    void ClearFileBreakpoints(const QString &file) override;
    TBreakpointTable &GetBreakpoints() override { return m_breakpoints; }
    void LoadLineInfo(const QString &file) override;
    bool CanRunToCursor(const QString &file, int line) override;
    int GetLineState(const QString &file, int line) override;
    void RunToCursor(const QString &file, int line) override;
    bool HasBreakpoints(const QString &file) override;
    bool IsBreakpoint(const QString &file, int line) override;
    bool IsExecutableLine(const QString &file, int line) override;
    void ToggleBreakpoint(const QString &file, int line) override;
    void ClearLineInfo(const QString &file) override;
    bool GetVariableValue(const QString &text, QStringList &lines) override;
    bool IsRunning() override { return State == dsRunning; }
    bool IsIdle() override { return State == dsIdle; }
    bool IsPaused() override { return State == dsPaused; }
    bool IsActive() override { return State != dsIdle; }
    void MainFileChanged() override;
    void Pause() override;
    void Run() override;
    void StepInto() override;
    void StepOver() override;
    void Reset() override;
    void RefreshLocals() override;
    void RefreshCallStack() override;

private:
    void DebuggerLocation(const QString &reported, int line);
    QString EditorPath(const QString &reported);
    void SetState(int newState);
    void BreakpointChanged(const QString &file, int line);
    void SendBreakpoints();
    void SetBreakpoint(const QString &file, int line);
    // Keeps the session alive while a command waits inside the event loop.
    std::shared_ptr<TDebugger> Hold();

    std::unique_ptr<TDebuggerProc> m_proc;
    TBreakpointTable m_breakpoints;
    QHash<QString, QList<int>> m_lineInfo;
    // Files whose code lines were asked for, with the number of the question: an answer to
    // an older question (the file was edited or asked again meanwhile) is dropped.
    QHash<QString, quint64> m_lineInfoAsked;
    quint64 m_lineInfoQuestions = 0;
    // Breakpoints set before the file's code lines were known move to lines with code.
    void MoveBreakpointsToCode(const QString &file);
    QHash<QString, QString> m_pathAliases; // reported path -> the editors' path
    QMap<QPair<QString, int>, TBreakpointCondition> m_conditions;
};
