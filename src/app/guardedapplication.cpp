// The exception guard around the event loop's dispatch.
#include "guardedapplication.h"

#include "common/exceptions.h"
#include "common/userdialogs.h"

#include <cstdio>

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

QString CurrentExceptionText()
{
    try {
        throw;
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

void ReportCurrentException() noexcept
{
    try {
        ShowError(CurrentExceptionText());
    } catch (...) {
        // The box itself failed: standard error is the last place left to say it.
        std::fputs("Unhandled error while reporting an error\n", stderr);
    }
}
