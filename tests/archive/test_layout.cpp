/*
 * Checks that ArchiveRecord's fields sit at fixed little-endian byte offsets, read by memcpy from
 * any address. Also checks that assigning one ArchiveStore to another copies every byte.
 * IndexBytes and DataBytes must view the store's own memory: the 4232-byte index first, then the
 * 8000-byte slots.
 */
#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "support_records.h"

#include <cstring>
#include <vector>

namespace {

// Low byte first, so 1234 (0x04D2) is written as 0xD2 then 0x04.
void putU16(std::vector<unsigned char> &b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void putU32(std::vector<unsigned char> &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

void putF32(std::vector<unsigned char> &b, std::size_t at, float v)
{
    // The float's bit pattern goes through memcpy, so it lands in the same little-endian order as
    // the integers.
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    putU32(b, at, u);
}

// A record image built byte by byte at an odd address, as it may sit in a
// transfer buffer, read through the record layout.
TEST(RecordLayout, FieldsReadFromLittleEndianBytesAtAnyAddress)
{
    // One 8000-byte record image plus the one byte of offset.
    std::vector<unsigned char> buf(8001, 0);
    const std::size_t o = 1; // deliberately misaligned
    buf[o + 0] = 59;
    buf[o + 3] = 31;
    buf[o + 5] = 24;
    putU16(buf, o + 6, 1234);
    putF32(buf, o + 40, 0.75f);
    putU16(buf, o + 62, 9);
    putU16(buf, o + 68, 15);
    putU32(buf, o + 72, 3);
    // Impact blocks start at byte 76 and are 528 bytes each, so block 14 starts at 7468. Its
    // samples start 28 bytes in, two bytes each, so sample 249 fills the block's last two bytes.
    const std::size_t imp = o + 76 + 528 * 14; // last impact
    putU32(buf, imp + 0, 65);
    putF32(buf, imp + 4, 812.5f);
    putF32(buf, imp + 8, 41.25f);
    putU16(buf, imp + 24, 2048);
    buf[imp + 26] = 0x12; // direction 2, range code 2
    putU16(buf, imp + 28 + 2 * 249, 4095);
    // Byte 7999 is the record's last byte, which is Reserved7996[3].
    buf[o + 7999] = 0xA5;

    archive::ArchiveRecord r;
    // A memcpy copy, since the source is misaligned.
    std::memcpy(&r, buf.data() + o, sizeof r);
    EXPECT_EQ(r.Second, 59);
    EXPECT_EQ(r.Day, 31);
    EXPECT_EQ(r.Year, 24);
    EXPECT_EQ(r.SeriesNumber, 1234);
    EXPECT_EQ(r.Kf, 0.75f);
    EXPECT_EQ(r.ObjectNumber, 9);
    EXPECT_EQ(r.ImpactCount(), 15);
    EXPECT_EQ(r.ClassSelector, 3u);
    const archive::ImpactBlock &b = r.Impacts[14];
    EXPECT_EQ(b.TimeOffset, 65u);
    EXPECT_EQ(b.Amplitude, 812.5f);
    EXPECT_EQ(b.Strength, 41.25f);
    EXPECT_EQ(b.Baseline, 2048);
    EXPECT_EQ(b.Direction(), 2);
    EXPECT_EQ(b.RangeCode(), 2);
    std::uint16_t samples[archive::kSampleCount];
    b.CopySamples(samples);
    EXPECT_EQ(samples[249], 4095);
    EXPECT_EQ(r.Reserved7996[3], 0xA5);
}

TEST(ArchiveStoreValue, StagingCopyReplacesEveryByte)
{
    auto staging = testsupport::NewStore();
    auto *bytes = reinterpret_cast<unsigned char *>(staging.get());
    for (std::size_t i = 0; i < sizeof(archive::ArchiveStore); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + (i >> 9));
    auto target = testsupport::NewStore();
    *target = *staging;
    EXPECT_EQ(std::memcmp(target.get(), staging.get(), sizeof(archive::ArchiveStore)), 0);

    // The raw blocks are the index and the slots, back to back.
    EXPECT_EQ(archive::IndexBytes(*target).size(), 4232u);
    // The 8192000 bytes are 1024 slots of 8000 bytes.
    EXPECT_EQ(archive::DataBytes(*target).size(), 8192000u);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(archive::IndexBytes(*target).data()),
              reinterpret_cast<const unsigned char *>(target.get()));
    // Slot 5 lies 5 × 8000 bytes into the data block.
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(archive::DataBytes(*target).data()) + 8000 * 5,
              reinterpret_cast<const unsigned char *>(&target->Data[5]));
    // The last index byte matches, so the index view reaches the end of the copied index.
    EXPECT_EQ(archive::IndexBytes(*target)[4231], archive::IndexBytes(*staging)[4231]);
}

} // namespace
