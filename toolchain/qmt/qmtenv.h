// What the qmt stand-in needs from its surroundings: the PHP binaries, the compiler
// configuration file, and running PHP as a child with its diagnostics rewritten.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

// The PHP command line interpreter and CGI binary: the environment variables QMT_PHP and
// QMT_PHP_CGI when set, else php8.2 / php and php-cgi8.2 / php-cgi on PATH. Empty when missing.
QString FindPhpCli();
QString FindPhpCgi();
// PHP_VERSION of the interpreter, empty when it cannot be run.
QString PhpVersion(const QString &phpCli);
// The interpreter's own include_path (".:/usr/share/php" on a stock system).
QString PhpDefaultIncludePath(const QString &phpCli);

// The parts of the compiler configuration file that mean something to the stand-in.
struct TQmtConfig {
    QString file; // the file read, empty when none
    QStringList includePaths;
    QStringList libraryPaths;
    QStringList defaultLibs;
    QStringList phpExtensions;
    QList<QPair<QString, QString>> ini; // PHP ini settings, in file order
    QStringList warnings;
    // Set when the configuration cannot be used: the file named cannot be read, or its
    // parentheses do not balance. errorLine is 1-based.
    QString error;
    qint32 errorLine = 1;
};
// The first place where the parentheses of a configuration text do not balance: the line of a
// ")" that closes nothing, or of the first "(" left open. Text in double quotes and after ";"
// does not count. 0 when they balance.
qint32 UnbalancedConfigLine(const QByteArray &text, QString *what);
// Reads explicitFile when given, else qmt.conf beside the qmt executable when it exists.
// A named file that is missing or unreadable is an error; a missing default is not.
TQmtConfig LoadQmtConfig(const QString &explicitFile, const QString &programDir);
// "-d name=value" items for PHP; #t and #f become 1 and 0.
QStringList PhpIniItems(const QList<QPair<QString, QString>> &ini);

// Items that make PHP report every diagnostic on standard error in its log form
// ("PHP Warning:  ... in FILE on line N"), whatever php.ini says.
QStringList PhpDiagnosticItems();

struct TCaptured {
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// The child of p is ended when qmt ends, however qmt ends.
void EndWithQmt(QProcess &p);
// Runs a program to its end with standard input closed and both outputs captured.
TCaptured RunCaptured(const QString &program, const QStringList &args);

struct TChildRun {
    QString program;
    QStringList args;
    bool replaceEnvironment = false;
    QProcessEnvironment environment;
    bool forwardInput = true; // the child reads qmt's standard input
    QByteArray input;         // else this is written to it and its input closed
    bool dropCgiHeaders = false; // standard output starts with CGI headers to leave out
    // PHP's diagnostics on standard error come out in the IDE's forms (TDiagnosticStream).
    bool rewriteDiagnostics = false;
    QByteArray archive; // the built program the child runs, for those diagnostics
    // Else each standard error line of the child goes through this before qmt prints it.
    std::function<QString(const QString &)> errorLine;
};
// Runs the child with its standard output passed through (less the CGI header block when
// asked); returns its exit code,
// 127 when it cannot start, 128 + 9 when it was killed.
int RunForwarded(const TChildRun &run);

// Writes text and a line feed to qmt's standard output or error at once.
void PrintOut(const QString &text);
void PrintErr(const QString &text);
