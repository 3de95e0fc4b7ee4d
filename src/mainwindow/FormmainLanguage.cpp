// The language switch of the main window.

#include "mainwindow/Formmain.h"

#include "mainwindow/Messages.h"
#include "platform/IniFile.h"
#include "platform/Language.h"

#include <QAction>
#include <QMenu>

void TForm1::ALangRusExecute(QObject *sender)
{
    Guarded("ALangRusExecute", [&] {
        platform::LangIndex = 0;
        // The Language menu shows the chosen language's flag once it exists.
        if (sender) {
            SetStatusBarGeneral(QStringLiteral("Выбран русский язык. Перезапустите программу"));
            Ini().WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Rus"));
        }
        MenuFill();
        TableHeadersFill();
        LoadReportLanguage(DataDir + QStringLiteral("Language/Russian.frc"));
        HelpPath = DataDir + QStringLiteral("Help/Velor41help.chm");
    });
}

void TForm1::ALangEngExecute(QObject *sender)
{
    Guarded("ALangEngExecute", [&] {
        platform::LangIndex = 1;
        if (sender) {
            SetStatusBarGeneral(QStringLiteral("English is selected. Restart the program"));
            Ini().WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng"));
        }
        MenuFill();
        TableHeadersFill();
        LoadReportLanguage(DataDir + QStringLiteral("Language/English.frc"));
        HelpPath = DataDir + QStringLiteral("Help/Velor41Enghelp.chm");
    });
}

// The texts of the current language on the menus and actions. Menus and
// actions added later take their texts here too, in menu order.
void TForm1::MenuFill()
{
    itmFile->setTitle(UiText(1));                 // "File"
    AExit->setText(UiText(6));                    // "Exit"

    ARejection10->setText(UiText(17));            // "Rejection 10%"
    ARejection10->setToolTip(UiText(16));         // "Rejection"
    ARejection20->setText(UiText(18));            // "Rejection 20%"
    ARejection20->setToolTip(UiText(16));
    AMPa->setText(UiText(20));                    // "MPa"
    AMPa->setToolTip(UiText(19));                 // "Strength Unit"
    Akgm->setText(UiText(21));                    // "kgs/sm2"
    Akgm->setToolTip(UiText(19));
    AUnitGrR->setText(UiText(AMPa->isChecked() ? 20 : 21));
    AUnitGrU->setText(UiText(23));                // "Voltage, mV"
    AUnitGrADC->setText(UiText(24));              // "ADC Code"
    AClockSynchroAuto->setText(UiText(26));       // "Automatic time setting"

    NewApplicationTitle();
    // The status-history window takes its caption here once it exists, and
    // the selected series is drawn again in the new language once the
    // tables exist.
    update();
}
