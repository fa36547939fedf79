// The project search: listing, reading each file once as an editor would, matching, and the
// worker thread with its batched, queued delivery.
#include "projectsearch.h"

#include "textencoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QUtf8StringView>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectSearch {

namespace {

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
    const QString head = before + Decode(doc.sliced(from, m.start - from), m.latin1);
    const QString found = Decode(doc.sliced(m.start, m.end - m.start), m.latin1);
    hit.lineText = head + found + Decode(doc.sliced(m.end, to - m.end), m.latin1) + after;
    hit.markStart = int(head.size());
    hit.markLength = int(found.size());
    return hit;
}

} // namespace

QStringList ListFiles(const QString &dir, const QStringList &extensions)
{
    QStringList files;
    if (dir.isEmpty())
        return files;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (!extensions.contains(info.suffix(), Qt::CaseInsensitive))
            continue;
        // Version-control and tool folders (".git", ".svn") are not the user's sources.
        if (RelativeName(path, dir).contains(QLatin1String("/.")))
            continue;
        files.append(path);
    }
    files.sort();
    return files;
}

bool ReadDocument(const QString &path, qint64 sizeLimit, QByteArray &doc, int &reason)
{
    doc.clear();
    reason = 0;
    // Plain POSIX reads: one open, one fstat and one read per file, where QFile and QFileInfo
    // would stat the file several times; on a large tree that is most of the cost.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    QByteArray bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > sizeLimit) {
        reason = 2;
        ok = false;
    }
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // A file that shrank while read is taken as it was read.
        bytes.truncate(got);
    }
    ::close(fd);
    if (!ok)
        return false;
    // A UTF-16 file holds NUL bytes by nature; any other file with one is not text.
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const bool mark = bytes.size() >= 2
                      && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
    const TTextEncoding encoding = mark ? TextFile::Detect(bytes) : TTextEncoding::Utf8;
    if ((encoding == TTextEncoding::Utf8 || encoding == TTextEncoding::EightBit)
        && std::memchr(bytes.constData(), 0, size_t(qMin(bytes.size(), BinaryProbe)))) {
        reason = 1;
        return false;
    }
    doc = mark ? TextFile::ToDocument(bytes, encoding) : bytes;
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
    QByteArray doc;
    for (int i = 0; i < total; ++i) {
        if (cancel.load(std::memory_order_relaxed)) {
            summary.cancelled = true;
            break;
        }
        if (progress)
            progress(i, total);
        const QString &path = files.at(i);
        const auto open = request.editorTexts.constFind(path);
        const bool fromEditor = open != request.editorTexts.constEnd();
        if (fromEditor) {
            doc = open.value();
        } else {
            int reason = 0;
            if (!ReadDocument(path, request.sizeLimit, doc, reason)) {
                if (reason == 1)
                    ++summary.binarySkipped;
                else if (reason == 2)
                    ++summary.largeSkipped;
                else
                    summary.unreadable.append(path);
                continue;
            }
        }
        ++summary.filesSearched;
        const QList<TSearchHit> hits = SearchDocument(matcher, doc, summary.filesMatched);
        if (hits.isEmpty())
            continue;
        TSearchedFile file;
        file.path = path;
        file.name = RelativeName(path, request.baseDir);
        file.fromEditor = fromEditor;
        file.digest = Digest(doc);
        file.size = doc.size();
        file.matches = int(hits.size());
        ++summary.filesMatched;
        summary.matches += file.matches;
        if (sink)
            sink(file, hits);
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
        const TSearchSummary summary = ProjectSearch::Run(
            request, *cancel,
            [&](const TSearchedFile &file, const QList<TSearchHit> &fileHits) {
                files.append(file);
                hits.append(fileHits);
            },
            [&](int d, int t) {
                done = d;
                total = t;
                // A few batches a second keep the page lively without flooding the window.
                if (sinceSent.elapsed() >= 100 || hits.size() >= 20000)
                    send();
            });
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
