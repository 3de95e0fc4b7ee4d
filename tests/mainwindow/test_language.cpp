// The language switch of the main window: what a switch from the menu
// announces and stores, what a silent switch (start-up) leaves alone, and
// the texts, images, help file and report resource that follow the language.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"
#include "common/TempHome.h"

#include "archive/ArchiveStore.h"
#include "mainwindow/Formmain.h"
#include "mainwindow/Help.h"
#include "mainwindow/Images.h"
#include "mainwindow/Language.h"
#include "mainwindow/Messages.h"
#include "mainwindow/QtTranslations.h"
#include "mainwindow/Status.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

namespace {

// The main window with the tables' hooks watched.
class WatchedForm : public TForm1 {
public:
    // Counts TableHeadersFill calls, so a test can check that one language switch refills the
    // table headers exactly once.
    int headerFills = 0;
    // Ordinals passed to DataTable2Fill, in call order; an empty list means table 2 was not
    // redrawn.
    QList<int> table2Fills;
    // Row that Table1Row reports, which lets a test pick the selected series without a real
    // selection in table 1.
    int row = 2;

    int Table1Row() override { return row; }
    // Only records the ordinal and never fills table 2, so the redraw can be checked without
    // archive data.
    void DataTable2Fill(int ordinal) override { table2Fills << ordinal; }
    // Counts the call and then runs the base fill, so the headers really change and the cell
    // checks of the event-probe test see the new language.
    void TableHeadersFill() override
    {
        ++headerFills;
        TForm1::TableHeadersFill();
    }
};

// The selected language and the archive's record count are globals shared by every test, so the
// fixture resets both.
class LanguageSwitch : public ::testing::Test {
protected:
    // Each test starts from index 0, the Russian side, whatever an earlier test switched to.
    void SetUp() override { platform::LangIndex = 0; }
    // One test sets 12 records to act as an open archive; resetting keeps later tests from
    // redrawing series.
    void TearDown() override { archive::Archive().RecordCount = 0; }

    // A started main window on a settings file with these Config lines.
    std::unique_ptr<WatchedForm> Start(const QByteArray &config)
    {
        // The settings are written before the window is built, so the started window's language
        // follows the LangId given here.
        home.WriteSettings("[Config]\r\n" + config);
        auto form = std::make_unique<WatchedForm>();
        form->FormCreate();
        // Without the history window a status text gets no history line, and History would have no
        // memo to read.
        form->CreateStatusHistoryWindow();
        return form;
    }

    // Raw settings bytes, compared before and after a silent switch to prove that nothing was
    // written.
    QByteArray Bytes() const { return home.SettingsBytes(); }

    QString LangId() const
    {
        // The "<missing>" default makes a removed key fail visibly instead of matching an empty
        // id.
        return platform::IniFile(home.SettingsPath()).ReadString(QStringLiteral("Config"), QStringLiteral("LangId"),
                                                      QStringLiteral("<missing>"));
    }

    static QStringList History(TForm1 &form)
    {
        const QString text = form.frmStatus->Memo1->toPlainText();
        // Splitting an empty QString yields one empty element, so an empty memo is mapped to an
        // empty list.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    static QString Item(TForm1 &form, const char *name)
    {
        const auto *item = form.findChild<QAction *>(QLatin1String(name));
        // A missing action yields a text that names it, so the failure message shows which object
        // name was not found.
        return item ? item->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

    velortest::TempHome home;
};

TEST_F(LanguageSwitch, FromTheMenuItAnnouncesStoresAndRetitlesEverything)
{
    auto form = Start("LangId=Rus\r\n");
    ASSERT_EQ(platform::LangIndex, 0);
    EXPECT_EQ(form->itmFile->title(), QStringLiteral("Файл"));
    // Taken after start-up, so only the refill caused by the switch is counted.
    const int headersBefore = form->headerFills;

    // trigger() runs the handler with the action as sender, which is the path that announces and
    // stores the choice.
    form->ALangEng->trigger(); // Parameters > Language > English
    EXPECT_EQ(platform::LangIndex, 1);
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("English is selected. Restart the program"));
    const QStringList history = History(*form);
    // Exactly one line: the announcement, with nothing left over from start-up.
    ASSERT_EQ(history.size(), 1);
    // Checked with endsWith because the history line carries a prefix before ": ".
    EXPECT_TRUE(history[0].endsWith(QStringLiteral(": English is selected. Restart the program")));
    EXPECT_EQ(LangId(), QStringLiteral("Eng"));

    // Menus, items, tool buttons, radio buttons, panel hints.
    EXPECT_EQ(form->itmFile->title(), QStringLiteral("File"));
    EXPECT_EQ(form->itmParam->title(), QStringLiteral("Parameters"));
    // The language menu keeps its Russian word in both languages, so it stays findable whichever
    // language is active.
    EXPECT_EQ(form->itmLanguage->title(), QStringLiteral("Language (Язык)"));
    EXPECT_EQ(Item(*form, "itmOpen"), QStringLiteral("Open..."));
    EXPECT_EQ(Item(*form, "itmSaveAs"), QStringLiteral("Save as..."));
    EXPECT_EQ(Item(*form, "itmGaugeRd"), QStringLiteral("Read from Device"));
    EXPECT_EQ(Item(*form, "itmCopyAll1"), QStringLiteral("Copy table 1 to clipboard"));
    EXPECT_EQ(Item(*form, "itmPopUpAveraging"), QStringLiteral("Averaging selected series"));
    EXPECT_EQ(Item(*form, "MenuItem1"), QStringLiteral("Copy coefitients table to clipboard"));
    EXPECT_EQ(Item(*form, "itmChartCopy"), QStringLiteral("Copy chart to clipboard"));
    EXPECT_EQ(Item(*form, "itmExtraBorder"), QStringLiteral("The Border around the window"));
    EXPECT_EQ(Item(*form, "itmAbout"), QStringLiteral("About..."));
    EXPECT_EQ(form->itmPopUpUnitGr->title(), QStringLiteral("Graphic Unit"));
    EXPECT_EQ(form->sSpeedButtonGaugeRead->toolTip(), QStringLiteral("Read from Device"));
    EXPECT_EQ(form->sSpeedButtonHelp->toolTip(), QStringLiteral("Help..."));
    EXPECT_EQ(form->RadioButtonReject20->text(), QStringLiteral("Rejection 20%"));
    EXPECT_EQ(form->RadioButtonReject20->toolTip(), QStringLiteral("Rejection"));
    EXPECT_EQ(form->PanelUnitR->toolTip(), QStringLiteral("Strength Unit"));
    // The language names and the skin names stay as they are.
    EXPECT_EQ(Item(*form, "itmRus"), QStringLiteral("Русский"));
    EXPECT_EQ(Item(*form, "itmSkinViennaExt"), QStringLiteral("Vienna Ext"));

    // Title, history caption, headers, chart axis, help, language image.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VELOR-3.9/4.1"));
    EXPECT_EQ(form->frmStatus->windowTitle(), QStringLiteral("History of messages in the status bar"));
    // Exactly one header refill per switch.
    EXPECT_EQ(form->headerFills, headersBefore + 1);
    EXPECT_EQ(form->SignalAxisTitle, QStringLiteral("Strength, MPa"));
    // The help file path is rebuilt from DataDir, and the English file has its own name.
    EXPECT_EQ(form->HelpPath, form->DataDir + QStringLiteral("Help/Velor41Enghelp.html"));
    EXPECT_EQ(mainimages::ImageIndex(form->itmLanguage->menuAction()), mainimages::FlagEnglish);

    // And back through the menu item.
    form->itmRus->trigger();
    EXPECT_EQ(platform::LangIndex, 0);
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("Выбран русский язык. Перезапустите программу"));
    EXPECT_EQ(History(*form).size(), 2);
    EXPECT_EQ(LangId(), QStringLiteral("Rus"));
    EXPECT_EQ(Item(*form, "itmOpen"), QStringLiteral("Открыть..."));
    EXPECT_EQ(form->frmStatus->windowTitle(), QStringLiteral("История сообщений в строке состояния"));
    EXPECT_EQ(form->SignalAxisTitle, QStringLiteral("Прочность, МПа"));
    EXPECT_EQ(form->HelpPath, form->DataDir + QStringLiteral("Help/Velor41help.html"));
    EXPECT_EQ(mainimages::ImageIndex(form->itmLanguage->menuAction()), mainimages::FlagRussian);
}

// A null sender stands for the start-up path: texts change, but nothing is announced or stored.
TEST_F(LanguageSwitch, WithoutASenderItChangesTheTextsOnly)
{
    auto form = Start("LangId=Rus\r\n");
    // Taken after start-up, so only writes caused by the switch would make the bytes differ.
    const QByteArray before = Bytes();
    const int headersBefore = form->headerFills;

    form->ALangEngExecute(nullptr);
    EXPECT_EQ(platform::LangIndex, 1);
    EXPECT_EQ(form->itmEdit->title(), QStringLiteral("Edit"));
    EXPECT_EQ(form->headerFills, headersBefore + 1);
    EXPECT_EQ(form->HelpPath, form->DataDir + QStringLiteral("Help/Velor41Enghelp.html"));
    // Nothing shown, nothing stored.
    EXPECT_EQ(form->StatusBar1->panelText(0), QString());
    EXPECT_TRUE(History(*form).isEmpty());
    // The settings file is byte-for-byte unchanged: LangId keeps its old value.
    EXPECT_EQ(Bytes(), before);
}

TEST_F(LanguageSwitch, UnitCaptionsFollowTheCheckedUnits)
{
    struct Case {
        QByteArray config;
        const char *strengthCaption; // AUnitGrR in English
        const char *axisTitle;       // after the switch to English
    };
    // Dimension picks the strength caption; DimensionGr picks the axis title, for example U gives
    // "Voltage, mV" even though the strength unit is MPa.
    const Case cases[] = {
        {"LangId=Rus\r\nDimension=kg/sm2\r\n", "kgs/sm2", "Strength, kgs/sm2"},
        {"LangId=Rus\r\nDimension=MPa\r\nDimensionGr=U\r\n", "MPa", "Voltage, mV"},
        {"LangId=Rus\r\nDimension=kg/sm2\r\nDimensionGr=ADC\r\n", "kgs/sm2", "ADC Code"},
    };
    for (const Case &c : cases) {
        // Each case starts a fresh window on its own settings; the previous window is released
        // when the loop iteration ends.
        auto form = Start(c.config);
        form->ALangEng->trigger();
        // The config text is streamed into the message so a failure shows which case failed.
        EXPECT_EQ(form->AUnitGrR->text(), QLatin1String(c.strengthCaption)) << c.config.constData();
        EXPECT_EQ(Item(*form, "itmGrR"), QLatin1String(c.strengthCaption));
        // The same caption must reach the action and both menu items that show it.
        EXPECT_EQ(Item(*form, "N21"), QLatin1String(c.strengthCaption));
        EXPECT_EQ(form->SignalAxisTitle, QLatin1String(c.axisTitle)) << c.config.constData();
    }
}

TEST_F(LanguageSwitch, TheSelectedSeriesIsRedrawnOnlyWhenThereIsAnArchive)
{
    auto form = Start("LangId=Eng\r\n");
    // Start-up may already have filled table 2, so only calls made by the switch are counted.
    form->table2Fills.clear();
    form->ALangRus->trigger();
    // RecordCount is 0 here, so the switch redraws nothing.
    EXPECT_TRUE(form->table2Fills.isEmpty());

    archive::Archive().RecordCount = 12;
    form->row = 9;
    form->ALangEng->trigger();
    // With 12 records and row 9 selected, the switch redraws exactly one series, ordinal 7.
    EXPECT_EQ(form->table2Fills, QList<int>({7}));
}

TEST_F(LanguageSwitch, TheReportResourceOfTheLanguageIsLoadedWhenItExists)
{
    auto form = Start("LangId=Rus\r\n");
    // DataDir is pointed into the temporary home, so the only resource the switch can find is the
    // one written here.
    form->DataDir = home.Path() + QStringLiteral("/data/");
    ASSERT_TRUE(QDir().mkpath(form->DataDir + QStringLiteral("Language")));
    QFile english(form->DataDir + QStringLiteral("Language/English.frc"));
    ASSERT_TRUE(english.open(QIODevice::WriteOnly));
    // The byte count keeps the embedded zero, so the check fails if the file is cut at the first
    // zero byte.
    english.write(QByteArray("english\0resource", 16));
    english.close();

    form->ALangEng->trigger();
    EXPECT_EQ(form->ReportLanguageResource, QByteArray("english\0resource", 16));
    EXPECT_EQ(form->ReportLanguageFile, english.fileName());
    EXPECT_EQ(form->HelpPath, form->DataDir + QStringLiteral("Help/Velor41Enghelp.html"));

    // No Russian resource: the one loaded stays, nothing fails.
    form->ALangRus->trigger();
    EXPECT_EQ(platform::LangIndex, 0);
    // No Russian.frc exists, so the English bytes and file name remain loaded.
    EXPECT_EQ(form->ReportLanguageResource, QByteArray("english\0resource", 16));
    EXPECT_EQ(form->ReportLanguageFile, english.fileName());
}

// The word the report question names as its No button: the text between
// the two quotation marks of entry 90.
QString NoButtonNamedByTheReportQuestion(int lang)
{
    const QStringList parts = UiText(90, lang).split(QLatin1Char('"'));
    // Exactly two quotation marks give three parts; any other text yields a placeholder that
    // cannot match a button.
    return parts.size() == 3 ? parts[1] : QStringLiteral("<no quoted word>");
}

QString ButtonText(QMessageBox &box, QMessageBox::StandardButton which)
{
    QAbstractButton *button = box.button(which);
    // Ampersands are mnemonic markers in button texts, so they are removed before comparing.
    return button ? button->text().remove(QLatin1Char('&')) : QStringLiteral("<no button>");
}

// The label in front of the folder box of Qt's own file dialog.
QString LookInLabel()
{
    QFileDialog dialog(nullptr, QStringLiteral("probe"));
    // Without this option Qt's own widgets may not exist, and findChild would find no label.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto *label = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    return label ? label->text() : QStringLiteral("<no label>");
}

TEST_F(LanguageSwitch, QtsOwnDialogsSpeakTheLanguageChosen)
{
    // A precondition: without the catalogue file, the Russian dialog checks below cannot pass.
    ASSERT_TRUE(QFileInfo::exists(qttranslations::CatalogueFile(0)))
        << "Qt's Russian catalogue is not installed: " << qttranslations::CatalogueFile(0).toStdString();

    auto form = Start("LangId=Rus\r\n");
    // Reports the language index whose Qt catalogue is installed; Russian start-up gives 0.
    EXPECT_EQ(qttranslations::Installed(), 0);
    {
        QMessageBox box(QMessageBox::Question, QString(), UiText(90), QMessageBox::Yes | QMessageBox::No);
        // The question names the button the user sees.
        EXPECT_EQ(ButtonText(box, QMessageBox::No), NoButtonNamedByTheReportQuestion(UiLangRussian));
        EXPECT_EQ(ButtonText(box, QMessageBox::Yes), QStringLiteral("Да"));
    }
    const QString russianLookIn = LookInLabel();
    EXPECT_NE(russianLookIn, QStringLiteral("Look in:"));
    // The test only requires Cyrillic characters, not an exact label, because the wording depends
    // on the installed catalogue.
    EXPECT_TRUE(std::any_of(russianLookIn.begin(), russianLookIn.end(),
                            [](QChar c) { return c.script() == QChar::Script_Cyrillic; }))
        << russianLookIn.toStdString();

    // Dialogs opened after the switch follow it.
    form->ALangEng->trigger();
    EXPECT_EQ(qttranslations::Installed(), 1);
    {
        QMessageBox box(QMessageBox::Question, QString(), UiText(90), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(ButtonText(box, QMessageBox::No), NoButtonNamedByTheReportQuestion(UiLangEnglish));
        EXPECT_EQ(ButtonText(box, QMessageBox::Yes), QStringLiteral("Yes"));
    }
    EXPECT_EQ(LookInLabel(), QStringLiteral("Look in:"));

    // And back again, also without a sender (as at start-up).
    form->ALangRusExecute(nullptr);
    EXPECT_EQ(LookInLabel(), russianLookIn);
}

// The announcement of a switch processes pending events; whatever runs then
// finds the switch complete.
TEST_F(LanguageSwitch, EverythingIsSwitchedBeforeTheAnnouncementRunsEvents)
{
    for (const int target : {1, 0}) {
        // Each run starts in the opposite language, so the switch always changes something.
        auto form = Start(target == 1 ? "LangId=Rus\r\n" : "LangId=Eng\r\n");
        bool handlerReturned = false;
        bool probed = false;
        // A zero timer fires only when events are processed, so it runs inside trigger() only if
        // the announcement processes events.
        QTimer::singleShot(0, form.get(), [&] {
            probed = true;
            // handlerReturned is still false while the probe runs, which proves the probe ran
            // inside the switch.
            EXPECT_FALSE(handlerReturned) << "no event ran inside the switch";
            EXPECT_EQ(platform::LangIndex, target);
            EXPECT_EQ(qttranslations::Installed(), target);
            EXPECT_EQ(LangId(), target == 1 ? QStringLiteral("Eng") : QStringLiteral("Rus"));
            EXPECT_EQ(form->HelpPath, HelpFileFor(form->DataDir, target));
            EXPECT_EQ(form->itmFile->title(), UiText(1, target));
            EXPECT_EQ(form->windowTitle(), UiText(0, target));
            // Header cell (1, 0) of table 1 holds entry 32, which was refilled before any events
            // ran.
            EXPECT_EQ(form->StringGrid1->model().cell(1, 0), UiText(32, target)); // "Date"
            EXPECT_EQ(form->SignalAxisTitle, UiText(49, target));
        });
        (target == 1 ? form->ALangEng : form->ALangRus)->trigger();
        handlerReturned = true;
        // If the announcement processed no events, the probe would never have run by this point.
        EXPECT_TRUE(probed);
    }
}

TEST(LanguageResource, MissingOrOversizedFilesLeaveTheResourceAlone)
{
    QTemporaryDir dir;
    QByteArray resource("before");
    EXPECT_FALSE(LoadLanguageResource(dir.filePath(QStringLiteral("missing.frc")), resource));
    // A folder path fails like a missing file, and the resource is left untouched.
    EXPECT_FALSE(LoadLanguageResource(dir.path(), resource)); // a folder
    EXPECT_EQ(resource, QByteArray("before"));

    QFile big(dir.filePath(QStringLiteral("big.frc")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is enough for the load to be refused.
    ASSERT_TRUE(big.resize(MaxLanguageResourceBytes + 1));
    big.close();
    EXPECT_FALSE(LoadLanguageResource(big.fileName(), resource));
    EXPECT_EQ(resource, QByteArray("before"));

    QFile empty(dir.filePath(QStringLiteral("empty.frc")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file is a valid load and replaces the old resource with an empty one.
    EXPECT_TRUE(LoadLanguageResource(empty.fileName(), resource));
    EXPECT_TRUE(resource.isEmpty());
}

} // namespace
