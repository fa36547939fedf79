// An editor's own tags: tagging its file from disk or its text, copies of the project's tags
// for an unchanged file, and the queue that tags changed files in the background one at a
// time, the editor on screen first.
#include "editor.h"

#include "editorfactory.h"
#include "editorform.h"

#include "common/mainnotify.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace {

IDebugger *Debugger()
{
    return AppSlots::Debugger.get();
}

// The background runs of the tags tool for editors opened on files the project holds no
// current tags for: one at a time, an editor being shown first, the others when the event
// loop has nothing else to do (a zero timer), so that a restore never waits for the tool.
class TTagQueue {
public:
    static TTagQueue &Get()
    {
        static TTagQueue queue;
        return queue;
    }
    void Add(const std::weak_ptr<TEditor> &editor)
    {
        m_waiting.append(editor);
        Schedule();
    }
    void Ended()
    {
        m_running = false;
        Pump(false);
        Schedule();
    }
    // Starts the next run: an editor on screen, or any when idle.
    void Pump(bool idle)
    {
        while (!m_running) {
            int shown = -1, any = -1;
            for (int i = 0; i < m_waiting.size() && shown < 0; ++i) {
                const TEditorPtr e = m_waiting[i].lock();
                if (!e || !e->WaitsForTagging())
                    m_waiting.removeAt(i--);
                else if (e->IsShown())
                    shown = i;
                else if (any < 0)
                    any = i;
            }
            const int pick = shown >= 0 ? shown : idle ? any : -1;
            if (pick < 0)
                return;
            const TEditorPtr e = m_waiting.takeAt(pick).lock();
            m_running = true;
            m_running = e->StartQueuedTagging();
        }
    }

private:
    void Schedule()
    {
        if (m_scheduled || m_waiting.isEmpty() || !QCoreApplication::instance())
            return;
        m_scheduled = true;
        // Not again from here: while a run goes on, the next is asked for when it ends.
        QTimer::singleShot(0, QCoreApplication::instance(), [this] {
            m_scheduled = false;
            Pump(true);
        });
    }

    QList<std::weak_ptr<TEditor>> m_waiting;
    bool m_running = false;
    bool m_scheduled = false;
};

// Tells the queue when an editor's window comes on screen.
class TShowWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            TTagQueue::Get().Pump(false);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TEditor::WatchForShow(QObject *window)
{
    window->installEventFilter(new TShowWatch(window));
}

void TEditor::ReportTagError(TErrorTable &errors, bool gotoLine)
{
    errors.Restart();
    if (!errors.Next())
        return;
    const TErrorData *e = errors.CurrentValue();
    const int line = e ? e->Line : 0;
    const QString msg = e ? e->Msg : QString();
    m_markedLine = line;
    if (m_window)
        m_window->RefreshMarks();
    SendMainWindow(WM_BUILDMESSAGE, QStringLiteral("%1:%2: %3").arg(m_fileName.mid(m_fileName.lastIndexOf(PathDelimiter()) + 1)).arg(line).arg(msg));
    if (gotoLine)
        GotoAndMarkLine(line);
}

void TEditor::RememberTaggedFile()
{
    const QFileInfo fi(m_filePath);
    m_taggedSize = fi.size();
    m_taggedTime = fi.lastModified().toMSecsSinceEpoch();
}

void TEditor::TagFromDisk(bool onOpen)
{
    if (!m_taggable || m_tagging || IsUntitled() || m_fileName.isEmpty() || !needsTagging)
        return;
    IEditorTagging *tagging = m_factory ? m_factory->Tagging() : nullptr;
    TProjectProp *p = Project();
    const bool php5 = p && p->langCompat == 1;
    const bool fromJob = m_tagJob && m_tagJobDone;
    if (!fromJob)
        CancelBackgroundTagging();
    TTagCopy copy = TTagCopy::None;
    TErrorTable errors;
    if (onOpen && tagging && m_ownTags) {
        tagging->ClearTagStore(m_ownTags);
        copy = tagging->CopyCurrentTags(p, m_filePath, php5, m_ownTags, errors);
        if (copy == TTagCopy::None && tagging->TagsInBackground()) {
            m_tagWaiting = true;
            m_tagCaret = GetCaretPos();
            TTagQueue::Get().Add(weak_from_this());
            return;
        }
    }
    m_tagging = true;
    m_lastTaggedText.clear();
    if (tagging && m_ownTags) {
        bool failed = copy == TTagCopy::Error;
        if (fromJob) {
            tagging->ClearTagStore(m_ownTags);
            failed = m_tagJob->Finish(m_ownTags, m_filePath, errors);
            m_tagJob.reset();
            m_tagJobDone = false;
        } else if (copy == TTagCopy::None) {
            tagging->ClearTagStore(m_ownTags);
            RememberTaggedFile();
            failed = tagging->TagFile(m_ownTags, m_filePath, m_filePath, php5, true, errors);
        }
        if (failed) {
            // A run that ended in the background moves the caret only where nobody moved it.
            const bool active = AppSlots::ActiveEditor.get() == static_cast<IEditor *>(this);
            ReportTagError(errors, !fromJob || (active && GetCaretPos() == m_tagCaret));
        } else if (p) {
            if (copy == TTagCopy::None) {
                tagging->ReplaceFileTags(p, m_filePath, m_ownTags);
                tagging->StampFileTags(p, m_filePath, m_taggedSize, m_taggedTime);
            }
            if (IDebugger *dbg = Debugger())
                dbg->LoadLineInfo(GetFilePath());
        }
    }
    // Text typed while the tool ran in the background still wants its own run.
    needsTagging = fromJob && IsModified();
    m_tagging = false;
}

bool TEditor::IsShown() const
{
    return m_window && m_window->isVisible();
}

bool TEditor::StartQueuedTagging()
{
    m_tagWaiting = false;
    IEditorTagging *tagging = m_factory ? m_factory->Tagging() : nullptr;
    if (!tagging || !m_ownTags || !needsTagging || m_tagging || m_tagJob)
        return false;
    TProjectProp *p = Project();
    RememberTaggedFile();
    const std::weak_ptr<TEditor> self = weak_from_this();
    // Handled from the event loop: the run's process object must not go inside its signal.
    m_tagJob = tagging->StartTagFile(m_filePath, p && p->langCompat == 1, [self] {
        QTimer::singleShot(0, QCoreApplication::instance(), [self] {
            if (const TEditorPtr e = self.lock())
                e->BackgroundTaggingEnded();
        });
    });
    if (m_tagJob)
        return true;
    TagFromDisk(); // the tool cannot run in the background: at once, saying why if it fails
    return false;
}

void TEditor::BackgroundTaggingEnded()
{
    if (!m_tagJob || m_tagJobDone)
        return;
    m_tagJobDone = true;
    TagFromDisk();
    if (m_tagJob) { // the run's result was not taken (tagging was switched off meanwhile)
        m_tagJob.reset();
        m_tagJobDone = false;
    }
    TTagQueue::Get().Ended();
    if (m_factory && m_factory->TagsArrived())
        m_factory->TagsArrived()();
}

void TEditor::CancelBackgroundTagging()
{
    m_tagWaiting = false;
    if (!m_tagJob)
        return;
    const bool ran = !m_tagJobDone;
    m_tagJob.reset();
    m_tagJobDone = false;
    if (ran)
        TTagQueue::Get().Ended();
}

void TEditor::TagText(int blankLine, bool markError)
{
    // A text still arriving is the file's own, whose tags came from the disk.
    if (!m_taggable || m_tagging || IsUntitled() || m_fileName.isEmpty() || !needsTagging
        || !m_window || m_arrival)
        return;
    CancelBackgroundTagging(); // the text's own tags replace what the disk would have given
    m_tagging = true;
    IEditorTagging *tagging = m_factory ? m_factory->Tagging() : nullptr;
    QByteArray text = TextFile::DocumentBytes(m_window->SynEditor);
    TSynEditor *ed = m_window->SynEditor;
    if (blankLine > 0 && blankLine <= ed->LineCount()) {
        const long start = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(blankLine - 1));
        const long end = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, long(blankLine - 1));
        text.remove(start, end - start);
    }
    TProjectProp *p = Project();
    const bool compat = p && p->langCompat == 1;
    // Typing on the caret line, which is blanked, leaves the text the tool reads unchanged:
    // the tags from last time stand, and the round costs no run of the tool.
    const QByteArray digest =
        QCryptographicHash::hash(text, QCryptographicHash::Sha1) + (compat ? "5" : "")
        + m_filePath.toUtf8();
    QString temp;
    if (tagging && m_ownTags && digest == m_lastTaggedText) {
        if (p)
            tagging->ReplaceFileTags(p, m_filePath, m_ownTags);
    } else if (tagging && m_ownTags && WriteTagCopy(text, temp)) {
        TErrorTable errors;
        tagging->ClearTagStore(m_ownTags);
        const bool failed = tagging->TagFile(m_ownTags, temp, m_filePath, compat, false, errors);
        m_lastTaggedText = failed ? QByteArray() : digest;
        if (!failed && p)
            tagging->ReplaceFileTags(p, m_filePath, m_ownTags);
        else if (failed && markError)
            ReportTagError(errors, false);
    }
    if (!temp.isEmpty())
        QFile::remove(temp);
    needsTagging = false;
    m_tagging = false;
}

bool TEditor::WriteTagCopy(const QByteArray &text, QString &path)
{
    // The copy goes into a folder of our own, never beside the user's file: a file or a link
    // there of any name must not be written, followed or deleted.
    if (!m_tagCopyDir || !m_tagCopyDir->isValid())
        m_tagCopyDir = std::make_unique<QTemporaryDir>();
    if (!m_tagCopyDir->isValid())
        return false;
    path = m_tagCopyDir->filePath(QStringLiteral("copy.php"));
    // Unbuffered, so that a full disk shows in the write itself.
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
                    && f.write(text) == text.size();
    f.close();
    return ok;
}
