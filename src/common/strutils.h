// Small text helpers used across the program. Positions are 0-based; "not found" is -1.
#pragma once

#include <QString>
#include <QStringList>

namespace StrUtils {

// Splits text at every occurrence of separator into list (cleared first). Empty pieces are
// kept only when keepEmpty is set; a trailing empty rest is never added.
void Split(const QString &text, const QString &separator, QStringList &list,
           bool keepEmpty = false);
QStringList Split(const QString &text, const QString &separator, bool keepEmpty = false);

int PosText(const QString &needle, const QString &haystack);
int LastPosText(const QString &needle, const QString &haystack);
// The text before the first occurrence of needle; all of text when needle is absent.
QString TextBefore(const QString &text, const QString &needle);
// The text between the first 'open' and the next 'close' after it; empty when either is missing.
QString TextBetween(const QString &text, QChar open, QChar close);

QString LeftStr(const QString &text, int count);
QString RightStr(const QString &text, int count);
QString MidStr(const QString &text, int start, int count = -1);
QString RepeatStr(const QString &text, int times);
int CountChar(const QString &text, QChar ch);
bool IsDigits(const QString &text); // non-empty and only 0-9
QString RemoveChars(const QString &text, const QString &chars);
QString RTrimChars(const QString &text, const QString &chars);
QString DoubleQuote(const QString &text); // wraps in double quotes; nothing is escaped

enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first (or every, with rfReplaceAll) occurrence of search. An empty search text
// raises EStringError "Search string cannot be blank".
QString ReplaceText(const QString &text, const QString &search, const QString &replacement,
                    int flags);

} // namespace StrUtils
