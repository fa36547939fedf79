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

// Empties table, then records the last error of each file found in lines, keyed by the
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
void BackupFile(const QString &fileName);
