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

namespace {

// A package's files are at most this many: a vendor tree that links back into itself or
// holds a whole mirror must not keep the tool busy for ever.
constexpr int MaxPackageFiles = 50000;

QString SafeName(const QString &package)
{
    QString out = package;
    for (QChar &c : out)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.')
            && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('~');
    return out;
}

bool Failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool TVendorTags::Update(const QString &projectDir, TTagManager &store, QString *error)
{
    m_lastTagged.clear();
    store.Clear();
    const QString root = FindComposerRoot(projectDir);
    if (root.isEmpty()) {
        return Failed(error,
                      QStringLiteral("no composer.json with vendor/composer/installed.json"));
    }
    const QString composerDir = root + QStringLiteral("/vendor/composer");
    QFile installed(composerDir + QStringLiteral("/installed.json"));
    if (!installed.open(QIODevice::ReadOnly)) {
        return Failed(error, installed.errorString());
    }
    QList<TComposerPackage> packages;
    if (!ReadInstalledPackages(installed.readAll(), composerDir, packages, error))
        return false;
    // One directory of tag files per project.
    const QString dir = m_cache + QLatin1Char('/')
        + QString::fromLatin1(
              QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    if (!QDir().mkpath(dir)) {
        return Failed(error, QStringLiteral("cannot make %1").arg(dir));
    }
    const QString indexFile = dir + QStringLiteral("/index.json");
    QHash<QString, QString> tagged;
    QFile index(indexFile);
    if (index.open(QIODevice::ReadOnly)) {
        const QJsonObject o = QJsonDocument::fromJson(index.readAll()).object();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (QFileInfo::exists(dir + QLatin1Char('/') + SafeName(it.key()) + ".tags"))
                tagged.insert(it.key(), it.value().toString());
        index.close();
    }
    const TVendorPlan plan = PlanVendorTagging(packages, tagged);
    for (const QString &gone : plan.drop) {
        QFile::remove(dir + QLatin1Char('/') + SafeName(gone) + ".tags");
        tagged.remove(gone);
    }
    for (int i : plan.retag) {
        const TComposerPackage &p = packages[i];
        tagged.remove(p.name);
        if (TagPackage(p, dir + QLatin1Char('/') + SafeName(p.name) + ".tags", error)) {
            tagged.insert(p.name, p.version);
            m_lastTagged << p.name;
        }
    }
    QJsonObject o;
    for (auto it = tagged.begin(); it != tagged.end(); ++it)
        o.insert(it.key(), it.value());
    QSaveFile save(indexFile);
    if (save.open(QIODevice::WriteOnly)) {
        save.write(QJsonDocument(o).toJson());
        save.commit();
    }
    for (const TComposerPackage &p : packages)
        if (tagged.contains(p.name))
            store.LoadTagFile(dir + QLatin1Char('/') + SafeName(p.name) + ".tags", p.dir);
    return true;
}

bool TVendorTags::TagPackage(const TComposerPackage &package, const QString &tagFile,
                             QString *error)
{
    const QDir base(package.dir);
    QStringList files;
    for (const QString &root : AutoloadRoots(package.autoload)) {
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
    const QString makeFile = tagFile + QStringLiteral(".qvmak");
    {
        QSaveFile make(makeFile);
        if (!make.open(QIODevice::WriteOnly))
            return Failed(error, make.errorString());
        QByteArray text = "[base]\nprojectDirectory=" + package.dir.toUtf8() + "\n[files]\n";
        for (const QString &f : files)
            text += f.toUtf8() + "=0\n";
        make.write(text);
        if (!make.commit())
            return Failed(error, make.errorString());
    }
    QProcess tool;
    tool.start(m_tool, {QStringLiteral("-p"), QStringLiteral("--limit-defs"), QStringLiteral("3"),
                        QStringLiteral("-m"), makeFile});
    // Faults in a package's sources are its authors' business: its tags are kept.
    const bool ran = tool.waitForStarted(-1) && tool.waitForFinished(-1)
        && tool.exitStatus() == QProcess::NormalExit
        && (tool.exitCode() == 0 || tool.exitCode() == 1);
    QFile::remove(makeFile);
    if (!ran)
        return Failed(error, QStringLiteral("%1: %2").arg(m_tool, tool.errorString()));
    QSaveFile out(tagFile);
    if (!out.open(QIODevice::WriteOnly))
        return Failed(error, out.errorString());
    out.write(tool.readAllStandardOutput());
    if (!out.commit())
        return Failed(error, out.errorString());
    return true;
}
