#pragma once
// Fixed layouts of the instrument's archive, exactly as the instrument keeps
// and sends them and as project files store them: little-endian, packed,
// every byte carried unchanged (also the reserved ones that nothing reads).
//
// Public API (namespace archive):
//   ImpactBlock    528 bytes, one impact: time offset, amplitude, strength,
//                  baseline, flags, 250 ADC samples
//   ArchiveRecord  8000 bytes, one series: time stamp, series number,
//                  material and object names (PStr, see PStr.h),
//                  coefficients, impact count, class selector, 15 impacts
//   ArchiveIndex   4232 bytes: occupancy bitmap, tail and head slots,
//                  next/prev chains of slot numbers
//   kSlotCount (1024), kMaxImpacts (15), kSampleCount (250)
//   ArchiveRecord::ImpactCount()  the impact count clamped to 15: every
//                  reader of impacts uses it; RawImpactCount is the stored
//                  value, for copying and writing only
//   ImpactBlock::Direction(), RangeCode()  bits of Flags
//   ImpactBlock::CopySamples(out)  the 250 samples into an aligned array
//
// The structures have alignment 1, so they may overlay any byte position;
// still, prefer memcpy into a value over casting a buffer pointer. Never
// take the address of a multi-byte member (it may be misaligned); read and
// assign members by value.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace archive {

static_assert(std::endian::native == std::endian::little,
              "archive layouts are little-endian and copied byte for byte");

inline constexpr std::uint32_t kSlotCount = 1024;
inline constexpr std::uint16_t kMaxImpacts = 15;
inline constexpr int kSampleCount = 250;
inline constexpr int kPStrFieldSize = 18; // length byte and up to 17 characters
inline constexpr std::uint8_t kNameLimit = 17;

#pragma pack(push, 1)

struct ImpactBlock {
    std::uint32_t TimeOffset;  // seconds after the series' time
    float Amplitude;           // impact amplitude U, mV
    float Strength;            // strength R, MPa
    std::uint32_t Reserved12;  // carried unchanged
    float Reserved16;          // carried unchanged
    float Reserved20;          // carried unchanged
    std::uint16_t Baseline;    // ADC code of the signal's zero level
    std::uint8_t Flags;        // bits 0-1 direction, bit 2 marker, bits 3-4 range code
    std::uint8_t Reserved27;   // carried unchanged
    std::uint16_t Samples[kSampleCount]; // ADC codes, sample 0 first

    // 0 up, 1 sideways, 2 and 3 down.
    int Direction() const { return Flags & 0x03; }
    // Selects the sample period: 0 1 us, 1 2 us, 2 0.5 us, 3 1 us.
    int RangeCode() const { return (Flags >> 3) & 0x03; }
    // Copies the samples into a naturally aligned array.
    void CopySamples(std::uint16_t (&out)[kSampleCount]) const
    {
        std::memcpy(out, reinterpret_cast<const unsigned char *>(this) + offsetof(ImpactBlock, Samples),
                    sizeof out);
    }
};

struct ArchiveRecord {
    std::uint8_t Second;        // 0..59
    std::uint8_t Minute;        // 0..59
    std::uint8_t Hour;          // 0..23
    std::uint8_t Day;           // 1..31
    std::uint8_t Month;         // 1..12
    std::uint8_t Year;          // year minus 2000
    std::uint16_t SeriesNumber; // counted from 0; shown (and used as comment key) plus 1
    std::uint8_t MaterialName[kPStrFieldSize];
    std::uint8_t Reserved26[2];
    float a0;
    float a1;
    float a2;
    float Kf;
    std::uint8_t ObjectName[kPStrFieldSize];
    std::uint16_t ObjectNumber;
    std::uint32_t Reserved64;
    std::uint16_t RawImpactCount; // as stored; read it through ImpactCount()
    std::uint16_t Reserved70;
    std::uint32_t ClassSelector;  // 0 one class ladder, other values the other
    ImpactBlock Impacts[kMaxImpacts];
    std::uint8_t Reserved7996[4];

    // The number of impact blocks that hold impacts: the stored count, at
    // most 15 (a larger count only comes from damaged data).
    std::uint16_t ImpactCount() const
    {
        const std::uint16_t n = RawImpactCount;
        return n > kMaxImpacts ? kMaxImpacts : n;
    }
};

struct ArchiveIndex {
    std::uint32_t Bitmap[32];      // bit s%32 of word s/32 set: slot s holds a series
    std::uint16_t Tail;            // slot of the last series
    std::uint16_t Head;            // slot of the first series
    std::uint16_t Next[kSlotCount]; // following slot of each slot
    std::uint16_t Prev[kSlotCount]; // preceding slot of each slot
    std::uint8_t Reserved4228[4];

    bool SlotUsed(std::uint32_t slot) const
    {
        return slot < kSlotCount && ((Bitmap[slot / 32] >> (slot % 32)) & 1u) != 0;
    }
};

#pragma pack(pop)

static_assert(sizeof(ImpactBlock) == 528);
static_assert(alignof(ImpactBlock) == 1);
static_assert(offsetof(ImpactBlock, TimeOffset) == 0);
static_assert(offsetof(ImpactBlock, Amplitude) == 4);
static_assert(offsetof(ImpactBlock, Strength) == 8);
static_assert(offsetof(ImpactBlock, Reserved12) == 12);
static_assert(offsetof(ImpactBlock, Reserved16) == 16);
static_assert(offsetof(ImpactBlock, Reserved20) == 20);
static_assert(offsetof(ImpactBlock, Baseline) == 24);
static_assert(offsetof(ImpactBlock, Flags) == 26);
static_assert(offsetof(ImpactBlock, Reserved27) == 27);
static_assert(offsetof(ImpactBlock, Samples) == 28);

static_assert(sizeof(ArchiveRecord) == 8000);
static_assert(alignof(ArchiveRecord) == 1);
static_assert(offsetof(ArchiveRecord, Second) == 0);
static_assert(offsetof(ArchiveRecord, Minute) == 1);
static_assert(offsetof(ArchiveRecord, Hour) == 2);
static_assert(offsetof(ArchiveRecord, Day) == 3);
static_assert(offsetof(ArchiveRecord, Month) == 4);
static_assert(offsetof(ArchiveRecord, Year) == 5);
static_assert(offsetof(ArchiveRecord, SeriesNumber) == 6);
static_assert(offsetof(ArchiveRecord, MaterialName) == 8);
static_assert(offsetof(ArchiveRecord, Reserved26) == 26);
static_assert(offsetof(ArchiveRecord, a0) == 28);
static_assert(offsetof(ArchiveRecord, a1) == 32);
static_assert(offsetof(ArchiveRecord, a2) == 36);
static_assert(offsetof(ArchiveRecord, Kf) == 40);
static_assert(offsetof(ArchiveRecord, ObjectName) == 44);
static_assert(offsetof(ArchiveRecord, ObjectNumber) == 62);
static_assert(offsetof(ArchiveRecord, Reserved64) == 64);
static_assert(offsetof(ArchiveRecord, RawImpactCount) == 68);
static_assert(offsetof(ArchiveRecord, Reserved70) == 70);
static_assert(offsetof(ArchiveRecord, ClassSelector) == 72);
static_assert(offsetof(ArchiveRecord, Impacts) == 76);
static_assert(offsetof(ArchiveRecord, Reserved7996) == 7996);

static_assert(sizeof(ArchiveIndex) == 4232);
static_assert(alignof(ArchiveIndex) == 1);
static_assert(offsetof(ArchiveIndex, Bitmap) == 0);
static_assert(offsetof(ArchiveIndex, Tail) == 128);
static_assert(offsetof(ArchiveIndex, Head) == 130);
static_assert(offsetof(ArchiveIndex, Next) == 132);
static_assert(offsetof(ArchiveIndex, Prev) == 2180);
static_assert(offsetof(ArchiveIndex, Reserved4228) == 4228);

static_assert(std::is_trivially_copyable_v<ImpactBlock> && std::is_standard_layout_v<ImpactBlock>);
static_assert(std::is_trivially_copyable_v<ArchiveRecord> && std::is_standard_layout_v<ArchiveRecord>);
static_assert(std::is_trivially_copyable_v<ArchiveIndex> && std::is_standard_layout_v<ArchiveIndex>);
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

} // namespace archive
