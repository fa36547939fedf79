// Search, replace and confirmation dialogs.
#include "textsearchdialog.h"

#include "searchstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Gives the box a name for lookup and an accessible name without the mnemonic marker, so "C&ase
// sensitivity" is announced as "Case sensitivity".
QCheckBox *Check(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return box;
}

// Copies the entries in display order; the edit text is not part of the result unless it is also
// an entry.
QStringList Items(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// clear() also empties the edit text of an editable combo box, so the typed text is saved first
// and put back after the new entries are in.
void SetItems(QComboBox *list, const QStringList &items)
{
    const QString text = list->currentText();
    list->clear();
    list->addItems(items);
    list->setEditText(text);
}

// An empty field leaves its list as it is; otherwise the list is rebuilt from the reordered copy,
// and the typed text stays in the field.
void MoveToTop(QComboBox *list)
{
    const QString text = list->currentText();
    if (text.isEmpty())
        return;
    QStringList items = Items(list);
    SearchHistory::MoveToTop(items, text);
    SetItems(list, items);
}

} // namespace

// The plain search dialog is the shared constructor with the replace flag off.
TTextSearchDialog::TTextSearchDialog(QWidget *owner) : TTextSearchDialog(owner, false) {}

// The replace flag only changes the object name and title here; the replace row is added by
// TTextReplaceDialog.
TTextSearchDialog::TTextSearchDialog(QWidget *owner, bool replace) : QDialog(owner)
{
    setObjectName(replace ? QStringLiteral("TextReplaceDialog") : QStringLiteral("TextSearchDialog"));
    setWindowTitle(replace ? QStringLiteral("Replace Text") : QStringLiteral("Search Text"));
    auto *layout = new QVBoxLayout(this);
    // This grid must stay the first item of the outer layout: TTextReplaceDialog finds it through
    // itemAt(0) and casts it, so adding anything above it breaks that cast.
    auto *fields = new QGridLayout;
    layout->addLayout(fields);
    cbSearchText = NewTextList(QStringLiteral("cbSearchText"));
    auto *label = new QLabel(QStringLiteral("&Search for:"), this);
    label->setBuddy(cbSearchText);
    cbSearchText->setAccessibleName(QStringLiteral("Search for"));
    fields->addWidget(label, 0, 0);
    fields->addWidget(cbSearchText, 0, 1);

    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("gbSearchOptions"));
    auto *ol = new QVBoxLayout(options);
    cbSearchCaseSensitive = Check(options, "cbSearchCaseSensitive", QStringLiteral("C&ase sensitivity"));
    cbSearchWholeWords = Check(options, "cbSearchWholeWords", QStringLiteral("&Whole words only"));
    cbSearchFromCursor = Check(options, "cbSearchFromCursor", QStringLiteral("Search from &caret"));
    cbSearchSelectedOnly =
        Check(options, "cbSearchSelectedOnly", QStringLiteral("&Selected text only"));
    cbRegularExpression = Check(options, "cbRegularExpression", QStringLiteral("&Regular expression"));
    for (QCheckBox *b : {cbSearchCaseSensitive, cbSearchWholeWords, cbSearchFromCursor,
                         cbSearchSelectedOnly, cbRegularExpression})
        ol->addWidget(b);
    row->addWidget(options);

    // Both radio buttons share this group box as parent, so Qt's auto-exclusivity keeps exactly
    // one checked once Forward is set.
    rgSearchDirection = new QGroupBox(QStringLiteral("Direction"), this);
    rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
    auto *dl = new QVBoxLayout(rgSearchDirection);
    rbForward = new QRadioButton(QStringLiteral("&Forward"), rgSearchDirection);
    rbBackward = new QRadioButton(QStringLiteral("&Backward"), rgSearchDirection);
    rbForward->setAccessibleName(QStringLiteral("Forward"));
    rbBackward->setAccessibleName(QStringLiteral("Backward"));
    rbForward->setChecked(true);
    dl->addWidget(rbForward);
    dl->addWidget(rbBackward);
    dl->addStretch();
    row->addWidget(rgSearchDirection, 0, Qt::AlignTop);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnOK->setDefault(true);
    // accepted leads to the overridden accept(), so OK reorders the history first; Cancel goes
    // straight to reject() and leaves the lists untouched.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The search field gets the focus when the dialog is shown.
    cbSearchText->setFocus();
}

QComboBox *TTextSearchDialog::NewTextList(const QString &name)
{
    auto *list = new QComboBox(this);
    list->setObjectName(name);
    list->setEditable(true);
    // With NoInsert, pressing Enter does not add the typed text to the list; the history changes
    // only through MoveToTop when OK is pressed.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMinimumContentsLength(28);
    return list;
}

bool TTextSearchDialog::SearchBackwards() const { return rbBackward->isChecked(); }

// The buttons are mutually exclusive, so checking one clears the other.
void TTextSearchDialog::SetSearchBackwards(bool on)
{
    (on ? rbBackward : rbForward)->setChecked(true);
}

QString TTextSearchDialog::SearchText() const { return cbSearchText->currentText(); }
void TTextSearchDialog::SetSearchText(const QString &text) { cbSearchText->setEditText(text); }
QStringList TTextSearchDialog::SearchTextHistory() const { return Items(cbSearchText); }

void TTextSearchDialog::SetSearchTextHistory(const QStringList &items)
{
    SetItems(cbSearchText, items);
}

// Virtual, so the replace dialog's override also runs when accept() calls it from the base class.
void TTextSearchDialog::FormCloseQuery()
{
    MoveToTop(cbSearchText);
}

void TTextSearchDialog::accept()
{
    FormCloseQuery();
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

TTextReplaceDialog::TTextReplaceDialog(QWidget *owner) : TTextSearchDialog(owner, true)
{
    // Relies on the grid built by the base constructor being the outer layout's first item.
    auto *fields = static_cast<QGridLayout *>(layout()->itemAt(0)->layout());
    cbReplaceText = NewTextList(QStringLiteral("cbReplaceText"));
    cbReplaceText->setAccessibleName(QStringLiteral("Replace with"));
    auto *label = new QLabel(QStringLiteral("&Replace with:"), this);
    label->setBuddy(cbReplaceText);
    // Row 1, directly under the search field in row 0.
    fields->addWidget(label, 1, 0);
    fields->addWidget(cbReplaceText, 1, 1);
    // The replace field is created after the options and buttons, so without this Tab would leave
    // the search field for the options first.
    setTabOrder(cbSearchText, cbReplaceText);
}

QString TTextReplaceDialog::ReplaceText() const { return cbReplaceText->currentText(); }
void TTextReplaceDialog::SetReplaceText(const QString &text) { cbReplaceText->setEditText(text); }
QStringList TTextReplaceDialog::ReplaceTextHistory() const { return Items(cbReplaceText); }

void TTextReplaceDialog::SetReplaceTextHistory(const QStringList &items)
{
    SetItems(cbReplaceText, items);
}

void TTextReplaceDialog::FormCloseQuery()
{
    // The search field is reordered first, then the replacement field.
    TTextSearchDialog::FormCloseQuery();
    MoveToTop(cbReplaceText);
}

// ---------------------------------------------------------------------------------------------

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Confirm replace"));
    auto *layout = new QVBoxLayout(this);
    lblConfirmation = new QLabel(this);
    lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    lblConfirmation->setWordWrap(true);
    layout->addWidget(lblConfirmation);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    // Each button ends the dialog with its own answer, so exec() returns one of the TAnswer
    // values; the lambda captures row and this by reference and is only used inside this
    // constructor.
    const auto button = [&](const QString &caption, int answer) {
        auto *b = new QPushButton(caption, this);
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        // Without auto-default, Enter always triggers the default Yes button, whatever button has
        // the focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, answer] { done(answer); });
        row->addWidget(b);
        return b;
    };
    btnReplace = button(QStringLiteral("&Yes"), Yes);
    btnSkip = button(QStringLiteral("&No"), No);
    btnCancel = button(QStringLiteral("Cancel"), Cancel); // Escape rejects: Cancel
    btnReplaceAll = button(QStringLiteral("Yes to &all"), YesToAll);
    btnReplace->setDefault(true);
}

void TConfirmReplaceDialog::PrepareShow(const QString &foundText)
{
    // The found text is inserted as it is; adjustSize then resizes the dialog so the wrapped label
    // fits the new text.
    lblConfirmation->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(foundText));
    adjustSize();
}
