// The message forms of the qmt stand-in: reading PHP's own diagnostics and writing them in
// the forms the IDE's Build pane recognises, so that a click on the line opens the file there.
// Pure text functions: no process or disk access.
#pragma once

#include <QString>

// One diagnostic as PHP prints it ("PHP Parse error:  msg in FILE on line N", the same without
// the "PHP " prefix, or the first line of an uncaught exception "... in FILE:N").
struct TPhpMessage {
    bool matched = false;
    QString kind; // "Parse error", "Fatal error", "Warning", ...
    QString message;
    QString file;
    qint32 line = 0;
};
TPhpMessage ParsePhpMessage(const QString &line);

// Kinds that stop a build: everything but warnings, notices and deprecations.
bool IsErrorKind(const QString &kind);

// "FILE:LINE: MSG -- near line LINE", the compiler diagnostic form.
QString CompilerErrorLine(const QString &file, qint32 line, const QString &message);
// "Runtime error in file FILE on line LINE: MSG", the runtime error form.
QString RuntimeErrorLine(const QString &file, qint32 line, const QString &message);
// "Error: in FILE line LINE: MSG", the form of the compiler's other errors (its own input).
QString OtherErrorLine(const QString &file, qint32 line, const QString &message);
// A PHP stderr line as qmt passes it on: a fatal error or an uncaught exception in the
// runtime error form; a warning, notice or deprecation in PHP's own form, with whatever the
// IDE would take for an error place taken apart; any other line (the program's own output)
// unchanged.
QString RewriteRuntimeLine(const QString &line);
// The text changed, if need be, so that the IDE's recogniser does not match it: progress,
// warnings and notes must never be mistaken for errors.
QString HarmlessLine(const QString &text);
