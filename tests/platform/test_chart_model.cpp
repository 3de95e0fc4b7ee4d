// The chart model without any widget: axis ranges, limit setters, extreme
// values, ticks and labels, zoom / pan / undo.

#include <gtest/gtest.h>

#include "platform/widgets/ChartModel.h"
#include "platform/widgets/ChartTicks.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace platform;

namespace {

// Non-finite values are fed in to check that the extremes, the automatic ranges and the tick code
// skip them, and that the limit setters and zoom refuse them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A point added with kRejected keeps that colour. A point added with an invalid QColor() follows
// the series colour, even after setColor changes it.
const QColor kKept(0, 0, 160);
const QColor kRejected(255, 144, 144);

// The impact chart's shape: fifteen curves and the black zero line last.
struct SignalChart {
    ChartModel model;
    SignalChart()
    {
        for (int k = 0; k < 15; ++k)
            model.addSeries(ChartSeries::Kind::Line, kKept);
        // The zero line has to be added after the fifteen curves, because zeroLine() reaches it by
        // the fixed index 15.
        model.addSeries(ChartSeries::Kind::Line, Qt::black);
    }
    ChartSeries &curve(int k) { return model.series(k); }
    ChartSeries &zeroLine() { return model.series(15); }
    // One curve from a list of values, one sample period apart from `start`.
    void fill(int k, double start, double period, const std::vector<double> &ys, bool rejected = false)
    {
        // Clearing first makes a refill replace the curve instead of appending to the old samples.
        curve(k).clear();
        double x = start;
        for (double y : ys) {
            // x is advanced before each sample, so the first time is start + period. For example,
            // fill(0, -40, 1, {5,4,3,2,1,0}) places the values at times -39 to -34.
            x += period;
            curve(k).addXY(x, y, rejected ? kRejected : QColor());
        }
    }
    // The zero line from time 0 to the largest time of any curve.
    void plotZeroLine()
    {
        zeroLine().clear();
        zeroLine().addXY(0, 0);
        // The curves must already be filled. With no points anywhere, maxXValue is 0, so the line
        // runs from (0,0) to (0,0).
        zeroLine().addXY(model.maxXValue(), 0);
    }
};

// ---------------------------------------------------------------- series

TEST(ChartSeries, PointsKeepTheirColourOrTakeTheSeriesColour)
{
    ChartModel m;
    ChartSeries &bars = m.addSeries(ChartSeries::Kind::Bar, kKept);
    // add() without an x places each bar at its index, so these three sit at 0, 1 and 2.
    bars.add(31.0);
    bars.add(33.0, kRejected);
    bars.add(27.6);
    ASSERT_EQ(bars.count(), 3);
    EXPECT_EQ(bars.x(0), 0.0); // each bar at its place
    EXPECT_EQ(bars.x(2), 2.0);
    EXPECT_EQ(bars.pointColor(0), kKept);
    EXPECT_EQ(bars.pointColor(1), kRejected);
    bars.setColor(Qt::green); // points without their own colour follow it
    EXPECT_EQ(bars.pointColor(0), QColor(Qt::green));
    EXPECT_EQ(bars.pointColor(1), kRejected);
    // An index outside 0..count-1 gives an invalid colour here and a NaN y below.
    EXPECT_FALSE(bars.pointColor(3).isValid());
    EXPECT_TRUE(std::isnan(bars.y(-1)));
    EXPECT_TRUE(std::isnan(bars.y(3)));
}

TEST(ChartSeries, RemoveMovesLaterPointsDownAndRefusesIndexesOutside)
{
    SignalChart c;
    c.fill(0, -40, 1, {5, 4, 3, 2, 1, 0});
    // After removing index 2 (time -37), the later points move down one place: index 2 becomes
    // time -36 with value 2.
    ASSERT_TRUE(c.curve(0).remove(2));
    EXPECT_EQ(c.curve(0).count(), 5);
    EXPECT_EQ(c.curve(0).y(2), 2.0);
    EXPECT_EQ(c.curve(0).x(2), -36.0);
    EXPECT_FALSE(c.curve(0).remove(5));
    EXPECT_FALSE(c.curve(0).remove(-1));
    EXPECT_EQ(c.curve(0).count(), 5);

    // Cutting a curve after its pulse: delete point m while more than m remain.
    const int keep = 2;
    // Each removal at index keep moves the next point into that index. From five points this
    // deletes three and leaves values 5 and 4.
    while (c.curve(0).count() > keep)
        c.curve(0).remove(keep);
    EXPECT_EQ(c.curve(0).count(), 2);
    EXPECT_EQ(c.curve(0).y(1), 4.0);
}

TEST(ChartModel, ChangesAreSignalled)
{
    SignalChart c;
    int changes = 0;
    // Each of the four changes below must emit changed exactly once, including clearing a series
    // and adding an empty title line.
    QObject::connect(&c.model, &ChartModel::changed, [&] { ++changes; });
    c.curve(0).addXY(1, 2);
    c.curve(0).clear();
    c.model.leftAxis().setTitle(QStringLiteral("Voltage, mV"));
    c.model.addTitleLine(QString());
    EXPECT_EQ(changes, 4);
}

TEST(ChartModel, TitleTextEndsEveryLineWithCrLf)
{
    ChartModel m;
    // With no lines the text is empty. Each added line, even an empty one, gets "\r\n" appended.
    EXPECT_EQ(m.titleText(), QString());
    m.addTitleLine(QString());
    EXPECT_EQ(m.titleText(), QStringLiteral("\r\n"));
    m.clearTitle();
    m.addTitleLine(QStringLiteral("4-st impact"));
    EXPECT_EQ(m.titleText(), QStringLiteral("4-st impact\r\n"));
    m.setTitleLines({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(m.titleText(), QStringLiteral("a\r\nb\r\n"));
}

// ------------------------------------------------- extremes and auto range

TEST(ChartModel, ExtremesCoverVisibleFinitePointsAndTheZeroLine)
{
    SignalChart c;
    // With no points the extremes are 0 rather than NaN or an infinity.
    EXPECT_EQ(c.model.maxXValue(), 0.0); // nothing drawn
    EXPECT_EQ(c.model.minYValue(), 0.0);

    // Times are 1 to 5. The NaN value at time 4 and the infinite value on curve 1 are skipped, so
    // y spans -300 to 200.
    c.fill(0, 0, 1, {10, 200, -30, kNaN, 50});
    c.fill(1, 0, 1, {kInf, 120, -300});
    // Its y of 1000 does not raise maxYValue either, because a point counts only when both
    // coordinates are finite.
    c.curve(1).addXY(kNaN, 1000); // a point without a time counts nowhere
    c.plotZeroLine();
    EXPECT_EQ(c.model.maxXValue(), 5.0);
    EXPECT_EQ(c.model.minXValue(), 0.0); // the zero line starts at time 0
    EXPECT_EQ(c.model.maxYValue(), 200.0);
    EXPECT_EQ(c.model.minYValue(), -300.0);
    EXPECT_EQ(c.zeroLine().x(1), 5.0);

    // Hiding curve 1 drops its -300, so the minimum falls back to curve 0's -30.
    c.curve(1).setVisible(false);
    EXPECT_EQ(c.model.minYValue(), -30.0);
}

TEST(ChartModel, AnEmptySeriesDrawsItsZeroLineFromOriginToOrigin)
{
    SignalChart c;
    c.plotZeroLine();
    EXPECT_EQ(c.zeroLine().x(0), 0.0);
    EXPECT_EQ(c.zeroLine().x(1), 0.0);
    EXPECT_EQ(c.model.maxYValue(), 0.0);
    EXPECT_EQ(c.model.minYValue(), 0.0);
}

// One series of a single kind, with the automatic ranges its points must give on both axes.
struct AutoRangeCase {
    const char *name;
    ChartSeries::Kind kind;
    std::vector<double> xs, ys;
    ChartRange x, y;
};

TEST(ChartAxis, AutomaticRangesFollowTheData)
{
    // In the NaN case only (2, 4) is finite on both axes, so both ranges collapse to one value.
    // The visibleRange checks below then require a nonzero span. Bars at places 0 to 2 give -0.5
    // to 2.5, and the y range always includes 0.
    const std::vector<AutoRangeCase> cases = {
        {"line", ChartSeries::Kind::Line, {-39, 0, 210}, {-5, 100, 20}, {-39, 210}, {-5, 100}},
        {"line skipping NaN and inf", ChartSeries::Kind::Line, {1, 2, 3, kNaN}, {kNaN, 4, -kInf, 9}, {2, 2}, {4, 4}},
        {"no data", ChartSeries::Kind::Line, {}, {}, {0, 0}, {0, 0}},
        {"bars: half a place each side, base 0", ChartSeries::Kind::Bar, {0, 1, 2}, {31, 27.6, 33}, {-0.5, 2.5}, {0, 33}},
        {"bars below zero", ChartSeries::Kind::Bar, {0}, {-4}, {-0.5, 0.5}, {-4, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChartModel m;
        ChartSeries &s = m.addSeries(c.kind, kKept);
        for (size_t i = 0; i < c.xs.size(); ++i)
            s.addXY(c.xs[i], c.ys[i]);
        EXPECT_EQ(m.bottomAxis().range(), c.x);
        EXPECT_EQ(m.leftAxis().range(), c.y);
        const ChartRange vx = m.bottomAxis().visibleRange();
        const ChartRange vy = m.leftAxis().visibleRange();
        EXPECT_LT(vx.min, vx.max);
        EXPECT_LT(vy.min, vy.max);
    }
}

// Hiding the second series leaves only (0, 1), so both automatic maxima shrink to that point.
TEST(ChartAxis, HiddenSeriesDoNotCount)
{
    ChartModel m;
    m.addSeries(ChartSeries::Kind::Line, kKept).addXY(0, 1);
    ChartSeries &big = m.addSeries(ChartSeries::Kind::Line, kKept);
    big.addXY(100, 1000);
    EXPECT_EQ(m.leftAxis().maximum(), 1000.0);
    big.setVisible(false);
    EXPECT_EQ(m.leftAxis().maximum(), 1.0);
    EXPECT_EQ(m.bottomAxis().maximum(), 0.0);
}

// ----------------------------------------------------------- limit setters

struct LimitStep {
    // b is read only by Range. accepted is the setter's expected return value, and after is the
    // range expected once the step is done.
    enum Op { Min, Max, Range } op;
    double a, b;
    bool accepted;
    ChartRange after;
};

TEST(ChartAxis, LimitSettersRefuseAMinimumAboveTheMaximum)
{
    struct Case {
        const char *name;
        std::vector<LimitStep> steps;
    };
    using S = LimitStep;
    // Moving a manual range down to 9..11 from 27..33: setting the maximum first is refused,
    // because 11 < 27. Setting the minimum to 0 first, or the minimum before the maximum, keeps
    // the ends uncrossed at every step.
    const std::vector<Case> cases = {
        {"histogram band 30 MPa, 10 %: min 0, max high, min low",
         {{S::Min, 0, 0, true, {0, 0}}, {S::Max, 33, 0, true, {0, 33}}, {S::Min, 27, 0, true, {27, 33}}}},
        {"then a series of mean 10 with the same order",
         {{S::Max, 33, 0, true, {0, 33}}, {S::Min, 27, 0, true, {27, 33}},
          {S::Min, 0, 0, true, {0, 33}}, {S::Max, 11, 0, true, {0, 11}}, {S::Min, 9, 0, true, {9, 11}}}},
        {"the naive order fails on a lower band",
         {{S::Max, 33, 0, true, {0, 33}}, {S::Min, 27, 0, true, {27, 33}},
          {S::Max, 11, 0, false, {27, 33}}, {S::Min, 9, 0, true, {9, 33}}, {S::Max, 11, 0, true, {9, 11}}}},
        {"a mean of 0 gives a zero span",
         {{S::Min, 0, 0, true, {0, 0}}, {S::Max, 0, 0, true, {0, 0}}, {S::Min, 0, 0, true, {0, 0}}}},
        {"equal ends are allowed, crossing is not",
         {{S::Max, 5, 0, true, {0, 5}}, {S::Min, 5, 0, true, {5, 5}}, {S::Max, 4.999, 0, false, {5, 5}},
          {S::Min, 5.001, 0, false, {5, 5}}}},
        {"values that are not finite are refused",
         {{S::Max, kNaN, 0, false, {0, 0}}, {S::Min, -kInf, 0, false, {0, 0}}, {S::Max, kInf, 0, false, {0, 0}},
          {S::Range, kNaN, 1, false, {0, 0}}}},
        {"a whole range at once, whatever the axis held",
         {{S::Range, -315, 315, true, {-315, 315}}, {S::Range, 400, 500, true, {400, 500}},
          {S::Range, -10.5, 525, true, {-10.5, 525}}, {S::Range, 3, 2, false, {-10.5, 525}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChartModel m;
        ChartAxis &axis = m.leftAxis();
        // With both ends manual and no data, the axis starts at 0..0.
        axis.setAutomatic(false); // as the histogram's left axis: manual from the start
        ASSERT_EQ(axis.range(), (ChartRange{0, 0}));
        int n = 0;
        for (const LimitStep &s : c.steps) {
            SCOPED_TRACE(n++);
            // Each step calls exactly one setter, and its return value is compared with accepted.
            const bool ok = s.op == S::Min ? axis.setMinimum(s.a)
                          : s.op == S::Max ? axis.setMaximum(s.a)
                                           : axis.setRange(s.a, s.b);
            EXPECT_EQ(ok, s.accepted);
            EXPECT_EQ(axis.range(), s.after);
        }
    }
}

TEST(ChartAxis, LimitsAreComparedWithTheAutomaticEnds)
{
    ChartModel m;
    ChartSeries &s = m.addSeries(ChartSeries::Kind::Line, kKept);
    s.addXY(0, -20);
    s.addXY(1, 50);
    ChartAxis &axis = m.leftAxis();
    // While the maximum is automatic, a new minimum is compared with the data's maximum (50), so
    // 60 is refused.
    EXPECT_FALSE(axis.setMinimum(60)); // above the automatic maximum 50
    EXPECT_TRUE(axis.setMinimum(10));  // stored, but the end is automatic
    EXPECT_EQ(axis.minimum(), -20.0);
    // Switching the minimum to manual keeps the value the data gave (-20), not the 10 stored
    // earlier. That is why setMinimum is called again.
    axis.setAutomaticMinimum(false);
    EXPECT_EQ(axis.minimum(), -20.0); // keeps what the data gave it
    EXPECT_TRUE(axis.setMinimum(10));
    EXPECT_EQ(axis.range(), (ChartRange{10, 50}));
    // setRange switches both ends to manual.
    EXPECT_TRUE(m.bottomAxis().setRange(-5, 5));
    EXPECT_FALSE(m.bottomAxis().isAutomaticMinimum());
    EXPECT_FALSE(m.bottomAxis().isAutomaticMaximum());
    // A time of 100 would widen an automatic bottom axis. With both ends manual, the range stays
    // -5..5.
    s.addXY(100, 0);
    EXPECT_EQ(m.bottomAxis().range(), (ChartRange{-5, 5}));
}

TEST(ChartAxis, VisibleRangeIsAlwaysDrawable)
{
    struct Case {
        const char *name;
        double lo, hi;
        bool autoMax; // the maximum follows data that ends at 2
        ChartRange expected;
    };
    // The cases show a zero span widened by a tenth of its value on each side (30 gives 27..33,
    // -10 gives -11..-9) or by 1 at zero. Crossed ends come back in order. A span too large for a
    // double is narrowed to a quarter of the largest double on each side.
    const std::vector<Case> cases = {
        {"zero span at 0", 0, 0, false, {-1, 1}},
        {"zero span at 30", 30, 30, false, {27, 33}},
        {"zero span below 0", -10, -10, false, {-11, -9}},
        {"manual minimum above the automatic maximum", 5, 5, true, {2, 5}},
        {"ordinary", -315, 315, false, {-315, 315}},
        {"huge", -1.7e308, 1.7e308, false, {-std::numeric_limits<double>::max() / 4, std::numeric_limits<double>::max() / 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChartModel m;
        m.addSeries(ChartSeries::Kind::Line, kKept).addXY(0, 2);
        ChartAxis &axis = m.leftAxis();
        ASSERT_TRUE(axis.setRange(c.lo, c.hi));
        axis.setAutomaticMaximum(c.autoMax);
        const ChartRange r = axis.visibleRange();
        EXPECT_DOUBLE_EQ(r.min, c.expected.min);
        EXPECT_DOUBLE_EQ(r.max, c.expected.max);
        // The drawn span must be finite so that pixel scaling cannot overflow.
        EXPECT_TRUE(std::isfinite(r.max - r.min));
    }
}

// ------------------------------------------------------------------- ticks

TEST(ChartTicks, StepAndPlacesOfLabelledTicks)
{
    struct Case {
        const char *name;
        double lo, hi, pixels, minLabelPixels, increment;
        double step, first, last;
        int decimals;
    };
    // Worked example: a span of 249 over 600 px puts 20 at 48.2 px, which is at least 30, so 20
    // stays. Over 150 px, 20 gives only 12 px and 50 gives 30.1 px. In the 27..33 band over 40 px,
    // step 5 gives 33 px, and 30 is the only multiple of 5 inside.
    const std::vector<Case> cases = {
        {"signal times, increment 20 fits", -39, 210, 600, 30, 20, 20, -20, 200, 0},
        {"signal times in a narrow chart: 20 grows to 50", -39, 210, 150, 30, 20, 50, 0, 200, 0},
        {"range code 2, increment 20 and room", -19.5, 105, 600, 30, 20, 20, 0, 100, 0},
        {"left axis -315..315", -315, 315, 250, 18, 0, 50, -300, 300, 0},
        {"left axis -10.5..525", -10.5, 525, 250, 18, 0, 50, 0, 500, 0},
        {"small values need decimals", 0, 1, 250, 20, 0, 0.1, 0, 1, 1},
        {"quarter steps from the increment", 0, 1, 400, 20, 0.25, 0.25, 0, 1, 2},
        {"histogram band 27..33", 27, 33, 40, 18, 0, 5, 30, 30, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the number of minor ticks between two labelled ticks.
        const ChartTicks t = computeChartTicks(c.lo, c.hi, c.pixels, c.minLabelPixels, c.increment, 3);
        EXPECT_DOUBLE_EQ(t.step, c.step);
        ASSERT_FALSE(t.major.empty());
        EXPECT_NEAR(t.major.front(), c.first, 1e-9);
        EXPECT_NEAR(t.major.back(), c.last, 1e-9);
        EXPECT_EQ(t.decimals, c.decimals);
        // Labels never closer than asked.
        EXPECT_GE(t.step / (c.hi - c.lo) * c.pixels, c.minLabelPixels - 1e-9);
        for (size_t i = 1; i < t.major.size(); ++i)
            EXPECT_NEAR(t.major[i] - t.major[i - 1], t.step, t.step * 1e-9);
        for (double v : t.minor) {
            EXPECT_GE(v, c.lo);
            EXPECT_LE(v, c.hi);
        }
    }
}

TEST(ChartTicks, MinorTicksFallBetweenLabelledTicks)
{
    // Labelled ticks run from -20 to 200 in steps of 20, and the minor ticks are 5 apart.
    const ChartTicks t = computeChartTicks(-39, 210, 600, 30, 20, 3);
    ASSERT_EQ(t.major.size(), 12u);
    // Three between each pair, and those before the first and after the last.
    EXPECT_EQ(t.minor.front(), -35.0);
    EXPECT_EQ(t.minor.back(), 210.0);
    // Eleven gaps give 33 minor ticks. Then -35, -30 and -25 lie before -20, and 205 and 210 lie
    // after 200.
    EXPECT_EQ(t.minor.size(), 11u * 3 + 3 + 2);
}

TEST(ChartTicks, DegenerateRangesEndAtOnce)
{
    struct Case {
        const char *name;
        double lo, hi, pixels;
        bool empty;
    };
    // Near 1e17, doubles are 16 apart, so a span of 64 holds only a few values, yet some ticks
    // must still come out. With 1e12 pixels for a span of 1, the count must stay within
    // kMaxChartTicks.
    const std::vector<Case> cases = {
        {"zero span", 5, 5, 300, true},
        {"reversed", 5, 4, 300, true},
        {"NaN end", kNaN, 1, 300, true},
        {"infinite end", 0, kInf, 300, true},
        {"infinite span", -1.7e308, 1.7e308, 300, true},
        {"no pixels", 0, 1, 0, true},
        {"NaN pixels", 0, 1, kNaN, true},
        {"span below the values' resolution", 1e17, 1e17 + 64, 300, false},
        {"far more room than labels", 0, 1, 1e12, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A minimum label spacing of 1 px lets the pixel count alone decide the step.
        const ChartTicks t = computeChartTicks(c.lo, c.hi, c.pixels, 1, 0, 3);
        EXPECT_EQ(t.major.empty(), c.empty);
        EXPECT_LE(t.major.size(), size_t(kMaxChartTicks));
        for (size_t i = 1; i < t.major.size(); ++i)
            EXPECT_LT(t.major[i - 1], t.major[i]);
    }
}

TEST(ChartTicks, LabelsDropTrailingZerosAndNegativeZero)
{
    const QLocale c(QLocale::C);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    struct Case {
        double v;
        int decimals;
        const QLocale &locale;
        const char *text;
    };
    // Trailing zeros are dropped (3 at two decimals gives "3"). A value that rounds to minus zero
    // prints as "0". The locale sets the decimal separator, and NaN gives an empty label.
    const std::vector<Case> cases = {
        {20, 0, c, "20"},       {-20, 0, c, "-20"},     {2.5, 1, c, "2.5"},   {3, 2, c, "3"},
        {0.25, 2, c, "0.25"},   {-1e-13, 2, c, "0"},    {-0.0, 0, c, "0"},    {2.5, 1, ru, "2,5"},
        {-19.5, 1, ru, "-19,5"}, {kNaN, 1, c, ""},
    };
    for (const auto &k : cases)
        EXPECT_EQ(chartTickLabel(k.v, k.decimals, k.locale), QString::fromUtf8(k.text)) << k.v;
}

// -------------------------------------------------------- zoom, pan, undo

TEST(ChartZoom, ZoomPanUndoSequences)
{
    SignalChart c;
    // The 250 zeros give times -39 to 210. After the first is removed, the range starts at -38.
    // The added point at 300 sets the maximum, and the zero line keeps 0 inside the y range.
    c.fill(0, -40, 1, std::vector<double>(250, 0.0));
    c.curve(0).remove(0);
    c.curve(0).addXY(300, -100); // times -38..209 and 300, values -100..0
    c.plotZeroLine();
    ChartModel &m = c.model;
    const ChartRange x0 = m.bottomAxis().range();
    const ChartRange y0 = m.leftAxis().range();
    ASSERT_EQ(x0, (ChartRange{-38, 300}));
    ASSERT_EQ(y0, (ChartRange{-100, 0}));

    int zooms = 0, pans = 0, undos = 0;
    QObject::connect(&m, &ChartModel::zoomed, [&] { ++zooms; });
    QObject::connect(&m, &ChartModel::panned, [&] { ++pans; });
    QObject::connect(&m, &ChartModel::zoomUndone, [&] { ++undos; });

    // Undo without a zoom leaves everything.
    EXPECT_FALSE(m.undoZoom());
    EXPECT_EQ(undos, 0);

    // Zoom, zoom again inside, pan: one undo returns to the start, once.
    ASSERT_TRUE(m.zoom(0, 100, -50, -10));
    EXPECT_TRUE(m.isZoomed());
    EXPECT_EQ(m.bottomAxis().range(), (ChartRange{0, 100}));
    EXPECT_EQ(m.leftAxis().range(), (ChartRange{-50, -10}));
    ASSERT_TRUE(m.zoom(10, 20, -30, -20));
    // pan shifts both ranges in data units: 10..20 becomes 15..25 and -30..-20 becomes -31..-21.
    ASSERT_TRUE(m.pan(5, -1));
    EXPECT_EQ(m.bottomAxis().range(), (ChartRange{15, 25}));
    EXPECT_EQ(m.leftAxis().range(), (ChartRange{-31, -21}));
    // Undo goes back to the ranges from before the first zoom in one step, not to the previous
    // zoom, and a second undo has nothing left to do.
    EXPECT_TRUE(m.undoZoom());
    EXPECT_FALSE(m.isZoomed());
    EXPECT_EQ(m.bottomAxis().range(), x0);
    EXPECT_EQ(m.leftAxis().range(), y0);
    EXPECT_FALSE(m.undoZoom());
    EXPECT_EQ(zooms, 2);
    EXPECT_EQ(pans, 1);
    EXPECT_EQ(undos, 1);

    // A pan alone is undone too.
    ASSERT_TRUE(m.pan(-10, 0));
    // -38..300 shifted by -10 gives -48..290.
    EXPECT_EQ(m.bottomAxis().range(), (ChartRange{-48, 290}));
    EXPECT_TRUE(m.undoZoom());
    EXPECT_EQ(m.bottomAxis().range(), x0);

    // Invalid rectangles are refused and change nothing.
    EXPECT_FALSE(m.zoom(5, 5, 0, 1));
    EXPECT_FALSE(m.zoom(0, 1, 2, 1));
    EXPECT_FALSE(m.zoom(kNaN, 1, 0, 1));
    EXPECT_FALSE(m.pan(kInf, 0));
    EXPECT_FALSE(m.isZoomed());
    EXPECT_EQ(zooms, 2);
}

// The impact chart's redraw: new curves, then the left axis set to the new
// curves' range with both ends manual.
void redraw(SignalChart &c, const std::vector<double> &ys)
{
    // Samples half a unit apart from -19.5. The zero line is plotted after the curve, so it ends
    // at the curve's last time.
    c.fill(0, -20, 0.5, ys);
    c.plotZeroLine();
    // The 5% margin maps 300 and -200 to 315 and -210. minYValue includes the zero line's 0, so
    // the range always reaches 0.
    const double mx = c.model.maxYValue() * 1.05, mn = c.model.minYValue() * 1.05;
    ASSERT_TRUE(c.model.leftAxis().setRange(mn, mx));
}

TEST(ChartZoom, UndoAfterNewDataReturnsToTheNewRange)
{
    SignalChart c;
    redraw(c, {0, 100, 300, -200, 0}); // times -19.5..-17.5, zero line to 0
    ASSERT_EQ(c.model.leftAxis().range(), (ChartRange{-210, 315}));
    ASSERT_EQ(c.model.bottomAxis().range(), (ChartRange{-19.5, 0}));

    // The user zooms into a rectangle wholly below the zero line.
    ASSERT_TRUE(c.model.zoom(-19, -18, -150, -50));

    // Another series is drawn: its range replaces the zoomed y range at once,
    // the time range stays zoomed.
    std::vector<double> longer(250, 0.0);
    longer[10] = 500;
    longer[20] = -10;
    // The longer series runs from -19.5 to 105, with extremes 500 and -10, which scale to 525 and
    // -10.5.
    redraw(c, longer);
    EXPECT_EQ(c.model.leftAxis().range(), (ChartRange{-10.5, 525}));
    EXPECT_FALSE(c.model.leftAxis().isZoomed());
    // setRange on the left axis ends its zoom at once, while the bottom axis keeps the zoomed
    // -19..-18.
    EXPECT_EQ(c.model.bottomAxis().range(), (ChartRange{-19, -18}));
    EXPECT_TRUE(c.model.isZoomed());

    // Undo: the new series' ranges, not the first one's.
    EXPECT_TRUE(c.model.undoZoom());
    EXPECT_EQ(c.model.leftAxis().range(), (ChartRange{-10.5, 525}));
    // Undo gives the bottom axis the automatic range of the current data, not the range saved
    // before the zoom.
    EXPECT_EQ(c.model.bottomAxis().range(), (ChartRange{-19.5, 105}));
}

TEST(ChartZoom, SingleLimitSettersOnAZoomedAxisCompareWithTheShownRange)
{
    SignalChart c;
    redraw(c, {0, 100, 300, -200, 0});
    ASSERT_TRUE(c.model.zoom(-19, -18, -150, -50));
    ChartAxis &left = c.model.leftAxis();
    // New range 0..40 lies above the zoom's -150..-50: the minimum first is
    // refused, the maximum first works.
    EXPECT_FALSE(left.setMinimum(0));
    EXPECT_EQ(left.range(), (ChartRange{-150, -50}));
    // 40 lies above the shown minimum -150, so the range becomes -150..40 and then 0..40.
    EXPECT_TRUE(left.setMaximum(40));
    EXPECT_TRUE(left.setMinimum(0));
    EXPECT_EQ(left.range(), (ChartRange{0, 40}));
    // Undo succeeds only because the bottom axis is still zoomed. The left axis keeps what its
    // setters gave it.
    EXPECT_TRUE(c.model.undoZoom()); // the time axis was still zoomed
    EXPECT_EQ(left.range(), (ChartRange{0, 40}));
}

TEST(ChartZoom, ZeroSpanAndEmptyChartsStillZoomPanAndUndo)
{
    SignalChart c;
    // Both axes hold 0..0 and are shown as -1..1.
    c.plotZeroLine(); // a series without impacts: (0,0)-(0,0)
    ASSERT_TRUE(c.model.leftAxis().setRange(0, 0));
    EXPECT_EQ(c.model.leftAxis().visibleRange(), (ChartRange{-1, 1}));
    EXPECT_EQ(c.model.bottomAxis().visibleRange(), (ChartRange{-1, 1}));
    // The pan shifts the shown -1..1 by 0.5 and stores the result, so the x range becomes
    // -0.5..1.5, not 0.5..0.5.
    EXPECT_TRUE(c.model.pan(0.5, 0.5));
    EXPECT_EQ(c.model.bottomAxis().range(), (ChartRange{-0.5, 1.5}));
    EXPECT_TRUE(c.model.undoZoom());
    // Undo restores the stored manual range 0..0, not the widened one.
    EXPECT_EQ(c.model.leftAxis().range(), (ChartRange{0, 0}));
}

} // namespace
