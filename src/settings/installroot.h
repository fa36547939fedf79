// Where the compiler installation lives, where each user's settings files live, and how a
// user's settings folder is first filled from the installation's defaults.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The installation root, always ending with the path delimiter and never empty: the
// environment variable QUORVANT_ROOT, else the user setting "2.1/root" of the
// Quorvant/Compiler settings, else the directory of the running executable.
QString GetInstallRoot();
// The directory of the running executable, with its delimiter.
QString GetExecutableDir();

// What decides the places: the two configured roots, the executable's directory, the user's
// XDG_CONFIG_HOME (as set: possibly empty or relative) and home directory, and whether the
// user may keep files in a directory.
struct TInstallFacts {
    QString environmentRoot;
    QString storedRoot;
    QString executableDir;
    QString xdgConfigHome;
    QString home;
    std::function<bool(const QString &dir)> mayKeepSettingsIn;
};

// Every directory ends with its delimiter.
struct TInstallPlaces {
    QString root;
    QString executableDir;
    // The root when the user may keep files there, else the user's own folder
    // ($XDG_CONFIG_HOME/quorvant-studio/, by default ~/.config/quorvant-studio/).
    QString settingsDir;
    bool SettingsApart() const { return settingsDir != root; }
};

TInstallPlaces ResolveInstallPlaces(const TInstallFacts &facts);
TInstallFacts CurrentInstallFacts();
TInstallPlaces GetInstallPlaces();
// Where qmtFE.ini, qmtKS.ini, qmtWS.ini and the user's compiler configuration live.
QString GetSettingsDir();

// True for an existing directory this user may write that does not lie in the system's
// read-only tree (/usr, where packages install): only such a root holds settings files.
bool MayKeepSettingsIn(const QString &dir);

// The installation's file or folder of that name: in the root, else beside the executable;
// empty when neither holds it.
QString FindInstalledFile(const TInstallPlaces &places, const QString &name);
// The directory whose "tags" folder holds the extension tag files (*.tag): the root, else
// the executable's directory; the root when neither has any.
QString ExtensionTagsRoot(const TInstallPlaces &places);
QString ExtensionTagsRoot();

// The files a user's settings folder is seeded with from the installation root.
QStringList SeededSettingsFiles();
// When the settings live apart from the root: creates the settings folder (private to the
// user) and copies each seeded file the root has and the folder lacks. A name the folder
// holds in any form (file, folder, link) is never replaced. A copied qmtFE.ini that names
// the root's compiler configuration is made to name the user's copy. Returns the messages of
// the steps that failed; the other files are still copied.
QStringList SeedSettingsDir(const TInstallPlaces &places);
