// The project search: listing, reading each file once as an editor would, matching, and the
// worker thread with its batched, queued delivery.
#include "projectsearch.h"

#include "textencoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<signed char>(c) < 0)
            return false;
    }
    return true;
}

// Most lines are plain ASCII: then one conversion, and bytes are characters.
QString Decode(QByteArrayView bytes, bool latin1)
{
    if (latin1 || IsAscii(bytes))
        return QString::fromLatin1(bytes);
    // A mark inside the text is a character like any other: fromUtf8 would drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Keeps a cut inside a long line off the middle of a UTF-8 sequence.
qsizetype CharStart(QByteArrayView doc, qsizetype pos, qsizetype low)
{
    while (pos > low && (static_cast<unsigned char>(doc[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

// The records of the matches of one line: one text of the line for all of them, each match
// marked in it. A long line (minified code) is shown only around its matches, distant
// stretches joined by "...".
void AppendLineHits(QByteArrayView doc, const QList<TDocMatch> &matches, int file,
                    QList<TSearchHit> &hits)
{
    const TDocMatch &first = matches.first();
    const bool latin1 = first.latin1;
    const qsizetype context = LineContext * (latin1 ? 1 : 3);
    // The byte order mark belongs to the first line but is nothing to show.
    qsizetype lineFrom = first.lineStart;
    if (lineFrom == 0 && !latin1 && doc.startsWith("\xEF\xBB\xBF"))
        lineFrom = 3;
    const qsizetype lineTo = first.lineEnd;
    const auto cut = [&](qsizetype pos, qsizetype low) {
        return latin1 ? pos : CharStart(doc, pos, low);
    };
    QString text;
    QVarLengthArray<QPair<int, int>, 8> marks; // most lines hold a match or two
    if (lineTo - lineFrom <= context) {
        // Shown whole: decoded once, the marks counted in UTF-16 units from the bytes.
        text = Decode(doc.sliced(lineFrom, lineTo - lineFrom), latin1);
        const bool bytesAreUnits = text.size() == lineTo - lineFrom;
        const auto units = [&](qsizetype from, qsizetype to) {
            if (bytesAreUnits)
                return int(to - from);
            int n = 0;
            for (qsizetype i = from; i < to; ++i) {
                const auto c = static_cast<unsigned char>(doc[i]);
                n += (c & 0xC0) != 0x80; // a lead byte or ASCII: one unit
                n += c >= 0xF0;          // four bytes: a surrogate pair
            }
            return n;
        };
        qsizetype at = lineFrom;
        int unit = 0;
        for (const TDocMatch &m : matches) {
            unit += units(at, m.start);
            const int length = units(m.start, m.end);
            marks.append({unit, length});
            unit += length;
            at = m.end;
        }
    } else {
        const QString dots = QStringLiteral("...");
        qsizetype at = -1; // the end of the last match shown
        for (const TDocMatch &m : matches) {
            qsizetype from;
            if (at < 0) {
                from = lineFrom;
                if (m.start - lineFrom > context) {
                    from = cut(m.start - context, lineFrom);
                    text += dots;
                }
            } else if (m.start - at > 2 * context) {
                const qsizetype to = cut(at + context, at);
                text += Decode(doc.sliced(at, to - at), latin1);
                text += dots;
                from = cut(m.start - context, to);
            } else {
                from = at;
            }
            text += Decode(doc.sliced(from, m.start - from), latin1);
            const QString found = Decode(doc.sliced(m.start, m.end - m.start), latin1);
            marks.append({int(text.size()), int(found.size())});
            text += found;
            at = m.end;
        }
        if (lineTo - at > context) {
            const qsizetype to = cut(at + context, at);
            text += Decode(doc.sliced(at, to - at), latin1);
            text += dots;
        } else {
            text += Decode(doc.sliced(at, lineTo - at), latin1);
        }
    }
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const TDocMatch &m = matches.at(i);
        TSearchHit hit;
        hit.file = file;
        hit.line = m.line + 1;
        hit.column = m.start - m.lineStart;
        hit.length = m.end - m.start;
        hit.lineText = text;
        hit.markStart = marks.at(i).first;
        hit.markLength = marks.at(i).second;
        hits.append(hit);
    }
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

// One readdir pass over a folder: the entry's type comes with its name, so only links (and
// file systems that do not tell) cost a stat. Hidden entries are left out, as are links to
// folders, which could lead in circles.
void ReadFolder(const QByteArray &folder, const QList<QByteArray> &extensions,
                QList<QByteArray> &found, std::vector<QByteArray> &subfolders)
{
    DIR *d = ::opendir(folder.constData());
    if (!d)
        return;
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    const qsizetype base = path.size();
    while (const dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const size_t length = std::strlen(e->d_name);
        path.resize(base);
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
        // Copies of exactly the name, so that path itself stays unshared.
        if (type == DT_DIR)
            subfolders.emplace_back(path.constData(), path.size());
        else if (type == DT_REG && HasExtension(e->d_name, length, extensions))
            found.append(QByteArray(path.constData(), path.size()));
    }
    ::closedir(d);
}

// A tree listed by several threads at once, as listing is mostly waiting for the system:
// folders still to read wait on a shared stack, and a thread sleeps only when the stack is
// empty while another thread may still add to it.
class TTreeLister
{
public:
    TTreeLister(const QByteArray &root, const QList<QByteArray> &extensions)
        : m_extensions(extensions), m_pending{root}
    {
    }
    void Work(QList<QByteArray> &found)
    {
        std::vector<QByteArray> subfolders;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_pending.empty()) {
                if (m_busy == 0)
                    break;
                ++m_sleeping;
                m_wake.wait(lock, [&] { return !m_pending.empty() || m_busy == 0; });
                --m_sleeping;
                continue;
            }
            const QByteArray folder = std::move(m_pending.back());
            m_pending.pop_back();
            ++m_busy;
            lock.unlock();
            subfolders.clear();
            ReadFolder(folder, m_extensions, found, subfolders);
            lock.lock();
            --m_busy;
            for (QByteArray &f : subfolders)
                m_pending.push_back(std::move(f));
            if (m_sleeping > 0 && (!m_pending.empty() || m_busy == 0))
                m_wake.notify_all();
        }
        m_wake.notify_all();
    }

private:
    const QList<QByteArray> &m_extensions;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<QByteArray> m_pending;
    int m_busy = 0;
    int m_sleeping = 0;
};

// Threads for the work of one search: reading from the page cache is copying, and listing
// waits for the system, so one per processor.
int SearchThreads()
{
    return qBound(1, QThread::idealThreadCount(), 4);
}

// The files as the system names them, sorted; the search decodes only the names it reports.
QList<QByteArray> ListNative(const QString &dir, const QStringList &extensions)
{
    QList<QByteArray> found;
    if (dir.isEmpty())
        return found;
    QList<QByteArray> wanted;
    for (const QString &e : extensions)
        wanted.append(QFile::encodeName(e));
    QByteArray root = QFile::encodeName(dir);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    TTreeLister lister(root, wanted);
    std::vector<QList<QByteArray>> helped(size_t(SearchThreads() - 1));
    std::vector<std::thread> helpers;
    for (QList<QByteArray> &list : helped) {
        // A thread the system refuses leaves its share to the others.
        try {
            helpers.emplace_back([&lister, &list] { lister.Work(list); });
        } catch (const std::system_error &) {
            break;
        }
    }
    lister.Work(found);
    for (size_t i = 0; i < helpers.size(); ++i) {
        helpers[i].join();
        found.append(std::move(helped[i]));
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

QStringList ListFiles(const QString &dir, const QStringList &extensions)
{
    QStringList files;
    for (const QByteArray &f : ListNative(dir, extensions))
        files.append(QFile::decodeName(f));
    return files;
}

namespace
{

// The bytes of one file after another. Its memory is mapped with every page present at once
// and kept from file to file: touching fresh pages one by one costs a fault each, more than
// reading the file.
class TReadBuffer
{
public:
    TReadBuffer() = default;
    TReadBuffer(const TReadBuffer &) = delete;
    TReadBuffer &operator=(const TReadBuffer &) = delete;
    ~TReadBuffer()
    {
        if (m_data)
            ::munmap(m_data, size_t(m_capacity));
    }
    // At least size bytes; null when the memory is not there.
    char *Reserve(qsizetype size)
    {
        if (size <= m_capacity && m_data)
            return m_data;
        constexpr qsizetype Step = qsizetype(1) << 20;
        const qsizetype capacity = (qMax(size, qsizetype(1)) + Step - 1) / Step * Step;
        void *p = ::mmap(nullptr, size_t(capacity), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        if (m_data)
            ::munmap(m_data, size_t(m_capacity));
        m_data = static_cast<char *>(p);
        m_capacity = capacity;
        return m_data;
    }
    QByteArray converted; // the document of a UTF-16 file

private:
    char *m_data = nullptr;
    qsizetype m_capacity = 0;
};

// The document of a file as an editor holds it; false when it is unreadable, binary or too
// large (reason tells which: 0 unreadable, 1 binary, 2 too large).
bool ReadDocument(const QByteArray &native, qint64 sizeLimit, TReadBuffer &buffer,
                  QByteArrayView &doc, int &reason)
{
    reason = 0;
    // Plain POSIX reads: one open, one fstat and one read per file, where QFile and QFileInfo
    // would stat the file several times; on a large tree that is most of the cost. Opened
    // without blocking, as a FIFO would wait for a writer; anything but a regular file is
    // refused before a byte is read.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > sizeLimit) {
        reason = 2;
        ok = false;
    }
    char *data = ok ? buffer.Reserve(qsizetype(st.st_size)) : nullptr;
    qsizetype got = 0;
    if (data) {
        while (got < qsizetype(st.st_size)) {
            const ssize_t n = ::read(fd, data + got, size_t(qsizetype(st.st_size) - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
    }
    ::close(fd);
    if (!data)
        return false;
    // A file that shrank while read is taken as it was read.
    doc = QByteArrayView(data, got);
    // A UTF-16 file holds NUL bytes by nature; any other file with one is not text.
    const auto *b = reinterpret_cast<const unsigned char *>(data);
    const bool mark = got >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
    const QByteArray raw = mark ? QByteArray(data, got) : QByteArray();
    const TTextEncoding encoding = mark ? TextFile::Detect(raw) : TTextEncoding::Utf8;
    if ((encoding == TTextEncoding::Utf8 || encoding == TTextEncoding::EightBit)
        && std::memchr(data, 0, size_t(qMin(got, BinaryProbe)))) {
        reason = 1;
        return false;
    }
    if (mark) {
        buffer.converted = TextFile::ToDocument(raw, encoding);
        doc = buffer.converted;
    }
    return true;
}

} // namespace

size_t Digest(QByteArrayView doc)
{
    // A seed lets Qt take its hardware-assisted hash where the processor has one.
    return qHash(doc, size_t(0x9e3779b97f4a7c15ULL));
}

QList<TSearchHit> SearchDocument(const TTextMatcher &matcher, QByteArrayView doc, int file)
{
    QList<TSearchHit> hits;
    QList<TDocMatch> line; // the matches of the line at hand
    matcher.FindAll(doc, [&](const TDocMatch &m) {
        if (!line.isEmpty() && line.first().line != m.line) {
            AppendLineHits(doc, line, file, hits);
            line.clear();
        }
        line.append(m);
        line.last().groups = nullptr; // only valid during the visit
        return true;
    });
    if (!line.isEmpty())
        AppendLineHits(doc, line, file, hits);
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

// What the searching threads share: the files by the names the system knows them by, and the
// texts of the open editors under the same names.
struct TPlan {
    const TSearchRequest &request;
    QList<QByteArray> files;
    QHash<QByteArray, QByteArrayView> editorTexts;
};

TFileOutcome SearchFile(const TPlan &plan, const TTextMatcher &matcher, int i)
{
    const TSearchRequest &request = plan.request;
    TFileOutcome out;
    thread_local TReadBuffer buffer;
    QByteArrayView doc;
    const QByteArray &path = plan.files.at(i);
    const auto open = plan.editorTexts.constFind(path);
    out.fromEditor = open != plan.editorTexts.constEnd();
    if (out.fromEditor) {
        doc = open.value();
    } else {
        int reason = 0;
        if (!ReadDocument(path, request.sizeLimit, buffer, doc, reason)) {
            out.kind = reason == 1 ? 1 : reason == 2 ? 2 : 3;
            return out;
        }
    }
    out.hits = SearchDocument(matcher, doc, 0);
    if (!out.hits.isEmpty()) {
        out.digest = Digest(doc);
        out.size = doc.size();
    }
    return out;
}

// Files are read and searched by a few threads at once, the caller among them: it searches
// the next unclaimed file whenever the one it must report next is not ready, and sleeps only
// when every file is claimed. A hand-over per file would cost two system calls per file,
// more than reading most of them. The results are still reported strictly in file order.
class TReaders
{
public:
    TReaders(const TPlan &plan, const std::atomic<bool> &cancel, int helpers)
        : m_plan(plan), m_cancel(cancel), m_slots(size_t(plan.files.size()))
    {
        for (int t = 0; t < helpers; ++t) {
            // A thread the system refuses leaves its files to the others and the caller.
            try {
                m_threads.emplace_back([this] {
                    // One matcher each: matching state is not shared.
                    const TTextMatcher matcher(m_plan.request.query);
                    while (Claim(matcher)) {
                    }
                    // A caller asleep must also wake when the search was cancelled.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_ready.notify_all();
                });
            } catch (const std::system_error &) {
                break;
            }
        }
    }
    ~TReaders()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    // File i's outcome, searching other files meanwhile; false when the search was
    // cancelled first.
    bool Take(int i, const TTextMatcher &matcher, TFileOutcome &out)
    {
        TSlot &slot = m_slots[size_t(i)];
        while (!slot.done.load(std::memory_order_acquire)) {
            if (m_cancel.load(std::memory_order_relaxed))
                return false;
            if (Claim(matcher))
                continue;
            // The order of "waiting" and "done" (both sequentially consistent) makes sure
            // that either this thread sees the file done or its searcher sees it waiting.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_waiting.store(i);
            m_ready.wait(lock, [&] { return slot.done.load() || m_cancel.load(); });
            m_waiting.store(-1);
        }
        out = std::move(slot.outcome);
        return true;
    }

private:
    struct TSlot {
        std::atomic<bool> done{false};
        TFileOutcome outcome;
    };
    // Searches the next unclaimed file; false when none is left.
    bool Claim(const TTextMatcher &matcher)
    {
        if (m_stop.load(std::memory_order_relaxed) || m_cancel.load(std::memory_order_relaxed))
            return false;
        const int i = m_next.fetch_add(1, std::memory_order_relaxed);
        if (i >= m_plan.files.size())
            return false;
        TSlot &slot = m_slots[size_t(i)];
        slot.outcome = SearchFile(m_plan, matcher, i);
        slot.done.store(true);
        // Only a sleeping caller waiting for this very file needs the system call.
        if (m_waiting.load() == i) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ready.notify_all();
        }
        return true;
    }

    const TPlan &m_plan;
    const std::atomic<bool> &m_cancel;
    std::vector<TSlot> m_slots;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_next{0};
    std::atomic<int> m_waiting{-1}; // the file the sleeping caller waits for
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
    TPlan plan{request, {}, {}};
    plan.files.reserve(request.files.size());
    for (const QString &f : request.files)
        plan.files.append(QFile::encodeName(f));
    if (!request.rootDir.isEmpty()) {
        const QList<QByteArray> listed = ListNative(request.rootDir, request.extensions);
        const QSet<QByteArray> seen(plan.files.begin(), plan.files.end());
        for (const QByteArray &f : listed) {
            if (!seen.contains(f))
                plan.files.append(f);
        }
    }
    for (auto it = request.editorTexts.constBegin(); it != request.editorTexts.constEnd(); ++it)
        plan.editorTexts.insert(QFile::encodeName(it.key()), it.value());
    const int total = int(plan.files.size());
    const int helpers = SearchThreads() - 1;
    std::unique_ptr<TReaders> readers;
    if (helpers > 0 && total > 8)
        readers = std::make_unique<TReaders>(plan, cancel, helpers);
    for (int i = 0; i < total; ++i) {
        if (cancel.load(std::memory_order_relaxed)) {
            summary.cancelled = true;
            break;
        }
        if (progress)
            progress(i, total);
        TFileOutcome outcome;
        if (!readers)
            outcome = SearchFile(plan, matcher, i);
        else if (!readers->Take(i, matcher, outcome)) {
            summary.cancelled = true;
            break;
        }
        if (outcome.kind != 0) {
            if (outcome.kind == 1)
                ++summary.binarySkipped;
            else if (outcome.kind == 2)
                ++summary.largeSkipped;
            else
                summary.unreadable.append(QFile::decodeName(plan.files.at(i)));
            continue;
        }
        ++summary.filesSearched;
        if (outcome.hits.isEmpty())
            continue;
        for (TSearchHit &h : outcome.hits)
            h.file = summary.filesMatched;
        TSearchedFile file;
        file.path = QFile::decodeName(plan.files.at(i));
        file.name = RelativeName(file.path, request.baseDir);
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

void TProjectSearch::Clear()
{
    if (m_thread)
        return;
    ++m_run; // anything the last run still sends is dropped
    m_files.clear();
    m_hits.clear();
    m_summary = TSearchSummary();
}
