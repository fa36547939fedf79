// Building the project tree from the project's file list, apart from the widget and in the
// widget's own order, and finding a file's node again for its error mark.
#include "projecttree.h"

#include "feutils/feutils.h"
#include "project/projectprop.h"

#include <QTreeWidget>

#include <algorithm>

namespace {
constexpr int PathRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int ErrorRole = Qt::UserRole + 2;
const QChar Delimiter = QLatin1Char('/');

// A file node keeps its path, image and icon itself rather than in the item's role list:
// a big project has thousands, and each role stored costs allocations while the tree is built.
class TFileNode : public QTreeWidgetItem {
public:
    TFileNode(QTreeWidgetItem *parent, const QString &path, qsizetype nameStart, int image,
              const QIcon &icon)
        : QTreeWidgetItem(parent), m_path(path), m_image(image), m_icon(icon)
    {
        setText(0, path.mid(nameStart));
    }
    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            if (role == PathRole)
                return m_path;
            if (role == ImageRole)
                return m_image;
            if (role == Qt::DecorationRole && !m_icon.isNull())
                return m_icon;
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_path;
    int m_image;
    QIcon m_icon;
};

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

// The order in which the tree shows its files, walked depth first: node texts as the widget
// sorts them (by UTF-16 code units), level by level, a file before a folder of its name. It is
// the order of the paths with the delimiter below every other character.
bool TreeOrderLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x == Delimiter)
            return true;
        if (y == Delimiter)
            return false;
        return x < y;
    }
    return a.size() < b.size();
}

void SetErrorMark(QTreeWidgetItem *node, bool mark)
{
    if (!node || mark == node->data(0, ErrorRole).toBool())
        return;
    node->setData(0, ErrorRole, mark);
    node->setForeground(0, mark ? QBrush(QColor(0xC0, 0, 0)) : QBrush());
    node->setToolTip(0, mark ? QStringLiteral("This file has errors") : QString());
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

template <typename F> void TProjectTree::ForEachVisibleFile(F &&visit) const
{
    // Only open folders are walked: what lies under a closed one cannot be seen.
    std::function<void(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *folder) {
        for (int i = 0; i < folder->childCount(); ++i) {
            const QTreeWidgetItem *n = folder->child(i);
            if (n->childCount() == 0)
                visit(n);
            else if (n->isExpanded())
                walk(n);
        }
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->isExpanded())
            walk(m_tree->topLevelItem(i));
    }
}

QStringList TProjectTree::VisibleFilePaths() const
{
    QStringList paths;
    ForEachVisibleFile([&paths](const QTreeWidgetItem *n) { paths << NodePath(n); });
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
    QSet<QString> wasVisible;
    if (project.isOpen)
        ForEachVisibleFile([&wasVisible](const QTreeWidgetItem *n) { wasVisible << NodePath(n); });
    m_tree->clear();
    m_pathNodes->Clear();
    if (!project.isOpen)
        return;
    // Built apart from the widget, where adding a node costs no model update, in the order the
    // widget sorts its nodes, so that its own sort finds nothing to move; it gets the whole
    // tree in one insert.
    auto *root = new QTreeWidgetItem(QStringList{project.projectName});
    SetImage(root, tiFolderClosed, m_images);
    QList<QTreeWidgetItem *> reveal;
    // Keys in no order, put once in the order of the tree.
    QStringList names = project.files.Keys();
    std::sort(names.begin(), names.end(), TreeOrderLess);
    // Asked once per extension and per image: most of a big project's files share a few.
    QHash<QStringView, int> imageOfExtension;
    QHash<int, QIcon> icons;
    const auto iconOf = [&](int index) {
        if (!m_images)
            return QIcon();
        auto icon = icons.find(index);
        if (icon == icons.end())
            icon = icons.insert(index, m_images(index));
        return *icon;
    };
    QStringView lastDirectory;
    QTreeWidgetItem *parent = root;
    for (const QString &name : std::as_const(names)) {
        const qsizetype cut = name.lastIndexOf(Delimiter);
        // Files come folder by folder: the folder of the file before is asked for again.
        const QStringView directory = QStringView(name).left(cut + 1);
        if (directory != lastDirectory) {
            parent = cut >= 0 ? getPathNode(root, directory.toString()) : root;
            lastDirectory = directory;
        }
        int image = tiMainFile;
        if (name != project.mainFile) {
            const QStringView fileName = QStringView(name).mid(cut + 1);
            const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
            const QStringView extension = dot < 0 ? QStringView() : fileName.mid(dot);
            auto known = imageOfExtension.constFind(extension);
            if (known == imageOfExtension.cend()) {
                const QString sample = QLatin1Char('f') + extension.toString();
                image = tiOtherFile;
                if (dot >= 0 && HasExtensionInList(sample, sourceExtensions))
                    image = tiSourceFile;
                else if (dot >= 0 && HasExtensionInList(sample, imageExtensions))
                    image = tiImageFile;
                imageOfExtension.insert(extension, image);
            } else {
                image = *known;
            }
        }
        auto *node = new TFileNode(parent, name, cut + 1, image, iconOf(image));
        if (m_errorFiles.contains(name))
            SetErrorMark(node, true);
        if (wasVisible.contains(name))
            reveal << node;
    }
    m_tree->setUpdatesEnabled(false);
    m_tree->addTopLevelItem(root);
    QSet<QTreeWidgetItem *> opened;
    for (QTreeWidgetItem *n : std::as_const(reveal)) {
        for (QTreeWidgetItem *p = n->parent(); p && !opened.contains(p); p = p->parent()) {
            p->setExpanded(true);
            opened << p;
        }
    }
    root->setExpanded(true);
    m_tree->setUpdatesEnabled(true);
}

void TProjectTree::MarkErrorFiles(const QStringList &paths)
{
    QSet<QString> marks(paths.cbegin(), paths.cend());
    if (marks == m_errorFiles)
        return;
    for (const QString &path : std::as_const(m_errorFiles)) {
        if (!marks.contains(path))
            SetErrorMark(FileNode(path), false);
    }
    for (const QString &path : std::as_const(marks)) {
        if (!m_errorFiles.contains(path))
            SetErrorMark(FileNode(path), true);
    }
    m_errorFiles = std::move(marks);
}

QTreeWidgetItem *TProjectTree::FileNode(const QString &path) const
{
    QTreeWidgetItem *folder = m_tree->topLevelItem(0);
    const qsizetype cut = path.lastIndexOf(Delimiter);
    if (folder && cut >= 0)
        folder = m_pathNodes->ValueOr(path.left(cut));
    if (!folder)
        return nullptr;
    // Siblings are sorted by text; a file and a folder may share one.
    const QString text = path.mid(cut + 1);
    int low = 0;
    int high = folder->childCount();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (folder->child(mid)->text(0) < text)
            low = mid + 1;
        else
            high = mid;
    }
    for (; low < folder->childCount() && folder->child(low)->text(0) == text; ++low) {
        if (PathOf(folder->child(low)) == path)
            return folder->child(low);
    }
    return nullptr;
}

bool TProjectTree::HasErrorMark(const QTreeWidgetItem *node)
{
    return node && node->data(0, ErrorRole).toBool();
}
