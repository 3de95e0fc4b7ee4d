/*
 * Keeps the program's archive store on the heap behind a shared pointer and walks its index to
 * turn series ordinals into record slots. Series order runs from Index.Head through Index.Next,
 * and each walk is bounded by the ordinal and checks every slot number it meets, so a damaged
 * chain ends the walk instead of indexing past the arrays. Loading copies one record into a
 * caller's buffer, repairs its time fields and computes its statistics. Deleting only unlinks a
 * slot from the index, clears its bitmap bit and lowers RecordCount. Overloads without a store act
 * on Archive().
 */
#include "archive/ArchiveStore.h"

#include <bit>
#include <cstring>
#include <memory>

namespace archive {

namespace {
// The program's store lives on the heap so that a new archive (read from
// the instrument or from a project file) is put in place by moving its
// pointer, never by copying its 8 MB.
std::shared_ptr<ArchiveStore> &programStore()
{
    // A function-local static is built on the first call; make_shared value-initializes, so the
    // first store is all zero.
    static std::shared_ptr<ArchiveStore> store = std::make_shared<ArchiveStore>();
    return store;
}
} // namespace

ArchiveStore &Archive()
{
    // The reference points into the current shared store, so it stays usable only while that store
    // is the program's one or its returned pointer is still held.
    return *programStore();
}

std::shared_ptr<ArchiveStore> ReplaceArchive(std::shared_ptr<ArchiveStore> store)
{
    // A null argument becomes a zeroed store, so the program's store is never null.
    if (!store)
        store = std::make_shared<ArchiveStore>();
    // After the swap, store holds the previous program store; returning it lets the caller keep
    // the old archive alive or drop it.
    programStore().swap(store);
    return store;
}

// Zero-initialized global that LoadSeries(ordinal, full) overwrites.
ArchiveRecord CurrentSeries{};

namespace {

bool isSlot(std::uint32_t slot)
{
    // End marks such as 0xFFFF and any damaged number at or above 1024 fail this test.
    return slot < kSlotCount;
}

// Replaces impossible time fields of a loaded copy.
void makeTimeValid(ArchiveRecord &r)
{
    // Only the loaded copy is repaired; the bytes in the store are left as they were.
    if (r.Month == 0 || r.Month > 12)
        r.Month = 1;
    if (r.Day == 0 || r.Day > 31)
        r.Day = 1;
    if (r.Hour > 23)
        r.Hour = 0;
    if (r.Minute > 59)
        r.Minute = 0;
    if (r.Second > 59)
        r.Second = 0;
}

bool oldDirectoryEntryValid(const std::uint8_t *e)
{
    // Bytes 0 and 1 are read as a little-endian 16-bit value, which must be at least 512; byte 2
    // must be at most 127 and byte 3 in 1..33.
    const unsigned low = e[0] | (static_cast<unsigned>(e[1]) << 8);
    return low >= 512 && e[2] <= 127 && e[3] >= 1 && e[3] <= 33;
}

} // namespace

std::span<std::byte, kIndexBytes> IndexBytes(ArchiveStore &store)
{
    // Reading the packed index through std::byte is allowed, and its 4232 bytes carry no padding.
    return std::span<std::byte, kIndexBytes>(reinterpret_cast<std::byte *>(&store.Index), kIndexBytes);
}

std::span<const std::byte, kIndexBytes> IndexBytes(const ArchiveStore &store)
{
    return std::span<const std::byte, kIndexBytes>(reinterpret_cast<const std::byte *>(&store.Index),
                                                   kIndexBytes);
}

std::span<std::byte, kDataBytes> DataBytes(ArchiveStore &store)
{
    // Covers the 1024 contiguous records only; RecordCount is not part of these bytes.
    return std::span<std::byte, kDataBytes>(reinterpret_cast<std::byte *>(&store.Data[0]), kDataBytes);
}

std::span<const std::byte, kDataBytes> DataBytes(const ArchiveStore &store)
{
    return std::span<const std::byte, kDataBytes>(reinterpret_cast<const std::byte *>(&store.Data[0]),
                                                  kDataBytes);
}

std::uint32_t CountBits(std::uint32_t word)
{
    return static_cast<std::uint32_t>(std::popcount(word));
}

void CountArchiveRecords(ArchiveStore &store, int deviceGeneration,
                         std::span<const std::uint8_t> oldDirectory)
{
    std::uint32_t count = 0;
    // A fully set bitmap of 32 words gives 32 x 32 = 1024.
    if (deviceGeneration == 2) {
        for (std::uint32_t w : store.Index.Bitmap)
            count += CountBits(w);
    } else if (deviceGeneration == 1) {
        // Trailing bytes that do not fill a four-byte entry are ignored: a 10-byte span holds 2
        // entries.
        std::size_t entries = oldDirectory.size() / 4;
        if (entries > kOldDirectoryEntries)
            entries = kOldDirectoryEntries;
        // Counting stops at the first invalid entry, so valid entries after it are never counted.
        while (count < entries && count < kSlotCount
               && oldDirectoryEntryValid(oldDirectory.data() + 4 * count))
            ++count;
    }
    store.RecordCount = count;
}

std::uint32_t SeriesCount(const ArchiveStore &store)
{
    return store.RecordCount > kSlotCount ? kSlotCount : store.RecordCount;
}

std::uint32_t RecordSlotByOrdinal(const ArchiveStore &store, std::uint32_t ordinal)
{
    // Returns 0 here, which readers cannot tell apart from slot 0.
    if (ordinal >= kSlotCount)
        return 0;
    // The series at the ordinal, or the slot after the last series when the
    // ordinal is not below RecordCount. ordinal < 1024, so the walk takes at
    // most 1023 steps even when RecordCount is damaged.
    const std::uint32_t steps = ordinal < store.RecordCount ? ordinal : store.RecordCount;
    // With Head 517 in a ring, ordinal 2 walks 517 to 518 to 519; with RecordCount 0 no step is
    // taken and Head is answered.
    std::uint32_t slot = store.Index.Head;
    for (std::uint32_t c = 0; c < steps; ++c) {
        if (!isSlot(slot))
            return 0;
        slot = store.Index.Next[slot];
    }
    return isSlot(slot) ? slot : 0;
}

std::uint32_t RecordSlotByOrdinal(std::uint32_t ordinal)
{
    return RecordSlotByOrdinal(Archive(), ordinal);
}

std::optional<std::uint32_t> FindRecordSlot(const ArchiveStore &store, std::uint32_t ordinal)
{
    // SeriesCount clamps RecordCount, so an ordinal of 1024 or more is always refused.
    if (ordinal >= SeriesCount(store))
        return std::nullopt;
    std::uint32_t slot = store.Index.Head;
    for (std::uint32_t c = 0; c < ordinal; ++c) {
        if (!isSlot(slot))
            return std::nullopt;
        slot = store.Index.Next[slot];
    }
    if (!isSlot(slot))
        return std::nullopt;
    return slot;
}

std::optional<std::uint32_t> FindRecordSlot(std::uint32_t ordinal)
{
    return FindRecordSlot(Archive(), ordinal);
}

bool LoadSeries(ArchiveStore &store, std::uint32_t ordinal, bool full, RejectionBand band,
                ArchiveRecord &current, SeriesStatsBlock &stats)
{
    // The clamp is written back to the store, so later calls see at most 1024.
    if (store.RecordCount > kSlotCount)
        store.RecordCount = kSlotCount;
    if (ordinal >= store.RecordCount)
        return false;
    // Uses the reader's form, so a walk that meets no slot yields slot 0 and that record is
    // copied.
    const std::uint32_t slot = RecordSlotByOrdinal(store, ordinal);
    std::memcpy(&current, &store.Data[slot], sizeof(ArchiveRecord));
    makeTimeValid(current);
    // Statistics come from the repaired copy, not from the stored record.
    SeriesStatistics(current, stats, full, band);
    return true;
}

bool LoadSeries(std::uint32_t ordinal, bool full)
{
    return LoadSeries(Archive(), ordinal, full, GetRejectionBand(), CurrentSeries, SeriesStats);
}

void DeleteRecord(ArchiveStore &store, std::uint32_t slot)
{
    ArchiveIndex &idx = store.Index;
    if (!idx.SlotUsed(slot))
        return;
    const std::uint16_t next = idx.Next[slot];
    const std::uint16_t prev = idx.Prev[slot];
    // Head and Tail move before relinking: deleting Head 517 whose Prev is 0xFFFF makes 518 the
    // Head and sets Prev[518] to 0xFFFF.
    if (slot == idx.Head)
        idx.Head = next;
    if (slot == idx.Tail)
        idx.Tail = prev;
    if (isSlot(prev))
        idx.Next[prev] = next;
    if (isSlot(next))
        idx.Prev[next] = prev;
    idx.Bitmap[slot / 32] &= ~(1u << (slot % 32));
    // Guarded so a zero count does not wrap to a huge value.
    if (store.RecordCount != 0)
        --store.RecordCount;
}

void DeleteRecord(std::uint32_t slot)
{
    DeleteRecord(Archive(), slot);
}

bool DeleteSeries(ArchiveStore &store, std::uint32_t ordinal)
{
    // The writer's form keeps a damaged chain from deleting slot 0 by mistake.
    const std::optional<std::uint32_t> slot = FindRecordSlot(store, ordinal);
    if (!slot)
        return false;
    DeleteRecord(store, *slot);
    return true;
}

bool DeleteSeries(std::uint32_t ordinal)
{
    return DeleteSeries(Archive(), ordinal);
}

} // namespace archive
