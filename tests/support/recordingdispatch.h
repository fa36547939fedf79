// Stands in for the main window in tests: installs itself as the notification dispatch and
// records every record it is handed.
#pragma once

#include "common/mainnotify.h"

#include <QList>

class TRecordingDispatch : public IMainWindowDispatch {
public:
    TRecordingDispatch() { SetMainWindowDispatch(this); }
    ~TRecordingDispatch() override { SetMainWindowDispatch(nullptr); }

    void DispatchText(const TTextMessage &message) override { texts.append(message); }
    void DispatchErrorLine(const TErrorLineMessage &message) override { errorLines.append(message); }

    int CountOf(quint32 msg) const
    {
        int n = 0;
        for (const TTextMessage &m : texts)
            n += m.Msg == msg ? 1 : 0;
        return n;
    }

    QList<TTextMessage> texts;
    QList<TErrorLineMessage> errorLines;
};
