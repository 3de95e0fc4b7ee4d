/*
 * Shows a ChartModel on screen and turns presses, drags and releases into zoom, undo and pan
 * requests on that model. A drag state chosen on the press decides what the following moves and
 * the release do, and the press and last positions give the rubber band drawn after each paint.
 * When the model reports a zoom or its undo, the widget blends from the ranges its last paint
 * showed toward the model's new visible ranges over m_animationSteps timer ticks, while the model
 * already holds the final ranges. ChartRenderer draws the chart; this file adds only the band.
 */
#include "platform/widgets/ChartWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

// With at most 100 steps an animation lasts about 1.5 seconds.
constexpr int kAnimationIntervalMs = 15;

// Linear blend of both ends: t = 0 gives a, t = 1 gives b; a = 0..10, b = 2..4 and t = 0.5 give
// 1..7.
ChartRange blend(const ChartRange &a, const ChartRange &b, double t)
{
    return {a.min + (b.min - a.min) * t, a.max + (b.max - a.max) * t};
}

} // namespace

ChartWidget::ChartWidget(QWidget *parent) : QWidget(parent)
{
    // Qt does not erase the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_animTimer.setInterval(kAnimationIntervalMs);
    connect(&m_animTimer, &QTimer::timeout, this, &ChartWidget::animationStep);
    // Every model change repaints; qOverload picks the update() that takes no arguments.
    connect(&m_model, &ChartModel::changed, this, qOverload<>(&QWidget::update));
    // The animation starts from what was last drawn, so with no paint yet, a hidden widget or zero
    // steps the new ranges simply appear.
    auto animate = [this]() {
        if (m_animationSteps > 0 && m_shown && isVisible())
            startAnimation(*m_shown);
    };
    connect(&m_model, &ChartModel::zoomed, this, animate);
    connect(&m_model, &ChartModel::zoomUndone, this, animate);
}

ChartWidget::~ChartWidget() = default;

void ChartWidget::setZoomEnabled(bool on) { m_zoomEnabled = on; }
void ChartWidget::setPanEnabled(bool on) { m_panEnabled = on; }
// 0 shows a zoom at once.
void ChartWidget::setZoomAnimationSteps(int steps) { m_animationSteps = std::clamp(steps, 0, 100); }

ChartLayout ChartWidget::chartLayout() const { return ChartRenderer::layout(m_model, rect()); }

QPointF ChartWidget::mapToValue(const QPoint &pos) const { return chartLayout().toValue(pos); }

QImage ChartWidget::toImage() const { return ChartRenderer::renderImage(m_model, size()); }

QRect ChartWidget::rubberBand() const
{
    // Both corners are clamped to the plot, so a drag that leaves the plot still draws its band
    // inside it.
    if (m_drag != Drag::Zoom)
        return QRect();
    const QRect plot = chartLayout().plot;
    auto clamp = [&](QPoint p) {
        return QPoint(std::clamp(p.x(), plot.left(), plot.right()),
                      std::clamp(p.y(), plot.top(), plot.bottom()));
    };
    return QRect(clamp(m_pressPos), clamp(m_lastPos)).normalized();
}

void ChartWidget::startAnimation(const ChartViewRanges &from)
{
    // Called during an animation, it starts again from step 0 at the given ranges.
    m_animFrom = from;
    m_animStep = 0;
    m_animTimer.start();
    update();
}

void ChartWidget::animationStep()
{
    // Once the last step is reached the start ranges are dropped, so the next paint draws the
    // model's ranges unblended.
    if (++m_animStep >= m_animationSteps) {
        m_animTimer.stop();
        m_animFrom.reset();
    }
    update();
}

void ChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    std::optional<ChartViewRanges> view;
    if (m_animFrom && m_animationSteps > 0) {
        // With 4 steps the paints use t = 0, 0.25, 0.5 and 0.75; the fourth tick ends the
        // animation and the model's ranges are drawn.
        const double t = double(m_animStep) / m_animationSteps;
        view = ChartViewRanges{blend(m_animFrom->x, m_model.bottomAxis().visibleRange(), t),
                               blend(m_animFrom->y, m_model.leftAxis().visibleRange(), t)};
    }
    const ChartLayout l = ChartRenderer::render(p, m_model, rect(), view);
    // The drawn ranges, blended ones too, so a zoom during an animation continues from the picture
    // on screen.
    m_shown = ChartViewRanges{l.x, l.y};

    const QRect band = rubberBand();
    if (!band.isEmpty()) {
        p.setPen(QPen(Qt::black, 0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so the right and bottom lines fall inside the band.
        p.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

void ChartWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    emit mousePressed(event->button(), pos);
    // A drag whose release never came (the widget was hidden under the
    // mouse, say) ends when no other button is held any more.
    if ((event->buttons() & ~event->button()) == Qt::NoButton)
        m_drag = Drag::None;
    if (m_drag != Drag::None)
        return; // one drag at a time; the other button is only reported
    // A left press outside the plot or with zoom off becomes a Click, so its short release still
    // emits clicked(); a right press without pan starts no drag.
    const ChartLayout l = chartLayout();
    const bool inPlot = l.isValid() && l.plot.contains(pos);
    m_pressPos = pos;
    m_lastPos = pos;
    m_doublePress = false;
    if (event->button() == Qt::LeftButton)
        m_drag = m_zoomEnabled && inPlot ? Drag::Zoom : Drag::Click;
    else if (event->button() == Qt::RightButton && m_panEnabled && inPlot)
        m_drag = Drag::Pan;
}

void ChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::Zoom) {
        m_lastPos = pos;
        update();
    } else if (m_drag == Drag::Pan) {
        const ChartLayout l = chartLayout();
        // Measured from the previous move, not from the press, so each move pans only by its own
        // distance.
        const QPoint d = pos - m_lastPos;
        m_lastPos = pos;
        if (l.isValid() && !d.isNull()) {
            // The picture follows the mouse: the ranges move against it.
            const double dx = -(l.pixelToX(d.x()) - l.pixelToX(0));
            // A difference of two mappings turns a pixel distance into a value distance, whatever
            // the plot's offset.
            const double dy = -(l.pixelToY(d.y()) - l.pixelToY(0));
            m_model.pan(dx, dy);
        }
    }
}

void ChartWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton && (m_drag == Drag::Zoom || m_drag == Drag::Click)) {
        const Drag drag = m_drag;
        m_drag = Drag::None;
        m_lastPos = pos;
        const QPoint d = pos - m_pressPos;
        const bool longDrag =
            std::abs(d.x()) >= kMinimumZoomPixels || std::abs(d.y()) >= kMinimumZoomPixels;
        const bool wasDouble = std::exchange(m_doublePress, false);
        // A zoom needs the drag to go right and down by at least kMinimumZoomPixels each way; the
        // corners are clamped to the plot before they are mapped to values.
        if (drag == Drag::Zoom && d.x() >= kMinimumZoomPixels && d.y() >= kMinimumZoomPixels) {
            const ChartLayout l = chartLayout();
            const QPoint a(std::clamp(m_pressPos.x(), l.plot.left(), l.plot.right()),
                           std::clamp(m_pressPos.y(), l.plot.top(), l.plot.bottom()));
            const QPoint b(std::clamp(pos.x(), l.plot.left(), l.plot.right()),
                           std::clamp(pos.y(), l.plot.top(), l.plot.bottom()));
            m_model.zoom(l.pixelToX(a.x()), l.pixelToX(b.x()), l.pixelToY(b.y()), l.pixelToY(a.y()));
        } else if (drag == Drag::Zoom && longDrag && (d.x() < 0 || d.y() < 0)) {
            m_model.undoZoom();
        } else if (!longDrag && !wasDouble) {
            emit clicked();
        }
        update();
    } else if (button == Qt::RightButton && m_drag == Drag::Pan) {
        m_drag = Drag::None;
    }
    // Reported for every button, also when no drag ended.
    emit mouseReleased(button, pos);
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Other buttons' double clicks count as ordinary presses.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    emit mousePressed(event->button(), pos);
    if ((event->buttons() & ~event->button()) == Qt::NoButton)
        m_drag = Drag::None;
    // The second left press becomes a Click marked as double; a drag still running with another
    // button is left alone.
    if (m_drag == Drag::None) {
        m_drag = Drag::Click;
        m_pressPos = pos;
        m_lastPos = pos;
        m_doublePress = true;
    }
    // The value comes from the plot's mapping, also for points outside the plot.
    emit doubleClicked(mapToValue(pos), pos);
}

} // namespace platform
