// Notifications to the main window: numbered records handed synchronously to its dispatch.
// Senders that may run before (or without) a main window simply find no dispatch installed.
#pragma once

#include <QString>

constexpr quint32 WM_USER = 1024;
constexpr quint32 WM_EDITORCLOSE = WM_USER + 43;  // text: full path of the removed editor
constexpr quint32 WM_EDITORSAVE = WM_USER + 44;
constexpr quint32 WM_PROGRESSSTART = WM_USER + 45; // text: caption of the run
constexpr quint32 WM_PROGRESSSTEP = WM_USER + 46;
constexpr quint32 WM_PROGRESSSTOP = WM_USER + 47;
constexpr quint32 WM_BUILDMESSAGE = WM_USER + 48;  // text: one line for the Build pane
constexpr quint32 WM_FILELINEOPEN = WM_USER + 49;  // TErrorLineMessage
constexpr quint32 WM_BUILDCLEAR = WM_USER + 50;
constexpr quint32 WM_SAVETAGSOPEN = WM_USER + 51;
constexpr quint32 WM_OUTPUTMESSAGE = WM_USER + 52; // text: one line for the Output pane
constexpr quint32 WM_STATUSMESSAGE = WM_USER + 53; // text: status text

struct TTextMessage {
    quint32 Msg = 0;
    QString Text;
};

struct TErrorLineMessage {
    quint32 Msg = WM_FILELINEOPEN;
    QString FileName;
    qint32 Line = 0; // 1-based
    QString Text;    // non-empty: mark the line as an error line
};

class IMainWindowDispatch {
public:
    virtual ~IMainWindowDispatch() = default;
    virtual void DispatchText(const TTextMessage &message) = 0;
    virtual void DispatchErrorLine(const TErrorLineMessage &message) = 0;
};

IMainWindowDispatch *MainWindowDispatch();
void SetMainWindowDispatch(IMainWindowDispatch *dispatch);

// Delivers a notification now; does nothing when there is no main window.
void SendMainWindow(quint32 msg, const QString &text = QString());
void SendFileLineOpen(const QString &fileName, int line, const QString &text);
