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
