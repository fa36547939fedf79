// The build of the qmt stand-in. Diagnostics that the IDE must find go to standard error in
// the compiler form; progress goes to standard output; nothing on success looks like an error.
#include "qmtbuild.h"

#include "qmtcheck.h"
#include "qmtmessages.h"
#include "qmtpool.h"

#include "common/exceptions.h"
#include "common/fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString ShellQuote(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString QuoteAll(const QStringList &items)
{
    QStringList out;
    for (const QString &i : items)
        out << ShellQuote(i);
    return out.join(QLatin1Char(' '));
}

QString TypeName(int type)
{
    switch (type) {
    case ptGtk: return QStringLiteral("desktop program");
    case ptLibrary: return QStringLiteral("library");
    case ptFastCGI: return QStringLiteral("FastCGI program");
    case ptMicroWeb: return QStringLiteral("web server program");
    case ptCGI: return QStringLiteral("CGI program");
    default: return QStringLiteral("console program");
    }
}

bool WriteExecutable(const QString &path, const QByteArray &data, QString *error)
{
    try {
        FileIO::WriteFileAtomic(path, data);
    } catch (const EFileError &e) {
        *error = e.message();
        return false;
    }
    QFile f(path);
    if (f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                         | QFileDevice::ExeOther | QFileDevice::ReadGroup
                         | QFileDevice::ReadOther))
        return true;
    *error = QStringLiteral("cannot make %1 executable").arg(path);
    return false;
}

// An output left from an earlier build must not pass for the result of a failed one.
void RemoveStaleOutput(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = f.read(512);
    f.close();
    if (head.startsWith("#!/bin/sh\n") && head.contains(ProgramMarker))
        QFile::remove(path);
}

QString HeapText(const TQmtProject &p)
{
    QStringList lines{QStringLiteral("; qmt library description: where the sources of library "
                                     "%1 live, for programs that use it").arg(p.name),
                      QStringLiteral("[library]"), QStringLiteral("name=") + p.name,
                      QStringLiteral("directory=") + p.directory, QStringLiteral("[files]")};
    for (const QString &f : p.phpFiles)
        lines << QDir(p.directory).relativeFilePath(f) + QLatin1Char('=');
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool WriteLibrary(const TQmtProject &p, bool verbose)
{
    QString error;
    const QString heap = HeapFileName(p.directory, p.name);
    QStringList written;
    try {
        FileIO::WriteFileAtomic(heap, HeapText(p).toUtf8());
        written << heap;
        const QByteArray marker = QStringLiteral("qmt library %1: the PHP sources in %2, "
                                                 "described by %1.heap\n")
                                      .arg(p.name, p.directory).toUtf8();
        for (const QString &name : LibraryArtefactNames(p)) {
            FileIO::WriteFileAtomic(name, marker);
            written << name;
        }
    } catch (const EFileError &e) {
        PrintErr(HarmlessLine(QStringLiteral("qmt: %1").arg(e.message())));
        return false;
    }
    if (verbose)
        for (const QString &w : written)
            PrintOut(HarmlessLine(QStringLiteral("Wrote %1").arg(w)));
    return true;
}

} // namespace

QString ProgramScript(const TProgramRecipe &recipe)
{
    const TQmtProject &p = recipe.project;
    const QString main = ShellQuote(p.mainFile);
    const QString items = QuoteAll(recipe.phpItems);
    QStringList s;
    s << QStringLiteral("#!/bin/sh")
      << QStringLiteral("%1 %2, %3 built from %4")
             .arg(QLatin1String(ProgramMarker), p.name, TypeName(p.type), p.mainFile);
    auto phpVar = [&](const QString &path, const char *fallback) {
        s << QStringLiteral("php=") + ShellQuote(path.isEmpty() ? QLatin1String(fallback) : path)
          << QStringLiteral("[ -x \"$php\" ] || php=%1").arg(QLatin1String(fallback));
    };
    switch (p.type) {
    case ptCGI:
    case ptFastCGI:
        phpVar(recipe.phpCgi, "php-cgi");
        s << QStringLiteral("main=") + main;
        if (p.type == ptFastCGI) {
            s << QStringLiteral("if [ -S /dev/stdin ]; then")
              << QStringLiteral("    # Spawned by a FastCGI server: PHP serves its requests.")
              << QStringLiteral("    set -- \"$php\" %1").arg(items)
              << QStringLiteral("elif [ -n \"${REQUEST_METHOD:-}\" ]; then");
        } else {
            s << QStringLiteral("if [ -n \"${REQUEST_METHOD:-}\" ]; then");
        }
        s << QStringLiteral("    # Started by a web server: the request is in the environment.")
          << (p.mainFile.isEmpty()
                  ? QStringLiteral("    # No main file: the server's SCRIPT_FILENAME decides.")
                  : QStringLiteral("    SCRIPT_FILENAME=$main; export SCRIPT_FILENAME"))
          << QStringLiteral("    REDIRECT_STATUS=${REDIRECT_STATUS:-200}; export REDIRECT_STATUS")
          << QStringLiteral("    set -- \"$php\" %1").arg(items)
          << QStringLiteral("else");
        if (p.mainFile.isEmpty())
            s << QStringLiteral("    echo \"%1 has no main file: it runs from a web server\" >&2")
                     .arg(p.name)
              << QStringLiteral("    exit 2");
        else
            s << QStringLiteral("    set -- \"$php\" -q %1 -f \"$main\" -- \"$@\"").arg(items);
        s << QStringLiteral("fi");
        break;
    case ptMicroWeb: {
        bool ok = false;
        const int port = p.microWebPort.toInt(&ok);
        phpVar(recipe.phpCli, "php");
        s << QStringLiteral("# Serves the project directory on this port; the main file, when "
                            "there is one, routes every request.")
          << QStringLiteral("set -- \"$php\" %1 -S 127.0.0.1:%2 -t %3%4")
                 .arg(items).arg(ok && port > 0 && port < 65536 ? port : 8080)
                 .arg(ShellQuote(p.directory),
                      p.mainFile.isEmpty() ? QString() : QLatin1Char(' ') + main);
        break;
    }
    default:
        phpVar(recipe.phpCli, "php");
        s << QStringLiteral("set -- \"$php\" %1 -f %2 -- \"$@\"").arg(items, main);
        break;
    }
    // Through qmt the program's PHP diagnostics come out in the IDE's runtime error form.
    s << QStringLiteral("qmt=") + ShellQuote(recipe.qmtPath)
      << QStringLiteral("[ -x \"$qmt\" ] && exec \"$qmt\" --exec \"$@\"")
      << QStringLiteral("exec \"$@\"");
    return s.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList FailedBuildOutputs(const TQmtArgs &args)
{
    if (!args.outputFile.isEmpty())
        return {QDir::cleanPath(QDir::current().absoluteFilePath(args.outputFile))};
    if (!args.makeFile.isEmpty()) {
        TQmtProject project;
        QString error;
        if (ReadProjectMakeFile(args.makeFile, {}, project, &error))
            return project.type == ptLibrary ? QStringList() : QStringList{OutputFileName(project)};
        // Unreadable: the makefile is named after the project, whatever its type.
        const QFileInfo mak(QDir::current().absoluteFilePath(args.makeFile));
        const QString base = mak.absoluteDir().filePath(mak.completeBaseName());
        return {base + QStringLiteral(".exe"), base + QStringLiteral(".fcgi")};
    }
    if (!args.sources.isEmpty())
        return {OutputFileName(SingleFileProject(args.sources))};
    return {};
}

void RemoveFailedBuildOutputs(const TQmtArgs &args)
{
    for (const QString &output : FailedBuildOutputs(args))
        RemoveStaleOutput(output);
}

int RunBuild(const TQmtArgs &args, const TQmtConfig &config, const QString &qmtPath)
{
    TQmtProject project;
    if (!args.makeFile.isEmpty()) {
        QString error;
        if (!ReadProjectMakeFile(args.makeFile, config.phpExtensions, project, &error)) {
            PrintErr(HarmlessLine(QStringLiteral("qmt: ") + error));
            RemoveFailedBuildOutputs(args);
            return 2;
        }
    } else if (!args.sources.isEmpty()) {
        project = SingleFileProject(args.sources);
    } else {
        PrintErr(QmtUsage());
        return 2;
    }
    const QString output = project.type == ptLibrary ? QString()
                           : args.outputFile.isEmpty()
                               ? OutputFileName(project)
                               : QDir::cleanPath(QDir::current().absoluteFilePath(args.outputFile));
    auto fail = [&](int code) {
        if (!output.isEmpty())
            RemoveStaleOutput(output);
        return code;
    };
    // The earlier program goes before any work starts: a build killed half-way (where no
    // failure path runs) must not leave it standing as if it were this build's result.
    if (!output.isEmpty())
        RemoveStaleOutput(output);
    const QString phpCli = FindPhpCli();
    if (phpCli.isEmpty()) {
        PrintErr(QStringLiteral("qmt: PHP was not found (install php8.2-cli or set QMT_PHP)"));
        return fail(2);
    }
    if (args.verbose)
        PrintOut(HarmlessLine(QStringLiteral("qmt: building %1 %2 in %3")
                                  .arg(TypeName(project.type), project.name, project.directory)));

    int errors = 0;
    QStringList checkable;
    for (const QString &file : project.phpFiles) {
        const QString problem = SourceFileProblem(file);
        if (problem.isEmpty()) {
            checkable << file;
            continue;
        }
        PrintErr(HarmlessLine(QStringLiteral("qmt: ") + problem));
        ++errors;
    }
    TCheckPool pool(phpCli, DefaultCheckWorkers());
    pool.Check(checkable, [&](qsizetype i, const TCheckResult &r) {
        if (args.verbose)
            PrintOut(HarmlessLine(QStringLiteral("Checking %1")
                                      .arg(QDir(project.directory)
                                               .relativeFilePath(checkable.at(i)))));
        for (const QString &w : r.warnings)
            PrintErr(w);
        for (const QString &e : r.errors)
            PrintErr(e);
        if (!r.ok)
            ++errors;
    });
    if (args.verbose && !checkable.isEmpty())
        PrintOut(HarmlessLine(QStringLiteral("qmt: checked %1 file(s): %2 PHP worker(s) "
                                             "started, %3 file(s) judged alone")
                                  .arg(checkable.size()).arg(pool.WorkersStarted())
                                  .arg(pool.FilesJudgedAlone())));
    const bool noMain = TypeNeedsMainFile(project.type) && project.mainFile.isEmpty();
    if (noMain)
        PrintErr(QStringLiteral("qmt: the project has no main file"));
    if (errors > 0 || noMain) {
        PrintErr(errors > 0
                     ? QStringLiteral("qmt: build failed, %1 file(s) with errors").arg(errors)
                     : QStringLiteral("qmt: build failed"));
        return fail(1);
    }

    const TQmtSearch search = ResolveSearch(args, config, &project);
    for (const QString &w : search.warnings)
        PrintErr(HarmlessLine(QStringLiteral("qmt: warning: ") + w));
    if (project.type == ptLibrary)
        return WriteLibrary(project, args.verbose) ? 0 : 1;

    TProgramRecipe recipe;
    recipe.project = project;
    recipe.phpCli = phpCli;
    recipe.phpCgi = FindPhpCgi();
    recipe.qmtPath = qmtPath;
    recipe.phpItems = PhpRunItems(phpCli, config, search);
    QString error;
    if (!WriteExecutable(output, ProgramScript(recipe).toUtf8(), &error)) {
        PrintErr(HarmlessLine(QStringLiteral("qmt: ") + error));
        return fail(1);
    }
    if (args.verbose)
        PrintOut(HarmlessLine(QStringLiteral("Wrote %1").arg(output)));
    return 0;
}
