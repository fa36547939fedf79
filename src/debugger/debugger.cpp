// The debug session: breakpoints, executable lines, the program's state and its position.
#include "debugger.h"

#include <QFileInfo>

#include <algorithm>

// Builds the text appended after FILE:LINE, hit count first and then the condition. For example,
// hitCount 3 and expression "  $a  >  1 " give " hits 3 if $a > 1". An empty condition gives an
// empty string, so the plain break command goes out.
QString TBreakpointCondition::CommandSuffix() const
{
    QString text;
    if (hitCount > 0)
        text += QStringLiteral(" hits %1").arg(hitCount);
    // One command per line: a condition is sent on one line.
    if (const QString e = expression.simplified(); !e.isEmpty())
        text += QStringLiteral(" if ") + e;
    return text;
}

// Builds the text for display. "$x==2" with hitCount 4 gives "$x==2 (from hit 4)", and hitCount 4
// alone gives "(from hit 4)". A hitCount of zero or below adds nothing.
QString TBreakpointCondition::Text() const
{
    QString text = expression.simplified();
    if (hitCount > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) +
                QStringLiteral("(from hit %1)").arg(hitCount);
    return text;
}

TDebugger::TDebugger(const QString &fileName, const QString &webArgs,
                     const QString &programArgs, const TDebugEnvironment &env)
    : m_proc(std::make_unique<TDebuggerProc>(fileName, webArgs, programArgs, env))
{
    // The process's callbacks are set before Start so that nothing it reports is lost. Locations
    // go through DebuggerLocation, which maps the path and sets the state. Output and messages are
    // passed on only when a handler is set.
    m_proc->OnLocation = [this](QObject *, const QString &file, int line) {
        DebuggerLocation(file, line);
    };
    m_proc->OnOutput = [this](QObject *, const QStringList &lines) {
        if (OnProgramOutput)
            OnProgramOutput(this, lines);
    };
    m_proc->OnMessage = [this](QObject *, const QString &line) {
        if (OnProgramError)
            OnProgramError(this, line);
    };
    m_proc->Start();
}

TDebugger::~TDebugger()
{
    // The events must not reach a main window that is letting go of this session.
    OnBreakpointChange = nullptr;
    OnLineChange = nullptr;
    OnFileChange = nullptr;
    OnStateChange = nullptr;
    OnProgramOutput = nullptr;
    OnProgramError = nullptr;
    OnLineInfo = nullptr;
    // The process is destroyed only after the events are emptied, so whatever its Quit and
    // Terminate report finds no handler.
    m_proc.reset();
}

// shared_from_this throws bad_weak_ptr when no shared_ptr owns the object. Callers keep the result
// in a local so that a handler run from a nested event loop cannot destroy the session by dropping
// its last owner.
std::shared_ptr<TDebugger> TDebugger::Hold()
{
    try {
        return shared_from_this();
    } catch (const std::bad_weak_ptr &) {
        return nullptr; // not held by a shared pointer (a test on the stack)
    }
}

void TDebugger::Shutdown()
{
    // Terminate first clears Running. SetState then resets the position and fires the state and
    // line events, if the state was not already idle.
    m_proc->Terminate();
    SetState(dsIdle);
}

bool TDebugger::CanPause()
{
    return State == dsRunning && m_proc->Running;
}

// False while running. When true it covers both idle, where Run starts the program, and paused,
// where Run continues it.
bool TDebugger::CanRun()
{
    // A command that waits for an answer holds the debugger until it has it.
    return State != dsRunning && m_proc->Running && !m_proc->Waiting && !m_proc->Busy;
}

bool TDebugger::CanStep()
{
    return CanRun();
}

bool TDebugger::CanReset()
{
    return State != dsIdle && m_proc->Running;
}

bool TDebugger::CanRunToCursor(const QString &file, int line)
{
    // Needs the target line to be executable, so it answers false until the file's line info has
    // arrived.
    return State != dsRunning && !m_proc->Waiting && !m_proc->Busy
           && IsExecutableLine(file, line);
}

bool TDebugger::HasBreakpoints(const QString &file)
{
    if (file.isEmpty())
        return false;
    // A null result stands for a file that was never given a breakpoint.
    const QList<int> *list = m_breakpoints.ValueOr(file);
    return list && !list->isEmpty();
}

bool TDebugger::IsBreakpoint(const QString &file, int line)
{
    if (line < 1 || file.isEmpty())
        return false;
    const QList<int> *list = m_breakpoints.ValueOr(file);
    return list && list->contains(line);
}

// binary_search needs each list in m_lineInfo to be ascending and without duplicates;
// LoadLineInfo's answer handler keeps them so. An unknown file, or a file whose answer is pending,
// gives false.
bool TDebugger::IsExecutableLine(const QString &file, int line)
{
    // Sorted: a file of a hundred thousand code lines is looked up at every painted line.
    const auto it = m_lineInfo.constFind(file);
    return line > 0 && it != m_lineInfo.constEnd()
           && std::binary_search(it->begin(), it->end(), line);
}

// Returns a bit set. A breakpoint on an executable line where the program stands gives
// dlCurrent|dlBreakpoint|dlExecutable. Lines below 1 give 0.
int TDebugger::GetLineState(const QString &file, int line)
{
    if (line < 1)
        return 0;
    int state = 0;
    if (line == CurrentLine && file == CurrentFile)
        state |= dlCurrent;
    if (IsBreakpoint(file, line))
        state |= dlBreakpoint;
    if (IsExecutableLine(file, line))
        state |= dlExecutable;
    return state;
}

void TDebugger::BreakpointChanged(const QString &file, int line)
{
    // Clearing this makes the next SendBreakpoints start with clearall and resend the whole table.
    // A line of -1 stands for the whole file, and an empty file name for every file.
    BreakpointsSent = false;
    if (OnBreakpointChange)
        OnBreakpointChange(this, file, line);
}

void TDebugger::ToggleBreakpoint(const QString &file, int line)
{
    if (line < 1 || file.isEmpty())
        return;
    // A line without code is never reached: the breakpoint goes to the next line with code,
    // and nowhere when none follows.
    const QList<int> code = m_lineInfo.value(file);
    if (!code.isEmpty() && !code.contains(line)) {
        const auto next = std::upper_bound(code.begin(), code.end(), line);
        if (next == code.end())
            return;
        line = *next;
    }
    QList<int> *list = m_breakpoints.ValueOr(file);
    if (!list) {
        list = new QList<int>;
        m_breakpoints.SetValue(file, list);
    }
    // Removing the condition with the breakpoint means a breakpoint set later on the same line
    // starts without one.
    if (list->contains(line)) {
        list->removeAll(line);
        m_conditions.remove({file, line});
    } else
        list->insert(std::upper_bound(list->begin(), list->end(), line) - list->begin(), line);
    // Reports the line actually toggled, which may differ from the clicked one.
    BreakpointChanged(file, line);
}

void TDebugger::ClearFileBreakpoints(const QString &file)
{
    // Conditions are removed first because their keys come from the list. The emptied list stays
    // in the table, so HasBreakpoints answers false.
    if (QList<int> *list = file.isEmpty() ? nullptr : m_breakpoints.ValueOr(file)) {
        for (int line : std::as_const(*list))
            m_conditions.remove({file, line});
        list->clear();
        BreakpointChanged(file, -1);
    }
}

void TDebugger::ClearAllBreakpoints()
{
    m_breakpoints.Clear();
    m_conditions.clear();
    BreakpointChanged(QString(), -1);
}

void TDebugger::ShiftBreakpoints(const QString &file, bool inserted, int firstLine, int count)
{
    QList<int> *list = file.isEmpty() ? nullptr : m_breakpoints.ValueOr(file);
    if (!list || count <= 0)
        return;
    QList<qsizetype> removed; // indexes, highest first
    // Walking from the highest breakpoint lets a moved condition land before the one below it
    // moves. Inserting 2 lines at 10 with {10,12}: 12's condition goes to 14 before 10's goes to
    // 12. The removed indexes also come out highest first, so takeAt positions stay valid.
    for (qsizetype i = list->size() - 1; i >= 0; --i) {
        const int line = list->at(i);
        if (!inserted && firstLine <= line && line < firstLine + count) {
            removed << i;
        } else if (line >= firstLine) {
            // Both the old and the new line are reported, so both places in the editor repaint.
            BreakpointChanged(file, line);
            (*list)[i] = inserted ? line + count : line - count;
            if (const auto c = m_conditions.constFind({file, line}); c != m_conditions.constEnd()) {
                const TBreakpointCondition moved = c.value();
                m_conditions.remove({file, line});
                m_conditions.insert({file, list->at(i)}, moved);
            }
            BreakpointChanged(file, list->at(i));
        }
    }
    // By position: a moved breakpoint may now hold the number of one that goes.
    for (qsizetype i : removed) {
        const int line = list->takeAt(i);
        // Deleting 2 lines at 10 from {3,10,12}: 10 goes, and 12 becomes 10, taking its condition
        // to key 10. That condition must survive here because the list still holds 10.
        if (!list->contains(line))
            m_conditions.remove({file, line});
        BreakpointChanged(file, line);
    }
}

void TDebugger::LoadLineInfo(const QString &file)
{
    // Asked, not waited for: a file of a hundred thousand lines must not hold the editor
    // that opens it. The answer is applied when it comes (OnLineInfo).
    m_lineInfo[file].clear();
    if (m_lineInfoAsked.contains(file))
        return; // the answer on its way will do
    // Question numbers start at 1. A file removed by ClearLineInfo reads as 0 here, which matches
    // no question, so its late answer is dropped.
    const quint64 question = ++m_lineInfoQuestions;
    m_lineInfoAsked.insert(file, question);
    m_proc->AskLineInfo(file, [this, file, question](bool ok, const QList<int> &numbers) {
        if (m_lineInfoAsked.value(file) != question)
            return;
        m_lineInfoAsked.remove(file);
        if (!ok)
            return;
        // MoveBreakpointsToCode and the OnLineInfo handler may let go of the session; this keeps
        // it alive until the handler ends.
        const auto hold = Hold();
        // Sort, drop duplicates, drop 0: {12,3,3,0,7} becomes {3,7,12}.
        QList<int> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        sorted.removeAll(0);
        m_lineInfo[file] = sorted;
        MoveBreakpointsToCode(file);
        if (OnLineInfo)
            OnLineInfo(this, file);
    });
}

void TDebugger::MoveBreakpointsToCode(const QString &file)
{
    QList<int> *list = m_breakpoints.ValueOr(file);
    const QList<int> code = m_lineInfo.value(file);
    if (!list || code.isEmpty())
        return;
    bool moved = false;
    // Iterates a copy because the list changes inside the loop. With code {3,7,12} and breakpoints
    // {5,7,13}: 5's target, 7, already holds a breakpoint, so 5 goes with its condition. 13 has no
    // code after it and goes too, leaving {7}.
    const QList<int> lines = *list;
    for (int line : lines) {
        if (std::binary_search(code.begin(), code.end(), line))
            continue;
        moved = true;
        const TBreakpointCondition condition = m_conditions.take({file, line});
        list->removeAll(line);
        const auto next = std::upper_bound(code.begin(), code.end(), line);
        if (next == code.end() || list->contains(*next))
            continue;
        list->insert(std::upper_bound(list->begin(), list->end(), *next) - list->begin(), *next);
        // The condition follows the breakpoint to its new line.
        if (!condition.IsEmpty())
            m_conditions.insert({file, *next}, condition);
    }
    // One change for the whole file: no editor is brought forward for it.
    if (moved)
        BreakpointChanged(file, -1);
}

void TDebugger::ClearLineInfo(const QString &file)
{
    // Emptied so that the lines count as not executable until they are asked for again.
    m_lineInfo[file].clear();
    m_lineInfoAsked.remove(file); // an answer on its way describes the text before the edit
}

void TDebugger::SendBreakpoints()
{
    // clearall goes out only when the table changed since the last send; otherwise the break
    // commands are simply repeated for every breakpoint.
    if (!BreakpointsSent) {
        m_proc->ClearAllBreakpoints();
        BreakpointsSent = true;
    }
    for (const QString &file : m_breakpoints.Keys()) {
        const QList<int> lines = *m_breakpoints.Value(file);
        for (int line : lines)
            SetBreakpoint(file, line);
    }
}

void TDebugger::SetBreakpoint(const QString &file, int line)
{
    // A line without a condition gets a default one, whose suffix is empty.
    m_proc->SetBreakpoint(file, line, m_conditions.value({file, line}).CommandSuffix());
}

void TDebugger::SetBreakpointCondition(const QString &file, int line, const TBreakpointCondition &c)
{
    if (!IsBreakpoint(file, line))
        return;
    // An empty condition removes the entry, so the map holds only conditions with content.
    if (c.IsEmpty())
        m_conditions.remove({file, line});
    else
        m_conditions.insert({file, line}, c);
    BreakpointChanged(file, line);
}

TBreakpointCondition TDebugger::BreakpointCondition(const QString &file, int line) const
{
    return m_conditions.value({file, line});
}

void TDebugger::Run()
{
    if (!CanRun())
        return;
    const auto hold = Hold();
    // Read before SetState, which overwrites State.
    const bool paused = State == dsPaused;
    SetState(dsRunning);
    SendBreakpoints();
    // Sent every time: a restarted debugger starts with its own setting.
    if (!BreakOnExceptions)
        m_proc->SetExceptionBreak(false);
    // A paused program continues; an idle one is started.
    if (paused)
        m_proc->Continue();
    else
        m_proc->Run();
    // A run the debugger did not carry out (process gone, refused) leaves nothing running.
    if (State == dsRunning && !m_proc->Busy)
        SetState(dsIdle);
}

void TDebugger::StepOver()
{
    if (!CanStep())
        return;
    const auto hold = Hold();
    SetState(dsRunning);
    m_proc->Next();
    // The running state ends through a location report (DebuggerLocation sets paused) or, when the
    // process is no longer busy, here.
    if (State == dsRunning && !m_proc->Busy)
        SetState(dsIdle);
}

void TDebugger::StepOut()
{
    if (!CanStepOut())
        return;
    const auto hold = Hold();
    SetState(dsRunning);
    m_proc->Out();
    if (State == dsRunning && !m_proc->Busy)
        SetState(dsIdle);
}

void TDebugger::StepInto()
{
    if (!CanStep())
        return;
    const auto hold = Hold();
    // Unlike StepOver, the state is set to paused before the command, and idle follows only when
    // the process has stopped running.
    SetState(dsPaused);
    m_proc->Step();
    if (!m_proc->Running)
        SetState(dsIdle);
}

void TDebugger::Pause()
{
    // Only sends the interrupt. The paused state comes with the location the process then reports.
    if (State == dsRunning)
        m_proc->Interrupt();
}

void TDebugger::Reset()
{
    const auto hold = Hold();
    if (m_proc->Running)
        m_proc->Reset();
    // A reset that ended with the process (a restart) reports no location: the run is over.
    if (State != dsIdle && !m_proc->Busy)
        SetState(dsIdle);
}

void TDebugger::MainFileChanged()
{
    Reset();
}

void TDebugger::RunToCursor(const QString &file, int line)
{
    if (!CanRun())
        return;
    const auto hold = Hold();
    // BreakpointsSent is set here so that Run's SendBreakpoints does not send clearall, which
    // would wipe the temporary breakpoint set just below.
    if (!BreakpointsSent) {
        m_proc->ClearAllBreakpoints();
        BreakpointsSent = true;
        for (const QString &f : m_breakpoints.Keys())
            for (int l : *m_breakpoints.Value(f))
                SetBreakpoint(f, l);
    }
    m_proc->SetBreakpoint(file, line);
    Run();
    // The temporary breakpoint is removed after the run unless the user has a breakpoint on that
    // line.
    if (!IsBreakpoint(file, line))
        m_proc->ClearBreakpoint(file, line);
}

bool TDebugger::GetVariableValue(const QString &text, QStringList &lines)
{
    // Expressions are evaluated only while paused.
    if (State != dsPaused)
        return false;
    const auto hold = Hold();
    return m_proc->Evaluate(text, lines);
}

void TDebugger::RefreshLocals()
{
    const auto hold = Hold();
    if (State == dsPaused)
        m_proc->Locals();
}

void TDebugger::RefreshCallStack()
{
    const auto hold = Hold();
    if (State == dsPaused)
        m_proc->Backtrace();
}

QString TDebugger::EditorPath(const QString &reported)
{
    // The debugger names files by their resolved paths; the editors by the paths they were
    // opened with, which may lead through symbolic links.
    if (reported == m_proc->FileName || m_breakpoints.ValueOr(reported)
        || m_lineInfo.contains(reported))
        return reported;
    // Each reported path is resolved once and then taken from this cache.
    if (const auto it = m_pathAliases.constFind(reported); it != m_pathAliases.constEnd())
        return it.value();
    // canonicalFilePath is empty for a file that does not exist; such a path is kept as reported.
    const QString canonical = QFileInfo(reported).canonicalFilePath();
    QString known = reported;
    if (!canonical.isEmpty()) {
        QStringList names = m_breakpoints.Keys() + m_lineInfo.keys();
        names.prepend(m_proc->FileName);
        known.clear();
        for (const QString &name : names)
            if (QFileInfo(name).canonicalFilePath() == canonical) {
                known = name;
                break;
            }
        if (known.isEmpty()) {
            const QString dir = QFileInfo(m_proc->FileName).absolutePath();
            const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
            // A file under the main file's directory is shown through that directory's own path.
            // With main file /work/app/main.php and /work/app a link to /mnt/app, the report
            // /mnt/app/lib/a.php becomes /work/app/lib/a.php.
            known = canonical.startsWith(canonicalDir + QLatin1Char('/'))
                        ? dir + canonical.mid(canonicalDir.size())
                        : reported;
        }
    }
    m_pathAliases.insert(reported, known);
    return known;
}

void TDebugger::DebuggerLocation(const QString &reported, int line)
{
    // The process reports this location when no program runs, for example after a restart.
    if (reported == QLatin1String("#f")) {
        SetState(dsIdle);
        return;
    }
    const QString file = EditorPath(reported);
    // On a file change both events fire, the file event first, so the right editor is showing
    // before the line moves.
    if (file != CurrentFile) {
        CurrentFile = file;
        CurrentLine = line;
        if (OnFileChange)
            OnFileChange(this);
        if (OnLineChange)
            OnLineChange(this);
    } else if (line != CurrentLine) {
        CurrentLine = line;
        if (OnLineChange)
            OnLineChange(this);
    }
    SetState(dsPaused);
}

void TDebugger::SetState(int newState)
{
    if (newState == State)
        return;
    if (newState == dsIdle) {
        CurrentLine = -1;
        CurrentFile = QStringLiteral("unknown");
    }
    const int old = State;
    // The handler receives the old and new states while State still holds the old one.
    // OnLineChange follows so that the current-line marker is cleared or moved.
    if (OnStateChange)
        OnStateChange(this, old, newState);
    State = newState;
    if (OnLineChange)
        OnLineChange(this);
}
