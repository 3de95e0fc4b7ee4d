/*
 * Tests the archive store's linked index of slots and the routines built on it: finding the slot
 * at an ordinal, counting records, loading a series, and deleting records and series. Most tests
 * build a fresh store with NewStore and link slots in a chosen order with LinkSlots. Some then
 * damage Head, RecordCount or Next entries, and each test checks the result against WalkOrder or
 * against raw bytes. The loading tests work on the global Archive(), so their fixture saves it
 * before each test and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "archive/ArchiveStore.h"
#include "support_records.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

using archive::ArchiveStore;
using testsupport::kEndMark;
using testsupport::LinkSlots;
using testsupport::NewStore;

namespace {

// ---------------------------------------------------------------------------
// Order of the series

struct SlotCase {
    const char *name;
    std::vector<std::uint16_t> slots; // linked in this order
    bool ring;
    // Any value other than kEndMark replaces the Head that LinkSlots set.
    std::uint16_t head;               // as linked when kEndMark
    std::uint32_t recordCount;        // as linked when kEndMark
    std::vector<std::pair<std::uint16_t, std::uint16_t>> damage; // Next[slot] := value
    // Position in the chain asked for, counting from 0 at the head.
    std::uint32_t ordinal;
    // Expected from RecordSlotByOrdinal, which gives a slot number in every case; 0 appears both
    // as the end of a walk and as a real slot (see SlotZeroIsASlot).
    std::uint32_t readerSlot;
    // Expected from FindRecordSlot, which is empty where no record stands at the ordinal.
    std::optional<std::uint32_t> writerSlot;
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const SlotCase &c, std::ostream *os)
{
    *os << c.name;
}

class SlotByOrdinal : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotByOrdinal, ReadersGetZeroWritersGetNothing)
{
    const SlotCase &c = GetParam();
    auto store = NewStore();
    LinkSlots(*store, c.slots, c.ring);
    // The overrides come after LinkSlots so they replace what it set, and the damage comes last so
    // neither override undoes it.
    if (c.head != kEndMark)
        store->Index.Head = c.head;
    if (c.recordCount != kEndMark)
        store->RecordCount = c.recordCount;
    for (auto [slot, value] : c.damage)
        store->Index.Next[slot] = value;
    EXPECT_EQ(archive::RecordSlotByOrdinal(*store, c.ordinal), c.readerSlot);
    EXPECT_EQ(archive::FindRecordSlot(*store, c.ordinal), c.writerSlot);
}

// The order 5, 2, 9 differs from the order of the slot numbers, so only a lookup that follows Next
// gives the expected slots.
const std::vector<std::uint16_t> kChain = {5, 2, 9};

// Example: in kChain, ordinal 1 walks 5 then 2 and gives 2 from both lookups. Ordinal 3 runs past
// 9, so the reader gives 0 and the writer gives nothing. On the ring 3, 4, 6, slot 6 links back to
// 3, so the reader gives 3 but the writer still gives nothing. In CountAboveCapacity, ordinal 1000
// on the ring of three slots lands where 1000 mod 3 = 1 does, which is slot 2. A head of 1024 or
// 2000 lies outside the store, and the reader then gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotByOrdinal,
    ::testing::Values(
        SlotCase{"First", kChain, false, kEndMark, kEndMark, {}, 0, 5, 5u},
        SlotCase{"Middle", kChain, false, kEndMark, kEndMark, {}, 1, 2, 2u},
        SlotCase{"Last", kChain, false, kEndMark, kEndMark, {}, 2, 9, 9u},
        // One past the last: the chain's end mark.
        SlotCase{"PastTheEnd", kChain, false, kEndMark, kEndMark, {}, 3, 0, std::nullopt},
        // The ring of a converted archive leads back to the first slot.
        SlotCase{"PastTheEndOfRing", {3, 4, 6}, true, kEndMark, kEndMark, {}, 3, 3, std::nullopt},
        SlotCase{"Ordinal1024", kChain, false, kEndMark, kEndMark, {}, 1024, 0, std::nullopt},
        SlotCase{"EmptyStoreGivesHead", {}, false, 7, 0, {}, 0, 7, std::nullopt},
        SlotCase{"EmptyStoreEndMarkHead", {}, false, 1024, 0, {}, 0, 0, std::nullopt},
        // A 65535 met before the ordinal ends the walk; nothing past the
        // Next array is read.
        SlotCase{"EndMarkMidWalk", kChain, false, kEndMark, kEndMark, {{2, 0xFFFF}}, 2, 0, std::nullopt},
        SlotCase{"SlotNumberAtHeadTooLarge", kChain, false, 2000, kEndMark, {}, 0, 0, std::nullopt},
        SlotCase{"SlotZeroIsASlot", {0, 1}, false, kEndMark, kEndMark, {}, 0, 0, 0u},
        // A damaged count above the capacity: every ordinal below 1024 still
        // ends its walk.
        SlotCase{"CountAboveCapacity", kChain, true, kEndMark, 70000, {}, 1000, 2, 2u}),
    [](const ::testing::TestParamInfo<SlotCase> &info) { return std::string(info.param.name); });

TEST(SlotByOrdinal, FullRingOfEverySlot)
{
    auto store = NewStore();
    std::vector<std::uint16_t> slots;
    // Because 7 and 1024 share no factor, (i * 7 + 3) % 1024 visits each slot exactly once: i = 0,
    // 1, 2 give 3, 10, 17. The ring therefore holds all 1024 slots in a scattered order.
    for (int i = 0; i < 1024; ++i)
        slots.push_back(static_cast<std::uint16_t>((i * 7 + 3) % 1024));
    LinkSlots(*store, slots, true);
    EXPECT_EQ(testsupport::WalkOrder(*store), slots);
    EXPECT_EQ(archive::RecordSlotByOrdinal(*store, 1023), slots[1023]);
    // Ordinal 1024 is at the store's capacity and gives 0, not the wrapped slots[0] (which is 3).
    EXPECT_EQ(archive::RecordSlotByOrdinal(*store, 1024), 0u);
}

// ---------------------------------------------------------------------------
// Counting

TEST(CountArchiveRecords, CountsBitmapForNewerGenerationOnly)
{
    auto store = NewStore();
    store->Index.Bitmap[0] = 0xFFFFFFFFu;
    store->Index.Bitmap[5] = 0x80000001u;
    store->Index.Bitmap[31] = 0x00010000u;
    // Generation 2 counts the set bits of the bitmap: 32 in word 0, 2 in word 5 and 1 in word 31,
    // which makes 35.
    archive::CountArchiveRecords(*store, 2);
    EXPECT_EQ(store->RecordCount, 35u);
    // Generations 0 and 3 give a count of 0 even though bits are set.
    archive::CountArchiveRecords(*store, 0);
    EXPECT_EQ(store->RecordCount, 0u);
    archive::CountArchiveRecords(*store, 3);
    EXPECT_EQ(store->RecordCount, 0u);

    // With every word full the count is 1024, and with 32 bits per word that means 32 words.
    for (auto &w : store->Index.Bitmap)
        w = 0xFFFFFFFFu;
    archive::CountArchiveRecords(*store, 2);
    EXPECT_EQ(store->RecordCount, 1024u);
    EXPECT_EQ(archive::CountBits(0xFFFFFFFFu), 32u);
    EXPECT_EQ(archive::CountBits(0), 0u);
}

TEST(CountArchiveRecords, OlderDirectoryStopsAtFirstInvalidEntryAndAtItsEnd)
{
    // Each directory entry is four bytes: a 24-bit offset with its low byte first, then a tag
    // byte.
    auto entry = [](unsigned offset, std::uint8_t tag) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                                         static_cast<std::uint8_t>(offset >> 16), tag};
    };
    auto dir = [&](std::initializer_list<std::vector<std::uint8_t>> entries) {
        std::vector<std::uint8_t> d;
        for (const auto &e : entries)
            d.insert(d.end(), e.begin(), e.end());
        return d;
    };
    auto count = [](const std::vector<std::uint8_t> &d) {
        auto store = NewStore();
        archive::CountArchiveRecords(*store, 1, d);
        return store->RecordCount;
    };
    // The first two entries are valid; the second sits at the top of both ranges, with a high byte
    // of 0x7F and tag 33. The entry entry(1000, 0) has tag 0 and ends the count, so entry(2000, 5)
    // is never reached and the count is 2.
    EXPECT_EQ(count(dir({entry(512, 1), entry(0x7F0000 + 600, 33), entry(1000, 0), entry(2000, 5)})), 2u);
    EXPECT_EQ(count(dir({entry(512, 0)})), 0u);          // tag 0
    EXPECT_EQ(count(dir({entry(511, 1)})), 0u);          // offset low bits below 512
    EXPECT_EQ(count(dir({entry(0x800000 + 512, 1)})), 0u); // high byte above 127
    EXPECT_EQ(count(dir({entry(512, 34)})), 0u);         // tag above 33
    // A short answer: only whole entries that arrived are looked at.
    std::vector<std::uint8_t> shortAnswer = dir({entry(512, 1), entry(700, 2)});
    // Seven bytes hold one whole entry and three bytes of the second, so only the first entry
    // counts.
    shortAnswer.resize(7);
    EXPECT_EQ(count(shortAnswer), 1u);
    // Never more than the store holds.
    std::vector<std::uint8_t> full;
    // 2688 valid entries would exceed the store, and the count stops at 1024.
    for (int i = 0; i < 2688; ++i) {
        const auto e = entry(512 + static_cast<unsigned>(i), 1);
        full.insert(full.end(), e.begin(), e.end());
    }
    EXPECT_EQ(count(full), 1024u);
}

// ---------------------------------------------------------------------------
// Loading

class LoadSeriesTest : public ::testing::Test {
protected:
    // Every test here starts from an empty global store. TearDown also resets the band to
    // Percent10, because one test changes it.
    void SetUp() override
    {
        saved_ = NewStore();
        *saved_ = archive::Archive();
        archive::Archive() = ArchiveStore{};
    }
    void TearDown() override
    {
        archive::Archive() = *saved_;
        archive::SetRejectionBand(archive::RejectionBand::Percent10);
    }
    std::unique_ptr<ArchiveStore> saved_;
};

TEST_F(LoadSeriesTest, CopiesEveryByteAndMendsOnlyTheCopiedTime)
{
    ArchiveStore &a = archive::Archive();
    LinkSlots(a, {4, 11});
    // Fills the first 8000 bytes of slot 11 with a pattern. The time fields are then set out of
    // range: month 0, day 32, hour 24, minute 60, second 60.
    auto *raw = reinterpret_cast<unsigned char *>(&a.Data[11]);
    for (int i = 0; i < 8000; ++i)
        raw[i] = static_cast<unsigned char>(i * 31 + 7);
    a.Data[11].RawImpactCount = 3;
    a.Data[11].Month = 0;
    a.Data[11].Day = 32;
    a.Data[11].Hour = 24;
    a.Data[11].Minute = 60;
    a.Data[11].Second = 60;
    archive::ArchiveRecord stored;
    // Copies the record as stored, so that it can be compared with both the loaded copy and the
    // store afterwards.
    std::memcpy(&stored, &a.Data[11], sizeof stored);

    // Ordinal 1 is slot 11 in the chain 4, 11. In CurrentSeries, each out-of-range time field
    // comes back as its lowest valid value.
    ASSERT_TRUE(archive::LoadSeries(1, true));
    const archive::ArchiveRecord &c = archive::CurrentSeries;
    EXPECT_EQ(c.Month, 1);
    EXPECT_EQ(c.Day, 1);
    EXPECT_EQ(c.Hour, 0);
    EXPECT_EQ(c.Minute, 0);
    EXPECT_EQ(c.Second, 0);
    // Everything after the time fields is the stored bytes.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char *>(&c) + 5, reinterpret_cast<const char *>(&stored) + 5,
                          8000 - 5),
              0);
    // The stored record keeps the bytes as they came.
    EXPECT_EQ(std::memcmp(&a.Data[11], &stored, sizeof stored), 0);
}

TEST_F(LoadSeriesTest, OrdinalAtCountChangesNothing)
{
    ArchiveStore &a = archive::Archive();
    LinkSlots(a, {0, 1});
    a.Data[1] = testsupport::MakeSeries({30, 31, 32});
    // A first load that succeeds sets CurrentSeries and SeriesStats, so the failing load below has
    // values it could overwrite.
    ASSERT_TRUE(archive::LoadSeries(1, false));
    archive::ArchiveRecord before;
    std::memcpy(&before, &archive::CurrentSeries, sizeof before);
    const archive::SeriesStatsBlock statsBefore = archive::SeriesStats;

    // Ordinal 2 equals the count of two records, so the load fails and leaves the earlier results
    // in place.
    EXPECT_FALSE(archive::LoadSeries(2, true));
    EXPECT_EQ(std::memcmp(&before, &archive::CurrentSeries, sizeof before), 0);
    EXPECT_EQ(archive::SeriesStats.Mean, statsBefore.Mean);
    EXPECT_EQ(archive::SeriesStats.KeptCount, statsBefore.KeptCount);
}

TEST_F(LoadSeriesTest, CountAboveCapacityIsCutAndBandIsReadEachTime)
{
    ArchiveStore &a = archive::Archive();
    LinkSlots(a, {8});
    // A count above the capacity; the load cuts it to 1024.
    a.RecordCount = 5000;
    a.Data[8] = testsupport::MakeSeries({30, 31, 32, 33, 38});
    archive::SetRejectionBand(archive::RejectionBand::Percent10);
    ASSERT_TRUE(archive::LoadSeries(0, false));
    EXPECT_EQ(a.RecordCount, 1024u);
    // Of the five values, one is rejected under Percent10 and none under Percent20. The band is
    // therefore applied at each load.
    EXPECT_EQ(archive::SeriesStats.KeptCount, 4);
    archive::SetRejectionBand(archive::RejectionBand::Percent20);
    ASSERT_TRUE(archive::LoadSeries(0, false));
    EXPECT_EQ(archive::SeriesStats.KeptCount, 5);
}

// ---------------------------------------------------------------------------
// Deletion

struct DeleteCase {
    const char *name;
    std::vector<std::uint16_t> slots;
    bool ring;
    // A slot number, not an ordinal.
    std::uint32_t deleteSlot;
    std::vector<std::uint16_t> orderAfter;
    std::uint16_t headAfter;
    std::uint16_t tailAfter;
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteRecordTable : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteRecordTable, UnlinksTheSlotAndKeepsTheOthersInOrder)
{
    const DeleteCase &c = GetParam();
    auto store = NewStore();
    LinkSlots(*store, c.slots, c.ring);
    // A marker that shows whether DeleteRecord left the record's data alone.
    store->Data[c.deleteSlot].SeriesNumber = 77;
    const std::uint16_t ownNext = store->Index.Next[c.deleteSlot];
    const std::uint16_t ownPrev = store->Index.Prev[c.deleteSlot];

    archive::DeleteRecord(*store, c.deleteSlot);

    EXPECT_EQ(testsupport::WalkOrder(*store), c.orderAfter);
    // The count follows the records that remain in the chain.
    EXPECT_EQ(store->RecordCount, c.orderAfter.size());
    EXPECT_EQ(store->Index.Head, c.headAfter);
    EXPECT_EQ(store->Index.Tail, c.tailAfter);
    EXPECT_FALSE(store->Index.SlotUsed(c.deleteSlot));
    for (std::uint16_t s : c.orderAfter)
        EXPECT_TRUE(store->Index.SlotUsed(s)) << s;
    // The record and the slot's own links stay as they were.
    EXPECT_EQ(store->Data[c.deleteSlot].SeriesNumber, 77);
    EXPECT_EQ(store->Index.Next[c.deleteSlot], ownNext);
    EXPECT_EQ(store->Index.Prev[c.deleteSlot], ownPrev);
    // Prev is still the reverse of Next.
    for (std::size_t i = 1; i < c.orderAfter.size(); ++i)
        EXPECT_EQ(store->Index.Prev[c.orderAfter[i]], c.orderAfter[i - 1]);

    // Deleting again changes nothing.
    auto again = NewStore();
    *again = *store;
    // The slot's bit is now clear, so a second delete on a copy leaves every byte equal.
    archive::DeleteRecord(*again, c.deleteSlot);
    EXPECT_EQ(std::memcmp(again.get(), store.get(), sizeof(ArchiveStore)), 0);
}

// Deleting the only series leaves kEndMark as head and tail on a plain chain, but 0 on a ring.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteRecordTable,
    ::testing::Values(
        DeleteCase{"Head", {10, 20, 30, 40}, false, 10, {20, 30, 40}, 20, 40},
        DeleteCase{"Tail", {10, 20, 30, 40}, false, 40, {10, 20, 30}, 10, 30},
        DeleteCase{"Middle", {10, 20, 30, 40}, false, 30, {10, 20, 40}, 10, 40},
        DeleteCase{"OnlySeries", {7}, false, 7, {}, kEndMark, kEndMark},
        DeleteCase{"HeadOfRing", {0, 1, 2}, true, 0, {1, 2}, 1, 2},
        DeleteCase{"OnlySeriesOfRing", {0}, true, 0, {}, 0, 0}),
    [](const ::testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

TEST(DeleteRecord, IgnoresClearBitsAndSlotsOutsideTheStore)
{
    auto store = NewStore();
    LinkSlots(*store, {10, 20, 30});
    auto before = NewStore();
    *before = *store;
    // Slot 11 is unused, and 1024 and 0xFFFFFFFF lie outside the store; none of the three calls
    // changes a byte.
    archive::DeleteRecord(*store, 11);   // bit already clear
    archive::DeleteRecord(*store, 1024); // no such slot
    archive::DeleteRecord(*store, 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(before.get(), store.get(), sizeof(ArchiveStore)), 0);
}

TEST(DeleteSeries, DamagedChainNeverDeletesSlotZero)
{
    auto store = NewStore();
    LinkSlots(*store, {0, 4, 6});
    // With Next[4] damaged, the walk reads 0, then 4, then stops.
    store->Index.Next[4] = 0xFFFF; // damaged: the chain ends after two series
    // Ordinals 2 and 3 fail rather than deleting slot 0, and RecordCount stays at 3.
    EXPECT_FALSE(archive::DeleteSeries(*store, 2));
    EXPECT_FALSE(archive::DeleteSeries(*store, 3));
    EXPECT_TRUE(store->Index.SlotUsed(0));
    EXPECT_EQ(store->RecordCount, 3u);

    EXPECT_TRUE(archive::DeleteSeries(*store, 1));
    EXPECT_FALSE(store->Index.SlotUsed(4));
    EXPECT_TRUE(store->Index.SlotUsed(0));
    EXPECT_EQ(store->RecordCount, 2u);
}

TEST(DeleteSeries, BottomUpKeepsTheOrdinalsStillToDelete)
{
    auto store = NewStore();
    LinkSlots(*store, {9, 3, 5, 1, 8});
    // In the chain 9, 3, 5, 1, 8, ordinals 3, 2 and 1 name slots 1, 5 and 3. A deletion shifts
    // only the ordinals above it, so going from the highest down keeps each remaining ordinal
    // valid, and 9 and 8 remain.
    for (std::uint32_t ordinal : {3u, 2u, 1u})
        ASSERT_TRUE(archive::DeleteSeries(*store, ordinal));
    EXPECT_EQ(testsupport::WalkOrder(*store), (std::vector<std::uint16_t>{9, 8}));
}

} // namespace
