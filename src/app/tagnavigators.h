// The navigator's two tag pages: "File", the tags of the open editors, and "Code", the symbol
// browser with the extension tags and the project's tags; the extension tags loaded at start;
// and the double-clicks that jump to a definition.
#pragma once

#include <QObject>
#include <QPair>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TAppContext;
class TTagBrowser;
class TTagManager;

class TTagNavigators : public QObject {
    Q_OBJECT
public:
    // The extension tags are the context's; the two trees are the navigator's pages.
    TTagNavigators(TAppContext &context, QTreeWidget *tagTree, TTagBrowser *projectTagTree);

    // Every "*.tag" file of the installation's tags folder into the extension store, shown
    // under "Extensions". Returns the file names loaded, in order.
    QStringList loadSystemTags(const QString &installRoot);
    // While one lives, the File page is rebuilt (and the active editor's tags shown) once, at
    // its end, instead of once per editor opened: restoring ten editors built it ten times.
    class TBatch {
    public:
        explicit TBatch(TTagNavigators &navigators) : m_n(navigators) { ++m_n.m_batches; }
        ~TBatch();
        TBatch(const TBatch &) = delete;
        TBatch &operator=(const TBatch &) = delete;

    private:
        TTagNavigators &m_n;
    };
    void maintainTags();
    void showActiveEditorTags();
    void maintainProjectTags();
    void removeProjectTags();
    // The entry of the vendor packages' store, rebuilt whenever the store changed.
    void maintainVendorTags();
    // The vendor run's progress: packages done of how many (0 of 0 while none runs).
    QPair<int, int> vendorProgress{0, 0};
    void saveTagsOpen();
    void tagTreeDblClick();
    void projectTagTreeDblClick();
    QString getFileFromNode(QTreeWidgetItem *node);

private:
    TTagManager *ProjectStore() const;

    TAppContext &m_ctx;
    QTreeWidget *m_tagTree;
    TTagBrowser *m_browser;
    int m_batches = 0;
    bool m_tagsDue = false, m_showDue = false;
    quint64 m_vendorDue = 0; // the project open whose packages' tags are still to be read
};
