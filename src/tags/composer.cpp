// Composer's autoload rules and installed packages, read from their JSON files.
#include "composer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

// A relative path is joined to base and an absolute one kept as it is; cleanPath folds "." and
// ".." so that Inside can compare plain prefixes, e.g. base "/p/vendor/composer" and "../acme/x"
// give "/p/vendor/acme/x".
QString Under(const QString &base, const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : base + QLatin1Char('/') + path);
}

// A string or an array of strings, each made absolute.
QStringList Paths(const QJsonValue &value, const QString &base)
{
    QStringList out;
    if (value.isString())
        out << Under(base, value.toString());
    // A string value yields an empty toArray(), so for any one value only one of the two branches
    // adds paths; other JSON types add nothing.
    for (const QJsonValue &v : value.toArray())
        if (v.isString())
            out << Under(base, v.toString());
    return out;
}

// Each key of the object becomes a prefix paired with its directories made absolute under base; a
// value that is not an object gives an empty list.
QList<QPair<QString, QStringList>> Prefixes(const QJsonValue &value, const QString &base)
{
    QList<QPair<QString, QStringList>> out;
    const QJsonObject map = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        out.append({it.key(), Paths(it.value(), base)});
    return out;
}

// The added slash keeps "/p/vendor2" from counting as inside "/p/vendor"; the comparison is plain
// and case-sensitive, so both paths must already be cleaned.
bool Inside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + '/');
}

} // namespace

// Missing keys give empty lists, so an empty or absent autoload object yields an empty TAutoload.
TAutoload ReadAutoload(const QJsonObject &autoload, const QString &baseDir)
{
    TAutoload a;
    a.psr4 = Prefixes(autoload.value(QLatin1String("psr-4")), baseDir);
    a.psr0 = Prefixes(autoload.value(QLatin1String("psr-0")), baseDir);
    a.classmap = Paths(autoload.value(QLatin1String("classmap")), baseDir);
    a.files = Paths(autoload.value(QLatin1String("files")), baseDir);
    return a;
}

bool ReadInstalledPackages(const QByteArray &json, const QString &composerDir,
                           QList<TComposerPackage> &packages, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        if (error)
            *error = parse.errorString();
        return false;
    }
    // An array document is the list itself; otherwise the "packages" member is taken, and any
    // other shape gives an empty list while still returning true.
    const QJsonArray list =
        doc.isArray() ? doc.array() : doc.object().value(QLatin1String("packages")).toArray();
    // installed.json lies in vendor/composer: "/p/vendor/composer" gives vendor "/p/vendor" and
    // project "/p", the bound every package directory must stay inside.
    const QString composer = QDir::cleanPath(composerDir);
    const QString vendor = QFileInfo(composer).path();
    const QString project = QFileInfo(vendor).path();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        TComposerPackage p;
        p.name = o.value(QLatin1String("name")).toString();
        if (p.name.isEmpty())
            continue;
        p.version = o.value(QLatin1String("version")).toString();
        const QJsonValue install = o.value(QLatin1String("install-path"));
        // install-path is relative to the vendor/composer directory; without it the package is
        // assumed at vendor/<name>.
        p.dir = install.isString() ? Under(composer, install.toString())
                                   : Under(vendor, p.name);
        // A damaged or hostile file must not send the tags tool over the whole disk.
        if (!Inside(p.dir, project))
            continue;
        // The package's autoload paths are relative to its own directory, not to the project.
        p.autoload = ReadAutoload(o.value(QLatin1String("autoload")).toObject(), p.dir);
        packages.append(p);
    }
    return true;
}

QString FindComposerRoot(const QString &dir)
{
    QDir d(QDir::cleanPath(dir));
    // cdUp fails at the filesystem root, which ends the climb with an empty result.
    for (;;) {
        if (QFileInfo(d.filePath(QStringLiteral("composer.json"))).isFile()
            && QFileInfo(d.filePath(QStringLiteral("vendor/composer/installed.json"))).isFile())
            return d.path();
        if (!d.cdUp())
            return QString();
    }
}

QStringList AutoloadCandidates(const TAutoload &autoload, const QString &className)
{
    QStringList out;
    QString cls = className;
    if (cls.startsWith(QLatin1Char('\\')))
        cls.remove(0, 1);
    if (cls.isEmpty())
        return out;
    // The longest prefix first; the empty prefix is the fallback of each rule and comes after
    // the named ones. psr-4 is asked before psr-0, as the class loader does.
    auto longestFirst = [](QList<QPair<QString, QStringList>> rules) {
        std::stable_sort(rules.begin(), rules.end(), [](const auto &a, const auto &b) {
            return a.first.size() > b.first.size();
        });
        return rules;
    };
    const auto psr4 = longestFirst(autoload.psr4);
    const auto psr0 = longestFirst(autoload.psr0);
    // Pass 0 takes only named prefixes and pass 1 only the empty one, so the fallback comes last;
    // e.g. "App\Http\Kernel" with {"App\\": ["/p/app"]} gives "/p/app/Http/Kernel.php", the prefix
    // itself left out of the path.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[prefix, dirs] : psr4) {
            if ((pass == 0) == prefix.isEmpty() || !cls.startsWith(prefix))
                continue;
            QString rest = cls.mid(prefix.size());
            rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
            for (const QString &dir : dirs)
                out << dir + QLatin1Char('/') + rest + QLatin1String(".php");
        }
    }
    // psr-0: the namespace's separators and the class name's underscores become directories.
    const qsizetype slash = cls.lastIndexOf(QLatin1Char('\\'));
    QString path = cls.left(slash + 1);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = cls.mid(slash + 1);
    name.replace(QLatin1Char('_'), QLatin1Char('/'));
    path += name + QLatin1String(".php");
    for (int pass = 0; pass < 2; ++pass)
        for (const auto &[prefix, dirs] : psr0) {
            if ((pass == 0) == prefix.isEmpty() || !cls.startsWith(prefix))
                continue;
            for (const QString &dir : dirs)
                out << dir + QLatin1Char('/') + path;
        }
    // removeDuplicates keeps each first occurrence, so the priority order built above survives.
    out.removeDuplicates();
    return out;
}

QStringList AutoloadRoots(const TAutoload &autoload)
{
    QStringList roots;
    for (const auto &[prefix, dirs] : autoload.psr4)
        roots << dirs;
    for (const auto &[prefix, dirs] : autoload.psr0)
        roots << dirs;
    // Roots come in this order: psr-4 directories, psr-0 directories, classmap entries, files.
    roots << autoload.classmap << autoload.files;
    roots.removeDuplicates();
    return roots;
}

TVendorPlan PlanVendorTagging(const QList<TComposerPackage> &packages,
                              const QHash<QString, QString> &taggedVersions)
{
    TVendorPlan plan;
    QSet<QString> installed;
    // A package is retagged when it was never tagged or its tagged version differs; retag holds
    // indexes into packages.
    for (int i = 0; i < packages.size(); ++i) {
        installed.insert(packages[i].name);
        const auto it = taggedVersions.constFind(packages[i].name);
        if (it == taggedVersions.constEnd() || *it != packages[i].version)
            plan.retag.append(i);
    }
    for (auto it = taggedVersions.begin(); it != taggedVersions.end(); ++it)
        if (!installed.contains(it.key()))
            plan.drop << it.key();
    // Sorting makes drop independent of the hash's iteration order.
    plan.drop.sort();
    return plan;
}

bool ReadComposerProject(const QString &composerJson, const QStringList &extensions,
                         TComposerProject &project, QString *error)
{
    // The project is reset first, so a failure leaves it empty rather than half filled.
    project = TComposerProject();
    QFile file(composerJson);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    // Valid JSON that is not an object is rejected too, with its own message since the parse error
    // is then NoError.
    if (!doc.isObject()) {
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                             : QStringLiteral("no JSON object");
        return false;
    }
    const QJsonObject json = doc.object();
    project.dir = QDir::cleanPath(QFileInfo(composerJson).absolutePath());
    // section(-1) keeps the text after the last "/", or the whole name without one; "acme/my.shop"
    // gives "my.shop", then "my-shop" below.
    QString name = json.value(QLatin1String("name")).toString().section(QLatin1Char('/'), -1);
    for (QChar &c : name)
        if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_'))))
            c = QLatin1Char('-');
    project.name = name;
    const QJsonObject config = json.value(QLatin1String("config")).toObject();
    const QString vendor = config.value(QLatin1String("vendor-dir")).toString();
    // vendor-dir is taken relative to the project directory, so an absolute setting is kept as
    // written.
    project.vendorDir = Under(project.dir, vendor.isEmpty() ? QStringLiteral("vendor") : vendor);
    const TAutoload autoload =
        ReadAutoload(json.value(QLatin1String("autoload")).toObject(), project.dir);
    QSet<QString> seen;
    // take skips files under the vendor directory and ones already added, and keeps only those
    // whose suffix matches an extension case-insensitively.
    auto take = [&](const QString &path) {
        if (Inside(path, project.vendorDir) || seen.contains(path))
            return;
        const QString suffix = QFileInfo(path).suffix();
        for (const QString &e : extensions)
            if (suffix.compare(e, Qt::CaseInsensitive) == 0) {
                seen.insert(path);
                project.files << path;
                return;
            }
    };
    for (const QString &root : AutoloadRoots(autoload)) {
        const QFileInfo info(root);
        // A root that is a file (a classmap or files entry) is taken directly; a missing root or
        // one inside the vendor directory is skipped, a directory walked recursively.
        if (info.isFile()) {
            take(QDir::cleanPath(root));
            continue;
        }
        if (!info.isDir() || Inside(QDir::cleanPath(root), project.vendorDir))
            continue;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            take(QDir::cleanPath(it.next()));
    }
    project.files.sort();
    return true;
}
