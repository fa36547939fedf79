// The compiler's configuration file (qmt.conf): a list of parenthesised forms, one per line,
// with semicolon comments. The IDE reads it into TFEConfig and writes it anew from there.
#include "feconfig.h"

#include "common/bytetext.h"
#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/strutils.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

constexpr int MaxIniBlocks = 10;
const QString CrLf = QStringLiteral("\r\n");

QString DoubleBackslashes(QString s)
{
    return s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

QString SingleBackslashes(QString s)
{
    return s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
}

QString RenderList(const QStringList &items, bool quoted)
{
    QStringList out;
    for (const QString &item : items) {
        const QString s = DoubleBackslashes(item);
        out.append(quoted ? QLatin1Char('"') + s + QLatin1Char('"') : s);
    }
    return out.join(QLatin1Char(' '));
}

QString RenderIniValue(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("\"\"");
    if (StrUtils::IsDigits(value) || value == QLatin1String("#t") || value == QLatin1String("#f"))
        return value;
    return QLatin1Char('"') + DoubleBackslashes(value) + QLatin1Char('"');
}

// The text before the first separator match, between matches and after the last one.
QStringList SplitPieces(const QString &text, const QRegularExpression &separator)
{
    QStringList pieces = text.split(separator, Qt::KeepEmptyParts);
    for (QString &p : pieces)
        p = SingleBackslashes(p);
    return pieces;
}

int ParseDebugLevel(const QString &value)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = value.trimmed();
    bool ok = false;
    const int n = whole.match(t).hasMatch() ? t.toInt(&ok, 10) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return n;
}

// Lines break at CR LF, LF or a lone CR, whichever the file uses.
const QString LineBreaks = QStringLiteral("(*ANYCRLF)");

} // namespace

QString TFEConfig::CompilerConfigText() const
{
    QStringList lines;
    lines << QStringLiteral("; Quorvant Compiler Configuration File") << QStringLiteral(";")
          << QStringLiteral(";; auto generated ")
                 + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)
          << QStringLiteral(";; lines starting with a semi-colon are considered comments")
          << QStringLiteral(";");
    lines << QStringLiteral("(home \"%1\")").arg(DoubleBackslashes(home));
    lines << QStringLiteral("(include %1)").arg(RenderList(includePaths, true));
    lines << QStringLiteral("(library %1)").arg(RenderList(libraryPaths, true));
    lines << QStringLiteral("(web-libs %1)").arg(RenderList(webLibs, false));
    lines << QStringLiteral("(default-commandline-lib %1)").arg(RenderList(defaultLibs, false));
    lines << QStringLiteral("(ini");
    for (const QString &name : iniSettings.Keys()) {
        lines << QStringLiteral("    (") + name + QLatin1Char(' ')
                     + RenderIniValue(iniSettings.Value(name)) + QLatin1Char(')');
    }
    lines << QStringLiteral(")");
    lines << QStringLiteral("(debug-level %1)").arg(debugLevel);
    lines << QStringLiteral("(default-compile-ext %1)").arg(RenderList(phpExtensions, false));
    return lines.join(CrLf) + CrLf;
}

void TFEConfig::WriteCompilerConfig()
{
    if (qmtConfigFile.isEmpty())
        return;
    FileIO::WriteFileAtomic(qmtConfigFile, ByteText::Encode(CompilerConfigText()));
}

void TFEConfig::ReadCompilerConfig()
{
    QByteArray bytes;
    if (!FileIO::ReadRegularFile(qmtConfigFile, bytes))
        return;
    QStringList lines = ByteText::Decode(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    const QString text = lines.isEmpty() ? QString() : lines.join(CrLf) + CrLf;

    static const QRegularExpression iniBlock(
        LineBreaks + QStringLiteral(R"re(^\([ \t]*ini[ \t]*.+\)[ \t\n\r]*\))re"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::InvertedGreedinessOption);
    static const QRegularExpression form(
        LineBreaks
            + QStringLiteral(
                R"re(^[ \t]*\([ \t]*([-a-zA-Z0-9\._]+)[ \t]+"*(.+)"*[ \t]*\)[ \t]*$)re"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression quotedSeparator(QStringLiteral(R"("\s")"));
    static const QRegularExpression blank(QStringLiteral(R"(\s)"));

    struct Range {
        qsizetype start;
        qsizetype end; // one past the last character
    };
    QList<Range> iniRanges;
    for (auto it = iniBlock.globalMatch(text); it.hasNext() && iniRanges.size() < MaxIniBlocks;) {
        const QRegularExpressionMatch m = it.next();
        iniRanges.append({m.capturedStart(), m.capturedEnd()});
    }
    const auto insideIni = [&](qsizetype pos) {
        for (const Range &r : iniRanges) {
            if (r.start <= pos && pos <= r.end)
                return true;
        }
        return false;
    };

    for (auto it = form.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString raw = m.captured(2);
        if (raw.endsWith(QLatin1Char('"')))
            raw.chop(1);
        const QStringList quoted = SplitPieces(raw, quotedSeparator);
        QString value = raw;
        value.remove(QLatin1Char('"'));
        value = SingleBackslashes(value);
        value.remove(QLatin1Char(')'));
        const QStringList bare = SplitPieces(value, blank);

        if (insideIni(m.capturedStart(1))) {
            iniSettings.SetValue(name, value);
            continue;
        }
        if (name == QLatin1String("home"))
            home = value;
        else if (name == QLatin1String("include"))
            includePaths = quoted;
        else if (name == QLatin1String("library"))
            libraryPaths = quoted;
        else if (name == QLatin1String("debug-level"))
            debugLevel = ParseDebugLevel(value);
        else if (name == QLatin1String("web-libs"))
            webLibs = bare;
        else if (name == QLatin1String("default-commandline-lib"))
            defaultLibs = bare;
        else if (name == QLatin1String("default-compile-ext"))
            phpExtensions = bare;
    }
}
