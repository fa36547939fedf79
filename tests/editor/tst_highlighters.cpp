// The highlighter functions (registry collection, filters, lookup by extension, the dialog
// filter form) and the lexers the module's highlighters make, checked on real editing
// controls.
#include "editor/commandsmodule.h"
#include "editor/lexers.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <QtTest>
#include <memory>

namespace {

// Builds a TStyledHighlighter owned by owner whose factory makes a QsciLexerCPP parented to the
// object it is given, so each test can vary only name, dialog filter and mark. In the filter test
// a mark of 1 drops an entry from the built filter while 0 and -1 keep it.
THighlighter *Make(const QString &name, const QString &filter, int mark, QObject *owner)
{
    return new TStyledHighlighter(
        name, filter, mark, [](QObject *p) { return new QsciLexerCPP(p); }, {}, owner);
}

// Keeps only the names, in list order, so a single QCOMPARE checks both which entries survived and
// how they are ordered.
QStringList Names(const THighlighterList &list)
{
    QStringList names;
    for (const auto &e : list)
        names << e.first;
    return names;
}

// The style Scintilla gave the first character of needle in text.
int StyleOf(QsciScintilla &ed, const QString &text, const QString &needle)
{
    // Takes the first occurrence of needle, so each needle must appear in text. Every text here is
    // ASCII, so the QString index equals the byte position Scintilla expects.
    const qsizetype at = text.indexOf(needle);
    return int(ed.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, ulong(at)));
}

QColor Fore(QsciScintilla &ed, int style)
{
    // Scintilla packs the colour as 0xBBGGRR, so red sits in the low byte. For example, 0x808000
    // unpacks to red 0, green 0x80, blue 0x80.
    const long bgr = ed.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, ulong(style));
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void Show(QsciScintilla &ed, QsciLexer *lexer, const QString &text)
{
    // The lexer is set before the text so that SCI_COLOURISE from 0 to -1 styles the whole
    // document at once; SCI_GETSTYLEAT then reads final styles without waiting for the event loop.
    ed.setLexer(lexer);
    ed.setText(text);
    ed.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, long(-1));
}

} // namespace

// Each private slot is one QtTest case, and each *_data slot supplies rows for the slot of the
// same name. Highlighters and module instances are rebuilt per case, so attribute changes made in
// one case do not carry into another.
class TestHighlighters : public QObject {
    Q_OBJECT
private slots:
    void collectKeepsLastOfEachNameAndSorts()
    {
        // Every highlighter made below is a child of owner, which is the object
        // CollectHighlighters scans.
        QObject owner;
        THighlighter *b = Make("beta", "B|*.b", 0, &owner);
        // A child that is not a highlighter must be ignored by the scan.
        new QObject(&owner); // other components are passed over
        // "Alpha" and "alpha" differ only in case, so they compete for one name; the later child,
        // lower, is expected to win and keep its own spelling.
        THighlighter *upper = Make("Alpha", "A|*.a", 0, &owner);
        THighlighter *lower = Make("alpha", "a|*.a", 0, &owner);
        THighlighterList list;
        // The pre-existing "stale" entry must vanish, because passing false makes the call replace
        // the list rather than add to it.
        list.append({"stale", b});
        CollectHighlighters(&owner, list, false);
        // The result is ordered by name, even though beta was created before alpha.
        QCOMPARE(Names(list), QStringList({"alpha", "beta"}));
        QCOMPARE(list.at(0).second, lower); // the later component wins its name
        QCOMPARE(list.at(1).second, b);
        Q_UNUSED(upper);

        // Appending keeps what is there and skips names already present, whatever the case.
        QObject other;
        // With append set to true, "BETA" clashes case-insensitively with the existing "beta" and
        // is dropped, while Gamma is added after the entries already there.
        THighlighter *gamma = Make("Gamma", "G|*.g", 0, &other);
        Make("BETA", "X|*.x", 0, &other);
        CollectHighlighters(&other, list, true);
        QCOMPARE(Names(list), QStringList({"alpha", "beta", "Gamma"}));
        QCOMPARE(list.at(1).second, b);
        QCOMPARE(list.at(2).second, gamma);
    }

    void highlighterFilter_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<QString>("expected");
        // An empty list gives an empty string, not a lone bar.
        QTest::newRow("empty list") << QStringList() << QList<int>() << QString();
        // Each kept filter is followed by one bar, so the joined result also ends in a bar.
        QTest::newRow("two") << QStringList({"A|*.a", "B|*.b"}) << QList<int>({0, 0})
                             << "A|*.a|B|*.b|";
        QTest::newRow("excluded and empty skipped")
            << QStringList({"A|*.a", "X|*.x", "", "B|*.b"}) << QList<int>({0, 1, 0, -1})
            << "A|*.a|B|*.b|";
        // A filter that already ends in a bar gets no second one.
        QTest::newRow("no doubled bar") << QStringList({"A|*.a|", "B|*.b"})
                                        << QList<int>({0, 0}) << "A|*.a|B|*.b|";
    }
    void highlighterFilter()
    {
        QFETCH(QStringList, filters);
        QFETCH(QList<int>, marks);
        QFETCH(QString, expected);
        QObject owner;
        THighlighterList list;
        // Index strings serve as names so that every entry is distinct and nothing is merged.
        for (int i = 0; i < filters.size(); ++i)
            list.append({QString::number(i), Make(QString::number(i), filters[i], marks[i],
                                                  &owner)});
        QCOMPARE(BuildHighlighterFilter(list), expected);
    }

    void extensionFilter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("expected");
        // The extensions become "*.ext" patterns joined by semicolons, once in parentheses after
        // the title and once after the bar.
        QTest::newRow("two") << "PHP Files" << QStringList({"php", "inc"})
                             << "PHP Files (*.php;*.inc)|*.php;*.inc";
        QTest::newRow("one") << "XML Files" << QStringList({"xml"}) << "XML Files (*.xml)|*.xml";
        // With no extensions, both halves are still built, which gives empty parentheses and a bar
        // followed by nothing.
        QTest::newRow("none") << "PHP Files" << QStringList() << "PHP Files ()|";
    }
    void extensionFilter()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, extensions);
        QFETCH(QString, expected);
        QCOMPARE(BuildExtensionFilter(title, extensions), expected);
    }

    void findByExtension_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("extension");
        // The extension carries its leading dot and is compared with whole patterns after the bar,
        // ignoring case.
        QTest::addColumn<int>("expected"); // index into filters, -1 for none
        const QStringList cAndPhp = {"C (*.c,*.h)|*.c;*.h;*.hpp", "PHP|*.php;*.ph"};
        QTest::newRow("last pattern") << cAndPhp << ".hpp" << 0;
        QTest::newRow("middle pattern") << cAndPhp << ".h" << 0;
        QTest::newRow("upper case") << cAndPhp << ".PHP" << 1;
        // ".hp" is only the start of "*.hpp", so a substring hit is not enough to count as a
        // match.
        QTest::newRow("prefix of a pattern only") << cAndPhp << ".hp" << -1;
        // The first place ".ph" appears is inside "*.php", which does not match; the search must
        // go on to the separate "*.ph" pattern.
        QTest::newRow("later occurrence counts") << cAndPhp << ".ph" << 1;
        // The ".txt" inside the description comes before the bar and is never searched.
        QTest::newRow("description not searched") << QStringList({"x.txt|*.c"}) << ".txt" << -1;
        // An entry with no bar has no pattern part, so the lookup falls through to entry 1.
        QTest::newRow("no bar skipped") << QStringList({"*.txt", "T|*.txt"}) << ".txt" << 1;
        // When two entries match, the earlier one in the list is returned.
        QTest::newRow("first in list order") << QStringList({"A|*.x", "B|*.x"}) << ".x" << 0;
        QTest::newRow("empty extension") << cAndPhp << "" << -1;
        QTest::newRow("unknown") << cAndPhp << ".txt" << -1;
        QTest::newRow("empty list") << QStringList() << ".php" << -1;
    }
    void findByExtension()
    {
        QFETCH(QStringList, filters);
        QFETCH(QString, extension);
        QFETCH(int, expected);
        QObject owner;
        THighlighterList list;
        for (int i = 0; i < filters.size(); ++i)
            list.append({QString::number(i), Make(QString::number(i), filters[i], 0, &owner)});
        THighlighter *found = FindHighlighterByExtension(list, extension);
        // Highlighter pointers are compared, so the test checks which entry was found and not just
        // that one was found.
        QCOMPARE(found, expected < 0 ? nullptr : list.at(expected).second);
    }

    void windowsFilterToQt_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("qt");
        // Each description|patterns pair becomes "description (patterns)" with the semicolons
        // turned into spaces, and pairs are joined by ";;".
        QTest::newRow("plain") << "a|*.x;*.y|b|*" << "a (*.x *.y);;b (*)";
        // A parenthesized list already in the description is replaced by the real patterns instead
        // of being repeated.
        QTest::newRow("listed patterns replaced")
            << "PHP Files (*.php;*.inc)|*.php;*.inc|All files|*"
            << "PHP Files (*.php *.inc);;All files (*)";
        QTest::newRow("comma list replaced") << "C files (*.c,*.h)|*.c;*.h"
                                             << "C files (*.c *.h)";
        QTest::newRow("trailing bar") << "A|*.a|" << "A (*.a)";
        // A pair whose pattern list is empty is dropped entirely, along with its description.
        QTest::newRow("empty pattern list dropped") << "A||B|*.b" << "B (*.b)";
        // An empty description falls back to the pattern list itself.
        QTest::newRow("empty description") << "|*.a" << "*.a (*.a)";
        QTest::newRow("empty") << "" << "";
    }
    void windowsFilterToQt()
    {
        QFETCH(QString, windows);
        QFETCH(QString, qt);
        QCOMPARE(WindowsFilterToQt(windows), qt);
    }

    void colorConversion()
    {
        QCOMPARE(ColorFromTColor(RgbColor(0x12, 0x34, 0x56)), QColor(0x12, 0x34, 0x56));
        // TColor stores blue in the high byte, so 0x00808000 means blue 0x80, green 0x80 and red
        // 0.
        QCOMPARE(ColorFromTColor(0x00808000), QColor(0x00, 0x80, 0x80)); // BGR order
        // clNone yields the fallback when one is given, and an invalid QColor otherwise.
        QCOMPARE(ColorFromTColor(clNone, Qt::yellow), QColor(Qt::yellow));
        QVERIFY(!ColorFromTColor(clNone).isValid());
        // System colour constants resolve through the application palette, so the expected values
        // follow whatever theme the test runs under.
        QCOMPARE(ColorFromTColor(clWindowText),
                 QGuiApplication::palette().color(QPalette::Text));
        QCOMPARE(ColorFromTColor(clHighlight),
                 QGuiApplication::palette().color(QPalette::Highlight));
    }

    void moduleLexerColours_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("style");
        // The colour column is the foreground, and the bold column is the weight the lexer font is
        // expected to end up with.
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("bold");
        const QColor green(0, 0x80, 0), maroon(0x80, 0, 0), navy(0, 0, 0x80), blue(0, 0, 0xFF),
            red(0xFF, 0, 0), teal(0, 0x80, 0x80), black(0, 0, 0);
        QTest::newRow("c comment") << "C/C++" << int(QsciLexerCPP::Comment) << green << false;
        QTest::newRow("c directive") << "C/C++" << int(QsciLexerCPP::PreProcessor) << maroon
                                     << false;
        QTest::newRow("c invalid") << "C/C++" << int(QsciLexerCPP::UnclosedString) << red
                                   << false;
        QTest::newRow("c string") << "C/C++" << int(QsciLexerCPP::DoubleQuotedString) << navy
                                  << false;
        QTest::newRow("c char") << "C/C++" << int(QsciLexerCPP::SingleQuotedString) << blue
                                << false;
        QTest::newRow("c number") << "C/C++" << int(QsciLexerCPP::Number) << blue << false;
        QTest::newRow("c identifier") << "C/C++" << int(QsciLexerCPP::Identifier) << black
                                      << false;
        QTest::newRow("html comment") << "HTML" << int(QsciLexerHTML::HTMLComment) << green
                                      << false;
        QTest::newRow("sql comment") << "SQL" << int(QsciLexerSQL::Comment) << green << false;
        QTest::newRow("sql hash comment") << "SQL" << int(QsciLexerSQL::CommentLineHash)
                                          << green << false;
        QTest::newRow("sql type") << "SQL" << int(QsciLexerSQL::KeywordSet5) << blue << false;
        QTest::newRow("sql identifier") << "SQL" << int(QsciLexerSQL::Identifier) << navy
                                        << false;
        // Only the colour is ours; the lexer's own bold weight stays.
        QTest::newRow("sql keyword") << "SQL" << int(QsciLexerSQL::Keyword) << maroon << true;
        QTest::newRow("sql string") << "SQL" << int(QsciLexerSQL::SingleQuotedString) << red
                                    << false;
        QTest::newRow("php comment") << "PHP" << int(QsciLexerHTML::PHPComment) << green
                                     << false;
        QTest::newRow("php identifier") << "PHP" << int(QsciLexerHTML::PHPDefault) << black
                                        << true;
        QTest::newRow("php keyword") << "PHP" << int(QsciLexerHTML::PHPKeyword) << maroon
                                     << false;
        QTest::newRow("php number") << "PHP" << int(QsciLexerHTML::PHPNumber) << navy << false;
        QTest::newRow("php string") << "PHP" << int(QsciLexerHTML::PHPSingleQuotedString)
                                    << blue << false;
        QTest::newRow("php variable") << "PHP" << int(QsciLexerHTML::PHPVariable) << teal
                                      << false;
        // The multi-highlighter is expected to carry the PHP and HTML colours and to give the
        // PHPStart marker its own red.
        QTest::newRow("multi php variable") << "General Multi-Highlighter"
                                            << int(QsciLexerHTML::PHPVariable) << teal << false;
        QTest::newRow("multi html comment") << "General Multi-Highlighter"
                                            << int(QsciLexerHTML::HTMLComment) << green << false;
        QTest::newRow("multi marker") << "General Multi-Highlighter"
                                      << int(QsciLexerHTML::PHPStart) << red << false;
    }
    void moduleLexerColours()
    {
        QFETCH(QString, language);
        QFETCH(int, style);
        QFETCH(QColor, color);
        QFETCH(bool, bold);
        TCommandsDataModule module;
        THighlighter *h = nullptr;
        // The lookup matches the exact language name and does not stop early, so if a name
        // appeared twice the last entry would be used.
        for (const auto &e : module.Highlighters())
            if (e.first == language)
                h = e.second;
        QVERIFY(h);
        // A null parent leaves the lexer unowned, so unique_ptr deletes it.
        std::unique_ptr<QsciLexer> lexer(h->CreateLexer(nullptr));
        QCOMPARE(lexer->color(style), color);
        QCOMPARE(lexer->font(style).bold(), bold);
    }

    void operatorsBold()
    {
        TCommandsDataModule module;
        for (THighlighter *h : {module.SynCppSyn1, module.SynSQLSyn1, module.SynPHPSyn1}) {
            std::unique_ptr<QsciLexer> lexer(h->CreateLexer(nullptr));
            // The PHP lexer is HTML-based, so its operators use PHPOperator; the C and SQL lexers
            // are both checked with the QsciLexerCPP::Operator number.
            const int op = h == module.SynPHPSyn1 ? int(QsciLexerHTML::PHPOperator)
                                                  : int(QsciLexerCPP::Operator);
            QVERIFY2(lexer->font(op).bold(), qPrintable(h->languageName()));
        }
        std::unique_ptr<QsciLexer> multi(module.SynMultiSyn1->CreateLexer(nullptr));
        // The PHP start marker in the multi lexer has a white background.
        QCOMPARE(multi->paper(QsciLexerHTML::PHPStart), QColor(Qt::white));
    }

    void plainPhpLexesWithoutOpeningTag()
    {
        TCommandsDataModule module;
        QsciScintilla ed;
        // The text has no opening PHP tag, so the styles checked below show that the PHP
        // highlighter treats the document as PHP from its first character.
        const QString text = "$name = 'x'; // note\nif (1) {}\n";
        // The lexer is parented to ed, which deletes it, so no unique_ptr is used here.
        Show(ed, module.SynPHPSyn1->CreateLexer(&ed), text);
        QCOMPARE(StyleOf(ed, text, "$name"), int(QsciLexerHTML::PHPVariable));
        QCOMPARE(StyleOf(ed, text, "'x'"), int(QsciLexerHTML::PHPSingleQuotedString));
        QCOMPARE(StyleOf(ed, text, "// note"), int(QsciLexerHTML::PHPCommentLine));
        QCOMPARE(StyleOf(ed, text, "if"), int(QsciLexerHTML::PHPKeyword));
        // Fore reads the colour back from Scintilla, which shows the lexer's colours reached the
        // control and not just the lexer object.
        QCOMPARE(Fore(ed, QsciLexerHTML::PHPVariable), QColor(0, 0x80, 0x80));
    }

    void multiLexesHtmlAndEmbeddedPhp()
    {
        TCommandsDataModule module;
        QsciScintilla ed;
        // The comment after the closing tag checks that lexing returns to HTML once the PHP block
        // ends.
        const QString text = "<p>hi</p><?php echo $v; ?><!-- c -->";
        Show(ed, module.SynMultiSyn1->CreateLexer(&ed), text);
        QCOMPARE(StyleOf(ed, text, "<p>"), int(QsciLexerHTML::Tag));
        QCOMPARE(StyleOf(ed, text, "<?php"), int(QsciLexerHTML::PHPStart));
        QCOMPARE(StyleOf(ed, text, "echo"), int(QsciLexerHTML::PHPKeyword));
        QCOMPARE(StyleOf(ed, text, "$v"), int(QsciLexerHTML::PHPVariable));
        QCOMPARE(StyleOf(ed, text, "<!--"), int(QsciLexerHTML::HTMLComment));
        QCOMPARE(Fore(ed, QsciLexerHTML::PHPStart), QColor(0xFF, 0, 0));
        QCOMPARE(Fore(ed, QsciLexerHTML::HTMLComment), QColor(0, 0x80, 0));
    }

    void sqlTypesHaveTheirOwnStyle()
    {
        TCommandsDataModule module;
        QsciScintilla ed;
        // The hash comment and the type name check that "varchar" gets a style separate from
        // "select".
        const QString text = "select a from t # note\nwhere b varchar(3)";
        Show(ed, module.SynSQLSyn1->CreateLexer(&ed), text);
        QCOMPARE(StyleOf(ed, text, "select"), int(QsciLexerSQL::Keyword));
        QCOMPARE(StyleOf(ed, text, "varchar"), int(QsciLexerSQL::KeywordSet5));
        QCOMPARE(StyleOf(ed, text, "# note"), int(QsciLexerSQL::CommentLineHash));
    }

    void userColoursReachEditingAndMultiOnly()
    {
        TCommandsDataModule module;
        auto *php = qobject_cast<TPhpHighlighter *>(module.SynPHPSyn1);
        auto *defaults = qobject_cast<TPhpHighlighter *>(module.SynDefaultPHPSyn);
        QVERIFY(php && defaults);
        // The spy counts attribute change signals, so that redundant updates can be detected.
        QSignalSpy changed(php, &TPhpHighlighter::attributesChanged);
        const THighlightAttribute pink{RgbColor(0xFF, 0x00, 0xFF), RgbColor(0xEE, 0xEE, 0xEE),
                                       fsItalic};
        php->SetAttribute(tcKeyword, pink);
        // Setting the same attribute again must not notify listeners.
        php->SetAttribute(tcKeyword, pink); // unchanged: no second signal
        QCOMPARE(changed.count(), 1);

        std::unique_ptr<QsciLexer> own(php->CreateLexer(nullptr));
        std::unique_ptr<QsciLexer> multi(module.SynMultiSyn1->CreateLexer(nullptr));
        std::unique_ptr<QsciLexer> dflt(defaults->CreateLexer(nullptr));
        // The user colours must reach the PHP lexer and the multi lexer alike, while the default
        // highlighter below keeps maroon keywords.
        for (QsciLexer *l : {own.get(), multi.get()}) {
            QCOMPARE(l->color(QsciLexerHTML::PHPKeyword), QColor(0xFF, 0x00, 0xFF));
            QCOMPARE(l->paper(QsciLexerHTML::PHPKeyword), QColor(0xEE, 0xEE, 0xEE));
            QVERIFY(l->font(QsciLexerHTML::PHPKeyword).italic());
        }
        QCOMPARE(dflt->color(QsciLexerHTML::PHPKeyword), QColor(0x80, 0, 0));

        // Copying the defaults back restores the initial colours, also on a live lexer.
        php->Assign(*defaults);
        QCOMPARE(changed.count(), 2);
        // ApplyTo restyles a lexer that already exists, because a lexer made earlier does not pick
        // up later changes on its own.
        php->ApplyTo(own.get());
        QCOMPARE(own->color(QsciLexerHTML::PHPKeyword), QColor(0x80, 0, 0));
        QVERIFY(!own->font(QsciLexerHTML::PHPKeyword).italic());
        QCOMPARE(php->Attributes(), TPhpHighlighter::InitialAttributes());
    }

    void spaceBackgroundPaintsPhpPaper()
    {
        TCommandsDataModule module;
        auto *php = qobject_cast<TPhpHighlighter *>(module.SynPHPSyn1);
        // A clNone foreground leaves text colours as they are, while the tcSpace background
        // becomes the paper of the PHP styles checked below.
        php->SetAttribute(tcSpace, {clNone, RgbColor(0x10, 0x20, 0x30), 0});
        std::unique_ptr<QsciLexer> lexer(php->CreateLexer(nullptr));
        for (int style : {int(QsciLexerHTML::PHPDefault), int(QsciLexerHTML::PHPVariable),
                          int(QsciLexerHTML::PHPOperator)})
            QCOMPARE(lexer->paper(style), QColor(0x10, 0x20, 0x30));
    }
};

// The generated main creates the application object needed by the palette and the editor widgets,
// then runs every private slot.
QTEST_MAIN(TestHighlighters)
#include "tst_highlighters.moc"
