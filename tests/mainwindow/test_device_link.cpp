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
#include "screenshot/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <cstring>
#include <functional>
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
    // The material editor opened from the menu, its first read done, the
    // default table in its grid; null when it did not come.
    reftables::TfrmMaterials *EditorWithDefaults()
    {
        form->AMaterialEdit->trigger();
        if (!PumpUntil([] {
                return reftables::frmMaterials
                       && !reftables::frmMaterials->StringGridMaterialParam()->model().cell(1, 1).isEmpty() && Idle()
                       && !reftables::frmMaterials->busy();
            }))
            return nullptr;
        reftables::frmMaterials->ButtonDefaultClick();
        return reftables::frmMaterials;
    }
    // The instrument stops answering as the fifth row of a material write
    // goes out, until the stall is released.
    void HoldAtTheFifthRow(TransferStall &slow)
    {
        sim.setTransferHook([this, &slow](long, int, bool) {
            if (sim.stat("material_writes") == 4)
                slow.hold();
        });
    }
    // How a close of the window during a table write went.
    struct CloseDuringWrite
    {
        bool began = false;    // the close was asked for
        bool returned = false; // and has returned
        bool closed = false;   // with the window closed
    };
    // Writes the editor's table; once the stall holds the write, the window
    // is closed, and inside the close's wait for the write `inWait` runs
    // once (it releases the stall). `watch`, when given, points to the
    // close's state while the write runs.
    CloseDuringWrite WriteAndCloseWhenHeld(reftables::TfrmMaterials *editor, const TransferStall &slow,
                                           const std::function<void()> &inWait,
                                           const CloseDuringWrite **watch = nullptr)
    {
        CloseDuringWrite close;
        if (watch)
            *watch = &close;
        bool waited = false;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (close.began || !slow.held)
                return;
            close.began = true;
            close.closed = form->close();
            close.returned = true;
        });
        QTimer waiting;
        waiting.setInterval(5);
        QObject::connect(&waiting, &QTimer::timeout, [&] {
            if (waited || !reftables::WaitingForTableWrite())
                return;
            waited = true;
            inWait();
        });
        closer.start();
        waiting.start();
        editor->btnToDeviceClick();
        if (watch)
            *watch = nullptr;
        return close;
    }
    // A picture of the window for the eye, where the test is asked to.
    void Shot(const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("VELOR_DEVICE_SHOTS"))
            return;
        // At a usual desktop size: the status panels as wide as the user sees them.
        form->resize(1024, 600);
        form->FormResize(nullptr);
        ShotOf(form.get(), name);
    }
    static void ShotOf(QWidget *widget, const QString &name)
    {
        const QByteArray folder = qgetenv("VELOR_DEVICE_SHOTS");
        if (folder.isEmpty() || !widget)
            return;
        widget->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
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
        reftables::TfrmMaterials *editor = EditorWithDefaults();
        ASSERT_TRUE(editor);
        const QByteArray archiveBefore(reinterpret_cast<const char *>(&archive::Archive()), sizeof(archive::ArchiveStore));

        // The instrument stops answering as the fifth row goes out. The window
        // is closed then; from inside the close's wait a read of the archive is
        // asked for, and then the instrument answers again.
        TransferStall slow;
        HoldAtTheFifthRow(slow);
        bool competed = false;
        QString panelInWait;
        QStringList historyInWait;
        const CloseDuringWrite close = WriteAndCloseWhenHeld(editor, slow, [&] {
            competed = true;
            panelInWait = Panel(0);
            historyInWait = History();
            Shot(lang == 1 ? QStringLiteral("closing-english") : QStringLiteral("closing-russian"));
            form->AGaugeRead->trigger();
            slow.release();
        });

        ASSERT_TRUE(close.began);
        EXPECT_TRUE(competed);
        EXPECT_TRUE(close.closed);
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

TEST_F(DeviceLinkTest, ClosingTheWindowDuringATableWriteThatFailsTellsTheFailureBeforeTheProgramEnds)
{
    windowsupport::Answerer answers;
    for (const int lang : {1, 0}) {
        SCOPED_TRACE(lang);
        devicewindow::ClearQuitRequest();
        Speak(lang);
        StartConnected("version=vlr 4.1TFT");
        reftables::TfrmMaterials *editor = EditorWithDefaults();
        ASSERT_TRUE(editor);
        std::vector<QByteArray> before;
        for (int r = 0; r < 25; ++r)
            before.push_back(sim.tableRow(0, r));

        // The window is closed while the fifth row is held; then the length
        // word of row 15 times out (the write's transfers are three a row,
        // counted from here).
        ASSERT_EQ(sim.configure("timeout_at=44"), 0);
        TransferStall slow;
        HoldAtTheFifthRow(slow);
        bool toldWhileClosing = false;
        bool workerEndedWhenTold = false;
        const CloseDuringWrite *watched = nullptr;
        answers.inside = [&](const windowsupport::Message &) {
            toldWhileClosing = watched && watched->began && !watched->returned;
            workerEndedWhenTold = form->DeviceThread && form->DeviceThread->isFinished();
            ShotOf(QApplication::activeModalWidget(),
                   lang == 1 ? QStringLiteral("write-failed-at-close-english") : QStringLiteral("write-failed-at-close-russian"));
        };
        const CloseDuringWrite close = WriteAndCloseWhenHeld(editor, slow, [&] { slow.release(); }, &watched);

        // One box, shown while the close was still on its way, after the
        // worker had ended: the failure and what it left on the instrument.
        ASSERT_TRUE(close.returned);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text,
                  UiText(reftables::TxtCantWrite) + u'\n' + UsbText(device::TxtTablePartlyWritten));
        EXPECT_EQ(answers.messages[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(toldWhileClosing);
        EXPECT_TRUE(workerEndedWhenTold);
        // Rows 1 to 14 are new, 15 to 25 as they were.
        EXPECT_EQ(sim.stat("material_writes"), 14);
        const std::vector<quint8> defaults = reftables::DefaultTable(device::TableKind::Material);
        for (int r = 0; r < 25; ++r) {
            const QByteArray row = sim.tableRow(0, r);
            ASSERT_EQ(row.size(), 56);
            if (r < 14)
                EXPECT_EQ(row.left(52), QByteArray(reinterpret_cast<const char *>(defaults.data()) + r * 56, 52)) << r;
            else
                EXPECT_EQ(row, before[std::size_t(r)]) << r;
        }
        sim.setTransferHook({});
        answers.messages.clear();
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

TEST_F(DeviceLinkTest, AfterASwapToTheNewerGenerationWithNoNoticeTheFirstClockCommandEditorAndCaptureWork)
{
    windowsupport::Answerer answers;
    struct Case
    {
        const char *name;
        QAction *TForm1::*action;
        std::function<bool()> done;
    };
    const QByteArray firstScreenLine = sim.screenLine(0).left(480);
    const Case cases[] = {
        {"clock", &TForm1::AClockSynchro, [&] { return sim.stat("clock_sets") == 1 && Idle(); }},
        {"material editor", &TForm1::AMaterialEdit,
         [] {
             return reftables::frmMaterials
                    && reftables::frmMaterials->StringGridMaterialParam()->model().cell(2, 1) == QLatin1String("Material 1")
                    && Idle();
         }},
        {"screen capture", &TForm1::AScreenshot,
         [&] {
             const screenshot::TfrmScreenshot *w = screenshot::frmScreenshot();
             return w && !w->Capturing()
                    && QByteArray(reinterpret_cast<const char *>(w->ScreenData().data()), 480) == firstScreenLine && Idle();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The older instrument, known as such; then the newer one in its
        // place, and no device notice.
        StartConnected("generation=1");
        ASSERT_EQ(device::ProgramDeviceState()->DeviceGeneration.load(), device::kGenerationOld);
        ASSERT_EQ(sim.configure("swap_generation=2"), 0);
        (form.get()->*c.action)->trigger();
        EXPECT_TRUE(PumpUntil(c.done)) << Panel(0).toStdString();
        EXPECT_EQ(device::ProgramDeviceState()->DeviceGeneration.load(), device::kGenerationNew);
        for (const int refusal : {device::UiMaterialsUnsupported, device::UiObjectsUnsupported,
                                  device::UiScreenshotUnsupported, device::UiClockUnsupported})
            EXPECT_FALSE(History().contains(UiText(refusal))) << refusal;
        EXPECT_TRUE(answers.messages.empty());
        Close();
    }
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
