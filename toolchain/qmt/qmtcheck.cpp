// The syntax check of one file: PHP's own "php -l", read back into qmt's message forms.
#include "qmtcheck.h"

#include "qmtcache.h"
#include "qmtenv.h"
#include "qmtmessages.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

QStringList LintItems()
{
    return PhpDiagnosticItems()
           << QStringLiteral("-d") << QStringLiteral("error_reporting=-1");
}

TCheckResult ReadLintOutput(const QString &file, int exitCode, const QByteArray &out,
                            const QByteArray &err)
{
    TCheckResult r;
    const QStringList lines = QString::fromUtf8(err).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const TPhpMessage m = ParsePhpMessage(line);
        if (!m.matched)
            continue;
        // PHP names the file as it was given, which is the absolute path.
        const QString where = m.file.isEmpty() ? file : m.file;
        if (IsErrorKind(m.kind)) {
            if (r.errors.isEmpty())
                r.errors << CompilerErrorLine(where, m.line, m.message);
        } else {
            r.warnings << HarmlessLine(QStringLiteral("qmt: %1 in %2, line %3: %4")
                                           .arg(m.kind.toLower(), where).arg(m.line)
                                           .arg(m.message));
        }
    }
    if (exitCode != 0 && r.errors.isEmpty()) {
        // PHP failed without a diagnostic (unreadable file, broken installation).
        const QString text = QString::fromUtf8(err + out).simplified();
        r.warnings << HarmlessLine(QStringLiteral("qmt: cannot check %1: %2").arg(file, text));
    }
    r.ok = exitCode == 0 && r.errors.isEmpty();
    r.cacheable = exitCode == 0 || !r.errors.isEmpty();
    return r;
}

TCheckResult CheckFile(const QString &phpCli, const QString &file)
{
    const TCaptured c = RunCaptured(phpCli, LintItems() << QStringLiteral("-l") << file);
    if (!c.started) {
        TCheckResult r;
        r.ok = false;
        r.warnings << QStringLiteral("qmt: cannot start %1").arg(phpCli);
        return r;
    }
    return ReadLintOutput(file, c.exitCode, c.out, c.err);
}

QString SourceFileProblem(const QString &file, TFileStamp *stamp)
{
    // One stat per file: a rebuild of a large project looks at every file and little else.
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return QStringLiteral("source file %1 is missing").arg(file);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("source file %1 is a directory, not a file").arg(file);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("source file %1 is not a regular file").arg(file);
    if (::access(path.constData(), R_OK) != 0)
        return QStringLiteral("source file %1 cannot be read").arg(file);
    if (stamp)
        *stamp = StampFrom(st);
    return QString();
}
