// Completion, parameter hints, Find Declaration and the two tag pages, end to end: a real
// project tagged by the real tags tool, real editors, keys typed into the editing control.
#include "app/apptagging.h"
#include "app/completioncommands.h"
#include "app/completionpopup.h"
#include "app/declarationpopup.h"
#include "app/hovertip.h"
#include "app/livechecks.h"
#include "app/navigationcommands.h"
#include "app/symboldialog.h"
#include "app/tipform.h"
#include "app/tagnavigators.h"
#include "common/mainnotify.h"
#include "common/progressdialog.h"
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "mainformfixture.h"
#include "project/projectprop.h"
#include "settings/installroot.h"
#include "tags/tagmanager.h"
#include "tags/ui/tagbrowser.h"
#include "tags/vendortags.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListView>
#include <QTabWidget>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest>

namespace {

class TProgressLog : public IProgressDialog {
public:
    void SetCaption(const QString &c) override { captions << c; }
    void SetRange(int, int mx) override { maxima << mx; }
    void StepIt() override { ++steps; }
    int Position() const override { return steps; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    QStringList captions;
    QList<int> maxima;
    int steps = 0;
    bool visible = false;
};

const QByteArray BasePhp = "<?php\nclass Base\n{\n    public $id;\n\n"
                           "    public function save($force = false)\n    {\n    }\n}\n";
const QByteArray CartPhp = "<?php\nclass Cart extends Base\n{\n    private int $count = 0;\n\n"
                           "    public function addItem($id, $qty)\n    {\n\n    }\n\n"
                           "    public function total(): float\n    {\n        return 0;\n"
                           "    }\n}\n";
const QByteArray OtherPhp = "<?php\nclass Other\n{\n    public function unrelated() {}\n}\n"
                            "function helper($a, $b = 2)\n{\n}\n";
const QByteArray MainPhp = "<?php\nfunction main()\n{\n\n}\nhelper(1);\n";
const QByteArray AgainPhp = "<?php\n\nfunction helper($x)\n{\n}\n";
// Two classes of one short name in two namespaces.
const QByteArray NsAPhp = "<?php\nnamespace A;\nclass Cart\n{\n    public function fromA() {}\n}\n";
const QByteArray NsBPhp = "<?php\nnamespace B;\nclass Cart\n{\n    public function fromB() {}\n"
                          "    public function go()\n    {\n\n    }\n}\n";

struct TFixture : TMainFormFixture {
    QString dir;
    TFixture()
    {
        TFEConfig *c = form->config();
        c->qmttagsBinary = QStringLiteral(QV_BIN_DIR "/qmttags");
        c->tagsEnabled = true;
        c->phpExtensions = {"php", "inc"};
        // The extension tags the build generated, installed as an installer would.
        QDir().mkpath(root.File("tags"));
        QFile::copy(QStringLiteral(QV_BIN_DIR "/tags/php.tag"), root.File("tags/php.tag"));
        form->tagNavigators()->loadSystemTags(GetInstallRoot());
        Start();
    }
    QString Project(bool withSecondHelper = false, bool withNamespaces = false,
                    const QString &name = "shop")
    {
        TProjectProp p;
        dir = root.File("shop");
        QDir().mkpath(dir);
        p.projectDirectory = dir;
        p.projectName = name;
        p.SetProjectFileName(dir + "/" + name + ".qvdb");
        QMap<QString, QByteArray> files{{"base.php", BasePhp}, {"cart.php", CartPhp},
                                        {"other.php", OtherPhp}, {"main.php", MainPhp}};
        if (withSecondHelper)
            files.insert("again.php", AgainPhp);
        if (withNamespaces) {
            files.insert("ns_a.php", NsAPhp);
            files.insert("ns_b.php", NsBPhp);
        }
        for (auto it = files.begin(); it != files.end(); ++it) {
            WriteAll(dir + "/" + it.key(), it.value());
            p.AddFile(dir + "/" + it.key(), true, false);
        }
        p.SaveProject(false);
        return p.databaseFileName;
    }
    TCompletionCommands *Completion() const { return form->completion(); }
    TTagManager *Store() const { return static_cast<TTagManager *>(form->project()->projectTags.get()); }
    // Opens a project file with the caret at the end of a line (1-based).
    QsciScintilla *Edit(const QString &file, int line)
    {
        IEditorPtr e = form->openOrActivateFile(dir + "/" + file);
        if (!e)
            return nullptr;
        QsciScintilla *c = e->GetEditControl();
        c->setCursorPosition(line - 1, c->text(line - 1).trimmed().isEmpty()
                                           ? 0 : int(c->text(line - 1).size()) - 1);
        return c;
    }
    QStringList Items() const { return Completion()->ListRows(); }
};

// A short list shows every row in its window, below the title, without scrolling.
bool AllRowsFit(const TCompletionPopup *popup)
{
    const auto *view = popup->findChild<QListView *>();
    const int rows = view->model()->rowCount();
    return rows > 12 || view->viewport()->height() >= rows * view->sizeHintForRow(0);
}

bool HasItem(const QStringList &items, const QString &start)
{
    for (const QString &i : items)
        if (i.startsWith(start))
            return true;
    return false;
}

} // namespace

class TestCompletion : public QObject {
    Q_OBJECT
private slots:
    void openingTagsTheProjectWithProgress();
    void filePageBuiltOnceForRestoredEditors();
    void openingInPieces_data();
    void openingInPieces();
    void editorsTakeCurrentTagsFromTheProject_data();
    void editorsTakeCurrentTagsFromTheProject();
    void memberLists_data();
    void memberLists();
    void delayFromTheOptions_data();
    void delayFromTheOptions();
    void choosingAMethodInsertsItAndShowsItsParameters();
    void typingFiltersTheList_data();
    void typingFiltersTheList();
    void retagsOnlyWhenTextOffTheCaretLineChanged();
    void boldNameRuns_data();
    void boldNameRuns();
    void parameterHintOfALibraryFunction();
    void findDeclarationCycles();
    void findDeclarationListAndSingleJump();
    void anEmptyListLeavesNoClassBehind();
    void filePageAndSavingRetags();
    void symbolBrowserJumps();
    void newFileSavedIntoTheProjectIsTagged();
    void projectNamedLikeAnExtensionsNode_data();
    void projectNamedLikeAnExtensionsNode();
    void jumpsReuseAnOpenEditor_data();
    void jumpsReuseAnOpenEditor();
    void navigateBackAndForward();
    void goToSymbol();
    void hover_data();
    void hover();
    void fastTypingLosesNoKey_data();
    void fastTypingLosesNoKey();
    void composerVendorStore();
};

void TestCompletion::openingTagsTheProjectWithProgress()
{
    TFixture f;
    TProgressLog progress;
    SetProgressDialog(&progress);
    const QString db = f.Project();
    QVERIFY(!QFileInfo::exists(f.dir + "/shop.tags"));
    f.form->doOpenProject(db);
    SetProgressDialog(nullptr);
    QVERIFY(QFileInfo::exists(f.dir + "/shop.tags"));
    QVERIFY(progress.captions.contains("Tagging project..."));
    QVERIFY(progress.maxima.contains(5)); // four files announced, plus one
    QVERIFY(!progress.visible);
    TTagResults r;
    QVERIFY(f.Store()->Find("Cart", {tagClass}, r));
    QCOMPARE(f.Store()->Tags(r.first()).FileName, f.dir + "/cart.php");
    QCOMPARE(f.Store()->Tags(r.first()).EndLine, 15);
    // The Code page: the extension tags and the project's.
    QTreeWidget *code = f.form->projectTagTree;
    QStringList tops;
    for (int i = 0; i < code->topLevelItemCount(); ++i)
        tops << code->topLevelItem(i)->text(0);
    QCOMPARE(tops, (QStringList{"Extensions", "shop"}));
    QVERIFY(!code->findItems("Cart (Base)", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    QVERIFY(!code->findItems("strlen(string $string)", Qt::MatchExactly | Qt::MatchRecursive)
                 .isEmpty());
    // Closing the project takes its entry away.
    f.form->closeProject();
    QCOMPARE(code->topLevelItemCount(), 1);
}

// A project that comes back with its editors builds the File page once, not once per editor,
// and it still lists every editor with the active one's tags shown.
void TestCompletion::filePageBuiltOnceForRestoredEditors()
{
    TFixture f;
    const QString db = f.Project();
    f.form->doOpenProject(db);
    for (const char *name : {"base.php", "cart.php", "other.php"})
        QVERIFY(f.form->openOrActivateFile(f.dir + "/" + name));
    QVERIFY(f.form->closeProject());
    QTreeWidget *files = f.form->tagTree;
    int builds = 0;
    const QMetaObject::Connection counting =
        connect(files->model(), &QAbstractItemModel::modelReset, this, [&] { ++builds; });
    f.form->doOpenProject(db);
    f.form->FinishOpening();
    disconnect(counting);
    QCOMPARE(builds, 1);
    QStringList tops;
    for (int i = 0; i < files->topLevelItemCount(); ++i)
        tops << files->topLevelItem(i)->text(0);
    QCOMPARE(tops, (QStringList{"base.php", "cart.php", "other.php"}));
    QVERIFY(AppSlots::ActiveEditor);
    const QString active = AppSlots::ActiveEditor->GetTitle();
    QVERIFY(files->currentItem());
    QCOMPARE(files->currentItem()->text(0), active);
    QVERIFY(files->currentItem()->isExpanded());
}

void TestCompletion::openingInPieces_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("left alone") << "nothing";
    QTest::newRow("closed while its tags load") << "close";
    QTest::newRow("parameter hint asked at once") << "hint";
    QTest::newRow("declaration asked at once") << "declaration";
}

// Opening a project with its tag file returns before the tags are read (another thread reads
// them) and before its editors are back (one per pass of the event loop once the tags are
// in). What the user asks for meanwhile waits for the tags; a close drops them.
void TestCompletion::openingInPieces()
{
    QFETCH(QString, meanwhile);
    TFixture f;
    f.form->config()->editorOptions.LiveCheckDelay = 0; // no checks of the editors' text
    const QString db = f.Project();
    f.form->doOpenProject(db); // tags the project: the tag file is written
    f.form->FinishOpening();
    for (const char *name : {"base.php", "cart.php", "other.php"})
        QVERIFY(f.form->openOrActivateFile(f.dir + "/" + name));
    QVERIFY(f.form->closeProject());
    QTreeWidget *code = f.form->projectTagTree;
    IEditorFactory &editors = *AppSlots::EditorFactory;

    f.form->doOpenProject(db);
    QVERIFY(f.form->ProjectOpening());
    QVERIFY(f.form->project()->TagsLoading());
    QCOMPARE(editors.GetEditorCount(), 0);
    QCOMPARE(code->topLevelItemCount(), 1); // "Extensions" only, until the tags are in
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Quorvant Compiler Studio - shop"));
    QString front = f.dir + "/" + f.form->project()->openFiles.Keys().last();
    if (meanwhile == "close") {
        QVERIFY(f.form->closeProject());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!f.form->ProjectOpening());
        QCOMPARE(editors.GetEditorCount(), 0);
        QCOMPARE(f.Store()->Count(), 0);
        QCOMPARE(code->topLevelItemCount(), 1);
        // The files that had not come back yet are still remembered as open.
        f.form->doOpenProject(db);
        f.form->FinishOpening();
        QCOMPARE(editors.GetEditorCount(), 3);
        return;
    }
    if (meanwhile == "hint") {
        QsciScintilla *c = f.Edit("main.php", 4);
        QVERIFY(c);
        QTest::keyClicks(c, "helper(2, ");
        QTest::keyClick(c, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(f.Completion()->hintLines, QStringList{"$a, $b = 2"});
        front = f.dir + "/main.php";
    } else if (meanwhile == "declaration") {
        QsciScintilla *c = f.Edit("main.php", 6);
        QVERIFY(c);
        c->setCursorPosition(5, 2); // on "helper"
        QVERIFY(f.form->CanFindDeclaration(f.form->commands()->actProjectFindDecl));
        f.form->FindDeclaration();
        QVERIFY(AppSlots::ActiveEditor);
        QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), f.dir + "/other.php");
        QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 6);
        front = f.dir + "/other.php";
    }
    QTRY_VERIFY(!f.form->ProjectOpening());
    QStringList open;
    for (int i = 0; i < editors.GetEditorCount(); ++i)
        open << QFileInfo(editors.GetEditor(i)->GetFilePath()).fileName();
    open.sort();
    QStringList expected{"base.php", "cart.php", "other.php"};
    if (meanwhile == "hint" || meanwhile == "declaration")
        expected << "main.php";
    expected.sort();
    QCOMPARE(open, expected);
    QStringList tops;
    for (int i = 0; i < code->topLevelItemCount(); ++i)
        tops << code->topLevelItem(i)->text(0);
    QCOMPARE(tops, (QStringList{"Extensions", "shop"}));
    // The last editor back comes forward, unless the user brought one forward meanwhile.
    QVERIFY(AppSlots::ActiveEditor);
    QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), front);
    QVERIFY(f.form->editorPage->currentWidget());
    QVERIFY(f.form->editorPage->currentWidget()->isAncestorOf(
        AppSlots::ActiveEditor->GetEditControl())); // its page is the one shown
    QVERIFY(f.form->statusPanels[4]->text().isEmpty()); // "Opening Project: ..." gone
    TTagResults r;
    QVERIFY(f.Store()->Find("Cart", {tagClass}, r));
}

void TestCompletion::editorsTakeCurrentTagsFromTheProject_data()
{
    QTest::addColumn<QString>("change"); // to cart.php after the project was tagged
    QTest::addColumn<int>("runs");       // of the tool over cart.php alone
    QTest::addColumn<QString>("method"); // one the editor's tags must hold
    QTest::addColumn<int>("marked");     // the error line marked, or -1

    QTest::newRow("unchanged") << "" << 0 << "addItem" << -1;
    QTest::newRow("written after the tag file") << "write" << 1 << "discount" << -1;
    QTest::newRow("syntax error the project run found") << "broken" << 0 << "total" << 17;
    QTest::newRow("changed and broken since") << "write broken" << 1 << "discount" << 18;
}

// An editor opened on a project file the tag file describes as it is takes its tags from the
// project and runs no tool; a file changed since is tagged in the background, and the tags
// arrive in the editor and the project. A syntax error found by the project's run is marked
// as a run of its own would have marked it.
void TestCompletion::editorsTakeCurrentTagsFromTheProject()
{
    QFETCH(QString, change);
    QFETCH(int, runs);
    QFETCH(QString, method);
    QFETCH(int, marked);
    TFixture f;
    // The tool, counting its runs.
    const QString log = f.root.File("runs.log");
    const QString tool = f.root.File("qmttags-counting");
    WriteAll(tool, "#!/bin/sh\necho \"$@\" >> '" + log.toUtf8() + "'\nexec '" QV_BIN_DIR
                   "/qmttags' \"$@\"\n");
    QFile(tool).setPermissions(QFile(tool).permissions() | QFileDevice::ExeOwner);
    f.form->config()->qmttagsBinary = tool;
    const QString db = f.Project();
    const QString cart = f.dir + "/cart.php";
    QByteArray text = CartPhp;
    if (change.contains("broken") && !change.contains("write"))
        WriteAll(cart, text + "function broken(\n");
    int projectErrorLists = 0; // the list of files the project's run found errors in
    f.form->DialogRunner = [&](QDialog *) {
        ++projectErrorLists;
        return int(QDialog::Accepted);
    };
    f.form->doOpenProject(db);
    QCOMPARE(projectErrorLists, change == "broken" ? 1 : 0);
    QVERIFY(QFileInfo::exists(f.dir + "/shop.tags"));
    if (change.contains("write")) {
        text.replace("    public function total", "    public function discount() {}\n"
                                                   "    public function total");
        if (change.contains("broken"))
            text += "function broken(\n";
        WriteAll(cart, text);
        QFile later(cart);
        QVERIFY(later.open(QIODevice::ReadWrite));
        QVERIFY(later.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                  QFileDevice::FileModificationTime));
    }
    QFile::remove(log);
    IEditorPtr e = f.form->openOrActivateFile(cart);
    QVERIFY(e);
    const TTagManager *own = e->GetOwnTags();
    TTagResults found;
    QTRY_VERIFY(own->Find(method, {tagMethod}, found));
    const auto singleRuns = [&] {
        return QString::fromUtf8(ReadAll(log)).split('\n', Qt::SkipEmptyParts).filter(cart);
    };
    QCOMPARE(singleRuns().size(), runs);
    QCOMPARE(own->Tags(found.first()).FileName, cart);
    QCOMPARE(own->Tags(found.first()).RelFileName, cart);
    // The project holds what the editor holds; a run that found an error changes nothing.
    found.clear();
    QCOMPARE(f.Store()->Find(method, {tagMethod}, found), marked < 0 || runs == 0);
    const auto editor = std::dynamic_pointer_cast<TEditor>(e);
    QVERIFY(editor);
    QCOMPARE(editor->MarkedLine(), marked);
    // The Code page shows the file's classes.
    QTRY_VERIFY(!f.form->tagTree->findItems("Cart (Base)", Qt::MatchExactly | Qt::MatchRecursive)
                     .isEmpty());
    // Completion and Find Declaration work in it.
    QsciScintilla *c = f.Edit("cart.php", 8);
    QTest::keyClicks(c, "$this->");
    QTRY_VERIFY_WITH_TIMEOUT(f.Completion()->ListActive(), 5000);
    // (The members of a file with an error come from the project's last good tags.)
    const QString member = marked < 0 ? method : QStringLiteral("addItem");
    QVERIFY2(HasItem(f.Items(), member + "("), qPrintable(f.Items().join(" | ")));
    QTest::keyClick(c, Qt::Key_Escape);
    c->setCursorPosition(1, 20); // on "Base" of "extends Base"
    QAction *action = f.form->commands()->actProjectFindDecl;
    QVERIFY(f.form->CanFindDeclaration(action));
    f.form->FindDeclaration();
    QCOMPARE(QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName(),
             QStringLiteral("base.php"));
}

void TestCompletion::memberLists_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("this in a method") << "cart.php" << 8 << "$this->" << "Cart"
        << QStringList{"$count", "$id", "addItem($id, $qty)", "save($force = false)", "total()"}
        << QStringList{"unrelated()", "Other::"};
    QTest::newRow("typed on before the list came") << "cart.php" << 8 << "$this->ad" << "Cart"
        << QStringList{"addItem($id, $qty)"} << QStringList{"save(", "$count"};
    QTest::newRow("variable of a new object") << "main.php" << 4
        << "$cart = new Cart(); $cart->" << "Cart"
        << QStringList{"addItem($id, $qty)", "save($force = false)"}
        << QStringList{"unrelated()"};
    QTest::newRow("new lists project and library classes") << "main.php" << 4 << "$x = new "
        << "" << QStringList{"Base", "Cart", "Other", "DateTime", "ArrayObject"} << QStringList{};
    QTest::newRow("unknown variable lists every member") << "main.php" << 4 << "$thing->" << ""
        << QStringList{"Cart::addItem($id, $qty)", "Other::unrelated()", "Base::$id"}
        << QStringList{};
    // From outside the class "::" offers what PHP lets it reach: statics and constants.
    QTest::newRow("static members of a library class") << "main.php" << 4 << "DateTime::"
        << "DateTime" << QStringList{"createFromFormat(", "ATOM"}
        << QStringList{"format(", "addItem("};
    // Lists by what the place may use.
    QTest::newRow("parent in a method lists the parent") << "cart.php" << 8 << "parent::"
        << "Base" << QStringList{"save($force = false)"} << QStringList{"addItem(", "total("};
    QTest::newRow("private members stay inside their class") << "main.php" << 4
        << "$cart = new Cart(); $cart->" << "Cart"
        << QStringList{"addItem($id, $qty)", "$id"} << QStringList{"$count"};
    QTest::newRow("parent outside a method") << "main.php" << 4 << "parent::" << ""
        << QStringList{} << QStringList{"save("};
    QTest::newRow("this in one of two namespaced classes") << "ns_b.php" << 8 << "$this->"
        << "B\\Cart" << QStringList{"fromB()", "go()"} << QStringList{"fromA(", "addItem("};
    // The class is resolved against the namespace the lines above the caret declare.
    QTest::newRow("new object in a namespace") << "ns_b.php" << 8 << "$c = new Cart(); $c->"
        << "B\\Cart" << QStringList{"fromB()"} << QStringList{"fromA(", "addItem("};
}

void TestCompletion::delayFromTheOptions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("hint");
    QTest::newRow("member list") << "$this->" << false;
    QTest::newRow("parameter hint") << "$this->addItem(" << true;
}

// At delay 0 the list or the hint is up as soon as the key's events are handled; the option
// is read at each trigger, so a change needs no restart.
void TestCompletion::delayFromTheOptions()
{
    QFETCH(QString, typed);
    QFETCH(bool, hint);
    TFixture f;
    f.form->doOpenProject(f.Project(false, false));
    QsciScintilla *c = f.Edit("cart.php", 8);
    QVERIFY(c);
    f.form->config()->editorOptions.CompletionDelay = 0;
    QTest::keyClicks(c, typed);
    QCoreApplication::processEvents();
    if (hint) {
        QVERIFY(c->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE));
        QCOMPARE(f.Completion()->paramCompletionFunction, QStringLiteral("addItem"));
    } else {
        QVERIFY(f.Completion()->ListActive());
        QCOMPARE(f.Completion()->list.title, QStringLiteral("Cart"));
    }
}

void TestCompletion::memberLists()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    TFixture f;
    f.form->doOpenProject(f.Project(false, file.startsWith("ns_")));
    QsciScintilla *c = f.Edit(file, line);
    QVERIFY(c);
    QTest::keyClicks(c, typed);
    // The list comes by itself after the pause.
    QTRY_VERIFY_WITH_TIMEOUT(f.Completion()->ListActive() || present.isEmpty(), 5000);
    if (present.isEmpty()) {
        QTest::qWait(TEditorOptions::DefaultCompletionDelay + 300);
        QVERIFY(f.Completion()->list.items.isEmpty());
        return;
    }
    QVERIFY(f.Completion()->Popup()->isVisible());
    QVERIFY(AllRowsFit(f.Completion()->Popup()));
    QCOMPARE(f.Completion()->list.title, title);
    const QStringList items = f.Items();
    for (const QString &p : present)
        QVERIFY2(HasItem(items, p), qPrintable(p + " missing in " + items.join(" | ")));
    for (const QString &a : absent)
        QVERIFY2(!HasItem(items, a), qPrintable(a + " present"));
    // Project symbols come before the library's.
    if (present.contains("DateTime"))
        QVERIFY(items.indexOf(QRegularExpression("^Cart\\b.*")) < items.indexOf(QRegularExpression("^DateTime\\b.*")));
}

void TestCompletion::choosingAMethodInsertsItAndShowsItsParameters()
{
    TFixture f;
    f.form->doOpenProject(f.Project());
    QsciScintilla *c = f.Edit("cart.php", 8);
    QTest::keyClicks(c, "$this->");
    f.Completion()->ActivateProposal();
    QVERIFY(f.Completion()->ListActive());
    QTest::keyClicks(c, "add"); // the list follows what is typed
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(c->text(7).trimmed(), QStringLiteral("$this->addItem("));
    QVERIFY(f.Completion()->completionClass.isEmpty());
    QCOMPARE(f.Completion()->hintLines, QStringList{"$id, $qty"});
    QVERIFY(c->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE));
    // A comma moves the emphasis to the second parameter.
    QTest::keyClicks(c, "1, ");
    QCOMPARE(f.Completion()->hintParamIndex, 1);
    // The backtick limits a full list to the class of its row.
    QTest::keyClick(c, Qt::Key_Return);
    QTest::keyClicks(c, "$x->");
    f.Completion()->ActivateProposal();
    QVERIFY(f.Completion()->list.title.isEmpty());
    const int row = f.Items().indexOf(QRegularExpression("^Other::.*"));
    QVERIFY(row >= 0);
    f.Completion()->phpCompleteProposalChange(row);
    QTest::keyClick(c, '`');
    QCOMPARE(f.Completion()->list.title, QStringLiteral("Other"));
    QCOMPARE(f.Items(), QStringList{"unrelated()"});
}

void TestCompletion::typingFiltersTheList_data()
{
    // Keys typed into the list opened after "$this->" in a method of Cart; <..> names a key.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("line");
    const QStringList all{"$count", "$id", "addItem($id, $qty)", "save($force = false)",
                          "total()"};
    QTest::newRow("a prefix narrows, any letter case")
        << QStringList{"T"} << true << QStringList{"total()"} << "$this->T";
    QTest::newRow("a property by its name without the dollar")
        << QStringList{"co"} << true << QStringList{"$count"} << "$this->co";
    QTest::newRow("backspace widens again")
        << QStringList{"ad", "<BS>", "<BS>"} << true << all << "$this->";
    QTest::newRow("no match hides the rows until backspace")
        << QStringList{"tz"} << true << QStringList{} << "$this->tz";
    QTest::newRow("back from no match")
        << QStringList{"tz", "<BS>"} << true << QStringList{"total()"} << "$this->t";
    QTest::newRow("a character outside names ends it")
        << QStringList{"to;"} << false << QStringList{} << "$this->to;";
    QTest::newRow("the caret leaving the word ends it")
        << QStringList{"to", "<LEFT>", "<LEFT>", "<LEFT>"} << false << QStringList{}
        << "$this->to";
    QTest::newRow("backspace over the operator ends it")
        << QStringList{"<BS>"} << false << QStringList{} << "$this-";
    QTest::newRow("tab inserts the selected name")
        << QStringList{"sa", "<TAB>"} << false << QStringList{} << "$this->save(";
    QTest::newRow("enter inserts the row moved to")
        << QStringList{"<DOWN>", "<RET>"} << false << QStringList{} << "$this->id";
    QTest::newRow("the selection survives narrowing")
        << QStringList{"<DOWN>", "<DOWN>", "<DOWN>", "<DOWN>", "t", "<RET>"} << false
        << QStringList{} << "$this->total(";
    QTest::newRow("escape ends it and keeps the text")
        << QStringList{"a", "<ESC>"} << false << QStringList{} << "$this->a";
    QTest::newRow("enter with nothing matching is a line break")
        << QStringList{"zz", "<RET>"} << false << QStringList{} << "$this->zz";
}

void TestCompletion::typingFiltersTheList()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, open);
    QFETCH(QStringList, rows);
    QFETCH(QString, line);
    TFixture f;
    f.form->doOpenProject(f.Project());
    QsciScintilla *c = f.Edit("cart.php", 8);
    // A list without title first, then the titled one: the window must fit either.
    QTest::keyClicks(c, "new ");
    f.Completion()->ActivateProposal();
    QVERIFY(f.Completion()->ListActive() && f.Completion()->list.title.isEmpty());
    QTest::keyClick(c, Qt::Key_Escape);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(c, Qt::Key_Backspace);
    QTest::keyClicks(c, "$this->");
    f.Completion()->ActivateProposal();
    QVERIFY(f.Completion()->ListActive());
    const QMap<QString, Qt::Key> named{{"<BS>", Qt::Key_Backspace}, {"<LEFT>", Qt::Key_Left},
                                       {"<TAB>", Qt::Key_Tab}, {"<RET>", Qt::Key_Return},
                                       {"<DOWN>", Qt::Key_Down}, {"<ESC>", Qt::Key_Escape}};
    for (const QString &k : keys) {
        if (named.contains(k))
            QTest::keyClick(c, named[k]);
        else
            QTest::keyClicks(c, k);
        QCoreApplication::processEvents(); // caret moves are seen once the control is idle
    }
    QCOMPARE(f.Completion()->ListActive(), open);
    QCOMPARE(f.Completion()->Popup()->isVisible(), open && !rows.isEmpty());
    if (open)
        QCOMPARE(f.Items(), rows);
    if (!rows.isEmpty())
        QVERIFY(AllRowsFit(f.Completion()->Popup()));
    QCOMPARE(c->text(7).remove('\n').remove('\r'), line);
}

void TestCompletion::retagsOnlyWhenTextOffTheCaretLineChanged()
{
    TFixture f;
    // The real tool behind a wrapper that counts the single-file runs.
    const QString log = f.root.File("runs.log");
    const QString wrapper = f.root.File("qmttags-counting");
    WriteAll(wrapper, "#!/bin/sh\n[ \"$1\" = -p ] || echo run >> '" + log.toUtf8()
                          + "'\nexec '" QV_BIN_DIR "/qmttags' \"$@\"\n");
    QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFileDevice::ExeOwner);
    f.form->config()->qmttagsBinary = wrapper;
    f.form->doOpenProject(f.Project());
    auto runs = [&] { return int(ReadAll(log).count('\n')); };
    QsciScintilla *c = f.Edit("cart.php", 8);
    QTest::keyClicks(c, "$this->");
    f.Completion()->ActivateProposal();
    QCOMPARE(runs(), 1);
    QTest::keyClick(c, Qt::Key_Escape);
    // Typing on the caret line only: the text the tool reads is the same, so are the tags.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(c, Qt::Key_Backspace);
    QTest::keyClicks(c, "$x = 1; $this->");
    f.Completion()->ActivateProposal();
    QCOMPARE(runs(), 1);
    QVERIFY(f.Items().contains("addItem($id, $qty)"));
    QTest::keyClick(c, Qt::Key_Escape);
    // A new method above: the tool runs again and the list knows the method.
    c->insertAt("    public function discount() {}\n", 4, 0);
    QTest::qWait(10); // the editor takes note of the change when the control is done
    c->setCursorPosition(8, int(c->text(8).size()) - 1);
    QVERIFY(c->text(8).startsWith("$x = 1; $this->"));
    f.Completion()->ActivateProposal();
    QCOMPARE(runs(), 2);
    QVERIFY(f.Items().contains("discount()"));
}

void TestCompletion::boldNameRuns_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("runs"); // "*" marks a bold run
    QTest::newRow("member of all classes") << "Cart::\\style{+B}addItem\\style{-B}($id, $qty)"
        << QStringList{"Cart::", "*addItem", "($id, $qty)"};
    QTest::newRow("class member") << "\\style{+B}total\\style{-B}()"
        << QStringList{"*total", "()"};
    QTest::newRow("no commands") << "Cart::$count" << QStringList{"Cart::$count"};
    QTest::newRow("bold to the end") << "a\\style{+B}b" << QStringList{"a", "*b"};
    QTest::newRow("stray off") << "a\\style{-B}b" << QStringList{"ab"};
    QTest::newRow("empty bold run") << "\\style{+B}\\style{-B}x" << QStringList{"x"};
}

void TestCompletion::boldNameRuns()
{
    QFETCH(QString, display);
    QFETCH(QStringList, runs);
    QStringList got;
    for (const auto &[text, bold] : TCompletionPopup::Runs(display))
        got << (bold ? "*" : "") + text;
    QCOMPARE(got, runs);
    QString plain;
    for (const QString &r : runs)
        plain += r.startsWith('*') ? r.mid(1) : r;
    QCOMPARE(TCompletionPopup::PlainText(display), plain);
}

void TestCompletion::parameterHintOfALibraryFunction()
{
    TFixture f;
    f.form->doOpenProject(f.Project());
    QsciScintilla *c = f.Edit("main.php", 4);
    QTest::keyClicks(c, "$n = strlen(");
    QTRY_VERIFY_WITH_TIMEOUT(c->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE), 5000);
    QCOMPARE(f.Completion()->hintLines, QStringList{"string $string"});
    QCOMPARE(f.Completion()->paramCompletionFunction, QStringLiteral("strlen"));
    // A project function with a hint by Ctrl+Space.
    QTest::keyClicks(c, "1); helper(2, ");
    QTest::keyClick(c, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(f.Completion()->hintLines, QStringList{"$a, $b = 2"});
    QCOMPARE(f.Completion()->hintParamIndex, 1);
    // A method is no function: a plain call of its name shows nothing, a call on an object
    // of its class shows it.
    QTest::keyClicks(c, "3); unrelated(");
    QTest::keyClick(c, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(f.Completion()->hintLines.isEmpty());
    QTest::keyClicks(c, "); $o = new Other(); $o->unrelated(");
    QTest::keyClick(c, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(f.Completion()->hintLines, QStringList{"*none*"});
}

void TestCompletion::findDeclarationCycles()
{
    TFixture f;
    f.form->doOpenProject(f.Project(true));
    QsciScintilla *c = f.Edit("main.php", 6);
    c->setCursorPosition(5, 2); // on "helper"
    QAction *action = f.form->commands()->actProjectFindDecl;
    QVERIFY(f.form->CanFindDeclaration(action));
    QCOMPARE(action->text(), QStringLiteral("Find 'helper' ..."));
    f.form->updateActions(); // idle updates on the same word keep offering "Find"
    QCOMPARE(action->text(), QStringLiteral("Find 'helper' ..."));
    // Two declarations: the first use lists them under the caret and jumps nowhere.
    f.form->FindDeclaration();
    auto *popup = f.form->findChild<TDeclarationPopup *>();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->List()->topLevelItemCount(), 2);
    QStringList listed;
    for (int r = 0; r < 2; ++r)
        listed << popup->List()->topLevelItem(r)->text(2);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
             (QSet<QString>{"other.php:6", "again.php:3"}));
    QCOMPARE(popup->List()->topLevelItem(0)->text(0).left(15),
             QStringLiteral("function helper"));
    QCOMPARE(QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName(),
             QStringLiteral("main.php"));
    // Using the command again cycles through them.
    QStringList visited;
    for (int i = 0; i < 3; ++i) {
        f.form->updateActions();
        QVERIFY(f.form->CanFindDeclaration(action));
        f.form->FindDeclaration();
        visited << QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName() + ":"
                       + QString::number(AppSlots::ActiveEditor->GetCaretPos().y());
    }
    QVERIFY(!popup->isVisible());
    QCOMPARE(visited[0], listed[0]);
    QCOMPARE(visited[1], listed[1]);
    QCOMPARE(visited[2], visited[0]);
    QCOMPARE(action->text(), QStringLiteral("Find Next 'helper' ..."));
    // A library function and an unknown word.
    c = f.Edit("main.php", 4);
    QTest::keyClicks(c, "strlen");
    QVERIFY(!f.form->CanFindDeclaration(action));
    QCOMPARE(action->text(), QStringLiteral("strlen is a built in"));
    QTest::keyClicks(c, "x");
    QVERIFY(!f.form->CanFindDeclaration(action));
    QCOMPARE(action->text(), QStringLiteral("Symbol 'strlenx' not in project"));
}

void TestCompletion::findDeclarationListAndSingleJump()
{
    TFixture f;
    f.form->doOpenProject(f.Project(true));
    QsciScintilla *c = f.Edit("main.php", 6);
    c->setCursorPosition(5, 2); // on "helper"
    QAction *action = f.form->commands()->actProjectFindDecl;
    QVERIFY(f.form->CanFindDeclaration(action));
    f.form->FindDeclaration();
    auto *popup = f.form->findChild<TDeclarationPopup *>();
    QVERIFY(popup && popup->isVisible());
    // Enter on the second row opens that one.
    popup->List()->setCurrentItem(popup->List()->topLevelItem(1));
    const QString chosen = popup->List()->topLevelItem(1)->text(2);
    QTest::keyClick(popup->List(), Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    QCOMPARE(QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName() + ":"
                 + QString::number(AppSlots::ActiveEditor->GetCaretPos().y()),
             chosen);
    // One declaration: the jump comes at once.
    c = f.Edit("main.php", 4);
    QTest::keyClicks(c, "$o = new Other();");
    c->setCursorPosition(3, 11);
    QVERIFY(f.form->CanFindDeclaration(action));
    f.form->FindDeclaration();
    QVERIFY(!popup->isVisible());
    QCOMPARE(QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName() + ":"
                 + QString::number(AppSlots::ActiveEditor->GetCaretPos().y()),
             QStringLiteral("other.php:2"));
}

void TestCompletion::anEmptyListLeavesNoClassBehind()
{
    TFixture f;
    f.form->doOpenProject(f.Project());
    QsciScintilla *c = f.Edit("main.php", 4);
    QTest::keyClicks(c, "$o = new Other(); $o->x; $o = new stdClass(); $o->");
    // A class with no members gives an empty list, which never opens.
    QTRY_COMPARE_WITH_TIMEOUT(f.Completion()->list.title, QStringLiteral("stdClass"), 5000);
    QVERIFY(!f.Completion()->ListActive());
    QVERIFY(f.Completion()->completionClass.isEmpty());
    QTest::keyClicks(c, "x; $cart = new Cart(); $cart->");
    QTRY_VERIFY_WITH_TIMEOUT(f.Completion()->ListActive(), 5000);
    QCOMPARE(f.Completion()->list.title, QStringLiteral("Cart"));
    QVERIFY(HasItem(f.Items(), "addItem($id, $qty)"));
}

void TestCompletion::filePageAndSavingRetags()
{
    TFixture f;
    f.form->doOpenProject(f.Project());
    QsciScintilla *c = f.Edit("cart.php", 15);
    QTreeWidget *files = f.form->tagTree;
    const QList<QTreeWidgetItem *> cart =
        files->findItems("Cart (Base)", Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(cart.size(), 1);
    QCOMPARE(cart.first()->parent()->text(0), QStringLiteral("cart.php"));
    QStringList members;
    for (int i = 0; i < cart.first()->childCount(); ++i)
        members << cart.first()->child(i)->text(0);
    QCOMPARE(members, (QStringList{"$count", "addItem($id, $qty)", "total()"}));
    // A new method, saved: the project's tags know it and the page shows it.
    c->setCursorPosition(14, 0);
    QTest::keyClicks(c, "    public function discount(int $pct) {}");
    QTest::keyClick(c, Qt::Key_Return);
    QTest::qWait(10); // the editor takes note of the change when the control is done
    AppSlots::ActiveEditor->Save();
    TTagResults r;
    QVERIFY(f.Store()->Find("discount", {tagMethod}, r));
    QCOMPARE(f.Store()->Tags(r.first()).Params, QStringLiteral("(int $pct)"));
    QVERIFY(!files->findItems("discount(int $pct)", Qt::MatchExactly | Qt::MatchRecursive)
                 .isEmpty());
    // Double-click on a tag node goes to its line.
    QTreeWidgetItem *total =
        files->findItems("total()", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(total);
    files->setCurrentItem(total);
    f.form->tagNavigators()->tagTreeDblClick();
    QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 11);
}

void TestCompletion::symbolBrowserJumps()
{
    TFixture f;
    f.form->doOpenProject(f.Project());
    TTagBrowser *code = static_cast<TTagBrowser *>(f.form->projectTagTree);
    QTreeWidgetItem *save =
        code->findItems("save($force = false)", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(save);
    code->setCurrentItem(save);
    f.form->tagNavigators()->projectTagTreeDblClick();
    QCOMPARE(QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName(),
             QStringLiteral("base.php"));
    QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 6);
    // A library symbol is pasted at the caret.
    QTreeWidgetItem *strlenNode =
        code->findItems("strlen(string $string)", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(strlenNode);
    code->setCurrentItem(strlenNode);
    f.form->tagNavigators()->projectTagTreeDblClick();
    QVERIFY(AppSlots::ActiveEditor->GetEditControl()->text(5).startsWith("strlen"));
    // An expanded class stays expanded after retagging.
    QTreeWidgetItem *cls = code->findItems("Base", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(cls);
    cls->setExpanded(true);
    f.form->tagNavigators()->saveTagsOpen();
    f.form->project()->TagProject(true);
    f.form->maintainProjectTags();
    cls = code->findItems("Base", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(cls && cls->isExpanded());
    QTreeWidgetItem *cart = code->findItems("Cart (Base)", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(cart && !cart->isExpanded());
}

void TestCompletion::projectNamedLikeAnExtensionsNode_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("json") << "json";
    QTest::newRow("Extensions") << "Extensions";
}

// The two entries of the Code page are told apart by their stores: the project's name may be
// the text of any node of the extension tags.
void TestCompletion::projectNamedLikeAnExtensionsNode()
{
    QFETCH(QString, name);
    TFixture f;
    TTagBrowser *code = static_cast<TTagBrowser *>(f.form->projectTagTree);
    const auto count = [&](const QString &text) {
        return code->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).size();
    };
    const QString jsonEncode = "json_encode(mixed $value, int $flags = 0, int $depth = 512)";
    QCOMPARE(count(jsonEncode), 1);
    f.form->doOpenProject(f.Project(false, false, name));
    f.form->maintainProjectTags();
    QCOMPARE(code->topLevelItemCount(), 2);
    QCOMPARE(count(jsonEncode), 1);
    QCOMPARE(code->topLevelItem(0)->text(0), QStringLiteral("Extensions"));
    QCOMPARE(code->topLevelItem(1)->text(0), name);
    // A project node opens its declaration; nothing is pasted anywhere.
    QTreeWidgetItem *save =
        code->findItems("save($force = false)", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(save);
    code->setCurrentItem(save);
    f.form->tagNavigators()->projectTagTreeDblClick();
    QVERIFY(AppSlots::ActiveEditor);
    QCOMPARE(QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName(),
             QStringLiteral("base.php"));
    QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 6);
    QCOMPARE(AppSlots::ActiveEditor->GetEditControl()->text(), QString::fromLatin1(BasePhp));
    f.form->closeProject();
    QCOMPARE(code->topLevelItemCount(), 1);
    QCOMPARE(count(jsonEncode), 1);
}

void TestCompletion::jumpsReuseAnOpenEditor_data()
{
    QTest::addColumn<QString>("other");
    QTest::newRow("through ..") << "shop/../shop/cart.php";
    QTest::newRow("through a link") << "linked/cart.php";
}

// One file under two names is one tab.
void TestCompletion::jumpsReuseAnOpenEditor()
{
    QFETCH(QString, other);
    TFixture f;
    f.form->doOpenProject(f.Project());
    QVERIFY(QFile::link(f.dir, f.root.File("linked")));
    IEditorPtr first = f.form->openOrActivateFile(f.dir + "/cart.php");
    QVERIFY(first);
    const int editors = AppSlots::EditorFactory->GetEditorCount();
    IEditorPtr again = f.form->openOrActivateFile(f.root.File(other));
    QCOMPARE(again, first);
    QCOMPARE(AppSlots::EditorFactory->GetEditorCount(), editors);
    // A search result naming the file the other way comes to the same tab, at its line.
    SendFileLineOpen(f.root.File(other), 6, QString());
    QCOMPARE(AppSlots::EditorFactory->GetEditorCount(), editors);
    QCOMPARE(AppSlots::ActiveEditor, first);
    QCOMPARE(first->GetCaretPos().y(), 6);
}

// Every jump notes where the caret was: Find Declaration, a search result, Go To Line, the
// Code page; Back returns there and Forward goes again, by the keys and the mouse's buttons.
void TestCompletion::navigateBackAndForward()
{
    TFixture f;
    f.form->doOpenProject(f.Project());
    TNavigationCommands *nav = f.form->navigation();
    QVERIFY(nav);
    QVERIFY(!nav->actNavigateBack->isEnabled());
    QsciScintilla *c = f.Edit("main.php", 6);
    c->setCursorPosition(5, 2); // on "helper"
    const auto where = [] {
        return QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName() + ":"
               + QString::number(AppSlots::ActiveEditor->GetCaretPos().y());
    };
    QVERIFY(f.form->CanFindDeclaration(f.form->commands()->actProjectFindDecl));
    f.form->FindDeclaration();
    QCOMPARE(where(), QStringLiteral("other.php:6"));
    f.form->updateActions();
    QVERIFY(nav->actNavigateBack->isEnabled());
    QVERIFY(!nav->actNavigateForward->isEnabled());
    nav->actNavigateBack->trigger();
    QCOMPARE(where(), QStringLiteral("main.php:6"));
    int line = 0, index = 0;
    AppSlots::ActiveEditor->GetEditControl()->getCursorPosition(&line, &index);
    QCOMPARE(index, 2); // the very place, not only the line
    QVERIFY(nav->actNavigateForward->isEnabled());
    nav->actNavigateForward->trigger();
    QCOMPARE(where(), QStringLiteral("other.php:6"));
    // A search result, then Go To Line in the file it opened.
    SendFileLineOpen(f.dir + "/cart.php", 11, QString());
    QCOMPARE(where(), QStringLiteral("cart.php:11"));
    f.dialogs.QueueInput("3");
    f.form->actEditGoToLine->trigger();
    QCOMPARE(where(), QStringLiteral("cart.php:3"));
    // The Code page's double-click.
    TTagBrowser *code = static_cast<TTagBrowser *>(f.form->projectTagTree);
    QTreeWidgetItem *save =
        code->findItems("save($force = false)", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(save);
    code->setCurrentItem(save);
    f.form->tagNavigators()->projectTagTreeDblClick();
    QCOMPARE(where(), QStringLiteral("base.php:6"));
    // Back by the key, in the editor.
    QTest::keyClick(AppSlots::ActiveEditor->GetEditControl(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(where(), QStringLiteral("cart.php:3"));
    // Back by the mouse's back button, over the editor.
    QWidget *view = AppSlots::ActiveEditor->GetEditControl()->viewport();
    QTest::mouseClick(view, Qt::BackButton, {}, QPoint(5, 5));
    QCOMPARE(where(), QStringLiteral("cart.php:11"));
    nav->actNavigateBack->trigger();
    QCOMPARE(where(), QStringLiteral("other.php:6"));
    QTest::mouseClick(AppSlots::ActiveEditor->GetEditControl()->viewport(), Qt::ForwardButton,
                      {}, QPoint(5, 5));
    QCOMPARE(where(), QStringLiteral("cart.php:11"));
    QTest::keyClick(AppSlots::ActiveEditor->GetEditControl(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(where(), QStringLiteral("cart.php:3"));
    // A new jump drops what lay ahead.
    SendFileLineOpen(f.dir + "/main.php", 2, QString());
    f.form->updateActions();
    QVERIFY(!nav->actNavigateForward->isEnabled());
    QCOMPARE(nav->History().BackList().size(), 4);
    // The commands carry accessible names and sit in the Edit menu.
    QStringList edit;
    for (QAction *a : f.form->menuBar()->actions().value(1)->menu()->actions())
        edit << a->text();
    for (const char *caption : {"Navigate Back", "Navigate Forward",
                                "Go to Symbol in Project...", "Show Declaration Info"})
        QVERIFY2(edit.contains(caption), caption);
}

void TestCompletion::goToSymbol()
{
    TFixture f;
    f.form->doOpenProject(f.Project(false, true));
    QsciScintilla *c = f.Edit("main.php", 6);
    QVERIFY(c);
    // In an editor Ctrl+T stays the editor's Delete Word while its key bindings say so;
    // Ctrl+Shift+T opens the box there, Ctrl+T everywhere else.
    c->setCursorPosition(5, 0);
    QTest::keyClick(c, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(c->text(5), QStringLiteral("(1);\n"));
    QVERIFY(!f.form->navigation()->SymbolDialog());
    QTest::keyClick(f.form->projectTagTree, Qt::Key_T, Qt::ControlModifier);
    TSymbolDialog *box = f.form->navigation()->SymbolDialog();
    QVERIFY(box && box->isVisible());
    QTest::keyClick(box->Filter(), Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    QTest::keyClick(c, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(box->isVisible());
    QCOMPARE(box->accessibleName(), QStringLiteral("Go to Symbol"));
    QCOMPARE(box->Filter()->accessibleName(), QStringLiteral("Symbol filter"));
    QCOMPARE(box->List()->accessibleName(), QStringLiteral("Symbols"));
    const auto rows = [&] {
        QStringList out;
        for (int i = 0; i < box->List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = box->List()->topLevelItem(i);
            out << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
        }
        return out;
    };
    // Letters in order, across the namespace: B\Cart, not A\Cart.
    QTest::keyClicks(box->Filter(), "bcart");
    QCOMPARE(rows().value(0), QStringLiteral("Cart | B | ns_b.php:3"));
    QVERIFY(!rows().contains("Cart | A | ns_a.php:3"));
    box->Filter()->clear();
    QTest::keyClicks(box->Filter(), "afroma");
    QCOMPARE(rows().value(0), QStringLiteral("fromA() | A\\Cart | ns_a.php:5"));
    // Library symbols are there too.
    box->Filter()->clear();
    QTest::keyClicks(box->Filter(), "strlen");
    QCOMPARE(rows().value(0), QStringLiteral("strlen(string $string) |  | Core (built in)"));
    // Down moves the choice; Enter opens it, noting where the caret was.
    box->Filter()->clear();
    QTest::keyClicks(box->Filter(), "cart");
    const QStringList cartRows = rows();
    QVERIFY(cartRows.size() >= 3);
    QTest::keyClick(box->Filter(), Qt::Key_Down);
    const QString chosen = box->List()->currentItem()->text(2);
    QCOMPARE(chosen, cartRows[1].section(" | ", 2));
    QTest::keyClick(box->Filter(), Qt::Key_Return);
    QVERIFY(!box->isVisible());
    QCOMPARE(QFileInfo(AppSlots::ActiveEditor->GetFilePath()).fileName() + ":"
                 + QString::number(AppSlots::ActiveEditor->GetCaretPos().y()),
             chosen);
    QCOMPARE(f.form->navigation()->History().BackList().size(), 1);
    QCOMPARE(QFileInfo(f.form->navigation()->History().BackList()[0].file).fileName(),
             QStringLiteral("main.php"));
    // What was opened lately leads the list next time.
    f.form->navigation()->actGoToSymbol->trigger();
    QVERIFY(box->isVisible());
    QCOMPARE(rows().size(), 1);
    QTest::keyClicks(box->Filter(), "cart");
    QCOMPARE(rows().value(0), cartRows[1]);
    QTest::keyClick(box->Filter(), Qt::Key_Escape);
    QVERIFY(!box->isVisible());
}

void TestCompletion::hover_data()
{
    QTest::addColumn<QString>("text");   // the line typed into main.php's empty line 4
    QTest::addColumn<int>("column");     // where the mouse rests
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("class with a summary") << "$c = new Cart();" << 10
        << QStringList{"class Cart extends Base", "global namespace", "A cart of items.",
                       "cart.php:2"};
    QTest::newRow("method through the variable's class") << "$c = new Cart(); $c->addItem(1);"
        << 23 << QStringList{"function addItem($id, $qty)", "class Cart",
                             "Adds an item to the cart.", "cart.php:6"};
    QTest::newRow("inherited method") << "$c = new Cart(); $c->save();" << 22
        << QStringList{"function save($force = false)", "class Base", "base.php:6"};
    QTest::newRow("function without a summary") << "helper(1, 2);" << 2
        << QStringList{"function helper($a, $b = 2)", "global namespace", "other.php:6"};
    QTest::newRow("library function") << "$n = strlen('x');" << 7
        << QStringList{"function strlen(string $string): int", "global namespace"};
    QTest::newRow("nothing known") << "$n = nosuchthing();" << 8 << QStringList();
}

// The hover reads the tags: here a tag file written by hand, with summaries where the doc
// comments had them.
void TestCompletion::hover()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QStringList, lines);
    TFixture f;
    const QString db = f.Project();
    WriteAll(f.dir + "/shop.tags",
             "Base\tbase.php\t2;\"\tc\tend-line:9\n"
             "$id\tbase.php\t4;\"\tv\tclass:Base\n"
             "save\tbase.php\t6;\"\tm\tclass:Base\tparameters:($force = false)\tend-line:8\n"
             "Cart\tcart.php\t2;\"\tc\tinherits:Base\tend-line:15\tsummary:A cart of items.\n"
             "addItem\tcart.php\t6;\"\tm\tclass:Cart\tparameters:($id, $qty)\tend-line:9"
             "\tsummary:Adds an item to the cart.\n"
             "Other\tother.php\t2;\"\tc\tend-line:5\n"
             "helper\tother.php\t6;\"\tf\tparameters:($a, $b = 2)\tend-line:8\n"
             "main\tmain.php\t2;\"\tf\tparameters:()\tend-line:5\n");
    f.form->doOpenProject(db);
    QsciScintilla *c = f.Edit("main.php", 4);
    QVERIFY(c);
    c->insert(text);
    const long pos = c->positionFromLineIndex(3, column);
    QCOMPARE(f.Completion()->HoverAt(c, pos), lines);
    // The mouse's way: resting on the name. The window opens below the line, never under
    // the pointer, whose leaving the editor for it would close it at once.
    const int x = int(c->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, pos));
    const int y = int(c->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, pos)) + 3;
    emit c->SCN_DWELLSTART(int(pos), x, y);
    const THoverTip *rested = f.Completion()->HoverTip();
    QCOMPARE(rested && rested->isVisible(), !lines.isEmpty());
    if (rested && !lines.isEmpty()) {
        const QPoint pointer = c->viewport()->mapToGlobal(QPoint(x, y));
        QVERIFY(!rested->geometry().contains(pointer));
        QVERIFY(rested->geometry().top() > pointer.y());
        emit c->SCN_DWELLEND(int(pos), x, y);
        QVERIFY(!rested->isVisible());
        // A click in the text closes it too.
        emit c->SCN_DWELLSTART(int(pos), x, y);
        QVERIFY(rested->isVisible());
        QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY(!rested->isVisible());
    }
    // The keyboard's way: at the caret.
    c->setCursorPosition(3, column);
    f.Completion()->hoverLines.clear();
    QTest::keyClick(c, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(c, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(f.Completion()->hoverLines, lines);
    // It stays up after the keys are let go, and the next key closes it.
    const THoverTip *tip = f.Completion()->HoverTip();
    QCOMPARE(tip && tip->isVisible(), !lines.isEmpty());
    if (tip && !lines.isEmpty()) {
        QVERIFY(tip->text().contains(lines[0].toHtmlEscaped()));
        QTest::keyClick(c, Qt::Key_Right);
        QVERIFY(!tip->isVisible());
    }
}

// A new file saved into the open project and added to it is tagged as written: no error for
// a file not yet on disk, and its class in the project's tags and tag file.
void TestCompletion::newFileSavedIntoTheProjectIsTagged()
{
    TFixture f;
    QStringList shown;
    f.form->DialogRunner = [&](QDialog *d) {
        shown << d->windowTitle();
        return int(QDialog::Rejected);
    };
    f.form->doOpenProject(f.Project());
    QCOMPARE(shown, QStringList{});
    IEditorPtr e = f.form->openOrActivateFile(QString());
    QVERIFY(e);
    e->GetEditControl()->insert("<?php\nclass Fresh extends Base\n{\n"
                                "    public function brandNew($x) {}\n}\n");
    QTest::qWait(10); // the editor takes note of the change when the control is done
    f.dialogs.QueueFiles({f.dir + "/fresh.php"});
    f.dialogs.QueueAnswer(mrYes); // "Add this file to the current project?"
    e->Save();
    QVERIFY(f.dialogs.Texts().contains("Add this file to the current project?"));
    QCOMPARE(shown, QStringList{}); // no "Project File Errors"
    QCOMPARE(f.form->project()->tagErrors.Count(), 0);
    QVERIFY(f.form->project()->HasFile("fresh.php"));
    TTagResults r;
    QVERIFY(f.Store()->Find("brandNew", {tagMethod}, r));
    QVERIFY(f.Store()->Find("Base", {tagClass}, r)); // the rest of the project stays
    QVERIFY(ReadAll(f.form->project()->TagsFileName()).contains("Fresh"));
}

// Keys typed with no pause for the idle updates are never lost: "ab " and Ctrl+S, six
// times over in a long file, save every time, also while the completion list is open.
void TestCompletion::fastTypingLosesNoKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("list");
    QTest::newRow("a word and a blank") << "ab " << false;
    QTest::newRow("with the member list open") << "$this->" << true;
}

void TestCompletion::fastTypingLosesNoKey()
{
    QFETCH(QString, typed);
    QFETCH(bool, list);
    TFixture f;
    f.form->doOpenProject(f.Project());
    QByteArray text = "<?php\nclass Big\n{\n    public function run()\n    {\n";
    for (int i = 0; i < 20000; ++i)
        text += "        $v" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";\n";
    text += "    }\n}\n";
    const QString path = f.dir + "/big.php";
    WriteAll(path, text);
    IEditorPtr e = f.form->openOrActivateFile(path);
    QVERIFY(e);
    QsciScintilla *c = e->GetEditControl();
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    c->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(!e->IsModified());
    for (int round = 1; round <= 6; ++round) {
        c->setCursorPosition(10000, 8);
        QTest::keyClicks(c, typed);
        if (list) {
            f.Completion()->ActivateProposal();
            QVERIFY(f.Completion()->ListActive());
            QCOMPARE(QApplication::focusWidget(), c); // the list does not take the keyboard
        }
        QTest::keyClick(c, Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(!e->IsModified(), qPrintable(QStringLiteral("round %1 not saved").arg(round)));
        QCOMPARE(ReadAll(path).count(typed.toUtf8()), round);
    }
}

// A Composer project: the packages vendor/composer/installed.json lists are tagged in the
// background into a store of their own, kept beside the project, which completion, the hint,
// Find Declaration, hover, Go to Symbol and the Code page consult.
void TestCompletion::composerVendorStore()
{
    TFixture f;
    const QString db = f.Project();
    QDir().mkpath(f.dir + "/vendor/composer");
    QDir().mkpath(f.dir + "/vendor/acme/log/src");
    WriteAll(f.dir + "/composer.json", R"({"require": {"acme/log": "^1.0"}})");
    WriteAll(f.dir + "/vendor/composer/installed.json",
             R"({"packages": [{"name": "acme/log", "version": "1.0.2",
                 "install-path": "../acme/log",
                 "autoload": {"psr-4": {"Acme\\Log\\": "src/"}}}]})");
    WriteAll(f.dir + "/vendor/acme/log/src/Logger.php",
             "<?php\nnamespace Acme\\Log;\n\n/** Writes lines somewhere. */\nclass Logger\n{\n"
             "    public function write($message, $level = 1)\n    {\n    }\n\n"
             "    protected function hidden()\n    {\n    }\n}\n");
    WriteAll(f.dir + "/main.php",
             "<?php\nuse Acme\\Log\\Logger;\n\n$log = new Logger();\n$log->write('x');\n\n");
    f.form->TipRunner = [](TTipForm *) {}; // code outside a function offers a tip
    TAppTagging *tagging = f.form->context().tagging;
    // While the packages are tagged, the Code page's entry says how far it got.
    QStringList captions;
    const QMetaObject::Connection watch =
        connect(tagging->VendorRun(), &TVendorTagRun::progress, this, [&] {
        QTreeWidget *code = f.form->projectTagTree;
        for (int i = 0; i < code->topLevelItemCount(); ++i)
            captions << code->topLevelItem(i)->text(0);
    });
    f.form->doOpenProject(db);
    QTRY_VERIFY_WITH_TIMEOUT(!tagging->VendorRun()->Running()
                                 && tagging->VendorStore().Count() > 0, 20000);
    QCOMPARE(f.form->context().TagStores(),
             (QList<TTagManager *>{f.Store(), &tagging->VendorStore(),
                                   &f.form->context().extensionTags}));
    QCOMPARE(tagging->VendorRun()->Tagged(), QStringList{"acme/log"});
    QVERIFY(QFileInfo(f.dir + "/shop.vendortags").isDir());
    disconnect(watch);
    QCOMPARE(captions, (QStringList{"Extensions", "shop", "Vendor packages (tagging 1 of 1...)"}));

    // The tag warnings know the package: its class is no warning, a class it lacks is one.
    if (f.form->context().extensionTags.Count() > 0) {
        const QList<TLiveProblem> warned = f.form->liveChecks()->TagWarnings(
            f.dir + "/main.php",
            "<?php\nuse Acme\\Log\\Logger;\n\n$a = new Logger();\n$b = new \\Acme\\Log\\Nope();\n");
        QCOMPARE(warned.size(), 1);
        QCOMPARE(warned.first().line, 5);
    }

    // Find Declaration on the imported class opens the package's file.
    QAction *action = f.form->commands()->actProjectFindDecl;
    QsciScintilla *c = f.Edit("main.php", 4);
    c->setCursorPosition(3, 13);
    QVERIFY(f.form->CanFindDeclaration(action));
    QCOMPARE(action->text(), QStringLiteral("Find 'Logger' ..."));
    f.form->FindDeclaration();
    QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), f.dir + "/vendor/acme/log/src/Logger.php");
    QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 5);
    // Opened in an editor, the package's file stays out of the project's tags.
    TTagResults inProject;
    QVERIFY(!f.Store()->Find("Logger", {tagClass}, inProject));
    // A method through the variable's class.
    c = f.Edit("main.php", 5);
    c->setCursorPosition(4, 8);
    QVERIFY(f.form->CanFindDeclaration(action));
    f.form->FindDeclaration();
    QCOMPARE(AppSlots::ActiveEditor->GetFilePath(), f.dir + "/vendor/acme/log/src/Logger.php");
    QCOMPARE(AppSlots::ActiveEditor->GetCaretPos().y(), 7);

    // The member list of the package's class, public members only from outside it.
    c = f.Edit("main.php", 6);
    QTest::keyClicks(c, "$log->");
    QTRY_VERIFY_WITH_TIMEOUT(f.Completion()->ListActive(), 5000);
    QCOMPARE(f.Completion()->list.title, QStringLiteral("Acme\\Log\\Logger"));
    QCOMPARE(f.Items(), QStringList{"write($message, $level = 1)"});
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(f.Completion()->hintLines, QStringList{"$message, $level = 1"});
    QTest::keyClicks(c, "'y');");
    QCOMPARE(c->text(5).trimmed(), QStringLiteral("$log->write('y');"));

    // Hover names the class's namespace, its summary and where it is.
    const long pos = c->positionFromLineIndex(3, 12);
    QCOMPARE(f.Completion()->HoverAt(c, pos),
             (QStringList{"class Logger", "namespace Acme\\Log", "Writes lines somewhere.",
                          "vendor/acme/log/src/Logger.php:5"}));

    // Go to Symbol finds it.
    f.form->navigation()->actGoToSymbol->trigger();
    TSymbolDialog *box = f.form->navigation()->SymbolDialog();
    QVERIFY(box && box->isVisible());
    QTest::keyClicks(box->Filter(), "loglogger");
    QVERIFY(box->List()->topLevelItemCount() > 0);
    const QTreeWidgetItem *row = box->List()->topLevelItem(0);
    QCOMPARE(row->text(0) + " | " + row->text(1) + " | " + row->text(2),
             QStringLiteral("Logger | Acme\\Log | vendor/acme/log/src/Logger.php:5"));
    QTest::keyClick(box->Filter(), Qt::Key_Escape);

    // The Code page shows the packages under an entry of their own.
    QTreeWidget *code = f.form->projectTagTree;
    QStringList tops;
    for (int i = 0; i < code->topLevelItemCount(); ++i)
        tops << code->topLevelItem(i)->text(0);
    QCOMPARE(tops, (QStringList{"Extensions", "shop", "Vendor packages"}));

    // Closing the project drops the store; opening it again tags nothing anew.
    QVERIFY(f.form->closeProject());
    QCOMPARE(tagging->VendorStore().Count(), 0);
    QCOMPARE(code->topLevelItemCount(), 1);
    f.form->doOpenProject(db);
    // The packages' tags are read on another thread: until they are in, the vendor check
    // counts their store as there, and a reader that asks gets it whole.
    QVERIFY(tagging->UpdateVendorTags(f.form->context().project));
    QVERIFY(tagging->VendorStore().Loading());
    QVERIFY(tagging->VendorRun()->Running());
    QCOMPARE(tagging->VendorStore().Count(), 0);
    const QString logger = f.dir + "/vendor/acme/log/src/Logger.php";
    TTagManager own;
    QStringList line{"Logger\t" + logger + "\t5;\"\tc"};
    own.ParseTags(line, QString(), QString());
    tagging->ReplaceFileTags(f.form->context().project, logger, &own);
    QVERIFY(!f.Store()->Find("Logger", {tagClass}, inProject));
    QCOMPARE(f.form->context().TagStores(),
             (QList<TTagManager *>{f.Store(), &tagging->VendorStore(),
                                   &f.form->context().extensionTags}));
    QVERIFY(tagging->VendorStore().Count() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(tagging->VendorStore().Count() > 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!tagging->VendorRun()->Running(), 5000);
    QCOMPARE(tagging->VendorRun()->Tagged(), QStringList());
    // The packages' tags are read a pass after the opening: a close before then reads none.
    QVERIFY(f.form->closeProject());
    f.form->doOpenProject(db);
    QVERIFY(f.form->closeProject());
    QCoreApplication::processEvents();
    QCOMPARE(tagging->VendorStore().Count(), 0);
    QVERIFY(!tagging->VendorRun()->Running());
    QCOMPARE(code->topLevelItemCount(), 1);
}

QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
