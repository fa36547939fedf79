// The vendor store of a Composer project: each installed package tagged by the tags tool into
// a tag file of its own under a cache directory, again only when its version changed, and
// all of them loaded into one store beside the project's and the extension store.
#pragma once

#include <QString>
#include <QStringList>

class TTagManager;
struct TComposerPackage;

class TVendorTags {
public:
    TVendorTags(const QString &tool, const QString &cacheDir) : m_tool(tool), m_cache(cacheDir) {}

    // Finds the Composer root of projectDir (it or an ancestor), tags the packages that are
    // new or have another version, forgets those no longer installed, and loads every
    // package's tags into store, which is cleared first. False, with the store empty, when
    // there is no Composer root or its installed.json cannot be read.
    bool Update(const QString &projectDir, TTagManager &store, QString *error = nullptr);
    // The packages the last update tagged, in installed.json's order.
    const QStringList &LastTagged() const { return m_lastTagged; }

private:
    bool TagPackage(const TComposerPackage &package, const QString &tagFile, QString *error);

    QString m_tool;
    QString m_cache;
    QStringList m_lastTagged;
};
