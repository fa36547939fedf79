// The vendor store of a Composer project: each installed package tagged by the tags tool into
// a tag file of its own under a cache directory, again only when its version changed, and
// all of them loaded into one store beside the project's and the extension store. Update does
// it all at once; TVendorTagRun does the tagging in the background, one package at a time.
#pragma once

#include "composer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QProcess;
class TTagManager;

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

    // The steps of an update. Begin reads installed.json and the index of what is tagged,
    // deletes the tag files of packages that are gone, and leaves the packages to tag in
    // Pending(); StartPackage starts the tool on one of them, EndPackage keeps what it wrote;
    // Load clears store and loads every package tagged so far.
    bool Begin(const QString &projectDir, QString *error = nullptr);
    const QString &Root() const { return m_root; }
    const QList<TComposerPackage> &Packages() const { return m_packages; }
    const QList<int> &Pending() const { return m_pending; }
    bool StartPackage(int package, QProcess &tool, QString *error);
    bool EndPackage(int package, QProcess &tool, QString *error);
    void Load(TTagManager &store) const;

private:
    QString TagFileOf(const QString &package) const;
    void SaveIndex() const;

    QString m_tool;
    QString m_cache;
    QString m_root, m_dir;
    QList<TComposerPackage> m_packages;
    QHash<QString, QString> m_tagged; // package name to the version its tag file holds
    QList<int> m_pending;
    QStringList m_lastTagged;
};

// Tagging a project's vendor packages without blocking the event loop: the packages already
// tagged are loaded at once, the others are tagged one after another by the tool, and the
// store is loaded again when the last one is done.
class TVendorTagRun : public QObject {
    Q_OBJECT
public:
    explicit TVendorTagRun(TTagManager &store, QObject *parent = nullptr);
    ~TVendorTagRun() override;

    // Stops a run under way and starts one with the tool, keeping the tag files in cacheDir.
    // False, with the store emptied, when projectDir has no Composer root or its
    // installed.json cannot be read. Otherwise the store holds what was tagged before and
    // finished follows, at once when nothing needs tagging.
    bool Start(const QString &tool, const QString &cacheDir, const QString &projectDir,
               QString *error = nullptr);
    // Stops a run; the store keeps what it held.
    void Stop();
    // Stops a run and empties the store.
    void Clear();
    bool Running() const { return m_tool != nullptr; }
    const QString &Root() const { return m_vendor.Root(); }
    const QStringList &Tagged() const { return m_vendor.LastTagged(); }

signals:
    // Before each package is tagged: done of total, and its name.
    void progress(int done, int total, const QString &package);
    // The store was cleared and loaded again.
    void storeChanged();
    // The run ended; errors names the packages that could not be tagged.
    void finished(const QStringList &errors);

private:
    void Next();

    TVendorTags m_vendor{QString(), QString()};
    TTagManager &m_store;
    QProcess *m_tool = nullptr;
    int m_done = 0;
    int m_current = -1;
    QStringList m_errors;
};
