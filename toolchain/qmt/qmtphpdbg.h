// The phpdbg child of qmt -g: started in a process group of its own with the program's
// output on a FIFO, one command at a time up to its prompt, broken into with SIGINT only while
// the program runs.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <iostream>
#include <string>
#include <vector>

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
    ~TPhpDbg();

    bool Start();
    void Stop();
    bool Alive() const { return m_pid > 0; }
    // Sends one command and returns phpdbg's answer up to its next prompt. A command that
    // runs the program has no time limit and may be broken into with SIGINT; others give
    // up after a while. False when phpdbg died or hung (it is then stopped).
    bool Command(const QString &command, bool runs, QString *answer);
    // The command that starts the program. Its standard input is a terminal of its own
    // (phpdbg's is the commands): lines the IDE sends for it, an end of input when asked.
    QString RunCommand();
    // Input the program left unread goes with its run.
    void DropProgramInput();
    // The next line of the IDE from qmt's standard input; false at its end. Lines for the
    // program's input ("input TEXT", "endinput") are passed on as they arrive, also while
    // the program runs, and never returned.
    bool NextCommand(std::string *line);
    // Moves program output waiting in the FIFO to standard output.
    void PumpProgramOutput();
    // Program output that did not come through the FIFO.
    void WriteProgramOutput(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        std::cout.write(bytes.constData(), bytes.size());
        std::cout.flush();
        m_lineOpen = !bytes.endsWith('\n');
    }
    // Ends a line the program's output left open, so that what follows starts a line.
    void EndOutputLine()
    {
        if (m_lineOpen)
            std::cout << '\n';
        m_lineOpen = false;
    }

private:
    bool ReadToPrompt(bool runs, int limitMs, QString *answer);
    // Reads what waits on qmt's standard input (it never blocks).
    void ReadCommands();
    bool OpenInput();

    QString m_phpdbg;
    QStringList m_items;
    QString m_wrapper;
    QString m_fifo;
    QStringList m_env;
    QString m_input;     // the program's terminal
    int m_inputFd = -1;  // its master side: what is written there, the program reads
    int m_inputTty = -1; // its own side, held open so that its settings and input stay
    std::string m_commandBytes;
    std::vector<std::string> m_commands;
    bool m_commandsEnded = false;
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_fifoFd = -1;
    bool m_lineOpen = false;
};
