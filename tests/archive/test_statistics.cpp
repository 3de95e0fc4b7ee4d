#include <gtest/gtest.h>

#include <ostream>

#include "archive/SeriesStats.h"
#include "platform/Format.h"
#include "support_records.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using archive::ArchiveRecord;
using archive::RejectionBand;
using archive::SeriesStatsBlock;

namespace {

struct StatsCase {
    const char *name;
    std::vector<float> strengths;
    RejectionBand band;
    std::uint16_t rejectMask;
    std::uint16_t kept;
    float mean;
    const char *variation; // shown with "0.#"
    const char *range;     // shown with "0.#"
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const StatsCase &c, std::ostream *os)
{
    *os << c.name;
}

ArchiveRecord seriesOf(const std::vector<float> &strengths)
{
    ArchiveRecord r = testsupport::MakeSeries({});
    r.RawImpactCount = static_cast<std::uint16_t>(strengths.size());
    for (std::size_t j = 0; j < strengths.size() && j < archive::kMaxImpacts; ++j)
        r.Impacts[j].Strength = strengths[j];
    return r;
}

QString shown(float v)
{
    return platform::FormatFloat(u"0.#", v, u".");
}

class SeriesStatisticsTable : public ::testing::TestWithParam<StatsCase> {};

TEST_P(SeriesStatisticsTable, RejectsOutliersAndSummarises)
{
    const StatsCase &c = GetParam();
    const ArchiveRecord r = seriesOf(c.strengths);
    SeriesStatsBlock s;
    s.RejectMask = 0xFFFF; // left over from an earlier series
    archive::SeriesStatistics(r, s, false, c.band);
    EXPECT_EQ(s.RejectMask, c.rejectMask);
    EXPECT_EQ(s.KeptCount, c.kept);
    EXPECT_FLOAT_EQ(s.Mean, c.mean);
    EXPECT_EQ(shown(s.Variation), QString::fromLatin1(c.variation));
    EXPECT_EQ(shown(s.Range), QString::fromLatin1(c.range));
    EXPECT_TRUE(std::isfinite(s.Variation) && std::isfinite(s.Range));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SeriesStatisticsTable,
    ::testing::Values(
        // Mean 35.2, band 31.68..38.72: 50 is further out than 30, so it goes;
        // then 30..33 lie within 28.35..34.65.
        StatsCase{"FarMaximum10", {30, 31, 32, 33, 50}, RejectionBand::Percent10, 1u << 4, 4, 31.5f, "4.1", "9.5"},
        StatsCase{"FarMaximum20", {30, 31, 32, 33, 50}, RejectionBand::Percent20, 1u << 4, 4, 31.5f, "4.1", "9.5"},
        // The band decides: 38 lies outside 10 % of 32.8 but inside 20 %.
        StatsCase{"BandMatters10", {30, 31, 32, 33, 38}, RejectionBand::Percent10, 1u << 4, 4, 31.5f, "4.1", "9.5"},
        StatsCase{"BandMatters20", {30, 31, 32, 33, 38}, RejectionBand::Percent20, 0, 5, 32.8f, "9.5", "24.4"},
        // Equal distances reject the maximum first, then the minimum.
        StatsCase{"EqualDistances", {10, 20, 20, 20, 30}, RejectionBand::Percent10, (1u << 4) | 1u, 3, 20.0f, "0", "0"},
        // Three impacts are never thinned.
        StatsCase{"ThreeImpacts10", {20, 30, 40}, RejectionBand::Percent10, 0, 3, 30.0f, "33.3", "66.7"},
        StatsCase{"ThreeImpacts20", {20, 30, 40}, RejectionBand::Percent20, 0, 3, 30.0f, "33.3", "66.7"},
        // A zero band holds nothing strictly inside it: the first impacts go
        // until three are left; mean, variation and range stay 0.
        StatsCase{"AllZero", {0, 0, 0, 0, 0}, RejectionBand::Percent10, 0b11, 3, 0.0f, "0", "0"},
        StatsCase{"OneImpact", {27.5f}, RejectionBand::Percent10, 0, 1, 27.5f, "0", "0"},
        // Equal values keep the first index: 30 at impact 2 goes, then 30 at 4.
        StatsCase{"FirstOfEqualValues", {25, 20, 30, 20, 30}, RejectionBand::Percent10, (1u << 2) | (1u << 4), 3, 21.666666f, "13.3", "23.1"}),
    [](const ::testing::TestParamInfo<StatsCase> &info) { return std::string(info.param.name); });

TEST(SeriesStatistics, MinimumAndMaximumKeepTheFirstOfEqualValues)
{
    const ArchiveRecord r = seriesOf({25, 20, 30, 20, 30});
    SeriesStatsBlock s;
    archive::SeriesMeanMinMax(r, s);
    EXPECT_EQ(s.MinIndex, 1);
    EXPECT_EQ(s.MaxIndex, 2);
    EXPECT_EQ(s.KeptCount, 5);
}

TEST(SeriesStatistics, SeriesWithoutImpactsHasNoStatistics)
{
    ArchiveRecord r = seriesOf({42, 43, 44});
    r.RawImpactCount = 0; // block 0 still holds an impact of an earlier series
    SeriesStatsBlock s;
    s.Deviation.fill(123.0f);
    s.Duration.fill(77.0f);
    archive::SeriesStatistics(r, s, true, RejectionBand::Percent10);
    EXPECT_FALSE(s.HasStatistics());
    EXPECT_EQ(s.KeptCount, 0);
    EXPECT_EQ(s.Mean, 0.0f);
    EXPECT_EQ(s.MinR, 0.0f);
    EXPECT_EQ(s.MaxR, 0.0f);
    EXPECT_EQ(s.Variation, 0.0f);
    EXPECT_EQ(s.Range, 0.0f);
    EXPECT_EQ(s.Deviation[0], 123.0f); // nothing per impact is written
    EXPECT_EQ(s.Duration[0], 77.0f);
}

TEST(SeriesStatistics, DamagedImpactCountStaysWithinFifteenImpacts)
{
    ArchiveRecord r = seriesOf({10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    r.RawImpactCount = 40000;
    ASSERT_EQ(r.ImpactCount(), 15);
    SeriesStatsBlock s;
    archive::SeriesStatistics(r, s, true, RejectionBand::Percent10);
    EXPECT_EQ(s.KeptCount, 15);
    EXPECT_FLOAT_EQ(s.Mean, 10.0f);
}

TEST(ImpactDeviations, CoverEveryImpactAndStayFiniteForAZeroMean)
{
    SeriesStatsBlock s;
    ArchiveRecord r = seriesOf({20, 30, 40});
    archive::SeriesStatistics(r, s, true, RejectionBand::Percent10);
    EXPECT_FLOAT_EQ(s.Deviation[0], -100.0f / 3);
    EXPECT_FLOAT_EQ(s.Deviation[1], 0.0f);
    EXPECT_FLOAT_EQ(s.Deviation[2], 100.0f / 3);

    // A rejected impact still gets its deviation.
    r = seriesOf({30, 31, 32, 33, 50});
    archive::SeriesStatistics(r, s, true, RejectionBand::Percent10);
    EXPECT_FLOAT_EQ(s.Deviation[4], static_cast<float>((50 - 31.5L) / 31.5L * 100));

    r = seriesOf({0, 0, 0});
    s.Deviation.fill(std::numeric_limits<float>::quiet_NaN());
    archive::SeriesStatistics(r, s, true, RejectionBand::Percent10);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(s.Deviation[j], 0.0f) << "impact " << j;
}

// ---------------------------------------------------------------------------
// Signal analysis

constexpr std::uint16_t kBase = 2048;

struct Signal {
    std::uint16_t baseline = kBase;
    std::vector<std::uint16_t> samples = std::vector<std::uint16_t>(archive::kSampleCount, kBase);
};

void put(ArchiveRecord &r, int j, const Signal &sig, int rangeCode, float volts, float strength)
{
    archive::ImpactBlock &b = r.Impacts[j];
    b.Baseline = sig.baseline;
    b.Flags = static_cast<std::uint8_t>((rangeCode << 3) | 0x05); // direction and marker bits set too
    b.Amplitude = volts;
    b.Strength = strength;
    for (int k = 0; k < archive::kSampleCount; ++k)
        b.Samples[k] = sig.samples[static_cast<std::size_t>(k)];
}

// Clean pulse: a gentle foot at 35..39 (below the threshold), a rise of
// 100 codes per sample to +1000 at 49, a fall of 50 per sample, flat after.
Signal cleanPulse()
{
    Signal s;
    for (int k = 35; k <= 39; ++k)
        s.samples[k] = static_cast<std::uint16_t>(kBase + 5 * (k - 34));
    for (int k = 40; k <= 49; ++k)
        s.samples[k] = static_cast<std::uint16_t>(kBase + 100 * (k - 39));
    for (int k = 50; k <= 69; ++k)
        s.samples[k] = static_cast<std::uint16_t>(kBase + 1000 - 50 * (k - 49));
    return s;
}

// Pulse with a negative swing of 100 codes (not clean): a bump at 28 that
// falls back to the baseline at 29, a rise of 50 per sample to +500 at 39,
// a fall to the baseline at 68, then 100 codes below it.
Signal pulseWithUndershoot()
{
    Signal s;
    s.samples[28] = kBase + 30;
    for (int k = 30; k <= 39; ++k)
        s.samples[k] = static_cast<std::uint16_t>(kBase + 50 * (k - 29));
    for (int k = 40; k <= 68; ++k)
        s.samples[k] = static_cast<std::uint16_t>(kBase + 10 * (68 - k));
    for (int k = 69; k <= 79; ++k)
        s.samples[k] = kBase - 100;
    return s;
}

struct SignalCase {
    const char *name;
    Signal signal;
    int rangeCode;
    float volts;
    // expectations
    int amplitude, negative, start, end;
    bool clean;
    float samplePeriod;
    int startTime;
    float duration, energy;
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

class SignalAnalysisTable : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAnalysisTable, FindsPulseDurationAndEnergy)
{
    const SignalCase &c = GetParam();
    ArchiveRecord r = seriesOf({30, 30});
    put(r, 1, c.signal, c.rangeCode, c.volts, 30.0f);
    SeriesStatsBlock s;
    archive::AnalyseImpactSignals(r, s);
    EXPECT_EQ(s.SignalAmplitude[1], c.amplitude);
    EXPECT_EQ(s.NegativeSwing[1], c.negative);
    EXPECT_EQ(s.Clean[1], c.clean ? 1 : 0);
    EXPECT_EQ(s.PulseStart[1], c.start);
    EXPECT_EQ(s.PulseEnd[1], c.end);
    EXPECT_EQ(s.SamplePeriod[1], c.samplePeriod);
    EXPECT_EQ(s.StartTime[1], c.startTime);
    EXPECT_FLOAT_EQ(s.Duration[1], c.duration);
    EXPECT_FLOAT_EQ(s.Energy[1], c.energy);
    if (c.amplitude == 0) {
        EXPECT_EQ(s.VoltsPerCode[1], 0.0f);
        EXPECT_EQ(s.MPaPerCode[1], 0.0f);
    } else {
        EXPECT_FLOAT_EQ(s.VoltsPerCode[1], c.volts / static_cast<float>(c.amplitude));
        EXPECT_FLOAT_EQ(s.MPaPerCode[1], 30.0f / static_cast<float>(c.amplitude));
    }
}

Signal flatAt(int level)
{
    Signal s;
    for (auto &v : s.samples)
        v = static_cast<std::uint16_t>(level);
    return s;
}

Signal earlyPeak()
{
    // The whole pulse lies before sample 10; from there on the signal stays
    // at the baseline, below the rise threshold.
    Signal s;
    s.samples[2] = kBase + 400;
    s.samples[3] = kBase + 1000;
    s.samples[4] = kBase + 600;
    s.samples[5] = kBase + 200;
    s.samples[249] = kBase + 99;
    return s;
}

// Sum of (sample - baseline) over the pulse: clean pulse 34..49 gives
// 5+10+15+20+25 + 100+...+1000 = 5575; the other 29..68 gives 2750 + 4060.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SignalAnalysisTable,
    ::testing::Values(
        SignalCase{"CleanRange0", cleanPulse(), 0, 500.0f, 1000, 0, 34, 68, true, 1.0f, -40, 34.0f, 5575 * 1.0f * 0.5f * 0.001f},
        SignalCase{"CleanRange2", cleanPulse(), 2, 500.0f, 1000, 0, 34, 68, true, 0.5f, -20, 17.0f, 5575 * 0.5f * 0.5f * 0.001f},
        SignalCase{"CleanRange1", cleanPulse(), 1, 500.0f, 1000, 0, 34, 68, true, 2.0f, -80, 68.0f, 5575 * 2.0f * 0.5f * 0.001f},
        // The walk back stops at the drop from 28 to 29 (a signed step), and
        // the undershoot ends the pulse; 40 samples at 0.5 us give 20 us.
        SignalCase{"UndershootRange2", pulseWithUndershoot(), 2, 250.0f, 500, 100, 29, 69, false, 0.5f, -20, 20.0f, 6810 * 0.5f * 0.5f * 0.001f},
        SignalCase{"UndershootRange0", pulseWithUndershoot(), 0, 250.0f, 500, 100, 29, 69, false, 1.0f, -40, 40.0f, 6810 * 1.0f * 0.5f * 0.001f},
        // Never above the baseline: no amplitude, no scales, no energy.
        SignalCase{"FlatAtBaseline", flatAt(kBase), 0, 500.0f, 0, 0, 0, 250, true, 1.0f, -40, 250.0f, 0.0f},
        // Entirely below the baseline: nothing reaches the threshold from
        // sample 10 on, so there is no pulse at all.
        SignalCase{"NeverRises", flatAt(kBase - 20), 0, 500.0f, 0, 20, 250, 250, false, 1.0f, -40, 0.0f, 0.0f},
        SignalCase{"PeakBeforeSampleTen", earlyPeak(), 2, 500.0f, 1000, 0, 250, 250, true, 0.5f, -20, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

TEST(SignalAnalysis, OnlyImpactsBelowTheCountAreWritten)
{
    ArchiveRecord r = seriesOf({30, 30});
    put(r, 0, cleanPulse(), 0, 500.0f, 30.0f);
    put(r, 2, cleanPulse(), 0, 500.0f, 30.0f); // beyond ImpactCount
    SeriesStatsBlock s;
    s.Duration.fill(-1.0f);
    archive::AnalyseImpactSignals(r, s);
    EXPECT_FLOAT_EQ(s.Duration[0], 34.0f);
    EXPECT_EQ(s.Duration[2], -1.0f);
}

} // namespace
