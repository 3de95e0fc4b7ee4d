// The worker thread as the windows meet it: a QCoreApplication event loop
// on the test thread, the worker running against the simulated instrument,
// and every signal arriving as a queued call.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "device/Usbthread.h"
#include "platform/Language.h"
#include "platform/UdevMonitor.h"
#include "SimControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

#include "device/WorkerTestSupport.h"

using namespace device;

namespace {

using workertest::frame;
using workertest::pumpUntil;

// What reaches the window thread, in order.
class Watch : public QObject
{
public:
    QStringList calls;
    std::vector<ArchiveReadResult> results;

    void attach(USBThread &t)
    {
        const auto line = [this](const char *prefix) {
            return [this, prefix](const QString &s) { calls << QLatin1String(prefix) + s; };
        };
        connect(&t, &USBThread::generalText, this, line("general: "));
        connect(&t, &USBThread::linkText, this, line("link: "));
        connect(&t, &USBThread::historyText, this, line("history: "));
        connect(&t, &USBThread::linkPanelText, this, line("panel: "));
        connect(&t, &USBThread::usbErrorText, this, line("usb: "));
        connect(&t, &USBThread::instrumentNamed, this, line("named: "));
        connect(&t, &USBThread::progressStarted, this, [this](int m) { calls << QStringLiteral("progress start %1").arg(m); });
        connect(&t, &USBThread::progressStepped, this, [this](int p) { calls << QStringLiteral("progress %1").arg(p); });
        connect(&t, &USBThread::progressHidden, this, [this] { calls << QStringLiteral("progress hide"); });
        connect(&t, &USBThread::lampChanged, this, [this](Lamp c) {
            static const char *const names[] = {"red", "green", "black", "gray"};
            calls << QStringLiteral("lamp ") + QLatin1String(names[int(c)]);
        });
        connect(&t, &USBThread::deviceArrived, this, [this] { calls << QStringLiteral("arrived"); });
        connect(&t, &USBThread::deviceRemoved, this, [this] { calls << QStringLiteral("removed"); });
        connect(&t, &USBThread::archiveReadFinished, this, [this](const ArchiveReadResult &r) {
            results.push_back(r);
            // The window's rule: only a store that arrived whole replaces
            // the archive.
            if (r.outcome == ArchiveReadOutcome::Read && r.store)
                archive::Archive() = *r.store;
        });
    }
    bool has(const QString &call) const { return calls.contains(call); }
};

class WorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
    }
    void TearDown() override
    {
        thread.reset();
        platform::LangIndex = m_oldLang;
    }

    void make(std::chrono::milliseconds startDelay = std::chrono::milliseconds(0))
    {
        USBThread::Setup setup;
        setup.events = std::make_shared<SyncEvents>();
        setup.state = std::make_shared<DeviceState>();
        setup.autoClockSync = [this] { return autoClock.load(); };
        setup.timing.startDelay = startDelay;
        setup.timing.drainPause = std::chrono::milliseconds(0);
        thread = std::make_unique<USBThread>(std::move(setup));
        watch.attach(*thread);
    }

    // Starts the worker and lets it find the instrument and read its name.
    void startConnected()
    {
        make();
        thread->start();
        thread->requestDeviceCheck();
        ASSERT_TRUE(pumpUntil([this] {
            return std::any_of(watch.calls.begin(), watch.calls.end(),
                               [](const QString &c) { return c.startsWith(QLatin1String("named: ")); });
        }));
        ASSERT_TRUE(pumpUntil([this] { return thread->state()->isIdle(); }));
        watch.calls.clear();
    }

    ArchiveReadResult readArchive()
    {
        watch.results.clear();
        EXPECT_TRUE(thread->requestArchiveRead());
        EXPECT_TRUE(pumpUntil([this] { return !watch.results.empty(); }));
        EXPECT_FALSE(thread->archiveReadPending());
        return watch.results.empty() ? ArchiveReadResult{} : watch.results.front();
    }

    int m_oldLang = platform::LangIndex.exchange(1);
    SimControl sim;
    std::atomic<bool> autoClock{false};
    Watch watch;
    std::unique_ptr<USBThread> thread;
};

QByteArray archiveBytes()
{
    return QByteArray(reinterpret_cast<const char *>(&archive::Archive()), qsizetype(sizeof(archive::ArchiveStore)));
}

} // namespace

TEST_F(WorkerTest, ArrivalNamesTheInstrumentAndWithAutomaticClockSetsTheClockFirst)
{
    for (bool automatic : {true, false}) {
        sim.reset();
        ASSERT_EQ(sim.configure("version=vlr 4.1TFT"), 0);
        autoClock = automatic;
        watch.calls.clear();
        make();
        thread->start();
        thread->requestDeviceCheck();
        ASSERT_TRUE(pumpUntil([this] { return watch.has(QStringLiteral("named: VELOR-4.1TFT")); })) << automatic;
        ASSERT_TRUE(pumpUntil([this] { return thread->state()->isIdle(); }));
        QCoreApplication::processEvents();

        std::vector<QByteArray> frames;
        QStringList calls{QStringLiteral("arrived")};
        if (automatic) {
            const QByteArray clock = sim.clock();
            ASSERT_EQ(clock.size(), 6);
            frames = {frame({0x0A, 0xF5}), clock};
            calls << QStringLiteral("history: Time synchronization...") << QStringLiteral("lamp green")
                  << QStringLiteral("history: Time synchronized") << QStringLiteral("lamp gray");
        }
        frames.push_back(frame({0x02, 0xFD}));
        calls << QStringLiteral("named: VELOR-4.1TFT");
        EXPECT_EQ(sim.sent(), frames) << automatic;
        EXPECT_EQ(watch.calls, calls) << automatic;
        EXPECT_EQ(thread->state()->DeviceConnected.load(), 1);
        thread.reset();
    }
    // The window frames the name with its text 120, whose English form
    // begins with the closing mark and whose Russian form ends with the
    // opening one.
    EXPECT_EQ(InstrumentConnectedText(QStringLiteral("VELOR-4.1TFT"), QStringLiteral("\" is connected to the USB port"), 1),
              QStringLiteral("\"VELOR-4.1TFT\" is connected to the USB port"));
    EXPECT_EQ(InstrumentConnectedText(QStringLiteral("ВЕЛОР-4.1TFT"), QStringLiteral("К USB-порту подключен прибор \""), 0),
              QStringLiteral("К USB-порту подключен прибор \"ВЕЛОР-4.1TFT\""));
}

TEST_F(WorkerTest, EveryArchiveReadComesBackAndOnlyAWholeOneReplacesTheArchive)
{
    startConnected();
    const ArchiveReadResult first = readArchive();
    ASSERT_EQ(first.outcome, ArchiveReadOutcome::Read);
    EXPECT_EQ(first.recordCount, 5u);
    // The result text follows the outcome.
    EXPECT_TRUE(pumpUntil([this] { return watch.has(QStringLiteral("link: Data readed (5)")); }));
    EXPECT_TRUE(thread->events()->isSet(SyncEvent::DataReadedEvent));
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t slot = archive::RecordSlotByOrdinal(std::uint32_t(i));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&archive::Archive().Data[slot]), 8000), sim.record(i)) << i;
    }
    const QByteArray before = archiveBytes();

    // A time-out inside record 3, then the cable pulled inside record 1.
    for (const char *fault : {"timeout_at=23", "timeout_at=0; unplug_at=13"}) {
        ASSERT_EQ(sim.configure(fault), 0);
        watch.calls.clear();
        const ArchiveReadResult failed = readArchive();
        EXPECT_EQ(failed.outcome, ArchiveReadOutcome::LinkError) << fault;
        EXPECT_EQ(archiveBytes(), before) << fault;
        EXPECT_TRUE(watch.has(QStringLiteral("panel: Link Error"))) << fault;
        EXPECT_TRUE(watch.has(QStringLiteral("general: USB connection error. Turn off the device, restart the program")))
            << fault;
    }

    // The pulled cable is noticed at the next hot-plug notice.
    platform::UdevMonitor monitor;
    monitor.start(); // when udev can be reached here; the notices below are handled alike
    int notices = 0;
    QObject::connect(&monitor, &platform::UdevMonitor::usbDeviceChanged, [&] {
        ++notices;
        thread->requestDeviceCheck();
    });
    monitor.handleAction("change");
    monitor.handleAction("bind");
    EXPECT_EQ(notices, 0);
    monitor.handleAction("remove");
    EXPECT_EQ(notices, 1);
    ASSERT_TRUE(pumpUntil([this] { return watch.has(QStringLiteral("removed")); }));
    EXPECT_EQ(thread->state()->DeviceConnected.load(), 0);
    EXPECT_EQ(thread->state()->DeviceGeneration.load(), kGenerationNone);

    // Without an instrument the read still comes back.
    EXPECT_EQ(readArchive().outcome, ArchiveReadOutcome::NotConnected);
    EXPECT_EQ(archiveBytes(), before);

    // Plugged in again: found, named, readable.
    ASSERT_EQ(sim.configure("unplug_at=0"), 0);
    sim.replug();
    watch.calls.clear();
    monitor.handleAction("add");
    ASSERT_TRUE(pumpUntil([this] { return watch.has(QStringLiteral("named: VELOR-4.1TFT v2.05")); }));
    EXPECT_EQ(readArchive().outcome, ArchiveReadOutcome::Read);
}

TEST_F(WorkerTest, ACheckAnswersItsRequestAndFindsAnInstrumentThatCameWithoutANotice)
{
    // Off the bus at the first search, on it from the second: plugged in
    // after the start, and nothing tells the program.
    ASSERT_EQ(sim.configure("appear_after=1"), 0);
    make();
    std::vector<quint64> answered;
    QStringList seenAtAnswer;
    QObject::connect(thread.get(), &USBThread::deviceChecked, &watch, [&](quint64 done) {
        answered.push_back(done);
        seenAtAnswer = watch.calls;
    });
    // Asked for before the worker runs: answered once it does.
    const quint64 first = thread->requestDeviceCheck();
    thread->start();
    ASSERT_TRUE(pumpUntil([&] { return !answered.empty(); }));
    EXPECT_EQ(answered, std::vector<quint64>{first});
    EXPECT_EQ(thread->deviceChecksDone(), first);
    EXPECT_EQ(thread->state()->DeviceConnected.load(), 0);
    EXPECT_TRUE(seenAtAnswer.isEmpty());

    const quint64 second = thread->requestDeviceCheck();
    EXPECT_GT(second, first);
    ASSERT_TRUE(pumpUntil([&] { return answered.back() >= second; }));
    // The arrival reached the window before the check's end did.
    EXPECT_EQ(seenAtAnswer, QStringList{QStringLiteral("arrived")});
    EXPECT_EQ(thread->state()->DeviceConnected.load(), 1);
    ASSERT_TRUE(pumpUntil([this] { return watch.has(QStringLiteral("named: VELOR-4.1TFT v2.05")); }));
    EXPECT_EQ(readArchive().outcome, ArchiveReadOutcome::Read);
}

TEST_F(WorkerTest, AResetKeepsACheckThatIsStillAwaited)
{
    make(); // not started: requests stay pending
    thread->events()->set(SyncEvent::MtrRdEvent);
    thread->ResetSyncEvents();
    EXPECT_FALSE(thread->events()->isSet(SyncEvent::CheckDeviceConnect)); // nobody waits for one

    const quint64 check = thread->requestDeviceCheck();
    thread->ResetSyncEvents();
    EXPECT_FALSE(thread->events()->isSet(SyncEvent::MtrRdEvent));
    EXPECT_TRUE(thread->events()->isSet(SyncEvent::CheckDeviceConnect));
    thread->start();
    EXPECT_TRUE(pumpUntil([&] { return thread->deviceChecksDone() >= check; }));
}

TEST_F(WorkerTest, AQueuedReadIsTakenOnceAndAResetDropsItWithAnOutcome)
{
    make(); // not started: the request stays queued
    EXPECT_TRUE(thread->requestArchiveRead());
    EXPECT_FALSE(thread->requestArchiveRead());
    EXPECT_TRUE(thread->archiveReadPending());
    EXPECT_TRUE(thread->events()->isSet(SyncEvent::DataRdEvent));

    thread->ResetSyncEvents();
    EXPECT_FALSE(thread->events()->isSet(SyncEvent::DataRdEvent));
    EXPECT_FALSE(thread->archiveReadPending());
    // Given from the event loop, not from inside the reset.
    EXPECT_TRUE(watch.results.empty());
    ASSERT_TRUE(pumpUntil([this] { return !watch.results.empty(); }));
    ASSERT_EQ(watch.results.size(), 1u);
    EXPECT_EQ(watch.results[0].outcome, ArchiveReadOutcome::Dropped);
}

TEST_F(WorkerTest, AStopEndsAnIdleOrStartingWorker)
{
    make();
    thread->start();
    ASSERT_TRUE(pumpUntil([this] { return thread->state()->isIdle(); }));
    EXPECT_TRUE(thread->stopAndWait(5000));
    EXPECT_TRUE(thread->isFinished());

    // The start-up pause gives way to the stop too.
    make(std::chrono::milliseconds(600000));
    thread->start();
    EXPECT_TRUE(thread->stopAndWait(5000));
    EXPECT_EQ(thread->state()->LinkState.load(), quint32(LinkStarting));
}

TEST_F(WorkerTest, AStopDuringALongReadEndsItAtTheNextTransfer)
{
    ASSERT_EQ(sim.configure("records=1024"), 0);
    startConnected();
    const QByteArray before = archiveBytes();
    const int transfersBefore = sim.stat("transfers");
    // Stop from the worker's own side the moment record 8 is in.
    USBThread *worker = thread.get();
    QObject::connect(
        worker, &USBThread::progressStepped, worker,
        [worker](int position) {
            if (position >= 8)
                worker->requestStop();
        },
        Qt::DirectConnection);
    ASSERT_TRUE(thread->requestArchiveRead());
    ASSERT_TRUE(thread->wait(QDeadlineTimer(60000)));
    ASSERT_TRUE(pumpUntil([this] { return !watch.results.empty(); }));
    EXPECT_EQ(watch.results[0].outcome, ArchiveReadOutcome::Dropped);
    EXPECT_EQ(archiveBytes(), before);
    // The index (5 transfers) and 9 records (5 each); the rest of the 1024
    // never went over the cable, and no error path ran.
    EXPECT_EQ(sim.stat("transfers") - transfersBefore, 5 + 9 * 5);
    EXPECT_FALSE(watch.has(QStringLiteral("panel: Link Error")));
    EXPECT_FALSE(thread->events()->isSet(SyncEvent::DataReadedEvent));
}
