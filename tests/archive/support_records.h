#pragma once
// Builders of archive records and chains for the archive tests.

#include "archive/ArchiveStore.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace testsupport {

inline constexpr std::uint16_t kEndMark = 0xFFFF;

// A zeroed store on the heap (a store is about 8 MB).
std::unique_ptr<archive::ArchiveStore> NewStore();

// A series with the given impact strengths (MPa) and a valid time stamp.
archive::ArchiveRecord MakeSeries(std::initializer_list<float> strengths);

// Puts the series in the given slots in this order: Head, Next, Prev, Tail,
// bitmap and RecordCount. The ends carry endMark (kEndMark for a chain as
// the instrument sends it); with ring set, the last links to the first.
void LinkSlots(archive::ArchiveStore &store, const std::vector<std::uint16_t> &slots,
               bool ring = false, std::uint16_t endMark = kEndMark);

// The slots reached by the ordinals 0 .. SeriesCount-1 (writer's form),
// stopping at the first ordinal without a slot.
std::vector<std::uint16_t> WalkOrder(const archive::ArchiveStore &store);

} // namespace testsupport
