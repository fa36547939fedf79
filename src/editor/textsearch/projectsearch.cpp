// The project search: listing, reading each file once as an editor would, matching, and the
// worker thread with its batched, queued delivery.
#include "projectsearch.h"

#include "textencoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QUtf8StringView>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectSearch
{

namespace
{

QString RelativeName(const QString &path, const QString &baseDir)
{
    if (baseDir.isEmpty())
        return path;
    const QString base = baseDir.endsWith(QLatin1Char('/')) ? baseDir : baseDir + QLatin1Char('/');
    return path.startsWith(base) ? path.mid(base.size()) : path;
}

QString Decode(QByteArrayView bytes, bool latin1)
{
    return latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

// Keeps a cut inside a long line off the middle of a UTF-8 sequence.
qsizetype CharStart(QByteArrayView doc, qsizetype pos, qsizetype low)
{
    while (pos > low && (static_cast<unsigned char>(doc[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<signed char>(c) < 0)
            return false;
    }
    return true;
}

TSearchHit MakeHit(QByteArrayView doc, const TDocMatch &m, int file)
{
    TSearchHit hit;
    hit.file = file;
    hit.line = m.line + 1;
    hit.column = m.start - m.lineStart;
    hit.length = m.end - m.start;
    // A long line (minified code) is shown only around its match.
    const qsizetype context = LineContext * (m.latin1 ? 1 : 3);
    qsizetype from = m.lineStart, to = m.lineEnd;
    QString before, after;
    if (m.start - from > context) {
        from = m.latin1 ? m.start - context : CharStart(doc, m.start - context, m.lineStart);
        before = QStringLiteral("...");
    }
    if (to - m.end > context) {
        to = m.latin1 ? m.end + context : CharStart(doc, m.end + context, m.end);
        after = QStringLiteral("...");
    }
    // Most lines are plain ASCII: one conversion, and byte offsets are character offsets.
    const QByteArrayView shown = doc.sliced(from, to - from);
    if (m.latin1 || IsAscii(shown)) {
        hit.lineText.reserve(before.size() + shown.size() + after.size());
        hit.lineText += before;
        hit.lineText += QLatin1String(shown.data(), shown.size());
        hit.lineText += after;
        hit.markStart = int(before.size() + (m.start - from));
        hit.markLength = int(m.end - m.start);
        return hit;
    }
    const QString head = before + Decode(doc.sliced(from, m.start - from), m.latin1);
    const QString found = Decode(doc.sliced(m.start, m.end - m.start), m.latin1);
    hit.lineText = head + found + Decode(doc.sliced(m.end, to - m.end), m.latin1) + after;
    hit.markStart = int(head.size());
    hit.markLength = int(found.size());
    return hit;
}

} // namespace

namespace
{

// True when name ends in "." and one of the extensions, in any case.
bool HasExtension(const char *name, size_t length, const QList<QByteArray> &extensions)
{
    const char *dot = static_cast<const char *>(::memrchr(name, '.', length));
    if (!dot)
        return false;
    const QByteArrayView suffix(dot + 1, name + length - dot - 1);
    for (const QByteArray &e : extensions) {
        if (suffix.compare(e, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One readdir pass per folder: the entry's type comes with its name, so only links (and
// file systems that do not tell) cost a stat. Hidden entries are left out, as are links to
// folders, which could lead in circles.
void Walk(QByteArray &path, const QList<QByteArray> &extensions, QList<QByteArray> &found)
{
    DIR *d = ::opendir(path.constData());
    if (!d)
        return;
    const qsizetype base = path.size();
    while (const dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const size_t length = std::strlen(e->d_name);
        path.resize(base);
        if (!path.endsWith('/'))
            path += '/';
        path.append(e->d_name, qsizetype(length));
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st {};
            if (type == DT_UNKNOWN ? ::lstat(path.constData(), &st) != 0
                                   : ::stat(path.constData(), &st) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG
                   : S_ISDIR(st.st_mode) && e->d_type == DT_UNKNOWN ? DT_DIR
                                                                     : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            Walk(path, extensions, found);
        else if (type == DT_REG && HasExtension(e->d_name, length, extensions))
            found.append(path);
    }
    path.resize(base);
    ::closedir(d);
}

} // namespace

QStringList ListFiles(const QString &dir, const QStringList &extensions)
{
    QStringList files;
    if (dir.isEmpty())
        return files;
    QList<QByteArray> wanted;
    for (const QString &e : extensions)
        wanted.append(QFile::encodeName(e));
    QByteArray path = QFile::encodeName(dir);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    QList<QByteArray> found;
    Walk(path, wanted, found);
    files.reserve(found.size());
    for (const QByteArray &f : found)
        files.append(QFile::decodeName(f));
    files.sort();
    return files;
}

bool ReadDocument(const QString &path, qint64 sizeLimit, QByteArray &doc, int &reason)
{
    // The buffer keeps its capacity from file to file: fresh memory for every file would cost
    // a page fault per page read.
    doc.resize(0);
    reason = 0;
    // Plain POSIX reads: one open, one fstat and one read per file, where QFile and QFileInfo
    // would stat the file several times; on a large tree that is most of the cost.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > sizeLimit) {
        reason = 2;
        ok = false;
    }
    if (ok) {
        doc.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < doc.size()) {
            const ssize_t n = ::read(fd, doc.data() + got, size_t(doc.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // A file that shrank while read is taken as it was read.
        doc.resize(got);
    }
    ::close(fd);
    if (!ok)
        return false;
    // A UTF-16 file holds NUL bytes by nature; any other file with one is not text.
    const auto *b = reinterpret_cast<const unsigned char *>(doc.constData());
    const bool mark = doc.size() >= 2
                      && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
    const TTextEncoding encoding = mark ? TextFile::Detect(doc) : TTextEncoding::Utf8;
    if ((encoding == TTextEncoding::Utf8 || encoding == TTextEncoding::EightBit)
        && std::memchr(doc.constData(), 0, size_t(qMin(doc.size(), BinaryProbe)))) {
        reason = 1;
        return false;
    }
    if (mark)
        doc = TextFile::ToDocument(doc, encoding);
    return true;
}

size_t Digest(QByteArrayView doc)
{
    return qHash(doc, 0);
}

QList<TSearchHit> SearchDocument(const TTextMatcher &matcher, QByteArrayView doc, int file)
{
    QList<TSearchHit> hits;
    matcher.FindAll(doc, [&](const TDocMatch &m) {
        hits.append(MakeHit(doc, m, file));
        return true;
    });
    return hits;
}

namespace
{

// One file's outcome, made by a reader thread and taken in file order by the caller.
struct TFileOutcome {
    int kind = 0; // 0 searched, 1 binary, 2 too large, 3 unreadable
    bool fromEditor = false;
    size_t digest = 0;
    qsizetype size = 0;
    QList<TSearchHit> hits;
};

TFileOutcome SearchFile(const TSearchRequest &request, const TTextMatcher &matcher,
                        const QString &path)
{
    TFileOutcome out;
    thread_local QByteArray buffer;
    QByteArrayView doc;
    const auto open = request.editorTexts.constFind(path);
    out.fromEditor = open != request.editorTexts.constEnd();
    if (out.fromEditor) {
        doc = open.value();
    } else {
        int reason = 0;
        if (!ReadDocument(path, request.sizeLimit, buffer, reason)) {
            out.kind = reason == 1 ? 1 : reason == 2 ? 2 : 3;
            return out;
        }
        doc = buffer;
    }
    out.hits = SearchDocument(matcher, doc, 0);
    if (!out.hits.isEmpty()) {
        out.digest = Digest(doc);
        out.size = doc.size();
    }
    return out;
}

// Files are read and searched by a few threads at once (reading is mostly waiting for the
// system); the results are still taken, and reported, strictly in file order.
class TReaders
{
public:
    TReaders(const TSearchRequest &request, const QStringList &files,
             const std::atomic<bool> &cancel, int threads)
        : m_request(request), m_files(files), m_cancel(cancel), m_slots(size_t(files.size()))
    {
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { Work(); });
    }
    ~TReaders()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    // Waits for file i; false when the search was cancelled first.
    bool Take(int i, TFileOutcome &out)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waitingFor = i;
        m_ready.wait(lock, [&] { return m_slots[size_t(i)].done || m_cancel.load(); });
        m_waitingFor = -1;
        if (!m_slots[size_t(i)].done)
            return false;
        out = std::move(m_slots[size_t(i)].outcome);
        return true;
    }

private:
    struct TSlot {
        bool done = false;
        TFileOutcome outcome;
    };
    void Work()
    {
        const TTextMatcher matcher(m_request.query); // one each: matching state is not shared
        for (;;) {
            const int i = m_next.fetch_add(1);
            if (i >= m_files.size() || m_stop || m_cancel.load())
                break;
            TFileOutcome outcome = SearchFile(m_request, matcher, m_files.at(i));
            bool wanted = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_slots[size_t(i)].outcome = std::move(outcome);
                m_slots[size_t(i)].done = true;
                wanted = m_waitingFor == i;
            }
            // A wake-up costs a system call: only when the caller waits for this very file.
            if (wanted)
                m_ready.notify_all();
        }
        // A waiting caller must also wake when the search was cancelled.
        m_ready.notify_all();
    }

    const TSearchRequest &m_request;
    const QStringList &m_files;
    const std::atomic<bool> &m_cancel;
    std::vector<TSlot> m_slots;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_next{0};
    int m_waitingFor = -1; // the file the caller waits for, under m_mutex
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_ready;
};

} // namespace

TSearchSummary Run(const TSearchRequest &request, const std::atomic<bool> &cancel,
                   const THitSink &sink, const std::function<void(int, int)> &progress)
{
    TSearchSummary summary;
    const TTextMatcher matcher(request.query);
    if (!matcher.IsValid()) {
        summary.error = matcher.ErrorText();
        return summary;
    }
    QStringList files = request.files;
    if (!request.rootDir.isEmpty()) {
        const QStringList listed = ListFiles(request.rootDir, request.extensions);
        QSet<QString> seen(files.begin(), files.end());
        for (const QString &f : listed) {
            if (!seen.contains(f))
                files.append(f);
        }
    }
    const int total = int(files.size());
    const int threads = qBound(1, QThread::idealThreadCount(), 4);
    std::unique_ptr<TReaders> readers;
    if (threads > 1 && total > 8)
        readers = std::make_unique<TReaders>(request, files, cancel, threads);
    for (int i = 0; i < total; ++i) {
        if (cancel.load(std::memory_order_relaxed)) {
            summary.cancelled = true;
            break;
        }
        if (progress)
            progress(i, total);
        const QString &path = files.at(i);
        TFileOutcome outcome;
        if (!readers)
            outcome = SearchFile(request, matcher, path);
        else if (!readers->Take(i, outcome)) {
            summary.cancelled = true;
            break;
        }
        if (outcome.kind != 0) {
            if (outcome.kind == 1)
                ++summary.binarySkipped;
            else if (outcome.kind == 2)
                ++summary.largeSkipped;
            else
                summary.unreadable.append(path);
            continue;
        }
        ++summary.filesSearched;
        if (outcome.hits.isEmpty())
            continue;
        for (TSearchHit &h : outcome.hits)
            h.file = summary.filesMatched;
        TSearchedFile file;
        file.path = path;
        file.name = RelativeName(path, request.baseDir);
        file.fromEditor = outcome.fromEditor;
        file.digest = outcome.digest;
        file.size = outcome.size;
        file.matches = int(outcome.hits.size());
        ++summary.filesMatched;
        summary.matches += file.matches;
        if (sink)
            sink(file, outcome.hits);
    }
    if (progress && !summary.cancelled)
        progress(total, total);
    return summary;
}

} // namespace ProjectSearch

TProjectSearch::TProjectSearch(QObject *parent) : QObject(parent) {}

TProjectSearch::~TProjectSearch()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void TProjectSearch::Start(const TSearchRequest &request)
{
    if (m_thread) {
        Cancel();
        Wait();
    }
    m_files.clear();
    m_hits.clear();
    m_summary = TSearchSummary();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const int run = ++m_run;
    const auto cancel = m_cancel;
    m_thread = QThread::create([this, request, cancel, run] {
        QList<TSearchedFile> files;
        QList<TSearchHit> hits;
        QElapsedTimer sinceSent;
        sinceSent.start();
        int done = 0, total = 0;
        const auto send = [&] {
            QMetaObject::invokeMethod(
                this,
                [this, run, files, hits, done, total] {
                    Deliver(run, files, hits);
                    if (run == m_run)
                        emit Progress(done, total);
                },
                Qt::QueuedConnection);
            files.clear();
            hits.clear();
            sinceSent.restart();
        };
        TSearchSummary summary;
        // Nothing may leave the thread: a failure (memory, most likely) ends the run with it.
        try {
            summary = ProjectSearch::Run(
                request, *cancel,
                [&](const TSearchedFile &file, const QList<TSearchHit> &fileHits) {
                    files.append(file);
                    hits.append(fileHits);
                },
                [&](int d, int t) {
                    done = d;
                    total = t;
                    // A few batches a second keep the page lively without flooding it.
                    if (sinceSent.elapsed() >= 100 || hits.size() >= 20000)
                        send();
                });
        } catch (const std::exception &e) {
            summary.error =
                QStringLiteral("The search failed: %1").arg(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            summary.error = QStringLiteral("The search failed");
        }
        send();
        QMetaObject::invokeMethod(
            this,
            [this, run, summary] {
                if (run != m_run)
                    return;
                m_summary = summary;
                if (m_thread) {
                    m_thread->wait();
                    delete m_thread;
                    m_thread = nullptr;
                }
                emit Finished();
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void TProjectSearch::Deliver(int run, QList<TSearchedFile> files, QList<TSearchHit> hits)
{
    if (run != m_run || (files.isEmpty() && hits.isEmpty()))
        return;
    const int firstFile = int(m_files.size());
    const int firstHit = int(m_hits.size());
    m_files.append(files);
    m_hits.append(hits);
    emit HitsFound(firstFile, firstHit);
}

void TProjectSearch::Cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

void TProjectSearch::Wait()
{
    if (!m_thread)
        return;
    m_thread->wait();
    // The worker's last deliveries are queued for this object: take them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
