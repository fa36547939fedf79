// PHP discovery, the compiler configuration, and child processes for the qmt stand-in.
#include "qmtenv.h"

#include "qmtstream.h"

#include "settings/feconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {

// The environment variable wins when it is set: it is used as given if it names an executable
// file, else it is looked up on PATH by that name, and an empty result there is final because the
// listed names are not tried. Otherwise the first name found on PATH wins.
QString FindFirst(const char *envName, const QStringList &names)
{
    const QString fromEnv = qEnvironmentVariable(envName);
    if (!fromEnv.isEmpty())
        return QFileInfo(fromEnv).isExecutable() ? fromEnv
                                                 : QStandardPaths::findExecutable(fromEnv);
    for (const QString &n : names) {
        const QString found = QStandardPaths::findExecutable(n);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// A PHP child must not outlive qmt: whoever ends qmt ends the program it runs.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// The text and its line feed go out in one fwrite and are flushed before returning, so nothing
// waits in the stdio buffer behind later output.
void WriteLine(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

// Must be called before p is started; the modifier runs in the forked child just before the
// program is executed.
void EndWithQmt(QProcess &p)
{
    p.setChildProcessModifier(DieWithParent);
}

QString FindPhpCli()
{
    return FindFirst("QMT_PHP", {QStringLiteral("php8.2"), QStringLiteral("php")});
}

QString FindPhpCgi()
{
    return FindFirst("QMT_PHP_CGI", {QStringLiteral("php-cgi8.2"), QStringLiteral("php-cgi")});
}

// Empty when no interpreter is named, when it cannot be started, or when it exits with a nonzero
// code.
QString PhpVersion(const QString &phpCli)
{
    if (phpCli.isEmpty())
        return QString();
    const TCaptured c = RunCaptured(phpCli, {QStringLiteral("-r"),
                                             QStringLiteral("echo PHP_VERSION;")});
    return c.started && c.exitCode == 0 ? QString::fromUtf8(c.out).trimmed() : QString();
}

// There is no empty check here: an empty phpCli fails to start, and that lands on the "."
// fallback, as does a run that prints only white space.
QString PhpDefaultIncludePath(const QString &phpCli)
{
    const TCaptured c = RunCaptured(phpCli, {QStringLiteral("-r"),
                                             QStringLiteral("echo get_include_path();")});
    const QString path = QString::fromUtf8(c.out).trimmed();
    return c.started && c.exitCode == 0 && !path.isEmpty() ? path : QStringLiteral(".");
}

// With no explicit file and no qmt.conf beside the program, the result has an empty file, no error
// and empty lists. The checks run in order: directory, then existence, then opening.
TQmtConfig LoadQmtConfig(const QString &explicitFile, const QString &programDir)
{
    TQmtConfig result;
    QString file = explicitFile;
    if (file.isEmpty()) {
        const QString beside = QDir(programDir).filePath(QStringLiteral("qmt.conf"));
        if (QFileInfo(beside).isFile())
            file = beside;
    }
    if (file.isEmpty())
        return result;
    result.file = file;
    const QFileInfo info(file);
    QFile f(file);
    if (info.isDir()) {
        result.error = QStringLiteral("the configuration file is a directory");
        return result;
    }
    if (!info.exists()) {
        result.error = QStringLiteral("the configuration file does not exist");
        return result;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("the configuration file cannot be read");
        return result;
    }
    QString what;
    // Returns 0 when the parentheses balance, so any positive value is the line of the fault.
    result.errorLine = UnbalancedConfigLine(f.readAll(), &what);
    if (result.errorLine > 0) {
        result.error = what;
        return result;
    }
    // The balance check left 0 here, so the default of 1 is put back.
    result.errorLine = 1;
    TFEConfig config;
    config.qmtConfigFile = file;
    // A failure while reading becomes a warning, not an error, and the lists below still take
    // whatever was read before it.
    try {
        config.ReadCompilerConfig();
    } catch (const std::exception &e) {
        // The forms before the faulty one are read; the rest of the file is not.
        result.warnings << QStringLiteral("configuration file %1: %2")
                               .arg(file, QString::fromUtf8(e.what()));
    }
    // Works on a copy and drops empty strings, which would otherwise reach PHP or the search paths
    // as empty items.
    auto nonEmpty = [](QStringList l) {
        l.removeAll(QString());
        return l;
    };
    result.includePaths = nonEmpty(config.includePaths);
    result.libraryPaths = nonEmpty(config.libraryPaths);
    result.defaultLibs = nonEmpty(config.defaultLibs);
    result.phpExtensions = nonEmpty(config.phpExtensions);
    for (const QString &key : config.iniSettings.Keys())
        result.ini.append({key, config.iniSettings.Value(key)});
    return result;
}

qint32 UnbalancedConfigLine(const QByteArray &text, QString *what)
{
    qint32 line = 1;
    QList<qint32> open; // lines of the "(" not yet closed
    bool quoted = false;
    bool comment = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' || c == '\r') {
            if (c == '\n' || i + 1 >= text.size() || text.at(i + 1) != '\n')
                ++line;
            quoted = comment = false;
        } else if (comment) {
            continue;
        } else if (quoted) {
            // Inside quotes, a backslash skips the character after it, so the quote in \" does not
            // end the string.
            if (c == '\\')
                ++i; // a doubled backslash, or an escaped quote
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            comment = true;
        } else if (c == '(') {
            open.append(line);
        } else if (c == ')') {
            if (open.isEmpty()) {
                *what = QStringLiteral("unbalanced parentheses: this \")\" closes nothing");
                return line;
            }
            open.removeLast();
        }
    }
    if (open.isEmpty())
        return 0;
    *what = QStringLiteral("unbalanced parentheses: the \"(\" on this line is never closed");
    return open.first();
}

// Pairs with an empty name are skipped, and only the exact values "#t" and "#f" are mapped.
// Example: ("memory_limit", "256M") gives "-d", "memory_limit=256M".
QStringList PhpIniItems(const QList<QPair<QString, QString>> &ini)
{
    QStringList items;
    for (const auto &[name, raw] : ini) {
        if (name.isEmpty())
            continue;
        QString value = raw;
        if (value == QLatin1String("#t"))
            value = QStringLiteral("1");
        else if (value == QLatin1String("#f"))
            value = QStringLiteral("0");
        items << QStringLiteral("-d") << name + QLatin1Char('=') + value;
    }
    return items;
}

QStringList PhpDiagnosticItems()
{
    return {QStringLiteral("-d"), QStringLiteral("display_errors=0"),
            QStringLiteral("-d"), QStringLiteral("log_errors=1"),
            QStringLiteral("-d"), QStringLiteral("error_log="),
            QStringLiteral("-d"), QStringLiteral("html_errors=0"),
            // A debugger extension would slow every run and print its own notices.
            QStringLiteral("-d"), QStringLiteral("xdebug.mode=off")};
}

// Waits for both the start and the end without a time limit. When it cannot start, started stays
// false and exitCode stays -1. A crash is reported as 128 + SIGKILL whatever the signal was.
// Standard input is the null device, so the child reads end-of-file at once.
TCaptured RunCaptured(const QString &program, const QStringList &args)
{
    TCaptured result;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier(DieWithParent);
    p.start();
    if (!p.waitForStarted(-1))
        return result;
    result.started = true;
    p.waitForFinished(-1);
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + SIGKILL;
    return result;
}

int RunForwarded(const TChildRun &run)
{
    QProcess p;
    p.setProgram(run.program);
    p.setArguments(run.args);
    if (run.replaceEnvironment)
        p.setProcessEnvironment(run.environment);
    // With dropCgiHeaders set, standard output stays a separate channel that qmt reads and filters
    // in drainOut; otherwise it goes straight to qmt's own.
    if (!run.dropCgiHeaders)
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // From here on, read() and bytesAvailable() refer to the child's standard error.
    p.setReadChannel(QProcess::StandardError);
    if (run.forwardInput)
        p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.setChildProcessModifier(DieWithParent);
    p.start();
    if (!p.waitForStarted(-1)) {
        PrintErr(QStringLiteral("qmt: cannot start %1").arg(run.program));
        return 127;
    }
    // The write channel is closed right after the input is written, so the child sees end-of-file
    // instead of waiting for more.
    if (!run.forwardInput) {
        if (!run.input.isEmpty())
            p.write(run.input);
        p.closeWriteChannel();
    }
    QByteArray carry;
    QByteArray head; // standard output until the end of the CGI headers
    bool inHeaders = run.dropCgiHeaders;
    // Output is held in head until a blank line ends the header block, and then only what follows
    // is printed. Example: for "Content-type: text/html\r\n\r\nhi", end is 23 with skip 4, and
    // "hi" is printed. If the output ends with no blank line, all of it is printed.
    auto drainOut = [&](bool last) {
        if (!run.dropCgiHeaders)
            return;
        QByteArray data = p.readAllStandardOutput();
        if (inHeaders) {
            head += data;
            data.clear();
            qsizetype end = head.indexOf("\r\n\r\n");
            qsizetype skip = 4;
            const qsizetype lf = head.indexOf("\n\n");
            // The earlier of the two separators wins, so an LF-only header block is not read past
            // into a later CRLF pair in the body.
            if (lf >= 0 && (end < 0 || lf < end)) {
                end = lf;
                skip = 2;
            }
            if (end >= 0) {
                data = head.mid(end + skip);
                inHeaders = false;
            } else if (last) {
                data = head; // no header block after all
            }
        }
        if (!data.isEmpty()) {
            std::fwrite(data.constData(), 1, static_cast<size_t>(data.size()), stdout);
            std::fflush(stdout);
        }
    };
    auto writeErr = [](const QByteArray &bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    };
    TDiagnosticStream diagnostics(writeErr);
    diagnostics.SetArchive(run.archive);
    // Standard error goes one of three ways: into the diagnostic stream, straight through, or line
    // by line through errorLine. In the last case the "\r" before a "\n" is dropped, and a partial
    // line waits in carry for its end.
    auto drain = [&](bool last) {
        drainOut(last);
        // Read in blocks so that a long line never sits whole in memory.
        while (p.bytesAvailable() > 0) {
            const QByteArray block = p.read(TDiagnosticStream::HeadLimit);
            if (run.rewriteDiagnostics) {
                diagnostics.Feed(block);
                continue;
            }
            if (!run.errorLine) {
                writeErr(block);
                continue;
            }
            carry += block;
            qsizetype nl;
            while ((nl = carry.indexOf('\n')) >= 0) {
                QByteArray bytes = carry.left(nl);
                carry.remove(0, nl + 1);
                if (bytes.endsWith('\r'))
                    bytes.chop(1);
                PrintErr(run.errorLine(QString::fromUtf8(bytes)));
            }
        }
        // Only the final drain flushes what is held back: the stream's pending text, or an
        // unterminated last line in carry.
        if (!last)
            return;
        if (run.rewriteDiagnostics)
            diagnostics.Finish();
        else if (!carry.isEmpty())
            PrintErr(run.errorLine ? run.errorLine(QString::fromUtf8(carry))
                                   : QString::fromUtf8(carry));
    };
    // Each round waits up to 100 ms for standard error. When nothing comes and the child still
    // runs, a short wait lets its state catch up. Standard output is drained every round either
    // way, and the drain after the loop picks up what was left when the child ended.
    while (p.state() != QProcess::NotRunning) {
        if (!p.waitForReadyRead(100) && p.state() != QProcess::NotRunning)
            p.waitForFinished(10);
        drain(false);
    }
    drain(true);
    // A child ended by any signal reports 137, the same as RunCaptured.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + SIGKILL;
}

void PrintOut(const QString &text)
{
    WriteLine(stdout, text);
}

// The lines that errorLine yields in RunForwarded come out through here, each flushed as it is
// written.
void PrintErr(const QString &text)
{
    WriteLine(stderr, text);
}
