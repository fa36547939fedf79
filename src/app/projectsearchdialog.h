// The Find in Project and Replace in Project dialog: the search text with its history, the
// options, where to search, and for replacing the replacement text. It reads and writes the
// search state the editors' own dialogs share.
#pragma once

#include "editor/textsearch/textmatcher.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class TProjectSearchDialog : public QDialog
{
    Q_OBJECT
public:
    TProjectSearchDialog(QWidget *owner, bool replace);

    QComboBox *cbSearchText;
    QComboBox *cbReplaceText = nullptr; // only when replacing
    QCheckBox *cbSearchCaseSensitive;
    QCheckBox *cbSearchWholeWords;
    QCheckBox *cbRegularExpression;
    QRadioButton *rbProjectFiles;
    QRadioButton *rbProjectDirectory;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    bool IsReplace() const { return cbReplaceText != nullptr; }
    // Fills the fields from the shared search state; directoryScope picks the second scope.
    void LoadState(bool directoryScope);
    // The shared state (with the histories) from the fields; called when OK closes it.
    void SaveState() const;
    TTextQuery Query() const;
    QString ReplaceText() const;
    bool DirectoryScope() const;

    void accept() override;
};
