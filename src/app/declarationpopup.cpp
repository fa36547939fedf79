// The declarations list under the caret.
#include "declarationpopup.h"

#include <Qsci/qsciscintilla.h>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The popup's height is sized for at most this many rows; more rows scroll.
constexpr int MaxRowsShown = 10;
}

TDeclarationPopup::TDeclarationPopup(QWidget *parent)
    : QFrame(parent, Qt::Popup), m_list(new QTreeWidget(this))
{
    setFrameShape(QFrame::Box);
    setAccessibleName(QStringLiteral("Declarations"));
    m_list->setAccessibleName(QStringLiteral("Declarations"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Declaration"), QStringLiteral("In"),
                             QStringLiteral("File")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    // The filter lets Return, Enter and Escape be handled before the list sees them.
    m_list->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { ChooseCurrent(); });
    // A click and an activation may both fire for the same row; ChooseCurrent's visibility check
    // makes the second call do nothing.
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { ChooseCurrent(); });
}

void TDeclarationPopup::Open(QsciScintilla *control, const QList<TRow> &rows)
{
    m_list->clear();
    for (const TRow &row : rows) {
        // The third column shows file and line together, as "lib.php:12", and its tooltip gives
        // the whole file path.
        const QString where = row.file + QLatin1Char(':') + QString::number(row.line);
        auto *item = new QTreeWidgetItem(m_list, {row.text, row.owner, where});
        item->setToolTip(0, row.text);
        item->setToolTip(2, row.file);
    }
    for (int c = 0; c < 3; ++c)
        m_list->resizeColumnToContents(c);
    // The first row starts selected, so Enter picks it at once.
    m_list->setCurrentItem(m_list->topLevelItem(0));

    // As wide as the rows need, within the screen; as tall as ten rows at most.
    int width = 8;
    for (int c = 0; c < 3; ++c)
        width += m_list->columnWidth(c);
    // With a 24-pixel header, 20-pixel rows and 25 rows, the height is 24 + 20 × 10 + 8 = 232,
    // since only ten rows count.
    const int rowHeight = qMax(m_list->sizeHintForRow(0), fontMetrics().height());
    const int height = m_list->header()->sizeHint().height()
                       + rowHeight * int(qMin<qsizetype>(rows.size(), MaxRowsShown)) + 8;
    QPoint at;
    if (control) {
        const long pos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        // The caret's point in the viewport, moved down by one line's height, puts the popup just
        // under the caret's line.
        const int x =
            int(control->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
        const int y =
            int(control->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
        const int lineHeight = int(control->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        at = control->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    }
    const QScreen *screen = control ? control->screen() : QGuiApplication::primaryScreen();
    // Without a screen a fixed area is used instead.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    width = qMin(width, area.width());
    // The popup is kept horizontally inside the screen's available area.
    at.setX(qBound(area.left(), at.x(), area.right() - width));
    if (at.y() + height > area.bottom())
        at.setY(qMax(area.top(), at.y() - height - 20));
    setGeometry(QRect(at, QSize(width, height)));
    show();
    m_list->setFocus();
}

void TDeclarationPopup::ChooseCurrent()
{
    // A click that also activates the row must open it once.
    if (!isVisible())
        return;
    const QTreeWidgetItem *item = m_list->currentItem();
    // The row's position among the top-level items is also the index of its entry in the rows
    // given to Open, since they were added in that order.
    const int row = item ? m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
    // The popup hides before emitting, so a handler that opens it again is not undone by the hide.
    hide();
    if (row >= 0)
        emit chosen(row);
}

bool TDeclarationPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return and Enter choose the current row and Escape closes; these keys are consumed,
            // while other keys pass on.
            ChooseCurrent();
            return true;
        }
        if (key == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
