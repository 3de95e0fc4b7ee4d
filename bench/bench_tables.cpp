// Fills the series table (table 1) from a full archive of 1024 series with
// their statistics, as after an archive read or a unit switch, and table 2
// with the coefficient table for one series.

#include <benchmark/benchmark.h>

#include "archive/ArchiveStore.h"
#include "archive/PStr.h"
#include "mainwindow/Tables.h"
#include "platform/widgets/StringGridModel.h"
#include "platform/widgets/StringGridView.h"

#include <QApplication>

#include <QString>

#include <memory>
#include <random>
#include <span>

namespace {

std::unique_ptr<archive::ArchiveStore> fullArchive()
{
    auto store = std::make_unique<archive::ArchiveStore>();
    // A fixed seed gives every run the same impact counts and strengths.
    std::mt19937 rng(20240917);
    std::uniform_int_distribution<int> impacts(5, 15);
    std::normal_distribution<float> strength(32.0f, 3.0f);
    std::bernoulli_distribution outlier(0.08);

    // The instrument's ring has wrapped: the oldest series sits in slot 517.
    constexpr std::uint16_t first = 517;
    // Lays the 1024 series out as a chain that wraps past slot 1023: i 0 is slot 517 with Prev
    // 0xFFFF, i 506 is slot 1023 whose Next is 0, and i 1023 is slot 516 with Next 0xFFFF.
    archive::ArchiveIndex &idx = store->Index;
    for (std::uint32_t i = 0; i < archive::kSlotCount; ++i) {
        const auto slot = static_cast<std::uint16_t>((first + i) % archive::kSlotCount);
        idx.Next[slot] = i + 1 < archive::kSlotCount ? static_cast<std::uint16_t>((slot + 1) % archive::kSlotCount)
                                                      : 0xFFFF;
        idx.Prev[slot] = i > 0 ? static_cast<std::uint16_t>((slot + archive::kSlotCount - 1) % archive::kSlotCount)
                               : 0xFFFF;
        // Every bit gets set, so the generation-2 count below gives 1024 series.
        idx.Bitmap[slot / 32] |= 1u << (slot % 32);

        archive::ArchiveRecord &r = store->Data[slot];
        r.SeriesNumber = static_cast<std::uint16_t>(i);
        r.Day = static_cast<std::uint8_t>(1 + i % 28);
        r.Month = static_cast<std::uint8_t>(1 + i % 12);
        r.Year = 24;
        r.Hour = static_cast<std::uint8_t>(i % 24);
        r.Minute = static_cast<std::uint8_t>(i % 60);
        r.ClassSelector = i % 3;
        r.ObjectNumber = static_cast<std::uint16_t>(i % 40);
        r.a2 = 0.00123f;
        r.a1 = 0.5f;
        r.a0 = -2.25f;
        r.Kf = 1.0f;
        // The names are written as length-prefixed strings of at most kNameLimit characters.
        archive::StringToPStr(std::span<std::uint8_t>(r.MaterialName), u"Бетон тяжелый", archive::kNameLimit);
        archive::StringToPStr(std::span<std::uint8_t>(r.ObjectName), u"Колонна К-12", archive::kNameLimit);
        // Counts of 5..15 never exceed kMaxImpacts, so ImpactCount() always equals RawImpactCount
        // here.
        const int n = impacts(rng);
        r.RawImpactCount = static_cast<std::uint16_t>(n);
        for (int j = 0; j < n; ++j) {
            float s = strength(rng);
            // About 8% of impacts get 1.5 times the strength, so the statistics meet values far
            // from the mean.
            if (outlier(rng))
                s *= 1.5f;
            r.Impacts[j].Strength = s;
            r.Impacts[j].Amplitude = s * 20.0f;
            r.Impacts[j].Flags = static_cast<std::uint8_t>(j % 3);
        }
    }
    idx.Head = first;
    idx.Tail = static_cast<std::uint16_t>((first + archive::kSlotCount - 1) % archive::kSlotCount);
    // Generation 2 counts the bitmap, setting RecordCount to 1024.
    archive::CountArchiveRecords(*store, 2);
    return store;
}

void BM_Table1FillFullArchive(benchmark::State &state)
{
    auto store = fullArchive();
    platform::StringGridModel t1;
    tables::SetupTable1(t1);
    // The benchmark argument sets the unit flag (see the registration below); the rejection band
    // stays fixed at Percent10.
    const tables::TableUnits units{state.range(0) != 0, archive::RejectionBand::Percent10};
    for (auto _ : state) {
        // Clearing first makes every iteration fill the same empty table.
        tables::DataClear(t1);
        tables::FillTable1Rows(t1, *store, units);
        // Reading one cell after the fill keeps the compiler from dropping the fill.
        benchmark::DoNotOptimize(t1.cell(3, 1025));
    }
    state.counters["series"] = archive::SeriesCount(*store);
    state.SetItemsProcessed(state.iterations() * archive::SeriesCount(*store));
}

// The whole refill as the window runs it: the model shown by a view on
// screen, the headers, the rows and the click on the first series.
void BM_Table1RefillOnScreen(benchmark::State &state)
{
    // QApplication keeps argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "bench_tables";
    static char *argv[] = {name, nullptr};
    // Set before the application exists so that it starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only one QApplication may exist in a process, so it is made on the first run and reused by
    // later repetitions.
    static QApplication *app = new QApplication(argc, argv); // kept for the process
    (void)app;

    auto store = fullArchive();
    platform::StringGridView v1;
    platform::StringGridView v2;
    platform::StringGridView coef;
    tables::SetupTable1View(v1);
    tables::SetupTable2View(v2);
    tables::SetupCoefView(coef);
    v1.resize(600, 500);
    // The view must be shown for processEvents to paint it.
    v1.show();
    // The 8000-byte record goes on the heap.
    auto current = std::make_unique<archive::ArchiveRecord>();
    archive::SeriesStatsBlock stats;
    // Binds the three view models to the store and to the current record and statistics buffers
    // that the fill loads into.
    tables::SeriesTables tables(v1.model(), v2.model(), coef.model(), *store, *current, stats);
    for (auto _ : state) {
        tables.DataTable1Fill();
        QCoreApplication::processEvents(); // the one repaint
        benchmark::DoNotOptimize(v1.model().cell(3, 1025));
    }
    state.SetItemsProcessed(state.iterations() * archive::SeriesCount(*store));
}

void BM_Table2Fill(benchmark::State &state)
{
    auto store = fullArchive();
    platform::StringGridModel t2;
    platform::StringGridModel coef;
    tables::SetupTable2(t2);
    tables::SetupCoef(coef);
    auto current = std::make_unique<archive::ArchiveRecord>();
    archive::SeriesStatsBlock stats;
    std::uint32_t ordinal = 0;
    for (auto _ : state) {
        tables::FillTable2(t2, coef, *store, ordinal, tables::TableUnits{}, *current, stats);
        // Cycling through ordinals 0..1023 loads a different series on each iteration.
        ordinal = (ordinal + 1) % 1024;
        benchmark::DoNotOptimize(t2.cell(1, 5));
    }
}

} // namespace

// Argument: 1 strength in MPa, 0 in kgf/cm2.
BENCHMARK(BM_Table1FillFullArchive)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table1RefillOnScreen)->Unit(benchmark::kMillisecond);
// One series fills table 2 in far less time than the whole archive, hence microseconds.
BENCHMARK(BM_Table2Fill)->Unit(benchmark::kMicrosecond);
