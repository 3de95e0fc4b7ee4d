// The worker's transactions run one by one on the test thread against the
// simulated instrument: what goes over the cable, what the windows are
// told, what the shared buffers hold afterwards, and that failures leave
// the archive and the tables as they were.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "device/DeviceState.h"
#include "device/LibUsbWrapper.h"
#include "device/SyncEvents.h"
#include "device/Transactions.h"
#include "device/UsbTextTable.h"
#include "platform/Language.h"
#include "SimControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace device;

namespace {

QByteArray frame(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray asBytes(const void *data, std::size_t size)
{
    return QByteArray(static_cast<const char *>(data), qsizetype(size));
}

QByteArray asBytes(const std::vector<quint8> &v)
{
    return asBytes(v.data(), v.size());
}

const char *outcomeName(ArchiveReadOutcome o)
{
    switch (o) {
    case ArchiveReadOutcome::Read: return "Read";
    case ArchiveReadOutcome::Empty: return "Empty";
    case ArchiveReadOutcome::NotConnected: return "NotConnected";
    case ArchiveReadOutcome::NotFound: return "NotFound";
    case ArchiveReadOutcome::LinkError: return "LinkError";
    case ArchiveReadOutcome::Dropped: return "Dropped";
    case ArchiveReadOutcome::Unsupported: return "Unsupported";
    }
    return "?";
}

// Everything the windows would be told, in order, as short lines.
class Recorder : public LinkReporter
{
public:
    QStringList calls;
    std::vector<ArchiveReadResult> results;

    void ShowGeneralText(const QString &t) override { calls << QStringLiteral("general: ") + t; }
    void ShowLinkText(const QString &t) override { calls << QStringLiteral("link: ") + t; }
    void ShowHistoryText(const QString &t) override { calls << QStringLiteral("history: ") + t; }
    void ShowLinkPanelText(const QString &t) override { calls << QStringLiteral("panel: ") + t; }
    void ProgressStart(int m) override { calls << QStringLiteral("progress start %1").arg(m); }
    void ProgressStep(int p) override { calls << QStringLiteral("progress %1").arg(p); }
    void ProgressHide() override { calls << QStringLiteral("progress hide"); }
    void SetLamp(Lamp c) override
    {
        static const char *const names[] = {"red", "green", "black", "gray"};
        calls << QStringLiteral("lamp ") + QLatin1String(names[int(c)]);
    }
    void DeviceArrived() override { calls << QStringLiteral("arrived"); }
    void DeviceRemoved() override { calls << QStringLiteral("removed"); }
    void InstrumentNamed(const QString &n) override { calls << QStringLiteral("named: ") + n; }
    void ArchiveReadFinished(const ArchiveReadResult &r) override
    {
        calls << QStringLiteral("archive ") + QLatin1String(outcomeName(r.outcome));
        results.push_back(r);
    }
};

const QStringList kLinkErrorPath = {
    QStringLiteral("panel: Link Error"),
    QStringLiteral("lamp red"),
    QStringLiteral("progress hide"),
    QStringLiteral("general: USB connection error. Turn off the device, restart the program"),
    QStringLiteral("lamp black"),
};

class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
        ASSERT_EQ(usb.LibUsbLoad(), 0);
        tx.setIdle();
    }
    void TearDown() override { platform::LangIndex = m_oldLang; }

    TransactionOptions options()
    {
        TransactionOptions o;
        o.autoClockSync = [this] { return autoClock; };
        o.localTime = [] { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)); };
        o.drainPause = std::chrono::milliseconds(0);
        o.writePause = std::chrono::milliseconds(0);
        return o;
    }

    // Applies a setting and forgets what was sent so far.
    void configure(const char *settings)
    {
        ASSERT_EQ(sim.configure(settings), 0) << settings;
        sentBefore = int(sim.sent().size());
    }
    std::vector<QByteArray> sentSince()
    {
        std::vector<QByteArray> all = sim.sent();
        return std::vector<QByteArray>(all.begin() + sentBefore, all.end());
    }

    // Takes one request and runs it, and whatever it hands on to, to idle.
    void serve(SyncEvent event)
    {
        ui.calls.clear();
        sentBefore = int(sim.sent().size());
        tx.takeRequest(event);
        for (int guard = 0; tx.busy() && guard < 4; ++guard)
            tx.runCurrent();
        EXPECT_FALSE(tx.busy());
        EXPECT_EQ(state.LinkState.load(), quint32(LinkIdle));
    }

    // Queues and runs one archive read; its single outcome.
    ArchiveReadResult readArchive()
    {
        ui.results.clear();
        EXPECT_TRUE(state.queueArchiveRead());
        events.set(SyncEvent::DataRdEvent);
        EXPECT_EQ(events.waitAny(kRequestPriority, std::chrono::milliseconds(0)), SyncEvent::DataRdEvent);
        serve(SyncEvent::DataRdEvent);
        EXPECT_EQ(ui.results.size(), 1u);
        EXPECT_EQ(state.archiveRequest(), ArchiveRequestState::None);
        return ui.results.empty() ? ArchiveReadResult{} : ui.results.back();
    }

    int m_oldLang = platform::LangIndex.exchange(1);
    SimControl sim;
    SyncEvents events;
    DeviceState state;
    Recorder ui;
    QStringList usbErrors;
    QStringList usbLog;
    LibUsbWrapper usb{[this](const QString &l) { usbLog << l; }, [this](const QString &t) { usbErrors << t; }};
    bool autoClock = false;
    Transactions tx{usb, events, state, ui, options()};
    int sentBefore = 0;
};

// A raw dump of the index and the 1024 slots whose chain runs through the
// slots out of their order: 700, 2, 1023, 9, 0.
QString writeShuffledArchive(const QString &dir, std::vector<quint16> *chain)
{
    *chain = {700, 2, 1023, 9, 0};
    auto store = std::make_unique<archive::ArchiveStore>();
    archive::ArchiveIndex &index = store->Index;
    for (std::size_t i = 0; i < chain->size(); ++i) {
        const quint16 s = (*chain)[i];
        index.Bitmap[s / 32] |= 1u << (s % 32);
        index.Next[s] = i + 1 < chain->size() ? (*chain)[i + 1] : 0xFFFF;
        index.Prev[s] = i > 0 ? (*chain)[i - 1] : 0xFFFF;
        auto *bytes = reinterpret_cast<unsigned char *>(&store->Data[s]);
        for (std::size_t b = 0; b < sizeof(archive::ArchiveRecord); ++b)
            bytes[b] = static_cast<unsigned char>((b * 13 + i * 101 + 7) & 0xFF);
        store->Data[s].SeriesNumber = static_cast<std::uint16_t>(i);
    }
    index.Head = chain->front();
    index.Tail = chain->back();
    const QString path = dir + QStringLiteral("/shuffled.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(reinterpret_cast<const char *>(store.get()), qint64(archive::kIndexBytes + archive::kDataBytes));
    return path;
}

QByteArray slotBytes(const archive::ArchiveStore &store, std::uint32_t slot)
{
    return asBytes(&store.Data[slot], sizeof(archive::ArchiveRecord));
}

} // namespace

TEST_F(TransactionTest, AnArchiveArrivesInChainOrderWithEveryRecordInItsSlot)
{
    QTemporaryDir dir;
    std::vector<quint16> chain;
    const QString path = writeShuffledArchive(dir.path(), &chain);
    ASSERT_FALSE(path.isEmpty());
    configure(("archive=" + path.toStdString()).c_str());
    state.DeviceConnected = 1;

    const ArchiveReadResult result = readArchive();
    ASSERT_EQ(result.outcome, ArchiveReadOutcome::Read);
    ASSERT_TRUE(result.store);
    EXPECT_EQ(result.recordCount, 5u);
    EXPECT_EQ(result.store->RecordCount, 5u);
    const archive::ArchiveStore &store = *result.store;
    EXPECT_EQ(asBytes(&store.Index, archive::kIndexBytes), sim.index());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slotBytes(store, chain[i]), sim.record(i)) << "ordinal " << i;
        EXPECT_EQ(archive::RecordSlotByOrdinal(store, std::uint32_t(i)), chain[i]);
    }
    // A new archive: slots the instrument did not fill are empty.
    EXPECT_EQ(slotBytes(store, 1), QByteArray(8000, '\0'));
    EXPECT_EQ(slotBytes(store, 701), QByteArray(8000, '\0'));

    std::vector<QByteArray> frames{frame({0x03, 0xFC})};
    for (int i = 0; i < 5; ++i)
        frames.push_back(frame({0x04, 0xFB, i, 0}));
    EXPECT_EQ(sentSince(), frames);
    EXPECT_EQ(ui.calls, (QStringList{
                            QStringLiteral("link: Reading parameters..."),
                            QStringLiteral("link: Param readed"),
                            QStringLiteral("panel: "),
                            QStringLiteral("lamp green"),
                            QStringLiteral("link: Reading Data..."),
                            QStringLiteral("progress start 5"),
                            QStringLiteral("progress 0"),
                            QStringLiteral("progress 4"),
                            QStringLiteral("archive Read"),
                            QStringLiteral("link: Data readed (5)"),
                            QStringLiteral("lamp gray"),
                            QStringLiteral("progress hide"),
                        }));
    EXPECT_TRUE(events.isSet(SyncEvent::DataReadedEvent));
    EXPECT_EQ(sim.stat("open_handles"), 0);
}

TEST_F(TransactionTest, AnArchiveThatDoesNotArriveWholeChangesNothingAndStillEnds)
{
    // The window's rule, played here: the shown archive is replaced only by
    // a store that arrived whole.
    configure("records=5");
    state.DeviceConnected = 1;
    const ArchiveReadResult first = readArchive();
    ASSERT_EQ(first.outcome, ArchiveReadOutcome::Read);
    const auto shown = std::make_unique<archive::ArchiveStore>(*first.store);
    const QByteArray before = asBytes(shown.get(), sizeof(archive::ArchiveStore));

    // Transfers per read: the parameter request and two pieces of the
    // index (5), then 5 per record: transfer 23 lies inside record 3.
    struct Case
    {
        const char *settings;
        quint8 connected;
        ArchiveReadOutcome outcome;
        QStringList tail; // the last things the windows are told
    };
    const Case cases[] = {
        {"records=0", 1, ArchiveReadOutcome::Empty,
         {QStringLiteral("link: No Data"), QStringLiteral("lamp gray"), QStringLiteral("archive Empty")}},
        {"records=5; timeout_at=23", 1, ArchiveReadOutcome::LinkError, kLinkErrorPath + QStringList{"archive LinkError"}},
        {"records=5; unplug_at=13", 1, ArchiveReadOutcome::LinkError, kLinkErrorPath + QStringList{"archive LinkError"}},
        {"records=5; short_at=3", 1, ArchiveReadOutcome::LinkError, kLinkErrorPath + QStringList{"archive LinkError"}},
        {"records=5; present=0", 1, ArchiveReadOutcome::NotFound,
         {QStringLiteral("panel: Check Connection"), QStringLiteral("lamp black"), QStringLiteral("removed"),
          QStringLiteral("archive NotFound")}},
        {"records=5", 0, ArchiveReadOutcome::NotConnected, {QStringLiteral("archive NotConnected")}},
    };
    for (const Case &c : cases) {
        sim.reset();
        configure(c.settings);
        state.DeviceConnected = c.connected;
        events.reset(SyncEvent::DataReadedEvent);
        const ArchiveReadResult result = readArchive();
        EXPECT_EQ(result.outcome, c.outcome) << c.settings;
        EXPECT_FALSE(result.store) << c.settings;
        if (result.outcome == ArchiveReadOutcome::Read)
            *shown = *result.store;
        EXPECT_EQ(asBytes(shown.get(), sizeof(archive::ArchiveStore)), before) << c.settings;
        EXPECT_FALSE(events.isSet(SyncEvent::DataReadedEvent)) << c.settings;
        EXPECT_EQ(ui.calls.mid(ui.calls.size() - c.tail.size()), c.tail) << c.settings;
        EXPECT_TRUE(std::none_of(ui.calls.begin(), ui.calls.end(),
                                 [](const QString &l) { return l.startsWith(QLatin1String("link: Data readed")); }))
            << c.settings;
    }
    // Nothing exchanged without an instrument marked connected.
    EXPECT_TRUE(sentSince().empty());
}

TEST_F(TransactionTest, TablesAreReadAndWrittenWithExactlyTheInstrumentsFrames)
{
    state.DeviceConnected = 1;
    struct Case
    {
        TableKind kind;
        SharedTable *table;
        SyncEvent read, readDone, write, writeDone;
        int readCode, writeCode;
        QString reading, readed, writing, writed;
    };
    const Case cases[] = {
        {TableKind::Material, &state.MaterialTable, SyncEvent::MtrRdEvent, SyncEvent::MtrReadedEvent,
         SyncEvent::MtrWrEvent, SyncEvent::MtrWritedEvent, 0x05, 0x06, "Reading material parameters...",
         "Material parameters readed", "Writing material parameters...", "Material parameters writed"},
        {TableKind::Object, &state.ObjectTable, SyncEvent::ObjRdEvent, SyncEvent::ObjReadedEvent,
         SyncEvent::ObjWrEvent, SyncEvent::ObjWritedEvent, 0x07, 0x08, "Reading object names...",
         "Object names readed", "Writing object names...", "Object names writed"},
    };
    for (const Case &c : cases) {
        const int k = c.kind == TableKind::Material ? 0 : 1;
        const int rows = int(tableRows(c.kind));
        const int size = int(tableRecordSize(c.kind));

        serve(c.read);
        std::vector<QByteArray> frames;
        QByteArray instrument;
        for (int r = 0; r < rows; ++r) {
            frames.push_back(frame({c.readCode, 0xFF - c.readCode, r, 0}));
            instrument += sim.tableRow(k, r);
        }
        EXPECT_EQ(sentSince(), frames) << k;
        EXPECT_EQ(asBytes(c.table->snapshot()), instrument) << k;
        EXPECT_TRUE(events.wait(c.readDone, std::chrono::milliseconds(0))) << k;
        EXPECT_EQ(ui.calls, (QStringList{"link: " + c.reading, "lamp green", "link: " + c.readed, "lamp gray"}));

        // Change every row's English name and spoil its checksum: the
        // instrument must get the rows with their checksums made anew.
        std::vector<quint8> edited = c.table->snapshot();
        for (int r = 0; r < rows; ++r) {
            quint8 *row = edited.data() + r * size;
            row[19] = 'Z';
            row[size - 1] ^= 0xFF;
        }
        ASSERT_TRUE(c.table->assign(edited));
        serve(c.write);
        frames.clear();
        for (int r = 0; r < rows; ++r) {
            std::vector<quint8> expected(edited.begin() + r * size, edited.begin() + (r + 1) * size);
            stampRecordChecksum(expected);
            frames.push_back(frame({c.writeCode, 0xFF - c.writeCode, r, 0}));
            frames.push_back(frame({size, 0, 0, 0}));
            frames.push_back(asBytes(expected));
            EXPECT_EQ(sim.tableRow(k, r), asBytes(expected)) << k << " row " << r;
            EXPECT_TRUE(recordChecksumValid(c.table->row(std::size_t(r)))) << k << " row " << r;
        }
        EXPECT_EQ(sentSince(), frames) << k;
        EXPECT_TRUE(events.wait(c.writeDone, std::chrono::milliseconds(0))) << k;
        EXPECT_EQ(ui.calls, (QStringList{"link: " + c.writing, "lamp green", "link: " + c.writed, "lamp gray"}));
    }
}

TEST_F(TransactionTest, ARowWithABadChecksumIsAskedForAgainAndOneThatStaysBadIsALinkError)
{
    state.DeviceConnected = 1;
    configure("bad_crc=once");
    serve(SyncEvent::MtrRdEvent);
    std::vector<QByteArray> frames{frame({0x05, 0xFA, 0, 0})};
    for (int r = 0; r < 25; ++r)
        frames.push_back(frame({0x05, 0xFA, r, 0}));
    EXPECT_EQ(sentSince(), frames);
    EXPECT_TRUE(events.wait(SyncEvent::MtrReadedEvent, std::chrono::milliseconds(0)));
    const QByteArray row0 = sim.tableRow(0, 0);
    EXPECT_EQ(asBytes(state.MaterialTable.row(0)), row0);

    // Always bad (or the wrong length announced): the error path, no
    // completion, and the table keeps what it held.
    for (const char *settings : {"bad_crc=always", "bad_crc=0; wrong_length=1"}) {
        sim.reset();
        configure(settings);
        const std::vector<quint8> before = state.ObjectTable.snapshot();
        serve(SyncEvent::ObjRdEvent);
        const std::vector<QByteArray> sent = sentSince();
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(std::all_of(sent.begin(), sent.end(),
                                [](const QByteArray &f) { return f == frame({0x07, 0xF8, 0, 0}); }))
            << settings;
        EXPECT_LE(sent.size(), std::size_t(1 + kChecksumRetries)) << settings;
        EXPECT_EQ(ui.calls.mid(2), kLinkErrorPath) << settings;
        EXPECT_FALSE(events.isSet(SyncEvent::ObjReadedEvent)) << settings;
        EXPECT_EQ(state.ObjectTable.snapshot(), before) << settings;
    }
}

TEST_F(TransactionTest, ALinkErrorDropsTheQueuedRequestsAndAQueuedArchiveReadEndsAsDropped)
{
    state.DeviceConnected = 1;
    configure("bad_crc=always");
    ASSERT_TRUE(state.queueArchiveRead());
    events.set(SyncEvent::DataRdEvent);
    events.set(SyncEvent::ScreenRdEvent);
    events.set(SyncEvent::CheckDeviceConnect);
    serve(SyncEvent::MtrRdEvent);
    ASSERT_EQ(ui.results.size(), 1u);
    EXPECT_EQ(ui.results[0].outcome, ArchiveReadOutcome::Dropped);
    EXPECT_FALSE(events.isSet(SyncEvent::DataRdEvent));
    EXPECT_FALSE(events.isSet(SyncEvent::ScreenRdEvent));
    EXPECT_TRUE(events.isSet(SyncEvent::CheckDeviceConnect));
    // A stale "DataRdEvent" taken after the drop starts nothing.
    serve(SyncEvent::DataRdEvent);
    EXPECT_TRUE(sentSince().empty());
    EXPECT_EQ(ui.results.size(), 1u);
}

TEST_F(TransactionTest, CommandsGoOnlyToTheGenerationFoundAtTheOpen)
{
    // A project was opened (generation 2) while an older instrument is on
    // the bus: none of the newer commands may reach it.
    configure("generation=1");
    state.DeviceConnected = 1;
    for (SyncEvent e : {SyncEvent::MtrRdEvent, SyncEvent::MtrWrEvent, SyncEvent::ObjRdEvent, SyncEvent::ObjWrEvent,
                        SyncEvent::ScreenRdEvent, SyncEvent::SyncDateTimeEvent}) {
        state.DeviceGeneration = kGenerationNew;
        state.ScreenTarget.set(std::make_shared<ScreenImage>());
        serve(e);
        EXPECT_TRUE(sentSince().empty()) << syncEventBaseName(e).toStdString();
        EXPECT_EQ(state.DeviceGeneration.load(), kGenerationOld);
        EXPECT_EQ(sim.stat("open_handles"), 0);
    }
    for (SyncEvent done : {SyncEvent::MtrReadedEvent, SyncEvent::MtrWritedEvent, SyncEvent::ObjReadedEvent,
                           SyncEvent::ObjWritedEvent, SyncEvent::ScrReadedEvent})
        EXPECT_FALSE(events.isSet(done));

    // Its version is read with its own command and shown as it comes.
    serve(SyncEvent::RdVersion);
    EXPECT_EQ(sentSince(), std::vector<QByteArray>{frame({0x01, 0xFE})});
    EXPECT_EQ(ui.calls, QStringList{QStringLiteral("named: VELOR-4.1 v1.12")});
}

TEST_F(TransactionTest, TheVersionOfTheNewerGenerationNamesTheInstrument)
{
    for (int lang : {1, 0}) {
        platform::LangIndex = lang;
        configure("version=vlr 4.1TFT");
        serve(SyncEvent::RdVersion);
        EXPECT_EQ(sentSince(), std::vector<QByteArray>{frame({0x02, 0xFD})});
        EXPECT_EQ(ui.calls, QStringList{lang == 1 ? QStringLiteral("named: VELOR-4.1TFT")
                                                  : QStringLiteral("named: ВЕЛОР-4.1TFT")});
    }
    // Not on the bus: "Check Connection", and the not-found text in panel 0.
    configure("present=0");
    usbErrors.clear();
    serve(SyncEvent::RdVersion);
    EXPECT_EQ(ui.calls, (QStringList{QStringLiteral("panel: Проверьте подключение"), QStringLiteral("lamp black")}));
    EXPECT_EQ(usbErrors, QStringList{LibUsbWrapper::notFoundText(0)});
}

TEST_F(TransactionTest, TheClockIsSetWithHistoryLinesOnlyAndNotAtAllWithoutAnInstrument)
{
    state.DeviceConnected = 1;
    serve(SyncEvent::SyncDateTimeEvent);
    EXPECT_EQ(sentSince(),
              (std::vector<QByteArray>{frame({0x0A, 0xF5}), frame({0x3A, 0x3B, 0x17, 0x1F, 0x0C, 0x19})}));
    EXPECT_EQ(ui.calls, (QStringList{QStringLiteral("history: Time synchronization..."), QStringLiteral("lamp green"),
                                     QStringLiteral("history: Time synchronized"), QStringLiteral("lamp gray")}));

    state.DeviceConnected = 0;
    serve(SyncEvent::SyncDateTimeEvent);
    EXPECT_TRUE(sentSince().empty());
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(TransactionTest, TheScreenFillsItsTargetOnlyWhenEveryLineArrived)
{
    state.DeviceConnected = 1;
    autoClock = true;
    auto target = std::make_shared<ScreenImage>();
    state.ScreenTarget.set(target);
    serve(SyncEvent::ScreenRdEvent);
    for (int line = 0; line < 320; ++line)
        ASSERT_EQ(asBytes(target->data() + line * 480, 480), sim.screenLine(line).left(480)) << line;
    EXPECT_TRUE(events.wait(SyncEvent::ScrReadedEvent, std::chrono::milliseconds(0)));
    // Automatic clock setting asks for the clock after a screen read.
    EXPECT_TRUE(events.isSet(SyncEvent::SyncDateTimeEvent));
    QStringList expected{QStringLiteral("link: Screenshot reading..."), QStringLiteral("progress start 320"),
                         QStringLiteral("lamp green")};
    for (int line = 0; line < 320; line += 16)
        expected << QStringLiteral("progress %1").arg(line);
    expected << QStringLiteral("progress hide") << QStringLiteral("link: Screenshot readed")
             << QStringLiteral("lamp gray");
    EXPECT_EQ(ui.calls, expected);

    // A line too short: the error path, and the target keeps its bytes.
    events.reset(SyncEvent::SyncDateTimeEvent);
    auto second = std::make_shared<ScreenImage>();
    second->fill(0x5A);
    state.ScreenTarget.set(second);
    configure("screen_line=100");
    serve(SyncEvent::ScreenRdEvent);
    EXPECT_TRUE(std::all_of(second->begin(), second->end(), [](quint8 b) { return b == 0x5A; }));
    EXPECT_FALSE(events.isSet(SyncEvent::ScrReadedEvent));
    EXPECT_FALSE(events.isSet(SyncEvent::SyncDateTimeEvent));
    EXPECT_EQ(ui.calls.mid(ui.calls.size() - kLinkErrorPath.size()), kLinkErrorPath);
}

TEST_F(TransactionTest, TheConnectionCheckFollowsTheBus)
{
    autoClock = true;
    serve(SyncEvent::CheckDeviceConnect);
    EXPECT_EQ(ui.calls, QStringList{QStringLiteral("arrived")});
    EXPECT_EQ(state.DeviceConnected.load(), 1);
    EXPECT_EQ(state.DeviceGeneration.load(), kGenerationNew);
    // Both pending: the clock comes first by its priority.
    EXPECT_EQ(events.waitAny(kRequestPriority, std::chrono::milliseconds(0)), SyncEvent::SyncDateTimeEvent);
    EXPECT_EQ(events.waitAny(kRequestPriority, std::chrono::milliseconds(0)), SyncEvent::RdVersion);

    // Present and known: nothing.
    serve(SyncEvent::CheckDeviceConnect);
    EXPECT_TRUE(ui.calls.isEmpty());
    EXPECT_FALSE(events.isSet(SyncEvent::RdVersion));

    sim.unplug();
    serve(SyncEvent::CheckDeviceConnect);
    EXPECT_EQ(ui.calls, QStringList{QStringLiteral("removed")});
    EXPECT_EQ(state.DeviceConnected.load(), 0);
    EXPECT_EQ(state.DeviceGeneration.load(), kGenerationNone);

    // An older instrument: no clock, whatever the setting.
    sim.reset();
    configure("generation=1");
    serve(SyncEvent::CheckDeviceConnect);
    EXPECT_EQ(ui.calls, QStringList{QStringLiteral("arrived")});
    EXPECT_EQ(events.waitAny(kRequestPriority, std::chrono::milliseconds(0)), SyncEvent::RdVersion);
    EXPECT_FALSE(events.isSet(SyncEvent::SyncDateTimeEvent));
}

// ------------------------------------------------------------- recovery

TEST_F(TransactionTest, AFailedExchangeLeavesTheLinkCleanAndTheNextReadGetsTheInstrumentsArchive)
{
    // The instrument keeps what it was not asked for, across commands,
    // closes and opens. Transfers of a newer read: 5 for the parameters,
    // then 5 per record (frame, length, 4000 bytes, length, 4000 bytes).
    struct Case
    {
        const char *name;
        const char *fault;
        int unreadAtLeast; // what the instrument still held when it struck
    };
    const Case cases[] = {
        {"time-out in the middle of a record", "records=5; timeout_at=18", 8004},
        {"time-out at a record's second length word", "records=5; timeout_at=19", 4004},
        {"time-out in the index", "records=5; timeout_at=3", 4236},
        {"short read in a record", "records=5; short_at=18", 6004},
        {"older generation: time-out in the archive", "generation=1; records=3; timeout_at=17", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.reset();
        configure("keep_unread=1");
        configure(c.fault);
        state.DeviceConnected = 1;
        usbLog.clear();

        const ArchiveReadResult failed = readArchive();
        EXPECT_EQ(failed.outcome, ArchiveReadOutcome::LinkError);
        EXPECT_EQ(ui.calls.mid(ui.calls.size() - kLinkErrorPath.size() - 1, kLinkErrorPath.size()), kLinkErrorPath);
        // Read empty and given up: the log shows the drain up to its
        // time-out, then the close.
        EXPECT_EQ(sim.stat("unread"), 0);
        EXPECT_EQ(sim.stat("open_handles"), 0);
        const qsizetype closed = usbLog.lastIndexOf(QStringLiteral("Device closed! (DeviceHandle=NULL)"));
        ASSERT_GE(closed, 2) << usbLog.join(u'\n').toStdString();
        EXPECT_EQ(usbLog[closed - 1], QStringLiteral("LibUsb ReadData(), 16384 byte(s), ERROR LibUsb: Time-out"));
        // What the drain read: the rest of the answer, more than the
        // old single read of 20 bytes could take.
        const QString drainLine = QStringLiteral("LibUsb ReadData(), 16384 byte(s), ERROR LibUsb: Error ");
        int drained = 0;
        for (const QString &line : usbLog)
            if (line.startsWith(drainLine))
                drained += line.mid(drainLine.size()).toInt();
        EXPECT_GE(drained, c.unreadAtLeast) << usbLog.join(u'\n').toStdString();

        // The fault is gone; the next read starts on a clean link.
        configure("timeout_at=0; short_at=0");
        const ArchiveReadResult next = readArchive();
        ASSERT_EQ(next.outcome, ArchiveReadOutcome::Read);
        ASSERT_TRUE(next.store);
        if (std::string(c.fault).rfind("generation=1", 0) == 0) {
            EXPECT_EQ(next.recordCount, 3u);
        } else {
            EXPECT_EQ(next.recordCount, 5u);
            EXPECT_EQ(asBytes(&next.store->Index, archive::kIndexBytes), sim.index());
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(slotBytes(*next.store, archive::RecordSlotByOrdinal(*next.store, std::uint32_t(i))),
                          sim.record(i))
                    << "ordinal " << i;
        }
        EXPECT_EQ(sim.stat("unread"), 0);
        EXPECT_EQ(sim.stat("malformed"), 0);
    }
}

TEST_F(TransactionTest, ARefusedClaimFailsItsCommandOnlyAndTheNextOneClaimsAfresh)
{
    state.DeviceConnected = 1;
    configure("claim_fail=1");
    const ArchiveReadResult refused = readArchive();
    EXPECT_EQ(refused.outcome, ArchiveReadOutcome::LinkError);
    EXPECT_EQ(usbErrors, QStringList{LibUsbWrapper::LibUsbErrorText(-EBUSY, 1)});
    EXPECT_EQ(ui.calls.mid(ui.calls.size() - kLinkErrorPath.size() - 1, kLinkErrorPath.size()), kLinkErrorPath);
    EXPECT_TRUE(sentSince().empty()); // nothing reached the instrument
    EXPECT_EQ(sim.stat("open_handles"), 0);

    const ArchiveReadResult next = readArchive();
    ASSERT_EQ(next.outcome, ArchiveReadOutcome::Read);
    EXPECT_EQ(next.recordCount, 5u);
    std::vector<QByteArray> frames{frame({0x03, 0xFC})};
    for (int i = 0; i < 5; ++i)
        frames.push_back(frame({0x04, 0xFB, i, 0}));
    EXPECT_EQ(sentSince(), frames);
    EXPECT_EQ(sim.stat("malformed"), 0);
    EXPECT_EQ(sim.stat("opens"), 2);
    EXPECT_EQ(sim.stat("claims"), 1);
}

TEST_F(TransactionTest, AnInstrumentUnpluggedWhileIdleIsTakenAsGoneAtTheNextCommand)
{
    const SyncEvent commands[] = {SyncEvent::DataRdEvent, SyncEvent::MtrRdEvent, SyncEvent::ObjWrEvent,
                                  SyncEvent::ScreenRdEvent, SyncEvent::SyncDateTimeEvent, SyncEvent::RdVersion};
    for (SyncEvent command : commands) {
        SCOPED_TRACE(syncEventBaseName(command).toStdString());
        sim.reset();
        serve(SyncEvent::CheckDeviceConnect);
        ASSERT_EQ(state.DeviceConnected.load(), 1);
        events.resetRequestEvents();
        state.ScreenTarget.set(std::make_shared<ScreenImage>());

        sim.unplug(); // and no device notice
        if (command == SyncEvent::DataRdEvent) {
            EXPECT_EQ(readArchive().outcome, ArchiveReadOutcome::NotFound);
            ui.calls.removeLast();
        } else {
            serve(command);
        }
        EXPECT_EQ(ui.calls, (QStringList{QStringLiteral("panel: Check Connection"), QStringLiteral("lamp black"),
                                         QStringLiteral("removed")}));
        EXPECT_EQ(state.DeviceConnected.load(), 0);
        EXPECT_EQ(state.DeviceGeneration.load(), kGenerationNone);
        EXPECT_TRUE(sentSince().empty());
    }
}
