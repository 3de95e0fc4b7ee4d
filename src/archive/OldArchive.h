#pragma once
// Conversion of the older instrument generation's archive into the store.
//
// Public API (namespace archive):
//   kOldDirectoryBytes (10752), kOldArchiveCapacity (8 MiB)
//   kOldRecordHeaderSize (92), kOldImpactSize (548)
//   OldArchiveConversion   what a conversion did: entries listed, records placed
//   ConvertOldArchive(store, scratch, directory, archiveBlock)
//
// The older instrument answers its parameter request with a directory of
// 4-byte entries (a 24-bit little-endian offset and a marker byte 1..33)
// and its archive request with one block holding every record at the
// offset its entry gives. A record is a 92-byte header followed by 548
// bytes per impact; it carries no time offsets, baselines or full signals,
// so the conversion fills those with fixed values and rebuilds each signal
// from the rise length, the value at the end of the rise and the stored
// sample-to-sample increments.
//
// Threads: the conversion touches no global. The device worker runs it on
// its own staging store with a scratch record of its own; the GUI thread
// takes the store over afterwards.

#include "archive/ArchiveRecord.h"
#include "archive/ArchiveStore.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace archive {

inline constexpr std::size_t kOldDirectoryBytes = kOldDirectoryEntries * 4; // 10752
inline constexpr std::size_t kOldArchiveCapacity = 8388608;                  // 8 MiB
inline constexpr std::size_t kOldRecordHeaderSize = 92;
inline constexpr std::size_t kOldImpactSize = 548;

struct OldArchiveConversion {
    // Valid directory entries before the first invalid one (at most 1024).
    std::uint32_t Listed = 0;
    // Records converted into slots 0 .. Converted-1; equals the store's
    // RecordCount afterwards. Listed - Converted entries named a record that
    // does not lie wholly within the received block and were left out.
    std::uint32_t Converted = 0;
};

// Converts the older archive into store.
//
// directory: the directory bytes exactly as received (only whole 4-byte
// entries count; at most 2688 are looked at). Entries are counted as
// CountArchiveRecords counts them for generation 1: the valid entries
// before the first invalid one, at most 1024; store.RecordCount on entry is
// not used.
// archiveBlock: the archive bytes exactly as received, first data byte at
// offset 0. An entry is converted only when its whole record (the 92-byte
// header and 548 bytes for each impact converted, at most 15) lies within
// these bytes; other entries are left out and the records after them move
// up, so the converted series keep the directory's order without gaps.
//
// Each record is built in scratch, which is not cleared first: the bytes
// the older record does not provide (the reserved bytes of the header and
// of each impact block, bits 5-7 of each impact's flags and the impact
// blocks beyond the impact count) keep what scratch held. It is then
// copied into the next slot from 0 on. Afterwards scratch holds the last
// converted record.
//
// Then the index is rebuilt: the converted slots form a ring (Next of the
// last is 0, Prev of slot 0 is the last), Head 0, Tail the last slot, and
// the bitmap holds exactly the bits of the converted slots. When nothing
// is converted, RecordCount is 0 and the bitmap is clear; no slot, chain
// entry, Head or Tail is written. Slots and chain entries beyond the
// converted ones keep their bytes.
OldArchiveConversion ConvertOldArchive(ArchiveStore &store, ArchiveRecord &scratch,
                                       std::span<const std::uint8_t> directory,
                                       std::span<const std::uint8_t> archiveBlock);

} // namespace archive
