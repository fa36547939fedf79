// The symbol browser's build (grouping up front, nodes on expansion), removal and
// expanded-class memory.
#include "tagbrowser.h"

#include "common/progressdialog.h"
#include "tags/tagmanager.h"

#include <QHash>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>
#include <deque>
#include <tuple>
#include <unordered_map>

namespace {

constexpr int GroupRole = Qt::UserRole + 1; // group of children still to be made, or -1

} // namespace

// The timer is single-shot with no delay, so FillMore runs once control returns to the event loop
// and starts the timer again while work stays queued. Expanding a node makes its children through
// Populate.
TTagBrowser::TTagBrowser(QWidget *parent) : QTreeWidget(parent), m_fillTimer(new QTimer(this))
{
    m_fillTimer->setSingleShot(true);
    m_fillTimer->setInterval(0);
    connect(m_fillTimer, &QTimer::timeout, this, [this] { FillMore(); });
    setHeaderHidden(true);
    setAccessibleName(QStringLiteral("Symbol browser"));
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        Populate(item);
    });
}

// UserRole holds a store position for a tag node and -1 for an entry, file, package or namespace
// node. A null item also gives -1.
int TTagBrowser::NodeData(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Returns the top-level ancestor, which is a store's entry.
QTreeWidgetItem *TTagBrowser::TopNode(QTreeWidgetItem *item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

// An image outside the list's range, such as -1, leaves the node without an icon.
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

// The record is erased before the item is deleted, and deleting the item takes its whole subtree
// with it. Queued fills for that subtree then hold invalid indexes, and FillMore drops them.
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

// Finds a node's store record through its top-level ancestor, or gives null when that ancestor is
// no entry.
TTagBrowser::TStoreTree *TTagBrowser::TreeOf(QTreeWidgetItem *item) const
{
    QTreeWidgetItem *top = TopNode(item);
    for (const auto &t : m_trees)
        if (t.first == top)
            return t.second.get();
    return nullptr;
}

// Gives the captions of the grouping nodes above a tag as BuildStoreTree makes them. By file it is
// the file name alone; otherwise it is the package when grouping by package, then the namespace if
// there is one.
QStringList TTagBrowser::GroupPath(const TTagManager &store, int position,
                                   TGrouping grouping) const
{
    if (grouping == ByFile)
        return {store.FileNameAt(position)};
    QStringList path;
    if (grouping == ByPackage) {
        // The package's directory is what the file name was made relative to; it is shown as
        // Composer names packages, by its last two parts.
        const QString &file = store.FileNameAt(position);
        const QString &rel = store.RelFileNameAt(position);
        // The package directory is the file name minus its relative name when that name is a
        // proper suffix, and otherwise the file's own directory. For
        // /p/vendor/acme/log/src/Logger.php with relative name src/Logger.php this is
        // /p/vendor/acme/log/, which is shown as acme/log.
        QString dir = rel != file && file.endsWith(rel) ? file.left(file.size() - rel.size())
                                                        : file.section(QLatin1Char('/'), 0, -2);
        while (dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
        path << dir.section(QLatin1Char('/'), -2);
    }
    const QStringView ns = store.NamespaceAt(position);
    if (!ns.isEmpty())
        path << ns.toString();
    return path;
}

QString TTagBrowser::NodeText(const TTagManager &store, int position) const
{
    const QStringView name = store.NameAt(position);
    switch (store.KindAt(position)) {
    // A class's scope holds its parent, which is shown in parentheses, e.g. "Logger (Base)".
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

// Makes the children of a node whose group is still pending: the first m_fillSlice of them now and
// the rest queued for FillMore, or all at once when whole is set. The group is cleared first, so a
// second expansion does nothing. A whole call on a node already begun finishes its queued
// remainder through FinishFill.
void TTagBrowser::Populate(QTreeWidgetItem *item, bool whole)
{
    const int group = item ? item->data(0, GroupRole).toInt() : -1;
    if (item && group < 0 && whole) {
        FinishFill(item);
        return;
    }
    TStoreTree *tree = item && group >= 0 ? TreeOf(item) : nullptr;
    // Nothing happens for a node with no pending group, no store record, or a group past the
    // tree's group count.
    if (!tree || group >= tree->GroupCount())
        return;
    item->setData(0, GroupRole, -1);
    // Once children are made, the arrow stays only if some were added, so an empty group shows
    // none.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    const size_t size = tree->GroupSize(group);
    const size_t next =
        AddChildren(item, *tree, group, 0, whole ? size : std::min(size, size_t(m_fillSlice)));
    if (next < size) {
        m_fills.push_back({QPersistentModelIndex(indexFromItem(item)), group, next});
        m_fillTimer->start();
    }
}

// Adds the children from index from up to limit in one addChildren call and returns limit, skipped
// positions included, so the caller's next index is always limit. Caption nodes (position -1) take
// their text and image from the record, and tag nodes take them from the store.
size_t TTagBrowser::AddChildren(QTreeWidgetItem *item, const TStoreTree &tree, int group,
                                size_t from, size_t limit)
{
    const TTagManager &store = *tree.store;
    const TChild *children = tree.Group(group);
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(qsizetype(limit - from));
    for (size_t k = from; k < limit; ++k) {
        const TChild &c = children[k];
        // The store may have changed since the grouping: a position no longer a tag is left out.
        if (c.position >= 0 && !store.IsTag(c.position))
            continue;
        auto *node = new QTreeWidgetItem;
        const int image = c.position < 0 ? c.image : NodeImage(store, c.position);
        node->setText(0, c.position < 0 ? tree.captions[size_t(c.caption)]
                                        : NodeText(store, c.position));
        node->setData(0, Qt::UserRole, c.position);
        node->setData(0, GroupRole, c.group);
        if (image >= 0 && image < m_images.size())
            node->setIcon(0, m_images[image]);
        // A node with its own group shows an arrow before its children exist, so it can be
        // expanded, and the expansion calls Populate.
        if (c.group >= 0)
            node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        nodes.append(node);
    }
    item->addChildren(nodes);
    return limit;
}

// The queued entry is copied before it is erased, then the rest of its group is added in one go.
void TTagBrowser::FinishFill(QTreeWidgetItem *item)
{
    for (auto it = m_fills.begin(); it != m_fills.end(); ++it) {
        if (itemFromIndex(it->item) != item)
            continue;
        const TFill fill = *it;
        m_fills.erase(it);
        if (const TStoreTree *tree = TreeOf(item))
            AddChildren(item, *tree, fill.group, fill.next, tree->GroupSize(fill.group));
        return;
    }
}

// Example with a slice of 100: the budget is 400. A first fill missing 150 children is finished
// and dropped, leaving 250 for the next. That next fill goes from 100 to 350 of its 1000 and stays
// queued for the next timer shot. Fills whose node is gone or whose group is out of range are
// dropped.
void TTagBrowser::FillMore()
{
    // A few slices per pass, the oldest node first.
    int budget = 4 * m_fillSlice;
    while (budget > 0 && !m_fills.empty()) {
        TFill &fill = m_fills.front();
        QTreeWidgetItem *item = fill.item.isValid() ? itemFromIndex(fill.item) : nullptr;
        const TStoreTree *tree = item ? TreeOf(item) : nullptr;
        if (!tree || fill.group >= tree->GroupCount()) {
            m_fills.erase(m_fills.begin());
            continue;
        }
        const size_t size = tree->GroupSize(fill.group);
        const size_t limit = std::min(size, fill.next + size_t(budget));
        budget -= int(limit - fill.next);
        fill.next = AddChildren(item, *tree, fill.group, fill.next, limit);
        if (fill.next >= size)
            m_fills.erase(m_fills.begin());
    }
    if (!m_fills.empty())
        m_fillTimer->start();
}

// childCount is read after Populate, so the children just made are visited too, depth-first.
void TTagBrowser::PopulateAll(QTreeWidgetItem *item)
{
    Populate(item, true);
    for (int i = 0; i < item->childCount(); ++i)
        PopulateAll(item->child(i));
}

// Rebuilds a store's entry. A first pass makes a node for each class to show, placed under its
// file, package or namespace nodes. A second pass puts functions, constants and class members into
// those groups. The children are then sorted by group into the record, and only the top level, or
// all of a small tree, becomes tree nodes. Classes that SaveExpandedClasses remembered are opened
// again.
void TTagBrowser::BuildStoreTree(const TTagManager &store, const QString &caption,
                                 TGrouping grouping)
{
    setUpdatesEnabled(false);
    int place = -1;
    if (QTreeWidgetItem *old = EntryOf(store))
        place = indexOfTopLevelItem(old);
    RemoveStoreTree(store);
    QTreeWidgetItem *top = NewNode(nullptr, caption, -1, -1);
    // The new entry was appended last. It moves to the old entry's place unless that place is
    // already the last one.
    if (place >= 0 && place < topLevelItemCount() - 1) {
        takeTopLevelItem(indexOfTopLevelItem(top));
        insertTopLevelItem(place, top);
    }
    auto tree = std::make_unique<TStoreTree>();
    tree->store = &store;
    tree->caption = caption;
    tree->grouping = grouping;
    const int count = store.Count();
    int tags = 0;
    for (int i = 0; i < count; ++i)
        tags += store.IsTag(i);
    IProgressDialog *progress = ProgressDialog();
    // Progress is shown only for more than 1000 tags. Each of the two passes steps once per tag,
    // hence the range of twice the tag count.
    if (tags > 0 && progress && tags > 1000 && !progress->IsVisible()) {
        progress->SetCaption(QStringLiteral("Building symbol browser..."));
        progress->SetRange(0, 2 * tags);
        progress->Show();
    }
    const bool stepping = progress && progress->IsVisible();
    // The filter: a name that holds it, and the classes (file::class) with such a member.
    const QString filter = m_filter.trimmed();
    auto matches = [&](int i) {
        return filter.isEmpty() || store.NameAt(i).contains(filter, Qt::CaseInsensitive);
    };
    // Keys are views into the store and small numbers: the grouping allocates per group and
    // per class, never per tag.
    // Members join a class of their own file: the full name, as two packages may each hold a
    // src/Logger.php.
    std::unordered_map<const QString *, int> idOfFile;
    QHash<QStringView, int> fileIds;
    // A file's id is looked up first by the address of the store's string, and otherwise by its
    // text, so equal names held in different strings share one id.
    auto fileId = [&](int i) {
        const QString &file = store.FileNameAt(i);
        const auto it = idOfFile.find(&file);
        if (it != idOfFile.end())
            return it->second;
        auto known = fileIds.constFind(file);
        if (known == fileIds.constEnd())
            known = fileIds.insert(file, int(fileIds.size()));
        idOfFile.emplace(&file, known.value());
        return known.value();
    };
    auto classKey = [&](int i, QStringView name) { return TClassKey{fileId(i), name}; };
    QSet<TClassKey> classesWithMatches, matchedClasses;
    // With a filter, a class is kept when its own name matches or when one of its methods or
    // variables matches.
    if (!filter.isEmpty())
        for (int i = 0; i < count; ++i) {
            const TTagKind kind = store.KindAt(i);
            if ((kind == tagMethod || kind == tagVariable) && matches(i))
                classesWithMatches.insert(classKey(i, store.ScopeAt(i)));
        }
    QHash<TGroupKey, int> groupsOf; // (parent group, caption) to group
    QHash<TClassKey, int> classes;   // file::class to the group of its members
    std::unordered_map<const QString *, int> fileGroups; // a file's group below the entry
    std::deque<QString> packages;   // captions made here, kept for the keys' views
    QHash<int, QStringList> paths;  // classes to expand again, with their group path
    const QSet<QString> expanded(m_expandedClasses.cbegin(), m_expandedClasses.cend());
    std::vector<int> reopen;
    // Children in the order they are made, with their groups; sorted into groups at the end.
    std::vector<TChild> made;
    std::vector<int> madeIn;
    made.reserve(size_t(tags));
    madeIn.reserve(size_t(tags));
    auto add = [&](int group, const TChild &child) {
        made.push_back(child);
        madeIn.push_back(group);
    };
    int groupCount = 1; // group 0: the top-level entry's children
    auto newGroup = [&] { return groupCount++; };
    // A grouping node is made once per parent group and caption. It joins the parent's group with
    // position -1, a new group of its own, and the index of its caption.
    auto groupNode = [&](int parent, QStringView caption, int image) {
        const auto it = groupsOf.constFind(TGroupKey{parent, caption});
        if (it != groupsOf.constEnd())
            return it.value();
        const int g = newGroup();
        groupsOf.insert(TGroupKey{parent, caption}, g);
        tree->captions.push_back(caption.toString());
        add(parent, {-1, g, int(tree->captions.size() - 1), image});
        return g;
    };
    auto fileGroup = [&](int position) {
        const QString &file = store.FileNameAt(position);
        const auto it = fileGroups.find(&file);
        if (it != fileGroups.end())
            return it->second;
        // With any other grouping, these nodes hang directly under the entry, in group 0.
        int group = 0;
        if (grouping == ByFile) {
            group = groupNode(0, file, imgFile);
        } else if (grouping == ByPackage) {
            packages.push_back(GroupPath(store, position, ByPackage).first());
            group = groupNode(0, packages.back(), imgFile);
        }
        fileGroups.emplace(&file, group);
        return group;
    };
    auto parentOf = [&](int position) {
        const int group = fileGroup(position);
        // Grouping by file makes no namespace level. Otherwise a namespace node sits below the
        // file or package node, or directly under the entry.
        const QStringView ns = grouping == ByFile ? QStringView() : store.NamespaceAt(position);
        return ns.isEmpty() ? group : groupNode(group, ns, -1);
    };
    for (int i = 0; i < count && tags > 0; ++i) {
        const TTagKind kind = store.KindAt(i);
        if (kind == tagNone)
            continue;
        if (stepping)
            progress->StepIt();
        if (kind != tagClass)
            continue;
        const TClassKey key = classKey(i, store.NameAt(i));
        const bool own = matches(i);
        if (!own && !classesWithMatches.contains(key))
            continue;
        if (own && !filter.isEmpty())
            matchedClasses.insert(key);
        const int parent = parentOf(i);
        const int members = newGroup();
        add(parent, {i, members});
        classes.insert(key, members);
        // Classes the user had open are noted together with their grouping path, for reopening
        // below.
        if (!expanded.isEmpty() && expanded.contains(store.KeyAt(i))) {
            reopen.push_back(i);
            paths.insert(i, GroupPath(store, i, grouping));
        }
    }
    QStringView lastScope;
    const QString *lastFile = nullptr;
    TClassKey lastKey{-1, {}};
    int lastGroup = -1;
    bool lastMatched = false;
    for (int i = 0; i < count && tags > 0; ++i) {
        const TTagKind kind = store.KindAt(i);
        if (kind == tagNone)
            continue;
        if (stepping)
            progress->StepIt();
        // Functions and constants are listed only when their own name matches.
        if (kind == tagFunction || kind == tagDefine) {
            if (matches(i))
                add(parentOf(i), {i, -1});
        } else if (kind == tagMethod || kind == tagVariable) {
            // A class's members follow each other, and equal texts of the store are one text:
            // the class of the member before is found again by comparing two pointers.
            const QStringView scope = store.ScopeAt(i);
            const QString *file = &store.FileNameAt(i);
            if (scope.data() != lastScope.data() || scope.size() != lastScope.size()
                || file != lastFile) {
                lastKey = classKey(i, scope);
                const auto it = classes.constFind(lastKey);
                lastGroup = it != classes.constEnd() ? it.value() : -1;
                lastMatched = !filter.isEmpty() && matchedClasses.contains(lastKey);
                lastScope = scope;
                lastFile = file;
            }
            // Members of a class not listed in the first pass have no group and are left out.
            // Under a filter, every member of a class whose own name matched is shown.
            if (lastGroup >= 0 && (lastMatched || matches(i)))
                add(lastGroup, {i, -1});
        }
    }
    // Into groups, each in the order its children were made; empty member lists need no arrow.
    std::vector<int> &offsets = tree->offsets;
    // A counting sort by group: offsets[g + 1] first counts group g's children. Example: children
    // made in groups 0, 1, 0, 1 give counts [0, 2, 2], then sums [0, 2, 4], and the order k0, k2,
    // k1, k3.
    offsets.assign(size_t(groupCount) + 1, 0);
    for (int g : madeIn)
        ++offsets[size_t(g) + 1];
    int shown = 0;
    for (TChild &c : made) {
        shown += c.position >= 0;
        // This test needs the raw counts, so it runs before the sums. A class whose member group
        // stayed empty loses its group and so its arrow.
        if (c.position >= 0 && c.group >= 0 && offsets[size_t(c.group) + 1] == 0)
            c.group = -1;
    }
    for (size_t g = 1; g < offsets.size(); ++g)
        offsets[g] += offsets[g - 1];
    std::vector<int> next(offsets.begin(), offsets.end() - 1);
    tree->children.resize(made.size());
    for (size_t k = 0; k < made.size(); ++k)
        tree->children[size_t(next[size_t(madeIn[k])]++)] = made[k];
    top->setData(0, GroupRole, 0);
    m_trees.emplace_back(top, std::move(tree));
    top->setExpanded(true);
    // A tree of at most m_eagerLimit tags, or filter results of at most that many, is made whole.
    // A larger tree gets only its top level now and the rest on expansion.
    if (tags <= m_eagerLimit || (!filter.isEmpty() && shown <= m_eagerLimit))
        PopulateAll(top);
    else
        Populate(top); // in case the tree is not shown and expansion said nothing
    // The iterator runs on past this entry into later ones, so the walk stops at the first node
    // outside it.
    if (!filter.isEmpty() && shown <= m_eagerLimit) {
        // What the filter left is shown whole.
        for (QTreeWidgetItemIterator it(top); *it && TopNode(*it) == top; ++it)
            (*it)->setExpanded(true);
    }
    // For each remembered class, the path captions are matched among the grouping nodes (position
    // below 0) level by level, each level made whole. If a caption is missing, the walk stops at
    // the level already reached.
    for (int position : reopen) {
        // The class's grouping nodes first, then the class with all it holds.
        QTreeWidgetItem *level = top;
        for (const QString &part : paths.value(position)) {
            Populate(level, true);
            QTreeWidgetItem *next = nullptr;
            for (int c = 0; c < level->childCount() && !next; ++c)
                if (NodeData(level->child(c)) < 0 && level->child(c)->text(0) == part)
                    next = level->child(c);
            if (!next)
                break;
            next->setExpanded(true);
            level = next;
        }
        Populate(level, true);
        for (int c = 0; c < level->childCount(); ++c)
            if (NodeData(level->child(c)) == position) {
                Populate(level->child(c), true);
                level->child(c)->setExpanded(true);
            }
    }
    setUpdatesEnabled(true);
    if (progress && progress->IsVisible())
        progress->Hide();
}

// Every change of the text rebuilds all entries. The list is copied first because BuildStoreTree
// removes and appends records of m_trees. The caption shown on the old node is used in place of
// the recorded one.
void TTagBrowser::SetFilter(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    // Each entry is built again from its store, in its place.
    std::vector<std::tuple<const TTagManager *, QString, TGrouping>> entries;
    for (const auto &t : m_trees)
        entries.emplace_back(t.second->store, t.second->caption, t.second->grouping);
    for (const auto &[store, caption, grouping] : entries) {
        QTreeWidgetItem *old = EntryOf(*store);
        const QString shownCaption = old ? old->text(0) : caption;
        BuildStoreTree(*store, shownCaption, grouping);
    }
}

TTagBrowserPage::TTagBrowserPage(TTagBrowser *browser, QWidget *parent)
    : QWidget(parent), m_filter(new QLineEdit(this)), m_browser(browser)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_filter->setPlaceholderText(QStringLiteral("Filter symbols"));
    m_filter->setAccessibleName(QStringLiteral("Symbol browser filter"));
    m_filter->setClearButtonEnabled(true);
    layout->addWidget(m_filter);
    layout->addWidget(browser);
    setAccessibleName(QStringLiteral("Code"));
    // Each edit of the field calls SetFilter, which rebuilds every entry.
    connect(m_filter, &QLineEdit::textChanged, browser, &TTagBrowser::SetFilter);
}

// Records the store keys of the project's expanded class nodes, for BuildStoreTree to open again.
// itemBelow visits only nodes whose ancestors are expanded, so a class open inside a collapsed
// group is not recorded.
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
