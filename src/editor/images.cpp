// Draws the image lists with a handful of shared shapes (page, folder, disk, lens, arrows).
#include "images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

using TDraw = std::function<void(QPainter &)>;

// Each shape gets its own pixmap and painter, so pens, fonts and transforms set while drawing one
// icon never carry into the next. Draw does not scale: the shapes' coordinates are laid out for a
// 16 by 16 square, as CurvedArrow's mirror at 16 and Badge's 16 by 16 text rectangle show.
QIcon Draw(const TDraw &draw)
{
    QPixmap pm(ImageSize, ImageSize);
    // Without this fill, the pixels a shape leaves untouched would have no defined content.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw(p);
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

const QColor Outline(60, 60, 60);

// The top-right corner is cut 4 pixels along each edge, and the two lines at the end draw the
// folded flap. The defaults span x 3 to 13 and y 1 to 15.
void Page(QPainter &p, const QColor &fill = Qt::white, int x = 3, int y = 1, int w = 10,
          int h = 14)
{
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w - 4, y);
    path.lineTo(x + w, y + 4);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closeSubpath();
    p.setPen(QPen(Outline, 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(x + w - 4, y), QPointF(x + w - 4, y + 4));
    p.drawLine(QPointF(x + w - 4, y + 4), QPointF(x + w, y + 4));
}

void TextLines(QPainter &p, int x = 5, int y = 6, int w = 6, int n = 4)
{
    p.setPen(QPen(QColor(120, 120, 160), 1));
    // Half-pixel offsets keep one-pixel lines crisp under antialiasing.
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x, y + 2 * i + 0.5), QPointF(x + w, y + 2 * i + 0.5));
}

// The tab is drawn first so that the body covers its lower half. An open folder adds a lighter
// slanted front over the body.
void Folder(QPainter &p, bool open, const QColor &fill = QColor(240, 200, 80))
{
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(fill.darker(110));
    // The half-pixel corners put one-pixel outlines on pixel centres.
    p.drawRect(QRectF(1.5, 3.5, 5, 2));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    if (open) {
        QPolygonF front;
        front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5)
              << QPointF(1.5, 13.5);
        p.setBrush(fill.lighter(115));
        p.drawPolygon(front);
    }
}

// dx and dy shift the whole disk, so that the save-all icon can stack two of them.
void Disk(QPainter &p, const QColor &body = QColor(60, 90, 170), int dx = 0, int dy = 0)
{
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    p.drawRect(QRectF(1.5 + dx, 1.5 + dy, 12, 12));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5 + dx, 1.5 + dy, 8, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5 + dx, 9.5 + dy, 6, 4));
}

// The handle is drawn before the glass so that the glass hides its inner end. It starts 0.7 r
// along the diagonal, about on the rim. The defaults run it from (9.3, 9.3) to (13.3, 13.3).
void Lens(QPainter &p, qreal cx = 6.5, qreal cy = 6.5, qreal r = 4)
{
    p.setPen(QPen(QColor(90, 60, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 0.7 + 4, cy + r * 0.7 + 4));
    p.setPen(QPen(Outline, 1.5));
    p.setBrush(QColor(190, 220, 250));
    p.drawEllipse(QPointF(cx, cy), r, r);
}

// Two strokes across the s by s square whose top-left corner is (x, y).
void Cross(QPainter &p, qreal x, qreal y, qreal s, const QColor &c = QColor(210, 30, 30))
{
    p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, y), QPointF(x + s, y + s));
    p.drawLine(QPointF(x + s, y), QPointF(x, y + s));
}

// Points right, with a width of 0.85 h. Triangle(p, 4, 2, 12) puts the tip at (14.2, 8).
void Triangle(QPainter &p, qreal x, qreal y, qreal h, const QColor &c = QColor(30, 160, 40))
{
    QPolygonF tri;
    tri << QPointF(x, y) << QPointF(x + h * 0.85, y + h / 2) << QPointF(x, y + h);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    p.drawPolygon(tri);
}

// Four strokes through the centre: arms of 3 along the axes and 2 along the diagonals.
void Spark(QPainter &p, qreal cx, qreal cy)
{
    p.setPen(QPen(QColor(230, 170, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - 3, cy), QPointF(cx + 3, cy));
    p.drawLine(QPointF(cx, cy - 3), QPointF(cx, cy + 3));
    p.drawLine(QPointF(cx - 2, cy - 2), QPointF(cx + 2, cy + 2));
    p.drawLine(QPointF(cx + 2, cy - 2), QPointF(cx - 2, cy + 2));
}

// A curved arrow; left for undo, right for redo.
void CurvedArrow(QPainter &p, bool toLeft, const QColor &c = QColor(40, 90, 190))
{
    // save and restore keep the mirror from reaching shapes drawn after this one on the same
    // painter.
    p.save();
    if (!toLeft) {
        // Translating by 16 and then flipping x maps each x to 16 minus x, so the same path turns
        // into the right-pointing arrow.
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(4, 6);
    path.cubicTo(10, 2, 15, 6, 12, 13);
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QPolygonF head;
    head << QPointF(1, 6) << QPointF(6, 2) << QPointF(6, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
    p.restore();
}

void StraightArrow(QPainter &p, QPointF from, QPointF to, const QColor &c)
{
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // The reversed line starts at the tip and points back along the shaft. Copies turned 35
    // degrees either way and cut to 4 pixels become the two barbs from the tip.
    const QLineF line(to, from);
    QLineF a = line;
    a.setLength(4);
    // setAngle keeps the first point, the tip, and swings the line about it.
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(4);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void Gear(QPainter &p, qreal cx = 8, qreal cy = 8, const QColor &c = QColor(110, 110, 130))
{
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    // Each stroke runs 13 pixels through the centre, from 6.5 on one side to 6.5 on the other.
    // Four of them, 45 degrees apart, give eight teeth around the hub.
    for (int i = 0; i < 4; ++i) {
        QLineF spoke(QPointF(cx, cy), QPointF(cx + 6.5, cy));
        spoke.setAngle(i * 45.0);
        QLineF back = spoke;
        back.setAngle(spoke.angle() + 180);
        p.drawLine(spoke.p2(), back.p2());
    }
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(c.lighter(130));
    p.drawEllipse(QPointF(cx, cy), 4, 4);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(cx, cy), 1.5, 1.5);
}

// Leaves the painter's font and pen changed. That only matters to shapes drawn later in the same
// icon.
void Letter(QPainter &p, const QRectF &r, const QString &text, const QColor &c, int px = 9)
{
    QFont f = p.font();
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

// The letter is centred on the whole 16 by 16 square, not on the outline.
void Badge(QPainter &p, const QColor &fill, const QString &text, bool round)
{
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    if (round)
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    else
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    Letter(p, QRectF(0, 0, 16, 16), text, Qt::white, 10);
}

// Two boxes joined by an elbow line from the bottom of the upper box to the left side of the lower
// one.
void ClassBoxes(QPainter &p)
{
    p.setPen(QPen(QColor(150, 90, 0), 1));
    p.setBrush(QColor(250, 170, 40));
    p.drawRect(QRectF(1.5, 1.5, 7, 5));
    p.drawRect(QRectF(7.5, 9.5, 7, 5));
    p.setPen(QPen(QColor(150, 90, 0), 1));
    p.drawLine(QPointF(5, 7), QPointF(5, 12));
    p.drawLine(QPointF(5, 12), QPointF(7.5, 12));
}

// A dark screen with a '>' prompt and an underscore.
void Console(QPainter &p)
{
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(QPen(QColor(120, 230, 120), 1.2));
    p.drawLine(QPointF(4, 6), QPointF(6, 8));
    p.drawLine(QPointF(6, 8), QPointF(4, 10));
    p.drawLine(QPointF(7.5, 10.5), QPointF(11, 10.5));
}

// A board and its clip, then a smaller page laid over the board's lower right.
void Clipboard(QPainter &p)
{
    p.setPen(QPen(QColor(110, 70, 30), 1));
    p.setBrush(QColor(190, 140, 80));
    p.drawRect(QRectF(2.5, 2.5, 10, 12));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(5.5, 1.5, 4, 3));
    Page(p, Qt::white, 7, 6, 8, 9);
}

} // namespace

QList<QIcon> MakeEnabledImages()
{
    // A shape's position in this list is its image number, and other code asks for images by that
    // number; the editor tab page takes 13, the document. Inserting or reordering entries shifts
    // every later number, and MakeDisabledImages derives its images by the same index.
    const QList<TDraw> draws = {
        /* 0 main file */ [](QPainter &p) {
            Page(p);
            TextLines(p);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 40, 40));
            // The red dot sits on the page's lower right corner, over the text lines.
            p.drawEllipse(QPointF(11.5, 11.5), 3.5, 3.5);
        },
        /* 1 copy */ [](QPainter &p) {
            Page(p, Qt::white, 1, 1, 9, 11);
            Page(p, Qt::white, 6, 4, 9, 11);
            TextLines(p, 8, 9, 5, 3);
        },
        /* 2 new file */ [](QPainter &p) {
            Page(p);
            Spark(p, 12, 4);
        },
        /* 3 cut */ [](QPainter &p) {
            p.setPen(QPen(QColor(80, 80, 80), 1.5));
            p.drawLine(QPointF(4, 1), QPointF(10, 10));
            p.drawLine(QPointF(12, 1), QPointF(6, 10));
            p.setPen(QPen(QColor(40, 40, 160), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
            p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
        },
        /* 4 delete */ [](QPainter &p) { Cross(p, 3, 3, 10); },
        /* 5 save all */ [](QPainter &p) {
            p.save();
            // The 0.8 scale makes two disks 6 pixels apart fit. The second spans 7.5 to 19.5
            // unscaled, which is 6 to 15.6 after scaling.
            p.scale(0.8, 0.8);
            Disk(p, QColor(60, 90, 170), 0, 0);
            Disk(p, QColor(60, 90, 170), 6, 6);
            p.restore();
        },
        /* 6 closed folder */ [](QPainter &p) { Folder(p, false); },
        /* 7 open folder */ [](QPainter &p) { Folder(p, true); },
        /* 8 properties */ [](QPainter &p) {
            p.setPen(QPen(Outline, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setBrush(QColor(40, 80, 180));
            p.drawRect(QRectF(1.5, 2.5, 13, 3));
            p.setPen(QPen(QColor(40, 140, 40), 1.5));
            p.drawLine(QPointF(3.5, 9), QPointF(5, 10.5));
            p.drawLine(QPointF(5, 10.5), QPointF(7.5, 7.5));
            p.setPen(QPen(QColor(120, 120, 160), 1));
            p.drawLine(QPointF(9, 9), QPointF(13, 9));
            p.drawLine(QPointF(9, 11.5), QPointF(13, 11.5));
        },
        /* 9 build */ [](QPainter &p) { Gear(p); },
        /* 10 run */ [](QPainter &p) { Triangle(p, 4, 2, 12); },
        /* 11 interpret */ [](QPainter &p) {
            Page(p, Qt::white, 1, 1, 9, 13);
            TextLines(p, 3, 6, 4, 3);
            Triangle(p, 8, 6, 9);
        },
        /* 12 close file */ [](QPainter &p) {
            Page(p);
            Cross(p, 8, 8, 6);
        },
        /* 13 document */ [](QPainter &p) {
            Page(p);
            TextLines(p);
        },
        /* 14 open */ [](QPainter &p) {
            Folder(p, true);
            StraightArrow(p, QPointF(9, 6), QPointF(13, 1.5), QColor(30, 150, 40));
        },
        /* 15 paste */ [](QPainter &p) { Clipboard(p); },
        /* 16 print */ [](QPainter &p) {
            Page(p, Qt::white, 4, 1, 8, 7);
            p.setPen(QPen(Outline, 1));
            p.setBrush(QColor(170, 170, 180));
            p.drawRect(QRectF(1.5, 7.5, 13, 6));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 11.5, 7, 3));
        },
        /* 17 help */ [](QPainter &p) { Badge(p, QColor(40, 100, 210), QStringLiteral("?"), true); },
        /* 18 new project */ [](QPainter &p) {
            Folder(p, false);
            Spark(p, 12, 4);
        },
        /* 19 close project */ [](QPainter &p) {
            Folder(p, false);
            Cross(p, 8, 8, 6);
        },
        /* 20 redo */ [](QPainter &p) { CurvedArrow(p, false); },
        /* 21 replace */ [](QPainter &p) {
            Lens(p, 5.5, 5.5, 3.5);
            StraightArrow(p, QPointF(9, 14), QPointF(15, 8), QColor(200, 100, 20));
        },
        /* 22 save */ [](QPainter &p) { Disk(p); },
        /* 23 find */ [](QPainter &p) { Lens(p); },
        /* 24 find next */ [](QPainter &p) {
            Lens(p, 5.5, 5.5, 3.5);
            Triangle(p, 10, 1, 6, QColor(40, 90, 190));
        },
        /* 25 clean */ [](QPainter &p) {
            p.save();
            p.translate(8, 8);
            // The two-coloured block is rotated about the icon's centre, since the translate to
            // (8, 8) comes first.
            p.rotate(-40);
            p.setPen(QPen(QColor(160, 60, 90), 1));
            p.setBrush(QColor(240, 150, 180));
            p.drawRect(QRectF(-6, -3, 8, 6));
            p.setBrush(QColor(70, 110, 200));
            p.drawRect(QRectF(2, -3, 5, 6));
            p.restore();
        },
        /* 26 undo */ [](QPainter &p) { CurvedArrow(p, true); },
        /* 27 deploy */ [](QPainter &p) {
            p.setPen(QPen(QColor(120, 80, 30), 1));
            p.setBrush(QColor(200, 150, 90));
            p.drawRect(QRectF(1.5, 7.5, 13, 7));
            p.drawLine(QPointF(1.5, 10.5), QPointF(14.5, 10.5));
            StraightArrow(p, QPointF(8, 1), QPointF(8, 8), QColor(30, 150, 40));
        },
        /* 28 image file */ [](QPainter &p) {
            Page(p);
            QPolygonF hill;
            hill << QPointF(4, 14) << QPointF(7, 8) << QPointF(9, 11) << QPointF(10.5, 9.5)
                 << QPointF(12.5, 14);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(50, 150, 60));
            p.drawPolygon(hill);
            p.setBrush(QColor(240, 180, 0));
            p.drawEllipse(QPointF(6, 5.5), 1.5, 1.5);
        },
        /* 29 save as */ [](QPainter &p) {
            Disk(p);
            p.setPen(QPen(QColor(200, 130, 20), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9, 14), QPointF(15, 8));
            p.setPen(QPen(Qt::black, 1.5));
            // A black point at the lower end of the stroke.
            p.drawPoint(QPointF(8.5, 14.5));
        },
        /* 30 PHP source */ [](QPainter &p) {
            Page(p);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(120, 120, 190));
            p.drawRoundedRect(QRectF(1, 7, 14, 6), 2, 2);
            // Pixel size 6 lets the three letters fit inside the 14 by 6 band.
            Letter(p, QRectF(1, 7, 14, 6), QStringLiteral("php"), Qt::white, 6);
        },
    };
    QList<QIcon> icons;
    for (const TDraw &d : draws)
        icons << Draw(d);
    return icons;
}

QList<QIcon> MakeDisabledImages(const QList<QIcon> &enabled)
{
    // Covers only the first DisabledImageCount icons, or fewer when enabled is shorter.
    QList<QIcon> icons;
    for (int i = 0; i < DisabledImageCount && i < enabled.size(); ++i) {
        QImage img =
            enabled.at(i).pixmap(ImageSize, ImageSize).toImage().convertToFormat(
                QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb px = line[x];
                // Lighter grey, half as opaque: the usual look of a disabled tool button.
                const int g = 128 + qGray(px) / 2;
                line[x] = qRgba(g, g, g, qAlpha(px) / 2 + (qAlpha(px) ? 20 : 0));
            }
        }
        icons << QIcon(QPixmap::fromImage(img));
    }
    return icons;
}

QList<QIcon> MakeTagImages()
{
    // Eight shapes returned in this order. A caller picks an icon by its position, so the order
    // must not change.
    const QList<TDraw> draws = {
        [](QPainter &p) {
            p.setPen(QPen(QColor(100, 100, 100), 1));
            p.setBrush(QColor(180, 180, 180));
            p.drawEllipse(QPointF(8, 8), 4, 4);
        },
        [](QPainter &p) { Badge(p, QColor(40, 90, 190), QStringLiteral("C"), false); },
        [](QPainter &p) {
            QPolygonF d;
            d << QPointF(8, 1.5) << QPointF(14.5, 8) << QPointF(8, 14.5) << QPointF(1.5, 8);
            p.setPen(QPen(QColor(0, 90, 90), 1));
            p.setBrush(QColor(0, 150, 150));
            p.drawPolygon(d);
        },
        [](QPainter &p) { Badge(p, QColor(120, 50, 170), QStringLiteral("f"), true); },
        [](QPainter &p) { Badge(p, QColor(200, 40, 140), QStringLiteral("m"), true); },
        [](QPainter &p) {
            Page(p);
            TextLines(p);
        },
        [](QPainter &p) { ClassBoxes(p); },
        [](QPainter &p) {
            Page(p, QColor(255, 245, 200));
            TextLines(p);
        },
    };
    QList<QIcon> icons;
    for (const TDraw &d : draws)
        icons << Draw(d);
    return icons;
}

QList<QIcon> MakeMiscIcons()
{
    // Five shapes in a fixed order: a blue folder, a small tree of boxes, the class boxes, the
    // gear and the console.
    const QList<TDraw> draws = {
        [](QPainter &p) { Folder(p, false, QColor(120, 160, 230)); },
        [](QPainter &p) {
            p.setPen(QPen(Outline, 1));
            p.drawLine(QPointF(3.5, 3), QPointF(3.5, 13.5));
            p.drawLine(QPointF(3.5, 7.5), QPointF(7, 7.5));
            p.drawLine(QPointF(3.5, 13.5), QPointF(7, 13.5));
            p.setBrush(QColor(250, 170, 40));
            p.drawRect(QRectF(1.5, 0.5, 4, 3));
            p.setBrush(QColor(120, 50, 170));
            p.drawRect(QRectF(7.5, 5.5, 7, 4));
            p.drawRect(QRectF(7.5, 11.5, 7, 4));
        },
        [](QPainter &p) { ClassBoxes(p); },
        [](QPainter &p) { Gear(p); },
        [](QPainter &p) { Console(p); },
    };
    QList<QIcon> icons;
    for (const TDraw &d : draws)
        icons << Draw(d);
    return icons;
}

QList<QIcon> MakeDebugIcons()
{
    // The lambdas capture blue by value, since a lambda cannot use a local variable without
    // capturing it.
    const QColor blue(40, 90, 190);
    // Seven shapes in a fixed order: the right-pointing triangle, an arched arrow over a dot, a
    // downward arrow onto a dot, a triangle against a bar, two bars, a square and a circle.
    const QList<TDraw> draws = {
        [](QPainter &p) { Triangle(p, 4, 2, 12); },
        [blue](QPainter &p) {
            QPainterPath arc;
            arc.moveTo(2, 9);
            arc.cubicTo(3, 1, 13, 1, 14, 8);
            p.setPen(QPen(blue, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(arc);
            p.setPen(Qt::NoPen);
            p.setBrush(blue);
            QPolygonF head;
            head << QPointF(11, 7) << QPointF(16, 7) << QPointF(14, 11);
            p.drawPolygon(head);
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(8, 13), 2, 2);
        },
        [blue](QPainter &p) {
            StraightArrow(p, QPointF(8, 1), QPointF(8, 10), blue);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(8, 13.5), 2, 2);
        },
        [](QPainter &p) {
            Triangle(p, 2, 2, 12);
            p.setPen(QPen(QColor(40, 40, 40), 2));
            p.drawLine(QPointF(13, 2), QPointF(13, 14));
        },
        [blue](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(blue);
            p.drawRect(QRectF(3, 2, 3.5, 12));
            p.drawRect(QRectF(9.5, 2, 3.5, 12));
        },
        [](QPainter &p) {
            p.setPen(QPen(QColor(130, 20, 20), 1));
            p.setBrush(QColor(210, 40, 40));
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
        },
        [](QPainter &p) {
            p.setPen(QPen(QColor(130, 20, 20), 1));
            p.setBrush(QColor(230, 40, 40));
            p.drawEllipse(QPointF(8, 8), 6, 6);
        },
    };
    QList<QIcon> icons;
    for (const TDraw &d : draws)
        icons << Draw(d);
    return icons;
}
