// The standard error of a running PHP program, on its way to the IDE: fatal errors and
// uncaught exceptions are rewritten into the runtime error form, warnings, notices and
// deprecations keep PHP's own form, and everything else passes unchanged. Lines of any length
// follow the same rule, in bounded memory: a long line streams through, or is spooled to a
// temporary file when its place (at its end) is needed before its text.
#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <functional>
#include <memory>

class TDiagnosticStream {
public:
    explicit TDiagnosticStream(std::function<void(const QByteArray &)> write);
    ~TDiagnosticStream();

    void Feed(const QByteArray &data);
    // The end of the stream: a last line without a line feed gets one.
    void Finish();

    // How much of a line is held before it streams.
    static constexpr qsizetype HeadLimit = 64 * 1024;

    // One whole line (without its line feed) by the same rule. archive: the path of a built
    // program whose packed files are named back by the source paths they were packed from.
    static QByteArray RewriteLine(const QByteArray &line, const QByteArray &archive = {});

    // The built program this stream comes from (see RewriteLine).
    void SetArchive(const QByteArray &archive) { m_archive = archive; }

private:
    enum class TMode { Head, Raw, Own, Spool };
    void Classify();
    void StreamOwn(const QByteArray &data, bool last);
    void EndLongLine();

    std::function<void(const QByteArray &)> m_write;
    TMode m_mode = TMode::Head;
    QByteArray m_head;  // the line so far (Head), or its first HeadLimit bytes (Spool)
    QByteArray m_carry; // bytes held back while streaming (Own) or the line's tail (Spool)
    std::unique_ptr<QTemporaryFile> m_spool;
    QByteArray m_archive;
};
