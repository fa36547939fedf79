// The Project Properties dialog's behaviour: loading the controls from the project, the
// new-project flow with its name and directory tracking, the buttons of every page, the
// checks of OK and the copy of the controls back into the project.
#include "projectpropsform.h"

#include "addtreeform.h"
#include "common/filefilter.h"
#include "common/userdialogs.h"
#include "feutils/feutils.h"
#include "settings/ui/listboxhelpers.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "tags/composer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

namespace
{

// Replaces every item in the list with the given texts, kept in their given order.
void SetList(QListWidget *list, const QStringList &items)
{
    list->clear();
    list->addItems(items);
}

// Checks the button whose id equals index and unchecks all the others. Exclusivity is off while
// the loop runs because an exclusive QButtonGroup will not uncheck its checked button. It is
// turned back on afterwards so that user clicks stay one-of-many.
void CheckIndex(QButtonGroup *group, int index)
{
    // A code outside the group leaves no button checked.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(group->id(b) == index);
    group->setExclusive(true);
}

// The file and include lists use this to skip an entry that differs from an existing one only in
// letter case.
bool ContainsNoCase(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

} // namespace

// Returns the item texts in list order, and an empty list when the widget is empty.
QStringList TProjectPropsForm::ListTexts(const QListWidget *list) const
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QString TProjectPropsForm::ProjectsRoot() const
{
    // Without a default project directory, new projects go to the user's home.
    const QString dir = m_config ? m_config->defaultProjectDir : QString();
    return dir.isEmpty() ? QDir::homePath() : dir;
}

// Fills every page from the project and ends name and directory tracking. showEvent, hideEvent and
// NewProjectFlow all use it to drop whatever the controls held before.
void TProjectPropsForm::LoadControls()
{
    nameTracking = dirTracking = false;
    edProjectName->setText(m_project->projectName);
    edProjectDir->setText(m_project->projectDirectory);
    edProjectFile->setText(m_project->GetProjectFileName());
    // The modified flags are cleared so that DirExit, which acts only on a modified directory
    // field, ignores the values just loaded.
    for (QLineEdit *e : {edProjectName, edProjectDir, edProjectFile, edInstallPath})
        e->setModified(false);
    SetList(lbFiles, m_project->files.Keys());
    RebuildMainFileList();
    // findText gives -1 when the project's main file is not in the file list, so no main file is
    // shown.
    cbMainFile->setCurrentIndex(
        cbMainFile->findText(m_project->mainFile, Qt::MatchExactly | Qt::MatchCaseSensitive));
    SetIcon(m_project->icon);
    // SetIcon leaves iconFileName empty for a missing file, a relative name without a project
    // directory, or a name not ending in ".ico". In each of those cases the project's own icon is
    // cleared here, before any save.
    if (iconFileName.isEmpty())
        m_project->icon.clear();
    cbLinkStatic->setChecked(m_project->linkStatic);
    cbProfile->setChecked(m_project->profile);
    cbOverrideLibs->setChecked(m_project->overrideDefaultLibs);
    // A type outside the combo's range, for example 7 with five entries, shows no selection, which
    // bOKClick then rejects with MsgNoType.
    cbProjectType->setCurrentIndex(m_project->projectType >= 0 &&
                                           m_project->projectType < cbProjectType->count()
                                       ? m_project->projectType
                                       : -1);
    CheckIndex(rgBuildType, m_project->btype);
    CheckIndex(rgLangCompat, m_project->langCompat);
    edInstallPath->setText(m_project->installPath);
    // An empty stored port shows as 8080, and saveToProjectProp stores that value for a type-4
    // project.
    edServerPort->setText(m_project->microWebPort.isEmpty() ? QStringLiteral("8080")
                                                            : m_project->microWebPort);
    ShowOptionalPages(m_project->projectType);
    SetList(lbUsedLibs, m_project->libUse);
    SetList(lbIncludeDirs, m_project->includeDirs);
    SetList(lbLibDirs, m_project->libDirs);
    SetList(lbLinkedProjects, m_project->linkedProjects);
    bAddTree->setEnabled(addTreeForm != nullptr);
    // The library list is refreshed only after the used libraries and library directories are
    // loaded, because it leaves out used names and searches those directories.
    bRefreshLibsClick();
    UpdateFileCount();
}

// Spontaneous show events, which come from the window system, are ignored so that edits survive a
// minimise and restore. Only a show the program asks for reloads the controls.
void TProjectPropsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    LoadControls();
    // Cleared after loading so that the results describe only this showing.
    filesChanged = mainFileChanged = false;
    if (newProjectMode)
        NewProjectFlow();
}

// Reloading from the project drops every unsaved edit. Clearing newProjectMode means the next
// showing edits the open project unless the caller sets the flag again.
void TProjectPropsForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    // Whatever was not saved is dropped.
    LoadControls();
    newProjectMode = false;
}

// Closes the current project and reloads the controls from it before proposing a name, directory
// and file under the projects root.
void TProjectPropsForm::NewProjectFlow()
{
    m_project->CloseProject();
    LoadControls();
    const QString root = IncludeTrailingDelimiter(ProjectsRoot());
    edProjectDir->setText(root);
    edProjectFile->setText(root);
    edProjectName->setText(QStringLiteral("new_project1"));
    nameTracking = dirTracking = true;
    // With tracking on, the directory and file fields are derived from the name. For example, root
    // "/home/u/" with '/' as the delimiter gives "/home/u/new_project1/" and
    // "/home/u/new_project1/new_project1.qvdb".
    NameChanged();
    bClearIconClick();
    UpdateFileCount();
    // The proposed values are not counted as file or main-file changes.
    newProjectMode = filesChanged = mainFileChanged = false;
    edProjectName->selectAll();
    // The name field gets focus only when the Options page is the one showing.
    if (pageControl->currentIndex() == pgOptions)
        edProjectName->setFocus();
}

// Each of the four path and name fields runs its exit handler when it loses focus. The event is
// still passed on, so the field handles focus-out as usual.
bool TProjectPropsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == edProjectName)
            NameExit();
        else if (watched == edProjectDir)
            DirExit();
        else if (watched == edProjectFile)
            FileExit();
        else if (watched == edInstallPath)
            InstallPathExit();
    }
    return QDialog::eventFilter(watched, event);
}

// Does nothing once tracking has ended. Otherwise every edit rewrites both fields: name "shop"
// under root "/p/" gives "/p/shop/" and "/p/shop/shop.qvdb".
void TProjectPropsForm::NameChanged()
{
    if (!nameTracking)
        return;
    const QString root = IncludeTrailingDelimiter(ProjectsRoot());
    const QString name = edProjectName->text();
    const QString dir = IncludeTrailingDelimiter(root + name);
    edProjectDir->setText(dir);
    edProjectFile->setText(dir + name + QStringLiteral(".qvdb"));
}

// After the name field is left, later name edits no longer move the directory or file.
void TProjectPropsForm::NameExit()
{
    nameTracking = false;
}

// Runs only after a real edit and then clears the modified flag, so repeated focus-outs do
// nothing. While directory tracking is on, the file keeps its name but moves into the new
// directory. For example, "/q/x" with file "/p/shop/shop.qvdb" gives "/q/x/shop.qvdb". Tracking
// then stops.
void TProjectPropsForm::DirExit()
{
    if (!edProjectDir->isModified())
        return;
    edProjectDir->setModified(false);
    if (!dirTracking)
        return;
    edProjectFile->setText(IncludeTrailingDelimiter(edProjectDir->text()) +
                           QFileInfo(edProjectFile->text()).fileName());
    dirTracking = false;
}

// Appends ".qvdb" unless the text already ends in exactly that extension, for example "shop"
// becomes "shop.qvdb" and "shop.txt" becomes "shop.txt.qvdb". An empty field stays empty.
void TProjectPropsForm::FileExit()
{
    const QString text = edProjectFile->text();
    if (text.isEmpty())
        return;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || text.mid(dot) != QLatin1String(".qvdb"))
        edProjectFile->setText(text + QStringLiteral(".qvdb"));
}

// Trailing backslashes are trimmed on both sides, so "C:\p\" and "C:\p" count as the same
// directory. A match shows an error, empties the field and puts focus back on it.
void TProjectPropsForm::InstallPathExit()
{
    const QString install = edInstallPath->text();
    if (install.isEmpty() ||
        TrimTrailingBackslashes(edProjectDir->text()) != TrimTrailingBackslashes(install))
        return;
    UserDialogs().MessageBox(TMsgKind::Error, QString(),
                             QString::fromLatin1(MsgInstallIsProjectDir), mbOK, mrOK);
    edInstallPath->clear();
    edInstallPath->setFocus();
}

// The dialog starts in the typed directory if it exists, otherwise in its parent if that exists,
// otherwise with no start. For example, a missing "/p/shop/" is trimmed to "/p/shop" and starts at
// "/p".
void TProjectPropsForm::bBrowseDirClick()
{
    QString start = edProjectDir->text();
    if (!QFileInfo(start).isDir()) {
        QString trimmed = start;
        if (trimmed.endsWith(PathDelimiter()))
            trimmed.chop(1);
        const QString parent = trimmed.left(trimmed.lastIndexOf(PathDelimiter()));
        start = QFileInfo(parent).isDir() ? parent : QString();
    }
    const QString dir = UserDialogs().SelectDirectory(QStringLiteral("Select Directory"), start);
    if (dir.isEmpty())
        return;
    edProjectDir->setText(dir);
    // setText clears the modified flag, and DirExit acts only on a modified field. Setting the
    // flag makes a browsed directory count as an edit, so while tracking it also moves the project
    // file.
    edProjectDir->setModified(true);
    DirExit();
}

void TProjectPropsForm::bBrowseFileClick()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Project File");
    request.directory = ProjectsRoot();
    request.filter = QtFileFilter(QString::fromLatin1(ProjectFilter));
    request.defaultExt = QStringLiteral("qvdb");
    const QString file = UserDialogs().SaveFileName(request);
    if (file.isEmpty())
        return;
    edProjectFile->setText(file);
    // Makes sure the chosen name carries the ".qvdb" extension even when the dialog returned it
    // without one.
    FileExit();
}

void TProjectPropsForm::bBrowseInstallClick()
{
    // Starts from the project's saved directory, not the field. The check that follows compares
    // against the field.
    const QString dir = UserDialogs().SelectDirectory(QStringLiteral("Select Directory"),
                                                      m_project->projectDirectory);
    if (dir.isEmpty())
        return;
    edInstallPath->setText(dir);
    InstallPathExit();
}

// Clears first, so any rejected name leaves no icon and an empty iconFileName.
void TProjectPropsForm::SetIcon(const QString &fileName)
{
    imgIcon->clear();
    iconFileName.clear();
    if (fileName.isEmpty())
        return;
    // A relative icon lives in the project directory; the name is kept as the project has it.
    const QString path = IsRelativePath(fileName) && !m_project->projectDirectory.isEmpty()
                             ? m_project->FullPath(fileName)
                             : fileName;
    const QFileInfo fi(path);
    // Exactly ".ico": the resource compiler takes nothing else.
    if (IsRelativePath(path) || !fi.isFile() || !fileName.endsWith(QLatin1String(".ico")))
        return;
    QPixmap pixmap(path);
    if (!pixmap.isNull())
        imgIcon->setPixmap(pixmap.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The name is kept even when the pixmap fails to load, as long as the file exists and ends in
    // ".ico". In that case there is simply no preview.
    iconFileName = fileName;
}

// Starts in the typed project directory, or in the configured default when the field is empty.
// Only the first chosen file is used.
void TProjectPropsForm::bLoadIconClick()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Load Icon");
    request.directory = edProjectDir->text().isEmpty()
                            ? (m_config ? m_config->defaultProjectDir : QString())
                            : edProjectDir->text();
    request.filter = QtFileFilter(QStringLiteral("Icon Files (*.ico)|*.ico"));
    const QStringList files = UserDialogs().OpenFileNames(request);
    if (files.isEmpty())
        return;
    SetIcon(files.constFirst());
    // A rejected choice clears the project's icon at once, not only on save.
    if (iconFileName.isEmpty())
        m_project->icon.clear();
}

// Only the dialog's state changes here. The project's icon follows when saveToProjectProp copies
// iconFileName.
void TProjectPropsForm::bClearIconClick()
{
    iconFileName.clear();
    imgIcon->clear();
}

// Rebuilds the main-file choices from the file list, sorted case-insensitively. It keeps the
// current selection if that name is still listed and otherwise shows none.
void TProjectPropsForm::RebuildMainFileList()
{
    const QString selected = cbMainFile->currentText();
    QStringList names = ListTexts(lbFiles);
    names.sort(Qt::CaseInsensitive);
    cbMainFile->clear();
    cbMainFile->addItems(names);
    cbMainFile->setCurrentIndex(
        selected.isEmpty()
            ? -1
            : cbMainFile->findText(selected, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TProjectPropsForm::UpdateFileCount()
{
    lblFileCount->setText(QString::number(lbFiles->count()) + QStringLiteral(" project files"));
}

// Chosen files are stored relative to the directory typed in the field. Because present grows
// inside the loop, duplicates are skipped, ignoring case, both against the list and within one
// selection. A cancelled dialog adds nothing.
void TProjectPropsForm::bAddFilesClick()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open");
    if (QFileInfo(edProjectDir->text()).isDir())
        request.directory = edProjectDir->text();
    request.filter = addFilesFilter;
    request.multiSelect = true;
    const QStringList files = UserDialogs().OpenFileNames(request);
    QStringList present = ListTexts(lbFiles);
    for (const QString &f : files) {
        const QString rel = MakeRelativePath(f, edProjectDir->text());
        if (ContainsNoCase(present, rel))
            continue;
        present << rel;
        lbFiles->addItem(rel);
    }
    RebuildMainFileList();
    UpdateFileCount();
}

void TProjectPropsForm::bRemoveFilesClick()
{
    DeleteSelectedItems(lbFiles);
    // The selection is cleared before the rebuild, so removing any file, even another one, leaves
    // no main file chosen.
    cbMainFile->setCurrentIndex(-1);
    RebuildMainFileList();
    UpdateFileCount();
}

// The Add Source Tree dialog writes straight into lbFiles through targetList. Its result is
// ignored, and the main-file list and count are rebuilt either way.
void TProjectPropsForm::bAddTreeClick()
{
    if (!addTreeForm)
        return;
    if (m_config && !m_config->phpExtensions.isEmpty())
        addTreeForm->edExtensions->setText(m_config->phpExtensions.join(QStringLiteral(", ")));
    addTreeForm->targetList = lbFiles;
    addTreeForm->baseDirectory = edProjectDir->text();
    addTreeForm->SetStartDirectory(edProjectDir->text());
    // Tests can answer through DialogRunner without entering a modal loop.
    if (DialogRunner)
        DialogRunner(addTreeForm);
    else
        addTreeForm->exec();
    RebuildMainFileList();
    UpdateFileCount();
}

void TProjectPropsForm::bFromComposerClick()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open composer.json");
    if (QFileInfo(edProjectDir->text()).isDir())
        request.directory = edProjectDir->text();
    request.filter = QStringLiteral("Composer files (composer.json)|composer.json");
    const QStringList chosen = UserDialogs().OpenFileNames(request);
    if (chosen.isEmpty())
        return;
    QStringList extensions = m_config ? m_config->phpExtensions : QStringList();
    // Without configured extensions only "php" files are taken.
    if (extensions.isEmpty())
        extensions << QStringLiteral("php");
    TComposerProject composer;
    QString error;
    if (!ReadComposerProject(chosen.first(), extensions, composer, &error)) {
        // Nothing is taken from a file that cannot be read.
        const QString text = QStringLiteral("Unable to read %1: %2").arg(chosen.first(), error);
        UserDialogs().MessageBox(TMsgKind::Error, QString(), text, mbOK, mrOK);
        return;
    }
    if (!m_project->isOpen) {
        // A new project lives where composer.json is and is named after its package.
        const QString dir = IncludeTrailingDelimiter(composer.dir);
        // An invalid package name leaves the typed name in place, though the file is still placed
        // in the composer directory.
        if (IsValidName(composer.name))
            edProjectName->setText(composer.name);
        // Tracking ends so that later name or directory edits do not overwrite the directory taken
        // from composer.json.
        nameTracking = dirTracking = false;
        edProjectDir->setText(dir);
        edProjectFile->setText(dir + edProjectName->text() + QStringLiteral(".qvdb"));
    }
    QStringList present = ListTexts(lbFiles);
    for (const QString &f : std::as_const(composer.files)) {
        // Paths are made relative to the directory field, which for a new project now holds the
        // composer directory.
        const QString rel = MakeRelativePath(f, edProjectDir->text());
        if (ContainsNoCase(present, rel))
            continue;
        present << rel;
        lbFiles->addItem(rel);
    }
    // The vendor directory is added only once, ignoring case.
    if (!ContainsNoCase(ListTexts(lbIncludeDirs), composer.vendorDir))
        lbIncludeDirs->addItem(composer.vendorDir);
    RebuildMainFileList();
    UpdateFileCount();
}

void TProjectPropsForm::bResetMainClick()
{
    cbMainFile->setCurrentIndex(-1);
    // Set here directly because saveToProjectProp sets it only when the combo text differs from
    // the project's main file.
    mainFileChanged = true;
}

void TProjectPropsForm::bTagProjectClick()
{
    // Declining leaves the project untouched. Accepting copies all controls into the project and
    // saves it.
    if (UserDialogs().MessageBox(TMsgKind::Information, QString(),
                                 QString::fromLatin1(MsgTagProject), mbYesNo, mrNo) != mrYes)
        return;
    // A file list saved here must still count as changed when OK follows.
    filesChanged = saveToProjectProp() || filesChanged;
    m_project->SaveProject(true);
}

// Collects libraries from the configured library paths relative to the home directory, then from
// the listed library directories relative to the directory field. It leaves out runtime libraries
// and the ones already used. A name found more than once is added once, compared case-sensitively.
void TProjectPropsForm::bRefreshLibsClick()
{
    QStringList found, names;
    const QStringList excluded = m_config ? m_config->runtimeLibraries : QStringList();
    if (m_config) {
        ListLibraries(m_config->libraryPaths, m_config->home, found, excluded);
        names << found;
    }
    ListLibraries(ListTexts(lbLibDirs), edProjectDir->text(), found, excluded);
    names << found;
    const QStringList used = ListTexts(lbUsedLibs);
    lbAvailableLibs->clear();
    for (const QString &n : names) {
        if (!used.contains(n) && lbAvailableLibs->findItems(n, Qt::MatchExactly).isEmpty())
            lbAvailableLibs->addItem(n);
    }
}

void TProjectPropsForm::bAddLinkedClick()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open");
    request.directory = m_config ? m_config->defaultProjectDir : QString();
    request.filter = QtFileFilter(QString::fromLatin1(ProjectFilter));
    const QStringList files = UserDialogs().OpenFileNames(request);
    // Only the first chosen name is added, and only if it exists as a file.
    if (!files.isEmpty() && QFileInfo(files.constFirst()).isFile())
        lbLinkedProjects->addItem(files.constFirst());
}

// The Ambleport page shows only for type 4. The library-creation and web pages stay hidden for
// every type.
void TProjectPropsForm::ShowOptionalPages(int projectType)
{
    pageControl->setTabVisible(pgAmbleport, projectType == 4);
    pageControl->setTabVisible(pgLibraryCreation, false);
    pageControl->setTabVisible(pgWeb, false);
}

// Turns to the Options page and focuses the offending control before showing the error.
void TProjectPropsForm::FailOn(QWidget *control, const char *message)
{
    pageControl->setCurrentIndex(pgOptions);
    control->setFocus();
    UserDialogs().MessageBox(TMsgKind::Error, QString(), QString::fromLatin1(message), mbOK, mrOK);
}

// Checks run in order: type, name, directory, file. Each failure stops OK on the Options page with
// the dialog still open.
void TProjectPropsForm::bOKClick()
{
    FileExit(); // pressing OK leaves the field being edited
    if (cbProjectType->currentIndex() < 0)
        return FailOn(cbProjectType, MsgNoType);
    if (!IsValidName(edProjectName->text()))
        return FailOn(edProjectName, MsgBadName);
    const QString dir = edProjectDir->text();
    // A missing directory is offered for creation. Declining keeps the dialog open. The result of
    // mkpath is not used here; a directory still missing makes ProjectFileInDirectory return empty
    // below.
    if (!QFileInfo(dir).isDir()) {
        pageControl->setCurrentIndex(pgOptions);
        edProjectDir->setFocus();
        if (UserDialogs().MessageBox(TMsgKind::Information, QString(),
                                     QString::fromLatin1(MsgCreateDir), mbYesNo, mrYes) != mrYes)
            return;
        // With an empty directory nothing is created. A relative file name then stays relative and
        // fails with MsgBadFile.
        if (!dir.isEmpty())
            QDir().mkpath(dir);
    }
    const QString file = ProjectFileInDirectory(edProjectFile->text(), dir);
    if (file.isEmpty())
        return FailOn(edProjectFile, MsgBadFile);
    // The resolved full path replaces the typed one before saving, so the comparison below uses
    // the same name.
    edProjectFile->setText(file);
    // The OR keeps a file-list change already saved by Tag Project.
    filesChanged = saveToProjectProp() || filesChanged;
    // Saved, and under the name asked for: a save refused onto another file is no success.
    if (!m_project->SaveProject(false) || m_project->GetProjectFileName() != file)
        return FailOn(edProjectFile, MsgBadFile);
    // Shows the name the project actually saved under.
    edProjectFile->setText(m_project->GetProjectFileName());
    accept();
}

// The cut looks for either '/' or the platform delimiter. For example, "shop.qvdb" has no
// directory part and gives empty, and "sub/" has no file name and gives empty. With dir "/p",
// "sub/x.qvdb" gives "/p/sub/x.qvdb" if "/p/sub" exists.
QString TProjectPropsForm::ProjectFileInDirectory(const QString &text, const QString &dir)
{
    const QFileInfo typed(text);
    const qsizetype cut = qMax(text.lastIndexOf(QLatin1Char('/')),
                               text.lastIndexOf(PathDelimiter()));
    // Without a directory the file would land wherever the IDE runs; a relative one is
    // taken in the project directory.
    if (typed.fileName().isEmpty() || cut < 0)
        return {};
    const QString path = IsRelativePath(text) ? IncludeTrailingDelimiter(dir) + text : text;
    const QFileInfo resolved(path);
    if (IsRelativePath(path) || !resolved.absoluteDir().exists())
        return {};
    return path;
}

// The name, directory and file are written and the project saved before the file list is
// synchronised. The return value starts as SyncFileList's answer and becomes true if the required
// projects differ.
bool TProjectPropsForm::saveToProjectProp()
{
    m_project->projectName = edProjectName->text();
    m_project->projectDirectory = edProjectDir->text();
    // A name OK would refuse (Tag Project does not ask) leaves the project's file as it is.
    const QString file = ProjectFileInDirectory(edProjectFile->text(), edProjectDir->text());
    if (!file.isEmpty())
        m_project->SetProjectFileName(file);
    // The first save creates (or converts) the database the rest is written to.
    m_project->SaveProject(false);
    bool result = m_project->SyncFileList(ListTexts(lbFiles));
    // The comparison is by text, so an empty combo sets an empty main file when the project had
    // one.
    if (cbMainFile->currentText() != m_project->mainFile) {
        m_project->SetMainFile(cbMainFile->currentText());
        mainFileChanged = true;
    }
    const int type = cbProjectType->currentIndex();
    const int btype = rgBuildType->checkedId();
    // Only link-static, profile, type or build-type changes force a rebuild. Library overrides,
    // language compatibility and search paths do not.
    if (cbLinkStatic->isChecked() != m_project->linkStatic ||
        cbProfile->isChecked() != m_project->profile || type != m_project->projectType ||
        btype != m_project->btype)
        m_project->forceRebuild = true;
    m_project->linkStatic = cbLinkStatic->isChecked();
    m_project->profile = cbProfile->isChecked();
    m_project->overrideDefaultLibs = cbOverrideLibs->isChecked();
    m_project->projectType = type;
    m_project->installPath = edInstallPath->text();
    // The port is stored only for type 4. Other types keep whatever port the project had.
    if (type == 4)
        m_project->microWebPort = edServerPort->text();
    m_project->btype = btype;
    m_project->langCompat = rgLangCompat->checkedId();
    m_project->libUse = ListTexts(lbUsedLibs);
    m_project->includeDirs = ListTexts(lbIncludeDirs);
    m_project->libDirs = ListTexts(lbLibDirs);
    const QStringList linked = ListTexts(lbLinkedProjects);
    if (linked != m_project->linkedProjects) {
        m_project->linkedProjects = linked;
        result = true;
    }
    // The tabs follow the type just saved.
    ShowOptionalPages(type);
    m_project->icon = iconFileName;
    m_project->MarkOpen();
    return result;
}
