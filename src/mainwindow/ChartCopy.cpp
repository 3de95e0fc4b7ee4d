/*
 * Builds the impact chart's clipboard text from table cells and the chart's series, and puts text
 * or a picture on the clipboard. CurveCount sets how many leading series ChartDataText writes, and
 * an empty first series yields no text at all. The short overload passes the user's decimal
 * separator. cell and joinedCells pad missing cells with empty text, so every header row keeps its
 * full column count.
 */
#include "mainwindow/ChartCopy.h"

#include "mainwindow/ImpactCharts.h"
#include "mainwindow/Messages.h"
#include "platform/Format.h"
#include "platform/widgets/ChartWidget.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace chartcopy {

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");

// An index past the list's end gives an empty string instead of an out-of-range read.
QString cell(const QStringList &cells, int i)
{
    return i < cells.size() ? cells.at(i) : QString();
}

// Always gives count fields and count-1 tabs; with count 7 and a 3-item list, the last 4 fields
// are empty.
QString joinedCells(const QStringList &cells, int count)
{
    QString line;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += kTab;
        line += cell(cells, i);
    }
    return line;
}

} // namespace

int CurveCount(const platform::ChartModel &chart)
{
    // The count is capped by both the curve-series limit and the chart's series count, and stops
    // at the first empty series: points in series 0 and 1, series 2 empty, series 3 with points
    // gives 2.
    const int last = std::min(impactcharts::kCurveSeries, chart.seriesCount());
    if (last == 0 || chart.series(0).isEmpty())
        return 0;
    int n = 1;
    while (n < last && !chart.series(n).isEmpty())
        ++n;
    return n;
}

std::optional<QString> ChartDataText(const platform::ChartModel &chart,
                                     const ChartDataCells &cells, int lang)
{
    return ChartDataText(chart, cells, lang, platform::DecimalSeparator());
}

std::optional<QString> ChartDataText(const platform::ChartModel &chart,
                                     const ChartDataCells &cells, int lang,
                                     QStringView decimalSeparator)
{
    const int n = CurveCount(chart);
    if (n == 0)
        return std::nullopt;
    const QString impactText = UiText(45, lang); // "-st impact"

    QString text;
    text += joinedCells(cells.table1Header, 7) + kLineEnd;
    text += joinedCells(cells.table1CurrentRow, 7) + kLineEnd;
    const QStringList &c = cells.coefficients;
    text += cell(c, 0) + QStringLiteral(": ") + cell(c, 1) + QStringLiteral(", ") + cell(c, 2)
            + QStringLiteral(", ") + cell(c, 3) + QStringLiteral(", ") + cell(c, 4) + kLineEnd;
    text += kLineEnd;

    QString title = chart.titleText();
    // A title of 0 to 2 characters is treated as missing and replaced by the first curve's label.
    if (title.size() < 3)
        title = QStringLiteral("1") + impactText;
    for (int k = 2; k <= n; ++k)
        title += kTab + kTab + QString::number(k) + impactText;
    text += title + kLineEnd;

    QString header = QStringLiteral("t1\tU1");
    for (int k = 2; k <= n; ++k)
        header += QStringLiteral("\tt%1\tU%1").arg(k);
    text += header + kLineEnd;

    // The longest curve sets the line count, so a shorter curve runs out before the last line.
    int lines = 0;
    for (int k = 0; k < n; ++k)
        lines = std::max(lines, chart.series(k).count());
    for (int i = 0; i < lines; ++i) {
        QString line;
        for (int k = 0; k < n; ++k) {
            if (k > 0)
                line += kTab;
            const platform::ChartSeries &s = chart.series(k);
            if (i < s.count()) {
                line += platform::FormatFloat(u"0.00", s.x(i), decimalSeparator);
                line += kTab;
                line += platform::FormatFloat(u"0.00", s.y(i), decimalSeparator);
            } else {
                line += kTab; // two empty fields
            }
        }
        text += line + kLineEnd;
    }
    return text;
}

QImage ChartPicture(const platform::ChartWidget &chart) { return chart.toImage(); }

void PutTextOnClipboard(const QString &text)
{
    // With no clipboard available, the call does nothing.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void PutPictureOnClipboard(const QImage &image)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image);
}

} // namespace chartcopy
