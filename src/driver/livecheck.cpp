// The checker client: one unsaved text on the wire at a time, the newest text of each other
// file waiting behind it; checks of files on disk go as one batch of many. A checker that ends
// or stays silent past the timeout is killed and started again, and what it held is sent once
// more.
#include "livecheck.h"

#include "feutils/feutils.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Files on disk sent in one batch: enough to keep the checker's workers busy, few enough that
// a restart asks little again.
constexpr qsizetype MaxBatch = 500;

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// Where word stands in line as a whole word (the first or the last time), or -1.
qsizetype FindWord(const QString &line, const QString &word, bool last)
{
    if (word.isEmpty())
        return -1;
    qsizetype at = last ? line.lastIndexOf(word) : line.indexOf(word);
    while (at >= 0) {
        const qsizetype end = at + word.size();
        const bool before = at == 0 || !IsWordChar(line.at(at - 1)) || !IsWordChar(word.front());
        const bool after =
            end >= line.size() || !IsWordChar(line.at(end)) || !IsWordChar(word.back());
        if (before && after)
            return at;
        at = last ? (at == 0 ? -1 : line.lastIndexOf(word, at - 1)) : line.indexOf(word, at + 1);
    }
    return -1;
}

int TokenLength(const QString &line, qsizetype at)
{
    qsizetype end = at;
    if (line.at(at) == QLatin1Char('$'))
        ++end;
    while (end < line.size() && IsWordChar(line.at(end)))
        ++end;
    return int(qMax<qsizetype>(1, end - at));
}

} // namespace

TLiveSpan LocateProblem(const QString &lineText, const QString &message)
{
    struct TRule {
        QRegularExpression pattern;
        bool last;
    };
    static const TRule rules[] = {
        {QRegularExpression(QStringLiteral("unexpected [^\"]*\"(.+?)\"(?:,|$)")), false},
        {QRegularExpression(QStringLiteral("^Cannot redeclare (?:[\\w\\\\]+::)?(?:[\\w\\\\]*\\\\)?"
                                           "(\\w+)\\(")),
         true},
        {QRegularExpression(QStringLiteral("^Redefinition of parameter (\\$\\w+)")), true},
        {QRegularExpression(QStringLiteral("^'(\\w+)' not in the 'loop' or 'switch' context")),
         false},
        {QRegularExpression(QStringLiteral("function (?:[\\w\\\\]+::)?(\\w+)\\(\\) cannot contain "
                                           "body")),
         false},
        {QRegularExpression(QStringLiteral("^Cannot (?:declare|redeclare) \\w+ (?:[\\w\\\\]*\\\\)?"
                                           "(\\w+)")),
         false},
    };
    for (const TRule &rule : rules) {
        const QRegularExpressionMatch m = rule.pattern.match(message);
        if (!m.hasMatch())
            continue;
        const QString word = m.captured(1);
        const qsizetype at = FindWord(lineText, word, rule.last);
        if (at < 0)
            continue;
        // An unexpected string is named without its quotes; the mark takes them in.
        const qsizetype end = at + word.size();
        if (at > 0 && end < lineText.size() && lineText.at(at - 1) == lineText.at(end)
            && (lineText.at(end) == QLatin1Char('"') || lineText.at(end) == QLatin1Char('\'')))
            return {int(at), int(word.size()) + 2};
        return {int(at) + 1, int(word.size())};
    }
    for (qsizetype i = 0; i < lineText.size(); ++i)
        if (!lineText.at(i).isSpace())
            return {int(i) + 1, TokenLength(lineText, i)};
    return {1, 0};
}

QList<TLiveProblem> ProblemsFromLines(const QStringList &lines)
{
    static const QRegularExpression near(QStringLiteral("\\s+-- near line \\d+$"));
    QList<TLiveProblem> problems;
    for (const QString &line : lines) {
        const TErrorLineMatch m = MatchErrorLine(line);
        if (!m.matched)
            continue;
        TLiveProblem p;
        p.file = m.file;
        p.line = m.line;
        p.message = QString(m.message).remove(near).trimmed();
        problems << p;
    }
    return problems;
}

QStringList CheckerItems(const QStringList &buildItems, bool project)
{
    QStringList items;
    for (qsizetype i = 0; i < buildItems.size(); ++i) {
        const QString &item = buildItems.at(i);
        if (item == QLatin1String("-5")) {
            items << item;
        } else if ((item == QLatin1String("-I") || item == QLatin1String("-c")
                    || (project && item == QLatin1String("-m")))
                   && i + 1 < buildItems.size()) {
            QString value = buildItems.at(++i);
            // The build's items are quoted for a command line; a process argument is not.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"'))
                && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2).replace(QStringLiteral("\"\"\""),
                                                                QStringLiteral("\""));
            items << item << value;
        }
    }
    return items;
}

TLiveChecker::TLiveChecker(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { Lost(QStringLiteral("no answer")); });
}

TLiveChecker::~TLiveChecker()
{
    StopProcess(true);
}

void TLiveChecker::SetTimeout(int ms)
{
    m_timeoutMs = ms;
    if (m_timer->isActive())
        m_timer->start(ms);
}

void TLiveChecker::SetCommand(const QString &program, const QStringList &items)
{
    if (program == m_program && items == m_items)
        return;
    m_program = program;
    m_items = items;
    // Asked again of the new checker.
    for (qsizetype i = m_inFlight.size() - 1; i >= 0; --i) {
        m_inFlight[i].attempts = 0;
        m_queue.prepend(m_inFlight.at(i));
    }
    m_inFlight.clear();
    StopProcess();
    Pump();
}

qint64 TLiveChecker::Check(const QString &file, const QString &text)
{
    const qint64 generation = ++m_nextGeneration;
    m_latest[file] = generation;
    for (qsizetype i = 0; i < m_queue.size(); ++i)
        if (m_queue.at(i).file == file)
            m_queue.removeAt(i--);
    m_queue.append({generation, file, text.toUtf8(), 0, false});
    // Sent from the event loop, so a burst of checks leaves only the newest of each file.
    SchedulePump();
    return generation;
}

qint64 TLiveChecker::CheckFile(const QString &file)
{
    const qint64 generation = ++m_nextGeneration;
    // An earlier request of the file still queued is skipped when its turn comes.
    m_latest[file] = generation;
    m_queue.append({generation, file, QByteArray(), 0, true});
    SchedulePump();
    return generation;
}

void TLiveChecker::SchedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_pumpScheduled = false;
        Pump();
    });
}

void TLiveChecker::Forget(const QString &file)
{
    // Its requests still queued are skipped when their turn comes: a project's thousands of
    // files are forgotten at once.
    m_latest.remove(file);
}

qint64 TLiveChecker::ProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

bool TLiveChecker::EnsureRunning()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        return true;
    StopProcess();
    if (m_program.isEmpty())
        return false;
    m_process = new QProcess(this);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TLiveChecker::Read);
    connect(m_process, &QProcess::finished, this,
            [this] { Lost(QStringLiteral("the checker ended")); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            Lost(QStringLiteral("the checker did not start"));
    });
    m_process->start(m_program, QStringList{QStringLiteral("--checker")} + m_items);
    if (m_starts++ > 0)
        ++m_restarts;
    return m_process != nullptr; // a start that failed at once has been dropped
}

void TLiveChecker::Pump()
{
    while (m_inFlight.isEmpty() && !m_queue.isEmpty()) {
        TRequest next = m_queue.takeFirst();
        if (m_latest.value(next.file) != next.generation)
            continue;
        if (next.file.contains(QLatin1Char('\n')) || !EnsureRunning()) {
            emit Failed(next.file, next.generation,
                        m_program.isEmpty() ? QStringLiteral("no checker")
                                            : QStringLiteral("the file cannot be checked"));
            continue;
        }
        m_buffer.clear();
        m_answerCount = -1;
        m_answerLines.clear();
        ++next.attempts;
        m_inFlight << next;
        // Written as soon as the process runs; QProcess keeps it until then.
        if (!next.fromDisk) {
            m_process->write(QByteArrayLiteral("check ") + QByteArray::number(next.generation)
                             + ' ' + QByteArray::number(next.text.size()) + ' '
                             + next.file.toUtf8() + '\n' + next.text);
        } else {
            // The files on disk queued behind it go with it, each the newest of its file.
            while (m_inFlight.size() < MaxBatch && !m_queue.isEmpty()
                   && m_queue.first().fromDisk) {
                TRequest more = m_queue.takeFirst();
                if (m_latest.value(more.file) != more.generation)
                    continue;
                if (more.file.contains(QLatin1Char('\n'))) {
                    emit Failed(more.file, more.generation,
                                QStringLiteral("the file cannot be checked"));
                    continue;
                }
                ++more.attempts;
                m_inFlight << more;
            }
            QByteArray batch = "files " + QByteArray::number(m_inFlight.size()) + '\n';
            for (const TRequest &r : std::as_const(m_inFlight))
                batch += QByteArray::number(r.generation) + ' ' + r.file.toUtf8() + '\n';
            m_process->write(batch);
        }
        m_timer->start(m_timeoutMs);
    }
}

void TLiveChecker::Read()
{
    if (!m_process)
        return;
    m_buffer += m_process->readAllStandardOutput();
    qsizetype nl;
    while ((nl = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(nl);
        m_buffer.remove(0, nl + 1);
        if (m_answerCount < 0) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts.at(0) != "answer")
                continue;
            m_answerGeneration = parts.at(1).toLongLong();
            m_answerCount = parts.at(2).toInt();
        } else {
            m_answerLines << QString::fromUtf8(line);
        }
        if (m_answerCount >= 0 && m_answerLines.size() >= m_answerCount) {
            const QStringList lines = m_answerLines;
            m_answerCount = -1;
            m_answerLines.clear();
            qsizetype at = 0;
            while (at < m_inFlight.size() && m_inFlight.at(at).generation != m_answerGeneration)
                ++at;
            if (at == m_inFlight.size())
                continue; // an answer of a request given up on
            const TRequest done = m_inFlight.takeAt(at);
            // Each answer shows the checker alive; the rest of a batch gets time of its own.
            if (m_inFlight.isEmpty())
                m_timer->stop();
            else
                m_timer->start(m_timeoutMs);
            if (m_inFlight.isEmpty())
                SchedulePump();
            if (m_latest.value(done.file) == done.generation) {
                QProcess *process = m_process;
                emit Checked(done.file, done.generation, ProblemsFromLines(lines));
                // A receiver that changed the command ended this process and its buffer.
                if (m_process != process)
                    return;
            }
        }
    }
}

void TLiveChecker::Lost(const QString &why)
{
    m_timer->stop();
    StopProcess();
    if (m_inFlight.isEmpty())
        return;
    const QList<TRequest> lost = m_inFlight;
    m_inFlight.clear();
    QList<TRequest> again;
    for (const TRequest &r : lost) {
        if (m_latest.value(r.file) != r.generation)
            continue;
        if (r.attempts < 2)
            again << r;
        else
            emit Failed(r.file, r.generation, why);
    }
    m_queue = again + m_queue;
    SchedulePump();
}

void TLiveChecker::StopProcess(bool wait)
{
    if (!m_process)
        return;
    QProcess *p = m_process;
    m_process = nullptr;
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        if (wait) {
            // A killed process ends at once; the wait ends with it.
            p->waitForFinished(-1);
            delete p;
            return;
        }
        // Reaped by its own finished signal, never waited for here.
        connect(p, &QProcess::finished, p, &QObject::deleteLater);
    } else {
        p->deleteLater();
    }
}
