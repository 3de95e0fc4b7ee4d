#pragma once
// Averaging and deleting series of the archive: the status texts of the
// two averages and of a deletion, and the deletion itself.
//
// Public API (namespace archive):
//   BlockAverageText(lead, store, first, last, mpa, band)
//       the mean strength over a block of series selected in the table
//   SeriesAverageText(lead, counts, store, ordinal, mpa, band)
//       the mean amplitude and strength over the impacts of one series
//   ImpactCountText(n, counts)   " (", n, and the entry for few or many
//   DeletionText(lead, store, first, last)
//   DeleteSeriesRange(store, first, last, commentPath)
//
// Every function takes the ordinals of the rows the user highlighted
// (the selection's top and bottom row less the two header rows), never the
// series last loaded, and works on scratch copies: CurrentSeries and
// SeriesStats stay as they are. The leading texts come from the caller
// (the main window's text table), so this code depends on no window.
// Numbers are shown with platform::FormatFloat in the user's locale.
// GUI thread only.

#include "archive/ArchiveStore.h"
#include "archive/SeriesStats.h"

#include <QString>

#include <cstdint>

namespace archive {

// The two forms of the impact count's ending: " impacts)" for counts below
// 5 (entry 87) and for 5 and more (entry 88). Each begins with the blank
// that separates it from the number.
struct ImpactCountTexts {
    QString Few;
    QString Many;
};

// lead ("Series selected"), " ", the number of the series at last, "...",
// the number of the series at first, ", Rmid=" and the average of the
// series' mean strengths: "0.0" in MPa, or in kgf/cm2 with "0". Numbers are
// SeriesNumber + 1. Sums and the average are single precision; a series
// without impacts counts with a mean of 0. Empty when first > last or an
// ordinal has no series.
QString BlockAverageText(const QString &lead, const ArchiveStore &store, std::uint32_t first,
                         std::uint32_t last, bool mpa, RejectionBand band = GetRejectionBand());

// " (", n, then counts.Many when n is 5 or more, else counts.Few.
QString ImpactCountText(int n, const ImpactCountTexts &counts);

// lead ("Series average"), " №", the number of the series at ordinal, ": ",
// "U=", the mean amplitude over all its impacts, ", R=", their mean
// strength, the count text of all impacts and "; "; when the statistics
// reject impacts, then "U=", ", R=" and the count text for the kept ones.
// U is shown "0.0"; R "0.0" in MPa or "0" in kgf/cm2. A part with no
// impacts shows its values empty ("U=, R= (0 impacts)"), never a number
// made of nothing. Empty when the ordinal has no series.
QString SeriesAverageText(const QString &lead, const ImpactCountTexts &counts, const ArchiveStore &store,
                          std::uint32_t ordinal, bool mpa, RejectionBand band = GetRejectionBand());

// lead ("Delete Result(s): ") and the number of the series at last, or,
// when first and last differ, that number, "..." and the number of the
// series at first. Empty when first > last or an ordinal has no series.
QString DeletionText(const QString &lead, const ArchiveStore &store, std::uint32_t first, std::uint32_t last);

struct SeriesDeletion {
    std::uint32_t Deleted = 0;    // series removed from the index
    bool CommentsUpdated = true;  // false: a comment key could not be removed
};

// Deletes the series at the ordinals from last down to first (so the
// ordinals still to go keep their meaning). With a comment path, each
// series' comment key is removed too (a key shared by series of the same
// number goes for all of them), and the comment file is written once, at
// the end. Comments that cannot be removed (the file cannot be read or
// written; it then stays as it was) do not stop the deletion;
// CommentsUpdated tells.
// Nothing happens when first > last or last has no series; a damaged chain
// ends the deletion at the first ordinal without a slot.
SeriesDeletion DeleteSeriesRange(ArchiveStore &store, std::uint32_t first, std::uint32_t last,
                                 const QString &commentPath);

} // namespace archive
