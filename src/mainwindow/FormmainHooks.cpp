// Steps of the main window's start-up and shutdown whose work arrives with
// later parts of the program. Each is called in its place in the sequence
// and does nothing yet; whoever brings the work replaces the function here
// with the real one in its own file.

#include "mainwindow/Formmain.h"

#include "mainwindow/Messages.h"
#include "platform/IniFile.h"

#include <cmath>

void TForm1::CreateStatusHistoryWindow()
{
    // The status-history window arrives with its own work; until then its
    // stored height is only carried from start to exit.
    if (SettingsIni)
        statusHistoryHeight_ = SettingsIni->ReadInteger(QStringLiteral("frmStatus"), QStringLiteral("Height"), 150);
}

int TForm1::StatusHistoryHeight()
{
    return statusHistoryHeight_;
}

void TForm1::LogBegin()
{
    // The USB log arrives with the device layer.
}

void TForm1::ClearSignalChart()
{
    // The impact-signal chart arrives with the charts.
}

void TForm1::FormResize()
{
    // The layout arrives with the main window layout.
}

void TForm1::ClearTable2Selection()
{
    // Table 2 arrives with the tables.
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
    // Sets "CheckDeviceConnect" once the named events exist.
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

void TForm1::TableHeadersFill()
{
    // The table headers arrive with the tables.
}

void TForm1::LoadReportLanguage(const QString &resourceFile)
{
    // The report's own texts arrive with the report.
    (void)resourceFile;
}

void TForm1::SetStatusBarGeneral(const QString &text)
{
    // The status bar and its history arrive with the main window layout.
    (void)text;
}

void TForm1::SetStatusPanel0(const QString &text)
{
    // The status bar arrives with the main window layout.
    (void)text;
}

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

int TForm1::Table1Width()
{
    // The width of table 1 once the layout exists; until then the width the
    // stored share gives it.
    return static_cast<int>(std::trunc(static_cast<float>(width()) * Table1WidthRatio + 0.5f));
}
