// The checker mode of qmt: a long-lived process that judges unsaved texts sent on standard
// input, each under its real file name, and answers with the error lines "php -l" would give
// for that file, in the compiler form a build prints. A warm PHP worker stands ready for the
// next text, so a check costs no process start.
#pragma once

#include "qmtargs.h"
#include "qmtcheck.h"

#include <QByteArray>
#include <QString>

// Request: "check GEN LENGTH FILE\n" then LENGTH bytes of text (UTF-8).
// Answer:  "answer GEN COUNT\n" then COUNT error lines, one per line.
// Files on disk: "files COUNT\n" then COUNT lines "GEN FILE"; each is answered as above, as
// soon as it is judged.
// "quit\n" or the end of standard input ends the checker.
struct TCheckerRequest {
    qint64 generation = 0;
    qint64 length = -1;
    QString file;
};
// Reads a request line (without its line break); false when it is not one.
bool ParseCheckerRequest(const QByteArray &line, TCheckerRequest &request);
QByteArray CheckerRequestHeader(qint64 generation, qint64 length, const QString &file);

int RunChecker(const TQmtArgs &args);
