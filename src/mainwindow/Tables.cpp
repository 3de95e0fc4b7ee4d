/*
 * Shapes the three grids of the series view, turns archive records into cell texts and writes them
 * into the grid models. Series data goes from the store through archive::LoadSeries into a record
 * and statistics block. The *Texts functions format it with the user's decimal separator, and
 * setCell writes it, series i landing in table 1 row i + Table1FixedRows. Table 1 rows are built
 * from a scratch record, while table 2 loads into the shown series that SeriesTables holds by
 * reference. SeriesTables ties the grids to a store. Table 1's clicked signal drives
 * StringGrid1Click, which fills table 2 for the current row and then runs the window's hooks.
 */
#include "mainwindow/Tables.h"

#include "archive/PStr.h"
#include "archive/StrengthClass.h"
#include "mainwindow/Messages.h"
#include "platform/Format.h"
#include "platform/widgets/StringGridModel.h"
#include "platform/widgets/StringGridView.h"

#include <QFont>

#include <memory>
#include <span>

using platform::FormatFloat;
using platform::StringGridModel;

namespace tables {
namespace {

QString twoDigits(unsigned v, QStringView sep)
{
    return FormatFloat(u"00", v, sep);
}

QString nameCell(const std::uint8_t (&field)[archive::kPStrFieldSize])
{
    // The fixed-size P-string field is read up to kNameLimit characters, then TAB, CR and LF
    // become blanks so a copied table keeps its shape.
    return CellText(archive::PStrToString(std::span<const std::uint8_t>(field), archive::kNameLimit));
}

QString strengthText(float mpa, bool inMPa, QStringView sep)
{
    // MPa is shown with one decimal; kgf/cm² is converted by MPaToKgfCm2 and shown with the "0"
    // pattern.
    if (inMPa)
        return FormatFloat(u"0.0", mpa, sep);
    return FormatFloat(u"0", archive::MPaToKgfCm2(mpa), sep);
}

QString coefText(const char *label, float value, QStringView sep)
{
    // The label comes first, then the value in exponent form, as in "a2=" followed by the number.
    return QLatin1String(label) + FormatFloat(u"0.000E+00", value, sep);
}

void setFont(platform::StringGridView &view, int pixels)
{
    QFont font(QString::fromLatin1(TableFontFamily));
    font.setPixelSize(pixels);
    view.setFont(font);
}

} // namespace

// ---- Shape ---------------------------------------------------------------------

void SetupTable1(StringGridModel &grid)
{
    grid.setColCount(Table1ColCount);
    // Three rows: the two fixed header rows and one data row.
    grid.setRowCount(3);
    grid.setFixedCols(0);
    grid.setFixedRows(Table1FixedRows);
    grid.setRowHeight(GridRowHeight);
    grid.setRowSelect(true);
    grid.setRangeSelect(true);
}

void SetupTable2(StringGridModel &grid)
{
    grid.setColCount(Table2DesignColCount);
    grid.setRowCount(Table2RowCount);
    grid.setFixedCols(1);
    grid.setFixedRows(1);
    grid.setRowHeight(GridRowHeight);
    grid.setRowSelect(false);
    grid.setRangeSelect(false);
}

void SetupCoef(StringGridModel &grid)
{
    grid.setColCount(CoefColCount);
    grid.setRowCount(1);
    grid.setFixedRows(0);
    grid.setFixedCols(1);
    grid.setRowHeight(GridRowHeight);
    grid.setRowSelect(false);
    grid.setRangeSelect(false);
}

void SetupTable1View(platform::StringGridView &view)
{
    SetupTable1(view.model());
    setFont(view, Table1FontPixels);
    view.setScrollBars(platform::StringGridView::ScrollBars::Vertical);
    view.setWheelScrolls(true);
    view.setColSizing(true);
}

void SetupTable2View(platform::StringGridView &view)
{
    SetupTable2(view.model());
    setFont(view, Table2FontPixels);
    view.setScrollBars(platform::StringGridView::ScrollBars::None);
    view.setWheelScrolls(false);
    view.setColSizing(true);
}

void SetupCoefView(platform::StringGridView &view)
{
    SetupCoef(view.model());
    // Table 2's face and size, in its 140-pixel title column too: the
    // caption is whole in both languages.
    setFont(view, Table2FontPixels);
    view.setScrollBars(platform::StringGridView::ScrollBars::None);
    view.setWheelScrolls(false);
    view.setColSizing(false);
}

// ---- Texts ---------------------------------------------------------------------

QString IntToText(int n)
{
    return QString::number(n);
}

QString DirectionArrow(int d)
{
    switch (d) {
    case 0:
        return QString(QChar(0x25B2));
    case 1:
        return QString(QChar(0x25C4));
    default:
        return QString(QChar(0x25BC));
    }
}

QString CellText(QString text)
{
    // The loop changes the by-value copy in place through the reference, so the caller's string is
    // untouched.
    for (QChar &ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\t' || u == u'\r' || u == u'\n')
            ch = QLatin1Char(' ');
    }
    return text;
}

QString ImpactHeader(int c)
{
    // Impact column 3 gets "3" followed by entry 45.
    return QString::number(c) + UiText(45); // "-st impact"
}

QStringList Table1RowTexts(const archive::ArchiveRecord &s, const archive::SeriesStatsBlock &stats, bool mpa,
                           QStringView sep)
{
    // A series without statistics leaves the mean, class, variation and range cells empty.
    const bool hasStats = stats.HasStatistics();
    QStringList cells;
    cells.reserve(Table1ColCount);
    // The cells follow the column order of the headers written in TableHeadersFill. The stored
    // series number is zero-based, so 0 shows as 1. The date is day.month.year and the time
    // hour:minute:second, each part through twoDigits.
    cells << IntToText(static_cast<int>(s.SeriesNumber) + 1)
          << twoDigits(s.Day, sep) + QLatin1Char('.') + twoDigits(s.Month, sep) + QLatin1Char('.')
                 + twoDigits(s.Year, sep)
          << twoDigits(s.Hour, sep) + QLatin1Char(':') + twoDigits(s.Minute, sep) + QLatin1Char(':')
                 + twoDigits(s.Second, sep)
          << (hasStats ? strengthText(stats.Mean, mpa, sep) : QString())
          << (hasStats ? archive::StrengthClass(s.ClassSelector, stats.Mean) : QString())
          << nameCell(s.ObjectName)
          << FormatFloat(u"0", s.ObjectNumber, sep)
          << nameCell(s.MaterialName)
          << (hasStats ? FormatFloat(u"0.#", stats.Variation, sep) : QString())
          << (hasStats ? FormatFloat(u"0.#", stats.Range, sep) : QString())
          << FormatFloat(u"0", s.ImpactCount(), sep);
    return cells;
}

QStringList Table2ColumnTexts(const archive::ArchiveRecord &s, const archive::SeriesStatsBlock &stats, int k,
                              bool mpa, QStringView sep)
{
    QStringList cells;
    // An impact index outside 0..ImpactCount()-1 gives an empty list, so the caller writes nothing
    // for it.
    if (k < 0 || k >= s.ImpactCount())
        return cells;
    const archive::ImpactBlock &impact = s.Impacts[k];
    const float strength = impact.Strength;
    // Only the low two bits choose the arrow: 0 up, 1 sideways, and 2 or 3 down.
    cells << DirectionArrow(impact.Flags & 3)
          << FormatFloat(u"0.0", impact.Amplitude, sep)
          << FormatFloat(u"0", stats.Duration[static_cast<std::size_t>(k)], sep)
          << FormatFloat(u"0.000", stats.Energy[static_cast<std::size_t>(k)], sep)
          << strengthText(strength, mpa, sep)
          << archive::StrengthClass(s.ClassSelector, strength)
          << (stats.HasStatistics() ? FormatFloat(u"0.0", stats.Deviation[static_cast<std::size_t>(k)], sep)
                                    : QString());
    return cells;
}

QStringList CoefTexts(const archive::ArchiveRecord &s, QStringView sep)
{
    return QStringList{coefText("a2=", s.a2, sep), coefText("a1=", s.a1, sep), coefText("a0=", s.a0, sep),
                       coefText("Kf=", s.Kf, sep)};
}

void TableHeadersFill(StringGridModel &t1, StringGridModel &t2, StringGridModel &coef, bool mpa)
{
    // At least three rows, so both header rows exist alongside one data row.
    if (t1.rowCount() < 3)
        t1.setRowCount(3);
    t1.setFixedRows(Table1FixedRows);
    t1.setCell(0, 0, UiText(31));  // "#"
    t1.setCell(1, 0, UiText(32));  // "Date"
    t1.setCell(1, 1, UiText(43));  // "d:m:y"
    t1.setCell(2, 0, UiText(33));  // "Time"
    t1.setCell(2, 1, UiText(44));  // "h:m:s"
    t1.setCell(3, 0, UiText(34));  // "Strength"
    t1.setCell(3, 1, UiText(mpa ? 20 : 21)); // "MPa" / "kgs/sm2"
    t1.setCell(4, 0, UiText(35));  // "Class"
    t1.setCell(5, 0, UiText(37));  // "Object"
    t1.setCell(6, 0, UiText(38));  // "Obj. #"
    t1.setCell(7, 0, UiText(36));  // "Material"
    t1.setCell(8, 0, UiText(40));  // "Variation"
    t1.setCell(8, 1, QStringLiteral("%"));
    t1.setCell(9, 0, UiText(41));  // "Swing"
    t1.setCell(9, 1, QStringLiteral("%"));
    t1.setCell(10, 0, UiText(42)); // "Impacts"
    t1.setCell(10, 1, QString());

    if (t2.colCount() < 2)
        t2.setColCount(2);
    static const int rowTitles[] = {39, 46, 47, 48, 0, 51, 52};
    for (int r = 1; r <= 7; ++r) {
        // Position 4 of rowTitles (r == 5) is never read: row 5 takes the strength-unit title, 49
        // or 50, the same entries ChartLeftAxisTitle uses.
        const int entry = r == 5 ? (mpa ? 49 : 50) : rowTitles[r - 1];
        t2.setCell(0, r, UiText(entry));
    }
    // Each column after the title column gets its impact number, counted from 1.
    for (int c = 1; c < t2.colCount(); ++c)
        t2.setCell(c, 0, ImpactHeader(c));

    coef.setCell(0, 0, UiText(53)); // "Material coefficients"
}

QString ChartLeftAxisTitle(bool unitGrADC, bool unitGrR, bool mpa)
{
    if (unitGrADC)
        return UiText(24); // "ADC Code"
    if (!unitGrR)
        return UiText(23); // "Voltage, mV"
    return UiText(mpa ? 49 : 50);
}

// ---- Small grid operations -------------------------------------------------------

void DataClear(StringGridModel &t1)
{
    // Column 0 keeps its text; clearAll empties the series numbers in it separately.
    for (int c = 1; c < t1.colCount(); ++c)
        t1.clearColumn(c);
    t1.setRowCount(3);
    t1.setFixedRows(Table1FixedRows);
}

void StringGridExit(StringGridModel &grid)
{
    grid.clearSelection();
}

bool AveragingEnabled(const StringGridModel &t1)
{
    const platform::GridRect sel = t1.selection();
    // bottom - top >= 1 means two rows or more, for example rows 3..4; a single row gives 0.
    return !sel.isEmpty() && sel.bottom - sel.top >= 1;
}

void SelectAllSeries(StringGridModel &t1)
{
    // Starts at row Table1FixedRows, so the two header rows are never selected.
    t1.setSelection(platform::GridRect{0, Table1FixedRows, t1.colCount() - 1, t1.rowCount() - 1});
}

// ---- Filling ----------------------------------------------------------------------

std::uint32_t FillTable1Rows(StringGridModel &t1, archive::ArchiveStore &store, const TableUnits &units)
{
    const std::uint32_t count = archive::SeriesCount(store);
    // Rows are made before filling, so each setCell at row i + 2 exists.
    t1.setRowCount(static_cast<int>(count) + Table1FixedRows);
    const QString sep = platform::DecimalSeparator();
    // A scratch copy: the shown series stays in CurrentSeries.
    auto series = std::make_unique<archive::ArchiveRecord>();
    archive::SeriesStatsBlock stats;
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            // false asks for the statistics only. A series that fails to load keeps an empty row
            // and the loop goes on.
            if (!archive::LoadSeries(store, i, false, units.Band, *series, stats))
                continue;
            const QStringList cells = Table1RowTexts(*series, stats, units.MPa, sep);
            const int row = static_cast<int>(i) + Table1FixedRows;
            for (int c = 0; c < cells.size(); ++c)
                t1.setCell(c, row, cells[c]);
        } catch (...) {
            // The row keeps what was written of it; the next one follows.
        }
    }
    // The full series count, including rows that failed.
    return count;
}

bool FillTable2(StringGridModel &t2, StringGridModel &coef, archive::ArchiveStore &store, std::uint32_t ordinal,
                const TableUnits &units, archive::ArchiveRecord &current, archive::SeriesStatsBlock &stats)
{
    // Checked before loading, so current and stats are untouched for an ordinal out of range.
    if (ordinal >= archive::SeriesCount(store))
        return false;
    if (!archive::LoadSeries(store, ordinal, true, units.Band, current, stats))
        return false;
    const QString sep = platform::DecimalSeparator();
    const int impacts = current.ImpactCount();
    // One column per impact plus the title column: 3 impacts give 4 columns.
    t2.setColCount(impacts + 1);
    for (int k = 0; k < impacts; ++k) {
        const QStringList cells = Table2ColumnTexts(current, stats, k, units.MPa, sep);
        for (int r = 0; r < cells.size(); ++r)
            t2.setCell(k + 1, r + 1, cells[r]);
        t2.setCell(k + 1, 0, ImpactHeader(k + 1));
    }
    const QStringList coefCells = CoefTexts(current, sep);
    for (int c = 0; c < coefCells.size(); ++c)
        coef.setCell(c + 1, 0, coefCells[c]);
    return true;
}

void ClearTable2(StringGridModel &t2, StringGridModel &coef)
{
    // Back to the design width, then values below the header row are cleared and impact headers
    // rewritten for columns that may have been dropped.
    t2.setColCount(Table2DesignColCount);
    for (int c = 1; c < t2.colCount(); ++c) {
        t2.clearCells(c, 1, t2.rowCount() - 1);
        t2.setCell(c, 0, ImpactHeader(c));
    }
    for (int c = 1; c < coef.colCount(); ++c)
        coef.clearColumn(c);
    StringGridExit(t2);
}

// ---- SeriesTables -------------------------------------------------------------------

SeriesTables::SeriesTables(StringGridModel &table1, StringGridModel &table2, StringGridModel &coef,
                           QObject *parent)
    : SeriesTables(table1, table2, coef, archive::Archive(), archive::CurrentSeries, archive::SeriesStats, parent)
{
    // The delegating constructor bound m_store to the store current at construction. Nulling it
    // makes store() look up archive::Archive() at each use. m_current and m_stats stay bound to
    // the program's globals.
    m_store = nullptr;
}

SeriesTables::SeriesTables(StringGridModel &table1, StringGridModel &table2, StringGridModel &coef,
                           archive::ArchiveStore &store, archive::ArchiveRecord &current,
                           archive::SeriesStatsBlock &stats, QObject *parent)
    : QObject(parent)
    , m_t1(table1)
    , m_t2(table2)
    , m_coef(coef)
    , m_store(&store)
    , m_current(current)
    , m_stats(stats)
{
    // A click, a cursor key and a move from code all come here, so table 2,
    // the charts and the comment always belong to the highlighted row.
    connect(&m_t1, &StringGridModel::clicked, this, [this] {
        // With a Guard hook, an exception from the click handler is reported under the routine
        // name; without one it goes to the signal's caller.
        if (hooks.Guard)
            hooks.Guard("StringGrid1Click", [this] { StringGrid1Click(); });
        else
            StringGrid1Click();
    });
}

void SeriesTables::resize()
{
    if (hooks.FormResize)
        hooks.FormResize();
}

void SeriesTables::DataClear()
{
    tables::DataClear(m_t1);
    resize();
}

void SeriesTables::TableHeadersFill()
{
    tables::TableHeadersFill(m_t1, m_t2, m_coef, m_units.MPa);
    if (hooks.HeadersFilled)
        hooks.HeadersFilled();
}

void SeriesTables::clearAll()
{
    tables::DataClear(m_t1);
    // The number of the first series of the previous archive goes too.
    m_t1.clearCells(0, Table1FixedRows, m_t1.rowCount() - 1);
    TableHeadersFill();
    if (hooks.ClearComment)
        hooks.ClearComment();
    ClearTable2(m_t2, m_coef);
    if (hooks.ClearCharts)
        hooks.ClearCharts();
    // Makes row 2 current. With no series, the click handler it leads to returns at once.
    m_t1.setRow(Table1FixedRows);
    resize();
}

void SeriesTables::DataTable1Fill(const std::function<void()> &flushPendingComment)
{
    if (flushPendingComment)
        flushPendingComment();
    // An empty archive takes the clearAll path, which also clears column 0 and the charts.
    if (archive::SeriesCount(store()) == 0) {
        clearAll();
        return;
    }
    DataClear();
    if (hooks.ClearComment)
        hooks.ClearComment();
    // DataClear left 3 rows; the rows for every series are made before the headers are written.
    m_t1.setRowCount(static_cast<int>(archive::SeriesCount(store())) + Table1FixedRows);
    TableHeadersFill();
    FillTable1Rows(m_t1, store(), m_units);
    // The first series, chosen as a click would choose it.
    m_t1.setRow(Table1FixedRows);
}

bool SeriesTables::DataTable2Fill(int ordinal)
{
    // The cast makes a negative ordinal huge, so -1 becomes 4294967295 and is rejected below.
    const auto ord = static_cast<std::uint32_t>(ordinal);
    if (ord >= archive::SeriesCount(store()))
        return false;
    bool filled = false;
    try {
        // Any exception counts as a failed fill, so the error hook, the charts and the layout
        // still run.
        filled = FillTable2(m_t2, m_coef, store(), ord, m_units, m_current, m_stats);
    } catch (...) {
        filled = false;
    }
    if (!filled && hooks.Table2Error)
        hooks.Table2Error();
    if (hooks.ShowCharts)
        hooks.ShowCharts();
    resize();
    // True whenever the ordinal was in range, even when the fill failed and Table2Error was
    // raised.
    return true;
}

void SeriesTables::StringGrid1Click()
{
    if (archive::SeriesCount(store()) == 0)
        return;
    // A header row as current gives a negative ordinal: DataTable2Fill does nothing and
    // SeriesSelected is not called.
    const int ordinal = m_t1.row() - Table1FixedRows;
    DataTable2Fill(ordinal);
    StringGridExit(m_t2);
    if (hooks.SeriesSelected && ordinal >= 0)
        hooks.SeriesSelected(static_cast<std::uint32_t>(ordinal));
}

void SeriesTables::Refill(const TableUnits &units, const std::function<void()> &flushPendingComment)
{
    // Read before the refill, since DataTable1Fill makes row 2 current.
    const int row = m_t1.row();
    const int top = m_t1.topRow();
    m_units = units;
    DataTable1Fill(flushPendingComment);
    if (archive::SeriesCount(store()) == 0)
        return;
    // The top row is restored first. The setRow below then acts as a click on the previously
    // current row.
    m_t1.setTopRow(top);
    // As a click on the row: table 2, the charts and the row's comment.
    m_t1.setRow(row);
}

} // namespace tables
