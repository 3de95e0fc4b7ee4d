/*
 * Test helpers that set up archive stores by hand. NewStore gives a heap store. MakeSeries gives
 * one series with a fixed time stamp and the given strengths. LinkSlots writes the index chain
 * over chosen slots. WalkOrder reads the chain back by ordinal through FindRecordSlot, so tests
 * can check both what they build and what conversion produces.
 */
#include "support_records.h"

namespace testsupport {

std::unique_ptr<archive::ArchiveStore> NewStore()
{
    return std::make_unique<archive::ArchiveStore>();
}

archive::ArchiveRecord MakeSeries(std::initializer_list<float> strengths)
{
    archive::ArchiveRecord r{};
    r.Day = 17;
    r.Month = 9;
    r.Year = 24;
    r.Hour = 14;
    r.Minute = 5;
    // The count is the full list length, but only the first kMaxImpacts strengths are stored. For
    // example, 20 strengths give a count of 20 with the extra strengths dropped.
    r.RawImpactCount = static_cast<std::uint16_t>(strengths.size());
    int j = 0;
    for (float s : strengths) {
        if (j < archive::kMaxImpacts)
            r.Impacts[j].Strength = s;
        ++j;
    }
    return r;
}

void LinkSlots(archive::ArchiveStore &store, const std::vector<std::uint16_t> &slots, bool ring,
               std::uint16_t endMark)
{
    archive::ArchiveIndex &idx = store.Index;
    const std::size_t n = slots.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t s = slots[i];
        // For slots {3, 7, 1} this sets Next[3]=7, Next[7]=1 and Next[1]=endMark, or Next[1]=3
        // when ring is set. Prev mirrors this.
        idx.Next[s] = i + 1 < n ? slots[i + 1] : (ring ? slots[0] : endMark);
        idx.Prev[s] = i > 0 ? slots[i - 1] : (ring ? slots[n - 1] : endMark);
        // Slot 37 sets bit 5 of word 1.
        idx.Bitmap[s / 32] |= 1u << (s % 32);
    }
    // An empty list leaves Head and Tail at endMark and RecordCount at 0.
    idx.Head = n ? slots[0] : endMark;
    idx.Tail = n ? slots[n - 1] : endMark;
    store.RecordCount = static_cast<std::uint32_t>(n);
}

std::vector<std::uint16_t> WalkOrder(const archive::ArchiveStore &store)
{
    std::vector<std::uint16_t> order;
    for (std::uint32_t i = 0; i < archive::SeriesCount(store); ++i) {
        const auto slot = archive::FindRecordSlot(store, i);
        // A broken chain therefore gives fewer slots than SeriesCount.
        if (!slot)
            break;
        order.push_back(static_cast<std::uint16_t>(*slot));
    }
    return order;
}

} // namespace testsupport
