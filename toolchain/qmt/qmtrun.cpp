// Interpreting with the qmt stand-in. The program's standard output passes through untouched;
// its PHP diagnostics on standard error are rewritten into the IDE's runtime error form.
#include "qmtrun.h"

#include "qmtmessages.h"
#include "qmtproject.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

QByteArray EncodePart(const QString &s)
{
    // Brackets stay readable: PHP builds arrays from names such as "ids[]".
    return QUrl::toPercentEncoding(s, "[]");
}

} // namespace

// Empty rows are skipped and each row is split at its first "=", so a value may itself hold "=".
// For example, {"a=1=2", "", "flag"} gives "a=1%3D2&flag". With no non-empty rows the result is
// empty.
QByteArray FormEncode(const QStringList &rows)
{
    QList<QByteArray> parts;
    for (const QString &row : rows) {
        if (row.isEmpty())
            continue;
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        if (eq < 0)
            parts << EncodePart(row);
        else
            parts << EncodePart(row.left(eq)) + '=' + EncodePart(row.mid(eq + 1));
    }
    return parts.join('&');
}

// Starts from base, drops the request headers left over from it, and sets the CGI variables
// php-cgi reads. For example, file /srv/site/index.php with GET row "q=a b" gives QUERY_STRING
// "q=a%20b", SCRIPT_NAME "/index.php", REQUEST_URI "/index.php?q=a%20b" and DOCUMENT_ROOT
// "/srv/site".
QProcessEnvironment CgiEnvironment(const QProcessEnvironment &base, const QString &file,
                                   const QStringList &getRows, const QStringList &postRows)
{
    QProcessEnvironment env = base;
    // Leftovers of an enclosing request must not leak into this one.
    for (const QString &key : env.keys())
        if (key.startsWith(QLatin1String("HTTP_")) || key == QLatin1String("CONTENT_TYPE")
            || key == QLatin1String("CONTENT_LENGTH") || key == QLatin1String("PATH_INFO"))
            env.remove(key);
    const QFileInfo info(file);
    // The encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
    const QString query = QString::fromLatin1(FormEncode(getRows));
    // Any POST row makes the request a POST; GET rows still go into the query string.
    const bool post = !postRows.isEmpty();
    const QString scriptName = QLatin1Char('/') + info.fileName();
    env.insert(QStringLiteral("GATEWAY_INTERFACE"), QStringLiteral("CGI/1.1"));
    env.insert(QStringLiteral("SERVER_PROTOCOL"), QStringLiteral("HTTP/1.1"));
    env.insert(QStringLiteral("SERVER_SOFTWARE"), QStringLiteral("qmt"));
    env.insert(QStringLiteral("SERVER_NAME"), QStringLiteral("localhost"));
    env.insert(QStringLiteral("SERVER_ADDR"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("SERVER_PORT"), QStringLiteral("80"));
    env.insert(QStringLiteral("REMOTE_ADDR"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("REQUEST_METHOD"), post ? QStringLiteral("POST")
                                                      : QStringLiteral("GET"));
    env.insert(QStringLiteral("QUERY_STRING"), query);
    env.insert(QStringLiteral("REQUEST_URI"),
               query.isEmpty() ? scriptName : scriptName + QLatin1Char('?') + query);
    env.insert(QStringLiteral("SCRIPT_NAME"), scriptName);
    env.insert(QStringLiteral("SCRIPT_FILENAME"), info.absoluteFilePath());
    env.insert(QStringLiteral("DOCUMENT_ROOT"), info.absolutePath());
    // php-cgi with cgi.force_redirect enabled refuses to run a script unless this is set.
    env.insert(QStringLiteral("REDIRECT_STATUS"), QStringLiteral("1"));
    if (post) {
        env.insert(QStringLiteral("CONTENT_TYPE"),
                   QStringLiteral("application/x-www-form-urlencoded"));
        // This must match the bytes of the body that RunInterpret writes to standard input, which
        // is built by the same FormEncode call, so PHP reads exactly the whole body.
        env.insert(QStringLiteral("CONTENT_LENGTH"),
                   QString::number(FormEncode(postRows).size()));
    }
    return env;
}

// Returns 2 when the file does not exist and 127 when PHP cannot be found; otherwise it returns
// the child's exit code from RunForwarded.
int RunInterpret(const TQmtArgs &args, const TQmtConfig &config)
{
    const QString file = QDir::cleanPath(QDir::current().absoluteFilePath(args.interpretFile));
    if (!QFileInfo(file).isFile()) {
        PrintErr(HarmlessLine(QStringLiteral("qmt: cannot open %1").arg(file)));
        return 2;
    }
    // Web mode is chosen by the presence of GET or POST rows alone.
    const bool web = !args.getRows.isEmpty() || !args.postRows.isEmpty();
    const QString phpCli = FindPhpCli();
    const QString php = web ? FindPhpCgi() : phpCli;
    // PhpRunItems is given the CLI path even in web mode, so a web run needs both the CLI and the
    // CGI binary.
    if (php.isEmpty() || (phpCli.isEmpty() && web)) {
        PrintErr(web ? QStringLiteral("qmt: php-cgi was not found (install php8.2-cgi or set "
                                      "QMT_PHP_CGI)")
                     : QStringLiteral("qmt: PHP was not found (install php8.2-cli or set "
                                      "QMT_PHP)"));
        return 127;
    }
    // A loose file has no project, so only the command line and configuration supply search paths.
    const TQmtSearch search = ResolveSearch(args, config, nullptr);
    for (const QString &w : search.warnings)
        PrintErr(HarmlessLine(QStringLiteral("qmt: warning: ") + w));

    TChildRun run;
    run.program = php;
    run.rewriteDiagnostics = true;
    const QStringList items = PhpRunItems(phpCli, config, search);
    if (!web) {
        // "--" ends PHP's own options, so the sources and then the program arguments reach the
        // script unchanged.
        run.args = items + QStringList{QStringLiteral("-f"), file, QStringLiteral("--")}
                   + args.sources + args.programArgs;
        run.forwardInput = true;
    } else {
        if (!args.programArgs.isEmpty() || !args.sources.isEmpty())
            PrintErr(QStringLiteral("qmt: note: a web request takes no program arguments; "
                                    "they were left out"));
        // The Output pane shows the page, not the CGI headers (which "-q" does not always
        // suppress: an error status still sends them).
        run.args = items;
        run.dropCgiHeaders = true;
        // The child sees only the CGI environment built from the system one, not an inherited mix.
        run.replaceEnvironment = true;
        run.environment = CgiEnvironment(QProcessEnvironment::systemEnvironment(), file,
                                         args.getRows, args.postRows);
        // The request body is given as fixed input instead of the terminal's standard input.
        run.forwardInput = false;
        run.input = FormEncode(args.postRows);
    }
    return RunForwarded(run);
}

// The first element of execCommand is the program and the rest are its arguments.
int RunExec(const TQmtArgs &args)
{
    TChildRun run;
    run.program = args.execCommand.first();
    run.args = args.execCommand.mid(1);
    run.forwardInput = true;
    run.rewriteDiagnostics = true;
    // Set by a built program that starts PHP again through qmt.
    run.archive = qgetenv("QMT_PROGRAM");
    return RunForwarded(run);
}
