// Averaging and deleting series: the status texts and the deletion with the
// comments of the deleted series.

#include <gtest/gtest.h>

#include <ostream>

#include "archive/CommentFile.h"
#include "archive/SeriesOps.h"
#include "platform/Format.h"
#include "common/ReplaceCounter.h"
#include "support_records.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

using archive::ArchiveRecord;
using archive::ArchiveStore;

namespace {

// These prefixes are copied verbatim to the front of each text.
const QString kSelected = QStringLiteral("Series selected");
const QString kAverage = QStringLiteral("Series average");
const QString kDelete = QStringLiteral("Delete Result(s): ");
// In the cases, counts of 0 to 4 take the first suffix and counts of 5 and up take the second: 1
// and 4 read FEW, 5, 8, 10 and 15 read MANY.
const archive::ImpactCountTexts kCounts{QStringLiteral(" FEW)"), QStringLiteral(" MANY)")};

// Expected texts are written with '#' for the user's decimal separator.
QString dec(QString text)
{
    // The separator comes from the platform, so the expectations hold under any locale the tests
    // run in.
    return text.replace(QLatin1Char('#'), platform::DecimalSeparator());
}

ArchiveRecord series(std::uint16_t shownNumber, std::initializer_list<float> strengths,
                     std::initializer_list<float> amplitudes = {})
{
    ArchiveRecord r = testsupport::MakeSeries(strengths);
    // The record stores the number one lower than the texts show: series(12, …) is stored as 11
    // and shown as №12.
    r.SeriesNumber = static_cast<std::uint16_t>(shownNumber - 1);
    int j = 0;
    // Amplitudes fill the impacts in order; impacts beyond the given amplitudes keep whatever
    // MakeSeries set.
    for (float u : amplitudes)
        r.Impacts[j++].Amplitude = u;
    return r;
}

// Puts the records into the given slots, linked in this order.
std::unique_ptr<ArchiveStore> storeOf(const std::vector<std::uint16_t> &order, const std::vector<ArchiveRecord> &records)
{
    // Rows follow the link order, not the slot numbers: row i is the record in slot order[i].
    auto store = testsupport::NewStore();
    for (std::size_t i = 0; i < order.size(); ++i)
        store->Data[order[i]] = records[i];
    testsupport::LinkSlots(*store, order);
    return store;
}

// ---------------------------------------------------------------------------
// Block average

class BlockAverage : public ::testing::Test {
protected:
    // Series numbered 1, 2 and 3 with means 20.0, 25.0 and 30.0 MPa, in
    // slots 6, 1, 4, and a fourth series without impacts.
    std::unique_ptr<ArchiveStore> store =
        storeOf({6, 1, 4, 9}, {series(1, {20, 20, 20, 20}), series(2, {25, 25, 25, 25}), series(3, {30, 30, 30, 30}),
                               series(4, {})});
};

TEST_F(BlockAverage, BottomNumberFirstThenTheMean)
{
    // Row 0 is slot 6 (series 1). Rows 0 to 2 average (20+25+30)/3 = 25.0, and the bottom row's
    // number is shown first. The false flag gives whole numbers, 255 here, consistent with the
    // kgf/cm² in the Kgf case name. Rows 1 to 2 give (25+30)/2 = 27.5.
    EXPECT_EQ(archive::BlockAverageText(kSelected, *store, 0, 2, true), dec("Series selected 3...1, Rmid=25#0"));
    EXPECT_EQ(archive::BlockAverageText(kSelected, *store, 0, 2, false), "Series selected 3...1, Rmid=255");
    EXPECT_EQ(archive::BlockAverageText(kSelected, *store, 1, 2, true), dec("Series selected 3...2, Rmid=27#5"));
}

// The fourth series still adds one to the divisor, and 18.33 is shown as 18.3.
TEST_F(BlockAverage, SeriesWithoutImpactsCountsAsZero)
{
    // (25 + 30 + 0) / 3
    EXPECT_EQ(archive::BlockAverageText(kSelected, *store, 1, 3, true), dec("Series selected 4...2, Rmid=18#3"));
}

// BlockAverageText must not touch the global loaded series or its statistics; memcmp checks the
// whole record byte for byte.
TEST_F(BlockAverage, LeavesTheLoadedSeriesAlone)
{
    archive::CurrentSeries = series(77, {40, 41});
    archive::SeriesStats = {};
    archive::SeriesStats.Mean = 40.5f;
    const ArchiveRecord before = archive::CurrentSeries;
    archive::BlockAverageText(kSelected, *store, 0, 3, true);
    EXPECT_EQ(std::memcmp(&archive::CurrentSeries, &before, sizeof before), 0);
    EXPECT_EQ(archive::SeriesStats.Mean, 40.5f);
}

// A reversed range (2, 1) or one running past the last row (up to row 4 of four rows) gives no
// text at all rather than a clipped one.
TEST_F(BlockAverage, RowsWithoutSeriesGiveNoText)
{
    EXPECT_EQ(archive::BlockAverageText(kSelected, *store, 2, 1, true), QString());
    EXPECT_EQ(archive::BlockAverageText(kSelected, *store, 2, 4, true), QString());
}

// ---------------------------------------------------------------------------
// Series average

struct SeriesAverageCase {
    const char *name;
    ArchiveRecord record;
    bool mpa;
    const char *text; // '#' for the decimal separator
};

// gtest prints the case name instead of dumping the record's bytes when a case fails.
void PrintTo(const SeriesAverageCase &c, std::ostream *os)
{
    *os << c.name;
}

class SeriesAverage : public ::testing::TestWithParam<SeriesAverageCase> {};

TEST_P(SeriesAverage, Text)
{
    const SeriesAverageCase &c = GetParam();
    // The series sits in the second row; another one is in the first.
    auto store = storeOf({3, 8}, {series(1, {50, 50, 50}), c.record});
    EXPECT_EQ(archive::SeriesAverageText(kAverage, kCounts, *store, 1, c.mpa), dec(QString::fromUtf8(c.text)));
}

ArchiveRecord damagedCount()
{
    ArchiveRecord r = series(9, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
                             {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // Only 15 impacts are filled but the count says 40; the text reports 15.
    r.RawImpactCount = 40;
    return r;
}

// Ten impacts of which the statistics reject 10 and 50 MPa.
const ArchiveRecord kTen = series(12, {30, 30, 30, 30, 30, 30, 30, 30, 10, 50},
                                  {100, 100, 100, 100, 100, 100, 100, 100, 200, 300});

// Text: "№" and the shown number, then the mean amplitude U, mean strength R and count of all
// impacts, a semicolon, then the same for the impacts the statistics keep. kTen gives U =
// (8·100+200+300)/10 = 130 and R = (8·30+10+50)/10 = 30 over all ten, and U = 100, R = 30 over the
// eight kept; in kgf, 30 shows as 306. With nothing rejected, the second part is empty and the
// text ends in "; ", and U = 201/4 = 50.25 shows as 50.3. With no impacts, U and R are blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesAverage,
    ::testing::Values(
        SeriesAverageCase{"TwoRejected", kTen, true,
                          "Series average №12: U=130#0, R=30#0 (10 MANY); U=100#0, R=30#0 (8 MANY)"},
        SeriesAverageCase{"TwoRejectedKgf", kTen, false,
                          "Series average №12: U=130#0, R=306 (10 MANY); U=100#0, R=306 (8 MANY)"},
        SeriesAverageCase{"NoneRejectedEndsAfterAll", series(5, {25, 25, 25, 25}, {50, 50, 50, 51}), true,
                          "Series average №5: U=50#3, R=25#0 (4 FEW); "},
        SeriesAverageCase{"FiveIsMany", series(5, {25, 25, 25, 25, 25}, {50, 50, 50, 50, 50}), true,
                          "Series average №5: U=50#0, R=25#0 (5 MANY); "},
        SeriesAverageCase{"OneIsFew", series(5, {25}, {50}), true, "Series average №5: U=50#0, R=25#0 (1 FEW); "},
        SeriesAverageCase{"NoImpactsNoNumbers", series(5, {}), true, "Series average №5: U=, R= (0 FEW); "},
        SeriesAverageCase{"CountAboveFifteenReadsFifteen", damagedCount(), true,
                          "Series average №9: U=1#0, R=10#0 (15 MANY); "}),
    [](const ::testing::TestParamInfo<SeriesAverageCase> &info) { return std::string(info.param.name); });

TEST(SeriesAverageRows, NoSeriesNoText)
{
    // The store has only row 0, so row 1 has no series and gives no text.
    auto store = storeOf({3}, {series(1, {50})});
    EXPECT_EQ(archive::SeriesAverageText(kAverage, kCounts, *store, 1, true), QString());
}

// ---------------------------------------------------------------------------
// Deletion

class Deletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        commentPath = archive::CommentFilePath(dir.path());
        // Comments are set by row, but the file keys them by the row's series number. Rows 0 to 5
        // carry 1, 2, 3, 2, 5, 12, so rows 0, 1, 2, 4 and 5 give keys 1, 2, 3, 5, 12, and rows 1
        // and 3 share key 2.
        for (std::uint32_t ordinal : {0u, 1u, 2u, 4u, 5u})
            ASSERT_TRUE(archive::SetComment(commentPath, *store, ordinal, QStringLiteral("c%1").arg(ordinal)));
    }
    // Returns the text before '=' on each line, that is, the keys in file order; a file that
    // cannot be opened gives an empty list.
    QStringList keys() const
    {
        QFile f(commentPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.contains('='))
                out << QString::fromLatin1(line.left(line.indexOf('=')));
        return out;
    }

    // Numbers 1, 2, 3, 2, 5, 12 in slots 10, 4, 8, 0, 6, 2.
    std::unique_ptr<ArchiveStore> store =
        storeOf({10, 4, 8, 0, 6, 2}, {series(1, {20}), series(2, {20}), series(3, {20}), series(2, {20}),
                                      series(5, {20}), series(12, {20})});
    // QTemporaryDir removes the folder and the comment file when the fixture ends.
    QTemporaryDir dir;
    QString commentPath;
};

TEST_F(Deletion, TextNamesTheBottomRowFirst)
{
    // Rows 3 to 5 hold numbers 2, 5 and 12; the bottom row's 12 comes first. A range reaching row
    // 6 of six rows gives no text.
    EXPECT_EQ(archive::DeletionText(kDelete, *store, 5, 5), "Delete Result(s): 12");
    EXPECT_EQ(archive::DeletionText(kDelete, *store, 3, 5), "Delete Result(s): 12...2");
    EXPECT_EQ(archive::DeletionText(kDelete, *store, 3, 6), QString());
}

TEST_F(Deletion, RemovesTheSeriesAndTheirComments)
{
    // Rows 1 and 2 are slots 4 and 8, numbers 2 and 3.
    const archive::SeriesDeletion done = archive::DeleteSeriesRange(*store, 1, 2, commentPath);
    EXPECT_EQ(done.Deleted, 2u);
    EXPECT_TRUE(done.CommentsUpdated);
    EXPECT_EQ(testsupport::WalkOrder(*store), (std::vector<std::uint16_t>{10, 0, 6, 2}));
    EXPECT_EQ(store->RecordCount, 4u);
    // Number 2 is shared with the series that stays: its comment goes too.
    EXPECT_EQ(keys(), (QStringList{"1", "5", "12"}));
    EXPECT_EQ(archive::GetComment(commentPath, *store, 1), QString());
    // Row 3 now holds number 12, whose comment was set as "c5" from its old row 5: comments follow
    // the series number, not the row.
    EXPECT_EQ(archive::GetComment(commentPath, *store, 3), QStringLiteral("c5"));
}

// However many comments a block takes with it, the comment file is
// written once.
TEST_F(Deletion, LastRowsAndWholeArchive)
{
    // The counter must be watching the folder before deleting, or a count of writes would prove
    // nothing.
    velortest::ReplaceCounter writes(dir.path());
    ASSERT_TRUE(writes.Watching());
    EXPECT_EQ(archive::DeleteSeriesRange(*store, 4, 5, commentPath).Deleted, 2u);
    EXPECT_EQ(testsupport::WalkOrder(*store), (std::vector<std::uint16_t>{10, 4, 8, 0}));
    EXPECT_EQ(writes.Count(archive::kCommentFileName), 1);
    // This empties the archive: no keys remain, and the count of comment-file writes has not grown
    // past one.
    EXPECT_EQ(archive::DeleteSeriesRange(*store, 0, 3, commentPath).Deleted, 4u);
    EXPECT_EQ(store->RecordCount, 0u);
    EXPECT_EQ(keys(), QStringList());
    EXPECT_EQ(writes.Count(archive::kCommentFileName), 1);
}

TEST_F(Deletion, WithoutCommentFileTouchesNoFile)
{
    QFile::remove(commentPath);
    // With an empty comment path the series is still deleted, and since the comment file was
    // removed beforehand the folder stays empty, so no file is created.
    EXPECT_EQ(archive::DeleteSeriesRange(*store, 0, 0, QString()).Deleted, 1u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Deletion, RowsWithoutSeriesDeleteNothing)
{
    velortest::ReplaceCounter writes(dir.path());
    ASSERT_TRUE(writes.Watching());
    // A reversed range and a range past the end both delete nothing: the six records stay, the
    // five keys stay, and the comment file is never rewritten.
    EXPECT_EQ(archive::DeleteSeriesRange(*store, 3, 2, commentPath).Deleted, 0u);
    EXPECT_EQ(archive::DeleteSeriesRange(*store, 5, 6, commentPath).Deleted, 0u);
    EXPECT_EQ(store->RecordCount, 6u);
    EXPECT_EQ(keys().size(), 5);
    EXPECT_EQ(writes.Count(archive::kCommentFileName), 0);
}

// A comment file that cannot be written does not stop the deletion.
TEST_F(Deletion, UnwritableCommentFileIsReported)
{
    const QString folder = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    // A folder where the comment file should be makes the comment write fail, yet rows 0 and 1
    // (slots 10 and 4) are still removed and CommentsUpdated is false.
    const archive::SeriesDeletion done = archive::DeleteSeriesRange(*store, 0, 1, folder);
    EXPECT_EQ(done.Deleted, 2u);
    EXPECT_FALSE(done.CommentsUpdated);
    EXPECT_EQ(testsupport::WalkOrder(*store), (std::vector<std::uint16_t>{8, 0, 6, 2}));
}

} // namespace
