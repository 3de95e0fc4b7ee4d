#pragma once
// Small archives as the instrument sends them, for tests that open, show
// and save them: series with a date, names, coefficients and impacts whose
// signals look like real ones (a damped pulse on a baseline), placed in
// chosen slots and chained in a chosen order.
//
//   auto store = velortest::NewStore();
//   velortest::PlaceSeries(*store, {5, 2, 9}, {SampleSeries(4, {30, 31}), ...});
//   archive::WriteProjectFile(path, *store, {});

#include "archive/ArchiveStore.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace velortest {

inline std::unique_ptr<archive::ArchiveStore> NewStore()
{
    return std::make_unique<archive::ArchiveStore>();
}

// A length-prefixed name field (Windows-1251 bytes).
inline void SetSampleName(std::uint8_t (&field)[archive::kPStrFieldSize], const QByteArray &bytes)
{
    const int n = std::min<int>(static_cast<int>(bytes.size()), archive::kPStrFieldSize - 1);
    field[0] = static_cast<std::uint8_t>(n);
    for (int i = 0; i < n; ++i)
        field[i + 1] = static_cast<std::uint8_t>(bytes[i]);
}

struct SampleTime {
    int day = 17, month = 9, year = 24, hour = 14, minute = 5, second = 0;
};

// A series numbered number + 1 on screen, with one impact per strength
// (MPa): amplitude 10 mV per MPa, every impact pointing down the surface,
// range code 0, 30 s apart; each signal a damped pulse whose height grows
// with the strength.
inline archive::ArchiveRecord SampleSeries(std::uint16_t number, std::initializer_list<float> strengths,
                                           SampleTime t = {})
{
    archive::ArchiveRecord r{};
    r.Day = static_cast<std::uint8_t>(t.day);
    r.Month = static_cast<std::uint8_t>(t.month);
    r.Year = static_cast<std::uint8_t>(t.year);
    r.Hour = static_cast<std::uint8_t>(t.hour);
    r.Minute = static_cast<std::uint8_t>(t.minute);
    r.Second = static_cast<std::uint8_t>(t.second);
    r.SeriesNumber = number;
    SetSampleName(r.MaterialName, "Concrete");
    SetSampleName(r.ObjectName, "Bridge");
    r.ObjectNumber = 7;
    r.a0 = 1.5f;
    r.a1 = 0.025f;
    r.a2 = 0.00012f;
    r.Kf = 1.0f;
    r.ClassSelector = 1;
    r.RawImpactCount = static_cast<std::uint16_t>(strengths.size());
    int j = 0;
    for (float s : strengths) {
        if (j >= archive::kMaxImpacts)
            break;
        archive::ImpactBlock &b = r.Impacts[j];
        b.TimeOffset = static_cast<std::uint32_t>(30 * j);
        b.Amplitude = 10.0f * s;
        b.Strength = s;
        b.Baseline = 2000;
        b.Flags = 0;
        const double height = 20.0 * s;
        for (int i = 0; i < archive::kSampleCount; ++i) {
            double v = 0;
            if (i >= 40) {
                const double k = i - 40;
                v = height * std::sin(3.14159265358979 * k / 30.0) * std::exp(-k / 45.0);
            }
            b.Samples[i] = static_cast<std::uint16_t>(std::lround(2000.0 + v));
        }
        ++j;
    }
    return r;
}

// Puts the records into the slots, chained in this order (Head the first,
// Tail the last, end marks 0xFFFF), with the bitmap and RecordCount as a
// newer instrument sends them.
inline void PlaceSeries(archive::ArchiveStore &store, const std::vector<std::uint16_t> &slotList,
                        const std::vector<archive::ArchiveRecord> &records)
{
    archive::ArchiveIndex &idx = store.Index;
    const std::size_t n = slotList.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t s = slotList[i];
        store.Data[s] = records[i];
        idx.Next[s] = i + 1 < n ? slotList[i + 1] : 0xFFFF;
        idx.Prev[s] = i > 0 ? slotList[i - 1] : 0xFFFF;
        idx.Bitmap[s / 32] |= 1u << (s % 32);
    }
    idx.Head = n ? slotList[0] : 0xFFFF;
    idx.Tail = n ? slotList[n - 1] : 0xFFFF;
    archive::CountArchiveRecords(store, 2);
}

// Three series in slots 5, 2 and 9 (chained in that order), numbered 4, 2
// and 7 on screen, the second of 3 March 2021, 09:05:07; the unused slots
// carry bytes of an earlier archive, which a project keeps as they are.
inline std::unique_ptr<archive::ArchiveStore> ChainStore529()
{
    auto store = NewStore();
    store->Data[0].SeriesNumber = 99;
    store->Data[100].Impacts[3].Samples[7] = 1234;
    PlaceSeries(*store, {5, 2, 9},
                {SampleSeries(3, {30.0f, 31.0f, 29.0f, 35.0f, 30.5f}),
                 SampleSeries(1, {20.0f, 22.0f, 21.0f}, SampleTime{3, 3, 21, 9, 5, 7}),
                 SampleSeries(6, {40.0f, 41.5f, 39.0f, 40.5f, 28.0f, 40.0f})});
    return store;
}

} // namespace velortest
