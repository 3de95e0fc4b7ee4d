// The screenshot window with the real device worker against the simulated
// instrument in this process: the picture is the instrument's screen, the
// automatic save holds it, and with automatic clock setting the clock is
// set right after the read.

#include "common/QtTestApplication.h"
#include "support_screenshot.h"

#include "device/SimControl.h"
#include "device/UsbTextTable.h"
#include "device/Usbthread.h"
#include "screenshot/ScreenshotImage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QImageReader>

#include <atomic>

using namespace screenshot;
using velortest::PumpUntil;
using velortest::WindowHarness;

namespace {

QByteArray Frame(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
    }
    void TearDown() override { thread.reset(); }

    void startConnected()
    {
        device::USBThread::Setup setup;
        setup.events = std::make_shared<device::SyncEvents>();
        setup.state = std::make_shared<device::DeviceState>();
        setup.autoClockSync = [this] { return autoClock.load(); };
        setup.timing.startDelay = std::chrono::milliseconds(0);
        setup.timing.drainPause = std::chrono::milliseconds(0);
        thread = std::make_unique<device::USBThread>(std::move(setup));
        thread->start();
        thread->requestDeviceCheck();
        ASSERT_TRUE(PumpUntil([this] { return thread->state()->isConnected() && thread->state()->isIdle(); }));
        // The version read that follows the arrival.
        ASSERT_TRUE(PumpUntil([this] { return sim.stat("closes") >= 1 && thread->state()->isIdle(); }));
    }

    Context context(WindowHarness &h)
    {
        Context c = h.context();
        c.Link = LinkOf(thread.get());
        return c;
    }

    // The instrument's screen as the simulator holds it.
    device::ScreenImage simScreen()
    {
        device::ScreenImage screen{};
        for (int line = 0; line < 320; ++line) {
            const QByteArray bytes = sim.screenLine(line);
            EXPECT_EQ(bytes.size(), 484);
            std::copy_n(bytes.constData(), 480, reinterpret_cast<char *>(screen.data()) + line * 480);
        }
        return screen;
    }

    SimControl sim;
    std::atomic<bool> autoClock{false};
    std::unique_ptr<device::USBThread> thread;
};

} // namespace

TEST_F(CaptureTest, PictureIsTheInstrumentsScreenAndIsSaved)
{
    for (bool automaticClock : {true, false}) {
        sim.reset();
        autoClock = automaticClock;
        startConnected();
        const int sentBefore = int(sim.sent().size());
        const int clocksBefore = sim.stat("clock_sets");

        WindowHarness h;
        TfrmScreenshot *w = ShowScreenshotWindow(nullptr, context(h));
        h.opened << w;
        ASSERT_TRUE(PumpUntil([&] { return !h.statuses.isEmpty() && !w->Capturing(); }));
        ASSERT_TRUE(PumpUntil([&] { return thread->state()->isIdle(); }));

        const device::ScreenImage screen = simScreen();
        EXPECT_EQ(w->ScreenData(), screen);
        const QImage expected = ScreenPicture(screen, false);
        EXPECT_EQ(w->CurrentImage(), expected);
        // A few pixels worked out by hand from the simulator's pattern:
        // word(x, y) = (x*31/239) << 11 | (y*63/319) << 5 | (x+y) & 31.
        EXPECT_EQ(w->CurrentImage().pixel(2, 2), qRgb(0, 0, 0));                   // word 0x0000
        EXPECT_EQ(w->CurrentImage().pixel(2 + 239, 2 + 319), qRgb(255, 255, 115)); // 0xFFEE
        EXPECT_EQ(w->CurrentImage().pixel(2 + 1, 2), qRgb(0, 0, 8));               // 0x0001

        const QString path = h.docDir + "Screenshot.png";
        ASSERT_TRUE(QFileInfo(path).isFile());
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32), expected);
        EXPECT_TRUE(h.errors.isEmpty());

        // 320 line requests, then the clock when it is set automatically.
        const std::vector<QByteArray> sent = sim.sent();
        ASSERT_GE(int(sent.size()), sentBefore + 320);
        for (int line = 0; line < 320; ++line)
            ASSERT_EQ(sent[std::size_t(sentBefore + line)], Frame({0x09, 0xF6, line & 0xFF, line >> 8})) << line;
        if (automaticClock) {
            ASSERT_TRUE(PumpUntil([&] { return sim.stat("clock_sets") == clocksBefore + 1 && thread->state()->isIdle(); }));
            const std::vector<QByteArray> all = sim.sent();
            ASSERT_EQ(int(all.size()), sentBefore + 322);
            EXPECT_EQ(all[std::size_t(sentBefore + 320)], Frame({0x0A, 0xF5}));
            EXPECT_EQ(all.back(), sim.clock());
        } else {
            EXPECT_EQ(int(sent.size()), sentBefore + 320);
            EXPECT_EQ(sim.stat("clock_sets"), clocksBefore);
        }
        thread.reset();
    }
}

TEST_F(CaptureTest, LinkFailureShowsAndSavesNothing)
{
    startConnected();
    // The program's own time-out: a failed read sets no completion, so the
    // first wait runs to its end; the second has all the time a loaded
    // machine needs.
    WindowHarness h;
    TfrmScreenshot *w = ShowScreenshotWindow(nullptr, context(h));
    h.opened << w;
    w->Timer1->stop();

    // The tenth transfer of the read times out: no picture arrives.
    ASSERT_EQ(sim.configure("timeout_at=10"), 0);
    w->BtnGetPictureClick();
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});
    EXPECT_TRUE(h.docFiles().isEmpty());
    EXPECT_TRUE(h.statuses.isEmpty());
    // The capture comes back once the worker is idle again.
    ASSERT_TRUE(PumpUntil([&] { return thread->state()->isIdle(); }));
    ASSERT_TRUE(PumpUntil([&] { return w->BtnGetPicture->isEnabled(); }));

    // The instrument answers again: the next read brings the whole screen.
    sim.reset();
    w->BtnGetPictureClick();
    EXPECT_EQ(w->ScreenData(), simScreen());
    EXPECT_TRUE(QFileInfo(h.docDir + "Screenshot.png").isFile());
}

TEST_F(CaptureTest, ASlowCaptureThatGoesOnIsShownAndSaved)
{
    // 10 ms a transfer: the 640 transfers of the screen take 6.4 s, longer
    // than the wait for an instrument that does not answer; the picture is
    // waited for to its end.
    startConnected();
    ASSERT_EQ(sim.configure("transfer_delay_ms=10"), 0);
    QStringList texts;
    QObject receiver;
    QObject::connect(thread.get(), &device::USBThread::linkText, &receiver, [&](const QString &t) { texts << t; });
    WindowHarness h;
    ASSERT_EQ(h.captureTimeoutMs, 5000);
    TfrmScreenshot *w = ShowScreenshotWindow(nullptr, context(h));
    h.opened << w;
    w->Timer1->stop();
    QElapsedTimer took;
    took.start();
    w->BtnGetPictureClick();
    EXPECT_GE(took.elapsed(), 6400); // slower than the wait's limit

    const device::ScreenImage screen = simScreen();
    EXPECT_EQ(w->ScreenData(), screen);
    EXPECT_EQ(w->CurrentImage(), ScreenPicture(screen, false));
    const QString path = h.docDir + "Screenshot.png";
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QImageReader(path).read().convertToFormat(QImage::Format_RGB32), ScreenPicture(screen, false));
    EXPECT_FALSE(w->WorkerBusy());
    ASSERT_TRUE(PumpUntil([&] { return texts.contains(device::usbText(device::TxtScreenshotReaded)); }));
}

TEST_F(CaptureTest, ACaptureWhoseInstrumentStopsAnsweringEndsInTheTimeOutAndIsNeverCalledRead)
{
    startConnected();
    // The instrument stops answering at the request of line 10 (transfers
    // counted from here, two a line).
    ASSERT_EQ(sim.configure("transfer_delay_ms=0"), 0);
    TransferStall stall;
    sim.setTransferHook([&](long transfer, int, bool) {
        if (transfer == 21)
            stall.hold();
    });
    QStringList texts;
    QObject receiver;
    for (const auto signal : {&device::USBThread::generalText, &device::USBThread::linkText})
        QObject::connect(thread.get(), signal, &receiver, [&](const QString &t) { texts << t; });
    // The window's own limit: the hold lasts until released, however long.
    WindowHarness h;
    TfrmScreenshot *w = ShowScreenshotWindow(nullptr, context(h));
    h.opened << w;
    w->Timer1->stop();
    w->BtnGetPictureClick();
    ASSERT_TRUE(stall.held);

    // The window's failure: no picture, nothing saved, no text of its own;
    // the capture waits for the worker.
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});
    EXPECT_TRUE(h.docFiles().isEmpty());
    EXPECT_TRUE(h.statuses.isEmpty());
    EXPECT_TRUE(w->WorkerBusy());

    // The instrument answers again: the read dropped ends at its next
    // transfer as a link error, and is never called read.
    stall.release();
    ASSERT_TRUE(PumpUntil([&] { return thread->state()->isIdle() && w->BtnGetPicture->isEnabled(); }));
    ASSERT_TRUE(PumpUntil([&] { return texts.contains(device::usbText(device::TxtUsbConnectionError)); }))
        << texts.join(u'\n').toStdString();
    EXPECT_FALSE(texts.contains(device::usbText(device::TxtScreenshotReaded)));
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});
    EXPECT_TRUE(h.docFiles().isEmpty());
    sim.setTransferHook({});
}
