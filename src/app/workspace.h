// TWorkspace: what the IDE remembers between runs. qmtWS.ini names the open project (or the
// loose editors when none was open), the project keeps its open files and their lines, the
// settings keep the window placements; and the File > Recent and Project > Recent submenus.
#pragma once

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TAppContext;

// The menus the workspace keeps: File and Project with their Recent submenus and items.
struct TRecentMenus {
    QMenu *fileMenu = nullptr;
    QMenu *fileRecentMenu = nullptr;
    QMenu *projectMenu = nullptr;
    QMenu *projectRecentMenu = nullptr;
    QList<QAction *> fileRecentItems;
    QList<QAction *> projectRecentItems;
};

class TWorkspace : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *FileName = "qmtWS.ini";

    explicit TWorkspace(TAppContext &context);
    // Connects the File and Project menus and the twenty recent items.
    void Connect(const TRecentMenus &menus);
    // The debug windows whose placements travel with the workspace (null while none exist).
    void SetDebugWindows(QWidget *localVars, QWidget *callStack);
    QString WorkspaceFile() const;
    // Where a failure to save goes (a message box when unset).
    std::function<void(const QString &)> ReportFailure;
    // The main window's docked windows, kept in the workspace file (unset: not kept).
    std::function<QByteArray()> SaveDockState;
    std::function<void(const QByteArray &)> RestoreDockState;

    void saveWorkSpace();
    void loadWorkSpace();
    void mFileClick();
    void mRecentFilesClick();
    void OnOpenMRUFile(int index);
    void mProjectClick();
    void mRecentProjClick();
    void OnOpenMRUProject(int index);

private:
    TAppContext &m_ctx;
    TRecentMenus m_menus;
    QPointer<QWidget> m_localVars;
    QPointer<QWidget> m_callStack;
};
