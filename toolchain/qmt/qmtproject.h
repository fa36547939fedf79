// The project as the qmt stand-in sees it: the IDE's project makefile (an INI file), the
// search paths and libraries of a build or run, and the files a build writes.
#pragma once

#include "qmtargs.h"
#include "qmtenv.h"

#include "project/projecttypes.h"

#include <QString>
#include <QStringList>


struct TQmtProject {
    QString makeFile;
    QString name;
    QString directory;   // absolute, without trailing delimiter
    QString mainFile;    // absolute, empty when none
    int type = ptConsole;
    bool overrideDefaultLibs = false;
    QString microWebPort;
    QStringList phpFiles; // absolute, in makefile order, main file included
    QStringList allFiles; // every file of the project, whatever its type, main file first
    QStringList includeDirs;
    QStringList libDirs;
    QStringList libUse;
};

// A project file name as the makefile holds it, made absolute against the project directory.
// Names written on Windows (with "\") are read with "/" when that is what exists.
QString ProjectFilePath(const QString &directory, const QString &name);

// Reads the makefile; false with a reason when it cannot be read.
bool ReadProjectMakeFile(const QString &path, const QStringList &phpExtensions,
                         TQmtProject &project, QString *error);
// A project of one or more loose PHP files, the first being the main file.
TQmtProject SingleFileProject(const QStringList &sources);

// Where PHP looks for included files and what a run or build adds to its command line.
struct TQmtSearch {
    QStringList includeDirs; // existing directories, without duplicates
    QStringList warnings;
};
// Include directories first (command line, then makefile, then configuration), then the
// source directories of the libraries used, found as <name>.heap in the library directories.
TQmtSearch ResolveSearch(const TQmtArgs &args, const TQmtConfig &config,
                         const TQmtProject *project);

// The PHP items that apply the configuration's ini settings, report diagnostics on standard
// error and set include_path (only when there are directories to add).
QStringList PhpRunItems(const QString &phpCli, const TQmtConfig &config, const TQmtSearch &search);

// Names of the files a build writes.
QString OutputFileName(const TQmtProject &project);
QStringList LibraryArtefactNames(const TQmtProject &project);
QString HeapFileName(const QString &directory, const QString &library);
