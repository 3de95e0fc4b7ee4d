// The impact-signal chart copied as text and as a picture.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "mainwindow/ChartCopy.h"
#include "mainwindow/ImpactCharts.h"
#include "platform/widgets/ChartWidget.h"

#include <QClipboard>
#include <QGuiApplication>

#include <initializer_list>
#include <utility>
#include <vector>

using namespace chartcopy;
using platform::ChartModel;
using platform::ChartSeries;

namespace {

const ChartDataCells kCells{
    {"No", "Date", "Time", "R, MPa", "Class", "Object", "Obj. No"},
    {"1", "17.09.24", "14:05:00", "30.2", "B 22.5", "Wall", "3"},
    {"Material coefficients", "a0 = 1", "a1 = 2", "a2 = 3", "Ks = 1"},
};

const QString kHead = QStringLiteral("No\tDate\tTime\tR, MPa\tClass\tObject\tObj. No\r\n"
                                     "1\t17.09.24\t14:05:00\t30.2\tB 22.5\tWall\t3\r\n"
                                     "Material coefficients: a0 = 1, a1 = 2, a2 = 3, Ks = 1\r\n"
                                     "\r\n");

// The signal chart with curves of hand-made points and the given title.
struct Chart {
    // Curve k of the list goes into series k in list order, so an empty list item leaves a series
    // with no points. The model is set up before points are added and the x axis is plotted after.
    // The title line is added even when the title is empty.
    explicit Chart(std::initializer_list<std::vector<std::pair<double, double>>> curves,
                   const QString &title = QString())
    {
        impactcharts::SetUpSignalModel(m);
        m.addTitleLine(title);
        int k = 0;
        for (const auto &points : curves) {
            for (const auto &[x, y] : points)
                m.series(k).addXY(x, y);
            ++k;
        }
        impactcharts::PlotXAxis(m);
    }
    ChartModel m;
};

// Each impact takes a time column and a value column, so its name is followed by an empty field.
// Values get two decimals: 0.125 gives 0.13, -0.004 gives 0.00 and 99.999 gives 100.00.
TEST(ChartCopyText, ThreeImpactsShownTogether)
{
    const Chart c({{{-39, 0}, {-38, 1.5}, {-37, -2.25}},
                   {{-39, 0.125}, {-38, 10}, {-37, -0.004}},
                   {{-78, 1234.5}, {-76, -0.5}, {-74, 99.999}}});
    const std::optional<QString> text = ChartDataText(c.m, kCells, UiLangEnglish, u".");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, kHead
                         + QStringLiteral("1-st impact\t\t2-st impact\t\t3-st impact\r\n"
                                          "t1\tU1\tt2\tU2\tt3\tU3\r\n"
                                          "-39.00\t0.00\t-39.00\t0.13\t-78.00\t1234.50\r\n"
                                          "-38.00\t1.50\t-38.00\t10.00\t-76.00\t-0.50\r\n"
                                          "-37.00\t-2.25\t-37.00\t0.00\t-74.00\t100.00\r\n"));
}

// With a single curve, the chart's own title line is written, then an empty line, then the column
// names. The "," argument becomes the decimal separator in every number.
TEST(ChartCopyText, OneImpactShownKeepsTheChartTitleWithItsLineEnd)
{
    const Chart c({{{-19.5, 3}, {-19, -1}}}, QStringLiteral("4-st impact"));
    EXPECT_EQ(ChartDataText(c.m, kCells, UiLangEnglish, u","),
              kHead
                  + QStringLiteral("4-st impact\r\n"
                                   "\r\n"
                                   "t1\tU1\r\n"
                                   "-19,50\t3,00\r\n"
                                   "-19,00\t-1,00\r\n"));
}

TEST(ChartCopyText, CurvesOfDifferentLengthsAfterTheCut)
{
    // Every point of every curve is written; a curve that has ended gives
    // empty fields and is never read beyond its own points.
    const Chart c({{{1, 1}, {2, 2}, {3, 3}}, {{1, -1}}, {{1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}}});
    // Row count follows the longest curve, here the third with five points. Names come from the
    // Russian strings.
    EXPECT_EQ(ChartDataText(c.m, kCells, UiLangRussian, u"."),
              kHead
                  + QStringLiteral("1-й удар\t\t2-й удар\t\t3-й удар\r\n"
                                   "t1\tU1\tt2\tU2\tt3\tU3\r\n"
                                   "1.00\t1.00\t1.00\t-1.00\t1.00\t5.00\r\n"
                                   "2.00\t2.00\t\t\t2.00\t6.00\r\n"
                                   "3.00\t3.00\t\t\t3.00\t7.00\r\n"
                                   "\t\t\t\t4.00\t8.00\r\n"
                                   "\t\t\t\t5.00\t9.00\r\n"));
}

TEST(ChartCopyText, EmptyFirstCurveGivesNothingAndAGapEndsTheCurves)
{
    // An empty first series makes ChartDataText return no value and CurveCount return zero, even
    // though the second series has a point.
    const Chart empty({{}, {{1, 1}}});
    EXPECT_FALSE(ChartDataText(empty.m, kCells, UiLangEnglish, u"."));
    EXPECT_EQ(CurveCount(empty.m), 0);

    // Curves 1 and 2, an empty 3, a curve 4: two curves are copied.
    const Chart gap({{{1, 1}}, {{1, 2}}, {}, {{1, 4}}});
    EXPECT_EQ(CurveCount(gap.m), 2);
    // An empty cell table still gives seven tab-separated fields on the first two rows. The
    // coefficients line keeps its colon and separators with nothing between them.
    const QString text = *ChartDataText(gap.m, {}, UiLangEnglish, u".");
    // Missing cells give empty fields.
    EXPECT_EQ(text, QStringLiteral("\t\t\t\t\t\t\r\n"
                                   "\t\t\t\t\t\t\r\n"
                                   ": , , , \r\n"
                                   "\r\n"
                                   "1-st impact\t\t2-st impact\r\n"
                                   "t1\tU1\tt2\tU2\r\n"
                                   "1.00\t1.00\t1.00\t2.00\r\n"));

    // A model without curve series at all.
    ChartModel none;
    EXPECT_FALSE(ChartDataText(none, kCells, UiLangEnglish, u"."));
}

// A series drawn the way the window draws it: impacts of 250 samples,
// range code 0 (times -39 to 210).
struct DrawnSeries {
    // The window code that draws the impacts reads only this record, these stats, the 10 percent
    // rejection band and the options.
    explicit DrawnSeries(int impacts)
    {
        impactcharts::SetUpHistogramModel(histogram);
        impactcharts::SetUpSignalModel(chart);
        record.Day = 17;
        record.Month = 9;
        record.Year = 24;
        record.RawImpactCount = static_cast<std::uint16_t>(impacts);
        for (int j = 0; j < impacts; ++j) {
            record.Impacts[j].Strength = 30;
            record.Impacts[j].Baseline = 100;
            for (int i = 0; i < archive::kSampleCount; ++i)
                record.Impacts[j].Samples[i] = static_cast<std::uint16_t>(100 + (i % 7) + j);
        }
        stats.Mean = 30;
        stats.StartTime.fill(-40);
        stats.SamplePeriod.fill(1.0f);
        stats.MPaPerCode.fill(0.25f);
        impactcharts::RedrawSeriesCharts(histogram, chart, record, stats,
                                         archive::RejectionBand::Percent10, options);
    }
    archive::ArchiveRecord record{};
    archive::SeriesStatsBlock stats;
    impactcharts::ChartOptions options{ChartUnit::Strength, true, UiLangEnglish};
    ChartModel histogram;
    ChartModel chart;
};

TEST(ChartCopyText, FromTheDrawnChartOfOneAndOfThreeImpacts)
{
    DrawnSeries three(3);
    QStringList lines = ChartDataText(three.chart, kCells, UiLangEnglish, u".")->split(QStringLiteral("\r\n"));
    // The text has four head lines, the name row, the t/U row and 250 sample rows. It ends with a
    // line end, which leaves one empty last item after the split.
    ASSERT_EQ(lines.size(), 4 + 2 + 250 + 1); // the text ends with a line end
    EXPECT_EQ(lines[4], QStringLiteral("1-st impact\t\t2-st impact\t\t3-st impact"));
    EXPECT_EQ(lines[5], QStringLiteral("t1\tU1\tt2\tU2\tt3\tU3"));
    EXPECT_EQ(lines[6], QStringLiteral("-39.00\t0.00\t-39.00\t0.25\t-39.00\t0.50"));
    // Sample 249 gives 249 % 7 = 4, so the values are (4 + j) * 0.25: 1.00, 1.25 and 1.50.
    EXPECT_EQ(lines[255], QStringLiteral("210.00\t1.00\t210.00\t1.25\t210.00\t1.50"));
    EXPECT_TRUE(lines.last().isEmpty());

    DrawnSeries one(5);
    // Showing impact 4 alone makes the chart titled "4-st impact". That title adds a title line
    // and an empty line, which is why there are 3 lines before the samples instead of 2.
    impactcharts::GrahpicShow(one.chart, 4, one.record, one.stats, one.options);
    lines = ChartDataText(one.chart, kCells, UiLangEnglish, u".")->split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4 + 3 + 250 + 1);
    EXPECT_EQ(lines[4], QStringLiteral("4-st impact"));
    EXPECT_TRUE(lines[5].isEmpty());
    EXPECT_EQ(lines[6], QStringLiteral("t1\tU1"));
    // The value 0.75 is (100 + 0 + 3 - 100) * 0.25, the first sample of the impact with j = 3.
    EXPECT_EQ(lines[7], QStringLiteral("-39.00\t0.75"));
}

TEST(ChartCopyPicture, IsTheChartAsShownAndGoesToTheClipboard)
{
    platform::ChartWidget w;
    w.resize(320, 200);
    impactcharts::SetUpSignalChart(w);
    DrawnSeries s(2);
    impactcharts::RedrawSeriesCharts(s.histogram, w.model(), s.record, s.stats,
                                     archive::RejectionBand::Percent10, s.options);
    // The picture keeps the widget's 320 by 200 size. More than 100 pixels in the kept-curve
    // colour shows that the curves were drawn into it.
    const QImage picture = ChartPicture(w);
    ASSERT_EQ(picture.size(), QSize(320, 200));
    int curvePixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            curvePixels += picture.pixelColor(x, y) == impactcharts::KeptColour();
    EXPECT_GT(curvePixels, 100);

    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    PutPictureOnClipboard(picture);
    // The clipboard image is converted to the picture's format before comparing, so a change of
    // pixel format alone does not fail the check.
    EXPECT_EQ(clipboard->image().convertToFormat(picture.format()), picture);
    // Called without a separator argument, so the default separator applies. The drawn model gives
    // a value because it has curve points.
    const QString text = *ChartDataText(w.model(), kCells, UiLangEnglish);
    PutTextOnClipboard(text);
    EXPECT_EQ(clipboard->text(), text);
    EXPECT_TRUE(clipboard->image().isNull()); // the text replaced the picture
}

} // namespace
