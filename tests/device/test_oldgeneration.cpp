// An older-generation instrument as the windows meet it through the worker
// thread: its version, its archive read as one block and converted into a
// new store, what happens when its directory or its archive arrive short
// or empty, and the newer commands it must never get.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "archive/OldArchive.h"
#include "archive/PStr.h"
#include "archive/ProjectFile.h"
#include "device/Usbthread.h"
#include "platform/Language.h"
#include "SimControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "device/WorkerTestSupport.h"

using namespace device;

namespace {

using workertest::frame;
using workertest::pumpUntil;

QByteArray asBytes(const void *data, std::size_t size)
{
    return QByteArray(static_cast<const char *>(data), qsizetype(size));
}

std::span<const std::uint8_t> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())};
}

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
        connect(&t, &USBThread::archiveReadFinished, this,
                [this](const ArchiveReadResult &r) { results.push_back(r); });
    }
    int named() const
    {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [](const QString &c) { return c.startsWith(QLatin1String("named: ")); }));
    }
};

// The simulated archive converted here from the simulator's own directory
// and archive bytes, cut as given, with a scratch record that starts at 0
// as the worker's does.
std::unique_ptr<archive::ArchiveStore> expectedConversion(const QByteArray &directory, const QByteArray &block)
{
    auto store = std::make_unique<archive::ArchiveStore>();
    auto scratch = std::make_unique<archive::ArchiveRecord>();
    archive::ConvertOldArchive(*store, *scratch, bytesOf(directory), bytesOf(block));
    return store;
}

// Series i of the simulator: "Old object i", series number i + 1, 1 + i % 15
// impacts, impact j with strength 18 + j.
void expectSimulatorSeries(const archive::ArchiveRecord &r, int i)
{
    EXPECT_EQ(r.SeriesNumber, i) << i;
    EXPECT_EQ(archive::PStrToString(std::span<const std::uint8_t>(r.ObjectName), archive::kNameLimit),
              QStringLiteral("Old object %1").arg(i));
    ASSERT_EQ(r.ImpactCount(), 1 + i % 15) << i;
    for (int j = 0; j < r.ImpactCount(); ++j) {
        EXPECT_EQ(float(r.Impacts[j].Strength), 18.0f + float(j)) << i << "/" << j;
        EXPECT_EQ(r.Impacts[j].Baseline, 2048) << i << "/" << j;
    }
}

// The series at each ordinal of got and want load alike: the record fields
// the tables show and the statistics LoadSeries computes from them.
void expectSameSeries(const archive::ArchiveStore &gotStore, const archive::ArchiveStore &wantStore)
{
    auto got = std::make_unique<archive::ArchiveStore>(gotStore);
    auto want = std::make_unique<archive::ArchiveStore>(wantStore);
    ASSERT_EQ(got->RecordCount, want->RecordCount);
    for (std::uint32_t i = 0; i < want->RecordCount; ++i) {
        archive::ArchiveRecord a{}, b{};
        archive::SeriesStatsBlock sa{}, sb{};
        ASSERT_TRUE(archive::LoadSeries(*got, i, true, archive::RejectionBand::Percent10, a, sa)) << i;
        ASSERT_TRUE(archive::LoadSeries(*want, i, true, archive::RejectionBand::Percent10, b, sb)) << i;
        // Header: time, series number, names, coefficients, counts.
        EXPECT_EQ(asBytes(&a, 76), asBytes(&b, 76)) << "ordinal " << i;
        ASSERT_EQ(a.ImpactCount(), b.ImpactCount()) << i;
        for (int j = 0; j < a.ImpactCount(); ++j) {
            // Every impact field the conversion sets (bits 5-7 of the
            // flags and byte 27 are not carried).
            EXPECT_EQ(asBytes(&a.Impacts[j], 26), asBytes(&b.Impacts[j], 26)) << i << "/" << j;
            EXPECT_EQ(a.Impacts[j].Flags & 0x1F, b.Impacts[j].Flags & 0x1F) << i << "/" << j;
            EXPECT_EQ(asBytes(&a.Impacts[j].Samples, 500), asBytes(&b.Impacts[j].Samples, 500)) << i << "/" << j;
        }
        EXPECT_EQ(sa.RejectMask, sb.RejectMask) << i;
        EXPECT_EQ(sa.KeptCount, sb.KeptCount) << i;
        EXPECT_EQ(sa.Mean, sb.Mean) << i;
        EXPECT_EQ(sa.MinR, sb.MinR) << i;
        EXPECT_EQ(sa.MaxR, sb.MaxR) << i;
        EXPECT_EQ(sa.Variation, sb.Variation) << i;
        EXPECT_EQ(sa.Range, sb.Range) << i;
        EXPECT_EQ(sa.Deviation, sb.Deviation) << i;
        EXPECT_EQ(sa.Duration, sb.Duration) << i;
        EXPECT_EQ(sa.Energy, sb.Energy) << i;
        EXPECT_EQ(sa.SignalAmplitude, sb.SignalAmplitude) << i;
    }
}

// The offset of directory entry k (24 bits, little-endian).
int entryOffset(const QByteArray &directory, int k)
{
    const auto *e = reinterpret_cast<const std::uint8_t *>(directory.constData()) + 4 * k;
    return e[0] | (e[1] << 8) | (e[2] << 16);
}

class OldGenerationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
        configure("generation=1");
    }
    void TearDown() override
    {
        thread.reset();
        platform::LangIndex = m_oldLang;
    }

    void configure(const std::string &settings) { ASSERT_EQ(sim.configure(settings.c_str()), 0) << settings; }

    // Starts the worker and lets it find the instrument and read its name.
    void startConnected()
    {
        USBThread::Setup setup;
        setup.events = std::make_shared<SyncEvents>();
        setup.state = std::make_shared<DeviceState>();
        setup.autoClockSync = [] { return true; };
        setup.timing.startDelay = std::chrono::milliseconds(0);
        setup.timing.drainPause = std::chrono::milliseconds(0);
        thread = std::make_unique<USBThread>(std::move(setup));
        watch.attach(*thread);
        thread->start();
        thread->requestDeviceCheck();
        ASSERT_TRUE(pumpUntil([this] { return watch.named() == 1; }));
        ASSERT_TRUE(pumpUntil([this] { return thread->state()->isIdle(); }));
    }

    // Everything the program wrote since the last call.
    std::vector<QByteArray> newlySent()
    {
        const std::vector<QByteArray> all = sim.sent();
        std::vector<QByteArray> fresh(all.begin() + std::min<std::size_t>(m_sentSeen, all.size()), all.end());
        m_sentSeen = all.size();
        return fresh;
    }

    // Lets everything the worker does now come to its end: a version read
    // is asked for and, once its name is back, everything the worker sent
    // and told before has arrived; the worker tells the name before it
    // leaves the version read, so it is idle only some time after. The
    // version read itself is then taken out of calls and lastFrames.
    void settle()
    {
        const int named = watch.named();
        thread->events()->set(SyncEvent::RdVersion);
        ASSERT_TRUE(pumpUntil([&] { return watch.named() == named + 1; }));
        ASSERT_TRUE(pumpUntil([&] { return thread->state()->isIdle(); }));
        ASSERT_TRUE(watch.calls.last().startsWith(QLatin1String("named: ")));
        watch.calls.removeLast();
        lastFrames = newlySent();
        ASSERT_FALSE(lastFrames.empty());
        ASSERT_EQ(lastFrames.back(), frame({0x01, 0xFE}));
        lastFrames.pop_back();
    }

    // One archive read through the worker, to its single outcome; the
    // frames it sent land in lastFrames, what the windows were told in
    // watch.calls.
    ArchiveReadResult readArchive()
    {
        watch.calls.clear();
        newlySent();
        const std::size_t before = watch.results.size();
        EXPECT_TRUE(thread->requestArchiveRead());
        EXPECT_TRUE(pumpUntil([&] { return watch.results.size() > before; }));
        settle();
        EXPECT_EQ(watch.results.size(), before + 1);
        EXPECT_FALSE(thread->archiveReadPending());
        EXPECT_TRUE(thread->state()->isIdle());
        return watch.results.size() > before ? watch.results.back() : ArchiveReadResult{};
    }

    // A request served to its end: once the worker has taken it, the
    // version read of settle() can only come after it.
    void serve(SyncEvent event, const std::function<void()> &request)
    {
        watch.calls.clear();
        newlySent();
        request();
        ASSERT_TRUE(pumpUntil([&] { return !thread->events()->isSet(event); }));
        settle();
    }

    int m_oldLang = platform::LangIndex.exchange(1);
    SimControl sim;
    Watch watch;
    std::unique_ptr<USBThread> thread;
    std::size_t m_sentSeen = 0;
    std::vector<QByteArray> lastFrames;
};

// The failure shown at once (before the drain), then the link reset.
const QStringList kLinkErrorPath = {
    QStringLiteral("progress hide"),
    QStringLiteral("panel: Link Error"),
    QStringLiteral("lamp red"),
    QStringLiteral("general: USB connection error. Turn off the device, restart the program"),
    QStringLiteral("lamp black"),
};

} // namespace

TEST_F(OldGenerationTest, TheVersionIsTheInstrumentsOwnTextAndNoClockIsSetOnArrival)
{
    // "ВЕЛОР-4.1 v1.12" in Windows-1251, the older instrument's own name:
    // shown as it comes, no product prefix replaced.
    configure("version=\xC2\xC5\xCB\xCE\xD0-4.1 v1.12");
    startConnected();
    EXPECT_EQ(thread->state()->DeviceGeneration.load(), kGenerationOld);
    EXPECT_TRUE(watch.calls.contains(QStringLiteral("named: ВЕЛОР-4.1 v1.12"))) << watch.calls.join('\n').toStdString();
    // Automatic clock setting is on, but only the version was asked for.
    EXPECT_EQ(newlySent(), std::vector<QByteArray>{frame({0x01, 0xFE})});
    EXPECT_EQ(sim.stat("clock_sets"), 0);
    EXPECT_EQ(sim.stat("open_handles"), 0);
}

TEST_F(OldGenerationTest, TheArchiveIsReadAsOneBlockAndConvertedIntoANewStore)
{
    startConnected();
    // The window thread's series copy is never the conversion's scratch.
    std::memset(&archive::CurrentSeries, 0x6B, sizeof archive::CurrentSeries);
    const QByteArray current = asBytes(&archive::CurrentSeries, sizeof archive::CurrentSeries);
    // The simulated archive is not a multiple of 64 bytes: its last record
    // ends in the bytes the 64 equal parts leave over.
    const QByteArray directory = sim.oldDirectory();
    const QByteArray block = sim.oldArchive();
    ASSERT_NE(block.size() % 64, 0);
    ASSERT_GT(entryOffset(directory, 4) + 92 + 548 * 5, block.size() - block.size() % 64);

    const ArchiveReadResult result = readArchive();
    ASSERT_EQ(result.outcome, ArchiveReadOutcome::Read);
    ASSERT_TRUE(result.store);
    EXPECT_EQ(result.recordCount, 5u);
    EXPECT_EQ(result.store->RecordCount, 5u);
    EXPECT_EQ(lastFrames, (std::vector<QByteArray>{frame({0x02, 0xFD}), frame({0x04, 0xFB})}));

    // The whole store, byte for byte, is the conversion of what the
    // instrument holds: slots, ring, bitmap, count, and zeros elsewhere.
    const auto expected = expectedConversion(directory, block);
    EXPECT_TRUE(asBytes(result.store.get(), sizeof(archive::ArchiveStore))
                == asBytes(expected.get(), sizeof(archive::ArchiveStore)));
    expectSameSeries(*result.store, *expected);
    for (int i = 0; i < 5; ++i)
        expectSimulatorSeries(result.store->Data[i], i);

    QStringList calls{QStringLiteral("link: Reading parameters..."), QStringLiteral("link: Param readed"),
                      QStringLiteral("panel: "), QStringLiteral("lamp green"), QStringLiteral("link: Reading Data..."),
                      QStringLiteral("progress start 64"), QStringLiteral("progress 0")};
    for (int k = 0; k < 64; ++k)
        calls << QStringLiteral("progress %1").arg(k);
    calls << QStringLiteral("link: Data readed (5)") << QStringLiteral("lamp gray") << QStringLiteral("progress hide");
    EXPECT_EQ(watch.calls, calls);
    EXPECT_TRUE(thread->events()->isSet(SyncEvent::DataReadedEvent));
    EXPECT_EQ(sim.stat("open_handles"), 0);
    EXPECT_TRUE(asBytes(&archive::CurrentSeries, sizeof archive::CurrentSeries) == current);

    // The material block of the parameter answer is the material table.
    EXPECT_EQ(asBytes(thread->state()->MaterialTable.snapshot().data(), 1400), sim.oldMaterials());
}

TEST_F(OldGenerationTest, AFullArchiveWithOffsetsAbove64KiBConvertsEveryRecord)
{
    configure("records=1000");
    startConnected();
    const QByteArray directory = sim.oldDirectory();
    const QByteArray block = sim.oldArchive();
    ASSERT_GT(entryOffset(directory, 999), 0x10000);

    const ArchiveReadResult result = readArchive();
    ASSERT_EQ(result.outcome, ArchiveReadOutcome::Read);
    ASSERT_TRUE(result.store);
    EXPECT_EQ(result.recordCount, 1000u);
    EXPECT_TRUE(watch.calls.contains(QStringLiteral("link: Data readed (1000)")));
    const auto expected = expectedConversion(directory, block);
    EXPECT_TRUE(asBytes(result.store.get(), sizeof(archive::ArchiveStore))
                == asBytes(expected.get(), sizeof(archive::ArchiveStore)));
    for (int i : {0, 1, 14, 15, 500, 998, 999})
        expectSimulatorSeries(result.store->Data[i], i);
}

TEST_F(OldGenerationTest, AProjectSavedFromTheConvertedArchiveReopensIdentically)
{
    configure("records=40");
    startConnected();
    const ArchiveReadResult result = readArchive();
    ASSERT_EQ(result.outcome, ArchiveReadOutcome::Read);
    ASSERT_TRUE(result.store);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("old.velor"));
    ASSERT_EQ(archive::WriteProjectFile(path, *result.store, QByteArrayView()), archive::ProjectWriteStatus::Written);
    const archive::ProjectReadResult reopened = archive::ReadProjectFile(path);
    ASSERT_TRUE(reopened.ok());
    ASSERT_TRUE(reopened.Store);
    EXPECT_EQ(reopened.Store->RecordCount, 40u);
    EXPECT_TRUE(reopened.Comments.isEmpty());
    EXPECT_TRUE(asBytes(&reopened.Store->Index, archive::kIndexBytes)
                == asBytes(&result.store->Index, archive::kIndexBytes));
    EXPECT_TRUE(asBytes(reopened.Store->Data, archive::kDataBytes) == asBytes(result.store->Data, archive::kDataBytes));
    expectSameSeries(*reopened.Store, *result.store);
}

TEST_F(OldGenerationTest, OnlyEntriesAndRecordsWithinTheReceivedBytesAreConverted)
{
    startConnected();
    const QByteArray fullDirectory = sim.oldDirectory();
    const QByteArray fullBlock = sim.oldArchive();
    // A whole read first: its directory must leave nothing behind that a
    // shorter one could be taken to hold.
    ASSERT_EQ(readArchive().recordCount, 5u);

    const int record3 = entryOffset(fullDirectory, 3);
    struct Case
    {
        std::string settings;
        int directoryBytes; // of the full directory
        int archiveBytes;   // of the full archive
        quint32 count;
    };
    const Case cases[] = {
        {"dir_length=8", 8, int(fullBlock.size()), 2},
        {"dir_length=10", 8, int(fullBlock.size()), 2}, // half an entry is no entry
        {"dir_length=10752; old_length=" + std::to_string(record3 + 92 + 100), 10752, record3 + 92 + 100, 3},
        {"old_length=" + std::to_string(fullBlock.size() - 1), 10752, int(fullBlock.size()) - 1, 4},
        {"old_length=" + std::to_string(fullBlock.size()), 10752, int(fullBlock.size()), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        configure(c.settings);
        const ArchiveReadResult result = readArchive();
        ASSERT_EQ(result.outcome, ArchiveReadOutcome::Read);
        ASSERT_TRUE(result.store);
        EXPECT_EQ(result.recordCount, c.count);
        EXPECT_TRUE(watch.calls.contains(QStringLiteral("link: Data readed (%1)").arg(c.count)));
        const auto expected = expectedConversion(fullDirectory.left(c.directoryBytes), fullBlock.left(c.archiveBytes));
        ASSERT_EQ(expected->RecordCount, c.count);
        expectSameSeries(*result.store, *expected);
        for (quint32 i = 0; i < c.count; ++i)
            expectSimulatorSeries(result.store->Data[i], int(i));
        // The store is a new archive: nothing after the converted series.
        EXPECT_EQ(asBytes(&result.store->Data[c.count], 8000), QByteArray(8000, '\0'));
    }
}

TEST_F(OldGenerationTest, NothingToConvertIsNoDataAndTheShownArchiveStays)
{
    startConnected();
    const ArchiveReadResult first = readArchive();
    ASSERT_EQ(first.outcome, ArchiveReadOutcome::Read);
    // The window's rule, played here: only a store that came with Read
    // replaces the archive shown.
    const auto shown = std::make_unique<archive::ArchiveStore>(*first.store);
    const QByteArray before = asBytes(shown.get(), sizeof(archive::ArchiveStore));

    const QStringList atParameters{QStringLiteral("link: Reading parameters..."), QStringLiteral("link: No Data"),
                                   QStringLiteral("lamp gray")};
    struct Case
    {
        const char *settings;
        std::vector<QByteArray> frames;
        bool archiveRead; // the directory listed records, the archive held none of them
    };
    const Case cases[] = {
        {"records=0", {frame({0x02, 0xFD})}, false},
        {"records=5; dir_length=0", {frame({0x02, 0xFD})}, false},
        {"dir_length=3", {frame({0x02, 0xFD})}, false},
        {"dir_length=10752; old_length=100", {frame({0x02, 0xFD}), frame({0x04, 0xFB})}, true},
        {"old_length=0", {frame({0x02, 0xFD}), frame({0x04, 0xFB})}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        configure(c.settings);
        thread->events()->reset(SyncEvent::DataReadedEvent);
        const ArchiveReadResult result = readArchive();
        EXPECT_EQ(result.outcome, ArchiveReadOutcome::Empty);
        EXPECT_FALSE(result.store);
        if (result.outcome == ArchiveReadOutcome::Read && result.store)
            *shown = *result.store;
        EXPECT_TRUE(asBytes(shown.get(), sizeof(archive::ArchiveStore)) == before);
        EXPECT_EQ(lastFrames, c.frames);
        EXPECT_FALSE(thread->events()->isSet(SyncEvent::DataReadedEvent));
        if (c.archiveRead) {
            EXPECT_EQ(watch.calls.mid(watch.calls.size() - 3),
                      (QStringList{QStringLiteral("link: No Data"), QStringLiteral("lamp gray"),
                                   QStringLiteral("progress hide")}));
        } else {
            EXPECT_EQ(watch.calls, atParameters);
        }
        EXPECT_FALSE(std::any_of(watch.calls.begin(), watch.calls.end(), [](const QString &l) {
            return l.startsWith(QLatin1String("link: Data readed"));
        }));
        EXPECT_EQ(sim.stat("open_handles"), 0);
    }
}

TEST_F(OldGenerationTest, AFailedTransferEndsTheReadWithoutAStoreAndTheTableOnlyWithItsWholeBlock)
{
    startConnected();
    std::vector<quint8> table(1400);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = quint8(i * 3 + 1);

    // Transfers of a read: 1 the parameter request, 2-3 the directory,
    // 4-5 the material block, 6 the archive request, 7 its length word,
    // 8-71 the 64 parts, 72 the bytes left over.
    struct Case
    {
        const char *settings;
        bool materialsArrived;
    };
    const Case cases[] = {
        {"timeout_at=3", false}, {"short_at=5", false},  {"timeout_at=7", true},
        {"timeout_at=20", true}, {"short_at=40", true}, {"short_at=72", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        sim.reset();
        configure(std::string("generation=1; ") + c.settings);
        ASSERT_TRUE(thread->state()->MaterialTable.assign(table));
        thread->events()->reset(SyncEvent::DataReadedEvent);
        const ArchiveReadResult result = readArchive();
        EXPECT_EQ(result.outcome, ArchiveReadOutcome::LinkError);
        EXPECT_FALSE(result.store);
        EXPECT_FALSE(thread->events()->isSet(SyncEvent::DataReadedEvent));
        ASSERT_GE(watch.calls.size(), kLinkErrorPath.size());
        EXPECT_EQ(watch.calls.mid(watch.calls.size() - kLinkErrorPath.size()), kLinkErrorPath);
        EXPECT_FALSE(std::any_of(watch.calls.begin(), watch.calls.end(), [](const QString &l) {
            return l.startsWith(QLatin1String("link: Data readed")) || l == QLatin1String("link: No Data");
        }));
        // The material block is taken when it arrived whole with the
        // parameter answer, and only then.
        const std::vector<quint8> now = thread->state()->MaterialTable.snapshot();
        if (c.materialsArrived)
            EXPECT_EQ(asBytes(now.data(), now.size()), sim.oldMaterials());
        else
            EXPECT_EQ(now, table);
    }
}

TEST_F(OldGenerationTest, TheNewerCommandsNeverReachTheOlderInstrument)
{
    startConnected();
    const std::shared_ptr<DeviceState> state = thread->state();
    const std::vector<quint8> materials = state->MaterialTable.snapshot();
    const std::vector<quint8> objects = state->ObjectTable.snapshot();
    auto screen = std::make_shared<ScreenImage>();
    screen->fill(0x5A);
    newlySent();
    watch.calls.clear();

    struct Request
    {
        SyncEvent event;
        std::function<void()> make;
    };
    const Request requests[] = {
        {SyncEvent::SyncDateTimeEvent, [this] { thread->requestClockSync(); }},
        {SyncEvent::MtrRdEvent, [this] { thread->events()->set(SyncEvent::MtrRdEvent); }},
        {SyncEvent::MtrWrEvent, [this] { thread->events()->set(SyncEvent::MtrWrEvent); }},
        {SyncEvent::ObjRdEvent, [this] { thread->events()->set(SyncEvent::ObjRdEvent); }},
        {SyncEvent::ObjWrEvent, [this] { thread->events()->set(SyncEvent::ObjWrEvent); }},
        {SyncEvent::ScreenRdEvent, [this, screen] { thread->requestScreenRead(screen); }},
    };
    for (const Request &request : requests) {
        SCOPED_TRACE(syncEventBaseName(request.event).toStdString());
        // A project opened meanwhile marks the newer generation: the worker
        // goes by what it finds when it opens the instrument.
        state->DeviceGeneration = kGenerationNew;
        serve(request.event, request.make);
        // Nothing went out for it, and nothing was shown.
        EXPECT_TRUE(lastFrames.empty());
        EXPECT_TRUE(watch.calls.isEmpty()) << watch.calls.join('\n').toStdString();
    }
    EXPECT_EQ(state->DeviceGeneration.load(), kGenerationOld);
    EXPECT_EQ(sim.stat("clock_sets"), 0);
    EXPECT_EQ(sim.stat("material_writes"), 0);
    EXPECT_EQ(sim.stat("object_writes"), 0);
    EXPECT_EQ(sim.stat("open_handles"), 0);
    // No completion, no change of a shared buffer.
    for (SyncEvent done : {SyncEvent::MtrReadedEvent, SyncEvent::MtrWritedEvent, SyncEvent::ObjReadedEvent,
                           SyncEvent::ObjWritedEvent, SyncEvent::ScrReadedEvent})
        EXPECT_FALSE(thread->events()->isSet(done));
    EXPECT_EQ(state->MaterialTable.snapshot(), materials);
    EXPECT_EQ(state->ObjectTable.snapshot(), objects);
    EXPECT_TRUE(std::all_of(screen->begin(), screen->end(), [](quint8 b) { return b == 0x5A; }));
}
