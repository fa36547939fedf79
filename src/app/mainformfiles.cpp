// Opening files in editors, the File and Edit commands of the main window, opening, creating,
// saving and closing projects, and the project tree with its pop-up menu.
#include "mainform.h"
#include "livechecks.h"

#include "debugcommands.h"
#include "completioncommands.h"
#include "projectsearchcommands.h"
#include "tagnavigators.h"
#include "tags/navhistory.h"

#include "argform.h"
#include "common/userdialogs.h"
#include "editor/commandsmodule.h"
#include "editor/highlighters.h"
#include "project/ui/projectpropsform.h"
#include "projecttree.h"
#include "projerrorform.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <Qsci/qsciscintilla.h>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

namespace {
// Only ASCII digits pass, so a sign, a space, a letter or a decimal point makes the go-to-line
// answer invalid before toInt is ever tried.
const QRegularExpression DigitsOnly(QStringLiteral("^[0-9]+$"));
} // namespace

// When DialogRunner is set it runs the dialog in place of exec, and whatever it returns is read
// like exec's result; runPropsForm, for one, compares it with QDialog::Accepted.
int TMainForm::RunDialog(QDialog *dialog)
{
    return DialogRunner ? DialogRunner(dialog) : dialog->exec();
}

// Every editor this file makes comes through here. Without an editor factory the result is null. A
// new editor makes the editor tabs visible and is hooked to completion and to live checks, each
// only when that part exists.
IEditorPtr TMainForm::DoCreateEditor()
{
    if (!AppSlots::EditorFactory)
        return nullptr;
    IEditorPtr editor = AppSlots::EditorFactory->CreateEditor(editorPage);
    if (editor)
        editorPage->show();
    if (editor && m_completion)
        m_completion->Attach(editor->GetEditControl());
    if (editor && m_liveChecks)
        m_liveChecks->Attach(editor);
    return editor;
}

// Resolves the name, reuses an editor already showing the file, or opens a new one. For example,
// with project directory /p, "src/a.php" becomes the full path /p/src/a.php and is opened by its
// relative name against /p. An absolute path inside the project is turned relative the same way;
// one MakeRelativePath leaves absolute keeps an empty base. A missing file yields null. readOnly
// only affects a newly opened editor; a reused one is returned as it is.
IEditorPtr TMainForm::openOrActivateFile(const QString &fileName, bool readOnly)
{
    // Empty when no project is open, so an untitled editor then gets no base directory.
    const QString projectDir = m_ctx.project->isOpen ? m_ctx.project->projectDirectory : QString();
    // An empty name: a new untitled editor in the project directory.
    if (fileName.isEmpty()) {
        IEditorPtr editor = DoCreateEditor();
        if (editor) {
            editor->OpenFile(QString(), projectDir, false);
            editor->Activate();
        }
        return editor;
    }
    QString name = NormalizePath(fileName);
    // With no project, a relative name is made absolute against the process's current directory.
    // It then takes the absolute branch below with an empty base directory.
    if (IsRelativePath(name) && !m_ctx.project->isOpen)
        name = IncludeTrailingDelimiter(QDir::currentPath()) + name;
    QString fullPath, baseDir;
    if (IsRelativePath(name)) {
        fullPath = IncludeTrailingDelimiter(projectDir) + name;
        baseDir = projectDir;
    } else {
        fullPath = name;
        if (m_ctx.project->isOpen) {
            // The editor is opened by the relative name only when the result is still relative;
            // otherwise the name stays absolute and baseDir stays empty.
            const QString rel = MakeRelativePath(name, projectDir);
            if (IsRelativePath(rel)) {
                name = rel;
                baseDir = projectDir;
            }
        }
    }
    // The file leaves the recent-files list first, whether or not it opens afterwards.
    m_ctx.commands->RemoveRecentFile(fullPath);
    // An editor already showing it is brought forward.
    if (AppSlots::EditorFactory) {
        // Searched from the last editor back, so of two editors showing the file the one with the
        // higher index wins.
        for (int i = AppSlots::EditorFactory->GetEditorCount() - 1; i >= 0; --i) {
            IEditorPtr e = AppSlots::EditorFactory->GetEditor(i);
            // One file under two names (a link, "..") is one editor.
            if (e && SameFile(e->GetFilePath(), fullPath)) {
                // Activation and the tag refresh happen only for an editor that is not already
                // active.
                if (e != AppSlots::ActiveEditor) {
                    e->Activate();
                    showActiveEditorTags();
                }
                return e;
            }
        }
    }
    // A path that names a directory or nothing at all returns null without creating an editor.
    if (!QFileInfo(fullPath).isFile())
        return nullptr;
    IEditorPtr editor = DoCreateEditor();
    if (!editor)
        return nullptr;
    // The full path is passed when there is no base directory; otherwise the relative name is
    // passed together with the base.
    editor->OpenFile(baseDir.isEmpty() ? fullPath : name, baseDir, readOnly);
    // During an opening's restore the front editor is picked once, at the end. Before start-up
    // ends the editor is only remembered as m_startupEditor, and is activated later.
    placeOpenedEditor(editor);
    // The line stored with the project for this file; zero or less leaves the caret where OpenFile
    // put it.
    const int line = m_ctx.project->GetFileLine(fullPath);
    if (line > 0)
        editor->GotoLine(line);
    // A file opened while a debug session is active is locked like the other editors.
    if (DebugSessionActive())
        editor->LockForDebugging();
    maintainTags();
    showActiveEditorTags();
    ensureDebugSession();
    return editor;
}

// Each dropped path is opened in order. A path that does not resolve to a file gives null and is
// skipped silently; the sender is not used.
void TMainForm::SynDropFiles(QObject *, const QStringList &files)
{
    for (const QString &f : files)
        openOrActivateFile(f);
}

void TMainForm::actFileNewExecute()
{
    // The empty name makes openOrActivateFile create an untitled editor.
    openOrActivateFile(QString());
}

void TMainForm::actFileOpenExecute()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open");
    // The folder used last wins while it still exists. Otherwise the configured default project
    // folder is used if it exists; if neither does, the dialog picks its own starting folder.
    if (!lastOpenDir.isEmpty() && QFileInfo(lastOpenDir).isDir())
        request.directory = lastOpenDir;
    else if (QFileInfo(m_ctx.config->defaultProjectDir).isDir())
        request.directory = m_ctx.config->defaultProjectDir;
    request.filter = WindowsFilterToQt(m_ctx.commands->OpenFilter());
    request.multiSelect = true;
    const QStringList files = UserDialogs().OpenFileNames(request);
    if (files.isEmpty())
        return;
    // While this is set, outputAreaClear keeps the Build and Output text and only drops the
    // highlighted line, so opening several files does not wipe the panes.
    openingSelection = true;
    for (const QString &f : files) {
        // Updated for each file, so after the loop it holds the folder of the last file selected.
        lastOpenDir = QFileInfo(f).absolutePath();
        openOrActivateFile(f, false);
    }
    openingSelection = false;
}

void TMainForm::actFileSaveAllExecute()
{
    if (AppSlots::EditorFactory)
        AppSlots::EditorFactory->SaveAll(false);
}

// Does nothing without a factory or with no editors. CloseAll may leave changed editors open, and
// closeProject checks for that afterwards; the tags are refreshed either way.
void TMainForm::DoCloseAllFiles()
{
    if (!AppSlots::EditorFactory || AppSlots::EditorFactory->GetEditorCount() == 0)
        return;
    AppSlots::EditorFactory->CloseAll();
    maintainTags();
}

void TMainForm::actFileCloseAllExecute()
{
    DoCloseAllFiles();
}

// The answer must be all digits and convert to an int. With 120 lines, "45" records a jump and
// goes there. "12a" or a number too large for an int shows the error without calling GotoLine. "0"
// or "121" records no jump, and the error then depends on GotoLine returning false. A cancelled or
// empty answer does nothing.
void TMainForm::actEditGoToLineExecute()
{
    IEditorPtr editor = AppSlots::ActiveEditor;
    if (!editor)
        return;
    QString answer;
    if (!UserDialogs().InputBox(
            QStringLiteral("Go To Line"),
            QStringLiteral("Enter line number (1..%1)").arg(editor->GetLineCount()), answer))
        return;
    if (answer.isEmpty())
        return;
    bool ok = DigitsOnly.match(answer).hasMatch();
    const int line = ok ? answer.toInt(&ok) : 0;
    if (ok && line >= 1 && line <= editor->GetLineCount())
        m_ctx.RecordJump();
    if (!ok || !editor->GotoLine(line))
        ShowError(QStringLiteral("Invalid line number"));
}

// Finds the editor whose edit control sits inside the page now in front and activates it unless it
// is already active. With fewer than two pages nothing is done.
void TMainForm::editorPageChange(int)
{
    // Pages opened during start-up come forward as they are made; the editor to activate is
    // chosen once, when start-up ends.
    if (!started || editorPage->count() < 2 || !AppSlots::EditorFactory)
        return;
    QWidget *page = editorPage->currentWidget();
    for (int i = 0; i < AppSlots::EditorFactory->GetEditorCount(); ++i) {
        IEditorPtr e = AppSlots::EditorFactory->GetEditor(i);
        if (e && page && e->GetEditControl() && page->isAncestorOf(e->GetEditControl())) {
            if (e != AppSlots::ActiveEditor)
                e->Activate();
            break;
        }
    }
    showActiveEditorTags();
}

// Returns true at once when no project is open. Otherwise it returns false if the user says No,
// and else it returns closeProject's result, which is false while a changed editor stays open.
bool TMainForm::closeOpenProjectFirst(const QString &question)
{
    if (!m_ctx.project->isOpen)
        return true;
    const TMsgResult answer = UserDialogs().MessageBox(
        TMsgKind::Warning, QString(),
        QStringLiteral("Project \"%1\" is currently open.\r\n\r\n").arg(m_ctx.project->projectName)
            + question,
        mbYesNo, mrYes); // safe: each changed editor still asks before it closes
    if (answer != mrYes)
        return false;
    return closeProject();
}

// The path leaves the recent-projects list before anything else, even when the file turns out to
// be missing. The current project must close first, or the opening stops.
void TMainForm::doOpenProject(const QString &path)
{
    m_ctx.commands->RemoveRecentProject(path);
    if (!QFileInfo(path).isFile()) {
        ShowError(QStringLiteral("Unable to open project: %1").arg(path));
        return;
    }
    if (!closeOpenProjectFirst(QStringLiteral("Close all files and open a new project?")))
        return;
    setStatusMessage(QStringLiteral("Opening Project: ") + QFileInfo(path).fileName());
    // An unchanged tag file is read on another thread while the rest of the opening goes on.
    m_ctx.project->backgroundTagLoad = true;
    // m_tagsPending is read after OpenProject, so it is true only when the tag file is still
    // loading once the call returns; tagsArrived then finishes the project tags.
    m_ctx.project->OnTagsLoaded = [this] { tagsArrived(); };
    const bool opened = m_ctx.project->OpenProject(path);
    m_tagsPending = m_ctx.project->TagsLoading();
    if (!opened && !m_ctx.project->isOpen) {
        // The project refused the file and said why; nothing further applies to it.
        setStatusMessage(QString());
        updateCaption();
        return;
    }
    // Files that vanished are dropped, and the user is told which.
    if (m_ctx.project->files.Count() < 100) {
        QStringList missing;
        m_ctx.project->GetMissingFiles(missing);
        if (!missing.isEmpty()) {
            QString text = QStringLiteral("The following project files do not exist and have "
                                          "been removed:\r\n");
            for (const QString &name : missing) {
                if (m_ctx.project->RemoveFile(name, false).isEmpty())
                    ShowError(QStringLiteral("Unable to remove project file: ") + name);
                text += name + QStringLiteral("\r\n");
            }
            ShowWarning(text);
        }
    }
    // The program arguments follow the project.
    m_argForm->Clear();
    m_argForm->SetHistory(m_ctx.project->clargs);
    m_argForm->SetCurrentArgs(m_ctx.project->clInUse);
    m_argForm->SetGetRows(m_ctx.project->getargs);
    m_argForm->SetPostRows(m_ctx.project->postargs);
    maintainProjectFiles();
    // While the tags are still loading, the project tags are built by tagsArrived instead.
    if (!m_tagsPending) // else once the tags are in
        maintainProjectTags();
    updateCaption();
    maybeShowProjectErrors();
    ensureDebugSession();
    if (!m_ctx.project->CanDebug())
        maybeShowTip(QString::fromLatin1(Tips::DebugUnavail));
    // The files open when the project was closed come back at their lines, one per pass of
    // the event loop once the tags are in; the status text goes when the last is back.
    beginRestore(m_ctx.project->openFiles.Keys());
}

// Shows the tag error dialog only when the project recorded tag errors, and fills it from them
// first.
void TMainForm::maybeShowProjectErrors()
{
    if (m_ctx.project->tagErrors.Count() == 0)
        return;
    m_projErrorForm->Fill(m_ctx.project->tagErrors);
    RunDialog(m_projErrorForm);
}

// The project is re-tagged before the tree and the tag views are rebuilt, so they show the new
// file list.
void TMainForm::fileListChangeEvent()
{
    m_ctx.project->TagProject(true);
    maybeShowProjectErrors();
    maintainProjectFiles();
    maintainProjectTags();
}

void TMainForm::mainFileChangeEvent(const QString &oldMainFile)
{
    maintainProjectFiles();
    if (m_debug)
        m_debug->mainFileChangeEvent(oldMainFile);
}

void TMainForm::maintainProjectFiles()
{
    m_projectTree->maintainProjectFiles(*m_ctx.project, m_ctx.config->phpExtensions,
                                        m_ctx.config->imageExtensions);
}

// Returns false, and leaves the project open, when a changed editor survives CloseAll. Each named
// editor is recorded with its caret line; untitled ones are skipped. A legacy project file is
// saved whole, while other kinds write only the open-file list, and that happens before the
// editors close.
bool TMainForm::closeProject()
{
    // Which files were open, and where, is kept with the project; those an opening had still
    // to bring back among them.
    const QStringList notBack = abandonRestore();
    // The record is rebuilt from scratch: files still queued for the restore come first, then
    // every named editor.
    m_ctx.project->ClearOpenFiles();
    for (const QString &name : notBack)
        m_ctx.project->SetOpenFile(name, 1);
    if (AppSlots::EditorFactory) {
        for (int i = AppSlots::EditorFactory->GetEditorCount() - 1; i >= 0; --i) {
            IEditorPtr e = AppSlots::EditorFactory->GetEditor(i);
            if (!e || e->GetFileName().isEmpty())
                continue;
            m_ctx.project->SetOpenFile(e->GetFilePath(), 1);
            m_ctx.project->SetFileLine(e->GetFilePath(), e->GetCaretPos().y());
        }
    }
    // pkLegacy projects keep the open-file list inside the project file, so the whole project is
    // saved.
    if (m_ctx.project->fileKind == pkLegacy)
        m_ctx.project->SaveProject(false);
    else
        m_ctx.project->WriteOpenFiles();
    // CloseAll lets each changed editor ask first; any still modified afterwards means the user
    // kept it.
    DoCloseAllFiles();
    if (AppSlots::EditorFactory) {
        for (int i = 0; i < AppSlots::EditorFactory->GetEditorCount(); ++i) {
            IEditorPtr e = AppSlots::EditorFactory->GetEditor(i);
            if (e && e->IsModified()) {
                if (!notBack.isEmpty()) // the project stays: the rest still comes back
                    beginRestore(notBack);
                return false;
            }
        }
    }
    // The teardown runs only once every editor is gone: panes, search, debug session, arguments,
    // tags, the project itself, and live checks.
    outputAreaClear();
    if (m_projectSearch)
        m_projectSearch->ProjectClosed();
    if (m_debug)
        m_debug->releaseDebugSession();
    m_argForm->Clear();
    m_tagNavigators->removeProjectTags();
    m_ctx.project->CloseProject(); // a tag file still loading is dropped
    m_tagsPending = false;
    if (m_liveChecks)
        m_liveChecks->ProjectClosed();
    maintainProjectFiles();
    updateCaption();
    return true;
}

// Opens the properties dialog on its options page in new-project mode. Only if it is accepted and
// a project is then open are the caption and the tags brought up to date.
void TMainForm::newProject()
{
    if (!closeOpenProjectFirst(QStringLiteral("Close it and start a new project?")))
        return;
    if (!runPropsForm(TProjectPropsForm::pgOptions, true))
        return;
    if (m_ctx.project->isOpen) {
        updateCaption();
        m_ctx.project->TagProject(true);
    }
    maintainProjectFiles();
    maintainProjectTags();
    maybeShowProjectErrors();
}

void TMainForm::openProject()
{
    // The panes are cleared before the dialog appears, so they are empty even when the user
    // cancels.
    outputAreaClear();
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open");
    request.directory = m_ctx.config->defaultProjectDir;
    request.filter = WindowsFilterToQt(
        QStringLiteral("Quorvant Studio Projects (*.qvdb;*.zpf)|*.qvdb;*.zpf"));
    const QStringList files = UserDialogs().OpenFileNames(request);
    if (files.isEmpty())
        return;
    // Only the first selected file is opened. The settings are saved afterwards whether or not the
    // opening succeeded.
    doOpenProject(files.constFirst());
    m_ctx.config->SaveSettings();
}

void TMainForm::saveProjectAs()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Save As");
    request.defaultExt = QStringLiteral("qvdb");
    request.directory = m_ctx.project->projectDirectory;
    request.filter = WindowsFilterToQt(QStringLiteral("Quorvant Studio Project (*.qvdb)|*.qvdb"));
    const QString file = UserDialogs().SaveFileName(request);
    if (file.isEmpty())
        return;
    // The file left behind goes to the recent projects only once the project has moved.
    const QString previous = m_ctx.project->GetProjectFileName();
    if (m_ctx.project->SaveProjectAs(file, true))
        m_ctx.commands->AddRecentProject(previous);
}

void TMainForm::browseProjectFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_ctx.project->projectDirectory));
}

// Only files the project holds are handled. A ".glade" suffix, matched case-sensitively, runs
// Glade on the full path; other files open only when their extension is in the editable list, and
// the rest are ignored.
void TMainForm::projectFileTreeDblClick()
{
    const QString path = TProjectTree::PathOf(projectFileTree->currentItem());
    if (path.isEmpty() || !m_ctx.project->HasFile(path))
        return;
    if (QFileInfo(path).suffix() == QLatin1String("glade")) { // exactly; ".GLADE" is a file
        RunGladeOn(m_ctx.project->FullPath(path));
        return;
    }
    if (HasExtensionInList(path, m_ctx.config->editableExtensions))
        openOrActivateFile(path);
}

void TMainForm::actPFilesOpenExecute()
{
    projectFileTreeDblClick();
}

// The question defaults to No. An editor showing the removed file is found by its full path and
// closed.
void TMainForm::actPFilesRemoveExecute()
{
    const TMsgResult answer = UserDialogs().MessageBox(
        TMsgKind::Warning, QString(),
        QStringLiteral("Are you sure you want to remove this file from the project?"), mbYesNo,
        mrNo);
    if (answer != mrYes)
        return;
    const QString path = TProjectTree::PathOf(projectFileTree->currentItem());
    if (path.isEmpty() || !m_ctx.project->HasFile(path))
        return;
    const QString removed = m_ctx.project->RemoveFile(path, true);
    if (removed.isEmpty()) {
        ShowError(QStringLiteral("Unable to remove selected file"));
        return;
    }
    if (AppSlots::EditorFactory) {
        if (IEditorPtr e = AppSlots::EditorFactory->FindEditor(m_ctx.project->FullPath(removed)))
            e->Close();
    }
}

void TMainForm::actPFilesSetMainExecute()
{
    const QString path = TProjectTree::PathOf(projectFileTree->currentItem());
    if (path.isEmpty() || !m_ctx.project->HasFile(path))
        return;
    // While debugging, the main file changes only after the user confirms; the default answer is
    // Cancel.
    if (DebugSessionActive()) {
        const TMsgResult answer = UserDialogs().MessageBox(
            TMsgKind::Warning, QString(),
            QStringLiteral("This action will reset the current debug session. Continue?"),
            mbYes | mbCancel, mrCancel);
        if (answer != mrYes)
            return;
    }
    if (!m_ctx.project->SetMainFile(path))
        ShowError(QStringLiteral("Unable to set selected file as main"));
}

void TMainForm::actPFilesAddExecute()
{
    if (!m_ctx.project->isOpen)
        return; // a file added now would land in the next project opened
    if (!runPropsForm(TProjectPropsForm::pgFiles, false))
        return;
    maintainProjectFiles();
    maintainProjectTags();
}

// A negative page keeps whatever page the dialog showed last. The add-files filter is refreshed on
// every run from the current open filter.
bool TMainForm::runPropsForm(int page, bool newProjectMode)
{
    m_propsForm->addFilesFilter = WindowsFilterToQt(m_ctx.commands->OpenFilter());
    if (page >= 0)
        m_propsForm->pageControl->setCurrentIndex(page);
    m_propsForm->newProjectMode = newProjectMode;
    return RunDialog(m_propsForm) == QDialog::Accepted;
}

// Follow-up work depends on what the accepted dialog reports: a changed file list re-tags the
// project, a changed main file redraws the tree, and forceRebuild cleans the project.
void TMainForm::editProjectProperties()
{
    if (!runPropsForm(-1, false))
        return;
    if (m_propsForm->filesChanged)
        fileListChangeEvent();
    if (m_propsForm->mainFileChanged)
        maintainProjectFiles();
    if (m_ctx.project->forceRebuild)
        cleanProject();
}

void TMainForm::CreatePopupMenus()
{
    // Each action is owned by the main window and carries its hint as status-bar text.
    const auto make = [this](const char *caption, const char *hint) {
        auto *a = new QAction(QString::fromLatin1(caption), this);
        a->setStatusTip(QString::fromLatin1(hint));
        return a;
    };
    actPFilesOpen = make("Open In Editor", "Open the highlighted file in the editor");
    actPFilesRemove = make("Remove From Project", "Remove the highlighted file from the project");
    actPFilesSetMain = make("Set As Main File", "");
    actPFilesAdd = make("Add To Project...", "Add more files to the project");
    actPFilesExpandAll = make("Expand All", "");
    actPFilesCollapseAll = make("Collapse All", "");
    connect(actPFilesOpen, &QAction::triggered, this, &TMainForm::actPFilesOpenExecute);
    connect(actPFilesRemove, &QAction::triggered, this, &TMainForm::actPFilesRemoveExecute);
    connect(actPFilesSetMain, &QAction::triggered, this, &TMainForm::actPFilesSetMainExecute);
    connect(actPFilesAdd, &QAction::triggered, this, &TMainForm::actPFilesAddExecute);
    connect(actPFilesExpandAll, &QAction::triggered, projectFileTree, &QTreeWidget::expandAll);
    connect(actPFilesCollapseAll, &QAction::triggered, projectFileTree,
            &QTreeWidget::collapseAll);
    m_treeMenu = new QMenu(this);
    m_treeMenu->addAction(actPFilesOpen);
    m_treeMenu->addAction(actPFilesRemove);
    m_treeMenu->addAction(actPFilesSetMain);
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(actPFilesAdd);
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(actPFilesExpandAll);
    m_treeMenu->addAction(actPFilesCollapseAll);
    // updateActions runs before the menu pops up, so the entries reflect the item under the click.
    connect(projectFileTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        updateActions();
        m_treeMenu->popup(projectFileTree->viewport()->mapToGlobal(p));
    });
    connect(projectFileTree, &QTreeWidget::itemDoubleClicked, this,
            &TMainForm::projectFileTreeDblClick);

    actSaveOutput = make("Save Output...", "");
    actClearOutput = make("Clear", "");
    connect(actSaveOutput, &QAction::triggered, this, &TMainForm::saveOutputClick);
    connect(actClearOutput, &QAction::triggered, this, &TMainForm::outputAreaClear);
    m_outputMenu = new QMenu(this);
    m_outputMenu->addAction(actSaveOutput);
    m_outputMenu->addAction(actClearOutput);
    // Both panes share one menu; Save Output writes whichever pane is in front, as saveOutputClick
    // picks it.
    for (QWidget *pane : {static_cast<QWidget *>(buildMemo), static_cast<QWidget *>(outputMemo)}) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint &p) {
            m_outputMenu->popup(pane->mapToGlobal(p));
        });
    }
}
