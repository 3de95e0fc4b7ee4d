// Conversion of the older instrument generation's archive: directory walk,
// bounds against the received bytes, record and signal conversion, the
// rebuilt index, and the converted series read back with their statistics.
//
// Every directory and archive block handed to the conversion is an exact-size
// heap copy, so that reading a single byte past what was received is an
// AddressSanitizer error.

#include <gtest/gtest.h>

#include <ostream>

#include "archive/ArchiveStore.h"
#include "archive/OldArchive.h"
#include "archive/PStr.h"
#include "archive/SeriesStats.h"
#include "support_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

using archive::ArchiveRecord;
using archive::ArchiveStore;
using archive::ImpactBlock;
using archive::OldArchiveConversion;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A packed member read as a value (gtest binds references).
template <typename T>
T val(T v)
{
    return v;
}

// Exactly the bytes given, on the heap, nothing after them.
class Received {
public:
    explicit Received(const Bytes &bytes)
        : size_(bytes.size()), data_(new std::uint8_t[bytes.size()])
    {
        if (size_ != 0)
            std::memcpy(data_.get(), bytes.data(), size_);
    }
    std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }

private:
    std::size_t size_;
    std::unique_ptr<std::uint8_t[]> data_;
};

void put16(Bytes &b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putF32(Bytes &b, std::size_t at, float v)
{
    std::memcpy(&b[at], &v, 4);
}

// An 18-byte name field: length byte, text, and stale bytes after it.
void putName(Bytes &b, std::size_t at, const std::string &text)
{
    for (std::size_t i = 0; i < 18; ++i)
        b[at + i] = 0xC7;
    b[at] = static_cast<std::uint8_t>(text.size());
    std::memcpy(&b[at + 1], text.data(), text.size());
}

struct OldImpact {
    float u = 700.0f;
    float rise = 5.0f;
    float r = 30.0f;
    std::uint8_t direction = 0;
    std::uint8_t range = 0;
    std::int8_t riseValue = 100;
    std::vector<std::int8_t> increments = {}; // the rest are 0
};

struct OldRecord {
    std::uint16_t seriesNumber = 1; // counted from 1
    std::vector<OldImpact> impacts;
    int declaredImpacts = -1;        // -1: impacts.size()
    std::uint32_t mask = 0xFFFFFFFF; // per-impact mask, bit j: impact j
    std::string material = "Concrete";
    std::string object = "Bridge";
    float a2 = 0.0001f, a1 = 0.02f, a0 = 0.5f, kf = 1.0f;
    std::uint8_t time[6] = {15, 30, 10, 17, 9, 12}; // s, min, h, day, month, year
    std::uint32_t carried = 0xC0FFEE01;
};

// An archive block as the older instrument sends it: 512 leading bytes,
// then the records one after the other.
struct OldBlock {
    Bytes bytes = Bytes(512, 0);

    std::size_t add(const OldRecord &rec)
    {
        const std::size_t at = bytes.size();
        bytes.resize(at + archive::kOldRecordHeaderSize + archive::kOldImpactSize * rec.impacts.size(), 0);
        put16(bytes, at + 6,
              static_cast<std::uint16_t>(rec.declaredImpacts < 0 ? rec.impacts.size() : rec.declaredImpacts));
        put32(bytes, at + 8, rec.mask);
        putName(bytes, at + 12, rec.material);
        putName(bytes, at + 32, rec.object);
        putF32(bytes, at + 52, rec.a2);
        putF32(bytes, at + 56, rec.a1);
        putF32(bytes, at + 60, rec.a0);
        putF32(bytes, at + 64, rec.kf);
        put16(bytes, at + 68, rec.seriesNumber);
        for (int i = 0; i < 6; ++i)
            bytes[at + 72 + i] = rec.time[i];
        put32(bytes, at + 84, rec.carried);
        for (std::size_t j = 0; j < rec.impacts.size(); ++j) {
            const OldImpact &q = rec.impacts[j];
            const std::size_t qa = at + archive::kOldRecordHeaderSize + archive::kOldImpactSize * j;
            putF32(bytes, qa, q.u);
            putF32(bytes, qa + 24, q.rise);
            putF32(bytes, qa + 28, q.r);
            bytes[qa + 32] = q.direction;
            bytes[qa + 34] = q.range;
            bytes[qa + 35] = static_cast<std::uint8_t>(q.riseValue);
            for (std::size_t k = 0; k < q.increments.size(); ++k)
                bytes[qa + 36 + k] = static_cast<std::uint8_t>(q.increments[k]);
        }
        return at;
    }
};

void addEntry(Bytes &dir, std::uint32_t offset, std::uint8_t marker = 1)
{
    dir.push_back(static_cast<std::uint8_t>(offset));
    dir.push_back(static_cast<std::uint8_t>(offset >> 8));
    dir.push_back(static_cast<std::uint8_t>(offset >> 16));
    dir.push_back(marker);
}

OldArchiveConversion convert(ArchiveStore &store, ArchiveRecord &scratch, const Bytes &dir,
                             const Bytes &block)
{
    const Received d(dir);
    const Received b(block);
    return archive::ConvertOldArchive(store, scratch, d.span(), b.span());
}

std::unique_ptr<ArchiveStore> filledStore(std::uint8_t pattern)
{
    auto store = testsupport::NewStore();
    std::memset(static_cast<void *>(store.get()), pattern, sizeof(ArchiveStore));
    return store;
}

std::vector<std::uint16_t> samplesOf(const ImpactBlock &b)
{
    std::uint16_t s[archive::kSampleCount];
    b.CopySamples(s);
    return {s, s + archive::kSampleCount};
}

OldRecord oneImpact(const OldImpact &q)
{
    OldRecord rec;
    rec.impacts = {q};
    return rec;
}

// The one record of a single-entry archive, converted.
ArchiveRecord convertOne(const OldRecord &rec)
{
    OldBlock block;
    const std::size_t at = block.add(rec);
    Bytes dir;
    addEntry(dir, static_cast<std::uint32_t>(at));
    auto store = testsupport::NewStore();
    ArchiveRecord scratch{};
    const OldArchiveConversion result = convert(*store, scratch, dir, block.bytes);
    EXPECT_EQ(result.Converted, 1u);
    return store->Data[0];
}

// ---------------------------------------------------------------------------
// One record: every field of the header and of the impact blocks

TEST(ConvertOldArchive, FillsHeaderAndImpactsAndKeepsUnsetBytesOfScratch)
{
    OldRecord rec;
    rec.seriesNumber = 1;
    rec.material = "\xc1\xe5\xf2\xee\xed"; // "Бетон" in Windows-1251
    rec.object = "Pier 7";
    rec.a2 = 0.25f;
    rec.a1 = -1.5f;
    rec.a0 = 3.75f;
    rec.kf = 0.875f;
    rec.carried = 0x12345678;
    rec.mask = ~0x2u; // mask bit of impact 1 clear
    rec.impacts = {
        {.u = 812.5f, .rise = 4.0f, .r = 31.25f, .direction = 0xFE, .range = 1},
        {.u = 640.0f, .rise = 4.0f, .r = 28.5f, .direction = 0x01, .range = 2},
    };

    OldBlock block;
    const std::size_t at = block.add(rec);
    Bytes dir;
    addEntry(dir, static_cast<std::uint32_t>(at), 33);

    // The window thread's copy of the shown series must not be touched.
    std::memset(static_cast<void *>(&archive::CurrentSeries), 0x3E, sizeof(ArchiveRecord));
    const ArchiveRecord shownBefore = archive::CurrentSeries;

    auto store = testsupport::NewStore();
    ArchiveRecord scratch;
    std::memset(static_cast<void *>(&scratch), 0x5C, sizeof scratch);
    const OldArchiveConversion result = convert(*store, scratch, dir, block.bytes);
    ASSERT_EQ(result.Listed, 1u);
    ASSERT_EQ(result.Converted, 1u);

    const ArchiveRecord &r = store->Data[0];
    EXPECT_EQ(std::memcmp(&archive::CurrentSeries, &shownBefore, sizeof(ArchiveRecord)), 0);
    EXPECT_EQ(std::memcmp(&scratch, &r, sizeof(ArchiveRecord)), 0) << "scratch holds the last record";

    EXPECT_EQ(val(r.Second), 15);
    EXPECT_EQ(val(r.Minute), 30);
    EXPECT_EQ(val(r.Hour), 10);
    EXPECT_EQ(val(r.Day), 17);
    EXPECT_EQ(val(r.Month), 9);
    EXPECT_EQ(val(r.Year), 12);
    EXPECT_EQ(val(r.SeriesNumber), 0) << "the instrument counts from 1, the store from 0";
    EXPECT_EQ(std::memcmp(r.MaterialName, &block.bytes[at + 12], 18), 0) << "the whole field, stale bytes too";
    EXPECT_EQ(std::memcmp(r.ObjectName, &block.bytes[at + 32], 18), 0);
    EXPECT_EQ(archive::PStrToString(r.MaterialName, archive::kNameLimit), QString::fromUtf8("Бетон"));
    EXPECT_EQ(val(r.a2), 0.25f);
    EXPECT_EQ(val(r.a1), -1.5f);
    EXPECT_EQ(val(r.a0), 3.75f);
    EXPECT_EQ(val(r.Kf), 0.875f);
    EXPECT_EQ(val(r.ObjectNumber), 1);
    EXPECT_EQ(val(r.Reserved64), 0x12345678u);
    EXPECT_EQ(val(r.RawImpactCount), 2);
    EXPECT_EQ(val(r.Reserved70), 0);
    EXPECT_EQ(val(r.ClassSelector), 0u);
    EXPECT_EQ(r.Reserved26[0], 0x5C);
    EXPECT_EQ(r.Reserved26[1], 0x5C);
    for (std::uint8_t b : r.Reserved7996)
        EXPECT_EQ(b, 0x5C);

    const std::uint8_t expectedFlags[2] = {
        0x40 | 0x02 | 0x08,        // bits 5-7 from scratch, direction 2, mask bit set, range code 1
        0x40 | 0x01 | 0x04 | 0x00, // direction 1, mask bit clear, range byte 2 is the first range
    };
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        const ImpactBlock &b = r.Impacts[j];
        EXPECT_EQ(val(b.TimeOffset), 0u);
        EXPECT_EQ(val(b.Amplitude), rec.impacts[j].u);
        EXPECT_EQ(val(b.Strength), rec.impacts[j].r);
        EXPECT_EQ(val(b.Reserved12), 0u);
        EXPECT_EQ(val(b.Reserved16), 1.0f);
        EXPECT_EQ(val(b.Reserved20), 1.0f);
        EXPECT_EQ(val(b.Baseline), 2048);
        EXPECT_EQ(val(b.Flags), expectedFlags[j]);
        EXPECT_EQ(val(b.Reserved27), 0x5C);
    }
    for (int j = 2; j < archive::kMaxImpacts; ++j) {
        const auto *b = reinterpret_cast<const std::uint8_t *>(&r.Impacts[j]);
        EXPECT_EQ(std::count(b, b + sizeof(ImpactBlock), 0x5C), static_cast<long>(sizeof(ImpactBlock)))
            << "impact block " << j << " beyond the count keeps the scratch bytes";
    }
}

TEST(ConvertOldArchive, CarriesFloatBitsUnchanged)
{
    OldRecord rec;
    rec.a0 = std::numeric_limits<float>::quiet_NaN();
    rec.kf = -0.0f;
    rec.impacts = {{.u = std::numeric_limits<float>::infinity(), .r = std::numeric_limits<float>::denorm_min()}};
    OldBlock block;
    const std::size_t at = block.add(rec);
    Bytes dir;
    addEntry(dir, static_cast<std::uint32_t>(at));
    auto store = testsupport::NewStore();
    ArchiveRecord scratch{};
    convert(*store, scratch, dir, block.bytes);
    const auto *r = reinterpret_cast<const std::uint8_t *>(&store->Data[0]);
    EXPECT_EQ(std::memcmp(r + 28, &block.bytes[at + 60], 4), 0) << "a0";
    EXPECT_EQ(std::memcmp(r + 40, &block.bytes[at + 64], 4), 0) << "Kf";
    EXPECT_EQ(std::memcmp(r + 76 + 4, &block.bytes[at + 92], 4), 0) << "amplitude";
    EXPECT_EQ(std::memcmp(r + 76 + 8, &block.bytes[at + 92 + 28], 4), 0) << "strength";
}

TEST(ConvertOldArchive, CutsTwentyImpactsToFifteen)
{
    OldRecord rec;
    for (int j = 0; j < 20; ++j)
        rec.impacts.push_back({.r = 10.0f + static_cast<float>(j)});
    const ArchiveRecord r = convertOne(rec);
    EXPECT_EQ(val(r.RawImpactCount), 15);
    EXPECT_EQ(val(r.Impacts[14].Strength), 24.0f);
}

// ---------------------------------------------------------------------------
// Rise length: found in the rebuilt signal as the first sample that reaches
// the end value of the rise (with a rise value of 100 and no increments).

struct RiseCase {
    const char *name;
    float rise;
    std::uint8_t rangeByte;
    int n;
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const RiseCase &c, std::ostream *os)
{
    *os << c.name;
}

class RiseLength : public ::testing::TestWithParam<RiseCase> {};

TEST_P(RiseLength, FromStoredValueWithFallback)
{
    const RiseCase &c = GetParam();
    const ArchiveRecord r = convertOne(oneImpact({.rise = c.rise, .range = c.rangeByte, .riseValue = 100}));
    const std::vector<std::uint16_t> s = samplesOf(r.Impacts[0]);
    ASSERT_EQ(s[0], 2048);
    int n = 1;
    while (n < archive::kSampleCount && s[n] != 2148) {
        ASSERT_LT(s[n], 2148);
        ++n;
    }
    EXPECT_EQ(n, c.n);
    for (int k = n; k < archive::kSampleCount; ++k)
        ASSERT_EQ(s[k], 2148) << k;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, RiseLength,
    ::testing::Values(RiseCase{"Rise3_4", 3.4f, 0, 3},
                      RiseCase{"Rise3_5", 3.5f, 0, 4},
                      RiseCase{"Rise20_4", 20.4f, 0, 20},
                      RiseCase{"Rise20_5IsAbove20", 20.5f, 0, 6},
                      RiseCase{"Rise25", 25.0f, 0, 6},
                      RiseCase{"Zero", 0.0f, 0, 1},
                      RiseCase{"SlightlyNegativeTruncatesToZero", -0.9f, 0, 1},
                      RiseCase{"Negative", -1.5f, 0, 6},
                      RiseCase{"HugeNegative", -3.0e38f, 0, 6},
                      RiseCase{"Huge", 3.0e38f, 0, 6},
                      RiseCase{"NaN", kNaN, 0, 6},
                      RiseCase{"NegativeNaN", -kNaN, 0, 6},
                      RiseCase{"Infinity", kInf, 0, 6},
                      RiseCase{"MinusInfinity", -kInf, 0, 6},
                      RiseCase{"SecondRange7", 7.0f, 1, 3},
                      RiseCase{"SecondRange1", 1.0f, 1, 1},
                      RiseCase{"SecondRangeFallbackHalved", 25.0f, 1, 3},
                      RiseCase{"SecondRangeNaN", kNaN, 1, 3},
                      RiseCase{"RangeByte2IsFirstRange", 7.0f, 2, 7}),
    [](const ::testing::TestParamInfo<RiseCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The rebuilt signal

struct SignalCase {
    const char *name;
    float rise;
    std::int8_t riseValue;
    std::vector<std::int8_t> increments; // the first ones; the rest as fill
    std::int8_t fill;
    std::vector<std::pair<int, std::uint16_t>> samples; // index, expected code
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

class RebuiltSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RebuiltSignal, RampThenIncrements)
{
    const SignalCase &c = GetParam();
    OldImpact q{.rise = c.rise, .riseValue = c.riseValue};
    q.increments.assign(512, c.fill);
    std::copy(c.increments.begin(), c.increments.end(), q.increments.begin());
    const std::vector<std::uint16_t> s = samplesOf(convertOne(oneImpact(q)).Impacts[0]);
    for (auto [k, code] : c.samples)
        EXPECT_EQ(s[k], code) << "sample " << k;
}

std::vector<std::int8_t> lastUsedIncrement()
{
    // With a rise of one sample, samples 2 .. 249 take increments 0 .. 247;
    // increment 248 and later are not part of the signal.
    std::vector<std::int8_t> inc(260, 0);
    inc[247] = 5;
    inc[248] = 100;
    return inc;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuiltSignal,
    ::testing::Values(
        SignalCase{"NegativeRiseThenIncrements", 3.0f, -10, {1, 2, -3}, 0,
                   {{0, 2048}, {1, 2045}, {2, 2042}, {3, 2038}, {4, 2039}, {5, 2041}, {6, 2038}, {249, 2038}}},
        // Division truncated toward zero, not rounded down.
        SignalCase{"RampTruncatesTowardZero", 2.0f, -7, {}, 0, {{1, 2045}, {2, 2041}}},
        SignalCase{"RampUp", 4.0f, 127, {}, 0, {{1, 2079}, {2, 2111}, {3, 2143}, {4, 2175}}},
        SignalCase{"OnlyFirst248IncrementsUsed", 1.0f, 0, lastUsedIncrement(), 0,
                   {{1, 2048}, {248, 2048}, {249, 2053}}},
        // Codes are 16-bit: a signal driven below zero wraps.
        SignalCase{"WrapsModulo65536", 1.0f, -128, {}, -128,
                   {{1, 1920}, {16, 0}, {17, 65408}, {249, 35712}}}),
    [](const ::testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Directory walk and bounds against the received bytes

constexpr int kFar = -1;    // an offset far past the received block
constexpr int kAtEnd = -2;  // the offset of the first byte not received
constexpr int kRaw = -3;    // the raw offset given in the case

struct DirEntry {
    int record; // 0, 1, 2: that fixture record; or kFar, kAtEnd, kRaw
    std::uint8_t marker = 1;
    std::uint32_t raw = 0;
};

struct DirCase {
    const char *name;
    std::vector<DirEntry> entries;
    std::size_t directoryCut;    // bytes dropped from the end of the directory
    long blockSize;              // -1: the whole block; else the bytes received
    long blockCut;               // bytes dropped from the end of the block
    std::uint32_t listed;
    std::vector<int> seriesShown; // series numbers, in the order of the store
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const DirCase &c, std::ostream *os)
{
    *os << c.name;
}

class DirectoryWalk : public ::testing::TestWithParam<DirCase> {};

TEST_P(DirectoryWalk, ConvertsEveryListedRecordThatWasReceived)
{
    const DirCase &c = GetParam();

    // Three records, the last one declaring 20 impacts with only the 15
    // that are converted present, ending exactly at the end of the block.
    OldBlock block;
    OldRecord r0, r1, r2;
    r0.seriesNumber = 11;
    r0.impacts.resize(2);
    r1.seriesNumber = 12;
    r1.impacts.resize(9);
    r2.seriesNumber = 13;
    r2.impacts.resize(15);
    r2.declaredImpacts = 20;
    const std::size_t offsets[3] = {block.add(r0), block.add(r1), block.add(r2)};

    Bytes received = block.bytes;
    if (c.blockSize >= 0)
        received.resize(static_cast<std::size_t>(c.blockSize));
    received.resize(received.size() - static_cast<std::size_t>(c.blockCut));

    Bytes dir;
    for (const DirEntry &e : c.entries) {
        std::uint32_t offset = e.raw;
        if (e.record >= 0)
            offset = static_cast<std::uint32_t>(offsets[e.record]);
        else if (e.record == kFar)
            offset = 0x7FFFFF;
        else if (e.record == kAtEnd)
            offset = static_cast<std::uint32_t>(received.size());
        addEntry(dir, offset, e.marker);
    }
    dir.resize(dir.size() - c.directoryCut);

    auto store = filledStore(0xEE);
    const auto storeBefore = filledStore(0xEE);
    ArchiveRecord scratch{};
    const OldArchiveConversion result = convert(*store, scratch, dir, received);
    const auto n = static_cast<std::uint32_t>(c.seriesShown.size());
    EXPECT_EQ(result.Listed, c.listed);
    EXPECT_EQ(result.Converted, n);
    ASSERT_EQ(store->RecordCount, n);

    std::vector<int> shown;
    for (std::uint16_t slot : testsupport::WalkOrder(*store))
        shown.push_back(store->Data[slot].SeriesNumber + 1);
    EXPECT_EQ(shown, c.seriesShown);
    const auto order = testsupport::WalkOrder(*store);
    for (std::uint32_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i) << "converted series fill slots 0, 1, 2 ...";

    // Nothing beyond the converted slots and their chain entries changed.
    for (std::uint32_t s = n; s < archive::kSlotCount; ++s) {
        ASSERT_EQ(std::memcmp(&store->Data[s], &storeBefore->Data[s], sizeof(ArchiveRecord)), 0) << s;
        ASSERT_EQ(val(store->Index.Next[s]), 0xEEEE) << s;
        ASSERT_EQ(val(store->Index.Prev[s]), 0xEEEE) << s;
    }
    EXPECT_EQ(val(store->Index.Bitmap[0]), (1u << n) - 1);
    for (std::uint32_t w = 1; w < 32; ++w)
        EXPECT_EQ(val(store->Index.Bitmap[w]), 0u) << w;
    if (n == 0) {
        EXPECT_EQ(val(store->Index.Head), 0xEEEE);
        EXPECT_EQ(val(store->Index.Tail), 0xEEEE);
    }
    EXPECT_EQ(std::memcmp(store->Index.Reserved4228, storeBefore->Index.Reserved4228, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryWalk,
    ::testing::Values(
        DirCase{"ThreeRecords", {{0}, {1}, {2}}, 0, -1, 0, 3, {11, 12, 13}},
        DirCase{"EmptyDirectory", {}, 0, -1, 0, 0, {}},
        DirCase{"FirstMarkerZero", {{0, 0}, {1}, {2}}, 0, -1, 0, 0, {}},
        DirCase{"MarkerAbove33Stops", {{0, 33}, {1, 34}, {2}}, 0, -1, 0, 1, {11}},
        DirCase{"LowOffsetBitsBelow512Stop", {{0}, {kRaw, 1, 0x0101FF}, {2}}, 0, -1, 0, 1, {11}},
        DirCase{"HighOffsetByteAbove127Stops", {{0}, {kRaw, 1, 0x800200}, {2}}, 0, -1, 0, 1, {11}},
        // Only whole entries of the received directory count.
        DirCase{"DirectoryCutInsideAnEntry", {{0}, {1}, {2}}, 1, -1, 0, 2, {11, 12}},
        // Entries naming a record not wholly received are left out; the
        // records after them move up.
        DirCase{"EntryFarPastTheBlock", {{0}, {kFar}, {1}}, 0, -1, 0, 3, {11, 12}},
        DirCase{"EntryAtTheFirstByteNotReceived", {{kAtEnd}, {0}, {2}}, 0, -1, 0, 3, {11, 13}},
        DirCase{"LastImpactShortByOneByte", {{0}, {1}, {2}}, 0, -1, 1, 3, {11, 12}},
        DirCase{"HeaderShortByOneByte", {{2}, {0}}, 0, -1,
                static_cast<long>(15 * archive::kOldImpactSize + 1), 2, {11}},
        DirCase{"NothingReceived", {{0}, {1}}, 0, 0, 0, 2, {}},
        DirCase{"SameRecordTwice", {{1}, {1}}, 0, -1, 0, 2, {12, 12}}),
    [](const ::testing::TestParamInfo<DirCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The rebuilt index: a ring over slots 0 .. n-1 and exactly their bits

struct RingCase {
    const char *name;
    std::uint32_t entries;
    std::uint32_t count;
    std::vector<std::uint32_t> bitmap; // the first words; the rest are 0
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const RingCase &c, std::ostream *os)
{
    *os << c.name;
}

class RebuiltIndex : public ::testing::TestWithParam<RingCase> {};

TEST_P(RebuiltIndex, RingAndBitmap)
{
    const RingCase &c = GetParam();
    OldBlock block;
    OldRecord rec;
    rec.impacts.resize(1);
    const std::size_t at = block.add(rec);
    Bytes dir;
    for (std::uint32_t i = 0; i < c.entries; ++i)
        addEntry(dir, static_cast<std::uint32_t>(at), static_cast<std::uint8_t>(1 + i % 33));

    auto store = filledStore(0xEE);
    ArchiveRecord scratch{};
    const OldArchiveConversion result = convert(*store, scratch, dir, block.bytes);
    ASSERT_EQ(result.Converted, c.count);
    ASSERT_EQ(store->RecordCount, c.count);

    const archive::ArchiveIndex &idx = store->Index;
    EXPECT_EQ(val(idx.Head), 0);
    EXPECT_EQ(val(idx.Tail), c.count - 1);
    for (std::uint32_t i = 0; i < c.count; ++i) {
        ASSERT_EQ(val(idx.Next[i]), (i + 1) % c.count) << i;
        ASSERT_EQ(val(idx.Prev[i]), (i + c.count - 1) % c.count) << i;
    }
    for (std::uint32_t w = 0; w < 32; ++w)
        EXPECT_EQ(val(idx.Bitmap[w]), w < c.bitmap.size() ? c.bitmap[w] : 0u) << "word " << w;
    std::uint32_t bits = 0;
    for (std::uint32_t w : idx.Bitmap)
        bits += archive::CountBits(w);
    EXPECT_EQ(bits, c.count);
}

const std::vector<std::uint32_t> kAllOnes(32, 0xFFFFFFFFu);

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuiltIndex,
    ::testing::Values(RingCase{"One", 1, 1, {0x1}},
                      RingCase{"Three", 3, 3, {0x7}},
                      RingCase{"OneWord", 32, 32, {0xFFFFFFFFu}},
                      RingCase{"IntoSecondWord", 40, 40, {0xFFFFFFFFu, 0xFF}},
                      RingCase{"FullStore", 1024, 1024, kAllOnes},
                      RingCase{"MoreEntriesThanSlots", 2688, 1024, kAllOnes}),
    [](const ::testing::TestParamInfo<RingCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A small realistic archive read back through LoadSeries

OldImpact pulse(float strength, std::uint8_t range, std::uint8_t direction)
{
    // A rise to 100 codes over 5 samples (10 in the second range, halved),
    // 20 more codes over 10 samples, back down to the zero level over 30,
    // then flat.
    OldImpact q{.u = 20.0f * strength, .rise = range == 1 ? 10.0f : 5.0f, .r = strength,
                .direction = direction, .range = range, .riseValue = 100};
    q.increments.assign(10, 2);
    q.increments.insert(q.increments.end(), 30, -4);
    return q;
}

TEST(ConvertOldArchive, ConvertedSeriesLoadWithTheirStatistics)
{
    OldBlock block;
    Bytes dir;

    OldRecord a; // five impacts, one outlier high
    a.seriesNumber = 41;
    a.material = "\xc1\xe5\xf2\xee\xed \xcc\x33\x30\x30"; // "Бетон М300"
    a.object = "Pier 3";
    for (float r : {30.0f, 31.0f, 29.0f, 30.5f, 45.0f})
        a.impacts.push_back(pulse(r, 0, 2));
    addEntry(dir, static_cast<std::uint32_t>(block.add(a)), 5);

    OldRecord b; // three impacts in the second range: nothing rejected
    b.seriesNumber = 42;
    b.time[4] = 10;
    for (float r : {20.0f, 22.0f, 24.0f})
        b.impacts.push_back(pulse(r, 1, 0));
    addEntry(dir, static_cast<std::uint32_t>(block.add(b)), 6);

    OldRecord c; // a series without impacts
    c.seriesNumber = 43;
    addEntry(dir, static_cast<std::uint32_t>(block.add(c)), 7);

    // The rest of the received directory is empty.
    dir.resize(archive::kOldDirectoryBytes, 0);

    auto store = testsupport::NewStore();
    ArchiveRecord scratch{};
    ASSERT_EQ(convert(*store, scratch, dir, block.bytes).Converted, 3u);

    ArchiveRecord current{};
    archive::SeriesStatsBlock stats;
    const auto band = archive::RejectionBand::Percent10;

    ASSERT_TRUE(archive::LoadSeries(*store, 0, true, band, current, stats));
    EXPECT_EQ(current.SeriesNumber + 1, 41);
    EXPECT_EQ(archive::PStrToString(current.MaterialName, archive::kNameLimit), QString::fromUtf8("Бетон М300"));
    EXPECT_EQ(archive::PStrToString(current.ObjectName, archive::kNameLimit), QStringLiteral("Pier 3"));
    EXPECT_EQ(current.ImpactCount(), 5);
    EXPECT_EQ(stats.RejectMask, 0x10);
    EXPECT_EQ(stats.KeptCount, 4);
    EXPECT_FLOAT_EQ(stats.Mean, 30.125f);
    EXPECT_FLOAT_EQ(stats.MinR, 29.0f);
    EXPECT_FLOAT_EQ(stats.MaxR, 31.0f);
    EXPECT_NEAR(stats.Range, 2.0 * 100 / 30.125, 1e-4);
    EXPECT_NEAR(stats.Variation, std::sqrt((0.015625 + 0.765625 + 1.265625 + 0.140625) / 3) * 100 / 30.125, 1e-4);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(current.Impacts[j].Direction(), 2);
        EXPECT_EQ(stats.SignalAmplitude[j], 120);
        EXPECT_EQ(stats.SignalMaxIndex[j], 15);
        EXPECT_FLOAT_EQ(stats.SamplePeriod[j], 1.0f);
        EXPECT_GT(stats.Duration[j], 0.0f) << "the rebuilt pulse is found";
    }

    ASSERT_TRUE(archive::LoadSeries(*store, 1, true, band, current, stats));
    EXPECT_EQ(current.SeriesNumber + 1, 42);
    EXPECT_EQ(val(current.Month), 10);
    EXPECT_EQ(stats.RejectMask, 0);
    EXPECT_EQ(stats.KeptCount, 3);
    EXPECT_FLOAT_EQ(stats.Mean, 22.0f);
    EXPECT_NEAR(stats.Range, 4.0 * 100 / 22, 1e-4);
    EXPECT_NEAR(stats.Variation, 2.0 * 100 / 22, 1e-4);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(current.Impacts[j].RangeCode(), 1);
        EXPECT_FLOAT_EQ(stats.SamplePeriod[j], 2.0f);
        EXPECT_EQ(stats.SignalAmplitude[j], 120);
    }

    ASSERT_TRUE(archive::LoadSeries(*store, 2, false, band, current, stats));
    EXPECT_EQ(current.SeriesNumber + 1, 43);
    EXPECT_FALSE(stats.HasStatistics());

    // The ring closes: one past the last ordinal is the first series again
    // for readers, and nothing for writers.
    EXPECT_EQ(archive::RecordSlotByOrdinal(*store, 3), 0u);
    EXPECT_FALSE(archive::FindRecordSlot(*store, 3).has_value());
    EXPECT_FALSE(archive::LoadSeries(*store, 3, false, band, current, stats));
}

} // namespace
