// The process runner. On every pass it drains everything waiting on both pipes (a fixed
// small read per pass would throttle chatty tools without changing the lines produced).
#include "processrunner.h"

#include "common/mainnotify.h"
#include "common/userdialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

QPointer<QProcess> g_running;
TRunOutcome g_lastOutcome;
bool g_abortRequested = false;

constexpr int PassMilliseconds = 50;
// How long one pass hands lines over before the window gets its turn again.
constexpr int DrainMilliseconds = 20;

struct TStream {
    TLineSplitter splitter;
    ILineSink *sink = nullptr;
    const TLineEvent *event = nullptr;

    void Drain(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        const QStringList lines = splitter.Feed(bytes);
        if (lines.isEmpty())
            return;
        if (sink)
            sink->AppendLines(lines);
        if (event && *event) {
            for (const QString &l : lines)
                (*event)(l);
        }
    }
    void Finish()
    {
        const QString rest = splitter.TakeRest();
        if (!rest.isEmpty() && sink)
            sink->AppendLines({rest});
    }
};

// Waits up to one pass for the child, keeping the GUI alive when asked to.
void WaitOnePass(QProcess &process, bool pumpEvents)
{
    if (!pumpEvents || !QCoreApplication::instance()) {
        process.waitForFinished(PassMilliseconds);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    bool woken = false;
    timer.setSingleShot(true);
    const auto wake = [&] {
        woken = true;
        loop.quit();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, wake);
    QObject::connect(&process, &QProcess::finished, &loop, wake);
    // Output ends the wait too: it is handed over at once, not at the end of the pass.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, wake);
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, wake);
    QElapsedTimer elapsed;
    elapsed.start();
    timer.start(PassMilliseconds);
    loop.exec();
    if (woken)
        return;
    // The loop would not run: the application has been asked to quit, and a local loop
    // returns at once from then on. Nobody is left to read the tool's output, so the tool is
    // stopped, and the rest of the pass is a blocking wait, never a spin.
    if (g_running == &process)
        AbortRunningProcess();
    process.waitForFinished(qMax<qint64>(1, PassMilliseconds - elapsed.elapsed()));
}

bool HasPending(QProcess &process)
{
    const QProcess::ProcessChannel keep = process.readChannel();
    process.setReadChannel(QProcess::StandardOutput);
    const bool out = process.bytesAvailable() > 0;
    process.setReadChannel(QProcess::StandardError);
    const bool err = process.bytesAvailable() > 0;
    process.setReadChannel(keep);
    return out || err;
}

// Hands over what is waiting on both streams, in slices, until the pass has lasted its 20 ms,
// so progress keeps its rhythm however fast the child writes; the rest waits for the next pass.
// Small slices keep the last one from running far past the budget.
void DrainWithBudget(QProcess &process, TStream &out, TStream &err, const QElapsedTimer &pass)
{
    constexpr qint64 Slice = 1 << 16;
    bool more = true;
    bool first = true;
    while (more && (first || pass.elapsed() < DrainMilliseconds)) {
        first = false;
        process.setReadChannel(QProcess::StandardOutput);
        const QByteArray o = process.read(Slice);
        process.setReadChannel(QProcess::StandardError);
        const QByteArray e = process.read(Slice);
        out.Drain(o);
        err.Drain(e);
        more = !o.isEmpty() || !e.isEmpty();
    }
}

void DrainAll(QProcess &process, TStream &out, TStream &err)
{
    out.Drain(process.readAllStandardOutput());
    err.Drain(process.readAllStandardError());
}

} // namespace

QStringList TLineSplitter::Feed(const QByteArray &chunk)
{
    QByteArray data = chunk;
    if (data.contains('\r'))
        data.replace('\r', QByteArray());
    if (!m_carry.isEmpty())
        data.prepend(m_carry);
    const qsizetype lastLf = data.lastIndexOf('\n');
    if (lastLf < 0) {
        m_carry = data;
        return {};
    }
    m_carry = data.mid(lastLf + 1);
    // A multi-byte character never spans a line feed, so the complete lines decode in one go.
    const QString text = DecodeLine(QByteArrayView(data.constData(), lastLf));
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0) {
            lines.append(text.mid(start));
            break;
        }
        lines.append(text.mid(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

QString TLineSplitter::TakeRest()
{
    const QString rest = DecodeLine(m_carry);
    m_carry.clear();
    return rest;
}

QString DecodeLine(QByteArrayView bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
    if (bytes.contains('\0'))
        text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    return text;
}

QString CommandLineText(const QString &executable, const QStringList &args)
{
    return executable + QLatin1Char(' ') + args.join(QLatin1Char(' '));
}

QProcess *RunningProcess()
{
    return g_running.data();
}

TRunOutcome LastRunOutcome()
{
    return g_lastOutcome;
}

void AbortRunningProcess()
{
    QProcess *p = g_running.data();
    if (!p || p->state() == QProcess::NotRunning)
        return;
    g_abortRequested = true;
    const qint64 pid = p->processId();
    // The child leads its own process group, so its own children (a PHP interpreter
    // started by the compiler) end with it.
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    p->kill();
}

int RunProcess(const QStringList &args, const QString &executable, ILineSink *outLines,
               ILineSink *errLines, const QString &title, bool showProgress,
               const TLineEvent &onOutLine, const TLineEvent &onErrLine)
{
    g_lastOutcome = TRunOutcome();
    if (executable.isEmpty()) {
        ShowError(QStringLiteral("binary is not set"));
        return -1;
    }
    if (!QFileInfo(executable).isFile()) {
        ShowError(QStringLiteral("binary is invalid: ") + executable);
        return -1;
    }

    const QString argText = args.join(QLatin1Char(' '));
    if (errLines)
        errLines->AppendLines({CommandLineText(executable, args)});
    if (showProgress) {
        SendMainWindow(WM_PROGRESSSTART,
                       title.isEmpty()
                           ? QStringLiteral("Running ") + QFileInfo(executable).fileName()
                           : title);
    }

    QProcess process;
    process.setProgram(executable);
    // The text is split the way the tools expect: blanks separate, double quotes group.
    process.setArguments(QProcess::splitCommand(argText));
    process.setWorkingDirectory(QDir::currentPath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });

    TStream out{{}, outLines, &onOutLine};
    TStream err{{}, errLines, &onErrLine};

    process.start();
    const bool started = process.waitForStarted(-1);
    g_abortRequested = false;
    if (started) {
        QPointer<QProcess> previous = g_running;
        g_running = &process;
        while (process.state() != QProcess::NotRunning || HasPending(process)) {
            QElapsedTimer pass;
            pass.start();
            if (showProgress)
                SendMainWindow(WM_PROGRESSSTEP);
            // With a backlog there is no reason to wait; the events still get their turn.
            if (HasPending(process)) {
                if (showProgress && QCoreApplication::instance())
                    QCoreApplication::processEvents();
            } else {
                WaitOnePass(process, showProgress);
            }
            DrainWithBudget(process, out, err, pass);
        }
        g_running = previous;
    }
    DrainAll(process, out, err);
    out.Finish();
    err.Finish();
    TRunOutcome outcome;
    outcome.started = started;
    outcome.aborted = g_abortRequested;
    outcome.normalExit = started && process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = outcome.normalExit ? process.exitCode() : -1;
    g_abortRequested = false;
    g_lastOutcome = outcome;

    if (showProgress)
        SendMainWindow(WM_PROGRESSSTOP);
    return 1;
}
