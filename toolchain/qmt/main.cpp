// qmt: the stand-in for the external compiler. It checks and "builds" PHP projects, interprets
// PHP files and reports its version, speaking the command lines and message forms of the IDE.
#include "qmtargs.h"
#include "qmtbuild.h"
#include "qmtchecker.h"
#include "qmtdebug.h"
#include "qmtenv.h"
#include "qmtmessages.h"
#include "qmtrun.h"

#include <QCoreApplication>

// Parses the command line and acts on its mode: a bad command line prints the error and usage and
// returns 2, help and version print and return 0, and the checker, exec and debug modes return
// their runner's status directly. Every other mode first reports unknown options, loads the
// configuration found from the executable's directory and prints its warnings; a configuration
// error is printed with its file and line, removes a failed build's outputs in build mode, and
// returns 2. Otherwise interpret mode runs the interpreter, and any remaining mode builds, given
// the executable's own path.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const TQmtArgs args = ParseQmtArgs(QCoreApplication::arguments().mid(1));
    if (!args.error.isEmpty()) {
        PrintErr(HarmlessLine(QStringLiteral("qmt: ") + args.error));
        PrintErr(QmtUsage());
        return 2;
    }
    switch (args.mode) {
    case TQmtMode::Help:
        PrintOut(QmtUsage());
        return 0;
    case TQmtMode::Version: {
        const QString php = PhpVersion(FindPhpCli());
        PrintOut(QStringLiteral("qmt %1 (stand-in compiler, %2)")
                     .arg(QStringLiteral(QMT_VERSION),
                          php.isEmpty() ? QStringLiteral("PHP not found")
                                        : QStringLiteral("PHP ") + php));
        return 0;
    }
    case TQmtMode::Checker:
        return RunChecker(args);
    case TQmtMode::Exec:
        return RunExec(args);
    case TQmtMode::Debug:
        return RunDebug(args, LoadQmtConfig(args.configFile,
                                            QCoreApplication::applicationDirPath()));
    default:
        break;
    }
    for (const QString &w : args.warnings)
        PrintErr(HarmlessLine(QStringLiteral("qmt: ignoring unknown option %1").arg(w)));
    const TQmtConfig config =
        LoadQmtConfig(args.configFile, QCoreApplication::applicationDirPath());
    for (const QString &w : config.warnings)
        PrintErr(HarmlessLine(QStringLiteral("qmt: warning: ") + w));
    if (!config.error.isEmpty()) {
        PrintErr(OtherErrorLine(config.file, config.errorLine, config.error));
        if (args.mode == TQmtMode::Build)
            RemoveFailedBuildOutputs(args);
        return 2;
    }
    if (args.mode == TQmtMode::Interpret)
        return RunInterpret(args, config);
    return RunBuild(args, config, QCoreApplication::applicationFilePath());
}
