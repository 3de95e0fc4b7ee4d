/*
 * Builds small archives in memory for the table tests. A test takes a zeroed store from the heap,
 * makes records with a fixed time stamp and chosen impact strengths, and can overwrite a record's
 * length-prefixed name fields. It then places the records into chosen slots, where they are
 * chained both ways, marked in the bitmap and finally counted by the archive code.
 */
#include "support_tables.h"

#include <algorithm>

namespace tablesupport {

std::unique_ptr<archive::ArchiveStore> NewStore()
{
    return std::make_unique<archive::ArchiveStore>();
}

// Every strength is counted in RawImpactCount, but only the first kMaxImpacts are stored, so a
// list longer than the array gives a record whose count exceeds what it holds.
archive::ArchiveRecord MakeSeries(std::uint16_t seriesNumber, std::initializer_list<float> strengths)
{
    archive::ArchiveRecord r{};
    r.Day = 3;
    r.Month = 3;
    r.Year = 21;
    r.Hour = 9;
    r.Minute = 5;
    r.Second = 7;
    r.SeriesNumber = seriesNumber;
    r.ClassSelector = 1;
    r.RawImpactCount = static_cast<std::uint16_t>(strengths.size());
    int j = 0;
    for (float s : strengths) {
        if (j < archive::kMaxImpacts)
            r.Impacts[j].Strength = s;
        ++j;
    }
    return r;
}

void SetName(std::uint8_t (&field)[archive::kPStrFieldSize], const QByteArray &bytes, int lengthByte)
{
    // A negative lengthByte means the real byte count; any other value is written as given, even
    // when it disagrees with the bytes copied.
    field[0] = static_cast<std::uint8_t>(lengthByte < 0 ? bytes.size() : lengthByte);
    // The copy stops one short of the field size because byte 0 holds the length.
    const int n = std::min<int>(static_cast<int>(bytes.size()), archive::kPStrFieldSize - 1);
    for (int i = 0; i < n; ++i)
        field[i + 1] = static_cast<std::uint8_t>(bytes[i]);
}

void PlaceSeries(archive::ArchiveStore &store, const std::vector<std::uint16_t> &slotList,
                 const std::vector<archive::ArchiveRecord> &records)
{
    archive::ArchiveIndex &idx = store.Index;
    const std::size_t n = slotList.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t s = slotList[i];
        store.Data[s] = records[i];
        // For slots {5, 2}: Next[5] is 2 and Prev[2] is 5, while Prev[5] and Next[2] are 0xFFFF,
        // the end mark. Slot 37 sets bit 5 of bitmap word 1.
        idx.Next[s] = i + 1 < n ? slotList[i + 1] : 0xFFFF;
        idx.Prev[s] = i > 0 ? slotList[i - 1] : 0xFFFF;
        idx.Bitmap[s / 32] |= 1u << (s % 32);
    }
    // An empty slot list leaves both Head and Tail at 0xFFFF.
    idx.Head = n ? slotList[0] : 0xFFFF;
    idx.Tail = n ? slotList[n - 1] : 0xFFFF;
    // Runs last, after the chain and the bitmap hold every placed record.
    archive::CountArchiveRecords(store, 2);
}

} // namespace tablesupport
