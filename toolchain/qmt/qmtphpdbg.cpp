// Driving phpdbg: its start in a process group of its own, commands and answers up to its
// prompt, and the program's output read from the FIFO.
#include "qmtphpdbg.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

extern char **environ;

int g_sigPipe[2] = {-1, -1};

bool TPhpDbg::Start()
{
    Stop();
    if (m_fifoFd < 0) {
        // Opened for reading and writing, so it never reports an end between two runs.
        m_fifoFd = open(QFile::encodeName(m_fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fifoFd < 0)
            return false;
    }
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    QList<QByteArray> argStore{QFile::encodeName(m_phpdbg), "-q", "-b"};
    for (const QString &i : m_items)
        argStore << i.toLocal8Bit();
    argStore << "-e" << QFile::encodeName(m_wrapper);
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QList<QByteArray> envStore;
    for (const QString &e : m_env)
        envStore << e.toLocal8Bit();
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    char **env = m_env.isEmpty() ? environ : envp.data();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so a break meant for qmt does not reach it; and it ends
        // with qmt, however qmt ends.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        signal(SIGINT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(fromChild[1], 2);
        execve(argv[0], argv.data(), env);
        _exit(127);
    }
    const int rc = pid > 0 ? 0 : -1;
    close(toChild[0]);
    close(fromChild[1]);
    if (rc != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    m_pid = pid;
    m_in = toChild[1];
    m_out = fromChild[0];
    fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
    QString banner;
    return ReadToPrompt(false, 15000, &banner);
}

void TPhpDbg::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_in >= 0)
        close(m_in);
    if (m_out >= 0)
        close(m_out);
    m_in = m_out = -1;
    PumpProgramOutput();
}

void TPhpDbg::PumpProgramOutput()
{
    if (m_fifoFd < 0)
        return;
    char buf[8192];
    for (;;) {
        const ssize_t n = read(m_fifoFd, buf, sizeof buf);
        if (n <= 0)
            break;
        std::cout.write(buf, n);
        m_lineOpen = buf[n - 1] != '\n';
    }
    std::cout.flush();
}

bool TPhpDbg::Command(const QString &command, bool runs, QString *answer)
{
    if (m_pid <= 0)
        return false;
    if (runs) {
        // A break that came while nothing ran is stale.
        char c[64];
        while (read(g_sigPipe[0], c, sizeof c) > 0) {
        }
    }
    const QByteArray line = command.toLocal8Bit() + '\n';
    if (write(m_in, line.constData(), size_t(line.size())) != line.size()) {
        Stop();
        return false;
    }
    return ReadToPrompt(runs, runs ? -1 : 10000, answer);
}

bool TPhpDbg::ReadToPrompt(bool runs, int limitMs, QString *answer)
{
    static const QByteArray prompt("prompt> ");
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    bool broke = false;
    QElapsedTimer breakClock; // since a break reached the running program
    for (;;) {
        pollfd fds[3] = {{m_out, POLLIN, 0}, {m_fifoFd, POLLIN, 0}, {g_sigPipe[0], POLLIN, 0}};
        const int n = poll(fds, 3, breakClock.isValid() ? 100 : 200);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            PumpProgramOutput();
        if (fds[2].revents & POLLIN) {
            char c[64];
            [[maybe_unused]] const ssize_t r = read(g_sigPipe[0], c, sizeof c);
            // A break only reaches a running program; phpdbg at its prompt would hang on it.
            if (runs) {
                kill(m_pid, SIGINT);
                breakClock.start();
            }
        }
        // A program blocked in a system call (reading its input) never looks at the first
        // break; a second one makes phpdbg stop it where it waits.
        if (breakClock.isValid() && breakClock.elapsed() > 700) {
            kill(m_pid, SIGINT);
            breakClock.invalidate();
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[16384];
            const ssize_t r = read(m_out, buf, sizeof buf);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
                *answer = QString::fromLocal8Bit(got);
                Stop();
                return false;
            }
            if (r > 0)
                got.append(buf, r);
            if (got.endsWith(prompt)) {
                got.chop(prompt.size());
                PumpProgramOutput();
                *answer = QString::fromLocal8Bit(got);
                return true;
            }
        }
        if (limitMs >= 0 && clock.elapsed() > limitMs) {
            // A hanging evaluation is broken into once, then phpdbg is given up.
            if (!broke) {
                kill(m_pid, SIGINT);
                broke = true;
                limitMs += 3000;
                continue;
            }
            *answer = QString::fromLocal8Bit(got);
            Stop();
            return false;
        }
    }
    Stop();
    return false;
}
