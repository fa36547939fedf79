// The symbol browser's build, removal and expanded-class memory.
#include "tagbrowser.h"

#include "common/progressdialog.h"
#include "tags/tagmanager.h"

#include <QHash>

namespace {

void ExpandAll(QTreeWidgetItem *item)
{
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandAll(item->child(i));
}

QTreeWidgetItem *FindByText(QTreeWidgetItem *item, const QString &text)
{
    if (item->text(0) == text)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = FindByText(item->child(i), text))
            return found;
    return nullptr;
}

} // namespace

TTagBrowser::TTagBrowser(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setAccessibleName(QStringLiteral("Symbol browser"));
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

void TTagBrowser::RemoveStoreTree(const QString &caption)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (QTreeWidgetItem *found = FindByText(topLevelItem(i), caption)) {
            delete found;
            return;
        }
}

void TTagBrowser::BuildStoreTree(const TTagManager &store, const QString &caption,
                                 bool groupByFile)
{
    setUpdatesEnabled(false);
    RemoveStoreTree(caption);
    QTreeWidgetItem *top = NewNode(nullptr, caption, -1, -1);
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
    QHash<QString, QTreeWidgetItem *> files, classes;
    QList<QTreeWidgetItem *> reopen;
    auto parentOf = [&](const TSourceTag &tag) {
        if (!groupByFile)
            return top;
        QTreeWidgetItem *&file = files[tag.FileName];
        if (!file)
            file = NewNode(top, tag.FileName, imgFile, -1);
        return file;
    };
    for (int i = 0; i < count && tags > 0; ++i) {
        const TSourceTag &tag = store.Tags(i);
        if (tag.Kind == tagNone)
            continue;
        if (stepping)
            progress->StepIt();
        if (tag.Kind != tagClass)
            continue;
        QString text = tag.Name;
        if (!tag.Scope.isEmpty())
            text += QStringLiteral(" (") + tag.Scope + QLatin1Char(')');
        QTreeWidgetItem *node = NewNode(parentOf(tag), text, imgClass, i);
        classes.insert(tag.RelFileName + QStringLiteral("::") + tag.Name, node);
        if (m_expandedClasses.contains(tag.Key))
            reopen.append(node);
    }
    for (int i = 0; i < count && tags > 0; ++i) {
        const TSourceTag &tag = store.Tags(i);
        if (tag.Kind == tagNone)
            continue;
        if (stepping)
            progress->StepIt();
        switch (tag.Kind) {
        case tagFunction:
            NewNode(parentOf(tag), tag.Name + tag.Params, imgFunction, i);
            break;
        case tagDefine:
            NewNode(parentOf(tag), tag.Name, imgConstant, i);
            break;
        case tagMethod:
        case tagVariable:
            if (QTreeWidgetItem *cls =
                    classes.value(tag.RelFileName + QStringLiteral("::") + tag.Scope)) {
                if (tag.Kind == tagMethod)
                    NewNode(cls, tag.Name + tag.Params, imgMethod, i);
                else
                    NewNode(cls, tag.Name, imgVariable, i);
            }
            break;
        default:
            break;
        }
    }
    for (QTreeWidgetItem *node : reopen) {
        for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        ExpandAll(node);
    }
    top->setExpanded(true);
    setUpdatesEnabled(true);
    if (progress && progress->IsVisible())
        progress->Hide();
}

void TTagBrowser::SaveExpandedClasses(const QString &projectName, const TTagManager &projectStore)
{
    m_expandedClasses.clear();
    QTreeWidgetItem *project = nullptr;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->text(0) == projectName) {
            project = *it;
            break;
        }
    if (!project)
        return;
    // Every visible node after the project entry, in display order.
    for (QTreeWidgetItem *item = itemBelow(project); item; item = itemBelow(item)) {
        const int pos = NodeData(item);
        if (item->isExpanded() && projectStore.IsTag(pos)
            && projectStore.Tags(pos).Kind == tagClass)
            m_expandedClasses.append(projectStore.Tags(pos).Key);
    }
}
