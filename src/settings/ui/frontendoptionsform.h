// TFrontEndOptionsForm, the "Options" dialog: the IDE's settings (tool paths, project
// directory, switches, extension lists) and the compiler's configuration (home, paths,
// default libraries, ini settings). OK writes both qmtFE.ini and the configuration file;
// Cancel leaves the store untouched and the next showing starts from it again.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class TFEConfig;

class TFrontEndOptionsForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *MsgEditorsNotAffected =
        "Editors which are currently open will not be affected\r\nby the changes to the "
        "extension lists until they are reloaded.";
    static constexpr const char *MsgNewConfigFile =
        "Are you sure you want to use a new configuration file?";
    static constexpr const char *MsgBadCompiler =
        "The Quorvant Compiler binary was not found or is invalid";
    static constexpr const char *MsgCompilerSaid = "Quorvant Compiler binary said:\r\n%1";
    static constexpr const char *MsgAssociate =
        "Always open these PHP file types in Quorvant Studio?";
    static constexpr const char *MsgDisassociate =
        "Remove the association of these file types with Quorvant Studio?";
    enum Page { pgGeneral, pgCompiler, pgExtensions, pgPaths, pgLibraries, pgWeb, pgIni };

    explicit TFrontEndOptionsForm(TFEConfig *config, QWidget *parent = nullptr);
    ~TFrontEndOptionsForm() override;

    // The compiler's answer to --version for an executable (the driver's version query).
    std::function<QString(const QString &executable)> VersionQuery;
    // Associates (true) or disassociates the extensions with the IDE on the desktop.
    std::function<void(const QStringList &extensions, bool associate)> AssociateExtensions;

    bool extensionsChanged = false;

    // Fills every control from the store (dropping a configuration file named but not yet
    // accepted).
    void readFromFEConfig();
    // Copies the controls into the store and writes qmtFE.ini and the configuration file;
    // raises the file error of the first file that cannot be written.
    void saveToFEConfig();

    QTabWidget *pageControl;
    QLineEdit *edProjectDir, *edConfigFile, *edCompiler, *edTagger, *edHome;
    QPushButton *bBrowseProjectDir, *bBrowseConfig, *bBrowseCompiler, *bBrowseTagger, *bBrowseHome,
        *bTestSettings;
    QCheckBox *cbSplash, *cbBackups, *cbWorkspace, *cbTagging, *cbDebugging;
    QSpinBox *seDebugLevel;
    QListWidget *lbPHPExt, *lbXMLExt, *lbHTMLExt;
    QPushButton *bAddPHP, *bRemovePHP, *bAssociate, *bDisassociate, *bAddXML, *bRemoveXML,
        *bAddHTML, *bRemoveHTML;
    QListWidget *lbInclude, *lbLibrary;
    QPushButton *bAddInclude, *bRemoveInclude, *bAddLibrary, *bRemoveLibrary;
    QListWidget *lbAvailLibs, *lbDefaultLibs, *lbAvailWebLibs, *lbWebLibs;
    QPushButton *bRefreshLibs, *bAddLib, *bRemoveLib, *bRefreshWebLibs, *bAddWebLib, *bRemoveWebLib;
    QTableWidget *gridIni;
    QPushButton *bNewOption, *bRemoveOption;
    QPushButton *bOK, *bCancel;

    // The configuration file field was left: another existing file is read, after a question,
    // into the controls only; the store takes it with OK.
    void ConfigFileExit();
    // The configuration file whose values the controls show.
    QString ShownConfigFile() const;
    void bTestSettingsClick();
    void AddExtension(QListWidget *list);
    void RemoveExtension(QListWidget *list);
    void AssociateClick(bool associate);
    void RefreshLibraries();
    void bOKClick();

    void done(int result) override;

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *CreateGeneralPage();
    QWidget *CreateCompilerPage();
    QWidget *CreateExtensionsPage();
    QWidget *CreatePathsPage();
    QWidget *CreateLibraryPage(const QString &title, QListWidget *&available, QListWidget *&chosen,
                               QPushButton *&refresh, QPushButton *&add, QPushButton *&remove);
    QWidget *CreateIniPage();
    void BrowseFile(QLineEdit *edit, const QString &filter);
    void BrowseDirectory(QLineEdit *edit);

    // The compiler configuration of another file the user chose, shown but not yet accepted.
    const TFEConfig &ShownCompilerConfig() const;
    void ShowCompilerConfig(const TFEConfig &values);

    TFEConfig *m_config;
    std::unique_ptr<TFEConfig> m_pendingConfig;
    // The dialog is being closed: leaving the configuration field then asks nothing.
    bool m_closing = false;
};
