// Running PHP for the IDE: interpreting a file (from the command line, or as a web request
// with GET and POST values) and running a built program's command (--exec).
#pragma once

#include "qmtargs.h"
#include "qmtenv.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// "name=value" rows as a form-encoded text: each name and value is taken literally and
// percent-encoded; rows are joined with "&". A row without "=" is a name with no value.
QByteArray FormEncode(const QStringList &rows);

// The CGI request environment for interpreting file with the given rows.
QProcessEnvironment CgiEnvironment(const QProcessEnvironment &base, const QString &file,
                                   const QStringList &getRows, const QStringList &postRows);

// The exit code is the program's.
int RunInterpret(const TQmtArgs &args, const TQmtConfig &config);
int RunExec(const TQmtArgs &args);
