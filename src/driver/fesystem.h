// TFESystem, the compiler driver: turns the open project and the IDE settings into command
// lines for the compiler (development and optimized builds, interpreting one file, the version
// check) and for the built program, runs them through the process runner in the right working
// directory, and routes what they print to the Output and Build panes.
//
// The argument lists are built by pure functions over a snapshot of the inputs, a file-system
// probe and a path style, so that both Windows-style and POSIX-style paths can be checked.
#pragma once

#include "feutils/feutils.h"
#include "driver/processrunner.h"

#include <QString>
#include <QStringList>

class QObject;
class TFEConfig;
class TProjectProp;

// What the argument lists ask of the file system.
class IPathProbe {
public:
    virtual ~IPathProbe() = default;
    virtual bool FileExists(const QString &path) const = 0;
    virtual bool DirExists(const QString &path) const = 0;
    // The short form of an existing file's path; empty when none can be had.
    virtual QString ShortPath(const QString &path) const = 0;
};

// The real file system. Relative paths are taken against the current directory.
const IPathProbe &DiskProbe();

// Everything the argument lists read from the project and the settings, taken at the moment
// of use.
struct TDriverInputs {
    bool projectOpen = false;
    int fileCount = 0;
    QString projectDirectory;
    QString projectName;
    int langCompat = 0;
    QStringList includeDirs;
    QStringList libDirs;
    QStringList libUse;
    QStringList linkedDirs;
    QStringList linkedLibDirs;
    QStringList linkedLibNames;
    int debugLevel = 0;  // of the compiler configuration file
    QString qmtBinary;   // the compiler
    QString qmtConfigFile;

    // A snapshot of the project (may be null or closed) and the settings (may be null).
    static TDriverInputs Of(const TProjectProp *project, const TFEConfig *config);
};

class TFESystem {
public:
    // Both objects must outlive the driver; either may be null (then nothing is open and no
    // setting is set).
    TFESystem(TProjectProp *project, TFEConfig *config);

    // Set by the main window right after creation: where a child's standard output, and its
    // standard error with the echoed command line, go by default; and the Build pane itself.
    ILineSink *OutputLines = nullptr;
    ILineSink *BuildLines = nullptr;
    QObject *BuildMemo = nullptr;

    // Runner result, or -1 without running anything when no project with files is open.
    int BuildDevelopment();
    int BuildOptimized();
    // False (and args left empty) when no project with files is open.
    bool MakeBuildArgs(QStringList &args, bool development) const;

    // Interprets one file; a relative name is taken in the project directory. -1, silently,
    // when the file or its directory does not exist.
    int Interpret(const QString &fileName, const QString &webArgs, const QString &programArgs);
    bool MakeInterpretArgs(QStringList &args, const QString &fileName) const;

    // Runs the project's output program in the project directory; -1 after the runner's
    // message when no project is open.
    int RunProgram(const QString &programArgs);

    // The compiler's answer to --version (see VersionText); empty when it cannot run.
    QString GetCompilerVersion(const QString &executable);

    // The one road to the runner for compiler runs: an empty executable means the compiler
    // setting, absent lists mean the panes. Progress is reported; no line callbacks.
    int RunCompiler(const QStringList &args, const QString &executable = QString(),
                    ILineSink *outLines = nullptr, ILineSink *errLines = nullptr,
                    const QString &title = QString());

    // The titles the runs announce.
    static constexpr const char *DevelopmentTitle = "Creating Development Build";
    static constexpr const char *OptimizedTitle = "Creating Optimized Build...";
    static constexpr const char *InterpretTitle = "Interpreting...";
    static constexpr const char *VersionTitle = "Checking version";

    // --- Pure rules, usable for either path style. ---

    static bool MakeBuildArgs(QStringList &args, bool development, const TDriverInputs &in,
                              const IPathProbe &probe, TPathStyle style = NativePathStyle());
    static bool MakeInterpretArgs(QStringList &args, const QString &fileName,
                                  const TDriverInputs &in, const IPathProbe &probe,
                                  TPathStyle style = NativePathStyle());
    // The absolute file to interpret: a relative name is put in the project directory, or,
    // with no project directory, in currentDir.
    static QString InterpretFileName(const QString &fileName, const QString &projectDirectory,
                                     const QString &currentDir,
                                     TPathStyle style = NativePathStyle());
    // The directory part of a path (a root keeps its delimiter); empty when there is none.
    static QString FileDirectory(const QString &path, TPathStyle style = NativePathStyle());
    // The file name part of a path.
    static QString FileNamePart(const QString &path, TPathStyle style = NativePathStyle());
    // The compiler file name that lets interpreting pass the configuration file.
    static QString CompilerFileName(TPathStyle style = NativePathStyle());
    // The web argument string from the GET and POST rows (name=value); empty rows are skipped.
    static QString MakeWebArgs(const QStringList &getRows, const QStringList &postRows);
    // The item that carries the program arguments after the web arguments; empty for none.
    static QString ProgramArgsItem(const QString &programArgs);
    // The text in double quotes. A double quote inside is written three times, which the
    // runner's splitting reads back as one literal quote (paths may hold quotes here).
    static QString Quoted(const QString &text);
    // The version text from the captured lines: the output lines joined with CR LF; without
    // any, the error lines with the first (the echoed command line) blanked; else empty.
    static QString VersionText(const QStringList &outLines, const QStringList &errLines);

    // --- The desktop shell (fesystemshell.cpp). They need no instance except RunGlade. ---

    // Opens a file, directory or web address with the desktop's default handler; the outcome
    // is not examined. Defined with the widgets (driver/ui), as it needs the GUI library.
    static bool OpenDocument(const QString &target);
    // Opens the help page for the keyword (appended unencoded); also in driver/ui.
    static bool ShowHelp(const QString &keyword);
    // Associates "*.<extension>" with the launcher for this user (see fesystemshell.cpp);
    // false when no launcher exists, the extension is unusable or nothing could be written.
    static bool RegisterFileType(const QString &extension);
    // Removes the association; true when it was there and is gone.
    static bool UnregisterFileType(const QString &extension);
    // Starts the interface designer on the file (none when empty) in the project directory;
    // false when no designer is found or it cannot start.
    bool RunGlade(const QString &fileName);
    // A path in the temporary directory, prefix "~zorl", the given extension (with its dot),
    // of a file that does not exist.
    static QString MakeTempFileName(const QString &extension);

    // The launcher's path in its three places in order, the first that exists; else empty.
    static QString FindLauncher(const QString &root, const QString &currentDir);
    // The designer: root/local/bin/glade, then glade on PATH; empty when neither exists.
    static QString FindGlade(const QString &root);
    // The web site's base address (qmtFE.ini [baseConfig] webSite, with a default), ending
    // in "/"; and the help page address for a keyword.
    static QString WebSite();
    static QString HelpAddress(const QString &keyword);

private:
    TDriverInputs Inputs() const;
    int Build(bool development);
    // The runner with the panes as default lists, the executable as given.
    int RunTool(const QStringList &args, const QString &executable, ILineSink *outLines,
                ILineSink *errLines, const QString &title);

    TProjectProp *m_project;
    TFEConfig *m_config;
};
