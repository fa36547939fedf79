// The debugger child process: start and restart, commands and the waits for their answers.
#include "debuggerproc.h"

#include "common/mainnotify.h"
#include "common/userdialogs.h"
#include "debugviews.h"
#include "driver/fesystem.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

IDebugViews *g_views = nullptr;

// Runs the event loop until the timeout passes or the process has news.
void WaitForNews(QProcess *process, int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (process) {
        QObject::connect(process, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(process, &QObject::destroyed, &loop, &QEventLoop::quit);
    }
    timer.start(ms);
    loop.exec();
}

} // namespace

IDebugViews *DebugViews()
{
    return g_views;
}

void SetDebugViews(IDebugViews *views)
{
    g_views = views;
}

TDebugEnvironment TDebugEnvironment::Of(const TProjectProp *project, const TFEConfig *config)
{
    TDebugEnvironment env;
    if (config) {
        env.qmtBinary = config->qmtBinary;
        env.qmtConfigFile = config->qmtConfigFile;
    }
    if (project && project->isOpen) {
        // The interpret list without its own leading and trailing items: what remains are the
        // directory and library items.
        QStringList args;
        const TDriverInputs in = TDriverInputs::Of(project, config);
        TFESystem::MakeInterpretArgs(args, QStringLiteral("x"), in, DiskProbe());
        args.removeFirst(); // -v
        if (!args.isEmpty() && args.first() == QLatin1String("-5"))
            args.removeFirst();
        if (!args.isEmpty() && args.first() == QLatin1String("-c"))
            args.remove(0, 2);
        args.remove(args.size() - 2, 2); // -f "x"
        env.items = DebugProtocol::ProjectItems(args, project->langCompat == 1);
    }
    return env;
}

TDebuggerProc::TDebuggerProc(const QString &fileName, const QString &webArgs,
                             const QString &programArgs, const TDebugEnvironment &env,
                             QObject *parent)
    : QObject(parent), FileName(fileName), WebArgs(webArgs), ProgramArgs(programArgs),
      Environment(env)
{
    Q_ASSERT_X(!IsRelativePath(fileName), "DebuggerProc", "relative file name");
    m_startTimer = new QTimer(this);
    m_startTimer->setInterval(200);
    connect(m_startTimer, &QTimer::timeout, this, [this] {
        if (!m_startPending) {
            m_startTimer->stop();
        } else if (!Waiting && m_startClock.elapsed() > StartLimitMs) {
            m_process->setReadChannel(QProcess::StandardError);
            if (m_process->bytesAvailable() > 0)
                StartAnswered();
            else
                StartFailed();
        }
    });
}

TDebuggerProc::~TDebuggerProc()
{
    Destroying = true;
    if (Running)
        Quit();
    Terminate();
}

QString TDebuggerProc::CommandLineText() const
{
    return DebugProtocol::CommandLine(Environment.qmtBinary, WebArgs, Environment.items,
                                      Environment.qmtConfigFile, FileName, ProgramArgs);
}

void TDebuggerProc::Start()
{
    if (Running)
        return;
    Busy = false;
    Waiting = false;
    ++m_generation;
    m_errCarry.clear();
    m_outCarry.clear();
    m_carryClock.invalidate();
    m_prompts = 0;
    m_commandsSent = 0;
    m_prompting = false;
    if (IDebugViews *v = DebugViews())
        v->ClearWatch();
    const QString exe = Environment.qmtBinary;
    if (exe.isEmpty() || !QFileInfo(exe).isFile()) {
        ShowError(QStringLiteral("binary is invalid: ") + exe);
        return;
    }
    auto *p = new QProcess(this);
    p->setProgram(exe);
    p->setArguments(QProcess::splitCommand(CommandLineText().mid(exe.size())));
    p->setWorkingDirectory(QFileInfo(FileName).absolutePath());
    // A process group of its own: the break goes to it and to nothing else. It ends with the
    // IDE, however the IDE ends.
    const pid_t ide = getpid();
    p->setChildProcessModifier([ide] {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != ide)
            _exit(127);
    });
    m_startedCommandLine = CommandLineText();
    p->start();
    Running = p->waitForStarted(10000);
    if (!Running) {
        p->deleteLater();
        ShowError(QStringLiteral("Unable to open a debug process, debugger disabled."));
        return;
    }
    m_process = p;
    // The start is not waited for: its answer is taken when it comes, or by the first command
    // that needs the debugger.
    try {
        m_startPending = SendCommand(QStringLiteral("slavemode")) > 0;
    } catch (const std::exception &) {
        m_startPending = false;
    }
    if (!m_startPending) {
        Terminate();
        ShowError(QStringLiteral("Unable to open a debug process, debugger disabled."));
        return;
    }
    m_startClock.start();
    m_startTimer->start();
    connect(p, &QProcess::readyReadStandardError, this, [this, p] {
        if (Waiting || m_process != p)
            return;
        if (m_startPending)
            StartAnswered();
        else if (m_asked && TakeQuestionAnswer())
            FinishQuestion();
    });
    connect(p, &QProcess::finished, this, [this, p] {
        if (Waiting || m_process != p)
            return;
        if (m_startPending)
            AwaitStart(); // reports the failure
        else
            FailQuestions(); // the next command finds the process gone and starts it again
    });
}

void TDebuggerProc::StartFailed()
{
    m_startPending = false;
    Terminate();
    ShowError(QStringLiteral("Unable to open a debug process, debugger disabled."));
}

void TDebuggerProc::StartAnswered()
{
    m_startPending = false;
    m_startTimer->stop();
    SendQuestionsLater();
    // Any answer will do.
    const QStringList lines = TakeAnswer();
    if (IDebugViews *v = DebugViews(); v && v->WatcherShowing())
        v->AppendWatch(IDebugViews::wpFromDebugger, lines);
    ReportMessages(lines);
    PumpOutput();
}

bool TDebuggerProc::AwaitStart()
{
    if (!m_startPending)
        return Running;
    const quint64 generation = m_generation;
    bool ok = false;
    try {
        ok = WaitForResponse(StartLimitMs);
    } catch (const std::exception &) {
        ok = false;
    }
    if (generation != m_generation)
        return Running; // a restart or an end came in meanwhile
    if (ok) {
        StartAnswered();
        return Running;
    }
    StartFailed();
    return false;
}

void TDebuggerProc::IsAlive()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        throw EDebugProc();
}

void TDebuggerProc::Restart()
{
    // Questions outlive the process: the new one answers them.
    QList<TQuestion> questions = std::move(m_questions);
    m_questions.clear();
    if (m_asked)
        questions.prepend(std::move(*m_asked));
    m_asked.reset();
    const auto startAgain = [this] {
        if (Running) {
            try {
                IsAlive();
                Quit();
                Start();
                return;
            } catch (const std::exception &) {
            }
        }
        Terminate();
        Start();
    };
    startAgain();
    // No program runs in a new process: whoever shows one paused or running learns so.
    if (Running) {
        if (IDebugViews *v = DebugViews())
            v->ClearLocals();
        if (OnLocation)
            OnLocation(this, QStringLiteral("#f"), 0);
    }
    m_questions = questions + m_questions;
    if (Running)
        SendQuestionsLater();
    else
        FailQuestions();
}

void TDebuggerProc::Quit()
{
    // A question on its way is not waited for either.
    if (Running && !Waiting && !m_startPending && !m_asked && m_process) {
        try {
            if (SendCommand(QStringLiteral("quit")) > 0 && m_process) {
                m_process->closeWriteChannel();
                // A moment to clean up, with the GUI running.
                if (m_process->state() != QProcess::NotRunning) {
                    QEventLoop loop;
                    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
                    connect(m_process, &QProcess::finished, &loop, &QEventLoop::quit);
                    loop.exec();
                }
            }
        } catch (const std::exception &) {
        }
    }
    Terminate();
}

void TDebuggerProc::Terminate()
{
    ++m_generation;
    Running = false;
    Busy = false;
    Waiting = false;
    m_startPending = false;
    m_startTimer->stop();
    FailQuestions();
    if (QProcess *p = m_process) {
        m_process = nullptr;
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning) {
            ::kill(-pid_t(p->processId()), SIGKILL);
            p->kill();
            p->waitForFinished(2000);
        }
        p->deleteLater();
    }
}

int TDebuggerProc::SendCommand(const QString &text)
{
    if (!Running || Waiting)
        return 0;
    if (m_startPending && !AwaitStart())
        return 0;
    if (m_asked && !AwaitQuestion())
        return 0;
    IsAlive();
    if (!Destroying) {
        if (IDebugViews *v = DebugViews(); v && v->WatcherShowing())
            v->AppendWatch(IDebugViews::wpToDebugger, {text});
    }
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    const qint64 n = m_process->write(bytes);
    if (n != bytes.size())
        throw EDebugProc();
    ++m_commandsSent; // each answered with one prompt by a back end that prompts
    m_process->waitForBytesWritten(1000);
    return int(n);
}

bool TDebuggerProc::WaitForResponse(int limitMs)
{
    const quint64 generation = m_generation;
    Waiting = true;
    const bool busy = Busy;
    SendMainWindow(WM_PROGRESSSTART);
    qint64 waiting = 0;
    QElapsedTimer clock;
    clock.start();
    try {
        for (;;) {
            SendMainWindow(WM_PROGRESSSTEP);
            if (generation != m_generation || !m_process)
                break;
            m_process->setReadChannel(QProcess::StandardError);
            waiting = m_process->bytesAvailable();
            if (waiting > 0)
                break;
            PumpOutput();
            // Output still waiting after a slice: the next slice after one turn of the loop.
            m_process->setReadChannel(QProcess::StandardOutput);
            WaitForNews(m_process, m_process->bytesAvailable() > 0 ? 0 : 50);
            if (generation != m_generation)
                break;
            IsAlive();
            if (Busy != busy)
                break;
            if (limitMs > 0 && clock.elapsed() > limitMs)
                break;
        }
    } catch (...) {
        SendMainWindow(WM_PROGRESSSTOP);
        if (generation == m_generation)
            Waiting = false;
        throw;
    }
    SendMainWindow(WM_PROGRESSSTOP);
    if (generation != m_generation)
        return false;
    Waiting = false;
    SendQuestionsLater();
    return waiting > 0;
}

QStringList TDebuggerProc::ReadPipe(bool errorChannel, qint64 maxBytes)
{
    if (!m_process)
        return {};
    m_process->setReadChannel(errorChannel ? QProcess::StandardError
                                           : QProcess::StandardOutput);
    const QByteArray bytes = m_process->read(maxBytes);
    const bool more = m_process->bytesAvailable() > 0;
    return DebugProtocol::SplitRead(bytes, more, errorChannel ? m_errCarry : m_outCarry);
}

void TDebuggerProc::PumpOutput(bool wholeLines)
{
    // Everything that waits, handed on at once: nothing is left behind when a run ends, and
    // a program that prints a lot costs one append per poll, not one per chunk.
    if (!Running || !m_process)
        return;
    m_process->setReadChannel(QProcess::StandardOutput);
    // While the program runs, one pass hands on at most a slice, so that a flood of output
    // leaves the event loop turning between slices; the rest comes at the next pass.
    constexpr qint64 Slice = 256 * 1024;
    while ((wholeLines || m_process->bytesAvailable() < Slice) && m_process->waitForReadyRead(0)) {
    }
    constexpr qint64 QuietMs = 300;
    const bool quiet = !m_outCarry.isEmpty() && m_carryClock.isValid()
                       && m_carryClock.elapsed() > QuietMs;
    if (m_process->bytesAvailable() <= 0 && ((!wholeLines && !quiet) || m_outCarry.isEmpty()))
        return;
    // A line still being written waits for its end, unless the program has stopped or has
    // written nothing more for a while (a question without a line end, waiting for input).
    const bool whole = wholeLines || (quiet && m_process->bytesAvailable() <= 0);
    const QByteArray bytes = wholeLines ? m_process->readAll() : m_process->read(Slice);
    const qsizetype carried = m_outCarry.size();
    QStringList lines = DebugProtocol::SplitRead(bytes, !whole, m_outCarry);
    if (m_outCarry.isEmpty())
        m_carryClock.invalidate();
    else if (m_outCarry.size() != carried || !m_carryClock.isValid())
        m_carryClock.start();
    const int prompts = int(std::count_if(lines.cbegin(), lines.cend(), [](const QString &l) {
        return l.trimmed() == QLatin1String("(pdb)");
    }));
    m_prompts += prompts;
    m_prompting = m_prompting || prompts > 0;
    if (DebugProtocol::IsBarePrompt(lines))
        return;
    // The prompt that follows each answer is not the program's output.
    lines.removeAll(QStringLiteral("(pdb)"));
    if (lines.isEmpty())
        return;
    if (OnOutput)
        OnOutput(this, lines);
    if (IDebugViews *v = DebugViews(); v && v->WatcherShowing())
        v->AppendWatch(IDebugViews::wpProgramOutput, lines);
}

void TDebuggerProc::ReadChunk(QStringList &lines, bool program)
{
    if (!Running)
        throw EDebugProc();
    // A program runs as long as it likes; any other answer is due within moments, and when
    // it does not come the user decides whether to wait on.
    while (!WaitForResponse(program ? 0 : AnswerLimitMs)) {
        if (!Running || !m_process || program)
            throw EDebugProc();
        const TMsgResult answer = UserDialogs().MessageBox(
            TMsgKind::Warning, QString(),
            QStringLiteral("The debugger does not answer. Reset the debug session?"),
            mbYes | mbNo, mrYes);
        if (answer == mrYes || !Running)
            throw EDebugProc();
    }
    const QStringList got = TakeAnswer();
    lines += got;
    if (IDebugViews *v = DebugViews(); v && v->WatcherShowing())
        v->AppendWatch(IDebugViews::wpFromDebugger, got);
}

QStringList TDebuggerProc::TakeAnswer()
{
    // The whole answer. A long one comes in several reads, and a read may end at the end of
    // any line: qmt prompts only after the last byte of an answer, so from a back end that
    // prompts it is read until the prompt has come. Otherwise a read that ends inside a line
    // waits a little for the rest of it. Either wait ends when the back end falls silent.
    QByteArray bytes = m_errCarry;
    m_errCarry.clear();
    QElapsedTimer quiet;
    quiet.start();
    while (m_process) {
        m_process->setReadChannel(QProcess::StandardError);
        const QByteArray got = m_process->readAll();
        if (!got.isEmpty())
            quiet.restart();
        bytes += got;
        const bool lineEnded = bytes.endsWith('\n');
        if (lineEnded && (!m_prompting || m_prompts >= m_commandsSent))
            break;
        if (quiet.elapsed() > (m_prompting ? AnswerLimitMs : 50)
            || m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(10);
        PumpOutput();
    }
    QByteArray none;
    return DebugProtocol::SplitRead(bytes, false, none);
}

void TDebuggerProc::ReportMessages(const QStringList &lines)
{
    for (const QString &l : DebugProtocol::MessageLines(lines))
        if (OnMessage)
            OnMessage(this, l);
}

bool TDebuggerProc::FindLocation(QStringList &lines)
{
    const DebugProtocol::TLocation loc = DebugProtocol::FindLocation(lines);
    if (!loc.found)
        return false;
    if (loc.file == QLatin1String("#f")) {
        if (IDebugViews *v = DebugViews())
            v->ClearLocals();
    }
    if (OnLocation)
        OnLocation(this, NormalizePath(loc.file), loc.line);
    return true;
}

bool TDebuggerProc::ReadResponse(QStringList *lines, bool program)
{
    QStringList temp;
    QStringList &l = lines ? *lines : temp;
    ReadChunk(l, program);
    ReportMessages(l);
    const bool found = FindLocation(l);
    PumpOutput(true);
    return found;
}

bool TDebuggerProc::Guarded(const std::function<void()> &step)
{
    const quint64 generation = m_generation;
    try {
        step();
        return true;
    } catch (const std::exception &) {
        if (generation == m_generation && !Destroying)
            Restart();
        return false;
    }
}

bool TDebuggerProc::ShortCommand(const QString &text, QStringList *lines)
{
    if (!Running || Waiting)
        return false;
    bool sent = false;
    const bool ok = Guarded([&] {
        sent = SendCommand(text) > 0;
        if (sent)
            ReadResponse(lines);
    });
    return ok && sent;
}

bool TDebuggerProc::Execute(const QString &text)
{
    if (!Running || Waiting || Busy)
        return false;
    const quint64 generation = m_generation;
    Busy = true;
    Guarded([&] {
        if (SendCommand(text) <= 0)
            return;
        QStringList lines;
        for (;;) {
            WaitForResponse(0);
            if (!Busy || generation != m_generation)
                break;
            lines.clear();
            if (ReadResponse(&lines, true))
                break;
        }
    });
    if (generation == m_generation)
        Busy = false;
    SendQuestionsLater();
    return true;
}

bool TDebuggerProc::Reset()
{
    if (!Running)
        return false;
    // New arguments or settings reach the program only through a new process.
    if (Busy || (!Waiting && CommandLineText() != m_startedCommandLine))
        Restart();
    else if (!Waiting)
        ShortCommand(QStringLiteral("reset"), nullptr);
    return true;
}

bool TDebuggerProc::Interrupt()
{
    if (!Running)
        return false;
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        Restart();
        return false;
    }
    return ::kill(-pid_t(m_process->processId()), SIGINT) == 0;
}

bool TDebuggerProc::Backtrace()
{
    if (!Running || Waiting)
        return false;
    return Guarded([&] {
        if (SendCommand(QStringLiteral("backtrace")) <= 0)
            return;
        QStringList lines;
        ReadChunk(lines);
        FindLocation(lines);
        if (IDebugViews *v = DebugViews())
            v->SetCallStack(lines);
    });
}

bool TDebuggerProc::Locals()
{
    if (!Running || Waiting)
        return false;
    return Guarded([&] {
        if (SendCommand(QStringLiteral("locals")) <= 0)
            return;
        QStringList lines;
        ReadChunk(lines);
        FindLocation(lines);
        const TVariableTable table = DebugProtocol::ReadVariables(lines);
        if (IDebugViews *v = DebugViews())
            v->SetLocals(table);
    });
}

bool TDebuggerProc::SetBreakpoint(const QString &file, int line, const QString &suffix)
{
    Q_ASSERT_X(line >= 1, "DebuggerProc", "breakpoint line below 1");
    return ShortCommand(QStringLiteral("break %1:%2").arg(file).arg(line) + suffix, nullptr);
}

bool TDebuggerProc::ClearBreakpoint(const QString &file, int line)
{
    Q_ASSERT_X(line >= 1, "DebuggerProc", "breakpoint line below 1");
    return ShortCommand(QStringLiteral("clear %1:%2").arg(file).arg(line), nullptr);
}

bool TDebuggerProc::SetExceptionBreak(bool on)
{
    return ShortCommand(on ? QStringLiteral("exceptions on") : QStringLiteral("exceptions off"),
                        nullptr);
}

bool TDebuggerProc::ClearAllBreakpoints()
{
    return ShortCommand(QStringLiteral("clearall"), nullptr);
}

bool TDebuggerProc::LineInfo(const QString &file, QList<int> &numbers)
{
    QStringList lines;
    if (!ShortCommand(QStringLiteral("lineinfo ") + file, &lines))
        return false;
    numbers += DebugProtocol::LineNumbers(lines);
    return true;
}

bool TDebuggerProc::WriteAside(const QByteArray &bytes)
{
    if (!Running || !m_process || m_process->state() != QProcess::Running)
        return false;
    if (IDebugViews *v = DebugViews(); v && v->WatcherShowing())
        v->AppendWatch(IDebugViews::wpToDebugger, {QString::fromLocal8Bit(bytes).trimmed()});
    return m_process->write(bytes) == bytes.size();
}

bool TDebuggerProc::SendProgramInput(const QString &text)
{
    QByteArray bytes;
    for (const QString &line : text.split(QLatin1Char('\n')))
        bytes += "input " + line.toLocal8Bit().replace('\r', QByteArray()) + '\n';
    return WriteAside(bytes);
}

bool TDebuggerProc::EndProgramInput()
{
    return WriteAside("endinput\n");
}

bool TDebuggerProc::Evaluate(const QString &text, QStringList &lines)
{
    if (!Running || Waiting)
        return false;
    return Guarded([&] {
        if (SendCommand(text) <= 0)
            return;
        QStringList got;
        ReadChunk(got);
        FindLocation(got);
        lines += got;
    });
}
