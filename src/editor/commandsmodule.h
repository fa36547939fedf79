// The one commands module: shared File/Edit/Search/Project/Help actions forwarding through the
// command slots, the file dialogs and their filters, the highlighters, the recent lists, the
// untitled-number allocator and the image lists.
#pragma once

#include "highlighters.h"
#include "settings/feconfig.h"
#include "settings/recentlist.h"

#include <QAction>
#include <QBitArray>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class TProjectProp;

// The settings store hands its extension lists to the module through IExtensionListsListener.
// Every action carries its category ("File", "Edit", ...) in the property "category" and its
// index into the enabled images (-1 for none) in the property "imageIndex".
class TCommandsDataModule : public QObject, public IExtensionListsListener {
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

    // The user's PHP colours live on the editing PHP highlighter, which owns their initial
    // state. SeedPhpColours gives a settings store that state before it loads (a key missing
    // from qmtFE.ini keeps it); SetPhpColours puts colours (loaded, or edited in a dialog) on
    // the editing highlighter and into the store, and every open editor repaints at once.
    void SeedPhpColours(TEditorOptions &options) const;
    void SetPhpColours(const TPhpAttributes &colours);
    TPhpAttributes PhpColours() const;

    const THighlighterList &Highlighters() const { return m_registry; }
    QString OpenFilter() const { return m_openFilter; }

    QString BuildExtensionFilter(const QString &title, const QStringList &extensions);
    void SetPHPExtensions(const QStringList &extensions) override;
    void SetXMLExtensions(const QStringList &extensions) override;
    void SetHTMLExtensions(const QStringList &extensions) override;
    THighlighter *HighlighterForFile(const QString &fileName) const;
    // Runs the save dialog; true when a name was chosen (fileName then holds it).
    bool PromptSaveFileName(QString &fileName, THighlighter *highlighter);
    // Runs the open dialog (several files, open filter) starting in directory; empty when
    // cancelled.
    QStringList PromptOpenFileNames(const QString &directory = QString());

    void AddRecentFile(const QString &path);
    void AddRecentProject(const QString &path);
    void RemoveRecentFile(const QString &path);
    void RemoveRecentProject(const QString &path);
    int RecentFileCount() const;
    int RecentProjectCount() const;
    QString RecentFile(int index) const;
    QString RecentProject(int index) const;
    // The lists themselves, shared with the settings store (TFEConfig(&RecentFileList(), ...)).
    TRecentList &RecentFileList() { return m_recentFiles; }
    TRecentList &RecentProjectList() { return m_recentProjects; }

    int AllocUntitledNumber();
    void ReleaseUntitledNumber(int n);

    // Image lists: 31 enabled, 30 disabled, 8 tag, 5 misc, 7 debug images of 16x16.
    QIcon EnabledImage(int index) const;
    QIcon DisabledImage(int index) const;
    QIcon TagImage(int index) const;
    QIcon MiscIcon(int index) const;
    QIcon DebugIcon(int index) const;
    const QList<QIcon> &EnabledImages() const { return m_enabledImages; }
    const QList<QIcon> &DisabledImages() const { return m_disabledImages; }
    const QList<QIcon> &TagImages() const { return m_tagImages; }
    const QList<QIcon> &MiscIcons() const { return m_miscIcons; }
    const QList<QIcon> &DebugIcons() const { return m_debugIcons; }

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
    // Commands of the shell that the editors' context menu offers after its own.
    QList<QAction *> editorPopupExtras;
    // Runs every action's update rule (from an idle timer and before a menu opens).
    void UpdateActions();

    // The project the save dialog starts in when a new file is saved; null when none.
    void SetProject(TProjectProp *project) { m_project = project; }
    // The settings whose editor-extension list BuildExtensionFilter extends; null when none.
    void SetConfig(TFEConfig *config) { m_config = config; }
    TFEConfig *Config() const { return m_config; }

private:
    struct TActionRule {
        QAction *action;
        std::function<bool()> enabled;
        std::function<void()> execute;
    };
    QAction *MakeAction(const QString &category, const QString &caption, const QString &hint,
                        const QKeySequence &shortcut, int imageIndex,
                        std::function<bool()> enabled, std::function<void()> execute);
    void CreateHighlighters();
    void CreateActions();
    void RebuildOpenFilter();

    THighlighterList m_registry;
    QString m_openFilter;
    TRecentList m_recentFiles;
    TRecentList m_recentProjects;
    TFEConfig *m_config = nullptr;
    QBitArray *m_untitled = nullptr;
    TProjectProp *m_project = nullptr;
    std::vector<TActionRule> m_rules;
    QList<QIcon> m_enabledImages;
    QList<QIcon> m_disabledImages;
    QList<QIcon> m_tagImages;
    QList<QIcon> m_miscIcons;
    QList<QIcon> m_debugIcons;
};

// The process-wide module; null before it is created and after it is destroyed.
extern TCommandsDataModule *CommandsDataModule;
