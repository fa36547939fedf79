// Parsing of qmt command lines. The IDE joins its items with blanks and splits them again with
// Windows quoting rules, so each option and each value arrives as an item of its own; items
// the IDE glues together ("--resource \"x\"") are taken apart here as well.
#include "qmtargs.h"

namespace {

// Strips one pair of double quotes only when the value both starts and ends with one; a lone '"'
// or a value quoted on one side only comes back as it was, so "\"a b\"" gives "a b".
QString Unquote(QString value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Options that take a value, with where the value goes.
QString *ValueSlot(TQmtArgs &a, const QString &opt, QStringList **list)
{
    *list = nullptr;
    // A single-valued option returns its field and leaves *list null; a list option returns null
    // and points *list at its list; an unknown option leaves both null. A repeated single-valued
    // option overwrites its field, so the last one wins.
    if (opt == QLatin1String("-c")) return &a.configFile;
    if (opt == QLatin1String("-m")) return &a.makeFile;
    if (opt == QLatin1String("-o")) return &a.outputFile;
    if (opt == QLatin1String("-f")) return &a.interpretFile;
    if (opt == QLatin1String("-g")) return &a.debugFile;
    if (opt == QLatin1String("-d")) return &a.debugLevel;
    if (opt == QLatin1String("--resource")) return &a.resourceFile;
    if (opt == QLatin1String("-I")) *list = &a.includeDirs;
    else if (opt == QLatin1String("-L")) *list = &a.libDirs;
    else if (opt == QLatin1String("-u")) *list = &a.libs;
    else if (opt == QLatin1String("--GET")) *list = &a.getRows;
    else if (opt == QLatin1String("--POST")) *list = &a.postRows;
    return nullptr;
}

// An option takes a value when ValueSlot names either a field or a list for it.
bool TakesValue(TQmtArgs &a, const QString &opt)
{
    QStringList *list = nullptr;
    return ValueSlot(a, opt, &list) || list;
}

// Sets the field of a whole-item flag and reports whether the item was one; --version and --help
// go into mode, which ParseQmtArgs reads and then resets at once.
bool Flag(TQmtArgs &a, const QString &opt)
{
    if (opt == QLatin1String("-v") || opt == QLatin1String("--verbose"))
        a.verbose = true;
    else if (opt == QLatin1String("-5"))
        a.php5 = true;
    else if (opt == QLatin1String("--checker"))
        a.checker = true;
    else if (opt == QLatin1String("-O"))
        a.optimize = true;
    else if (opt == QLatin1String("-rm"))
        a.removeIntermediates = true;
    else if (opt == QLatin1String("-static") || opt == QLatin1String("--static"))
        a.linkStatic = true;
    else if (opt == QLatin1String("-p") || opt == QLatin1String("--profile"))
        a.profile = true;
    else if (opt == QLatin1String("--version"))
        a.mode = TQmtMode::Version;
    else if (opt == QLatin1String("-h") || opt == QLatin1String("--help"))
        a.mode = TQmtMode::Help;
    else
        return false;
    return true;
}

} // namespace

TQmtArgs ParseQmtArgs(const QStringList &items)
{
    TQmtArgs a;
    // Help and version are kept apart from mode, because mode is reset after every flag and the
    // final mode is only chosen after the loop.
    bool version = false;
    bool help = false;
    for (int i = 0; i < items.size(); ++i) {
        QString item = items.at(i);
        // Everything after "--" goes to the program unparsed, even items that look like options.
        if (item == QLatin1String("--")) {
            a.programArgs = items.mid(i + 1);
            break;
        }
        // --exec ends the parse at once: the rest of the items is the command, and the mode choice
        // after the loop never runs.
        if (item == QLatin1String("--exec")) {
            a.execCommand = items.mid(i + 1);
            a.mode = TQmtMode::Exec;
            if (a.execCommand.isEmpty())
                a.error = QStringLiteral("--exec needs a program");
            return a;
        }
        QString opt = item;
        QString value;
        bool haveValue = false;
        // "--resource \"path\"" arrives as one item when the caller did not split it.
        if (item.startsWith(QLatin1String("--resource "))) {
            opt = QStringLiteral("--resource");
            // 11 is the length of "--resource ", so "--resource \"a.res\"" leaves "\"a.res\"",
            // which is unquoted below to a.res.
            value = item.mid(11).trimmed();
            haveValue = true;
        } else if (item.size() > 2 && item.at(0) == QLatin1Char('-')
                   && item.at(1) != QLatin1Char('-') && TakesValue(a, item.left(2))
                   && !Flag(a, item)) {
            // An attached value such as "-I/usr/inc" splits into "-I" and "/usr/inc"; only
            // single-dash items longer than two characters are split, and the Flag test keeps an
            // item that is itself a flag whole.
            opt = item.left(2);
            value = item.mid(2);
            haveValue = true;
        }
        if (!haveValue && Flag(a, item)) {
            version = version || a.mode == TQmtMode::Version;
            help = help || a.mode == TQmtMode::Help;
            // Mode goes back to Build so that one --version does not stick; whether version or
            // help was seen has already been copied out.
            a.mode = TQmtMode::Build;
            continue;
        }
        if (TakesValue(a, opt)) {
            if (!haveValue) {
                if (i + 1 >= items.size()) {
                    a.error = QStringLiteral("option %1 needs a value").arg(opt);
                    return a;
                }
                // Without an attached value the next item is the value whatever it looks like, so
                // "-o -v" makes "-v" the output file.
                value = items.at(++i);
            }
            value = Unquote(value);
            QStringList *list = nullptr;
            // TakesValue has already shown that one of slot and list gets set, so list is not null
            // on the else branch.
            if (QString *slot = ValueSlot(a, opt, &list))
                *slot = value;
            else
                list->append(value);
            continue;
        }
        // An unknown option is kept as a warning and otherwise ignored; a lone "-" is not treated
        // as one and becomes a source.
        if (item.startsWith(QLatin1Char('-')) && item.size() > 1) {
            a.warnings.append(item);
            continue;
        }
        a.sources.append(Unquote(item));
    }
    // Help wins over version, version over --checker, then -g, then -f, else a build; so "-f a.php
    // --help" still shows help.
    if (help)
        a.mode = TQmtMode::Help;
    else if (version)
        a.mode = TQmtMode::Version;
    else if (a.checker)
        a.mode = TQmtMode::Checker;
    else if (!a.debugFile.isEmpty())
        a.mode = TQmtMode::Debug;
    else if (!a.interpretFile.isEmpty())
        a.mode = TQmtMode::Interpret;
    else
        a.mode = TQmtMode::Build;
    return a;
}

// Only returns the text; RunBuild prints it to standard error when it has nothing to build.
QString QmtUsage()
{
    return QStringLiteral(
        "usage: qmt [options] -m PROJECT.qvmak        build a project\n"
        "       qmt [options] [-o OUTPUT] MAIN.php    build a single-file console program\n"
        "       qmt [options] -f FILE.php [--GET name=value]... [--POST name=value]... [-- ARGS]\n"
        "                                             interpret a file\n"
        "       qmt [options] --checker                check texts sent on standard input\n"
        "       qmt --version\n"
        "options: -v verbose, -c CONFIG, -I DIR, -L DIR, -u LIBRARY, -o OUTPUT,\n"
        "         accepted without effect: -5 -O -rm -static -p --resource FILE\n");
}
