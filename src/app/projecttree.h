// The project's files as a tree of folders: one folder node per directory level, found again
// through the path-node table, file nodes carrying their relative path. A rebuild keeps every
// file node that was visible before it visible after it.
#pragma once

#include "common/hash.h"

#include <QIcon>
#include <QSet>
#include <QStringList>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class TProjectProp;

// Image indexes of the tree.
enum TProjectTreeImage {
    tiMainFile = 0,
    tiFolderClosed = 6,
    tiFolderOpen = 7,
    tiOtherFile = 13,
    tiImageFile = 28,
    tiSourceFile = 30,
};

class TProjectTree {
public:
    using TImageSource = std::function<QIcon(int index)>;
    TProjectTree(QTreeWidget *tree, TObjectHash<QTreeWidgetItem> *pathNodes, TImageSource images);

    // Rebuilds the tree from the project; an unopened project leaves it empty.
    void maintainProjectFiles(const TProjectProp &project, const QStringList &sourceExtensions,
                              const QStringList &imageExtensions);
    // The folder node of a directory given with its trailing delimiter, made when missing.
    QTreeWidgetItem *getPathNode(QTreeWidgetItem *root, const QString &directory);
    // Relative paths of the file nodes that can be seen now (their ancestors expanded), in
    // the order they are shown.
    QStringList VisibleFilePaths() const;
    // The relative path a node stands for; empty for the root and folders.
    static QString PathOf(const QTreeWidgetItem *node);
    // Keeps folder images in step with expansion.
    void Connect();
    // Marks the file nodes of these relative paths as having errors (red, with a tool tip);
    // the marks outlive rebuilds until the next call.
    void MarkErrorFiles(const QStringList &paths);
    static bool HasErrorMark(const QTreeWidgetItem *node);
    // The node of a project file, found through its folder; none when it is not in the tree.
    QTreeWidgetItem *FileNode(const QString &path) const;

private:
    QTreeWidget *m_tree;
    TObjectHash<QTreeWidgetItem> *m_pathNodes;
    TImageSource m_images;
    QSet<QString> m_errorFiles;
    template <typename F> void ForEachVisibleFile(F &&visit) const;
};
