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
    if (position > width - 5 || position < 0)
        forward = !forward;
}

void TProgressPanel::paintEvent(QPaintEvent *)
{
    if (!m_visible)
        return;
    QPainter p(this);
    const QRect r(m_position + 2, 3, 6, height() - 6);
    p.fillRect(r, palette().color(QPalette::Highlight));
}
