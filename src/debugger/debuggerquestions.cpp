// Questions put to the debugger without a wait (a file's code lines while the user works on):
// one on its way at a time, the rest in line, each answered from the event loop or, when a
// command needs the debugger first, taken in before that command is sent.
#include "debuggerproc.h"

#include "debugprotocol.h"
#include "debugviews.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

void TDebuggerProc::AskLineInfo(const QString &file, TLineInfoDone done)
{
    Ask(QStringLiteral("lineinfo ") + file,
        [done = std::move(done)](bool ok, const QStringList &lines) {
            done(ok, ok ? DebugProtocol::LineNumbers(lines) : QList<int>());
        });
}

void TDebuggerProc::Ask(const QString &command,
                        std::function<void(bool, const QStringList &)> done)
{
    if (!Running) {
        done(false, {});
        return;
    }
    m_questions.append({command, std::move(done)});
    SendQuestionsLater();
}

void TDebuggerProc::SendQuestionsLater()
{
    // From the event loop, never from inside the command that made the debugger free.
    if (m_questionsScheduled || m_questions.isEmpty())
        return;
    m_questionsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_questionsScheduled = false;
        SendQuestion();
    });
}

void TDebuggerProc::SendQuestion()
{
    if (!Running || Waiting || Busy || m_startPending || m_asked || m_questions.isEmpty()
        || !m_process)
        return;
    TQuestion q = m_questions.takeFirst();
    bool sent = false;
    try {
        sent = SendCommand(q.command) > 0;
    } catch (const std::exception &) {
        sent = false; // the next command finds the process gone and starts it again
    }
    if (!sent) {
        q.done(false, {});
        SendQuestionsLater();
        return;
    }
    m_asked = std::move(q);
    m_askedBytes.clear();
    if (TakeQuestionAnswer())
        FinishQuestion();
}

bool TDebuggerProc::TakeQuestionAnswer()
{
    if (!m_process)
        return false;
    m_process->setReadChannel(QProcess::StandardError);
    m_askedBytes += m_process->readAll();
    return m_askedBytes.endsWith('\n');
}

void TDebuggerProc::FinishQuestion()
{
    TQuestion q = std::move(*m_asked);
    m_asked.reset();
    QByteArray none;
    QStringList lines = DebugProtocol::SplitRead(m_askedBytes, false, none);
    m_askedBytes.clear();
    if (IDebugViews *v = DebugViews(); v && v->WatcherShowing())
        v->AppendWatch(IDebugViews::wpFromDebugger, lines);
    const quint64 generation = m_generation;
    ReportMessages(lines);
    FindLocation(lines);
    if (generation == m_generation) {
        PumpOutput();
        SendQuestionsLater();
    }
    q.done(generation == m_generation, lines);
}

bool TDebuggerProc::AwaitQuestion()
{
    QElapsedTimer clock;
    clock.start();
    while (m_asked) {
        if (TakeQuestionAnswer()) {
            FinishQuestion();
            break;
        }
        const qint64 left = StartLimitMs - clock.elapsed();
        if (left <= 0 || !WaitForResponse(int(left))) {
            if (m_asked) {
                // Not asked again: a question the debugger cannot answer is dropped.
                TQuestion q = std::move(*m_asked);
                m_asked.reset();
                q.done(false, {});
            }
            throw EDebugProc();
        }
    }
    return Running;
}

void TDebuggerProc::FailQuestions()
{
    QList<TQuestion> failed = std::move(m_questions);
    m_questions.clear();
    if (m_asked)
        failed.prepend(std::move(*m_asked));
    m_asked.reset();
    m_askedBytes.clear();
    if (Destroying)
        return;
    for (TQuestion &q : failed)
        if (q.done)
            q.done(false, {});
}
