// The symbol browser's build (grouping up front, nodes on expansion), removal and
// expanded-class memory.
#include "tagbrowser.h"

#include "common/progressdialog.h"
#include "tags/tagmanager.h"

#include <QHash>

namespace {

constexpr int GroupRole = Qt::UserRole + 1; // group of children still to be made, or -1

} // namespace

TTagBrowser::TTagBrowser(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setAccessibleName(QStringLiteral("Symbol browser"));
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        Populate(item);
    });
}

int TTagBrowser::NodeData(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QTreeWidgetItem *TTagBrowser::TopNode(QTreeWidgetItem *item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

QTreeWidgetItem *TTagBrowser::NewNode(QTreeWidgetItem *parent, const QString &text, int image,
                                      int data)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, text);
    node->setData(0, Qt::UserRole, data);
    if (image >= 0 && image < m_images.size())
        node->setIcon(0, m_images[image]);
    return node;
}

void TTagBrowser::RemoveStoreTree(const TTagManager &store)
{
    for (auto it = m_trees.begin(); it != m_trees.end(); ++it)
        if (it->second->store == &store) {
            QTreeWidgetItem *entry = it->first;
            m_trees.erase(it);
            delete entry;
            return;
        }
}

QTreeWidgetItem *TTagBrowser::EntryOf(const TTagManager &store) const
{
    for (const auto &t : m_trees)
        if (t.second->store == &store)
            return t.first;
    return nullptr;
}

const TTagManager *TTagBrowser::StoreOf(QTreeWidgetItem *item) const
{
    const TStoreTree *tree = TreeOf(item);
    return tree ? tree->store : nullptr;
}

TTagBrowser::TStoreTree *TTagBrowser::TreeOf(QTreeWidgetItem *item) const
{
    QTreeWidgetItem *top = TopNode(item);
    for (const auto &t : m_trees)
        if (t.first == top)
            return t.second.get();
    return nullptr;
}

QString TTagBrowser::NodeText(const TTagManager &store, int position) const
{
    const QStringView name = store.NameAt(position);
    switch (store.KindAt(position)) {
    case tagClass:
        return store.ScopeAt(position).isEmpty()
            ? name.toString()
            : JoinText({name, u" (", store.ScopeAt(position), u")"});
    case tagFunction:
    case tagMethod:
        return JoinText({name, store.ParamsAt(position)});
    default:
        return name.toString();
    }
}

int TTagBrowser::NodeImage(const TTagManager &store, int position) const
{
    switch (store.KindAt(position)) {
    case tagClass: return imgClass;
    case tagFunction: return imgFunction;
    case tagDefine: return imgConstant;
    case tagMethod: return imgMethod;
    default: return imgVariable;
    }
}

void TTagBrowser::Populate(QTreeWidgetItem *item)
{
    const int group = item ? item->data(0, GroupRole).toInt() : -1;
    TStoreTree *tree = item && group >= 0 ? TreeOf(item) : nullptr;
    if (!tree || size_t(group) >= tree->groups.size())
        return;
    item->setData(0, GroupRole, -1);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    const TTagManager &store = *tree->store;
    QList<QTreeWidgetItem *> nodes;
    for (const TChild &c : tree->groups[size_t(group)]) {
        // The store may have changed since the grouping: a position no longer a tag is left out.
        if (c.position >= 0 && !store.IsTag(c.position))
            continue;
        auto *node = new QTreeWidgetItem;
        const int image = c.position < 0 ? int(imgFile) : NodeImage(store, c.position);
        node->setText(0, c.position < 0 ? c.file : NodeText(store, c.position));
        node->setData(0, Qt::UserRole, c.position);
        node->setData(0, GroupRole, c.group);
        if (image >= 0 && image < m_images.size())
            node->setIcon(0, m_images[image]);
        if (c.group >= 0)
            node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        nodes.append(node);
    }
    item->addChildren(nodes);
}

void TTagBrowser::PopulateAll(QTreeWidgetItem *item)
{
    Populate(item);
    for (int i = 0; i < item->childCount(); ++i)
        PopulateAll(item->child(i));
}

void TTagBrowser::BuildStoreTree(const TTagManager &store, const QString &caption,
                                 bool groupByFile)
{
    setUpdatesEnabled(false);
    RemoveStoreTree(store);
    QTreeWidgetItem *top = NewNode(nullptr, caption, -1, -1);
    auto tree = std::make_unique<TStoreTree>();
    tree->store = &store;
    tree->groups.emplace_back(); // group 0: the top-level entry's children
    const int count = store.Count();
    int tags = 0;
    for (int i = 0; i < count; ++i)
        tags += store.IsTag(i);
    IProgressDialog *progress = ProgressDialog();
    if (tags > 0 && progress && tags > 1000 && !progress->IsVisible()) {
        progress->SetCaption(QStringLiteral("Building symbol browser..."));
        progress->SetRange(0, 2 * tags);
        progress->Show();
    }
    const bool stepping = progress && progress->IsVisible();
    QHash<QString, int> files, classes; // file name to group, file::class to group
    std::vector<int> reopen;            // classes to expand again
    auto newGroup = [&] {
        tree->groups.emplace_back();
        return int(tree->groups.size() - 1);
    };
    auto parentOf = [&](int position) {
        if (!groupByFile)
            return 0;
        const QString &name = store.FileNameAt(position);
        auto it = files.constFind(name);
        if (it != files.constEnd())
            return it.value();
        const int g = newGroup();
        files.insert(name, g);
        tree->groups[0].push_back({-1, g, name});
        return g;
    };
    for (int i = 0; i < count && tags > 0; ++i) {
        const TTagKind kind = store.KindAt(i);
        if (kind == tagNone)
            continue;
        if (stepping)
            progress->StepIt();
        if (kind != tagClass)
            continue;
        const int parent = parentOf(i);
        const int members = newGroup();
        tree->groups[size_t(parent)].push_back({i, members, {}});
        classes.insert(JoinText({store.RelFileNameAt(i), u"::", store.NameAt(i)}), members);
        if (!m_expandedClasses.isEmpty() && m_expandedClasses.contains(store.KeyAt(i)))
            reopen.push_back(i);
    }
    for (int i = 0; i < count && tags > 0; ++i) {
        const TTagKind kind = store.KindAt(i);
        if (kind == tagNone)
            continue;
        if (stepping)
            progress->StepIt();
        if (kind == tagFunction || kind == tagDefine) {
            tree->groups[size_t(parentOf(i))].push_back({i, -1, {}});
        } else if (kind == tagMethod || kind == tagVariable) {
            const auto it = classes.constFind(
                JoinText({store.RelFileNameAt(i), u"::", store.ScopeAt(i)}));
            if (it != classes.constEnd())
                tree->groups[size_t(it.value())].push_back({i, -1, {}});
        }
    }
    // Empty member lists need no arrow.
    for (auto &g : tree->groups)
        for (TChild &c : g)
            if (c.position >= 0 && c.group >= 0 && tree->groups[size_t(c.group)].empty())
                c.group = -1;
    top->setData(0, GroupRole, 0);
    m_trees.emplace_back(top, std::move(tree));
    top->setExpanded(true);
    if (tags <= m_eagerLimit)
        PopulateAll(top);
    else
        Populate(top); // in case the tree is not shown and expansion said nothing
    for (int position : reopen) {
        // The class's file node first, then the class with all it holds.
        QList<QTreeWidgetItem *> level{top};
        if (groupByFile)
            for (int f = 0; f < top->childCount(); ++f)
                if (top->child(f)->text(0) == store.FileNameAt(position)) {
                    top->child(f)->setExpanded(true);
                    Populate(top->child(f));
                    level = {top->child(f)};
                }
        for (int c = 0; c < level[0]->childCount(); ++c)
            if (NodeData(level[0]->child(c)) == position) {
                Populate(level[0]->child(c));
                level[0]->child(c)->setExpanded(true);
            }
    }
    setUpdatesEnabled(true);
    if (progress && progress->IsVisible())
        progress->Hide();
}

void TTagBrowser::SaveExpandedClasses(const TTagManager &projectStore)
{
    m_expandedClasses.clear();
    QTreeWidgetItem *project = EntryOf(projectStore);
    if (!project)
        return;
    // Every visible node of the project's entry, in display order.
    for (QTreeWidgetItem *item = itemBelow(project); item && TopNode(item) == project;
         item = itemBelow(item)) {
        const int pos = NodeData(item);
        if (item->isExpanded() && projectStore.IsTag(pos) && projectStore.KindAt(pos) == tagClass)
            m_expandedClasses.append(projectStore.KeyAt(pos));
    }
}
