// TMainForm, the one main window: its layout and command table, the shared objects it creates
// and wires together, the notifications other parts send it, the project commands the commands
// module forwards to it, and the orders of start-up and shutdown.
#pragma once

#include "appcontext.h"
#include "appinfo.h"
#include "buildcommands.h"

#include "common/editappintfs.h"
#include "common/hash.h"
#include "common/mainnotify.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;
class TCommandsDataModule;
class TFEConfig;
class TFESystem;
class TDeployCommands;
class TProjectProp;
class TProgressPanel;
class TPaneLines;
class TSplashForm;
class TAboutForm;
class TTipForm;
class TArgForm;
class TprojErrorForm;
class TBuildLexer;
class TProjectTree;
class TDebugCommands;
class QDialog;
class TProjectPropsForm;
class TAddTreeForm;
class TFrontEndOptionsForm;
class TWorkspace;
class TLiveChecks;
class TProblemsPane;
class TAppTagging;
class TCompletionCommands;
class TTagNavigators;
class TNavigationCommands;
class TProjectSearchCommands;

// Status panel 0: the line right-aligned in six places and the column in three, between blanks.
QString CaretPanelText(int line, int column);

class TMainForm : public QMainWindow,
                  public IProjectCommands,
                  public IMainWindowDispatch,
                  public IStatusPanel,
                  public IBuildWindow {
    Q_OBJECT
    // What the features share; the fields below that mirror it refer into it.
    TAppContext m_ctx;

public:
    // args: the command-line arguments, the executable path first. Relative file names are
    // taken against the current directory at construction.
    explicit TMainForm(const QStringList &args = {}, QWidget *parent = nullptr);
    // The arguments with every relative file name made absolute against startDir (the
    // executable path and "--" switches stay as they are).
    static QStringList ResolveCommandLine(const QStringList &args, const QString &startDir);
    ~TMainForm() override;

    // Shared objects (created in FormCreate, freed in FormDestroy).
    TCommandsDataModule *commands() const { return m_ctx.commands; }
    TFEConfig *config() const { return m_ctx.config; }
    TProjectProp *project() const { return m_ctx.project; }
    TFESystem *feSystem() const { return m_ctx.feSystem; }
    TDeployCommands *deployCommands() const { return m_deploy; }
    TAppContext &context() { return m_ctx; }

    // Controls, named as the rest of the program knows them.
    QToolBar *fileToolbar, *editToolbar, *projectToolbar, *runToolbar, *debugToolbar;
    QToolButton *bProjGo, *abortButton, *findButton;
    QTabWidget *projectNavPage;
    QTreeWidget *projectFileTree, *tagTree, *projectTagTree;
    QTabWidget *editorPage;
    QTabWidget *outputPage;
    QsciScintilla *buildMemo, *outputMemo;
    QTextBrowser *WebBrowser;
    QSplitter *navSplitter, *outputSplitter;
    QLabel *statusPanels[5] = {};
    TProgressPanel *progressPanel = nullptr;
    QMenu *fileMenu, *editMenu, *debugMenu, *debugWindowsMenu, *projectMenu, *toolsMenu,
        *helpMenu, *fileRecentMenu, *projectRecentMenu;
    QList<QAction *> fileRecentItems, projectRecentItems;

    // Main-window actions (the commands module holds the shared ones).
    QAction *actFileNew, *actFileOpen, *actFileSaveAll, *actFileRun, *actFileCloseAll,
        *actFileExit, *actEditGoToLine;
    QAction *actDebugRun, *actDebugStepOver, *actDebugStepInto, *actDebugRunToCursor,
        *actDebugPause, *actDebugReset, *actDebugToggleBreakpoint, *actDebugClearFileBreakpoints,
        *actDebugClearAllBreakpoints, *actDebugProcessWatcher, *actDebugLocalVars,
        *actDebugBreakpoints, *actDebugCallStack;
    QAction *actPFilesOpen, *actPFilesRemove, *actPFilesSetMain, *actPFilesAdd,
        *actPFilesExpandAll, *actPFilesCollapseAll, *actSaveOutput, *actClearOutput;
    QAction *actToolsIDEOptions, *actToolsEditorOptions, *actToolsGlade, *actHelpOnlineManual,
        *actHelpSupportRequest, *actHelpCheckVersion, *actHelpAbout;

    // State.
    QString lastOpenDir;
    QString pendingTip;
    bool started = false;
    bool &busy = m_ctx.busy;
    int progressPosition = 0;
    bool progressForward = true;
    int highlightedBuildLine = -1;
    bool openingSelection = false;
    QString htmlOutputFile;
    TStringHash tips;

    // Start-up and shutdown.
    void ApplicationEventsActivate();
    // The workspace's editors and project, then the command-line files, opened in one pass.
    void restoreEditors();
    void CmdLineOpenFiles(const QStringList &args);
    bool FormCloseQuery();
    void maybeShowTip(const QString &name);
    void buildTips();
    void setStatusMessage(const QString &text);
    void SetStatusMessage(const QString &text) override { setStatusMessage(text); }
    void updateCaption();
    // Runs the update rules of every action now (the idle timer does it otherwise).
    void updateActions();
    // Panels 0 to 2: caret position, "Modified" and the editing mode of the active editor.
    void updateStatusPanels();
    TSplashForm *splash() const { return m_splash; }
    TTipForm *tipForm() const { return m_tipForm; }
    TAboutForm *aboutForm() const { return m_about; }
    // Runs the tip window in place of exec(); tests answer it without a modal loop.
    std::function<void(TTipForm *)> TipRunner;
    // The extension tag files found under the installation root at start.
    QStringList SystemTagFiles() const { return m_systemTagFiles; }

    // Files and projects.
    IEditorPtr openOrActivateFile(const QString &fileName, bool readOnly = false);
    IEditorPtr DoCreateEditor();
    void doOpenProject(const QString &fileName);
    // Opening a project returns to the event loop between its pieces: the tag file loads on
    // another thread, the Code page is built once it is in, and the editors the project had
    // open come back one per pass. True until the last of them is back.
    bool ProjectOpening() const { return m_restoring; }
    // Does what is left of an opening now, waiting for the tag file if it is still loading.
    void FinishOpening();
    // False when an editor stayed modified (Cancel, or a save that failed): the project stays.
    bool closeProject();
    void newProject();
    void openProject();
    void saveProjectAs();
    void maintainProjectFiles();
    void maybeShowProjectErrors();
    void DoCloseAllFiles();
    void projectFileTreeDblClick();
    void actPFilesOpenExecute();
    void actPFilesRemoveExecute();
    void actPFilesSetMainExecute();
    void actPFilesAddExecute();
    void editorPageChange(int index);
    void browseProjectFolder();
    void editProjectProperties();
    TProjectPropsForm *propsForm() const { return m_propsForm; }
    TAddTreeForm *addTreeForm() const { return m_addTreeForm; }
    TFrontEndOptionsForm *optionsForm() const { return m_optionsForm; }
    TWorkspace *workspace() const { return m_workspace; }
    TLiveChecks *liveChecks() const { return m_liveChecks; }
    TProblemsPane *problems() const { return m_problems; }
    // Opens files in order, as when they are dropped on an editor.
    void SynDropFiles(QObject *sender, const QStringList &files);

    // Build, run and output (the commands live in TBuildCommands).
    TBuildCommands *buildCommands() const { return m_build.get(); }
    void buildProject();
    void cleanProject();
    void runProjectBinary();
    void interpretMainFile();
    void setProgramArgs();
    void actFileRunExecute();
    void actFileInterpretExecute();
    void bProjGoClick();
    void abortButtonClick();
    void outputAreaClear();
    void buildMemoAutoScrollToError();
    void buildMemoJustAutoScroll();
    void outputMemoAutoScroll();
    void buildMemoDblClick(int position);
    void outputPageChange(int index);
    void saveOutputClick();
    QString getWebArgs() const;
    TArgForm *argForm() const { return m_argForm; }
    TprojErrorForm *projErrorForm() const { return m_projErrorForm; }
    TBuildLexer *buildLexer() const { return m_buildLexer; }
    TPaneLines *buildLines() const { return m_buildLines; }
    TPaneLines *outputLines() const { return m_outputLines; }
    TProjectTree *projectTree() const { return m_projectTree.get(); }
    TDebugCommands *debugCommands() const { return m_debug; }
    // Completion and lookup, and the two tag pages of the navigator.
    TCompletionCommands *completion() const { return m_completion; }
    TTagNavigators *tagNavigators() const { return m_tagNavigators; }
    TNavigationCommands *navigation() const { return m_navigation; }
    // Find and Replace in Project with the Search page.
    TProjectSearchCommands *projectSearch() const { return m_projectSearch; }
    // Runs a modal dialog; tests replace it to answer without a modal loop.
    std::function<int(QDialog *)> DialogRunner;
    int RunDialog(QDialog *dialog);

    void maintainTags();
    void showActiveEditorTags();
    void maintainProjectTags();
    // Starts the GUI designer, on a file or on none; an error box when it cannot be found.
    void RunGladeOn(const QString &file);
    void ensureDebugSession();
    void fileListChangeEvent();
    void mainFileChangeEvent(const QString &oldMainFile);
    void loadWorkSpace();
    void saveWorkSpace();
    void showDebugProcessWatcher();
    // Pauses a running program and resets the session, as closing the window asks.
    void endDebugSession();

    // IMainWindowDispatch
    void DispatchText(const TTextMessage &message) override;
    void DispatchErrorLine(const TErrorLineMessage &message) override;

    // IProjectCommands
    bool CanCloseProject() override;
    bool CanSaveProjectAs() override;
    bool CanShowProperties() override;
    bool CanBuild() override;
    bool CanInterpret() override;
    bool CanClean() override;
    bool CanRunProgram() override;
    bool CanSetProgramArgs() override;
    bool CanDeploy() override;
    bool CanFindDeclaration(QAction *action) override;
    bool CanTopicSearch(QAction *action) override;
    bool CanBrowseFolder() override;
    bool IsBusy() override;
    void Interpret() override;
    void Clean() override;
    void CloseProject() override;
    void Build() override;
    void ShowProperties() override;
    void NewProject() override;
    void Deploy() override;
    void RunProgram() override;
    void SetProgramArgs() override;
    void SaveProjectAs() override;
    void OpenProject() override;
    void FindDeclaration() override;
    void TopicSearch() override;
    void BrowseFolder() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateLayout();
    void CreateActions();
    void CreateMenus();
    void CreateToolbars();
    void CreateStatusBar();
    void loadSystemTags();
    void WMEditorClose(const TTextMessage &m);
    void WMEditorSave();
    void WMProgressStart(const TTextMessage &m);
    void WMProgressStep();
    void WMProgressStop();
    void WMBuildMessage(const TTextMessage &m);
    void WMFileLineOpen(const TErrorLineMessage &m);
    void WMOutputMessage(const TTextMessage &m);
    bool ProjectOpen() const;
    bool DebugSessionActive() const;
    void toolsIDEOptions();
    void toolsEditorOptions();
    void toolsGlade();
    void actFileNewExecute();
    void actFileOpenExecute();
    void actFileSaveAllExecute();
    void actFileCloseAllExecute();
    void actEditGoToLineExecute();

    // Asks whether to close the open project before another takes its place; true when none
    // is open or it was closed.
    bool closeOpenProjectFirst(const QString &question);
    void CreatePopupMenus();
    // IBuildWindow
    void ClearOutputArea() override { outputAreaClear(); }
    void ShowBuildPage() override;
    void ShowOutputPage() override;
    bool OutputEmpty() const override;
    QStringList BuildLines() const override;
    void AppendBuildLines(const QStringList &lines) override;
    void ShowResults() override { buildMemoAutoScrollToError(); }
    void ScrollOutputToEnd() override { outputMemoAutoScroll(); }
    void SaveAllKeepingPage() override { AskSaveAndKeepPage(); }
    void AskSaveAndKeepPage();
    // Brings an output page to the front; the HTML page renders even when already in front.
    void showOutputPage(QWidget *page);
    // The jump to the first error without the change of page; true when there was an error.
    bool jumpToFirstError();
    void reportSaveFailure(const QString &text);
    void reportShutdownFailures();
    QStringList m_args;
    // The deferred start-up is under way (started is set only when it is over).
    bool m_startingUp = false;
    // The last editor opened before start-up ended: activated once, at its end.
    std::weak_ptr<IEditor> m_startupEditor;
    // The opening under way (mainformproject.cpp): its number, whether its tags are still
    // loading, the files still to reopen, and the editor to bring forward at its end (the
    // last one reopened, or one the user opened meanwhile).
    quint64 m_openSerial = 0;
    bool m_restoring = false;
    bool m_tagsPending = false;
    bool m_inRestoreStep = false;
    bool m_userChoseFront = false;
    QStringList m_restorePending;
    std::weak_ptr<IEditor> m_restoreFront;
    std::shared_ptr<void> m_restoreBatch; // the File page rebuilt once, at the end
    void beginRestore(const QStringList &files);
    void scheduleRestoreStep();
    void restoreStep();
    void tagsArrived();
    void endRestore();
    // Stops an opening; returns the files it had still to reopen.
    QStringList abandonRestore();
    // Where an editor just opened goes: forward now, or at the end of start-up or an opening.
    void placeOpenedEditor(const IEditorPtr &editor);
    TArgForm *m_argForm = nullptr;
    TprojErrorForm *m_projErrorForm = nullptr;
    TBuildLexer *m_buildLexer = nullptr;
    std::unique_ptr<TProjectTree> m_projectTree;
    QMenu *m_treeMenu = nullptr;
    QMenu *m_outputMenu = nullptr;
    QStringList m_systemTagFiles;
    TCompletionCommands *m_completion = nullptr;
    TTagNavigators *m_tagNavigators = nullptr;
    TNavigationCommands *m_navigation = nullptr;
    TProjectSearchCommands *m_projectSearch = nullptr;
    class TEditorOptionsCommand *m_editorOptions = nullptr;
    TDeployCommands *m_deploy = nullptr;
    std::unique_ptr<TBuildCommands> m_build;
    TPaneLines *m_buildLines = nullptr;
    // The Build and Output panes as the features see them.
    std::unique_ptr<ILinePane> m_buildPane, m_outputPane;
    TPaneLines *m_outputLines = nullptr;
    TObjectHash<QTreeWidgetItem> *m_pathNodes = nullptr; // not owning
    TSplashForm *m_splash = nullptr;
    TTipForm *m_tipForm = nullptr;
    TAboutForm *m_about = nullptr;
    TDebugCommands *m_debug = nullptr;
    TProjectPropsForm *m_propsForm = nullptr;
    TAddTreeForm *m_addTreeForm = nullptr;
    TFrontEndOptionsForm *m_optionsForm = nullptr;
    TWorkspace *m_workspace = nullptr;
    TLiveChecks *m_liveChecks = nullptr;
    TProblemsPane *m_problems = nullptr;
    // Shows the project properties dialog on a page; true when it closed with OK.
    bool runPropsForm(int page, bool newProjectMode);
    QTimer *m_idleTimer = nullptr;
    bool m_destroyed = false;
    // Shutting down: failures to save are gathered and said once.
    bool m_closing = false;
    QStringList m_shutdownFailures;
    // The window was asked to close while a tool ran; it closes once the tool has stopped.
    bool m_closeWhenIdle = false;
};
