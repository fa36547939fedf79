// The hover's window.
#include "hovertip.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

THoverTip::THoverTip(QWidget *parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAccessibleName(QStringLiteral("Declaration info"));
    setTextFormat(Qt::RichText);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setMargin(4);
}

void THoverTip::ShowAt(const QPoint &global, const QString &html, QWidget *owner)
{
    if (m_owner)
        m_owner->removeEventFilter(this);
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_owner = owner;
    // A text control takes its clicks in its viewport, which tells its parent nothing.
    auto *area = qobject_cast<QAbstractScrollArea *>(owner);
    m_viewport = area ? area->viewport() : nullptr;
    if (owner)
        owner->installEventFilter(this);
    if (m_viewport)
        m_viewport->installEventFilter(this);
    setText(html);
    adjustSize();
    QPoint at = global;
    // Within the screen: above the point when it would run off the bottom.
    if (const QScreen *screen = QGuiApplication::screenAt(global)) {
        const QRect area = screen->availableGeometry();
        if (at.y() + height() > area.bottom())
            at.setY(qMax(area.top(), at.y() - height() - 20));
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
    }
    move(at);
    show();
}

bool THoverTip::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_owner || (m_viewport && watched == m_viewport)) && isVisible()) {
        switch (event->type()) {
        case QEvent::Leave:
            // The pointer may have gone onto the window itself: that is no leaving.
            if (!geometry().contains(QCursor::pos()))
                hide();
            break;
        case QEvent::KeyPress:
        case QEvent::FocusOut:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::ContextMenu:
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}
