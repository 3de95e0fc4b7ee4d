// The main window's device link in this process (offscreen), with the real
// worker thread talking to the simulated instrument: the instrument's name
// and its removal on the status bar, the archive read into the tables,
// reads that fail leaving the archive, the project and the tables exactly
// as they were, one read at a time, and the refusals of the device
// commands.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "archive/SeriesStats.h"
#include "mainwindow/Tables.h"
#include "platform/TextCodec.h"
#include "platform/widgets/ChartWidget.h"
#include "common/TempHome.h"
#include "device/DeviceState.h"
#include "device/SimControl.h"
#include "support_device.h"
#include "device/Usbthread.h"
#include "device/UsbTextTable.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Formmain.h"
#include "mainwindow/Status.h"
#include "platform/Language.h"
#include "platform/UdevMonitor.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The program's own texts in English (the tests run in English).
QString NotConnected() { return UiText(104); }
QString ReadingData() { return UiText(81); }
QString InstrumentNamed()
{
    return device::InstrumentConnectedText(QStringLiteral("VELOR-4.1TFT"), UiText(device::UiInstrumentConnected), 1);
}
QString Disconnected() { return UiText(device::UiInstrumentDisconnected); }
QString UsbText(int entry) { return device::usbText(entry); }
// "Data readed (n)".
QString DataReaded(int n) { return UsbText(device::TxtDataReaded) + QStringLiteral(" (%1)").arg(n); }

using devicewindow::PumpUntil;
using devicewindow::SimulatedInstrumentApplication;
const auto *const deviceEnvironment = ::testing::AddGlobalTestEnvironment(new SimulatedInstrumentApplication);

QByteArray ArchiveBytes()
{
    return QByteArray(reinterpret_cast<const char *>(&archive::Archive()), qsizetype(sizeof(archive::ArchiveStore)));
}

// Answers the save question of a read over unsaved data with No, and
// remembers every question.
class DialogAnswerer {
public:
    DialogAnswerer()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << box->text();
                QAbstractButton *no = box->button(QMessageBox::No);
                (no ? no : box->buttons().front())->click();
            }
        });
        timer_.start();
    }
    QStringList messages;

private:
    QTimer timer_;
};

// The window with its fills counted: a new archive must reach the screen
// by one fill of table 1 and one choice of its first series.
class CountingForm : public TForm1 {
public:
    int table1Fills = 0;
    int table2Fills = 0;
    void DataTable1Fill() override
    {
        ++table1Fills;
        TForm1::DataTable1Fill();
    }
    void DataTable2Fill(int ordinal) override
    {
        ++table2Fills;
        TForm1::DataTable2Fill(ordinal);
    }
};

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicewindow::UseSimulator(sim);
        if (HasFatalFailure())
            return;
        home.WriteSettings("[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n");
        Close();
    }
    void TearDown() override { form.reset(); }

    // No window, the instrument and the program's shared state as at the
    // program's start (the shared state outlives a window).
    void Close()
    {
        form.reset();
        devicewindow::ResetProgramState(sim);
    }

    // The window as the program makes it, the instrument configured first.
    void Start(const char *simSettings, bool counting = false)
    {
        ASSERT_EQ(sim.configure(simSettings), 0);
        form = counting ? std::make_unique<CountingForm>() : std::make_unique<TForm1>();
        form->FormCreate();
        form->CreateStatusHistoryWindow();
    }
    void StartConnected(const char *simSettings, bool counting = false)
    {
        Start(simSettings, counting);
        ASSERT_TRUE(WaitForPanel(0, QStringLiteral("is connected to the USB port"))) << Panel(0).toStdString();
        ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    }

    QString Panel(int panel) const { return form->StatusBar1->panelText(panel); }
    bool WaitForPanel(int panel, const QString &part)
    {
        return PumpUntil([&] { return Panel(panel).contains(part); });
    }
    // The history lines without their time stamps.
    QStringList History() const
    {
        return devicewindow::HistoryLines(*form);
    }
    // The archive read from the Instrument menu, to its end.
    void Read()
    {
        form->AGaugeRead->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); })) << History().join(u'\n').toStdString();
        QCoreApplication::processEvents();
    }
    QStringList Table1() const
    {
        QStringList cells;
        const platform::StringGridModel &model = form->StringGrid1->model();
        for (int row = 0; row < model.rowCount(); ++row)
            cells << model.rowTexts(row).join(u'|');
        return cells;
    }

    velortest::TempHome home;
    DialogAnswerer answers;
    SimControl sim;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(DeviceWindowTest, TheInstrumentIsNamedOnArrivalAndAnnouncedOnRemoval)
{
    StartConnected("version=vlr 4.1TFT");
    EXPECT_EQ(Panel(0), InstrumentNamed());
    EXPECT_FALSE(form->StatusBar1->usbImage()->isHidden());
    EXPECT_TRUE(History().contains(InstrumentNamed()));

    // Another device added changes nothing on the bus as the window knows it.
    form->DeviceMonitor->handleAction("add");
    ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(History().count(InstrumentNamed()), 1);

    // Unplugged: the udev notice asks for the check.
    sim.unplug();
    form->DeviceMonitor->handleAction("remove");
    ASSERT_TRUE(WaitForPanel(0, Disconnected())) << Panel(0).toStdString();
    EXPECT_TRUE(form->StatusBar1->usbImage()->isHidden());
    EXPECT_EQ(Panel(2), QStringLiteral("      "));
    EXPECT_EQ(device::ProgramDeviceState()->DeviceConnected.load(), 0);
    EXPECT_EQ(device::ProgramDeviceState()->DeviceGeneration.load(), device::kGenerationNone);

    // Plugged in again.
    sim.replug();
    form->DeviceMonitor->handleAction("add");
    ASSERT_TRUE(WaitForPanel(0, InstrumentNamed())) << Panel(0).toStdString();
    EXPECT_FALSE(form->StatusBar1->usbImage()->isHidden());
    EXPECT_EQ(History().count(InstrumentNamed()), 2);
}

TEST_F(DeviceWindowTest, TheUsbLogIsKeptInTheDocumentsFolderOnlyWhenSwitchedOn)
{
    for (const char *logSwitch : {"Yes", "N"}) {
        SCOPED_TRACE(logSwitch);
        const QString log = home.DocDir() + QStringLiteral("/LogUSB.log");
        QFile::remove(log);
        home.WriteSettings(QByteArray("[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n[Debug]\r\nLogUSB=") + logSwitch +
                           "\r\n");
        StartConnected("version=vlr 4.1TFT");
        EXPECT_EQ(form->UsbLogPath, log);
        QFile file(log);
        if (QByteArray(logSwitch) == "Yes") {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            EXPECT_TRUE(text.startsWith("\r\n========== ")) << text.left(100).toStdString();
            EXPECT_TRUE(text.contains(" LibUsb loaded!")) << text.toStdString();
            EXPECT_TRUE(text.contains(" Device found!\r\n"));
        } else {
            EXPECT_FALSE(file.exists());
        }
        Close();
    }
}

TEST_F(DeviceWindowTest, TheReadArchiveReplacesTheArchiveAndFillsTheTables)
{
    StartConnected("version=vlr 4.1TFT; records=6");
    form->Project.SetSaved(home.FilePath(QStringLiteral("old.velor")));
    form->Project.SetCommentPath(home.FilePath(QStringLiteral("Comment.ini")));
    form->Project.SetDataChanged(false);

    Read();
    ASSERT_EQ(archive::Archive().RecordCount, 6u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&archive::Archive().Index), int(archive::kIndexBytes)),
              sim.index());
    for (std::uint32_t ordinal = 0; ordinal < 6; ++ordinal) {
        const std::uint32_t slot = archive::RecordSlotByOrdinal(archive::Archive(), ordinal);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&archive::Archive().Data[slot]), 8000),
                  sim.record(int(ordinal)))
            << ordinal;
    }
    EXPECT_TRUE(form->Project.DataChanged());
    EXPECT_TRUE(form->Project.ProjectPath().isEmpty());
    EXPECT_TRUE(form->Project.CommentPath().isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VELOR-3.9/4.1 *"));
    EXPECT_EQ(form->StringGrid1->model().rowCount(), 2 + 6);
    EXPECT_EQ(Panel(1), DataReaded(6));
    EXPECT_TRUE(form->StatusBar1->progressBar()->isHidden());

    // The texts in the order they came.
    QStringList texts = History();
    texts.erase(texts.begin(), texts.begin() + texts.indexOf(ReadingData()));
    EXPECT_EQ(texts, QStringList({ReadingData(),
                                  UsbText(device::TxtReadingParameters), UsbText(device::TxtParamReaded),
                                  UsbText(device::TxtReadingData), DataReaded(6)}));
}

TEST_F(DeviceWindowTest, AFailedReadLeavesArchiveProjectAndTablesAsTheyWere)
{
    struct Case {
        const char *name;
        // The fault, given the number of transfers of a whole read.
        std::function<std::string(int)> fault;
        // What the history shows of the read's end.
        int endText;
    };
    const Case cases[] = {
        {"no data", [](int) { return std::string("records=0"); }, device::TxtNoData},
        {"time-out half-way", [](int transfers) { return "timeout_at=" + std::to_string(transfers / 2); },
         device::TxtUsbConnectionError},
        {"unplugged half-way", [](int transfers) { return "unplug_at=" + std::to_string(transfers / 2); },
         device::TxtUsbConnectionError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartConnected("version=vlr 4.1TFT; records=8");
        ASSERT_EQ(sim.configure("records=8"), 0); // counts the transfers of one read
        Read();
        ASSERT_EQ(archive::Archive().RecordCount, 8u);
        const int transfers = sim.stat("transfers");
        ASSERT_GT(transfers, 16);

        form->Project.SetSaved(home.FilePath(QStringLiteral("kept.velor")));
        form->Project.SetCommentPath(home.FilePath(QStringLiteral("Comment.ini")));
        form->Project.SetDataChanged(false);
        form->NewApplicationTitle();
        const QByteArray archiveBefore = ArchiveBytes();
        const QStringList tableBefore = Table1();
        const QString titleBefore = form->windowTitle();

        ASSERT_EQ(sim.configure(c.fault(transfers).c_str()), 0);
        Read();
        EXPECT_TRUE(History().contains(UsbText(c.endText)));
        // The faults strike half-way through the series.
        if (c.endText != device::TxtNoData) {
            EXPECT_EQ(History().count(UsbText(device::TxtReadingData)), 2);
        }
        EXPECT_FALSE(form->ArchiveReadUnderWay());
        EXPECT_TRUE(ArchiveBytes() == archiveBefore);
        EXPECT_EQ(Table1(), tableBefore);
        EXPECT_EQ(form->Project.ProjectPath(), home.FilePath(QStringLiteral("kept.velor")));
        EXPECT_EQ(form->Project.CommentPath(), home.FilePath(QStringLiteral("Comment.ini")));
        EXPECT_FALSE(form->Project.DataChanged());
        EXPECT_EQ(form->windowTitle(), titleBefore);
        Close();
    }
}

TEST_F(DeviceWindowTest, ASecondReadWhileOneIsOnItsWayIsIgnored)
{
    StartConnected("version=vlr 4.1TFT; records=40");
    form->AGaugeRead->trigger();
    form->AGaugeRead->trigger(); // nothing between: the first has not begun
    ASSERT_TRUE(form->ArchiveReadUnderWay());
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(History().count(ReadingData()), 1);
    EXPECT_EQ(History().count(UsbText(device::TxtReadingParameters)), 1);
    EXPECT_EQ(archive::Archive().RecordCount, 40u);

    // Once it has ended, the next read is served, after the question about
    // the unsaved archive.
    EXPECT_TRUE(answers.messages.isEmpty());
    Read();
    EXPECT_EQ(answers.messages, QStringList({UiText(98)}));
    EXPECT_EQ(History().count(UsbText(device::TxtReadingParameters)), 2);
    EXPECT_EQ(History().count(DataReaded(40)), 2);
}

TEST_F(DeviceWindowTest, TheReadAndTheClockNeedAConnectedInstrumentOfTheNewerGeneration)
{
    // No instrument on the bus.
    Start("present=0");
    ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    form->AGaugeRead->trigger();
    EXPECT_FALSE(form->ArchiveReadUnderWay());
    EXPECT_EQ(Panel(0), NotConnected());
    form->SetStatusBarGeneral(QString());
    form->AClockSynchro->trigger();
    EXPECT_EQ(Panel(0), NotConnected());
    Close();

    // The older generation: the clock is refused, nothing is sent.
    StartConnected("generation=1");
    form->AClockSynchro->trigger();
    EXPECT_EQ(Panel(0), UiText(108));
    // A connection check after it: the worker serves a clock request before
    // a check, so once the check has been served no clock request was left.
    const int searches = sim.stat("find_busses");
    form->DeviceThread->requestDeviceCheck();
    ASSERT_TRUE(PumpUntil([&] { return sim.stat("find_busses") > searches && device::ProgramDeviceState()->isIdle(); }));
    EXPECT_EQ(sim.stat("clock_sets"), 0);
    Close();

    // The newer generation: the clock is set, reported in the history only.
    StartConnected("version=vlr 4.1TFT");
    form->AClockSynchro->trigger();
    ASSERT_TRUE(PumpUntil([&] { return History().contains(UsbText(device::TxtTimeSynchronized)); }));
    EXPECT_EQ(sim.stat("clock_sets"), 1);
    EXPECT_EQ(Panel(0), InstrumentNamed());
}

TEST_F(DeviceWindowTest, TheEditorsAndTheScreenshotCommandCheckTheInstrument)
{
    struct Case {
        QAction *TForm1::*action;
        const char *olderGenerationText;
        const char *openedText;
    };
    const Case cases[] = {
        {&TForm1::AMaterialEdit, "Editing of material parameters is not supported by the device",
         "The window for working with material names is open"},
        {&TForm1::AObjectEdit, "Editing the names of objects is not supported by the device",
         "The window for working with object names is open"},
        {&TForm1::AScreenshot, "Reading screenshots is not supported by the device",
         "Opening the window of screenshots of the device screen"},
    };

    // Without an instrument: "The device is not connected", a pause of a
    // second, then the window opens (the editors for work with files).
    Start("present=0");
    ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.olderGenerationText);
        form->SetStatusBarGeneral(QString());
        QElapsedTimer timer;
        timer.start();
        (form.get()->*c.action)->trigger();
        EXPECT_GE(timer.elapsed(), 1000);
        EXPECT_EQ(Panel(0), QLatin1String(c.openedText));
        EXPECT_TRUE(form->frmStatus == nullptr
                    || form->frmStatus->Memo1->toPlainText().contains(NotConnected()));
    }
    Close();

    // The older generation is refused with each command's own text.
    StartConnected("generation=1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.olderGenerationText);
        (form.get()->*c.action)->trigger();
        EXPECT_EQ(Panel(0), QLatin1String(c.olderGenerationText));
    }
}

TEST_F(DeviceWindowTest, AProjectIsNotOpenedDuringAReadAndOnceOpenedCountsAsTheNewerGeneration)
{
    const QString file = home.FilePath(QStringLiteral("empty.velor"));
    {
        const auto store = std::make_unique<archive::ArchiveStore>();
        ASSERT_EQ(archive::WriteProjectFile(file, *store, {}), archive::ProjectWriteStatus::Written);
    }
    form.reset();

    // An older instrument: the clock is refused until a project is opened.
    StartConnected("generation=1");
    form->AClockSynchro->trigger();
    EXPECT_EQ(Panel(0), UiText(108));
    form->CommandLine = QStringList{file};
    form->CommandString();
    EXPECT_EQ(form->Project.ProjectPath(), file);
    EXPECT_EQ(device::ProgramDeviceState()->DeviceGeneration.load(), device::kGenerationNew);
    form->AClockSynchro->trigger();
    EXPECT_NE(Panel(0), UiText(108));
    Close();

    // During a read the project is not opened: the read's archive arrives.
    StartConnected("version=vlr 4.1TFT; records=200");
    form->AGaugeRead->trigger();
    ASSERT_TRUE(form->ArchiveReadUnderWay());
    form->CommandLine = QStringList{file};
    form->CommandString();
    EXPECT_TRUE(form->Project.ProjectPath().isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    EXPECT_EQ(archive::Archive().RecordCount, 200u);
    EXPECT_TRUE(form->Project.DataChanged());
}

TEST_F(DeviceWindowTest, ClosingDuringAReadStopsTheWorkerWithinTheWait)
{
    StartConnected("version=vlr 4.1TFT; records=1024");
    const QByteArray archiveBefore = ArchiveBytes();
    form->AGaugeRead->trigger();
    ASSERT_TRUE(PumpUntil([&] { return History().contains(UsbText(device::TxtReadingData)); }));

    EXPECT_TRUE(form->close());
    // The worker ended within the wait: the settings were released and the
    // worker object kept to the end.
    EXPECT_FALSE(form->SettingsIni);
    ASSERT_TRUE(form->DeviceThread);
    EXPECT_TRUE(form->DeviceThread->isFinished());
    // The read did not finish: the archive is as it was.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ArchiveBytes() == archiveBefore);
}

TEST_F(DeviceWindowTest, AReadAnsweredWhileItsStatusTextIsShownEndsAsASlowAnswerDoes)
{
    // What the window shows once a read of an empty instrument has ended.
    struct Seen {
        QByteArray archive;
        QString project;
        QString title;
        bool changed = false;
        QString panel0;
        QString panel1;
        QStringList readLines; // the history from "Reading data from the device" on
    };
    const auto readEmptyInstrument = [&](bool answerInsideTheStatusText) {
        StartConnected("version=vlr 4.1TFT; records=3");
        Read();
        form->Project.SetSaved(home.FilePath(QStringLiteral("kept.velor")));
        form->Project.SetDataChanged(false);
        form->NewApplicationTitle();
        EXPECT_EQ(sim.configure("records=0"), 0);
        const int readsBefore = History().count(ReadingData());
        if (answerInsideTheStatusText) {
            // Runs inside the first event processing of the handler, which
            // is its status text: the worker's whole answer to a request
            // already made is let in there.
            QTimer::singleShot(0, form.get(), [&] {
                PumpUntil([&] {
                    return !form->DeviceThread->archiveReadPending() && device::ProgramDeviceState()->isIdle();
                });
                QCoreApplication::processEvents();
            });
        }
        Read();
        Seen seen;
        seen.archive = ArchiveBytes();
        seen.project = form->Project.ProjectPath();
        seen.title = form->windowTitle();
        seen.changed = form->Project.DataChanged();
        seen.panel0 = Panel(0);
        seen.panel1 = Panel(1);
        const QStringList lines = History();
        int from = -1;
        for (int i = 0, n = 0; i < lines.size(); ++i)
            if (lines[i] == ReadingData() && n++ == readsBefore)
                from = i;
        seen.readLines = from < 0 ? QStringList() : lines.mid(from);
        // The read has ended whole: the next one is served.
        EXPECT_FALSE(form->ArchiveReadUnderWay());
        EXPECT_EQ(sim.configure("records=3"), 0);
        Read();
        EXPECT_EQ(archive::Archive().RecordCount, 3u);
        Close();
        return seen;
    };

    const Seen slow = readEmptyInstrument(false);
    const Seen fast = readEmptyInstrument(true);
    ASSERT_FALSE(slow.readLines.isEmpty());
    EXPECT_EQ(slow.readLines.constFirst(), ReadingData());
    EXPECT_TRUE(slow.readLines.contains(UsbText(device::TxtNoData))) << slow.readLines.join(u'|').toStdString();
    EXPECT_EQ(slow.panel0, ReadingData());
    EXPECT_EQ(slow.panel1, UsbText(device::TxtNoData));
    EXPECT_FALSE(slow.changed);

    EXPECT_TRUE(fast.archive == slow.archive);
    EXPECT_EQ(fast.project, slow.project);
    EXPECT_EQ(fast.title, slow.title);
    EXPECT_EQ(fast.changed, slow.changed);
    EXPECT_EQ(fast.panel0, slow.panel0);
    EXPECT_EQ(fast.panel1, slow.panel1);
    EXPECT_EQ(fast.readLines, slow.readLines);
}

TEST_F(DeviceWindowTest, AReadAndAnOpenedProjectReachTheScreenByOneFillAndOneChoiceOfTheFirstSeries)
{
    StartConnected("version=vlr 4.1TFT; records=6", true);
    auto &counted = static_cast<CountingForm &>(*form);
    int choices = 0;
    QObject::connect(&form->StringGrid1->model(), &platform::StringGridModel::clicked, form.get(),
                     [&] { ++choices; });

    // What the window must show of series 0 of the program's archive.
    const auto expectSeries0Shown = [&](const QString &comment) {
        EXPECT_EQ(form->Table1Row(), tables::Table1FixedRows);
        EXPECT_EQ(form->CurrentOrdinal, 0u);
        auto current = std::make_unique<archive::ArchiveRecord>();
        archive::SeriesStatsBlock stats{};
        platform::StringGridModel t2;
        platform::StringGridModel coef;
        tables::SetupTable2(t2);
        tables::SetupCoef(coef);
        tables::TableUnits units;
        ASSERT_TRUE(tables::FillTable2(t2, coef, archive::Archive(), 0, units, *current, stats));
        const platform::StringGridModel &shown = form->StringGrid2->model();
        ASSERT_EQ(shown.colCount(), t2.colCount());
        for (int c = 1; c < t2.colCount(); ++c)
            for (int r = 1; r < t2.rowCount(); ++r)
                EXPECT_EQ(shown.cell(c, r), t2.cell(c, r)) << c << "," << r;
        for (int c = 1; c < coef.colCount(); ++c)
            EXPECT_EQ(form->StringGridCoef->model().cell(c, 0), coef.cell(c, 0));
        // The charts were drawn from series 0: its record is the one loaded
        // last, and every impact has its curve.
        EXPECT_EQ(std::memcmp(&archive::CurrentSeries, current.get(), sizeof(archive::ArchiveRecord)), 0);
        int curves = 0;
        for (int i = 0; i < 15; ++i)
            curves += form->Chart1->model().series(i).isEmpty() ? 0 : 1;
        EXPECT_EQ(curves, current->ImpactCount());
        EXPECT_EQ(form->MemoComment->toPlainText(), comment);
    };

    // From the instrument.
    Read();
    ASSERT_EQ(archive::Archive().RecordCount, 6u);
    EXPECT_EQ(counted.table1Fills, 1);
    EXPECT_EQ(counted.table2Fills, 0); // no second fill of table 2 after table 1's
    EXPECT_EQ(choices, 1);
    expectSeries0Shown(QString());

    // From a project file, with a comment on its first series.
    auto store = std::make_unique<archive::ArchiveStore>();
    std::memcpy(static_cast<void *>(store.get()), &archive::Archive(), sizeof(archive::ArchiveStore));
    archive::DeleteSeries(*store, 0); // another first series than on screen
    const QString key = *archive::CommentKeyAt(*store, 0);
    const QByteArray comments = "[Comment]\r\n" + platform::toCp1251(key) + "=first\r\n";
    const QString file = home.FilePath(QStringLiteral("one-road.velor"));
    ASSERT_EQ(archive::WriteProjectFile(file, *store, comments), archive::ProjectWriteStatus::Written);
    form->Project.SetDataChanged(false);
    form->CommandLine = QStringList{file};
    form->CommandString();
    ASSERT_EQ(form->Project.ProjectPath(), file);
    ASSERT_EQ(archive::Archive().RecordCount, 5u);
    EXPECT_EQ(counted.table1Fills, 2);
    EXPECT_EQ(counted.table2Fills, 0);
    EXPECT_EQ(choices, 2);
    expectSeries0Shown(QStringLiteral("first"));
}
