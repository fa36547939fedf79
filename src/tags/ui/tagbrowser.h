// The symbol browser: a tree of tag stores, one top-level entry per store, classes with their
// methods and properties beneath them, functions and constants beside them. Every node keeps
// its tag's position (or -1) so a double-click can open the definition, and the classes the
// user had expanded are expanded again after a rebuild. A large store's tree is grouped once
// and its nodes made only as their parents are expanded (most of it is never looked at), a
// long list of children a slice per pass of the event loop.
#pragma once

#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <memory>
#include <vector>

class TTagManager;

class TTagBrowser : public QTreeWidget {
    Q_OBJECT
public:
    // Node images, as indexes into the tag image list.
    enum { imgConstant = 1, imgVariable = 2, imgFunction = 3, imgMethod = 4, imgEditor = 5,
           imgClass = 6, imgFile = 7 };

    explicit TTagBrowser(QWidget *parent = nullptr);

    // Stores of at most this many tags get every node at once; larger ones on expansion.
    static constexpr int DefaultEagerLimit = 10000;
    void SetEagerLimit(int tags) { m_eagerLimit = tags; }
    // A node opened with more children than this gets the first of them at once and the rest
    // a slice per pass of the event loop (a project's top level holds thousands).
    static constexpr int DefaultFillSlice = 400;
    void SetFillSlice(int children) { m_fillSlice = children > 0 ? children : 1; }
    // Children are still being added from the event loop.
    bool Filling() const { return !m_fills.empty(); }
    void SetImages(const QList<QIcon> &images) { m_images = images; }
    // How an entry groups its classes, functions and constants: by file, by namespace (global
    // ones directly under the entry), or by the package directory a tag's file name is relative
    // to and then by namespace (a vendor store).
    enum TGrouping { ByFile, ByNamespace, ByPackage };
    // Each store has one top-level entry, known by the store itself: a caption may equal the
    // text of any other node (a project named "json" or "Extensions"). A rebuilt entry keeps
    // its place among the others.
    void BuildStoreTree(const TTagManager &store, const QString &caption, TGrouping grouping);
    void BuildStoreTree(const TTagManager &store, const QString &caption, bool groupByFile)
    {
        BuildStoreTree(store, caption, groupByFile ? ByFile : ByNamespace);
    }
    // Shows only the symbols whose name holds text (any case), a class with all its members
    // when its own name does, with only those that do otherwise; every entry is rebuilt.
    void SetFilter(const QString &text);
    const QString &Filter() const { return m_filter; }
    void RemoveStoreTree(const TTagManager &store);
    void SaveExpandedClasses(const TTagManager &projectStore);
    // The store whose entry holds the node (null for none).
    const TTagManager *StoreOf(QTreeWidgetItem *item) const;
    QTreeWidgetItem *EntryOf(const TTagManager &store) const;
    const QStringList &ExpandedClasses() const { return m_expandedClasses; }

    // The tag position a node carries (-1 for grouping nodes) and its top-level entry.
    static int NodeData(const QTreeWidgetItem *item);
    static QTreeWidgetItem *TopNode(QTreeWidgetItem *item);
    QTreeWidgetItem *NewNode(QTreeWidgetItem *parent, const QString &text, int image, int data);

private:
    // One child to be made: a tag (position) or a file node (position -1), and the group of
    // its own children (-1: none).
    struct TChild {
        int position;
        int group;
        int caption = -1; // a file, namespace or package node's text in captions
        int image = imgFile;
    };
    // The grouping of one store's tree; each node with children names its group. The children
    // of all groups lie in one array, group after group: one allocation, not one per class.
    struct TStoreTree {
        const TTagManager *store = nullptr;
        QString caption;
        TGrouping grouping = ByFile;
        std::vector<TChild> children;
        std::vector<int> offsets; // group g: children[offsets[g]] to before offsets[g + 1]
        std::deque<QString> captions;
        int GroupCount() const { return int(offsets.size()) - 1; }
        size_t GroupSize(int g) const { return size_t(offsets[g + 1] - offsets[g]); }
        const TChild *Group(int g) const { return children.data() + offsets[g]; }
    };
    // A class by its file (as a number) and its name; a grouping node by its
    // parent's group and its caption. Views into the store or into texts kept by the build.
    struct TClassKey {
        int file;
        QStringView name;
        bool operator==(const TClassKey &o) const { return file == o.file && name == o.name; }
        friend size_t qHash(const TClassKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.file, k.name);
        }
    };
    struct TGroupKey {
        int parent;
        QStringView caption;
        bool operator==(const TGroupKey &o) const
        {
            return parent == o.parent && caption == o.caption;
        }
        friend size_t qHash(const TGroupKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.parent, k.caption);
        }
    };
    // The captions of the grouping nodes above a class, function or constant.
    QStringList GroupPath(const TTagManager &store, int position, TGrouping grouping) const;
    // Makes a node's children: all of them when whole, else the first slice of a long list.
    void Populate(QTreeWidgetItem *item, bool whole = false);
    void PopulateAll(QTreeWidgetItem *item);
    // Adds the children from..limit of a group; the position after the last one added.
    size_t AddChildren(QTreeWidgetItem *item, const TStoreTree &tree, int group, size_t from,
                       size_t limit);
    void FinishFill(QTreeWidgetItem *item);
    void FillMore();
    TStoreTree *TreeOf(QTreeWidgetItem *item) const;
    QString NodeText(const TTagManager &store, int position) const;
    int NodeImage(const TTagManager &store, int position) const;

    std::vector<std::pair<QTreeWidgetItem *, std::unique_ptr<TStoreTree>>> m_trees;
    QList<QIcon> m_images;
    int m_eagerLimit = DefaultEagerLimit;
    int m_fillSlice = DefaultFillSlice;
    // Nodes whose children are still being added; a node deleted meanwhile is dropped.
    struct TFill {
        QPersistentModelIndex item;
        int group;
        size_t next;
    };
    std::vector<TFill> m_fills;
    QTimer *m_fillTimer;
    QStringList m_expandedClasses;
    QString m_filter;
};

class QLineEdit;

// The Code page: a filter box over the symbol browser.
class TTagBrowserPage : public QWidget {
    Q_OBJECT
public:
    explicit TTagBrowserPage(TTagBrowser *browser, QWidget *parent = nullptr);
    QLineEdit *FilterBox() const { return m_filter; }
    TTagBrowser *Browser() const { return m_browser; }

private:
    QLineEdit *m_filter;
    TTagBrowser *m_browser;
};
