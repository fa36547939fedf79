// The command line of the qmt stand-in: the items the IDE passes for builds, interpreting,
// the version check and debugging, plus the private --exec form that built programs use.
#pragma once

#include <QString>
#include <QStringList>

enum class TQmtMode { Build, Interpret, Exec, Version, Debug, Help, Checker };

struct TQmtArgs {
    TQmtMode mode = TQmtMode::Build;
    bool verbose = false;            // -v
    bool php5 = false;               // -5 (no meaning with PHP 8)
    bool checker = false;            // --checker
    bool optimize = false;           // -O
    bool removeIntermediates = false; // -rm
    bool linkStatic = false;         // -static / --static
    bool profile = false;            // -p / --profile
    QString configFile;              // -c
    QString makeFile;                // -m
    QString resourceFile;            // --resource
    QString outputFile;              // -o
    QString interpretFile;           // -f
    QString debugFile;               // -g
    QString debugLevel;              // -d
    QStringList includeDirs;         // -I, in order
    QStringList libDirs;             // -L
    QStringList libs;                // -u
    QStringList getRows;             // --GET name=value
    QStringList postRows;            // --POST name=value
    QStringList programArgs;         // everything after --
    QStringList sources;             // items that are no option
    QStringList execCommand;         // --exec PROGRAM ARGS...
    QStringList warnings;            // options that were not understood (ignored)
    QString error;                   // set when the command line cannot be used
};

// Reads the items after the program name. A value may come as the next item or attached to
// a one-letter option ("-I/dir"); surrounding double quotes of a value are dropped.
TQmtArgs ParseQmtArgs(const QStringList &items);

QString QmtUsage();
