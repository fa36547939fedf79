// Tools > Editor Options on real editor windows: the dialog is filled in place of the user and
// confirmed; the open editors, qmtFE.ini and qmtKS.ini must show the change at once, and the
// settings the dialog did not touch must stay byte for byte.
#include "app/editoroptionscommand.h"

#include "editor/commandsmodule.h"
#include "editor/editor.h"
#include "editor/editorfactory.h"
#include "editor/editorform.h"
#include "editor/editorkeys.h"
#include "editor/editoroptionsdialog.h"
#include "editor/lexers.h"

#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <Qsci/qscilexerhtml.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

// init builds a fresh module, config, editor factory and command before each test, and cleanup
// tears them all down after it. Run drives the real dialog through its Runner hook.
class TstEditorOptions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void okAppliesAndSaves();
    void cancelChangesNothing();
    void duplicateShortcutRefused();
    void completionDelayField_data();
    void completionDelayField();
    void liveCheckDelayField_data();
    void liveCheckDelayField();
    void numberFields_data();
    void numberFields();
    void resetToDefaultsSurvivesCancel();
    void resetAllColours();

private:
    // Opens an unnamed editor on the tab widget and fills it with two lines of PHP. The second
    // line is 26 characters long.
    TEditorForm *OpenPhp();
    // Exact match on the command column; returns null when the command is absent.
    QTreeWidgetItem *KeyItem(TfmEditorOptionsDialog *d, const QString &command);
    // Runs the command with the dialog played by play; returns its result.
    bool Run(const std::function<void(TfmEditorOptionsDialog *)> &play, bool ok = true);

    TTestRoot *m_root = nullptr;
    TScriptedDialogs *m_dialogs = nullptr;
    TCommandsDataModule *m_module = nullptr;
    TFEConfig *m_config = nullptr;
    std::shared_ptr<TEditorFactory> m_factory;
    QTabWidget *m_pages = nullptr;
    TEditorOptionsCommand *m_command = nullptr;
};

void TstEditorOptions::init()
{
    m_root = new TTestRoot;
    m_dialogs = new TScriptedDialogs;
    m_module = new TCommandsDataModule;
    m_config = new TFEConfig(&m_module->RecentFileList(), &m_module->RecentProjectList());
    m_module->SetConfig(m_config);
    // As the main window starts: the highlighter seeds the colours, the loaded ones go back.
    m_module->SeedPhpColours(m_config->editorOptions);
    m_config->LoadSettings();
    m_module->SetPhpColours(m_config->editorOptions.Highlight);
    m_factory = TEditorFactory::Install();
    m_factory->SetConfig(m_config);
    m_pages = new QTabWidget;
    m_pages->resize(700, 400);
    m_pages->show();
    m_command = new TEditorOptionsCommand(m_module, m_config, nullptr);
    // btnFont then picks DejaVu Sans Mono 13 with no font dialog.
    TfmEditorOptionsDialog::FontChooser() = [](QFont &f) {
        f = QFont(QStringLiteral("DejaVu Sans Mono"), 13);
        return true;
    };
}

void TstEditorOptions::cleanup()
{
    // The hook is reset to plain exec because Run's lambda holds references to locals that are
    // gone once a test returns.
    TfmEditorOptionsDialog::Runner() = [](QDialog *d) { return d->exec(); };
    delete m_command;
    // Editors are discarded before their tab widget and the factory are deleted.
    m_factory->DiscardAll();
    AppSlots::ClearAll();
    delete m_pages;
    m_factory.reset();
    delete m_config;
    delete m_module;
    delete m_dialogs;
    delete m_root;
}

TEditorForm *TstEditorOptions::OpenPhp()
{
    IEditorPtr e = m_factory->CreateEditor(m_pages);
    e->OpenFile(QString(), QString(), false);
    TEditorForm *w = static_cast<TEditor *>(e.get())->Window();
    w->SynEditor->setText(QStringLiteral("<?php\nfunction f() { return 1; }\n"));
    return w;
}

QTreeWidgetItem *TstEditorOptions::KeyItem(TfmEditorOptionsDialog *d, const QString &command)
{
    const auto items = d->KeyList->findItems(command, Qt::MatchExactly, 0);
    return items.isEmpty() ? nullptr : items.first();
}

bool TstEditorOptions::Run(const std::function<void(TfmEditorOptionsDialog *)> &play, bool ok)
{
    // play runs on the live dialog, then OK or Cancel is clicked. Execute's result is true after
    // OK and false after Cancel in these tests.
    TfmEditorOptionsDialog::Runner() = [&](QDialog *dialog) {
        auto *d = static_cast<TfmEditorOptionsDialog *>(dialog);
        play(d);
        (ok ? d->btnOK : d->btnCancel)->click();
        return d->result();
    };
    return m_command->Execute();
}

void TstEditorOptions::okAppliesAndSaves()
{
    TEditorForm *w = OpenPhp();
    const QByteArray iniBefore = ReadAll(m_config->settingsFileName);
    QVERIFY(!iniBefore.isEmpty());
    // arg in base 16 drops the leading zeros, giving "0x336699". Read as BGR, this is red 0x99,
    // green 0x66, blue 0x33. The queued input answers the colour prompt opened by SynFGColorShow.
    const QString keyword = QStringLiteral("0x%1").arg(0x00336699, 0, 16); // BGR
    m_dialogs->QueueInput(keyword);
    QVERIFY(Run([&](TfmEditorOptionsDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Editor Options"));
        d->btnFont->click();
        QCOMPARE(d->labFont->text(), QStringLiteral("DejaVu Sans Mono 13pt"));
        d->pages->setCurrentIndex(3);
        d->ColorTypeList->setCurrentRow(2); // Keyword
        d->SynFGColorShow->click();
        d->cbItalic->click();
        // The sample shows the change before OK.
        QCOMPARE(d->SynMemo->lexer()->color(QsciLexerHTML::PHPKeyword), QColor(0x99, 0x66, 0x33));
        // Line End becomes the sequence Ctrl+K, Ctrl+E.
        d->KeyList->setCurrentItem(KeyItem(d, QStringLiteral("Line End")));
        QCOMPARE(d->cKeyCommand->currentText(), QStringLiteral("Line End"));
        d->hkKeystroke1->setFocus();
        QTest::keyClick(d->hkKeystroke1, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(d->hkKeystroke2, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(d->hkKeystroke2->Shortcut(), int(Qt::CTRL | Qt::Key_E));
    }));

    // The open editor shows font and colour at once.
    QsciLexer *lexer = w->SynEditor->lexer();
    QCOMPARE(lexer->color(QsciLexerHTML::PHPKeyword), QColor(0x99, 0x66, 0x33));
    QVERIFY(lexer->font(QsciLexerHTML::PHPKeyword).italic());
    QCOMPARE(lexer->font(QsciLexerHTML::PHPDefault).family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(lexer->font(QsciLexerHTML::PHPDefault).pointSize(), 13);

    // The new binding works at once: Ctrl+K, Ctrl+E moves to the end of the line.
    w->SynEditor->setCursorPosition(1, 0);
    QTest::keyClick(w->SynEditor, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(w->SynEditor, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w->SynEditor->CaretCharPos(), QPoint(27, 2));
    // The End key no longer does.
    w->SynEditor->setCursorPosition(1, 0);
    QTest::keyClick(w->SynEditor, Qt::Key_End);
    // End was Line End's old key, so the caret stays at character 1.
    QCOMPARE(w->SynEditor->CaretCharPos(), QPoint(1, 2));

    // Both files hold the change, and nothing else of qmtFE.ini moved.
    const QStringList before = QString::fromUtf8(iniBefore).split(QLatin1Char('\n'));
    const QStringList after =
        QString::fromUtf8(ReadAll(m_config->settingsFileName)).split(QLatin1Char('\n'));
    // The line count is unchanged, so the files can be compared line by line.
    QCOMPARE(after.size(), before.size());
    QStringList changed;
    for (int i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed << after[i];
    changed.sort();
    // The option set is built anew from the boxes, and the greyed smart-tab boxes count as
    // unchecked.
    QCOMPARE(changed, QStringList({QStringLiteral("FontFace=DejaVu Sans Mono"),
                                   QStringLiteral("FontSize=13"), QStringLiteral("KeywordFG=3368601"),
                                   QStringLiteral("KeywordI=1"),
                                   QStringLiteral("eoSmartTabDelete=0")}));
    // A fresh config reads the saved files, proving the sequence Ctrl+K, Ctrl+E was written for
    // Line End.
    TFEConfig restarted;
    restarted.LoadSettings();
    bool found = false;
    for (const TKeyBinding &b : restarted.editorOptions.Keystrokes)
        found = found || (b.command == ecLineEnd && b.key1 == 'K' && b.shift1 == ssCtrl
                          && b.key2 == 'E' && b.shift2 == ssCtrl);
    QVERIFY(found);
    QCOMPARE(restarted.editorOptions.Highlight[tcKeyword].foreground, 0x00336699);
}

void TstEditorOptions::cancelChangesNothing()
{
    TEditorForm *w = OpenPhp();
    auto *php = qobject_cast<TPhpHighlighter *>(m_module->SynPHPSyn1);
    const TPhpAttributes colours = php->Attributes();
    const QByteArray ini = ReadAll(m_config->settingsFileName);
    const TEditorOptions options = m_config->editorOptions;
    // "0xFF" answers the foreground colour prompt. After Cancel, the highlighter, the options,
    // qmtFE.ini and the editor's tab width must all be as before.
    m_dialogs->QueueInput(QStringLiteral("0xFF"));
    QVERIFY(!Run([&](TfmEditorOptionsDialog *d) {
        d->ColorTypeList->setCurrentRow(0);
        d->SynFGColorShow->click();
        d->btnFont->click();
        d->eTabWidth->setText(QStringLiteral("2"));
    }, false));
    QCOMPARE(php->Attributes(), colours);
    QVERIFY(m_config->editorOptions == options);
    QCOMPARE(ReadAll(m_config->settingsFileName), ini);
    QCOMPARE(w->SynEditor->tabWidth(), options.TabWidth);
    // The next opening starts again from the editing highlighter's colours.
    QVERIFY(!Run([&](TfmEditorOptionsDialog *d) {
        QCOMPARE(d->Highlighter().Attributes(), colours);
    }, false));
}

void TstEditorOptions::duplicateShortcutRefused()
{
    const TKeyBindings before = m_config->editorOptions.Keystrokes;
    QVERIFY(Run([&](TfmEditorOptionsDialog *d) {
        QTreeWidgetItem *item = KeyItem(d, QStringLiteral("Line End"));
        d->KeyList->setCurrentItem(item);
        const QString keys = item->text(1);
        d->cKeyCommand->setEditText(QStringLiteral("Editor Top"));
        // The Update attempt is refused, and the row keeps its old keys.
        QTest::keyClick(d->hkKeystroke1, Qt::Key_A, Qt::ControlModifier); // Select All's
        d->btnUpdateKey->click();
        QCOMPARE(item->text(1), keys); // not redrawn
    }));
    // Refused at Update, and again when OK updates the entry first.
    QCOMPARE(m_dialogs->Texts(), QStringList(2, QStringLiteral("Shortcut already exists")));
    QCOMPARE(m_dialogs->Log().first().kind, TMsgKind::Error);
    int lineEnd = -1;
    for (int i = 0; i < before.size(); ++i)
        if (before[i].command == ecLineEnd && before[i].shift1 == 0)
            lineEnd = i;
    QVERIFY(lineEnd >= 0);
    const TKeyBinding &b = m_config->editorOptions.Keystrokes.at(lineEnd);
    QCOMPARE(b.command, ecEditorTop); // the new command stays
    QVERIFY(b.SameKeys(before[lineEnd]));
}

void TstEditorOptions::completionDelayField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("delay");
    QTest::newRow("at once") << "0" << 0;
    QTest::newRow("shorter") << " 250 " << 250;
    // Blanks are trimmed. A negative or empty value falls back to 700, not the 123 that was shown.
    QTest::newRow("negative") << "-5" << 700;
    QTest::newRow("empty") << "" << 700;
}

void TstEditorOptions::completionDelayField()
{
    QFETCH(QString, text);
    QFETCH(int, delay);
    m_config->editorOptions.CompletionDelay = 123;
    QVERIFY(Run([&](TfmEditorOptionsDialog *d) {
        QCOMPARE(d->eCompletionDelay->text(), QStringLiteral("123"));
        QCOMPARE(d->eCompletionDelay->accessibleName(), QStringLiteral("Completion delay"));
        d->eCompletionDelay->setText(text);
    }));
    QCOMPARE(m_config->editorOptions.CompletionDelay, delay);
}

void TstEditorOptions::liveCheckDelayField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("delay");
    QTest::newRow("off") << "0" << 0;
    QTest::newRow("longer") << " 900 " << 900;
    // Here a negative value or text that is not a number falls back to 300.
    QTest::newRow("negative") << "-5" << 300;
    QTest::newRow("not a number") << "soon" << 300;
}

void TstEditorOptions::liveCheckDelayField()
{
    QFETCH(QString, text);
    QFETCH(int, delay);
    m_config->editorOptions.LiveCheckDelay = 456;
    QVERIFY(Run([&](TfmEditorOptionsDialog *d) {
        QCOMPARE(d->eLiveCheckDelay->text(), QStringLiteral("456"));
        QCOMPARE(d->eLiveCheckDelay->accessibleName(), QStringLiteral("Live check delay"));
        d->eLiveCheckDelay->setText(text);
    }));
    QCOMPARE(m_config->editorOptions.LiveCheckDelay, delay);
}

void TstEditorOptions::numberFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<int>("rightEdge");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("delay");
    QTest::newRow("numbers") << "6" << 6 << 6 << 6 << 6;
    // Text that is not a number gives each field its default: tab width 8, right edge 80, spacing
    // 0, delay 700.
    QTest::newRow("not numbers") << "abc" << 8 << 80 << 0 << 700;
}

void TstEditorOptions::numberFields()
{
    QFETCH(QString, text);
    QFETCH(int, tabWidth);
    QFETCH(int, rightEdge);
    QFETCH(int, spacing);
    QFETCH(int, delay);
    TEditorForm *w = OpenPhp();
    QVERIFY(Run([&](TfmEditorOptionsDialog *d) {
        QCOMPARE(d->eCompletionDelay->text(), QStringLiteral("700"));
        d->eCompletionDelay->setText(text);
        d->eTabWidth->setText(text);
        d->eRightEdge->setText(text);
        d->eLineSpacing->setText(text);
        d->ckGutterShowLineNumbers->setChecked(true);
        d->ckTabsToSpaces->setChecked(false);
        d->ckAutoIndent->setChecked(false);
    }));
    QCOMPARE(m_config->editorOptions.TabWidth, tabWidth);
    QCOMPARE(m_config->editorOptions.RightEdge, rightEdge);
    QCOMPARE(m_config->editorOptions.ExtraLineSpacing, spacing);
    QCOMPARE(m_config->editorOptions.CompletionDelay, delay);
    QVERIFY(!m_config->autoIndent);
    QCOMPARE(w->SynEditor->tabWidth(), tabWidth);
    QCOMPARE(w->SynEditor->edgeColumn(), rightEdge);
    // Unchecking tabs-to-spaces makes the open editor indent with tabs.
    QVERIFY(w->SynEditor->indentationsUseTabs());
    QVERIFY(w->SynEditor->marginWidth(TSynEditor::LineNumberMargin) > 0);
}

void TstEditorOptions::resetToDefaultsSurvivesCancel()
{
    // A single custom binding. The defaults button, confirmed by the queued Yes, refills the list,
    // and the config keeps the defaults even though the dialog is then cancelled.
    m_config->editorOptions.Keystrokes = {TKeyBinding{'Q', ssCtrl, 0, 0, ecUndo}};
    m_dialogs->QueueAnswer(mrYes);
    QVERIFY(!Run([&](TfmEditorOptionsDialog *d) {
        QCOMPARE(d->KeyList->topLevelItemCount(), 1);
        d->btnKeyDefaults->click();
        QCOMPARE(d->KeyList->topLevelItemCount(), int(DefaultKeyBindings().size()));
        QVERIFY(d->KeyList->currentItem());
    }, false));
    QCOMPARE(m_dialogs->Texts(),
             QStringList{QStringLiteral("Are you sure you want to reset all key bindings to their "
                                        "default values?")});
    QCOMPARE(m_config->editorOptions.Keystrokes, DefaultKeyBindings());
}

void TstEditorOptions::resetAllColours()
{
    auto *php = qobject_cast<TPhpHighlighter *>(m_module->SynPHPSyn1);
    // The string colour is changed first, so the reset below has something to undo. After Yes it
    // must match SynDefaultPHPSyn again.
    THighlightAttribute changed = php->Attribute(tcString);
    changed.foreground = 0x123456;
    php->SetAttribute(tcString, changed);
    m_dialogs->QueueAnswer(mrYes);
    QVERIFY(Run([&](TfmEditorOptionsDialog *d) {
        d->ColorTypeList->setCurrentRow(5);
        d->btnResetColors->click();
        QVERIFY(!d->cbBold->isChecked());
    }));
    QCOMPARE(php->Attributes(),
             qobject_cast<TPhpHighlighter *>(m_module->SynDefaultPHPSyn)->Attributes());
}

QTEST_MAIN(TstEditorOptions)
#include "tst_editoroptions.moc"
