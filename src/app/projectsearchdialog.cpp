// The project search dialog.
#include "projectsearchdialog.h"

#include "editor/searchstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

// Sets the object name and the accessible name, and returns the same pointer with its own type so
// that it can wrap a new expression inline.
template <typename T> T *Named(T *widget, const char *name, const QString &accessible)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(accessible);
    return widget;
}

// NoInsert keeps Enter from adding the typed text as an item; the history is reordered only by
// SaveState through MoveToTop.
QComboBox *TextList(QWidget *parent, const char *name, const QString &accessible)
{
    auto *list = Named(new QComboBox(parent), name, accessible);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMinimumWidth(320);
    return list;
}

// Takes the current text and every item of the list, lets SearchHistory move the text to the top,
// and writes both the text and the joined history back into the shared state fields.
void MoveToTop(QComboBox *list, QString &text, QString &history)
{
    text = list->currentText();
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    SearchHistory::MoveToTop(items, text);
    history = SearchHistory::Join(items);
}

} // namespace

// The replace row is built only in replace mode; the other methods test cbReplaceText before using
// it.
TProjectSearchDialog::TProjectSearchDialog(QWidget *owner, bool replace) : QDialog(owner)
{
    setObjectName(replace ? QStringLiteral("ProjectReplaceDialog")
                          : QStringLiteral("ProjectSearchDialog"));
    setWindowTitle(replace ? QStringLiteral("Replace in Project")
                           : QStringLiteral("Find in Project"));
    setAccessibleName(windowTitle());
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    layout->addLayout(fields);
    cbSearchText = TextList(this, "cbSearchText", QStringLiteral("Search for"));
    auto *label = new QLabel(QStringLiteral("&Search for:"), this);
    label->setBuddy(cbSearchText);
    fields->addWidget(label, 0, 0);
    fields->addWidget(cbSearchText, 0, 1);
    if (replace) {
        cbReplaceText = TextList(this, "cbReplaceText", QStringLiteral("Replace with"));
        auto *with = new QLabel(QStringLiteral("&Replace with:"), this);
        with->setBuddy(cbReplaceText);
        fields->addWidget(with, 1, 0);
        fields->addWidget(cbReplaceText, 1, 1);
    }

    auto *options = Named(new QGroupBox(QStringLiteral("Options"), this), "gbSearchOptions",
                          QStringLiteral("Options"));
    auto *ol = new QVBoxLayout(options);
    cbSearchCaseSensitive = Named(new QCheckBox(QStringLiteral("C&ase sensitivity"), options),
                                  "cbSearchCaseSensitive", QStringLiteral("Case sensitivity"));
    cbSearchWholeWords = Named(new QCheckBox(QStringLiteral("&Whole words only"), options),
                               "cbSearchWholeWords", QStringLiteral("Whole words only"));
    cbRegularExpression = Named(new QCheckBox(QStringLiteral("Regular e&xpression"), options),
                                "cbRegularExpression", QStringLiteral("Regular expression"));
    for (QCheckBox *box : {cbSearchCaseSensitive, cbSearchWholeWords, cbRegularExpression})
        ol->addWidget(box);
    layout->addWidget(options);

    auto *scope = Named(new QGroupBox(QStringLiteral("Where"), this), "rgSearchScope",
                        QStringLiteral("Where"));
    auto *sl = new QVBoxLayout(scope);
    rbProjectFiles = Named(new QRadioButton(QStringLiteral("&Project files"), scope),
                           "rbProjectFiles", QStringLiteral("Project files"));
    rbProjectDirectory =
        Named(new QRadioButton(QStringLiteral("Source, XML and HTML files under the project "
                                              "&directory"),
                               scope),
              "rbProjectDirectory", QStringLiteral("Files under the project directory"));
    // This default is only for construction; LoadState sets the scope each time the dialog opens.
    rbProjectFiles->setChecked(true);
    sl->addWidget(rbProjectFiles);
    sl->addWidget(rbProjectDirectory);
    layout->addWidget(scope);

    auto *buttons = new QDialogButtonBox(this);
    // The OK button has AcceptRole, so it leads to the overridden accept, which saves the state.
    btnOK = Named(buttons->addButton(replace ? QStringLiteral("&Find and Replace...")
                                             : QStringLiteral("&Find"),
                                     QDialogButtonBox::AcceptRole),
                  "btnOK", replace ? QStringLiteral("Find and replace") : QStringLiteral("Find"));
    btnCancel =
        Named(buttons->addButton(QDialogButtonBox::Cancel), "btnCancel", QStringLiteral("Cancel"));
    btnOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Loads the shared search state. The edit text is set after the items, so the last searched text
// shows even when it is not in the history, and it is selected so that typing replaces it. The
// scope is not part of that state and is passed in by the caller.
void TProjectSearchDialog::LoadState(bool directoryScope)
{
    const TSearchState &state = SearchState();
    cbSearchText->clear();
    cbSearchText->addItems(SearchHistory::Split(state.searchHistory));
    cbSearchText->setEditText(state.searchText);
    cbSearchText->lineEdit()->selectAll();
    if (cbReplaceText) {
        cbReplaceText->clear();
        cbReplaceText->addItems(SearchHistory::Split(state.replaceHistory));
        cbReplaceText->setEditText(state.replaceText);
    }
    cbSearchCaseSensitive->setChecked(state.caseSensitive);
    cbSearchWholeWords->setChecked(state.wholeWords);
    cbRegularExpression->setChecked(state.regularExpression);
    (directoryScope ? rbProjectDirectory : rbProjectFiles)->setChecked(true);
    cbSearchText->setFocus();
}

// Writes the texts, the histories and the options back into the shared search state; the scope is
// not saved here.
void TProjectSearchDialog::SaveState() const
{
    TSearchState &state = SearchState();
    MoveToTop(cbSearchText, state.searchText, state.searchHistory);
    if (cbReplaceText)
        MoveToTop(cbReplaceText, state.replaceText, state.replaceHistory);
    state.caseSensitive = cbSearchCaseSensitive->isChecked();
    state.wholeWords = cbSearchWholeWords->isChecked();
    state.regularExpression = cbRegularExpression->isChecked();
}

TTextQuery TProjectSearchDialog::Query() const
{
    TTextQuery q;
    q.text = cbSearchText->currentText();
    q.caseSensitive = cbSearchCaseSensitive->isChecked();
    q.wholeWords = cbSearchWholeWords->isChecked();
    q.regularExpression = cbRegularExpression->isChecked();
    return q;
}

QString TProjectSearchDialog::ReplaceText() const
{
    // Empty in find mode, where there is no replace field.
    return cbReplaceText ? cbReplaceText->currentText() : QString();
}

bool TProjectSearchDialog::DirectoryScope() const
{
    return rbProjectDirectory->isChecked();
}

// State is saved only on OK, so a cancelled dialog leaves the history and options as they were.
void TProjectSearchDialog::accept()
{
    SaveState();
    QDialog::accept();
}
