/*
 * Tests for the tables code, which turns archive series into three string grids: table 1 with one
 * row per series, table 2 with one column per impact, and a row of material coefficients. The pure
 * text functions are checked case by case for units, decimal separators, strength classes, arrows
 * and damaged names. Header filling is checked in two languages and both strength units. A fixture
 * builds SeriesTables over a test store and logs every hook call. This lets tests check the order
 * of clearing, chart drawing and series selection on fill, click, key move, unit switch and an
 * empty archive.
 */
#include <gtest/gtest.h>

#include "support_tables.h"

#include "mainwindow/Tables.h"
#include "platform/Format.h"
#include "platform/Language.h"
#include "platform/widgets/StringGridModel.h"

#include <QStringList>

#include <memory>
#include <ostream>

using archive::ArchiveRecord;
using archive::RejectionBand;
using archive::SeriesStatsBlock;
using platform::GridRect;
using platform::StringGridModel;
using namespace tables;
using namespace tablesupport;

// Readable texts in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// These are the strings DirectionArrow returns for direction 0, direction 1 and any other value.
const QString Up = QString(QChar(0x25B2));
const QString Side = QString(QChar(0x25C4));
const QString Down = QString(QChar(0x25BC));

// A number as the user's locale writes it ("25.0" with a comma where the
// locale has one).
QString num(const char *text)
{
    // For example, num("25.0") gives "25,0" where the locale uses a comma.
    return QString::fromLatin1(text).replace(QLatin1Char('.'), platform::DecimalSeparator());
}

// Only the count of kept impacts, mean, variation and range are set; every other field keeps its
// default.
SeriesStatsBlock statsWith(std::uint16_t kept, float mean, float variation, float range)
{
    SeriesStatsBlock s;
    s.KeptCount = kept;
    s.Mean = mean;
    s.Variation = variation;
    s.Range = range;
    return s;
}

class LanguageGuard {
public:
    // The old index is read with load() and written back by the destructor, so a test's language
    // cannot leak into later tests.
    explicit LanguageGuard(int lang)
        : m_old(platform::LangIndex.load())
    {
        platform::LangIndex = lang;
    }
    ~LanguageGuard() { platform::LangIndex = m_old; }

private:
    int m_old;
};

} // namespace

// ---- The texts of one series -------------------------------------------------------

TEST(Table1RowTexts, ShowsEachFieldAsTheTableDoes)
{
    // Series number 0 appears as "1"; the ten impacts of 25 MPa give the mean the cases expect.
    ArchiveRecord base = MakeSeries(0, {25, 25, 25, 25, 25, 25, 25, 25, 25, 25});
    SetName(base.ObjectName, "Wall 3");
    SetName(base.MaterialName, "Beton M200");
    base.ObjectNumber = 12;

    struct Case {
        const char *what;
        ArchiveRecord series;
        SeriesStatsBlock stats;
        bool mpa;
        const char *sep;
        QStringList expected;
    };
    // Each case copies base and applies one change, so every case differs from base in one
    // respect.
    auto with = [&](auto change) {
        ArchiveRecord r = base;
        change(r);
        return r;
    };
    // Variation 12 appears as "12" and range 12.34 as "12.3": one decimal, with a trailing ".0"
    // dropped. In a later case, 9.96 rounds to "10".
    const SeriesStatsBlock typical = statsWith(10, 25.0f, 12.0f, 12.34f);
    // Strength keeps one decimal in MPa, but kgf/cm2 values are whole numbers matching a factor of
    // 10.2 (25 to 255, 30 to 306). With the default class selector 30 MPa is "B 22.5", while
    // selector 0 gives "B 15". The shown series number is SeriesNumber plus one, so 65535 gives
    // "65536" without wrapping. A raw impact count of 20 appears as 15. A name length byte of 18
    // gives an empty name, while 17 characters appear whole. With no kept impact, strength, class,
    // variation and swing are empty and the raw count stays.
    const Case cases[] = {
        {"3 March 2021, 09:05:07, series 0, MPa", base, typical, true, ".",
         {"1", "03.03.21", "09:05:07", "25.0", "B 15", "Wall 3", "12", "Beton M200", "12", "12.3", "10"}},
        {"the same in kgf/cm2", base, typical, false, ".",
         {"1", "03.03.21", "09:05:07", "255", "B 15", "Wall 3", "12", "Beton M200", "12", "12.3", "10"}},
        {"decimal comma", base, typical, true, ",",
         {"1", "03.03.21", "09:05:07", "25,0", "B 15", "Wall 3", "12", "Beton M200", "12", "12,3", "10"}},
        {"30 MPa on the long ladder, kgf", base, statsWith(10, 30.0f, 0.0f, 0.0f), false, ".",
         {"1", "03.03.21", "09:05:07", "306", "B 22.5", "Wall 3", "12", "Beton M200", "0", "0", "10"}},
        {"30 MPa on the short ladder",
         with([](ArchiveRecord &r) { r.ClassSelector = 0; }), statsWith(10, 30.0f, 4.56f, 9.96f), true, ".",
         {"1", "03.03.21", "09:05:07", "30.0", "B 15", "Wall 3", "12", "Beton M200", "4.6", "10", "10"}},
        {"end of the century, last series number",
         with([](ArchiveRecord &r) {
             r.Day = 31;
             r.Month = 12;
             r.Year = 99;
             r.Hour = 23;
             r.Minute = 59;
             r.Second = 59;
             r.SeriesNumber = 65535;
         }),
         typical, true, ".",
         {"65536", "31.12.99", "23:59:59", "25.0", "B 15", "Wall 3", "12", "Beton M200", "12", "12.3", "10"}},
        {"a damaged impact count shows 15",
         with([](ArchiveRecord &r) { r.RawImpactCount = 20; }), typical, true, ".",
         {"1", "03.03.21", "09:05:07", "25.0", "B 15", "Wall 3", "12", "Beton M200", "12", "12.3", "15"}},
        {"names with length byte 18 are empty",
         with([](ArchiveRecord &r) {
             SetName(r.ObjectName, "ABCDEFGHIJKLMNOPQ", 18);
             SetName(r.MaterialName, "ABCDEFGHIJKLMNOPQ", 18);
         }),
         typical, true, ".", {"1", "03.03.21", "09:05:07", "25.0", "B 15", "", "12", "", "12", "12.3", "10"}},
        {"names of 17 characters are whole",
         with([](ArchiveRecord &r) { SetName(r.MaterialName, "ABCDEFGHIJKLMNOPQ"); }), typical, true, ".",
         {"1", "03.03.21", "09:05:07", "25.0", "B 15", "Wall 3", "12", "ABCDEFGHIJKLMNOPQ", "12", "12.3", "10"}},
        {"TAB and line breaks in names become blanks",
         with([](ArchiveRecord &r) {
             SetName(r.ObjectName, "A\tB");
             SetName(r.MaterialName, "M\r\n200\n");
         }),
         typical, true, ".", {"1", "03.03.21", "09:05:07", "25.0", "B 15", "A B", "12", "M  200 ", "12", "12.3", "10"}},
        {"Windows-1251 names",
         with([](ArchiveRecord &r) { SetName(r.ObjectName, QByteArray("\xD1\xF2\xE5\xED\xE0", 5)); }), typical,
         true, ".",
         {"1", "03.03.21", "09:05:07", "25.0", "B 15", "Стена", "12", "Beton M200", "12", "12.3", "10"}},
        {"no impact kept: no statistics",
         with([](ArchiveRecord &r) { r.RawImpactCount = 0; }), statsWith(0, 0, 0, 0), false, ".",
         {"1", "03.03.21", "09:05:07", "", "", "Wall 3", "12", "Beton M200", "", "", "0"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Table1RowTexts(c.series, c.stats, c.mpa, QString::fromLatin1(c.sep)), c.expected) << c.what;
}

TEST(Table2ColumnTexts, ShowsEachImpactWithItsArrowAndUnits)
{
    // The impacts are 25, 150, 30, 25, 25 and 25 MPa, so the second one lands on the top class.
    ArchiveRecord s = MakeSeries(4, {25.0f, 150.0f, 30.0f, 25.0f, 25.0f, 25.0f});
    SeriesStatsBlock st = statsWith(6, 25.0f, 1.0f, 1.0f);
    // Only the low two bits choose the arrow. 0x1D has low bits 01, which gives sideways, and 0x1A
    // has 10, which gives down.
    const std::uint8_t flags[] = {0x00, 0x01, 0x02, 0x03, 0x1D, 0x1A};
    for (int k = 0; k < 6; ++k) {
        s.Impacts[k].Flags = flags[k];
        s.Impacts[k].Amplitude = 812.34f + static_cast<float>(k);
        // Duration 137.6 appears as "138", energy 1.23456 as "1.235" and deviation -3.26 as
        // "-3.3".
        st.Duration[k] = 137.6f;
        st.Energy[k] = 1.23456f;
        st.Deviation[k] = -3.26f;
    }
    struct Case {
        const char *what;
        std::uint32_t selector;
        int k;
        bool mpa;
        QStringList expected;
    };
    // Selector 1 puts 150 MPa above "B 80", while selector 0 shows "B 15". Impact 6 lies beyond
    // the six impacts and gives an empty list.
    const Case cases[] = {
        {"up, MPa", 1, 0, true, {Up, "812.3", "138", "1.235", "25.0", "B 15", "-3.3"}},
        {"up, kgf", 1, 0, false, {Up, "812.3", "138", "1.235", "255", "B 15", "-3.3"}},
        {"sideways, 150 MPa", 1, 1, true, {Side, "813.3", "138", "1.235", "150.0", "> B 80", "-3.3"}},
        {"150 MPa in kgf on the short ladder", 0, 1, false, {Side, "813.3", "138", "1.235", "1530", "B 15", "-3.3"}},
        {"direction 2 is down", 1, 2, true, {Down, "814.3", "138", "1.235", "30.0", "B 22.5", "-3.3"}},
        {"direction 3 is down", 1, 3, true, {Down, "815.3", "138", "1.235", "25.0", "B 15", "-3.3"}},
        {"range and marker bits do not turn the arrow", 1, 4, true,
         {Side, "816.3", "138", "1.235", "25.0", "B 15", "-3.3"}},
        {"down with range bits", 1, 5, true, {Down, "817.3", "138", "1.235", "25.0", "B 15", "-3.3"}},
        {"beyond the impacts", 1, 6, true, {}},
    };
    for (const Case &c : cases) {
        s.ClassSelector = c.selector;
        EXPECT_EQ(Table2ColumnTexts(s, st, c.k, c.mpa, u"."), c.expected) << c.what;
    }
}

TEST(CoefTexts, LabelsAndScientificValues)
{
    ArchiveRecord s{};
    s.a2 = 0.001234f;
    s.a1 = 12.5f;
    s.a0 = -3.5f;
    s.Kf = 0.0f;
    // Each coefficient has three decimals and a signed two-digit exponent, and zero appears as
    // "0.000E+00".
    EXPECT_EQ(CoefTexts(s, u"."), (QStringList{"a2=1.234E-03", "a1=1.250E+01", "a0=-3.500E+00", "Kf=0.000E+00"}));
    EXPECT_EQ(CoefTexts(s, u",").at(1), QStringLiteral("a1=1,250E+01"));
}

TEST(TableTexts, ArrowsNumbersAndNames)
{
    EXPECT_EQ(DirectionArrow(0), Up);
    EXPECT_EQ(DirectionArrow(1), Side);
    // Every direction other than 0 and 1, including negative and out-of-range values, gives the
    // down arrow.
    for (int d : {2, 3, -1, 255})
        EXPECT_EQ(DirectionArrow(d), Down) << d;
    EXPECT_EQ(IntToText(0), QStringLiteral("0"));
    // The lowest 32-bit int must print with its sign and without overflow.
    EXPECT_EQ(IntToText(-2147483647 - 1), QStringLiteral("-2147483648"));
    EXPECT_EQ(IntToText(65536), QStringLiteral("65536"));
    // TAB, CR and LF each become one blank, so "\r\n" turns into two blanks.
    EXPECT_EQ(CellText(QStringLiteral("a\tb\r\nc")), QStringLiteral("a b  c"));
}

// ---- Headers ---------------------------------------------------------------------

TEST(TableHeadersFill, WritesBothHeaderRowsTitlesAndImpactHeaders)
{
    struct Case {
        int lang;
        bool mpa;
        QStringList row0;
        QStringList row1;
        QStringList titles;
        QString impact1;
        QString coef;
    };
    // An empty string in the row 0, title or coefficient expectations means "not checked". In
    // language 1, however, every cell of row 1 is compared, empty ones included.
    const Case cases[] = {
        {1, true,
         {"#", "Date", "Time", "Strength", "Class", "Object", "Obj. #", "Material", "Variation", "Swing", "Impacts"},
         {"", "d:m:y", "h:m:s", "MPa", "", "", "", "", "%", "%", ""},
         {"Direction", "Impacts amplitude, mV", "Impacts duration, mks", "Impacts energy, mV*ms", "Strength, MPa",
          "Strength Class", "Deviation, %"},
         "1-st impact", "Material coefficients"},
        {1, false,
         {"#", "Date", "Time", "Strength", "Class", "Object", "Obj. #", "Material", "Variation", "Swing", "Impacts"},
         {"", "d:m:y", "h:m:s", "kgs/sm2", "", "", "", "", "%", "%", ""},
         {"Direction", "Impacts amplitude, mV", "Impacts duration, mks", "Impacts energy, mV*ms",
          "Strength, kgs/sm2", "Strength Class", "Deviation, %"},
         "1-st impact", "Material coefficients"},
        {0, false,
         {"№", "", "", "", "", "", "№ об.", "", "К.вар.", "", ""},
         {"", "д.м.г", "ч:м:с", "кгс/см2", "", "", "", "", "%", "%", ""},
         {"", "", "", "", "Прочность, кгс/см2", "", "Отклонение от среднего, %"},
         "1-й удар", ""},
    };
    for (const Case &c : cases) {
        LanguageGuard lang(c.lang);
        StringGridModel t1, t2, coef;
        SetupTable1(t1);
        SetupTable2(t2);
        SetupCoef(coef);
        // Starting table 2 with a single column shows that filling the headers adds an impact
        // column.
        t2.setColCount(1);
        TableHeadersFill(t1, t2, coef, c.mpa);
        EXPECT_EQ(t1.fixedRows(), 2);
        for (int col = 0; col < 11; ++col) {
            if (!c.row0[col].isEmpty()) {
                EXPECT_EQ(t1.cell(col, 0), c.row0[col]) << c.lang << " column " << col;
            }
            if (!c.row1[col].isEmpty() || c.lang == 1) {
                EXPECT_EQ(t1.cell(col, 1), c.row1[col]) << c.lang << " column " << col;
            }
        }
        EXPECT_EQ(t2.colCount(), 2) << "table 2 keeps at least one impact column";
        for (int r = 1; r <= 7; ++r) {
            if (!c.titles[r - 1].isEmpty()) {
                EXPECT_EQ(t2.cell(0, r), c.titles[r - 1]) << c.lang << " row " << r;
            }
        }
        EXPECT_EQ(t2.cell(1, 0), c.impact1);
        if (!c.coef.isEmpty()) {
            EXPECT_EQ(coef.cell(0, 0), c.coef);
        }
    }
}

TEST(ChartLeftAxisTitle, FollowsTheChartAndStrengthUnits)
{
    LanguageGuard lang(1);
    // A true first argument gives the code title whatever the other two are. Otherwise a false
    // second argument gives voltage, and a true one gives strength in MPa or kgs/sm2 as the third
    // argument says.
    EXPECT_EQ(ChartLeftAxisTitle(true, true, true), QStringLiteral("ADC Code"));
    EXPECT_EQ(ChartLeftAxisTitle(false, false, true), QStringLiteral("Voltage, mV"));
    EXPECT_EQ(ChartLeftAxisTitle(false, true, true), QStringLiteral("Strength, MPa"));
    EXPECT_EQ(ChartLeftAxisTitle(false, true, false), QStringLiteral("Strength, kgs/sm2"));
}

// ---- The three grids with an archive -----------------------------------------------

class SeriesTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetupTable1(t1);
        SetupTable2(t2);
        SetupCoef(coef);
        tables = std::make_unique<SeriesTables>(t1, t2, coef, *store, *current, stats);
        // Each hook appends a fixed word to log, so tests can check both which hooks ran and in
        // what order.
        tables->hooks.FormResize = [this] { log << "resize"; };
        tables->hooks.ClearComment = [this] { log << "clearComment"; };
        tables->hooks.SeriesSelected = [this](std::uint32_t o) { log << QStringLiteral("selected %1").arg(o); };
        tables->hooks.ShowCharts = [this] { log << "charts"; };
        tables->hooks.ClearCharts = [this] { log << "clearCharts"; };
        tables->hooks.Table2Error = [this] { log << "error"; };
    }

    // Three series in slots 7, 2 and 900, numbered 10, 11 and 12, with
    // 3, 12 and 5 impacts; the third loses one impact at a 10 % band.
    void placeThree()
    {
        ArchiveRecord a = MakeSeries(10, {25, 25, 25});
        SetName(a.MaterialName, "M1");
        ArchiveRecord b = MakeSeries(11, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20});
        ArchiveRecord c = MakeSeries(12, {30, 30, 30, 30, 26});
        c.a2 = 0.001234f;
        PlaceSeries(*store, {7, 2, 900}, {a, b, c});
    }

    int indexOf(const QString &entry) const { return static_cast<int>(log.indexOf(entry)); }

    LanguageGuard english{1};
    StringGridModel t1, t2, coef;
    std::unique_ptr<archive::ArchiveStore> store = NewStore();
    std::unique_ptr<ArchiveRecord> current = std::make_unique<ArchiveRecord>();
    SeriesStatsBlock stats;
    std::unique_ptr<SeriesTables> tables;
    QStringList log;
};

TEST_F(SeriesTablesTest, FillShowsEverySeriesInArchiveOrderAndChoosesTheFirst)
{
    // Rows follow the order the series were placed, not their slot numbers. Slot 7 comes first,
    // then 2, then 900, appearing as numbers 11, 12 and 13.
    placeThree();
    tables->DataTable1Fill();

    ASSERT_EQ(t1.rowCount(), 5);
    EXPECT_EQ(t1.rowTexts(2), (QStringList{"11", "03.03.21", "09:05:07", num("25.0"), "B 15", "", "0", "M1", "0",
                                           "0", "3"}));
    // The second series has twelve impacts, so its number and its impact count are both "12".
    EXPECT_EQ(t1.cell(0, 3), QStringLiteral("12"));
    EXPECT_EQ(t1.cell(10, 3), QStringLiteral("12"));
    EXPECT_EQ(t1.rowTexts(4), (QStringList{"13", "03.03.21", "09:05:07", num("30.0"), "B 22.5", "", "0", "", "0",
                                           "0", "5"}));
    EXPECT_EQ(t1.cell(3, 1), QStringLiteral("MPa"));

    // The first series is chosen as a click would choose it.
    EXPECT_EQ(t1.row(), 2);
    EXPECT_EQ(t1.selection(), (GridRect{0, 2, 10, 2}));
    EXPECT_EQ(t2.colCount(), 4);
    EXPECT_EQ(t2.cell(1, 0), QStringLiteral("1-st impact"));
    EXPECT_EQ(t2.cell(3, 0), QStringLiteral("3-st impact"));
    EXPECT_EQ(t2.cell(1, 1), Up);
    EXPECT_EQ(t2.cell(3, 5), num("25.0"));
    EXPECT_TRUE(t2.selection().isEmpty()) << "table 2 starts without a highlight";
    EXPECT_EQ(current->SeriesNumber, 10);
    EXPECT_EQ(coef.rowTexts(0), (QStringList{"Material coefficients", "a2=" + num("0.000E+00"),
                                             "a1=" + num("0.000E+00"), "a0=" + num("0.000E+00"),
                                             "Kf=" + num("0.000E+00")}));
    // Comment clearing and chart drawing come before the single "selected" hook for ordinal 0.
    EXPECT_LT(indexOf("clearComment"), indexOf("selected 0"));
    EXPECT_LT(indexOf("charts"), indexOf("selected 0"));
    EXPECT_EQ(log.count("selected 0"), 1);
}

TEST_F(SeriesTablesTest, FillInKgfWritesTheUnitIntoHeadersAndCells)
{
    placeThree();
    // The 20 % band keeps the 26 MPa impact that the default band drops, so the third series
    // averages 29.2 MPa, shown as 298.
    tables->setUnits(TableUnits{false, RejectionBand::Percent20});
    tables->DataTable1Fill();
    EXPECT_EQ(t1.cell(3, 1), QStringLiteral("kgs/sm2"));
    EXPECT_EQ(t1.cell(3, 2), QStringLiteral("255"));
    EXPECT_EQ(t1.cell(3, 4), QStringLiteral("298")) << "29.2 MPa: the 20 % band keeps every impact";
    EXPECT_EQ(t2.cell(0, 5), QStringLiteral("Strength, kgs/sm2"));
    EXPECT_EQ(t2.cell(1, 5), QStringLiteral("255"));
}

TEST_F(SeriesTablesTest, ClickAndKeysChooseTheHighlightedSeries)
{
    placeThree();
    tables->DataTable1Fill();
    int guarded = 0;
    // The click handling runs inside Guard under the routine name "StringGrid1Click"; the table
    // changes only because this hook calls body.
    tables->hooks.Guard = [&](const char *routine, const std::function<void()> &body) {
        EXPECT_STREQ(routine, "StringGrid1Click");
        ++guarded;
        body();
    };
    // A current cell is set in table 2 so the test can see the highlight cleared when a new series
    // is chosen.
    t2.setCurrentCell(2, 3);
    log.clear();

    t1.pressCell(4, 3, false);
    t1.releaseClick();
    // Twelve impacts give thirteen columns. The log shows charts drawn and the form resized before
    // the selection hook runs.
    EXPECT_EQ(t2.colCount(), 13);
    EXPECT_EQ(current->SeriesNumber, 11);
    EXPECT_TRUE(t2.selection().isEmpty());
    EXPECT_EQ(log, (QStringList{"charts", "resize", "selected 1"}));

    t1.keyMoveTo(0, 4, false);
    // Moving to the five-impact series shrinks table 2 to six columns and drops the extra columns.
    // The fifth impact shows its own 26.0 MPa, and the coefficient row shows this series' a2.
    EXPECT_EQ(t2.colCount(), 6);
    EXPECT_EQ(t2.cell(5, 0), QStringLiteral("5-st impact"));
    EXPECT_TRUE(t2.cell(7, 5).isEmpty()) << "the columns of the longer series are gone";
    EXPECT_EQ(t2.cell(5, 5), num("26.0"));
    EXPECT_EQ(coef.cell(1, 0), "a2=" + num("1.234E-03"));
    EXPECT_EQ(log.last(), QStringLiteral("selected 2"));
    EXPECT_EQ(guarded, 2);
}

TEST_F(SeriesTablesTest, Table2FillOutsideTheArchiveChangesNothing)
{
    placeThree();
    tables->DataTable1Fill();
    const QStringList before = t2.rowTexts(5);
    const int cols = t2.colCount();
    log.clear();
    // Ordinal 3 is one past the three series. Every ordinal outside 0 to 2 returns false and
    // leaves the grids, current and hooks untouched.
    for (int ordinal : {3, 1024, -1}) {
        EXPECT_FALSE(tables->DataTable2Fill(ordinal)) << ordinal;
        EXPECT_EQ(t2.colCount(), cols);
        EXPECT_EQ(t2.rowTexts(5), before);
        EXPECT_EQ(current->SeriesNumber, 10);
    }
    EXPECT_TRUE(log.isEmpty()) << "not even the charts are drawn again";
}

TEST_F(SeriesTablesTest, UnitSwitchWritesThePendingCommentThenRestoresRowAndComment)
{
    std::vector<ArchiveRecord> records;
    std::vector<std::uint16_t> slotList;
    for (int i = 0; i < 60; ++i) {
        records.push_back(MakeSeries(static_cast<std::uint16_t>(i), {20, 20, 20}));
        slotList.push_back(static_cast<std::uint16_t>(i));
    }
    // Series 43 has a different strength so the unit switch can be seen in its row, which is row
    // 45 below the two header rows.
    records[43] = MakeSeries(43, {30, 30, 30, 30, 26});
    PlaceSeries(*store, slotList, records);
    t1.setVisibleRowCount(10);
    tables->DataTable1Fill();
    t1.setTopRow(40);
    t1.setRow(45);
    ASSERT_EQ(t1.topRow(), 40);
    EXPECT_EQ(t1.cell(3, 45), num("30.0"));
    log.clear();

    // The callback runs before anything else, so a pending comment is written before the comment
    // is cleared. Afterwards the top row and current row come back, and the selection hook shows
    // the row's comment again.
    tables->Refill(TableUnits{false, RejectionBand::Percent20}, [this] { log << "flush"; });

    EXPECT_EQ(log.first(), QStringLiteral("flush"));
    EXPECT_LT(indexOf("flush"), indexOf("clearComment"));
    EXPECT_EQ(log.last(), QStringLiteral("selected 43")) << "the row's comment is shown again";
    EXPECT_EQ(t1.topRow(), 40);
    EXPECT_EQ(t1.row(), 45);
    EXPECT_EQ(t1.cell(3, 45), QStringLiteral("298"));
    EXPECT_EQ(current->SeriesNumber, 43);
    EXPECT_EQ(t2.cell(0, 5), QStringLiteral("Strength, kgs/sm2"));
}

TEST_F(SeriesTablesTest, AnArchiveWithoutSeriesClearsTheTables)
{
    placeThree();
    tables->DataTable1Fill();
    ASSERT_EQ(t2.colCount(), 4);
    log.clear();

    *store = *NewStore();
    tables->DataTable1Fill();

    // An empty archive leaves one blank row of eleven cells below the headers. Table 2 shows five
    // empty impact columns and the coefficient label without values. Charts are cleared and no
    // series is selected.
    EXPECT_EQ(t1.rowCount(), 3);
    EXPECT_EQ(t1.rowTexts(2), QStringList(11, QString()));
    EXPECT_EQ(t1.cell(0, 0), QStringLiteral("#"));
    EXPECT_EQ(t1.cell(1, 1), QStringLiteral("d:m:y"));
    EXPECT_EQ(t2.colCount(), 6);
    for (int c = 1; c < 6; ++c) {
        EXPECT_EQ(t2.cell(c, 0), QStringLiteral("%1-st impact").arg(c));
        for (int r = 1; r < 8; ++r)
            EXPECT_TRUE(t2.cell(c, r).isEmpty()) << c << "," << r;
    }
    EXPECT_EQ(t2.cell(0, 1), QStringLiteral("Direction"));
    EXPECT_EQ(coef.rowTexts(0), (QStringList{"Material coefficients", "", "", "", ""}));
    EXPECT_TRUE(log.contains("clearComment"));
    EXPECT_TRUE(log.contains("clearCharts"));
    EXPECT_FALSE(log.contains("charts"));
    EXPECT_TRUE(log.filter("selected").isEmpty());

    // A click with no series does nothing.
    log.clear();
    // With no series, moving to row 2 calls no hook.
    t1.setRow(2);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(SeriesTablesTest, DataClearKeepsColumnZero)
{
    placeThree();
    tables->DataTable1Fill();
    log.clear();
    // Clearing keeps the row count and column 0, both the "#" header and the row number. It
    // empties columns 1 to 10, header row 0 included, and calls only the resize hook.
    tables->DataClear();
    EXPECT_EQ(t1.rowCount(), 3);
    EXPECT_EQ(t1.fixedRows(), 2);
    EXPECT_EQ(t1.cell(0, 0), QStringLiteral("#"));
    EXPECT_EQ(t1.cell(0, 2), QStringLiteral("11"));
    for (int c = 1; c < 11; ++c) {
        EXPECT_TRUE(t1.cell(c, 0).isEmpty()) << c;
        EXPECT_TRUE(t1.cell(c, 2).isEmpty()) << c;
    }
    EXPECT_EQ(log, QStringList{"resize"});
}

TEST_F(SeriesTablesTest, PopupAveragingAndSelectAll)
{
    placeThree();
    tables->DataTable1Fill();
    // Averaging is offered only for a highlight of more than one row; a single row or an exited
    // grid gives false.
    EXPECT_FALSE(AveragingEnabled(t1)) << "one row selected";
    t1.pressCell(0, 3, false);
    t1.pressCell(0, 4, true);
    EXPECT_TRUE(AveragingEnabled(t1)) << "rows 3 to 4";
    t1.setRow(3);
    log.clear();
    // Selecting all highlights every series row across all columns without moving the current row
    // or calling any hook.
    SelectAllSeries(t1);
    EXPECT_EQ(t1.selection(), (GridRect{0, 2, 10, 4}));
    EXPECT_EQ(t1.row(), 3) << "the shown series stays";
    EXPECT_TRUE(log.isEmpty());
    StringGridExit(t1);
    EXPECT_FALSE(AveragingEnabled(t1));
}
