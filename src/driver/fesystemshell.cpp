// The IDE's dealings with the Linux desktop: file types associated with the launcher through
// a shared-MIME-info package, a desktop entry and the user's default-application list (all
// per user, under the XDG directories), the interface designer, temporary file names and the
// web site's addresses. Opening documents needs the GUI library: driver/ui.
#include "fesystem.h"

#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/inifile.h"
#include "project/projectprop.h"
#include "settings/installroot.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// A type starting with this prefix gets a package written for it, and MimeTypeFor treats such a
// type as its own even when the desktop already reports it.
const QString OwnTypePrefix = QStringLiteral("application/x-quorvant-studio-");
// Compared with the trimmed header line, so surrounding spaces are tolerated, but any other
// spelling is a different section.
const QString DefaultsSection = QStringLiteral("[Default Applications]");
// Each of the three waits in RunRefreshTool (start, finish, and finish after a kill) is bounded by
// this.
constexpr int ToolTimeoutMs = 10000;

// Packages and desktop entries are written under this per-user data location.
QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ConfigHome()
{
    // mimeapps.list is kept under this per-user config location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString DesktopId(const QString &extension)
{
    // Lower-cased, so "PHP" and "php" share one desktop id, "quorvant-studio-php.desktop", and
    // registration and removal agree.
    return QStringLiteral("quorvant-studio-%1.desktop").arg(extension.toLower());
}

QString DesktopFile(const QString &extension)
{
    return DataHome() + QStringLiteral("/applications/") + DesktopId(extension);
}

QString PackageFile(const QString &extension)
{
    // The same lower-casing as the desktop id gives one package file per extension, whatever its
    // case.
    return DataHome()
           + QStringLiteral("/mime/packages/quorvant-studio-%1.xml").arg(extension.toLower());
}

QString MimeAppsFile()
{
    return ConfigHome() + QStringLiteral("/mimeapps.list");
}

// Extensions end up in file names, XML and glob patterns: only plain ones are taken.
bool UsableExtension(const QString &extension)
{
    // Accepts 1 to 32 letters, digits, underscores, plus or minus signs, so no dot, slash, space
    // or quote can reach a path, an XML attribute or a glob. "php" passes; "tar.gz" fails.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-]{1,32}$"));
    return plain.match(extension).hasMatch();
}

// The type the desktop already gives the extension, unless it is one of ours; else ours.
QString MimeTypeFor(const QString &extension, bool &own)
{
    // A dummy name "x.<ext>" is matched by extension only, so file contents play no part.
    const QMimeType known = QMimeDatabase().mimeTypeForFile(
        QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    // own is true when nothing matches, when only the default type comes back, or when the match
    // is a type of ours. Then the lower-cased own name is used: an unknown "Foo" gets
    // application/x-quorvant-studio-foo.
    own = !known.isValid() || known.isDefault() || known.name().startsWith(OwnTypePrefix);
    return own ? OwnTypePrefix + extension.toLower() : known.name();
}

// The launcher path as one Exec argument: quoted with the desktop entry's escapes, then with
// "%" doubled (field codes) and backslashes doubled (the file's string escape).
QString ExecArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        // Inside the quotes, a double quote, backtick, dollar or backslash gets a backslash before
        // it.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Doubling % after quoting keeps a literal percent sign from being read as a field code such
    // as %f.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Doubling every backslash last, including the ones just added, serves the string unescaping
    // that precedes argument splitting. "/a$b" becomes "/a\$b", then "/a\\$b".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QString XmlEscaped(const QString &text)
{
    // toHtmlEscaped escapes &, <, > and ", so a known type name cannot break the attribute quotes.
    return text.toHtmlEscaped();
}

QByteArray PackageText(const QString &type, const QString &extension)
{
    // The glob keeps the extension's case as given, while the file names use lower case.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Quorvant Compiler Studio .%2 file</comment>\n"
               "    <glob pattern=\"*.%2\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(XmlEscaped(type), XmlEscaped(extension))
        .toUtf8();
}

QByteArray DesktopEntryText(const QString &launcher, const QString &type,
                            const QString &extension)
{
    // %f receives the opened file's path. NoDisplay keeps the entry out of menus while it still
    // serves as a handler. The extension goes in unescaped, since UsableExtension has already
    // restricted it.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quorvant Compiler Studio\n"
                          "Comment=Opens .%1 files in Quorvant Compiler Studio\n"
                          "Exec=%2 %f\n"
                          "MimeType=%3;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(extension, ExecArgument(launcher), type)
        .toUtf8();
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, exactly like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the file unless it holds these bytes already. changed tells which happened.
bool WriteIfDifferent(const QString &path, const QByteArray &bytes, bool &changed)
{
    changed = false;
    // Equal content means no write, so changed stays false and the matching refresh tool is not
    // run.
    if (QFileInfo(path).isFile() && ReadBytes(path) == bytes)
        return true;
    // Parent directories are created first, for example applications or mime/packages on a fresh
    // account.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    try {
        // Any EFileError from the atomic write turns into false, with changed left false.
        FileIO::WriteFileAtomic(path, bytes);
    } catch (const EFileError &) {
        return false;
    }
    changed = true;
    return true;
}

// The lines of mimeapps.list with the default for type set to id (id empty: every default
// naming remove dropped from its key). Other sections, keys and comments stay as they were.
QStringList EditDefaults(const QStringList &lines, const QString &type, const QString &id,
                         const QString &remove)
{
    QStringList out;
    bool inSection = false, seenSection = false, written = false;
    // In set mode, a defaults section that ends without the type gets the entry before its
    // trailing blank lines, keeping the blank gap. written is shared across sections, so at most
    // one entry is inserted.
    auto finishSection = [&] {
        if (inSection && !id.isEmpty() && !written) {
            // Before the blank lines that end the section.
            int at = out.size();
            while (at > 0 && out[at - 1].trimmed().isEmpty())
                --at;
            out.insert(at, type + QLatin1Char('=') + id);
            written = true;
        }
    };
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        // A header first closes the previous section, then decides whether the new one is the
        // defaults section. Header lines are always kept.
        if (t.startsWith(QLatin1Char('['))) {
            finishSection();
            inSection = t == DefaultsSection;
            seenSection = seenSection || inSection;
            out.append(line);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines without a key, and lines outside the defaults section are never
        // changed.
        if (inSection && eq > 0) {
            const QString key = line.left(eq).trimmed();
            // The first line with this key becomes type=id, and later lines with the same key are
            // dropped, so exactly one entry remains.
            if (!id.isEmpty() && key == type) {
                if (!written)
                    out.append(type + QLatin1Char('=') + id);
                written = true;
                continue;
            }
            if (id.isEmpty()) {
                // Remove mode splits the values on ';' and skips empties.
                // "text/x=a.desktop;ours.desktop;" with remove "ours.desktop" becomes
                // "text/x=a.desktop". A line left with no value is dropped whole.
                QStringList apps = line.mid(eq + 1).trimmed().split(QLatin1Char(';'),
                                                                    Qt::SkipEmptyParts);
                if (apps.removeAll(remove) > 0) {
                    if (!apps.isEmpty())
                        out.append(key + QLatin1Char('=') + apps.join(QLatin1Char(';')));
                    continue;
                }
            }
        }
        out.append(line);
    }
    finishSection();
    // With no defaults section anywhere, set mode appends one at the end, after a blank line
    // unless the last line is already blank. Remove mode adds nothing.
    if (!seenSection && !id.isEmpty()) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out.append(QString());
        out << DefaultsSection << type + QLatin1Char('=') + id;
    }
    return out;
}

bool UpdateDefaults(const QString &type, const QString &id, const QString &remove)
{
    const QString path = MimeAppsFile();
    const QByteArray before = ReadBytes(path);
    // A trailing newline leaves an empty last piece. Removing it lets the join plus a final
    // newline rebuild identical bytes, so an unchanged file compares equal.
    QStringList lines = QString::fromUtf8(before).split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    // Splitting empty text yields one empty line. Clearing it lets a missing file start with no
    // lines.
    if (before.isEmpty())
        lines.clear();
    const QStringList after = EditDefaults(lines, type, id, remove);
    // An empty result becomes empty bytes. In remove mode a missing file then equals before, and
    // no file is created.
    const QByteArray bytes = after.isEmpty() ? QByteArray()
                                             : (after.join(QLatin1Char('\n')) + "\n").toUtf8();
    if (bytes == before)
        return true;
    bool changed = false;
    // The return value is whether the write succeeded; changed is not used here.
    return WriteIfDifferent(path, bytes, changed);
}

// Rebuilds a desktop database when its tool is installed; its absence or failure is no fault
// of ours (desktops also rescan on their own).
void RunRefreshTool(const QString &tool, const QString &directory)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // A missing tool or directory returns quietly.
    if (program.isEmpty() || !QFileInfo(directory).isDir())
        return;
    QProcess p;
    // The channels are merged and never read.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {directory});
    // If the start fails nothing more happens. A run longer than the timeout is killed and waited
    // for once more.
    if (p.waitForStarted(ToolTimeoutMs) && !p.waitForFinished(ToolTimeoutMs)) {
        p.kill();
        p.waitForFinished(ToolTimeoutMs);
    }
}

} // namespace

QString TFESystem::FindLauncher(const QString &root, const QString &currentDir)
{
    // root is joined directly, so it needs its trailing delimiter. The first existing candidate in
    // this order wins.
    const QString candidates[] = {
        root + QStringLiteral("local/bin/zorlLaunch"),
        root + QStringLiteral("zorlLaunch"),
        IncludeTrailingDelimiter(currentDir) + QStringLiteral("/launcher/zorlLaunch")};
    for (const QString &path : candidates) {
        // The result is made absolute and cleaned, so a relative root or currentDir still gives a
        // full path for the Exec line.
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return QString();
}

QString TFESystem::FindGlade(const QString &root)
{
    const QString own = root + QStringLiteral("local/bin/glade");
    // The install root's designer is preferred over PATH and is returned as built. findExecutable
    // gives empty when PATH has none.
    if (QFileInfo(own).isFile())
        return own;
    return QStandardPaths::findExecutable(QStringLiteral("glade"));
}

bool TFESystem::RegisterFileType(const QString &extension)
{
    const QString launcher = FindLauncher(GetInstallRoot(), QDir::currentPath());
    // The launcher goes into the one-line Exec key, where a CR or LF would split the entry, so
    // such a path is refused.
    if (launcher.isEmpty() || !UsableExtension(extension) || launcher.contains(QLatin1Char('\n'))
        || launcher.contains(QLatin1Char('\r')))
        return false;
    bool own = false;
    const QString type = MimeTypeFor(extension, own);
    bool packageChanged = false, entryChanged = false;
    // A package is written only for our own type; a type the desktop already knows is reused
    // without one.
    if (own && !WriteIfDifferent(PackageFile(extension), PackageText(type, extension),
                                 packageChanged))
        return false;
    if (!WriteIfDifferent(DesktopFile(extension), DesktopEntryText(launcher, type, extension),
                          entryChanged))
        return false;
    // The default is set even when neither file changed, so a default altered elsewhere is
    // restored. This step alone decides the return value.
    const bool defaulted = UpdateDefaults(type, DesktopId(extension), QString());
    // Refresh tools run only for files that changed, whatever the defaults step returned.
    if (packageChanged)
        RunRefreshTool(QStringLiteral("update-mime-database"),
                       DataHome() + QStringLiteral("/mime"));
    if (entryChanged)
        RunRefreshTool(QStringLiteral("update-desktop-database"),
                       DataHome() + QStringLiteral("/applications"));
    return defaulted;
}

bool TFESystem::UnregisterFileType(const QString &extension)
{
    if (!UsableExtension(extension))
        return false;
    // The package is removed when present; the result of the removal is not checked.
    const bool hadPackage = QFile::exists(PackageFile(extension));
    if (hadPackage)
        QFile::remove(PackageFile(extension));
    // Remove mode takes the desktop id out of every key, so the MIME type need not be known. The
    // result is ignored.
    UpdateDefaults(QString(), QString(), DesktopId(extension));
    const bool hadEntry = QFile::exists(DesktopFile(extension));
    // True only when the desktop entry existed and its removal succeeded; a missing entry gives
    // false even if other cleanup happened.
    const bool removed = hadEntry && QFile::remove(DesktopFile(extension));
    if (hadPackage)
        RunRefreshTool(QStringLiteral("update-mime-database"),
                       DataHome() + QStringLiteral("/mime"));
    if (removed)
        RunRefreshTool(QStringLiteral("update-desktop-database"),
                       DataHome() + QStringLiteral("/applications"));
    return removed;
}

bool TFESystem::RunGlade(const QString &fileName)
{
    const QString glade = FindGlade(GetInstallRoot());
    if (glade.isEmpty())
        return false;
    QString directory;
    // The project directory is used only when the project is open and the directory exists.
    // Otherwise directory stays empty and the designer starts in the caller's current directory.
    if (m_project && m_project->isOpen && QFileInfo(m_project->projectDirectory).isDir())
        directory = m_project->projectDirectory;
    const QStringList args = fileName.isEmpty() ? QStringList() : QStringList{fileName};
    // Detached start: the result only says whether it started, and the designer is not followed
    // afterwards.
    return QProcess::startDetached(glade, args, directory);
}

QString TFESystem::MakeTempFileName(const QString &extension)
{
    // Repeats until the stem plus the extension names no existing file.
    for (;;) {
        QString name;
        {
            // The reserved name makes the stem unique among the files that exist now.
            QTemporaryFile reserve(QDir::tempPath() + QStringLiteral("/~zorlXXXXXX"));
            if (!reserve.open())
                return QString();
            name = reserve.fileName();
        }
        const QFileInfo info(name);
        // "/tmp/~zorlAb12Cd" with ".php" gives "/tmp/~zorlAb12Cd.php". Only the name is returned;
        // nothing is created there.
        const QString candidate = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                                  + extension;
        // If that file exists, another stem is reserved.
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString TFESystem::WebSite()
{
    // The settings file is read on every call, so an edited value takes effect without a restart.
    TIniFile ini(GetSettingsDir() + QStringLiteral("qmtFE.ini"));
    ini.Load();
    QString site = ini.ReadString(QStringLiteral("baseConfig"), QStringLiteral("webSite"),
                                  QString())
                       .trimmed();
    // A missing, blank or whitespace-only value falls back to the built-in address.
    if (site.isEmpty())
        site = QStringLiteral("https://www.quorvant.example/");
    // A final '/' is guaranteed so that HelpAddress can append a relative page directly.
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return site;
}

QString TFESystem::HelpAddress(const QString &keyword)
{
    // The keyword is appended unencoded: "echo" gives the site address followed by
    // help.php?k=echo.
    return WebSite() + QStringLiteral("help.php?k=") + keyword;
}
