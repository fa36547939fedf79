// Finding the files of a directory tree whose extensions are in a list, as the Add Source Tree
// dialog adds them to a project: names relative to a base directory, depth first, hidden
// entries skipped, each directory visited once even when symbolic links loop back.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TSourceTreeSearch
{
public:
    // The extension text split at every comma and the blanks after it.
    static QStringList SplitExtensions(const QString &text);
    // Whether name ends in "." and one of the extensions, with case.
    static bool MatchesExtensions(const QString &name, const QStringList &extensions);

    // target: the names already listed (compared without case); found names are appended.
    TSourceTreeSearch(QStringList &target, const QString &baseDir, const QStringList &extensions);

    // Called once per directory after its files were taken; the search stops when it
    // returns false (the user cancelled).
    std::function<bool()> OnDirectory;

    // Searches startDir and below. False when it was cancelled.
    bool Search(const QString &startDir);
    int DirectoriesVisited() const { return m_visited.size(); }

private:
    bool SearchDir(const QString &dir);

    QStringList &m_target;
    QString m_baseDir;
    QStringList m_patterns;
    QSet<QString> m_known;   // lower-case names already in the target
    QSet<QString> m_visited; // canonical paths of the directories searched
};
