// The process runner. On every pass it drains everything waiting on both pipes (a fixed
// small read per pass would throttle chatty tools without changing the lines produced).
#include "processrunner.h"

#include "common/mainnotify.h"
#include "common/userdialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

QPointer<QProcess> g_running;

constexpr int PassMilliseconds = 50;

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
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    timer.start(PassMilliseconds);
    loop.exec();
}

} // namespace

QStringList TLineSplitter::Feed(const QByteArray &chunk)
{
    QStringList lines;
    QByteArray data = m_carry;
    data.reserve(m_carry.size() + chunk.size());
    for (const char c : chunk) {
        if (c != '\r')
            data.append(c);
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = data.indexOf('\n', start);
        if (lf < 0)
            break;
        lines.append(DecodeLine(data.mid(start, lf - start)));
        start = lf + 1;
    }
    m_carry = data.mid(start);
    return lines;
}

QString TLineSplitter::TakeRest()
{
    const QString rest = DecodeLine(m_carry);
    m_carry.clear();
    return rest;
}

QString DecodeLine(const QByteArray &bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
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

void AbortRunningProcess()
{
    QProcess *p = g_running.data();
    if (!p || p->state() == QProcess::NotRunning)
        return;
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
    if (process.waitForStarted(-1)) {
        QPointer<QProcess> previous = g_running;
        g_running = &process;
        while (process.state() != QProcess::NotRunning) {
            if (showProgress)
                SendMainWindow(WM_PROGRESSSTEP);
            WaitOnePass(process, showProgress);
            out.Drain(process.readAllStandardOutput());
            err.Drain(process.readAllStandardError());
        }
        g_running = previous;
    }
    out.Drain(process.readAllStandardOutput());
    err.Drain(process.readAllStandardError());
    out.Finish();
    err.Finish();

    if (showProgress)
        SendMainWindow(WM_PROGRESSSTOP);
    return 1;
}
