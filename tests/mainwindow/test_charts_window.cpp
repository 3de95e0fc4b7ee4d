// The histogram and the impact-signal chart wired into the real main
// window: what they show for the selected series, a click on table 2, the
// mouse on the chart (its menu, the zoom undo after a redraw, the cut),
// series whose date or data are impossible, and the chart copies.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"
#include "common/SampleArchive.h"
#include "support_window.h"

#include "mainwindow/ImpactCharts.h"
#include "platform/widgets/ChartWidget.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>

using namespace windowsupport;

namespace {

class ChartsWindow : public WindowTest {
protected:
    platform::ChartModel &Chart() { return form->Chart1->model(); }
    platform::ChartModel &Histogram() { return form->HistogramChart->model(); }

    int CurvesWithPoints()
    {
        int n = 0;
        for (int k = 0; k < impactcharts::kCurveSeries; ++k)
            n += Chart().series(k).isEmpty() ? 0 : 1;
        return n;
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint pos)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(pos), form->Chart1->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(form->Chart1, &e);
    }

    // A window of a good size with a project of these series open.
    void OpenShown(const std::vector<archive::ArchiveRecord> &records)
    {
        Start();
        form->resize(900, 650);
        ASSERT_TRUE(ShowExposed(form.get()));
        auto store = velortest::NewStore();
        std::vector<std::uint16_t> slotList;
        for (size_t i = 0; i < records.size(); ++i)
            slotList.push_back(static_cast<std::uint16_t>(i));
        velortest::PlaceSeries(*store, slotList, records);
        OpenFromCommandLine(WriteProject(QStringLiteral("charts.velor"), *store));
        Settle();
    }
};

TEST_F(ChartsWindow, BothChartsShowTheSelectedSeries)
{
    OpenShown({velortest::SampleSeries(0, {30, 31, 29, 45, 30.5f}),
               velortest::SampleSeries(1, {20, 21}, velortest::SampleTime{3, 3, 21, 9, 5, 7})});

    // Series 1: five bars, the rejected impact (45) light red at the top
    // of the band, above the others; five curves of 250 points, the
    // rejected one first; the zero line; the series' time.
    ASSERT_EQ(Histogram().series(0).count(), 5);
    EXPECT_EQ(Histogram().series(0).pointColor(3), impactcharts::RejectedColour());
    const platform::ChartRange band = Histogram().leftAxis().range();
    EXPECT_DOUBLE_EQ(Histogram().series(0).y(3), band.max);
    EXPECT_EQ(CurvesWithPoints(), 5);
    EXPECT_EQ(Chart().series(0).count(), 250);
    EXPECT_EQ(Chart().series(0).pointColor(100), impactcharts::RejectedColour());
    EXPECT_EQ(Chart().series(impactcharts::kZeroLineSeries).count(), 2);
    EXPECT_EQ(form->PanelImpactDT->text(), QStringLiteral("17.09.2024, 14:05:00"));
    EXPECT_EQ(Chart().leftAxis().title(), QStringLiteral("Strength, MPa"));
    EXPECT_LT(Chart().leftAxis().minimum(), 0.0);
    EXPECT_GT(Chart().leftAxis().maximum(), 0.0);

    // Series 2: its own two bars and curves replace them.
    form->SetTable1Row(3);
    EXPECT_EQ(Histogram().series(0).count(), 2);
    EXPECT_EQ(CurvesWithPoints(), 2);
    EXPECT_EQ(form->PanelImpactDT->text(), QStringLiteral("03.03.2021, 9:05:07"));

    // A column of table 2: that impact alone, at its own time.
    form->StringGrid2->model().setCol(2);
    EXPECT_EQ(CurvesWithPoints(), 1);
    EXPECT_EQ(Chart().titleLines(), QStringList({QStringLiteral("2-st impact")}));
    EXPECT_EQ(form->PanelImpactDT->text(), QStringLiteral("03.03.2021, 9:05:37"));

    // Another chart unit redraws all impacts in it.
    form->AUnitGrADC->trigger();
    EXPECT_EQ(CurvesWithPoints(), 2);
    EXPECT_EQ(Chart().leftAxis().title(), QStringLiteral("ADC Code"));
}

TEST_F(ChartsWindow, TheMenuOpensOnlyWhenTheRightButtonComesUpWhereItWentDown)
{
    OpenShown({velortest::SampleSeries(0, {30, 31, 29})});
    const QPoint p(200, 80);

    Mouse(QEvent::MouseButtonPress, Qt::RightButton, p);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, p + QPoint(1, 0));
    Settle();
    EXPECT_FALSE(form->PopupMenuChart->isVisible());

    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, p);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, p);
    Settle();
    EXPECT_FALSE(form->PopupMenuChart->isVisible());

    Mouse(QEvent::MouseButtonPress, Qt::RightButton, p);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, p);
    EXPECT_TRUE(WaitUntil([&] { return form->PopupMenuChart->isVisible(); }));
    EXPECT_EQ(form->PopupMenuChart->pos(), form->Chart1->mapToGlobal(p) + QPoint(3, 3));
    form->PopupMenuChart->close();
    // A context-menu event alone (the keyboard's menu key) opens nothing.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, p, form->Chart1->mapToGlobal(p));
    QApplication::sendEvent(form->Chart1, &menuKey);
    Settle();
    EXPECT_FALSE(form->PopupMenuChart->isVisible());
}

// A zoom made on one series, then another series, then a click: the axes
// come back to the ranges of the series now shown.
TEST_F(ChartsWindow, UndoingAZoomAfterARedrawGoesToTheNewSeries)
{
    OpenShown({velortest::SampleSeries(0, {30, 31, 29}), velortest::SampleSeries(1, {50, 52, 51})});
    form->SetTable1Row(3);
    const platform::ChartRange second = Chart().leftAxis().range();
    form->SetTable1Row(2);
    const platform::ChartRange first = Chart().leftAxis().range();
    ASSERT_NE(first, second);

    ASSERT_TRUE(Chart().zoom(10, 60, first.min / 2, first.max / 2));
    form->SetTable1Row(3);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(150, 60));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 60));
    EXPECT_TRUE(WaitUntil([&] { return !Chart().isZoomed(); }));
    EXPECT_EQ(Chart().leftAxis().range(), second);
    EXPECT_DOUBLE_EQ(Chart().bottomAxis().visibleRange().max, Chart().maxXValue());
}

TEST_F(ChartsWindow, ADoubleClickCutsEveryCurveAfterItsPulse)
{
    OpenShown({velortest::SampleSeries(0, {30, 31, 29})});
    const QPoint p(150, 60);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), form->Chart1->mapToGlobal(QPointF(p)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Chart1, &dbl);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(Chart().series(k).count(), 5) << k;
        EXPECT_LT(Chart().series(k).count(), 250) << k;
    }
    EXPECT_DOUBLE_EQ(Chart().series(impactcharts::kZeroLineSeries).x(1), Chart().maxXValue());
    // The next redraw brings them back whole.
    form->SetTable1Row(2);
    EXPECT_EQ(Chart().series(0).count(), 250);
}

// A date the calendar does not have, a mean of 0, a damaged impact count:
// nothing of the series before stays behind, no axis is reversed or
// endless, and no message interrupts the user.
TEST_F(ChartsWindow, ImpossibleDatesAndDamagedSeriesLeaveSoundCharts)
{
    archive::ArchiveRecord april31 = velortest::SampleSeries(1, {20, 21}, velortest::SampleTime{31, 4, 24, 10, 0, 0});
    archive::ArchiveRecord zero = velortest::SampleSeries(2, {0, 0, 0});
    archive::ArchiveRecord damaged = velortest::SampleSeries(3, {30, 31, 29});
    damaged.RawImpactCount = 400;
    OpenShown({velortest::SampleSeries(0, {30, 31, 29, 32}), april31, zero, damaged});
    Answerer answers;
    form->StringGrid2->model().setCol(3);
    ASSERT_EQ(Chart().titleLines(), QStringList({QStringLiteral("3-st impact")}));

    form->SetTable1Row(3);
    EXPECT_EQ(form->PanelImpactDT->text(), QString());
    EXPECT_EQ(Chart().titleLines(), QStringList({QString()}));
    EXPECT_EQ(CurvesWithPoints(), 2);
    EXPECT_EQ(Histogram().series(0).count(), 2);

    for (int row : {4, 5}) {
        SCOPED_TRACE(row);
        form->SetTable1Row(row);
        for (platform::ChartModel *m : {&Histogram(), &Chart()}) {
            const platform::ChartRange r = m->leftAxis().range();
            EXPECT_TRUE(std::isfinite(r.min) && std::isfinite(r.max));
            EXPECT_LE(r.min, r.max);
        }
    }
    EXPECT_EQ(Histogram().series(0).count(), 15);
    EXPECT_EQ(CurvesWithPoints(), 15);
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(ChartsWindow, TheChartCopiesPutThePictureAndThePoints)
{
    OpenShown({velortest::SampleSeries(0, {30, 31, 29})});
    form->ACopyGraph->trigger();
    const QImage picture = QGuiApplication::clipboard()->image();
    EXPECT_EQ(picture.size(), form->Chart1->size());
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("Chart copied to clipboard"));

    form->ACopyGraphData->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6 + 250 + 1);
    EXPECT_EQ(lines[0], QStringLiteral("#\tDate\tTime\tStrength\tClass\tObject\tObj. #"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t17.09.24\t14:05:00\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Material coefficients: a2=")));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QStringLiteral("1-st impact\t\t2-st impact\t\t3-st impact"));
    EXPECT_EQ(lines[5], QStringLiteral("t1\tU1\tt2\tU2\tt3\tU3"));
    EXPECT_EQ(lines[6].split(QLatin1Char('\t')).size(), 6);
    EXPECT_EQ(lines.last(), QString());
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("Chart data copied to clipboard"));
}

} // namespace
