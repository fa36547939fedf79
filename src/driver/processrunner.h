// Running an external tool as a child process and capturing what it prints: both output
// streams are split into lines and handed to line sinks, with optional progress
// notifications to the main window and an abort. Every tool but the debugger runs here.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

// Where captured lines go: a private list, or a pane of the main window. Lines arrive in
// batches (all complete lines of one read), so a pane can append them in one go.
class ILineSink {
public:
    virtual ~ILineSink() = default;
    virtual void AppendLines(const QStringList &lines) = 0;
};

class TStringListSink : public ILineSink {
public:
    void AppendLines(const QStringList &lines) override { this->lines += lines; }
    QStringList lines;
};

// Called with each complete line (not with a last unterminated piece).
using TLineEvent = std::function<void(const QString &line)>;

// Runs executable with the argument items joined by blanks. Returns -1 (after an error box)
// when the executable is not set or does not exist, otherwise 1, whatever the child did.
// The command line is echoed as the first line of errLines.
int RunProcess(const QStringList &args, const QString &executable, ILineSink *outLines,
               ILineSink *errLines, const QString &title, bool showProgress,
               const TLineEvent &onOutLine = {}, const TLineEvent &onErrLine = {});

// How the last RunProcess ended, for callers that must tell success from failure.
struct TRunOutcome {
    bool started = false;    // the child ran (false when it could not be started at all)
    bool aborted = false;    // AbortRunningProcess ended it
    bool normalExit = false; // it exited by itself rather than by a signal
    int exitCode = -1;
    bool Succeeded() const { return started && !aborted && normalExit && exitCode == 0; }
};
TRunOutcome LastRunOutcome();

// Ends the running child, if any; RunProcess then finishes normally.
void AbortRunningProcess();
// The child that is running now, or null.
QProcess *RunningProcess();

// The command line as it is echoed: the executable unquoted, a blank, the items joined by
// blanks.
QString CommandLineText(const QString &executable, const QStringList &args);

// Splits raw bytes of one stream into lines. Carriage returns are dropped wherever they stand;
// a line ends at a line feed; text after the last line feed waits in the carry.
class TLineSplitter {
public:
    QStringList Feed(const QByteArray &chunk);
    // The unterminated rest, cleared; empty when there is none.
    QString TakeRest();

private:
    QByteArray m_carry;
};

// Bytes of one line as text: UTF-8 where valid (invalid sequences become U+FFFD), and a NUL
// byte becomes U+FFFD too, since the panes cannot show it.
QString DecodeLine(QByteArrayView bytes);
