// A series of fifteen impacts on the charts: the histogram and all fifteen
// curves filled from the record (as a refill of table 2 does), then the
// impact-signal chart drawn into an offscreen 800 x 400 picture.

#include <benchmark/benchmark.h>

#include "archive/SeriesStats.h"
#include "mainwindow/ImpactCharts.h"
#include "platform/widgets/ChartRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Chart drawing needs a QGuiApplication, so one is made once on the offscreen platform. argc and
// argv are static because the application keeps referring to them.
void ensureApplication()
{
    if (QGuiApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_charts";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // kept until the process ends
}

// Fifteen impacts with damped pulses of different heights; two of them
// lie outside the band and are rejected.
archive::ArchiveRecord makeSeries()
{
    archive::ArchiveRecord r{};
    r.Day = 17;
    r.Month = 9;
    r.Year = 24;
    r.Hour = 14;
    r.RawImpactCount = archive::kMaxImpacts;
    for (int j = 0; j < archive::kMaxImpacts; ++j) {
        archive::ImpactBlock &b = r.Impacts[j];
        // Strengths cycle from 30 to 33 with j % 4, except impact 3 at 45 and impact 9 at 15.
        b.Strength = j == 3 ? 45.0f : j == 9 ? 15.0f : 30.0f + static_cast<float>(j % 4);
        b.Amplitude = 800.0f + 10.0f * static_cast<float>(j);
        b.Baseline = 2048;
        for (int i = 0; i < archive::kSampleCount; ++i) {
            const double t = i - 40;
            // The pulse starts at sample 40 with a height of 900 + 20j counts about the 2048
            // baseline. Its negative lobes dip below the baseline but stay well above zero.
            const double v = t < 0 ? 0 : (900 + 20 * j) * std::sin(t / 25) * std::exp(-t / 60);
            b.Samples[i] = static_cast<std::uint16_t>(std::lround(2048 + v));
        }
    }
    return r;
}

void BM_FillAndDrawSeriesCharts(benchmark::State &state)
{
    ensureApplication();
    const archive::ArchiveRecord record = makeSeries();
    archive::SeriesStatsBlock stats;
    // Statistics are computed once, with signal analysis on, before the loop, so only the chart
    // refill and the drawing are timed.
    archive::SeriesStatistics(record, stats, true, archive::RejectionBand::Percent10);
    platform::ChartModel histogram;
    platform::ChartModel chart;
    // Both models are set up once. Each iteration's RedrawSeriesCharts refills them from the same
    // record and statistics.
    impactcharts::SetUpHistogramModel(histogram);
    impactcharts::SetUpSignalModel(chart);
    const impactcharts::ChartOptions options{ChartUnit::Strength, true, UiLangEnglish};
    QImage image(800, 400, QImage::Format_RGB32);
    for (auto _ : state) {
        impactcharts::RedrawSeriesCharts(histogram, chart, record, stats,
                                         archive::RejectionBand::Percent10, options);
        QPainter p(&image);
        // Only the signal chart is drawn; the histogram is filled but never rendered.
        platform::ChartRenderer::render(p, chart, image.rect());
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FillAndDrawSeriesCharts)->Unit(benchmark::kMillisecond);

void BM_FillSeriesChartsOnly(benchmark::State &state)
{
    ensureApplication();
    const archive::ArchiveRecord record = makeSeries();
    archive::SeriesStatsBlock stats;
    archive::SeriesStatistics(record, stats, true, archive::RejectionBand::Percent10);
    platform::ChartModel histogram;
    platform::ChartModel chart;
    impactcharts::SetUpHistogramModel(histogram);
    impactcharts::SetUpSignalModel(chart);
    const impactcharts::ChartOptions options{ChartUnit::Strength, true, UiLangEnglish};
    for (auto _ : state) {
        impactcharts::RedrawSeriesCharts(histogram, chart, record, stats,
                                         archive::RejectionBand::Percent10, options);
        // Reading a count from the chart's series 14 keeps the refill from being optimised away.
        benchmark::DoNotOptimize(chart.series(14).count());
    }
}
// Without drawing, one run is short enough to report in microseconds.
BENCHMARK(BM_FillSeriesChartsOnly)->Unit(benchmark::kMicrosecond);

} // namespace
