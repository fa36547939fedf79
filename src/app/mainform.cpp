// The main window's creation, layout, start-up on first activation, tips, and the orders of
// closing and destruction.
#include "mainform.h"

#include "editoroptionscommand.h"
#include "deploycommands.h"
#include "apptagging.h"
#include "completioncommands.h"
#include "tags/ui/tagbrowser.h"
#include "tagnavigators.h"
#include "navigationcommands.h"
#include "debugcommands.h"
#include "projectsearchcommands.h"

#include "aboutform.h"
#include "argform.h"
#include "buildlexer.h"
#include "projecttree.h"
#include "workspace.h"
#include "livechecks.h"
#include "problemspane.h"
#include "project/ui/addtreeform.h"
#include "project/ui/projectpropsform.h"
#include "settings/ui/frontendoptionsform.h"
#include "projerrorform.h"
#include "common/userdialogs.h"
#include "driver/fesystem.h"
#include "editor/commandsmodule.h"
#include "editor/editorfactory.h"
#include "editor/editortabsheet.h"
#include "filetypes.h"
#include "guardedapplication.h"
#include "panelines.h"
#include "progresspanel.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "settings/installroot.h"
#include "settings/ui/windowplacement.h"
#include "splashform.h"
#include "tipform.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The form's design: its size and the widths of its navigator and output pane.
constexpr TWindowDesign MainDesign{QSize(745, 467), 156, 121};

// Each argument keeps its place in the list, so index 0 stays the executable. Only relative names
// are rewritten, joined to startDir and cleaned. For example, with startDir "/home/u/proj",
// "../lib/a.php" becomes "/home/u/lib/a.php". Arguments that are empty, absolute or begin with
// "--" are copied unchanged. An argument with a single dash is not a switch here, so it is
// resolved as a path.
QStringList TMainForm::ResolveCommandLine(const QStringList &args, const QString &startDir)
{
    QStringList out;
    // The same name in two places yields two entries; nothing here removes duplicates.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (i == 0 || arg.isEmpty() || arg.startsWith(QLatin1String("--")) ||
            QDir::isAbsolutePath(arg))
            out << arg;
        else
            out << QDir::cleanPath(QDir(startDir).absoluteFilePath(arg));
    }
    return out;
}

// Relative names are taken now, before anything (a project, a build) changes the directory.
TMainForm::TMainForm(const QStringList &args, QWidget *parent)
    : QMainWindow(parent), m_args(ResolveCommandLine(args, QDir::currentPath()))
{
    setObjectName(QStringLiteral("MainForm"));
    // The size is set before CreateLayout, whose splitter sizes are computed from the same
    // MainDesign numbers.
    resize(MainDesign.size);
    // CreateLayout must come first, because FormCreate uses the widgets it builds (outputPage,
    // buildMemo, projectNavPage, the trees).
    CreateLayout();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // FormDestroy checks m_destroyed, so calling it again does nothing.
    FormDestroy();
}

void TMainForm::CreateLayout()
{
    projectNavPage = new QTabWidget;
    projectNavPage->setObjectName(QStringLiteral("projectNavPage"));
    projectFileTree = new QTreeWidget;
    projectFileTree->setObjectName(QStringLiteral("projectFileTree"));
    projectFileTree->setHeaderHidden(true);
    // The file tree keeps its items sorted by their single column in ascending order. Items are
    // never edited in place.
    projectFileTree->setSortingEnabled(true);
    projectFileTree->sortByColumn(0, Qt::AscendingOrder);
    projectFileTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Right-clicks emit customContextMenuRequested instead of showing a default menu.
    projectFileTree->setContextMenuPolicy(Qt::CustomContextMenu);
    tagTree = new QTreeWidget;
    tagTree->setObjectName(QStringLiteral("tagTree"));
    tagTree->setHeaderHidden(true);
    // projectTagTree is declared as a QTreeWidget but is created as a TTagBrowser. The
    // static_casts below and in FormCreate depend on this.
    projectTagTree = new TTagBrowser;
    projectTagTree->setObjectName(QStringLiteral("projectTagTree"));
    projectTagTree->setHeaderHidden(true);
    // Tab indices are fixed by this order: 0 Project, 1 File, 2 Code. FormCreate disables tab 1 by
    // its number when tags are off, so reordering these tabs changes which page it disables.
    projectNavPage->addTab(projectFileTree, QStringLiteral("Project"));
    projectNavPage->setTabToolTip(0, QStringLiteral("Project Files"));
    projectNavPage->addTab(tagTree, QStringLiteral("File"));
    projectNavPage->setTabToolTip(1, QStringLiteral("Code Navigator"));
    projectNavPage->addTab(new TTagBrowserPage(static_cast<TTagBrowser *>(projectTagTree)),
                           QStringLiteral("Code"));
    // Three tabs must fit the narrow navigator without scroll arrows.
    projectNavPage->setUsesScrollButtons(false);
    projectNavPage->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));

    editorPage = new QTabWidget;
    editorPage->setObjectName(QStringLiteral("editorPage"));
    editorPage->setDocumentMode(true);
    editorPage->setMovable(true);
    // The tab widget stays hidden until there is an editor. The surrounding editorArea keeps the
    // space it would fill.
    editorPage->hide(); // shown with the first editor

    // Both output panes share this setup. They are read-only, have no width on margin 1 and do not
    // wrap. The TypeWriter hint lets the font fall back to some fixed-width family when none is
    // named "Monospace".
    const auto makeMemo = [](const char *name) {
        auto *memo = new QsciScintilla;
        memo->setObjectName(QString::fromLatin1(name));
        memo->setReadOnly(true);
        memo->setMarginWidth(1, 0);
        memo->setWrapMode(QsciScintilla::WrapNone);
        memo->setUtf8(true);
        QFont font(QStringLiteral("Monospace"));
        font.setStyleHint(QFont::TypeWriter);
        memo->setFont(font);
        return memo;
    };
    buildMemo = makeMemo("buildMemo");
    outputMemo = makeMemo("outputMemo");
    SetUpBuildPane(buildMemo);
    SetUpOutputPane(outputMemo);
    WebBrowser = new QTextBrowser;
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setAccessibleName(QStringLiteral("HTML"));
    outputPage = new QTabWidget;
    outputPage->setObjectName(QStringLiteral("outputPage"));
    // Build, Output and HTML take output tabs 0, 1 and 2, in the order they are added below.
    outputPage->setTabPosition(QTabWidget::South);
    outputPage->addTab(buildMemo, QStringLiteral("Build"));
    outputPage->addTab(outputMemo, QStringLiteral("Output"));
    outputPage->addTab(WebBrowser, QStringLiteral("HTML"));

    // An empty editor area still takes the space above the output area.
    auto *editorArea = new QWidget;
    auto *editorLayout = new QVBoxLayout(editorArea);
    // With zero margins, the editor tabs fill the area exactly as they would without the wrapper.
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(editorPage);

    navSplitter = new QSplitter(Qt::Horizontal);
    navSplitter->setObjectName(QStringLiteral("navSplitter"));
    navSplitter->addWidget(projectNavPage);
    navSplitter->addWidget(editorArea);
    // Only the editor area stretches, so resizing the window leaves the navigator's width alone.
    // The start sizes are 156 and 745 - 156 = 589.
    navSplitter->setStretchFactor(1, 1);
    navSplitter->setSizes(
        {MainDesign.navWidth, MainDesign.size.width() - MainDesign.navWidth});
    outputSplitter = new QSplitter(Qt::Vertical);
    outputSplitter->setObjectName(QStringLiteral("outputSplitter"));
    outputSplitter->addWidget(navSplitter);
    outputSplitter->addWidget(outputPage);
    // Only the upper part (navigator and editors) stretches. The 300 and 121 are starting
    // proportions that the splitter scales to the real height.
    outputSplitter->setStretchFactor(0, 1);
    outputSplitter->setSizes({300, MainDesign.outputHeight});
    setCentralWidget(outputSplitter);
}

void TMainForm::CreateStatusBar()
{
    // There are five slots, but slot 3 holds the progress panel rather than a label.
    // statusPanels[3] therefore stays nullptr, and anything indexing statusPanels must skip it.
    const int widths[5] = {84, 72, 84, 50, 50};
    for (int i = 0; i < 5; ++i) {
        if (i == 3) {
            progressPanel = new TProgressPanel;
            statusBar()->addWidget(progressPanel);
            continue;
        }
        statusPanels[i] = new QLabel;
        statusPanels[i]->setMinimumWidth(widths[i]);
        // Panels 0 to 2 are pinned to their widths and centred. Panel 4 has a minimum width of 50
        // and stretch factor 1, so it takes the rest of the bar; setStatusMessage writes into it.
        if (i < 3) {
            statusPanels[i]->setAlignment(Qt::AlignCenter);
            statusPanels[i]->setFixedWidth(widths[i]);
        }
        statusBar()->addWidget(statusPanels[i], i == 4 ? 1 : 0);
    }
}

namespace {
// A pane of the output area as features see it: the main window says how it shows lines.
class TFormPane : public ILinePane {
public:
    explicit TFormPane(std::function<void(const QStringList &)> show) : m_show(std::move(show))
    {
    }
    // Every call is passed straight to the function given at construction. The pane does not store
    // the lines itself.
    void ShowLines(const QStringList &lines) override { m_show(lines); }

private:
    std::function<void(const QStringList &)> m_show;
};
} // namespace

void TMainForm::FormCreate()
{
    // The context callbacks capture this, so they are valid only while the form exists.
    // FormDestroy clears what it can before the form goes.
    m_ctx.window = this;
    m_ctx.status = this;
    m_ctx.ShowTip = [this](const QString &name) { maybeShowTip(name); };
    m_ctx.OpenFile = [this](const QString &file, bool readOnly) {
        return openOrActivateFile(file, readOnly);
    };
    m_ctx.OpenProject = [this](const QString &file) { doOpenProject(file); };
    m_ctx.DialogRunner = [this](QDialog *dialog) { return RunDialog(dialog); };
    m_ctx.ClearOutput = [this] { outputAreaClear(); };
    // Files dropped on editors come to the main window.
    if (AppSlots::EditorFactory) {
        // The editor factory is global and may be absent. When it is absent, files dropped on
        // editors have no handler here.
        AppSlots::EditorFactory->SetDropFilesHandler(
            [this](QObject *sender, const QStringList &files) { SynDropFiles(sender, files); });
    }
    lastOpenDir.clear();
    pendingTip.clear();
    highlightedBuildLine = -1;
    // Start-up is not over until ApplicationEventsActivate has finished. Until then, tips are held
    // in pendingTip.
    busy = openingSelection = started = false;
    // Commands module, then the settings (which fill its recent lists).
    m_ctx.commands = new TCommandsDataModule(this);
    // The config fills the commands module's recent-file and recent-project lists. That is why the
    // commands module is created first.
    m_ctx.config =
        new TFEConfig(&m_ctx.commands->RecentFileList(), &m_ctx.commands->RecentProjectList());
    m_ctx.config->SetExtensionListener(m_ctx.commands);
    m_ctx.commands->SetConfig(m_ctx.config);
    // Project search is given outputPage, so it needs CreateLayout to have run already.
    m_projectSearch = new TProjectSearchCommands(m_ctx, outputPage);
    // Actions, menus and toolbars are built here. Later steps use editMenu, debugMenu,
    // debugWindowsMenu, debugToolbar and the actDebug actions these calls create.
    CreateActions();
    CreateMenus();
    CreateToolbars();
    CreateStatusBar();
    // The PHP colours start as the highlighter's own; the loaded ones go back onto it.
    m_ctx.commands->SeedPhpColours(m_ctx.config->editorOptions);
    // LoadSettings overwrites the seeded colours wherever saved ones exist, and the result is
    // pushed back to the highlighter on the next line. Colours with no saved value keep the
    // highlighter's own defaults.
    m_ctx.config->LoadSettings();
    m_ctx.commands->SetPhpColours(m_ctx.config->editorOptions.Highlight);
    m_editorOptions = new TEditorOptionsCommand(m_ctx.commands, m_ctx.config, this);
    // Each problem met while loading settings gets its own error box.
    for (const QString &e : m_ctx.config->loadErrors)
        ShowError(e);
    // Project files open in the IDE from the desktop.
    if (IFileTypeRegistry *registry = FileTypeRegistry()) {
        registry->RegisterFileType(QStringLiteral("zpf"));
        registry->RegisterFileType(QStringLiteral("qvdb"));
    }
    // The file navigator needs tags.
    if (!m_ctx.config->tagsEnabled)
        projectNavPage->setTabEnabled(1, false);
    // The default project folder is used only when it names an existing directory; otherwise
    // lastOpenDir stays empty.
    const QString &defaultDir = m_ctx.config->defaultProjectDir;
    if (!defaultDir.isEmpty() && QFileInfo(defaultDir).isDir())
        lastOpenDir = defaultDir;
    // The tip texts must be in place before anything can call maybeShowTip.
    buildTips();
    // One project object for the whole run.
    m_ctx.project = new TProjectProp(m_ctx.config);
    // Changes to the project's file list and main file come back to the form through these
    // callbacks.
    m_ctx.project->OnFilesChanged = [this] { fileListChangeEvent(); };
    m_ctx.project->OnMainFileChanged = [this](const QString &old) { mainFileChangeEvent(old); };
    m_ctx.commands->SetProject(m_ctx.project);
    m_ctx.tagging = new TAppTagging(m_ctx.config);
    m_ctx.tagging->AttachProject(m_ctx.project);
    // Only a TEditorFactory receives the config, project, help lookup and tagging. Any other
    // factory is left without them.
    if (auto *factory = dynamic_cast<TEditorFactory *>(AppSlots::EditorFactory.get())) {
        factory->SetConfig(m_ctx.config);
        factory->SetProject(m_ctx.project);
        factory->SetHelpLookup([](const QString &word) { TFESystem::ShowHelp(word); });
        factory->SetTagging(m_ctx.tagging);
        // When tags arrive for an editor, the tag data is refreshed and then the active editor's
        // tags are shown.
        factory->SetTagsArrived([this] {
            maintainTags();
            showActiveEditorTags();
        });
    }
    m_completion = new TCompletionCommands(m_ctx);
    // This static_cast relies on projectTagTree having been created as a TTagBrowser in
    // CreateLayout.
    m_tagNavigators =
        new TTagNavigators(m_ctx, tagTree, static_cast<TTagBrowser *>(projectTagTree));
    m_navigation = new TNavigationCommands(m_ctx, m_completion);
    editMenu->addSeparator();
    editMenu->addActions(m_navigation->Actions());
    // The same hash is passed to the project tree below, which fills it. FormDestroy deletes the
    // hash itself.
    m_pathNodes = new TObjectHash<QTreeWidgetItem>(false);
    // The compiler driver writes into the panes.
    m_buildLines = new TPaneLines(buildMemo);
    m_outputLines = new TPaneLines(outputMemo);
    // Each time a feature shows lines, their page is brought to the front first, then the lines
    // are appended and the pane scrolls.
    m_buildPane = std::make_unique<TFormPane>([this](const QStringList &lines) {
        outputPage->setCurrentWidget(buildMemo);
        m_buildLines->AppendLines(lines);
        buildMemoJustAutoScroll();
    });
    m_outputPane = std::make_unique<TFormPane>([this](const QStringList &lines) {
        outputPage->setCurrentWidget(outputMemo);
        m_outputLines->AppendLines(lines);
        outputMemoAutoScroll();
    });
    m_ctx.buildPane = m_buildPane.get();
    m_ctx.outputPane = m_outputPane.get();
    // The compiler driver writes straight into the same line objects and Build memo that the panes
    // use.
    m_ctx.feSystem = new TFESystem(m_ctx.project, m_ctx.config);
    m_ctx.feSystem->OutputLines = m_outputLines;
    m_ctx.feSystem->BuildLines = m_buildLines;
    m_ctx.feSystem->BuildMemo = buildMemo;
    m_deploy = new TDeployCommands(m_ctx);
    m_deploy->EditProjectProperties = [this](const QString &) { ShowProperties(); };
    // TBuildCommands receives the form as its IBuildWindow, so output goes through the overrides
    // declared in the header.
    m_build = std::make_unique<TBuildCommands>(m_ctx, *this);
    m_build->ProgramArgsChanged = [this] {
        // m_debug is created further down and is nulled again in FormDestroy. The callback
        // therefore checks for it rather than assuming it exists.
        if (m_debug)
            m_debug->programArgsChanged();
    };
    // These two global registrations are cleared in FormDestroy, but only while they still point
    // at this form.
    AppSlots::ProjectCommands = this;
    SetMainWindowDispatch(this);
    updateCaption();
    RestoreMainWindowPlacement(*m_ctx.config, QStringLiteral("Main"), this, MainDesign);
    loadSystemTags();

    m_buildLexer = new TBuildLexer(buildMemo);
    buildMemo->setLexer(m_buildLexer);
    m_argForm = new TArgForm(this);
    m_ctx.argForm = m_argForm;
    m_projErrorForm = new TprojErrorForm(this);
    // The tree gets its icons from the commands module's image list through the index lookup.
    m_projectTree = std::make_unique<TProjectTree>(
        projectFileTree, m_pathNodes, [this](int i) { return m_ctx.commands->EnabledImage(i); });
    m_projectTree->Connect();
    CreatePopupMenus();
    connect(editorPage, &QTabWidget::currentChanged, this, &TMainForm::editorPageChange);
    connect(outputPage, &QTabWidget::currentChanged, this, &TMainForm::outputPageChange);
    connect(buildMemo, &QsciScintilla::SCN_DOUBLECLICK, this,
            [this](int position, int, int) { buildMemoDblClick(position); });
    // The filter lets eventFilter see key presses in the Build pane before the pane handles them.
    buildMemo->installEventFilter(this);

    m_splash = new TSplashForm(this);
    m_tipForm = new TTipForm(this);
    m_about = new TAboutForm(this);
    // bProjGo is handed over with the debug actions and is driven by the debug commands as well.
    m_debug = new TDebugCommands(
        m_ctx, {actDebugRun, actDebugStepOver, actDebugStepInto, actDebugRunToCursor,
                actDebugPause, actDebugReset, actDebugToggleBreakpoint,
                actDebugClearFileBreakpoints, actDebugClearAllBreakpoints,
                actDebugProcessWatcher, actDebugLocalVars, actDebugBreakpoints,
                actDebugCallStack, bProjGo});
    m_debug->InstallActions(debugMenu, actDebugRunToCursor, debugWindowsMenu, debugToolbar,
                            actDebugStepInto);
    m_debug->DockWindows(this);
    m_propsForm = new TProjectPropsForm(m_ctx.project, m_ctx.config, this);
    m_addTreeForm = new TAddTreeForm(this);
    m_propsForm->addTreeForm = m_addTreeForm;
    m_propsForm->DialogRunner = [this](QDialog *d) { return RunDialog(d); };
    m_optionsForm = new TFrontEndOptionsForm(m_ctx.config, this);
    m_optionsForm->VersionQuery = [this](const QString &exe) {
        return m_ctx.feSystem->GetCompilerVersion(exe);
    };
    m_optionsForm->AssociateExtensions = AssociateFileTypes;
    // The workspace is built after m_debug because it needs the local-variables and call-stack
    // docks.
    m_workspace = new TWorkspace(m_ctx);
    m_workspace->ReportFailure = [this](const QString &text) { reportSaveFailure(text); };
    m_workspace->Connect({fileMenu, fileRecentMenu, projectMenu, projectRecentMenu,
                          fileRecentItems, projectRecentItems});
    m_workspace->SetDebugWindows(m_debug->frmLocalVars->Dock, m_debug->frmDebugCallStack->Dock);
    m_workspace->SaveDockState = [this] { return saveState(); };
    m_workspace->RestoreDockState = [this](const QByteArray &state) {
        // After the dock layout is restored, the debug windows are told, so they can bring their
        // own state in line.
        restoreState(state);
        m_debug->DocksRestored();
    };
    // Live checks of the PHP editors and the one list of problems beside the Build pane.
    m_liveChecks = new TLiveChecks(m_ctx, this);
    // The problems pane is given outputPage, so its list sits among the output tabs.
    m_problems = new TProblemsPane(m_ctx, m_liveChecks, outputPage);
    m_liveChecks->ShowProgressIn(statusBar());
    // Whenever the live checks' results change, the project tree marks the project files that now
    // have errors.
    connect(m_liveChecks, &TLiveChecks::ProblemsChanged, this,
            [this] { m_projectTree->MarkErrorFiles(m_liveChecks->ProjectNamesWithErrors()); });
    m_build->BuildFinished = [this](const QStringList &lines) { m_problems->SetBuildLines(lines); };

    // Action update rules run when idle; a short timer stands in for the idle event.
    m_idleTimer = new QTimer(this);
    // Every 150 ms the action rules run again. The direct call below sets the actions correctly
    // before the first tick.
    m_idleTimer->setInterval(150);
    connect(m_idleTimer, &QTimer::timeout, this, &TMainForm::updateActions);
    m_idleTimer->start();
    updateActions();
}

void TMainForm::loadSystemTags()
{
    // The extension tag files come from the install places the config reports. The list is kept
    // for SystemTagFiles.
    m_systemTagFiles =
        m_tagNavigators->loadSystemTags(ExtensionTagsRoot(m_ctx.config->InstallPlaces()));
}

bool TMainForm::eventFilter(QObject *watched, QEvent *e)
{
    // The Ctrl key alone, pressed in the Build pane, copies its selection.
    if (watched == buildMemo && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Only the Control key itself counts, with Control as the only modifier. Ctrl together
        // with Shift, or Ctrl plus a letter, does not copy here.
        if (k->key() == Qt::Key_Control && k->modifiers() == Qt::ControlModifier)
            buildMemo->copy();
    }
    // The event is always passed on, so the pane still receives the key press.
    return QMainWindow::eventFilter(watched, e);
}

// Each activation or show before start-up ends queues one more call. The guard at the top of
// ApplicationEventsActivate makes every call after the first do nothing.
bool TMainForm::event(QEvent *e)
{
    // The deferred start-up waits for the first activation; without a window manager a window
    // may never be activated, so being shown for the first time counts too.
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && !started)
        QTimer::singleShot(0, this, &TMainForm::ApplicationEventsActivate);
    return QMainWindow::event(e);
}

void TMainForm::ApplicationEventsActivate()
{
    // The steps below may activate the window again.
    if (started || m_startingUp)
        return;
    // m_startingUp is set first, so that activations caused by the steps below, including
    // processEvents, return at once.
    m_startingUp = true;
    // Start-up is over even when one of its steps fails, so that tips and editors go on.
    struct TStartupEnd {
        TMainForm *form;
        ~TStartupEnd()
        {
            form->m_startupEditor.reset();
            form->m_startingUp = false;
            form->started = true;
        }
    } end{this};
    if (m_args.contains(QStringLiteral("--debug-watch")))
        showDebugProcessWatcher();
    // Saved pane sizes, when they fit.
    const int outputHeight = m_ctx.config->outputPageHeight;
    // A saved height is used only when it leaves at least 10 pixels at both ends. For example,
    // with a window 467 high and 121 saved, the total height is kept, the output pane gets 121 and
    // the upper part gets the rest (never below 0).
    if (outputHeight > 10 && outputHeight < height() - 10) {
        QList<int> sizes = outputSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        outputSplitter->setSizes({qMax(0, total - outputHeight), outputHeight});
    }
    const int navWidth = m_ctx.config->projectNavWidth;
    // The navigator width follows the same rule against the window width.
    if (navWidth > 10 && navWidth < width() - 10) {
        QList<int> sizes = navSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        navSplitter->setSizes({navWidth, qMax(0, total - navWidth)});
    }
    // Pending events are handled here, before the editors come back; re-entry is blocked by
    // m_startingUp.
    QApplication::processEvents();
    // Workspace editors and command-line files open here, while m_startingUp is still true.
    restoreEditors();
    if (const QString missing = m_ctx.config->MissingToolsNotice(); !missing.isEmpty())
        setStatusMessage(missing);
    if (m_ctx.config->splashEnabled)
        m_splash->ShowSplash(AppVersion());
    // Editors opened on the way were not activated one by one; the last one comes forward.
    if (const IEditorPtr editor = m_startupEditor.lock())
        editor->Activate();
    // The weak pointer may have expired if that editor was already closed. In that case nothing is
    // brought forward.
    m_startupEditor.reset();
    m_startingUp = false;
    started = true;
    // The name is copied before the member is cleared, so the tip is shown once. Because started
    // is now true, maybeShowTip shows it rather than deferring it again.
    if (!pendingTip.isEmpty()) {
        const QString tip = pendingTip;
        pendingTip.clear();
        maybeShowTip(tip);
    }
}

void TMainForm::restoreEditors()
{
    // Editors come back in one pass: with their area hidden and no page brought forward one by
    // one, the tab bar is laid out once for all of them instead of once per editor.
    QWidget *area = editorPage->parentWidget();
    // Hiding a splitter child changes the sizes of the other children. The navigator sizes are
    // saved now and put back when the area is shown again.
    const QList<int> navSizes = navSplitter->sizes();
    // Members are destroyed in reverse order, so tagPages and batch end first. Only then does this
    // destructor show the area and restore the sizes, even if a step threw.
    struct TShowAgain {
        QWidget *area;
        QSplitter *splitter;
        QList<int> sizes;
        ~TShowAgain()
        {
            area->show();
            splitter->setSizes(sizes);
        }
    } showAgain{area, navSplitter, navSizes};
    area->hide();
    TEditorTabSheet::TBatch batch(editorPage);
    const TTagNavigators::TBatch tagPages(*m_tagNavigators);
    // The workspace opens first and the command-line files after it, so the command-line files are
    // the ones opened last.
    loadWorkSpace();
    // Index 0 is the executable; the remaining arguments are passed on.
    if (m_args.size() > 1)
        CmdLineOpenFiles(m_args.mid(1));
}

namespace {

// Why a command-line argument opens nothing when it names no regular file; empty otherwise
// (and for a missing file of no kind the IDE opens, which is ignored as any other argument).
QString WhyNotOpened(const QString &arg, bool openable)
{
    const QFileInfo fi(arg);
    QString reason;
    // A broken link is checked first, because exists() follows links and would otherwise report
    // such a link as a missing file.
    if (fi.isSymLink() && !fi.exists())
        reason = QStringLiteral("it is a link to \"%1\", which does not exist")
                     .arg(fi.symLinkTarget());
    else if (fi.isDir())
        reason = QStringLiteral("it is a folder, not a file");
    else if (fi.exists() && !fi.isFile())
        reason = QStringLiteral("it is not a regular file (a pipe, socket or device)");
    else if (!fi.exists() && openable)
        reason = QStringLiteral("no such file");
    // For example, a folder "/tmp/x" gives "Cannot open "/tmp/x": it is a folder, not a file.". A
    // missing file of another kind gives an empty string.
    return reason.isEmpty() ? reason
                            : QStringLiteral("Cannot open \"%1\": %2.").arg(arg, reason);
}

} // namespace

// Arguments are handled in order. The first project argument ends the loop whether it was opened
// or not; it is not opened when the open project refused to close. For example, with {a.php,
// p.zpf, b.php}, a.php and the project open and b.php is ignored. An existing file of any other
// kind is skipped silently.
void TMainForm::CmdLineOpenFiles(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg.startsWith(QLatin1String("--")))
            continue;
        const bool source = HasExtensionInList(arg, m_ctx.config->phpExtensions);
        const QString refusal =
            WhyNotOpened(arg, source || TProjectProp::ProjectKindOf(arg) != pkNone);
        if (!refusal.isEmpty()) {
            ShowError(refusal);
            continue;
        }
        if (source) {
            openOrActivateFile(arg);
            continue;
        }
        if (TProjectProp::ProjectKindOf(arg) != pkNone) {
            if (!m_ctx.project->isOpen || closeProject())
                doOpenProject(arg);
            return;
        }
    }
}

// The table is cleared first, so calling this again only replaces the four tips and never
// duplicates them. Each tip is keyed by its name from Tips.
void TMainForm::buildTips()
{
    tips.Clear();
    tips.SetValue(QString::fromLatin1(Tips::DepWarning),
                  QStringLiteral("Some of the third party libraries listed may not be licensed "
                                 "for commercial distribution. Please refer to the license for "
                                 "each library you intend to distribute."));
    tips.SetValue(QString::fromLatin1(Tips::ClassPropose),
                  QStringLiteral("To limit the list to a single class, highlight a method or "
                                 "variable from the class you want and press the backtick (`) "
                                 "key"));
    tips.SetValue(QString::fromLatin1(Tips::NeedMainToDebug),
                  QStringLiteral("The debugger is currently disabled for this project because "
                                 "you have not set a Main File. The Main File is the entry point "
                                 "into your program and can be set in Project Properties."));
    tips.SetValue(QString::fromLatin1(Tips::DebugUnavail),
                  QStringLiteral("Integrated debugging is not currently available for this "
                                 "project type.\r\nThe debugger will be disabled while this "
                                 "project is open."));
}

// Before start-up ends, only the last requested name is kept; an earlier one is overwritten. Names
// the user dismissed are stored in the config and compared without regard to case.
void TMainForm::maybeShowTip(const QString &name)
{
    if (!started) {
        pendingTip = name;
        return;
    }
    if (m_ctx.config->tips.contains(name, Qt::CaseInsensitive))
        return;
    // The box starts checked, so closing the tip without unchecking it dismisses that tip for
    // good. The settings are saved at once.
    m_tipForm->dontShowAgain->setChecked(true);
    m_tipForm->tipText->setText(tips.Value(name)); // an unknown name raises the lookup error
    if (TipRunner)
        TipRunner(m_tipForm);
    else
        m_tipForm->exec();
    if (m_tipForm->dontShowAgain->isChecked()) {
        m_ctx.config->tips.append(name);
        m_ctx.config->SaveSettings();
    }
}

void TMainForm::setStatusMessage(const QString &text)
{
    statusPanels[4]->setText(text);
    // repaint draws the bar at once, so the message shows even while long work keeps the event
    // loop from running.
    statusBar()->repaint();
}

void TMainForm::updateCaption()
{
    QString caption = QString::fromLatin1(AppTitle);
    // The caption is "<title> - <project name>" while a project is open, and the bare title
    // otherwise.
    if (m_ctx.project && m_ctx.project->isOpen)
        caption += QStringLiteral(" - ") + m_ctx.project->projectName;
    setWindowTitle(caption);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A running tool is stopped through the abort path first; the window closes once the
    // runner has seen it end, so no wait is left behind a closed window.
    // A debugged program is ended by the close query's own question.
    if (busy && !DebugSessionActive()) {
        // While busy, this close attempt never closes the window. It only asks, once, and then
        // stops the tool.
        event->ignore();
        // Once the user has agreed, later close attempts during the same run skip the question and
        // only abort again.
        if (!m_closeWhenIdle) {
            const TMsgResult answer = UserDialogs().MessageBox(
                TMsgKind::Warning, QString(),
                QStringLiteral("A tool is still running.\r\nStop it and close %1?")
                    .arg(QString::fromLatin1(AppTitle)),
                mbYesNo, mrNo);
            if (answer != mrYes)
                return;
            m_closeWhenIdle = true;
        }
        abortButtonClick();
        return;
    }
    // The request to close when idle is used up here, whether or not the close query then
    // succeeds.
    m_closeWhenIdle = false;
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// Nothing is saved unless the debug session (if any) is ended and every editor agrees to close. A
// refusal at either point leaves m_closing false.
bool TMainForm::FormCloseQuery()
{
    if (DebugSessionActive()) {
        const TMsgResult answer = UserDialogs().MessageBox(
            TMsgKind::Warning, QString(),
            QStringLiteral("You are currently debugging. Do you want to close the debug "
                           "session?"),
            mbYes | mbCancel, mrCancel);
        if (answer != mrYes)
            return false;
        endDebugSession();
    }
    if (AppSlots::EditorFactory && !AppSlots::EditorFactory->CanCloseAll())
        return false;
    // From here on, save failures are gathered rather than shown. FormDestroy reports them
    // together.
    m_closing = true;
    // The workspace is saved before the project.
    saveWorkSpace();
    if (m_ctx.project->isOpen)
        m_ctx.project->SaveProject(false);
    // The HTML output file is removed only when one was recorded and it still exists.
    if (!htmlOutputFile.isEmpty() && QFileInfo::exists(htmlOutputFile))
        QFile::remove(htmlOutputFile);
    return true;
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_closing = true;
    // Each step runs even when the one before it failed; what failed is said once at the end.
    const auto attempt = [this](const auto &step) {
        try {
            step();
        } catch (...) {
            m_shutdownFailures.append(CurrentExceptionText());
        }
    };
    // The timer is stopped first, so updateActions cannot run while the objects it reads are being
    // deleted.
    if (m_idleTimer)
        m_idleTimer->stop();
    // These three go first and outside attempt, while the project, config and editors they use
    // still exist.
    delete m_projectSearch; // stops a search still running
    m_projectSearch = nullptr;
    delete m_debug; // ends the debug session while everything it reaches still exists
    m_debug = nullptr;
    delete m_liveChecks; // ends the checker
    m_liveChecks = nullptr;
    attempt([] {
        if (AppSlots::EditorFactory)
            AppSlots::EditorFactory->DiscardAll();
    });
    // The globals are cleared only if they still point here, so a registration made by another
    // object is not undone.
    if (AppSlots::ProjectCommands == this)
        AppSlots::ProjectCommands = nullptr;
    if (MainWindowDispatch() == this)
        SetMainWindowDispatch(nullptr);
    attempt([this] {
        if (m_ctx.project->isOpen)
            m_ctx.project->CloseProject();
    });
    attempt([this] {
        // The output pane's height (splitter index 1) and the navigator's width (index 0) are the
        // values ApplicationEventsActivate reads back at the next start.
        const QList<int> outputSizes = outputSplitter->sizes();
        m_ctx.config->outputPageHeight = outputSizes.value(1);
        m_ctx.config->projectNavWidth = navSplitter->sizes().value(0);
        m_ctx.config->SaveSettings();
    });
    // Failures are reported while the form and config still exist, before the factory is detached
    // and the shared objects are freed.
    reportShutdownFailures();
    if (auto *factory = dynamic_cast<TEditorFactory *>(AppSlots::EditorFactory.get())) {
        factory->SetConfig(nullptr);
        factory->SetProject(nullptr);
        factory->SetTagging(nullptr);
        factory->SetTagsArrived({});
    }
    tips.Clear();
    // The project is freed before the driver and the config, because it was built with the config.
    delete m_ctx.project;
    m_ctx.project = nullptr;
    m_ctx.commands->SetProject(nullptr);
    m_ctx.commands->SetConfig(nullptr);
    delete m_ctx.feSystem;
    m_ctx.feSystem = nullptr;
    delete m_ctx.config;
    m_ctx.config = nullptr;
    delete m_buildLines;
    delete m_outputLines;
    m_buildLines = m_outputLines = nullptr;
    m_ctx.buildPane = m_ctx.outputPane = nullptr;
    delete m_pathNodes;
    m_pathNodes = nullptr;
    delete m_ctx.commands;
    m_ctx.commands = nullptr;
    delete m_ctx.tagging;
    m_ctx.tagging = nullptr;
    // The global debugger goes last, after everything that might use it has been freed.
    AppSlots::Debugger.reset();
}

void TMainForm::reportSaveFailure(const QString &text)
{
    // While closing, failures are collected to be shown once; at other times each one gets its own
    // error box.
    if (m_closing)
        m_shutdownFailures.append(text);
    else
        ShowError(text);
}

void TMainForm::reportShutdownFailures()
{
    // Duplicates are removed first, so two identical failures produce one line.
    m_shutdownFailures.removeDuplicates();
    if (m_shutdownFailures.isEmpty())
        return;
    const QString text = QStringLiteral("Some settings could not be saved:\r\n\r\n")
                         + m_shutdownFailures.join(QStringLiteral("\r\n"));
    // The list is emptied before the box is shown, so the same failures are never reported twice.
    m_shutdownFailures.clear();
    // This runs from FormDestroy inside the destructor, so any exception from the error box is
    // swallowed here.
    try {
        ShowError(text);
    } catch (...) {
        // Nothing may leave a destructor.
    }
}
