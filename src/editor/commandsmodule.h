// The one commands module: shared File/Edit/Search/Project/Help actions forwarding through the
// command slots, the file dialogs and their filters, the highlighters, the recent lists, the
// untitled-number allocator and the image lists.
#pragma once

#include "highlighters.h"

#include <QAction>
#include <QBitArray>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>

class TProjectProp;

class TCommandsDataModule : public QObject {
    Q_OBJECT
public:
    explicit TCommandsDataModule(QObject *parent = nullptr);
    ~TCommandsDataModule() override;

    // Highlighter instances, owned by the module; editors only refer to them.
    THighlighter *SynCppSyn1 = nullptr;
    THighlighter *SynMultiSyn1 = nullptr;
    THighlighter *SynHTMLSyn1 = nullptr;
    THighlighter *SynIniSyn1 = nullptr;
    THighlighter *SynPerlSyn1 = nullptr;
    THighlighter *SynPHPSyn1 = nullptr;
    THighlighter *SynDefaultPHPSyn = nullptr;
    THighlighter *SynSQLSyn1 = nullptr;
    THighlighter *SynXMLSyn1 = nullptr;

    const THighlighterList &Highlighters() const { return m_registry; }
    QString OpenFilter() const { return m_openFilter; }

    QString BuildExtensionFilter(const QString &title, const QStringList &extensions);
    void SetPHPExtensions(const QStringList &extensions);
    void SetXMLExtensions(const QStringList &extensions);
    void SetHTMLExtensions(const QStringList &extensions);
    THighlighter *HighlighterForFile(const QString &fileName) const;
    // Runs the save dialog; true when a name was chosen (fileName then holds it).
    bool PromptSaveFileName(QString &fileName, THighlighter *highlighter);

    void AddRecentFile(const QString &path);
    void AddRecentProject(const QString &path);
    void RemoveRecentFile(const QString &path);
    void RemoveRecentProject(const QString &path);
    int RecentFileCount() const;
    int RecentProjectCount() const;
    QString RecentFile(int index) const;
    QString RecentProject(int index) const;

    int AllocUntitledNumber();
    void ReleaseUntitledNumber(int n);

    // Image lists: 31 enabled, 30 disabled, 8 tag, 5 misc, 7 debug images of 16x16.
    QIcon EnabledImage(int index) const;
    QIcon DisabledImage(int index) const;
    QIcon TagImage(int index) const;
    QIcon MiscIcon(int index) const;
    QIcon DebugIcon(int index) const;

    // The shared actions.
    QAction *actFileSave, *actFileSaveAs, *actFileClose;
    QAction *actEditCut, *actEditCopy, *actEditPaste, *actEditDelete, *actEditUndo, *actEditRedo,
        *actEditSelectAll;
    QAction *actSearchFind, *actSearchFindNext, *actSearchFindPrev, *actSearchReplace;
    QAction *actProjectProp, *actProjectNew, *actProjectClean, *actProjectSaveAs,
        *actProjectClose, *actProjectOpen, *actProjectInterpret, *actRunBinary,
        *actProjectInstall, *actProjectSetArgs, *actProjectFindDecl, *actProjectBrowseFolder,
        *actProjectBuild;
    QAction *actTopicSearch;
    QList<QAction *> Actions() const;
    // Runs every action's update rule (from an idle timer and before a menu opens).
    void UpdateActions();

    // The project the save dialog starts in when a new file is saved; null when none.
    void SetProject(TProjectProp *project) { m_project = project; }

private:
    THighlighterList m_registry;
    QString m_openFilter;
    QStringList m_recentFiles;
    QStringList m_recentProjects;
    QBitArray *m_untitled = nullptr;
    TProjectProp *m_project = nullptr;
};

// The process-wide module; null before it is created and after it is destroyed.
extern TCommandsDataModule *CommandsDataModule;
