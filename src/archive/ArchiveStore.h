#pragma once
// The archive store: the index and the 1024 record slots of one instrument
// archive or project, its series count, and the series last loaded.
//
// Public API (namespace archive):
//   ArchiveStore        value type: Index (ArchiveIndex), Data (1024
//                       ArchiveRecord slots, slot s at byte 8000 x s),
//                       RecordCount. About 8 MB: create extra ones on the
//                       heap (std::make_unique<ArchiveStore>() is all zero).
//   Archive()           the program's store (zero at start, GUI thread)
//   ReplaceArchive(store)  puts a new store in place by moving its pointer
//   CurrentSeries       copy of the series last loaded (global, GUI thread);
//                       its statistics are SeriesStats (SeriesStats.h)
//   IndexBytes(), DataBytes()  the two blocks as raw bytes (project files,
//                       device transfers), 4232 and 8,192,000 bytes
//   CountBits(word)
//   CountArchiveRecords(store, generation, oldDirectory)  sets RecordCount
//   SeriesCount(store)  RecordCount clamped to 1024: the number of ordinals
//   RecordSlotByOrdinal(store, ordinal)  reader's form: slot, 0 for "none"
//   FindRecordSlot(store, ordinal)       writer's form: slot or nullopt
//   LoadSeries(store, ordinal, full, band, current, stats)
//   LoadSeries(ordinal, full)  on Archive into CurrentSeries/SeriesStats
//   DeleteRecord(store, slot)  removes a series from the index
//   DeleteSeries(store, ordinal)  DeleteRecord of FindRecordSlot, if any
//   Overloads without the store argument act on Archive.
//
// Order of the series: ordinal 0 is the series at Index.Head, each next one
// is Index.Next of the one before; every walk takes at most RecordCount
// steps, so chains ended by a slot number of 1024 or more and rings both
// serve. A slot number of 1024 or more met on a walk means "no slot".
//
// Threads: Archive(), CurrentSeries and SeriesStats belong to the GUI
// thread. The device worker fills a zeroed store of its own and hands it
// over by a queued call; the GUI thread puts it in place (ReplaceArchive)
// only when the transfer succeeded. The project reader reads into a store
// of its own the same way, so that a failed read leaves Archive() intact.

#include "archive/ArchiveRecord.h"
#include "archive/SeriesStats.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace archive {

struct ArchiveStore {
    ArchiveIndex Index;
    ArchiveRecord Data[kSlotCount];
    std::uint32_t RecordCount;
};

static_assert(sizeof(ArchiveStore::Data) == 8192000);
static_assert(offsetof(ArchiveStore, Data) == sizeof(ArchiveIndex));
static_assert(std::is_trivially_copyable_v<ArchiveStore>);

inline constexpr std::size_t kIndexBytes = sizeof(ArchiveIndex);        // 4232
inline constexpr std::size_t kDataBytes = sizeof(ArchiveStore::Data);  // 8,192,000
inline constexpr std::size_t kOldDirectoryEntries = 2688;               // older generation

// The program's store, zero at start, GUI thread. The reference stays
// valid only until the next ReplaceArchive: hold it no longer than a call.
ArchiveStore &Archive();
// Puts store in place as the program's store without copying it (null: an
// all-zero store) and gives back the store it replaces. The caller hands
// the store over: nothing else may change it afterwards.
std::shared_ptr<ArchiveStore> ReplaceArchive(std::shared_ptr<ArchiveStore> store);
// The copy of the series last loaded by LoadSeries (not necessarily the one
// on screen: filling the series table loads every series in turn).
extern ArchiveRecord CurrentSeries;

std::span<std::byte, kIndexBytes> IndexBytes(ArchiveStore &store);
std::span<const std::byte, kIndexBytes> IndexBytes(const ArchiveStore &store);
std::span<std::byte, kDataBytes> DataBytes(ArchiveStore &store);
std::span<const std::byte, kDataBytes> DataBytes(const ArchiveStore &store);

// Number of set bits (32 for all bits set).
std::uint32_t CountBits(std::uint32_t word);

// Sets store.RecordCount. Generation 2 (newer instrument, project files):
// the set bits of the bitmap, whatever the chain says. Generation 1 (older
// instrument): the valid entries of the older directory before the first
// invalid one, looking only at the bytes given (at most 2688 entries) and
// counting at most 1024. Any other generation: 0.
void CountArchiveRecords(ArchiveStore &store, int deviceGeneration,
                         std::span<const std::uint8_t> oldDirectory = {});

// RecordCount clamped to 1024.
std::uint32_t SeriesCount(const ArchiveStore &store);

// The slot of the series at an ordinal. For readers: answers 0 both for
// slot 0 and for "no slot" (ordinal of 1024 or more, a slot number of 1024
// or more met on the way). For an ordinal not below RecordCount it answers
// the slot after the last series (Head when RecordCount is 0).
std::uint32_t RecordSlotByOrdinal(const ArchiveStore &store, std::uint32_t ordinal);
std::uint32_t RecordSlotByOrdinal(std::uint32_t ordinal);

// The slot of the series at an ordinal, for writers: nullopt for an ordinal
// not below SeriesCount(store) and for a walk that meets a slot number of
// 1024 or more, so a damaged chain never leads a write into slot 0.
std::optional<std::uint32_t> FindRecordSlot(const ArchiveStore &store, std::uint32_t ordinal);
std::optional<std::uint32_t> FindRecordSlot(std::uint32_t ordinal);

// Copies the series at an ordinal into current, makes its time fields valid
// (month or day 0 or above 12/31 become 1, hour above 23, minute or second
// above 59 become 0; the stored record keeps its bytes) and computes its
// statistics into stats (with full set also deviations and signal values).
// A RecordCount above 1024 is first set to 1024. An ordinal not below
// RecordCount changes nothing and gives false.
bool LoadSeries(ArchiveStore &store, std::uint32_t ordinal, bool full, RejectionBand band,
                ArchiveRecord &current, SeriesStatsBlock &stats);
// On Archive into CurrentSeries and SeriesStats with GetRejectionBand().
bool LoadSeries(std::uint32_t ordinal, bool full);

// Removes the series in a slot from the index: a slot of 1024 or more, or
// one whose bitmap bit is clear, is ignored. Head and Tail move past it, its
// neighbours are linked to each other (end marks of 1024 or more are not
// written through), its bit is cleared and RecordCount decreased. The
// record bytes and the slot's own Next/Prev entries stay.
void DeleteRecord(ArchiveStore &store, std::uint32_t slot);
void DeleteRecord(std::uint32_t slot);

// DeleteRecord of the series at an ordinal; false when there is no slot
// for it (FindRecordSlot).
bool DeleteSeries(ArchiveStore &store, std::uint32_t ordinal);
bool DeleteSeries(std::uint32_t ordinal);

} // namespace archive
