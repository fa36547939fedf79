// The completion list window: a filtered model over the items, a delegate that draws the
// bold runs, and the key and caret handling that keeps it in step with the editing control.
#include "completionpopup.h"

#include <Qsci/qsciscintilla.h>
#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Caps the window's height in rows; beyond it Place forces the vertical scroll bar on, and
// PageUp/PageDown move by one row less than it.
constexpr int MaxRowsShown = 12;
constexpr int IconSize = 16;
// The padding on each side of a row's text and the title. It also enters the window's width and
// the leftward shift that lines the text up with the word in the editor.
constexpr int TextGap = 4;

// Letters, digits, '_' and any character at or above 0x80 count, so non-ASCII identifiers keep the
// list open. Refresh cancels on anything else between the list's start and the caret.
bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

} // namespace

// The items of the open list and the rows that pass the filter.
class TCompletionModel : public QAbstractListModel {
public:
    TCompletionList list;
    QList<int> images;
    QList<QIcon> icons;
    // Maps a view row to an item index. data(), CurrentItem and SetCurrentItem all translate
    // through it, so selections and signals speak in item indexes that survive filtering.
    QList<int> rows; // item indexes shown, in item order
    // Rebuilt whenever its size differs from the item count. Set clears it, so a new list never
    // reuses old names.
    QStringList names; // filled when first needed: most lists are never filtered

    // Leaves rows empty, so nothing shows until Filter runs. Refresh filters whenever rows is
    // empty, which covers the first refresh after Open.
    void Set(const TCompletionList &l, const QList<int> &imgs)
    {
        beginResetModel();
        list = l;
        images = imgs;
        names.clear();
        rows.clear();
        endResetModel();
    }
    // An empty typed text shows every item. Otherwise an item passes when its ItemName starts with
    // the text, ignoring case: "ge" keeps "getName" and "GetValue" but drops "setName".
    void Filter(const QString &typed)
    {
        beginResetModel();
        rows.clear();
        const int count = int(list.items.size());
        if (typed.isEmpty()) {
            rows.reserve(count);
            for (int i = 0; i < count; ++i)
                rows << i;
        } else {
            if (names.size() != count) {
                names.clear();
                names.reserve(count);
                for (const TPropPair &item : std::as_const(list.items))
                    names << TCompletionPopup::ItemName(item);
            }
            for (int i = 0; i < count; ++i)
                if (TCompletionPopup::Matches(names[i], typed))
                    rows << i;
        }
        endResetModel();
    }
    QString Plain(int item) const { return TCompletionPopup::PlainText(list.items[item].display); }
    int rowCount(const QModelIndex &parent) const override
    {
        // A flat list: valid parents have no children.
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const int item = rows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return Plain(item);
        // The raw display text with its bold markers, which the delegate splits into runs;
        // DisplayRole gives the same text without markers.
        case Qt::UserRole:
            return list.items[item].display;
        case Qt::DecorationRole: {
            // An item beyond the image list, or an image index outside the icons, gets no
            // decoration rather than failing.
            const int image = images.value(item, -1);
            return image >= 0 && image < icons.size() ? QVariant(icons[image]) : QVariant();
        }
        default:
            return {};
        }
    }
};

namespace {

// Draws the display text's runs, the name part bold.
class TBoldRunDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the background, selection and icon with the text removed; the runs are then
    // drawn by hand so that only part of a row is bold.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // Without clearing the text, the style would also draw the plain text under the runs.
        o.text.clear();
        const QWidget *widget = o.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
        QRect text = o.rect.adjusted(TextGap, 0, -TextGap, 0);
        // Text starts IconSize + 2*TextGap from the row's left. Place shifts the window left by
        // the same amount so the names line up with the typed word.
        if (!o.icon.isNull())
            text.setLeft(text.left() + IconSize + TextGap);
        painter->save();
        // Long runs are cut at the right gap instead of spilling past the row.
        painter->setClipRect(text);
        // Selected rows use the highlighted text colour and disabled rows the disabled group, as
        // the style would for plain text.
        painter->setPen(o.palette.color(o.state & QStyle::State_Enabled ? QPalette::Normal
                                                                         : QPalette::Disabled,
                                        o.state & QStyle::State_Selected
                                            ? QPalette::HighlightedText
                                            : QPalette::Text));
        int x = text.left();
        // Each run gets its own font weight, and x advances by the run's measured width so the
        // runs sit end to end.
        for (const auto &[part, bold] : TCompletionPopup::Runs(index.data(Qt::UserRole).toString())) {
            QFont font = o.font;
            font.setBold(bold);
            painter->setFont(font);
            const QFontMetrics metrics(font);
            painter->drawText(QRect(x, text.top(), metrics.horizontalAdvance(part), text.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
            x += metrics.horizontalAdvance(part);
        }
        painter->restore();
    }
};

} // namespace

// A tool-tip window that never takes activation or focus: the editor keeps the keyboard, and keys
// reach the list only through eventFilter on the attached control.
TCompletionPopup::TCompletionPopup(const QList<QIcon> &images, QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint),
      m_model(new TCompletionModel),
      m_view(new QListView(this)),
      m_title(new QLabel(this))
{
    // Parented to the popup so the model is destroyed with it.
    m_model->setParent(this);
    m_model->icons = images;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Completion list"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setContentsMargins(TextGap, 1, TextGap, 1);
    m_title->setAccessibleName(QStringLiteral("Completion class"));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_title);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new TBoldRunDelegate(m_view));
    m_view->setUniformItemSizes(true);
    m_view->setIconSize(QSize(IconSize, IconSize));
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameStyle(QFrame::NoFrame);
    m_view->setAccessibleName(QStringLiteral("Completion proposals"));
    // The window is sized to the rows shown; a one-row list must not keep a scroll area's
    // minimum height.
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_view->setMinimumHeight(1);
    layout->addWidget(m_view, 1);
    // Reports the item index under the new current row, or -1 when there is none.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &) { emit selectionChanged(CurrentItem()); });
    connect(m_view, &QListView::doubleClicked, this, [this](const QModelIndex &) { Choose(); });
}

TCompletionPopup::~TCompletionPopup()
{
    // Removes the event filter and connections from a control that may outlive the popup.
    End();
}

QsciScintilla *TCompletionPopup::Control() const
{
    return m_control;
}

// Drops one trailing '(' or space from the insert text, so "strlen(" is matched as "strlen".
QString TCompletionPopup::ItemName(const TPropPair &item)
{
    QString name = item.insert;
    if (name.endsWith(QLatin1Char('(')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

QString TCompletionPopup::PlainText(const QString &display)
{
    QString plain = display;
    plain.remove(QLatin1String(BoldOn));
    plain.remove(QLatin1String(BoldOff));
    return plain;
}

// Splits the display text at the BoldOn and BoldOff markers. Text before any marker is not bold,
// empty pieces are skipped, and neighbouring pieces of equal weight merge: "A", on, "B", off, "C"
// gives ("A", false), ("B", true), ("C", false).
QList<QPair<QString, bool>> TCompletionPopup::Runs(const QString &display)
{
    QList<QPair<QString, bool>> runs;
    const QLatin1String on(BoldOn), off(BoldOff);
    bool bold = false;
    int from = 0;
    // Ends through the break once no marker remains after from.
    while (from <= display.size()) {
        const int nextOn = display.indexOf(on, from);
        const int nextOff = display.indexOf(off, from);
        // The nearer of the two markers, or -1 when neither follows.
        int next = nextOn < 0 ? nextOff : (nextOff < 0 ? nextOn : qMin(nextOn, nextOff));
        const QString part = display.mid(from, next < 0 ? -1 : next - from);
        if (!part.isEmpty()) {
            if (!runs.isEmpty() && runs.last().second == bold)
                runs.last().first += part;
            else
                runs.append({part, bold});
        }
        if (next < 0)
            break;
        // The marker just found sets the weight of what follows; from skips the marker's own
        // length.
        bold = next == nextOn;
        from = next + (bold ? on.size() : off.size());
    }
    return runs;
}

bool TCompletionPopup::Matches(const QString &name, const QString &typed)
{
    return name.startsWith(typed, Qt::CaseInsensitive);
}

// m_start is the document position where the typed name begins. The filter text is always what
// lies between it and the caret.
void TCompletionPopup::Open(QsciScintilla *control, const TCompletionList &list,
                            const QList<int> &images, long start)
{
    // Detaches from any earlier control first, so only one control feeds the list; a null control
    // leaves it closed.
    End();
    if (!control)
        return;
    m_model->Set(list, images);
    m_title->setText(list.title);
    m_title->setVisible(!list.title.isEmpty());
    m_control = control;
    m_start = start;
    m_typed.clear();
    // Measured once per list, so filtering never changes the window's width.
    m_width = RowWidth();
    control->installEventFilter(this);
    // An added character refreshes at once, while text changes and UI updates (caret moves,
    // scrolling) are coalesced by QueueRefresh into one refresh per pass of the event loop.
    m_connections << connect(control, &QsciScintillaBase::SCN_CHARADDED, this,
                             [this](int) { Refresh(); });
    m_connections << connect(control, &QsciScintilla::textChanged, this,
                             [this] { QueueRefresh(); });
    m_connections << connect(control, &QsciScintillaBase::SCN_UPDATEUI, this,
                             [this](int) { QueueRefresh(); });
    // A control that goes away cancels the list rather than leaving it attached to a dead control.
    m_connections << connect(control, &QObject::destroyed, this, [this] { Cancel(); });
    Refresh();
}

// Closes without any signal; Cancel and Choose add their signals on top of it.
void TCompletionPopup::End()
{
    if (m_control)
        m_control->removeEventFilter(this);
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_control = nullptr;
    hide();
}

void TCompletionPopup::Cancel()
{
    // Read before End clears the control, so only a list that was active reports cancelled.
    const bool wasActive = IsActive();
    End();
    if (wasActive)
        emit cancelled();
}

// At most one zero-delay refresh is pending. The flag is cleared before Refresh runs, so a refresh
// can queue the next one.
void TCompletionPopup::QueueRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        Refresh();
    });
}

// Cancels when the caret moves before m_start, leaves its line, or the control is hidden. With
// m_start 100 and the caret at 103 the typed text is "get"; typing "(" makes it "get(" and
// cancels.
void TCompletionPopup::Refresh()
{
    QsciScintilla *control = m_control;
    if (!control)
        return;
    const long pos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
    const long startLine = control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, m_start);
    if (pos < m_start || line != startLine || !control->isVisible()) {
        Cancel();
        return;
    }
    // Positions count bytes, and SCI_GETTEXTRANGE writes a terminating zero, hence the extra byte.
    // With the caret at m_start, the buffer stays one zero byte and typed is empty.
    QByteArray bytes(int(pos - m_start) + 1, '\0');
    if (pos > m_start)
        control->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, m_start, pos, bytes.data());
    const QString typed = QString::fromUtf8(bytes.constData());
    for (QChar c : typed)
        if (!IsNameChar(c)) {
            Cancel();
            return;
        }
    const int before = CurrentItem();
    // Caret-only updates with unchanged text skip refiltering and keep the selection as it is.
    if (typed != m_typed || m_model->rows.isEmpty()) {
        m_typed = typed;
        m_model->Filter(typed);
        // Keep the selected item while it still matches; otherwise the first row.
        const int row = qMax(0, int(m_model->rows.indexOf(before)));
        if (!m_model->rows.isEmpty())
            m_view->setCurrentIndex(m_model->index(row));
    }
    if (m_model->rows.isEmpty()) {
        hide(); // nothing matches: the list waits for Backspace
        return;
    }
    Place();
}

int TCompletionPopup::RowWidth() const
{
    // One column at least as wide as the longest word the lists commonly hold; wider items
    // widen it up to a limit.
    QFont bold = m_view->font();
    bold.setBold(true);
    const QFontMetrics plain(m_view->font()), strong(bold);
    int width = strong.horizontalAdvance(QStringLiteral("CONSTRUCTORDESTRUCTOR"));
    // The floor is the bold width of that word; no item may widen the column past three times it.
    const int limit = width * 3;
    // Measuring every text costs more than the rest of opening a long list: only the longest
    // texts by length are measured.
    constexpr int Measured = 24;
    // Kept sorted longest first. Character count, markers included, approximates pixel width
    // cheaply; a full list skips any item no longer than its shortest entry.
    QList<QPair<int, int>> longest; // (length, item)
    const QList<TPropPair> &items = m_model->list.items;
    for (int i = 0; i < items.size(); ++i) {
        const int length = int(items[i].display.size());
        if (longest.size() == Measured && length <= longest.last().first)
            continue;
        auto at = std::lower_bound(longest.begin(), longest.end(), length,
                                   [](const QPair<int, int> &e, int l) { return e.first > l; });
        longest.insert(at, {length, i});
        if (longest.size() > Measured)
            longest.removeLast();
    }
    for (const auto &[length, item] : std::as_const(longest)) {
        int w = 0;
        for (const auto &[part, isBold] : Runs(items[item].display))
            w += (isBold ? strong : plain).horizontalAdvance(part);
        width = qMax(width, w);
    }
    // The scroll bar's width is always added, so the width is the same whether or not the bar is
    // shown.
    return qMin(width, limit) + IconSize + 3 * TextGap + m_view->verticalScrollBar()->sizeHint().width();
}

// Anchored at m_start, not the caret, so the window stays put while the user types.
void TCompletionPopup::Place()
{
    QsciScintilla *control = m_control;
    const long x = control->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, m_start);
    const long y = control->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, m_start);
    const long lineHeight = control->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L);
    // Scrolled out of sight, the word the list belongs to takes the list with it until it
    // comes back.
    if (y < 0 || y + lineHeight > control->viewport()->height()) {
        hide();
        return;
    }
    const int rows = qMin(int(m_model->rows.size()), MaxRowsShown);
    m_view->setVerticalScrollBarPolicy(m_model->rows.size() > MaxRowsShown
                                           ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Rows are at least as tall as the icons.
    const int rowHeight = qMax(m_view->sizeHintForRow(0), IconSize);
    const QMargins margins = layout()->contentsMargins();
    // With 30 matching rows, rows is 12, so the height is 12 row heights plus both frames, the
    // layout margins and the title when it shows.
    const int height = rows * rowHeight + 2 * m_view->frameWidth() + 2 * frameWidth()
                       + margins.top() + margins.bottom()
                       + (m_title->isVisibleTo(this) ? m_title->sizeHint().height() : 0);
    QPoint at = control->viewport()->mapToGlobal(QPoint(int(x) - IconSize - 2 * TextGap,
                                                        int(y + lineHeight)));
    if (const QScreen *screen = control->screen()) {
        const QRect area = screen->availableGeometry();
        // A list that would pass the screen's bottom opens above the line instead, moved up by its
        // own height plus one line.
        if (at.y() + height > area.bottom())
            at.setY(at.y() - height - int(lineHeight));
        // Keeps the right edge on screen. qMax keeps the upper bound from falling below the left
        // edge when the window is wider than the screen.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_width)));
    }
    // Applies the layout first so the title and view take their sizes inside the new geometry.
    layout()->activate();
    setGeometry(QRect(at, QSize(m_width, height)));
    if (!isVisible())
        show();
    // After a refilter or a selection move, the current row scrolls into view.
    m_view->scrollTo(m_view->currentIndex());
}

// Gives every filtered row, not only the twelve in view, as plain text.
QStringList TCompletionPopup::VisibleTexts() const
{
    if (!IsActive())
        return {};
    QStringList texts;
    for (int item : m_model->rows)
        texts << m_model->Plain(item);
    return texts;
}

int TCompletionPopup::CurrentItem() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() && index.row() < m_model->rows.size() ? m_model->rows[index.row()] : -1;
}

// An item that is filtered out leaves the selection unchanged.
void TCompletionPopup::SetCurrentItem(int item)
{
    const int row = int(m_model->rows.indexOf(item));
    if (row >= 0)
        m_view->setCurrentIndex(m_model->index(row));
}

// Clamped to the first and last rows. With no current row, row() is -1, so Down selects row 0 and
// Up also lands on row 0.
void TCompletionPopup::MoveSelection(int rows)
{
    const int count = int(m_model->rows.size());
    if (count == 0)
        return;
    const int row = qBound(0, m_view->currentIndex().row() + rows, count - 1);
    m_view->setCurrentIndex(m_model->index(row));
}

// Detaches before emitting chosen, so the text the receiver inserts cannot refresh or cancel this
// list.
void TCompletionPopup::Choose()
{
    const int item = CurrentItem();
    if (item < 0) {
        Cancel();
        return;
    }
    End();
    emit chosen(item);
}

bool TCompletionPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        Cancel();
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Any of Ctrl, Alt, Meta or Shift makes a key not plain: Shift+Down cancels the list and
        // reaches the editor, which extends the selection.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier
                                                 | Qt::MetaModifier | Qt::ShiftModifier));
        // False while the list is hidden because nothing matches, so navigation and accept keys
        // then go to the editor.
        const bool shown = isVisible() && !m_model->rows.isEmpty();
        switch (key->key()) {
        case Qt::Key_Escape:
            Cancel();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            if (!shown || !plain) {
                Cancel();
                return false;
            }
            // One row less than the rows in view, at least 1: 30 rows page by 11, 2 rows by 1.
            const int page = qMax(1, qMin(int(m_model->rows.size()), MaxRowsShown) - 1);
            const int step = key->key() == Qt::Key_Up ? -1
                             : key->key() == Qt::Key_Down ? 1
                             : key->key() == Qt::Key_PageUp ? -page : page;
            MoveSelection(step);
            return true;
        }
        // Accepting eats the key. Otherwise the list cancels and the key still reaches the editor,
        // which inserts the tab or the new line.
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (shown && plain) {
                Choose();
                return true;
            }
            Cancel();
            return false;
        default:
            // The key passes to the editor; the queued refresh runs after the editor has applied
            // it.
            QueueRefresh();
            return false;
        }
    }
    return QFrame::eventFilter(watched, event);
}
