// The phpdbg child of qmt -g: started in a process group of its own with the program's
// output on a FIFO, one command at a time up to its prompt, broken into with SIGINT only while
// the program runs.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <iostream>

// qmt's own SIGINT arrives here (written by the signal handler, read while phpdbg runs).
extern int g_sigPipe[2];

class TPhpDbg {
public:
    TPhpDbg(QString phpdbg, QStringList items, QString wrapper, QString fifo,
            QStringList env)
        : m_phpdbg(std::move(phpdbg)), m_items(std::move(items)), m_wrapper(std::move(wrapper)),
          m_fifo(std::move(fifo)), m_env(std::move(env))
    {
    }
    ~TPhpDbg() { Stop(); }

    bool Start();
    void Stop();
    bool Alive() const { return m_pid > 0; }
    // Sends one command and returns phpdbg's answer up to its next prompt. A command that
    // runs the program has no time limit and may be broken into with SIGINT; others give
    // up after a while. False when phpdbg died or hung (it is then stopped).
    bool Command(const QString &command, bool runs, QString *answer);
    // Moves program output waiting in the FIFO to standard output.
    void PumpProgramOutput();
    // Ends a line the program's output left open, so that what follows starts a line.
    void EndOutputLine()
    {
        if (m_lineOpen)
            std::cout << '\n';
        m_lineOpen = false;
    }

private:
    bool ReadToPrompt(bool runs, int limitMs, QString *answer);

    QString m_phpdbg;
    QStringList m_items;
    QString m_wrapper;
    QString m_fifo;
    QStringList m_env;
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_fifoFd = -1;
    bool m_lineOpen = false;
};
