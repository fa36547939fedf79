// The directory walk behind Add Source Tree. Links are followed, but a directory reached a
// second time (a loop, or two links to one place) is not searched again; unreadable
// directories simply yield no entries.
#include "sourcetreesearch.h"

#include "feutils/feutils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QStringList TSourceTreeSearch::SplitExtensions(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral(",\\s*"));
    return text.split(separator, Qt::KeepEmptyParts);
}

bool TSourceTreeSearch::MatchesExtensions(const QString &name, const QStringList &extensions)
{
    for (const QString &ext : extensions) {
        const QString suffix = QLatin1Char('.') + ext;
        if (name.endsWith(suffix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

TSourceTreeSearch::TSourceTreeSearch(QStringList &target, const QString &baseDir,
                                     const QStringList &extensions)
    : m_target(target), m_baseDir(baseDir), m_patterns(extensions)
{
    for (const QString &name : target)
        m_known.insert(name.toLower());
}

bool TSourceTreeSearch::Search(const QString &startDir)
{
    return SearchDir(QDir(startDir).absolutePath());
}

bool TSourceTreeSearch::SearchDir(const QString &dir)
{
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty() || m_visited.contains(canonical))
        return true;
    m_visited.insert(canonical);

    const QDir d(dir);
    const QString prefix = IncludeTrailingDelimiter(dir);
    // Neither hidden files nor directories; the listing is unsorted, in the file system's order.
    const QStringList files = d.entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : files) {
        if (!MatchesExtensions(name, m_patterns))
            continue;
        const QString rel = MakeRelativePath(prefix + name, m_baseDir);
        const QString key = rel.toLower();
        if (m_known.contains(key))
            continue;
        m_known.insert(key);
        m_target.append(rel);
    }
    const QStringList subdirs = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (OnDirectory && !OnDirectory())
        return false;
    for (const QString &sub : subdirs) {
        if (!SearchDir(prefix + sub))
            return false;
    }
    return true;
}
