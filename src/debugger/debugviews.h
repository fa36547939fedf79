// What the debugger process fills directly: the process watcher's three panes, the call stack
// and the local variables. The windows implement it in the main window's layer and register
// themselves here; without them the debugger runs blind.
#pragma once

#include "debugprotocol.h"

#include <QStringList>

class IDebugViews {
public:
    virtual ~IDebugViews() = default;
    enum TWatchPane { wpToDebugger, wpFromDebugger, wpProgramOutput };
    virtual bool WatcherShowing() = 0;
    virtual void AppendWatch(TWatchPane pane, const QStringList &lines) = 0;
    virtual void ClearWatch() = 0;
    virtual void SetCallStack(const QStringList &lines) = 0;
    virtual void SetLocals(const TVariableTable &table) = 0;
    virtual void ClearLocals() = 0;
};

IDebugViews *DebugViews();
void SetDebugViews(IDebugViews *views);
