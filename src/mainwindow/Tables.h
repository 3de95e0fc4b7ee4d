#pragma once
// The three grids of the main window's series view and how they are filled:
//   table 1 (StringGrid1)      one row per series: number, date, time, mean
//                              strength, class, object, object number,
//                              material, variation, range, impacts; two
//                              header rows
//   table 2 (StringGrid2)      the series chosen in table 1, one column per
//                              impact: direction, amplitude, duration,
//                              energy, strength, class, deviation
//   coefficient table          the material coefficients of that series
//   (StringGridCoef)
//
// Public API (namespace tables):
//   IntToText, DirectionArrow, CellText         text helpers
//   Table1RowTexts, Table2ColumnTexts, CoefTexts  the texts of one series
//   SetupTable1/2/Coef[View]                    shape, options and fonts
//   TableHeadersFill, ChartLeftAxisTitle        header texts of the language
//   DataClear, StringGridExit, AveragingEnabled, SelectAllSeries
//   FillTable1Rows, FillTable2, ClearTable2     filling on the grid models
//   SeriesTables                                the three grids together
//                                               with the archive: the
//                                               refills, the click of
//                                               table 1, and the hooks to
//                                               the comment memo, the charts
//                                               and the layout
//
// Numbers go through platform::FormatFloat with the user's decimal
// separator. A series without statistics (no impact kept) shows empty
// cells for its mean, class, variation and range. Names that came from the
// instrument or a file are shown with TAB, CR and LF made blanks, so a
// copy of the table keeps its rows and columns. Impacts are read through
// ArchiveRecord::ImpactCount() (at most 15).
//
// GUI thread only.

#include "archive/ArchiveStore.h"
#include "archive/SeriesStats.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace platform {
class StringGridModel;
class StringGridView;
} // namespace platform

namespace tables {

// ---- Shape and fonts --------------------------------------------------------

inline constexpr int Table1ColCount = 11;
inline constexpr int Table1FixedRows = 2;
inline constexpr int Table2RowCount = 8;
inline constexpr int Table2DesignColCount = 6; // the titles and five impact columns
inline constexpr int CoefColCount = 5;
inline constexpr int GridRowHeight = 18;
// The grids' serif face (the metric twin of Times New Roman) and sizes.
inline constexpr const char *TableFontFamily = "Liberation Serif";
inline constexpr int Table1FontPixels = 13;
inline constexpr int Table2FontPixels = 11;

// Shape and options of each grid's model: table 1 (11 columns, 2 fixed
// rows, no fixed column, rows of 18, whole-row and range selection, 3 rows);
// table 2 (one fixed column and row, 8 rows of 18, the design 6 columns, no
// range selection); the coefficient table (one row of 5 columns, the first
// fixed).
void SetupTable1(platform::StringGridModel &grid);
void SetupTable2(platform::StringGridModel &grid);
void SetupCoef(platform::StringGridModel &grid);
// The same plus the view: fonts (the coefficient table in table 2's),
// scroll bars (table 1 vertical only, the others none), the wheel
// (swallowed by table 2 and the coefficient table) and column sizing
// (tables 1 and 2).
void SetupTable1View(platform::StringGridView &view);
void SetupTable2View(platform::StringGridView &view);
void SetupCoefView(platform::StringGridView &view);

// ---- Texts ------------------------------------------------------------------

// The signed decimal text of an integer ("%i").
QString IntToText(int n);
// The impact direction as one character: 0 up (U+25B2), 1 sideways
// (U+25C4), anything else down (U+25BC).
QString DirectionArrow(int d);
// A name for a cell: TAB, CR and LF become blanks.
QString CellText(QString text);
// The header of impact column c of table 2: c followed by entry 45.
QString ImpactHeader(int c);

// Units of the strength cells and the band the statistics reject with.
struct TableUnits {
    bool MPa = true;
    archive::RejectionBand Band = archive::RejectionBand::Percent10;
};

// The eleven cells of a series' row in table 1; stats as LoadSeries left
// them (the per-impact analysis is not needed).
QStringList Table1RowTexts(const archive::ArchiveRecord &series, const archive::SeriesStatsBlock &stats,
                           bool mpa, QStringView decimalSeparator);
// Rows 1 to 7 of impact k's column in table 2 (stats with the per-impact
// analysis).
QStringList Table2ColumnTexts(const archive::ArchiveRecord &series, const archive::SeriesStatsBlock &stats,
                              int k, bool mpa, QStringView decimalSeparator);
// Cells 1 to 4 of the coefficient table: "a2=", "a1=", "a0=", "Kf=" with
// the value as "0.000E+00".
QStringList CoefTexts(const archive::ArchiveRecord &series, QStringView decimalSeparator);

// Header texts in the current language: the two header rows of table 1
// (the unit under "Strength" by mpa), the row titles and impact headers of
// table 2, the title cell of the coefficient table. Table 1 gets at least
// 3 rows and 2 fixed rows, table 2 at least 2 columns.
void TableHeadersFill(platform::StringGridModel &table1, platform::StringGridModel &table2,
                      platform::StringGridModel &coef, bool mpa);
// The signal chart's left-axis title for the chart unit and strength unit.
QString ChartLeftAxisTitle(bool unitGrADC, bool unitGrR, bool mpa);

// ---- Small grid operations ------------------------------------------------------

// Table 1 emptied: every column but 0 cleared (header rows included),
// 3 rows, 2 fixed rows. (The window lays itself out after it.)
void DataClear(platform::StringGridModel &table1);
// Nothing highlighted in the grid (selection (-1, -1, -1, -1)).
void StringGridExit(platform::StringGridModel &grid);
// Whether the averaging item of table 1's popup menu is enabled: the
// selection spans at least two rows.
bool AveragingEnabled(const platform::StringGridModel &table1);
// Ctrl+A in table 1: every column and every series row (row 2 on)
// selected; the current row stays.
void SelectAllSeries(platform::StringGridModel &table1);

// ---- Filling ------------------------------------------------------------------

// Rows 2.. of table 1 from every series of the store (RowCount := series
// + 2), each loaded with the statistics only into a scratch record, so the
// shown series (CurrentSeries) is left alone. A row that fails keeps what
// was written of it. Returns the number of series.
std::uint32_t FillTable1Rows(platform::StringGridModel &table1, archive::ArchiveStore &store,
                             const TableUnits &units);
// Table 2 and the coefficient cells for the series at an ordinal, loaded
// with the per-impact analysis into current and stats; table 2 gets
// ImpactCount() + 1 columns. False, changing nothing, for an ordinal not
// below the series count.
bool FillTable2(platform::StringGridModel &table2, platform::StringGridModel &coef,
                archive::ArchiveStore &store, std::uint32_t ordinal, const TableUnits &units,
                archive::ArchiveRecord &current, archive::SeriesStatsBlock &stats);
// Table 2 as at start (the design columns, titles and impact headers, no
// values) and the coefficient values emptied.
void ClearTable2(platform::StringGridModel &table2, platform::StringGridModel &coef);

// ---- The three grids with the archive ----------------------------------------------

class SeriesTables : public QObject {
    Q_OBJECT
public:
    // What the tables ask of the rest of the window. Every hook may be
    // left empty.
    struct Hooks {
        // The window's layout (FormResize), after DataClear and after a
        // fill of table 2 (it also sizes table 2's columns).
        std::function<void()> FormResize;
        // Empties the comment memo as the program's own change (FillGuard)
        // and drops a timer write still pending, so that the empty memo is
        // never written as a comment.
        std::function<void()> ClearComment;
        // The comment side of choosing a series in table 1: a pending edit
        // is written for the series CurrentOrdinal still names, then
        // CurrentOrdinal := ordinal and that series' comment is shown.
        std::function<void(std::uint32_t ordinal)> SeriesSelected;
        // The charts of the series just loaded into table 2: histogram
        // emptied, HistogramShow, ChartClear, GrahpicShow(0).
        std::function<void()> ShowCharts;
        // No series left: histogram and signal chart emptied.
        std::function<void()> ClearCharts;
        // Table 2 could not be filled: "Data Error (table 2)".
        std::function<void()> Table2Error;
        // The header texts were written: the chart's axis title follows.
        std::function<void()> HeadersFilled;
        // The exception frame of StringGrid1Click when a click runs it:
        // runs body and shows "exception in <routine>()" for what it throws.
        std::function<void(const char *routine, const std::function<void()> &body)> Guard;
    };

    // The grids are the models of the three views. Without a store the
    // tables show the program's store (archive::Archive(), looked up at each
    // use, so a store put in place by ReplaceArchive is the one shown), the
    // shown series and its statistics being the program's globals.
    SeriesTables(platform::StringGridModel &table1, platform::StringGridModel &table2,
                 platform::StringGridModel &coef, QObject *parent = nullptr);
    SeriesTables(platform::StringGridModel &table1, platform::StringGridModel &table2,
                 platform::StringGridModel &coef, archive::ArchiveStore &store, archive::ArchiveRecord &current,
                 archive::SeriesStatsBlock &stats, QObject *parent = nullptr);

    Hooks hooks;

    const TableUnits &units() const { return m_units; }
    // The units the next fills use (no refill).
    void setUnits(const TableUnits &units) { m_units = units; }

    // Table 1 emptied, then the layout.
    void DataClear();
    // Table 1 from the whole archive. flushPendingComment (may be empty)
    // runs first: it writes an edit still pending for the series it was
    // made for, which only makes sense while the archive is the one the
    // edit was made in (unit and band switches). Then the memo is
    // emptied, the headers and rows are written and row 2 becomes current
    // as a click on it: table 2, the charts and the comment of the first
    // series follow. With no series the tables, the memo and the charts
    // are emptied.
    void DataTable1Fill(const std::function<void()> &flushPendingComment = {});
    // Table 2 and the coefficient table for an ordinal (compared unsigned
    // with the series count: nothing at all happens for one not below it),
    // then the charts and the layout. False when nothing was done.
    bool DataTable2Fill(int ordinal);
    // The click of table 1 (also keys and moves from code): table 2 for
    // the current row, no highlight in table 2, the comment of the series.
    void StringGrid1Click();
    // The header texts in the current language (then HeadersFilled).
    void TableHeadersFill();
    // A unit or band switch: the pending comment first, then both tables
    // in the new units, the top row and the current row as they were, and
    // the comment of that row shown again.
    void Refill(const TableUnits &units, const std::function<void()> &flushPendingComment);

private:
    void clearAll();
    void resize();

    platform::StringGridModel &m_t1;
    platform::StringGridModel &m_t2;
    platform::StringGridModel &m_coef;
    archive::ArchiveStore &store() const { return m_store ? *m_store : archive::Archive(); }
    archive::ArchiveStore *m_store; // null: the program's store
    archive::ArchiveRecord &m_current;
    archive::SeriesStatsBlock &m_stats;
    TableUnits m_units;
};

} // namespace tables
