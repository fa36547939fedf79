// Reading the project makefile and resolving search paths and libraries for the qmt stand-in.
#include "qmtproject.h"

#include "common/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Absolute(const QString &path, const QString &base)
{
    // An empty path stays empty instead of becoming base. Other paths are made absolute against
    // base and cleaned: Absolute("../lib", "/p/src") gives "/p/lib". An absolute path ignores
    // base.
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

void AddDir(QStringList &dirs, const QString &dir)
{
    // Keeps only directories that exist now, each once, in the order they were first added, which
    // is the order they are searched.
    if (!dir.isEmpty() && QFileInfo(dir).isDir() && !dirs.contains(dir))
        dirs.append(dir);
}

bool IsPhpName(const QString &name, const QStringList &extensions)
{
    // Compares the text after the last dot, ignoring case, so "a.PHP" matches "php". A name with
    // no dot has an empty suffix, which never matches because empty extensions are skipped.
    const QString suffix = QFileInfo(name).suffix();
    for (const QString &e : extensions)
        if (!e.isEmpty() && suffix.compare(e, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString ProjectFilePath(const QString &directory, const QString &name)
{
    // A name from a makefile written with backslashes is first tried as it stands. Only when it
    // has a backslash and no such file exists are the backslashes turned into slashes, so
    // "src\a.php" becomes "<directory>/src/a.php".
    const QString direct = Absolute(name, directory);
    if (!name.contains(QLatin1Char('\\')) || QFileInfo::exists(direct))
        return direct;
    QString posix = name;
    posix.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return Absolute(posix, directory);
}

bool ReadProjectMakeFile(const QString &path, const QStringList &phpExtensions,
                         TQmtProject &project, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("cannot read the project makefile %1").arg(path);
        return false;
    }
    const TIniFile ini(path);
    const QString base = QStringLiteral("base");
    project.makeFile = info.absoluteFilePath();
    project.name = ini.ReadString(base, QStringLiteral("projectName"), QString()).trimmed();
    // An empty or missing projectName falls back to the makefile's name without its last suffix:
    // "app.mk" gives "app".
    if (project.name.isEmpty())
        project.name = info.completeBaseName();
    QString dir = ini.ReadString(base, QStringLiteral("projectDirectory"), QString()).trimmed();
    // A projectDirectory that is empty or not a directory (a relative one is checked against the
    // current directory) falls back to the makefile's own directory.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = info.absolutePath();
    project.directory = QDir::cleanPath(QDir(dir).absolutePath());
    project.type = ini.ReadInteger(base, QStringLiteral("projectType"), ptConsole);
    project.overrideDefaultLibs =
        ini.ReadBool(QStringLiteral("options"), QStringLiteral("overrideDefaultLibs"), false);
    project.microWebPort = ini.ReadString(QStringLiteral("microWeb"),
                                          QStringLiteral("microWebPort"), QString()).trimmed();
    const QString main = ini.ReadString(base, QStringLiteral("mainFile"), QString()).trimmed();
    if (!main.isEmpty())
        project.mainFile = ProjectFilePath(project.directory, main);

    const QStringList extensions = phpExtensions.isEmpty() ? QStringList{QStringLiteral("php")}
                                                           : phpExtensions;
    // Each line is "name=code" or a bare name. "a.php=0" is PHP by its code and "a.php=3" is not,
    // whatever the extension. "b.inc" with no code, or with a code that is not a number, is judged
    // by the extensions.
    for (const QString &line : ini.ReadSectionValues(QStringLiteral("files"))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        bool numeric = false;
        const int code = (eq < 0 ? QString() : line.mid(eq + 1)).trimmed().toInt(&numeric);
        const QString file = ProjectFilePath(project.directory, name);
        project.allFiles.append(file);
        // 0 is the PHP file type; a hand-written makefile without codes goes by extension.
        if (numeric ? code == 0 : IsPhpName(name, extensions))
            project.phpFiles.append(file);
    }
    // The main file is added to both lists even when the files section lacks it. removeDuplicates
    // keeps the first copy, so the main file ends up first in allFiles, while in phpFiles it keeps
    // its place when it is already listed.
    if (!project.mainFile.isEmpty() && !project.phpFiles.contains(project.mainFile))
        project.phpFiles.prepend(project.mainFile);
    project.phpFiles.removeDuplicates();
    if (!project.mainFile.isEmpty())
        project.allFiles.prepend(project.mainFile);
    project.allFiles.removeDuplicates();
    project.includeDirs = ini.ReadSection(QStringLiteral("includeDirs"));
    project.libDirs = ini.ReadSection(QStringLiteral("libDirs"));
    project.libUse = ini.ReadSection(QStringLiteral("libUse"));
    // Returns true once the makefile is readable; error is set only on failure.
    return true;
}

TQmtProject SingleFileProject(const QStringList &sources)
{
    // The first source becomes the main file and gives the project its directory and name. Sources
    // are taken relative to the current directory, and duplicates are dropped. An empty list gives
    // a project with no main file and no directory.
    TQmtProject project;
    for (const QString &s : sources)
        project.phpFiles.append(Absolute(s, QDir::currentPath()));
    project.phpFiles.removeDuplicates();
    project.allFiles = project.phpFiles;
    if (!project.phpFiles.isEmpty()) {
        const QFileInfo main(project.phpFiles.first());
        project.mainFile = project.phpFiles.first();
        project.directory = main.absolutePath();
        project.name = main.completeBaseName();
    }
    return project;
}

TQmtSearch ResolveSearch(const TQmtArgs &args, const TQmtConfig &config,
                         const TQmtProject *project)
{
    // Include directories come in priority order: command line, then the project's own (relative
    // to its directory), then the configuration's. The first copy of a directory keeps its place,
    // and library directories are gathered the same way.
    TQmtSearch search;
    const QString cwd = QDir::currentPath();
    const QString projectDir = project ? project->directory : cwd;
    for (const QString &d : args.includeDirs)
        AddDir(search.includeDirs, Absolute(d, cwd));
    if (project)
        for (const QString &d : project->includeDirs)
            AddDir(search.includeDirs, Absolute(d, projectDir));
    for (const QString &d : config.includePaths)
        AddDir(search.includeDirs, Absolute(d, cwd));

    QStringList libDirs;
    for (const QString &d : args.libDirs)
        AddDir(libDirs, Absolute(d, cwd));
    if (project)
        for (const QString &d : project->libDirs)
            AddDir(libDirs, Absolute(d, projectDir));
    for (const QString &d : config.libraryPaths)
        AddDir(libDirs, Absolute(d, cwd));

    // Libraries named on the command line come first, then the project's, then the configuration's
    // defaults unless the project overrides them. Empty names and repeats are dropped.
    QStringList libs = args.libs;
    if (project)
        libs += project->libUse;
    if (!project || !project->overrideDefaultLibs)
        libs += config.defaultLibs;
    libs.removeAll(QString());
    libs.removeDuplicates();
    for (const QString &lib : libs) {
        QString found;
        // The first library directory that holds "<lib>.heap" wins. A library found nowhere adds a
        // warning and nothing else.
        for (const QString &dir : libDirs) {
            if (QFileInfo(HeapFileName(dir, lib)).isFile()) {
                found = HeapFileName(dir, lib);
                break;
            }
        }
        if (found.isEmpty()) {
            search.warnings << QStringLiteral("library %1 not found in the library directories; "
                                              "ignored").arg(lib);
            continue;
        }
        // The heap's directory key, taken relative to the heap file's own folder, becomes an
        // include directory, with that folder as the default: /l/foo.heap with directory=src adds
        // /l/src.
        const TIniFile heap(found);
        const QString dir = heap.ReadString(QStringLiteral("library"), QStringLiteral("directory"),
                                            QFileInfo(found).absolutePath());
        AddDir(search.includeDirs, Absolute(dir, QFileInfo(found).absolutePath()));
    }
    return search;
}

QStringList PhpRunItems(const QString &phpCli, const TQmtConfig &config, const TQmtSearch &search)
{
    // include_path is set only when there are include directories: "." first, then the search
    // directories, then PHP's default path entries not already listed, joined with ':'. With /a
    // and /b and a default of ".:/usr/share/php" it gives ".:/a:/b:/usr/share/php".
    QStringList items = PhpIniItems(config.ini) + PhpDiagnosticItems();
    if (!search.includeDirs.isEmpty()) {
        QStringList path{QStringLiteral(".")};
        for (const QString &d : search.includeDirs)
            if (!d.contains(QLatin1Char(':'))) // the separator of include_path
                path.append(d);
        for (const QString &d : PhpDefaultIncludePath(phpCli).split(QLatin1Char(':')))
            if (!d.isEmpty() && !path.contains(d))
                path.append(d);
        items << QStringLiteral("-d")
              << QStringLiteral("include_path=") + path.join(QLatin1Char(':'));
    }
    return items;
}

QString OutputFileName(const TQmtProject &project)
{
    // The output sits in the project directory: a FastCGI project gets ".fcgi", and every other
    // type gets ".exe".
    return QDir(project.directory)
        .filePath(project.name + (project.type == ptFastCGI ? QStringLiteral(".fcgi")
                                                             : QStringLiteral(".exe")));
}

QStringList LibraryArtefactNames(const TQmtProject &project)
{
    // Five paths in the project directory built from the project name, from "lib<name>_u.dll" to
    // "<name>.sch".
    const QDir dir(project.directory);
    const QString &n = project.name;
    return {dir.filePath(QStringLiteral("lib%1_u.dll").arg(n)),
            dir.filePath(QStringLiteral("lib%1_s.dll").arg(n)),
            dir.filePath(QStringLiteral("lib%1_u.a").arg(n)),
            dir.filePath(QStringLiteral("lib%1_s.a").arg(n)),
            dir.filePath(n + QStringLiteral(".sch"))};
}

QString HeapFileName(const QString &directory, const QString &library)
{
    return QDir(directory).filePath(library + QStringLiteral(".heap"));
}
