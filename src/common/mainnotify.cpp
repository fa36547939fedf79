// The process-wide main-window dispatch slot.
#include "mainnotify.h"

namespace {
// Null until a main window installs itself, so every notification sent before then is dropped.
IMainWindowDispatch *g_dispatch = nullptr;
}

IMainWindowDispatch *MainWindowDispatch()
{
    return g_dispatch;
}

void SetMainWindowDispatch(IMainWindowDispatch *dispatch)
{
    // The object is not owned here; passing null stops delivery again.
    g_dispatch = dispatch;
}

void SendMainWindow(quint32 msg, const QString &text)
{
    // With no dispatch, nothing is built or queued; the notification is simply lost.
    if (g_dispatch)
        g_dispatch->DispatchText({msg, text});
}

void SendFileLineOpen(const QString &fileName, int line, const QString &text)
{
    if (g_dispatch)
        g_dispatch->DispatchErrorLine({WM_FILELINEOPEN, fileName, line, text});
}
