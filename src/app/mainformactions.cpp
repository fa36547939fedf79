// The main window's command table: its own actions, the menus and toolbars that show them
// together with the commands module's shared actions, and the update rules run when idle.
#include "mainform.h"

#include "debugcommands.h"
#include "editoroptionscommand.h"
#include "deploycommands.h"
#include "projecttree.h"
#include "projectsearchcommands.h"
#include "navigationcommands.h"

#include "aboutform.h"
#include <QLabel>
#include "common/userdialogs.h"
#include "editor/commandsmodule.h"
#include "progresspanel.h"
#include "project/projectprop.h"
#include "settings/ui/frontendoptionsform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QToolButton>

namespace {

QIcon ThemeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name),
                            QApplication::style()->standardIcon(fallback));
}

// Brings the actions' enabled states up to date just before Qt looks a key up among the
// shortcuts. The idle updates lag behind typing: a Ctrl+S pressed right after the first
// change of a text found Save still disabled, and Qt then hands the key to the editing
// control, which has no use for it, so the key was lost.
class TShortcutRefresh : public QObject {
public:
    // Parented to the window, so the filter is deleted along with it. The callback is stored and
    // run on each key that passes the checks in eventFilter.
    TShortcutRefresh(QWidget *window, std::function<void()> update)
        : QObject(window), m_window(window), m_update(std::move(update))
    {
    }

protected:
    // Qt sends ShortcutOverride to the focused widget before it matches shortcuts, so refreshing
    // here lets the match see current enabled states. The filter always returns false, so every
    // event still reaches its target unchanged and no key is ever swallowed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            // The filter sits on the whole application, so events for every top-level window
            // arrive here. The window() test limits refreshes to keys typed inside this main
            // window. Targets that are not widgets give null from qobject_cast and are skipped.
            const auto *widget = qobject_cast<QWidget *>(watched);
            if (MayBeShortcut(*key) && widget && widget->window() == m_window)
                m_update();
        }
        return false;
    }

private:
    // Plain typing is left alone: only keys with Ctrl, Alt or Meta, and function keys, can
    // be the window's shortcuts.
    static bool MayBeShortcut(const QKeyEvent &key)
    {
        // A modifier pressed alone comes with its own modifier flag set, so it is excluded by key
        // code. For example, with Ctrl down then S, the first event (Key_Control) returns false
        // and the second (Key_S with ControlModifier) returns true, so the update runs once.
        const int k = key.key();
        if (k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_Shift
            || k == Qt::Key_AltGr)
            return false;
        // Shift is not in the mask, so Shift+letter counts as typing. F1 to F35 qualify even bare,
        // because F9, F8, F7 and F4 are unmodified shortcuts in this window.
        return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
               || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
    }

    // The window whose shortcuts are refreshed. It is not owned here; it owns this filter.
    QWidget *m_window;
    std::function<void()> m_update;
};

} // namespace

// CreateMenus and CreateToolbars add these actions by pointer, so this has to run before either of
// them. Every action is parented to the form and lives as long as it does.
void TMainForm::CreateActions()
{
    // The status tip is the hint. The tooltip is the hint, or the caption when the hint is empty,
    // with '&' removed so mnemonics don't show: "&About" with hint "" gets tooltip "About". An
    // empty key sequence leaves the shortcut unset, and a null slot leaves triggered unconnected
    // for the caller to wire.
    const auto make = [this](const char *caption, const char *hint, const QKeySequence &key,
                             void (TMainForm::*slot)()) {
        auto *a = new QAction(QString::fromLatin1(caption), this);
        a->setStatusTip(QString::fromLatin1(hint));
        a->setToolTip(QString::fromLatin1(*hint ? hint : caption).remove(QLatin1Char('&')));
        if (!key.isEmpty())
            a->setShortcut(key);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // This is installed on qApp rather than on the form so it also sees ShortcutOverride sent to
    // child widgets such as the editor. The form owns the filter through its QObject parent.
    qApp->installEventFilter(new TShortcutRefresh(this, [this] { updateActions(); }));
    actFileNew = make("&New", "New File", QKeySequence(QStringLiteral("Ctrl+N")),
                      &TMainForm::actFileNewExecute);
    actFileNew->setIcon(ThemeIcon("document-new", QStyle::SP_FileIcon));
    actFileOpen = make("&Open...", "Open Existing File", QKeySequence(QStringLiteral("Ctrl+O")),
                       &TMainForm::actFileOpenExecute);
    actFileOpen->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
    actFileSaveAll = make("Sa&ve All", "Save all modified files", {},
                          &TMainForm::actFileSaveAllExecute);
    actFileRun = make("Run...", "", {}, &TMainForm::actFileRunExecute);
    actFileCloseAll = make("Close Al&l", "Close File", {}, &TMainForm::actFileCloseAllExecute);
    // Exit is joined to QWidget::close rather than a member slot, so quitting goes through the
    // window's normal close handling.
    actFileExit = make("E&xit", "Exit Program", QKeySequence(QStringLiteral("Ctrl+Q")), nullptr);
    connect(actFileExit, &QAction::triggered, this, &QWidget::close);
    actEditGoToLine = make("Go To Line...", "Go to line number",
                           QKeySequence(QStringLiteral("Ctrl+L")),
                           &TMainForm::actEditGoToLineExecute);

    // The debug actions get a null slot, so make leaves their triggered signal unconnected here.
    // They are only captioned, given icons and shortcuts here; m_debug->UpdateActions is the step
    // in updateActions that follows the shared module's update.
    actDebugRun = make("Run", "Run In Debugger", QKeySequence(Qt::Key_F9), nullptr);
    actDebugRun->setIcon(ThemeIcon("media-playback-start", QStyle::SP_MediaPlay));
    actDebugStepOver = make("Step Over", "Step Over", QKeySequence(Qt::Key_F8), nullptr);
    actDebugStepOver->setIcon(ThemeIcon("go-next", QStyle::SP_ArrowRight));
    actDebugStepInto = make("Step Into", "Step Into", QKeySequence(Qt::Key_F7), nullptr);
    actDebugStepInto->setIcon(ThemeIcon("go-down", QStyle::SP_ArrowDown));
    actDebugRunToCursor = make("Run To Cursor", "Run To Cursor", QKeySequence(Qt::Key_F4), nullptr);
    actDebugPause = make("Program Pause", "Pause", {}, nullptr);
    actDebugPause->setIcon(ThemeIcon("media-playback-pause", QStyle::SP_MediaPause));
    actDebugReset = make("Program Reset", "Reset", QKeySequence(QStringLiteral("Ctrl+F2")),
                         nullptr);
    actDebugReset->setIcon(ThemeIcon("media-playback-stop", QStyle::SP_MediaStop));
    actDebugToggleBreakpoint = make("Toggle Breakpoint", "Toggle Breakpoint",
                                    QKeySequence(QStringLiteral("Ctrl+F8")), nullptr);
    actDebugToggleBreakpoint->setIcon(ThemeIcon("media-record", QStyle::SP_DialogApplyButton));
    actDebugClearFileBreakpoints = make("Clear File Breakpoints", "Clear File Breakpoints", {},
                                        nullptr);
    actDebugClearFileBreakpoints->setIcon(
        ThemeIcon("edit-clear", QStyle::SP_DialogResetButton));
    actDebugClearAllBreakpoints = make("Clear All Breakpoints", "Clear All Breakpoints",
                                       QKeySequence(QStringLiteral("Shift+Ctrl+F8")), nullptr);
    // This is the only entry in the Debug Windows group that make connects to a slot of this form.
    actDebugProcessWatcher = make("Debug Process Watcher", "", {},
                                  &TMainForm::showDebugProcessWatcher);
    actDebugLocalVars = make("Local Variables", "", QKeySequence(QStringLiteral("Ctrl+Alt+L")),
                             nullptr);
    actDebugBreakpoints = make("Breakpoints", "", QKeySequence(QStringLiteral("Ctrl+Alt+B")),
                               nullptr);
    // Save As has Ctrl+Alt+S: one key on two actions would fire neither.
    actDebugCallStack = make("Call Stack", "", QKeySequence(QStringLiteral("Ctrl+Alt+C")),
                             nullptr);
    // The build is marked beta, so the watcher is offered.
    actDebugProcessWatcher->setVisible(AppVersion().endsWith(QLatin1String("-beta")));

    // The three Tools entries each connect to a member slot defined at the end of this file.
    actToolsIDEOptions = make("IDE Options", "", {}, &TMainForm::toolsIDEOptions);
    actToolsEditorOptions = make("&Editor Options", "", {}, &TMainForm::toolsEditorOptions);
    actToolsGlade = make("Glade GUI Designer", "", {}, &TMainForm::toolsGlade);
    actHelpOnlineManual = make("Online Manual", "", {}, nullptr);
    actHelpSupportRequest = make("Quorvant Support Request...", "", {}, nullptr);
    actHelpCheckVersion = make("Check for new version", "", {}, nullptr);
    // The deploy and web commands live in their own class, made after the actions.
    const auto route = [this](QAction *a, void (TDeployCommands::*handler)()) {
        // The handler runs through m_deploy when the action is clicked, not when it is connected.
        // So these help actions can be wired before the deploy object exists, and a click while it
        // is still null does nothing.
        connect(a, &QAction::triggered, this, [this, handler] {
            if (m_deploy)
                (m_deploy->*handler)();
        });
    };
    route(actHelpOnlineManual, &TDeployCommands::CompilerManualClick);
    route(actHelpSupportRequest, &TDeployCommands::supportRequestClick);
    route(actHelpCheckVersion, &TDeployCommands::upgradeCheckItemClick);
    actHelpAbout = make("&About", "", {}, nullptr);
    // adjustSize runs first so rect() reflects the dialog's fitted size before centring it on the
    // main window's geometry. For example, a form centred at (800,450) and a dialog rect centred
    // at (200,150) move the dialog to (600,300). exec then shows it modally.
    connect(actHelpAbout, &QAction::triggered, this, [this] {
        m_about->adjustSize();
        m_about->move(geometry().center() - m_about->rect().center());
        m_about->exec();
    });
}

// The menus mix this form's actions with shared ones from the commands module and project search.
// One QAction may sit in several menus and toolbars, so each enabled-state change shows everywhere
// it appears. m_ctx.commands and m_projectSearch are dereferenced without checks, so both must
// exist first.
void TMainForm::CreateMenus()
{
    TCommandsDataModule *cm = m_ctx.commands;
    fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(actFileNew);
    fileMenu->addAction(actFileOpen);
    fileRecentMenu = fileMenu->addMenu(QStringLiteral("Recent"));
    // Ten recent-file entries are made once, hidden, with placeholder text. They are kept in
    // fileRecentItems in order, entry 1 first, so they can be shown and relabelled by index
    // without rebuilding the menu.
    for (int i = 1; i <= 10; ++i) {
        QAction *item = fileRecentMenu->addAction(QStringLiteral("[MRU%1]").arg(i));
        item->setVisible(false);
        fileRecentItems << item;
    }
    fileMenu->addAction(cm->actFileSave);
    fileMenu->addAction(cm->actFileSaveAs);
    fileMenu->addAction(actFileSaveAll);
    fileMenu->addSeparator();
    fileMenu->addAction(actFileRun);
    fileMenu->addSeparator();
    fileMenu->addAction(cm->actFileClose);
    fileMenu->addAction(actFileCloseAll);
    fileMenu->addSeparator();
    fileMenu->addAction(actFileExit);

    editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu->addAction(cm->actEditUndo);
    editMenu->addAction(cm->actEditRedo);
    editMenu->addSeparator();
    for (QAction *a : {cm->actEditCut, cm->actEditCopy, cm->actEditPaste, cm->actEditDelete,
                       cm->actEditSelectAll})
        editMenu->addAction(a);
    editMenu->addSeparator();
    for (QAction *a : {cm->actSearchFind, cm->actSearchFindNext, cm->actSearchFindPrev,
                       cm->actSearchReplace})
        editMenu->addAction(a);
    editMenu->addAction(m_projectSearch->actSearchFindInProject);
    editMenu->addAction(m_projectSearch->actSearchReplaceInProject);
    editMenu->addSeparator();
    editMenu->addAction(actEditGoToLine);

    debugMenu = menuBar()->addMenu(QStringLiteral("&Debug"));
    for (QAction *a : {actDebugRun, actDebugStepOver, actDebugStepInto, actDebugRunToCursor,
                       actDebugPause, actDebugReset, actDebugToggleBreakpoint,
                       actDebugClearFileBreakpoints, actDebugClearAllBreakpoints})
        debugMenu->addAction(a);
    debugWindowsMenu = debugMenu->addMenu(QStringLiteral("Debug Windows"));
    for (QAction *a :
         {actDebugProcessWatcher, actDebugLocalVars, actDebugBreakpoints, actDebugCallStack})
        debugWindowsMenu->addAction(a);

    projectMenu = menuBar()->addMenu(QStringLiteral("&Project"));
    projectMenu->addAction(cm->actProjectNew);
    projectMenu->addAction(cm->actProjectOpen);
    projectRecentMenu = projectMenu->addMenu(QStringLiteral("Recent"));
    // These are the project counterpart of the recent-file slots. updateActions disables all ten
    // while busy is set.
    for (int i = 1; i <= 10; ++i) {
        QAction *item = projectRecentMenu->addAction(QStringLiteral("[MRUP%1]").arg(i));
        item->setVisible(false);
        projectRecentItems << item;
    }
    projectMenu->addAction(cm->actProjectSaveAs);
    projectMenu->addAction(cm->actProjectClose);
    projectMenu->addSeparator();
    projectMenu->addAction(cm->actProjectBuild);
    projectMenu->addAction(cm->actProjectClean);
    projectMenu->addAction(cm->actProjectInstall);
    projectMenu->addSeparator();
    projectMenu->addAction(cm->actProjectSetArgs);
    projectMenu->addAction(cm->actProjectInterpret);
    projectMenu->addAction(cm->actRunBinary);
    projectMenu->addSeparator();
    projectMenu->addAction(cm->actProjectProp);
    projectMenu->addAction(cm->actProjectBrowseFolder);

    toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    toolsMenu->addAction(actToolsIDEOptions);
    toolsMenu->addAction(actToolsEditorOptions);
    toolsMenu->addSeparator();
    toolsMenu->addAction(actToolsGlade);

    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->addAction(actHelpOnlineManual);
    helpMenu->addSeparator();
    helpMenu->addAction(actHelpSupportRequest);
    helpMenu->addSeparator();
    helpMenu->addAction(actHelpCheckVersion);
    helpMenu->addAction(actHelpAbout);

    // Update rules also run just before a menu opens, so it never shows a stale state.
    for (QMenu *m : {fileMenu, editMenu, debugMenu, debugWindowsMenu, projectMenu, toolsMenu,
                     helpMenu, fileRecentMenu, projectRecentMenu})
        connect(m, &QMenu::aboutToShow, this, &TMainForm::updateActions);
}

// Each toolbar gets an object name because QMainWindow::saveState and restoreState identify
// toolbars by that name. The toolbars hold only a subset of the menu actions, shared by pointer.
void TMainForm::CreateToolbars()
{
    TCommandsDataModule *cm = m_ctx.commands;
    fileToolbar = addToolBar(QStringLiteral("File"));
    fileToolbar->setObjectName(QStringLiteral("fileToolbar"));
    fileToolbar->addAction(actFileNew);
    fileToolbar->addAction(actFileOpen);
    fileToolbar->addAction(cm->actFileSave);

    editToolbar = addToolBar(QStringLiteral("Edit"));
    editToolbar->setObjectName(QStringLiteral("editToolbar"));
    editToolbar->addAction(cm->actEditUndo);
    editToolbar->addAction(cm->actEditRedo);
    editToolbar->addSeparator();
    editToolbar->addAction(cm->actEditCopy);
    editToolbar->addAction(cm->actEditCut);
    editToolbar->addAction(cm->actEditPaste);
    editToolbar->addSeparator();
    // With MenuButtonPopup, clicking the button's body triggers Find, and its arrow opens a menu
    // with Find and Replace. setDefaultAction makes the button follow Find's text, icon and
    // enabled state. The menu is parented to the button, and addWidget gives the button a parent.
    findButton = new QToolButton;
    findButton->setObjectName(QStringLiteral("findButton"));
    findButton->setDefaultAction(cm->actSearchFind);
    findButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto *findMenu = new QMenu(findButton);
    findMenu->addAction(cm->actSearchFind);
    findMenu->addAction(cm->actSearchReplace);
    findButton->setMenu(findMenu);
    editToolbar->addWidget(findButton);

    projectToolbar = addToolBar(QStringLiteral("Project"));
    projectToolbar->setObjectName(QStringLiteral("projectToolbar"));
    projectToolbar->addAction(cm->actProjectOpen);
    projectToolbar->addAction(cm->actProjectProp);

    runToolbar = addToolBar(QStringLiteral("Run"));
    runToolbar->setObjectName(QStringLiteral("runToolbar"));
    // The Run button is a plain tool button, not an action. It has no shortcut, and updateActions
    // never changes its state.
    bProjGo = new QToolButton;
    bProjGo->setObjectName(QStringLiteral("bProjGo"));
    bProjGo->setText(QStringLiteral("Run"));
    bProjGo->setToolTip(QStringLiteral("Execute current file (no debugging)"));
    bProjGo->setIcon(ThemeIcon("system-run", QStyle::SP_MediaPlay));
    bProjGo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(bProjGo, &QToolButton::clicked, this, &TMainForm::bProjGoClick);
    runToolbar->addWidget(bProjGo);
    // Abort starts disabled, and nothing in updateActions enables it.
    abortButton = new QToolButton;
    abortButton->setObjectName(QStringLiteral("abortButton"));
    abortButton->setToolTip(QStringLiteral("Abort"));
    abortButton->setIcon(ThemeIcon("process-stop", QStyle::SP_BrowserStop));
    abortButton->setEnabled(false);
    connect(abortButton, &QToolButton::clicked, this, &TMainForm::abortButtonClick);
    runToolbar->addWidget(abortButton);

    debugToolbar = addToolBar(QStringLiteral("Debug"));
    debugToolbar->setObjectName(QStringLiteral("debugToolbar"));
    for (QAction *a : {actDebugRun, actDebugStepOver, actDebugStepInto, actDebugPause,
                       actDebugReset, actDebugToggleBreakpoint, actDebugClearFileBreakpoints})
        debugToolbar->addAction(a);
}

// This runs from idle updates, from the shortcut filter and before each menu opens, so it must
// cope with partial setup. It returns early once the form is marked destroyed or before the
// commands module exists. The debug, project-search and navigation helpers are each skipped while
// null. The shared module updates first, then this form's actions, then the helpers, then the
// status bar.
void TMainForm::updateActions()
{
    if (m_destroyed || !m_ctx.commands)
        return;
    m_ctx.commands->UpdateActions();
    // The short-circuit calls GetEditorCount only when the factory exists. AnyModified is asked
    // only when there is at least one editor.
    const bool hasEditors =
        AppSlots::EditorFactory && AppSlots::EditorFactory->GetEditorCount() > 0;
    actFileSaveAll->setEnabled(hasEditors && AppSlots::EditorFactory->AnyModified());
    actFileCloseAll->setEnabled(hasEditors);
    actEditGoToLine->setEnabled(AppSlots::ActiveEditor != nullptr);
    // Run needs an active editor that has a name, and no operation marked busy.
    actFileRun->setEnabled(!busy && TBuildCommands::HasNamedActiveEditor());
    if (m_debug)
        m_debug->UpdateActions();
    if (m_projectSearch)
        m_projectSearch->UpdateActions();
    if (m_navigation)
        m_navigation->UpdateActions();
    for (QAction *item : projectRecentItems)
        item->setEnabled(!busy);
    // The tree pop-up: file commands need a selected file node, adding needs a project.
    const QTreeWidgetItem *node = projectFileTree->currentItem();
    // currentItem can be set while not selected, so both tests are needed. A node whose PathOf is
    // empty does not count as a file node. With no project open, every file command is off
    // whatever the tree holds.
    const bool fileNode = ProjectOpen() && node && node->isSelected()
                          && !TProjectTree::PathOf(node).isEmpty();
    for (QAction *a : {actPFilesOpen, actPFilesRemove, actPFilesSetMain})
        a->setEnabled(fileNode);
    // A new main file lets the session go: not while one of its commands waits.
    actPFilesSetMain->setEnabled(fileNode && !busy);
    actPFilesAdd->setEnabled(ProjectOpen() && !busy);
    // Expand and Collapse All only need some top-level node, not an open project.
    const bool hasNodes = projectFileTree->topLevelItemCount() > 0;
    actPFilesExpandAll->setEnabled(hasNodes);
    actPFilesCollapseAll->setEnabled(hasNodes);
    updateStatusPanels();
}

// Panel 0 holds the caret, panel 1 the modified flag and panel 2 the editor's mode text. With no
// active editor all three are cleared, so none keeps a closed editor's state.
void TMainForm::updateStatusPanels()
{
    const IEditorPtr editor = AppSlots::ActiveEditor;
    if (!editor) {
        for (int i = 0; i < 3; ++i)
            statusPanels[i]->clear();
        return;
    }
    const QPoint caret = editor->GetCaretPos();
    // y is the line and x the column. A position below 1 on either axis shows an empty panel
    // rather than a number.
    statusPanels[0]->setText(caret.x() >= 1 && caret.y() >= 1 ? CaretPanelText(caret.y(), caret.x())
                                                               : QString());
    statusPanels[1]->setText(editor->IsModified() ? QStringLiteral("Modified") : QString());
    statusPanels[2]->setText(editor->GetModeText());
}

QString CaretPanelText(int line, int column)
{
    return QStringLiteral(" %1:%2 ").arg(line, 6).arg(column, 3);
}

// After the options dialog closes, tabs 1 and 2 of the navigation page are turned on when tagging
// is enabled. This only ever enables them; with tagging off they keep the state they had.
void TMainForm::toolsIDEOptions()
{
    RunDialog(m_optionsForm);
    if (m_ctx.config->tagsEnabled) {
        projectNavPage->setTabEnabled(1, true);
        projectNavPage->setTabEnabled(2, true);
    }
}

void TMainForm::toolsEditorOptions()
{
    // The editor options dialog is run through its own command object, not through RunDialog.
    m_editorOptions->Execute();
}

void TMainForm::toolsGlade()
{
    // RunGladeOn is given an empty QString as its path argument.
    RunGladeOn(QString());
}
