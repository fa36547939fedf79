// qmt -g: the IDE's debugger protocol over phpdbg. phpdbg runs in a process group of its own
// so that only qmt decides when a break (SIGINT) reaches it: while the program runs, never
// while phpdbg waits at its prompt. The program's output goes through a FIFO, so that it never
// mixes with what phpdbg prints.
#include "qmtdebug.h"

#include "qmtphpdbg.h"
#include "qmtproject.h"
#include "qmtrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

extern char **environ;

namespace {

void OnSigInt(int)
{
    const char c = 'i';
    [[maybe_unused]] const ssize_t n = write(g_sigPipe[1], &c, 1);
}


// The protocol side: commands of the IDE and their answers.
class TDebugServer {
public:
    TDebugServer(TPhpDbg &dbg, QString mainFile, QString wrapper)
        : m_dbg(dbg), m_main(std::move(mainFile)), m_wrapper(std::move(wrapper))
    {
    }
    // Handles one command line; false after quit.
    bool Handle(const QString &line);

private:
    void Answer(const QStringList &lines);
    QStringList Location();
    QStringList Execute(const QString &word);
    // The program command itself; Execute drops the opcode breakpoints it set afterwards.
    QStringList Walk(const QString &word);
    // Opcode breakpoints on every return, while a step waits for a frame to end.
    bool ReturnBreaks(bool on);
    QStringList StartProgram(bool stopAtFirstLine);
    QStringList Finish(const QString &answer, bool ok);
    QList<TPhpdbgFrame> Frames();
    QStringList Restart(const QString &why);
    bool InWrapper(const TPhpdbgFrame &f) const { return f.file == m_wrapper; }
    QStringList Breakpoint(const QString &arg, bool set);
    QStringList LineInfo(const QString &file);
    // Whether a step may stop on the line: lines without code (a function's head with its
    // typed parameters) are stepped past.
    bool StopsOn(const TPhpdbgFrame &f);
    QStringList Evaluate(const QString &code);
    // The variables in VAR: blocks. They travel through a file: phpdbg does not hand back a
    // long evaluation result whole.
    QStringList Locals();
    // The function of PHP's own the program was stopped in by a break (reading its input):
    // phpdbg then evaluates nothing, and only shows variables.
    // phpdbg's backtrace there corrupts its heap: the place comes from the lines it lists
    // and its list of included files.
    QString m_waitingIn;
    QString m_waitingAt; // FILE:LINE
    QStringList WaitingLocals();
    QStringList WaitingLocation(const QString &answer);

    TPhpDbg &m_dbg;
    QString m_main;
    QString m_wrapper;
    bool m_executing = false;
    QList<int> m_returnBreaks;
    bool m_breakOnUncaught = true;
    QString m_exception;       // the uncaught exception the program is paused at
    QStringList m_carried;     // messages of stops passed on the way
    QString m_uncaughtMessage; // the last uncaught exception reported, said only once
    struct TBreak {
        int id = 0; // phpdbg's number
        int hits = 0;
        QString condition;
        int counted = 0; // times reached with the condition holding, in this run
        QString Text(const QString &key) const
        {
            return key + (hits > 0 ? QStringLiteral(" hits %1").arg(hits) : QString()) +
                   (condition.isEmpty() ? QString() : QStringLiteral(" if ") + condition);
        }
    };
    QMap<QString, TBreak> m_breakpoints; // "file:line"
    // Whether the program stopped at a breakpoint whose condition or hit count says to go
    // on (counting the hit).
    bool Passes(const QString &answer);
    bool Passes(TBreak &b);
    // A command that runs the program, carried on past breakpoints that pass.
    bool RunOn(const QString &command, QString *answer);
    // A command that runs the program. phpdbg ends a program that calls exit without its
    // shutdown functions and global destructors: a breakpoint on exit runs them first, their
    // output kept aside until exit has printed its message.
    bool Go(const QString &command, QString *answer);
    bool ArmExit();
    int m_exitBreak = -1; // phpdbg's number of the breakpoint on exit
    QHash<QString, QSet<int>> m_codeLines; // file -> its lines holding code
};

void TDebugServer::Answer(const QStringList &lines)
{
    // Output first, then the answer in one write, then the prompt: the IDE reads the answer
    // and then whatever the program printed.
    m_dbg.PumpProgramOutput();
    QByteArray text;
    for (const QString &l : lines)
        text += l.toLocal8Bit() + '\n';
    if (text.isEmpty())
        text = "\n";
    [[maybe_unused]] const ssize_t n = write(2, text.constData(), size_t(text.size()));
    // The prompt stands on a line of its own, never glued to what the program printed.
    m_dbg.EndOutputLine();
    std::cout << "(pdb)" << std::endl;
}

QList<TPhpdbgFrame> TDebugServer::Frames()
{
    QString answer;
    if (!m_dbg.Command(QStringLiteral("back"), false, &answer))
        return {};
    return ParsePhpdbgFrames(answer);
}

QStringList TDebugServer::Restart(const QString &why)
{
    m_executing = false;
    m_dbg.DropProgramInput();
    m_returnBreaks.clear();
    m_exitBreak = -1;
    m_waitingIn.clear();
    QStringList lines;
    if (!why.isEmpty())
        lines << QStringLiteral("Error: ") + why;
    if (!m_dbg.Start()) {
        lines << QStringLiteral("Error: phpdbg could not be started again");
    } else {
        const QMap<QString, TBreak> old = m_breakpoints;
        m_breakpoints.clear();
        for (auto it = old.begin(); it != old.end(); ++it)
            Breakpoint(it.value().Text(it.key()), true);
    }
    lines << QStringLiteral("Location: #f:0");
    return lines;
}

QStringList TDebugServer::Finish(const QString &answer, bool ok)
{
    if (!ok)
        return Restart(QStringLiteral("the PHP debugger ended unexpectedly"));
    const TPhpdbgStop stop = ParsePhpdbgStop(answer);
    QStringList lines = m_carried;
    m_carried.clear();
    for (const QString &m : stop.messages) {
        // phpdbg names an uncaught exception again when the program goes on past it.
        const bool again = m.startsWith(QLatin1String("Error: Uncaught ")) &&
                           !m_uncaughtMessage.isEmpty() && m_uncaughtMessage.startsWith(m);
        if (!again && !lines.contains(m))
            lines << m;
        if (m.startsWith(QLatin1String("Error: Uncaught ")))
            m_uncaughtMessage = m;
    }
    for (const QString &m : std::as_const(lines))
        if (m.startsWith(QLatin1String("Error: Uncaught ")))
            m_uncaughtMessage = m;
    m_exception = stop.ended ? QString() : stop.uncaught;
    static const QRegularExpression internal(
        QStringLiteral("\\[Current opline: in internal function (\\w+)\\]"));
    m_waitingIn = stop.ended ? QString() : internal.match(answer).captured(1);
    if (stop.ended) {
        m_executing = false;
        m_dbg.DropProgramInput();
        lines << QStringLiteral("Location: #f:0");
        return lines;
    }
    lines += m_waitingIn.isEmpty() ? Location() : WaitingLocation(answer);
    return lines;
}

QStringList TDebugServer::WaitingLocation(const QString &answer)
{
    static const QRegularExpression listed(QStringLiteral("^>0*(\\d+): ?(.*)$"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = listed.match(answer);
    const int line = m.captured(1).toInt();
    QString files;
    if (!m_dbg.Command(QStringLiteral("info files"), false, &files))
        return Restart(QStringLiteral("the PHP debugger ended unexpectedly"));
    QStringList candidates;
    for (const QString &l : files.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("File: ")))
            candidates << l.mid(6).trimmed();
    candidates << m_main;
    QString file = m_main;
    for (const QString &c : std::as_const(candidates)) {
        QFile source(c);
        if (line < 1 || !source.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> text = source.readAll().split('\n');
        if (line <= text.size()
            && QString::fromUtf8(text.at(line - 1)).trimmed() == m.captured(2).trimmed()) {
            file = c;
            break;
        }
    }
    m_waitingAt = QStringLiteral("%1:%2").arg(file).arg(line);
    return {QStringLiteral("Location: ") + m_waitingAt};
}

QStringList TDebugServer::Location()
{
    for (const TPhpdbgFrame &f : Frames())
        if (!InWrapper(f))
            return {QStringLiteral("Location: %1:%2").arg(f.file).arg(f.line)};
    return {QStringLiteral("Location: #f:0")};
}

QStringList TDebugServer::StartProgram(bool stopAtFirstLine)
{
    QString answer;
    m_executing = true;
    m_uncaughtMessage.clear();
    for (TBreak &b : m_breakpoints)
        b.counted = 0;
    if (!stopAtFirstLine) {
        const bool ok = ArmExit() && RunOn(m_dbg.RunCommand(), &answer);
        return Finish(answer, ok);
    }
    // An opcode breakpoint on every statement finds the first line of the program; the
    // statements of the wrapper are passed over.
    QString added;
    if (!m_dbg.Command(QStringLiteral("break ZEND_EXT_STMT"), false, &added))
        return Restart(QStringLiteral("the PHP debugger ended unexpectedly"));
    static const QRegularExpression idRe(QStringLiteral("#(\\d+)"));
    const QString id = idRe.match(added).captured(1);
    bool ok = ArmExit() && Go(m_dbg.RunCommand(), &answer);
    for (int guard = 0; ok && guard < 200; ++guard) {
        if (ParsePhpdbgStop(answer).ended)
            break;
        const QList<TPhpdbgFrame> frames = Frames();
        if (frames.isEmpty() || !InWrapper(frames.first()))
            break;
        ok = Go(QStringLiteral("continue"), &answer);
    }
    if (ok && !id.isEmpty()) {
        QString ignored;
        m_dbg.Command(QStringLiteral("break del ") + id, false, &ignored);
    }
    return Finish(answer, ok);
}

QStringList TDebugServer::Execute(const QString &word)
{
    m_exception.clear();
    const bool waiting = !m_waitingIn.isEmpty() && m_executing;
    m_waitingIn.clear();
    if (waiting && word != QLatin1String("run") && word != QLatin1String("continue")) {
        // One step leaves the interrupted call (it returns without input) for the next line.
        QString answer;
        const bool ok = Go(QStringLiteral("step"), &answer);
        return Finish(answer, ok);
    }
    QStringList lines = Walk(word);
    ReturnBreaks(false);
    return lines;
}

bool TDebugServer::ReturnBreaks(bool on)
{
    static const char *const opcodes[] = {"ZEND_RETURN", "ZEND_RETURN_BY_REF",
                                          "ZEND_GENERATOR_RETURN"};
    if (on == !m_returnBreaks.isEmpty())
        return true;
    QString answer;
    if (!on) {
        for (int id : std::as_const(m_returnBreaks))
            if (!m_dbg.Command(QStringLiteral("break del %1").arg(id), false, &answer))
                break;
        m_returnBreaks.clear();
        return true;
    }
    static const QRegularExpression idRe(QStringLiteral("#(\\d+)"));
    for (const char *op : opcodes) {
        if (!m_dbg.Command(QStringLiteral("break ") + QLatin1String(op), false, &answer))
            return false;
        if (const QRegularExpressionMatch m = idRe.match(answer); m.hasMatch())
            m_returnBreaks << m.captured(1).toInt();
    }
    return true;
}

QStringList TDebugServer::Walk(const QString &word)
{
    const bool step = word == QLatin1String("step");
    const bool next = word == QLatin1String("next");
    const bool out = word == QLatin1String("out");
    if (!m_executing)
        return StartProgram(step || next);
    QString answer;
    // phpdbg's step enters calls; stepping over leaves deeper frames again with "leave".
    // Frames of the wrapper (its output handler) are always passed through. Stepping out is
    // stepping over from the caller's line once the current frame has returned.
    int depth0 = 0;
    TPhpdbgFrame from;
    if (next || out) {
        const QList<TPhpdbgFrame> frames = Frames();
        for (const TPhpdbgFrame &f : frames) {
            if (InWrapper(f))
                continue;
            if (depth0 == (out ? 1 : 0))
                from = f;
            ++depth0;
        }
        if (out)
            --depth0;
    }
    if ((!step && !next && !out) || (out && depth0 < 1)) {
        const bool ok = RunOn(QStringLiteral("continue"), &answer);
        return Finish(answer, ok);
    }
    QString cmd = QStringLiteral("step");
    for (int guard = 0; guard < 10000; ++guard) {
        const bool ok = Go(cmd, &answer);
        TPhpdbgStop stop = ParsePhpdbgStop(answer);
        // phpdbg does not break twice on one line: off a passed breakpoint's line by a step.
        bool passed = false;
        if (ok && stop.breakpoint && guard > 0 && Passes(answer))
            stop.breakpoint = false, passed = true;
        if (!ok || stop.ended || stop.interrupted || (stop.breakpoint && guard > 0))
            return Finish(answer, ok);
        const QList<TPhpdbgFrame> frames = Frames();
        if (frames.isEmpty())
            return Finish(answer, ok);
        if (InWrapper(frames.first())) {
            cmd = QStringLiteral("step");
            continue;
        }
        int depth = 0;
        for (const TPhpdbgFrame &f : frames)
            depth += InWrapper(f) ? 0 : 1;
        // A step that lands on a breakpoint's line is not told so by phpdbg (and a later
        // continue does not break on that line again).
        if ((next || out) && depth > depth0 && cmd == QLatin1String("step") && !stop.returnStop) {
            const auto it = m_breakpoints.find(
                QStringLiteral("%1:%2").arg(frames.first().file).arg(frames.first().line));
            if (it != m_breakpoints.end()) {
                if (!Passes(*it))
                    return stop.messages + Location();
                passed = true;
            }
        }
        if ((next || out) && depth > depth0) {
            // phpdbg's own "leave" passes over breakpoints; running to the next return does not.
            if (!ReturnBreaks(true))
                return Restart(QStringLiteral("the PHP debugger ended unexpectedly"));
            cmd = (stop.returnStop && depth == depth0 + 1) || passed ? QStringLiteral("step")
                                                                     : QStringLiteral("continue");
            continue;
        }
        // Back from a call on the line it started from: the rest of that line runs on.
        const bool sameLine = (next || out) && depth == depth0 &&
                              frames.first().file == from.file && frames.first().line == from.line;
        if (!stop.breakpoint && (sameLine || !StopsOn(frames.first()))) {
            cmd = QStringLiteral("step");
            continue;
        }
        QStringList lines = stop.messages;
        lines << QStringLiteral("Location: %1:%2").arg(frames.first().file).arg(frames.first().line);
        return lines;
    }
    return Finish(answer, true);
}

bool TDebugServer::Passes(const QString &answer)
{
    static const QRegularExpression idRe(QStringLiteral("\\[Breakpoint #(\\d+) at "));
    const QRegularExpressionMatch m = idRe.match(answer);
    if (!m.hasMatch())
        return false;
    const int id = m.captured(1).toInt();
    for (TBreak &b : m_breakpoints)
        if (b.id == id)
            return Passes(b);
    return false;
}

bool TDebugServer::Passes(TBreak &b)
{
    {
        if (!b.condition.isEmpty()) {
            // The evaluation returns too: a step's opcode breakpoints would stop inside it.
            const bool returnBreaks = !m_returnBreaks.isEmpty();
            ReturnBreaks(false);
            QString value;
            const bool ok =
                m_dbg.Command(QStringLiteral("ev (int)(bool)(%1)").arg(b.condition), false, &value);
            if (returnBreaks)
                ReturnBreaks(true);
            if (!ok)
                return false;
            // A condition that cannot be evaluated stops, so that the user sees why.
            QStringList lines = value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!lines.isEmpty() && lines.last().trimmed() == QLatin1String("0"))
                return true;
        }
        return ++b.counted < b.hits;
    }
}

bool TDebugServer::ArmExit()
{
    if (m_exitBreak >= 0)
        return true;
    QString answer;
    if (!m_dbg.Command(QStringLiteral("break ZEND_EXIT"), false, &answer))
        return false;
    static const QRegularExpression idRe(QStringLiteral("#(\\d+)"));
    if (const QRegularExpressionMatch m = idRe.match(answer); m.hasMatch())
        m_exitBreak = m.captured(1).toInt();
    return true;
}

bool TDebugServer::Go(const QString &command, QString *answer)
{
    bool ok = m_dbg.Command(command, true, answer);
    if (!ok || !ParsePhpdbgStop(*answer).exitStop)
        return ok;
    // The breakpoint goes with this exit (a shutdown function's exit must not stop again);
    // the next start sets it anew.
    QString ignored;
    if (!m_dbg.Command(QStringLiteral("break del %1").arg(m_exitBreak), false, &ignored))
        return false;
    m_exitBreak = -1;
    const QString aside = QFileInfo(m_wrapper).dir().filePath(QStringLiteral("ending"));
    QFile::remove(aside);
    const QString end = QStringLiteral("ev __qmt_exit(%1)").arg(PhpLiteral(aside));
    if (!m_dbg.Command(end, true, &ignored))
        return false;
    ok = m_dbg.Command(QStringLiteral("continue"), true, answer);
    QFile ending(aside);
    if (ending.open(QIODevice::ReadOnly))
        m_dbg.WriteProgramOutput(ending.readAll());
    ending.close();
    QFile::remove(aside);
    return ok;
}

bool TDebugServer::RunOn(const QString &command, QString *answer)
{
    bool ok = Go(command, answer);
    for (;;) {
        const TPhpdbgStop stop = ParsePhpdbgStop(*answer);
        const bool goOn = stop.ended                 ? false
                          : !stop.uncaught.isEmpty() ? !m_breakOnUncaught
                                                     : stop.breakpoint && Passes(*answer);
        if (!ok || !goOn)
            return ok;
        m_carried += stop.messages;
        ok = Go(QStringLiteral("continue"), answer);
    }
}

QStringList TDebugServer::Breakpoint(const QString &arg, bool set)
{
    TBreakRequest request;
    if (!SplitBreakpoint(arg, &request))
        return {QStringLiteral("Warning: not a file and line: ") + arg};
    const QString file = QDir::cleanPath(QDir::current().absoluteFilePath(request.file));
    const QString key = file + QLatin1Char(':') + QString::number(request.line);
    QString answer;
    if (set) {
        if (const auto it = m_breakpoints.find(key); it != m_breakpoints.end()) {
            it->hits = request.hits;
            it->condition = request.condition;
            return {QStringLiteral("Breakpoint at ") + it->Text(key)};
        }
        if (!m_dbg.Command(QStringLiteral("break ") + key, false, &answer))
            return Restart(QStringLiteral("the PHP debugger ended unexpectedly"));
        static const QRegularExpression idRe(QStringLiteral("Breakpoint #(\\d+)"));
        const QRegularExpressionMatch m = idRe.match(answer);
        if (!m.hasMatch())
            return {QStringLiteral("Warning: no breakpoint at ") + key};
        TBreak b;
        b.id = m.captured(1).toInt();
        b.hits = request.hits;
        b.condition = request.condition;
        m_breakpoints.insert(key, b);
        return {QStringLiteral("Breakpoint at ") + b.Text(key)};
    }
    if (!m_breakpoints.contains(key))
        return {QStringLiteral("No breakpoint at ") + key};
    m_dbg.Command(QStringLiteral("break del %1").arg(m_breakpoints.take(key).id), false, &answer);
    return {QStringLiteral("Cleared breakpoint at ") + key};
}

bool TDebugServer::StopsOn(const TPhpdbgFrame &f)
{
    auto it = m_codeLines.find(f.file);
    if (it == m_codeLines.end()) {
        QFile source(f.file);
        const QList<int> lines =
            source.open(QIODevice::ReadOnly) ? PhpCodeLines(source.readAll()) : QList<int>();
        it = m_codeLines.insert(f.file, QSet<int>(lines.begin(), lines.end()));
    }
    return it->isEmpty() || it->contains(f.line); // nothing known: stop anywhere
}

QStringList TDebugServer::LineInfo(const QString &file)
{
    return {PhpCodeLinesAnswer(QDir::cleanPath(QDir::current().absoluteFilePath(file)))};
}

QStringList TDebugServer::Evaluate(const QString &code)
{
    if (!m_executing)
        return {QStringLiteral("(no program is running)")};
    QString answer;
    if (!m_dbg.Command(QStringLiteral("ev ") + code, false, &answer))
        return Restart(QStringLiteral("the evaluation did not end"));
    QStringList lines = answer.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList TDebugServer::WaitingLocals()
{
    QString answer;
    if (!m_dbg.Command(QStringLiteral("info vars"), false, &answer))
        return Restart(QStringLiteral("the PHP debugger ended unexpectedly"));
    return PhpdbgVarsAsLocals(answer);
}

QStringList TDebugServer::Locals()
{
    if (!m_waitingIn.isEmpty())
        return WaitingLocals();
    const QString path = QFileInfo(m_wrapper).dir().filePath(QStringLiteral("locals"));
    QFile::remove(path);
    const QStringList answer = Evaluate(
        QStringLiteral("file_put_contents(%1, __qmt_locals(get_defined_vars()));")
            .arg(PhpLiteral(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return answer; // what went wrong, or the restart's lines
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    f.close();
    QFile::remove(path);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!m_exception.isEmpty())
        lines = QStringList{QStringLiteral("VAR:(exception)"), m_exception} + lines;
    return lines;
}

bool TDebugServer::Handle(const QString &input)
{
    const QString line = input.trimmed();
    if (line.isEmpty())
        return true;
    const QString word = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
    if (word == QLatin1String("quit"))
        return false;
    if (!m_dbg.Alive() && word != QLatin1String("reset")) {
        Answer(Restart(QStringLiteral("the PHP debugger is not running")));
        return true;
    }
    if (word == QLatin1String("slavemode")) {
        Answer({QStringLiteral("slavemode: debugging ") + m_main});
    } else if (word == QLatin1String("break")) {
        Answer(Breakpoint(rest, true));
    } else if (word == QLatin1String("clear")) {
        Answer(Breakpoint(rest, false));
    } else if (word == QLatin1String("clearall")) {
        const QStringList keys = m_breakpoints.keys();
        for (const QString &k : keys)
            Breakpoint(k, false);
        Answer({QStringLiteral("Cleared all breakpoints")});
    } else if (word == QLatin1String("exceptions")) {
        m_breakOnUncaught = rest != QLatin1String("off");
        Answer({QStringLiteral("Break on uncaught exceptions: ") +
                (m_breakOnUncaught ? QStringLiteral("on") : QStringLiteral("off"))});
    } else if (word == QLatin1String("lineinfo")) {
        Answer(LineInfo(rest));
    } else if (word == QLatin1String("run") || word == QLatin1String("continue") ||
               word == QLatin1String("next") || word == QLatin1String("step") ||
               word == QLatin1String("out")) {
        Answer(Execute(word));
    } else if (word == QLatin1String("locals")) {
        Answer(m_executing ? Locals() : QStringList());
    } else if (word == QLatin1String("backtrace")) {
        QStringList lines;
        if (m_executing && !m_waitingIn.isEmpty()) {
            lines << m_waitingAt + QLatin1Char(' ') + m_waitingIn + QStringLiteral("()");
        } else if (m_executing) {
            for (const TPhpdbgFrame &f : Frames()) {
                if (InWrapper(f))
                    continue;
                const QString fn = f.function.startsWith(QLatin1String("require"))
                                       ? QStringLiteral("{main}")
                                       : f.function;
                lines << QStringLiteral("%1:%2 %3").arg(f.file).arg(f.line).arg(fn);
            }
        }
        Answer(lines);
    } else if (word == QLatin1String("reset")) {
        Answer(Restart(QString()));
    } else if (!m_waitingIn.isEmpty() && m_executing) {
        // A variable's value from phpdbg's list; anything else has to wait.
        const QStringList vars = WaitingLocals();
        const qsizetype at = vars.indexOf(QStringLiteral("VAR:") + line);
        const QString none =
            QStringLiteral("(not available while the program waits in %1())").arg(m_waitingIn);
        Answer({at >= 0 && at + 1 < vars.size() ? vars.at(at + 1) : none});
    } else {
        Answer(Evaluate(QStringLiteral("__qmt_show(") + line + QStringLiteral(");")));
    }
    return true;
}

} // namespace

int RunDebug(const TQmtArgs &args, const TQmtConfig &config)
{
    const QString mainFile = QDir::cleanPath(QDir::current().absoluteFilePath(args.debugFile));
    if (!QFileInfo(mainFile).isFile()) {
        PrintErr(QStringLiteral("Error: cannot open %1").arg(mainFile));
        return 2;
    }
    const QString phpdbg = FindPhpDbg();
    const QString phpCli = FindPhpCli();
    if (phpdbg.isEmpty() || phpCli.isEmpty()) {
        PrintErr(QStringLiteral("Error: phpdbg was not found (install php8.2-phpdbg or set "
                                "QMT_PHPDBG)"));
        return 127;
    }
    // Scratch directories of debug runs that were killed are swept away; each names its pid.
    const QDir temp(QDir::tempPath());
    for (const QString &name : temp.entryList({QStringLiteral("qmtdebug-*-*")}, QDir::Dirs)) {
        const qint64 pid = name.section(QLatin1Char('-'), 1, 1).toLongLong();
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(temp.filePath(name)).removeRecursively();
    }
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/qmtdebug-%1-XXXXXX")
                                                 .arg(QCoreApplication::applicationPid()));
    if (!scratch.isValid())
        return 2;
    const QString fifo = scratch.filePath(QStringLiteral("output"));
    const QString wrapper = scratch.filePath(QStringLiteral("start.php"));
    if (mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) {
        PrintErr(QStringLiteral("Error: cannot make %1").arg(fifo));
        return 2;
    }
    QFile w(wrapper);
    if (!w.open(QIODevice::WriteOnly)
        || w.write(DebugWrapperSource(mainFile, fifo, args.programArgs + args.sources,
                                      args.getRows, args.postRows)
                       .toUtf8())
               < 0)
        return 2;
    w.close();

    const TQmtSearch search = ResolveSearch(args, config, nullptr);
    QStringList items = PhpIniItems(config.ini);
    const QStringList run = PhpRunItems(phpCli, TQmtConfig{}, search);
    items += run.mid(PhpDiagnosticItems().size()); // include_path; phpdbg reports errors itself
    // The start file's own pcntl_fork and register_shutdown_function take over (see
    // DebugWrapperSource).
    bool disabled = false;
    for (QString &i : items)
        if (i.startsWith(QLatin1String("disable_functions="))) {
            i += QStringLiteral(",pcntl_fork,register_shutdown_function");
            disabled = true;
        }
    if (!disabled)
        items << QStringLiteral("-d")
              << QStringLiteral("disable_functions=pcntl_fork,register_shutdown_function");
    items << QStringLiteral("-d") << QStringLiteral("ffi.enable=1");
    QStringList env;
    if (!args.getRows.isEmpty() || !args.postRows.isEmpty())
        env = CgiEnvironment(QProcessEnvironment::systemEnvironment(), mainFile, args.getRows,
                             args.postRows)
                  .toStringList();

    if (pipe2(g_sigPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 2;
    struct sigaction sa = {};
    sa.sa_handler = OnSigInt;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    TPhpDbg dbg(phpdbg, items, wrapper, fifo, env);
    if (!dbg.Start()) {
        PrintErr(QStringLiteral("Error: phpdbg could not be started"));
        return 2;
    }
    TDebugServer server(dbg, mainFile, wrapper);
    std::string line;
    while (dbg.NextCommand(&line)) {
        if (!server.Handle(QString::fromLocal8Bit(line.data(), qsizetype(line.size()))))
            break;
    }
    dbg.Stop();
    return 0;
}
