// Find, Find Next/Previous and Replace on real editor windows: the dialogs are the real ones,
// filled and confirmed by the test in place of the user; the text is the real control's.
#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/editorform.h"
#include "editor/editorsearch.h"
#include "editor/searchstate.h"
#include "editor/textsearchdialog.h"

#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QScreen>
#include <QtTest>

using Sci = QsciScintillaBase;

// A QtTest object: each private slot is one test function, and QtTest calls init before and
// cleanup after each of them, so every test starts with fresh windows and a reset shared search
// state.
class TstSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void search_data();
    void search();
    void replaceAllIsOneUndoStep();
    void findNextAndPrevious();
    void dialogRoundTrip();
    void dialogControls();
    void historyRule();
    void emptySearchTextStoresOptions();
    void newWindowSwitchesFromCaretOn();
    void confirmPosition_data();
    void confirmPosition();
    void emptyMatchesStepOn();
    void regexAfterAByteOrderMark();
    void confirmationLeavesTheOccurrenceInSight();

private:
    TEditorForm *NewWindow(const QString &text);
    static void SetMarked(TSynEditor *ed, QString text);
    static QString Marked(TSynEditor *ed);

    // Objects created in init and deleted in cleanup, so none of them outlives a single test
    // function.
    TTestRoot *m_root = nullptr;
    TScriptedDialogs *m_dialogs = nullptr;
    TCommandsDataModule *m_module = nullptr;
    TFEConfig *m_config = nullptr;
    std::shared_ptr<TEditorFactory> m_factory;
    QTabWidget *m_pages = nullptr;
    // When this runs out, every further confirmation is answered with Cancel.
    QString m_answers;        // Y, N, C, A for each confirmation, in order
    QStringList m_questions;  // the confirmation texts asked
    // Left empty, any search dialog that opens is rejected at once.
    std::function<int(TTextSearchDialog *)> m_fill; // plays the user in the search dialog
};

// Builds a fresh factory, config and tab widget for each test, and routes every dialog the search
// code would run modally through a lambda, so no test ever blocks in exec.
void TstSearch::init()
{
    m_root = new TTestRoot;
    m_dialogs = new TScriptedDialogs;
    m_module = new TCommandsDataModule;
    m_config = new TFEConfig;
    m_factory = TEditorFactory::Install();
    m_factory->SetConfig(m_config);
    m_pages = new QTabWidget;
    m_pages->resize(700, 400);
    m_pages->show();
    // SearchState() returns shared state that lives across tests; without this reset, options and
    // history from one test would leak into the next.
    SearchState() = TSearchState();
    m_answers.clear();
    m_questions.clear();
    m_fill = nullptr;
    // Confirmation dialogs are answered from m_answers by clicking their real buttons. Search
    // dialogs go to m_fill. Anything else, or a search dialog with no m_fill, returns Rejected.
    EditorSearch::DialogRunner() = [this](QDialog *d) -> int {
        if (auto *c = qobject_cast<TConfirmReplaceDialog *>(d)) {
            m_questions << c->lblConfirmation->text();
            // Answers are used up one letter per question: with "YNC" the first question gets Yes,
            // the second No and the third Cancel. Once the string is empty, every further question
            // gets C; removing from an empty string changes nothing.
            const QChar a = m_answers.isEmpty() ? QLatin1Char('C') : m_answers.at(0);
            m_answers.remove(0, 1);
            // Any letter other than Y, N or A falls through to Cancel.
            QPushButton *b = a == QLatin1Char('Y')   ? c->btnReplace
                             : a == QLatin1Char('N') ? c->btnSkip
                             : a == QLatin1Char('A') ? c->btnReplaceAll
                                                     : c->btnCancel;
            // Clicking the real button lets the dialog set its own result, so the result handed
            // back is the one that button really produces.
            b->click();
            return c->result();
        }
        if (auto *s = qobject_cast<TTextSearchDialog *>(d); s && m_fill)
            return m_fill(s);
        return QDialog::Rejected;
    };
}

// Puts back a runner that calls exec, then tears down in reverse order of creation. The factory
// was given m_config in init, so it is released before the config is deleted.
void TstSearch::cleanup()
{
    EditorSearch::DialogRunner() = [](QDialog *d) { return d->exec(); };
    m_factory->DiscardAll();
    AppSlots::ClearAll();
    delete m_pages;
    m_factory.reset();
    delete m_config;
    delete m_module;
    delete m_dialogs;
    delete m_root;
}

// Opens an editor inside the tab widget and returns its form with the marked text already loaded.
// The static_cast assumes the factory builds TEditor objects.
TEditorForm *TstSearch::NewWindow(const QString &text)
{
    IEditorPtr e = m_factory->CreateEditor(m_pages);
    e->OpenFile(QString(), QString(), false);
    TEditorForm *w = static_cast<TEditor *>(e.get())->Window();
    SetMarked(w->SynEditor, text);
    // Lets pending events run, so the window is set up before the caller reads or changes it.
    QCoreApplication::processEvents();
    return w;
}

// "[" and "]" mark the selection, "|" a caret without selection.
void TstSearch::SetMarked(TSynEditor *ed, QString text)
{
    // Example: "foo [bar foo] x" removes '[' at 4, which leaves "foo bar foo] x" with ']' at 11.
    // After that is removed, the selection is 4..11. With "foo bar |foo" the caret is at 8. Text
    // without any marker gets the caret at 0. A '|' takes precedence, and any brackets then stay
    // in the text.
    const qsizetype caret = text.indexOf(QLatin1Char('|'));
    qsizetype a = text.indexOf(QLatin1Char('[')), b = -1;
    if (caret >= 0) {
        text.remove(caret, 1);
        a = b = caret;
    } else if (a >= 0) {
        text.remove(a, 1);
        b = text.indexOf(QLatin1Char(']'));
        text.remove(b, 1);
    } else {
        a = b = 0;
    }
    ed->setText(text);
    // Scintilla positions count UTF-8 bytes, not QChars. In "äöü [xy]" the '[' is at character 4
    // but at byte 7, since each umlaut takes two bytes.
    ed->SendScintilla(QsciScintillaBase::SCI_SETSEL, long(text.left(a).toUtf8().size()),
                      long(text.left(b).toUtf8().size()));
}

// Reverses SetMarked: it reads the byte offsets of the selection and cuts the UTF-8 text at them
// before decoding again. Example: "a1 b22" with bytes 4..6 selected gives "a1 b[22]". Only start
// and end are read, so the direction of the selection is lost.
QString TstSearch::Marked(TSynEditor *ed)
{
    const QByteArray bytes = ed->text().toUtf8();
    const long s = ed->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long e = ed->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    if (s == e)
        return QString::fromUtf8(bytes.left(s)) + QLatin1Char('|') + QString::fromUtf8(bytes.mid(s));
    return QString::fromUtf8(bytes.left(s)) + QLatin1Char('[')
           + QString::fromUtf8(bytes.mid(s, e - s)) + QLatin1Char(']')
           + QString::fromUtf8(bytes.mid(e));
}

// Each row gives the marked text before the search, the search and replace strings, the option
// letters, the scripted answers, the expected marked text afterwards, the count the search
// returns, and how many confirmations were asked.
void TstSearch::search_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("flags"); // c case, w whole words, s selection, r regex,
                                        // k continue from caret, b backwards, R replace
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("questions");

    // Without k the caret is ignored and the search covers the whole text, so the first "foo" is
    // found.
    QTest::newRow("entire scope") << "foo bar |foo" << "foo" << "" << "" << "" << "[foo] bar foo"
                                  << 1 << 0;
    QTest::newRow("from caret") << "foo bar |foo" << "foo" << "" << "k" << "" << "foo bar [foo]"
                                << 1 << 0;
    // The search starts at the end of the selection, so a selection already on a match moves on to
    // the next one.
    QTest::newRow("from caret passes over the found text")
        << "[foo] foo" << "foo" << "" << "k" << "" << "foo [foo]" << 1 << 0;
    QTest::newRow("backwards from caret") << "foo foo| foo" << "foo" << "" << "kb" << ""
                                          << "foo [foo] foo" << 1 << 0;
    QTest::newRow("backwards entire scope") << "foo| foo foo" << "foo" << "" << "b" << ""
                                            << "foo foo [foo]" << 1 << 0;
    QTest::newRow("ignoring case") << "Foo foo" << "foo" << "" << "" << "" << "[Foo] foo" << 1
                                   << 0;
    QTest::newRow("case sensitive") << "Foo foo" << "foo" << "" << "c" << "" << "Foo [foo]" << 1
                                    << 0;
    QTest::newRow("whole words") << "food foo" << "foo" << "" << "w" << "" << "food [foo]" << 1
                                 << 0;
    QTest::newRow("selected only") << "foo [bar foo] x" << "foo" << "" << "s" << ""
                                   << "foo bar [foo] x" << 1 << 0;
    QTest::newRow("regex") << "a1 b22" << "[0-9]{2}" << "" << "r" << "" << "a1 b[22]" << 1 << 0;
    QTest::newRow("regex ignoring case") << "ABC" << "b" << "" << "r" << "" << "A[B]C" << 1 << 0;
    QTest::newRow("regex whole words") << "ab b" << "b" << "" << "rw" << "" << "ab [b]" << 1 << 0;
    QTest::newRow("regex after multibyte text") << "äöü xy" << "x." << "" << "r" << ""
                                                << "äöü [xy]" << 1 << 0;
    // When nothing is found, the selection collapses to its end, or to its start when searching
    // backwards, and search() expects the "not found" message.
    QTest::newRow("not found collapses to the end") << "[abc] d" << "x" << "" << "" << ""
                                                    << "abc| d" << 0 << 0;
    QTest::newRow("not found backwards collapses to the start")
        << "[abc] d" << "x" << "" << "b" << "" << "|abc d" << 0 << 0;
    // A answers the first question with Yes to all, so three replacements cost only one question,
    // and the caret ends after the last one.
    QTest::newRow("replace yes to all") << "a x a x a" << "a" << "b" << "R" << "A"
                                        << "b x b x b|" << 3 << 1;
    // The count is occurrences found, not replaced: the skipped middle "a" still counts, giving 3.
    QTest::newRow("replace yes no yes") << "a a a" << "a" << "b" << "R" << "YNY" << "b a b|" << 3
                                        << 3;
    // Cancel at the second question stops the search: two were found, only the first was replaced.
    QTest::newRow("replace cancel") << "a a a" << "a" << "b" << "R" << "YC" << "b| a a" << 2 << 2;
    // A replacement equal to the found text asks nothing, and the last occurrence stays selected.
    QTest::newRow("replace identical text asks nothing") << "a a" << "a" << "a" << "R" << ""
                                                         << "a [a]" << 2 << 0;
    QTest::newRow("replace in selection only") << "a [a a] a" << "a" << "b" << "Rs" << "A"
                                               << "a b b| a" << 2 << 1;
    QTest::newRow("replace backwards") << "ab ab" << "ab" << "c" << "Rb" << "YY" << "|c c" << 2
                                       << 2;
    // $2 and ${1} refer to capture groups: "x=1" becomes "1:x".
    QTest::newRow("regex groups in the replacement") << "x=1, y=2" << "(\\w)=(\\d)" << "$2:${1}"
                                                     << "Rr" << "A" << "1:x, 2:y|" << 2 << 1;
    QTest::newRow("regex replace backwards") << "a1 a2" << "a(\\d)" << "b$1" << "Rrb" << "A"
                                             << "|b1 b2" << 2 << 1;
    QTest::newRow("regex replace keeps multibyte text") << "äx äx" << "x" << "yz" << "Rr" << "A"
                                                        << "äyz äyz|" << 2 << 1;
    // "^" gives an empty match at each line start, and each one gets the prefix inserted.
    QTest::newRow("regex at line starts") << "a\nb" << "^" << "> " << "Rr" << "A" << "> a\n> |b"
                                          << 2 << 1;
    QTest::newRow("replace not found") << "abc|" << "x" << "y" << "R" << "" << "abc|" << 0 << 0;
    // The search begins at the caret itself, so it finds the "aa" starting there rather than the
    // one starting before it.
    QTest::newRow("from caret, overlapping an earlier match") << "a|aa b" << "aa" << "" << "k"
                                                              << "" << "a[aa] b" << 1 << 0;
    QTest::newRow("regex from caret, overlapping an earlier match")
        << "a|aa b" << "aa" << "" << "rk" << "" << "a[aa] b" << 1 << 0;
    QTest::newRow("backwards, overlapping a later match") << "aaa| b" << "aa" << "" << "kb" << ""
                                                          << "a[aa] b" << 1 << 0;
    QTest::newRow("regex backwards, overlapping a later match")
        << "aaa| b" << "aa" << "" << "rkb" << "" << "a[aa] b" << 1 << 0;
    // An empty match exactly at the caret is skipped, so searching again from that point still
    // moves on.
    QTest::newRow("regex from caret passes over an empty match there")
        << "a\n|b\nc" << "^" << "" << "rk" << "" << "a\nb\n|c" << 1 << 0;
    QTest::newRow("regex backwards passes over an empty match at the caret")
        << "a\n|b\nc" << "^" << "" << "rkb" << "" << "|a\nb\nc" << 1 << 0;
    QTest::newRow("regex finds an empty match at the start") << "|a\nb" << "^" << "" << "r" << ""
                                                             << "|a\nb" << 1 << 0;
    QTest::newRow("regex backwards finds an empty match at the end")
        << "|a\nb" << "$" << "" << "rb" << "" << "a\nb|" << 1 << 0;
    // A lone CR counts as a line break, and CR LF counts as a single one, so there are three line
    // starts here.
    QTest::newRow("regex line starts after a lone CR") << "a\rb\r\nc" << "^" << "> " << "Rr" << "A"
                                                       << "> a\r> b\r\n> |c" << 3 << 1;
    QTest::newRow("regex line ends before a lone CR") << "a\rb" << "$" << ";" << "Rr" << "A"
                                                      << "a;\rb;|" << 2 << 1;
    // Backwards, matches are taken from the end: "aaaa" splits into two "aa", giving "bb".
    QTest::newRow("regex backwards replace of overlapping text")
        << "aaaa|" << "aa" << "b" << "Rrkb" << "A" << "|bb" << 2 << 1;
    // Each emoji takes four UTF-8 bytes and two QChars, which tests the conversion between
    // positions for characters outside the BMP.
    QTest::newRow("regex after a 4-byte character") << "😀x 😀😀xy|" << "x." << "" << "rkb" << ""
                                                    << "😀x 😀😀[xy]" << 1 << 0;
}

// Sets the shared search options from the flag letters, runs one search or replace, then compares
// the count, the marked text, the questions asked and the messages shown.
void TstSearch::search()
{
    QFETCH(QString, before);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(QString, flags);
    QFETCH(QString, answers);
    QFETCH(QString, after);
    QFETCH(int, found);
    QFETCH(int, questions);
    TEditorForm *w = NewWindow(before);
    TSearchState &s = SearchState();
    s.searchText = find;
    s.replaceText = with;
    s.caseSensitive = flags.contains(QLatin1Char('c'));
    s.wholeWords = flags.contains(QLatin1Char('w'));
    s.selectedOnly = flags.contains(QLatin1Char('s'));
    s.regularExpression = flags.contains(QLatin1Char('r'));
    // From caret is kept per window, not in the shared state.
    w->searchFromCaret = flags.contains(QLatin1Char('k'));
    m_answers = answers;
    // The arguments are the window, replace or only find, and backwards. The return value is the
    // number of occurrences found.
    const int n = EditorSearch::SearchReplace(w, flags.contains(QLatin1Char('R')),
                                              flags.contains(QLatin1Char('b')));
    QCOMPARE(n, found);
    QCOMPARE(Marked(w->SynEditor), after);
    QCOMPARE(m_questions.size(), questions);
    // The "not found" message must appear exactly once when nothing is found, and never otherwise.
    QCOMPARE(m_dialogs->Texts(), found ? QStringList() : QStringList{QStringLiteral("Search string not found")});
    // The question names the text found, not the pattern.
    if (questions && find == QLatin1String("a"))
        QCOMPARE(m_questions.first(), QStringLiteral("Replace this occurence of \"a\"?"));
}

// The first replacement is confirmed alone and the rest by Yes to all, yet a single undo restores
// the whole text.
void TstSearch::replaceAllIsOneUndoStep()
{
    TEditorForm *w = NewWindow(QStringLiteral("one two one two one"));
    SearchState().searchText = QStringLiteral("one");
    SearchState().replaceText = QStringLiteral("1");
    m_answers = QStringLiteral("YA");
    QCOMPARE(EditorSearch::SearchReplace(w, true, false), 3);
    QCOMPARE(w->SynEditor->text(), QStringLiteral("1 two 1 two 1"));
    w->SynEditor->undo();
    QCOMPARE(w->SynEditor->text(), QStringLiteral("one two one two one"));
}

// Find Next stays unavailable until there is search text. The window starts with from caret off,
// so repeated Find Next keeps selecting the first "x".
void TstSearch::findNextAndPrevious()
{
    TEditorForm *w = NewWindow(QStringLiteral("x a x b x|"));
    IEditorPtr doc = w->Editor();
    auto *search = dynamic_cast<ISearchCommands *>(doc.get());
    QVERIFY(search->CanFind());
    QVERIFY(!search->CanFindNext()); // nothing searched yet
    SearchState().searchText = QStringLiteral("x");
    QVERIFY(search->CanFindNext());
    // A window whose dialog was never used searches the entire scope each time.
    search->FindNext();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("[x] a x b x"));
    search->FindNext();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("[x] a x b x"));
    // With from caret on, each Find Next starts after the current selection: 0, then 4, then 8.
    w->searchFromCaret = true;
    search->FindNext();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("x a [x] b x"));
    search->FindNext();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("x a x b [x]"));
    search->FindPrev();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("x a [x] b x"));
    // The first call reaches the last "x" again; the second finds nothing, which gives exactly one
    // message.
    search->FindNext();
    search->FindNext();
    QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("Search string not found")});
}

// Find Next and Find Previous step from one empty match to the next.
void TstSearch::emptyMatchesStepOn()
{
    // Without a marker the caret starts at 0, where "^" matches empty. That match is passed over,
    // so the first Find Next lands on the start of line two.
    TEditorForm *w = NewWindow(QStringLiteral("a\nb\nc"));
    auto *search = dynamic_cast<ISearchCommands *>(w->Editor().get());
    SearchState().searchText = QStringLiteral("^");
    SearchState().regularExpression = true;
    w->searchFromCaret = true;
    search->FindNext();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("a\n|b\nc"));
    search->FindNext();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("a\nb\n|c"));
    // After this failure the caret sits at the start of "c", so the next Find Previous passes over
    // the empty match there.
    search->FindNext();
    QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("Search string not found")});
    search->FindPrev();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("a\n|b\nc"));
    search->FindPrev();
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("|a\nb\nc"));
    // Only the single failure produced a message.
    QCOMPARE(m_dialogs->Count(), 1);
}

// A byte order mark at the start is part of the text: positions after it count its bytes.
void TstSearch::regexAfterAByteOrderMark()
{
    // The BOM is stored in the control as the three bytes EF BB BF.
    TEditorForm *w = NewWindow(QStringLiteral("\ufeff<?php foo(); fooo();"));
    TSynEditor *ed = w->SynEditor;
    // Reads the raw document bytes straight from Scintilla's buffer, GETLENGTH bytes long.
    const auto bytes = [ed] {
        return QByteArray(reinterpret_cast<const char *>(
                              ed->SendScintilla(Sci::SCI_GETCHARACTERPOINTER)),
                          ed->SendScintilla(Sci::SCI_GETLENGTH));
    };
    QVERIFY(bytes().startsWith("\xef\xbb\xbf<?php"));
    SearchState().regularExpression = true;
    SearchState().searchText = QStringLiteral("^<\\?php");
    QCOMPARE(EditorSearch::SearchReplace(w, false, false), 1);
    // "<?php" covers bytes 3 to 8, after the three BOM bytes, and "^" still matches at that
    // position.
    QCOMPARE(ed->SendScintilla(Sci::SCI_GETSELECTIONSTART), 3L);
    QCOMPARE(ed->SendScintilla(Sci::SCI_GETSELECTIONEND), 8L);
    SearchState().searchText = QStringLiteral("f(o+)");
    SearchState().replaceText = QStringLiteral("<$1>");
    m_answers = QStringLiteral("YA");
    // YA replaces both occurrences; the question shows the matched "foo", not the pattern.
    QCOMPARE(EditorSearch::SearchReplace(w, true, false), 2);
    QCOMPARE(bytes(), QByteArray("\xef\xbb\xbf<?php <oo>(); <ooo>();"));
    QCOMPARE(m_questions.first(), QStringLiteral("Replace this occurence of \"foo\"?"));
}

// The question about an occurrence never covers it, not even where the screen ends: near the
// bottom of the screen it goes above the line, and all of its frame stays on the screen.
void TstSearch::confirmationLeavesTheOccurrenceInSight()
{
    // Places the pages 220 pixels above the bottom of the available screen and 600 high, so the
    // editor reaches past the screen's lower edge.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    m_pages->setGeometry(screen.left(), screen.bottom() - 220, 600, 600);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("line %1 old\n").arg(i);
    TEditorForm *w = NewWindow(text);
    TSynEditor *ed = w->SynEditor;
    QTRY_VERIFY(ed->isVisible());
    const int lineHeight = ed->LineHeight();
    // The occurrence asked about is in the upper two thirds of the editor, but low on the
    // screen: below it, a dialog would not fit.
    const int line = (screen.bottom() - ed->viewport()->mapToGlobal(QPoint(0, 0)).y()) /
                         lineHeight - 2;
    QVERIFY(line > 0 && line < 30);
    ed->setCursorPosition(line, 0);
    w->searchFromCaret = true;
    SearchState().searchText = QStringLiteral("old");
    SearchState().replaceText = QStringLiteral("new");
    QRect asked, dialog;
    // Replaces init's runner. It records the screen rectangle of the occurrence, three 'o' widths
    // by one line, for "old". It shows the dialog where the search code positioned it to read its
    // frame, then returns Cancel so nothing is replaced.
    EditorSearch::DialogRunner() = [&](QDialog *d) {
        const long at = ed->SendScintilla(Sci::SCI_GETSELECTIONSTART);
        asked = QRect(ed->viewport()->mapToGlobal(
                          QPoint(int(ed->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, at)),
                                 int(ed->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, at)))),
                      QSize(3 * ed->fontMetrics().horizontalAdvance('o'), lineHeight));
        d->show();
        dialog = d->frameGeometry();
        d->hide();
        return int(TConfirmReplaceDialog::Cancel);
    };
    EditorSearch::SearchReplace(w, true, false);
    QVERIFY(asked.isValid() && dialog.isValid());
    // The check only means something if the occurrence lies in the lower half of the screen.
    QVERIFY2(asked.top() > screen.top() + screen.height() / 2, "the line is low on the screen");
    QVERIFY2(!dialog.intersects(asked), qPrintable(QString("dialog %1,%2 %3x%4, line at %5")
                                                       .arg(dialog.x()).arg(dialog.y())
                                                       .arg(dialog.width()).arg(dialog.height())
                                                       .arg(asked.y())));
    QVERIFY(screen.contains(dialog));
    QCOMPARE(ed->text(), text);
}

// The dialog must open showing the shared options (case sensitive) and the from caret setting that
// every new window switches on. The user then changes them, and the shared state and the window
// must hold the new values.
void TstSearch::dialogRoundTrip()
{
    TEditorForm *w = NewWindow(QStringLiteral("alpha beta Alpha|"));
    SearchState().caseSensitive = true;
    // Rejecting on a wrong start makes the replacement below fail visibly, instead of the checks
    // running against an unchanged state.
    m_fill = [](TTextSearchDialog *d) {
        // Filled from the shared state...
        if (!d->cbSearchCaseSensitive->isChecked() || !d->cbSearchFromCursor->isChecked())
            return int(QDialog::Rejected);
        auto *r = qobject_cast<TTextReplaceDialog *>(d);
        if (!r)
            return int(QDialog::Rejected);
        // ...and changed by the user.
        d->cbSearchCaseSensitive->setChecked(false);
        d->cbRegularExpression->setChecked(true);
        d->rbBackward->setChecked(true);
        d->cbSearchText->setEditText(QStringLiteral("al(p)ha"));
        r->cbReplaceText->setEditText(QStringLiteral("[$1]"));
        d->btnOK->click();
        return d->result();
    };
    // Backwards from the caret at the end, "Alpha" is asked about first, then "alpha"; case
    // sensitivity is now off.
    m_answers = QStringLiteral("YY");
    dynamic_cast<ISearchCommands *>(w->Editor().get())->Replace();
    QCOMPARE(w->SynEditor->text(), QStringLiteral("[p] beta [p]"));
    QCOMPARE(m_questions, QStringList({QStringLiteral("Replace this occurence of \"Alpha\"?"),
                                       QStringLiteral("Replace this occurence of \"alpha\"?")}));
    const TSearchState &s = SearchState();
    QVERIFY(s.backwards && s.regularExpression && !s.caseSensitive && s.fromCaret);
    QCOMPARE(s.searchText, QStringLiteral("al(p)ha"));
    QCOMPARE(s.replaceHistory, QStringLiteral("[$1]"));
    QVERIFY(w->searchFromCaret);
}

// Checks the captions of both search dialogs and of the confirmation dialog; '&' marks the
// keyboard mnemonic.
void TstSearch::dialogControls()
{
    TTextReplaceDialog d(nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Replace Text"));
    QCOMPARE(TTextSearchDialog(nullptr).windowTitle(), QStringLiteral("Search Text"));
    const QList<QPair<QAbstractButton *, const char *>> captions = {
        {d.cbSearchCaseSensitive, "C&ase sensitivity"}, {d.cbSearchWholeWords, "&Whole words only"},
        {d.cbSearchFromCursor, "Search from &caret"}, {d.cbSearchSelectedOnly, "&Selected text only"},
        {d.cbRegularExpression, "&Regular expression"}, {d.rbForward, "&Forward"},
        {d.rbBackward, "&Backward"}, {d.btnOK, "OK"}, {d.btnCancel, "Cancel"}};
    for (const auto &c : captions)
        QCOMPARE(c.first->text(), QString::fromLatin1(c.second));
    QVERIFY(d.btnOK->isDefault());
    QCOMPARE(d.rgSearchDirection->title(), QStringLiteral("Direction"));
    QStringList labels;
    for (QLabel *l : d.findChildren<QLabel *>())
        labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("&Search for:")));
    QVERIFY(labels.contains(QStringLiteral("&Replace with:")));
    TConfirmReplaceDialog c(nullptr);
    QCOMPARE(c.windowTitle(), QStringLiteral("Confirm replace"));
    QCOMPARE(QStringList({c.btnReplace->text(), c.btnSkip->text(), c.btnCancel->text(),
                          c.btnReplaceAll->text()}),
             QStringList({"&Yes", "&No", "Cancel", "Yes to &all"}));
    QVERIFY(c.btnReplace->isDefault());
    c.show();
    // Escape closes the confirmation dialog with the Cancel result.
    QTest::keyClick(&c, Qt::Key_Escape);
    QCOMPARE(c.result(), int(TConfirmReplaceDialog::Cancel));
}

// The search history keeps at most ten entries, newest first. Searching for an entry again moves
// it to the front without duplicating it, and the list stays at ten.
void TstSearch::historyRule()
{
    TEditorForm *w = NewWindow(QStringLiteral("text"));
    const auto searchFor = [&](const QString &text) {
        m_fill = [text](TTextSearchDialog *d) {
            d->cbSearchText->setEditText(text);
            d->btnOK->click();
            return d->result();
        };
        dynamic_cast<ISearchCommands *>(w->Editor().get())->Find();
    };
    for (int i = 1; i <= 11; ++i)
        searchFor(QStringLiteral("t%1").arg(i));
    QStringList items = SearchHistory::Split(SearchState().searchHistory);
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.first(), QStringLiteral("t11"));
    QCOMPARE(items.last(), QStringLiteral("t2")); // t1 pushed out
    searchFor(QStringLiteral("t5"));
    items = SearchHistory::Split(SearchState().searchHistory);
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.mid(0, 3), QStringList({"t5", "t11", "t10"}));
    QCOMPARE(items.count(QStringLiteral("t5")), 1);
}

// OK with empty search text only stores the options: no search runs, no message appears and the
// caret stays put. Cancel stores nothing.
void TstSearch::emptySearchTextStoresOptions()
{
    TEditorForm *w = NewWindow(QStringLiteral("te|xt"));
    m_fill = [](TTextSearchDialog *d) {
        d->cbSearchText->setEditText(QString());
        d->cbSearchWholeWords->setChecked(true);
        d->cbSearchFromCursor->setChecked(false);
        d->btnOK->click();
        return d->result();
    };
    dynamic_cast<ISearchCommands *>(w->Editor().get())->Find();
    QVERIFY(SearchState().wholeWords);
    QVERIFY(!SearchState().fromCaret);
    // The window's own from caret setting follows the unchecked box.
    QVERIFY(!w->searchFromCaret);
    QCOMPARE(m_dialogs->Count(), 0);
    QCOMPARE(Marked(w->SynEditor), QStringLiteral("te|xt"));
    // Cancel changes nothing.
    m_fill = [](TTextSearchDialog *d) {
        d->cbSearchWholeWords->setChecked(false);
        d->btnCancel->click();
        return d->result();
    };
    dynamic_cast<ISearchCommands *>(w->Editor().get())->Find();
    QVERIFY(SearchState().wholeWords);
}

// Creating a window switches from caret on in the shared state, which is the default the dialog
// shows, while the window's own setting starts off.
void TstSearch::newWindowSwitchesFromCaretOn()
{
    SearchState().fromCaret = false;
    TEditorForm *w = NewWindow(QString());
    QVERIFY(SearchState().fromCaret);
    QVERIFY(!w->searchFromCaret);
}

// The dialog normally goes at the found x and below the line: y plus the line height of 16 plus a
// gap of 4. Example: 120 gives 140.
void TstSearch::confirmPosition_data()
{
    QTest::addColumn<QRect>("editor");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("found");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<QRect>("screen");
    const QRect r(100, 100, 600, 300); // lower third starts below 300
    const QRect wide(0, 0, 2000, 2000);
    QTest::newRow("below the line") << r << QSize(200, 80) << QPoint(150, 120)
                                    << QPoint(150, 120 + 16 + 4) << wide;
    // Near the bottom of the editor it goes above the line instead: 290 - 80 - 4 = 206.
    QTest::newRow("above the line in the lower third") << r << QSize(200, 80) << QPoint(150, 290)
                                                       << QPoint(150, 290 - 80 - 4) << wide;
    // At 650 the dialog would end at 850, past the editor's right edge at 700, so x becomes 700 -
    // 200 = 500.
    QTest::newRow("moved left at the right edge") << r << QSize(200, 80) << QPoint(650, 120)
                                                  << QPoint(700 - 200, 140) << wide;
    // A dialog wider than the editor is centred on it: 100 + (150 - 201) / 2, where -51 / 2
    // truncates to -25.
    QTest::newRow("wider than the editor is centred") << QRect(100, 100, 150, 300) << QSize(201, 80)
                                                      << QPoint(150, 120) << QPoint(100 - 25, 140)
                                                      << wide;
    // An empty screen rectangle means no screen limit is applied.
    QTest::newRow("no screen given") << r << QSize(200, 80) << QPoint(150, 120)
                                     << QPoint(150, 140) << QRect();
    // The screen ends at y 200: below would span 140..220, so the dialog goes above, at 36.
    QTest::newRow("above where below leaves the screen")
        << r << QSize(200, 80) << QPoint(150, 120) << QPoint(150, 120 - 80 - 4)
        << QRect(0, 0, 800, 200);
    // The screen starts at 250: above would be at 206, so the dialog stays below, at 310.
    QTest::newRow("below where above leaves the screen")
        << r << QSize(200, 80) << QPoint(150, 290) << QPoint(150, 290 + 16 + 4)
        << QRect(0, 250, 800, 800);
    // Neither 140..220 nor 36..116 fits in 50..200, so the dialog keeps its usual place below the
    // line.
    QTest::newRow("kept where neither side fits") << r << QSize(200, 80) << QPoint(150, 120)
                                                  << QPoint(150, 140) << QRect(0, 50, 800, 150);
    // Centring gives -300 - 25 = -325, which is moved to the screen's left edge, 0.
    QTest::newRow("kept on the screen's left edge") << QRect(-300, 100, 150, 300)
                                                    << QSize(201, 80) << QPoint(-250, 120)
                                                    << QPoint(0, 140) << wide;
    // On a screen 600 wide, x 500 would end at 700, so it becomes 600 - 200 = 400.
    QTest::newRow("kept on the screen's right edge") << r << QSize(200, 80) << QPoint(650, 120)
                                                     << QPoint(400, 140) << QRect(0, 0, 600, 600);
}

void TstSearch::confirmPosition()
{
    QFETCH(QRect, editor);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, found);
    QFETCH(QPoint, expected);
    QFETCH(QRect, screen);
    // The arguments are the editor rectangle, the dialog size, the found point, the line height
    // and the screen. The function returns the dialog's top-left corner.
    QCOMPARE(EditorSearch::ConfirmDialogPosition(editor, dialog, found, 16, screen), expected);
}

QTEST_MAIN(TstSearch)
#include "tst_search.moc"
