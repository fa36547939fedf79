// The debug mode of the qmt stand-in (-g FILE): it speaks the IDE's debugger line protocol on
// its standard streams (commands in, answers on standard error, the program's output and the
// prompt on standard output) and drives PHP's own debugger, phpdbg, underneath.
#pragma once

#include "qmtargs.h"
#include "qmtenv.h"

#include <QList>
#include <QString>
#include <QStringList>

// phpdbg: QMT_PHPDBG when set, else phpdbg8.2 or phpdbg on PATH. Empty when missing.
QString FindPhpDbg();

// One frame of phpdbg's "back" answer: "frame #0: add(a=2, b=3) at /x/inc.php:4".
struct TPhpdbgFrame {
    QString function;
    QString file;
    int line = 0;
};
QList<TPhpdbgFrame> ParsePhpdbgFrames(const QString &text);

// What an answer of phpdbg to a command that runs the program says about the stop.
struct TPhpdbgStop {
    bool ended = false;       // the script ended (or was not running)
    bool breakpoint = false;  // a breakpoint was hit
    bool interrupted = false; // SIGINT stopped it
    bool returnStop = false;  // a function returns (the step commands' opcode breakpoints)
    bool exitStop = false;    // the program calls exit (or die)
    QStringList messages;     // "Error: ..." / "Warning: ..." lines for the IDE
    QString uncaught;         // an uncaught exception stopped it: "Class: message"
};
TPhpdbgStop ParsePhpdbgStop(const QString &answer);

// The PHP program phpdbg runs in place of the debugged file: it sends the program's output
// to outputPath, sets $argv or the CGI request, defines the helpers that show values, and
// then requires mainFile.
QString DebugWrapperSource(const QString &mainFile, const QString &outputPath,
                           const QStringList &programArgs, const QStringList &getRows,
                           const QStringList &postRows);

// The variables of phpdbg's "info vars" answer as the locals' VAR: blocks, values in the form
// of the start file's helper where phpdbg shows them ('text', 15, true, null), the type
// otherwise (array, ArrayObject {...}). Used where phpdbg evaluates nothing: a program stopped
// inside a call of PHP's own that waits.
QStringList PhpdbgVarsAsLocals(const QString &answer);

// "break" and "clear" arguments: FILE:LINE split at the last colon; false when malformed.
bool SplitFileLine(const QString &text, QString *file, int *line);

// A "break" argument: FILE:LINE, then optionally " hits N" (stop from the Nth time the line is
// reached with its condition holding) and " if EXPRESSION" (stop only when it holds).
struct TBreakRequest {
    QString file;
    int line = 0;
    int hits = 0;      // 0: every time
    QString condition; // empty: always
};
bool SplitBreakpoint(const QString &text, TBreakRequest *request);

// The lines of a PHP source that hold code, ascending, and the lineinfo answer for a file
// ("(3 4 7)"; "()" when it cannot be read).
QList<int> PhpCodeLines(const QByteArray &source);
QString PhpCodeLinesAnswer(const QString &path);

// PHP source literals: a single-quoted string, and an array of them.
QString PhpLiteral(const QString &s);
QString PhpArray(const QStringList &items);

int RunDebug(const TQmtArgs &args, const TQmtConfig &config);
