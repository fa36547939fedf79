// Conversion between PHP's diagnostics and the error forms of the IDE. Every line written in
// an error form is checked against the IDE's own recogniser; when a message would make the
// recogniser read a different file or line, the message is defused until it reads right.
#include "qmtmessages.h"

#include "qmtstream.h"

#include "feutils/feutils.h"

#include <QRegularExpression>

namespace {

const QString Kinds = QStringLiteral(
    "(Parse error|Fatal error|Recoverable fatal error|Catchable fatal error|Warning|Notice|"
    "Deprecated|Strict Standards|Unknown error)");

bool ReadsBack(const QString &text, const QString &file, qint32 line, int pattern)
{
    const TErrorLineMatch m = MatchErrorLine(text);
    return m.matched && m.pattern == pattern && m.file == file && m.line == line;
}

// Takes apart the pieces of a message that the recogniser's patterns key on: ":<digits>:"
// (compiler form), " --" (compiler form) and " on line <digits>:" (runtime form).
QString Defuse(QString message)
{
    static const QRegularExpression colonDigits(QStringLiteral(":(\\d)"));
    static const QRegularExpression dashes(QStringLiteral("(\\s)--"));
    static const QRegularExpression onLine(QStringLiteral(" on line (\\d)"));
    static const QRegularExpression errorIn(QStringLiteral("(Error): in "));
    message.replace(colonDigits, QStringLiteral(": \\1"));
    message.replace(dashes, QStringLiteral("\\1-"));
    message.replace(onLine, QStringLiteral(" at line \\1"));
    message.replace(errorIn, QStringLiteral("\\1 in "));
    return message;
}

QString Compose(int pattern, const QString &file, qint32 line, const QString &message)
{
    auto form = [&](const QString &msg) {
        if (pattern == 0)
            return QStringLiteral("%1:%2: %3 -- near line %2").arg(file).arg(line).arg(msg);
        if (pattern == 1)
            return QStringLiteral("Runtime error in file %1 on line %2: %3")
                .arg(file).arg(line).arg(msg);
        return QStringLiteral("Error: in %1 line %2: %3").arg(file).arg(line).arg(msg);
    };
    const QString msg = message.trimmed().isEmpty() ? QStringLiteral("error") : message.trimmed();
    QString text = form(msg);
    if (!ReadsBack(text, file, line, pattern))
        text = form(Defuse(msg));
    return text;
}

} // namespace

TPhpMessage ParsePhpMessage(const QString &line)
{
    // The message is greedy so that " in " inside it stays with it; the file is what follows
    // the last " in ".
    static const QRegularExpression onLine(QStringLiteral("^(?:PHP )?") + Kinds
                                           + QStringLiteral(":\\s+(.*) in (.+) on line (\\d+)$"));
    static const QRegularExpression uncaught(QStringLiteral("^(?:PHP )?") + Kinds
                                             + QStringLiteral(":\\s+(Uncaught .*) in (.+):"
                                                              "(\\d+)$"));
    TPhpMessage result;
    const QString text = line.trimmed();
    QRegularExpressionMatch m = onLine.match(text);
    if (!m.hasMatch())
        m = uncaught.match(text);
    if (!m.hasMatch())
        return result;
    bool ok = false;
    result.line = m.captured(4).toInt(&ok);
    if (!ok)
        return result;
    result.matched = true;
    result.kind = m.captured(1);
    result.message = m.captured(2).trimmed();
    result.file = m.captured(3);
    return result;
}

bool IsErrorKind(const QString &kind)
{
    return kind.contains(QLatin1String("error"), Qt::CaseInsensitive);
}

QString CompilerErrorLine(const QString &file, qint32 line, const QString &message)
{
    return Compose(0, file, line, message);
}

QString RuntimeErrorLine(const QString &file, qint32 line, const QString &message)
{
    return Compose(1, file, line, message);
}

QString OtherErrorLine(const QString &file, qint32 line, const QString &message)
{
    return Compose(2, file, line, message);
}

QString RewriteRuntimeLine(const QString &line)
{
    return QString::fromUtf8(TDiagnosticStream::RewriteLine(line.toUtf8()));
}

QString HarmlessLine(const QString &text)
{
    if (!MatchErrorLine(text).matched)
        return text;
    QString out = Defuse(text);
    out.replace(QStringLiteral("Runtime error in file"), QStringLiteral("Runtime error, file"));
    if (MatchErrorLine(out).matched)
        out = QStringLiteral("- ") + QString(out).replace(QLatin1Char(':'), QLatin1Char(';'));
    return out;
}
