// The view and option actions: strength unit, chart unit, rejection band,
// automatic clock setting, and the help command. Each option handler sets
// the check states itself, writes its key of the settings file at once and
// refreshes what depends on the option: a new strength unit or band refills
// both tables with table 1's position kept (RefillTables), a new chart unit
// redraws table 2 and the charts only.

#include "mainwindow/Formmain.h"

#include "archive/SeriesStats.h"
#include "mainwindow/Help.h"
#include "mainwindow/Images.h"
#include "mainwindow/Messages.h"
#include "platform/IniFile.h"

#include <QAction>

namespace {
const QString kConfig = QStringLiteral("Config");
}

void TForm1::AMPaExecute(QObject *)
{
    Guarded("AMPaExecute", [&] {
        AMPa->setChecked(true);
        Akgm->setChecked(false);
        AUnitGrR->setText(UiText(20)); // "MPa"
        SetTable1UnitCell(UiText(20));
        Ini().WriteString(kConfig, QStringLiteral("Dimension"), QStringLiteral("MPa"));
        RefillTables();
    });
}

void TForm1::AkgmExecute(QObject *)
{
    Guarded("AkgmExecute", [&] {
        Akgm->setChecked(true);
        AMPa->setChecked(false);
        AUnitGrR->setText(UiText(21)); // "kgs/sm2"
        SetTable1UnitCell(UiText(21));
        // Stored as "kg/sm2" while the screen shows "kgs/sm2".
        Ini().WriteString(kConfig, QStringLiteral("Dimension"), QStringLiteral("kg/sm2"));
        RefillTables();
    });
}

void TForm1::ARejection10Execute(QObject *)
{
    Guarded("ARejection10Execute", [&] {
        ARejection10->setChecked(true);
        ARejection20->setChecked(false);
        archive::SetRejectionBand(archive::RejectionBand::Percent10);
        Ini().WriteString(kConfig, QStringLiteral("Rejection"), QStringLiteral("10"));
        RefillTables();
    });
}

void TForm1::ARejection20Execute(QObject *)
{
    Guarded("ARejection20Execute", [&] {
        ARejection20->setChecked(true);
        ARejection10->setChecked(false);
        archive::SetRejectionBand(archive::RejectionBand::Percent20);
        Ini().WriteString(kConfig, QStringLiteral("Rejection"), QStringLiteral("20"));
        RefillTables();
    });
}

void TForm1::CheckChartUnit(QAction *checked)
{
    for (QAction *unit : {AUnitGrR, AUnitGrU, AUnitGrADC})
        unit->setChecked(unit == checked);
}

// The chart is drawn again in the new unit; table 1 and its scroll position
// stay as they are.
void TForm1::AUnitGrRExecute(QObject *)
{
    Guarded("AUnitGrRExecute", [&] {
        CheckChartUnit(AUnitGrR);
        Ini().WriteString(kConfig, QStringLiteral("DimensionGr"), QStringLiteral("R"));
        DataTable2Fill(Table1Row() - 2);
    });
}

void TForm1::AUnitGrUExecute(QObject *)
{
    Guarded("AUnitGrUExecute", [&] {
        CheckChartUnit(AUnitGrU);
        Ini().WriteString(kConfig, QStringLiteral("DimensionGr"), QStringLiteral("U"));
        DataTable2Fill(Table1Row() - 2);
    });
}

void TForm1::AUnitGrADCExecute(QObject *)
{
    Guarded("AUnitGrADCExecute", [&] {
        CheckChartUnit(AUnitGrADC);
        Ini().WriteString(kConfig, QStringLiteral("DimensionGr"), QStringLiteral("ADC"));
        DataTable2Fill(Table1Row() - 2);
    });
}

int TForm1::SignalAxisTitleEntry() const
{
    if (AUnitGrADC->isChecked())
        return 24; // "ADC Code"
    if (!AUnitGrR->isChecked())
        return 23; // "Voltage, mV"
    return AMPa->isChecked() ? 49 : 50; // "Strength, MPa" / "Strength, kgs/sm2"
}

void TForm1::SetClockSynchroAuto(bool on)
{
    mainimages::SetImageIndex(AClockSynchroAuto, on ? mainimages::On : mainimages::Off);
    ClockSynchroAutoOn = on;
}

// The switch acts at the next arrival of an instrument and after the next
// screen read; nothing else happens now.
void TForm1::AClockSynchroAutoExecute(QObject *)
{
    Guarded("AClockSynchroAutoExecute", [&] {
        if (mainimages::ImageIndex(AClockSynchroAuto) == mainimages::On) {
            SetClockSynchroAuto(false);
            Ini().WriteString(kConfig, QStringLiteral("ClockSynchro"), QStringLiteral("N"));
        } else {
            SetClockSynchroAuto(true);
            Ini().WriteString(kConfig, QStringLiteral("ClockSynchro"), QStringLiteral("Y"));
        }
    });
}

// The guide of the current language in the desktop's browser; a missing
// file is the browser's to report.
void TForm1::AChmHelpExecute(QObject *)
{
    Guarded("AChmHelpExecute", [&] { OpenHelpFile(HelpPath); });
}
