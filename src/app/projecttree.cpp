// Building the project tree from the project's sorted file list.
#include "projecttree.h"

#include "feutils/feutils.h"
#include "project/projectprop.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
constexpr int PathRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int ErrorRole = Qt::UserRole + 2;
const QChar Delimiter = QLatin1Char('/');

void SetImage(QTreeWidgetItem *node, int index, const TProjectTree::TImageSource &images)
{
    node->setData(0, ImageRole, index);
    if (images)
        node->setIcon(0, images(index));
}

// The relative path of a visible node: its text under the texts of its folder ancestors.
QString NodePath(const QTreeWidgetItem *node)
{
    QString path = node->text(0);
    for (const QTreeWidgetItem *p = node->parent(); p && p->parent(); p = p->parent())
        path = p->text(0) + Delimiter + path;
    return path;
}

bool IsShown(const QTreeWidgetItem *node)
{
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent()) {
        if (!p->isExpanded())
            return false;
    }
    return true;
}
} // namespace

TProjectTree::TProjectTree(QTreeWidget *tree, TObjectHash<QTreeWidgetItem> *pathNodes,
                           TImageSource images)
    : m_tree(tree), m_pathNodes(pathNodes), m_images(std::move(images))
{
}

void TProjectTree::Connect()
{
    QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree, [this](QTreeWidgetItem *n) {
        if (n->parent() && n->data(0, PathRole).isNull())
            SetImage(n, tiFolderOpen, m_images);
    });
    QObject::connect(m_tree, &QTreeWidget::itemCollapsed, m_tree, [this](QTreeWidgetItem *n) {
        if (n->parent() && n->data(0, PathRole).isNull())
            SetImage(n, tiFolderClosed, m_images);
    });
}

QString TProjectTree::PathOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, PathRole).toString() : QString();
}

QStringList TProjectTree::VisibleFilePaths() const
{
    QStringList paths;
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        const QTreeWidgetItem *n = *it;
        if (n->childCount() == 0 && n->parent() && IsShown(n))
            paths << NodePath(n);
    }
    return paths;
}

QTreeWidgetItem *TProjectTree::getPathNode(QTreeWidgetItem *root, const QString &directory)
{
    const QString path = directory.left(directory.size() - 1);
    if (path.isEmpty())
        return root;
    if (QTreeWidgetItem *known = m_pathNodes->ValueOr(path))
        return known;
    QTreeWidgetItem *node;
    const qsizetype cut = path.lastIndexOf(Delimiter);
    if (cut < 0) {
        node = new QTreeWidgetItem(root, {path});
    } else {
        QTreeWidgetItem *parent = getPathNode(root, path.left(cut + 1));
        node = new QTreeWidgetItem(parent, {path.mid(cut + 1)});
    }
    SetImage(node, tiFolderClosed, m_images);
    m_pathNodes->SetValue(path, node);
    return node;
}

void TProjectTree::maintainProjectFiles(const TProjectProp &project,
                                        const QStringList &sourceExtensions,
                                        const QStringList &imageExtensions)
{
    QStringList wasVisible;
    if (project.isOpen)
        wasVisible = VisibleFilePaths();
    m_tree->clear();
    if (!project.isOpen)
        return;
    m_tree->setUpdatesEnabled(false);
    const bool sorting = m_tree->isSortingEnabled();
    m_tree->setSortingEnabled(false);
    m_pathNodes->Clear();
    auto *root = new QTreeWidgetItem(m_tree, {project.projectName});
    SetImage(root, tiFolderClosed, m_images);
    QList<QTreeWidgetItem *> reveal;
    QStringList names;
    project.GetFileList(names);
    for (const QString &name : names) {
        const qsizetype cut = name.lastIndexOf(Delimiter);
        QTreeWidgetItem *node;
        if (cut >= 0) {
            QTreeWidgetItem *parent = getPathNode(root, name.left(cut + 1));
            node = new QTreeWidgetItem(parent, {name.mid(cut + 1)});
        } else {
            node = new QTreeWidgetItem(root, {name});
        }
        node->setData(0, PathRole, name);
        int image = tiOtherFile;
        if (name == project.mainFile)
            image = tiMainFile;
        else if (HasExtensionInList(name, sourceExtensions))
            image = tiSourceFile;
        else if (HasExtensionInList(name, imageExtensions))
            image = tiImageFile;
        SetImage(node, image, m_images);
        if (wasVisible.contains(NodePath(node)))
            reveal << node;
    }
    m_tree->setSortingEnabled(sorting);
    for (QTreeWidgetItem *n : reveal) {
        for (QTreeWidgetItem *p = n->parent(); p; p = p->parent())
            p->setExpanded(true);
    }
    root->setExpanded(true);
    ApplyErrorMarks();
    m_tree->setUpdatesEnabled(true);
}

void TProjectTree::MarkErrorFiles(const QStringList &paths)
{
    if (paths == m_errorFiles)
        return;
    m_errorFiles = paths;
    ApplyErrorMarks();
}

bool TProjectTree::HasErrorMark(const QTreeWidgetItem *node)
{
    return node && node->data(0, ErrorRole).toBool();
}

void TProjectTree::ApplyErrorMarks()
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        const QString path = PathOf(node);
        const bool mark = !path.isEmpty() && m_errorFiles.contains(path);
        if (mark == HasErrorMark(node))
            continue;
        node->setData(0, ErrorRole, mark);
        node->setForeground(0, mark ? QBrush(QColor(0xC0, 0, 0)) : QBrush());
        node->setToolTip(0, mark ? QStringLiteral("This file has errors") : QString());
    }
}
