// Entry point of Quorvant Compiler Studio: one copy per installed executable, then the main
// window and its message loop.
#include "editor/editorfactory.h"
#include "filetypes.h"
#include "guardedapplication.h"
#include "mainform.h"
#include "qtuserdialogs.h"
#include "instance/singleinstance.h"

#include <QDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Relative names on the command line mean the directory the IDE was started in.
    const QString startDir = QDir::currentPath();
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppTitle));
    QApplication::setOrganizationName(QStringLiteral("Quorvant"));

    TSingleInstance instance(QApplication::applicationFilePath());
    if (instance.CheckPrevious())
        return 0; // the running copy comes forward; this one's files are dropped

    TQtUserDialogs dialogs;
    SetUserDialogs(&dialogs);
    TDesktopFileTypes fileTypes;
    SetFileTypeRegistry(&fileTypes);
    TEditorFactory::Install();
    int result = 0;
    try {
        TMainForm form(TMainForm::ResolveCommandLine(QApplication::arguments(), startDir));
        dialogs.SetParent(&form);
        instance.OnRaiseRequested = [&form] {
            if (form.isMinimized())
                form.showNormal();
            form.show();
            form.raise();
            form.activateWindow();
        };
        // Files from the launcher open as command-line files do, once the socket's handler
        // has returned (opening may ask questions).
        instance.OnOpenRequested = [&form](const QString &file) {
            QTimer::singleShot(0, &form, [&form, file] {
                if (!form.busy)
                    form.CmdLineOpenFiles({file});
            });
        };
        form.show();
        result = QApplication::exec();
        instance.OnRaiseRequested = nullptr;
        instance.OnOpenRequested = nullptr;
    } catch (...) {
        // Whatever failed outside the loop is said, and the instance name is still released.
        instance.OnRaiseRequested = nullptr;
        instance.OnOpenRequested = nullptr;
        dialogs.SetParent(nullptr);
        ReportCurrentException();
        result = 1;
    }
    AppSlots::ClearAll();
    SetFileTypeRegistry(nullptr);
    SetUserDialogs(nullptr);
    return result;
}
