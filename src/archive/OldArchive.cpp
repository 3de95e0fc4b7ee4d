#include "archive/OldArchive.h"

#include <cmath>
#include <cstring>

namespace archive {

namespace {

// Older record header.
constexpr std::size_t kOldImpactCountAt = 6;  // u16
constexpr std::size_t kOldMaskAt = 8;         // u32, bit j: impact j
constexpr std::size_t kOldMaterialAt = 12;    // PStr, 18 bytes
constexpr std::size_t kOldObjectAt = 32;      // PStr, 18 bytes
constexpr std::size_t kOldA2At = 52;          // f32
constexpr std::size_t kOldA1At = 56;          // f32
constexpr std::size_t kOldA0At = 60;          // f32
constexpr std::size_t kOldKfAt = 64;          // f32
constexpr std::size_t kOldSeriesAt = 68;      // u16, counted from 1
constexpr std::size_t kOldTimeAt = 72;        // second, minute, hour, day
constexpr std::size_t kOldDateAt = 76;        // month, year - 2000
constexpr std::size_t kOldCarriedAt = 84;     // u32

// Older impact.
constexpr std::size_t kOldAmplitudeAt = 0;    // f32, mV
constexpr std::size_t kOldRiseAt = 24;        // f32, samples
constexpr std::size_t kOldStrengthAt = 28;    // f32, MPa
constexpr std::size_t kOldDirectionAt = 32;   // bits 0-1
constexpr std::size_t kOldRangeAt = 34;       // 1: second measuring range
constexpr std::size_t kOldRiseValueAt = 35;   // i8, relative to the zero level
constexpr std::size_t kOldIncrementsAt = 36;  // i8 per sample after the rise

constexpr std::uint16_t kZeroLevel = 2048;
constexpr int kMaxRise = 20;
constexpr int kFallbackRise = 6;

static_assert(kOldIncrementsAt + kSampleCount - 2 <= kOldImpactSize,
              "the increments after a rise of at least one sample lie within the impact");

std::uint16_t readU16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readU32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float readF32(const std::uint8_t *p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Copies the bytes of a field as they are (a float keeps its exact bits,
// NaN payloads included).
template <typename T>
void copyField(T &object, std::size_t fieldOffset, const std::uint8_t *from, std::size_t size)
{
    std::memcpy(reinterpret_cast<unsigned char *>(&object) + fieldOffset, from, size);
}

int readI8(const std::uint8_t *p)
{
    return static_cast<std::int8_t>(*p);
}

// Rise length in samples from the stored value: rounded half up by adding
// 0.5 and truncating; a result above 20 or below 0 (and anything that is
// not a finite number) becomes 6; the second range halves it; at least 1.
int riseLength(float stored, bool secondRange)
{
    const double x = static_cast<double>(stored) + 0.5;
    int n;
    // Truncation gives 0..20 exactly for x in (-1, 21); every other value,
    // NaN and the infinities included, takes the fallback without being
    // converted to an integer.
    if (x > -1.0 && x < kMaxRise + 1.0)
        n = static_cast<int>(x);
    else
        n = kFallbackRise;
    if (secondRange)
        n /= 2;
    return n < 1 ? 1 : n;
}

void convertImpact(const std::uint8_t *q, bool maskBitClear, ImpactBlock &b)
{
    b.TimeOffset = 0;
    copyField(b, offsetof(ImpactBlock, Amplitude), q + kOldAmplitudeAt, 4);
    copyField(b, offsetof(ImpactBlock, Strength), q + kOldStrengthAt, 4);
    b.Reserved12 = 0;
    b.Reserved16 = 1.0f;
    b.Reserved20 = 1.0f;
    b.Baseline = kZeroLevel;

    const bool secondRange = q[kOldRangeAt] == 1;
    std::uint8_t flags = static_cast<std::uint8_t>(b.Flags & 0xE0);
    flags = static_cast<std::uint8_t>(flags | (q[kOldDirectionAt] & 0x03));
    if (maskBitClear)
        flags = static_cast<std::uint8_t>(flags | 0x04);
    if (secondRange)
        flags = static_cast<std::uint8_t>(flags | (1u << 3));
    b.Flags = flags;

    // The signal: the zero level, a straight rise over n samples to the
    // stored end value, then the stored increments one sample at a time.
    std::uint16_t samples[kSampleCount];
    const int n = riseLength(readF32(q + kOldRiseAt), secondRange);
    const int s = readI8(q + kOldRiseValueAt);
    samples[0] = kZeroLevel;
    for (int c = 1; c <= n; ++c)
        samples[c] = static_cast<std::uint16_t>(kZeroLevel + s * c / n);
    int v = s;
    for (int k = n + 1; k < kSampleCount; ++k) {
        v += readI8(q + kOldIncrementsAt + static_cast<std::size_t>(k - n - 1));
        // Modulo 65536, as a 16-bit code.
        samples[k] = static_cast<std::uint16_t>(kZeroLevel + v);
    }
    copyField(b, offsetof(ImpactBlock, Samples), reinterpret_cast<const std::uint8_t *>(samples),
              sizeof samples);
}

void convertRecord(const std::uint8_t *p, std::uint16_t impacts, ArchiveRecord &r)
{
    r.Second = p[kOldTimeAt];
    r.Minute = p[kOldTimeAt + 1];
    r.Hour = p[kOldTimeAt + 2];
    r.Day = p[kOldTimeAt + 3];
    r.Month = p[kOldDateAt];
    r.Year = p[kOldDateAt + 1];
    r.SeriesNumber = static_cast<std::uint16_t>(readU16(p + kOldSeriesAt) - 1);
    copyField(r, offsetof(ArchiveRecord, MaterialName), p + kOldMaterialAt, kPStrFieldSize);
    copyField(r, offsetof(ArchiveRecord, a2), p + kOldA2At, 4);
    copyField(r, offsetof(ArchiveRecord, a1), p + kOldA1At, 4);
    copyField(r, offsetof(ArchiveRecord, a0), p + kOldA0At, 4);
    copyField(r, offsetof(ArchiveRecord, Kf), p + kOldKfAt, 4);
    copyField(r, offsetof(ArchiveRecord, ObjectName), p + kOldObjectAt, kPStrFieldSize);
    r.ObjectNumber = 1;
    r.Reserved64 = readU32(p + kOldCarriedAt);
    r.RawImpactCount = impacts;
    r.Reserved70 = 0;
    r.ClassSelector = 0;

    const std::uint32_t mask = readU32(p + kOldMaskAt);
    for (std::uint16_t j = 0; j < impacts; ++j) {
        const std::uint8_t *q = p + kOldRecordHeaderSize + kOldImpactSize * j;
        convertImpact(q, ((mask >> j) & 1u) == 0, r.Impacts[j]);
    }
}

std::size_t entryOffset(std::span<const std::uint8_t> directory, std::uint32_t k)
{
    const std::uint8_t *e = directory.data() + 4 * static_cast<std::size_t>(k);
    return static_cast<std::size_t>(e[0]) | (static_cast<std::size_t>(e[1]) << 8)
        | (static_cast<std::size_t>(e[2]) << 16);
}

void rebuildIndex(ArchiveIndex &idx, std::uint32_t count)
{
    for (std::uint32_t w = 0; w < 32; ++w) {
        const std::uint32_t first = w * 32;
        std::uint32_t word = 0;
        if (count >= first + 32)
            word = 0xFFFFFFFFu;
        else if (count > first)
            word = (1u << (count - first)) - 1;
        idx.Bitmap[w] = word;
    }
    if (count == 0)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        idx.Next[i] = static_cast<std::uint16_t>(i + 1 < count ? i + 1 : 0);
        idx.Prev[i] = static_cast<std::uint16_t>(i > 0 ? i - 1 : count - 1);
    }
    idx.Head = 0;
    idx.Tail = static_cast<std::uint16_t>(count - 1);
}

} // namespace

OldArchiveConversion ConvertOldArchive(ArchiveStore &store, ArchiveRecord &scratch,
                                       std::span<const std::uint8_t> directory,
                                       std::span<const std::uint8_t> archiveBlock)
{
    OldArchiveConversion result;
    CountArchiveRecords(store, 1, directory);
    result.Listed = store.RecordCount;

    const std::size_t size = archiveBlock.size();
    std::uint32_t placed = 0;
    for (std::uint32_t k = 0; k < result.Listed; ++k) {
        const std::size_t offset = entryOffset(directory, k);
        if (offset > size || size - offset < kOldRecordHeaderSize)
            continue;
        const std::uint8_t *p = archiveBlock.data() + offset;
        std::uint16_t impacts = readU16(p + kOldImpactCountAt);
        if (impacts > kMaxImpacts)
            impacts = kMaxImpacts;
        if (size - offset - kOldRecordHeaderSize < kOldImpactSize * impacts)
            continue;
        convertRecord(p, impacts, scratch);
        std::memcpy(&store.Data[placed], &scratch, sizeof(ArchiveRecord));
        ++placed;
    }

    rebuildIndex(store.Index, placed);
    store.RecordCount = placed;
    result.Converted = placed;
    return result;
}

} // namespace archive
