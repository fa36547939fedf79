// The Add Source Tree dialog. The search runs inside the button's handler and lets events run
// once per directory, so the progress indicator moves and Cancel can stop it.
#include "addtreeform.h"

#include "common/mainnotify.h"
#include "common/userdialogs.h"
#include "project/sourcetreesearch.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Builds the dialog's controls. The extension edit starts with DefaultExtensions, and Add Matching
// Files is the default button, so Enter in either edit starts a search.
TAddTreeForm::TAddTreeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddTreeForm"));
    setWindowTitle(QStringLiteral("Add Source Tree"));
    edStartDir = new QLineEdit(this);
    edStartDir->setObjectName(QStringLiteral("edStartDir"));
    edStartDir->setAccessibleName(QStringLiteral("Start Directory"));
    edStartDir->setMinimumWidth(320);
    bBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    bBrowse->setAccessibleName(QStringLiteral("Browse for the start directory"));
    edExtensions = new QLineEdit(QString::fromLatin1(DefaultExtensions), this);
    edExtensions->setObjectName(QStringLiteral("edExtensions"));
    edExtensions->setAccessibleName(QStringLiteral("Extension List"));
    bAddMatching = new QPushButton(QStringLiteral("Add Matching Files"), this);
    bAddMatching->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto *grid = new QGridLayout;
    auto *startLabel = new QLabel(QStringLiteral("Start Directory"), this);
    startLabel->setBuddy(edStartDir);
    auto *extLabel = new QLabel(QStringLiteral("Extension List"), this);
    extLabel->setBuddy(edExtensions);
    grid->addWidget(startLabel, 0, 0);
    grid->addWidget(edStartDir, 1, 0);
    grid->addWidget(bBrowse, 1, 1);
    grid->addWidget(extLabel, 2, 0);
    grid->addWidget(edExtensions, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bAddMatching);
    buttons->addWidget(bCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(bBrowse, &QPushButton::clicked, this, &TAddTreeForm::bBrowseClick);
    connect(bAddMatching, &QPushButton::clicked, this, &TAddTreeForm::bAddMatchingClick);
    // Cancel goes through the overridden reject, so while a search runs it only sets the cancel
    // flag and does not close the dialog under the running handler.
    connect(bCancel, &QPushButton::clicked, this, &TAddTreeForm::reject);
}

void TAddTreeForm::SetStartDirectory(const QString &dir)
{
    edStartDir->setText(dir);
}

void TAddTreeForm::bBrowseClick()
{
    const QString dir =
        UserDialogs().SelectDirectory(QStringLiteral("Select Directory"), edStartDir->text());
    if (!dir.isEmpty())
        edStartDir->setText(dir);
}

// m_cancelled is read by the search's OnDirectory callback at the next directory.
// bAddMatchingClick then clears m_searching and calls reject again, and that call closes the
// dialog.
void TAddTreeForm::reject()
{
    // During a search this only stops it; the search's handler then closes the dialog.
    if (m_searching)
        m_cancelled = true;
    else
        QDialog::reject();
}

void TAddTreeForm::bAddMatchingClick()
{
    // The per-directory processEvents can deliver events while this handler is still on the stack;
    // returning here keeps one search running at a time.
    if (m_searching)
        return;
    const QString start = edStartDir->text();
    // A blank or missing start directory closes the dialog as cancelled, before any progress is
    // started.
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        reject();
        return;
    }
    SendMainWindow(WM_PROGRESSSTART, QStringLiteral("Searching for files..."));
    // The list's current names seed the search, so it skips files already listed (compared without
    // case) and appends new names after them.
    QStringList names;
    if (targetList) {
        for (int i = 0; i < targetList->count(); ++i)
            names << targetList->item(i)->text();
    }
    // For example, 3 listed names and 2 new finds give names a size of 5, and names.mid(3) below
    // yields just the 2 new ones.
    const int before = names.size();
    TSourceTreeSearch search(names, baseDirectory,
                             TSourceTreeSearch::SplitExtensions(edExtensions->text()));
    m_searching = true;
    m_cancelled = false;
    bAddMatching->setEnabled(false);
    // Runs once per directory. It steps the progress and lets events run, so repainting and a
    // Cancel click get through. It stops the walk once reject has set m_cancelled.
    search.OnDirectory = [this] {
        SendMainWindow(WM_PROGRESSSTEP);
        QApplication::processEvents();
        return !m_cancelled;
    };
    const bool finished = search.Search(start);
    // Cleared before the reject below, so that call closes the dialog instead of only setting the
    // flag.
    m_searching = false;
    bAddMatching->setEnabled(true);
    SendMainWindow(WM_PROGRESSSTOP);
    if (!finished) {
        reject(); // nothing of a cancelled search reaches the list
        return;
    }
    if (targetList) {
        // Sorting is off for the batch insert and restored afterwards, with one explicit sort when
        // it was on.
        const bool sorted = targetList->isSortingEnabled();
        targetList->setSortingEnabled(false);
        targetList->addItems(names.mid(before));
        targetList->setSortingEnabled(sorted);
        if (sorted)
            targetList->sortItems();
    }
    accept();
}
