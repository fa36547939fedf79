// The "File" and "Code" pages of the navigator.
#include "tagnavigators.h"

#include "appcontext.h"
#include "apptagging.h"
#include "common/editappintfs.h"
#include "common/userdialogs.h"
#include "editor/commandsmodule.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "tags/ui/tagbrowser.h"
#include "tags/vendortags.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHash>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <utility>

namespace {

// Captions of the browser's top-level entries for the extension store and the vendor store.
constexpr const char *Extensions = "Extensions";
constexpr const char *Vendor = "Vendor packages";

// A null parent makes a top-level node. The number in Qt::UserRole is an editor index on a file
// node and a tag's position in its store on the nodes under it.
QTreeWidgetItem *AddNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text,
                         const QIcon &icon, int data)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, text);
    node->setIcon(0, icon);
    node->setData(0, Qt::UserRole, data);
    return node;
}

void ExpandAll(QTreeWidgetItem *item)
{
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandAll(item->child(i));
}

} // namespace

// Owned by the context's window. The vendor run's signals are connected only when tagging and its
// run exist at construction.
TTagNavigators::TTagNavigators(TAppContext &context, QTreeWidget *tagTree,
                               TTagBrowser *projectTagTree)
    : QObject(context.window), m_ctx(context), m_tagTree(tagTree), m_browser(projectTagTree)
{
    m_tagTree->setAccessibleName(QStringLiteral("Code navigator"));
    m_browser->SetImages(m_ctx.commands->TagImages());
    connect(m_tagTree, &QTreeWidget::itemDoubleClicked, this, [this] { tagTreeDblClick(); });
    connect(m_browser, &QTreeWidget::itemDoubleClicked, this,
            [this] { projectTagTreeDblClick(); });
    if (TVendorTagRun *run = m_ctx.tagging ? m_ctx.tagging->VendorRun() : nullptr) {
        connect(run, &TVendorTagRun::storeChanged, this, [this] { maintainVendorTags(); });
        connect(run, &TVendorTagRun::progress, this,
                [this](int done, int total, const QString &package) {
                    // done counts from zero, so done + 1 is the package under way: done 2 of total
                    // 10 reads "3 of 10".
                    const QString text = QStringLiteral("Tagging vendor packages: %1 of %2 (%3)")
                                             .arg(done + 1).arg(total).arg(package);
                    m_ctx.SetStatusMessage(text);
                    // Kept so that a rebuild by maintainVendorTags puts the same count into the
                    // caption.
                    vendorProgress = {done, total};
                    // The first time there are no tags yet, but the entry tells how far it got.
                    if (QTreeWidgetItem *entry =
                            m_browser->EntryOf(m_ctx.tagging->VendorStore()))
                        entry->setText(0, QStringLiteral("%1 (tagging %2 of %3...)")
                                              .arg(QLatin1String(Vendor))
                                              .arg(done + 1)
                                              .arg(total));
                    else
                        maintainVendorTags();
                });
        // The count is reset so captions lose it; failures go to the build output under a heading
        // line, otherwise the status tells how many packages were tagged, if any.
        connect(run, &TVendorTagRun::finished, this, [this](const QStringList &errors) {
            vendorProgress = {0, 0};
            if (QTreeWidgetItem *entry = m_browser->EntryOf(m_ctx.tagging->VendorStore()))
                entry->setText(0, QLatin1String(Vendor));
            if (!errors.isEmpty()) {
                m_ctx.WriteBuild(QStringList{QStringLiteral("Vendor packages not tagged:")}
                                 + errors);
            } else if (!m_ctx.tagging->VendorRun()->Tagged().isEmpty()) {
                m_ctx.SetStatusMessage(QStringLiteral("Vendor packages tagged: %1")
                                           .arg(m_ctx.tagging->VendorRun()->Tagged().size()));
            }
        });
    }
}

TTagManager *TTagNavigators::ProjectStore() const
{
    return TAppTagging::ProjectStore(m_ctx.project);
}

// installRoot is joined to "tags" with no separator, so it must end with one. The extension store
// is emptied, every *.tag file of that folder loaded and the tree built under the Extensions
// caption; the bare file names are returned.
QStringList TTagNavigators::loadSystemTags(const QString &installRoot)
{
    TTagManager &ext = m_ctx.extensionTags;
    ext.Clear();
    const QDir dir(installRoot + QStringLiteral("tags"));
    const QStringList files = dir.entryList({QStringLiteral("*.tag")}, QDir::Files);
    for (const QString &f : files)
        ext.LoadTagFile(dir.filePath(f), QString());
    m_browser->BuildStoreTree(ext, QLatin1String(Extensions), true);
    return files;
}

// Only the outermost batch's end runs the work put off inside: with two nested batches the inner
// end takes m_batches from 2 to 1 and returns, the outer takes it to 0 and rebuilds once. The tree
// is rebuilt before the active editor's node is sought in it, and exceptions are caught because
// they must not leave a destructor.
TTagNavigators::TBatch::~TBatch()
{
    if (--m_n.m_batches > 0)
        return;
    try {
        if (std::exchange(m_n.m_tagsDue, false))
            m_n.maintainTags();
        if (std::exchange(m_n.m_showDue, false))
            m_n.showActiveEditorTags();
    } catch (const std::exception &e) {
        qWarning("File page not rebuilt: %s", e.what());
    } catch (...) {
        qWarning("File page not rebuilt");
    }
}

// Inside a batch the rebuild is only noted. With tags off or no editor factory the tree is
// disabled and its old nodes kept. Each editor with tags gets a top-level node carrying its index;
// classes come in a first pass so methods and variables find their class whatever the tags' order.
void TTagNavigators::maintainTags()
{
    if (m_batches > 0) {
        m_tagsDue = true;
        return;
    }
    const TFEConfig *config = m_ctx.config;
    if (!config || !config->tagsEnabled || !AppSlots::EditorFactory) {
        m_tagTree->setEnabled(false);
        return;
    }
    m_tagTree->setEnabled(true);
    m_tagTree->setUpdatesEnabled(false);
    m_tagTree->clear();
    const TCommandsDataModule *images = m_ctx.commands;
    QHash<QString, QTreeWidgetItem *> classes;
    IEditorFactory &factory = *AppSlots::EditorFactory;
    for (int e = 0; e < factory.GetEditorCount(); ++e) {
        const IEditorPtr editor = factory.GetEditor(e);
        const TTagManager *store = editor ? editor->GetOwnTags() : nullptr;
        if (!store || store->Count() == 0)
            continue;
        const QString path = editor->GetFilePath();
        QTreeWidgetItem *file = AddNode(m_tagTree, nullptr, editor->GetTitle(),
                                        images->TagImage(5), e);
        for (int i = 0; i < store->Count(); ++i) {
            const TSourceTag &t = store->Tags(i);
            if (t.Kind != tagClass)
                continue;
            // A scope is shown after the name, "Foo (ns)" for class Foo in ns, while the table's
            // key is the file's path, "::" and the name alone.
            const QString text = t.Scope.isEmpty() ? t.Name : t.Name + " (" + t.Scope + ")";
            classes.insert(path + QStringLiteral("::") + t.Name,
                           AddNode(m_tagTree, file, text, images->TagImage(6), i));
        }
        // Methods and variables go under the class of this file named by their scope; one whose
        // scope names no such class is left out. Functions and defines go straight under the file.
        for (int i = 0; i < store->Count(); ++i) {
            const TSourceTag &t = store->Tags(i);
            if (t.Kind == tagFunction)
                AddNode(m_tagTree, file, t.Name + t.Params, images->TagImage(3), i);
            else if (t.Kind == tagDefine)
                AddNode(m_tagTree, file, t.Name, images->TagImage(1), i);
            else if (t.Kind == tagMethod || t.Kind == tagVariable)
                if (QTreeWidgetItem *cls = classes.value(path + QStringLiteral("::") + t.Scope))
                    AddNode(m_tagTree, cls, t.Kind == tagMethod ? t.Name + t.Params : t.Name,
                            images->TagImage(t.Kind == tagMethod ? 4 : 2), i);
        }
    }
    m_tagTree->setUpdatesEnabled(true);
}

// Deferred inside a batch like maintainTags. The iterator walks every node, not only files, and
// takes the first whose text equals the active editor's title; the rest is collapsed and that node
// opened with everything below it.
void TTagNavigators::showActiveEditorTags()
{
    if (m_batches > 0) {
        m_showDue = true;
        return;
    }
    if (!AppSlots::ActiveEditor)
        return;
    const QString title = AppSlots::ActiveEditor->GetTitle();
    for (QTreeWidgetItemIterator it(m_tagTree); *it; ++it) {
        if ((*it)->text(0) != title)
            continue;
        m_tagTree->collapseAll();
        ExpandAll(*it);
        m_tagTree->setCurrentItem(*it);
        return;
    }
}

void TTagNavigators::maintainProjectTags()
{
    TProjectProp *project = m_ctx.project;
    TTagManager *store = ProjectStore();
    if (!project || !project->isOpen || !store || !m_ctx.config
        || !m_ctx.config->tagsEnabled)
        return;
    m_browser->BuildStoreTree(*store, project->projectName, false);
    // A Composer project's packages: what was tagged before on the next pass of the event
    // loop (reading it is a stall of its own beside the project's opening), the rest in the
    // background (the store's change rebuilds their entry). A close or another open on the
    // way makes the pass do nothing.
    if (!m_ctx.tagging)
        return;
    // Each call takes a new number, and the queued pass runs only if no later call or
    // removeProjectTags has taken another: two calls in a row take 1 and 2, so the first pass
    // finds 2 and does nothing.
    const quint64 due = ++m_vendorDue;
    QTimer::singleShot(0, this, [this, due] {
        TProjectProp *project = m_ctx.project;
        if (due == m_vendorDue && project && project->isOpen && m_ctx.tagging)
            m_ctx.tagging->UpdateVendorTags(project);
    });
}

// With an empty store and no run under way the entry is removed; otherwise it is rebuilt with the
// progress, if any, in its caption.
void TTagNavigators::maintainVendorTags()
{
    if (!m_ctx.tagging)
        return;
    const TTagManager &vendor = m_ctx.tagging->VendorStore();
    if (vendor.Count() == 0 && !m_ctx.tagging->VendorRun()->Running()) {
        m_browser->RemoveStoreTree(vendor);
        return;
    }
    QString caption = QLatin1String(Vendor);
    if (vendorProgress.second > 0)
        caption += QStringLiteral(" (tagging %1 of %2...)")
                       .arg(vendorProgress.first + 1)
                       .arg(vendorProgress.second);
    m_browser->BuildStoreTree(vendor, caption, TTagBrowser::ByPackage);
}

void TTagNavigators::removeProjectTags()
{
    // Raising the number makes a vendor pass already queued by maintainProjectTags do nothing.
    ++m_vendorDue;
    // The entry goes by the store's identity; a load under way is not waited for.
    if (TTagManager *store = TAppTagging::ProjectStoreNoWait(m_ctx.project))
        m_browser->RemoveStoreTree(*store);
    if (m_ctx.tagging) {
        m_ctx.tagging->DropVendorTags();
        m_browser->RemoveStoreTree(m_ctx.tagging->VendorStore());
    }
}

void TTagNavigators::saveTagsOpen()
{
    TProjectProp *project = m_ctx.project;
    if (TTagManager *store = ProjectStore(); store && project && project->isOpen)
        m_browser->SaveExpandedClasses(*store);
}

// The top node's number is an editor index from the last rebuild and is checked against the
// editors open now. Out of range, the user is told and the top node's text is returned instead of
// a path.
QString TTagNavigators::getFileFromNode(QTreeWidgetItem *node)
{
    QTreeWidgetItem *top = TTagBrowser::TopNode(node);
    if (!top)
        return QString();
    const int index = TTagBrowser::NodeData(top);
    if (AppSlots::EditorFactory && index >= 0
        && index < AppSlots::EditorFactory->GetEditorCount())
        return AppSlots::EditorFactory->GetEditor(index)->GetFilePath();
    ShowInformation(QStringLiteral("invalid editor index"));
    return top->text(0);
}

void TTagNavigators::tagTreeDblClick()
{
    QTreeWidgetItem *node = m_tagTree->currentItem();
    if (!node)
        return;
    // A jump is recorded only for a tag node; a file node just opens or activates its editor.
    if (node->parent())
        m_ctx.RecordJump();
    const IEditorPtr editor = m_ctx.OpenOrActivateFile(getFileFromNode(node));
    if (!editor || !node->parent())
        return;
    const TTagManager *store = editor->GetOwnTags();
    int pos = TTagBrowser::NodeData(node);
    if (!store)
        return;
    if (editor->IsModified()) {
        // The position may be stale: find the tag again by its key after re-tagging.
        if (!store->IsTag(pos))
            return;
        const QString key = store->Tags(pos).Key;
        editor->TagText(0, true);
        // The rebuild clears the tree and deletes its nodes, so node must not be used after this
        // call.
        maintainTags();
        pos = store->IndexOfKey(key);
        if (pos < 0)
            return;
    }
    if (store->IsTag(pos))
        editor->GotoLine(store->Tags(pos).Line);
}

// StoreOf(node) picks among three stores. An extension tag's name goes to the clipboard and
// replaces the active editor's selection, with no jump; a vendor tag opens its file at its line; a
// project tag opens its file, re-tagged first when modified.
void TTagNavigators::projectTagTreeDblClick()
{
    QTreeWidgetItem *node = m_browser->currentItem();
    QTreeWidgetItem *top = TTagBrowser::TopNode(node);
    if (!node || !top)
        return;
    const int pos = TTagBrowser::NodeData(node);
    // Positions are positions of the store under the node's own top-level entry, known by
    // the store and never by the entry's caption, which a project may share.
    if (m_browser->StoreOf(node) == &m_ctx.extensionTags) {
        const TTagManager &ext = m_ctx.extensionTags;
        const IEditorPtr active = AppSlots::ActiveEditor;
        if (!ext.IsTag(pos) || !active || !active->GetEditControl())
            return;
        QApplication::clipboard()->setText(ext.Tags(pos).Name);
        active->GetEditControl()->replaceSelectedText(ext.Tags(pos).Name);
        active->Activate();
        return;
    }
    if (m_ctx.tagging && m_browser->StoreOf(node) == &m_ctx.tagging->VendorStore()) {
        // A package's source: opened at the tag's line as it was tagged.
        const TTagManager &vendor = m_ctx.tagging->VendorStore();
        if (!vendor.IsTag(pos))
            return;
        m_ctx.RecordJump();
        if (const IEditorPtr editor = m_ctx.OpenOrActivateFile(vendor.FileNameAt(pos)))
            editor->GotoLine(vendor.LineAt(pos));
        return;
    }
    TTagManager *store = ProjectStore();
    if (!store || m_browser->StoreOf(node) != store || !store->IsTag(pos))
        return;
    // Copied, since the re-tagging below changes what the store holds at pos.
    const TSourceTag tag = store->Tags(pos);
    m_ctx.RecordJump();
    const IEditorPtr editor = m_ctx.OpenOrActivateFile(tag.FileName);
    if (!editor)
        return;
    if (!editor->IsModified()) {
        editor->GotoLine(tag.Line);
        return;
    }
    // The open classes are saved before the store's tree is rebuilt; maintainProjectTags also
    // queues another vendor pass.
    saveTagsOpen();
    editor->TagText(0, true);
    maintainProjectTags();
    // The key finds the tag's new position; a tag gone from the file leaves the editor where it
    // is.
    const int again = store->IndexOfKey(tag.Key);
    if (again >= 0)
        editor->GotoLine(store->Tags(again).Line);
}
