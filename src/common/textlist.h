// Name=value access over ordered string lists, the shape used for argument rows and INI
// sections. Names match without regard to case; the first '=' separates name from value.
#pragma once

#include <QString>
#include <QStringList>

namespace TextList {

QString NameOf(const QString &line);   // text before the first '=', or the whole line
QString ValueOf(const QString &line);  // text after the first '=', or empty
int IndexOfName(const QStringList &list, const QString &name);
QString Value(const QStringList &list, const QString &name);
// Replaces the value of the first line with that name or appends "name=value".
// An empty value removes the line, as name=value lists conventionally do.
void SetValue(QStringList &list, const QString &name, const QString &value);

} // namespace TextList
