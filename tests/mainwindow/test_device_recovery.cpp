// The main window's device link recovering from faults without a restart
// (offscreen, the real worker thread, the simulated instrument): a failed
// exchange leaves a clean link for the next read, a refused claim fails
// one read only, an instrument plugged in or pulled out with no device
// notice is found or missed at the next command, and a command waiting for
// the instrument keeps the window alive and refuses a second trigger.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "common/TempHome.h"
#include "device/DeviceState.h"
#include "device/SimControl.h"
#include "device/Usbthread.h"
#include "mainwindow/Formmain.h"
#include "mainwindow/Status.h"
#include "mainwindow/support_device.h"
#include "platform/Language.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using devicewindow::PumpUntil;
using devicewindow::SimulatedInstrumentApplication;

const auto *const application = ::testing::AddGlobalTestEnvironment(new SimulatedInstrumentApplication);

QByteArray RecordBytes(std::uint32_t ordinal)
{
    const std::uint32_t slot = archive::RecordSlotByOrdinal(archive::Archive(), ordinal);
    return QByteArray(reinterpret_cast<const char *>(&archive::Archive().Data[slot]), 8000);
}

class DeviceRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicewindow::UseSimulator(sim);
        if (HasFatalFailure())
            return;
        home.WriteSettings("[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n[Debug]\r\nLogUSB=Yes\r\n");
        Close();
    }
    void TearDown() override { form.reset(); }

    // No window; the instrument, the shared state and the archive as at
    // the program's start.
    void Close()
    {
        form.reset();
        devicewindow::ResetProgramState(sim);
    }

    // The window as the program makes it, once its worker has made the
    // start-up connection check.
    void Start(const char *simSettings)
    {
        ASSERT_EQ(sim.configure(simSettings), 0);
        form = std::make_unique<TForm1>();
        form->FormCreate();
        form->CreateStatusHistoryWindow();
        ASSERT_TRUE(form->DeviceThread);
        ASSERT_TRUE(PumpUntil([&] { return form->DeviceThread->deviceChecksDone() >= 1; }));
        ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
        QCoreApplication::processEvents();
    }
    void StartConnected(const char *simSettings)
    {
        Start(simSettings);
        ASSERT_TRUE(PumpUntil([&] { return Panel(0).contains(QLatin1String("is connected to the USB port")); }))
            << Panel(0).toStdString();
        ASSERT_TRUE(PumpUntil([] { return device::ProgramDeviceState()->isIdle(); }));
    }

    QString Panel(int panel) const { return form->StatusBar1->panelText(panel); }
    bool UsbShown() const { return !form->StatusBar1->usbImage()->isHidden(); }
    QStringList History() const
    {
        return devicewindow::HistoryLines(*form);
    }
    // Ctrl+R in table 1, as the user presses it.
    void PressCtrlR()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12"));
        QCoreApplication::sendEvent(form->StringGrid1, &press);
    }
    // A read to its end; false when it never ended.
    bool ReadToEnd()
    {
        PressCtrlR();
        const bool ended = PumpUntil([&] { return !form->ArchiveReadUnderWay(); });
        QCoreApplication::processEvents();
        return ended;
    }
    bool ArchiveIsTheInstruments(std::uint32_t count)
    {
        if (archive::Archive().RecordCount != count)
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            if (RecordBytes(i) != sim.record(int(i)))
                return false;
        return true;
    }
    QByteArray UsbLog() const
    {
        QFile file(home.DocDir() + QStringLiteral("/LogUSB.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    velortest::TempHome home;
    SimControl sim;
    std::unique_ptr<TForm1> form;
};

const QString UsbConnectionError = QStringLiteral("USB connection error. Turn off the device, restart the program");

} // namespace

TEST_F(DeviceRecoveryTest, AfterAFailedExchangeTheNextReadGetsTheInstrumentsArchive)
{
    // Transfers of a read of 8 series: 5 for the parameters, 5 per record
    // (frame, length, 4000 bytes, length, 4000 bytes).
    struct Case {
        const char *name;
        const char *fault;
    };
    const Case cases[] = {
        // The instrument keeps the rest of its answer for whoever reads next.
        {"time-out in the middle of a record, unread bytes kept", "keep_unread=1; timeout_at=23"},
        {"interface claim refused once", "claim_fail=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartConnected("version=vlr 4.1TFT; records=8; keep_unread=1");
        ASSERT_EQ(sim.configure(c.fault), 0);
        ASSERT_TRUE(ReadToEnd());
        ASSERT_TRUE(History().contains(UsbConnectionError)) << History().join(u'\n').toStdString();
        EXPECT_EQ(archive::Archive().RecordCount, 0u);

        ASSERT_EQ(sim.configure("timeout_at=0"), 0);
        ASSERT_TRUE(ReadToEnd());
        // The worker names the read in the panel after it has handed
        // the archive over.
        EXPECT_TRUE(PumpUntil([&] { return Panel(1) == QStringLiteral("Data readed (8)"); }))
            << Panel(1).toStdString();
        EXPECT_TRUE(ArchiveIsTheInstruments(8));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&archive::Archive().Index), int(archive::kIndexBytes)),
                  sim.index());
        EXPECT_EQ(form->StringGrid1->model().rowCount(), 2 + 8);
        EXPECT_EQ(sim.stat("malformed"), 0);
        EXPECT_EQ(sim.stat("unread"), 0);
        // The log records the clean-up after the failed exchange: the
        // instrument read empty, then given up.
        const QByteArray log = UsbLog();
        const qsizetype cleanedUp = log.indexOf(" LibUsb ReadData(), 16384 byte(s), ERROR LibUsb: ");
        EXPECT_GT(cleanedUp, 0) << log.toStdString();
        EXPECT_GT(log.indexOf(" Device closed! (DeviceHandle=NULL)\r\n", cleanedUp), cleanedUp);
        Close();
    }
}

TEST_F(DeviceRecoveryTest, AnInstrumentPluggedInWithoutANoticeIsReadByCtrlR)
{
    // Off the bus at the start-up check, on it from the next search; no
    // device notice ever comes.
    Start("appear_after=1; version=vlr 4.1TFT; records=6");
    EXPECT_EQ(device::ProgramDeviceState()->DeviceConnected.load(), 0);
    EXPECT_FALSE(UsbShown());

    PressCtrlR();
    // The command found the instrument and asked for the read before it
    // returned; the window showed the instrument on its way.
    EXPECT_TRUE(form->ArchiveReadUnderWay());
    EXPECT_TRUE(UsbShown());
    ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ArchiveIsTheInstruments(6));
    // The worker names the read in the panel after it has handed the
    // archive over.
    EXPECT_TRUE(PumpUntil([&] { return Panel(1) == QStringLiteral("Data readed (6)"); })) << Panel(1).toStdString();
    EXPECT_FALSE(History().contains(QStringLiteral("The device is not connected")));
    EXPECT_TRUE(History().contains(QStringLiteral("\"VELOR-4.1TFT\" is connected to the USB port")));
}

TEST_F(DeviceRecoveryTest, TheMaterialEditorFindsAnInstrumentPluggedInWithoutANoticeAndReadsItsTable)
{
    Start("appear_after=1; version=vlr 4.1TFT");
    form->AMaterialEdit->trigger();
    EXPECT_TRUE(UsbShown());
    EXPECT_EQ(Panel(0), QStringLiteral("The window for working with material names is open"));
    EXPECT_FALSE(History().contains(QStringLiteral("The device is not connected")));
    // The editor's own first read reaches the instrument.
    ASSERT_TRUE(PumpUntil([&] { return History().contains(QStringLiteral("Material parameters readed")); }))
        << History().join(u'\n').toStdString();
    const std::vector<quint8> row = device::ProgramDeviceState()->MaterialTable.row(24);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(row.data()), qsizetype(row.size())), sim.tableRow(0, 24));
}

TEST_F(DeviceRecoveryTest, AnInstrumentUnpluggedWhileIdleIsShownGoneAtTheNextCommand)
{
    struct Case {
        const char *name;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"Ctrl+R", [this] { PressCtrlR(); }},
        {"clock", [this] { form->AClockSynchro->trigger(); }},
    };
    const QString disconnected = QStringLiteral("Instrument disconnected from USB port");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartConnected("version=vlr 4.1TFT; records=4");
        ASSERT_TRUE(UsbShown());
        sim.unplug(); // and no device notice

        c.command();
        ASSERT_TRUE(PumpUntil([&] { return !UsbShown(); }));
        ASSERT_TRUE(PumpUntil([&] { return Panel(0) == disconnected; })) << Panel(0).toStdString();
        ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay() && device::ProgramDeviceState()->isIdle(); }));
        EXPECT_EQ(device::ProgramDeviceState()->DeviceConnected.load(), 0);
        EXPECT_EQ(Panel(2), QStringLiteral("      "));

        // The command after that knows there is none.
        c.command();
        EXPECT_FALSE(form->ArchiveReadUnderWay());
        EXPECT_EQ(Panel(0), QStringLiteral("The device is not connected"));
        Close();
    }
}

TEST_F(DeviceRecoveryTest, ACommandWaitingForTheInstrumentRefusesASecondTriggerAndKeepsTheWindowAlive)
{
    // The read: the second Ctrl+R comes while the first waits for the
    // connection check; one read is made.
    Start("appear_after=1; version=vlr 4.1TFT; records=3");
    QTimer::singleShot(0, form.get(), [this] { PressCtrlR(); });
    ASSERT_TRUE(ReadToEnd());
    EXPECT_EQ(History().count(QStringLiteral("Reading data from the device")), 1);
    EXPECT_EQ(History().count(QStringLiteral("Reading parameters...")), 1);
    EXPECT_TRUE(ArchiveIsTheInstruments(3));
    Close();

    // Without an instrument: the editor and the clock, each triggered a
    // second time during its wait; a timer of the window keeps running.
    Start("present=0");
    const QString editorOpen = QStringLiteral("The window for working with material names is open");
    int openWhenSecondCame = -1;
    QTimer::singleShot(100, form.get(), [&] {
        openWhenSecondCame = int(History().count(editorOpen));
        form->AMaterialEdit->trigger();
    });
    form->AMaterialEdit->trigger();
    // The second came during the first one's pause, which kept the
    // window's events going, and was refused.
    EXPECT_EQ(openWhenSecondCame, 0);
    EXPECT_EQ(History().count(QStringLiteral("The device is not connected")), 1);
    EXPECT_EQ(History().count(editorOpen), 1);
    QStringList materialEditors;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMaterials") && w->isVisible())
            materialEditors << w->objectName();
    EXPECT_EQ(materialEditors.size(), 1);

    QTimer::singleShot(0, form.get(), [this] { form->AClockSynchro->trigger(); });
    form->AClockSynchro->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(History().count(QStringLiteral("The device is not connected")), 2);
}
