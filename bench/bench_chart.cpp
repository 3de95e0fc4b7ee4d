// Drawing the impact-signal chart: fifteen curves of 250 points and the
// zero line into an offscreen 800 x 400 picture.

#include <benchmark/benchmark.h>

#include "platform/widgets/ChartRenderer.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>

using namespace platform;

namespace {

// Drawing needs a QGuiApplication, so one is made once on the offscreen platform and the benchmark
// runs without a display. argc and argv are static because the application keeps referring to them
// for its whole life.
void ensureApplication()
{
    if (QGuiApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_chart";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // kept until the process ends
}

// Fifteen curves of 250 points, x from -39 to 210. Each is zero before x = 0, then a damped sine
// whose height grows with k (20 + k). The first three get light red point colours and the rest a
// default QColor.
void fillSignalChart(ChartModel &m)
{
    m.setMargins(QMargins(0, 0, 2, 0));
    m.bottomAxis().setLabelIncrement(20);
    m.bottomAxis().setTickLength(5);
    m.leftAxis().setTickLength(5);
    m.leftAxis().setTitle(QStringLiteral("Strength, MPa"));
    m.addTitleLine(QString());
    for (int k = 0; k < 15; ++k) {
        ChartSeries &s = m.addSeries(ChartSeries::Kind::Line, QColor(0, 0, 160));
        const QColor colour = k < 3 ? QColor(255, 144, 144) : QColor();
        double x = -40;
        for (int i = 0; i < 250; ++i) {
            x += 1;
            const double y = x < 0 ? 0 : (20 + k) * std::sin(x / 25) * std::exp(-x / 60);
            s.addXY(x, y, colour);
        }
    }
    ChartSeries &zero = m.addSeries(ChartSeries::Kind::Line, Qt::black);
    zero.addXY(0, 0);
    // The zero line runs from x = 0 to the largest x already added, so it has to come after the
    // curves.
    zero.addXY(m.maxXValue(), 0);
    // The left axis reaches 5% beyond the lowest and highest data values.
    m.leftAxis().setRange(m.minYValue() * 1.05, m.maxYValue() * 1.05);
}

void BM_DrawSignalChart800x400(benchmark::State &state)
{
    ensureApplication();
    ChartModel model;
    fillSignalChart(model);
    QImage image(800, 400, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter is opened and ended inside the loop, so each iteration times a complete draw
        // into the image.
        QPainter p(&image);
        ChartRenderer::render(p, model, image.rect());
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawSignalChart800x400)->Unit(benchmark::kMillisecond);

} // namespace
