/*
 * Draws each picture of the main window's image list with QPainter on a 24-unit grid and hands it
 * out as a pixmap or as an icon of several sizes. MainImagePixmap picks the drawing function from
 * kDraw by index, scales the painter to the wanted size and paints onto a transparent square.
 * MainImage gathers 16, 24 and 32 pixel pixmaps into one icon. SetImageIndex and ImageIndex keep
 * the index in a dynamic property of the action, so a state shown by a picture can be read back
 * from the action. The order of kDraw has to follow the index values of the header's enumeration.
 */
#include "mainwindow/Images.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mainimages {

namespace {

// The one property name written by SetImageIndex and read by ImageIndex; both depend on this
// shared spelling.
const char *const kImageIndexProperty = "ImageIndex";

// Every picture is drawn on a 24 x 24 grid and scaled to the wanted size.
using Draw = void (*)(QPainter &);

// Round joins and caps keep corners and line ends smooth after scaling. The default width is in
// grid units: 1.2 becomes 0.8 pixels in a 16-pixel picture (1.2 × 16 / 24).
QPen pen(const QColor &c, qreal w = 1.2)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// A white sheet with a thin grey outline, shared by the printer and the two copy pictures.
void sheet(QPainter &p, QRectF r)
{
    p.setPen(pen(QColor(90, 90, 90), 1.0));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// The folder's back is an open path, which drawPath still fills as if it were closed. The lighter
// front flap is painted afterwards, so it covers the lower part of the back.
void drawOpen(QPainter &p)
{
    p.setPen(pen(QColor(150, 110, 20)));
    p.setBrush(QColor(240, 200, 90));
    QPainterPath back;
    back.moveTo(2, 20);
    back.lineTo(2, 5);
    back.lineTo(9, 5);
    back.lineTo(11, 7);
    back.lineTo(19, 7);
    back.lineTo(19, 10);
    p.drawPath(back);
    p.setBrush(QColor(252, 222, 120));
    p.drawPolygon(QPolygonF({QPointF(2, 20), QPointF(6, 10), QPointF(22, 10), QPointF(18, 20)}));
}

// Shared by Save and SaveAs. The body's top-right corner is cut from (18,3) to (21,6); the white
// shutter, the grey label and the dark slot are drawn in that order, so each lies on top of the
// one before it.
void floppy(QPainter &p)
{
    p.setPen(pen(QColor(20, 40, 110)));
    p.setBrush(QColor(60, 90, 180));
    QPainterPath body;
    body.moveTo(3, 3);
    body.lineTo(18, 3);
    body.lineTo(21, 6);
    body.lineTo(21, 21);
    body.lineTo(3, 21);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 3, 10, 6));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(6, 13, 12, 8));
    p.setBrush(QColor(20, 40, 110));
    p.drawRect(QRectF(12, 4, 2.5, 4));
}

void drawSave(QPainter &p)
{
    floppy(p);
}

// The pencil is painted after the floppy so it lies over the disk's lower right corner; its dark
// tip is a triangle on the pencil's edge from (13,20) to (15,22).
void drawSaveAs(QPainter &p)
{
    floppy(p);
    p.setPen(pen(QColor(120, 60, 0), 1.0));
    p.setBrush(QColor(250, 190, 60));
    p.drawPolygon(QPolygonF({QPointF(13, 20), QPointF(21, 12), QPointF(23, 14), QPointF(15, 22)}));
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(QPolygonF({QPointF(13, 20), QPointF(15, 22), QPointF(12, 23)}));
}

// The paper is drawn before the body, so only its top edge shows above it; a second sheet is then
// drawn over the body's lower edge, with two grey lines on it and a small green dot on the body.
void drawPrint(QPainter &p)
{
    sheet(p, QRectF(7, 2, 10, 8));
    p.setPen(pen(QColor(60, 60, 60)));
    p.setBrush(QColor(170, 170, 170));
    p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
    sheet(p, QRectF(6, 15, 12, 7));
    p.setPen(pen(QColor(120, 120, 120), 1.0));
    p.drawLine(QPointF(8, 18), QPointF(16, 18));
    p.drawLine(QPointF(8, 20), QPointF(14, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 170, 0));
    p.drawEllipse(QRectF(17.5, 11, 2.5, 2.5));
}

// A door with a knob, and a thick red arrow from the knob out to the right; both head strokes
// start at the tip (21,12) and go back 3.5 units at 45 degrees.
void drawExit(QPainter &p)
{
    p.setPen(pen(QColor(90, 50, 20)));
    p.setBrush(QColor(170, 110, 60));
    p.drawRect(QRectF(3, 2, 11, 20));
    p.setBrush(QColor(230, 190, 80));
    p.drawEllipse(QRectF(10.5, 11, 2, 2));
    p.setPen(pen(QColor(200, 0, 0), 2.2));
    p.drawLine(QPointF(12, 12), QPointF(21, 12));
    p.drawLine(QPointF(21, 12), QPointF(17.5, 8.5));
    p.drawLine(QPointF(21, 12), QPointF(17.5, 15.5));
}

void drawCopyTable(QPainter &p)
{
    for (const QPointF origin : {QPointF(2, 2), QPointF(8, 8)}) {
        const QRectF r(origin, QSizeF(13, 14));
        sheet(p, r);
        p.setPen(pen(QColor(70, 110, 190), 1.0));
        for (int row = 1; row < 4; ++row)
            p.drawLine(QPointF(r.left(), r.top() + row * 3.5), QPointF(r.right(), r.top() + row * 3.5));
        p.drawLine(QPointF(r.left() + 5, r.top()), QPointF(r.left() + 5, r.bottom()));
    }
}

// Uses the same two sheet positions as the table copy. The curve is built from the sheet's corner,
// so both sheets carry the same two-segment cubic curve.
void drawCopyChart(QPainter &p)
{
    for (const QPointF origin : {QPointF(2, 2), QPointF(8, 8)}) {
        const QRectF r(origin, QSizeF(13, 14));
        sheet(p, r);
        p.setPen(pen(QColor(0, 0, 160), 1.2));
        p.setBrush(Qt::NoBrush);
        QPainterPath curve;
        curve.moveTo(r.left() + 1.5, r.top() + 10);
        curve.cubicTo(r.left() + 4, r.top() + 1, r.left() + 6, r.top() + 1, r.left() + 8, r.top() + 8);
        curve.cubicTo(r.left() + 9, r.top() + 12, r.left() + 11, r.top() + 9, r.left() + 12, r.top() + 8);
        p.drawPath(curve);
    }
}

void drawReadDevice(QPainter &p)
{
    // The instrument.
    p.setPen(pen(QColor(40, 40, 40)));
    p.setBrush(QColor(230, 120, 20));
    p.drawRoundedRect(QRectF(2, 3, 9, 18), 2, 2);
    p.setBrush(QColor(120, 200, 255));
    p.drawRect(QRectF(3.5, 5, 6, 6));
    // The arrow towards the PC.
    p.setPen(pen(QColor(0, 140, 0), 2.2));
    p.drawLine(QPointF(12, 12), QPointF(21, 12));
    p.drawLine(QPointF(21, 12), QPointF(17.5, 8.5));
    p.drawLine(QPointF(21, 12), QPointF(17.5, 15.5));
}

// The viewfinder bump uses the body's brush. The lens is two concentric circles, both centred on
// (12,14): the outer one 9 units wide, the inner one 4 units wide.
void drawScreenshot(QPainter &p)
{
    p.setPen(pen(QColor(40, 40, 40)));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(2, 7, 20, 14), 2, 2);
    p.drawRect(QRectF(8, 4, 8, 3));
    p.setBrush(QColor(150, 200, 255));
    p.drawEllipse(QRectF(7.5, 9.5, 9, 9));
    p.setBrush(QColor(30, 60, 120));
    p.drawEllipse(QRectF(10, 12, 4, 4));
}

// The face is a circle centred on (12,12). The twelve ticks run from radius 8 to radius 9 at
// 30-degree steps (π/6). Using sin for x and minus cos for y puts hour 0 at the top and makes the
// angles run clockwise in y-down coordinates.
void drawClockSet(QPainter &p)
{
    p.setPen(pen(QColor(30, 30, 30), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    p.setPen(pen(QColor(30, 30, 30), 1.0));
    for (int h = 0; h < 12; ++h) {
        const double a = h * std::numbers::pi / 6;
        p.drawLine(QPointF(12 + 8 * std::sin(a), 12 - 8 * std::cos(a)),
                   QPointF(12 + 9 * std::sin(a), 12 - 9 * std::cos(a)));
    }
    p.setPen(pen(QColor(30, 30, 30), 1.8));
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.setPen(pen(QColor(200, 0, 0), 1.4));
    p.drawLine(QPointF(12, 12), QPointF(17, 14));
}

// Three rows of 9 × 5 bricks, built upwards from y = 19. Odd rows start half a brick later and one
// brick earlier, at x = 1 + 4.5 − 9 = −3.5. Each brick is clipped to x 1..23, and pieces 1 unit
// wide or less are skipped. For example, the first odd brick becomes 1..5.5, and the last even
// one, 19..28, becomes 19..23.
void drawMaterials(QPainter &p)
{
    p.setPen(pen(QColor(110, 40, 20), 1.0));
    p.setBrush(QColor(200, 90, 60));
    const double w = 9, h = 5;
    for (int row = 0; row < 3; ++row) {
        const double y = 19 - row * h;
        const double shift = (row % 2) ? 4.5 : 0;
        for (double x = 1 + shift - (row % 2 ? w : 0); x < 23; x += w) {
            const double left = std::max(1.0, x);
            const double right = std::min(23.0, x + w);
            if (right - left > 1)
                p.drawRect(QRectF(left, y - h, right - left, h));
        }
    }
    // The grey ground strip is drawn last, below the bottom row of bricks.
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(1, 19, 22, 3));
}

// A tall block with a lower annex on its right. Twelve 2-unit windows sit in a 4 × 3 grid with a
// 3.3 pitch across and a 3.5 pitch down, so the last column ends at 14.1, inside the block's right
// edge at 15; the door follows at the bottom.
void drawObjects(QPainter &p)
{
    p.setPen(pen(QColor(60, 60, 60), 1.0));
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(QRectF(4, 5, 11, 17));
    p.setBrush(QColor(160, 160, 175));
    p.drawRect(QRectF(15, 10, 6, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 230, 120));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(5.5 + col * 3.3, 7 + row * 3.5, 2, 2));
    p.setBrush(QColor(90, 60, 30));
    p.drawRect(QRectF(8.5, 19, 3, 3));
}

// The three 5-unit stripes exactly fill the 15-unit height. The outline is drawn afterwards with
// no brush, so the stripes stay visible.
void drawFlagRussian(QPainter &p)
{
    const QRectF r(1, 5, 22, 15);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 5), Qt::white);
    p.fillRect(QRectF(r.left(), r.top() + 5, r.width(), 5), QColor(0, 57, 166));
    p.fillRect(QRectF(r.left(), r.top() + 10, r.width(), 5), QColor(213, 43, 30));
    p.setPen(pen(QColor(120, 120, 120), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// Painted in layers: white diagonals 3.2 wide with thinner red ones over them, then a white
// upright cross 5 wide with a red one 3 wide on top, both centred on r.center() = (12,12.5). The
// clip keeps the thick diagonal pens inside the rectangle, and restore removes it again.
void drawFlagEnglish(QPainter &p)
{
    const QRectF r(1, 5, 22, 15);
    p.fillRect(r, QColor(1, 33, 105));
    p.save();
    p.setClipRect(r);
    p.setPen(pen(Qt::white, 3.2));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(pen(QColor(200, 16, 46), 1.2));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.fillRect(QRectF(r.center().x() - 2.5, r.top(), 5, r.height()), Qt::white);
    p.fillRect(QRectF(r.left(), r.center().y() - 2.5, r.width(), 5), Qt::white);
    p.fillRect(QRectF(r.center().x() - 1.5, r.top(), 3, r.height()), QColor(200, 16, 46));
    p.fillRect(QRectF(r.left(), r.center().y() - 1.5, r.width(), 3), QColor(200, 16, 46));
    p.restore();
}

// The font's pixel size is in grid units and so scales with the painter: 15 becomes 10 pixels at
// size 16. The letter is centred in the same rectangle as the circle.
void circleWithLetter(QPainter &p, const QString &letter)
{
    p.setPen(pen(QColor(20, 60, 150)));
    p.setBrush(QColor(40, 110, 220));
    p.drawEllipse(QRectF(2, 2, 20, 20));
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, letter);
}

void drawHelp(QPainter &p)
{
    circleWithLetter(p, QStringLiteral("?"));
}

void drawAbout(QPainter &p)
{
    circleWithLetter(p, QStringLiteral("i"));
}

void drawOn(QPainter &p)
{
    p.setPen(pen(QColor(0, 150, 0), 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(10, 19), QPointF(20, 5)}));
}

void drawOff(QPainter &p)
{
    p.setPen(pen(QColor(220, 0, 0), 3.5));
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
}

// A tapered bin body, then the lid and the handle over it, then three upright grooves drawn in a
// thinner grey pen.
void drawDelete(QPainter &p)
{
    p.setPen(pen(QColor(60, 60, 60)));
    p.setBrush(QColor(180, 180, 190));
    p.drawPolygon(QPolygonF({QPointF(5, 7), QPointF(19, 7), QPointF(17.5, 22), QPointF(6.5, 22)}));
    p.drawRect(QRectF(3, 4, 18, 3));
    p.drawRect(QRectF(9, 2, 6, 2));
    p.setPen(pen(QColor(90, 90, 90), 1.0));
    for (double x : {9.0, 12.0, 15.0})
        p.drawLine(QPointF(x, 10), QPointF(x, 19.5));
}

// The upright axis carries an arrow head at its top (3,2); the curve is two joined cubic segments
// that end at the right edge.
void drawChartUnit(QPainter &p)
{
    p.setPen(pen(QColor(40, 40, 40), 1.2));
    p.drawLine(QPointF(3, 2), QPointF(3, 21));
    p.drawLine(QPointF(3, 21), QPointF(22, 21));
    p.drawLine(QPointF(3, 2), QPointF(1.5, 5));
    p.drawLine(QPointF(3, 2), QPointF(4.5, 5));
    p.setPen(pen(QColor(0, 0, 160), 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath curve;
    curve.moveTo(4, 18);
    curve.cubicTo(8, 0, 11, 2, 13, 16);
    curve.cubicTo(15, 24, 18, 12, 22, 14);
    p.drawPath(curve);
}

// Subtracting the hole from the ellipse leaves the hole unpainted, so the background shows through
// it. The four dots take their colour and their centre from the same index i, each with radius 2.
void drawSkin(QPainter &p)
{
    p.setPen(pen(QColor(120, 80, 30)));
    p.setBrush(QColor(235, 200, 150));
    QPainterPath palette;
    palette.addEllipse(QRectF(2, 3, 20, 17));
    QPainterPath hole;
    hole.addEllipse(QRectF(13, 13, 4, 4));
    p.drawPath(palette.subtracted(hole));
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(220, 0, 0), QColor(0, 160, 0), QColor(0, 70, 220), QColor(240, 200, 0)};
    const QPointF places[] = {QPointF(7, 8), QPointF(12, 6.5), QPointF(17, 8.5), QPointF(6.5, 13.5)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        p.drawEllipse(places[i], 2, 2);
    }
}

// Four bars stand on the baseline y = 21 at a 5-unit pitch, each as tall as its entry in heights.
// The red horizontal line is drawn afterwards, over the bars.
void drawAveraging(QPainter &p)
{
    p.setPen(pen(QColor(0, 0, 90), 1.0));
    p.setBrush(QColor(0, 0, 160));
    const double heights[] = {10, 15, 8, 13};
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(3 + i * 5, 21 - heights[i], 3.5, heights[i]));
    p.setPen(pen(QColor(220, 0, 0), 1.6));
    p.drawLine(QPointF(1.5, 10.5), QPointF(22.5, 10.5));
}

// Indexed by the header's enumeration and sized Count; the list gives 22 functions, one for each
// value from Open (0) to SaveAs (21), in the same order.
const Draw kDraw[Count] = {
    drawOpen,      drawSave,   drawPrint,       drawExit,        drawCopyTable, drawCopyChart,
    drawReadDevice, drawScreenshot, drawClockSet, drawMaterials, drawObjects,   drawFlagRussian,
    drawFlagEnglish, drawHelp, drawAbout,       drawOn,          drawOff,       drawDelete,
    drawChartUnit, drawSkin,   drawAveraging,   drawSaveAs,
};

} // namespace

// A negative or too large index, or a size of 0 or less, gives a null pixmap. The transparent fill
// leaves everything outside the shapes see-through. The scale maps the 24-unit grid onto the size:
// at 16 the factor is 0.667, so the point (24,24) lands on (16,16).
QPixmap MainImagePixmap(int index, int size)
{
    if (index < 0 || index >= Count || size <= 0)
        return QPixmap();
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(size / 24.0, size / 24.0);
    kDraw[index](p);
    return pm;
}

// Three separate pixmaps let the icon use a picture drawn at each of these sizes, without scaling
// one picture. An out-of-range index leaves the icon empty.
QIcon MainImage(int index)
{
    QIcon icon;
    if (index < 0 || index >= Count)
        return icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(MainImagePixmap(index, size));
    return icon;
}

// A null action is ignored. The index is stored even when it is out of range; MainImage then gives
// an empty icon, which is how −1 removes the picture.
void SetImageIndex(QAction *action, int index)
{
    if (!action)
        return;
    action->setProperty(kImageIndexProperty, index);
    action->setIcon(MainImage(index));
}

// A null action or a property that was never set gives −1.
int ImageIndex(const QAction *action)
{
    if (!action)
        return -1;
    const QVariant v = action->property(kImageIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

} // namespace mainimages
