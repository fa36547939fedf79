// Entry point of Quorvant Compiler Studio: one copy per installed executable, then the main
// window and its message loop.
#include "editor/editorfactory.h"
#include "guardedapplication.h"
#include "mainform.h"
#include "qtuserdialogs.h"
#include "singleinstance.h"

int main(int argc, char *argv[])
{
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppTitle));
    QApplication::setOrganizationName(QStringLiteral("Quorvant"));

    TSingleInstance instance(QApplication::applicationFilePath());
    if (instance.CheckPrevious())
        return 0; // the running copy comes forward; this one's files are dropped

    TQtUserDialogs dialogs;
    SetUserDialogs(&dialogs);
    TEditorFactory::Install();
    int result = 0;
    try {
        TMainForm form(QApplication::arguments());
        dialogs.SetParent(&form);
        instance.OnRaiseRequested = [&form] {
            if (form.isMinimized())
                form.showNormal();
            form.show();
            form.raise();
            form.activateWindow();
        };
        form.show();
        result = QApplication::exec();
        instance.OnRaiseRequested = nullptr;
    } catch (...) {
        // Whatever failed outside the loop is said, and the instance name is still released.
        instance.OnRaiseRequested = nullptr;
        dialogs.SetParent(nullptr);
        ReportCurrentException();
        result = 1;
    }
    AppSlots::ClearAll();
    SetUserDialogs(nullptr);
    return result;
}
