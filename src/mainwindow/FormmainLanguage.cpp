// The language switch of the main window and the texts it applies.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "mainwindow/Help.h"
#include "mainwindow/Images.h"
#include "mainwindow/Language.h"
#include "mainwindow/Messages.h"
#include "mainwindow/QtTranslations.h"
#include "mainwindow/Status.h"
#include "platform/IniFile.h"
#include "platform/Language.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>

#include <functional>

namespace {

// What differs between the two languages.
struct LanguageSwitch {
    int lang;
    const char *storedId;       // Config/LangId
    const char *reportResource; // in the data folder
    const char16_t *announcement;
};

constexpr LanguageSwitch kRussian{0, "Rus", "Language/Russian.frc", u"Выбран русский язык. Перезапустите программу"};
constexpr LanguageSwitch kEnglish{1, "Eng", "Language/English.frc", u"English is selected. Restart the program"};

// The steps of a switch that touch the window's private parts.
struct LanguageSteps {
    std::function<void(const QString &langId)> store;
    std::function<void(const QString &resourceFile)> loadReportLanguage;
};

// The switch is made whole before anything can run in between: the status
// text processes pending events, so it comes last, after the language, Qt's
// own texts, the stored choice, the report resource, the help file, the
// menus and the table headers are all in place.
void SwitchLanguage(TForm1 &form, const LanguageSwitch &to, bool announce, QAction *languageItem,
                    const LanguageSteps &steps)
{
    platform::LangIndex = to.lang;
    mainimages::SetImageIndex(form.itmLanguage->menuAction(), mainimages::ImageIndex(languageItem));
    qttranslations::Apply(to.lang);
    if (announce)
        steps.store(QLatin1String(to.storedId));
    steps.loadReportLanguage(form.DataDir + QLatin1String(to.reportResource));
    form.HelpPath = HelpFileFor(form.DataDir, to.lang);
    form.MenuFill();
    form.TableHeadersFill();
    if (announce)
        form.SetStatusBarGeneral(QString::fromUtf16(to.announcement));
}

} // namespace

void TForm1::ALangRusExecute(QObject *sender)
{
    Guarded("ALangRusExecute", [&] {
        SwitchLanguage(*this, kRussian, sender != nullptr, itmRus,
                       {[this](const QString &id) {
                            Ini().WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), id);
                        },
                        [this](const QString &file) { LoadReportLanguage(file); }});
    });
}

void TForm1::ALangEngExecute(QObject *sender)
{
    Guarded("ALangEngExecute", [&] {
        SwitchLanguage(*this, kEnglish, sender != nullptr, itmEng,
                       {[this](const QString &id) {
                            Ini().WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), id);
                        },
                        [this](const QString &file) { LoadReportLanguage(file); }});
    });
}

// The captions and hints of the current language, in menu order. A menu
// item, tool button or radio button linked to an action shows the action's
// caption and hint.
void TForm1::ApplyMenuTexts()
{
    auto captionAndHint = [](QAction *action, int entry) {
        action->setText(UiText(entry));
        action->setToolTip(UiText(entry));
    };

    itmFile->setTitle(UiText(1));                 // "File"
    captionAndHint(AOpen, 2);                     // "Open..."
    captionAndHint(ASave, 3);                     // "Save"
    itmSaveAs->setText(UiText(4));                // "Save as..."
    captionAndHint(APrint, 5);                    // "Print Report..."
    AExit->setText(UiText(6));                    // "Exit"
    itmEdit->setTitle(UiText(7));                 // "Edit"
    ACopyTable1->setText(UiText(67));             // "Copy table 1 to clipboard"
    ACopyBlockTable1->setText(UiText(68));        // "Copy select to clipboard"
    ACopyTable2->setText(UiText(69));             // "Copy table 2 to clipboard"
    ACopyTable3->setText(UiText(70));             // "Copy coefitients table to clipboard"
    AStringGrid1Averaging->setText(UiText(71));   // "Averaging selected series"
    AStringGrid2Averaging->setText(UiText(72));   // "Series Averaging"
    ACopyGraph->setText(UiText(73));              // "Copy chart to clipboard"
    ACopyGraphData->setText(UiText(74));          // "Copy data chart to clipboard"
    ADeleteResults->setText(UiText(75));          // "Delete result(s)"
    itmCmd->setTitle(UiText(8));                  // "Instrument"
    captionAndHint(AGaugeRead, 9);                // "Read from Device"
    AMaterialEdit->setText(UiText(10));           // "Materials parameters edit"
    AObjectEdit->setText(UiText(11));             // "Objects names edit"
    captionAndHint(AScreenshot, 12);              // "Screenshot"
    AClockSynchro->setText(UiText(13));           // "Time synchronization"
    itmParam->setTitle(UiText(14));               // "Parameters"
    itmLanguage->setTitle(UiText(15));            // "Language (Язык)"
    itmRejection->setTitle(UiText(16));           // "Rejection"
    PanelRejection->setToolTip(UiText(16));
    ARejection10->setText(UiText(17));            // "Rejection 10%"
    ARejection10->setToolTip(UiText(16));
    ARejection20->setText(UiText(18));            // "Rejection 20%"
    ARejection20->setToolTip(UiText(16));
    itmUnitR->setTitle(UiText(19));               // "Strength Unit"
    PanelUnitR->setToolTip(UiText(19));
    AMPa->setText(UiText(20));                    // "MPa"
    AMPa->setToolTip(UiText(19));
    Akgm->setText(UiText(21));                    // "kgs/sm2"
    Akgm->setToolTip(UiText(19));
    itmUnitGr->setTitle(UiText(22));              // "Graphic Unit"
    itmPopUpUnitGr->setTitle(itmUnitGr->title());
    AUnitGrR->setText(UiText(AMPa->isChecked() ? 20 : 21));
    AUnitGrU->setText(UiText(23));                // "Voltage, mV"
    AUnitGrADC->setText(UiText(24));              // "ADC Code"
    itmSkin->setTitle(UiText(25));                // "Skin selection"
    itmExtraBorder->setText(UiText(27));          // "The Border around the window"
    AClockSynchroAuto->setText(UiText(26));       // "Automatic time setting"
    itmHelp->setTitle(UiText(28));                // "Help"
    captionAndHint(AChmHelp, 29);                 // "Help..."
    AAbout->setText(UiText(30));                  // "About..."
}

void TForm1::MenuFill()
{
    ApplyMenuTexts();
    NewApplicationTitle();
    if (frmStatus)
        frmStatus->setWindowTitle(UiText(126)); // "History of messages in the status bar"
    if (archive::Archive().RecordCount != 0)
        DataTable2Fill(Table1Row() - 2);
    // Every window of the program is drawn again in the new language.
    for (QWidget *window : QApplication::topLevelWidgets())
        window->update();
}

void TForm1::LoadReportLanguage(const QString &resourceFile)
{
    // The report takes its own texts from this resource when it is made; a
    // missing file keeps the resource loaded before.
    if (LoadLanguageResource(resourceFile, ReportLanguageResource))
        ReportLanguageFile = resourceFile;
}
