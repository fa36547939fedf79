// The shared recogniser of tool error lines and the path, name and file helpers.
#include "feutils.h"

#include "common/fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

TPathStyle NativePathStyle()
{
#ifdef Q_OS_WIN
    return TPathStyle::Windows;
#else
    return TPathStyle::Posix;
#endif
}

QChar PathDelimiter(TPathStyle style)
{
    return style == TPathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

namespace {

// Built once on first use and shared by every call; the index must be 0, 1 or 2.
const QRegularExpression &Pattern(int index)
{
    static const QRegularExpression patterns[3] = {
        QRegularExpression(QStringLiteral("^(.+):(\\d+):\\s*(.+)\\s--")),
        QRegularExpression(QStringLiteral("Runtime error in file (.+) on line (\\d+):\\s*(.+)$")),
        QRegularExpression(QStringLiteral("Error: in (.+) line (\\d+):\\s*(.+)$")),
    };
    return patterns[index];
}

} // namespace

TErrorLineMatch MatchErrorLine(const QString &line)
{
    TErrorLineMatch result;
    if (line.isEmpty())
        return result;
    // The patterns are tried in order and the first that matches decides, even when its line
    // number then fails to convert.
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch m = Pattern(i).match(line);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const int number = m.captured(2).toInt(&ok);
        // A line number beyond 32 bits is not a real position: the line is not an error line.
        if (!ok)
            return result;
        result.matched = true;
        result.pattern = i;
        result.file = m.captured(1);
        result.line = number;
        result.message = m.captured(3);
        return result;
    }
    return result;
}

bool ParseErrorLines(const QStringList &lines, TErrorTable &table, TPathStyle style)
{
    table.Clear();
    for (const QString &line : lines) {
        const TErrorLineMatch m = MatchErrorLine(line);
        if (!m.matched)
            continue;
        // The same file written with different delimiters or doubled delimiters ends up under one
        // key.
        const QString key = NormalizePath(m.file, style);
        if (key.isEmpty())
            continue;
        table.SetValue(key, new TErrorData{m.line, m.message});
    }
    return table.Count() > 0;
}

QString NormalizePath(const QString &path, TPathStyle style)
{
    const QChar d = PathDelimiter(style);
    QString p = path;
    bool network;
    if (style == TPathStyle::Windows) {
        // The network test looks at the path before the replacement, so "//server" in Windows
        // style is not treated as a network path and loses a slash.
        network = path.startsWith(QLatin1String("\\\\"));
        p.replace(QLatin1Char('/'), d);
    } else {
        network = path.startsWith(QLatin1String("//"));
    }
    const QString doubled(2, d);
    // A Windows network path keeps all its backslashes; a POSIX one keeps its leading "//".
    if (network && style == TPathStyle::Windows)
        return p;
    // One left-to-right pass: three delimiters become two.
    if (network)
        return p.left(2) + QString(p.mid(2)).replace(doubled, QString(d));
    // Example in POSIX style: "a//b" becomes "a/b"; in Windows style "C:/x//y" becomes "C:\x\y".
    return p.replace(doubled, QString(d));
}

bool IsRelativePath(const QString &path, TPathStyle style)
{
    if (path.isEmpty())
        return false;
    if (style == TPathStyle::Posix)
        return !path.startsWith(QLatin1Char('/'));
    // In Windows style only a drive letter with a colon or a leading "\\" counts as absolute;
    // "\dir" is relative.
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    const bool network = path.startsWith(QLatin1String("\\\\"));
    return !drive && !network;
}

QString IncludeTrailingDelimiter(const QString &path, TPathStyle style)
{
    const QChar d = PathDelimiter(style);
    if (path.isEmpty() || path.endsWith(d))
        return path;
    return path + d;
}

QString MakeRelativePath(const QString &path, const QString &base, TPathStyle style)
{
    if (base.isEmpty())
        return path;
    // With the delimiter appended, base "/home/p" strips "/home/p/src/a.c" to "src/a.c" but leaves
    // "/home/pq/a" alone; the comparison is case-sensitive in both styles.
    const QString prefix = IncludeTrailingDelimiter(base, style);
    if (path.startsWith(prefix, Qt::CaseSensitive))
        return path.mid(prefix.size());
    return path;
}

QString TrimTrailingBackslashes(const QString &path, TPathStyle style)
{
    // Only the style's own delimiter is trimmed: Windows "C:\dir\\" becomes "C:\dir", and "C:\"
    // becomes "C:".
    const QChar d = PathDelimiter(style);
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == d)
        --end;
    // The root "/" stays itself rather than turning into an empty, relative path.
    if (end == 0 && style == TPathStyle::Posix && !path.isEmpty())
        return QString(d);
    return path.left(end);
}

bool SamePath(const QString &a, const QString &b, TPathStyle style)
{
    return a.compare(b, style == TPathStyle::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive)
           == 0;
}

QString ShortPathName(const QString &path)
{
    // Linux has no short names: a path is usable as it is when it exists and has no blank.
    if (path.isEmpty() || path.contains(QLatin1Char(' ')) || !QFileInfo::exists(path))
        return {};
    return path;
}

QString JoinStrings(const QStringList &lines, const QString &separator)
{
    return lines.join(separator);
}

bool IsValidName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[-a-zA-Z0-9_]+$"));
    return !text.isEmpty() && re.match(text).hasMatch();
}

bool IsValidIdentifier(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return !text.isEmpty() && re.match(text).hasMatch();
}

QString SplitCamelCase(const QString &text)
{
    // Each lower-case letter followed by an upper-case letter or digit gets a blank between them:
    // "fooBar2" becomes "foo Bar 2".
    static const QRegularExpression re(QStringLiteral("([a-z])([A-Z0-9])"));
    return QString(text).replace(re, QStringLiteral("\\1 \\2"));
}

bool HasExtensionInList(const QString &fileName, const QStringList &extensions)
{
    if (fileName.isEmpty() || extensions.isEmpty())
        return false;
    // Only the file-name part is used, so a dot in a directory name does not count.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // The extension runs from the last dot: "x.tar.gz" matches "gz" but not "tar"; list entries
    // are given without their dot.
    const QString ext = name.mid(dot);
    for (const QString &e : extensions) {
        if (ext.compare(QLatin1Char('.') + e, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void ListLibraries(const QStringList &dirs, const QString &baseDir, QStringList &output,
                   const QStringList &excluded)
{
    // Results accumulate across dirs in the order given, sorted by name within each directory,
    // with no removal of names found in more than one.
    output.clear();
    for (const QString &dir : dirs) {
        QString full = dir;
        // With an empty baseDir a relative dir is used as it stands, which QDir resolves against
        // the working directory.
        if (IsRelativePath(dir) && !baseDir.isEmpty())
            full = IncludeTrailingDelimiter(baseDir) + dir;
        const QFileInfoList files =
            QDir(full).entryInfoList({QStringLiteral("*heap")}, QDir::Files, QDir::Name);
        for (const QFileInfo &fi : files) {
            // The last five characters (".heap") are cut off, so "core.heap" becomes "core"; a
            // name that ends up empty is skipped.
            const QString name = fi.fileName().chopped(qMin<qsizetype>(5, fi.fileName().size()));
            if (!name.isEmpty() && !excluded.contains(name))
                output.append(name);
        }
    }
}

bool CopyFileContents(const QString &source, const QString &destination)
{
    QFile in(source);
    // A missing or unreadable source leaves the destination untouched.
    if (!in.exists() || !in.open(QIODevice::ReadOnly))
        return true;
    try {
        FileIO::WriteFileAtomic(destination, in.readAll());
        // An installed program must stay executable.
        QFile::setPermissions(destination, in.permissions());
    } catch (const Exception &) {
        // Copies are best effort: callers check the destination when it matters.
    }
    return true;
}

QString BackupFileName(const QString &fileName)
{
    const QFileInfo fi(fileName);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.txt" becomes "a.txt~" and "Makefile" becomes "Makefile.~"; a leading dot counts, so
    // ".bashrc" becomes ".bashrc~".
    const QString backup = dot < 0 ? name + QStringLiteral(".~") : name + QLatin1Char('~');
    return fi.dir().filePath(backup);
}

void BackupFile(const QString &fileName)
{
    // An empty name or a missing file means there is nothing to back up.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    const QString backup = BackupFileName(fileName);
    if (QFileInfo::exists(backup))
        return; // the older backup stays
    QFile::rename(fileName, backup);
}
