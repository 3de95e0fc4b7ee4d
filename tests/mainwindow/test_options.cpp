// The view and option actions: check states, settings keys, the refill of
// the tables with table 1's row and scroll position kept, the radio buttons
// and menu items bound to the actions, the clock switch, and a settings
// write that fails.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"
#include "common/TempHome.h"

#include "archive/SeriesStats.h"
#include "mainwindow/Formmain.h"
#include "mainwindow/Help.h"
#include "mainwindow/Images.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/Language.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <cerrno>

namespace {

// The main window with the refills it asks for traced in order (the
// refills themselves are the tables' own, checked with the real tables in
// test_project_window.cpp).
class WatchedForm : public TForm1 {
public:
    // Table1Row() reports this row; the chart-unit test expects DataTable2Fill(43) from it, so the
    // form is checked to pass this row less two.
    int row = 45;
    // Each override below appends to this list instead of touching real tables, so a test sees
    // which refills ran and in what order.
    QStringList trace;

    int Table1Row() override { return row; }
    void SetTable1UnitCell(const QString &text) override { trace << QStringLiteral("unit ") + text; }
    void RefillTables() override { trace << QStringLiteral("refill"); }
    void DataTable2Fill(int ordinal) override { trace << QStringLiteral("table2 %1").arg(ordinal); }
};

// Clicks the given button of every message box while alive; keeps the texts.
class MessageAnswerer {
public:
    // A modal box runs its own event loop, and this timer fires inside it every 5 ms; it must
    // exist before the action that opens the box, or the test would block on the box.
    MessageAnswerer()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << box->text();
                // The first button of the box's list is clicked, whatever it is.
                box->buttons().front()->click();
            }
        });
        timer_.start();
    }
    QStringList messages;

private:
    QTimer timer_;
};

// Each test gets a fresh form over a temporary home whose settings already hold a language.
class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        // English is set before the form is built, so the texts compared below ("kgs/sm2", the
        // error text) are the English ones.
        home.WriteSettings("[Config]\r\nLangId=Eng\r\n");
        form = std::make_unique<WatchedForm>();
        form->FormCreate();
        // Whatever FormCreate refilled is dropped, so a trace holds only what the test triggered.
        form->trace.clear();
    }
    void TearDown() override
    {
        form.reset();
        // The rejection band is process-wide state that outlives the form; the next test expects
        // it back at 10%.
        archive::SetRejectionBand(archive::RejectionBand::Percent10);
    }

    // A fresh IniFile reads the file on disk each time, and "<missing>" keeps an absent key apart
    // from an empty value.
    QString Value(const char *key) const
    {
        return platform::IniFile(home.SettingsPath())
            .ReadString(QStringLiteral("Config"), QLatin1String(key), QStringLiteral("<missing>"));
    }
    // Used to plant a value by hand, so a later read proves the action wrote the key again.
    void SetValue(const char *key, const char *value)
    {
        platform::IniFile(home.SettingsPath())
            .WriteString(QStringLiteral("Config"), QLatin1String(key), QLatin1String(value));
    }
    // Menu and pop-up items are found by object name; a wrong name gives nullptr and the test
    // crashes rather than passes.
    QAction *Item(const char *name) const { return form->findChild<QAction *>(QLatin1String(name)); }

    velortest::TempHome home;
    std::unique_ptr<WatchedForm> form;
};

// A new strength unit or band refills both tables once, after the unit
// cell and the stored key.
TEST_F(Options, StrengthUnitAndBandRefillBothTables)
{
    struct Case {
        const char *item;   // menu item chosen
        const char *key;
        const char *value;  // stored text
        const char *unit;   // unit cell, or nullptr for the band
        // These point at TForm1 members and convert to WatchedForm member pointers, so one table
        // covers all four option pairs.
        QAction *WatchedForm::*checked;
        QAction *WatchedForm::*unchecked;
    };
    const Case cases[] = {
        {"itmKG", "Dimension", "kg/sm2", "kgs/sm2", &TForm1::Akgm, &TForm1::AMPa},
        {"itmMPa", "Dimension", "MPa", "MPa", &TForm1::AMPa, &TForm1::Akgm},
        {"itmRejection20", "Rejection", "20", nullptr, &TForm1::ARejection20, &TForm1::ARejection10},
        {"itmRejection10", "Rejection", "10", nullptr, &TForm1::ARejection10, &TForm1::ARejection20},
    };
    // The cases end on the 10% band, which is why the band reads Percent10 after the loop before
    // the last switch.
    for (const Case &c : cases) {
        form->trace.clear();
        Item(c.item)->trigger();

        QStringList expected;
        // Only a unit change sets the unit cell first; a band change goes straight to the refill.
        if (c.unit)
            expected << QStringLiteral("unit ") + QLatin1String(c.unit);
        expected << QStringLiteral("refill");
        EXPECT_EQ(form->trace, expected) << c.item;
        EXPECT_EQ(Value(c.key), QLatin1String(c.value)) << c.item;
        EXPECT_TRUE(((*form).*c.checked)->isChecked()) << c.item;
        EXPECT_FALSE(((*form).*c.unchecked)->isChecked()) << c.item;
        if (c.unit) {
            // The chart's R unit shows the strength unit text, e.g. "kgs/sm2" after itmKG.
            EXPECT_EQ(form->AUnitGrR->text(), QLatin1String(c.unit));
        }
    }
    EXPECT_EQ(archive::GetRejectionBand(), archive::RejectionBand::Percent10);
    Item("itmRejection20")->trigger();
    EXPECT_EQ(archive::GetRejectionBand(), archive::RejectionBand::Percent20);
}

TEST_F(Options, ChartUnitRedrawsTable2OnlyAndLeavesTable1Alone)
{
    struct Case {
        const char *item; // of the chart's pop-up menu
        const char *value;
        QAction *WatchedForm::*checked;
    };
    const Case cases[] = {
        {"N12", "U", &TForm1::AUnitGrU},
        {"N13", "ADC", &TForm1::AUnitGrADC},
        {"N21", "R", &TForm1::AUnitGrR},
        {"itmGrADC", "ADC", &TForm1::AUnitGrADC},
    };
    for (const Case &c : cases) {
        form->trace.clear();
        Item(c.item)->trigger();
        // A chart unit refills table 2 alone, for ordinal 43 from row 45; table 1 and its unit
        // cell are untouched.
        EXPECT_EQ(form->trace, QStringList({QStringLiteral("table2 43")})) << c.item;
        EXPECT_EQ(Value("DimensionGr"), QLatin1String(c.value)) << c.item;
        // Exactly one of the three chart units is checked after each choice.
        for (QAction *unit : {form->AUnitGrR, form->AUnitGrU, form->AUnitGrADC})
            EXPECT_EQ(unit->isChecked(), unit == (*form).*c.checked) << c.item << " " << unit->objectName().toStdString();
    }
}

TEST_F(Options, ChoosingTheCheckedOptionAgainWritesItAgainAndStaysChecked)
{
    ASSERT_TRUE(form->AMPa->isChecked());
    // The sentinel is overwritten only if choosing the already checked unit still writes the key.
    SetValue("Dimension", "changed by hand");
    Item("itmMPa")->trigger();
    EXPECT_EQ(Value("Dimension"), QStringLiteral("MPa"));
    EXPECT_TRUE(form->AMPa->isChecked());
    EXPECT_FALSE(form->Akgm->isChecked());
    EXPECT_TRUE(Item("itmMPa")->isChecked());
    EXPECT_TRUE(form->RadioButtonMPa->isChecked());
    EXPECT_TRUE(form->trace.contains(QStringLiteral("refill")));

    // The same through the action itself, which toggles before its handler.
    form->AMPa->trigger();
    EXPECT_TRUE(form->AMPa->isChecked());
    EXPECT_TRUE(Item("itmMPa")->isChecked());
}

TEST_F(Options, RadioButtonsRunTheirActionOnlyWhenTheyBecomeChecked)
{
    ASSERT_TRUE(form->RadioButtonReject10->isChecked());
    ASSERT_FALSE(form->RadioButtonReject20->isChecked());

    // Clicking the selected button changes nothing and runs nothing.
    SetValue("Rejection", "untouched");
    // A click on the checked radio button leaves it checked, so no toggled handler runs and the
    // sentinel stays.
    form->RadioButtonReject10->click();
    EXPECT_TRUE(form->trace.isEmpty());
    EXPECT_EQ(Value("Rejection"), QStringLiteral("untouched"));
    EXPECT_TRUE(form->RadioButtonReject10->isChecked());

    // The other one runs the handler once; menu and buttons follow.
    form->RadioButtonReject20->click();
    // The button's action runs once; the menu item and the other button follow without a second
    // refill.
    EXPECT_EQ(form->trace.count(QStringLiteral("refill")), 1);
    EXPECT_EQ(Value("Rejection"), QStringLiteral("20"));
    EXPECT_TRUE(form->ARejection20->isChecked());
    EXPECT_FALSE(form->ARejection10->isChecked());
    EXPECT_TRUE(Item("itmRejection20")->isChecked());
    EXPECT_FALSE(Item("itmRejection10")->isChecked());
    EXPECT_FALSE(form->RadioButtonReject10->isChecked());

    // A change from the menu moves the buttons without running them again.
    form->trace.clear();
    Item("itmKG")->trigger();
    EXPECT_EQ(form->trace.count(QStringLiteral("refill")), 1);
    EXPECT_TRUE(form->RadioButtonKgf->isChecked());
    EXPECT_FALSE(form->RadioButtonMPa->isChecked());
    // The radio button's caption follows the unit text.
    EXPECT_EQ(form->RadioButtonKgf->text(), QStringLiteral("kgs/sm2"));
}

TEST_F(Options, ClockSwitchTogglesItsImageAndKey)
{
    // With no ClockSynchro key in the settings the switch starts on.
    ASSERT_EQ(mainimages::ImageIndex(form->AClockSynchroAuto), mainimages::On);
    const QImage on = mainimages::MainImage(mainimages::On).pixmap(16).toImage();
    const QImage off = mainimages::MainImage(mainimages::Off).pixmap(16).toImage();
    // If both images were equal the icon checks below would prove nothing.
    ASSERT_NE(on, off);

    Item("itmClockSynchroAuto")->trigger();
    EXPECT_EQ(mainimages::ImageIndex(form->AClockSynchroAuto), mainimages::Off);
    EXPECT_EQ(Value("ClockSynchro"), QStringLiteral("N"));
    EXPECT_FALSE(form->ClockSynchroAutoOn);
    EXPECT_EQ(Item("itmClockSynchroAuto")->icon().pixmap(16).toImage(), off);

    form->AClockSynchroAuto->trigger();
    EXPECT_EQ(mainimages::ImageIndex(form->AClockSynchroAuto), mainimages::On);
    EXPECT_EQ(Value("ClockSynchro"), QStringLiteral("Y"));
    EXPECT_TRUE(form->ClockSynchroAutoOn);
    EXPECT_EQ(Item("itmClockSynchroAuto")->icon().pixmap(16).toImage(), on);
    // The clock switch writes its key and image but never refills a table.
    EXPECT_TRUE(form->trace.isEmpty());
}

TEST_F(Options, AFailedWriteKeepsTheNewCheckStatesButSkipsTheRefill)
{
    MessageAnswerer answers;
    const QString file = home.FilePath(QStringLiteral("no/such/folder/x.ini"));
    // The settings file points into a missing folder, so every write fails with ENOENT.
    form->SettingsIni = std::make_unique<platform::IniFile>(file);
    form->Akgm->trigger();
    // The routine, then the file and the reason in the user's language.
    const QString reason = platform::CannotWriteFileText(file, platform::FileErrorText(ENOENT));
    // The box names the handler, then the file and the system reason, in English per SetUp.
    EXPECT_EQ(answers.messages, QStringList({QStringLiteral("exception in AkgmExecute()\n") + reason}));
    EXPECT_TRUE(form->Akgm->isChecked());
    EXPECT_FALSE(form->AMPa->isChecked());
    // The unit cell was set before the failed write; the refill that would follow it is skipped.
    EXPECT_EQ(form->trace, QStringList({QStringLiteral("unit kgs/sm2")}));

    form->AClockSynchroAuto->trigger();
    EXPECT_EQ(answers.messages.last(), QStringLiteral("exception in AClockSynchroAutoExecute()\n") + reason);
    // The image still flips to Off although its key could not be stored.
    EXPECT_EQ(mainimages::ImageIndex(form->AClockSynchroAuto), mainimages::Off);
}

TEST_F(Options, HelpOpensTheGuideOfTheCurrentLanguage)
{
    QList<QUrl> opened;
    // Opening is replaced by recording the URL, and the empty function at the end drops the
    // recorder.
    SetHelpOpener([&](const QUrl &url) { opened << url; });
    // Still English from SetUp, so the first URL is the English guide; switching to Russian gives
    // the second.
    form->sSpeedButtonHelp->click();
    form->ALangRusExecute(nullptr);
    Item("itmChmHelp")->trigger();
    // An empty HelpPath opens nothing, which is why exactly two URLs are expected.
    form->HelpPath.clear();
    form->AChmHelp->trigger(); // nothing to open
    SetHelpOpener({});

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(form->DataDir + QStringLiteral("Help/Velor41Enghelp.html")));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(form->DataDir + QStringLiteral("Help/Velor41help.html")));
}

} // namespace
