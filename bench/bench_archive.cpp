// Loads every series of a full archive of 1024 synthetic but realistic
// series, with the statistics only (as the series table does) and with the
// per-impact signal analysis as well (as the impact table and the chart do
// for the shown series).

#include <benchmark/benchmark.h>

#include "archive/ArchiveStore.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Fills one impact with a synthetic pulse: baseline plus up to ±3 counts of noise until sample 40,
// a linear rise over 6 to 14 samples up to the drawn peak, then an exponential decay. For example,
// with a rise of 10 and a peak of 1000, sample 44 gets 1000 * 5 / 10 = 500 counts above the
// baseline.
void fillImpact(archive::ImpactBlock &b, std::mt19937 &rng, float strength)
{
    std::uniform_int_distribution<int> noise(-3, 3);
    std::uniform_int_distribution<int> base(2040, 2056);
    std::uniform_int_distribution<int> peak(300, 2000);
    std::uniform_int_distribution<int> riseLen(6, 14);
    std::uniform_int_distribution<int> rangeCode(0, 2);
    std::uniform_real_distribution<double> decay(0.04, 0.12);
    std::bernoulli_distribution undershoot(0.3);

    const int baseline = base(rng);
    const int amplitude = peak(rng);
    const int rise = riseLen(rng);
    const double tau = decay(rng);
    const bool under = undershoot(rng);
    b.TimeOffset = 0;
    b.Baseline = static_cast<std::uint16_t>(baseline);
    // Flags packs the random range code (0 to 2) from bit 3 upward and two random low bits taken
    // straight from the generator.
    b.Flags = static_cast<std::uint8_t>((rangeCode(rng) << 3) | (rng() & 3));
    // The stored amplitude is 0.8 of the drawn peak, so it differs from the pulse height actually
    // written into the samples.
    b.Amplitude = static_cast<float>(amplitude) * 0.8f;
    b.Strength = strength;
    for (int k = 0; k < archive::kSampleCount; ++k) {
        double v = 0;
        if (k >= 40 && k < 40 + rise) {
            v = amplitude * static_cast<double>(k - 40 + 1) / rise;
        } else if (k >= 40 + rise) {
            const double t = k - 40 - rise;
            v = amplitude * std::exp(-tau * t);
            // In about 30% of impacts the decay is pulled down by a sine dip. Its weight ramps
            // with t * tau up to 1, and its angle is capped at about pi, so the dip dies out again
            // once t * tau passes about 3.14.
            if (under)
                v -= 0.25 * amplitude * std::sin(std::min(t * tau, 3.14159)) * (t * tau > 1.0 ? 1.0 : t * tau);
        }
        const int s = baseline + static_cast<int>(std::lround(v)) + noise(rng);
        // Clamping in int before narrowing keeps negative or over-range sums from wrapping in the
        // uint16 conversion.
        b.Samples[k] = static_cast<std::uint16_t>(std::clamp(s, 0, 4095));
    }
}

// Fills every slot as one doubly linked ring that starts at slot 517, so walking from oldest to
// newest has to wrap past the last slot.
void fillArchive(archive::ArchiveStore &store)
{
    // The fixed seed gives the same archive on every run, so timings stay comparable.
    std::mt19937 rng(20240917);
    std::uniform_int_distribution<int> impacts(5, 15);
    std::normal_distribution<float> strength(32.0f, 3.0f);
    std::bernoulli_distribution outlier(0.08);

    // The instrument's ring has wrapped: the oldest series sits in slot 517.
    constexpr std::uint16_t first = 517;
    archive::ArchiveIndex &idx = store.Index;
    for (std::uint32_t i = 0; i < archive::kSlotCount; ++i) {
        // This is the slot of the i-th oldest series. With 1024 slots, i = 507 gives (517 + 507) %
        // 1024 = 0.
        const auto slot = static_cast<std::uint16_t>((first + i) % archive::kSlotCount);
        const auto next = static_cast<std::uint16_t>((slot + 1) % archive::kSlotCount);
        const auto prev = static_cast<std::uint16_t>((slot + archive::kSlotCount - 1) % archive::kSlotCount);
        // 0xFFFF marks the two ends: the newest series has no Next and the oldest has no Prev.
        idx.Next[slot] = i + 1 < archive::kSlotCount ? next : 0xFFFF;
        idx.Prev[slot] = i > 0 ? prev : 0xFFFF;
        // Sets the slot's occupancy bit, 32 slots to each bitmap word.
        idx.Bitmap[slot / 32] |= 1u << (slot % 32);

        archive::ArchiveRecord &r = store.Data[slot];
        r.SeriesNumber = static_cast<std::uint16_t>(i);
        r.Day = static_cast<std::uint8_t>(1 + i % 28);
        r.Month = static_cast<std::uint8_t>(1 + i % 12);
        r.Year = 24;
        r.Hour = static_cast<std::uint8_t>(i % 24);
        r.ClassSelector = i % 3;
        const int n = impacts(rng);
        r.RawImpactCount = static_cast<std::uint16_t>(n);
        for (int j = 0; j < n; ++j) {
            float s = strength(rng);
            // About 8% of impacts get 1.5 times the strength, which gives the rejection band
            // outliers to act on.
            if (outlier(rng))
                s *= 1.5f;
            fillImpact(r.Impacts[j], rng, s);
        }
    }
    idx.Head = first;
    // Tail is the slot just before Head in the ring: (517 + 1023) % 1024 = 516 with 1024 slots.
    idx.Tail = static_cast<std::uint16_t>((first + archive::kSlotCount - 1) % archive::kSlotCount);
    archive::CountArchiveRecords(store, 2);
}

void loadEverySeries(benchmark::State &state, bool full)
{
    // Resetting the global store first means an earlier benchmark in the same process leaves
    // nothing behind.
    archive::Archive() = archive::ArchiveStore{};
    fillArchive(archive::Archive());
    archive::SetRejectionBand(archive::RejectionBand::Percent10);
    for (auto _ : state) {
        // RecordCount is set by the CountArchiveRecords call at the end of fillArchive. The flag
        // chooses between statistics only and full signal analysis.
        for (std::uint32_t i = 0; i < archive::Archive().RecordCount; ++i)
            archive::LoadSeries(i, full);
        // Keeps the compiler from dropping the loads, whose only visible result is the shared
        // SeriesStats.
        benchmark::DoNotOptimize(archive::SeriesStats);
        benchmark::ClobberMemory();
    }
    state.counters["series"] = archive::Archive().RecordCount;
    // Counting one item per loaded series makes the reported rate series per second.
    state.SetItemsProcessed(state.iterations() * archive::Archive().RecordCount);
}

void BM_LoadAllSeriesWithSignalAnalysis(benchmark::State &state)
{
    loadEverySeries(state, true);
}

void BM_LoadAllSeriesStatisticsOnly(benchmark::State &state)
{
    loadEverySeries(state, false);
}

} // namespace

BENCHMARK(BM_LoadAllSeriesWithSignalAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAllSeriesStatisticsOnly)->Unit(benchmark::kMillisecond);
