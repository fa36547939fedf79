// Find and Replace in Project: the commands, the Search page and the replacing.
#include "projectsearchcommands.h"

#include "appcontext.h"
#include "projectsearchdialog.h"

#include "common/exceptions.h"
#include "common/fileio.h"
#include "common/mainnotify.h"
#include "common/userdialogs.h"
#include "editor/textfile.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QAction>
#include <QFile>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include <sys/stat.h>

namespace
{

using Sci = QsciScintillaBase;
// Indicator slot used both for the mark style set in the constructor and for the fills in
// AppendLines; the two uses must keep the same number.
constexpr int MarkIndicator = 9;
// Time one slice of results may take on the page, and results built at a time within it.
constexpr qint64 SliceMs = 12;
// Cap on the rows one AppendLines call receives. The 12 ms budget is checked only between such
// batches, so a slice can run past it by the time of one batch.
constexpr qsizetype SliceLines = 200;

// Count followed by the singular or plural word: Plural(1, "file", "files") gives "1 file", and 0
// or 3 give "0 files" and "3 files".
QString Plural(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// Builds the quoted search text followed by the ticked options in parentheses, in a fixed order.
// Text foo with case and regular expression ticked gives "\"foo\" (case sensitive, regular
// expression)"; with no options ticked it gives "\"foo\"" alone. Used in the page heading and in
// the replace prompt.
QString Describe(const TTextQuery &q)
{
    QStringList how;
    if (q.caseSensitive)
        how << QStringLiteral("case sensitive");
    if (q.wholeWords)
        how << QStringLiteral("whole words");
    if (q.regularExpression)
        how << QStringLiteral("regular expression");
    return QStringLiteral("\"%1\"").arg(q.text) +
           (how.isEmpty() ? QString()
                          : QStringLiteral(" (%1)").arg(how.join(QStringLiteral(", "))));
}

} // namespace

// The QObject parent is the context's window, so the commands object is deleted along with that
// window.
TProjectSearchCommands::TProjectSearchCommands(TAppContext &context, QTabWidget *outputPage)
    : QObject(context.window), m_ctx(context), m_outputPage(outputPage)
{
    actSearchFindInProject = new QAction(QStringLiteral("Find &in Project..."), this);
    actSearchFindInProject->setObjectName(QStringLiteral("actSearchFindInProject"));
    actSearchFindInProject->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    actSearchFindInProject->setStatusTip(QStringLiteral("Find text in every file of the project"));
    actSearchReplaceInProject = new QAction(QStringLiteral("Replace in Pro&ject..."), this);
    actSearchReplaceInProject->setObjectName(QStringLiteral("actSearchReplaceInProject"));
    actSearchReplaceInProject->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+R")));
    actSearchReplaceInProject->setStatusTip(
        QStringLiteral("Search and replace text in every file of the project"));
    // Each action is added to the window so that its shortcut works without a menu entry;
    // ApplicationShortcut makes the shortcut fire in any window of the application.
    for (QAction *a : {actSearchFindInProject, actSearchReplaceInProject}) {
        a->setToolTip(a->statusTip());
        a->setShortcutContext(Qt::ApplicationShortcut);
        if (m_ctx.window)
            m_ctx.window->addAction(a);
    }
    connect(actSearchFindInProject, &QAction::triggered, this,
            &TProjectSearchCommands::findInProjectExecute);
    connect(actSearchReplaceInProject, &QAction::triggered, this,
            &TProjectSearchCommands::replaceInProjectExecute);

    searchMemo = new QsciScintilla;
    searchMemo->setObjectName(QStringLiteral("searchMemo"));
    searchMemo->setAccessibleName(QStringLiteral("Search results"));
    searchMemo->setReadOnly(true);
    searchMemo->setUtf8(true);
    searchMemo->setMarginWidth(1, 0);
    searchMemo->setWrapMode(QsciScintilla::WrapNone);
    searchMemo->setCaretLineVisible(true);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    searchMemo->setFont(font);
    // The marks are straight boxes in orange at alpha 110, drawn under the text
    // (SCI_INDICSETUNDER) so that the matched characters stay readable.
    searchMemo->SendScintilla(Sci::SCI_INDICSETSTYLE, MarkIndicator, Sci::INDIC_STRAIGHTBOX);
    searchMemo->SendScintilla(Sci::SCI_INDICSETFORE, MarkIndicator, QColor(230, 160, 0));
    searchMemo->SendScintilla(Sci::SCI_INDICSETALPHA, MarkIndicator, 110);
    searchMemo->SendScintilla(Sci::SCI_INDICSETUNDER, MarkIndicator, 1L);
    // The filter lets Return or Enter on the page jump to a match, the same as a double-click
    // does.
    searchMemo->installEventFilter(this);
    connect(searchMemo, &QsciScintilla::SCN_DOUBLECLICK, this,
            [this](int, int line, int) { searchMemoJump(line); });
    // addTab reparents the page to the tab widget, which then deletes it. Without an output area
    // the page has no parent, which is why the destructor deletes it.
    if (m_outputPage)
        m_outputPage->addTab(searchMemo, QStringLiteral("Search"));

    connect(&m_search, &TProjectSearch::HitsFound, this, &TProjectSearchCommands::HitsFound);
    connect(&m_search, &TProjectSearch::Progress, this, &TProjectSearchCommands::SearchProgress);
    connect(&m_search, &TProjectSearch::Finished, this, &TProjectSearchCommands::SearchFinished);
    // Single-shot with zero interval: DrainPage runs on the next pass of the event loop, and any
    // hit deliveries that arrive before then share that one run.
    m_drain = new QTimer(this);
    m_drain->setSingleShot(true);
    m_drain->setInterval(0);
    connect(m_drain, &QTimer::timeout, this, &TProjectSearchCommands::DrainPage);
}

TProjectSearchCommands::~TProjectSearchCommands()
{
    // Stops the worker before the members it reports to are destroyed.
    m_search.Cancel();
    // Without an output area (a bare context) the page is ours.
    if (!m_outputPage)
        delete searchMemo;
}

void TProjectSearchCommands::UpdateActions()
{
    const TProjectProp *project = m_ctx.project;
    const QString current =
        project && project->isOpen ? project->GetProjectFileName() : QString();
    // A change of project is noticed here. m_pageProject is empty when the page holds no results;
    // otherwise any other current project, or no open project at all, clears the page.
    if (!m_pageProject.isEmpty() && current != m_pageProject)
        ProjectClosed();
    // IsRunning also covers the drain and the closing count, so the commands stay disabled until
    // the page is complete and any replace has finished.
    const bool can = m_ctx.ProjectOpen() && !m_ctx.busy && !IsRunning();
    actSearchFindInProject->setEnabled(can);
    actSearchReplaceInProject->setEnabled(can);
}

bool TProjectSearchCommands::IsRunning() const
{
    // True while the worker runs, while a drain slice is scheduled, or after Finished has arrived
    // but before FinishPage has begun (SearchFinished sets m_searchEnded and FinishPage clears
    // it).
    return m_search.IsRunning() || m_drain->isActive() || m_searchEnded;
}

void TProjectSearchCommands::Cancel()
{
    m_search.Cancel();
}

void TProjectSearchCommands::ProjectClosed()
{
    // A search still under way ends first (stopped, so it replaces nothing); the page is
    // cleared at the next update after it.
    if (IsRunning()) {
        m_search.Cancel();
        // m_pageProject is left set, so the next UpdateActions after the stopped run ends sees the
        // project mismatch again and comes back here to clear.
        return;
    }
    ClearPage();
    m_search.Clear();
    m_lastReplace = TReplaceOutcome();
    m_pageProject.clear();
}

void TProjectSearchCommands::ClearPage()
{
    // Cleared together with the text, so that page line n and m_lineHits[n] keep referring to the
    // same row.
    m_lineHits.clear();
    const bool readOnly = searchMemo->isReadOnly();
    // A read-only Scintilla document refuses changes, so read-only is lifted for the clear and the
    // previous setting is restored.
    searchMemo->setReadOnly(false);
    searchMemo->clear();
    searchMemo->setReadOnly(readOnly);
}

TProjectSearchDialog *TProjectSearchCommands::dialog(bool replace)
{
    // One dialog per mode, created on first use and reused after that, with the window as its
    // parent. The reference lets a single assignment fill whichever member applies.
    TProjectSearchDialog *&d = replace ? m_replaceDialog : m_findDialog;
    if (!d)
        d = new TProjectSearchDialog(m_ctx.window, replace);
    return d;
}

void TProjectSearchCommands::findInProjectExecute()
{
    RunDialog(false);
}

void TProjectSearchCommands::replaceInProjectExecute()
{
    RunDialog(true);
}

void TProjectSearchCommands::RunDialog(bool replace)
{
    // Refreshes the enabled state first, so that a shortcut fired while a search runs or no
    // project is open does nothing. Both actions share the same enabled state, so checking one of
    // them is enough.
    UpdateActions();
    if (!actSearchFindInProject->isEnabled())
        return;
    TProjectSearchDialog *d = dialog(replace);
    // The dialog reopens with the scope of the last search; everything else comes from the shared
    // search state.
    d->LoadState(m_directoryScope);
    if (m_ctx.RunDialog(d) != QDialog::Accepted || d->Query().text.isEmpty())
        return;
    StartSearch(d->Query(), d->DirectoryScope(), replace, d->ReplaceText());
}

void TProjectSearchCommands::StartSearch(const TTextQuery &query, bool directoryScope, bool replace,
                                         const QString &replaceText)
{
    TProjectProp *project = m_ctx.project;
    // Guards direct callers as well as the dialog path: a second search never starts while results
    // are still being listed.
    if (!project || !project->isOpen || IsRunning())
        return;
    // The query is checked (for example, an invalid regular expression) before anything is
    // changed, so an error leaves the previous results on the page.
    const TTextMatcher check(query);
    if (!check.IsValid()) {
        ShowError(check.ErrorText());
        return;
    }
    // Kept for FinishPage and ReplaceFound: the replace uses this query and text, not whatever the
    // dialog shows later.
    m_query = query;
    m_directoryScope = directoryScope;
    m_replace = replace;
    m_replaceText = replaceText;
    TSearchRequest request;
    request.query = query;
    request.baseDir = project->projectDirectory;
    QStringList names;
    project->GetFileList(names);
    names.sort(Qt::CaseInsensitive);
    for (const QString &name : names)
        request.files << project->FullPath(name);
    if (directoryScope) {
        // Every file under the directory with the extensions the editors know as source.
        const TFEConfig *config = m_ctx.config;
        // Directory scope drops the project file list; the worker is given a root directory and
        // the union of the configured extensions instead.
        request.files.clear();
        request.rootDir = project->projectDirectory;
        request.extensions = config->phpExtensions + config->xmlExtensions + config->htmlExtensions;
    }
    // Open editors are searched in their current, unsaved text.
    if (AppSlots::EditorFactory) {
        for (int i = 0; i < AppSlots::EditorFactory->GetEditorCount(); ++i) {
            const IEditorPtr e = AppSlots::EditorFactory->GetEditor(i);
            // Editors without a file path (untitled) are skipped; editorTexts is keyed by file
            // path.
            if (e && !e->IsUntitled() && e->GetEditControl())
                request.editorTexts.insert(e->GetFilePath(),
                                           TextFile::DocumentBytes(e->GetEditControl()));
        }
    }
    // Resets the drain so the new run lists its hits starting from index 0.
    m_nextHit = 0;
    m_searchEnded = false;
    m_pageProject = project->GetProjectFileName();
    ClearPage();
    // A heading such as "Searching for \"foo\" (whole words) in the project files". Like every row
    // appended without a hit, it maps to -1 in m_lineHits.
    AppendLines({QStringLiteral("%1 %2 in %3")
                     .arg(replace ? QStringLiteral("Replacing") : QStringLiteral("Searching for"),
                          Describe(query),
                          directoryScope ? QStringLiteral("the project directory")
                                         : QStringLiteral("the project files"))});
    if (m_outputPage)
        m_outputPage->setCurrentWidget(searchMemo);
    SendMainWindow(WM_PROGRESSSTART, QStringLiteral("Searching..."));
    m_search.Start(request);
}

// Scintilla positions are UTF-8 byte offsets, while marks count characters, so each mark is
// converted to bytes. For the line "ä.php:3: x" with the mark (9, 1), the prefix "ä.php:3: " is 9
// characters but 10 bytes, so the mark starts 10 bytes after the start of the line.
void TProjectSearchCommands::AppendLines(const QStringList &lines,
                                         const QList<QList<QPair<int, int>>> &marks)
{
    QByteArray bytes;
    QList<QPair<long, long>> ranges;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Lines beyond the end of marks have no marks; this is how callers pass plain lines.
        for (const QPair<int, int> &mark : i < marks.size() ? marks.at(i)
                                                              : QList<QPair<int, int>>()) {
            const QStringView view(line);
            const long start = long(bytes.size() + view.left(mark.first).toUtf8().size());
            ranges.append({start, long(view.mid(mark.first, mark.second).toUtf8().size())});
        }
        bytes += line.toUtf8();
        bytes += '\n';
    }
    // The length before the append is the document offset of the batch's first byte; the ranges
    // were computed relative to the batch.
    const long base = searchMemo->SendScintilla(Sci::SCI_GETLENGTH);
    // The document is made writable only for the append and set read-only again immediately, so
    // the user can never type into the page.
    searchMemo->SendScintilla(Sci::SCI_SETREADONLY, 0L);
    searchMemo->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                              bytes.constData());
    searchMemo->SendScintilla(Sci::SCI_SETREADONLY, 1L);
    // SCI_INDICATORFILLRANGE fills with the current indicator, so that indicator has to be
    // selected first.
    searchMemo->SendScintilla(Sci::SCI_SETINDICATORCURRENT, MarkIndicator);
    for (const auto &r : ranges)
        searchMemo->SendScintilla(Sci::SCI_INDICATORFILLRANGE, base + r.first, r.second);
    // One -1 per appended row; DrainPage then overwrites its own rows with hit indices.
    for (int i = 0; i < lines.size(); ++i)
        m_lineHits.append(-1);
}

// The counts are ignored: DrainPage reads the worker's hit list directly, and a drain already
// pending will pick up the new hits.
void TProjectSearchCommands::HitsFound(int, int)
{
    if (!m_drain->isActive())
        m_drain->start();
}

void TProjectSearchCommands::DrainPage()
{
    const QList<TSearchHit> &hits = m_search.Hits();
    const QList<TSearchedFile> &files = m_search.Files();
    QElapsedTimer slice;
    slice.start();
    while (m_nextHit < hits.size() && slice.elapsed() < SliceMs) {
        // One row per line: the matches of a line come one after another (a file's all in
        // one delivery) and share the line's text.
        QStringList lines;
        QList<QList<QPair<int, int>>> marks;
        QList<int> firstHits;
        qsizetype i = m_nextHit;
        while (i < hits.size() && lines.size() < SliceLines) {
            const TSearchHit &h = hits.at(i);
            const QString prefix =
                QStringLiteral("%1:%2: ").arg(files.at(h.file).name).arg(h.line);
            QList<QPair<int, int>> rowMarks;
            firstHits << int(i);
            for (; i < hits.size() && hits.at(i).file == h.file && hits.at(i).line == h.line;
                 ++i)
                rowMarks.append(
                    {int(prefix.size()) + hits.at(i).markStart, hits.at(i).markLength});
            lines << prefix + h.lineText;
            marks << rowMarks;
        }
        // The first new page line, taken before AppendLines adds its -1 entries, so those entries
        // can be overwritten with the rows' first hits.
        const qsizetype firstLine = m_lineHits.size();
        AppendLines(lines, marks);
        for (qsizetype k = 0; k < lines.size(); ++k)
            m_lineHits[firstLine + k] = firstHits.at(k);
        m_nextHit = i;
    }
    // Results left over are scheduled for another slice. If the list has caught up and the run has
    // ended, the closing count is written. Otherwise the next HitsFound starts the drain again.
    if (m_nextHit < hits.size())
        m_drain->start(); // the rest after the window had its turn
    else if (m_searchEnded)
        FinishPage();
}

void TProjectSearchCommands::SearchProgress(int done, int total)
{
    // One progress step per progress signal from the worker.
    SendMainWindow(WM_PROGRESSSTEP);
    m_ctx.SetStatusMessage(QStringLiteral("Searching: %1 of %2 files").arg(done).arg(total));
}

// The closing count must follow every hit. If a drain is pending, that drain writes it once it
// catches up; otherwise a drain runs now, lists whatever is left, and finishes.
void TProjectSearchCommands::SearchFinished()
{
    m_searchEnded = true;
    if (!m_drain->isActive())
        DrainPage();
}

void TProjectSearchCommands::FinishPage()
{
    // Cleared first, so IsRunning reports false during the replace prompts and for receivers of
    // PageFinished.
    m_searchEnded = false;
    const TSearchSummary &s = m_search.Summary();
    QStringList lines;
    if (!s.error.isEmpty()) {
        lines << s.error;
    } else {
        // For example "3 matches in 1 file (10 searched)", then the skipped counts and a note that
        // the search was stopped, if any.
        QString count =
            QStringLiteral("%1 in %2 (%3 searched)")
                .arg(Plural(s.matches, "match", "matches"), Plural(s.filesMatched, "file", "files"))
                .arg(s.filesSearched);
        if (s.binarySkipped)
            count += QStringLiteral("; %1 skipped")
                         .arg(Plural(s.binarySkipped, "binary file", "binary files"));
        if (s.largeSkipped)
            count += QStringLiteral("; %1 over %2 MB skipped")
                         .arg(Plural(s.largeSkipped, "file", "files"))
                         .arg(TSearchRequest().sizeLimit / (1024 * 1024));
        if (s.cancelled)
            count += QStringLiteral("; search stopped");
        lines << count;
        for (const QString &f : s.unreadable)
            lines << QStringLiteral("Cannot read %1").arg(f);
    }
    AppendLines(lines);
    SendMainWindow(WM_PROGRESSSTOP);
    // The status bar shows the count line, or the error when there is one.
    m_ctx.SetStatusMessage(lines.first());
    // A replace follows only a search that ran to the end without error and found something.
    if (m_replace && s.error.isEmpty() && !s.cancelled && s.matches > 0)
        ReplaceFound(m_replaceText);
    emit PageFinished();
}

int TProjectSearchCommands::HitOfLine(int memoLine) const
{
    // Returns -1 for heading, count and replace lines, and for any line outside the page.
    return memoLine >= 0 && memoLine < m_lineHits.size() ? m_lineHits.at(memoLine) : -1;
}

bool TProjectSearchCommands::searchMemoJump(int memoLine)
{
    const int index = HitOfLine(memoLine);
    if (index < 0)
        return false;
    // Copied out of the worker's list, not referenced into it.
    const TSearchHit hit = m_search.Hits().at(index);
    const QString path = m_search.Files().at(hit.file).path;
    // The road of the Build pane's jump: open or bring forward, go to the line, activate.
    SendFileLineOpen(path, hit.line, QString());
    const IEditorPtr editor =
        AppSlots::EditorFactory ? AppSlots::EditorFactory->FindEditor(path) : nullptr;
    QsciScintilla *control = editor ? editor->GetEditControl() : nullptr;
    if (!control)
        return false;
    // hit.line counts from 1 and Scintilla lines from 0. For a line past the end of the document,
    // POSITIONFROMLINE returns -1, which is caught below.
    const long lineStart = control->SendScintilla(Sci::SCI_POSITIONFROMLINE, hit.line - 1);
    const long lineEnd = control->SendScintilla(Sci::SCI_GETLINEENDPOSITION, hit.line - 1);
    if (lineStart < 0)
        return false;
    // The text may have changed since: the selection never leaves the line.
    const long start = qMin(lineEnd, long(lineStart + hit.column));
    const long end = qMin(lineEnd, long(start + hit.length));
    control->SendScintilla(Sci::SCI_SETSEL, start, end);
    control->setFocus();
    return true;
}

bool TProjectSearchCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Return or Enter jumps to the match on the caret's line and is consumed; every other event
    // passes on.
    if (watched == searchMemo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            int line = 0, index = 0;
            searchMemo->getCursorPosition(&line, &index);
            searchMemoJump(line);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Public, so it can also be called without a search that just ended; while a search runs it
// changes nothing and returns an empty outcome.
TReplaceOutcome TProjectSearchCommands::ReplaceFound(const QString &replaceText)
{
    TReplaceOutcome outcome;
    // The matches of a search still running are not all known yet.
    if (m_search.IsRunning())
        return outcome;
    // The matcher is rebuilt from the stored query of the last search, so the planned edits match
    // what that search found.
    const TTextMatcher matcher(m_query);
    // Set by Yes to All: the remaining files are replaced without asking.
    bool all = false;
    for (const TSearchedFile &file : m_search.Files()) {
        if (!all) {
            const TMsgResult answer = UserDialogs().MessageBox(
                TMsgKind::Confirmation, QStringLiteral("Replace in Project"),
                QStringLiteral("Replace %1 of %2 with \"%3\" in \"%4\"?")
                    .arg(Plural(file.matches, "occurrence", "occurrences"), Describe(m_query),
                         replaceText, file.name),
                mbYes | mbNo | mbYesToAll | mbCancel, mrYes);
            // Closing the prompt counts as Cancel. Files already replaced stay replaced; the
            // outcome is still written to the page.
            if (answer == mrCancel || answer == mrNone) {
                outcome.stopped = true;
                break;
            }
            if (answer == mrNo)
                continue;
            all = answer == mrYesToAll;
        }
        // Only files where ReplaceInFile succeeded count toward outcome.files.
        if (ReplaceInFile(file, matcher, replaceText, outcome))
            ++outcome.files;
    }
    // For example "Replaced 4 occurrences in 2 files".
    QString closing = QStringLiteral("Replaced %1 in %2")
                          .arg(Plural(outcome.occurrences, "occurrence", "occurrences"),
                               Plural(outcome.files, "file", "files"));
    // Open editors are changed, not saved: the user may have other unsaved changes there.
    const qsizetype unsaved = outcome.unsaved.size();
    if (unsaved == 1)
        closing += QStringLiteral("; 1 of them is changed only in its open editor, not saved");
    else if (unsaved > 1)
        closing +=
            QStringLiteral("; %1 of them are changed only in their open editors, not saved")
                .arg(unsaved);
    QStringList lines{closing};
    for (const QString &name : outcome.unsaved)
        lines << QStringLiteral("%1: changed in its open editor, not saved").arg(name);
    for (const QString &name : outcome.unlinked)
        lines << QStringLiteral("%1: written anew; its other hard links keep the old text")
                     .arg(name);
    for (const QString &name : outcome.changed)
        lines << QStringLiteral("Skipped %1: it changed since the search").arg(name);
    // Failure reasons are already complete sentences and go onto the page unchanged.
    lines << outcome.failed;
    AppendLines(lines);
    m_ctx.SetStatusMessage(lines.first());
    if (!outcome.changed.isEmpty())
        ShowWarning(QStringLiteral("These files changed since they were searched and were "
                                   "left as they are:\r\n\r\n%1")
                        .arg(outcome.changed.join(QStringLiteral("\r\n"))));
    if (!outcome.failed.isEmpty())
        ShowError(outcome.failed.join(QStringLiteral("\r\n")));
    // Kept for LastReplace; ProjectClosed resets it.
    m_lastReplace = outcome;
    return outcome;
}

// An open editor takes precedence over the disk copy, because the search read the editor's text.
// Returns true only when the file's text was replaced.
bool TProjectSearchCommands::ReplaceInFile(const TSearchedFile &file, const TTextMatcher &matcher,
                                           const QString &replaceText, TReplaceOutcome &outcome)
{
    const IEditorPtr editor =
        AppSlots::EditorFactory ? AppSlots::EditorFactory->FindEditor(file.path) : nullptr;
    if (QsciScintilla *control = editor ? editor->GetEditControl() : nullptr) {
        // In the editor, as one step the user can undo; the file is saved when they save it.
        const QByteArray doc = TextFile::DocumentBytes(control);
        // The size and digest must equal those recorded by the search, so the edits are planned on
        // exactly the text that was searched.
        if (doc.size() != file.size || ProjectSearch::Digest(doc) != file.digest) {
            outcome.changed << file.name;
            return false;
        }
        if (control->isReadOnly()) {
            outcome.failed << QStringLiteral("%1 is read-only in its editor").arg(file.name);
            return false;
        }
        const QList<TTextEdit> edits = matcher.PlanReplacements(doc, replaceText);
        // The begin and end pair makes all the edits in this file a single undo step.
        control->SendScintilla(Sci::SCI_BEGINUNDOACTION);
        // Applying from the last edit back to the first means a replacement of a different length
        // never moves the offsets of edits that lie before it.
        for (auto it = edits.crbegin(); it != edits.crend(); ++it) {
            control->SendScintilla(Sci::SCI_SETTARGETRANGE, long(it->start), long(it->end));
            control->SendScintilla(Sci::SCI_REPLACETARGET, long(it->bytes.size()),
                                   it->bytes.constData());
        }
        control->SendScintilla(Sci::SCI_ENDUNDOACTION);
        outcome.occurrences += int(edits.size());
        outcome.unsaved << file.name;
        return true;
    }
    try {
        // On disk, through the editors' file rules: the same encoding, every other byte kept.
        // Only a regular file is read, without waiting on a FIFO, and no more of it than a
        // search would take.
        QByteArray bytes;
        // Reading one byte past the limit lets the bytes.size() > limit check see a file that has
        // grown beyond what a search would read.
        const qint64 limit = TSearchRequest().sizeLimit;
        if (!FileIO::ReadRegularFile(file.path, bytes, limit + 1)) {
            outcome.failed << QStringLiteral("Cannot read %1: it is no longer a readable file")
                                  .arg(file.name);
            return false;
        }
        // The detected encoding is used again when writing, so the file keeps its encoding.
        const TTextEncoding encoding = TextFile::Detect(bytes);
        const QByteArray doc = TextFile::ToDocument(bytes, encoding);
        if (bytes.size() > limit || doc.size() != file.size ||
            ProjectSearch::Digest(doc) != file.digest) {
            outcome.changed << file.name;
            return false;
        }
        // The link count is taken before the write. If stat fails, the file is treated as having a
        // single link.
        struct stat st {};
        const bool linked = ::stat(QFile::encodeName(file.path).constData(), &st) == 0 &&
                            st.st_nlink > 1;
        const QList<TTextEdit> edits = matcher.PlanReplacements(doc, replaceText);
        FileIO::WriteFileAtomic(
            file.path, TextFile::FromDocument(TextSearch::ApplyEdits(doc, edits), encoding));
        outcome.occurrences += int(edits.size());
        if (linked)
            outcome.unlinked << file.name;
        return true;
    } catch (const EFileError &e) {
        outcome.failed << e.message();
        return false;
    }
}
