/*
 * Forms the status texts for a block average, a one-series average and a deletion, and carries out
 * the deletion. Every text looks series up by ordinal and comes back empty when a lookup fails, so
 * callers can tell a missing series. Statistics go into local SeriesStatsBlock values with the
 * band passed in, leaving the global statistics untouched. DeleteSeriesRange runs every comment
 * removal inside one UpdateComments call, so the comment file is written once.
 */
#include "archive/SeriesOps.h"

#include "archive/CommentFile.h"
#include "archive/StrengthClass.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

#include <optional>

namespace archive {

namespace {

// The number the tables show for the series at an ordinal.
std::optional<QString> seriesNumberAt(const ArchiveStore &store, std::uint32_t ordinal)
{
    // A nullopt from CommentKeyAt makes each caller return an empty text.
    return CommentKeyAt(store, ordinal);
}

// A strength in MPa as shown: "0.0" in MPa, "0" in kgf/cm2.
QString strengthText(float mpaValue, bool mpa)
{
    // The kgf/cm2 conversion is applied to the final MPa value, such as an average, not to its
    // terms.
    return mpa ? platform::FormatFloat(u"0.0", mpaValue) : platform::FormatFloat(u"0", MPaToKgfCm2(mpaValue));
}

// A single-precision sum divided by a count, rounded to single precision.
float average(float sum, int count)
{
    // count must be positive; both callers ensure it. The quotient is formed in long double and
    // rounded once.
    return static_cast<float>(static_cast<long double>(sum) / count);
}

// "U=", U, ", R=", R and the count text; the values empty without impacts.
QString impactPart(float sumU, float sumR, int count, bool mpa, const ImpactCountTexts &counts)
{
    QString text = QStringLiteral("U=");
    // With no impacts the value stays empty instead of dividing by zero.
    if (count > 0)
        text += platform::FormatFloat(u"0.0", average(sumU, count));
    text += QStringLiteral(", R=");
    if (count > 0)
        text += strengthText(average(sumR, count), mpa);
    return text + ImpactCountText(count, counts);
}

} // namespace

QString BlockAverageText(const QString &lead, const ArchiveStore &store, std::uint32_t first,
                         std::uint32_t last, bool mpa, RejectionBand band)
{
    if (first > last)
        return {};
    // Both ends are checked before any statistics are computed.
    const std::optional<QString> numberLast = seriesNumberAt(store, last);
    const std::optional<QString> numberFirst = seriesNumberAt(store, first);
    if (!numberLast || !numberFirst)
        return {};

    // Single-precision sum, rounded after each addition.
    float sum = 0;
    for (std::uint32_t ordinal = first; ordinal <= last; ++ordinal) {
        // A gap anywhere inside the block also gives an empty text.
        const std::optional<std::uint32_t> slot = FindRecordSlot(store, ordinal);
        if (!slot)
            return {};
        SeriesStatsBlock stats;
        // full is false: only the rejection and the mean are needed. A series without impacts adds
        // a mean of 0.
        SeriesStatistics(store.Data[*slot], stats, false, band);
        sum = sum + stats.Mean;
    }
    // E.g. first 2, last 4: the sum of three means divided by 3.
    const float mean = average(sum, static_cast<int>(last - first + 1));
    return lead + QLatin1Char(' ') + *numberLast + QStringLiteral("...") + *numberFirst + QStringLiteral(", Rmid=") +
           strengthText(mean, mpa);
}

QString ImpactCountText(int n, const ImpactCountTexts &counts)
{
    // E.g. 4 takes counts.Few, 5 takes counts.Many.
    return QStringLiteral(" (") + QString::number(n) + (n >= 5 ? counts.Many : counts.Few);
}

QString SeriesAverageText(const QString &lead, const ImpactCountTexts &counts, const ArchiveStore &store,
                          std::uint32_t ordinal, bool mpa, RejectionBand band)
{
    const std::optional<std::uint32_t> slot = FindRecordSlot(store, ordinal);
    if (!slot)
        return {};
    const ArchiveRecord &series = store.Data[*slot];
    SeriesStatsBlock stats;
    SeriesStatistics(series, stats, false, band);

    float sumUAll = 0, sumRAll = 0, sumUKept = 0, sumRKept = 0;
    int all = 0, kept = 0;
    for (int j = 0; j < series.ImpactCount(); ++j) {
        const float u = series.Impacts[j].Amplitude;
        const float r = series.Impacts[j].Strength;
        sumUAll = sumUAll + u;
        sumRAll = sumRAll + r;
        ++all;
        // A set bit j means the statistics rejected impact j.
        if (((stats.RejectMask >> j) & 1u) == 0) {
            sumUKept = sumUKept + u;
            sumRKept = sumRKept + r;
            ++kept;
        }
    }

    QString text = lead + QStringLiteral(" \u2116") + CommentKey(series) + QStringLiteral(": ") +
                   impactPart(sumUAll, sumRAll, all, mpa, counts) + QStringLiteral("; ");
    // Without rejections the text ends after "; ".
    if (kept != all)
        text += impactPart(sumUKept, sumRKept, kept, mpa, counts);
    return text;
}

QString DeletionText(const QString &lead, const ArchiveStore &store, std::uint32_t first, std::uint32_t last)
{
    if (first > last)
        return {};
    const std::optional<QString> numberLast = seriesNumberAt(store, last);
    const std::optional<QString> numberFirst = seriesNumberAt(store, first);
    if (!numberLast || !numberFirst)
        return {};
    // No blank is inserted here; lead carries its own separator.
    QString text = lead + *numberLast;
    if (first != last)
        text += QStringLiteral("...") + *numberFirst;
    return text;
}

SeriesDeletion DeleteSeriesRange(ArchiveStore &store, std::uint32_t first, std::uint32_t last,
                                 const QString &commentPath)
{
    SeriesDeletion result;
    if (first > last || !FindRecordSlot(store, last))
        return result;
    try {
        // Every key removed below goes into the file in one write.
        UpdateComments(commentPath, [&] {
            // Counts down from last to first inclusive; testing before decrementing stops cleanly
            // when first is 0.
            for (std::uint32_t ordinal = last + 1; ordinal-- > first;) {
                const std::optional<std::uint32_t> slot = FindRecordSlot(store, ordinal);
                // Series already deleted stay deleted.
                if (!slot)
                    break;
                if (!commentPath.isEmpty()) {
                    try {
                        // The key is taken before DeleteRecord, while the slot still holds the
                        // series.
                        DeleteComment(commentPath, CommentKey(store.Data[*slot]));
                    } catch (const platform::IniError &) {
                        // A failed key is recorded and the deletion goes on.
                        result.CommentsUpdated = false; // the file cannot be read
                    }
                }
                const std::uint32_t before = store.RecordCount;
                DeleteRecord(store, *slot);
                // Only deletions that actually lowered RecordCount are counted.
                if (store.RecordCount < before)
                    ++result.Deleted;
            }
        });
    } catch (const platform::IniError &) {
        // Records deleted before the throw stay deleted.
        result.CommentsUpdated = false; // the file cannot be written
    }
    return result;
}

} // namespace archive
