// Moving and deleting selected list-box entries, duplicates included.
#include "settings/ui/listboxhelpers.h"

#include <QListWidget>
#include <QtTest>

namespace {
// Item texts in row order, so a whole list can be compared at once.
QStringList Texts(const QListWidget &w)
{
    QStringList out;
    for (int i = 0; i < w.count(); ++i)
        out << w.item(i)->text();
    return out;
}
} // namespace

class TestListBoxHelpers : public QObject {
    Q_OBJECT
private slots:
    // The selected rows 1 and 3 are appended to the destination after its own entries, in source
    // order, and removed from the source.
    void moveKeepsOrderAndRemovesFromSource()
    {
        QListWidget src, dst;
        src.setSelectionMode(QAbstractItemView::MultiSelection);
        src.addItems({"a", "b", "c", "d"});
        dst.addItems({"x"});
        src.item(1)->setSelected(true);
        src.item(3)->setSelected(true);
        MoveSelectedItems(&src, &dst);
        QCOMPARE(Texts(src), (QStringList{"a", "c"}));
        QCOMPARE(Texts(dst), (QStringList{"x", "b", "d"}));
    }

    // Deletion goes by text, so with equal entries the first one carrying the selected text is
    // removed, which need not be the selected row.
    void deleteWithDuplicatesRemovesFirstEqualEntry()
    {
        QListWidget w;
        w.setSelectionMode(QAbstractItemView::MultiSelection);
        w.addItems({"dup", "keep", "dup"});
        w.item(2)->setSelected(true); // the second "dup" is selected...
        DeleteSelectedItems(&w);
        QCOMPARE(Texts(w), (QStringList{"keep", "dup"})); // ...but the first equal one goes
    }

    // With the default single selection and nothing chosen, both helpers must leave both lists as
    // they were.
    void nothingSelectedChangesNothing()
    {
        QListWidget src, dst;
        src.addItems({"a"});
        MoveSelectedItems(&src, &dst);
        DeleteSelectedItems(&src);
        QCOMPARE(Texts(src), QStringList{"a"});
        QCOMPARE(dst.count(), 0);
    }
};

QTEST_MAIN(TestListBoxHelpers)
#include "tst_listboxhelpers.moc"
