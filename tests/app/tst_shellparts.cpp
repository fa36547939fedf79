// The shell's smaller parts without the main window: the project tree, the web arguments of
// the program-arguments dialog, the Build pane's colours and its line sink, the progress
// marker's drawing, and the guard that keeps an exception from ending the event loop.
#include "app/argform.h"
#include "app/guardedapplication.h"
#include "app/buildlexer.h"
#include "app/panelines.h"
#include "app/progresspanel.h"
#include "app/projecttree.h"
#include "common/exceptions.h"
#include "project/projectprop.h"
#include "scripteddialogs.h"
#include "testroot.h"

#include <Qsci/qsciscintilla.h>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <stdexcept>

namespace {

// The tree as indented lines "text [image]".
QStringList Dump(const QTreeWidget &tree)
{
    QStringList lines;
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *n,
                                                                  int depth) {
        lines << QString(depth * 2, ' ') + n->text(0) + " ["
                     + n->data(0, Qt::UserRole + 1).toString() + "]";
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return lines;
}

QTreeWidgetItem *Find(const QTreeWidget &tree, const QString &path)
{
    QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree));
    for (; *it; ++it) {
        if (TProjectTree::PathOf(*it) == path)
            return *it;
    }
    return nullptr;
}

// An open project "shop" in /w/shop with these files.
void FillProject(TProjectProp &p, const QStringList &files)
{
    p.projectDirectory = "/w/shop";
    p.projectName = "shop";
    p.projectType = ptConsole;
    for (const QString &f : files)
        p.AddFile("/w/shop/" + f, true, false);
    p.MarkOpen();
}

// A widget set up as the main window sets up its File page.
void SortedTree(QTreeWidget &tree)
{
    tree.setSortingEnabled(true);
    tree.sortByColumn(0, Qt::AscendingOrder);
}

// Relative paths of the file nodes that carry an error mark.
QStringList Marked(const QTreeWidget &tree)
{
    QStringList paths;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it) {
        if (TProjectTree::HasErrorMark(*it))
            paths << (TProjectTree::PathOf(*it).isEmpty() ? "folder " + (*it)->text(0)
                                                          : TProjectTree::PathOf(*it));
    }
    paths.sort();
    return paths;
}

QStringList SortedCopy(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestShellParts : public QObject {
    Q_OBJECT
private slots:
    void treeOfFolders()
    {
        TProjectProp p;
        p.projectDirectory = "/w/shop";
        p.projectName = "shop";
        p.projectType = ptConsole;
        for (const char *f : {"index.php", "src/app/main.php", "src/app/util.inc", "src/lib.php",
                              "img/logo.png", "README", "src/app/deep/er/x.php"})
            p.AddFile(QString("/w/shop/") + f, true, false);
        p.mainFile = "src/app/main.php";
        p.MarkOpen();
        QTreeWidget tree;
        tree.setSortingEnabled(true);
        tree.sortByColumn(0, Qt::AscendingOrder);
        TObjectHash<QTreeWidgetItem> nodes(false);
        TProjectTree builder(&tree, &nodes, nullptr);
        builder.Connect();
        builder.maintainProjectFiles(p, {"php", "inc"}, {"png", "gif"});
        QCOMPARE(Dump(tree), (QStringList{"shop [6]", "  README [13]", "  img [6]",
                                          "    logo.png [28]", "  index.php [30]", "  src [6]",
                                          "    app [6]", "      deep [6]", "        er [6]",
                                          "          x.php [30]", "      main.php [0]",
                                          "      util.inc [30]", "    lib.php [30]"}));
        // One folder node per level, found again through the table.
        QCOMPARE(nodes.Count(), 5);
        QCOMPARE(nodes.Value("src/app")->text(0), QString("app"));
        QCOMPARE(builder.getPathNode(tree.topLevelItem(0), "src/app/"), nodes.Value("src/app"));
        QCOMPARE(TProjectTree::PathOf(Find(tree, "src/lib.php")), QString("src/lib.php"));
        // Expanding a folder changes its image.
        QTreeWidgetItem *src = nodes.Value("src");
        src->setExpanded(true);
        QCOMPARE(src->data(0, Qt::UserRole + 1).toInt(), int(tiFolderOpen));
        src->setExpanded(false);
        QCOMPARE(src->data(0, Qt::UserRole + 1).toInt(), int(tiFolderClosed));

        // What was visible stays visible after a rebuild, including under collapsed parents.
        Find(tree, "src/app/deep/er/x.php")->parent()->setExpanded(true);
        for (QTreeWidgetItem *n = Find(tree, "src/app/deep/er/x.php"); n; n = n->parent())
            n->setExpanded(true);
        QStringList before = builder.VisibleFilePaths();
        QVERIFY(before.contains("src/app/deep/er/x.php"));
        p.AddFile("/w/shop/src/app/deep/new.php", true, false);
        builder.maintainProjectFiles(p, {"php", "inc"}, {"png"});
        QStringList after = builder.VisibleFilePaths();
        for (const QString &path : before)
            QVERIFY2(after.contains(path), qPrintable(path));

        p.CloseProject();
        builder.maintainProjectFiles(p, {}, {});
        QCOMPARE(tree.topLevelItemCount(), 0);
        // The table holds no node that is gone.
        QCOMPARE(nodes.Count(), 0);
    }


    // Order, texts and images of the tree for file lists that sort differently as paths and
    // as node texts; the whole tree reaches the widget in one insert.
    void treeOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("mainFile");
        QTest::addColumn<QStringList>("dump");
        QTest::newRow("nested folders")
            << QStringList{"z.php", "a/b/c/d.php", "a/b/e.php", "a/f.txt", "a/b/c/a.png"}
            << "a/b/e.php"
            << QStringList{"shop [6]", "  a [6]", "    b [6]", "      c [6]", "        a.png [28]",
                           "        d.php [30]", "      e.php [0]", "    f.txt [13]",
                           "  z.php [30]"};
        // Case-sensitive: capitals first, and "B" and "b" are two nodes.
        QTest::newRow("names differing only in case")
            << QStringList{"b.php", "B.php", "a.php", "A.php", "b/x.php", "B/y.php"} << ""
            << QStringList{"shop [6]", "  A.php [30]", "  B [6]", "    y.php [30]",
                           "  B.php [30]", "  a.php [30]", "  b [6]", "    x.php [30]",
                           "  b.php [30]"};
        // As paths "lib" < "lib/x.php"; as texts both are "lib": the file stays first.
        QTest::newRow("a file and a folder with the same name")
            << QStringList{"lib/x.php", "lib", "lib/y/lib", "lib/y/lib/z.php"} << "lib/x.php"
            << QStringList{"shop [6]", "  lib [13]", "  lib [6]", "    x.php [0]", "    y [6]",
                           "      lib [13]", "      lib [6]", "        z.php [30]"};
        // '-' and '.' sort before '/', so a folder's files come before the folder's own
        // siblings in the list; the texts put the folder first.
        QTest::newRow("folders after their longer siblings in the list")
            << QStringList{"a-b/x.php", "a/y.php", "a.php", "a0.php", "a/a-b/q.php", "a/a/r.php"}
            << ""
            << QStringList{"shop [6]", "  a [6]", "    a [6]", "      r.php [30]", "    a-b [6]",
                           "      q.php [30]", "    y.php [30]", "  a-b [6]", "    x.php [30]",
                           "  a.php [30]", "  a0.php [30]"};
        QTest::newRow("only files at the top")
            << QStringList{"index.php", "README"} << "index.php"
            << QStringList{"shop [6]", "  README [13]", "  index.php [0]"};
        QTest::newRow("no files") << QStringList{} << "" << QStringList{"shop [6]"};
    }

    void treeOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, mainFile);
        QFETCH(QStringList, dump);
        TProjectProp p;
        FillProject(p, files);
        p.mainFile = mainFile;
        QTreeWidget tree;
        SortedTree(tree);
        TObjectHash<QTreeWidgetItem> nodes(false);
        TProjectTree builder(&tree, &nodes, nullptr);
        builder.Connect();
        // Marks given before there is a tree land when it is built.
        const QStringList marks = files.isEmpty() ? QStringList{"gone.php"}
                                                  : QStringList{files.constLast(), "gone.php"};
        builder.MarkErrorFiles(marks);
        QSignalSpy inserts(tree.model(), &QAbstractItemModel::rowsInserted);
        builder.maintainProjectFiles(p, {"php"}, {"png"});
        QCOMPARE(Dump(tree), dump);
        QCOMPARE(Marked(tree), files.isEmpty() ? QStringList{} : QStringList{files.constLast()});
        QCOMPARE(inserts.count(), 1);
        QVERIFY(tree.isSortingEnabled());
        QVERIFY(tree.topLevelItem(0)->isExpanded());
        // Every file is found through its node, and every folder through the table.
        for (const QString &f : files) {
            QTreeWidgetItem *n = Find(tree, f);
            QVERIFY2(n, qPrintable(f));
            QCOMPARE(builder.FileNode(f), n);
            QCOMPARE(n->text(0), f.mid(f.lastIndexOf('/') + 1));
            if (f.contains('/'))
                QCOMPARE(n->parent(), nodes.Value(f.left(f.lastIndexOf('/'))));
            else
                QCOMPARE(n->parent(), tree.topLevelItem(0));
        }
        // A folder is no file's node, unless a file has its path too.
        for (const QString &dir : nodes.Keys())
            QCOMPARE(builder.FileNode(dir), files.contains(dir) ? Find(tree, dir) : nullptr);
        QVERIFY(!builder.FileNode("gone.php"));
        // The widget keeps its own order for what is added to it later.
        QTreeWidgetItem *late = builder.getPathNode(tree.topLevelItem(0), "0late/");
        QCOMPARE(tree.topLevelItem(0)->indexOfChild(late), 0);
    }

    // A rebuild (a file added) keeps every file node that could be seen, the folders on the
    // way open with their open image, and the error marks on the files of those paths only;
    // marks changed after the rebuild land on the new nodes.
    void rebuildKeeps_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("errorsAfter");
        QTest::newRow("nested folders")
            << QStringList{"a/b/c/d.php", "a/b/e.php", "a/f.php", "g.php"}
            << QStringList{"a/b/c/d.php"} << QStringList{"a/b/c/d.php", "g.php"} << "a/b/c/n.php"
            << QStringList{"a/f.php", "a/b/c/n.php"};
        QTest::newRow("names differing only in case")
            << QStringList{"A/x.php", "a/x.php", "A.php", "a.php"} << QStringList{"a/x.php"}
            << QStringList{"A.php", "a/x.php"} << "a/X.php" << QStringList{"a/X.php", "A/x.php"};
        QTest::newRow("a file and a folder with the same name")
            << QStringList{"lib", "lib/x.php"} << QStringList{"lib/x.php"} << QStringList{"lib"}
            << "lib/lib" << QStringList{"lib/lib"};
        QTest::newRow("a file added to a closed folder")
            << QStringList{"s/t/u.php", "v.php"} << QStringList{} << QStringList{"s/t/u.php"}
            << "s/t/w.php" << QStringList{};
    }

    void rebuildKeeps()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, errors);
        QFETCH(QString, added);
        QFETCH(QStringList, errorsAfter);
        TProjectProp p;
        FillProject(p, files);
        QTreeWidget tree;
        SortedTree(tree);
        TObjectHash<QTreeWidgetItem> nodes(false);
        TProjectTree builder(&tree, &nodes, nullptr);
        builder.Connect();
        builder.maintainProjectFiles(p, {"php"}, {});
        builder.MarkErrorFiles(errors);
        for (const QString &f : shown)
            for (QTreeWidgetItem *n = Find(tree, f)->parent(); n; n = n->parent())
                n->setExpanded(true);
        const QStringList before = builder.VisibleFilePaths();
        for (const QString &f : shown)
            QVERIFY2(before.contains(f), qPrintable(f));

        p.AddFile("/w/shop/" + added, true, false);
        builder.maintainProjectFiles(p, {"php"}, {});
        const QStringList after = builder.VisibleFilePaths();
        for (const QString &f : before)
            QVERIFY2(after.contains(f), qPrintable(f));
        // Open are exactly the folders on the way to what was shown, with their open image.
        QStringList open, ways;
        for (const QString &dir : nodes.Keys()) {
            QTreeWidgetItem *folder = nodes.Value(dir);
            QCOMPARE(folder->data(0, Qt::UserRole + 1).toInt(),
                     int(folder->isExpanded() ? tiFolderOpen : tiFolderClosed));
            if (folder->isExpanded())
                open << dir;
        }
        for (const QString &f : shown)
            for (qsizetype cut = f.indexOf('/'); cut >= 0; cut = f.indexOf('/', cut + 1))
                if (!ways.contains(f.left(cut)))
                    ways << f.left(cut);
        open.sort();
        ways.sort();
        QCOMPARE(open, ways);
        QCOMPARE(Marked(tree), SortedCopy(errors));
        builder.MarkErrorFiles(errorsAfter);
        QCOMPARE(Marked(tree), SortedCopy(errorsAfter));
        QVERIFY(Find(tree, added));
    }

    void webArgs()
    {
        TArgForm form;
        form.SetGetRows({"id=5", "", "name=a b"});
        form.SetPostRows({"x=\"q\"", ""});
        QCOMPARE(form.GetRows(), (QStringList{"id=5", "", "name=a b"}));
        QCOMPARE(form.getWebArgs(),
                 QString(" --GET \"id=5\" --GET \"name=a b\" --POST \"x=\"\"\"q\"\"\"\""));
        form.SetGetRows({});
        form.SetPostRows({});
        QVERIFY(form.getWebArgs().isEmpty());
        form.SetHistory({"-a", "-b"});
        form.SetCurrentArgs("-c");
        form.AppendCurrentToHistory();
        form.AppendCurrentToHistory(); // listed twice: kept
        QCOMPARE(form.History(), (QStringList{"-a", "-b", "-c", "-c"}));
        QCOMPARE(form.CurrentArgs(), QString("-c"));
        form.Clear();
        QVERIFY(form.History().isEmpty() && form.CurrentArgs().isEmpty());
    }

    void buildColours_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("styles"); // one digit per character
        QTest::newRow("words and numbers") << QByteArray("Line 42 ok") << "1111033011";
        QTest::newRow("string") << QByteArray("say \"a b\" x") << "11102222201";
        QTest::newRow("symbols") << QByteArray("-- a.php:3:") << "44011111111";
        QTest::newRow("unclosed string") << QByteArray("\"abc") << "2222";
    }
    void buildColours()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, styles);
        QString got;
        for (int s : TBuildLexer::StylesOf(line))
            got += QString::number(s);
        QCOMPARE(got, QString(styles).remove(' '));
    }

    void paneLinesBatchAndReadOnly()
    {
        QsciScintilla memo;
        memo.setReadOnly(true);
        TPaneLines pane(&memo);
        pane.AppendLines({"one", "two"});
        pane.AppendLines({"three"});
        QCOMPARE(pane.Lines(), (QStringList{"one", "two", "three"}));
        QVERIFY(memo.isReadOnly());
        pane.Clear();
        QVERIFY(pane.Lines().isEmpty());
    }

    // In the editable Output pane the user's undo never takes a tool's lines back out, and
    // what the user typed before the lines came is no undo step that no longer fits the text.
    void paneLinesAreNoUndoStep()
    {
        QsciScintilla memo;
        TPaneLines pane(&memo);
        memo.insert("typed ");
        QVERIFY(memo.isUndoAvailable());
        pane.AppendLines({"from the tool"});
        QVERIFY(!memo.isUndoAvailable());
        memo.undo();
        QCOMPARE(pane.Lines(), (QStringList{"typed from the tool"}));
        memo.insert("more ");
        QVERIFY(memo.isUndoAvailable()); // the user's own typing still is
        memo.undo();
        QCOMPARE(pane.Lines(), (QStringList{"typed from the tool"}));
    }

    void markerBounces()
    {
        int pos = 0;
        bool forward = true;
        QList<int> seen;
        for (int i = 0; i < 100; ++i) {
            TProgressPanel::Advance(pos, forward, 50);
            seen << pos;
        }
        QCOMPARE(*std::max_element(seen.begin(), seen.end()), 46);
        QCOMPARE(*std::min_element(seen.begin(), seen.end()), -2);
    }

    // The marker is a red bar 5 pixels wide, as high as the panel, at its left edge plus the
    // position (clipped at either edge); nothing is drawn while no tool runs.
    void markerIsARedBar_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("first"); // first and last red column; -1 for none
        QTest::addColumn<int>("last");
        QTest::newRow("start") << 0 << true << 0 << 4;
        QTest::newRow("middle") << 21 << true << 21 << 25;
        QTest::newRow("turning at the right") << 46 << true << 46 << 49;
        QTest::newRow("turning at the left") << -2 << true << 0 << 2;
        QTest::newRow("not busy") << 10 << false << -1 << -1;
    }

    void markerIsARedBar()
    {
        QFETCH(int, position);
        QFETCH(bool, busy);
        QFETCH(int, first);
        QFETCH(int, last);
        TProgressPanel panel;
        panel.resize(50, 19);
        panel.SetPosition(position, busy);
        QImage image(panel.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        panel.render(&image);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool red = image.pixel(x, y) == qRgb(0xFF, 0, 0);
                QVERIFY2(red == (x >= first && x <= last && first >= 0),
                         qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    // Whatever the loop dispatches (timers, queued calls, input) may throw: the text goes to
    // an error box and the loop goes on.
    void exceptionsReachingTheLoopAreShown_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("shown");
        for (const char *route : {"timer", "queued", "key"}) {
            QTest::newRow(qPrintable(QString(route) + " / program error"))
                << route << "program" << "Key \"x\" not found";
            QTest::newRow(qPrintable(QString(route) + " / library error"))
                << route << "std" << "vector too long";
            QTest::newRow(qPrintable(QString(route) + " / anything"))
                << route << "int" << "An unexpected error occurred.";
        }
    }
    void exceptionsReachingTheLoopAreShown()
    {
        QFETCH(QString, route);
        QFETCH(QString, thrown);
        QFETCH(QString, shown);
        QVERIFY(dynamic_cast<TGuardedApplication *>(qApp));
        TScriptedDialogs dialogs;
        const auto raise = [thrown] {
            if (thrown == "program")
                throw EHashFindError("Key \"x\" not found");
            if (thrown == "std")
                throw std::length_error("vector too long");
            throw 42;
        };
        struct TThrowingWidget : QWidget {
            std::function<void()> onKey;
            void keyPressEvent(QKeyEvent *) override { onKey(); }
        } widget;
        widget.onKey = raise;
        if (route == "timer")
            QTimer::singleShot(0, qApp, raise);
        else if (route == "queued")
            QMetaObject::invokeMethod(qApp, raise, Qt::QueuedConnection);
        else
            QTest::keyClick(&widget, Qt::Key_A);
        bool loopWentOn = false;
        QTimer::singleShot(20, qApp, [&] { loopWentOn = true; });
        QTRY_VERIFY(loopWentOn);
        QCOMPARE(dialogs.Texts(), QStringList{shown});
        QCOMPARE(dialogs.Log().first().kind, TMsgKind::Error);
    }
};

// The suite runs under the application object the IDE itself uses.
int main(int argc, char *argv[])
{
    TGuardedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestShellParts suite;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}
#include "tst_shellparts.moc"
