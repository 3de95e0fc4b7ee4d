/*
 * Exercises the instrument protocol layer: the record checksum against a bit-by-bit reference,
 * command frames, clock bytes, and the readers and writers for pieces, blocks, records, table
 * rows, screen lines and the older archive. Peer plays the instrument by handing out a Transport
 * of two lambdas: the write lambda stores each buffer, and the read lambda serves the next
 * scripted reply in order. The tests then check what the code under test sent, the lengths it
 * asked for, and the Result it returned.
 */
#include <gtest/gtest.h>

#include "device/DeviceProtocol.h"
#include "platform/TextCodec.h"

#include <QtEndian>

#include <cerrno>
#include <deque>
#include <numeric>
#include <variant>
#include <vector>

using namespace device;

namespace {

// ------------------------------------------------------------- reference

// CRC-32/MPEG-2 as published (poly 0x04C11DB7, init 0xFFFFFFFF, no
// reflection, no final XOR), bit by bit over a byte string.
quint32 crc32Mpeg2(const QByteArray &bytes)
{
    // The register starts at all ones. Each byte goes into the top eight bits and is shifted out
    // most significant bit first, so the check value for "123456789" comes out as 0x0376E6E7.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= quint32(quint8(ch)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
    }
    return c;
}

// The instrument feeds each byte as the 32-bit word 00 00 00 b.
quint32 referenceRecordCrc(const QByteArray &data)
{
    // Each data byte becomes four bytes, three zeros and then the byte. "abc" becomes the 12 bytes
    // 00 00 00 61 00 00 00 62 00 00 00 63 before the plain CRC runs over them.
    QByteArray widened;
    for (char ch : data)
        widened.append(QByteArray(3, '\0')).append(ch);
    return crc32Mpeg2(widened);
}

quint32 calc(const QByteArray &data)
{
    // With the last argument true, the starting value of crc plays no part: the empty-input case
    // below still yields 0xFFFFFFFF. With false, the calculation continues from crc.
    quint32 crc = 0;
    CalcCrc32(data.constData(), &crc, qint32(data.size()), true);
    return crc;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Little-endian length or checksum word, so word(100) is 64 00 00 00.
QByteArray word(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(v, out.data());
    return out;
}

// Byte i is (i*31 + seed) mod 256, so seed 0 gives 00 1F 3E 5D. A piece copied to the wrong offset
// therefore shows up as a mismatch.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed) & 0xFF);
    return out;
}

// A material record: two names, four coefficients, room for the checksum.
QByteArray materialRecord()
{
    // Layout: byte 0 holds the first name's length and bytes 1..17 its text. Byte 18 holds the
    // second name's length and bytes 19..35 its text. Bytes 36..51 hold four little-endian floats.
    // Bytes 52..55 are left zero for the checksum.
    QByteArray r(56, '\0');
    const QByteArray ru = platform::toCp1251(QStringLiteral("Бетон тяжелый"));
    r[0] = char(ru.size());
    r.replace(1, ru.size(), ru);
    const QByteArray en("Heavy concrete");
    r[18] = char(en.size());
    r.replace(19, en.size(), en);
    const float coefficients[4] = {12.5f, 0.031f, 0.00012f, 1.0f};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<float>(coefficients[i], r.data() + 36 + 4 * i);
    return r;
}

// A scripted instrument: records every write, answers reads from a list
// of replies (bytes, or a negative libusb result).
struct Peer
{
    using Reply = std::variant<QByteArray, int>;
    // Every buffer passed to the write lambda, in call order.
    std::vector<QByteArray> written;
    // The length each read asked for, including reads that time out.
    std::vector<quint32> readLengths;
    std::deque<Reply> replies;
    // For example, 1 turns a two-byte command frame into a short write.
    int writeResult = 0; // 0: accept every byte; otherwise the result given

    void reply(const QByteArray &b) { replies.emplace_back(b); }
    void fail(int error) { replies.emplace_back(error); }
    // A piece as the instrument sends it: a length word, then that many bytes, as two separate
    // reads.
    void piece(const QByteArray &b)
    {
        reply(word(quint32(b.size())));
        reply(b);
    }

    Transport transport()
    {
        return Transport{[this](const quint8 *data, quint32 length) {
                             written.emplace_back(reinterpret_cast<const char *>(data), qsizetype(length));
                             // Reports every byte accepted unless writeResult overrides the count.
                             return writeResult != 0 ? writeResult : int(length);
                         },
                         [this](quint8 *data, quint32 length) {
                             readLengths.push_back(length);
                             // Once the script runs out, a reader that asks for more gets a
                             // time-out, not a hang.
                             if (replies.empty())
                                 return -ETIMEDOUT;
                             Reply next = replies.front();
                             replies.pop_front();
                             if (const int *error = std::get_if<int>(&next))
                                 return *error;
                             const QByteArray &b = std::get<QByteArray>(next);
                             // A reply longer than the request is cut to the request, and the
                             // surplus is discarded rather than kept for the next read.
                             const auto n = std::min<quint32>(length, quint32(b.size()));
                             std::memcpy(data, b.constData(), n);
                             return int(n);
                         }};
    }
};

QByteArray asBytes(std::span<const quint8> s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
}

} // namespace

// ------------------------------------------------------------------ checksum

TEST(RecordChecksum, ReferenceMatchesThePublishedMpeg2CheckValue)
{
    EXPECT_EQ(crc32Mpeg2("123456789"), 0x0376E6E7u);
}

TEST(RecordChecksum, MatchesFixedVectors)
{
    EXPECT_EQ(calc("abc"), 0x9C518B2Cu);
    EXPECT_EQ(calc("abc"), referenceRecordCrc("abc"));
    EXPECT_EQ(calc(QByteArray(52, '\0')), referenceRecordCrc(QByteArray(52, '\0')));
    const QByteArray material = materialRecord();
    EXPECT_EQ(calc(material.left(52)), referenceRecordCrc(material.left(52)));
    // No bytes leave the start value untouched.
    EXPECT_EQ(calc(QByteArray()), 0xFFFFFFFFu);
}

TEST(RecordChecksum, ContinuesOverAFurtherBlock)
{
    const QByteArray data = pattern(40);
    quint32 crc = 0;
    // 15 + 25 bytes in two calls must equal one call over all 40.
    CalcCrc32(data.constData(), &crc, 15, true);
    CalcCrc32(data.constData() + 15, &crc, 25, false);
    EXPECT_EQ(crc, calc(data));
}

TEST(RecordChecksum, IsStampedLittleEndianAfterTheRecordAndChecked)
{
    QByteArray material = materialRecord();
    auto record = std::span<quint8>(reinterpret_cast<quint8 *>(material.data()), 56);
    // The zero bytes 52..55 do not match the checksum of bytes 0..51.
    EXPECT_FALSE(recordChecksumValid(record));
    stampRecordChecksum(record);
    // The checksum covers bytes 0..51 and is stored little-endian in bytes 52..55.
    EXPECT_EQ(material.mid(52), word(referenceRecordCrc(material.left(52))));
    EXPECT_TRUE(recordChecksumValid(record));
    // One flipped bit in the second name must make the stored checksum fail.
    material[20] = char(material[20] ^ 0x01);
    EXPECT_FALSE(recordChecksumValid(record));
}

// -------------------------------------------------------------- frames, clock

TEST(CommandFrames, CarryCodeComplementAndIndex)
{
    struct Case
    {
        Command command;
        QByteArray expected;
    };
    // Each frame is the code, then 0xFF minus the code (0x04, then 0xFB). Commands that take an
    // index add it as a little-endian 16-bit value, so 0x1234 becomes 34 12. The other commands
    // ignore the index. The older generation reuses codes of the newer one, so 0x02 means either
    // the version or the parameters.
    const Case cases[] = {
        {Command::CmdVersion, bytes({0x02, 0xFD})},
        {Command::CmdParams, bytes({0x03, 0xFC})},
        {Command::CmdArchiveRecord, bytes({0x04, 0xFB, 0x34, 0x12})},
        {Command::CmdMaterialRead, bytes({0x05, 0xFA, 0x34, 0x12})},
        {Command::CmdMaterialWrite, bytes({0x06, 0xF9, 0x34, 0x12})},
        {Command::CmdObjectRead, bytes({0x07, 0xF8, 0x34, 0x12})},
        {Command::CmdObjectWrite, bytes({0x08, 0xF7, 0x34, 0x12})},
        {Command::CmdScreenLine, bytes({0x09, 0xF6, 0x34, 0x12})},
        {Command::CmdSetClock, bytes({0x0A, 0xF5})},
        {Command::CmdVersionOld, bytes({0x01, 0xFE})},
        {Command::CmdParamsOld, bytes({0x02, 0xFD})},
        {Command::CmdArchiveOld, bytes({0x04, 0xFB})},
    };
    for (const Case &c : cases) {
        const Frame f = commandFrame(c.command, 0x1234);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(f.bytes.data()), f.size), c.expected)
            << int(c.command);
    }
}

TEST(ClockBytes, FollowTheLocalDateAndTime)
{
    // Seconds, minutes, hours, day, month and year minus 2000, one byte each: 58, 59, 23, 31, 12,
    // 25 give 3A 3B 17 1F 0C 19.
    const auto b = clockBytes(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.data()), 6), bytes({0x3A, 0x3B, 0x17, 0x1F, 0x0C, 0x19}));
    // 2256 - 2000 = 256 does not fit in a byte and comes out as 0.
    const auto late = clockBytes(QDateTime(QDate(2256, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(late.data()), 6), bytes({5, 4, 3, 2, 1, 0}));
}

// ------------------------------------------------------------------- pieces

TEST(Pieces, AssembleTheExpectedTotalFromAnyCut)
{
    // The read lengths below fix kArchiveIndexSize at 4232, for example 4000 + 232.
    const QByteArray index = pattern(int(kArchiveIndexSize), 7);
    struct Case
    {
        const char *name;
        std::vector<QByteArray> pieces; // announced and sent as given
        std::vector<quint32> reads;     // the lengths the receiver asks for
    };
    // A zero-length piece costs one extra length-word read and no data read, as in 4, 2000, 4, 4,
    // 2232.
    const std::vector<Case> cases = {
        {"one piece", {index}, {4, 4232}},
        {"two pieces", {index.left(4000), index.mid(4000)}, {4, 4000, 4, 232}},
        {"zero-length piece between", {index.left(2000), QByteArray(), index.mid(2000)}, {4, 2000, 4, 4, 2232}},
        // A piece longer than the answer still needs is taken whole, as
        // the instrument sends it: nothing of it is left for the next reader.
        {"piece longer than what remains", {index + pattern(768, 3)}, {4, 5000}},
        {"last piece longer than what remains", {index.left(4000), index.mid(4000) + pattern(4768, 5)},
         {4, 4000, 4, 5000}},
    };
    for (const Case &c : cases) {
        Peer peer;
        for (const QByteArray &p : c.pieces) {
            peer.reply(word(quint32(p.size())));
            // A zero-length piece has no data reply, so a reader that read after a zero word would
            // consume the next length word.
            if (!p.isEmpty())
                peer.reply(p);
        }
        // The destination's size is the total that must arrive.
        std::vector<quint8> dest(kArchiveIndexSize);
        const Result r = readPieces(peer.transport(), dest);
        EXPECT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(asBytes(dest), index) << c.name;
        EXPECT_EQ(peer.readLengths, c.reads) << c.name;
    }
}

TEST(Pieces, ARecordOf4000ZeroAnd4000Bytes)
{
    const QByteArray record = pattern(8000, 1);
    Peer peer;
    // 4000 + 0 + 4000 fills the 8000-byte record. Index 17 is sent as 17 0.
    peer.piece(record.left(4000));
    peer.reply(word(0));
    peer.piece(record.mid(4000));
    std::vector<quint8> dest(kArchiveRecordSize);
    ASSERT_TRUE(readArchiveRecord(peer.transport(), 17, dest).ok());
    EXPECT_EQ(asBytes(dest), record);
    EXPECT_EQ(peer.written, std::vector<QByteArray>{bytes({0x04, 0xFB, 17, 0})});
}

TEST(Pieces, AreBoundedInZeroLengthPiecesAndFailOnShortOrFailedReads)
{
    struct Case
    {
        const char *name;
        int zeros;
        std::vector<Peer::Reply> tail;
        Outcome expected;
        int usbResult;
    };
    const QByteArray data = pattern(100);
    // A run of 64 zero-length pieces is tolerated and 65 is not. usbResult carries the byte count
    // of a short read, or the announced length of a refused length word.
    const std::vector<Case> cases = {
        {"64 zero-length pieces then data", 64, {word(100), data}, Outcome::Ok, 0},
        {"65 zero-length pieces", 65, {word(100), data}, Outcome::TooManyEmptyPieces, 0},
        {"short data", 0, {word(100), data.left(60)}, Outcome::ShortTransfer, 60},
        {"short length word", 0, {QByteArray(2, '\x64')}, Outcome::ShortTransfer, 2},
        {"time-out", 0, {word(100), -ETIMEDOUT}, Outcome::UsbError, -ETIMEDOUT},
        {"over-long piece cut short of what is needed", 0, {word(300), data.left(60)}, Outcome::ShortTransfer, 60},
        {"over-long piece brought in part, all that is needed", 0, {word(300), data}, Outcome::Ok, 0},
        {"piece longer than any answer", 0, {word(quint32(kMaxPieceLength) + 1), data}, Outcome::BadLengthWord,
         int(kMaxPieceLength) + 1},
    };
    for (const Case &c : cases) {
        Peer peer;
        for (int i = 0; i < c.zeros; ++i)
            peer.reply(word(0));
        for (const Peer::Reply &r : c.tail)
            peer.replies.push_back(r);
        std::vector<quint8> dest(100);
        const Result r = readPieces(peer.transport(), dest);
        EXPECT_EQ(r.outcome, c.expected) << c.name;
        EXPECT_EQ(r.usbResult, c.usbResult) << c.name;
    }
}

// -------------------------------------------------- blocks, version, records

TEST(Version, IsCutTo99BytesWithNulsShownAsBlanks)
{
    // The 120-byte answer is over the 99-byte cap, and byte 5 is a NUL that must turn into a
    // blank.
    QByteArray text = pattern(120, 0x41);
    text[0] = 10;
    text[5] = '\0';
    Peer peer;
    peer.reply(word(120));
    peer.reply(text);
    VersionAnswer answer;
    ASSERT_TRUE(readVersion(peer.transport(), kGenerationNew, &answer).ok());
    EXPECT_EQ(peer.written, std::vector<QByteArray>{bytes({0x02, 0xFD})});
    EXPECT_EQ(peer.readLengths, (std::vector<quint32>{4, 99}));
    EXPECT_EQ(answer.length, 99u);
    QByteArray expected = text.left(99);
    expected.replace('\0', ' ');
    // Byte 100 of the answer stays NUL, ending the 99 bytes of text.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(answer.bytes.data()), 100), expected + QByteArray(1, '\0'));
}

TEST(Version, OfTheOlderGenerationIsPlainText)
{
    // The older generation uses command 01 FE, and its answer is decoded back from CP1251.
    const QByteArray text = platform::toCp1251(QStringLiteral("ВЕЛОР-4.1 в1.0"));
    Peer peer;
    peer.piece(text);
    VersionAnswer answer;
    ASSERT_TRUE(readVersion(peer.transport(), kGenerationOld, &answer).ok());
    EXPECT_EQ(peer.written, std::vector<QByteArray>{bytes({0x01, 0xFE})});
    EXPECT_EQ(oldVersionText(answer), QStringLiteral("ВЕЛОР-4.1 в1.0"));
}

TEST(LengthPrefixedBlocks, AreCutToTheirCapAndTheRestIsCleared)
{
    // An older-generation directory answer shorter than the directory:
    // stale entries from an earlier read must not survive.
    std::vector<quint8> directory(kOldDirectorySize, 0x77);
    std::vector<quint8> materials(kOldMaterialBlockSize, 0x77);
    const QByteArray dir = pattern(400, 2);
    const QByteArray mat = pattern(1500, 3);
    Peer peer;
    peer.piece(dir);
    peer.reply(word(1500));
    peer.reply(mat);
    quint32 dirReceived = 0, matReceived = 0;
    // Each block's cap is the size of its vector. The 1500 bytes announced for materials are read
    // only up to 1400, and the 400-byte directory has its remaining bytes zeroed.
    ASSERT_TRUE(readOldParameters(peer.transport(), directory, materials, &dirReceived, &matReceived).ok());
    EXPECT_EQ(peer.written, std::vector<QByteArray>{bytes({0x02, 0xFD})});
    EXPECT_EQ(dirReceived, 400u);
    EXPECT_EQ(matReceived, 1400u);
    EXPECT_EQ(asBytes(directory), dir + QByteArray(int(kOldDirectorySize) - 400, '\0'));
    EXPECT_EQ(asBytes(materials), mat.left(1400));
    EXPECT_EQ(peer.readLengths, (std::vector<quint32>{4, 400, 4, 1400}));
}

TEST(SizedRecords, MustAnnounceTheirOwnSize)
{
    const QByteArray record = pattern(40);
    Peer good;
    good.piece(record);
    std::vector<quint8> dest(40);
    // The length word must equal the destination's size. 41 against 40 is refused without reading
    // the data.
    EXPECT_TRUE(readSizedRecord(good.transport(), dest).ok());
    EXPECT_EQ(asBytes(dest), record);

    Peer wrong;
    wrong.reply(word(41));
    wrong.reply(record + "x");
    const Result r = readSizedRecord(wrong.transport(), dest);
    EXPECT_EQ(r.outcome, Outcome::BadLengthWord);
    EXPECT_EQ(wrong.readLengths.size(), 1u); // nothing read after the wrong word
}

// ------------------------------------------------------------- table rows

TEST(TableRows, ARowWithAWrongChecksumIsAskedForAgainAtMostThreeTimes)
{
    QByteArray good = materialRecord();
    stampRecordChecksum(std::span<quint8>(reinterpret_cast<quint8 *>(good.data()), 56));
    QByteArray bad = good;
    // Spoils the last checksum byte only.
    bad[55] = char(bad[55] ^ 0xFF);
    const QByteArray frame = bytes({0x05, 0xFA, 3, 0});

    struct Case
    {
        int badAnswers;
        Outcome expected;
        int requests;
    };
    // Up to three repeats after the first request: 3 bad answers still succeed on request 4, and 4
    // bad answers fail with BadChecksum after 4 requests.
    for (const Case &c : {Case{0, Outcome::Ok, 1}, Case{1, Outcome::Ok, 2}, Case{3, Outcome::Ok, 4},
                          Case{4, Outcome::BadChecksum, 4}}) {
        Peer peer;
        for (int i = 0; i < c.badAnswers; ++i)
            peer.piece(bad);
        peer.piece(good);
        std::vector<quint8> row(56);
        int requests = 0;
        const Result r = readTableRow(peer.transport(), TableKind::Material, 3, row, &requests);
        EXPECT_EQ(r.outcome, c.expected) << c.badAnswers;
        EXPECT_EQ(requests, c.requests) << c.badAnswers;
        EXPECT_EQ(peer.written, std::vector<QByteArray>(size_t(c.requests), frame)) << c.badAnswers;
        if (r.ok()) {
            EXPECT_EQ(asBytes(row), good);
        }
    }
}

TEST(TableRows, AreWrittenWithTheirChecksumAfterFrameAndLengthWord)
{
    QByteArray object(40, '\0');
    object[0] = 5;
    object.replace(1, 5, "Mostt");
    std::vector<quint8> row(object.begin(), object.end());
    Peer peer;
    ASSERT_TRUE(writeTableRow(peer.transport(), TableKind::Object, 28, row).ok());
    // A 40-byte object row: the checksum of bytes 0..35 goes into bytes 36..39.
    const QByteArray stamped = object.left(36) + word(referenceRecordCrc(object.left(36)));
    EXPECT_EQ(asBytes(row), stamped); // the row keeps the checksum it was sent with
    // The frame, then the length word 40, then the stamped row, as three writes. No read follows,
    // so nothing is acknowledged.
    EXPECT_EQ(peer.written, (std::vector<QByteArray>{bytes({0x08, 0xF7, 28, 0}), word(40), stamped}));
    EXPECT_TRUE(peer.readLengths.empty());
}

TEST(Writes, ThatMoveFewerBytesThanAskedFail)
{
    Peer peer;
    // Only 1 of the 2 frame bytes is reported written, so the clock bytes are never sent.
    peer.writeResult = 1;
    const Result r = sendClock(peer.transport(), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(r.outcome, Outcome::ShortTransfer);
    EXPECT_EQ(peer.written.size(), 1u);
}

TEST(Clock, IsSentAfterItsCommand)
{
    Peer peer;
    ASSERT_TRUE(sendClock(peer.transport(), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58))).ok());
    EXPECT_EQ(peer.written,
              (std::vector<QByteArray>{bytes({0x0A, 0xF5}), bytes({0x3A, 0x3B, 0x17, 0x1F, 0x0C, 0x19})}));
}

// ------------------------------------------------------------ screen lines

TEST(ScreenLines, CountFrom480Bytes)
{
    const QByteArray line = pattern(484, 9);
    for (int sent : {484, 480, 479}) {
        Peer peer;
        peer.reply(line.left(sent));
        std::vector<quint8> dest(kScreenLineBytes);
        const Result r = readScreenLine(peer.transport(), 319, dest);
        EXPECT_EQ(r.ok(), sent >= 480) << sent;
        EXPECT_EQ(peer.written, std::vector<QByteArray>{bytes({0x09, 0xF6, 0x3F, 0x01})});
        EXPECT_EQ(peer.readLengths, std::vector<quint32>{484});
        if (r.ok()) {
            EXPECT_EQ(asBytes(dest), line.left(480));
        }
    }
}

// ----------------------------------------------------- older-generation archive

TEST(OldArchive, IsReadIn64PartsAndItsRemainderToo)
{
    struct Case
    {
        quint32 announced;
        quint32 expectedTotal;
        quint32 part;
        quint32 remainder;
    };
    // 8388700 is cut to the 8 MiB cap and split into 64 parts of 131072 with no remainder. 1000
    // gives 64 parts of 15 (960) plus a remainder of 40. 40 gives parts of 0, so all of it comes
    // in the remainder.
    const Case cases[] = {
        {8388700, 8388608, 131072, 0}, // cut to 8 MiB
        {1000, 1000, 15, 40},
        {40, 40, 0, 40},
    };
    for (const Case &c : cases) {
        const QByteArray data = pattern(int(c.announced), 5);
        Peer peer;
        peer.reply(word(c.announced));
        // The instrument streams the block; each read takes what it asks.
        int position = 0;
        // Parts of zero length are never read, so no replies are scripted for them.
        for (int k = 0; k < 64 && c.part > 0; ++k, position += int(c.part))
            peer.reply(data.mid(position, int(c.part)));
        if (c.remainder > 0)
            peer.reply(data.mid(position, int(c.remainder)));

        // The buffer is pre-filled with 0x55 so the test can check that everything past the
        // received total is zeroed.
        std::vector<quint8> buffer(kOldArchiveCap, 0x55);
        std::vector<int> parts;
        quint32 received = 0;
        const Result r = readOldArchive(peer.transport(), buffer, &received, [&](int k) { parts.push_back(k); });
        ASSERT_TRUE(r.ok()) << c.announced;
        EXPECT_EQ(peer.written, std::vector<QByteArray>{bytes({0x04, 0xFB})});
        EXPECT_EQ(received, c.expectedTotal);
        std::vector<int> all(64);
        std::iota(all.begin(), all.end(), 0);
        // The progress callback runs for each of the 64 parts, even when every part is empty.
        EXPECT_EQ(parts, all);
        std::vector<quint32> reads{4};
        for (int k = 0; k < 64 && c.part > 0; ++k)
            reads.push_back(c.part);
        if (c.remainder > 0)
            reads.push_back(c.remainder);
        EXPECT_EQ(peer.readLengths, reads) << c.announced;
        EXPECT_EQ(asBytes(std::span(buffer).first(c.expectedTotal)), data.left(int(c.expectedTotal)));
        EXPECT_TRUE(std::all_of(buffer.begin() + c.expectedTotal, buffer.end(), [](quint8 b) { return b == 0; }));
    }
}

TEST(OldArchive, FailsOnAShortPart)
{
    Peer peer;
    // 6400 / 64 gives parts of 100. The second part brings 99 and fails.
    peer.reply(word(6400));
    peer.reply(pattern(100));
    peer.reply(pattern(99));
    std::vector<quint8> buffer(kOldArchiveCap);
    quint32 received = 1;
    const Result r = readOldArchive(peer.transport(), buffer, &received);
    EXPECT_EQ(r.outcome, Outcome::ShortTransfer);
    EXPECT_EQ(r.usbResult, 99);
    // The received count is reset to 0 on failure, whatever it held before.
    EXPECT_EQ(received, 0u);
}
