// Find in Project and Replace in Project for the main window: the two commands, the "Search"
// page of the output area that lists every line with matches as "<file>:<line>: <text>" (its
// matches marked) while the search runs on a worker thread, the jump from a match to its
// editor, and the replacing that follows a replace search, file by file as the user confirms.
#pragma once

#include "editor/textsearch/projectsearch.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QDialog;
class QsciScintilla;
class QTimer;
class QTabWidget;
class TAppContext;
class TProjectSearchDialog;

// What a replacing did.
struct TReplaceOutcome {
    int files = 0;
    int occurrences = 0;
    QStringList changed;  // left alone: changed since the search (or no longer readable)
    QStringList failed;   // could not be read or written, with the reason
    QStringList unsaved;  // replaced in an open editor, whose file is not saved
    QStringList unlinked; // written anew: their other hard links keep the old text
    bool stopped = false; // the user cancelled
};

class TProjectSearchCommands : public QObject
{
    Q_OBJECT
public:
    // Creates the actions (added to the context's window) and the Search page (added to the
    // output area when there is one).
    TProjectSearchCommands(TAppContext &context, QTabWidget *outputPage);
    ~TProjectSearchCommands() override;

    QAction *actSearchFindInProject;
    QAction *actSearchReplaceInProject;
    QsciScintilla *searchMemo;

    // The update rule: a project is open, nothing is busy and no search runs.
    void UpdateActions();
    // The two commands: the dialog, then the search (and, for replacing, the replace).
    void findInProjectExecute();
    void replaceInProjectExecute();
    // Starts a search without the dialog (the dialog's OK comes here).
    void StartSearch(const TTextQuery &query, bool directoryScope, bool replace,
                     const QString &replaceText);
    // The abort button.
    void Cancel();
    // The search runs, or the page still lists what it found.
    bool IsRunning() const;
    TProjectSearch &Search() { return m_search; }

    // Opens the match shown on a line of the Search page in its editor, the match selected.
    bool searchMemoJump(int memoLine);
    // The match on a page line, -1 for other lines.
    int HitOfLine(int memoLine) const;
    // Replaces the matches of the last search in the files the user confirms.
    TReplaceOutcome ReplaceFound(const QString &replaceText);
    const TReplaceOutcome &LastReplace() const { return m_lastReplace; }

    TProjectSearchDialog *dialog(bool replace);

    // The project was closed or another one opened: the page's results go, and a search
    // still running is stopped. The idle update also notices a change of project.
    void ProjectClosed();

signals:
    // The page shows every result of the search and its closing count.
    void PageFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RunDialog(bool replace);
    void HitsFound(int firstFile, int firstHit);
    void SearchProgress(int done, int total);
    void SearchFinished();
    void DrainPage();
    void FinishPage();
    // Each line with its marks (start and length in characters).
    void AppendLines(const QStringList &lines, const QList<QList<QPair<int, int>>> &marks = {});
    void ClearPage();
    bool ReplaceInFile(const TSearchedFile &file, const TTextMatcher &matcher,
                       const QString &replaceText, TReplaceOutcome &outcome);

    TAppContext &m_ctx;
    QTabWidget *m_outputPage;
    TProjectSearch m_search;
    TProjectSearchDialog *m_findDialog = nullptr;
    TProjectSearchDialog *m_replaceDialog = nullptr;
    TTextQuery m_query;
    bool m_directoryScope = false;
    bool m_replace = false;
    QString m_replaceText;
    QList<int> m_lineHits; // per page line: the first match it shows, or -1
    QString m_pageProject; // the project file of the results on the page
    // Results reach the page in slices from a zero timer, so that tens of thousands of
    // them never hold up the window: the next result to list, and whether the run ended.
    QTimer *m_drain = nullptr;
    qsizetype m_nextHit = 0;
    bool m_searchEnded = false;
    TReplaceOutcome m_lastReplace;
};
