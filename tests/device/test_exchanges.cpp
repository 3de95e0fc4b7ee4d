// The instrument's exchanges end to end: protocol, USB layer and the
// simulated instrument, both generations.

#include <gtest/gtest.h>

#include "device/DeviceProtocol.h"
#include "device/LibUsbWrapper.h"
#include "SimControl.h"

#include <QtEndian>

#include <cerrno>

using namespace device;

namespace {

// Views a span's bytes as a QByteArray so they can be compared with the simulator's data.
QByteArray asBytes(std::span<const quint8> s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
}

// Builds a byte string from small integers; each value is cut to one char, so 0xFE becomes the
// byte 0xFE.
QByteArray frame(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

class ExchangeTest : public ::testing::Test
{
protected:
    // Fails every test at once when the simulated library is not the one the loader finds. The
    // simulator is reset before the library is loaded.
    void SetUp() override
    {
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
        ASSERT_EQ(usb.LibUsbLoad(), 0);
    }

    // Configures the instrument and opens it.
    void open(const char *settings = "")
    {
        // The settings reach the simulator before the open, since the open's search sees them;
        // link is the transport of the device just opened.
        ASSERT_EQ(sim.configure(settings), 0) << settings;
        ASSERT_EQ(usb.LibUsbOpenDevice(), 0);
        link = usb.transport();
    }

    SimControl sim;
    LibUsbWrapper usb;
    Transport link;
};

} // namespace

TEST_F(ExchangeTest, VersionOfBothGenerations)
{
    open();
    VersionAnswer answer;
    ASSERT_TRUE(readVersion(link, usb.deviceGeneration(), &answer).ok());
    // The new generation's answer is 17 bytes: one length byte holding 16, then the 16 characters
    // of the name.
    const QByteArray name = "vlr 4.1TFT v2.05";
    EXPECT_EQ(answer.length, 17u);
    EXPECT_EQ(asBytes(answer.bytes).left(17), char(name.size()) + name);

    // Reset and close before opening as the older generation, so sent() below holds that exchange
    // alone: one frame, command 0x01 followed by its complement 0xFE.
    sim.reset();
    usb.LibUsbCloseDevice();
    open("generation=1");
    ASSERT_EQ(usb.deviceGeneration(), kGenerationOld);
    ASSERT_TRUE(readVersion(link, usb.deviceGeneration(), &answer).ok());
    EXPECT_EQ(oldVersionText(answer), QStringLiteral("VELOR-4.1 v1.12"));
    EXPECT_EQ(sim.sent(), std::vector<QByteArray>{frame({0x01, 0xFE})});
}

TEST_F(ExchangeTest, IndexAndRecordsArriveWholeWhateverThePieces)
{
    // Three ways of cutting the same data: default pieces, 3000-byte pieces with two empty ones,
    // and an oversized piece. Each must give the same index and records.
    for (const char *settings : {"records=5", "records=5; piece=3000; zero_pieces=2", "records=5; oversize_piece=1"}) {
        sim.reset();
        open(settings);
        std::vector<quint8> index(kArchiveIndexSize);
        ASSERT_TRUE(readArchiveIndex(link, index).ok()) << settings;
        EXPECT_EQ(asBytes(index), sim.index()) << settings;
        std::vector<QByteArray> frames{frame({0x03, 0xFC})};
        for (quint16 i = 0; i < 5; ++i) {
            std::vector<quint8> record(kArchiveRecordSize);
            ASSERT_TRUE(readArchiveRecord(link, i, record).ok()) << settings << " " << i;
            EXPECT_EQ(asBytes(record), sim.record(i)) << settings << " " << i;
            // Each record request carries its number as a little-endian 16-bit word after the
            // command pair; with i below 5 the high byte is 0.
            frames.push_back(frame({0x04, 0xFB, i, 0}));
        }
        EXPECT_EQ(sim.sent(), frames) << settings;
        usb.LibUsbCloseDevice();
    }
}

TEST_F(ExchangeTest, AFullArchiveOf1024Series)
{
    open("records=1024");
    std::vector<quint8> index(kArchiveIndexSize);
    ASSERT_TRUE(readArchiveIndex(link, index).ok());
    int count = 0;
    // The index holds 32 little-endian 32-bit words with one bit per stored series: 32 × 32 = 1024
    // bits, all set for 1024 records.
    for (int w = 0; w < 32; ++w)
        count += qPopulationCount(qFromLittleEndian<quint32>(index.data() + 4 * w));
    ASSERT_EQ(count, 1024);
    std::vector<quint8> record(kArchiveRecordSize);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(readArchiveRecord(link, quint16(i), record).ok()) << i;
        ASSERT_EQ(qFromLittleEndian<quint16>(record.data() + 6), i); // the series number
    }
    EXPECT_EQ(asBytes(record), sim.record(1023));
}

TEST_F(ExchangeTest, TablesAreReadAndWrittenRowByRow)
{
    open();
    for (TableKind kind : {TableKind::Material, TableKind::Object}) {
        // k is the simulator's table number: 0 for materials, 1 for objects.
        const int k = kind == TableKind::Material ? 0 : 1;
        const auto rows = int(tableRows(kind));
        const auto size = tableRecordSize(kind);
        for (int row = 0; row < rows; ++row) {
            std::vector<quint8> record(size);
            ASSERT_TRUE(readTableRow(link, kind, quint16(row), record).ok()) << k << " " << row;
            EXPECT_EQ(asBytes(record), sim.tableRow(k, row));
        }
        for (int row = 0; row < rows; ++row) {
            // The written row is a count byte of 3, then 'R' and the row number in two digits,
            // e.g. row 7 gives 3, 'R', '0', '7'; the rest stays zero.
            std::vector<quint8> record(size, 0);
            record[0] = 3;
            record[1] = 'R';
            record[2] = quint8('0' + row / 10);
            record[3] = quint8('0' + row % 10);
            ASSERT_TRUE(writeTableRow(link, kind, quint16(row), record).ok());
            // After the write, the caller's buffer equals the stored row and carries a valid
            // checksum, so writeTableRow fills the checksum into the buffer it is given.
            EXPECT_EQ(asBytes(record), sim.tableRow(k, row));
            EXPECT_TRUE(recordChecksumValid(record));
        }
    }
    EXPECT_EQ(sim.stat("material_writes"), 25);
    EXPECT_EQ(sim.stat("object_writes"), 29);
    const std::vector<QByteArray> sent = sim.sent();
    // Each read is one frame and each write three sends: 25 material rows give 25 + 75 sends, 29
    // object rows 29 + 87.
    ASSERT_EQ(sent.size(), size_t(25 + 25 * 3 + 29 + 29 * 3));
    // Index 34 is the write of material row 3: its frame, the length word 56, then the row itself.
    EXPECT_EQ(sent[25 + 3 * 3], frame({0x06, 0xF9, 3, 0}));
    EXPECT_EQ(sent[25 + 3 * 3 + 1], frame({56, 0, 0, 0}));
    EXPECT_EQ(sent[25 + 3 * 3 + 2], sim.tableRow(0, 3));
}

TEST_F(ExchangeTest, TableRowFaults)
{
    struct Case
    {
        const char *settings;
        Outcome expected;
        int requests;
    };
    // A bad checksum once is retried and succeeds after 2 requests. One every time gives up after
    // 4, and a wrong length word fails at once after 1. Each request is the same frame for row 7.
    for (const Case &c : {Case{"bad_crc=once", Outcome::Ok, 2}, Case{"bad_crc=always", Outcome::BadChecksum, 4},
                          Case{"wrong_length=1", Outcome::BadLengthWord, 1}}) {
        sim.reset();
        open(c.settings);
        std::vector<quint8> record(kMaterialRecordSize);
        int requests = 0;
        const Result r = readTableRow(link, TableKind::Material, 7, record, &requests);
        EXPECT_EQ(r.outcome, c.expected) << c.settings;
        EXPECT_EQ(requests, c.requests) << c.settings;
        EXPECT_EQ(sim.sent(), std::vector<QByteArray>(size_t(c.requests), frame({0x05, 0xFA, 7, 0}))) << c.settings;
        usb.LibUsbCloseDevice();
    }
}

TEST_F(ExchangeTest, ScreenLinesAndTheirShortForms)
{
    open();
    std::vector<quint8> line(kScreenLineBytes);
    for (quint16 y = 0; y < kScreenLines; ++y) {
        ASSERT_TRUE(readScreenLine(link, y, line).ok()) << y;
        // The driver reads 480 bytes per line; the simulator's line may be longer, so only its
        // first 480 bytes are compared.
        ASSERT_EQ(asBytes(line), sim.screenLine(y).left(480)) << y;
    }
    // A 480-byte answer still counts as whole. A 400-byte one is ShortTransfer, with the byte
    // count kept in usbResult.
    ASSERT_EQ(sim.configure("screen_line=480"), 0);
    EXPECT_TRUE(readScreenLine(link, 5, line).ok());
    ASSERT_EQ(sim.configure("screen_line=400"), 0);
    const Result r = readScreenLine(link, 5, line);
    EXPECT_EQ(r.outcome, Outcome::ShortTransfer);
    EXPECT_EQ(r.usbResult, 400);
}

TEST_F(ExchangeTest, ClockBytesReachTheInstrument)
{
    open();
    ASSERT_TRUE(sendClock(link, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58))).ok());
    // The clock bytes go second, minute, hour, day, month, then year less 2000: 58, 59, 23, 31,
    // 12, 25.
    EXPECT_EQ(sim.clock(), frame({0x3A, 0x3B, 0x17, 0x1F, 0x0C, 0x19}));
    // Only front() is checked: the 0x0A command frame goes first, before the clock bytes.
    EXPECT_EQ(sim.sent().front(), frame({0x0A, 0xF5}));
}

TEST_F(ExchangeTest, OlderGenerationParametersAndArchive)
{
    open("generation=1; records=12");
    std::vector<quint8> directory(kOldDirectorySize);
    std::vector<quint8> materials(kOldMaterialBlockSize);
    quint32 dirReceived = 0, matReceived = 0;
    // The older generation reads its directory and material block in one call, and the sizes
    // received are reported apart.
    ASSERT_TRUE(readOldParameters(link, directory, materials, &dirReceived, &matReceived).ok());
    EXPECT_EQ(dirReceived, kOldDirectorySize);
    EXPECT_EQ(asBytes(directory), sim.oldDirectory());
    EXPECT_EQ(matReceived, kOldMaterialBlockSize);
    EXPECT_EQ(asBytes(materials), sim.oldMaterials());

    std::vector<quint8> buffer(kOldArchiveCap);
    quint32 received = 0;
    int parts = 0;
    // The callback counts the parts the archive is read in; this archive gives 64 calls.
    ASSERT_TRUE(readOldArchive(link, buffer, &received, [&](int) { ++parts; }).ok());
    const QByteArray archive = sim.oldArchive();
    ASSERT_NE(archive.size() % 64, 0); // the remainder is read too
    EXPECT_EQ(received, quint32(archive.size()));
    EXPECT_EQ(asBytes(std::span(buffer).first(received)), archive);
    EXPECT_EQ(parts, 64);
    // The older generation's two commands: 0x02 for the parameters and 0x04 for the archive.
    EXPECT_EQ(sim.sent(), (std::vector<QByteArray>{frame({0x02, 0xFD}), frame({0x04, 0xFB})}));
}

TEST_F(ExchangeTest, OlderGenerationArchiveBeyond8MiBIsCut)
{
    // 8388700 bytes is 92 bytes beyond 8 MiB (8388608). The read stops at kOldArchiveCap and still
    // succeeds.
    open("generation=1; old_length=8388700");
    std::vector<quint8> buffer(kOldArchiveCap);
    quint32 received = 0;
    ASSERT_TRUE(readOldArchive(link, buffer, &received).ok());
    EXPECT_EQ(received, kOldArchiveCap);
}

TEST_F(ExchangeTest, UnplugInTheMiddleOfARecordFailsAndTheNextOpenFindsNothing)
{
    open("records=3; unplug_at=4"); // frame, length word, piece, then gone
    std::vector<quint8> record(kArchiveRecordSize);
    const Result r = readArchiveRecord(link, 1, record);
    EXPECT_EQ(r.outcome, Outcome::UsbError);
    EXPECT_EQ(r.usbResult, -ENODEV);
    // After the unplug, the next open finds no instrument: 1, and no generation.
    EXPECT_EQ(usb.LibUsbOpenDevice(), 1);
    EXPECT_EQ(usb.deviceGeneration(), kGenerationNone);
}
