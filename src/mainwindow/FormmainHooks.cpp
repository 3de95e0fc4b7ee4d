// Steps of the main window whose work arrives with later parts of the
// program. Each is called in its place and does nothing yet (or the least
// its callers rely on); whoever brings the work replaces the function here
// with the real one in its own file.

#include "mainwindow/Formmain.h"

#include "mainwindow/Messages.h"

// ---- Start-up and shutdown --------------------------------------------------------

void TForm1::LogBegin()
{
    // The USB log arrives with the device layer.
}

void TForm1::ClearSignalChart()
{
    // The impact-signal chart arrives with the charts: Series1 is cleared.
}

void TForm1::CreateSyncEvents()
{
    // The named events arrive with the device layer.
}

void TForm1::StartDeviceThread()
{
    // The worker thread arrives with the device layer. It checks a stop flag
    // between transfers, each bounded by its time-out.
}

void TForm1::RequestDeviceCheck()
{
    // Sets "CheckDeviceConnect" once the named events exist. The device
    // layer also calls it when the instrument is plugged in or removed.
}

void TForm1::RequestDeviceThreadStop()
{
    // Sets "TerminateEvent" and the worker's stop flag once the worker exists.
}

bool TForm1::WaitForDeviceThread(int milliseconds)
{
    // True when the worker has ended within the time; there is no worker yet.
    (void)milliseconds;
    return true;
}

void TForm1::ForceDeleteFolder(const QString &folder, unsigned days)
{
    // The temporary folder arrives with the comment file.
    (void)folder;
    (void)days;
}

void TForm1::CloseSyncEvents()
{
    // The named events arrive with the device layer.
}

// ---- Tables ----------------------------------------------------------------------

int TForm1::Table1Row()
{
    // Table 1 arrives with the tables: its current row (the first series row
    // while it is empty).
    return 2;
}

int TForm1::Table1TopRow()
{
    // Table 1 arrives with the tables: its top visible row below the headers.
    return 2;
}

void TForm1::SetTable1Row(int row)
{
    // Table 1 arrives with the tables.
    (void)row;
}

void TForm1::SetTable1TopRow(int row)
{
    // Table 1 arrives with the tables.
    (void)row;
}

void TForm1::SetTable1UnitCell(const QString &text)
{
    // Table 1 arrives with the tables: cell (3, 1) := text.
    (void)text;
}

void TForm1::DataTable1Fill()
{
    // Table 1 arrives with the tables.
}

void TForm1::DataTable2Fill(int ordinal)
{
    // Table 2, the coefficients and both charts of the series arrive with the
    // tables and charts.
    (void)ordinal;
}

void TForm1::TableHeadersFill()
{
    // The header rows of table 1, table 2 and the coefficient table arrive
    // with the tables; the signal chart's axis title follows the language
    // already.
    SetSignalAxisTitle(UiText(SignalAxisTitleEntry()));
}

void TForm1::StringGridExit(QWidget *grid)
{
    // The grids arrive with the tables: the grid's selection is cleared.
    (void)grid;
}

int TForm1::Table2ColumnCount()
{
    // Table 2 arrives with the tables: its ColCount, column 0 included (at
    // least 2 once its headers are written).
    return 2;
}

void TForm1::LayoutTables(const mainlayout::LayoutResult &r)
{
    // The grids arrive with the tables. Then: column widths of table 1
    // (r.Table1ColWidths), table 2 (r.Table2ColWidths) and the coefficient
    // table (r.CoefColWidths), each plus 1 for the grid line that a Qt
    // section includes; table 2's impact headers r.Table2Headers in row 0;
    // cell (0, 0) of the coefficient table := UiText(53); and
    // StringGridExit(StringGridCoef).
    (void)r;
}

void TForm1::PopupMenuStringGrid1Popup()
{
    // The tables enable AStringGrid1Averaging while more than one row of
    // table 1 is selected.
}

// ---- Charts ----------------------------------------------------------------------

void TForm1::SetSignalAxisTitle(const QString &title)
{
    // The chart arrives with the charts; it takes this as its left-axis title.
    SignalAxisTitle = title;
}

// ---- Project files ---------------------------------------------------------------

void TForm1::NewApplicationTitle()
{
    // The project's name joins the title with the project files.
    setWindowTitle(UiText(0) + (DataChanged ? QStringLiteral(" *") : QString()));
}

void TForm1::AOpenExecute(QObject *sender)
{
    // Opening project files arrives with the project files; with no sender
    // it opens JoinCommandLine(CommandLine).
    (void)sender;
}

bool TForm1::ASaveExecute(QObject *sender)
{
    // Saving arrives with the project files: it returns whether the project
    // was saved. Until then nothing is saved, so a wanted save keeps the
    // window open.
    (void)sender;
    return false;
}

void TForm1::ASaveAsExecute(QObject *sender)
{
    // Arrives with the project files.
    (void)sender;
}

// ---- Report, copies, series -------------------------------------------------------

void TForm1::APrintExecute(QObject *sender)
{
    // Arrives with the report.
    (void)sender;
}

void TForm1::ACopyTable1Execute(QObject *sender)
{
    // Arrives with the clipboard copies.
    (void)sender;
}

void TForm1::ACopyBlockTable1Execute(QObject *sender)
{
    // Arrives with the clipboard copies.
    (void)sender;
}

void TForm1::ACopyTable2Execute(QObject *sender)
{
    // Arrives with the clipboard copies.
    (void)sender;
}

void TForm1::ACopyTable3Execute(QObject *sender)
{
    // Arrives with the clipboard copies.
    (void)sender;
}

void TForm1::ACopyGraphExecute(QObject *sender)
{
    // Arrives with the clipboard copies.
    (void)sender;
}

void TForm1::ACopyGraphDataExecute(QObject *sender)
{
    // Arrives with the clipboard copies.
    (void)sender;
}

void TForm1::ADeleteResultsExecute(QObject *sender)
{
    // Arrives with the averaging and deletion of series.
    (void)sender;
}

void TForm1::AStringGrid1AveragingExecute(QObject *sender)
{
    // Arrives with the averaging and deletion of series.
    (void)sender;
}

void TForm1::AStringGrid2AveragingExecute(QObject *sender)
{
    // Arrives with the averaging and deletion of series.
    (void)sender;
}

// ---- Device commands -------------------------------------------------------------

void TForm1::AGaugeReadExecute(QObject *sender)
{
    // Arrives with the device commands.
    (void)sender;
}

void TForm1::AMaterialEditExecute(QObject *sender)
{
    // Arrives with the device commands and the material editor.
    (void)sender;
}

void TForm1::AObjectEditExecute(QObject *sender)
{
    // Arrives with the device commands and the object-name editor.
    (void)sender;
}

void TForm1::AScreenshotExecute(QObject *sender)
{
    // Arrives with the device commands and the screenshot window.
    (void)sender;
}

void TForm1::AClockSynchroExecute(QObject *sender)
{
    // Arrives with the device commands.
    (void)sender;
}

// ---- About box -------------------------------------------------------------------

void TForm1::AAboutExecute(QObject *sender)
{
    // Arrives with the about box.
    (void)sender;
}

// ---- Skins -------------------------------------------------------------------------
// The skin items form one radio group in the menu, so the chosen item is
// checked already; the skins bring the look and the status text.

void TForm1::SetSkin(const QString &name)
{
    // Arrives with the skins: SkinName := name + " (internal)", Active, and
    // the status text "Skin selected: " + name in quotation marks.
    (void)name;
}

void TForm1::itmSkinAcrylClick(QObject *)
{
    SetSkin(QStringLiteral("Acryl"));
}

void TForm1::itmSkinAluminiumClick(QObject *)
{
    SetSkin(QStringLiteral("Aluminium"));
}

void TForm1::itmSkinBlueShadowsClick(QObject *)
{
    SetSkin(QStringLiteral("Blue Shadows"));
}

void TForm1::itmSkinLuckyClick(QObject *)
{
    SetSkin(QStringLiteral("Lucky"));
}

void TForm1::itmSkinNotesPlasticClick(QObject *)
{
    SetSkin(QStringLiteral("Notes Plastic"));
}

void TForm1::itmSkinOpusClick(QObject *)
{
    SetSkin(QStringLiteral("Opus"));
}

void TForm1::itmSkinSnowLeopardClick(QObject *)
{
    SetSkin(QStringLiteral("Snow Leopard"));
}

void TForm1::itmSkinTopazClick(QObject *)
{
    SetSkin(QStringLiteral("Topaz"));
}

void TForm1::itmSkinViennaExtClick(QObject *)
{
    SetSkin(QStringLiteral("Vienna Ext"));
}

void TForm1::itmSkinWEB2Click(QObject *)
{
    SetSkin(QStringLiteral("WEB2"));
}

void TForm1::itmNoSkinClick(QObject *)
{
    // Arrives with the skins: the plain look and its status text.
}

void TForm1::itmExtraBorderClick(QObject *)
{
    // Arrives with the skins: the extended border toggled, image 15 or 16.
}
