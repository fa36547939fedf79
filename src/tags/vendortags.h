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
    // The tag file of every package tagged so far, with the directory it is read against.
    QList<std::pair<QString, QString>> TagFiles() const;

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
// tagged are read on another thread at once, the others are tagged one after another by the
// tool, and the store is read again when the last one is done. Each read is taken over whole,
// on this thread, in one step; until then the store keeps what it held.
class TVendorTagRun : public QObject {
    Q_OBJECT
public:
    explicit TVendorTagRun(TTagManager &store, QObject *parent = nullptr);
    ~TVendorTagRun() override;

    // Stops a run under way and starts one with the tool, keeping the tag files in cacheDir.
    // False, with the store emptied, when projectDir has no Composer root or its
    // installed.json cannot be read. Otherwise what was tagged before is being read into the
    // store (storeChanged follows), and finished follows once the last read is in.
    bool Start(const QString &tool, const QString &cacheDir, const QString &projectDir,
               QString *error = nullptr);
    // Stops a run and drops a read under way; the store keeps what it held.
    void Stop();
    // Stops a run and empties the store.
    void Clear();
    // A package is being tagged or the store is being read.
    bool Running() const;
    const QString &Root() const { return m_vendor.Root(); }
    const QStringList &Tagged() const { return m_vendor.LastTagged(); }

signals:
    // Before each package is tagged: done of total, and its name.
    void progress(int done, int total, const QString &package);
    // The store was cleared and loaded again (a read was taken over).
    void storeChanged();
    // The run ended; errors names the packages that could not be tagged.
    void finished(const QStringList &errors);

private:
    void Next();
    // Reads every package tagged so far into the store, on another thread when there is any.
    void LoadStore();
    void Arrived();

    TVendorTags m_vendor{QString(), QString()};
    TTagManager &m_store;
    QProcess *m_tool = nullptr;
    int m_done = 0;
    int m_current = -1;
    QStringList m_errors;
    quint64 m_serial = 0;     // one more at each stop: a read of an earlier run is not told
    bool m_finishing = false; // the tool is done, finished waits for the read
};
