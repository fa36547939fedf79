// The debugger line protocol as pure functions over text: the debugger's command line, the
// cutting of pipe reads into lines, and the answers it gives (location lines, messages,
// VAR: blocks, parenthesised line lists). The process layer (TDebuggerProc) only moves bytes.
#pragma once

#include "feutils/feutils.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Name-to-value table of the local variables, in the order the debugger listed them.
using TVariableTable = QList<QPair<QString, QString>>;

namespace DebugProtocol {

// The debugger's command line: executable, web arguments, " items " (when given), the
// configuration file (only when there is one: an empty quoted argument would vanish when the
// line is split), "-d 0 -g", the file name without directory, " -- args" when given.
QString CommandLine(const QString &executable, const QString &webArgs, const QString &items,
                    const QString &configFile, const QString &fileName,
                    const QString &programArgs, TPathStyle style = NativePathStyle());

// The item text of a project: the interpret items (include and library directories, own
// libraries), then "-5" for a PHP 5 project, joined with blanks.
QString ProjectItems(const QStringList &interpretItems, bool php5);

// Cuts one read into lines: carriage returns removed, lines end at line feeds. Text after the
// last line feed is a last line when nothing more waits on the pipe; when more waits it is
// carried into the next read (carry), so a line is never cut in two.
QStringList SplitRead(const QByteArray &bytes, bool moreWaiting, QByteArray &carry);

// The program's output is only the prompt: nothing to show.
bool IsBarePrompt(const QStringList &lines);

// Lines that report an error or a warning ("Error...", "Warning..." at their start).
QStringList MessageLines(const QStringList &lines);

struct TLocation {
    bool found = false;
    QString file; // as the debugger wrote it ("#f" when no program runs)
    int line = 0;
};
// The last non-empty line of the form "Location: FILE:LINE" (minus signs before the digits
// are ignored) is taken out of lines; earlier location lines stay.
TLocation FindLocation(QStringList &lines);

// VAR: blocks into a table. Text before the first block goes in front of the first value;
// a later variable of the same name replaces the earlier one's value in place.
TVariableTable ReadVariables(const QStringList &lines);

// Numbers between the first "(" and the first ")" after it, split at blanks; a piece that is
// not a number gives 0. No parentheses: no numbers.
QList<int> LineNumbers(const QStringList &lines);

// A call stack row "FILE:LINE rest": the file and line at the start of the row (the first
// colon followed by digits and then a blank or the end), so that colons in the arguments
// shown after it do not count. False for rows of another form.
bool CallStackFrame(const QString &row, QString *file, int *line);

// One part of a structured value as the debugger shows it ("[0 => 'a', 'k' => [...]]",
// "Class {prop => 1}"): its key and its value's text. A value of another form, or one that
// does not read whole, has no parts.
struct TValuePart {
    QString key;
    QString value;
};
QList<TValuePart> ValueParts(const QString &value);

} // namespace DebugProtocol
