// List-box helpers. Entries are found again by their text before removal, so with duplicate
// texts the first equal entry is the one removed.
#include "listboxhelpers.h"

#include <QListWidget>

namespace {

QStringList SelectedTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            texts << list->item(i)->text();
    }
    return texts;
}

void RemoveFirstWithText(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) {
            delete list->takeItem(i);
            return;
        }
    }
}

} // namespace

void MoveSelectedItems(QListWidget *source, QListWidget *destination)
{
    const QStringList texts = SelectedTexts(source);
    destination->addItems(texts);
    for (const QString &t : texts)
        RemoveFirstWithText(source, t);
}

void DeleteSelectedItems(QListWidget *list)
{
    for (const QString &t : SelectedTexts(list))
        RemoveFirstWithText(list, t);
}
