/*
 * Works out where a chart's title, plot and axes go inside a rectangle, and paints a ChartModel
 * there. layout() first takes the value ranges, either an animation's view ranges or each axis'
 * visibleRange(). It then shrinks the bevelled, margined content rectangle by the title and the
 * axes' labels and titles, choosing tick steps from the label font's metrics. The left ticks are
 * chosen first, because the widest left label sets where the plot starts and so the width the
 * bottom ticks get. render() calls layout() and paints from back to front: panel, bevels, title,
 * plot fill, grid, series clipped to the plot, frame, then axes. It returns the layout so a caller
 * can map pixels of that drawing back to values.
 */
#include "platform/widgets/ChartRenderer.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace platform {

// ---------------------------------------------------------------- layout

double ChartLayout::xToPixel(double vx) const
{
    // x.min lands on plot.left() and x.max on the plot's last pixel. Example: x 0..10, plot left
    // 50, width 101: value 5 gives 50 + 0.5 * 100 = 100. A zero span gives an infinite or NaN
    // pixel, which the drawing code tests with std::isfinite.
    const double span = x.max - x.min;
    return plot.left() + (vx - x.min) / span * (plot.width() - 1);
}

double ChartLayout::yToPixel(double vy) const
{
    const double span = y.max - y.min;
    // Pixels grow downwards, so y.min lands on plot.bottom() and y.max on plot.bottom() - (height
    // - 1), the plot's top row.
    return plot.bottom() - (vy - y.min) / span * (plot.height() - 1);
}

double ChartLayout::pixelToX(double px) const
{
    // With fewer than 2 pixels the divisor plot.width() - 1 would be 0 or negative, so the minimum
    // is returned instead.
    if (!isValid())
        return x.min;
    // Inverse of xToPixel. With the example above, pixel 100 gives 0 + 50 / 100 * 10 = 5.
    return x.min + (px - plot.left()) / (plot.width() - 1) * (x.max - x.min);
}

double ChartLayout::pixelToY(double py) const
{
    if (!isValid())
        return y.min;
    return y.min + (plot.bottom() - py) / (plot.height() - 1) * (y.max - y.min);
}

namespace {

constexpr int kLabelGap = 3;   // between a tick and its label
constexpr int kTitleGap = 4;   // around titles
constexpr QRgb kGridColor = 0xffc8c8c8;

// A bevel takes one pixel on each side. layout() and render() both inset by this, so their content
// rectangles agree.
int bevelWidth(ChartBevel b) { return b == ChartBevel::None ? 0 : 1; }

// Minor ticks are half a major tick, at least 2 pixels: a tick length of 4 gives 2, and 7 gives 3.
int minorLength(const ChartAxis &axis) { return std::max(2, axis.tickLength() / 2); }

// 0 when there are no major ticks, so a plot too small for ticks reserves no label column.
double widestLabel(const QFontMetricsF &fm, const ChartTicks &ticks)
{
    double w = 0.0;
    for (const double v : ticks.major)
        w = std::max(w, fm.horizontalAdvance(chartTickLabel(v, ticks.decimals)));
    return w;
}

// The bottom axis' ticks for a plot of the given width: labels at least
// their own width apart plus a gap, measured on the labels of the step
// chosen (two passes, since the step decides the labels).
ChartTicks bottomTicks(const ChartAxis &axis, const ChartRange &r, int plotWidth,
                       const QFontMetricsF &fm)
{
    // The loop starts with room for four digits plus 8 pixels. When the chosen step's widest label
    // needs more, it reruns with that spacing. After three passes the last ticks are kept even if
    // they are still too tight.
    const double pixels = plotWidth - 1;
    double spacing = fm.horizontalAdvance(QStringLiteral("0000")) + 8;
    ChartTicks t;
    for (int pass = 0; pass < 3; ++pass) {
        t = computeChartTicks(r.min, r.max, pixels, spacing, axis.labelIncrement(),
                              axis.minorTickCount());
        const double needed = widestLabel(fm, t) + 8;
        if (needed <= spacing)
            break;
        spacing = needed;
    }
    return t;
}

ChartTicks leftTicks(const ChartAxis &axis, const ChartRange &r, int plotHeight,
                     const QFontMetricsF &fm)
{
    // Vertical labels need 1.6 line heights between them. One pass is enough, since a label's
    // height does not depend on the step.
    return computeChartTicks(r.min, r.max, plotHeight - 1, fm.height() * 1.6,
                             axis.labelIncrement(), axis.minorTickCount());
}

} // namespace

ChartLayout ChartRenderer::layout(const ChartModel &model, const QRect &bounds,
                                  const std::optional<ChartViewRanges> &view)
{
    ChartLayout l;
    l.bounds = bounds;
    l.x = view ? view->x : model.bottomAxis().visibleRange();
    l.y = view ? view->y : model.leftAxis().visibleRange();

    const QFontMetricsF labelFm(model.labelFont());
    const QFontMetricsF titleFm(model.titleFont());
    const ChartAxis &left = model.leftAxis();
    const ChartAxis &bottom = model.bottomAxis();
    const double labelH = labelFm.height();

    const int bevels = bevelWidth(model.outerBevel()) + bevelWidth(model.innerBevel());
    // layout() and render() build this rectangle the same way, so the title lines drawn by
    // render() fall in the room reserved here.
    const QRect content = bounds.adjusted(bevels, bevels, -bevels, -bevels)
                              .marginsRemoved(model.margins());

    int top = content.top();
    // Without a title, a visible left axis still needs half a label height, because its top label
    // is centred on the plot's top row.
    if (model.isTitleVisible() && !model.titleLines().isEmpty())
        top += int(std::ceil(titleFm.height() * model.titleLines().size())) + kTitleGap;
    else if (left.isVisible())
        top += int(std::ceil(labelH / 2)); // room for the top label's upper half

    int bottomEdge = content.bottom();
    if (bottom.isVisible()) {
        // The bottom axis takes its tick, the gap and one label line; a title adds one more line
        // and a gap.
        bottomEdge -= bottom.tickLength() + kLabelGap + int(std::ceil(labelH));
        if (!bottom.title().isEmpty())
            bottomEdge -= int(std::ceil(labelH)) + kTitleGap;
    } else if (left.isVisible()) {
        bottomEdge -= int(std::ceil(labelH / 2));
    }
    // Counts pixels inclusively; top and bottomEdge are both rows of the plot.
    const int plotHeight = bottomEdge - top + 1;

    int leftEdge = content.left();
    // Below 2 rows yTicks stays empty, widestLabel() gives 0 and the left axis reserves only its
    // tick, gap and title.
    if (plotHeight >= 2)
        l.yTicks = leftTicks(left, l.y, plotHeight, labelFm);
    if (left.isVisible()) {
        leftEdge += left.tickLength() + kLabelGap + int(std::ceil(widestLabel(labelFm, l.yTicks)));
        if (!left.title().isEmpty())
            leftEdge += int(std::ceil(labelH)) + kTitleGap;
        leftEdge += 1;
    }

    int rightEdge = content.right();
    if (plotHeight >= 2 && rightEdge - leftEdge + 1 >= 2) {
        // The bottom ticks get the width left over once the left label column is taken.
        l.xTicks = bottomTicks(bottom, l.x, rightEdge - leftEdge + 1, labelFm);
        if (bottom.isVisible() && !l.xTicks.major.empty()) {
            // The outermost labels are centred on their ticks: keep them
            // inside the chart.
            l.plot = QRect(QPoint(leftEdge, top), QPoint(rightEdge, bottomEdge));
            const double lastX = l.xToPixel(l.xTicks.major.back());
            const double lastHalf =
                labelFm.horizontalAdvance(chartTickLabel(l.xTicks.major.back(), l.xTicks.decimals)) / 2;
            // Example: last tick at pixel 395, half label 12, content right 400: ceil(7) = 7, and
            // the plot loses 7 pixels on the right. Only this one correction is made; the
            // recomputed ticks are not measured again.
            const int overRight = int(std::ceil(lastX + lastHalf - content.right()));
            const double firstX = l.xToPixel(l.xTicks.major.front());
            const double firstHalf =
                labelFm.horizontalAdvance(chartTickLabel(l.xTicks.major.front(), l.xTicks.decimals)) / 2;
            const int overLeft = int(std::ceil(content.left() - (firstX - firstHalf)));
            if (overRight > 0 || overLeft > 0) {
                rightEdge -= std::max(0, overRight);
                leftEdge += std::max(0, overLeft);
                // With under 2 pixels left, the old ticks stay and the plot turns invalid below,
                // which clears them.
                if (rightEdge - leftEdge + 1 >= 2)
                    l.xTicks = bottomTicks(bottom, l.x, rightEdge - leftEdge + 1, labelFm);
            }
        }
    }

    l.plot = QRect(QPoint(leftEdge, top), QPoint(rightEdge, bottomEdge));
    // A plot too small to map gets no ticks, and render() draws neither grid, series nor axes for
    // it.
    if (!l.isValid()) {
        l.xTicks = {};
        l.yTicks = {};
    }
    return l;
}

// --------------------------------------------------------------- drawing

namespace {

void drawBevel(QPainter &p, QRect r, ChartBevel bevel)
{
    // A bevel needs at least 2 pixels each way, so its two edge colours do not fall on the same
    // line.
    if (bevel == ChartBevel::None || r.width() < 2 || r.height() < 2)
        return;
    const QColor light(255, 255, 255);
    const QColor dark(128, 128, 128);
    // Raised: light top and left, dark bottom and right. Lowered swaps them.
    const QColor &topLeft = bevel == ChartBevel::Raised ? light : dark;
    const QColor &bottomRight = bevel == ChartBevel::Raised ? dark : light;
    // A width-0 pen draws a one-pixel cosmetic line.
    p.setPen(QPen(topLeft, 0));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QPen(bottomRight, 0));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Cuts the segment a-b to the rectangle (Liang-Barsky). False when nothing
// of it lies inside.
bool clipSegment(QPointF &a, QPointF &b, const QRectF &r)
{
    // t runs from 0 at a to 1 at b. For each edge, p[i] == 0 means the segment is parallel to it,
    // and it lies wholly outside when q[i] < 0. p[i] < 0 enters the rectangle and raises t0; p[i]
    // > 0 leaves it and lowers t1. The segment is rejected once t0 would pass t1. Example: a
    // (0,5), b (20,5), left edge 10: t = -10 / -20 = 0.5, so a becomes (10,5).
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    // a is overwritten first, so both ends are computed from a copy of the start.
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

bool finitePoint(const QPointF &p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

void drawLineSeries(QPainter &p, const ChartSeries &s, const ChartLayout &l)
{
    // A series with one point draws nothing.
    if (s.count() < 2)
        return;
    // The plot's pixel centres run from left..right and top..bottom.
    const QRectF clip(QPointF(l.plot.left(), l.plot.top()), QPointF(l.plot.right(), l.plot.bottom()));
    QVarLengthArray<QLineF, 256> run;
    QColor runColor;
    // Segments of the same colour are collected and drawn in one drawLines() call; a colour change
    // draws the run first. runColor starts invalid, so the first segment's flush finds an empty
    // run and draws nothing.
    auto flush = [&]() {
        if (run.isEmpty())
            return;
        p.setPen(QPen(runColor, 0));
        p.drawLines(run.constData(), int(run.size()));
        run.clear();
    };
    QPointF prev = l.toPixel(s.x(0), s.y(0));
    for (int i = 1; i < s.count(); ++i) {
        const QPointF cur = l.toPixel(s.x(i), s.y(i));
        // A point that is NaN or maps to an infinite pixel drops the segments on both sides of it,
        // leaving a gap.
        if (finitePoint(prev) && finitePoint(cur)) {
            QPointF a = prev, b = cur;
            if (clipSegment(a, b, clip)) {
                const QColor c = s.pointColor(i); // a segment takes its end point's colour
                if (c != runColor) {
                    flush();
                    runColor = c;
                }
                // Whole pixels: a value lands on the pixel nearest to it.
                run.append(QLineF(std::round(a.x()), std::round(a.y()), std::round(b.x()),
                                  std::round(b.y())));
            }
        }
        // prev moves on even when the segment was skipped, so the next segment starts from this
        // point.
        prev = cur;
    }
    flush();
}

void drawBarSeries(QPainter &p, const ChartSeries &s, const ChartLayout &l, int widthPercent)
{
    // The pixel width of one x unit, the room per place. Example: x 0..10 over 101 pixels gives
    // 10; at 70 percent, half is 3.5 and a bar at pixel 100 spans pixels 97 to 104 after rounding
    // (96.5 rounds up).
    const double placeWidth = std::fabs(l.xToPixel(1.0) - l.xToPixel(0.0));
    if (!std::isfinite(placeWidth))
        return;
    const double half = placeWidth * widthPercent / 200.0;
    const QRectF plot(l.plot);
    // Bars start at the pixel of value 0. When 0 lies outside the range, the intersection below
    // cuts the bar at the plot's edge.
    const double base = l.yToPixel(0.0);
    for (int i = 0; i < s.count(); ++i) {
        const double cx = l.xToPixel(s.x(i));
        const double top = l.yToPixel(s.y(i));
        if (!std::isfinite(cx) || !std::isfinite(top) || !std::isfinite(base))
            continue;
        // Whole pixels, so neighbouring bars keep equal widths.
        const double x0 = std::round(cx - half);
        const double x1 = std::round(cx + half);
        QRectF bar(QPointF(x0, std::round(std::min(top, base))),
                   QPointF(x1, std::round(std::max(top, base)) + 1));
        bar = bar.intersected(plot);
        if (bar.isEmpty())
            continue;
        p.fillRect(bar, s.pointColor(i));
        // The outline only goes on bars with room for fill inside it. The - 1 keeps the cosmetic
        // pen on the bar's own last column and row.
        if (bar.width() >= 3 && bar.height() >= 2) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(bar.adjusted(0, 0, -1, -1));
        }
    }
}

void drawGrid(QPainter &p, const ChartModel &m, const ChartLayout &l)
{
    QPen pen(QColor::fromRgb(kGridColor), 0, Qt::DotLine);
    p.setPen(pen);
    if (m.bottomAxis().isVisible() && m.bottomAxis().isGridVisible()) {
        for (const double v : l.xTicks.major) {
            // Grid lines on the plot's first or last pixel are skipped, and the others stop one
            // pixel short of the ends, leaving the frame alone.
            const int x = int(std::lround(l.xToPixel(v)));
            if (x > l.plot.left() && x < l.plot.right())
                p.drawLine(x, l.plot.top() + 1, x, l.plot.bottom() - 1);
        }
    }
    if (m.leftAxis().isVisible() && m.leftAxis().isGridVisible()) {
        for (const double v : l.yTicks.major) {
            const int y = int(std::lround(l.yToPixel(v)));
            if (y > l.plot.top() && y < l.plot.bottom())
                p.drawLine(l.plot.left() + 1, y, l.plot.right() - 1, y);
        }
    }
}

void drawLeftAxis(QPainter &p, const ChartModel &m, const ChartLayout &l)
{
    const ChartAxis &axis = m.leftAxis();
    const QFontMetricsF fm(m.labelFont());
    p.setFont(m.labelFont());
    p.setPen(QPen(Qt::black, 0));
    const int x0 = l.plot.left();
    for (const double v : l.yTicks.minor) {
        const int y = int(std::lround(l.yToPixel(v)));
        p.drawLine(x0 - minorLength(axis), y, x0 - 1, y);
    }
    // A label whose box reaches below the last drawn label's top would overlap it and is skipped;
    // its tick is still drawn.
    double lastTop = 1e300; // labels go upwards; skip one that would overlap
    double widest = 0.0;
    for (const double v : l.yTicks.major) {
        const int y = int(std::lround(l.yToPixel(v)));
        if (axis.tickLength() > 0)
            p.drawLine(x0 - axis.tickLength(), y, x0 - 1, y);
        const QString text = chartTickLabel(v, l.yTicks.decimals);
        const double w = fm.horizontalAdvance(text);
        widest = std::max(widest, w);
        // The box ends the label gap left of the tick and is centred on the tick's row.
        const QRectF box(x0 - axis.tickLength() - kLabelGap - w, y - fm.height() / 2, w, fm.height());
        if (box.bottom() > lastTop)
            continue;
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        lastTop = box.top();
    }
    if (!axis.title().isEmpty()) {
        // The rotated title's centre lies half a line left of the widest label, which counts
        // skipped labels too, and a title gap further. This matches the line and gap layout()
        // reserved.
        const double cx = x0 - axis.tickLength() - kLabelGap - widest - kTitleGap - fm.height() / 2;
        const double cy = l.plot.center().y();
        p.save();
        p.translate(cx, cy);
        p.rotate(-90);
        const double w = fm.horizontalAdvance(axis.title());
        p.drawText(QRectF(-w / 2 - 2, -fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter,
                   axis.title());
        p.restore();
    }
}

void drawBottomAxis(QPainter &p, const ChartModel &m, const ChartLayout &l)
{
    const ChartAxis &axis = m.bottomAxis();
    const QFontMetricsF fm(m.labelFont());
    p.setFont(m.labelFont());
    p.setPen(QPen(Qt::black, 0));
    const int y0 = l.plot.bottom();
    for (const double v : l.xTicks.minor) {
        const int x = int(std::lround(l.xToPixel(v)));
        p.drawLine(x, y0 + 1, x, y0 + minorLength(axis));
    }
    double lastRight = -1e300;
    for (const double v : l.xTicks.major) {
        const int x = int(std::lround(l.xToPixel(v)));
        if (axis.tickLength() > 0)
            p.drawLine(x, y0 + 1, x, y0 + axis.tickLength());
        const QString text = chartTickLabel(v, l.xTicks.decimals);
        const double w = fm.horizontalAdvance(text);
        const QRectF box(x - w / 2, y0 + axis.tickLength() + kLabelGap, w, fm.height());
        // A label starting less than 2 pixels after the last drawn one is skipped, its tick kept.
        if (box.left() < lastRight + 2)
            continue;
        p.drawText(box, Qt::AlignCenter, text);
        lastRight = box.right();
    }
    if (!axis.title().isEmpty()) {
        // The title sits one label line and a title gap below the labels, centred on the plot's
        // width.
        const double top = y0 + axis.tickLength() + kLabelGap + fm.height() + kTitleGap;
        p.drawText(QRectF(l.plot.left(), top, l.plot.width(), fm.height()), Qt::AlignCenter,
                   axis.title());
    }
}

} // namespace

ChartLayout ChartRenderer::render(QPainter &p, const ChartModel &m, const QRect &bounds,
                                  const std::optional<ChartViewRanges> &view)
{
    // Drawing uses the same layout it returns, so the caller's pixel-to-value mapping matches the
    // picture.
    const ChartLayout l = layout(m, bounds, view);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setClipRect(bounds);
    p.fillRect(bounds, m.panelColor());

    QRect bevelRect = bounds;
    drawBevel(p, bevelRect, m.outerBevel());
    // The inner bevel goes one pixel inside the outer one, or on the edge itself when there is no
    // outer bevel.
    bevelRect.adjust(bevelWidth(m.outerBevel()), bevelWidth(m.outerBevel()),
                     -bevelWidth(m.outerBevel()), -bevelWidth(m.outerBevel()));
    drawBevel(p, bevelRect, m.innerBevel());

    if (m.isTitleVisible() && !m.titleLines().isEmpty()) {
        const QFontMetricsF fm(m.titleFont());
        const int bevels = bevelWidth(m.outerBevel()) + bevelWidth(m.innerBevel());
        const QRect content =
            bounds.adjusted(bevels, bevels, -bevels, -bevels).marginsRemoved(m.margins());
        p.setFont(m.titleFont());
        p.setPen(m.titleColor());
        // Empty lines are not drawn but still take a line height, as layout() counted every line.
        double y = content.top();
        for (const QString &line : m.titleLines()) {
            if (!line.isEmpty())
                p.drawText(QRectF(content.left(), y, content.width(), fm.height()), Qt::AlignCenter,
                           line);
            y += fm.height();
        }
    }

    if (l.isValid()) {
        p.fillRect(l.plot, m.plotColor());
        drawGrid(p, m, l);

        p.save();
        // Series are clipped to the plot and painted in model order, so a later series covers an
        // earlier one. The restore lifts this clip before the frame and axes, which lie outside
        // it.
        p.setClipRect(l.plot);
        for (int i = 0; i < m.seriesCount(); ++i) {
            const ChartSeries &s = m.series(i);
            if (!s.isVisible())
                continue;
            if (s.kind() == ChartSeries::Kind::Bar)
                drawBarSeries(p, s, l, m.barWidthPercent());
            else
                drawLineSeries(p, s, l);
        }
        p.restore();

        // The frame is drawn only when at least one axis is shown.
        const bool anyAxis = m.leftAxis().isVisible() || m.bottomAxis().isVisible();
        if (anyAxis) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(l.plot.adjusted(0, 0, -1, -1));
        }
        if (m.leftAxis().isVisible())
            drawLeftAxis(p, m, l);
        if (m.bottomAxis().isVisible())
            drawBottomAxis(p, m, l);
    }
    p.restore();
    return l;
}

QImage ChartRenderer::renderImage(const ChartModel &model, const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    // RGB32 has no alpha channel. The image is filled with the panel colour before render() paints
    // over it, and end() finishes the painting before the image is returned.
    QImage image(size, QImage::Format_RGB32);
    image.fill(model.panelColor());
    QPainter p(&image);
    render(p, model, QRect(QPoint(0, 0), size));
    p.end();
    return image;
}

} // namespace platform
