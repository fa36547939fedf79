// PHP typing behaviour, bracket matching and the PHP keyword set, on real editor windows with
// their QScintilla controls: keys are typed as a user types them.
#include "editor/bracketmarks.h"
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/editorform.h"
#include "editor/lexers.h"
#include "editor/syneditphpbehaviour.h"
#include "editor/syntokenmatch.h"

#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <Qsci/qscilexerhtml.h>

#include <QAccessible>
#include <QProcess>
#include <QTabWidget>
#include <QtTest>

// Each slot runs on objects made fresh by init and released by cleanup, which Qt Test calls around
// every test function and every data row; each slot ending in _data only fills the table that the
// slot of the same name reads through QFETCH.
class TstPhpEditing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typing_data();
    void typing();
    void reindentIsOneUndoStep();
    void autoIndentSwitchAndOtherHighlighters_data();
    void autoIndentSwitchAndOtherHighlighters();
    void tabWithSelectionIndentsBlock();
    void indentOf_data();
    void indentOf();
    void tokenPartner_data();
    void tokenPartner();
    void matchMarksDrawn();
    void changesAnnounced_data();
    void changesAnnounced();
    void accessibleText_data();
    void accessibleText();
    void keywordStyles_data();
    void keywordStyles();
    void keywordsAgreeWithPhpTokenizer();

private:
    // Defaults give spaces mode with a tab width of 4, the settings under which most expected
    // texts below are written.
    TEditorForm *NewWindow(bool spaces = true, int tabWidth = 4);
    // Sets the text with "|" as the caret.
    static void SetTextAndCaret(TSynEditor *ed, const QString &text);
    // Inverse of SetTextAndCaret: returns the editor's text with "|" put in at the caret, so one
    // string comparison checks both text and caret.
    static QString TextWithCaret(TSynEditor *ed);
    // Types each character of keys as its own key press, so the editor's key handling runs for
    // each one as it would for a user.
    static void TypeKeys(TSynEditor *ed, const QString &keys);

    // Created in init and deleted in cleanup, like the other fields; none outlives one row of a
    // test.
    TTestRoot *m_root = nullptr;
    TScriptedDialogs *m_dialogs = nullptr;
    TCommandsDataModule *m_module = nullptr;
    TFEConfig *m_config = nullptr;
    // Held by shared pointer as Install returns it; reset in cleanup before m_config is deleted,
    // because the factory was handed that config.
    std::shared_ptr<TEditorFactory> m_factory;
    // Parent of every editor a test creates; shown, so the editors in it are visible widgets that
    // take key clicks and can be drawn and grabbed.
    QTabWidget *m_pages = nullptr;
};

void TstPhpEditing::init()
{
    m_root = new TTestRoot;
    m_dialogs = new TScriptedDialogs;
    m_module = new TCommandsDataModule;
    m_config = new TFEConfig;
    // The config is handed to the factory before any editor exists, so the options NewWindow
    // writes into it reach every editor it creates.
    m_factory = TEditorFactory::Install();
    m_factory->SetConfig(m_config);
    m_pages = new QTabWidget;
    // A fixed size gives the editors room to lay out and draw several lines, as matchMarksDrawn
    // needs for its pixel check.
    m_pages->resize(700, 400);
    m_pages->show();
}

void TstPhpEditing::cleanup()
{
    // Open editors are discarded before the tab widget that parents them is deleted, and the
    // factory is released before the config it holds; the objects created first in init are
    // deleted last.
    m_factory->DiscardAll();
    AppSlots::ClearAll();
    delete m_pages;
    m_factory.reset();
    delete m_config;
    delete m_module;
    delete m_dialogs;
    delete m_root;
}

TEditorForm *TstPhpEditing::NewWindow(bool spaces, int tabWidth)
{
    // Both options are written into the shared config before the editor is created, and
    // ApplyEditorOptions below pushes them into it; each call therefore also sets what later
    // windows get.
    m_config->editorOptions.SetOption(eoTabsToSpaces, spaces);
    m_config->editorOptions.TabWidth = tabWidth;
    IEditorPtr e = m_factory->CreateEditor(m_pages);
    e->OpenFile(QString(), QString(), false);
    e->ApplyEditorOptions();
    // The static cast relies on the factory creating TEditor objects; the form is returned because
    // tests need both its editor control and its highlighter and bracket marks.
    return static_cast<TEditor *>(e.get())->Window();
}

void TstPhpEditing::SetTextAndCaret(TSynEditor *ed, const QString &text)
{
    // Only the first "|" marks the caret; any later "|" stays in the text.
    const qsizetype caret = text.indexOf(QLatin1Char('|'));
    QString plain = text;
    plain.remove(caret, 1);
    ed->setText(plain);
    // SCI_GOTOPOS takes a byte position, so the caret's QString index becomes the UTF-8 length of
    // the text before it: for "ä|b" index 1 becomes byte 2.
    ed->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(plain.left(caret).toUtf8().size()));
}

QString TstPhpEditing::TextWithCaret(TSynEditor *ed)
{
    const QByteArray bytes = ed->text().toUtf8();
    // The control's current position is a byte offset into the UTF-8 text, so the text is split as
    // bytes and each part decoded; "äb" with position 2 gives "ä|b".
    const long pos = ed->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    return QString::fromUtf8(bytes.left(pos)) + QLatin1Char('|') + QString::fromUtf8(bytes.mid(pos));
}

void TstPhpEditing::TypeKeys(TSynEditor *ed, const QString &keys)
{
    for (const QChar c : keys) {
        // Newline and tab are sent as the Return and Tab keys rather than as text, because the
        // editor's indenting runs on those keys.
        if (c == QLatin1Char('\n'))
            QTest::keyClick(ed, Qt::Key_Return);
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(ed, Qt::Key_Tab);
        else
            QTest::keyClicks(ed, QString(c));
    }
}

void TstPhpEditing::typing_data()
{
    QTest::addColumn<bool>("spaces");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");

    // Every before and after text gets the PHP opening line put in front of it, so the rows below
    // hold only the lines that matter, and none of them is the document's first line.
    const QString php = QStringLiteral("<?php\n");
    const auto row = [&](const char *name, bool spaces, const char *before, const char *keys,
                         const char *after) {
        QTest::newRow(name) << spaces << php + QString::fromLatin1(before)
                            << QString::fromLatin1(keys) << php + QString::fromLatin1(after);
    };
    // The new line takes the brace line's 4 spaces plus one step of 4, giving 8.
    row("enter after brace", true, "    if ($a) {|", "\n", "    if ($a) {\n        |");
    // The brace typed on a blank indented line moves back to its opener's indentation: 8 spaces
    // become 4.
    row("closing brace back to opener", true, "    if ($a) {\n        |", "}",
        "    if ($a) {\n    }|");
    row("block and closing brace", true, "function f() {|", "\n$a = 1;\n}",
        "function f() {\n    $a = 1;\n}|");
    // A header without a brace indents only the one statement after it; the line after that
    // statement goes back to the header's column.
    row("header without brace", true, "if ($a)|", "\nfoo();\n", "if ($a)\n    foo();\n|");
    row("else header", true, "if ($a)\n    a();\nelse|", "\nb();\n",
        "if ($a)\n    a();\nelse\n    b();\n|");
    // Inside an open parenthesis the next line lines up just right of "(": "foo(" is 4 characters
    // wide, so 4 spaces.
    row("open parenthesis", true, "foo($a,|", "\n", "foo($a,\n    |");
    // "    $x = bar(" is 4 + 9 = 13 characters wide, so the continuation line gets 13 spaces.
    row("indented open parenthesis", true, "    $x = bar($a,|", "\n",
        "    $x = bar($a,\n             |");
    // Once a statement spread over lines ends, the next line takes the indentation of the line
    // where that statement began, here 0, not that of its last line.
    row("end of spread statement", true, "// c\n$x = 1;\nfoo($a,\n    $b);|", "\n",
        "// c\n$x = 1;\nfoo($a,\n    $b);\n|");
    row("end of spread statement indented", true,
        "if ($y) {\n    $x = 1;\n    foo($a,\n        $b);|", "\n",
        "if ($y) {\n    $x = 1;\n    foo($a,\n        $b);\n    |");
    // The comment line at column 0 is skipped when looking for the previous code line, so the
    // indentation comes from the brace line: 0 + 4.
    row("comment lines are skipped", true, "if ($a) {\n// note|", "\n",
        "if ($a) {\n// note\n    |");
    row("first line is never the previous code line", true, "|", "\n", "\n|");
    // The text right of the caret moves onto the new line and gets that line's indentation, with
    // the caret kept before it.
    row("enter inside a line re-indents the rest", true, "if ($a) {|foo();", "\n",
        "if ($a) {\n    |foo();");
    // Tab with the caret inside a word re-indents the line to 4 and puts the caret at its first
    // non-blank character instead of inserting anything.
    row("tab in a word re-indents", true, "if ($a) {\nfo|o();", "\t", "if ($a) {\n    |foo();");
    // The line already has the right indentation, so Tab changes neither the text nor the caret.
    row("tab in a word already indented", true, "if ($a) {\n    fo|o();", "\t",
        "if ($a) {\n    fo|o();");
    // After the indentation Tab inserts spaces up to the next tab stop: "    $a = 1;" is 11 wide,
    // the next multiple of 4 is 12, so one space.
    row("tab after the indentation inserts", true, "    $a = 1;|", "\t", "    $a = 1; |");
    // The caret after "$a = 'x" stands at column 7, so one space reaches the tab stop at 8.
    row("tab inside a string inserts", true, "$a = 'x|y';", "\t", "$a = 'x |y';");
    row("tab on empty line indents", true, "if ($a) {\n|", "\t", "if ($a) {\n    |");
    // An empty line after a finished statement still gets one step: column 0 goes to the tab stop
    // at 4.
    row("tab on empty line with nothing to indent", true, "$a = 1;\n|", "\t",
        "$a = 1;\n    |");
    // The "{" inside the string is not counted, so the typed brace pairs with the brace of the if
    // line and moves to its column 0.
    row("brace in string is not the partner", true, "if ($a) {\n    $s = '{';\n    |", "}",
        "if ($a) {\n    $s = '{';\n}|");
    // With text before it on the line the typed brace is left where it is.
    row("brace after text stays", true, "if ($a) {\n    $a = 1; |", "}",
        "if ($a) {\n    $a = 1; }|");
    // A brace with no opener loses all of its line's indentation.
    row("brace without partner goes to column 1", true, "    |", "}", "}|");
    // Enter before "}" leaves that brace at the indentation of its opener, column 0.
    row("enter before closing brace", true, "if ($a) {\n    foo();|}", "\n",
        "if ($a) {\n    foo();\n|}");
    // In tab mode one step is one tab character: one tab on the brace line becomes two on the new
    // line.
    row("tab mode enter after brace", false, "\tif ($a) {|", "\n", "\tif ($a) {\n\t\t|");
    row("tab mode closing brace", false, "\tif ($a) {\n\t\t|", "}", "\tif ($a) {\n\t}|");
    row("tab mode header without brace", false, "\tif ($a)|", "\nfoo();\n",
        "\tif ($a)\n\t\tfoo();\n\t|");
    // In tab mode the column after "foo(" is 4, which gives 4 / 4 = one tab.
    row("tab mode parenthesis", false, "foo($abcdefg,|", "\n", "foo($abcdefg,\n\t|");
    // "f(" ends at column 2, less than the tab width of 4, so the continuation line gets no tab at
    // all.
    row("tab mode parenthesis before tab width", false, "f($a,|", "\n", "f($a,\n|");
    row("tab mode tab in a word", false, "if ($a) {\nfo|o();", "\t", "if ($a) {\n\t|foo();");
}

void TstPhpEditing::typing()
{
    QFETCH(bool, spaces);
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    TEditorForm *w = NewWindow(spaces, 4);
    // A new window is expected to use the multi-language highlighter, the only case in which these
    // rows' indenting applies; autoIndentSwitchAndOtherHighlighters shows the other cases.
    QCOMPARE(w->Highlighter(), m_module->SynMultiSyn1);
    SetTextAndCaret(w->SynEditor, before);
    TypeKeys(w->SynEditor, keys);
    QCOMPARE(TextWithCaret(w->SynEditor), after);
}

void TstPhpEditing::reindentIsOneUndoStep()
{
    // The typed brace and the re-indent it sets off are undone separately: the first undo puts the
    // indentation back, the second takes the brace out.
    TSynEditor *ed = NewWindow()->SynEditor;
    SetTextAndCaret(ed, QStringLiteral("<?php\nif ($a) {\n    foo();\n    |"));
    TypeKeys(ed, QStringLiteral("}"));
    QCOMPARE(TextWithCaret(ed), QStringLiteral("<?php\nif ($a) {\n    foo();\n}|"));
    ed->undo();
    QCOMPARE(ed->text(), QStringLiteral("<?php\nif ($a) {\n    foo();\n    }"));
    ed->undo();
    QCOMPARE(ed->text(), QStringLiteral("<?php\nif ($a) {\n    foo();\n    "));

    // Enter works the same way: the first undo takes out only the added indentation and leaves the
    // line break.
    SetTextAndCaret(ed, QStringLiteral("<?php\nif ($a) {|"));
    TypeKeys(ed, QStringLiteral("\n"));
    QCOMPARE(ed->text(), QStringLiteral("<?php\nif ($a) {\n    "));
    ed->undo();
    QCOMPARE(ed->text(), QStringLiteral("<?php\nif ($a) {\n"));
}

void TstPhpEditing::autoIndentSwitchAndOtherHighlighters_data()
{
    QTest::addColumn<QString>("highlighter");
    QTest::addColumn<bool>("autoIndent");
    // Every row expects plain Enter behaviour: neither the new line nor the typed brace gets
    // indented, as this PHP indenting needs auto indent on and the multi-language highlighter.
    QTest::newRow("auto indent off") << "multi" << false;
    QTest::newRow("plain php highlighter") << "php" << true;
    QTest::newRow("c highlighter") << "cpp" << true;
    QTest::newRow("no highlighter") << "none" << true;
}

void TstPhpEditing::autoIndentSwitchAndOtherHighlighters()
{
    QFETCH(QString, highlighter);
    QFETCH(bool, autoIndent);
    m_config->autoIndent = autoIndent;
    TEditorForm *w = NewWindow();
    const QHash<QString, THighlighter *> byName = {{QStringLiteral("multi"), m_module->SynMultiSyn1},
                                                  {QStringLiteral("php"), m_module->SynPHPSyn1},
                                                  {QStringLiteral("cpp"), m_module->SynCppSyn1},
                                                  {QStringLiteral("none"), nullptr}};
    // A name missing from the table would give nullptr, the same as the "none" row.
    w->SetHighlighter(byName.value(highlighter));
    SetTextAndCaret(w->SynEditor, QStringLiteral("<?php\n    if ($a) {|"));
    TypeKeys(w->SynEditor, QStringLiteral("\n}"));
    QCOMPARE(TextWithCaret(w->SynEditor), QStringLiteral("<?php\n    if ($a) {\n}|"));
}

void TstPhpEditing::tabWithSelectionIndentsBlock()
{
    TSynEditor *ed = NewWindow()->SynEditor;
    ed->setText(QStringLiteral("<?php\n$a = 1;\n$b = 2;\n"));
    // The selection runs from the start of the first code line to column 3 of the second, yet Tab
    // indents both lines whole.
    ed->setSelection(1, 0, 2, 3);
    QTest::keyClick(ed, Qt::Key_Tab);
    QCOMPARE(ed->text(), QStringLiteral("<?php\n    $a = 1;\n    $b = 2;\n"));
}

void TstPhpEditing::indentOf_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("paren");
    QTest::addColumn<bool>("spaces");
    QTest::addColumn<int>("expected");
    // In spaces mode the result is a count of columns, in tab mode a count of tabs; the last
    // argument of IndentOf is the tab width, 4.
    QTest::newRow("spaces") << "      x" << true << true << 6;
    // Tabs count up to the next tab stop: 4, 8, then one space makes 9.
    QTest::newRow("tabs in spaces mode") << "\t\t x" << true << true << 9;
    QTest::newRow("tabs") << "\t\tx" << true << false << 2;
    // Three spaces are less than one tab width, so tab mode gives 0 tabs.
    QTest::newRow("spaces in tab mode below width") << "   x" << true << false << 0;
    // A tab plus five spaces is 9 columns, which holds 2 whole tabs.
    QTest::newRow("spaces in tab mode") << "\t     x" << true << false << 2;
    // With the parenthesis rule an unclosed "(" gives the column after it: "  foo(" is 6 wide.
    QTest::newRow("paren rule spaces") << "  foo($a," << true << true << 6;
    // "foo(" ends at column 4, one tab in tab mode.
    QTest::newRow("paren rule tab mode") << "foo($abcde," << true << false << 1;
    QTest::newRow("paren rule tab mode short") << "f($a," << true << false << 0;
    // Once the parenthesis is closed only the leading spaces count.
    QTest::newRow("paren closed") << "  foo($a)," << true << true << 2;
    QTest::newRow("paren rule off") << "  foo($a," << false << true << 2;
}

void TstPhpEditing::indentOf()
{
    QFETCH(QString, line);
    QFETCH(bool, paren);
    QFETCH(bool, spaces);
    QFETCH(int, expected);
    QCOMPARE(TSynEditPHPBehaviour::IndentOf(line, paren, spaces, 4), expected);
}

void TstPhpEditing::tokenPartner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("near");
    QTest::addColumn<int>("result");
    QTest::addColumn<QPoint>("open");
    QTest::addColumn<QPoint>("close");

    // Lines are 1 "<?php", 2 "foo($a, [1, 2],", 3 "  '(', \"[\",", 4 "  $b); // )", 5 "{ } }";
    // points give column then line, both counted from 1.
    const QString t = QStringLiteral("<?php\nfoo($a, [1, 2],\n  '(', \"[\",\n  $b); // )\n{ } }");
    QTest::newRow("opener with partner two lines down") << t << QPoint(4, 2) << false << 2
                                                         << QPoint(4, 2) << QPoint(5, 4);
    QTest::newRow("closer with partner two lines up") << t << QPoint(5, 4) << false << -2
                                                       << QPoint(4, 2) << QPoint(5, 4);
    // In near mode the caret just right of the ")" at column 5 stands for it, so column 6 gives
    // the same answer as column 5 without near.
    QTest::newRow("near: caret right of closer") << t << QPoint(6, 4) << true << -2
                                                 << QPoint(4, 2) << QPoint(5, 4);
    // The "[" at column 9 pairs with the "]" at column 14 of the same line.
    QTest::newRow("bracket on the same line") << t << QPoint(9, 2) << false << 2 << QPoint(9, 2)
                                              << QPoint(14, 2);
    QTest::newRow("bracket in a string") << t << QPoint(4, 3) << false << 0 << QPoint() << QPoint();
    QTest::newRow("bracket in a comment") << t << QPoint(12, 4) << false << 0 << QPoint()
                                          << QPoint();
    QTest::newRow("not a bracket") << t << QPoint(1, 2) << false << 0 << QPoint() << QPoint();
    QTest::newRow("closer without partner") << t << QPoint(5, 5) << false << -1 << QPoint()
                                            << QPoint(5, 5);
    QTest::newRow("closer with partner on its line") << t << QPoint(3, 5) << false << -2
                                                     << QPoint(1, 5) << QPoint(3, 5);
    QTest::newRow("opener without partner")
        << QStringLiteral("<?php\nif (x) {\n  foo();\n") << QPoint(8, 2) << false << 1
        << QPoint(8, 2) << QPoint();
    QTest::newRow("nested closers above")
        << QStringLiteral("<?php\n{ {\n} {\n}\n}") << QPoint(1, 5) << false << -2
        << QPoint(1, 2) << QPoint(1, 5);
    QTest::newRow("partner among openers of one line")
        << QStringLiteral("<?php\n(((\n)\n)") << QPoint(1, 4) << false << -2 << QPoint(2, 2)
        << QPoint(1, 4);
    // The partner lies past the first slice the matcher styles, behind closers in strings.
    QString far = QStringLiteral("<?php\nf(\n");
    for (int i = 0; i < 8000; ++i)
        far += QStringLiteral("$a = ')';\n");
    far += QStringLiteral(");");
    QTest::newRow("partner beyond unstyled text") << far << QPoint(2, 2) << false << 2
                                                  << QPoint(2, 2) << QPoint(1, 8003);
    QTest::newRow("columns count characters")
        << QStringLiteral("<?php\n$s = 'äö'; f(\n\t);") << QPoint(13, 2) << false << 2
        << QPoint(13, 2) << QPoint(2, 3);
}

void TstPhpEditing::tokenPartner()
{
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(bool, near);
    QFETCH(int, result);
    QFETCH(QPoint, open);
    QFETCH(QPoint, close);
    TSynEditor *ed = NewWindow()->SynEditor;
    ed->setText(text);
    TSynTokenMatches m;
    const int r = near ? FindTokenPartnerNear(ed, position, PhpTokenPairs(), m)
                       : FindTokenPartner(ed, position, PhpTokenPairs(), m);
    QCOMPARE(r, result);
    // With no bracket there is no match to inspect.
    if (r == 0)
        return;
    QCOMPARE(m.TokenKind, tkSymbolKind);
    // A closer without partner has no opener position, and an opener without partner no closer
    // position, so only the known side is compared.
    if (r != -1)
        QCOMPARE(m.OpenTokenPos, open);
    if (r != 1)
        QCOMPARE(m.CloseTokenPos, close);
}

void TstPhpEditing::changesAnnounced_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("firstMoved");
    QTest::addColumn<int>("delta"); // lines added (negative: removed)
    QTest::addColumn<QString>("after");
    QTest::newRow("key") << "key" << 3 << 1 << "<?php\n$a = 1;\n\n$b = 2;\n";
    QTest::newRow("insert call") << "insert" << 3 << 2 << "<?php\n$a = 1;\nx\ny\n$b = 2;\n";
    QTest::newRow("undo of a key") << "undo" << 3 << 1 << "<?php\n$a = 1;\n$b = 2;\n";
    QTest::newRow("control message") << "message" << 3 << -1 << "<?php\n$a = 1;\n";
}

// Every change announces textChanged and the moved lines once it is made: at once for a key
// and for the control's own calls, for a bare control message by the next event loop pass.
void TstPhpEditing::changesAnnounced()
{
    QFETCH(QString, how);
    QFETCH(int, firstMoved);
    QFETCH(int, delta);
    QFETCH(QString, after);
    TSynEditor *ed = NewWindow()->SynEditor;
    ed->setText(QStringLiteral("<?php\n$a = 1;\n$b = 2;\n"));
    ed->setFocus();
    ed->setCursorPosition(1, 7); // end of "$a = 1;"
    QSignalSpy changed(ed, &QsciScintilla::textChanged);
    QSignalSpy lines(ed, &QsciScintilla::linesChanged);
    QSignalSpy inserted(ed, &TSynEditor::LinesInserted);
    QSignalSpy deleted(ed, &TSynEditor::LinesDeleted);
    if (how == QLatin1String("key") || how == QLatin1String("undo")) {
        QTest::keyClick(ed, Qt::Key_Return);
        // The spies are cleared after the key so that only what the undo announces is counted; the
        // deleted spy was empty until then, as Return only inserts.
        if (how == QLatin1String("undo")) {
            QVERIFY(!changed.isEmpty());
            changed.clear();
            inserted.clear();
            ed->undo();
            // The undo takes the line out again: the lines after it move back up.
            QCOMPARE(deleted.size(), 1);
            QCOMPARE(deleted.first(), QVariantList({firstMoved, delta}));
            QVERIFY(!changed.isEmpty());
            QCOMPARE(ed->text(), after);
            return;
        }
    } else if (how == QLatin1String("insert")) {
        ed->insert(QStringLiteral("\nx\ny"));
    } else {
        ed->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 14L, 8L); // "$b = 2;\n"
        QVERIFY(changed.isEmpty()); // not before control returns to the event loop
        QCoreApplication::processEvents();
    }
    QCOMPARE(ed->text(), after);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(lines.size(), 1);
    // The spy for the direction of the change must hold exactly one signal carrying the first
    // moved line and the line count, and the spy for the other direction none.
    QSignalSpy &moved = delta > 0 ? inserted : deleted;
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first(), QVariantList({firstMoved, qAbs(delta)}));
    QCOMPARE((delta > 0 ? deleted : inserted).size(), 0);
}

void TstPhpEditing::accessibleText_data()
{
    QTest::addColumn<int>("position"); // bytes, as the control counts
    QTest::addColumn<int>("offset");   // UTF-16 units, as assistive technologies count
    // The text is "<?php\n$s = 'äö';\n" followed by a character beyond 16 bits and " x".
    QTest::newRow("start") << 0 << 0;
    // 6 + 6 bytes lead up to "ä", the two letters add 2 × 2 and the quote 1, giving byte 17; in
    // UTF-16 each letter is one unit, giving 15.
    QTest::newRow("after two-byte letters") << 17 << 15;
    // ";\n" brings these to 19 and 17, and the character beyond 16 bits adds 4 bytes but 2 units:
    // 23 and 19.
    QTest::newRow("after a character beyond 16 bits") << 23 << 19;
    QTest::newRow("end") << 25 << 21;
}

// Assistive technologies see characters in UTF-16 units, wherever the caret is.
void TstPhpEditing::accessibleText()
{
    QFETCH(int, position);
    QFETCH(int, offset);
    TSynEditor *ed = NewWindow()->SynEditor;
    const QString text = QStringLiteral("<?php\n$s = '\u00e4\u00f6';\n\U0001F600 x");
    ed->setText(text);
    QAccessibleInterface *ai = QAccessible::queryAccessibleInterface(ed);
    QVERIFY(ai);
    QAccessibleTextInterface *ti = ai->textInterface();
    QVERIFY(ti);
    // The count and the text are in UTF-16 units, the same as QString's size.
    QCOMPARE(ti->characterCount(), int(text.size()));
    QCOMPARE(ti->text(0, ti->characterCount()), text);
    // The position is set in bytes through the control and read back through the accessible
    // interface in UTF-16 units.
    ed->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(position));
    QCOMPARE(ti->cursorPosition(), offset);
    // The caret goes back to 0 first, so the offset set through the interface must move it to the
    // byte position.
    ed->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    ti->setCursorPosition(offset);
    QCOMPARE(int(ed->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)), position);
    QCOMPARE(ti->text(offset, int(text.size())), text.mid(offset));
    // Inserting at a unit offset must put the text at the matching byte position, and selecting
    // the one unit after it must select exactly the inserted letter.
    ai->editableTextInterface()->insertText(offset, QStringLiteral("\u00df"));
    QCOMPARE(ed->text(), QString(text.left(offset) + QStringLiteral("\u00df") + text.mid(offset)));
    ti->setSelection(0, offset, offset + 1);
    QCOMPARE(ed->selectedText(), QStringLiteral("\u00df"));
}

void TstPhpEditing::matchMarksDrawn()
{
    TEditorForm *w = NewWindow();
    TSynEditor *ed = w->SynEditor;
    ed->setText(QStringLiteral("<?php\nfoo(\n  $a,\n  $b);\n$c);"));
    ed->setFocus();
    // Caret just right of ")" whose "(" lies two lines above: both drawn green and bold.
    ed->setCursorPosition(3, 5);
    // The event loop pass lets the bracket marks follow the caret before they are read.
    QCoreApplication::processEvents();
    QCOMPARE(w->BracketMarks->Result(), -2);
    QCOMPARE(w->BracketMarks->Matches().OpenTokenPos, QPoint(4, 2));
    // Scintilla colours are 0xBBGGRR, so 0x00DD00 is green and 0x0000FF below is red.
    QCOMPARE(ed->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                               long(QsciScintillaBase::STYLE_BRACELIGHT)),
             0x00DD00L);
    QVERIFY(ed->SendScintilla(QsciScintillaBase::SCI_STYLEGETBOLD,
                              long(QsciScintillaBase::STYLE_BRACELIGHT)));
    // The drawn ")" really is green: some pixel of its cell is.
    const long closePos = ed->PositionOf(5, 4);
    const int x = int(ed->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, closePos));
    const int y = int(ed->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, closePos));
    const QImage img = ed->viewport()->grab().toImage();
    bool green = false;
    // Scans a cell of 10 pixels by one line height from the character's top left corner; one
    // clearly green pixel is enough.
    for (int dx = 0; dx < 10; ++dx)
        for (int dy = 0; dy < ed->LineHeight(); ++dy) {
            const QColor c = img.pixelColor(x + dx, y + dy);
            green = green || (c.green() > 150 && c.red() < 90 && c.blue() < 90);
        }
    QVERIFY(green);

    // A ")" without "(" is drawn red.
    ed->setCursorPosition(4, 3);
    QCoreApplication::processEvents();
    QCOMPARE(w->BracketMarks->Result(), -1);
    QCOMPARE(ed->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                               long(QsciScintillaBase::STYLE_BRACEBAD)),
             0x0000FFL);

    // With a selection no marks are drawn.
    ed->setSelection(3, 2, 3, 5);
    QCoreApplication::processEvents();
    QCOMPARE(w->BracketMarks->Result(), 0);
}

void TstPhpEditing::keywordStyles_data()
{
    QTest::addColumn<QString>("highlighter");
    QTest::newRow("multi-language") << "multi";
    QTest::newRow("php") << "php";
    QTest::newRow("default php") << "default";
}

void TstPhpEditing::keywordStyles()
{
    QFETCH(QString, highlighter);
    TEditorForm *w = NewWindow();
    const QHash<QString, THighlighter *> byName = {
        {QStringLiteral("multi"), m_module->SynMultiSyn1},
        {QStringLiteral("php"), m_module->SynPHPSyn1},
        {QStringLiteral("default"), m_module->SynDefaultPHPSyn}};
    // A name missing from the table would set nullptr; the three rows check that each PHP
    // highlighter styles the same words as keywords.
    w->SetHighlighter(byName.value(highlighter));
    TSynEditor *ed = w->SynEditor;
    const QString sample = QStringLiteral(
        "<?php\n"
        "namespace App;\n"
        "enum Suit: string { case Hearts = 'H'; }\n"
        "trait T { public readonly int $x; }\n"
        "final class C { use T { f as protected; } }\n"
        "function g(mixed $v): never { yield from []; goto end; end: throw new E(); }\n"
        "$f = fn($x) => match($x) { 1 => __LINE__, default => __CLASS__ };\n"
        "try { } finally { } // while\n"
        "$s = 'match'; $echo = 1;\n");
    ed->setText(sample);
    // Styling the whole length first makes SCI_GETSTYLEAT report real styles for every position.
    ed->EnsureStyledTo(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // Finds the given occurrence, counted from 0, of word as a whole word in sample, then turns
    // its character index into a byte position, as SCI_GETSTYLEAT needs.
    const auto styleOf = [&](const QString &word, int occurrence = 0) {
        qsizetype at = -1;
        for (int i = 0; i <= occurrence; ++i)
            at = sample.indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)), at + 1);
        return int(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                     long(sample.left(at).toUtf8().size())));
    };
    for (const char *kw : {"namespace", "enum", "case", "trait", "public", "readonly", "final",
                           "class", "use", "as", "protected", "function", "mixed", "never",
                           "yield", "goto", "throw", "new", "fn", "match", "__LINE__",
                           "default", "__CLASS__", "try", "finally", "int", "string"})
        QVERIFY2(styleOf(QString::fromLatin1(kw)) == QsciLexerHTML::PHPKeyword, kw);
    // Words that are no keyword keep their own styles: a name, a word inside a comment, inside a
    // string, and the name of a variable.
    QCOMPARE(styleOf(QStringLiteral("App")), int(QsciLexerHTML::PHPDefault));
    QCOMPARE(styleOf(QStringLiteral("while")), int(QsciLexerHTML::PHPCommentLine));
    QCOMPARE(styleOf(QStringLiteral("match"), 1), int(QsciLexerHTML::PHPSingleQuotedString));
    QCOMPARE(styleOf(QStringLiteral("echo")), int(QsciLexerHTML::PHPVariable));
}

void TstPhpEditing::keywordsAgreeWithPhpTokenizer()
{
    // PHP's own tokenizer says which words are keywords: every token whose name is its text
    // (T_ABSTRACT is "abstract") plus the few named otherwise. Our list must hold each of them,
    // and each word of our list must be a keyword token or a reserved name.
    const QString script = QStringLiteral(R"PHP(
$words = array_map('trim', file('php://stdin'));
$alias = ['T_LOGICAL_AND' => 'and', 'T_LOGICAL_OR' => 'or', 'T_LOGICAL_XOR' => 'xor',
          'T_FUNC_C' => '__function__', 'T_CLASS_C' => '__class__', 'T_METHOD_C' => '__method__',
          'T_NS_C' => '__namespace__', 'T_TRAIT_C' => '__trait__', 'T_LINE' => '__line__',
          'T_FILE' => '__file__', 'T_DIR' => '__dir__', 'T_HALT_COMPILER' => '__halt_compiler',
          'T_EXIT' => 'exit', 'T_DOUBLE_ARROW' => null];
$missing = [];
foreach (get_defined_constants(true)['tokenizer'] as $name => $id) {
    if (strncmp($name, 'T_', 2) != 0) continue;
    $word = array_key_exists($name, $alias) ? $alias[$name] : strtolower(substr($name, 2));
    if ($word === null) continue;
    $t = @token_get_all("<?php " . $word . " x");
    if (count($t) > 1 && is_array($t[1]) && $t[1][0] === $id && strtolower($t[1][1]) === $word
        && !in_array($word, $words)) $missing[] = $word;
}
$reserved = ['int', 'float', 'bool', 'string', 'true', 'false', 'null', 'void', 'iterable',
             'object', 'mixed', 'never', 'self', 'parent', 'die', 'enum', 'readonly'];
$notKeywords = [];
foreach ($words as $w) {
    if ($w === '') continue;
    $t = @token_get_all("<?php " . $w . " x");
    if (!(is_array($t[1]) && $t[1][0] !== T_STRING) && !in_array($w, $reserved))
        $notKeywords[] = $w;
}
echo "missing:", implode(' ', $missing), "\n";
echo "not keywords:", implode(' ', $notKeywords), "\n";
)PHP");
    // The script is passed with -r and our keyword list is written to its standard input, one word
    // per line.
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-r"), script});
    // A PHP command that cannot be started skips the test instead of failing it.
    if (!php.waitForStarted())
        QSKIP("no PHP command line on this machine");
    php.write(TPhpHtmlLexer::PhpKeywords().split(QLatin1Char(' ')).join(QLatin1Char('\n')).toUtf8());
    php.closeWriteChannel();
    QVERIFY(php.waitForFinished(30000));
    const QString out = QString::fromUtf8(php.readAllStandardOutput());
    // The script prints each list straight after its colon, so "missing:" followed by a line break
    // means that list is empty; the whole output is shown when it is not.
    QVERIFY2(out.contains(QLatin1String("missing:\n")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("not keywords:\n")), qPrintable(out));
}

QTEST_MAIN(TstPhpEditing)
#include "tst_phpediting.moc"
