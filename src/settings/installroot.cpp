// Installation root lookup, the user's settings folder and its first filling.
#include "installroot.h"

#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString SettingsFolderName = QStringLiteral("quorvant-studio");
const QString ConfigFileName = QStringLiteral("qmt.conf");
const QString SettingsFileName = QStringLiteral("qmtFE.ini");

QString WithDelimiter(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString ExecutableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in tools without one) ask the kernel.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    return target.isEmpty() ? QDir::currentPath() : QFileInfo(target).absolutePath();
}

QString HomeDir()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    // A service or a bare "su" may leave HOME unset; the account still names a home.
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QFile::decodeName(pw->pw_dir);
    return QDir::rootPath();
}

bool SamePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// A name the user's folder holds in any form is the user's, a dangling link included.
bool Taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Creates dir and its missing parents, each private to the user, as XDG folders are made.
bool MakePrivatePath(const QString &dir)
{
    const QString clean = QDir::cleanPath(dir);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !MakePrivatePath(parent))
        return false;
    return QDir().mkdir(clean, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
           || QFileInfo(clean).isDir(); // made meanwhile by another start
}

} // namespace

QString GetExecutableDir()
{
    return WithDelimiter(ExecutableDir());
}

TInstallFacts CurrentInstallFacts()
{
    TInstallFacts facts;
    facts.environmentRoot = qEnvironmentVariable("QUORVANT_ROOT");
    const QSettings user(QStringLiteral("Quorvant"), QStringLiteral("Compiler"));
    facts.storedRoot = user.value(QStringLiteral("%1.%2/root").arg(2).arg(1)).toString();
    facts.executableDir = ExecutableDir();
    facts.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    facts.home = HomeDir();
    facts.mayKeepSettingsIn = MayKeepSettingsIn;
    return facts;
}

TInstallPlaces ResolveInstallPlaces(const TInstallFacts &facts)
{
    TInstallPlaces places;
    places.executableDir = WithDelimiter(facts.executableDir);
    if (!facts.environmentRoot.isEmpty())
        places.root = WithDelimiter(facts.environmentRoot);
    else if (!facts.storedRoot.isEmpty())
        places.root = WithDelimiter(facts.storedRoot);
    else
        places.root = places.executableDir;
    const auto mayKeep = facts.mayKeepSettingsIn ? facts.mayKeepSettingsIn : MayKeepSettingsIn;
    if (mayKeep(places.root)) {
        places.settingsDir = places.root;
        return places;
    }
    // The XDG rules: an empty or relative XDG_CONFIG_HOME counts as unset.
    const QString configHome =
        !facts.xdgConfigHome.isEmpty() && QDir::isAbsolutePath(facts.xdgConfigHome)
            ? facts.xdgConfigHome
            : WithDelimiter(facts.home) + QStringLiteral(".config");
    places.settingsDir =
        WithDelimiter(QDir::cleanPath(WithDelimiter(configHome) + SettingsFolderName));
    return places;
}

TInstallPlaces GetInstallPlaces()
{
    return ResolveInstallPlaces(CurrentInstallFacts());
}

QString GetInstallRoot()
{
    return GetInstallPlaces().root;
}

QString GetSettingsDir()
{
    return GetInstallPlaces().settingsDir;
}

bool MayKeepSettingsIn(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir())
        return false;
    // Root may write anywhere; a packaged installation must stay as the package left it.
    const QString canonical = info.canonicalFilePath();
    if (canonical == QLatin1String("/usr") || canonical.startsWith(QLatin1String("/usr/")))
        return false;
    return access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

QString FindInstalledFile(const TInstallPlaces &places, const QString &name)
{
    for (const QString &dir : {places.root, places.executableDir}) {
        if (QFileInfo(dir + name).isFile())
            return dir + name;
    }
    return QString();
}

QString ExtensionTagsRoot(const TInstallPlaces &places)
{
    for (const QString &dir : {places.root, places.executableDir}) {
        const QDir tags(dir + QStringLiteral("tags"));
        if (!tags.entryList({QStringLiteral("*.tag")}, QDir::Files).isEmpty())
            return dir;
    }
    return places.root;
}

QString ExtensionTagsRoot()
{
    return ExtensionTagsRoot(GetInstallPlaces());
}

QStringList SeededSettingsFiles()
{
    return {SettingsFileName, QStringLiteral("qmtKS.ini"), ConfigFileName};
}

QStringList SeedSettingsDir(const TInstallPlaces &places)
{
    if (!places.SettingsApart())
        return {};
    const QString dir = places.settingsDir;
    if (!MakePrivatePath(dir))
        return {QStringLiteral("Cannot create the settings folder \"%1\".").arg(dir)};
    QStringList errors;
    QStringList copied;
    for (const QString &name : SeededSettingsFiles()) {
        if (Taken(dir + name) || !QFileInfo(places.root + name).isFile())
            continue;
        try {
            FileIO::CopyFileAtomic(places.root + name, dir + name);
            copied.append(name);
        } catch (const Exception &e) {
            errors.append(e.message());
        }
    }
    if (!copied.contains(SettingsFileName))
        return errors;
    // The installation's settings name its own compiler configuration, which the user cannot
    // write; the user's copy is the one to use and to change.
    try {
        TIniFile ini(dir + SettingsFileName);
        ini.Load();
        const QString section = QStringLiteral("baseConfig");
        const QString key = QStringLiteral("qmtConfigFile");
        const QString named = ini.ReadString(section, key, QString());
        if (!named.isEmpty() && SamePath(named, places.root + ConfigFileName)
            && QFileInfo(dir + ConfigFileName).isFile()) {
            ini.WriteString(section, key, dir + ConfigFileName);
            ini.UpdateFile();
        }
    } catch (const Exception &e) {
        errors.append(e.message());
    }
    return errors;
}
