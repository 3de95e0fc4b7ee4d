// The histogram and the impact-signal chart filled from a series: bars and
// colours, the order of the curves, units and titles, the y range, the cut
// to the pulse, and the mouse on the chart (zoom, pan, undo, menu).

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "archive/SeriesStats.h"
#include "archive/StrengthClass.h"
#include "mainwindow/ImpactCharts.h"
#include "platform/Format.h"
#include "platform/widgets/ChartRenderer.h"
#include "platform/widgets/ChartWidget.h"

#include <QMouseEvent>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace impactcharts;
using platform::ChartModel;
using platform::ChartRange;
using platform::ChartSeries;
using platform::ChartWidget;

namespace {

// Every sample and every impact's Baseline is set to this code, so an offset c written by
// SetSignal reads as code c on a chart. For example, y = c in ADC codes and c x 0.5 in MPa with
// HandStats.
constexpr std::uint16_t kBaseline = 1000;
// Used to put a not-a-number sample into a hand-built curve, so the pulse search can be shown to
// stop on it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A series of 17.09.2024 14:05:00 with the given impact strengths (MPa);
// every signal sits flat on its baseline until a test shapes it.
archive::ArchiveRecord MakeSeries(std::initializer_list<float> strengths)
{
    archive::ArchiveRecord r{};
    r.Day = 17;
    r.Month = 9;
    r.Year = 24;
    r.Hour = 14;
    r.Minute = 5;
    // The count is the length of the list, even past kMaxImpacts. Only the blocks that exist
    // receive a strength below, so a longer list yields a count larger than the data.
    r.RawImpactCount = static_cast<std::uint16_t>(strengths.size());
    // All kMaxImpacts blocks are flattened, not only the used ones. Tests that read every curve,
    // such as the damaged series with 200 claimed impacts, therefore see baseline samples in each
    // block.
    for (int j = 0; j < archive::kMaxImpacts; ++j) {
        r.Impacts[j].Baseline = kBaseline;
        for (int i = 0; i < archive::kSampleCount; ++i)
            r.Impacts[j].Samples[i] = kBaseline;
    }
    // j counts every strength so that the guard below can drop those beyond the last block.
    int j = 0;
    for (float s : strengths) {
        if (j < archive::kMaxImpacts)
            r.Impacts[j].Strength = s;
        ++j;
    }
    return r;
}

// Signal values as the analysis leaves them for range code 0, with round
// scales: 0.5 MPa and 2 mV per code.
archive::SeriesStatsBlock HandStats(float mean = 30, std::uint16_t rejectMask = 0)
{
    archive::SeriesStatsBlock st;
    st.Mean = mean;
    st.RejectMask = rejectMask;
    // With SamplePeriod 1, sample i is drawn at -40 + (i + 1). That puts sample 0 at -39 and
    // sample 249 at 210, the times the curve tests expect.
    st.StartTime.fill(-40);
    st.SamplePeriod.fill(1.0f);
    st.MPaPerCode.fill(0.5f);
    st.VoltsPerCode.fill(2.0f);
    return st;
}

// Samples of impact j: codes relative to the baseline, from index `from`.
void SetSignal(archive::ArchiveRecord &r, int j, int from, std::initializer_list<int> codes)
{
    // Codes go to consecutive samples starting at `from`. Callers keep from + codes.size() within
    // the sample block.
    int i = from;
    for (int c : codes)
        r.Impacts[j].Samples[i++] = static_cast<std::uint16_t>(kBaseline + c);
}

// Both ends are inclusive: from 40 to 52 writes 13 samples, which the pulse tests count on.
void SetSignalRange(archive::ArchiveRecord &r, int j, int from, int to, int code)
{
    for (int i = from; i <= to; ++i)
        r.Impacts[j].Samples[i] = static_cast<std::uint16_t>(kBaseline + code);
}

// Options for tests where the unit does not matter: ADC codes, the MPa switch on, English titles.
const ChartOptions kAdc{ChartUnit::AdcCode, true, UiLangEnglish};

// Two bare models without widgets, prepared by the same set-up calls the widgets use. The
// constructor runs them before any drawing, because the drawing code writes into the curve and
// zero-line series those calls create.
struct Charts {
    Charts()
    {
        SetUpHistogramModel(histogram);
        SetUpSignalModel(chart);
    }
    ChartModel histogram;
    ChartModel chart;
};

// --------------------------------------------------------------- histogram

struct Bar {
    // Expected height of the bar after the band has been applied.
    double value;
    // True when the bar must carry RejectedColour, false for KeptColour.
    bool rejected;
};

// One histogram case. Bit j of mask rejects impact j (bit 0 is the first impact), so 0b01100
// rejects bars 2 and 3.
struct HistogramCase {
    const char *name;
    float mean;
    archive::RejectionBand band;
    std::vector<float> strengths;
    // Passed to HandStats as the series' RejectMask.
    std::uint16_t mask;
    // Expected fixed left-axis range. In every non-degenerate case it is the band's low..high.
    ChartRange axis;
    std::vector<Bar> bars;
};

// Worked case with mean 30 and 10 %: 26 and 24 become the stub 27.6, 35 is clipped to 33, and 31
// and 29 stand. A rejected 30 at the mean is also drawn as the stub, as the "rejected at the mean"
// case expects.
TEST(ChartsHistogram, BarsColoursAndAxisFollowTheBandOneSeriesAfterAnother)
{
    using archive::RejectionBand;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<HistogramCase> cases = {
        // Mean 30, 10 %: axis 27..33, stub 27.6.
        {"10 %", 30, RejectionBand::Percent10, {26, 31, 35, 24, 29}, 0b01100,
         {27, 33}, {{27.6, false}, {31, false}, {33, true}, {27.6, true}, {29, false}}},
        // 20 %: axis 24..36, stub 25.2; a kept 26 now stands as itself.
        {"20 %", 30, RejectionBand::Percent20, {26, 31, 40, 24, 25}, 0b01100,
         {24, 36}, {{26, false}, {31, false}, {36, true}, {25.2, true}, {25.2, false}}},
        {"rejected at the mean", 30, RejectionBand::Percent10, {30, 30}, 0b01,
         {27, 33}, {{27.6, true}, {30, false}}},
        {"no impacts", 25, RejectionBand::Percent10, {}, 0, {22.5, 27.5}, {}},
        // Damaged data: a zero, negative or missing mean keeps an ordered,
        // finite axis (the drawing widens a zero span).
        {"mean 0", 0, RejectionBand::Percent10, {0, 0, 0}, 0, {0, 0},
         {{0, false}, {0, false}, {0, false}}},
        {"negative mean", -10, RejectionBand::Percent10, {-10}, 0, {-11, -9}, {{-9.2, false}}},
        {"mean not a number", nan, RejectionBand::Percent20, {20}, 0, {0, 0}, {{20, false}}},
        {"10 % again", 30, RejectionBand::Percent10, {31}, 0, {27, 33}, {{31, false}}},
    };
    // One model through all cases: no range or bar of a case may survive
    // into the next.
    Charts c;
    // The cases run in table order on one model. The closing "10 % again" case checks that the
    // zero-span axes of the two damaged cases before it are replaced.
    for (const HistogramCase &hc : cases) {
        SCOPED_TRACE(hc.name);
        // The strengths come in a vector, not an initializer list, so the series starts empty and
        // its count and strengths are filled by hand.
        archive::ArchiveRecord r = MakeSeries({});
        r.RawImpactCount = static_cast<std::uint16_t>(hc.strengths.size());
        for (std::size_t j = 0; j < hc.strengths.size(); ++j)
            r.Impacts[j].Strength = hc.strengths[j];
        // The histogram takes the mean and reject mask from the stats block, and the band chooses
        // the axis, the stub and the clipping.
        HistogramShow(c.histogram, r, HandStats(hc.mean, hc.mask), hc.band);

        const platform::ChartAxis &axis = c.histogram.leftAxis();
        // The histogram always sets an explicit range, so neither end of the axis may fall back to
        // automatic scaling.
        EXPECT_FALSE(axis.isAutomaticMinimum());
        EXPECT_FALSE(axis.isAutomaticMaximum());
        EXPECT_NEAR(axis.minimum(), hc.axis.min, 1e-6);
        EXPECT_NEAR(axis.maximum(), hc.axis.max, 1e-6);
        const ChartSeries &bars = c.histogram.series(0);
        ASSERT_EQ(bars.count(), static_cast<int>(hc.bars.size()));
        for (int j = 0; j < bars.count(); ++j) {
            // Bars stand at x = 0, 1, 2 … in impact order. Unlike the signal curves, rejected bars
            // are not moved to the front.
            EXPECT_EQ(bars.x(j), j);
            EXPECT_NEAR(bars.y(j), hc.bars[j].value, 1e-6) << "bar " << j;
            EXPECT_EQ(bars.pointColor(j), hc.bars[j].rejected ? RejectedColour() : KeptColour())
                << "bar " << j;
        }
        // Rendering at the widget's 450 x 42 size must work even for the zero-span axes of "mean
        // 0" and "mean not a number".
        const QImage img = platform::ChartRenderer::renderImage(c.histogram, QSize(450, 42));
        EXPECT_EQ(img.size(), QSize(450, 42));
    }
}

// In both bands the stub lies a tenth of the axis span above its low end. For 10 %, 27 + 0.1 x 6 =
// 27.6; for 20 %, 24 + 0.1 x 12 = 25.2.
TEST(ChartsHistogram, BandValuesOfTheTwoRejectionBands)
{
    const HistogramBand b10 = HistogramBandOf(30, archive::RejectionBand::Percent10);
    EXPECT_NEAR(b10.low, 27, 1e-12);
    EXPECT_NEAR(b10.high, 33, 1e-12);
    EXPECT_NEAR(b10.stub, 27.6, 1e-12);
    const HistogramBand b20 = HistogramBandOf(30, archive::RejectionBand::Percent20);
    EXPECT_NEAR(b20.low, 24, 1e-12);
    EXPECT_NEAR(b20.high, 36, 1e-12);
    EXPECT_NEAR(b20.stub, 25.2, 1e-12);
}

// ---------------------------------------------------------- curve order

// Impact j carries the code 10 x (j + 1) at sample 100, so a curve tells
// which impact it shows.
int impactOfCurve(const ChartSeries &s) { return static_cast<int>(std::lround(s.y(100))) / 10; }

// Six impacts with codes 10, 20 … 60 at sample 100. Bits 1 and 4 of the mask reject impacts 2 and
// 5, counted from 1.
TEST(ChartsSignal, RejectedImpactsFillTheFirstSeriesTheKeptOnesFollow)
{
    Charts c;
    archive::ArchiveRecord r = MakeSeries({30, 20, 30, 31, 45, 29});
    for (int j = 0; j < 6; ++j)
        SetSignal(r, j, 100, {10 * (j + 1)});
    // Impacts 2 and 5 (1-based) rejected.
    const archive::SeriesStatsBlock st = HandStats(30, 0b010010);
    // RedrawSeriesCharts fills both the histogram and the signal chart in one call.
    RedrawSeriesCharts(c.histogram, c.chart, r, st, archive::RejectionBand::Percent10, kAdc);

    // Expected order: the rejected impacts first in impact order, then the kept ones in impact
    // order, each paired with whether it is rejected.
    const std::vector<std::pair<int, bool>> expected = {{2, true},  {5, true},  {1, false},
                                                        {3, false}, {4, false}, {6, false}};
    for (int k = 0; k < 6; ++k) {
        const ChartSeries &s = c.chart.series(k);
        // Each drawn curve has 250 points, one per sample.
        ASSERT_EQ(s.count(), 250) << "series " << k;
        EXPECT_EQ(impactOfCurve(s), expected[k].first) << "series " << k;
        const QColor colour = expected[k].second ? RejectedColour() : KeptColour();
        // The first and the last point are both checked, so the colour must cover the whole curve
        // and not just its start.
        EXPECT_EQ(s.pointColor(0), colour);
        EXPECT_EQ(s.pointColor(249), colour);
    }
    // Curve series beyond the six impacts stay empty.
    for (int k = 6; k < kCurveSeries; ++k)
        EXPECT_TRUE(c.chart.series(k).isEmpty());

    // The next series has fewer impacts: no curve of the last one remains.
    archive::ArchiveRecord r2 = MakeSeries({30, 30});
    RedrawSeriesCharts(c.histogram, c.chart, r2, HandStats(30), archive::RejectionBand::Percent10,
                       kAdc);
    EXPECT_EQ(c.chart.series(1).count(), 250);
    for (int k = 2; k < kCurveSeries; ++k)
        EXPECT_TRUE(c.chart.series(k).isEmpty()) << "series " << k;
    EXPECT_EQ(c.histogram.series(0).count(), 2);
}

// ---------------------------------------------------------- units, points

TEST(ChartsCurve, PointsAndLeftAxisTitleInEachUnitAndLanguage)
{
    archive::ArchiveRecord r = MakeSeries({30});
    // Samples 0..2 get -4, 0 and 8 and sample 249 gets 6. The curve's first, zero, positive and
    // last points each test the unit scale.
    SetSignal(r, 0, 0, {-4, 0, 8});
    SetSignal(r, 0, 249, {6});
    const archive::SeriesStatsBlock st = HandStats();
    // One code is 0.5 MPa, so in kgf/cm² the per-code scale is that 0.5 MPa converted by the
    // archive's own conversion.
    const float kgfPerCode = static_cast<float>(archive::MPaToKgfCm2(0.5f));

    struct Case {
        ChartUnit unit;
        bool mpa;
        int lang;
        // Factor from a code to the shown value. It is 1 for ADC codes, 2 for mV (VoltsPerCode),
        // and 0.5 or its kgf equivalent for strength.
        float scale;
        const char16_t *title;
    };
    const std::vector<Case> cases = {
        {ChartUnit::AdcCode, true, UiLangEnglish, 1.0f, u"ADC Code"},
        {ChartUnit::AdcCode, false, UiLangRussian, 1.0f, u"Коды АЦП"},
        {ChartUnit::Voltage, true, UiLangEnglish, 2.0f, u"Voltage, mV"},
        {ChartUnit::Voltage, false, UiLangRussian, 2.0f, u"Напряжение, мВ"},
        {ChartUnit::Strength, true, UiLangEnglish, 0.5f, u"Strength, MPa"},
        {ChartUnit::Strength, true, UiLangRussian, 0.5f, u"Прочность, МПа"},
        {ChartUnit::Strength, false, UiLangEnglish, kgfPerCode, u"Strength, kgs/sm2"},
        {ChartUnit::Strength, false, UiLangRussian, kgfPerCode, u"Прочность, кгс/см2"},
    };
    Charts c;
    for (const Case &tc : cases) {
        const ChartOptions o{tc.unit, tc.mpa, tc.lang};
        SCOPED_TRACE(QString::fromUtf16(tc.title).toStdString());
        // Impact 0 is drawn into curve series 3. The test reads only that series, so the chosen
        // series index and the impact index are independent.
        OneGrahpicShow(c.chart, 3, 0, false, r, st, o);
        const ChartSeries &s = c.chart.series(3);
        ASSERT_EQ(s.count(), 250);
        // Range code 0: one sample per microsecond, the first one after -40.
        EXPECT_EQ(s.x(0), -39);
        // 249 samples after -39 at one microsecond each: -39 + 249 = 210.
        EXPECT_EQ(s.x(249), 210);
        EXPECT_FLOAT_EQ(s.y(0), -4 * tc.scale);
        EXPECT_FLOAT_EQ(s.y(1), 0);
        EXPECT_FLOAT_EQ(s.y(2), 8 * tc.scale);
        EXPECT_FLOAT_EQ(s.y(249), 6 * tc.scale);
        EXPECT_EQ(c.chart.leftAxis().title(), QString::fromUtf16(tc.title));
        // LeftAxisTitle is the same text the drawing puts on the axis, so both are checked against
        // one expectation.
        EXPECT_EQ(LeftAxisTitle(tc.unit, tc.mpa, tc.lang), QString::fromUtf16(tc.title));
    }
    // Indexes outside the 15 curves or impacts change nothing.
    OneGrahpicShow(c.chart, 15, 0, false, r, st, kAdc);
    OneGrahpicShow(c.chart, 0, 15, false, r, st, kAdc);
    OneGrahpicShow(c.chart, -1, -1, false, r, st, kAdc);
    EXPECT_TRUE(c.chart.series(0).isEmpty());
    EXPECT_TRUE(c.chart.series(kZeroLineSeries).isEmpty());
}

// SeriesStatistics fills the block from the record, so the times come from the analysis and not
// from HandStats.
TEST(ChartsCurve, TimesOfTheThreeRangeCodesFromTheSignalAnalysis)
{
    struct Case {
        int rangeCode;
        double first, step, last;
    };
    // Last = first + 249 x step: code 1 gives -78 + 498 = 420, code 2 gives -19.5 + 124.5 = 105.
    const std::vector<Case> cases = {{0, -39, 1, 210}, {1, -78, 2, 420}, {2, -19.5, 0.5, 105}};
    Charts c;
    for (const Case &tc : cases) {
        archive::ArchiveRecord r = MakeSeries({30});
        // The range code is written from bit 3 of the impact's flags.
        r.Impacts[0].Flags = static_cast<std::uint8_t>(tc.rangeCode << 3);
        SetSignal(r, 0, 60, {100, 200, 100});
        archive::SeriesStatsBlock st;
        archive::SeriesStatistics(r, st, true, archive::RejectionBand::Percent10);
        OneGrahpicShow(c.chart, 0, 0, false, r, st, kAdc);
        const ChartSeries &s = c.chart.series(0);
        ASSERT_EQ(s.count(), 250);
        EXPECT_DOUBLE_EQ(s.x(0), tc.first) << tc.rangeCode;
        EXPECT_DOUBLE_EQ(s.x(1), tc.first + tc.step) << tc.rangeCode;
        EXPECT_DOUBLE_EQ(s.x(249), tc.last) << tc.rangeCode;
    }
}

// ---------------------------------------------------------------- y range

TEST(ChartsSignal, LeftAxisRangeFromTheExtremesWhateverRangeItHeldBefore)
{
    struct Case {
        const char *name;
        // Each impact gets its lowest code at sample 80 and its highest at sample 81.
        std::vector<std::pair<int, int>> curves; // lowest and highest code of each impact
        ChartRange expected;
    };
    // Every case fits min = 1.05 x lowest and max = 1.05 x max(highest, -lowest) over all curves.
    // For example, {-300, 200} gives -315 and 1.05 x 300 = 315, and {-50, 0} gives -52.5 and 52.5.
    // No impacts gives 0..0.
    const std::vector<Case> cases = {
        {"deep swing raises the top", {{-300, 200}}, {-315, 315}},
        {"small swing", {{-10, 500}}, {-10.5, 525}},
        {"never negative", {{0, 100}}, {0, 105}},
        {"only negative", {{-50, 0}}, {-52.5, 52.5}},
        {"swing within a tenth", {{-5, 100}}, {-5.25, 105}},
        {"over all curves", {{-20, 100}, {-40, 60}}, {-42, 105}},
        {"no impacts", {}, {0, 0}},
    };
    Charts c;
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        // The user's zoom lies wholly below the new range.
        ASSERT_TRUE(c.chart.zoom(0, 50, -5000, -4000));
        archive::ArchiveRecord r = MakeSeries({});
        r.RawImpactCount = static_cast<std::uint16_t>(tc.curves.size());
        for (std::size_t j = 0; j < tc.curves.size(); ++j)
            SetSignal(r, static_cast<int>(j), 80, {tc.curves[j].first, tc.curves[j].second});
        RedrawSeriesCharts(c.histogram, c.chart, r, HandStats(), archive::RejectionBand::Percent10,
                           kAdc);
        const platform::ChartAxis &left = c.chart.leftAxis();
        // A redraw drops the zoom on the left axis and sets its range to fixed values.
        EXPECT_FALSE(left.isZoomed());
        EXPECT_FALSE(left.isAutomaticMinimum());
        EXPECT_FALSE(left.isAutomaticMaximum());
        EXPECT_FLOAT_EQ(left.minimum(), tc.expected.min);
        EXPECT_FLOAT_EQ(left.maximum(), tc.expected.max);
        // The bottom axis keeps the user's zoom until it is undone.
        EXPECT_EQ(c.chart.bottomAxis().range(), (ChartRange{0, 50}));
        // undoZoom must return true, since the bottom zoom was still active. The next case then
        // zooms again from an unzoomed state.
        EXPECT_TRUE(c.chart.undoZoom());
    }
}

TEST(ChartsSignal, ZeroLineRunsFromTimeZeroToTheLastTime)
{
    Charts c;
    archive::ArchiveRecord r = MakeSeries({30});
    // A single impact at range code 0: the last sample time is 210.
    RedrawSeriesCharts(c.histogram, c.chart, r, HandStats(), archive::RejectionBand::Percent10, kAdc);
    const ChartSeries &zero = c.chart.series(kZeroLineSeries);
    // The zero line is two points at y 0, from time 0 to the time of the last shown sample.
    ASSERT_EQ(zero.count(), 2);
    EXPECT_EQ(zero.x(0), 0);
    EXPECT_EQ(zero.x(1), 210);
    EXPECT_EQ(zero.y(0), 0);
    EXPECT_EQ(zero.y(1), 0);
    EXPECT_EQ(zero.pointColor(0), QColor(Qt::black));

    // No impacts: the line from (0, 0) to (0, 0).
    RedrawSeriesCharts(c.histogram, c.chart, MakeSeries({}), HandStats(),
                       archive::RejectionBand::Percent10, kAdc);
    // With no impacts the two points stay, both at time 0.
    EXPECT_EQ(zero.count(), 2);
    EXPECT_EQ(zero.x(1), 0);
}

// ------------------------------------------------------- title and label

QString expectedLabel(const char *date, int h, int m, int s)
{
    // The separator comes from the platform, so the expected text follows the same setting as the
    // code under test.
    const QString sep = platform::TimeSeparator();
    // The hour is not padded, while minutes and seconds are padded to two digits: 14, 5 and 0 give
    // "14<sep>05<sep>00".
    return QString::fromLatin1(date) + QStringLiteral(", ") + QString::number(h) + sep
           + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + sep
           + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
}

TEST(ChartsSignal, TitleAndTimeLabelOfAllImpactsAndOfOneImpact)
{
    Charts c;
    archive::ArchiveRecord r = MakeSeries({30, 31, 29, 30, 32});
    r.Impacts[3].TimeOffset = 3725; // 1 h 2 min 5 s after the series
    // Bit 3 rejects the fourth impact, which is also the one given a time offset.
    archive::SeriesStatsBlock st = HandStats(30, 0b01000); // impact 4 rejected

    GraphicResult all = RedrawSeriesCharts(c.histogram, c.chart, r, st,
                                           archive::RejectionBand::Percent10, kAdc);
    EXPECT_TRUE(all.drawn);
    EXPECT_TRUE(all.dateValid);
    EXPECT_EQ(all.timeLabel, expectedLabel("17.09.2024", 14, 5, 0));
    // Drawing all impacts leaves the title as a single empty line.
    EXPECT_EQ(c.chart.titleLines(), QStringList{QString()});

    for (int lang : {UiLangEnglish, UiLangRussian}) {
        // Impact 4 counts from 1 and is Impacts[3]. It is drawn alone into series 0 in the
        // rejected colour.
        GraphicResult one = GrahpicShow(c.chart, 4, r, st, {ChartUnit::Strength, true, lang});
        EXPECT_TRUE(one.drawn);
        // 14:05:00 plus 1 h 2 min 5 s gives 15:07:05.
        EXPECT_EQ(one.timeLabel, expectedLabel("17.09.2024", 15, 7, 5));
        EXPECT_EQ(c.chart.titleLines(),
                  QStringList{lang == UiLangEnglish ? QStringLiteral("4-st impact")
                                                    : QStringLiteral("4-й удар")});
        EXPECT_EQ(c.chart.series(0).count(), 250);
        EXPECT_EQ(c.chart.series(0).pointColor(0), RejectedColour());
        for (int k = 1; k < kCurveSeries; ++k)
            EXPECT_TRUE(c.chart.series(k).isEmpty()) << "series " << k;
    }

    // An impact the series does not have changes nothing.
    const QStringList title = c.chart.titleLines();
    // The series has 5 impacts, so 6, 16 and -1 are all out of range. The call reports not drawn
    // and leaves title and curve as they were.
    for (int impact : {6, 16, -1}) {
        EXPECT_FALSE(GrahpicShow(c.chart, impact, r, st, kAdc).drawn);
        EXPECT_EQ(c.chart.titleLines(), title);
        EXPECT_EQ(c.chart.series(0).count(), 250);
    }
}

TEST(ChartsSignal, ImpossibleDateStillReplacesThePreviousSeries)
{
    Charts c;
    archive::ArchiveRecord first = MakeSeries({30});
    SetSignal(first, 0, 50, {-300, 900});
    // One impact with a large swing, which would give a y range of -315..945 if it survived the
    // next drawing.
    GrahpicShow(c.chart, 1, first, HandStats(), kAdc);
    ASSERT_EQ(c.chart.titleLines(), QStringList{QStringLiteral("1-st impact")});

    // 31 April: no such day.
    archive::ArchiveRecord damaged = MakeSeries({30, 30});
    damaged.Day = 31;
    damaged.Month = 4;
    SetSignal(damaged, 1, 50, {-20, 40});
    // The impossible date only blanks the time label and the title. Curves, y range and histogram
    // are still replaced.
    const GraphicResult res = RedrawSeriesCharts(c.histogram, c.chart, damaged, HandStats(),
                                                 archive::RejectionBand::Percent10, kAdc);
    EXPECT_TRUE(res.drawn);
    EXPECT_FALSE(res.dateValid);
    EXPECT_TRUE(res.timeLabel.isEmpty());
    EXPECT_EQ(c.chart.titleLines(), QStringList{QString()});
    EXPECT_EQ(c.chart.series(0).count(), 250);
    EXPECT_EQ(c.chart.series(1).count(), 250);
    // Lowest -20, highest 40: -21 and 42 by the 1.05 rule, so nothing of the first series' range
    // remains.
    EXPECT_FLOAT_EQ(c.chart.leftAxis().minimum(), -21);
    EXPECT_FLOAT_EQ(c.chart.leftAxis().maximum(), 42);
    EXPECT_EQ(c.histogram.series(0).count(), 2);
    // One impact of it: drawn, without a time.
    const GraphicResult one = GrahpicShow(c.chart, 2, damaged, HandStats(), kAdc);
    EXPECT_TRUE(one.drawn);
    EXPECT_TRUE(one.timeLabel.isEmpty());
}

TEST(ChartsSignal, DamagedSeriesStaysWithinItsBlocksAndKeepsFiniteAxes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    archive::ArchiveRecord r = MakeSeries({});
    // The drawing must stop at the 15 blocks: 15 curves and 15 bars, not 200.
    r.RawImpactCount = 200; // only 15 blocks exist
    for (int j = 0; j < archive::kMaxImpacts; ++j) {
        // Strengths cycle through NaN, infinity and 1e30, and the mean is NaN with every impact
        // rejected.
        r.Impacts[j].Strength = j % 3 == 0 ? nan : j % 3 == 1 ? inf : 1e30f;
        SetSignal(r, j, 20, {1, -1});
    }
    archive::SeriesStatsBlock st = HandStats(nan, 0xFFFF);
    // 3.3e38 is finite, but 1.05 times it exceeds the float range, so the y range must not
    // overflow.
    st.VoltsPerCode.fill(3.3e38f); // finite values whose 5 % more overflow
    st.VoltsPerCode[2] = inf;
    st.VoltsPerCode[3] = nan;
    st.SamplePeriod[4] = nan;

    Charts c;
    const ChartOptions volts{ChartUnit::Voltage, true, UiLangEnglish};
    const GraphicResult res = RedrawSeriesCharts(c.histogram, c.chart, r, st,
                                                 archive::RejectionBand::Percent10, volts);
    EXPECT_TRUE(res.drawn);
    for (int k = 0; k < kCurveSeries; ++k)
        EXPECT_EQ(c.chart.series(k).count(), 250);
    EXPECT_EQ(c.histogram.series(0).count(), 15);
    for (const platform::ChartAxis *axis : {&c.chart.leftAxis(), &c.histogram.leftAxis()}) {
        EXPECT_TRUE(std::isfinite(axis->minimum()));
        EXPECT_TRUE(std::isfinite(axis->maximum()));
        EXPECT_LE(axis->minimum(), axis->maximum());
    }
    EXPECT_FALSE(platform::ChartRenderer::renderImage(c.chart, QSize(600, 300)).isNull());
    EXPECT_FALSE(platform::ChartRenderer::renderImage(c.histogram, QSize(450, 42)).isNull());
    // CutToPulse returns the number of curves it went through, here all kCurveSeries of them.
    EXPECT_EQ(CutToPulse(c.chart), kCurveSeries);
}

// ------------------------------------------------------------- the cut

ChartSeries &curveOf(ChartModel &m, const std::vector<double> &ys)
{
    // Each call appends a new line series with x equal to the point index.
    ChartSeries &s = m.addSeries(ChartSeries::Kind::Line, KeptColour());
    for (double y : ys)
        s.addXY(s.count(), y);
    return s;
}

std::vector<double> flatWithNegative(int n, int from, int to)
{
    // n values of 1, with -1 at from..to inclusive; indexes at or past n are skipped.
    std::vector<double> ys(static_cast<std::size_t>(n), 1.0);
    for (int i = from; i <= to && i < n; ++i)
        ys[static_cast<std::size_t>(i)] = -1.0;
    return ys;
}

// Every expected count fits this rule. The first negative run that starts at index 5 or later sets
// the end, which is one past the run's last sample but at least five samples past its start,
// capped at the curve length. A NaN at 30 ends the count at 35 before the negatives at 40.
TEST(ChartsPulse, PulseEndsAfterTheFirstUndershoot)
{
    struct Case {
        const char *name;
        std::vector<double> ys;
        int expected;
    };
    std::vector<double> early = flatWithNegative(250, 0, 4);
    std::vector<double> nanAt30 = flatWithNegative(250, 40, 41);
    nanAt30[30] = kNaN;
    const std::vector<Case> cases = {
        {"negative 40 to 52", flatWithNegative(250, 40, 52), 53},
        {"negative at 40 and 41", flatWithNegative(250, 40, 41), 45},
        {"never negative", flatWithNegative(250, 300, 300), 250},
        {"negative before sample 5 only", early, 250},
        {"negative up to the end", flatWithNegative(250, 200, 249), 250},
        {"negative near the end", flatWithNegative(250, 247, 247), 250},
        {"negative at sample 5", flatWithNegative(250, 5, 5), 10},
        {"not a number stops the search", nanAt30, 35},
        {"four points", {-1, -1, -1, -1}, 4},
        {"empty", {}, 0},
    };
    for (const Case &tc : cases) {
        ChartModel m;
        // A fresh model per case, so each curve is series 0 of its own model.
        EXPECT_EQ(GetImpactPointsNum(curveOf(m, tc.ys)), tc.expected) << tc.name;
    }
}

TEST(ChartsCut, EveryShownCurveIsCutAndTheZeroLineFollows)
{
    Charts c;
    archive::ArchiveRecord r = MakeSeries({30, 30, 30, 30});
    SetSignal(r, 0, 20, {400});
    // By the pulse rule: impact 0 ends at 53, impact 1 at max(42, 45) = 45, impact 3 at 71.
    SetSignalRange(r, 0, 40, 52, -30); // kept 0..52
    SetSignal(r, 1, 20, {400});
    SetSignalRange(r, 1, 40, 41, -30); // kept 0..44
    SetSignal(r, 2, 20, {400});        // never negative: whole
    SetSignal(r, 3, 20, {400});
    SetSignalRange(r, 3, 60, 70, -30); // kept 0..70
    archive::SeriesStatsBlock st = HandStats();
    // With a zero scale every value is 0, so impact 2 has no undershoot and keeps all 250 points.
    st.MPaPerCode[2] = 0; // amplitude 0: every value 0, nothing to cut

    RedrawSeriesCharts(c.histogram, c.chart, r, st, archive::RejectionBand::Percent10,
                       {ChartUnit::Strength, true, UiLangEnglish});
    // All four shown curves are counted, including the uncut one.
    EXPECT_EQ(CutToPulse(c.chart), 4);
    EXPECT_EQ(c.chart.series(0).count(), 53);
    EXPECT_EQ(c.chart.series(1).count(), 45);
    EXPECT_EQ(c.chart.series(2).count(), 250);
    EXPECT_EQ(c.chart.series(3).count(), 71);
    // The whole curve of impact 2 still ends at 210, so the zero line keeps its full length.
    EXPECT_EQ(c.chart.series(kZeroLineSeries).x(1), 210);

    // Without the whole curve the zero line ends at the longest cut one,
    // and a second cut changes nothing.
    GrahpicShow(c.chart, 1, r, st, kAdc);
    EXPECT_EQ(CutToPulse(c.chart), 1);
    EXPECT_EQ(c.chart.series(0).count(), 53);
    EXPECT_EQ(c.chart.series(kZeroLineSeries).x(1), 13); // -39 + 52
    // Cutting an already cut curve finds the same end and changes nothing.
    EXPECT_EQ(CutToPulse(c.chart), 1);
    EXPECT_EQ(c.chart.series(0).count(), 53);

    // An empty chart: only the zero line, from 0 to 0.
    ChartClear(c.chart);
    EXPECT_EQ(CutToPulse(c.chart), 0);
    EXPECT_EQ(c.chart.series(kZeroLineSeries).x(1), 0);
}

// ------------------------------------------------------------ the mouse

void send(QWidget &w, QEvent::Type type, Qt::MouseButton button, QPoint pos,
          Qt::MouseButtons held = Qt::NoButton)
{
    // Local and global positions are both given. `held` is the button state during the event and
    // is NoButton on release, since the button is already up.
    QMouseEvent e(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, held, Qt::NoModifier);
    // sendEvent delivers at once, so every slot connected in Chart1 has run when send returns.
    QCoreApplication::sendEvent(&w, &e);
}

void drag(QWidget &w, Qt::MouseButton button, QPoint from, QPoint to)
{
    send(w, QEvent::MouseButtonPress, button, from, button);
    // Four moves at quarter steps with the button held let the widget see a drag. The fourth move
    // lands on `to` before the release.
    for (int i = 1; i <= 4; ++i)
        send(w, QEvent::MouseMove, Qt::NoButton, from + (to - from) * i / 4, button);
    send(w, QEvent::MouseButtonRelease, button, to);
}

// Press, four moves that stay in place, and a release, so the widget sees no drag.
void click(QWidget &w, QPoint p) { drag(w, Qt::LeftButton, p, p); }

// Chart1 wired as the main window wires it.
struct Chart1 {
    Chart1()
    {
        // The size is set before set-up and drawing, so the layout read in draw has a real plot
        // area.
        w.resize(600, 300);
        SetUpSignalChart(w);
        SetUpHistogramModel(histogram);
        // A single click undoes the zoom, and a double click cuts the curves to the pulse.
        QObject::connect(&w, &ChartWidget::clicked, [this] { w.model().undoZoom(); });
        QObject::connect(&w, &ChartWidget::doubleClicked, [this] { CutToPulse(w.model()); });
        QObject::connect(&w, &ChartWidget::mousePressed,
                         [this](Qt::MouseButton, QPoint p) { mouseDown = p; });
        QObject::connect(&w, &ChartWidget::mouseReleased, [this](Qt::MouseButton b, QPoint p) {
            if (ChartPopupWanted(b, p, mouseDown))
                popupAt = ChartPopupPosition(w, p);
        });
    }
    void draw(const archive::ArchiveRecord &r)
    {
        RedrawSeriesCharts(histogram, w.model(), r, HandStats(), archive::RejectionBand::Percent10,
                           kAdc);
        // The layout is read after each drawing, so inPlot offsets from the plot rectangle of the
        // series shown now.
        l = w.chartLayout();
    }
    QPoint inPlot(int dx, int dy) const { return l.plot.topLeft() + QPoint(dx, dy); }
    ChartRange x() const { return w.model().bottomAxis().range(); }
    ChartRange y() const { return w.model().leftAxis().range(); }

    ChartWidget w;
    ChartModel histogram;
    platform::ChartLayout l;
    QPoint mouseDown;
    std::optional<QPoint> popupAt;
};

// The peak sits at sample 60, with an undershoot of -peak/20 (integer division) over samples
// 80..90. For example, peak 50 gives -2, so the y range is -2.1..52.5; peak 1000 gives -50, so
// -52.5..1050.
archive::ArchiveRecord seriesWithPeak(int peak)
{
    archive::ArchiveRecord r = MakeSeries({30});
    SetSignal(r, 0, 60, {peak});
    SetSignalRange(r, 0, 80, 90, -peak / 20);
    return r;
}

// Each undo must restore the ranges of the series drawn last, not those stored when the zoom
// began.
TEST(ChartsMouse, ZoomPanAndUndoAlwaysReturnToTheSeriesShownLast)
{
    Chart1 c;
    c.draw(seriesWithPeak(300));
    ASSERT_TRUE(c.l.isValid());
    const ChartRange wholeTime{-39, 210};
    EXPECT_EQ(c.x(), wholeTime);
    EXPECT_FLOAT_EQ(c.y().max, 315);
    EXPECT_EQ(c.w.cursor().shape(), Qt::CrossCursor);

    // Zoom, then another series is drawn: its y range at once, the zoomed
    // time range kept.
    drag(c.w, Qt::LeftButton, c.inPlot(60, 30), c.inPlot(260, 150));
    ASSERT_TRUE(c.w.model().isZoomed());
    const ChartRange zoomedTime = c.x();
    c.draw(seriesWithPeak(50));
    EXPECT_FLOAT_EQ(c.y().min, -2.1);
    EXPECT_FLOAT_EQ(c.y().max, 52.5);
    // The redraw resets only y; the zoomed time range stays until it is undone.
    EXPECT_EQ(c.x(), zoomedTime);
    // A click undoes the zoom: the new series' ranges, not the first one's.
    click(c.w, c.inPlot(100, 100));
    EXPECT_FALSE(c.w.model().isZoomed());
    EXPECT_EQ(c.x(), wholeTime);
    EXPECT_FLOAT_EQ(c.y().max, 52.5);

    // Pan, redraw, undo: the same.
    drag(c.w, Qt::RightButton, c.inPlot(200, 100), c.inPlot(260, 60));
    ASSERT_TRUE(c.w.model().isZoomed());
    EXPECT_NE(c.x(), wholeTime);
    EXPECT_FALSE(c.popupAt); // a pan opens no menu
    c.draw(seriesWithPeak(1000));
    click(c.w, c.inPlot(100, 100));
    EXPECT_EQ(c.x(), wholeTime);
    EXPECT_FLOAT_EQ(c.y().min, -52.5);
    EXPECT_FLOAT_EQ(c.y().max, 1050);
    // Nothing left to undo: a click changes nothing.
    click(c.w, c.inPlot(10, 10));
    EXPECT_EQ(c.x(), wholeTime);
    EXPECT_FLOAT_EQ(c.y().max, 1050);
}

TEST(ChartsMouse, DoubleClickUndoesTheZoomThenCutsToThePulse)
{
    Chart1 c;
    c.draw(seriesWithPeak(300)); // undershoot 80..90: kept 0..90
    drag(c.w, Qt::LeftButton, c.inPlot(60, 30), c.inPlot(260, 150));
    ASSERT_TRUE(c.w.model().isZoomed());
    const QPoint p = c.inPlot(150, 80);
    // The events follow the order of a real double click: press, release, double-click press,
    // release.
    send(c.w, QEvent::MouseButtonPress, Qt::LeftButton, p, Qt::LeftButton);
    send(c.w, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    send(c.w, QEvent::MouseButtonDblClick, Qt::LeftButton, p, Qt::LeftButton);
    send(c.w, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    EXPECT_FALSE(c.w.model().isZoomed());
    // The undershoot over 80..90 ends the pulse at 91 points.
    EXPECT_EQ(c.w.model().series(0).count(), 91);
    // The bottom axis shrinks to the cut curve, the zero line with it.
    EXPECT_EQ(c.x(), (ChartRange{-39, 51}));
    EXPECT_EQ(c.w.model().series(kZeroLineSeries).x(1), 51);
}

TEST(ChartsMouse, RightClickInPlaceOpensTheMenuBesideTheMouse)
{
    Chart1 c;
    c.draw(seriesWithPeak(300));
    const QPoint a = c.inPlot(200, 100);
    struct Case {
        const char *name;
        Qt::MouseButton button;
        QPoint release;
        bool menu;
    };
    // A menu is wanted only for a right release exactly at the press point. One pixel off in
    // either direction, or the left button, gives none.
    const std::vector<Case> cases = {
        {"right in place", Qt::RightButton, a, true},
        {"right one pixel apart", Qt::RightButton, a + QPoint(1, 0), false},
        {"right one pixel down", Qt::RightButton, a + QPoint(0, 1), false},
        {"left in place", Qt::LeftButton, a, false},
    };
    for (const Case &tc : cases) {
        c.popupAt.reset();
        send(c.w, QEvent::MouseButtonPress, tc.button, a, tc.button);
        send(c.w, QEvent::MouseButtonRelease, tc.button, tc.release);
        EXPECT_EQ(c.popupAt.has_value(), tc.menu) << tc.name;
        if (c.popupAt) {
            // The menu opens 3 pixels right of and below the press point, in global coordinates.
            EXPECT_EQ(*c.popupAt, c.w.mapToGlobal(a) + QPoint(3, 3)) << tc.name;
        }
        // A right press and release one pixel apart may pan, so each case starts from the unzoomed
        // ranges.
        c.w.model().undoZoom();
    }
    // Outside the plot, too (no pan starts there).
    c.popupAt.reset();
    // (2, 2) lies in the widget but outside the plot rectangle.
    send(c.w, QEvent::MouseButtonPress, Qt::RightButton, QPoint(2, 2), Qt::RightButton);
    send(c.w, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(2, 2));
    EXPECT_TRUE(c.popupAt);
}

TEST(ChartsSetUp, ChartsHaveTheSeriesAndSwitchesTheDrawingReliesOn)
{
    ChartWidget chart;
    SetUpSignalChart(chart);
    const ChartModel &m = chart.model();
    // kCurveSeries curve series plus the zero line.
    ASSERT_EQ(m.seriesCount(), 16);
    for (int k = 0; k < kCurveSeries; ++k) {
        EXPECT_EQ(m.series(k).kind(), ChartSeries::Kind::Line);
        EXPECT_EQ(m.series(k).color(), KeptColour());
    }
    EXPECT_EQ(m.series(kZeroLineSeries).color(), QColor(Qt::black));
    EXPECT_EQ(m.margins(), QMargins(0, 0, 2, 0));
    // The left axis stays automatic until the first drawing sets fixed values.
    EXPECT_TRUE(m.leftAxis().isAutomaticMinimum()); // until the first drawing
    EXPECT_EQ(chart.zoomAnimationSteps(), 10);
    // Set-up can be repeated without adding series.
    SetUpSignalChart(chart); // a second set-up adds nothing
    EXPECT_EQ(chart.model().seriesCount(), 16);

    ChartWidget histogram;
    SetUpHistogramChart(histogram);
    const ChartModel &h = histogram.model();
    ASSERT_EQ(h.seriesCount(), 1);
    EXPECT_EQ(h.series(0).kind(), ChartSeries::Kind::Bar);
    EXPECT_EQ(h.series(0).color(), KeptColour());
    EXPECT_FALSE(h.isTitleVisible());
    EXPECT_FALSE(h.leftAxis().isVisible());
    EXPECT_FALSE(h.bottomAxis().isVisible());
    EXPECT_EQ(h.margins(), QMargins());
    EXPECT_EQ(h.innerBevel(), platform::ChartBevel::Lowered);
    // The histogram widget allows neither zoom nor pan.
    EXPECT_FALSE(histogram.isZoomEnabled());
    EXPECT_FALSE(histogram.isPanEnabled());
}

TEST(ChartsRedraw, OneRepaintSignalPerRedraw)
{
    Charts c;
    int changes = 0;
    QObject::connect(&c.chart, &ChartModel::changed, [&] { ++changes; });
    // Fifteen impacts, so curve series 14, the last one, is filled.
    archive::ArchiveRecord r = MakeSeries({30, 31, 29, 30, 32, 28, 30, 31, 29, 30, 32, 28, 30, 31, 29});
    for (int j = 0; j < archive::kMaxImpacts; ++j)
        SetSignalRange(r, j, 40, 45, -10);
    RedrawSeriesCharts(c.histogram, c.chart, r, HandStats(), archive::RejectionBand::Percent10, kAdc);
    // Each step raises a single change rather than one per series.
    EXPECT_EQ(changes, 2); // the cleared curves, then the new drawing
    changes = 0;
    CutToPulse(c.chart);
    EXPECT_EQ(c.chart.series(14).count(), 46);
    // The cut raises a single change for all fifteen curves and the zero line.
    EXPECT_EQ(changes, 1);
}

} // namespace
