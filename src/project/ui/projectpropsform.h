// TProjectPropsForm, the "Project Properties" dialog: creates a project (new-project mode) and
// edits every setting of the open one — name, directory, file, type, icon, install path,
// files and main file, build options, search paths, libraries and required projects. It
// works on the one project model; every showing starts from the project's values.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TAddTreeForm;
class TFEConfig;
class TProjectProp;

class TProjectPropsForm : public QDialog
{
    Q_OBJECT
public:
    // The texts the dialog shows.
    static constexpr const char *MsgNoType = "You must select a project type";
    static constexpr const char *MsgBadName =
        "The project name is invalid.\r\n\r\nIt must consist only of lower case letters or "
        "dashes.";
    static constexpr const char *MsgCreateDir =
        "The specified project directory doesn't exist. Would you like to create it?";
    static constexpr const char *MsgBadFile = "Unable to create specified project file";
    static constexpr const char *MsgTagProject =
        "Tagging source files will save all current project settings. Continue?";
    static constexpr const char *MsgInstallIsProjectDir =
        "The installation directory must be different than the project directory.";
    static constexpr const char *ProjectFilter =
        "Quorvant Studio Projects (*.qvdb;*.zpf)|*.qvdb;*.zpf";
    // The type names in the order of the type codes.
    static QStringList ProjectTypeNames();
    enum Page {
        pgOptions,
        pgFiles,
        pgCompiler,
        pgLibraryCreation,
        pgWeb,
        pgSearchPaths,
        pgLibraries,
        pgAmbleport,
        pgRequired
    };

    TProjectPropsForm(TProjectProp *project, TFEConfig *config, QWidget *parent = nullptr);

    // Set before showing; the results read afterwards.
    bool newProjectMode = false;
    bool filesChanged = false;
    bool mainFileChanged = false;
    QString iconFileName;
    bool nameTracking = false;
    bool dirTracking = false;
    // The Add Files dialog's filter (the commands module's open filter), in the "a|b" form.
    QString addFilesFilter;
    // The Add Source Tree dialog "Add Tree..." shows (owned by the caller; may be null).
    TAddTreeForm *addTreeForm = nullptr;
    // Runs a modal child dialog; tests replace it to answer without a modal loop.
    std::function<int(QDialog *)> DialogRunner;

    // Copies every control into the project; true when the file list or the required
    // projects changed.
    bool saveToProjectProp();
    void LoadControls();

    // Controls, per page.
    QTabWidget *pageControl;
    QLineEdit *edProjectName, *edProjectDir, *edProjectFile, *edInstallPath, *edLaunchURL;
    QPushButton *bBrowseDir, *bBrowseFile, *bBrowseInstall, *bLoadIcon, *bClearIcon;
    QComboBox *cbProjectType;
    QLabel *imgIcon;
    QListWidget *lbFiles;
    QPushButton *bAddFiles, *bRemoveFiles, *bAddTree, *bFromComposer, *bResetMain, *bTagProject;
    QComboBox *cbMainFile;
    QLabel *lblFileCount;
    QCheckBox *cbLinkStatic, *cbProfile, *cbExtraDebug, *cbOverrideLibs;
    QButtonGroup *rgBuildType, *rgLangCompat;
    QListWidget *lbIncludeDirs, *lbLibDirs;
    QPushButton *bAddInclude, *bRemoveInclude, *bAddLibDir, *bRemoveLibDir;
    QListWidget *lbAvailableLibs, *lbUsedLibs;
    QPushButton *bRefreshLibs, *bAddLib, *bRemoveLib;
    QLineEdit *edServerPort;
    QListWidget *lbLinkedProjects;
    QPushButton *bAddLinked, *bRemoveLinked;
    QPushButton *bOK, *bCancel;

    // Handlers, callable by tests as the controls call them.
    void NameChanged();
    void NameExit();
    void DirExit();
    void FileExit();
    void InstallPathExit();
    void bBrowseDirClick();
    void bBrowseFileClick();
    void bBrowseInstallClick();
    void bLoadIconClick();
    void bClearIconClick();
    void bAddFilesClick();
    void bRemoveFilesClick();
    void bAddTreeClick();
    // Takes a composer.json: its project's own files, its vendor directory as an include
    // directory, and (for a new project) its directory and name.
    void bFromComposerClick();
    void bResetMainClick();
    void bTagProjectClick();
    void bRefreshLibsClick();
    void bAddLinkedClick();
    void bOKClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *CreateOptionsPage();
    QWidget *CreateFilesPage();
    QWidget *CreateCompilerPage();
    QWidget *CreateSearchPathsPage();
    QWidget *CreateLibrariesPage();
    QWidget *CreateAmbleportPage();
    QWidget *CreateRequiredPage();
    void NewProjectFlow();
    void RebuildMainFileList();
    void UpdateFileCount();
    void ShowOptionalPages(int projectType);
    void SetIcon(const QString &fileName);
    QString ProjectsRoot() const;
    // The project file a field names, a relative one taken in dir; empty when it has no
    // directory part or its directory does not exist.
    static QString ProjectFileInDirectory(const QString &text, const QString &dir);
    void FailOn(QWidget *control, const char *message);
    QStringList ListTexts(const QListWidget *list) const;

    TProjectProp *m_project;
    TFEConfig *m_config;
    QString m_dirAtEntry;
};
