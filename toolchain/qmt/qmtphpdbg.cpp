// Driving phpdbg: its start in a process group of its own, commands and answers up to its
// prompt, and the program's output read from the FIFO.
#include "qmtphpdbg.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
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

TPhpDbg::~TPhpDbg()
{
    Stop();
    for (int fd : {m_inputFd, m_inputTty})
        if (fd >= 0)
            close(fd);
}

bool TPhpDbg::OpenInput()
{
    if (m_inputFd >= 0)
        return true;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    const char *name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const int tty = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (tty < 0) {
        close(master);
        return false;
    }
    // Lines as typed, without an echo that nobody would read.
    termios t;
    if (tcgetattr(tty, &t) == 0) {
        t.c_lflag &= tcflag_t(~(ECHO | ECHONL));
        t.c_lflag |= ICANON;
        tcsetattr(tty, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    m_inputFd = master;
    m_inputTty = tty;
    m_input = QFile::decodeName(name);
    return true;
}

QString TPhpDbg::RunCommand()
{
    // Without a terminal the program reads an empty input, never phpdbg's commands.
    return QStringLiteral("run < ") + (OpenInput() ? m_input : QStringLiteral("/dev/null"));
}

void TPhpDbg::DropProgramInput()
{
    if (m_inputTty >= 0)
        tcflush(m_inputTty, TCIFLUSH);
}

void TPhpDbg::ReadCommands()
{
    char buf[8192];
    for (;;) {
        const ssize_t n = read(0, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            m_commandsEnded = true;
            break;
        }
        if (n < 0)
            break;
        m_commandBytes.append(buf, size_t(n));
    }
    size_t nl;
    while ((nl = m_commandBytes.find('\n')) != std::string::npos) {
        std::string line = m_commandBytes.substr(0, nl);
        m_commandBytes.erase(0, nl + 1);
        const bool input = line.rfind("input ", 0) == 0 || line == "input";
        if (input || line == "endinput") {
            // A line for the program, or the end of its input (end-of-file at a line's
            // start). What the program does not read waits in the terminal, up to its limit.
            const std::string text = input ? line.substr(line.size() > 5 ? 6 : 5) + '\n'
                                           : std::string(1, '\x04');
            if (OpenInput()) {
                [[maybe_unused]] const ssize_t w = write(m_inputFd, text.data(), text.size());
            }
        } else {
            m_commands.push_back(std::move(line));
        }
    }
    if (m_commandsEnded && !m_commandBytes.empty()) {
        m_commands.push_back(std::move(m_commandBytes));
        m_commandBytes.clear();
    }
}

bool TPhpDbg::NextCommand(std::string *line)
{
    static const bool nonBlocking = fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) == 0;
    (void)nonBlocking;
    for (;;) {
        if (!m_commands.empty()) {
            *line = std::move(m_commands.front());
            m_commands.erase(m_commands.begin());
            return true;
        }
        if (m_commandsEnded)
            return false;
        pollfd fd = {0, POLLIN, 0};
        if (poll(&fd, 1, -1) < 0 && errno != EINTR)
            return false;
        ReadCommands();
    }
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
        // While the program runs, the IDE may send it input.
        pollfd fds[4] = {{m_out, POLLIN, 0}, {m_fifoFd, POLLIN, 0}, {g_sigPipe[0], POLLIN, 0},
                         {runs && !m_commandsEnded ? 0 : -1, POLLIN, 0}};
        const int n = poll(fds, 4, breakClock.isValid() ? 100 : 200);
        if (fds[3].revents & (POLLIN | POLLHUP | POLLERR))
            ReadCommands();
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
