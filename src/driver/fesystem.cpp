// The compiler driver: argument lists for builds and interpreting, the working directory of
// each run, and the version check.
#include "fesystem.h"

#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The probe behind DiskProbe(). An empty path always counts as missing, so an unset directory or
// file never passes as present.
class TDiskProbe : public IPathProbe {
public:
    bool FileExists(const QString &path) const override
    {
        // isFile is false for a directory, so a directory that has the resource file's name does
        // not count as that file.
        return !path.isEmpty() && QFileInfo(path).isFile();
    }
    bool DirExists(const QString &path) const override
    {
        return !path.isEmpty() && QFileInfo(path).isDir();
    }
    // Off Windows, the path comes back unchanged when it names an existing file and empty
    // otherwise. That matches the empty answer the interface allows when no short form exists.
    QString ShortPath(const QString &path) const override
    {
#ifdef Q_OS_WIN
        return ShortPathName(path);
#else
        // No short names here; the quoted full path reaches the compiler intact.
        return FileExists(path) ? path : QString();
#endif
    }
};

// Paths (and library names) already on the command line. Equality follows the path style:
// without regard to case for Windows paths, exact for POSIX paths.
class TRemembered {
public:
    explicit TRemembered(TPathStyle style) : m_style(style) {}
    void Add(const QString &text) { m_items.append(text); }
    void Clear() { m_items.clear(); }
    // A linear scan that compares against every remembered item with SamePath. Under Windows style
    // differently cased spellings of one path count as one; under POSIX style they differ.
    bool Has(const QString &text) const
    {
        for (const QString &item : m_items) {
            if (SamePath(item, text, m_style))
                return true;
        }
        return false;
    }

private:
    TPathStyle m_style;
    QStringList m_items;
};

// The include and library directory items, shared by build and interpret lists.
void AppendDirectoryItems(QStringList &args, const TDriverInputs &in, const IPathProbe &probe,
                          TPathStyle style, TRemembered &seen)
{
    // Include directories: linked ones remembered untrimmed.
    for (const QString &dir : in.linkedDirs) {
        // Linked include directories come first, in their own order, and each is remembered
        // exactly as written. A missing one is skipped and not remembered.
        if (!probe.DirExists(dir))
            continue;
        args << QStringLiteral("-I") << TFESystem::Quoted(TrimTrailingBackslashes(dir, style));
        seen.Add(dir);
    }
    for (const QString &dir : in.includeDirs) {
        // A project include directory is dropped when it repeats a linked one. The comparison uses
        // the text as written, not the trimmed form used for library directories below.
        if (!probe.DirExists(dir) || seen.Has(dir))
            continue;
        args << QStringLiteral("-I") << TFESystem::Quoted(TrimTrailingBackslashes(dir, style));
    }

    // Library directories: linked ones remembered trimmed.
    seen.Clear();
    for (const QString &dir : in.linkedLibDirs) {
        if (!probe.DirExists(dir))
            continue;
        const QString trimmed = TrimTrailingBackslashes(dir, style);
        args << QStringLiteral("-L") << TFESystem::Quoted(trimmed);
        seen.Add(trimmed);
    }
    for (const QString &dir : in.libDirs) {
        const QString trimmed = TrimTrailingBackslashes(dir, style);
        // Existence is checked on the original text, while the duplicate test uses the trimmed
        // form, which is the form the linked library directories were remembered in.
        if (!probe.DirExists(dir) || seen.Has(trimmed))
            continue;
        args << QStringLiteral("-L") << TFESystem::Quoted(trimmed);
    }
}

QString ProjectFile(const TDriverInputs &in, const QString &extension, TPathStyle style)
{
    // The directory, one delimiter, the project name and the extension are joined in that order;
    // the file is not checked here.
    return IncludeTrailingDelimiter(in.projectDirectory, style) + in.projectName + extension;
}

// Makes a directory current for the lifetime of the guard and restores the previous one.
class TCurrentDirGuard {
public:
    // The previous directory is captured before any change. The destructor therefore restores it
    // even when dir was empty, and also when the owning function returns early.
    explicit TCurrentDirGuard(const QString &dir) : m_previous(QDir::currentPath())
    {
        // An empty dir leaves the current directory unchanged, and a failing setCurrent is not
        // reported.
        if (!dir.isEmpty())
            QDir::setCurrent(dir);
    }
    ~TCurrentDirGuard() { QDir::setCurrent(m_previous); }
    // Copying is deleted so that exactly one guard restores a given previous directory.
    TCurrentDirGuard(const TCurrentDirGuard &) = delete;
    TCurrentDirGuard &operator=(const TCurrentDirGuard &) = delete;

private:
    QString m_previous;
};

} // namespace

const IPathProbe &DiskProbe()
{
    // A function-local static built on first use and shared by every caller; the probe holds no
    // state.
    static const TDiskProbe probe;
    return probe;
}

TDriverInputs TDriverInputs::Of(const TProjectProp *project, const TFEConfig *config)
{
    TDriverInputs in;
    // A null or closed project leaves every project field at its default, so projectOpen is false
    // and fileCount is 0, which makes MakeBuildArgs refuse.
    if (project && project->isOpen) {
        in.projectOpen = true;
        in.fileCount = project->files.Count();
        in.projectDirectory = project->projectDirectory;
        in.projectName = project->projectName;
        in.langCompat = project->langCompat;
        in.includeDirs = project->includeDirs;
        in.libDirs = project->libDirs;
        in.libUse = project->libUse;
        in.linkedDirs = project->linkedDirs;
        in.linkedLibDirs = project->linkedLibDirs;
        in.linkedLibNames = project->linkedLibNames;
    }
    // Without a config, debugLevel stays 0 and both the compiler path and the config file stay
    // empty.
    if (config) {
        in.debugLevel = config->debugLevel;
        in.qmtBinary = config->qmtBinary;
        in.qmtConfigFile = config->qmtConfigFile;
    }
    return in;
}

TFESystem::TFESystem(TProjectProp *project, TFEConfig *config)
    : m_project(project), m_config(config)
{
}

TDriverInputs TFESystem::Inputs() const
{
    // A new snapshot is taken on each call, so every run sees the project and the settings as they
    // are at that moment.
    return TDriverInputs::Of(m_project, m_config);
}

// ---- Pure rules ----

QString TFESystem::Quoted(const QString &text)
{
    QString inner = text;
    // Each embedded quote becomes three, so a"b comes out as "a"""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString TFESystem::FileNamePart(const QString &path, TPathStyle style)
{
    // Under POSIX style only '/' separates, so a backslash stays part of the name. Under Windows
    // style the later of '/' and '\' wins. With no delimiter cut is -1 and the whole path is
    // returned.
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (style == TPathStyle::Windows)
        cut = qMax(cut, path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString TFESystem::FileDirectory(const QString &path, TPathStyle style)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (style == TPathStyle::Windows)
        cut = qMax(cut, path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return {};
    // "C:\a.php" lies in "C:\", "/a.php" in "/": the root keeps its delimiter.
    const bool driveRoot = style == TPathStyle::Windows && cut == 2 && path.at(1) == ':';
    if (cut == 0 || driveRoot)
        return path.left(cut + 1);
    return path.left(cut);
}

QString TFESystem::CompilerFileName(TPathStyle style)
{
    return style == TPathStyle::Windows ? QStringLiteral("qmt.exe") : QStringLiteral("qmt");
}

bool TFESystem::MakeBuildArgs(QStringList &args, bool development, const TDriverInputs &in,
                              const IPathProbe &probe, TPathStyle style)
{
    // On refusal nothing is appended, so args keeps whatever it already held.
    if (!in.projectOpen || in.fileCount == 0)
        return false;
    // Only a debug level above 2 adds -rm; levels 0 to 2 leave it out.
    if (in.debugLevel > 2)
        args << QStringLiteral("-rm");
    args << QStringLiteral("-v");
    // Only langCompat exactly 1 adds -5; any other value adds nothing.
    if (in.langCompat == 1)
        args << QStringLiteral("-5");
    if (!development)
        args << QStringLiteral("-O");
    const QString resource = ProjectFile(in, QStringLiteral(".rc"), style);
    // The option and the quoted short path form a single item with a space inside. The resource
    // file is passed only when it exists.
    if (probe.FileExists(resource))
        args << QStringLiteral("--resource ") + Quoted(probe.ShortPath(resource));
    if (!in.qmtConfigFile.isEmpty() && probe.FileExists(in.qmtConfigFile))
        args << QStringLiteral("-c") << Quoted(in.qmtConfigFile);
    // The make file "<project>.qvmak" is always passed, whether or not it exists.
    args << QStringLiteral("-m") << Quoted(ProjectFile(in, QStringLiteral(".qvmak"), style));

    TRemembered seen(style);
    AppendDirectoryItems(args, in, probe, style, seen);

    // Libraries: the set still holds the library directories.
    for (const QString &name : in.linkedLibNames) {
        args << QStringLiteral("-u") << name;
        seen.Add(name);
    }
    for (const QString &name : in.libUse) {
        if (!seen.Has(name))
            args << QStringLiteral("-u") << name;
    }
    return true;
}

bool TFESystem::MakeInterpretArgs(QStringList &args, const QString &fileName,
                                  const TDriverInputs &in, const IPathProbe &probe,
                                  TPathStyle style)
{
    // Without an open project only -v, the optional -c and -f are produced. This function always
    // returns true.
    args << QStringLiteral("-v");
    if (in.projectOpen && in.langCompat == 1)
        args << QStringLiteral("-5");
    // Only the compiler under its own name is known to read the configuration file when
    // interpreting.
    if (!in.qmtConfigFile.isEmpty() && FileNamePart(in.qmtBinary, style) == CompilerFileName(style)
        && probe.FileExists(in.qmtConfigFile))
        args << QStringLiteral("-c") << Quoted(in.qmtConfigFile);
    if (in.projectOpen) {
        TRemembered seen(style);
        AppendDirectoryItems(args, in, probe, style, seen);
        // Unlike in builds, libUse names are trimmed and quoted here and are not compared with the
        // linked names.
        for (const QString &name : in.libUse)
            args << QStringLiteral("-u") << Quoted(TrimTrailingBackslashes(name, style));
    }
    args << QStringLiteral("-f") << Quoted(fileName);
    return true;
}

QString TFESystem::InterpretFileName(const QString &fileName, const QString &projectDirectory,
                                     const QString &currentDir, TPathStyle style)
{
    // An absolute name comes back unchanged. A relative name with neither base stays relative.
    if (!IsRelativePath(fileName, style))
        return fileName;
    // Without a project the name is taken where the user is; left relative it would be looked
    // for again inside its own directory once that is made current.
    const QString base = projectDirectory.isEmpty() ? currentDir : projectDirectory;
    if (base.isEmpty())
        return fileName;
    // Traced: "a.php" with an empty project directory and currentDir "/home/u" becomes "/home/u",
    // a delimiter and "a.php".
    return IncludeTrailingDelimiter(base, style) + fileName;
}

QString TFESystem::MakeWebArgs(const QStringList &getRows, const QStringList &postRows)
{
    QString text;
    // Each non-empty row becomes its own quoted item with a space before its option. GET rows
    // "a=1" and "" with POST row "b=2" give --GET "a=1" --POST "b=2".
    for (const QString &row : getRows) {
        if (!row.isEmpty())
            text += QStringLiteral(" --GET ") + Quoted(row);
    }
    for (const QString &row : postRows) {
        if (!row.isEmpty())
            text += QStringLiteral(" --POST ") + Quoted(row);
    }
    return text;
}

QString TFESystem::ProgramArgsItem(const QString &programArgs)
{
    // The leading " -- " separates the program's arguments from the compiler's options.
    // programArgs itself is added as given, without quoting.
    return programArgs.isEmpty() ? QString() : QStringLiteral(" -- ") + programArgs;
}

QString TFESystem::VersionText(const QStringList &outLines, const QStringList &errLines)
{
    // Output lines win even when error lines exist too.
    if (!outLines.isEmpty())
        return outLines.join(QStringLiteral("\r\n"));
    if (!errLines.isEmpty()) {
        QStringList lines = errLines;
        // Blanking keeps the line count, so the text starts with CR LF. Error lines ["cmd", "v"]
        // give CR LF followed by "v".
        lines[0].clear();
        return lines.join(QStringLiteral("\r\n"));
    }
    return {};
}

// ---- Runs ----

bool TFESystem::MakeBuildArgs(QStringList &args, bool development) const
{
    // The disk probe and native style are used, and relative inputs are probed against the current
    // directory. Build, by contrast, switches to the project directory first.
    return MakeBuildArgs(args, development, Inputs(), DiskProbe());
}

bool TFESystem::MakeInterpretArgs(QStringList &args, const QString &fileName) const
{
    return MakeInterpretArgs(args, fileName, Inputs(), DiskProbe());
}

int TFESystem::RunCompiler(const QStringList &args, const QString &executable,
                           ILineSink *outLines, ILineSink *errLines, const QString &title)
{
    // An empty executable falls back to the compiler setting only when a config exists; without
    // one it stays empty and is passed on as is.
    const QString exe = executable.isEmpty() && m_config ? m_config->qmtBinary : executable;
    return RunTool(args, exe, outLines, errLines, title);
}

int TFESystem::RunTool(const QStringList &args, const QString &executable, ILineSink *outLines,
                       ILineSink *errLines, const QString &title)
{
    // Null sinks fall back to the panes the main window set, which may themselves still be null.
    return RunProcess(args, executable, outLines ? outLines : OutputLines,
                      errLines ? errLines : BuildLines, title, true);
}

int TFESystem::Build(bool development)
{
    const TDriverInputs in = Inputs();
    QStringList args;
    // The directory is made current first, so that relative search paths are found from it.
    TCurrentDirGuard cwd(in.projectDirectory);
    // On refusal the guard restores the previous directory while Build returns -1.
    if (!MakeBuildArgs(args, development, in, DiskProbe()))
        return -1;
    return RunCompiler(args, QString(), nullptr, nullptr,
                       QLatin1String(development ? DevelopmentTitle : OptimizedTitle));
}

int TFESystem::BuildDevelopment()
{
    return Build(true);
}

int TFESystem::BuildOptimized()
{
    return Build(false);
}

int TFESystem::Interpret(const QString &fileName, const QString &webArgs,
                         const QString &programArgs)
{
    const TDriverInputs in = Inputs();
    const QString file = InterpretFileName(fileName, in.projectDirectory, QDir::currentPath());
    const QString dir = FileDirectory(file);
    // A name with no directory part gives an empty dir, which the probe reports as missing, so the
    // run is refused.
    if (!DiskProbe().DirExists(dir) || !DiskProbe().FileExists(file))
        return -1;

    // The file's own directory, not the project's, is current during the run. The arguments are
    // made after the switch, so relative probes resolve there.
    TCurrentDirGuard cwd(dir);
    QStringList args;
    // The result is not checked because this overload always returns true.
    MakeInterpretArgs(args, file, in, DiskProbe());
    if (!webArgs.isEmpty())
        args << webArgs;
    if (!programArgs.isEmpty())
        args << ProgramArgsItem(programArgs);
    return RunCompiler(args, QString(), nullptr, nullptr, QLatin1String(InterpretTitle));
}

int TFESystem::RunProgram(const QString &programArgs)
{
    const TDriverInputs in = Inputs();
    // With no project directory the guard changes nothing but still restores on return.
    TCurrentDirGuard cwd(in.projectDirectory);
    QStringList args;
    if (!programArgs.isEmpty())
        args << programArgs;
    // Without a project there is no program: the runner says so, rather than the compiler
    // being started in its place with the program's arguments.
    const QString program = m_project ? m_project->OutputFileName() : QString();
    // RunTool, not RunCompiler, is called, so an empty program is never replaced by the compiler
    // setting.
    return RunTool(args, program, nullptr, nullptr, QString());
}

QString TFESystem::GetCompilerVersion(const QString &executable)
{
    TStringListSink out;
    TStringListSink err;
    // Capturing sinks replace the panes. The runner's result is ignored; only the captured lines,
    // passed through VersionText, make the answer.
    RunCompiler({QStringLiteral("--version")}, executable, &out, &err,
                QLatin1String(VersionTitle));
    return VersionText(out.lines, err.lines);
}
