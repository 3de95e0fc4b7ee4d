#pragma once
// A chart on screen: shows its ChartModel and turns the mouse into zoom
// and pan.
//
// Mouse (within the plot, each part switchable):
// - left drag from upper left to lower right, at least kMinimumZoomPixels
//   both ways: zooms both axes to the rectangle (model().zoom);
// - left drag of that length in any other direction: undoes the zoom
//   (model().undoZoom);
// - a shorter left press and release: clicked() (the caller decides what a
//   click does, e.g. undo the zoom);
// - right drag: pans both axes (model().pan) while the mouse moves;
// - double click (left): doubleClicked() with the point in axis values.
// Every press and release is reported with its button and position, for
// callers that open a menu when the right button is released exactly where
// it was pressed (see mousePressed / mouseReleased).

#include "platform/widgets/ChartModel.h"
#include "platform/widgets/ChartRenderer.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace platform {

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumZoomPixels = 16;

    explicit ChartWidget(QWidget *parent = nullptr);
    ~ChartWidget() override;

    ChartModel &model() { return m_model; }
    const ChartModel &model() const { return m_model; }

    // Left-drag zoom (with its undo by a reverse drag) and right-drag pan.
    bool isZoomEnabled() const { return m_zoomEnabled; }
    void setZoomEnabled(bool on);
    bool isPanEnabled() const { return m_panEnabled; }
    void setPanEnabled(bool on);
    // A zoom or undo by the mouse moves the axes there in this many painted
    // steps (0: at once). The model holds the final ranges from the start.
    int zoomAnimationSteps() const { return m_animationSteps; }
    void setZoomAnimationSteps(int steps);

    // The layout at the present size (plot rectangle, value mapping).
    ChartLayout chartLayout() const;
    // A widget position in axis values (the plot's mapping extended beyond it).
    QPointF mapToValue(const QPoint &pos) const;

    // The chart at its present size as a picture, as the screen shows it
    // without the mouse's rubber band.
    QImage toImage() const;

    // The rubber band of a left drag in progress (empty when none).
    QRect rubberBand() const;

signals:
    void clicked();
    void doubleClicked(QPointF value, QPoint pos);
    void mousePressed(Qt::MouseButton button, QPoint pos);
    void mouseReleased(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Zoom, Pan, Click };
    void startAnimation(const ChartViewRanges &from);
    void animationStep();

    ChartModel m_model;
    bool m_zoomEnabled = true;
    bool m_panEnabled = true;
    int m_animationSteps = 0;

    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QPoint m_lastPos;
    bool m_doublePress = false; // the press of a double click: no click on its release

    // Ranges drawn by the last paint, where an animation starts from.
    std::optional<ChartViewRanges> m_shown;
    std::optional<ChartViewRanges> m_animFrom;
    int m_animStep = 0;
    QTimer m_animTimer;
};

} // namespace platform
