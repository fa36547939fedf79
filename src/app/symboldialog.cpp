// The Go to Symbol box.
#include "symboldialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

// A popup frame, so a click outside closes it. The list never takes focus, so keys stay in the
// filter, whose key presses this widget filters; Enter in the filter and a double-click in the
// list both choose.
TSymbolDialog::TSymbolDialog(QWidget *parent)
    : QFrame(parent, Qt::Popup), m_filter(new QLineEdit(this)), m_list(new QTreeWidget(this))
{
    setFrameShape(QFrame::Box);
    setAccessibleName(QStringLiteral("Go to Symbol"));
    m_filter->setAccessibleName(QStringLiteral("Symbol filter"));
    m_filter->setPlaceholderText(QStringLiteral("Symbol name (letters in order: hkern)"));
    m_list->setAccessibleName(QStringLiteral("Symbols"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {QStringLiteral("Symbol"), QStringLiteral("In"), QStringLiteral("File")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_filter->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    // Signal to signal: every edit of the filter goes out as filterChanged, and a listener answers
    // with SetRows.
    connect(m_filter, &QLineEdit::textChanged, this, &TSymbolDialog::filterChanged);
    connect(m_filter, &QLineEdit::returnPressed, this, [this] { ChooseCurrent(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { ChooseCurrent(); });
}

// The filter is cleared with signals blocked so clearing emits nothing; one filterChanged with
// empty text follows once shown. Width is two thirds of the window's, kept within 500 to 900,
// height half of it, within 240 to 420: a 1200 by 800 window gives 800 by 400, placed 200 in from
// its left and 40 below its top.
void TSymbolDialog::Open(QWidget *window)
{
    m_filter->blockSignals(true);
    m_filter->clear();
    m_filter->blockSignals(false);
    if (window) {
        const int width = qMin(900, qMax(500, window->width() * 2 / 3));
        resize(width, qMin(420, qMax(240, window->height() / 2)));
        const QPoint top = window->mapToGlobal(QPoint((window->width() - width) / 2, 40));
        move(top);
    }
    show();
    raise();
    activateWindow();
    m_filter->setFocus();
    emit filterChanged(QString());
}

// Row i of the list is rows[i], the number chosen reports. The first row becomes current so Enter
// picks it at once; the first two columns take 40 and 30 percent of the viewport, 320 and 240 of
// 800.
void TSymbolDialog::SetRows(const QList<TRow> &rows)
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const TRow &row : rows)
        items << new QTreeWidgetItem({row.name, row.owner, row.place});
    m_list->addTopLevelItems(items);
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
    const int width = m_list->viewport()->width();
    m_list->setColumnWidth(0, width * 4 / 10);
    m_list->setColumnWidth(1, width * 3 / 10);
    m_list->setUpdatesEnabled(true);
}

void TSymbolDialog::ChooseCurrent()
{
    // Read before hiding; with no current item the index is -1 and nothing is emitted, so an empty
    // list only closes.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    hide();
    if (row >= 0)
        emit chosen(row);
}

bool TSymbolDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The list moves; the keyboard stays in the filter.
            QApplication::sendEvent(m_list, event);
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
