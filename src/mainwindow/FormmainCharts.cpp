// The histogram under table 2 and the impact-signal chart: their set-up,
// the redraw that follows every fill of table 2, the click on a column of
// table 2, the mouse on the chart (zoom undo, the cut to the pulse, the
// context menu) and the chart's clipboard copies.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "archive/SeriesStats.h"
#include "mainwindow/ChartCopy.h"
#include "mainwindow/ImpactCharts.h"
#include "mainwindow/Messages.h"
#include "platform/Language.h"
#include "platform/widgets/ChartWidget.h"
#include "platform/widgets/StringGridView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

void TForm1::SetUpCharts()
{
    impactcharts::SetUpHistogramChart(*HistogramChart);
    impactcharts::SetUpSignalChart(*Chart1);
    PanelImpactDT->setAlignment(Qt::AlignCenter);
    PanelImpactDT->setFrameStyle(QFrame::Panel | QFrame::Raised);

    // The chart's context menu opens only from the mouse handler (a right
    // click without a drag), never from a context-menu event.
    Chart1->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(Chart1, &platform::ChartWidget::clicked, this, [this] { Chart1Click(); });
    connect(Chart1, &platform::ChartWidget::doubleClicked, this, [this] { Chart1DblClick(); });
    connect(Chart1, &platform::ChartWidget::mousePressed, this,
            [this](Qt::MouseButton button, QPoint pos) { Chart1MouseDown(button, pos); });
    connect(Chart1, &platform::ChartWidget::mouseReleased, this,
            [this](Qt::MouseButton button, QPoint pos) { Chart1MouseUp(button, pos); });
}

impactcharts::ChartOptions TForm1::CurrentChartOptions() const
{
    impactcharts::ChartOptions options;
    options.unit = AUnitGrADC->isChecked() ? ChartUnit::AdcCode
                   : AUnitGrR->isChecked() ? ChartUnit::Strength
                                           : ChartUnit::Voltage;
    options.unitMPa = AMPa->isChecked();
    options.lang = platform::LangIndex;
    return options;
}

void TForm1::ClearSignalChart()
{
    Chart1->model().series(0).clear();
}

void TForm1::SetSignalAxisTitle(const QString &title)
{
    SignalAxisTitle = title;
    Chart1->model().leftAxis().setTitle(title);
}

// After a fill of table 2 (or its failure): the histogram, the curves of
// every impact, the zero line, the axes and the time label of the series
// now in CurrentSeries.
void TForm1::ShowSeriesCharts()
{
    Guarded("GrahpicShow", [&] {
        const archive::RejectionBand band = ARejection10->isChecked() ? archive::RejectionBand::Percent10
                                                                      : archive::RejectionBand::Percent20;
        const impactcharts::GraphicResult r =
            impactcharts::RedrawSeriesCharts(HistogramChart->model(), Chart1->model(), archive::CurrentSeries,
                                             archive::SeriesStats, band, CurrentChartOptions());
        if (r.drawn)
            PanelImpactDT->setText(r.timeLabel);
    });
}

// No series left: both charts and the time label empty.
void TForm1::ClearSeriesCharts()
{
    Guarded("ChartClear", [&] {
        HistogramChart->model().series(0).clear();
        platform::ChartModel &chart = Chart1->model();
        impactcharts::ChartClear(chart);
        chart.series(impactcharts::kZeroLineSeries).clear();
        chart.clearTitle();
        PanelImpactDT->clear();
    });
}

void TForm1::StringGrid2Click(QObject *)
{
    if (archive::Archive().RecordCount == 0)
        return;
    Guarded("GrahpicShow", [&] {
        const int column = StringGrid2->model().col() & 0xFFFF;
        const impactcharts::GraphicResult r = impactcharts::GrahpicShow(
            Chart1->model(), column, archive::CurrentSeries, archive::SeriesStats, CurrentChartOptions());
        if (r.drawn)
            PanelImpactDT->setText(r.timeLabel);
    });
}

void TForm1::Chart1Click()
{
    Guarded("Chart1Click", [&] { Chart1->model().undoZoom(); });
}

// Every curve cut after its pulse; the next redraw shows them whole again.
void TForm1::Chart1DblClick()
{
    Guarded("Chart1DblClick", [&] { impactcharts::CutToPulse(Chart1->model()); });
}

void TForm1::Chart1MouseDown(Qt::MouseButton, QPoint pos)
{
    MouseDownX = pos.x();
    MouseDownY = pos.y();
}

void TForm1::Chart1MouseUp(Qt::MouseButton button, QPoint pos)
{
    if (impactcharts::ChartPopupWanted(button, pos, QPoint(MouseDownX, MouseDownY)))
        PopupMenuChart->popup(impactcharts::ChartPopupPosition(*Chart1, pos));
}

// ---- Clipboard copies ------------------------------------------------------------------

void TForm1::ACopyGraphExecute(QObject *)
{
    Guarded("ACopyGraphExecute", [&] {
        chartcopy::PutPictureOnClipboard(chartcopy::ChartPicture(*Chart1));
        SetStatusBarGeneral(UiText(96)); // "Chart copied to clipboard"
    });
}

void TForm1::ACopyGraphDataExecute(QObject *)
{
    Guarded("ACopyGraphDataExecute", [&] {
        const platform::StringGridModel &t1 = StringGrid1->model();
        chartcopy::ChartDataCells cells;
        cells.table1Header = t1.rowTexts(0).mid(0, 7);
        cells.table1CurrentRow = t1.rowTexts(t1.row()).mid(0, 7);
        cells.coefficients = StringGridCoef->model().rowTexts(0).mid(0, 5);
        if (const auto text = chartcopy::ChartDataText(Chart1->model(), cells, platform::LangIndex)) {
            chartcopy::PutTextOnClipboard(*text);
            SetStatusBarGeneral(UiText(97)); // "Chart data copied to clipboard"
        }
    });
}
