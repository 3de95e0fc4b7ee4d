#pragma once
// Draws a ChartModel with QPainter: panel, bevels, title, plot area with
// grid, series in their order, axes with ticks, labels and titles. Used by
// ChartWidget on screen and for a picture of the chart (QImage), and by
// tests without any widget.

#include "platform/widgets/ChartModel.h"
#include "platform/widgets/ChartTicks.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <optional>

class QPainter;

namespace platform {

// Where a chart of a given size puts its plot and how pixels and values
// map onto each other. The visible ranges' ends map onto the first and last
// pixel of the plot (x to the right, y upwards).
struct ChartLayout {
    QRect bounds;
    QRect plot;
    ChartRange x{0.0, 1.0};
    ChartRange y{0.0, 1.0};
    ChartTicks xTicks;
    ChartTicks yTicks;

    // False when the chart is too small to have a plot; then nothing maps.
    bool isValid() const { return plot.width() >= 2 && plot.height() >= 2; }
    double xToPixel(double vx) const;
    double yToPixel(double vy) const;
    QPointF toPixel(double vx, double vy) const { return {xToPixel(vx), yToPixel(vy)}; }
    double pixelToX(double px) const;
    double pixelToY(double py) const;
    QPointF toValue(const QPointF &pixel) const { return {pixelToX(pixel.x()), pixelToY(pixel.y())}; }
};

// Ranges to draw instead of the axes' own, for the steps of an animation.
struct ChartViewRanges {
    ChartRange x;
    ChartRange y;
};

class ChartRenderer {
public:
    // The layout of the model drawn into bounds (needs a QGuiApplication for
    // the font metrics).
    static ChartLayout layout(const ChartModel &model, const QRect &bounds,
                              const std::optional<ChartViewRanges> &view = std::nullopt);
    // Draws the model into bounds and returns the layout it used.
    static ChartLayout render(QPainter &painter, const ChartModel &model, const QRect &bounds,
                              const std::optional<ChartViewRanges> &view = std::nullopt);
    // The chart drawn at the given size, as a picture (32-bit RGB). An empty
    // size gives a null image.
    static QImage renderImage(const ChartModel &model, const QSize &size);
};

} // namespace platform
