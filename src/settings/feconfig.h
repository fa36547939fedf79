// TFEConfig, the IDE's settings store: tool paths, feature switches, pane sizes, recent lists,
// file-extension lists and editor options, kept in qmtFE.ini and qmtKS.ini in the
// installation root, plus the values of the compiler's configuration file (compilerconfig.cpp).
// Every other part of the IDE reads its public fields.
#pragma once

#include "editoroptions.h"
#include "installroot.h"
#include "recentlist.h"

#include "common/hash.h"
#include "common/inifile.h"

#include <QString>
#include <QStringList>
#include <memory>

// Receives the extension lists after loading; the commands module implements it to attach
// them to its highlighters and file filters.
class IExtensionListsListener {
public:
    virtual ~IExtensionListsListener() = default;
    virtual void SetPHPExtensions(const QStringList &extensions) = 0;
    virtual void SetXMLExtensions(const QStringList &extensions) = 0;
    virtual void SetHTMLExtensions(const QStringList &extensions) = 0;
};

// A window's bounds and state as qmtFE.ini keeps them (ui/windowplacement.h moves them to and
// from a widget).
struct TWindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    friend bool operator==(const TWindowPlacement &, const TWindowPlacement &) = default;
};

class TFEConfig {
public:
    // The value a missing or "unchanged" editor key is read with.
    static constexpr int Unchanged = -999;

    // Computes the file names from the settings folder (installroot.h) and touches no file.
    // Without lists of its own the store keeps private recent lists; the caller's lists must
    // outlive it.
    explicit TFEConfig(TRecentList *recentFiles = nullptr, TRecentList *recentProjects = nullptr);
    // Flushes qmtFE.ini when this store has loaded or saved it; a failing flush is ignored.
    ~TFEConfig();
    TFEConfig(const TFEConfig &) = delete;
    TFEConfig &operator=(const TFEConfig &) = delete;

    void SetRecentLists(TRecentList *recentFiles, TRecentList *recentProjects);
    TRecentList &RecentFiles() { return *m_recentFiles; }
    TRecentList &RecentProjects() { return *m_recentProjects; }

    void SetExtensionListener(IExtensionListsListener *listener) { m_extensionListener = listener; }

    // The installation and settings folders the store works with; setting them computes the
    // file names again (tests use it to stand in for the executable's directory).
    const TInstallPlaces &InstallPlaces() const { return m_places; }
    void SetInstallPlaces(const TInstallPlaces &places);
    // "Not found: qmt, qmttags, qmt.conf, extension tags", naming those of the compiler, the
    // tags tool, the compiler configuration and the extension tags that are missing; empty
    // when all are there. Short enough for the status bar of a window of the default size.
    QString MissingToolsNotice() const;
    // Hands each non-empty extension list to the listener (if any).
    void PublishExtensionLists();

    // Seeds a settings folder apart from the installation (SeedSettingsDir), reads both files,
    // takes the installation's tools and compiler configuration for paths the settings leave
    // empty, saves the files back, reads the compiler configuration and publishes the
    // extension lists. Failures of the save or of the compiler configuration do not stop it;
    // their messages are kept in loadErrors for the shell to show.
    void LoadSettings();
    // Writes qmtFE.ini and qmtKS.ini; raises EFileError at the first file that cannot be
    // written, leaving the rest unwritten.
    void SaveSettings();

    // Writes the placement under section and flushes qmtFE.ini (EFileError when it cannot).
    void SaveWindowPlacement(const QString &section, const TWindowPlacement &placement);
    // The placement to apply to a window designed with the given placement: the stored bounds
    // when width and height are positive (left and top may be zero or negative: a window at
    // the screen's edge or on a screen left of the primary one), and maximized when stored so.
    TWindowPlacement RestoreWindowPlacement(const QString &section,
                                            const TWindowPlacement &designed) const;
    // Whether section holds bounds RestoreWindowPlacement would apply.
    bool HasWindowPlacement(const QString &section) const;

    // The compiler configuration file (compilerconfig.cpp). Write raises EFileError; Read
    // raises EConvertError for a debug-level that is not a whole number.
    void WriteCompilerConfig();
    void ReadCompilerConfig();
    // The text WriteCompilerConfig writes, lines ending in CR LF.
    QString CompilerConfigText() const;

    // Fields read from and written to qmtFE.ini.
    QString qmtBinary;
    QString qmttagsBinary;
    QString qmtConfigFile;
    QString defaultProjectDir;
    TEditorOptions editorOptions;
    int projectNavWidth = 150;
    int outputPageHeight = 150;
    bool tagsEnabled = true;
    bool debuggerEnabled = true;
    bool splashEnabled = true;
    bool backupsEnabled = true;
    bool saveWorkspace = true;
    bool autoIndent = true;
    QStringList tips;
    QStringList xmlExtensions;
    QStringList htmlExtensions;
    // The compiler's own runtime libraries, which are never offered as project libraries:
    // the key names of the optional [RuntimeLibraries] section, never written back.
    QStringList runtimeLibraries;

    // Fields of the compiler configuration file.
    QString home;
    QStringList includePaths;
    QStringList libraryPaths;
    QStringList defaultLibs;
    QStringList webLibs;
    TStringHash iniSettings;
    int debugLevel = 0;
    QStringList phpExtensions;

    // Fixed, or filled by others.
    QStringList imageExtensions;
    QStringList editableExtensions;

    bool optionsAccepted = false;

    TIniFile settingsFile;
    QString settingsFileName;
    QString keysFileName;

    // Messages of failures LoadSettings went past, in the order they happened.
    QStringList loadErrors;

    static QStringList DefaultRuntimeLibraries();

private:
    void FindInstalledDefaults();
    void ReadEditorOptions();
    void WriteEditorOptions();
    void ReadColor(const QString &section, const QString &key, TColor &color) const;
    void ReadInt(const QString &section, const QString &key, int &value) const;
    void WriteNameSection(const QString &section, const QStringList &names);

    TInstallPlaces m_places;
    std::unique_ptr<TRecentList> m_ownRecentFiles;
    std::unique_ptr<TRecentList> m_ownRecentProjects;
    TRecentList *m_recentFiles = nullptr;
    TRecentList *m_recentProjects = nullptr;
    IExtensionListsListener *m_extensionListener = nullptr;
    bool m_settingsOpened = false;
};
