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

// Everything the windows would be told, in order, as short lines; the
// timeline has the USB log's lines among them.
class Recorder : public LinkReporter
{
public:
    QStringList calls;
    QStringList timeline;
    std::vector<ArchiveReadResult> results;

    void ShowGeneralText(const QString &t) override { add(QStringLiteral("general: ") + t); }
    void ShowLinkText(const QString &t) override { add(QStringLiteral("link: ") + t); }
    void ShowHistoryText(const QString &t) override { add(QStringLiteral("history: ") + t); }
    void ShowLinkPanelText(const QString &t) override { add(QStringLiteral("panel: ") + t); }
    void ProgressStart(int m) override { add(QStringLiteral("progress start %1").arg(m)); }
    void ProgressStep(int p) override { add(QStringLiteral("progress %1").arg(p)); }
    void ProgressHide() override { add(QStringLiteral("progress hide")); }
    void SetLamp(Lamp c) override
    {
        static const char *const names[] = {"red", "green", "black", "gray"};
        add(QStringLiteral("lamp ") + QLatin1String(names[int(c)]));
    }
    void DeviceArrived() override { add(QStringLiteral("arrived")); }
    void DeviceRemoved() override { add(QStringLiteral("removed")); }
    void InstrumentNamed(const QString &n) override { add(QStringLiteral("named: ") + n); }
    void ArchiveReadFinished(const ArchiveReadResult &r) override
    {
        add(QStringLiteral("archive ") + QLatin1String(outcomeName(r.outcome)));
        results.push_back(r);
    }
    void CommandUnsupported(int entry) override { add(QStringLiteral("unsupported: %1").arg(entry)); }

private:
    void add(const QString &line)
    {
        calls << line;
        timeline << line;
    }
};

// The error is shown before anything else happens: the progress bar gone
// from over the link panel, "Link Error" in it, the lamp red.
const QStringList kLinkErrorShown = {
    QStringLiteral("progress hide"),
    QStringLiteral("panel: Link Error"),
    QStringLiteral("lamp red"),
};
const QStringList kLinkErrorPath = kLinkErrorShown + QStringList{
    QStringLiteral("general: USB connection error. Turn off the device, restart the program"),
    QStringLiteral("lamp black"),
};

// What a table transfer that went through tells: its text, the progress
// bar over its rows (one step a row) with the lamp green, the end.
QStringList tableCalls(const QString &doing, int rows, const QString &done)
{
    QStringList lines{QStringLiteral("link: ") + doing, QStringLiteral("progress start %1").arg(rows),
                      QStringLiteral("lamp green")};
    for (int r = 1; r <= rows; ++r)
        lines << QStringLiteral("progress %1").arg(r);
    return lines + QStringList{QStringLiteral("progress hide"), QStringLiteral("link: ") + done,
                               QStringLiteral("lamp gray")};
}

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
        o.stopRequested = [this] { return stop; };
        // The drain's time limit on a clock that moves only with the
        // transfers (msPerTransfer each): it never passes by itself.
        o.clockMs = [this] { return msPerTransfer == 0 ? 0 : qint64(sim.stat("transfers")) * msPerTransfer; };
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
    LibUsbWrapper usb{[this](const QString &l) {
                          usbLog << l;
                          ui.timeline << QStringLiteral("log: ") + l;
                      },
                      [this](const QString &t) { usbErrors << t; }};
    bool autoClock = false;
    bool stop = false;
    qint64 msPerTransfer = 0;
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

// A read that succeeded brought the instrument's index and its series.
void expectInstrumentsArchive(const ArchiveReadResult &result, SimControl &sim, int count)
{
    ASSERT_EQ(result.outcome, ArchiveReadOutcome::Read);
    ASSERT_TRUE(result.store);
    EXPECT_EQ(result.recordCount, quint32(count));
    EXPECT_EQ(asBytes(&result.store->Index, archive::kIndexBytes), sim.index());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(slotBytes(*result.store, archive::RecordSlotByOrdinal(*result.store, std::uint32_t(i))), sim.record(i))
            << "ordinal " << i;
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
        EXPECT_EQ(ui.calls, tableCalls(c.reading, rows, c.readed)) << k;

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
        EXPECT_EQ(ui.calls, tableCalls(c.writing, rows, c.writed)) << k;
    }
}

TEST_F(TransactionTest, ARowWithABadChecksumIsAskedForAgainAndOneThatStaysBadNamesTheCheck)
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

    // Always bad: the instrument's data failed its check, which is named
    // in the user's language (not a link error: every answer was read
    // whole, nothing is drained). The wrong length announced is a link
    // error. Either way no completion, the table keeps what it held, the
    // pending requests are dropped and the transfer ends as failed.
    struct Case
    {
        const char *settings;
        int lang;
        QStringList tail;
    };
    const Case cases[] = {
        {"bad_crc=always", 1,
         {QStringLiteral("progress hide"), QStringLiteral("general: ") + usbText(TxtDataCheckFailed, 1),
          QStringLiteral("lamp black")}},
        {"bad_crc=always", 0,
         {QStringLiteral("progress hide"), QStringLiteral("general: ") + usbText(TxtDataCheckFailed, 0),
          QStringLiteral("lamp black")}},
        {"bad_crc=0; wrong_length=1", 1, kLinkErrorPath},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        platform::LangIndex = c.lang;
        sim.reset();
        configure(c.settings);
        events.set(SyncEvent::ScreenRdEvent);
        const std::vector<quint8> before = state.ObjectTable.snapshot();
        const TableTransferTrack &track = state.tableTransfer(TableKind::Object, false);
        const quint64 begun = track.Begun;
        usbLog.clear();
        serve(SyncEvent::ObjRdEvent);
        const std::vector<QByteArray> sent = sentSince();
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(std::all_of(sent.begin(), sent.end(),
                                [](const QByteArray &f) { return f == frame({0x07, 0xF8, 0, 0}); }));
        EXPECT_LE(sent.size(), std::size_t(1 + kChecksumRetries));
        EXPECT_EQ(ui.calls.mid(3), c.tail) << ui.calls.join(u'\n').toStdString();
        EXPECT_FALSE(events.isSet(SyncEvent::ObjReadedEvent));
        EXPECT_FALSE(events.isSet(SyncEvent::ScreenRdEvent));
        EXPECT_EQ(state.ObjectTable.snapshot(), before);
        EXPECT_EQ(track.Begun, begun + 1);
        EXPECT_EQ(track.Ended, track.Begun.load());
        EXPECT_EQ(track.lastEnd(), TableTransferEnd::Failed);
        EXPECT_EQ(track.Rows, 0u);
        EXPECT_EQ(sim.stat("open_handles"), 0);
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
    // the bus, or the newer one was swapped for an older one with no device
    // notice: none of the newer commands may reach it, and each is refused
    // with its own text the first time.
    struct Case
    {
        SyncEvent request;
        int text;
        const char *settings;
    };
    const Case cases[] = {
        {SyncEvent::MtrRdEvent, UiMaterialsUnsupported, "generation=1"},
        {SyncEvent::MtrWrEvent, UiMaterialsUnsupported, "generation=1"},
        {SyncEvent::ObjRdEvent, UiObjectsUnsupported, "generation=1"},
        {SyncEvent::ObjWrEvent, UiObjectsUnsupported, "generation=1"},
        {SyncEvent::ScreenRdEvent, UiScreenshotUnsupported, "generation=1"},
        {SyncEvent::SyncDateTimeEvent, UiClockUnsupported, "generation=1"},
        {SyncEvent::SyncDateTimeEvent, UiClockUnsupported, "swap_generation=1"},
        {SyncEvent::MtrRdEvent, UiMaterialsUnsupported, "swap_generation=1"},
    };
    state.DeviceConnected = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(syncEventBaseName(c.request).toStdString() + " " + c.settings);
        sim.reset();
        configure(c.settings);
        state.DeviceGeneration = kGenerationNew;
        state.ScreenTarget.set(std::make_shared<ScreenImage>());
        serve(c.request);
        EXPECT_TRUE(sentSince().empty());
        EXPECT_EQ(ui.calls, QStringList{QStringLiteral("unsupported: %1").arg(c.text)});
        EXPECT_EQ(state.DeviceGeneration.load(), kGenerationOld);
        EXPECT_EQ(sim.stat("open_handles"), 0);
    }
    for (bool write : {false, true}) {
        for (TableKind kind : {TableKind::Material, TableKind::Object}) {
            const TableTransferTrack &track = state.tableTransfer(kind, write);
            EXPECT_EQ(track.lastEnd(), TableTransferEnd::Unsupported);
            EXPECT_EQ(track.Ended, track.Begun.load());
        }
    }
    for (SyncEvent done : {SyncEvent::MtrReadedEvent, SyncEvent::MtrWritedEvent, SyncEvent::ObjReadedEvent,
                           SyncEvent::ObjWritedEvent, SyncEvent::ScrReadedEvent})
        EXPECT_FALSE(events.isSet(done));

    // Its version is read with its own command and shown as it comes.
    sim.reset();
    configure("generation=1");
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
        if (std::string(c.fault).rfind("generation=1", 0) == 0) {
            ASSERT_EQ(next.outcome, ArchiveReadOutcome::Read);
            EXPECT_EQ(next.recordCount, 3u);
        } else {
            expectInstrumentsArchive(next, sim, 5);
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

TEST_F(TransactionTest, PiecesLongerThanTheAnswerNeedsAreTakenWholeSoTheNextAnswerStartsClean)
{
    // The instrument keeps what it was not asked for, as a real IN pipe
    // does: a surplus left unread would spoil the next answer.
    struct Case
    {
        const char *name;
        const char *pieces;
    };
    const Case cases[] = {
        {"index as one piece of 5000 bytes, records as 5000 + 5000", "piece=5000; pad_last_piece=1"},
        {"every answer as one piece 768 bytes too long", "oversize_piece=1"},
        {"the last of three pieces padded to 3000", "piece=3000; pad_last_piece=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.reset();
        configure("keep_unread=1; records=5");
        configure(c.pieces);
        state.DeviceConnected = 1;
        for (int read = 1; read <= 2; ++read) {
            SCOPED_TRACE(read);
            expectInstrumentsArchive(readArchive(), sim, 5);
            EXPECT_EQ(sim.stat("unread"), 0);
            EXPECT_EQ(sim.stat("malformed"), 0);
        }
    }
}

TEST_F(TransactionTest, AFailureIsShownBeforeTheDrainAndATrickleEndsItAtItsTimeLimit)
{
    // Transfer 18 lies in record 2; then the instrument sends the rest of
    // what it held and goes on with 64 bytes a read, without end.
    configure("keep_unread=1; records=5; timeout_at=18; trickle=64");
    state.DeviceConnected = 1;
    msPerTransfer = 50;
    ui.timeline.clear();
    const ArchiveReadResult failed = readArchive();
    EXPECT_EQ(failed.outcome, ArchiveReadOutcome::LinkError);

    // When the drain makes its first read, the windows have been told:
    // the progress bar is gone, "Link Error" shows, the lamp is red.
    const auto drainRead = std::find_if(ui.timeline.begin(), ui.timeline.end(), [](const QString &line) {
        return line.startsWith(QLatin1String("log: LibUsb ReadData(), 16384 byte(s)"));
    });
    const qsizetype firstDrain = drainRead - ui.timeline.begin();
    ASSERT_TRUE(drainRead != ui.timeline.end()) << ui.timeline.join(u'\n').toStdString();
    QStringList told;
    for (const QString &line : ui.timeline.first(firstDrain))
        if (!line.startsWith(QLatin1String("log: ")))
            told << line;
    EXPECT_EQ(told.mid(told.size() - kLinkErrorShown.size()), kLinkErrorShown) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("progress start 5")));

    // The drain took what the instrument held, then the trickle until its
    // time limit had passed on the test's clock (50 ms a transfer), then
    // gave the instrument up; the rest of the error path followed.
    const auto drainReads = std::count_if(drainRead, ui.timeline.end(), [](const QString &line) {
        return line.startsWith(QLatin1String("log: LibUsb ReadData(), 16384 byte(s)"));
    });
    EXPECT_EQ(drainReads, kDrainTimeLimitMs / 50);
    EXPECT_GT(sim.stat("trickle_reads"), 0);
    EXPECT_EQ(sim.stat("trickling"), 0);
    EXPECT_EQ(sim.stat("open_handles"), 0);
    EXPECT_EQ(ui.calls.mid(ui.calls.size() - kLinkErrorPath.size() - 1, kLinkErrorPath.size()), kLinkErrorPath);

    // Ready for the next command, which reads the instrument's archive.
    configure("timeout_at=0");
    expectInstrumentsArchive(readArchive(), sim, 5);
    EXPECT_EQ(sim.stat("malformed"), 0);
}

TEST_F(TransactionTest, AStopNeverCutsATableWriteBetweenRows)
{
    state.DeviceConnected = 1;
    serve(SyncEvent::MtrRdEvent);
    std::vector<quint8> edited = state.MaterialTable.snapshot();
    for (std::size_t r = 0; r < kMaterialRows; ++r)
        edited[r * kMaterialRecordSize + 19] = 'W';
    ASSERT_TRUE(state.MaterialTable.assign(edited));
    const TableTransferTrack &track = state.tableTransfer(TableKind::Material, true);

    // The stop comes while the fifth row goes out: the write goes on to
    // its last row.
    bool runningSeen = false;
    sim.setTransferHook([&](long, int, bool) {
        runningSeen = runningSeen || state.TableWriteRunning;
        if (sim.stat("material_writes") >= 4)
            stop = true;
    });
    tx.takeRequest(SyncEvent::MtrWrEvent);
    EXPECT_EQ(tx.runCurrent(), TxResult::Done);
    EXPECT_TRUE(stop);
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(state.TableWriteRunning);
    EXPECT_EQ(sim.stat("material_writes"), 25);
    for (std::size_t r = 0; r < kMaterialRows; ++r) {
        std::vector<quint8> expected(edited.begin() + std::ptrdiff_t(r * kMaterialRecordSize),
                                     edited.begin() + std::ptrdiff_t((r + 1) * kMaterialRecordSize));
        stampRecordChecksum(expected);
        EXPECT_EQ(sim.tableRow(0, int(r)), asBytes(expected)) << "row " << r;
    }
    EXPECT_TRUE(events.isSet(SyncEvent::MtrWritedEvent));
    EXPECT_EQ(track.Rows, 25u);
    EXPECT_EQ(track.Ended, track.Begun.load());
    EXPECT_EQ(track.lastEnd(), TableTransferEnd::Done);

    // A read is left at the next transfer.
    stop = false;
    sim.setTransferHook([&](long transfer, int, bool) {
        if (transfer >= 10)
            stop = true;
    });
    configure("keep_unread=0");
    events.reset(SyncEvent::MtrReadedEvent);
    tx.takeRequest(SyncEvent::MtrRdEvent);
    EXPECT_EQ(tx.runCurrent(), TxResult::Stopped);
    EXPECT_LT(sentSince().size(), 25u);
    EXPECT_FALSE(events.isSet(SyncEvent::MtrReadedEvent));

    // A stop asked for before a write begins: nothing of it is sent.
    sim.setTransferHook({});
    stop = true;
    sentBefore = int(sim.sent().size());
    tx.takeRequest(SyncEvent::ObjWrEvent);
    EXPECT_EQ(tx.runCurrent(), TxResult::Stopped);
    EXPECT_TRUE(sentSince().empty());
    EXPECT_FALSE(state.TableWriteRunning);
    EXPECT_EQ(state.tableTransfer(TableKind::Object, true).lastEnd(), TableTransferEnd::NotDone);
}
