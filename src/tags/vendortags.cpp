// Tagging a Composer project's vendor packages, one tag file per package, kept by version.
#include "vendortags.h"

#include "composer.h"
#include "tagmanager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>

namespace
{

// A package's files are at most this many: a vendor tree that links back into itself or
// holds a whole mirror must not keep the tool busy for ever.
constexpr int MaxPackageFiles = 50000;

// Maps every character that is not an ASCII letter or digit, '.', '-' or '_' to '~', so that a
// package name can serve as a file name in the cache directory. For example, "psr/log" becomes
// "psr~log".
QString SafeName(const QString &package)
{
    QString out = package;
    for (QChar &c : out)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') &&
            c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('~');
    return out;
}

// Puts text into error when the caller passed a pointer, and returns false so that a failing step
// can end with a single return.
bool Failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// The store is cleared before Begin, so a failed Begin leaves it empty. Each pending package is
// started and then waited for without a timeout, and EndPackage runs only when the start
// succeeded. A failing package does not stop the loop and does not make the result false, but its
// text stays in error unless a later failure replaces it.
bool TVendorTags::Update(const QString &projectDir, TTagManager &store, QString *error)
{
    store.Clear();
    if (!Begin(projectDir, error))
        return false;
    for (int i : std::as_const(m_pending)) {
        QProcess tool;
        if (StartPackage(i, tool, error)) {
            tool.waitForFinished(-1);
            EndPackage(i, tool, error);
        }
    }
    Load(store);
    return true;
}

// Builds the package's tag file path inside the per-root directory that Begin chose. For example,
// "psr/log" maps to m_dir + "/psr~log.tags".
QString TVendorTags::TagFileOf(const QString &package) const
{
    return m_dir + QLatin1Char('/') + SafeName(package) + QStringLiteral(".tags");
}

// Writes m_tagged as a JSON object that maps each name to its version. QSaveFile replaces
// index.json only on commit, so a reader sees either the old index or the new one, never part of
// it. A failure to open is ignored.
void TVendorTags::SaveIndex() const
{
    QJsonObject o;
    for (auto it = m_tagged.begin(); it != m_tagged.end(); ++it)
        o.insert(it.key(), it.value());
    QSaveFile save(m_dir + QStringLiteral("/index.json"));
    if (save.open(QIODevice::WriteOnly)) {
        save.write(QJsonDocument(o).toJson());
        save.commit();
    }
}

bool TVendorTags::Begin(const QString &projectDir, QString *error)
{
    // All state is reset first, so after a failed Begin, Pending() and TagFiles() are empty rather
    // than left over from an earlier call.
    m_lastTagged.clear();
    m_packages.clear();
    m_tagged.clear();
    m_pending.clear();
    m_dir.clear();
    m_root = FindComposerRoot(projectDir);
    if (m_root.isEmpty()) {
        return Failed(error,
                      QStringLiteral("no composer.json with vendor/composer/installed.json"));
    }
    const QString composerDir = m_root + QStringLiteral("/vendor/composer");
    QFile installed(composerDir + QStringLiteral("/installed.json"));
    if (!installed.open(QIODevice::ReadOnly)) {
        return Failed(error, installed.errorString());
    }
    if (!ReadInstalledPackages(installed.readAll(), composerDir, m_packages, error))
        return false;
    // One directory of tag files per Composer root.
    const QString dir =
        m_cache + QLatin1Char('/') +
        QString::fromLatin1(
            QCryptographicHash::hash(m_root.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    if (!QDir().mkpath(dir)) {
        return Failed(error, QStringLiteral("cannot make %1").arg(dir));
    }
    m_dir = dir;
    QFile index(dir + QStringLiteral("/index.json"));
    // The index is written again only when it changes: a save waits for the disk.
    bool changed = true;
    // Index entries whose tag file is missing are dropped, and changed is set when that happens.
    // For example, 5 entries with one missing file leave 4 and cause a rewrite. When no index can
    // be read, changed stays true and a new index is written.
    if (index.open(QIODevice::ReadOnly)) {
        const QJsonObject o = QJsonDocument::fromJson(index.readAll()).object();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (QFileInfo::exists(TagFileOf(it.key())))
                m_tagged.insert(it.key(), it.value().toString());
        changed = m_tagged.size() != o.size();
        index.close();
    }
    // plan.drop holds package names whose tag files are deleted and which leave m_tagged.
    // plan.retag holds indexes into m_packages, and these become Pending().
    const TVendorPlan plan = PlanVendorTagging(m_packages, m_tagged);
    for (const QString &gone : plan.drop) {
        QFile::remove(TagFileOf(gone));
        changed |= m_tagged.remove(gone) > 0;
    }
    m_pending = plan.retag;
    // A package whose tagging is under way is not tagged until it is done: its old tags must
    // not pass for the new version's if the run is stopped.
    for (int i : std::as_const(m_pending))
        changed |= m_tagged.remove(m_packages[i].name) > 0;
    if (changed)
        SaveIndex();
    return true;
}

// An autoload root that is a file is listed as it is, and a directory is walked recursively for
// *.php files. All paths are made relative to the package directory. The MaxPackageFiles check
// applies to the total list, so roots walked after the limit is reached add nothing.
bool TVendorTags::StartPackage(int package, QProcess &tool, QString *error)
{
    const TComposerPackage &p = m_packages[package];
    const QDir base(p.dir);
    QStringList files;
    for (const QString &root : AutoloadRoots(p.autoload)) {
        const QFileInfo info(root);
        if (info.isFile()) {
            files << base.relativeFilePath(root);
            continue;
        }
        QDirIterator it(root, {QStringLiteral("*.php")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && files.size() < MaxPackageFiles)
            files << base.relativeFilePath(it.next());
    }
    files.removeDuplicates();
    files.sort();
    // The make file is written beside the tag file. It names the package directory under [base]
    // and lists each file as "path=0" under [files].
    const QString makeFile = TagFileOf(p.name) + QStringLiteral(".qvmak");
    QSaveFile make(makeFile);
    if (!make.open(QIODevice::WriteOnly))
        return Failed(error, make.errorString());
    QByteArray text = "[base]\nprojectDirectory=" + p.dir.toUtf8() + "\n[files]\n";
    for (const QString &f : files)
        text += f.toUtf8() + "=0\n";
    make.write(text);
    if (!make.commit())
        return Failed(error, make.errorString());
    // The property lets EndPackage and TVendorTagRun::Stop find and remove the make file when they
    // have only the process.
    tool.setProperty("makeFile", makeFile);
    tool.start(m_tool, {QStringLiteral("-p"), QStringLiteral("--limit-defs"), QStringLiteral("3"),
                        QStringLiteral("-m"), makeFile});
    // If the start fails, EndPackage will never run, so the make file is removed here instead.
    if (!tool.waitForStarted(-1)) {
        QFile::remove(makeFile);
        return Failed(error, QStringLiteral("%1: %2").arg(m_tool, tool.errorString()));
    }
    return true;
}

bool TVendorTags::EndPackage(int package, QProcess &tool, QString *error)
{
    const TComposerPackage &p = m_packages[package];
    // The make file is removed before any check, so it is gone whatever the outcome.
    QFile::remove(tool.property("makeFile").toString());
    // Faults in a package's sources are its authors' business: its tags are kept.
    const bool ran = tool.exitStatus() == QProcess::NormalExit
                     && (tool.exitCode() == 0 || tool.exitCode() == 1);
    if (!ran)
        return Failed(error, QStringLiteral("%1: %2").arg(m_tool, tool.errorString()));
    QSaveFile out(TagFileOf(p.name));
    if (!out.open(QIODevice::WriteOnly))
        return Failed(error, out.errorString());
    // Standard output is read whole after the process has finished, and QSaveFile keeps the old
    // tag file if the commit fails.
    out.write(tool.readAllStandardOutput());
    if (!out.commit())
        return Failed(error, out.errorString());
    // The package counts as tagged only after its file is committed. The index is saved after
    // every package, so a stopped run keeps every package finished before it.
    m_tagged.insert(p.name, p.version);
    m_lastTagged << p.name;
    SaveIndex();
    return true;
}

void TVendorTags::Load(TTagManager &store) const
{
    store.Clear();
    for (const auto &[file, dir] : TagFiles())
        store.LoadTagFile(file, dir);
}

// The pairs follow installed.json's order and cover only the packages in m_tagged. Each pair is
// the tag file and the package directory it is read against.
QList<std::pair<QString, QString>> TVendorTags::TagFiles() const
{
    QList<std::pair<QString, QString>> files;
    for (const TComposerPackage &p : m_packages)
        if (m_tagged.contains(p.name))
            files.append({TagFileOf(p.name), p.dir});
    return files;
}

TVendorTagRun::TVendorTagRun(TTagManager &store, QObject *parent) : QObject(parent), m_store(store)
{
}

// Kills a running tool and waits for it, so no process outlives this object.
TVendorTagRun::~TVendorTagRun()
{
    Stop();
}

bool TVendorTagRun::Start(const QString &tool, const QString &cacheDir, const QString &projectDir,
                          QString *error)
{
    // Stop comes first: it ends the previous run's process and raises the serial, so a background
    // read left from that run is ignored.
    Stop();
    m_vendor = TVendorTags(tool, cacheDir);
    m_done = 0;
    m_errors.clear();
    if (!m_vendor.Begin(projectDir, error)) {
        m_store.Clear();
        emit storeChanged();
        return false;
    }
    // Packages that were already tagged are read at once, and Next then starts tagging the first
    // pending package.
    LoadStore();
    Next();
    return true;
}

bool TVendorTagRun::Running() const
{
    return m_tool != nullptr || m_store.Loading();
}

void TVendorTagRun::Stop()
{
    // Raising the serial makes the callback of any read begun before now skip Arrived.
    ++m_serial;
    m_finishing = false;
    m_store.DropLoad();
    if (!m_tool)
        return;
    QProcess *tool = m_tool;
    m_tool = nullptr;
    // The process is disconnected before it is killed, so the finished handler does not run
    // EndPackage on a killed tool.
    tool->disconnect(this);
    tool->kill();
    tool->waitForFinished(-1);
    QFile::remove(tool->property("makeFile").toString());
    delete tool;
}

void TVendorTagRun::Clear()
{
    Stop();
    // Resetting the vendor tags empties Root() and TagFiles(). storeChanged is emitted only when
    // the store actually held tags.
    m_vendor = TVendorTags(QString(), QString());
    if (m_store.Count() == 0)
        return;
    m_store.Clear();
    emit storeChanged();
}

void TVendorTagRun::Next()
{
    const QList<int> &pending = m_vendor.Pending();
    // A package whose StartPackage fails is recorded in m_errors and skipped, and the loop moves
    // to the next one. The loop returns as soon as a tool is running.
    while (m_done < pending.size()) {
        m_current = pending[m_done];
        const QString name = m_vendor.Packages()[m_current].name;
        // Running while its progress is told.
        m_tool = new QProcess;
        emit progress(m_done, int(pending.size()), name);
        if (!m_tool)
            return; // a listener stopped the run
        // Only the tag lines are read: the diagnostics of someone else's code are dropped.
        m_tool->setStandardErrorFile(QProcess::nullDevice());
        // Runs once the tool exits. The tool is deleted from the event loop because this code runs
        // inside the process's own signal. Calling Next again moves on to the next package.
        connect(m_tool, &QProcess::finished, this, [this] {
            QProcess *tool = m_tool;
            m_tool = nullptr;
            QString error;
            if (!m_vendor.EndPackage(m_current, *tool, &error))
                m_errors << m_vendor.Packages()[m_current].name + QStringLiteral(": ") + error;
            tool->deleteLater();
            ++m_done;
            Next();
        });
        QString error;
        if (m_vendor.StartPackage(m_current, *m_tool, &error))
            return;
        delete m_tool;
        m_tool = nullptr;
        m_errors << name + QStringLiteral(": ") + error;
        ++m_done;
    }
    // With nothing pending, the read that Start began already holds everything, so no second read
    // is made.
    if (!pending.isEmpty())
        LoadStore(); // a first read still under way is dropped: this one holds more
    // While a read is still arriving, finished is deferred to Arrived.
    if (m_store.Loading()) {
        m_finishing = true;
        return;
    }
    emit finished(m_errors);
}

// With no tag files, the store is cleared and storeChanged is emitted synchronously, without a
// background read.
void TVendorTagRun::LoadStore()
{
    const QList<std::pair<QString, QString>> files = m_vendor.TagFiles();
    if (files.isEmpty()) {
        m_store.Clear();
        emit storeChanged();
        return;
    }
    // Told from the event loop, or after a reader that waited for it has gone on: by then
    // this object or its run may be gone.
    const QPointer<TVendorTagRun> self(this);
    const quint64 serial = m_serial;
    m_store.LoadTagFilesInBackground(files, [self, serial] {
        if (self && self->m_serial == serial)
            self->Arrived();
    });
}

// storeChanged is emitted for every read taken over. finished is emitted only once the tagging
// loop has ended and neither a tool nor a read is running.
void TVendorTagRun::Arrived()
{
    emit storeChanged();
    if (m_finishing && !Running()) {
        m_finishing = false;
        emit finished(m_errors);
    }
}
