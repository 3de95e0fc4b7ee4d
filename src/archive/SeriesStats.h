#pragma once
// Series statistics with outlier rejection, and the analysis of the impact
// signals that the impact table and the signal chart show.
//
// Public API (namespace archive):
//   RejectionBand, SetRejectionBand(), GetRejectionBand(), RejectionFraction()
//       the band around the mean outside which impacts are rejected (10 %
//       or 20 %); the main window sets it, LoadSeries reads it each time
//   SeriesStatsBlock   the statistics of one series (see the fields)
//   SeriesStats        the statistics of CurrentSeries (global, GUI thread)
//   SeriesStatistics(record, stats, full, band)  the whole computation
//   SeriesMeanMinMax, SeriesStdDev, ImpactDeviations, AnalyseImpactSignals
//       its steps, each on an explicit record and statistics block
//   SeriesStatistics(full)  the computation on CurrentSeries/SeriesStats
//
// Arithmetic: stored values and sums are single precision (rounded after
// every addition), products and quotients are formed in extended precision
// (long double, with the decimal constants 0.1, 0.2, 0.01, 0.001 in that
// precision) and rounded when stored. Nothing is allocated.
//
// A series without impacts has KeptCount 0 and no statistics: mean,
// minimum, maximum, variation and range are 0 and the tables show nothing
// for them. A mean of 0 gives deviations, variation and range of 0.
// The per-impact arrays are written for impacts 0 .. ImpactCount()-1 only
// (and only with full set); the other entries keep earlier values.

#include "archive/ArchiveRecord.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace archive {

enum class RejectionBand : int { Percent10 = 0, Percent20 = 1 };

// The band used by LoadSeries; 10 % until the main window sets it.
void SetRejectionBand(RejectionBand band);
RejectionBand GetRejectionBand();
// 0.1 for Percent10, 0.2 for Percent20.
long double RejectionFraction(RejectionBand band);

struct SeriesStatsBlock {
    std::uint16_t RejectMask = 0; // bit j set: impact j rejected
    std::uint16_t KeptCount = 0;  // impacts not rejected (0: no statistics)
    float Mean = 0;               // mean strength R, MPa, of the kept impacts
    float MinR = 0;
    float MaxR = 0;
    std::uint16_t MinIndex = 0;   // impact of MinR (the first of equal values)
    std::uint16_t MaxIndex = 0;   // impact of MaxR (the first of equal values)
    float Variation = 0;          // coefficient of variation, %
    float Range = 0;              // (max - min) in % of the mean

    // Per impact.
    std::array<float, kMaxImpacts> Deviation{};    // (R - mean) / mean x 100
    std::array<float, kMaxImpacts> Duration{};     // pulse duration, us
    std::array<float, kMaxImpacts> Energy{};       // pulse energy, mV x ms
    std::array<float, kMaxImpacts> VoltsPerCode{}; // U / signal amplitude, mV per code
    std::array<float, kMaxImpacts> MPaPerCode{};   // R / signal amplitude, MPa per code
    std::array<float, kMaxImpacts> SamplePeriod{}; // us per sample
    std::array<std::int16_t, kMaxImpacts> StartTime{}; // time of sample 0 after the trigger, us

    // Kept by the signal analysis for inspection.
    std::array<std::uint16_t, kMaxImpacts> SignalAmplitude{}; // max - baseline, codes (0 if not above)
    std::array<std::uint16_t, kMaxImpacts> NegativeSwing{};   // baseline - min, codes (0 if not below)
    std::array<std::uint16_t, kMaxImpacts> SignalMinIndex{};
    std::array<std::uint16_t, kMaxImpacts> SignalMaxIndex{};
    std::array<std::uint8_t, kMaxImpacts> Clean{};            // 1: negative swing within 10 % of amplitude
    // Sample index where the pulse starts and where it ends (end exclusive,
    // at most 250). Both are 250 when no sample from index 10 on reaches
    // the rise threshold: such an impact has no pulse (duration and energy 0).
    std::array<std::uint16_t, kMaxImpacts> PulseStart{};
    std::array<std::uint16_t, kMaxImpacts> PulseEnd{};

    bool HasStatistics() const { return KeptCount > 0; }
};

// KeptCount, Mean, MinR, MaxR, MinIndex, MaxIndex over the impacts whose
// RejectMask bit is clear.
void SeriesMeanMinMax(const ArchiveRecord &record, SeriesStatsBlock &stats);

// Sample standard deviation of R over the kept impacts (0 with fewer than
// two), in extended precision.
long double SeriesStdDev(const ArchiveRecord &record, const SeriesStatsBlock &stats);

// Deviation for impacts 0 .. ImpactCount()-1.
void ImpactDeviations(const ArchiveRecord &record, SeriesStatsBlock &stats);

// Signal values (amplitude, scales, sample period, start time, duration,
// energy) for impacts 0 .. ImpactCount()-1.
void AnalyseImpactSignals(const ArchiveRecord &record, SeriesStatsBlock &stats);

// Rejection, mean, variation and range; with full set also the deviations
// and the signal analysis.
void SeriesStatistics(const ArchiveRecord &record, SeriesStatsBlock &stats, bool full,
                      RejectionBand band);

// The statistics of CurrentSeries (global), GUI thread only.
extern SeriesStatsBlock SeriesStats;

// SeriesStatistics on CurrentSeries and SeriesStats with the band set by
// SetRejectionBand.
void SeriesStatistics(bool full);

} // namespace archive
