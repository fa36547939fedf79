// The build of the qmt stand-in. Diagnostics that the IDE must find go to standard error in
// the compiler form; progress goes to standard output; nothing on success looks like an error.
#include "qmtbuild.h"

#include "qmtcache.h"
#include "qmtcheck.h"
#include "qmtmessages.h"
#include "qmtpool.h"
#include "qmtprogram.h"

#include "common/exceptions.h"
#include "common/fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace {

// An output left from an earlier build must not pass for the result of a failed one.
void RemoveStaleOutput(const QString &path)
{
    // Only a file that IsQmtProgram recognises from its first 512 bytes is removed; a path that
    // cannot be opened, or any other file there, is left untouched.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = f.read(512);
    f.close();
    if (IsQmtProgram(head))
        QFile::remove(path);
}

// "-d name=value" items as pairs.
QList<QPair<QString, QString>> IniPairs(const QStringList &items)
{
    QList<QPair<QString, QString>> pairs;
    // Items come as "-d", "name=value" pairs, so only every second item from index 1 is read;
    // {"-d","memory_limit=1G","-d","x"} gives one pair, because "x" has no '=' and a value
    // starting with '=' has no name. A trailing odd item is ignored.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const QString &item = items.at(i + 1);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            pairs.append({item.left(eq), item.mid(eq + 1)});
    }
    return pairs;
}

QString HeapText(const TQmtProject &p)
{
    // An ini-style text: a comment line, a [library] section with name and directory, then a
    // [files] section listing each PHP file relative to the project directory with an empty value.
    QStringList lines{QStringLiteral("; qmt library description: where the sources of library "
                                     "%1 live, for programs that use it")
                          .arg(p.name),
                      QStringLiteral("[library]"), QStringLiteral("name=") + p.name,
                      QStringLiteral("directory=") + p.directory, QStringLiteral("[files]")};
    for (const QString &f : p.phpFiles)
        lines << QDir(p.directory).relativeFilePath(f) + QLatin1Char('=');
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A library file that already holds these bytes is left alone: a rebuild that changes
// nothing in them costs no synced write.
void WriteUnlessSame(const QString &path, const QByteArray &data)
{
    QByteArray now;
    // At most data.size()+1 bytes are read, enough to tell that a longer file differs without
    // reading it whole; a missing or unreadable file is simply written.
    if (FileIO::ReadRegularFile(path, now, data.size() + 1) && now == data)
        return;
    FileIO::WriteFileAtomic(path, data);
}

bool WriteLibrary(const TQmtProject &p, bool verbose)
{
    QString error;
    const QString heap = HeapFileName(p.directory, p.name);
    QStringList written;
    try {
        // The heap description is written first, then each artefact gets the same marker text;
        // after a file error the files already written stay, and none of them is listed.
        WriteUnlessSame(heap, HeapText(p).toUtf8());
        written << heap;
        const QByteArray marker = QStringLiteral("qmt library %1: the PHP sources in %2, "
                                                 "described by %1.heap\n")
                                      .arg(p.name, p.directory)
                                      .toUtf8();
        for (const QString &name : LibraryArtefactNames(p)) {
            WriteUnlessSame(name, marker);
            written << name;
        }
    } catch (const EFileError &e) {
        PrintErr(HarmlessLine(QStringLiteral("qmt: %1").arg(e.message())));
        return false;
    }
    // The written names are listed only once every write has succeeded.
    if (verbose)
        for (const QString &w : written)
            PrintOut(HarmlessLine(QStringLiteral("Wrote %1").arg(w)));
    return true;
}

} // namespace

QStringList FailedBuildOutputs(const TQmtArgs &args)
{
    // The same choice as RunBuild: an explicit -o wins, then the makefile, then single-file
    // sources; with none of them nothing is removed.
    if (!args.outputFile.isEmpty())
        return {QDir::cleanPath(QDir::current().absoluteFilePath(args.outputFile))};
    if (!args.makeFile.isEmpty()) {
        TQmtProject project;
        QString error;
        // The makefile is read without the configured PHP extensions, only to learn its type and
        // output name; a library has no program to remove.
        if (ReadProjectMakeFile(args.makeFile, {}, project, &error))
            return project.type == ptLibrary ? QStringList() : QStringList{OutputFileName(project)};
        // Unreadable: the makefile is named after the project, whatever its type.
        const QFileInfo mak(QDir::current().absoluteFilePath(args.makeFile));
        // completeBaseName keeps inner dots: "src/app.v2.qvmak" gives src/app.v2.exe and
        // src/app.v2.fcgi, both named because the project type is unknown.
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
    // Unusable input returns 2; a makefile that cannot be read still removes a marked program an
    // earlier build left under that name.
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
    // A library has no output program, so the empty output makes both fail and the early removal
    // do nothing.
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
    // Missing PHP counts as unusable input (2), by which time the old program is already gone.
    const QString phpCli = FindPhpCli();
    if (phpCli.isEmpty()) {
        PrintErr(QStringLiteral("qmt: PHP was not found (install php8.2-cli or set QMT_PHP)"));
        return fail(2);
    }
    if (args.verbose)
        PrintOut(
            HarmlessLine(QStringLiteral("qmt: building %1 %2 in %3")
                             .arg(ProjectTypeName(project.type), project.name, project.directory)));

    // Resolved now because the include directories are part of what the cache depends on;
    // its warnings keep their place after the check.
    const TQmtSearch search = ResolveSearch(args, config, &project);
    // The cache is used for makefile projects only; single-file builds never load or save it, and
    // Hits stays 0.
    const bool useCache = CheckCacheEnabled() && !args.makeFile.isEmpty();
    const QString cacheFile = TCheckCache::FileFor(project.directory, project.name);
    TCheckCache cache;
    if (useCache)
        cache.Load(cacheFile,
                   {phpCli, qmtPath, args.php5, PhpIniItems(config.ini), search.includeDirs});

    int errors = 0;
    QStringList checkable;
    QList<TFileStamp> stamps;
    // Each file is stamped before it is read, so a change during the check shows up later as a
    // different stamp; files with a problem count as errors and are not sent to PHP.
    for (const QString &file : project.phpFiles) {
        TFileStamp stamp;
        const QString problem = SourceFileProblem(file, &stamp);
        if (problem.isEmpty()) {
            checkable << file;
            stamps << stamp;
            continue;
        }
        PrintErr(HarmlessLine(QStringLiteral("qmt: ") + problem));
        ++errors;
    }
    // Verdicts from the cache and from PHP are printed together, in project order.
    std::vector<std::optional<TCheckResult>> results(static_cast<size_t>(checkable.size()));
    QStringList toCheck;
    QList<qsizetype> toCheckAt;
    // results holds one slot per checkable file; cached verdicts fill their slots now, the others
    // go to the pool, and toCheckAt maps a pool index back to its slot.
    for (qsizetype i = 0; i < checkable.size(); ++i) {
        TCheckResult cached;
        if (useCache && cache.Lookup(checkable.at(i), stamps.at(i), &cached)) {
            results[static_cast<size_t>(i)] = cached;
            continue;
        }
        toCheck << checkable.at(i);
        toCheckAt << i;
    }
    size_t next = 0;
    // Prints verdicts from next onward up to the first one still missing, so output keeps project
    // order however the pool finishes: with slots 0 and 2 cached and 1 pending, only 0 prints now,
    // and 1 and 2 print when 1 arrives.
    auto flush = [&] {
        while (next < results.size() && results[next]) {
            const TCheckResult &r = *results[next];
            if (args.verbose)
                PrintOut(
                    HarmlessLine(QStringLiteral("Checking %1")
                                     .arg(QDir(project.directory)
                                              .relativeFilePath(checkable.at(qsizetype(next))))));
            for (const QString &w : r.warnings)
                PrintErr(w);
            for (const QString &e : r.errors)
                PrintErr(e);
            if (!r.ok)
                ++errors;
            ++next;
        }
    };
    flush();
    TCheckPool pool(phpCli, DefaultCheckWorkers());
    pool.Check(toCheck, [&](qsizetype k, const TCheckResult &r) {
        const qsizetype i = toCheckAt.at(k);
        results[static_cast<size_t>(i)] = r;
        // A file that changed while it was judged is judged again next time.
        if (useCache && StampOf(checkable.at(i)) == stamps.at(i))
            cache.Record(checkable.at(i), stamps.at(i), r);
        flush();
    });
    // Prints anything still held back once the pool has returned.
    flush();
    if (useCache)
        cache.Save(cacheFile);
    if (args.verbose && !checkable.isEmpty())
        PrintOut(HarmlessLine(QStringLiteral("qmt: checked %1 file(s): %2 PHP worker(s) "
                                             "started, %3 judged again in a child of their "
                                             "own, %4 file(s) judged alone")
                                  .arg(checkable.size())
                                  .arg(pool.WorkersStarted())
                                  .arg(pool.FilesJudgedFresh())
                                  .arg(pool.FilesJudgedAlone())));
    // Only a rebuild says so: a full build's lines stay as they always were.
    if (args.verbose && cache.Hits() > 0)
        PrintOut(HarmlessLine(QStringLiteral("qmt: %1 unchanged file(s) answered from the "
                                             "check cache")
                                  .arg(cache.Hits())));
    // A project type that needs a main file fails without one even when every source is clean.
    const bool noMain = TypeNeedsMainFile(project.type) && project.mainFile.isEmpty();
    if (noMain)
        PrintErr(QStringLiteral("qmt: the project has no main file"));
    if (errors > 0 || noMain) {
        PrintErr(errors > 0
                     ? QStringLiteral("qmt: build failed, %1 file(s) with errors").arg(errors)
                     : QStringLiteral("qmt: build failed"));
        return fail(1);
    }

    // Search warnings only appear on a build that passed the check, after the check's own lines.
    for (const QString &w : search.warnings)
        PrintErr(HarmlessLine(QStringLiteral("qmt: warning: ") + w));
    if (project.type == ptLibrary)
        return WriteLibrary(project, args.verbose) ? 0 : 1;

    TProgramRecipe recipe;
    recipe.project = project;
    recipe.phpCgi = FindPhpCgi();
    recipe.qmtPath = qmtPath;
    // The configuration's -d settings come first, then the diagnostic ones.
    recipe.ini = IniPairs(PhpIniItems(config.ini)) + IniPairs(PhpDiagnosticItems());
    recipe.includeDirs = search.includeDirs;
    recipe.leaveOut = {output, cacheFile};
    QString error;
    // A failed archive write returns 1 and removes the program at output if IsQmtProgram
    // recognises it.
    if (!WritePhar(output, ProgramStub(recipe), ProgramFiles(recipe), &error)) {
        PrintErr(HarmlessLine(QStringLiteral("qmt: ") + error));
        return fail(1);
    }
    if (args.verbose)
        PrintOut(HarmlessLine(QStringLiteral("Wrote %1").arg(output)));
    return 0;
}
