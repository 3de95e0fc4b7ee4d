#pragma once
// The two charts of the right pane: the histogram under table 2 and the
// impact-signal chart (Chart1). Everything here works on a ChartModel (or
// sets up a ChartWidget), so the rules can be checked without the main
// window; TForm1 calls these functions from its handlers.
//
// Public API (namespace impactcharts):
//   SetUpHistogramChart(widget)   HistogramChart's fixed look, one bar series
//   SetUpSignalChart(widget)      Chart1's fixed look, 15 curves + zero line
//   HistogramShow(model, record, stats, band)
//       the histogram's bars and axis for a series (its bar series cleared
//       first)
//   ChartClear(model)             empties the 15 curves (not the zero line)
//   PlotXAxis(model)              redraws the zero line
//   OneGrahpicShow(model, series, impact, rejected, record, stats, options)
//   GrahpicShow(model, impact, record, stats, options)
//       all impacts (0) or impact n (1-based); title, curves, zero line,
//       y range; gives the text of the time label (PanelImpactDT)
//   RedrawSeriesCharts(histogram, chart, record, stats, band, options)
//       what a refill of table 2 does to the charts
//   LeftAxisTitle(unit, unitMPa, lang)  the signal chart's left-axis title
//   GetImpactPointsNum(series)    leading points that make up the pulse
//   CutToPulse(model)             the double click's cut of every curve
//   ChartPopupWanted(button, release, press), ChartPopupPosition(chart, pos)
//       the right click that opens PopupMenuChart
//
// Series order on Chart1: series 0 to 14 hold curves, series 15 the zero
// line. In the view of all impacts the rejected impacts fill the first
// series, the kept ones follow, so kept curves are painted over rejected
// ones.
//
// A series whose date cannot exist (31 April) is drawn all the same: its
// curves, title, zero line and axes replace the previous series'; only the
// time label stays empty, since no time can be given for it.
//
// Damaged data (impact counts above 15, values that are not numbers,
// infinite scales) never reads past the 15 impact blocks and never leaves a
// reversed, infinite or stale axis range behind.

#include "archive/ArchiveRecord.h"
#include "archive/SeriesStats.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Settings.h"
#include "platform/widgets/ChartModel.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <optional>

namespace platform {
class ChartSeries;
class ChartWidget;
} // namespace platform
class QWidget;

namespace impactcharts {

// Colours of the charts.
inline QColor KeptColour() { return QColor(0, 0, 160); }
inline QColor RejectedColour() { return QColor(255, 144, 144); }
inline QColor ZeroLineColour() { return QColor(0, 0, 0); }

// Chart1's series: the curves 0 .. kCurveSeries - 1, then the zero line.
inline constexpr int kCurveSeries = 15;
inline constexpr int kZeroLineSeries = 15;

// What the drawing reads of the main window's options.
struct ChartOptions {
    ChartUnit unit = ChartUnit::Strength; // AUnitGrR / AUnitGrU / AUnitGrADC
    bool unitMPa = true;                  // AMPa checked (else kgf/cm2)
    int lang = UiLangRussian;             // LangIndex
};

// ---- Set-up ------------------------------------------------------------------

// Title hidden, both axes hidden, margins 0, raised outer and lowered inner
// bevel, left axis manual, zoom and pan off, one bar series in RGB 0,0,160.
void SetUpHistogramChart(platform::ChartWidget &histogram);
// Margins 0 except right 2, bottom axis label increment 20, tick lengths 5,
// zoom animated in 10 steps, cross-hair cursor, 15 line series in RGB
// 0,0,160 and a black zero line. The left axis stays automatic until the
// first GrahpicShow. Model-only forms for drawing without a widget.
void SetUpSignalChart(platform::ChartWidget &chart);
void SetUpHistogramModel(platform::ChartModel &histogram);
void SetUpSignalModel(platform::ChartModel &chart);

// ---- Histogram -------------------------------------------------------------

// The rejection band around a mean: the axis runs low to high, bars below
// stub are raised to it so that they stay visible.
struct HistogramBand {
    double low = 0;
    double high = 0;
    double span = 0;
    double stub = 0;
};
HistogramBand HistogramBandOf(float mean, archive::RejectionBand band);

// Clears the bar series, then adds one bar per impact (rejected ones light
// red: at the top of the band above the mean, at the stub otherwise; kept
// ones at their strength, at least the stub) and gives the left axis the
// band. A band that is not a proper interval (a mean of 0 or below, or not
// a number, from damaged data) still leaves an ordered, finite axis.
void HistogramShow(platform::ChartModel &histogram, const archive::ArchiveRecord &record,
                   const archive::SeriesStatsBlock &stats, archive::RejectionBand band);

// ---- Impact-signal chart ---------------------------------------------------

// The left-axis title for a unit: "ADC Code", "Voltage, mV", "Strength,
// MPa" or "Strength, kgs/sm2" (entries 24, 23, 49, 50).
QString LeftAxisTitle(ChartUnit unit, bool unitMPa, int lang);

void ChartClear(platform::ChartModel &chart);
// Zero line from (0, 0) to (largest time of any curve, 0).
void PlotXAxis(platform::ChartModel &chart);

// Fills curve series `series` (0 .. 14) with the 250 points of impact
// `impact` (0 .. 14) in the chart unit and sets the left-axis title. Out of
// range indexes change nothing.
void OneGrahpicShow(platform::ChartModel &chart, int series, int impact, bool rejected,
                    const archive::ArchiveRecord &record, const archive::SeriesStatsBlock &stats,
                    const ChartOptions &options);

struct GraphicResult {
    bool drawn = false;     // false: an impact the series does not have; nothing changed
    bool dateValid = false; // false: the series' date cannot exist
    QString timeLabel;      // "dd.mm.yyyy, h:nn:ss", empty without a valid date
};

// impact 0: all impacts of the series (rejected first), title one empty
// line, label the series' time; the caller has cleared the curves.
// impact n (1 .. ImpactCount): that impact alone in series 0, the other
// curves cleared, title n followed by "-st impact", label the series' time
// plus the impact's time offset. Then the zero line and the y range:
// largest and smallest value over all series (zero line included), the top
// raised to the depth of a deeper negative swing, both widened by 5 %.
// The bottom axis is never set: a zoom or pan of the user keeps it.
GraphicResult GrahpicShow(platform::ChartModel &chart, int impact,
                          const archive::ArchiveRecord &record,
                          const archive::SeriesStatsBlock &stats, const ChartOptions &options);

// The charts' part of a refill of table 2: histogram, cleared curves, all
// impacts. Returns GrahpicShow's result.
GraphicResult RedrawSeriesCharts(platform::ChartModel &histogram, platform::ChartModel &chart,
                                 const archive::ArchiveRecord &record,
                                 const archive::SeriesStatsBlock &stats,
                                 archive::RejectionBand band, const ChartOptions &options);

// The number of leading points of a curve that make up the pulse: up to the
// end of the first undershoot below zero that starts at point 5 or later,
// once it has lasted at least five points; the whole curve without such an
// undershoot; the curve's own count below 5 points.
int GetImpactPointsNum(const platform::ChartSeries &series);

// Cuts every shown curve after its pulse, from series 0 on, stopping at the
// first series of fewer than 5 points; then redraws the zero line. Returns
// the number of curves walked. The archive is not touched; the next redraw
// shows whole curves again.
int CutToPulse(platform::ChartModel &chart);

// The context menu opens when the right button comes up exactly where the
// last press on the chart was.
bool ChartPopupWanted(Qt::MouseButton button, QPoint releasePos, QPoint lastPressPos);
// Where it opens: 3 pixels right of and below the point, on the screen.
QPoint ChartPopupPosition(const QWidget &chart, QPoint pos);

} // namespace impactcharts
