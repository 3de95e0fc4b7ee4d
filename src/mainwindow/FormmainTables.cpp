// The three grids of the main window: table 1 (one row per series), table 2
// (one column per impact of the selected series) and the coefficient table;
// their fills through tables::SeriesTables, their small events, the layout
// of their columns and their clipboard copies.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "archive/SeriesStats.h"
#include "mainwindow/Messages.h"
#include "mainwindow/TableCopy.h"
#include "mainwindow/Tables.h"
#include "platform/widgets/StringGridView.h"

#include <QAction>
#include <QMessageBox>

#include <algorithm>

namespace {

tables::TableUnits unitsOf(const QAction *mpa, const QAction *rejection10)
{
    tables::TableUnits units;
    units.MPa = mpa->isChecked();
    units.Band = rejection10->isChecked() ? archive::RejectionBand::Percent10 : archive::RejectionBand::Percent20;
    return units;
}

} // namespace

void TForm1::SetUpTables()
{
    tables::SetupTable1View(*StringGrid1);
    tables::SetupTable2View(*StringGrid2);
    tables::SetupCoefView(*StringGridCoef);

    Tables = std::make_unique<tables::SeriesTables>(StringGrid1->model(), StringGrid2->model(),
                                                    StringGridCoef->model());
    tables::SeriesTables::Hooks &h = Tables->hooks;
    h.FormResize = [this] { FormResize(nullptr); };
    h.ClearComment = [this] { ClearComment(); };
    h.SeriesSelected = [this](std::uint32_t ordinal) { SeriesSelected(ordinal); };
    h.ShowCharts = [this] { ShowSeriesCharts(); };
    h.ClearCharts = [this] { ClearSeriesCharts(); };
    h.Table2Error = [this] {
        MessageBox(QMessageBox::Warning, UiText(80), QMessageBox::Ok, QMessageBox::Ok, true); // "Data Error (table 2)"
    };
    h.HeadersFilled = [this] { SetSignalAxisTitle(UiText(SignalAxisTitleEntry())); };
    h.Guard = [](const char *routine, const std::function<void()> &body) { Guarded(routine, body); };
    Tables->setUnits(unitsOf(AMPa, ARejection10));

    // Table 1's clicks are handled inside the tables object.
    connect(&StringGrid2->model(), &platform::StringGridModel::clicked, this, [this] { StringGrid2Click(StringGrid2); });
    connect(StringGrid2, &platform::StringGridView::exited, this, [this] { StringGridExit(StringGrid2); });
    connect(StringGridCoef, &platform::StringGridView::exited, this, [this] { StringGridExit(StringGridCoef); });
}

// ---- Hooks of the options, the language and the layout --------------------------

int TForm1::Table1Row()
{
    return StringGrid1->model().row();
}

int TForm1::Table1TopRow()
{
    return StringGrid1->model().topRow();
}

void TForm1::SetTable1Row(int row)
{
    // As a click on the row.
    StringGrid1->model().setRow(row);
}

void TForm1::SetTable1TopRow(int row)
{
    StringGrid1->model().setTopRow(row);
}

void TForm1::SetTable1UnitCell(const QString &text)
{
    StringGrid1->model().setCell(3, 1, text);
}

void TForm1::DataClear()
{
    Guarded("DataClear", [&] { Tables->DataClear(); });
}

void TForm1::DataTable1Fill()
{
    // Callers that replace the archive write a pending comment before they
    // do; here it would land in the new archive.
    Guarded("DataTable1Fill", [&] { Tables->DataTable1Fill(); });
}

void TForm1::DataTable2Fill(int ordinal)
{
    Tables->DataTable2Fill(ordinal);
}

void TForm1::TableHeadersFill()
{
    Tables->TableHeadersFill();
}

void TForm1::RefillTables()
{
    Tables->Refill(unitsOf(AMPa, ARejection10), [this] { FlushPendingComment(); });
}

void TForm1::StringGrid1Click()
{
    Guarded("StringGrid1Click", [&] { Tables->StringGrid1Click(); });
}

void TForm1::StringGridExit(QWidget *grid)
{
    if (auto *view = qobject_cast<platform::StringGridView *>(grid))
        tables::StringGridExit(view->model());
}

int TForm1::Table2ColumnCount()
{
    return StringGrid2->model().colCount();
}

void TForm1::LayoutTables(const mainlayout::LayoutResult &r)
{
    // The widths as computed: the grid draws its one-pixel line itself.
    // Widths that come out negative (a narrow window) are shown as empty.
    platform::StringGridModel &t1 = StringGrid1->model();
    for (int c = 0; c < mainlayout::Table1ColCount && c < t1.colCount(); ++c)
        t1.setColWidth(c, std::max(0, r.Table1ColWidths[c]));
    platform::StringGridModel &t2 = StringGrid2->model();
    for (int c = 0; c < static_cast<int>(r.Table2ColWidths.size()) && c < t2.colCount(); ++c)
        t2.setColWidth(c, std::max(0, r.Table2ColWidths[static_cast<size_t>(c)]));
    for (int c = 0; c < r.Table2Headers.size() && c + 1 < t2.colCount(); ++c)
        t2.setCell(c + 1, 0, r.Table2Headers[c]);
    platform::StringGridModel &coef = StringGridCoef->model();
    for (int c = 0; c < mainlayout::CoefColCount && c < coef.colCount(); ++c)
        coef.setColWidth(c, std::max(0, r.CoefColWidths[c]));
    coef.setCell(0, 0, UiText(53)); // "Material coefficients"
    StringGridExit(StringGridCoef);
}

void TForm1::PopupMenuStringGrid1Popup()
{
    AStringGrid1Averaging->setEnabled(tables::AveragingEnabled(StringGrid1->model()));
}

// ---- Clipboard copies ------------------------------------------------------------------

namespace {

void copyTable(TForm1 &form, tablecopy::TableCopy kind, const platform::StringGridView &grid)
{
    tablecopy::PutTextOnClipboard(tablecopy::CopyText(kind, grid.model()));
    form.SetStatusBarGeneral(UiText(tablecopy::StatusEntry(kind)));
}

} // namespace

void TForm1::ACopyTable1Execute(QObject *)
{
    Guarded("ACopyTable1Execute", [&] { copyTable(*this, tablecopy::TableCopy::Table1, *StringGrid1); });
}

void TForm1::ACopyBlockTable1Execute(QObject *)
{
    Guarded("ACopyBlockTable1Execute", [&] { copyTable(*this, tablecopy::TableCopy::BlockTable1, *StringGrid1); });
}

void TForm1::ACopyTable2Execute(QObject *)
{
    Guarded("ACopyTable2Execute", [&] { copyTable(*this, tablecopy::TableCopy::Table2, *StringGrid2); });
}

void TForm1::ACopyTable3Execute(QObject *)
{
    Guarded("ACopyTable3Execute", [&] { copyTable(*this, tablecopy::TableCopy::Coef, *StringGridCoef); });
}
