/*
 * Tests for tablecopy. CopyText turns a grid model into clipboard text, with TAB between fields
 * and CR LF after every line. It covers the whole table 1, its highlighted block, table 2 and the
 * coefficient row. The fixture fills the three grids through SeriesTables::DataTable1Fill from a
 * store holding three series, with language 1 set. Further tests pin the message entry and UI text
 * for each copy kind and check that PutTextOnClipboard passes text through unchanged.
 */
#include <gtest/gtest.h>

#include "common/QtTestApplication.h"
#include "support_tables.h"

#include "mainwindow/Messages.h"
#include "mainwindow/TableCopy.h"
#include "mainwindow/Tables.h"
#include "platform/Format.h"
#include "platform/Language.h"
#include "platform/widgets/StringGridModel.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <memory>
#include <ostream>

using archive::ArchiveRecord;
using platform::GridRect;
using platform::StringGridModel;
using namespace tablecopy;
using namespace tablesupport;

// Readable texts in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The expected text: "|" separates fields, "/" ends a line, "~" is the
// user's decimal separator.
QString lines(const QString &pattern)
{
    // For example, "a|1~5/" becomes "a", a TAB, "1", the user's decimal separator, "5" and then CR
    // LF.
    QString t = pattern;
    t.replace(QLatin1Char('~'), platform::DecimalSeparator());
    t.replace(QLatin1Char('|'), QLatin1Char('\t'));
    t.replace(QLatin1Char('/'), QLatin1String("\r\n"));
    return t;
}

class TableCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Language 1 gives the English headers that the expected texts use.
        platform::LangIndex = 1;
        tables::SetupTable1(t1);
        tables::SetupTable2(t2);
        tables::SetupCoef(coef);

        ArchiveRecord a = MakeSeries(0, {25, 25, 25, 25});
        // These names contain TAB and CR LF yet appear in the copy as "Wall 3" and "M  200". Each
        // control character becomes one blank, so no cell can split a field or a line.
        SetName(a.ObjectName, "Wall\t3");
        SetName(a.MaterialName, "M\r\n200");
        a.ObjectNumber = 7;
        // Direction flags 0 to 3 appear in table 2 as up, sideways, down and down.
        const std::uint8_t flags[] = {0, 1, 2, 3};
        for (int k = 0; k < 4; ++k) {
            a.Impacts[k].Flags = flags[k];
            a.Impacts[k].Amplitude = 500.0f + 10.0f * static_cast<float>(k);
        }
        a.a2 = 0.001234f;
        a.a1 = 12.5f;
        a.a0 = -3.5f;
        a.Kf = 1.0f;
        ArchiveRecord b = MakeSeries(1, {20, 20, 20});
        ArchiveRecord c = MakeSeries(2, {30, 30, 30, 30, 26});
        // Series numbers 0, 1 and 2 appear as 1, 2 and 3 in column 0 of table 1, on rows 2 to 4
        // below the two header rows.
        PlaceSeries(*store, {3, 4, 5}, {a, b, c});

        tables = std::make_unique<tables::SeriesTables>(t1, t2, coef, *store, *current, stats);
        // Filling table 1 also chooses the first series, which fills table 2, the coefficient row
        // and stats.
        tables->DataTable1Fill();
    }

    StringGridModel t1, t2, coef;
    std::unique_ptr<archive::ArchiveStore> store = NewStore();
    std::unique_ptr<ArchiveRecord> current = std::make_unique<ArchiveRecord>();
    archive::SeriesStatsBlock stats;
    std::unique_ptr<tables::SeriesTables> tables;
};

} // namespace

TEST_F(TableCopyTest, WholeTable1HasBothHeaderRowsAndEveryRow)
{
    const QString expected = lines(
        "#|Date|Time|Strength|Class|Object|Obj. #|Material|Variation|Swing|Impacts/"
        "|d:m:y|h:m:s|MPa|||||%|%|/"
        "1|03.03.21|09:05:07|25~0|B 15|Wall 3|7|M  200|0|0|4/"
        "2|03.03.21|09:05:07|20~0|B 15||0||0|0|3/"
        "3|03.03.21|09:05:07|30~0|B 22.5||0||0|0|5/");
    EXPECT_EQ(CopyText(TableCopy::Table1, t1), expected);
    const QStringList rows = expected.split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows.last().isEmpty()) << "the last line ends with CR LF too";
    // Eleven fields make ten TABs per line, even when cells are empty.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].count(QLatin1Char('\t')), 10) << "eleven fields in line " << i;
}

TEST_F(TableCopyTest, Table2AndTheCoefficientTable)
{
    // Duration and energy come from the signal analysis of the flat test
    // signals; the layout around them is what counts here.
    QString duration, energy;
    for (int k = 0; k < 4; ++k) {
        duration += QLatin1Char('|') + platform::FormatFloat(u"0", stats.Duration[k]);
        // Duration and energy are formatted from stats. The "~" passed as separator is later
        // turned into the user's separator by lines.
        energy += QLatin1Char('|') + platform::FormatFloat(u"0.000", stats.Energy[k], u"~");
    }
    EXPECT_EQ(CopyText(TableCopy::Table2, t2),
              lines("|1-st impact|2-st impact|3-st impact|4-st impact/"
                    "Direction|\u25B2|\u25C4|\u25BC|\u25BC/"
                    "Impacts amplitude, mV|500~0|510~0|520~0|530~0/"
                    "Impacts duration, mks" + duration + "/"
                    "Impacts energy, mV*ms" + energy + "/"
                    "Strength, MPa|25~0|25~0|25~0|25~0/"
                    "Strength Class|B 15|B 15|B 15|B 15/"
                    "Deviation, %|0~0|0~0|0~0|0~0/"));
    EXPECT_EQ(CopyText(TableCopy::Coef, coef),
              lines("Material coefficients|a2=1~234E-03|a1=1~250E+01|a0=-3~500E+00|Kf=1~000E+00/"));
}

TEST_F(TableCopyTest, BlockIsTheSelectedRowsOrTheCurrentRowWithoutHeaders)
{
    struct Case {
        const char *what;
        std::function<void()> select;
        const char *expected;
    };
    // Table 1 rows 2, 3 and 4 hold the first, second and third series. A shift press on row 4
    // extends the range begun on row 3. With the highlight cleared, the block is the current row
    // alone.
    const Case cases[] = {
        {"one row, no range", [&] { t1.setRow(3); }, "2|03.03.21|09:05:07|20~0|B 15||0||0|0|3/"},
        {"rows 3 to 4",
         [&] {
             t1.pressCell(0, 3, false);
             t1.pressCell(0, 4, true);
         },
         "2|03.03.21|09:05:07|20~0|B 15||0||0|0|3/3|03.03.21|09:05:07|30~0|B 22.5||0||0|0|5/"},
        {"every series",
         [&] {
             t1.setRow(2);
             tables::SelectAllSeries(t1);
         },
         "1|03.03.21|09:05:07|25~0|B 15|Wall 3|7|M  200|0|0|4/2|03.03.21|09:05:07|20~0|B 15||0||0|0|3/"
         "3|03.03.21|09:05:07|30~0|B 22.5||0||0|0|5/"},
        {"nothing highlighted: the current row",
         [&] {
             t1.setRow(4);
             t1.clearSelection();
         },
         "3|03.03.21|09:05:07|30~0|B 22.5||0||0|0|5/"},
    };
    for (const Case &c : cases) {
        c.select();
        EXPECT_EQ(CopyText(TableCopy::BlockTable1, t1), lines(QString::fromUtf8(c.expected))) << c.what;
    }
    // An empty rectangle copies nothing.
    EXPECT_EQ(GridBlockText(t1, GridRect{}), QString());
    // Rectangle {9, 3, 20, 3} covers columns 9 to 20 of row 3, but only columns 9 and 10 exist.
    // They give the second series' swing "0" and impact count "3".
    EXPECT_EQ(GridBlockText(t1, GridRect{9, 3, 20, 3}), lines("0|3/"));
}

TEST(TableCopy, StatusTextsOfTheFourCopies)
{
    struct Case {
        TableCopy kind;
        int entry;
        const char *english;
    };
    const Case cases[] = {
        {TableCopy::Table1, 93, "Table 1 data copied to clipboard"},
        {TableCopy::BlockTable1, 92, "The highlighted data is copied to the clipboard."},
        {TableCopy::Table2, 94, "Table 2 data copied to clipboard"},
        {TableCopy::Coef, 95, "Factor table data copied to clipboard"},
    };
    for (const Case &c : cases) {
        // Each copy kind maps to a fixed message entry, whose text follows the UI language.
        EXPECT_EQ(StatusEntry(c.kind), c.entry);
        EXPECT_EQ(UiText(StatusEntry(c.kind), UiLangEnglish), QString::fromLatin1(c.english));
    }
    EXPECT_EQ(UiText(StatusEntry(TableCopy::Table1), UiLangRussian),
              QStringLiteral("Данные таблицы 1 скопированы в буфер обмена"));
}

TEST(TableCopy, ClipboardGetsTheTextUnchanged)
{
    // A non-Latin letter, TABs and CR LF must reach the clipboard exactly as written, replacing
    // the earlier text.
    const QString text = QStringLiteral("a\tб\r\n\t\r\n");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    PutTextOnClipboard(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}
