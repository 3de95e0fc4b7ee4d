#pragma once
// Builders of small archives for the table tests.

#include "archive/ArchiveStore.h"

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tablesupport {

// A zeroed store on the heap (a store is about 8 MB).
std::unique_ptr<archive::ArchiveStore> NewStore();

// A series of 3 March 2021, 09:05:07 with the given impact strengths (MPa),
// all impacts pointing up; RawImpactCount is the number of strengths.
archive::ArchiveRecord MakeSeries(std::uint16_t seriesNumber, std::initializer_list<float> strengths);

// Writes a name field: the length byte, then the bytes (Windows-1251),
// the rest of the field left as it was.
void SetName(std::uint8_t (&field)[archive::kPStrFieldSize], const QByteArray &bytes, int lengthByte = -1);

// Puts the records into the given slots, chained in this order, and sets
// the bitmap and RecordCount as a newer instrument sends them.
void PlaceSeries(archive::ArchiveStore &store, const std::vector<std::uint16_t> &slotList,
                 const std::vector<archive::ArchiveRecord> &records);

} // namespace tablesupport
