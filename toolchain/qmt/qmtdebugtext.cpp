// What the debug mode reads from phpdbg (its back traces and stop answers, and the file:line
// arguments of breakpoints) and the PHP wrapper the debugged program runs in.
#include "qmtdebug.h"

#include "qmtrun.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QString PhpLiteral(const QString &s)
{
    QString e = s;
    e.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}

QString PhpArray(const QStringList &items)
{
    QStringList parts;
    for (const QString &i : items)
        parts << PhpLiteral(i);
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString FindPhpDbg()
{
    const QString env = qEnvironmentVariable("QMT_PHPDBG");
    if (!env.isEmpty())
        return QFileInfo(env).isExecutable() ? env : QString();
    for (const char *name : {"phpdbg8.2", "phpdbg"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

QList<TPhpdbgFrame> ParsePhpdbgFrames(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^frame #\\d+: (.*) at (.+):(\\d+)$"),
        QRegularExpression::MultilineOption);
    QList<TPhpdbgFrame> frames;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        frames.append({m.captured(1), m.captured(2), m.captured(3).toInt()});
    }
    return frames;
}

TPhpdbgStop ParsePhpdbgStop(const QString &answer)
{
    TPhpdbgStop stop;
    static const QRegularExpression phpMsg(
        QStringLiteral("^\\[PHP (Fatal error|Parse error|Warning|Notice|Deprecated):\\s*(.*)\\]$"));
    static const QRegularExpression uncaught(QStringLiteral("^\\[(Uncaught .*)\\]$"));
    for (const QString &raw : answer.split(QLatin1Char('\n'))) {
        const QString l = raw.trimmed();
        if (l.startsWith(QLatin1String("[Script ended normally]"))
            || l.startsWith(QLatin1String("[Not running]"))
            || l.startsWith(QLatin1String("[Not executing")))
            stop.ended = true;
        else if (l.startsWith(QLatin1String("[Breakpoint #")) &&
                 (l.contains(QLatin1String(" in ZEND_RETURN")) ||
                  l.contains(QLatin1String(" in ZEND_GENERATOR_RETURN"))))
            stop.returnStop = true;
        else if (l.startsWith(QLatin1String("[Breakpoint #"))
                 && l.contains(QLatin1String(" in ZEND_EXIT ")))
            stop.exitStop = true;
        else if (l.startsWith(QLatin1String("[Breakpoint #")) && l.contains(QLatin1String(" at "))
                 && !l.contains(QLatin1String(" added at ")))
            stop.breakpoint = true;
        else if (l.startsWith(QLatin1String("[Program received signal")))
            stop.interrupted = true;
        if (const QRegularExpressionMatch m = phpMsg.match(l); m.hasMatch()) {
            const QString kind = m.captured(1);
            const bool error = kind.endsWith(QLatin1String("error"));
            // One prefix: a PHP warning is already named by it.
            const QString what = kind == QLatin1String("Warning") ? m.captured(2)
                                                                  : kind + QStringLiteral(": ")
                                                                        + m.captured(2);
            stop.messages << (error ? QStringLiteral("Error: ") : QStringLiteral("Warning: "))
                                 + what;
        } else if (const QRegularExpressionMatch u = uncaught.match(l); u.hasMatch()) {
            stop.messages << QStringLiteral("Error: ") + u.captured(1);
            static const QRegularExpression what(
                QStringLiteral("^Uncaught (\\S+) in .* on line \\d+(?:: (.*))?$"));
            if (const QRegularExpressionMatch w = what.match(u.captured(1)); w.hasMatch())
                stop.uncaught =
                    w.captured(1) +
                    (w.captured(2).isEmpty() ? QString() : QStringLiteral(": ") + w.captured(2));
        }
    }
    return stop;
}

QStringList PhpdbgVarsAsLocals(const QString &answer)
{
    static const QRegularExpression row(
        QStringLiteral("^0x[0-9a-fA-F]+\\s+\\d+\\s+(\\w+)\\s+\\$(\\S+)$"));
    static const QRegularExpression scalar(
        QStringLiteral("^(int|double|bool) \\((.*)\\)$|^string \\(\\d+\\) \"(.*)\"$"));
    static const QRegularExpression instance(QStringLiteral("\\(instanceof\\)-*> \\((.+)\\)"));
    static const QStringList skip{QStringLiteral("GLOBALS"), QStringLiteral("_GET"),
                                  QStringLiteral("_POST"),   QStringLiteral("_COOKIE"),
                                  QStringLiteral("_FILES"),  QStringLiteral("_SERVER"),
                                  QStringLiteral("_ENV"),    QStringLiteral("_REQUEST"),
                                  QStringLiteral("_SESSION")};
    QStringList lines;
    QString name, type, value;
    const auto store = [&] {
        if (name.isEmpty() || skip.contains(name) || name.startsWith(QLatin1String("__qmt")))
            return;
        // "number" is phpdbg's word for a variable not yet assigned.
        if (type == QLatin1String("number") && value.isEmpty())
            return;
        const bool null = type == QLatin1String("null");
        lines << QStringLiteral("VAR:$") + name
              << (!value.isEmpty() ? value : null ? QStringLiteral("null") : type);
    };
    for (const QString &raw : answer.split(QLatin1Char('\n'))) {
        const QString l = raw.trimmed();
        if (const QRegularExpressionMatch m = row.match(l); m.hasMatch()) {
            store();
            type = m.captured(1);
            name = m.captured(2);
            value.clear();
        } else if (name.isEmpty() || !value.isEmpty()) {
            continue;
        } else if (const QRegularExpressionMatch v = scalar.match(l); v.hasMatch()) {
            if (v.captured(1) == QLatin1String("double"))
                value = QString::number(v.captured(2).toDouble(), 'g', 15);
            else if (!v.captured(1).isEmpty())
                value = v.captured(2);
            else
                value = PhpLiteral(v.captured(3));
        } else if (const QRegularExpressionMatch o = instance.match(l); o.hasMatch()) {
            value = o.captured(1) + QStringLiteral(" {...}");
        }
    }
    store();
    return lines;
}

bool SplitFileLine(const QString &text, QString *file, int *line)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    *line = text.mid(colon + 1).trimmed().toInt(&ok);
    *file = text.left(colon).trimmed();
    return ok && *line > 0 && !file->isEmpty();
}

bool SplitBreakpoint(const QString &text, TBreakRequest *request)
{
    static const QRegularExpression re(
        QStringLiteral("^(.+?):(\\d+)(?:\\s+hits\\s+(\\d+))?(?:\\s+if\\s+(.*\\S))?\\s*$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    *request = TBreakRequest{m.captured(1), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4)};
    return request->line > 0;
}

QString DebugWrapperSource(const QString &mainFile, const QString &outputPath,
                           const QStringList &programArgs, const QStringList &getRows,
                           const QStringList &postRows)
{
    QString s = QStringLiteral("<?php\n");
    // Values shown readably on one line, nested values cut at three levels.
    s += QStringLiteral(
        "function __qmt_show($v, $d = 0) {\n"
        "  if (is_string($v)) { $t = strlen($v) > 200 ? substr($v, 0, 200) . '...' : $v;\n"
        "    return \"'\" . addcslashes($t, \"\\\\'\\n\\r\\t\\0\") . \"'\"; }\n"
        "  if (is_null($v)) return 'null';\n"
        "  if (is_bool($v)) return $v ? 'true' : 'false';\n"
        "  if (is_int($v) || is_float($v)) return var_export($v, true);\n"
        "  $isObj = is_object($v);\n"
        "  $items = $isObj ? (array)$v : (is_array($v) ? $v : null);\n"
        "  if ($items === null) return gettype($v);\n"
        "  $head = $isObj ? get_class($v) . ' {' : '[';\n"
        "  $tail = $isObj ? '}' : ']';\n"
        "  if ($d >= 3) return $head . (count($items) ? '...' : '') . $tail;\n"
        "  $parts = []; $n = 0;\n"
        "  foreach ($items as $k => $x) {\n"
        "    if (++$n > 50) { $parts[] = '...'; break; }\n"
        "    if ($isObj) $k = preg_replace('/^\\0.*\\0/', '', (string)$k);\n"
        "    $parts[] = ($isObj ? $k : var_export($k, true)) . ' => ' . __qmt_show($x, $d + 1);\n"
        "  }\n"
        "  return $head . implode(', ', $parts) . $tail;\n"
        "}\n"
        "function __qmt_locals($vars) {\n"
        "  $skip = ['GLOBALS', '_GET', '_POST', '_COOKIE', '_FILES', '_SERVER', '_ENV',\n"
        "           '_REQUEST', '_SESSION'];\n"
        "  $s = '';\n"
        "  foreach ($vars as $k => $v) {\n"
        "    if (in_array($k, $skip, true) || strncmp($k, '__qmt', 5) === 0) continue;\n"
        "    $s .= 'VAR:$' . $k . \"\\n\" . __qmt_show($v) . \"\\n\";\n"
        "  }\n"
        "  return $s;\n"
        "}\n");
    // A forked child must not take the debugger's commands: qmt disables pcntl_fork for
    // phpdbg, and this one forks and then cuts the child's debugger off its pipes (the
    // program's output goes on through the output file). Without FFI a fork fails (-1).
    s += QStringLiteral(
        "if (!function_exists('pcntl_fork') && function_exists('pcntl_waitpid')) {\n"
        "  function pcntl_fork(): int {\n"
        "    static $c = null;\n"
        "    try {\n"
        "      $c ??= FFI::cdef('int fork(void); int open(const char *p, int f);'\n"
        "        . ' int dup2(int a, int b); int close(int fd);', 'libc.so.6');\n"
        "    } catch (Throwable $e) {\n"
        "      trigger_error('pcntl_fork: a fork is not possible under the debugger', E_USER_WARNING);\n"
        "      return -1;\n"
        "    }\n"
        "    $pid = $c->fork();\n"
        "    if ($pid === 0) {\n"
        "      $null = $c->open('/dev/null', 2);\n"
        "      foreach ([0, 1, 2] as $fd) $c->dup2($null, $fd);\n"
        "      $c->close($null);\n"
        "    }\n"
        "    return $pid;\n"
        "  }\n"
        "}\n");
    s += QStringLiteral("$__qmt_out = fopen(%1, 'w');\n").arg(PhpLiteral(outputPath));
    s += QStringLiteral("ob_start(function ($b) use ($__qmt_out) { fwrite($__qmt_out, $b); "
                        "return ''; }, 1);\n");
    if (getRows.isEmpty() && postRows.isEmpty()) {
        s += QStringLiteral("$argv = $_SERVER['argv'] = %1;\n$argc = $_SERVER['argc'] = %2;\n")
                 .arg(PhpArray(QStringList{mainFile} + programArgs))
                 .arg(programArgs.size() + 1);
    } else {
        // A web request as a CGI server makes it: the rows become $_GET and $_POST.
        s += QStringLiteral("unset($argv, $argc, $_SERVER['argv'], $_SERVER['argc']);\n"
                            "$_SERVER = array_merge($_SERVER, getenv());\n"
                            "parse_str(%1, $_GET);\nparse_str(%2, $_POST);\n"
                            "$_REQUEST = array_merge($_GET, $_POST);\n")
                 .arg(PhpLiteral(QString::fromLatin1(FormEncode(getRows))),
                      PhpLiteral(QString::fromLatin1(FormEncode(postRows))));
    }
    // phpdbg ends a program without its shutdown functions and the destructors of its
    // globals (the request lives on until phpdbg quits): the start file runs them itself
    // once the program's code has returned, in PHP's order.
    s += QStringLiteral(
        "if (!function_exists('register_shutdown_function')) {\n"
        "  function register_shutdown_function(callable $callback, mixed ...$args): ?bool {\n"
        "    $GLOBALS['__qmt_shutdown'][] = [$callback, $args];\n"
        "    return null;\n"
        "  }\n"
        "}\n"
        "function __qmt_end() {\n"
        "  for ($i = 0; $i < count($GLOBALS['__qmt_shutdown'] ?? []); $i++) {\n"
        "    [$f, $a] = $GLOBALS['__qmt_shutdown'][$i];\n"
        "    $f(...$a);\n"
        "  }\n"
        "  $keep = ['GLOBALS', '_GET', '_POST', '_COOKIE', '_FILES', '_SERVER', '_ENV',\n"
        "           '_REQUEST', '_SESSION'];\n"
        "  foreach (array_keys($GLOBALS) as $k)\n"
        "    if (!in_array($k, $keep, true) && strncmp($k, '__qmt', 5) !== 0) unset($GLOBALS[$k]);\n"
        "  gc_collect_cycles();\n"
        "}\n");
    // At an exit: the ending with its output put aside in a file (an evaluation of phpdbg
    // has output buffers of its own), to follow what exit prints.
    s += QStringLiteral(
        "function __qmt_exit($path) {\n"
        "  $f = fopen($path, 'w');\n"
        "  ob_start(function ($b) use ($f) { fwrite($f, $b); return ''; }, 1);\n"
        "  __qmt_end();\n"
        "  ob_end_clean();\n"
        "}\n");
    s += QStringLiteral("$_SERVER['SCRIPT_FILENAME'] = $_SERVER['PHP_SELF'] = %1;\n"
                        "unset($__qmt_out);\n"
                        "require %1;\n"
                        "__qmt_end();\n")
             .arg(PhpLiteral(mainFile));
    return s;
}
