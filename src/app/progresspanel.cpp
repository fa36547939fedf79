// The bouncing progress marker of status panel 3.
#include "progresspanel.h"

#include <QPainter>

TProgressPanel::TProgressPanel(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(50);
}

void TProgressPanel::SetPosition(int position, bool visible)
{
    m_position = position;
    m_visible = visible;
    update();
}

void TProgressPanel::Advance(int &position, bool &forward, int width)
{
    position += forward ? 2 : -2;
    if (position > width - BarWidth || position < 0)
        forward = !forward;
}

void TProgressPanel::paintEvent(QPaintEvent *)
{
    if (!m_visible)
        return;
    // The bar may start left of the panel when the marker turns there; the painter clips it.
    QPainter p(this);
    p.fillRect(QRect(m_position, 0, BarWidth, height()), QColor(0xFF, 0x00, 0x00));
}
