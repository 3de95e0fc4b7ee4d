// The main window and the device link where they meet at a fault
// (offscreen, the real worker thread, the simulated instrument): a failed
// transfer is shown at once, before the drain that follows it; closing the
// window during a table write leaves the instrument with the whole new
// table; an instrument swapped for an older one with no device notice
// refuses the first clock command and the first editor with their own
// texts. Where a step must be caught in the middle, the simulator's
// transfer hook holds the worker there: nothing here waits for time.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "common/TempHome.h"
#include "device/DeviceState.h"
#include "device/SimControl.h"
#include "device/UsbTextTable.h"
#include "device/Usbthread.h"
#include "mainwindow/Formmain.h"
#include "mainwindow/Messages.h"
#include "support_device.h"
#include "support_window.h"
#include "platform/Language.h"
#include "platform/widgets/EditableGrid.h"
#include "platform/widgets/StatusBar.h"
#include "reftables/DefaultTables.h"
#include "reftables/EditorContext.h"
#include "reftables/Materials.h"
#include "reftables/TableWriteWait.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

using devicewindow::PumpUntil;
using devicewindow::SimulatedInstrumentApplication;

const auto *const application = ::testing::AddGlobalTestEnvironment(new SimulatedInstrumentApplication);

QString UsbText(int entry) { return device::usbText(entry); }

bool Idle() { return device::ProgramDeviceState()->isIdle(); }

class DeviceLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicewindow::UseSimulator(sim);
        if (HasFatalFailure())
            return;
        Speak(1);
        Close();
    }
    void TearDown() override
    {
        form.reset();
        sim.reset();
        platform::LangIndex = 1;
    }

    // No window; the instrument, the shared state and the archive as at
    // the program's start.
    void Close()
    {
        form.reset();
        devicewindow::ResetProgramState(sim);
    }
    // The window as the program makes it, once its worker has named the
    // instrument and is idle.
    void StartConnected(const char *simSettings)
    {
        ASSERT_EQ(sim.configure(simSettings), 0);
        form = std::make_unique<TForm1>();
        form->FormCreate();
        form->CreateStatusHistoryWindow();
        ASSERT_TRUE(PumpUntil([&] { return Panel(0).contains(QLatin1String("\"")); })) << Panel(0).toStdString();
        ASSERT_TRUE(PumpUntil(Idle));
    }

    // The interface language of the next window: 0 Russian, 1 English.
    void Speak(int lang)
    {
        home.WriteSettings(lang == 0 ? "[Config]\r\nLangId=Rus\r\nClockSynchro=N\r\n"
                                     : "[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n");
    }

    QString Panel(int panel) const { return form->StatusBar1->panelText(panel); }
    QStringList History() const
    {
        return devicewindow::HistoryLines(*form);
    }
    bool ArchiveIsTheInstruments(std::uint32_t count)
    {
        if (archive::Archive().RecordCount != count)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t slot = archive::RecordSlotByOrdinal(archive::Archive(), i);
            if (QByteArray(reinterpret_cast<const char *>(&archive::Archive().Data[slot]), 8000) != sim.record(int(i)))
                return false;
        }
        return true;
    }
    // A picture of the window for the eye, where the test is asked to.
    void Shot(const QString &name)
    {
        const QByteArray folder = qgetenv("VELOR_DEVICE_SHOTS");
        if (folder.isEmpty())
            return;
        // At a usual desktop size: the status panels as wide as the user sees them.
        form->resize(1024, 600);
        form->FormResize(nullptr);
        form->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    velortest::TempHome home;
    SimControl sim;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(DeviceLinkTest, AFailedTransferIsShownWithTheBarGoneWhileTheDrainStillRuns)
{
    for (const int lang : {1, 0}) {
        SCOPED_TRACE(lang);
        Speak(lang);
        // 40 series; after the fault the instrument sends the rest of what
        // it held, then 64 bytes a read without end.
        StartConnected("version=vlr 4.1TFT; records=40; keep_unread=1; trickle=64");
        TransferStall drain;
        sim.setTransferHook([&](long, int endpoint, bool trickling) {
            if (trickling && endpoint == 0x82)
                drain.hold();
        });
        ASSERT_EQ(sim.configure("timeout_at=60"), 0); // in series 11, the progress bar up
        form->AGaugeRead->trigger();
        ASSERT_TRUE(PumpUntil([&] { return drain.held.load(); }));

        // The drain is held at its first read of the trickle: the window
        // already shows the failure, over no progress bar, with the red lamp.
        const platform::StatusBar *bar = form->StatusBar1;
        ASSERT_TRUE(PumpUntil([&] {
            return Panel(1) == UsbText(device::TxtLinkError) && bar->progressBar()->isHidden()
                   && bar->lampColor() == platform::StatusBar::lampRed();
        })) << Panel(1).toStdString();
        EXPECT_EQ(sim.stat("trickling"), 1);
        EXPECT_TRUE(form->ArchiveReadUnderWay()); // the read has not ended
        EXPECT_FALSE(History().contains(UsbText(device::TxtUsbConnectionError)));
        Shot(lang == 1 ? QStringLiteral("link-error-english") : QStringLiteral("link-error-russian"));
        drain.release();

        // The drain ends at its time limit, the link is given up, and the
        // program is ready for the next command, which reads the archive.
        ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay() && Idle(); }));
        EXPECT_EQ(Panel(0), UsbText(device::TxtUsbConnectionError));
        EXPECT_EQ(sim.stat("open_handles"), 0);
        sim.setTransferHook({});
        ASSERT_EQ(sim.configure("timeout_at=0"), 0);
        form->AGaugeRead->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !form->ArchiveReadUnderWay(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(ArchiveIsTheInstruments(40));
        EXPECT_EQ(sim.stat("malformed"), 0);
        Close();
    }
}

TEST_F(DeviceLinkTest, ClosingTheWindowDuringATableWriteWaitsForItsLastRow)
{
    for (const int lang : {1, 0}) {
        SCOPED_TRACE(lang);
        Speak(lang);
        StartConnected("version=vlr 4.1TFT");
        form->AMaterialEdit->trigger();
        ASSERT_TRUE(PumpUntil([] {
            return reftables::frmMaterials && !reftables::frmMaterials->StringGridMaterialParam()->model().cell(1, 1).isEmpty()
                   && Idle() && !reftables::frmMaterials->busy();
        }));
        reftables::TfrmMaterials *editor = reftables::frmMaterials;
        editor->ButtonDefaultClick();
        const QByteArray archiveBefore(reinterpret_cast<const char *>(&archive::Archive()), sizeof(archive::ArchiveStore));

        // The instrument stops answering as the fifth row goes out. The window
        // is closed then; from inside the close's wait a read of the archive is
        // asked for, and then the instrument answers again.
        TransferStall slow;
        sim.setTransferHook([&](long, int, bool) {
            if (sim.stat("material_writes") == 4)
                slow.hold();
        });
        bool closing = false;
        bool closed = false;
        bool competed = false;
        QString panelInWait;
        QStringList historyInWait;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (closing || !slow.held)
                return;
            closing = true;
            closed = form->close();
        });
        QTimer inWait;
        inWait.setInterval(5);
        QObject::connect(&inWait, &QTimer::timeout, [&] {
            if (competed || !reftables::WaitingForTableWrite())
                return;
            competed = true;
            panelInWait = Panel(0);
            historyInWait = History();
            Shot(lang == 1 ? QStringLiteral("closing-english") : QStringLiteral("closing-russian"));
            form->AGaugeRead->trigger();
            slow.release();
        });
        closer.start();
        inWait.start();
        editor->btnToDeviceClick();
        closer.stop();
        inWait.stop();

        ASSERT_TRUE(closing);
        EXPECT_TRUE(competed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(panelInWait, UsbText(device::TxtWaitingForWrite));
        EXPECT_EQ(historyInWait.count(UsbText(device::TxtWaitingForWrite)), 1);
        ASSERT_TRUE(form->DeviceThread);
        EXPECT_TRUE(form->DeviceThread->isFinished());
        // Every row reached the instrument: it holds the whole new table.
        EXPECT_EQ(sim.stat("material_writes"), 25);
        const std::vector<quint8> defaults = reftables::DefaultTable(device::TableKind::Material);
        for (int r = 0; r < 25; ++r) {
            const QByteArray row = sim.tableRow(0, r);
            ASSERT_EQ(row.size(), 56);
            EXPECT_EQ(row.left(52), QByteArray(reinterpret_cast<const char *>(defaults.data()) + r * 56, 52)) << r;
        }
        // The read asked for meanwhile was not made.
        QCoreApplication::processEvents();
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(&archive::Archive()), sizeof(archive::ArchiveStore))
                    == archiveBefore);
        sim.setTransferHook({});
        Close();
    }
}

TEST_F(DeviceLinkTest, AfterASwapToTheOlderGenerationWithNoNoticeTheFirstClockCommandAndEditorAreRefused)
{
    windowsupport::Answerer answers;

    // The clock: the worker finds the older instrument and sends nothing.
    StartConnected("version=vlr 4.1TFT");
    ASSERT_EQ(sim.configure("swap_generation=1"), 0);
    std::size_t sent = sim.sent().size();
    form->AClockSynchro->trigger();
    ASSERT_TRUE(PumpUntil([&] { return Panel(0) == UiText(device::UiClockUnsupported); })) << Panel(0).toStdString();
    EXPECT_EQ(sim.stat("clock_sets"), 0);
    EXPECT_EQ(sim.sent().size(), sent);
    EXPECT_TRUE(answers.messages.empty());
    Close();

    // The material editor: its first read is refused with the editor's own
    // text, at once, and nothing is sent.
    StartConnected("version=vlr 4.1TFT");
    ASSERT_EQ(sim.configure("swap_generation=1"), 0);
    sent = sim.sent().size();
    form->AMaterialEdit->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !answers.messages.empty(); }));
    EXPECT_EQ(answers.messages[0].text, UiText(device::UiMaterialsUnsupported));
    EXPECT_EQ(answers.messages[0].icon, QMessageBox::Warning);
    ASSERT_TRUE(PumpUntil([&] { return Panel(0) == UiText(device::UiMaterialsUnsupported); }));
    EXPECT_EQ(sim.sent().size(), sent);
    ASSERT_TRUE(PumpUntil(Idle));
    EXPECT_EQ(answers.messages.size(), 1u);
    if (reftables::frmMaterials)
        reftables::frmMaterials->close();

    // From now on the window itself knows: the object editor is refused
    // with its text, without a window.
    form->AObjectEdit->trigger();
    EXPECT_EQ(Panel(0), UiText(device::UiObjectsUnsupported));
    EXPECT_EQ(answers.messages.size(), 1u);
}

TEST_F(DeviceLinkTest, ATableWhoseChecksumsNeverComeRightIsNamedInTheUsersLanguage)
{
    windowsupport::Answerer answers;
    for (const int lang : {1, 0}) {
        SCOPED_TRACE(lang);
        Speak(lang);
        StartConnected("version=vlr 4.1TFT; bad_crc=always");
        form->AObjectEdit->trigger();
        // The editor's first read: its warning, and the worker's text in
        // status panel 0 that names what happened, not the cable.
        ASSERT_TRUE(PumpUntil([&] { return !answers.messages.empty(); }));
        EXPECT_EQ(answers.messages[0].text, UiText(reftables::TxtCantRead));
        ASSERT_TRUE(PumpUntil([&] { return Panel(0) == UsbText(device::TxtDataCheckFailed); })) << Panel(0).toStdString();
        ASSERT_TRUE(PumpUntil(Idle));
        EXPECT_TRUE(History().contains(UsbText(device::TxtDataCheckFailed)));
        EXPECT_FALSE(History().contains(UsbText(device::TxtUsbConnectionError)));
        EXPECT_FALSE(History().contains(UsbText(device::TxtLinkError)));
        Shot(lang == 1 ? QStringLiteral("data-check-english") : QStringLiteral("data-check-russian"));
        answers.messages.clear();
        Close();
    }
}
