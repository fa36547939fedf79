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
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// Reading recognises at most ten ini blocks. Forms in any later block are read as top-level
// settings.
constexpr int MaxIniBlocks = 10;
const QString CrLf = QStringLiteral("\r\n");

// Doubles each backslash for writing, for example "a\b" becomes "a\\b". SingleBackslashes turns
// each pair back into one.
QString DoubleBackslashes(QString s)
{
    return s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

QString SingleBackslashes(QString s)
{
    return s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
}

// Paths are quoted. Unquoted items are read back split on whitespace, so an item containing a
// space returns as several.
QString RenderList(const QStringList &items, bool quoted)
{
    QStringList out;
    for (const QString &item : items) {
        const QString s = DoubleBackslashes(item);
        out.append(quoted ? QLatin1Char('"') + s + QLatin1Char('"') : s);
    }
    return out.join(QLatin1Char(' '));
}

// An empty value becomes "", while values IsDigits accepts and "#t" or "#f" stay bare. Anything
// else is quoted with doubled backslashes, for example /tmp becomes "/tmp".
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

// Accepts an optional sign and digits after trimming. Anything else, including digits outside the
// int range where toInt fails, throws EConvertError. For example, " 3 " gives 3 and "3x" throws.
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

// Only the empty piece after a final line break is dropped, for example "a\r\nb\r\n" gives ["a",
// "b"].
QStringList SplitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\n|\\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Matches the header lines CompilerConfigText writes, whatever date follows "auto generated".
bool IsHeaderComment(const QString &line)
{
    return line == QLatin1String("; Quorvant Compiler Configuration File")
           || line == QLatin1String(";") || line.startsWith(QLatin1String(";; auto generated"))
           || line == QLatin1String(";; lines starting with a semi-colon are considered comments");
}

// The new text laid over the file's old one: the forms the IDE writes replace their old lines
// in place (the first of each; repeats are dropped), the ini block replaces the first old one,
// and every other line (comments, forms the IDE does not know) stays where it was. Forms the
// old file lacked follow at its end.
QString MergeConfigText(const QString &oldText, const QString &newText)
{
    static const QRegularExpression formName(
        QStringLiteral(R"(^[ \t]*\([ \t]*([-a-zA-Z0-9\._]+))"));
    const QStringList fresh = SplitLines(newText);
    // The first five lines of the new text are the header comments CompilerConfigText writes.
    const int headerLines = 5;
    QStringList out = fresh.mid(0, headerLines);
    QStringList order;          // the known forms in their written order
    QMap<QString, QString> forms;
    QStringList iniBlock;
    for (int i = headerLines; i < fresh.size(); ++i) {
        const QString name = formName.match(fresh.at(i)).captured(1);
        if (name == QLatin1String("ini")) {
            // The new ini block runs to the line that is exactly ")", the closing line
            // CompilerConfigText writes.
            while (i < fresh.size()) {
                iniBlock << fresh.at(i);
                if (fresh.at(i) == QLatin1String(")"))
                    break;
                ++i;
            }
            order << name;
            continue;
        }
        order << name;
        forms.insert(name, fresh.at(i));
    }
    QSet<QString> written;
    // Writes each form once. A form is written at the first old line naming it and skipped at
    // every later one.
    const auto emitForm = [&](const QString &name) {
        if (written.contains(name))
            return;
        written.insert(name);
        if (name == QLatin1String("ini"))
            out << iniBlock;
        else
            out << forms.value(name);
    };
    const QStringList old = SplitLines(oldText);
    int i = 0;
    while (i < old.size() && IsHeaderComment(old.at(i)))
        ++i; // the old header is replaced by the new one
    for (; i < old.size(); ++i) {
        const QString &line = old.at(i);
        const QString name = formName.match(line).captured(1);
        // The old block's lines are skipped up to its closing line, and the new block is written
        // in its place. A block that never closes takes the rest of the old file with it.
        if (name == QLatin1String("ini")) {
            // The block runs to a line that closes it: ")" alone or a form followed by ")".
            while (i < old.size() && old.at(i).trimmed() != QLatin1String(")")
                   && !old.at(i).trimmed().endsWith(QLatin1String("))")))
                ++i;
            emitForm(name);
            continue;
        }
        if (!name.isEmpty() && order.contains(name)) {
            emitForm(name);
            continue;
        }
        // Comments, blank lines and forms the new text lacks are copied unchanged.
        out << line;
    }
    // Forms the old file did not have are appended in their written order.
    for (const QString &name : order)
        emitForm(name);
    return out.join(CrLf) + CrLf;
}

} // namespace

// The header carries the current date in the system's short format. The forms follow in a fixed
// order, and ini entries in Keys() order.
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

// Does nothing without a file name. An existing, readable file is merged with the new text.
// Otherwise the fresh text is written as it is.
void TFEConfig::WriteCompilerConfig()
{
    if (qmtConfigFile.isEmpty())
        return;
    QString text = CompilerConfigText();
    QFile old(qmtConfigFile);
    if (old.exists() && old.open(QIODevice::ReadOnly))
        text = MergeConfigText(ByteText::Decode(old.readAll()), text);
    FileIO::WriteFileAtomic(qmtConfigFile, ByteText::Encode(text));
}

void TFEConfig::ReadCompilerConfig()
{
    QByteArray bytes;
    // An unreadable file leaves every setting as it was.
    if (!FileIO::ReadRegularFile(qmtConfigFile, bytes))
        return;
    QStringList lines = ByteText::Decode(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    // Line ends are normalised to CR LF, so the patterns see one kind of break.
    const QString text = lines.isEmpty() ? QString() : lines.join(CrLf) + CrLf;

    // Runs lazily from a line starting "(ini" to the first ")" followed, after whitespace, by
    // another ")", where the last entry closes and then the block closes.
    static const QRegularExpression iniBlock(
        LineBreaks + QStringLiteral(R"re(^\([ \t]*ini[ \t]*.+\)[ \t\n\r]*\))re"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::InvertedGreedinessOption);
    // Matches one form per line. Leading quotes are eaten by the first quote run, while the greedy
    // value keeps the trailing quotes.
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
        // For (include "a" "b") the capture is a" "b" and becomes a" "b. Split on the
        // quote-space-quote separator, that gives [a, b].
        if (raw.endsWith(QLatin1Char('"')))
            raw.chop(1);
        const QStringList quoted = SplitPieces(raw, quotedSeparator);
        QString value = raw;
        value.remove(QLatin1Char('"'));
        value = SingleBackslashes(value);
        // Removing ")" strips the block's closing parenthesis from the last ini entry, for example
        // "(x 1))" gives value 1.
        value.remove(QLatin1Char(')'));
        const QStringList bare = SplitPieces(value, blank);

        // A form whose name lies inside a recognised ini block is stored as an ini setting, with
        // its whole cleaned value.
        if (insideIni(m.capturedStart(1))) {
            iniSettings.SetValue(name, value);
            continue;
        }
        // Names not listed here are ignored. home takes the single cleaned value, the path lists
        // take the quoted pieces, and the other lists are split on whitespace.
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
