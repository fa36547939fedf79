// Stateless helpers shared by several subsystems: the recogniser of compiler, runtime and
// tags-tool error lines, the path rules that make file names comparable, name validation,
// the library lister and small file and list functions.
#pragma once

#include "common/hash.h"

#include <QString>
#include <QStringList>

// Paths come in two styles. Windows style is what projects made on Windows store and what
// the message formats were designed around; POSIX style is what this program runs on.
enum class TPathStyle { Windows, Posix };
TPathStyle NativePathStyle();
QChar PathDelimiter(TPathStyle style = NativePathStyle());

// One recognised tool error.
struct TErrorData {
    qint32 Line = 0;
    QString Msg;
};
using TErrorTable = TObjectHash<TErrorData>;

// What one output line says, when it is a recognised error line. pattern: 0 compiler and tags
// tool diagnostics, 1 runtime error, 2 other compiler errors.
struct TErrorLineMatch {
    bool matched = false;
    int pattern = -1;
    QString file;
    qint32 line = 0;
    QString message;
};
// The three patterns in their order; the Build pane's jump uses the same recogniser.
TErrorLineMatch MatchErrorLine(const QString &line);

// Empties table, then records (in newly allocated TErrorData; a table that does not own its
// objects leaves them to the caller) the last error of each file found in lines, keyed by the
// normalised file name. True when the table holds at least one error.
bool ParseErrorLines(const QStringList &lines, TErrorTable &table,
                     TPathStyle style = NativePathStyle());

QString NormalizePath(const QString &path, TPathStyle style = NativePathStyle());
bool IsRelativePath(const QString &path, TPathStyle style = NativePathStyle());
QString MakeRelativePath(const QString &path, const QString &base,
                         TPathStyle style = NativePathStyle());
QString TrimTrailingBackslashes(const QString &path, TPathStyle style = NativePathStyle());
// Two file paths name the same file: case-insensitive in Windows style, exact in POSIX style.
bool SamePath(const QString &a, const QString &b, TPathStyle style = NativePathStyle());
QString IncludeTrailingDelimiter(const QString &path, TPathStyle style = NativePathStyle());
QString ShortPathName(const QString &path);
QString JoinStrings(const QStringList &lines, const QString &separator);
bool IsValidName(const QString &text);
bool IsValidIdentifier(const QString &text);
QString SplitCamelCase(const QString &text);
bool HasExtensionInList(const QString &fileName, const QStringList &extensions);
// Fills output with the library names (*.heap files) found in dirs; relative dirs are taken
// relative to baseDir; names in excluded (the compiler's own runtime libraries) are left out.
void ListLibraries(const QStringList &dirs, const QString &baseDir, QStringList &output,
                   const QStringList &excluded);
bool CopyFileContents(const QString &source, const QString &destination);
// The backup name: the extension followed by "~" (".~" for a file without extension).
QString BackupFileName(const QString &fileName);
// Renames the file to its backup name unless a backup exists already.
void BackupFile(const QString &fileName);
