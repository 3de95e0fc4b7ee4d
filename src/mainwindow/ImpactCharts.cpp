/*
 * Fills the two chart models of a series: a bar histogram of the impacts' strengths and a signal
 * chart of their sampled curves. RedrawSeriesCharts draws the histogram, clears the curves and
 * draws every impact, with rejected impacts first; the zero line and the left axis range follow.
 * Each drawing routine wraps its changes in a Batch, so one outer call announces one change even
 * when routines nest. Curves use series below kCurveSeries, and the set-up adds the zero-line
 * series after them.
 */
#include "mainwindow/ImpactCharts.h"

#include "archive/StrengthClass.h"
#include "platform/Format.h"
#include "platform/widgets/ChartWidget.h"

#include <QDateTime>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace impactcharts {

using platform::ChartModel;
using platform::ChartSeries;

namespace {

// A redraw is painted once: the model's signals are held while the points
// go in, and one change is announced at the end.
class Batch {
public:
    explicit Batch(ChartModel &model) : m_model(model), m_blocker(&model) {}
    // unblock restores the blocking state from before this Batch. Inside an outer Batch the model
    // stays blocked, so only the outermost Batch emits changed.
    ~Batch()
    {
        m_blocker.unblock();
        if (!m_model.signalsBlocked())
            emit m_model.changed();
    }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

private:
    ChartModel &m_model;
    QSignalBlocker m_blocker;
};

// Bit j of the mask marks impact j as rejected; for example, 0x0005 rejects impacts 0 and 2.
// Impacts from 16 on are never treated as rejected.
bool isRejected(std::uint16_t mask, int j) { return j < 16 && ((mask >> j) & 1u) != 0; }

// Gives nullptr outside the curve range, or when the model has fewer series than asked for, so
// that callers skip the drawing.
ChartSeries *curve(ChartModel &chart, int k)
{
    return k >= 0 && k < kCurveSeries && k < chart.seriesCount() ? &chart.series(k) : nullptr;
}

// The series' date and time, when the calendar has it.
std::optional<QDateTime> seriesTime(const archive::ArchiveRecord &record)
{
    // Year is kept as years after 2000. Calendar values that cannot exist, such as month 13, give
    // nullopt instead of an invalid date.
    const QDate date(2000 + record.Year, record.Month, record.Day);
    const QTime time(record.Hour, record.Minute, record.Second, 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString timeLabel(const QDateTime &t)
{
    return platform::FormatDateTime(u"dd.mm.yyyy, h:nn:ss", t);
}

// A float product that overflowed is held at the largest float, so that
// the axis stays finite.
float finiteFloat(double v)
{
    // NaN becomes 0, and anything beyond the float range, infinities included, is clamped to ±max
    // float; for example, 1e40 becomes about 3.4e38.
    constexpr float big = std::numeric_limits<float>::max();
    if (std::isnan(v))
        return 0.0f;
    return static_cast<float>(std::clamp(v, -static_cast<double>(big), static_cast<double>(big)));
}

// Step 7 of a redraw: the left axis from the extremes of all series.
void setYRange(ChartModel &chart)
{
    // When the negative extreme outweighs the positive one, the axis is made symmetric. For
    // example, with max 10 and min −50, mx becomes 50, and the 5 % margin gives −52.5..52.5. With
    // max 10 and min −0.5, nothing is mirrored, and the range is −0.525..10.5.
    float mx = finiteFloat(chart.maxYValue());
    float mn = finiteFloat(chart.minYValue());
    if (-static_cast<double>(mn) > 0.1 * static_cast<double>(mx) && -mn > mx)
        mx = -mn;
    mx = finiteFloat(1.05 * static_cast<double>(mx));
    mn = finiteFloat(1.05 * static_cast<double>(mn));
    if (mn > mx) // only when the zero line is missing from the model
        std::swap(mn, mx);
    chart.leftAxis().setRange(mn, mx); // both ends manual from now on
}

} // namespace

// ---------------------------------------------------------------- set-up

void SetUpHistogramModel(ChartModel &m)
{
    // Hides the title and both axes and sets the left axis to manual. The single bar series is
    // added only when the model has none, so calling this again adds nothing.
    m.setTitleVisible(false);
    m.leftAxis().setVisible(false);
    m.bottomAxis().setVisible(false);
    m.setMargins(QMargins());
    m.setBevels(platform::ChartBevel::Raised, platform::ChartBevel::Lowered);
    m.leftAxis().setAutomatic(false);
    if (m.seriesCount() == 0)
        m.addSeries(ChartSeries::Kind::Bar, KeptColour());
}

void SetUpSignalModel(ChartModel &m)
{
    // Adds only the missing curves, up to kCurveSeries. The zero line is added only when the count
    // lands exactly on kZeroLineSeries, so a second call adds nothing.
    m.setMargins(QMargins(0, 0, 2, 0));
    m.clearTitle();
    m.bottomAxis().setLabelIncrement(20);
    m.bottomAxis().setTickLength(5);
    m.leftAxis().setTickLength(5);
    for (int k = m.seriesCount(); k < kCurveSeries; ++k)
        m.addSeries(ChartSeries::Kind::Line, KeptColour());
    if (m.seriesCount() == kZeroLineSeries)
        m.addSeries(ChartSeries::Kind::Line, ZeroLineColour());
}

void SetUpHistogramChart(platform::ChartWidget &histogram)
{
    SetUpHistogramModel(histogram.model());
    histogram.setZoomEnabled(false);
    histogram.setPanEnabled(false);
}

void SetUpSignalChart(platform::ChartWidget &chart)
{
    SetUpSignalModel(chart.model());
    chart.setZoomAnimationSteps(10);
    chart.setCursor(Qt::CrossCursor);
}

// ------------------------------------------------------------- histogram

HistogramBand HistogramBandOf(float mean, archive::RejectionBand band)
{
    // For example, a mean of 30 in the 10 % band gives low 27, high 33, span 6 and a stub of 27 +
    // 0.6 = 27.6.
    const double m = mean;
    HistogramBand b;
    if (band == archive::RejectionBand::Percent10) {
        b.low = 0.9 * m;
        b.high = 1.1 * m;
        b.span = 0.2 * m;
    } else {
        b.low = 0.8 * m;
        b.high = 1.2 * m;
        b.span = 0.4 * m;
    }
    b.stub = b.low + 0.1 * b.span;
    return b;
}

void HistogramShow(ChartModel &histogram, const archive::ArchiveRecord &record,
                   const archive::SeriesStatsBlock &stats, archive::RejectionBand band)
{
    // A model without the bar series is left unchanged.
    if (histogram.seriesCount() == 0)
        return;
    Batch batch(histogram);
    const HistogramBand b = HistogramBandOf(stats.Mean, band);

    // The band as the axis. With a sound mean (above 0) this is low..high;
    // a mean of 0 gives the single value 0, which the drawing widens; a
    // negative mean (damaged data) gives the band with its ends in order;
    // a mean that is no number gives 0..0 like an empty series.
    double lo = std::min(b.low, b.high);
    double hi = std::max(b.low, b.high);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        lo = hi = 0.0;
    histogram.leftAxis().setRange(lo, hi);

    ChartSeries &bars = histogram.series(0);
    bars.clear();
    const double mean = stats.Mean;
    const int n = record.ImpactCount();
    // Rejected impacts are drawn at a band edge in the rejected colour; kept impacts below the
    // stub are raised to it. For example, with mean 30 in the 10 % band: rejected 40 → 33,
    // rejected 20 → 27.6, kept 27.2 → 27.6, kept 31 → 31.
    for (int j = 0; j < n; ++j) {
        const double s = record.Impacts[j].Strength;
        if (isRejected(stats.RejectMask, j))
            bars.add(s > mean ? b.high : b.stub, RejectedColour());
        else
            bars.add(s < b.stub ? b.stub : s);
    }
}

// ------------------------------------------------------ impact-signal chart

QString LeftAxisTitle(ChartUnit unit, bool unitMPa, int lang)
{
    // Voltage, or a value outside the enumeration, falls through to the voltage title.
    switch (unit) {
    case ChartUnit::AdcCode:
        return UiText(24, lang); // "ADC Code"
    case ChartUnit::Strength:
        return UiText(unitMPa ? 49 : 50, lang); // "Strength, MPa" / "Strength, kgs/sm2"
    case ChartUnit::Voltage:
        break;
    }
    return UiText(23, lang); // "Voltage, mV"
}

void ChartClear(ChartModel &chart)
{
    // Only the curve series are cleared; the zero line keeps its points.
    Batch batch(chart);
    for (int k = 0; k < kCurveSeries; ++k)
        if (ChartSeries *s = curve(chart, k))
            s->clear();
}

void PlotXAxis(ChartModel &chart)
{
    // Draws from x = 0 to the largest x of all series, so it has to run after the curves are in;
    // without the zero-line series it does nothing.
    if (chart.seriesCount() <= kZeroLineSeries)
        return;
    Batch batch(chart);
    ChartSeries &zero = chart.series(kZeroLineSeries);
    zero.clear();
    zero.addXY(0, 0);
    zero.addXY(chart.maxXValue(), 0);
}

void OneGrahpicShow(ChartModel &chart, int series, int impact, bool rejected,
                    const archive::ArchiveRecord &record, const archive::SeriesStatsBlock &stats,
                    const ChartOptions &options)
{
    ChartSeries *s = curve(chart, series);
    if (!s || impact < 0 || impact >= archive::kMaxImpacts)
        return;
    Batch batch(chart);
    s->clear();

    // The scale picks the unit: 1 for raw codes, the per-impact MPa factor (converted to kgf/cm²
    // when MPa is off), or volts per code.
    const auto j = static_cast<std::size_t>(impact);
    float scale = 1.0f;
    switch (options.unit) {
    case ChartUnit::AdcCode:
        scale = 1.0f;
        break;
    case ChartUnit::Strength:
        scale = options.unitMPa ? stats.MPaPerCode[j]
                                : static_cast<float>(archive::MPaToKgfCm2(stats.MPaPerCode[j]));
        break;
    case ChartUnit::Voltage:
        scale = stats.VoltsPerCode[j];
        break;
    }
    chart.leftAxis().setTitle(LeftAxisTitle(options.unit, options.unitMPa, options.lang));

    const archive::ImpactBlock &block = record.Impacts[j];
    std::uint16_t samples[archive::kSampleCount];
    block.CopySamples(samples);
    const float baseline = block.Baseline;
    const float period = stats.SamplePeriod[j];
    // Kept points get a default QColor, rejected points the rejected colour.
    const QColor colour = rejected ? RejectedColour() : QColor();
    // The first point lies one period after StartTime; for example, start 0 and period 2 give x =
    // 2, 4, 6 and so on.
    float x = stats.StartTime[j];
    for (int i = 0; i < archive::kSampleCount; ++i) {
        x = x + period;
        const float d = static_cast<float>(samples[i]) - baseline;
        const float y = d * scale;
        s->addXY(x, y, colour);
    }
}

GraphicResult GrahpicShow(ChartModel &chart, int impact, const archive::ArchiveRecord &record,
                          const archive::SeriesStatsBlock &stats, const ChartOptions &options)
{
    GraphicResult result;
    const int n = record.ImpactCount();
    // Impact 0 means every impact, and 1..n means a single one, counted from 1. Any other value
    // reports drawn = false and leaves the chart as it was.
    if (impact < 0 || impact > n)
        return result; // no such impact in this series: nothing changes

    Batch batch(chart);
    const std::optional<QDateTime> t = seriesTime(record);
    result.drawn = true;
    result.dateValid = t.has_value();
    chart.clearTitle();

    // Rejected impacts fill the first series and kept ones follow, so kept curves get the higher
    // indices. Impacts past kCurveSeries are skipped, because curve() returns nullptr for them.
    // Curves left from an earlier, larger series are not cleared here; RedrawSeriesCharts clears
    // them first.
    if (impact == 0) {
        if (t)
            result.timeLabel = timeLabel(*t);
        chart.addTitleLine(QString());
        int k = 0;
        for (int j = 0; j < n; ++j)
            if (isRejected(stats.RejectMask, j))
                OneGrahpicShow(chart, k++, j, true, record, stats, options);
        for (int j = 0; j < n; ++j)
            if (!isRejected(stats.RejectMask, j))
                OneGrahpicShow(chart, k++, j, false, record, stats, options);
    } else {
        // The time label moves forward by the impact's offset in seconds. All curves are cleared,
        // and only series 0 is drawn again.
        const int j = impact - 1;
        if (t)
            result.timeLabel = timeLabel(t->addSecs(record.Impacts[j].TimeOffset));
        chart.addTitleLine(QString::number(impact) + UiText(45, options.lang)); // "-st impact"
        ChartClear(chart);
        OneGrahpicShow(chart, 0, j, isRejected(stats.RejectMask, j), record, stats, options);
    }

    // The zero line comes before the range, so that maxXValue includes the curves and the axis
    // includes y = 0.
    PlotXAxis(chart);
    setYRange(chart);
    return result;
}

GraphicResult RedrawSeriesCharts(ChartModel &histogram, ChartModel &chart,
                                 const archive::ArchiveRecord &record,
                                 const archive::SeriesStatsBlock &stats,
                                 archive::RejectionBand band, const ChartOptions &options)
{
    HistogramShow(histogram, record, stats, band);
    ChartClear(chart);
    return GrahpicShow(chart, 0, record, stats, options);
}

// Skips 5 points, walks to the first negative y, skips 5 more, then walks to the next non-negative
// y. For example, with 20 points, 0..5 positive, 6..12 negative and the rest positive, the result
// is 13. A curve that never goes negative gives n.
int GetImpactPointsNum(const ChartSeries &series)
{
    const int n = series.count();
    int k = 5;
    while (k < n && series.y(k) >= 0)
        ++k;
    if (k < n) {
        k += 5;
        while (k < n && series.y(k) < 0)
            ++k;
    }
    return std::min(k, n);
}

// Trims each curve to its first pulse, removing points from the end. It stops at the first missing
// series or at a curve with fewer than 5 points. It returns how many curves were walked, then
// stretches the zero line to the new largest x.
int CutToPulse(ChartModel &chart)
{
    Batch batch(chart);
    int walked = 0;
    for (int k = 0; k < kCurveSeries; ++k) {
        ChartSeries *s = curve(chart, k);
        if (!s)
            break;
        const int m = GetImpactPointsNum(*s);
        if (m < 5)
            break;
        ++walked;
        while (s->count() > m)
            s->remove(s->count() - 1);
    }
    PlotXAxis(chart);
    return walked;
}

bool ChartPopupWanted(Qt::MouseButton button, QPoint releasePos, QPoint lastPressPos)
{
    // A right-button release away from the point where it was pressed gives no menu.
    return button == Qt::RightButton && releasePos == lastPressPos;
}

QPoint ChartPopupPosition(const QWidget &chart, QPoint pos)
{
    // The menu opens 3 pixels right of and below the pointer, in screen coordinates.
    return chart.mapToGlobal(pos + QPoint(3, 3));
}

} // namespace impactcharts
