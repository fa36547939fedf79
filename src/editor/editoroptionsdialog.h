// The editor options dialog "Editor Options" (TfmEditorOptionsDialog) with its pages Display,
// Options, Keystrokes and Colors, and the small wrapper the main window uses
// (TSynEditOptionsDialog). The dialog edits an options container, the auto-indent switch and a
// copy of the editing PHP highlighter; key binding changes go straight into the container.
#pragma once

#include "lexers.h"
#include "settings/editoroptions.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TSynEditor;

// A field that takes one key combination as it is pressed (Qt key | modifiers; 0 when empty).
class TShortcutEdit : public QWidget {
    Q_OBJECT
public:
    explicit TShortcutEdit(QWidget *parent = nullptr);
    int Shortcut() const { return m_combo; }
    void SetShortcut(int combo);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QLineEdit *m_text;
    int m_combo = 0;
};

class TfmEditorOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfmEditorOptionsDialog(QWidget *parent = nullptr);

    // Chooses a font (fixed-pitch only); tests replace it. False when cancelled.
    static std::function<bool(QFont &font)> &FontChooser();
    // Runs the dialog modally; tests replace it.
    static std::function<int(QDialog *)> &Runner();

    // Fills the form from the container, runs it and on OK fills the container from it.
    bool Execute(TEditorOptions &options, bool &autoIndent);
    void SetHighlighter(const TPhpHighlighter &highlighter);
    const TPhpHighlighter &Highlighter() const { return *SynPHPSyn; }
    void SetDefaultHighlighter(const TPhpHighlighter *reference) { m_reference = reference; }

    QTabWidget *pages;
    QPushButton *btnOK, *btnCancel, *btnHelp;
    // Display
    QCheckBox *ckGutterVisible, *ckGutterAutosize, *ckGutterShowLineNumbers,
        *ckGutterStartAtZero, *ckGutterShowLeaderZeros, *cbGutterFont;
    QPushButton *btnGutterFont, *pGutterColor, *pRightEdgeColor, *btnFont;
    QLabel *lblGutterFont, *labFont;
    QLineEdit *eRightEdge, *eLineSpacing, *eTabWidth, *eCompletionDelay, *eLiveCheckDelay;
    QCheckBox *ckBookmarkKeys, *ckBookmarkVisible;
    // Options
    QCheckBox *ckAutoIndent, *ckDragAndDropEditing, *ckDropFiles, *ckAltSetsColumnMode,
        *ckKeepCaretX, *ckTabIndent, *ckShowSpecialChars, *ckRightMouseMovesCursor,
        *ckEnhanceHomeKey, *ckHalfPageScroll, *ckScrollPastEOF, *ckScrollPastEOL,
        *ckScrollHintFollows, *ckShowScrollHint, *ckTabsToSpaces, *ckTrimTrailingSpaces,
        *ckGroupUndo, *ckDisableScrollArrows, *ckNoSelection, *ckNoCaret, *ckScrollByOneLess,
        *ckWantTabs, *ckHideShowScrollbars, *ckSmartTabDelete, *ckSmartTabs;
    QComboBox *cInsertCaret, *cOverwriteCaret;
    // Keystrokes
    QTreeWidget *KeyList;
    QComboBox *cKeyCommand;
    TShortcutEdit *hkKeystroke1, *hkKeystroke2;
    QPushButton *btnUpdateKey, *btnAddKey, *btnRemKey, *btnKeyDefaults;
    // Colors
    QListWidget *ColorTypeList;
    QPushButton *SynFGColorShow, *SynBGColorShow, *btnResetColors;
    QCheckBox *cbBold, *cbItalic;
    TSynEditor *SynMemo;
    TPhpHighlighter *SynPHPSyn;

    // Handlers.
    void btnUpdateKeyClick();
    void btnKeyDefaultsClick();
    void KeyListSelect(QTreeWidgetItem *item);
    void ColorTypeListClick();
    void ColorPanelClick(QPushButton *panel);
    void cbStyleClick();
    void btnResetColorsClick();
    void accept() override;

private:
    QWidget *BuildDisplayPage();
    QWidget *BuildOptionsPage();
    QWidget *BuildKeysPage();
    QWidget *BuildColorsPage();
    void GetData();
    void PutData();
    void FillKeyList();
    void FillKeyItem(QTreeWidgetItem *item, const TKeyBinding &binding);
    bool KeyEntryChanged() const;
    int SelectedCommand() const;
    void ShowPanelColor(QPushButton *panel, TColor color);
    void PickFont(QLabel *label);
    void RefreshSample();
    void SetSampleFont(QFont font);

    TEditorOptions *m_options = nullptr;
    bool *m_autoIndent = nullptr;
    const TPhpHighlighter *m_reference = nullptr;
    QTreeWidgetItem *m_current = nullptr;
    bool m_moving = false;
    QFont m_font, m_gutterFont;
    TColor m_gutterColor = clBtnFace, m_edgeColor = clSilver;
};

// What the main window holds: set the highlighter to edit, run on a container, take the
// edited highlighter back.
class TSynEditOptionsDialog : public QObject {
    Q_OBJECT
public:
    explicit TSynEditOptionsDialog(QObject *owner = nullptr);
    void SetHighlighter(const TPhpHighlighter &highlighter, const TPhpHighlighter *reference);
    bool Execute(TEditorOptions &options, bool &autoIndent, QWidget *parent = nullptr);
    const TPhpHighlighter &GetHighlighter() const { return m_highlighter; }

private:
    TPhpHighlighter m_highlighter;
    const TPhpHighlighter *m_reference = nullptr;
};
