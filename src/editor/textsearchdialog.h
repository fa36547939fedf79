// The search dialog "Search Text", the replace dialog "Replace Text" (the search dialog with a
// replacement row) and the per-occurrence question "Confirm replace".
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QGroupBox;

class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(QWidget *owner);

    QComboBox *cbSearchText;
    QCheckBox *cbSearchCaseSensitive;
    QCheckBox *cbSearchWholeWords;
    QCheckBox *cbSearchFromCursor;
    QCheckBox *cbSearchSelectedOnly;
    QCheckBox *cbRegularExpression;
    QGroupBox *rgSearchDirection;
    QRadioButton *rbForward;
    QRadioButton *rbBackward;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    bool SearchBackwards() const;
    void SetSearchBackwards(bool on);
    QString SearchText() const;
    void SetSearchText(const QString &text);
    QStringList SearchTextHistory() const;
    void SetSearchTextHistory(const QStringList &items);

    // The close check with OK: each non-empty field moves to the top of its list.
    virtual void FormCloseQuery();
    void accept() override;

protected:
    TTextSearchDialog(QWidget *owner, bool replace);
    QComboBox *NewTextList(const QString &name);
};

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget *owner);

    QComboBox *cbReplaceText;

    QString ReplaceText() const;
    void SetReplaceText(const QString &text);
    QStringList ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QStringList &items);

    void FormCloseQuery() override;
};

// Results: TConfirmReplaceDialog::Yes, No, Cancel, YesToAll.
class TConfirmReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum TAnswer { Cancel = 0, Yes = 2, No = 3, YesToAll = 4 };
    explicit TConfirmReplaceDialog(QWidget *owner);

    void PrepareShow(const QString &foundText);

    QLabel *lblConfirmation;
    QPushButton *btnReplace;
    QPushButton *btnSkip;
    QPushButton *btnCancel;
    QPushButton *btnReplaceAll;
};
