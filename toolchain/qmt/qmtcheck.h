// Judging one PHP source file the way PHP's own syntax check (php -l) does: its parse and
// compile errors in the compiler form, its warnings and deprecations in a harmless form.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TCheckResult {
    bool ok = true;
    QStringList errors;   // compiler-form lines
    QStringList warnings; // harmless lines
    // PHP's own verdict on the file's content, which the check cache may keep; not set when
    // PHP could not be asked (it did not start, the file could not be read).
    bool cacheable = false;
    quint64 contentHash = 0; // of the bytes that were judged, when cacheable
};

// The PHP items of a syntax check, before "-l FILE".
QStringList LintItems();
// What a finished "php -l FILE" said, in qmt's forms. Only the first error of a file is
// reported: PHP stops there.
TCheckResult ReadLintOutput(const QString &file, int exitCode, const QByteArray &out,
                            const QByteArray &err);
// One "php -l" process for the file.
TCheckResult CheckFile(const QString &phpCli, const QString &file);
struct TFileStamp;
// Why a source file named by the project cannot be checked at all (missing, a directory,
// unreadable), or empty when it can; its stamp for the check cache from the same look.
QString SourceFileProblem(const QString &file, TFileStamp *stamp = nullptr);
