// The Keystrokes page of the editor options dialog: the binding list, editing a binding with
// one or two shortcuts, refusing a shortcut pair another binding has, and the defaults.
#include "editoroptionsdialog.h"

#include "editorkeys.h"

#include "common/userdialogs.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Each tree item keeps the index of its binding in m_options->Keystrokes under this role. The list
// is sorted by command name, so an item's row position is not its binding index, and every lookup
// goes through this value.
constexpr int IndexRole = Qt::UserRole;

// Returns an empty string whenever the first shortcut has no text, even if a second one is set.
// With only a first shortcut its text is returned alone; otherwise the two texts are joined by one
// space.
QString KeystrokeText(const TKeyBinding &b)
{
    const QString first = EditorKeys::ShortcutText(b.key1, b.shift1);
    if (first.isEmpty())
        return {};
    const QString second = EditorKeys::ShortcutText(b.key2, b.shift2);
    return second.isEmpty() ? first : first + QLatin1Char(' ') + second;
}
} // namespace

QWidget *TfmEditorOptionsDialog::BuildKeysPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    KeyList = new QTreeWidget(page);
    KeyList->setObjectName(QStringLiteral("KeyList"));
    KeyList->setAccessibleName(QStringLiteral("Key bindings"));
    KeyList->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keystroke")});
    KeyList->setRootIsDecorated(false);
    KeyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting reorders the items after they are filled, which is why the binding index is stored
    // on each item rather than derived from its row.
    KeyList->setSortingEnabled(true);
    KeyList->sortByColumn(0, Qt::AscendingOrder);
    KeyList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    outer->addWidget(KeyList, 1);

    auto *group = new QGroupBox(QStringLiteral("Keystroke Options"), page);
    auto *gl = new QGridLayout(group);
    cKeyCommand = new QComboBox(group);
    cKeyCommand->setObjectName(QStringLiteral("cKeyCommand"));
    cKeyCommand->setAccessibleName(QStringLiteral("Command"));
    // The combo is editable but never inserts what is typed. SelectedCommand maps the typed text
    // back to a command, so text that names no listed command becomes ecNone.
    cKeyCommand->setEditable(true);
    cKeyCommand->setInsertPolicy(QComboBox::NoInsert);
    for (const TEditorCommandInfo &c : EditorCommands())
        cKeyCommand->addItem(EditorCommandDisplayName(c.number), int(c.number));
    cKeyCommand->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cKeyCommand->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    hkKeystroke1 = new TShortcutEdit(group);
    hkKeystroke1->setObjectName(QStringLiteral("hkKeystroke1"));
    hkKeystroke1->setAccessibleName(QStringLiteral("Keystroke 1"));
    hkKeystroke2 = new TShortcutEdit(group);
    hkKeystroke2->setObjectName(QStringLiteral("hkKeystroke2"));
    hkKeystroke2->setAccessibleName(QStringLiteral("Keystroke 2"));
    auto *clear1 = new QPushButton(QStringLiteral("Clear"), group);
    clear1->setAccessibleName(QStringLiteral("Clear keystroke 1"));
    auto *clear2 = new QPushButton(QStringLiteral("Clear"), group);
    clear2->setAccessibleName(QStringLiteral("Clear keystroke 2"));
    btnUpdateKey = new QPushButton(QStringLiteral("&Update"), group);
    btnAddKey = new QPushButton(QStringLiteral("&Add"), group);
    btnRemKey = new QPushButton(QStringLiteral("&Remove"), group);
    btnAddKey->hide();
    btnRemKey->hide();
    gl->addWidget(new QLabel(QStringLiteral("Command:"), group), 0, 0);
    gl->addWidget(cKeyCommand, 0, 1, 1, 2);
    gl->addWidget(new QLabel(QStringLiteral("Keystroke 1:"), group), 1, 0);
    gl->addWidget(hkKeystroke1, 1, 1);
    gl->addWidget(clear1, 1, 2);
    gl->addWidget(new QLabel(QStringLiteral("Keystroke 2:"), group), 2, 0);
    gl->addWidget(hkKeystroke2, 2, 1);
    gl->addWidget(clear2, 2, 2);
    gl->addWidget(btnUpdateKey, 3, 2);
    gl->addWidget(new QLabel(QStringLiteral("Note: Mutliple keystrokes are defined as a \n"
                                            "sequence (not alternates)"),
                             group),
                  3, 0, 1, 2);
    outer->addWidget(group);
    btnKeyDefaults = new QPushButton(QStringLiteral("Reset To &Defaults"), page);
    outer->addWidget(btnKeyDefaults, 0, Qt::AlignLeft);

    // Clearing only changes the edit field. The binding itself changes when Update is pressed or
    // when another row is selected.
    connect(clear1, &QPushButton::clicked, this, [this] { hkKeystroke1->SetShortcut(0); });
    connect(clear2, &QPushButton::clicked, this, [this] { hkKeystroke2->SetShortcut(0); });
    connect(btnUpdateKey, &QPushButton::clicked, this, &TfmEditorOptionsDialog::btnUpdateKeyClick);
    connect(btnKeyDefaults, &QPushButton::clicked, this, &TfmEditorOptionsDialog::btnKeyDefaultsClick);
    // Pressing Enter in the command field applies the entry exactly like the Update button.
    connect(cKeyCommand->lineEdit(), &QLineEdit::returnPressed, this,
            &TfmEditorOptionsDialog::btnUpdateKeyClick);
    connect(KeyList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { KeyListSelect(current); });
    return page;
}

void TfmEditorOptionsDialog::FillKeyItem(QTreeWidgetItem *item, const TKeyBinding &b)
{
    item->setText(0, EditorCommandDisplayName(b.command));
    item->setText(1, KeystrokeText(b));
}

void TfmEditorOptionsDialog::FillKeyList()
{
    // m_moving makes KeyListSelect ignore the currentItemChanged signals raised while items are
    // cleared and added, so edits are never written into a row being rebuilt. m_current is reset
    // because clear() deletes the item it pointed to.
    m_moving = true;
    KeyList->clear();
    m_current = nullptr;
    if (m_options) {
        for (int i = 0; i < m_options->Keystrokes.size(); ++i) {
            auto *item = new QTreeWidgetItem(KeyList);
            item->setData(0, IndexRole, i);
            FillKeyItem(item, m_options->Keystrokes.at(i));
        }
    }
    m_moving = false;
    // Selecting the first sorted row loads its binding into the fields. m_current is null at this
    // point, so nothing is applied first.
    if (KeyList->topLevelItemCount() > 0)
        KeyList->setCurrentItem(KeyList->topLevelItem(0));
}

int TfmEditorOptionsDialog::SelectedCommand() const
{
    // MatchFixedString matches the whole text without regard to case. The item's data is the
    // command number that was stored when the combo was filled.
    const int i = cKeyCommand->findText(cKeyCommand->currentText(), Qt::MatchFixedString);
    return i < 0 ? int(ecNone) : cKeyCommand->itemData(i).toInt();
}

bool TfmEditorOptionsDialog::KeyEntryChanged() const
{
    if (!m_current || !m_options)
        return false;
    // Compares the edit fields with the binding of the row still recorded as current.
    const TKeyBinding &b = m_options->Keystrokes.at(m_current->data(0, IndexRole).toInt());
    return SelectedCommand() != b.command
           || hkKeystroke1->Shortcut() != EditorKeys::QtKeyCombination(b.key1, b.shift1)
           || hkKeystroke2->Shortcut() != EditorKeys::QtKeyCombination(b.key2, b.shift2);
}

void TfmEditorOptionsDialog::KeyListSelect(QTreeWidgetItem *item)
{
    if (m_moving)
        return;
    // Edits left unapplied on the row being left are applied to that row before m_current moves.
    // If btnUpdateKeyClick refuses them as a duplicate, the fields are then overwritten with the
    // new row's binding.
    if (m_current && m_current != item && KeyEntryChanged()) {
        m_moving = true;
        btnUpdateKeyClick();
        m_moving = false;
    }
    m_current = item;
    if (!item || !m_options)
        return;
    const TKeyBinding &b = m_options->Keystrokes.at(item->data(0, IndexRole).toInt());
    // findData gives -1 when the command is not in the combo. setEditText still shows the
    // command's name in that case.
    const int at = cKeyCommand->findData(int(b.command));
    cKeyCommand->setCurrentIndex(at);
    cKeyCommand->setEditText(EditorCommandDisplayName(b.command));
    hkKeystroke1->SetShortcut(EditorKeys::QtKeyCombination(b.key1, b.shift1));
    hkKeystroke2->SetShortcut(EditorKeys::QtKeyCombination(b.key2, b.shift2));
}

void TfmEditorOptionsDialog::btnUpdateKeyClick()
{
    if (!m_options)
        return;
    // With no current item, as when the list is empty, Update appends a default binding with its
    // own item and makes it current. m_moving stops KeyListSelect from loading that empty binding
    // over the fields the user filled in.
    if (!m_current) {
        m_options->Keystrokes.append(TKeyBinding());
        auto *item = new QTreeWidgetItem(KeyList);
        item->setData(0, IndexRole, int(m_options->Keystrokes.size() - 1));
        m_moving = true;
        KeyList->setCurrentItem(item);
        m_moving = false;
        m_current = item;
    }
    const int index = m_current->data(0, IndexRole).toInt();
    TKeyBinding &b = m_options->Keystrokes[index];
    // The command is written to the binding before the duplicate check below, so it is kept even
    // when the shortcuts are refused.
    b.command = quint16(SelectedCommand());
    TKeyBinding wanted = b;
    const int k1 = hkKeystroke1->Shortcut();
    const int k2 = hkKeystroke2->Shortcut();
    wanted.key1 = EditorKeys::VKFromQtKey(k1);
    // A shift state is stored only with a nonzero key. A cleared field therefore stores 0 for both
    // the key and its shift state.
    wanted.shift1 = wanted.key1 ? EditorKeys::ShiftFromQtModifiers(k1) : 0;
    wanted.key2 = EditorKeys::VKFromQtKey(k2);
    wanted.shift2 = wanted.key2 ? EditorKeys::ShiftFromQtModifiers(k2) : 0;
    for (int i = 0; i < m_options->Keystrokes.size(); ++i) {
        // Only a binding with a first key is checked for a clash, and the binding being edited is
        // skipped. For example, a second row set to the same pair as row 3 is refused, while any
        // number of rows with no first key are allowed.
        if (i != index && wanted.key1 && m_options->Keystrokes.at(i).SameKeys(wanted)) {
            UserDialogs().MessageBox(TMsgKind::Error, QString(),
                                     QStringLiteral("Shortcut already exists"), mbOK, mrOK);
            return;
        }
    }
    // The shortcuts are stored and the row text is refreshed only after no other binding was found
    // with the same keys.
    b = wanted;
    FillKeyItem(m_current, b);
}

void TfmEditorOptionsDialog::btnKeyDefaultsClick()
{
    // Nothing is asked when there are no options, and any answer but Yes leaves the bindings
    // unchanged.
    if (!m_options
        || UserDialogs().MessageBox(TMsgKind::Information, QString(),
                                    QStringLiteral("Are you sure you want to reset all key "
                                                   "bindings to their default values?"),
                                    mbYesNo, mrNo)
               != mrYes)
        return;
    // The whole list is replaced, so the items are rebuilt to carry the new indices.
    m_options->Keystrokes = DefaultKeyBindings();
    FillKeyList();
}
