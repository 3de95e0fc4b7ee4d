#pragma once
// The impact-signal chart on the clipboard: as a picture (ACopyGraph) and
// its points as text under a header of table cells (ACopyGraphData).
//
// Public API (namespace chartcopy):
//   ChartDataCells              the table cells the text starts with
//   CurveCount(chart)           leading curve series that hold points
//   ChartDataText(chart, cells, lang[, decimalSeparator])
//                               the whole text, or nothing for an empty chart
//   ChartPicture(widget)        the chart as shown, at its present size
//   PutTextOnClipboard(text), PutPictureOnClipboard(image)
//
// Text layout (TAB between fields, CR LF after every line, the last too):
//   table 1 header row, columns 0-6
//   table 1 current row, columns 0-6
//   coefficient cells: c0 ": " c1 ", " c2 ", " c3 ", " c4
//   (empty line)
//   title: the chart title's text (each line with its CR LF); when that is
//          shorter than 3 characters "1-st impact"; then TAB TAB k "-st
//          impact" for every further curve k; then CR LF
//   t1 U1 t2 U2 ... tN UN
//   one line per point: time and value of each curve, pattern "0.00"
// N is the number of leading curve series with points (the zero line never
// counts); the curves are numbered by their place in the chart.
//
// Curves of different lengths (after the cut to the pulse): there are as
// many point lines as the longest curve has points, so no point is left
// out; a curve that has ended gives two empty fields, so the columns stay
// in place. No curve is read beyond its own points.

#include "platform/widgets/ChartModel.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace platform {
class ChartWidget;
}

namespace chartcopy {

struct ChartDataCells {
    QStringList table1Header;     // StringGrid1 row 0, columns 0 to 6
    QStringList table1CurrentRow; // StringGrid1 current row, columns 0 to 6
    QStringList coefficients;     // StringGridCoef row 0, cells 0 to 4
};

// 0 when series 0 holds no points, else 1 plus every following curve
// series (up to the 15th) that holds points, up to the first empty one.
int CurveCount(const platform::ChartModel &chart);

// The chart data as text; nothing when the first curve holds no points.
// Numbers use the given decimal separator (the user's by default).
std::optional<QString> ChartDataText(const platform::ChartModel &chart,
                                     const ChartDataCells &cells, int lang);
std::optional<QString> ChartDataText(const platform::ChartModel &chart,
                                     const ChartDataCells &cells, int lang,
                                     QStringView decimalSeparator);

// The chart as the screen shows it, at its present size.
QImage ChartPicture(const platform::ChartWidget &chart);

// Replace the clipboard's contents with the text / the picture.
void PutTextOnClipboard(const QString &text);
void PutPictureOnClipboard(const QImage &image);

} // namespace chartcopy
