// The archive report of a full archive (1024 series) as table 1 shows it
// in a maximised window: the pages laid out, the PDF made from them, and
// the pictures of every page (BMP, JPEG, GIF).

#include <benchmark/benchmark.h>

#include "common/SampleArchive.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/Report.h"
#include "mainwindow/Tables.h"
#include "platform/widgets/ReportExport.h"
#include "platform/widgets/ReportLayout.h"
#include "platform/widgets/StringGridModel.h"

#include <QApplication>

#include <memory>

namespace {

// Creates one QApplication on the offscreen platform through a function-local static, so later
// calls reuse it. qputenv runs on every call, but only the first one affects anything.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_report";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv); // kept for the process
    (void)app;
}

// Table 1 of 1024 series with long names, its columns as wide as in a
// maximised window 1920 pixels wide.
struct FullTable {
    // t2 and coef are only filled because TableHeadersFill takes all three grids.
    platform::StringGridModel t1, t2, coef;

    FullTable()
    {
        auto store = velortest::NewStore();
        std::vector<std::uint16_t> slotList;
        std::vector<archive::ArchiveRecord> records;
        for (int i = 0; i < 1024; ++i) {
            // Since 7 and 1024 share no factor, (i * 7) % 1024 uses each of the 1024 slots exactly
            // once, in a scattered order. For example, i = 147 gives 1029 % 1024 = 5.
            slotList.push_back(static_cast<std::uint16_t>((i * 7) % 1024));
            archive::ArchiveRecord r = velortest::SampleSeries(
                static_cast<std::uint16_t>(i), {28.0f + i % 9, 31.5f, 30.0f + i % 4, 33.0f, 29.5f, 45.0f});
            // Odd and even series alternate between two long object names.
            velortest::SetSampleName(r.ObjectName, i % 2 ? QByteArray("Foundationslab17") : QByteArray("Bridge pier N"));
            records.push_back(r);
        }
        velortest::PlaceSeries(*store, slotList, records);
        tables::SetupTable1(t1);
        tables::SetupTable2(t2);
        tables::SetupCoef(coef);
        tables::TableHeadersFill(t1, t2, coef, true);
        tables::FillTable1Rows(t1, *store, tables::TableUnits{});

        // Table 1 column widths come from FormResize for a maximised 1920 x 1000 client, with
        // table 1 given a width ratio of 0.4. They are then copied onto t1.
        mainlayout::LayoutState state;
        state.Table1WidthRatio = 0.4f;
        mainlayout::LayoutInput in;
        in.ClientWidth = 1920;
        in.ClientHeight = 1000;
        in.WindowState = mainlayout::StateMaximized;
        in.Table1NonClientWidth = 18;
        mainlayout::LayoutResult out;
        mainlayout::FormResize(state, in, out);
        for (int c = 0; c < t1.colCount(); ++c)
            t1.setColWidth(c, out.Table1ColWidths[c]);
    }

    report::ReportInput input() const
    {
        report::ReportInput in;
        in.Table1 = &t1;
        // The range starts at ReportFirstSeriesRow and covers every row after it, leaving out the
        // rows above the series.
        in.Range = {report::ReportFirstSeriesRow, t1.rowCount() - report::ReportFirstSeriesRow};
        // A fixed time keeps the report text the same on every run.
        in.Now = QDateTime(QDate(2024, 9, 17), QTime(14, 5));
        return in;
    }

    // Builds a fresh model on every call, so timing prepare() includes both building and page
    // layout.
    platform::PreparedReport prepare() const
    {
        platform::ReportModel model;
        report::BuildReport(model, input());
        return platform::PrepareReport(model);
    }
};

void BM_ReportLayout(benchmark::State &state)
{
    EnsureApplication();
    const FullTable table;
    std::size_t pages = 0;
    for (auto _ : state) {
        const platform::PreparedReport report = table.prepare();
        pages = report.pages.size();
        benchmark::DoNotOptimize(pages);
    }
    // The page count is taken from the last iteration.
    state.counters["pages"] = static_cast<double>(pages);
}

void BM_ReportLayoutAndPdf(benchmark::State &state)
{
    EnsureApplication();
    const FullTable table;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const platform::PreparedReport report = table.prepare();
        // Layout and PDF encoding are timed together.
        bytes = platform::EncodeReport(report, platform::ReportExportFormat::Pdf).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["PDF bytes"] = static_cast<double>(bytes);
}

// Every page as a picture, in memory. Argument: 0 BMP, 1 JPEG, 2 GIF.
void BM_ReportPictures(benchmark::State &state)
{
    EnsureApplication();
    const platform::ReportExportFormat formats[] = {platform::ReportExportFormat::Bmp,
                                                    platform::ReportExportFormat::Jpeg,
                                                    platform::ReportExportFormat::Gif};
    // state.range(0) indexes the format array; only 0, 1 and 2 are registered.
    const platform::ReportExportFormat format = formats[state.range(0)];
    // The report is prepared once, outside the loop, so only the encoding of pages is timed.
    const platform::PreparedReport report = FullTable().prepare();
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const platform::PreparedPage &page : report.pages)
            bytes += platform::EncodeReportPage(page, format).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages"] = static_cast<double>(report.pages.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_ReportLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportLayoutAndPdf)->Unit(benchmark::kMillisecond);
// Three runs, one for each picture format.
BENCHMARK(BM_ReportPictures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
