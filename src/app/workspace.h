// TWorkspace: what the IDE remembers between runs. qmtWS.ini names the open project (or the
// loose editors when none was open), the project keeps its open files and their lines, the
// settings keep the window placements; and the File > Recent and Project > Recent submenus.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TMainForm;
class QWidget;

class TWorkspace : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *FileName = "qmtWS.ini";

    explicit TWorkspace(TMainForm &form);
    // Connects the File and Project menus and the twenty recent items.
    void Connect();
    // The debug windows whose placements travel with the workspace (null while none exist).
    void SetDebugWindows(QWidget *localVars, QWidget *callStack);
    QString WorkspaceFile() const;
    // Where a failure to save goes (a message box when unset).
    std::function<void(const QString &)> ReportFailure;

    void saveWorkSpace();
    void loadWorkSpace();
    void mFileClick();
    void mRecentFilesClick();
    void OnOpenMRUFile(int index);
    void mProjectClick();
    void mRecentProjClick();
    void OnOpenMRUProject(int index);

private:
    TMainForm &m_form;
    QPointer<QWidget> m_localVars;
    QPointer<QWidget> m_callStack;
};
