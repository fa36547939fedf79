// The application object of the IDE: everything the event loop dispatches (commands, timers,
// notifications, input) passes through notify, where an exception that nothing else caught
// is shown in an error box and the loop goes on.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

// The text of the exception being handled; call only inside a catch block.
QString CurrentExceptionText();
// Shows the exception being handled in an error box; never throws. Only inside a catch block.
void ReportCurrentException() noexcept;
