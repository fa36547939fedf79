// What Composer says of a project and its vendor packages: the autoload rules (psr-4, psr-0,
// classmap, files), the packages vendor/composer/installed.json lists, the files a class may
// be loaded from, and which packages a vendor store must tag again. No files are tagged here.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TAutoload {
    // Namespace prefix ("App\\Http\\", or "" for any) to directories, absolute.
    QList<QPair<QString, QStringList>> psr4;
    QList<QPair<QString, QStringList>> psr0;
    QStringList classmap; // files and directories, absolute
    QStringList files;    // absolute
};

struct TComposerPackage {
    QString name;
    QString version;
    QString dir; // absolute
    TAutoload autoload;
};

// An "autoload" object of composer.json or installed.json, its paths taken from baseDir.
TAutoload ReadAutoload(const QJsonObject &autoload, const QString &baseDir);

// The packages of an installed.json (Composer's list form and its {"packages": [...]} form);
// composerDir is the vendor/composer directory it lies in. Entries without a name, and
// packages installed outside the project (the vendor directory's parent), are left out.
// False with error set when the text is no such JSON.
bool ReadInstalledPackages(const QByteArray &json, const QString &composerDir,
                           QList<TComposerPackage> &packages, QString *error = nullptr);

// dir or its nearest ancestor holding composer.json and vendor/composer/installed.json;
// empty when there is none.
QString FindComposerRoot(const QString &dir);

// The files psr-4 and then psr-0 would load a fully qualified class from, longest prefix
// first, a prefix "" last; whether they exist is not asked.
QStringList AutoloadCandidates(const TAutoload &autoload, const QString &className);

// The directories and files whose PHP sources a package's tags come from.
QStringList AutoloadRoots(const TAutoload &autoload);

// A project described by its composer.json: its directory, a project name made of its
// package name ("acme/shop" gives "shop"; characters a project name cannot hold become "-"),
// its own PHP files (those under its autoload roots with one of the extensions, the vendor
// directory's left out), and its vendor directory ("vendor", or config's "vendor-dir").
struct TComposerProject {
    QString dir;
    QString name;
    QStringList files; // absolute, sorted
    QString vendorDir; // absolute
};
// False with error set when the file cannot be read or holds no JSON object.
bool ReadComposerProject(const QString &composerJson, const QStringList &extensions,
                         TComposerProject &project, QString *error = nullptr);

// Which packages (indexes) to tag again: new ones and those whose version changed; and the
// names of packages tagged before that are no longer installed.
struct TVendorPlan {
    QList<int> retag;
    QStringList drop;
};
TVendorPlan PlanVendorTagging(const QList<TComposerPackage> &packages,
                              const QHash<QString, QString> &taggedVersions);
