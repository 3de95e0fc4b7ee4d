// The chart widget under the offscreen platform: mouse drags, clicks and
// double clicks sent as events, and the drawing checked pixel by pixel.

#include <gtest/gtest.h>

#include "platform/widgets/ChartWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace platform;

// fontconfig keeps its configuration until the process ends; that is not a
// leak of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

const QColor kKept(0, 0, 160);
const QColor kRejected(255, 144, 144);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ChartWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "test_chart_widget";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives until the process ends
        }
    }
};

void send(QWidget &w, QEvent::Type type, Qt::MouseButton button, QPoint pos,
          Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// A press, moves in a few steps, and a release.
void drag(QWidget &w, Qt::MouseButton button, QPoint from, QPoint to)
{
    send(w, QEvent::MouseButtonPress, button, from, button);
    for (int i = 1; i <= 4; ++i)
        send(w, QEvent::MouseMove, Qt::NoButton, from + (to - from) * i / 4, button);
    send(w, QEvent::MouseButtonRelease, button, to);
}

// The impact chart of a series: fifteen line series, the zero line, the
// layout the main window gives it.
void setUpSignalChart(ChartModel &m)
{
    m.setMargins(QMargins(0, 0, 2, 0));
    m.bottomAxis().setLabelIncrement(20);
    m.bottomAxis().setTickLength(5);
    m.leftAxis().setTickLength(5);
    m.leftAxis().setTitle(QStringLiteral("Voltage, mV"));
    for (int k = 0; k < 15; ++k)
        m.addSeries(ChartSeries::Kind::Line, kKept);
    m.addSeries(ChartSeries::Kind::Line, Qt::black);
}

// Curve k: 250 samples from -39 us, one per microsecond.
void fillCurve(ChartModel &m, int k, double (*f)(double), bool rejected)
{
    ChartSeries &s = m.series(k);
    s.clear();
    double x = -40;
    for (int i = 0; i < 250; ++i) {
        x += 1;
        s.addXY(x, f(x), rejected ? kRejected : QColor());
    }
}

void plotZeroLine(ChartModel &m)
{
    ChartSeries &zero = m.series(15);
    zero.clear();
    zero.addXY(0, 0);
    zero.addXY(m.maxXValue(), 0);
}

double pulse(double t) { return t < 0 ? 0 : 300 * std::sin(t / 25) * std::exp(-t / 60); }

class SignalChartWidget : public ChartWidgetTest {
protected:
    void SetUp() override
    {
        w.resize(600, 300);
        setUpSignalChart(w.model());
        fillCurve(w.model(), 0, pulse, false);
        plotZeroLine(w.model());
        l = w.chartLayout();
        ASSERT_TRUE(l.isValid());
        x0 = w.model().bottomAxis().range();
        y0 = w.model().leftAxis().range();
    }
    QPoint inPlot(int dx, int dy) const { return l.plot.topLeft() + QPoint(dx, dy); }

    ChartWidget w;
    ChartLayout l;
    ChartRange x0, y0;
};

// ------------------------------------------------------------------ mouse

TEST_F(SignalChartWidget, LeftDragDownRightZoomsToTheRectangleAndBackUndoes)
{
    int zooms = 0, clicks = 0, undos = 0;
    QObject::connect(&w.model(), &ChartModel::zoomed, [&] { ++zooms; });
    QObject::connect(&w.model(), &ChartModel::zoomUndone, [&] { ++undos; });
    QObject::connect(&w, &ChartWidget::clicked, [&] { ++clicks; });

    const QPoint a = inPlot(60, 30), b = inPlot(260, 150);
    drag(w, Qt::LeftButton, a, b);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(w.model().isZoomed());
    const ChartRange x = w.model().bottomAxis().range();
    const ChartRange y = w.model().leftAxis().range();
    EXPECT_NEAR(x.min, l.pixelToX(a.x()), 1e-9);
    EXPECT_NEAR(x.max, l.pixelToX(b.x()), 1e-9);
    EXPECT_NEAR(y.min, l.pixelToY(b.y()), 1e-9);
    EXPECT_NEAR(y.max, l.pixelToY(a.y()), 1e-9);
    EXPECT_TRUE(w.rubberBand().isEmpty());

    // The other way round (and a drag up-right, too) undoes the zoom.
    drag(w, Qt::LeftButton, inPlot(300, 200), inPlot(100, 40));
    EXPECT_FALSE(w.model().isZoomed());
    EXPECT_EQ(w.model().bottomAxis().range(), x0);
    EXPECT_EQ(w.model().leftAxis().range(), y0);
    drag(w, Qt::LeftButton, a, b);
    drag(w, Qt::LeftButton, inPlot(100, 150), inPlot(300, 40));
    EXPECT_FALSE(w.model().isZoomed());
    EXPECT_EQ(undos, 2);
    EXPECT_EQ(clicks, 0);
}

TEST_F(SignalChartWidget, RubberBandFollowsTheMouseInsideThePlot)
{
    const QPoint a = inPlot(60, 30);
    send(w, QEvent::MouseButtonPress, Qt::LeftButton, a, Qt::LeftButton);
    send(w, QEvent::MouseMove, Qt::NoButton, QPoint(5000, 5000), Qt::LeftButton);
    EXPECT_EQ(w.rubberBand(), QRect(a, l.plot.bottomRight()));
    send(w, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5000, 5000));
    // The rectangle was cut to the plot: the zoom reaches the axes' ends.
    EXPECT_NEAR(w.model().bottomAxis().maximum(), x0.max, 1e-9);
    EXPECT_NEAR(w.model().leftAxis().minimum(), y0.min, 1e-9);
}

TEST_F(SignalChartWidget, ShortClickIsAClickThatTheCallerTurnsIntoUndo)
{
    int clicks = 0;
    QObject::connect(&w, &ChartWidget::clicked, [&] {
        ++clicks;
        w.model().undoZoom();
    });
    drag(w, Qt::LeftButton, inPlot(60, 30), inPlot(260, 150));
    ASSERT_TRUE(w.model().isZoomed());
    struct Case {
        QPoint from, to;
        int clicks;
    };
    const std::vector<Case> cases = {
        {inPlot(50, 50), inPlot(50, 50), 1},  // no movement
        {inPlot(50, 50), inPlot(60, 45), 1},  // shorter than a zoom
        {QPoint(1, 1), QPoint(3, 3), 1},      // outside the plot
        {QPoint(1, 1), QPoint(300, 200), 0},  // a long drag from outside: nothing
    };
    for (const auto &c : cases) {
        clicks = 0;
        drag(w, Qt::LeftButton, c.from, c.to);
        EXPECT_EQ(clicks, c.clicks) << c.from.x() << "," << c.from.y() << " -> " << c.to.x();
    }
    EXPECT_FALSE(w.model().isZoomed());
    EXPECT_EQ(w.model().bottomAxis().range(), x0);
}

TEST_F(SignalChartWidget, RightDragPansAndRightClickInPlaceIsReportedForTheMenu)
{
    // What the main window does: remember the press, open the menu only
    // when the right button comes up exactly there.
    std::optional<QPoint> pressed, menuAt;
    int pans = 0;
    QObject::connect(&w, &ChartWidget::mousePressed, [&](Qt::MouseButton, QPoint p) { pressed = p; });
    QObject::connect(&w, &ChartWidget::mouseReleased, [&](Qt::MouseButton b, QPoint p) {
        if (b == Qt::RightButton && pressed && p == *pressed)
            menuAt = p;
    });
    QObject::connect(&w.model(), &ChartModel::panned, [&] { ++pans; });

    const QPoint a = inPlot(200, 100);
    drag(w, Qt::RightButton, a, a + QPoint(40, -20));
    EXPECT_FALSE(menuAt);
    EXPECT_EQ(pans, 4);
    const double xPerPixel = (x0.max - x0.min) / (l.plot.width() - 1);
    const double yPerPixel = (y0.max - y0.min) / (l.plot.height() - 1);
    // The picture moved right and up with the mouse (within a pixel: the
    // plot's width follows the left labels, which change while panning).
    EXPECT_NEAR(w.model().bottomAxis().minimum(), x0.min - 40 * xPerPixel, xPerPixel);
    EXPECT_NEAR(w.model().leftAxis().minimum(), y0.min - 20 * yPerPixel, yPerPixel);
    EXPECT_TRUE(w.model().undoZoom());
    EXPECT_EQ(w.model().bottomAxis().range(), x0);

    // Press and release one pixel apart: no menu. In place: the menu.
    send(w, QEvent::MouseButtonPress, Qt::RightButton, a, Qt::RightButton);
    send(w, QEvent::MouseButtonRelease, Qt::RightButton, a + QPoint(1, 0));
    EXPECT_FALSE(menuAt);
    send(w, QEvent::MouseButtonPress, Qt::RightButton, a, Qt::RightButton);
    send(w, QEvent::MouseButtonRelease, Qt::RightButton, a);
    ASSERT_TRUE(menuAt);
    EXPECT_EQ(*menuAt, a);
}

TEST_F(SignalChartWidget, DoubleClickGivesOneClickThenTheDoubleClickInValues)
{
    std::vector<QString> order;
    QPointF value;
    QObject::connect(&w, &ChartWidget::clicked, [&] { order.push_back(QStringLiteral("click")); });
    QObject::connect(&w, &ChartWidget::doubleClicked, [&](QPointF v, QPoint) {
        order.push_back(QStringLiteral("double"));
        value = v;
    });
    const QPoint p = inPlot(150, 80);
    send(w, QEvent::MouseButtonPress, Qt::LeftButton, p, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    send(w, QEvent::MouseButtonDblClick, Qt::LeftButton, p, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("click"), QStringLiteral("double")}));
    EXPECT_NEAR(value.x(), l.pixelToX(p.x()), 1e-9);
    EXPECT_NEAR(value.y(), l.pixelToY(p.y()), 1e-9);
}

TEST_F(ChartWidgetTest, WithZoomAndPanOffDragsChangeNothing)
{
    ChartWidget w;
    w.resize(450, 42);
    w.setZoomEnabled(false);
    w.setPanEnabled(false);
    w.model().leftAxis().setVisible(false);
    w.model().bottomAxis().setVisible(false);
    w.model().addSeries(ChartSeries::Kind::Bar, kKept).add(5);
    int clicks = 0;
    QObject::connect(&w, &ChartWidget::clicked, [&] { ++clicks; });
    drag(w, Qt::LeftButton, QPoint(10, 5), QPoint(200, 40));
    drag(w, Qt::RightButton, QPoint(200, 20), QPoint(100, 10));
    EXPECT_FALSE(w.model().isZoomed());
    EXPECT_EQ(clicks, 0);
    drag(w, Qt::LeftButton, QPoint(10, 5), QPoint(10, 5));
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- drawing

QColor pixel(const QImage &img, double x, double y)
{
    return img.pixelColor(int(std::lround(x)), int(std::lround(y)));
}

TEST_F(ChartWidgetTest, HistogramBarsStandInTheirColoursUnderTheirColumns)
{
    // Mean 30 MPa, 10 % band: axis 27..33; kept 31 and 27.6 (the stub),
    // rejected 35 (full height) and 24 (the stub).
    ChartModel m;
    m.setTitleVisible(false);
    m.leftAxis().setVisible(false);
    m.bottomAxis().setVisible(false);
    m.setMargins(QMargins());
    m.setBevels(ChartBevel::Raised, ChartBevel::Lowered);
    m.leftAxis().setAutomatic(false);
    ChartSeries &bars = m.addSeries(ChartSeries::Kind::Bar, kKept);
    ASSERT_TRUE(m.leftAxis().setMinimum(0));
    ASSERT_TRUE(m.leftAxis().setMaximum(33));
    ASSERT_TRUE(m.leftAxis().setMinimum(27));
    bars.add(31);
    bars.add(27.6);
    bars.add(33, kRejected);
    bars.add(27.6, kRejected);

    const QSize size(400, 42);
    const QImage img = ChartRenderer::renderImage(m, size);
    const ChartLayout l = ChartRenderer::layout(m, QRect(QPoint(0, 0), size));
    ASSERT_EQ(l.plot, QRect(2, 2, 396, 38)); // two bevels, no margins, no axes
    // Four places over the width: each bar centred in its quarter.
    EXPECT_NEAR(l.xToPixel(0), 2 + 396 / 8.0, 1.0);
    EXPECT_NEAR(l.xToPixel(3), 2 + 396 * 7 / 8.0, 1.0);

    const double bottom = l.plot.bottom() - 2;
    EXPECT_EQ(pixel(img, l.xToPixel(0), bottom), kKept);
    EXPECT_EQ(pixel(img, l.xToPixel(0), l.yToPixel(30)), kKept);
    EXPECT_EQ(pixel(img, l.xToPixel(0), l.yToPixel(32)), m.plotColor()); // above the bar
    EXPECT_EQ(pixel(img, l.xToPixel(1), l.yToPixel(29)), m.plotColor()); // above the stub
    EXPECT_EQ(pixel(img, l.xToPixel(2), l.plot.top() + 2), kRejected);   // full height
    EXPECT_EQ(pixel(img, l.xToPixel(3), bottom), kRejected);
    EXPECT_EQ(pixel(img, l.xToPixel(0.5), bottom), m.plotColor()); // between two bars
}

TEST_F(ChartWidgetTest, SignalChartDrawsZeroLineAndCurvesInSeriesOrder)
{
    ChartModel m;
    setUpSignalChart(m);
    // A rejected flat curve at 100 and, later in order, a kept one at 100
    // from time 50 on: where both run the kept one lies on top.
    fillCurve(m, 0, [](double) { return 100.0; }, true);
    fillCurve(m, 1, [](double t) { return t < 50 ? kNaN : 100.0; }, false);
    fillCurve(m, 2, [](double t) { return t < 0 ? kNaN : -200.0; }, false);
    plotZeroLine(m);
    ASSERT_TRUE(m.leftAxis().setRange(-210, 210));
    m.addTitleLine(QString());

    const QSize size(600, 300);
    const QImage img = ChartRenderer::renderImage(m, size);
    const ChartLayout l = ChartRenderer::layout(m, QRect(QPoint(0, 0), size));
    const double y0 = l.yToPixel(0), y100 = l.yToPixel(100), ym200 = l.yToPixel(-200);
    EXPECT_EQ(pixel(img, l.xToPixel(100), y0), QColor(Qt::black));    // zero line
    EXPECT_EQ(pixel(img, l.xToPixel(20), y100), kRejected);           // rejected alone
    EXPECT_EQ(pixel(img, l.xToPixel(100), y100), kKept);              // kept over rejected
    EXPECT_EQ(pixel(img, l.xToPixel(100), ym200), kKept);
    // The zero line runs from time 0, not from the first sample.
    EXPECT_NE(pixel(img, l.xToPixel(-30), y0), QColor(Qt::black));
    // Axis texts were drawn left of and under the plot.
    int dark = 0;
    for (int y = l.plot.top(); y <= l.plot.bottom(); ++y)
        for (int x = 0; x < l.plot.left() - 1; ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);
}

TEST_F(ChartWidgetTest, ZeroSpanNaNAndTinySizesDrawWithoutFault)
{
    auto zeroSpan = [](ChartModel &m) {
        m.addSeries(ChartSeries::Kind::Line, Qt::black).addXY(0, 0);
        m.series(0).addXY(0, 0);
        ASSERT_TRUE(m.leftAxis().setRange(0, 0));
    };
    auto notFinite = [](ChartModel &m) {
        ChartSeries &s = m.addSeries(ChartSeries::Kind::Line, kKept);
        const double inf = std::numeric_limits<double>::infinity();
        for (double y : {kNaN, 1.0, inf, -inf, 2.0, kNaN})
            s.addXY(s.count(), y);
        m.addSeries(ChartSeries::Kind::Bar, kKept).add(kNaN);
        m.series(1).add(inf);
    };
    auto huge = [](ChartModel &m) {
        ChartSeries &s = m.addSeries(ChartSeries::Kind::Line, kKept);
        s.addXY(-1e300, -1e300);
        s.addXY(1e300, 1e300);
        s.addXY(1e-300, 0);
        m.addSeries(ChartSeries::Kind::Bar, kKept).add(1e300);
    };
    for (auto fill : {+zeroSpan, +notFinite, +huge}) {
        for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(5, 5), QSize(40, 12), QSize(1, 600), QSize(600, 300)}) {
            ChartModel m;
            fill(m);
            m.addTitleLine(QStringLiteral("title"));
            const QImage img = ChartRenderer::renderImage(m, size);
            EXPECT_EQ(img.isNull(), size.isEmpty());
            const ChartLayout l = ChartRenderer::layout(m, QRect(QPoint(0, 0), size));
            if (l.isValid()) {
                EXPECT_TRUE(std::isfinite(l.xToPixel(0)));
                EXPECT_TRUE(std::isfinite(l.pixelToY(l.plot.center().y())));
            }
        }
    }
    // Zero span: the axis is widened around 0, the line sits in the middle.
    ChartModel m;
    zeroSpan(m);
    m.series(0).addXY(10, 0);
    const QImage img = ChartRenderer::renderImage(m, QSize(300, 200));
    const ChartLayout l = ChartRenderer::layout(m, QRect(0, 0, 300, 200));
    EXPECT_EQ(l.y, (ChartRange{-1, 1}));
    EXPECT_EQ(pixel(img, l.xToPixel(5), l.yToPixel(0)), QColor(Qt::black));
}

TEST_F(SignalChartWidget, PictureCopyMatchesTheScreenAfterAnAnimatedZoom)
{
    w.setZoomAnimationSteps(10);
    w.show();
    const QImage before = w.toImage();
    EXPECT_EQ(w.grab().toImage().convertToFormat(QImage::Format_RGB32), before);

    drag(w, Qt::LeftButton, inPlot(60, 30), inPlot(260, 150));
    ASSERT_TRUE(w.model().isZoomed()); // the model holds the final ranges at once
    // The animation ends on its own; wait for the screen to settle (a slow,
    // loaded machine may need longer than the animation's nominal time).
    const QImage zoomed = w.toImage();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000
           && w.grab().toImage().convertToFormat(QImage::Format_RGB32) != zoomed)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(zoomed, before);
    EXPECT_EQ(w.grab().toImage().convertToFormat(QImage::Format_RGB32), zoomed);
    EXPECT_EQ(zoomed.size(), QSize(600, 300));
}

} // namespace
