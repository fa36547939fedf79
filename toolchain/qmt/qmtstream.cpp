// The runtime diagnostics filter. It works on bytes and plain searches, never a regular
// expression over a whole line, so that a line of 50 MB is treated like one of 50 bytes.
#include "qmtstream.h"

#include "qmtmessages.h"

#include <cctype>

namespace {

// The cast to unsigned char keeps bytes at or above 0x80 valid for the <cctype> functions.
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Longest key sequence DefuseInto looks for ("Runtime error in file"), with room to spare.
constexpr qsizetype HoldBack = 24;
// The size of each read from the spool file when a long line is written out.
constexpr qsizetype Block = 64 * 1024;

// A line counts as a diagnostic only when one of these kinds, at its start, is followed by a colon
// and a whitespace character.
const char *const KindNames[] = {"Recoverable fatal error", "Catchable fatal error",
                                 "Parse error", "Fatal error", "Warning", "Notice",
                                 "Deprecated", "Strict Standards", "Unknown error"};

struct THead {
    bool matched = false;
    QByteArray kind;
    qsizetype messageStart = 0;
    bool uncaught = false;
};

// "PHP Fatal error:  ..." or "Warning: ...": the kind and where the message starts.
THead ReadHead(const QByteArray &line)
{
    THead h;
    qsizetype pos = 0;
    while (pos < line.size() && (line.at(pos) == ' ' || line.at(pos) == '\t'))
        ++pos;
    if (line.mid(pos, 4) == "PHP ")
        pos += 4;
    for (const char *name : KindNames) {
        const QByteArray kind(name);
        const qsizetype colon = pos + kind.size();
        // For example, "PHP Fatal error:  Uncaught Exception: boom in /a.php:3" gives kind "Fatal
        // error", a message starting at "Uncaught" and uncaught set. "Warning:x" is not matched.
        if (line.mid(pos, kind.size()) != kind || colon + 1 >= line.size()
            || line.at(colon) != ':' || !IsSpace(line.at(colon + 1)))
            continue;
        qsizetype start = colon + 1;
        while (start < line.size() && IsSpace(line.at(start)))
            ++start;
        h.matched = true;
        h.kind = kind;
        h.messageStart = start;
        h.uncaught = line.mid(start, 9) == "Uncaught ";
        return h;
    }
    return h;
}

struct TPlace {
    bool found = false;
    QByteArray file;
    QByteArray line;
    qsizetype in = -1; // where " in FILE" starts
};

// The place at the end of a diagnostic: "... in FILE on line N", or "... in FILE:N" for an
// uncaught exception. FILE is what follows the last " in ".
TPlace ReadPlace(const QByteArray &text, bool uncaught)
{
    TPlace p;
    qsizetype end = text.size();
    while (end > 0 && IsSpace(text.at(end - 1)))
        --end;
    qsizetype digits = end;
    while (digits > 0 && IsDigit(text.at(digits - 1)))
        --digits;
    if (digits == end || end - digits > 9)
        return p;
    qsizetype rest;
    static const QByteArray onLine(" on line ");
    if (digits >= onLine.size() && text.mid(digits - onLine.size(), onLine.size()) == onLine)
        rest = digits - onLine.size();
    else if (uncaught && digits > 0 && text.at(digits - 1) == ':')
        rest = digits - 1;
    else
        return p;
    const qsizetype in = text.lastIndexOf(" in ", rest - 1);
    // An empty file name between " in " and the line part is rejected.
    if (in < 0 || in + 4 >= rest)
        return p;
    p.found = true;
    p.in = in;
    p.file = text.mid(in + 4, rest - in - 4);
    p.line = text.mid(digits, end - digits);
    return p;
}

bool At(const QByteArray &in, qsizetype i, const char *what, qsizetype size)
{
    return i + size <= in.size() && std::equal(what, what + size, in.constData() + i);
}

// Takes apart the sequences the IDE's recogniser keys on, from in[from] on, stopping before
// limit unless a sequence starting earlier runs past it. Returns where it stopped.
qsizetype DefuseInto(QByteArray &out, const QByteArray &in, qsizetype from, qsizetype limit,
                     bool runtime)
{
    // This rewrites ":" before a digit to ": ", and in runtime mode " on line N" to " at line N"
    // and " --" to " -". Because At checks against the whole input, a sequence that starts before
    // limit is consumed entire, so the return value may pass limit. Callers remove exactly that
    // many bytes.
    qsizetype i = from;
    while (i < limit) {
        const char c = in.at(i);
        if (c == ':' && i + 1 < in.size() && IsDigit(in.at(i + 1))) {
            out += ": ";
            i += 1;
        } else if (At(in, i, "Runtime error in file", 21)) {
            out += "Runtime error, file";
            i += 21;
        } else if (At(in, i, "Error: in ", 10)) {
            out += "Error in ";
            i += 10;
        } else if (runtime && At(in, i, " on line ", 9) && i + 9 < in.size()
                   && IsDigit(in.at(i + 9))) {
            out += " at line ";
            i += 9;
        } else if (runtime && IsSpace(c) && At(in, i + 1, "--", 2)) {
            out += c;
            out += '-';
            i += 3;
        } else {
            out += c;
            ++i;
        }
    }
    return i;
}

QByteArray DefuseAll(const QByteArray &in, bool runtime)
{
    QByteArray out;
    out.reserve(in.size() + 16);
    DefuseInto(out, in, 0, in.size(), runtime);
    return out;
}

// A built program names its packed files "phar://PROGRAM/PATH"; PATH is the source's
// absolute path without its leading "/", so the IDE is led to the source.
QByteArray SourcePath(const QByteArray &file, const QByteArray &archive)
{
    if (archive.isEmpty())
        return file;
    const QByteArray prefix = "phar://" + archive + '/';
    return file.startsWith(prefix) ? '/' + file.mid(prefix.size()) : file;
}

QByteArray RuntimePrefix(const THead &h, const TPlace &p, const QByteArray &archive)
{
    return "Runtime error in file " + SourcePath(p.file, archive) + " on line " + p.line
           + ": " + h.kind + ": ";
}

} // namespace

TDiagnosticStream::TDiagnosticStream(std::function<void(const QByteArray &)> write)
    : m_write(std::move(write))
{
}

TDiagnosticStream::~TDiagnosticStream() = default;

// Non-diagnostic lines come back byte for byte. For kinds IsErrorKind accepts, when the place lies
// inside the message, the place moves to the front and only the message between head and place
// follows. Every other diagnostic is defused whole without the runtime rewrites.
QByteArray TDiagnosticStream::RewriteLine(const QByteArray &line, const QByteArray &archive)
{
    const THead h = ReadHead(line);
    if (!h.matched)
        return line; // the program's own words
    if (IsErrorKind(QString::fromLatin1(h.kind))) {
        const TPlace p = ReadPlace(line, h.uncaught);
        // The " in " found must lie in the message, not in the head.
        if (p.found && p.in >= h.messageStart)
            return RuntimePrefix(h, p, archive)
                   + DefuseAll(line.mid(h.messageStart, p.in - h.messageStart), true);
    }
    return DefuseAll(line, false);
}

// Lines up to HeadLimit are collected in m_head and rewritten whole. When a line grows past that,
// Classify picks a streaming mode from its head and the rest of the line streams through that mode
// until its newline reaches EndLongLine. State is kept across calls, so a line may arrive in any
// number of pieces.
void TDiagnosticStream::Feed(const QByteArray &data)
{
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        QByteArray chunk = data.mid(pos, nl < 0 ? -1 : nl - pos);
        pos = nl < 0 ? data.size() : nl + 1;
        const bool ends = nl >= 0;
        if (m_mode == TMode::Head) {
            m_head += chunk;
            if (m_head.size() <= HeadLimit) {
                if (ends) {
                    // A trailing CR of a CRLF line is dropped; the line is written back with "\n"
                    // alone.
                    if (m_head.endsWith('\r'))
                        m_head.chop(1);
                    m_write(RewriteLine(m_head, m_archive) + '\n');
                    m_head.clear();
                }
                continue;
            }
            // The chunk is already in m_head, which Classify hands on, so it must not be written
            // twice.
            chunk.clear();
            Classify();
        }
        if (ends && chunk.endsWith('\r'))
            chunk.chop(1);
        switch (m_mode) {
        case TMode::Raw:
            if (!chunk.isEmpty())
                m_write(chunk);
            break;
        case TMode::Own:
            StreamOwn(chunk, ends);
            break;
        case TMode::Spool:
            m_spool->write(chunk);
            // Only the tail of the line is kept in memory, enough for ReadPlace at the line's end;
            // a place longer than that is not found.
            m_carry = (m_carry + chunk).right(HeadLimit);
            break;
        case TMode::Head:
            break;
        }
        if (ends)
            EndLongLine();
    }
}

// This must be called once the stream ends. A final line without a newline still gets one, and
// bytes held back in Own mode are flushed.
void TDiagnosticStream::Finish()
{
    if (m_mode == TMode::Head) {
        if (!m_head.isEmpty())
            m_write(RewriteLine(m_head, m_archive) + '\n');
        m_head.clear();
        return;
    }
    if (m_mode == TMode::Own)
        StreamOwn(QByteArray(), true);
    EndLongLine();
}

// Runs once per long line, on its first HeadLimit-plus bytes. Text that is not a diagnostic passes
// raw with no rewriting, kinds other than errors are defused as they stream, and errors are
// spooled to disk.
void TDiagnosticStream::Classify()
{
    const THead h = ReadHead(m_head);
    if (!h.matched) {
        m_mode = TMode::Raw;
        m_write(m_head);
        m_head.clear();
    } else if (!IsErrorKind(QString::fromLatin1(h.kind))) {
        m_mode = TMode::Own;
        const QByteArray head = m_head;
        m_head.clear();
        StreamOwn(head, false);
    } else {
        // The place comes at the end and goes first: the line waits on disk.
        m_mode = TMode::Spool;
        m_spool = std::make_unique<QTemporaryFile>();
        // If no temporary file can be opened, the line is still defused but is not reordered.
        if (!m_spool->open()) {
            m_spool.reset();
            m_mode = TMode::Own;
            const QByteArray head = m_head;
            m_head.clear();
            StreamOwn(head, false);
            return;
        }
        m_spool->write(m_head);
        m_carry = m_head;
        // Only the head is kept so that EndLongLine can read the kind and message start again;
        // m_carry holds the tail for the place.
        m_head.truncate(HeadLimit);
    }
}

void TDiagnosticStream::StreamOwn(const QByteArray &data, bool last)
{
    m_carry += data;
    QByteArray out;
    // Unless this is the last piece, HoldBack bytes wait for the next piece, so a key sequence
    // split between pieces is still seen whole. For example, a piece ending in "Runtime err" is
    // held back.
    const qsizetype limit = last ? m_carry.size() : m_carry.size() - HoldBack;
    const qsizetype done = limit > 0 ? DefuseInto(out, m_carry, 0, limit, false) : 0;
    m_carry.remove(0, done);
    if (!out.isEmpty())
        m_write(out);
}

void TDiagnosticStream::EndLongLine()
{
    if (m_mode == TMode::Spool) {
        const THead h = ReadHead(m_head);
        const TPlace p = ReadPlace(m_carry, h.uncaught);
        const qsizetype total = m_spool->size();
        // m_carry holds the last bytes of the spool, so a carry offset maps to a spool offset. For
        // example, total 1000, carry 200 and p.in 150 give 950.
        const qsizetype in = p.found ? total - m_carry.size() + p.in : -1;
        // A place that was not found gives -1, which is below any message start, so the line is
        // written in full without reordering.
        const bool runtime = in >= h.messageStart;
        qsizetype from = 0;
        qsizetype to = total;
        if (runtime) {
            m_write(RuntimePrefix(h, p, m_archive));
            from = h.messageStart;
            to = in;
        }
        m_spool->seek(from);
        QByteArray pending;
        qsizetype left = to - from;
        while (left > 0) {
            const QByteArray block = m_spool->read(qMin(left, Block));
            if (block.isEmpty())
                break;
            left -= block.size();
            pending += block;
            QByteArray out;
            // The same hold-back as in StreamOwn is applied between blocks read from disk.
            const qsizetype limit = left > 0 ? pending.size() - HoldBack : pending.size();
            pending.remove(0, DefuseInto(out, pending, 0, limit, runtime));
            m_write(out);
        }
        m_spool.reset();
    }
    // Feed dropped the line's newline, so it is written here in every mode.
    m_write(QByteArray("\n"));
    m_mode = TMode::Head;
    m_head.clear();
    m_carry.clear();
}
