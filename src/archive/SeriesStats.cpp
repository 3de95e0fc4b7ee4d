#include "archive/SeriesStats.h"

#include "archive/ArchiveStore.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace archive {

SeriesStatsBlock SeriesStats{};

namespace {

std::atomic<int> g_band{static_cast<int>(RejectionBand::Percent10)};

bool isRejected(std::uint16_t mask, int j)
{
    return ((mask >> j) & 1u) != 0;
}

struct RangeTiming {
    float period;      // us per sample
    std::int16_t start; // us of sample 0 relative to the trigger (40 samples before it)
};

constexpr RangeTiming kRangeTiming[4] = {
    {1.0f, -40},
    {2.0f, -80},
    {0.5f, -20},
    {1.0f, -40},
};

// Smallest integer not below a non-negative threshold: an integer
// difference reaches the threshold exactly when it reaches this.
int ceilThreshold(double threshold)
{
    const int c = static_cast<int>(threshold);
    return c < threshold ? c + 1 : c;
}

// Index of the first sample equal to a value that occurs among them.
int firstIndexOf(const std::uint16_t (&s)[kSampleCount], std::uint16_t value)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi16(static_cast<short>(value));
    for (; k + 8 <= kSampleCount; k += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, v));
        if (mask != 0)
            return k + std::countr_zero(static_cast<unsigned>(mask)) / 2;
    }
#endif
    while (k < kSampleCount - 1 && s[k] != value)
        ++k;
    return k;
}

void analyseImpact(const ImpactBlock &block, int j, SeriesStatsBlock &stats)
{
    std::uint16_t s[kSampleCount];
    block.CopySamples(s);
    const int b = block.Baseline;

    // Extremes; the first of equal values keeps the index, so the indexes
    // are those of the first occurrences. The values are found over a
    // multiple of eight samples (which the compiler vectorises) and the
    // last two.
    static_assert(kSampleCount % 8 == 2);
    std::uint16_t lo = s[0];
    std::uint16_t hi = s[0];
    for (int k = 0; k < kSampleCount - 2; ++k) {
        lo = std::min(lo, s[k]);
        hi = std::max(hi, s[k]);
    }
    for (int k = kSampleCount - 2; k < kSampleCount; ++k) {
        lo = std::min(lo, s[k]);
        hi = std::max(hi, s[k]);
    }
    const int kmin = firstIndexOf(s, lo);
    const int kmax = firstIndexOf(s, hi);

    const int amp = hi > b ? hi - b : 0;
    const int neg = lo < b ? b - lo : 0;
    const float thr = static_cast<float>(0.1L * amp);
    const bool clean = static_cast<float>(neg) <= thr;

    const float volts = block.Amplitude;
    const float strength = block.Strength;
    const float voltsPerCode = amp == 0 ? 0.0f : static_cast<float>(static_cast<long double>(volts) / amp);
    const float mpaPerCode = amp == 0 ? 0.0f : static_cast<float>(static_cast<long double>(strength) / amp);

    const RangeTiming timing = kRangeTiming[block.RangeCode()];
    const float period = timing.period;

    stats.SignalAmplitude[j] = static_cast<std::uint16_t>(amp);
    stats.NegativeSwing[j] = static_cast<std::uint16_t>(neg);
    stats.SignalMinIndex[j] = static_cast<std::uint16_t>(kmin);
    stats.SignalMaxIndex[j] = static_cast<std::uint16_t>(kmax);
    stats.Clean[j] = clean ? 1 : 0;
    stats.VoltsPerCode[j] = voltsPerCode;
    stats.MPaPerCode[j] = mpaPerCode;
    stats.SamplePeriod[j] = period;
    stats.StartTime[j] = timing.start;

    // Rise: the first sample from index 10 on that reaches the threshold.
    const int riseMin = ceilThreshold(thr);
    int k = 10;
    while (k < kSampleCount && s[k] - b < riseMin)
        ++k;

    int start = kSampleCount;
    int end = kSampleCount;
    // Every term is within +-65535 and there are at most 250 of them, so
    // every partial sum is an integer below 2^24: a single-precision sum
    // rounds nothing, and the integer sum equals it.
    std::int32_t sum = 0;
    if (k < kSampleCount) {
        // Walk back from the rise point while the signal still climbs.
        // f x thr lies either on an integer (then both precisions give it
        // exactly) or at least thr x 2^-24 away from one, so double
        // precision reaches the same integer as extended precision.
        const double f = clean ? 0.01 : 0.1;
        const int stepMin = ceilThreshold(f * thr);
        int k1 = k - 1;
        while (k1 > 0 && s[k1] - s[k1 - 1] >= stepMin)
            --k1;
        start = k1;

        for (k = start; k <= kmax; ++k)
            sum += s[k] - b;
        k = start > kmax ? start : kmax + 1;
        if (clean) {
            while (k < kSampleCount && s[k] - b >= riseMin)
                ++k;
        } else {
            while (k < kSampleCount && s[k] - b >= 0) {
                sum += s[k] - b;
                ++k;
            }
        }
        end = k;
    }
    // Without a rise from index 10 on there is no pulse to measure: start
    // and end are both past the last sample, duration and energy are 0.

    stats.PulseStart[j] = static_cast<std::uint16_t>(start);
    stats.PulseEnd[j] = static_cast<std::uint16_t>(end);
    stats.Duration[j] = static_cast<float>(static_cast<long double>(end - start) * period);
    stats.Energy[j] = static_cast<float>(static_cast<long double>(static_cast<float>(sum)) * period
                                         * voltsPerCode * 0.001L);
}

} // namespace

void SetRejectionBand(RejectionBand band)
{
    g_band.store(static_cast<int>(band), std::memory_order_relaxed);
}

RejectionBand GetRejectionBand()
{
    return static_cast<RejectionBand>(g_band.load(std::memory_order_relaxed));
}

long double RejectionFraction(RejectionBand band)
{
    return band == RejectionBand::Percent10 ? 0.1L : 0.2L;
}

void SeriesMeanMinMax(const ArchiveRecord &record, SeriesStatsBlock &stats)
{
    const int n = record.ImpactCount();
    const std::uint16_t mask = stats.RejectMask;
    int j = 0;
    while (j < n && isRejected(mask, j))
        ++j;
    if (j >= n) {
        stats.KeptCount = 0;
        stats.Mean = 0;
        stats.MinR = 0;
        stats.MaxR = 0;
        stats.MinIndex = 0;
        stats.MaxIndex = 0;
        return;
    }
    float sum = record.Impacts[j].Strength;
    float minR = sum;
    float maxR = sum;
    int minIndex = j;
    int maxIndex = j;
    int count = 1;
    for (int k = j + 1; k < n; ++k) {
        if (isRejected(mask, k))
            continue;
        const float r = record.Impacts[k].Strength;
        sum = sum + r;
        ++count;
        if (r < minR) {
            minR = r;
            minIndex = k;
        } else if (r > maxR) {
            maxR = r;
            maxIndex = k;
        }
    }
    stats.KeptCount = static_cast<std::uint16_t>(count);
    stats.Mean = static_cast<float>(static_cast<long double>(sum) / count);
    stats.MinR = minR;
    stats.MaxR = maxR;
    stats.MinIndex = static_cast<std::uint16_t>(minIndex);
    stats.MaxIndex = static_cast<std::uint16_t>(maxIndex);
}

long double SeriesStdDev(const ArchiveRecord &record, const SeriesStatsBlock &stats)
{
    const int n = record.ImpactCount();
    float sum = 0;
    int count = 0;
    for (int k = 0; k < n; ++k) {
        if (isRejected(stats.RejectMask, k))
            continue;
        const float d = record.Impacts[k].Strength - stats.Mean;
        sum = static_cast<float>(sum + static_cast<long double>(d) * d);
        ++count;
    }
    if (count < 2)
        return 0;
    const float q = static_cast<float>(static_cast<long double>(sum) / (count - 1));
    return std::sqrt(static_cast<long double>(q));
}

void ImpactDeviations(const ArchiveRecord &record, SeriesStatsBlock &stats)
{
    const int n = record.ImpactCount();
    const long double mean = stats.Mean;
    for (int j = 0; j < n; ++j) {
        const long double r = record.Impacts[j].Strength;
        stats.Deviation[j] = mean == 0 ? 0.0f : static_cast<float>((r - mean) / mean * 100);
    }
}

void AnalyseImpactSignals(const ArchiveRecord &record, SeriesStatsBlock &stats)
{
    const int n = record.ImpactCount();
    for (int j = 0; j < n; ++j)
        analyseImpact(record.Impacts[j], j, stats);
}

void SeriesStatistics(const ArchiveRecord &record, SeriesStatsBlock &stats, bool full,
                      RejectionBand band)
{
    const long double fraction = RejectionFraction(band);
    stats.RejectMask = 0;
    // Each pass rejects one more kept impact and the loop stops at three
    // kept, so it ends after at most twelve rejections.
    for (int pass = 0; pass <= kMaxImpacts; ++pass) {
        SeriesMeanMinMax(record, stats);
        if (stats.KeptCount <= 3)
            break;
        const float mean = stats.Mean;
        const float d = static_cast<float>(mean * fraction);
        const float low = mean - d;
        const float high = mean + d;
        if (stats.MinR > low && stats.MaxR < high)
            break;
        const float below = mean - stats.MinR;
        const float above = stats.MaxR - mean;
        if (below > above)
            stats.RejectMask = static_cast<std::uint16_t>(stats.RejectMask | (1u << stats.MinIndex));
        else
            stats.RejectMask = static_cast<std::uint16_t>(stats.RejectMask | (1u << stats.MaxIndex));
    }

    if (stats.Mean == 0) {
        stats.Variation = 0;
        stats.Range = 0;
    } else {
        const long double mean = stats.Mean;
        stats.Range = static_cast<float>((static_cast<long double>(stats.MaxR) - stats.MinR) * 100 / mean);
        stats.Variation = static_cast<float>(SeriesStdDev(record, stats) * 100 / mean);
    }

    if (full) {
        ImpactDeviations(record, stats);
        AnalyseImpactSignals(record, stats);
    }
}

void SeriesStatistics(bool full)
{
    SeriesStatistics(CurrentSeries, SeriesStats, full, GetRejectionBand());
}

} // namespace archive
