// Find in Project without windows: a search of many files (or of the unsaved text of the
// editors that hold them) for one query, with a record per match, run on a worker thread that
// hands its results over in batches and stops when cancelled. Binary files and files over a
// size limit are skipped and counted; every file is read the way an editor would read it.
#pragma once

#include "textmatcher.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

struct TSearchRequest {
    TTextQuery query;
    QStringList files;      // full paths, in the order results are wanted
    QString rootDir;        // when set, every file under it with one of the extensions
    QStringList extensions; //   is searched too, in sorted order, after the files above
    QString baseDir;        // names in the results are relative to it when inside it
    QHash<QString, QByteArray> editorTexts; // full path to the text of an open editor
    qint64 sizeLimit = 32 * 1024 * 1024;
};

// A file with at least one match, and what it was when searched.
struct TSearchedFile {
    QString path;
    QString name;            // relative to the base folder when inside it
    bool fromEditor = false; // the text of an open editor was searched
    size_t digest = 0;       // of the searched document, to tell a later change
    qsizetype size = 0;
    int matches = 0;
};

struct TSearchHit {
    int file = 0;         // index into the files with matches
    int line = 0;         // 1-based
    qsizetype column = 0; // byte offset in the editor's line
    qsizetype length = 0; // bytes
    QString lineText;     // the line (only around its matches when very long), shared by
                          // the records of all matches of the line
    int markStart = 0;    // the match within lineText
    int markLength = 0;
};

struct TSearchSummary {
    int filesSearched = 0;
    int filesMatched = 0;
    int matches = 0;
    int binarySkipped = 0;
    int largeSkipped = 0;
    QStringList unreadable;
    bool cancelled = false;
    QString error; // the query cannot run
};

namespace ProjectSearch
{

// The first bytes looked at to tell a binary file, as the Build pane does.
inline constexpr qsizetype BinaryProbe = 4096;
// Characters of a long line shown on either side of a match.
inline constexpr int LineContext = 120;

// Every regular file under dir whose extension is one of extensions (without dots, any case),
// sorted by path; hidden folders are left out.
QStringList ListFiles(const QString &dir, const QStringList &extensions);
size_t Digest(QByteArrayView doc);
// The hits of one document; file is the index their records get.
QList<TSearchHit> SearchDocument(const TTextMatcher &matcher, QByteArrayView doc, int file);

using THitSink = std::function<void(const TSearchedFile &, const QList<TSearchHit> &)>;
// Runs the whole search on the calling thread; cancel is polled between files.
TSearchSummary Run(const TSearchRequest &request, const std::atomic<bool> &cancel,
                   const THitSink &sink, const std::function<void(int, int)> &progress = {});

} // namespace ProjectSearch

// The search on a worker thread. Results arrive on the owner's thread through queued signals,
// at most a few times a second; a new Start or Cancel drops whatever the old run still sends.
class TProjectSearch : public QObject
{
    Q_OBJECT
public:
    explicit TProjectSearch(QObject *parent = nullptr);
    ~TProjectSearch() override;

    void Start(const TSearchRequest &request);
    void Cancel();
    bool IsRunning() const { return m_thread != nullptr; }
    // Blocks until the worker ended (tests and shutdown).
    void Wait();
    // Forgets the results of the last run (none runs).
    void Clear();

    const QList<TSearchedFile> &Files() const { return m_files; }
    const QList<TSearchHit> &Hits() const { return m_hits; }
    const TSearchSummary &Summary() const { return m_summary; }

signals:
    void HitsFound(int firstFile, int firstHit);
    void Progress(int filesDone, int filesTotal);
    void Finished();

private:
    void Deliver(int run, QList<TSearchedFile> files, QList<TSearchHit> hits);

    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    int m_run = 0;
    QList<TSearchedFile> m_files;
    QList<TSearchHit> m_hits;
    TSearchSummary m_summary;
};
