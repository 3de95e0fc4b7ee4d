/*
 * Builds the instrument's command frames and runs each exchange over a Transport. An exchange
 * sends one frame through sendCommand, then reads its answer in one of three shapes: pieces
 * (readPieces), a record whose length word must match its size (readSizedRecord), or a
 * length-prefixed block cut to a cap (readLengthPrefixed). The helpers writeAll, readAtLeast and
 * readAll turn a transfer's count into a Result, so a negative or short count ends the exchange at
 * once and that Result is handed back unchanged. Record checksums are computed with a 16-entry
 * nibble table built at compile time.
 */
#include "device/DeviceProtocol.h"

#include "platform/TextCodec.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace device {

namespace {

struct FrameEntry
{
    // First frame byte; the second byte is always 0xFF minus this one.
    quint8 code;
    // True when bytes 2 and 3 carry the index, which makes the frame 4 bytes long instead of 2.
    bool indexed;
};

// In the order of Command.
constexpr std::array<FrameEntry, 13> kFrames = {{
    {0x02, false}, // CmdVersion
    {0x03, false}, // CmdParams
    {0x04, true},  // CmdArchiveRecord
    {0x05, true},  // CmdMaterialRead
    {0x06, true},  // CmdMaterialWrite
    {0x07, true},  // CmdObjectRead
    {0x08, true},  // CmdObjectWrite
    {0x09, true},  // CmdScreenLine
    {0x0A, false}, // CmdSetClock
    {0x0B, false}, // reserved
    {0x01, false}, // CmdVersionOld
    {0x02, false}, // CmdParamsOld
    {0x04, false}, // CmdArchiveOld
}};

// The 16 values of n * 2^28 after four single-bit steps.
constexpr std::array<quint32, 16> makeNibbleTable()
{
    std::array<quint32, 16> table{};
    for (quint32 n = 0; n < 16; ++n) {
        // Puts the nibble in the top four bits and runs four shift-and-xor steps, so one table
        // lookup later replaces four single-bit steps.
        quint32 c = n << 28;
        for (int bit = 0; bit < 4; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 16> kNibbleTable = makeNibbleTable();
// The single set bit of n = 1 reaches the top after three plain shifts, and the fourth shift xors
// the polynomial into an all-zero register.
static_assert(kNibbleTable[1] == 0x04C11DB7u);

// usbResult carries the raw transfer result, the byte count of a short transfer, or the offending
// announced length.
Result fail(Outcome outcome, int usbResult = 0)
{
    return Result{outcome, usbResult};
}

// One write that must move every byte.
Result writeAll(const Transport &link, const quint8 *data, quint32 length)
{
    const int result = link.write(data, length);
    if (result < 0)
        return fail(Outcome::UsbError, result);
    // Any non-negative count other than length, including a larger one, counts as short.
    if (static_cast<quint32>(result) != length)
        return fail(Outcome::ShortTransfer, result);
    return {};
}

// One read that must bring at least `needed` of the `length` bytes asked.
Result readAtLeast(const Transport &link, quint8 *data, quint32 length, quint32 needed)
{
    const int result = link.read(data, length);
    if (result < 0)
        return fail(Outcome::UsbError, result);
    // A count above length is rejected as well, so a transport reporting more than the buffer
    // holds never passes.
    if (static_cast<quint32>(result) < needed || static_cast<quint32>(result) > length)
        return fail(Outcome::ShortTransfer, result);
    return {};
}

Result readAll(const Transport &link, quint8 *data, quint32 length)
{
    return readAtLeast(link, data, length, length);
}

// Any kind other than Material maps to the object command; writeCommand below follows the same
// rule.
Command readCommand(TableKind kind)
{
    return kind == TableKind::Material ? Command::CmdMaterialRead : Command::CmdObjectRead;
}

Command writeCommand(TableKind kind)
{
    return kind == TableKind::Material ? Command::CmdMaterialWrite : Command::CmdObjectWrite;
}

} // namespace

Frame commandFrame(Command command, quint16 index)
{
    // kFrames is indexed by the enum's value, so its order must match Command and command must be
    // one of its 13 enumerators.
    const FrameEntry &entry = kFrames[static_cast<std::size_t>(command)];
    Frame frame;
    frame.bytes[0] = entry.code;
    // For example, 0x04 gives 0xFB.
    frame.bytes[1] = static_cast<quint8>(0xFF - entry.code);
    if (entry.indexed) {
        qToLittleEndian<quint16>(index, frame.bytes.data() + 2);
        frame.size = 4;
    } else {
        frame.size = 2;
    }
    return frame;
}

void CalcCrc32(const void *data, quint32 *crc, qint32 length, bool start)
{
    if (crc == nullptr)
        return;
    quint32 c = start ? 0xFFFFFFFFu : *crc;
    const auto *bytes = static_cast<const quint8 *>(data);
    // A null data pointer feeds no bytes, like a zero length: *crc still receives the start value
    // or keeps its old one.
    for (qint32 i = 0; bytes != nullptr && i < length; ++i) {
        c ^= bytes[i];
        // The byte is xored into the low bits, then eight nibble steps shift all 32 register bits
        // through, so each byte is processed as a 32-bit word whose value is the byte.
        for (int step = 0; step < 8; ++step)
            c = (c << 4) ^ kNibbleTable[c >> 28];
    }
    *crc = c;
}

quint32 recordChecksum(std::span<const quint8> record)
{
    quint32 crc = 0;
    // A record shorter than four bytes gives a CRC over nothing, which is the start value
    // 0xFFFFFFFF.
    const std::size_t covered = record.size() >= 4 ? record.size() - 4 : 0;
    CalcCrc32(record.data(), &crc, static_cast<qint32>(covered), true);
    return crc;
}

bool recordChecksumValid(std::span<const quint8> record)
{
    if (record.size() < 4)
        return false;
    // The stored word is read little-endian, matching how stampRecordChecksum writes it.
    return qFromLittleEndian<quint32>(record.data() + record.size() - 4) == recordChecksum(record);
}

void stampRecordChecksum(std::span<quint8> record)
{
    // Records too short to hold a checksum are left unchanged.
    if (record.size() < 4)
        return;
    qToLittleEndian<quint32>(recordChecksum(record), record.data() + record.size() - 4);
}

std::array<quint8, kClockBytes> clockBytes(const QDateTime &localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Each field is narrowed to a byte. The year keeps only its low byte after subtracting 2000,
    // so years before 2000 wrap to large byte values.
    return {static_cast<quint8>(time.second()), static_cast<quint8>(time.minute()),
            static_cast<quint8>(time.hour()),   static_cast<quint8>(date.day()),
            static_cast<quint8>(date.month()),  static_cast<quint8>((date.year() - 2000) & 0xFF)};
}

Result sendCommand(const Transport &link, Command command, quint16 index)
{
    const Frame frame = commandFrame(command, index);
    return writeAll(link, frame.bytes.data(), frame.size);
}

Result readLengthWord(const Transport &link, quint32 *value)
{
    std::array<quint8, kLengthWordSize> word{};
    const Result result = readAll(link, word.data(), kLengthWordSize);
    // value is written only on success and may be null; on failure it keeps whatever the caller
    // put there.
    if (result.ok() && value != nullptr)
        *value = qFromLittleEndian<quint32>(word.data());
    return result;
}

Result readPieces(const Transport &link, std::span<quint8> dest)
{
    std::size_t position = 0;
    int emptyInRow = 0;
    // An empty dest reads nothing and succeeds without any transfer.
    while (position < dest.size()) {
        quint32 announced = 0;
        if (Result r = readLengthWord(link, &announced); !r.ok())
            return r;
        // Empty pieces do not advance position. The counter resets at every non-empty piece, so
        // only an unbroken run of more than 64 ends the answer.
        if (announced == 0) {
            if (++emptyInRow > kMaxEmptyPiecesInRow)
                return fail(Outcome::TooManyEmptyPieces);
            continue;
        }
        emptyInRow = 0;
        if (announced > kMaxPieceLength)
            return fail(Outcome::BadLengthWord, static_cast<int>(std::min<quint32>(announced, 0x7FFFFFFF)));
        const std::size_t remaining = dest.size() - position;
        if (announced <= remaining) {
            if (Result r = readAll(link, dest.data() + position, announced); !r.ok())
                return r;
            position += announced;
            continue;
        }
        // More than the answer still needs: the piece is taken whole, as the
        // instrument sends it, and only what is needed is kept.
        std::vector<quint8> scratch(announced);
        // Only the remaining bytes must arrive. With 232 bytes left and a 512-byte piece, a read
        // of 232 to 512 bytes succeeds, and the first 232 bytes are kept.
        if (Result r = readAtLeast(link, scratch.data(), announced, static_cast<quint32>(remaining)); !r.ok())
            return r;
        std::copy_n(scratch.begin(), remaining, dest.begin() + static_cast<std::ptrdiff_t>(position));
        position += remaining;
    }
    return {};
}

Result readSizedRecord(const Transport &link, std::span<quint8> dest)
{
    quint32 announced = 0;
    if (Result r = readLengthWord(link, &announced); !r.ok())
        return r;
    // A mismatch fails before any record byte is read.
    if (announced != dest.size())
        return fail(Outcome::BadLengthWord, static_cast<int>(std::min<quint32>(announced, 0x7FFFFFFF)));
    return readAll(link, dest.data(), static_cast<quint32>(dest.size()));
}

Result readLengthPrefixed(const Transport &link, std::span<quint8> dest, std::size_t cap,
                          quint32 *received)
{
    if (received != nullptr)
        *received = 0;
    quint32 announced = 0;
    if (Result r = readLengthWord(link, &announced); !r.ok())
        return r;
    // n is the smallest of the announced length, cap and dest size. A 150-byte announcement with
    // cap 99 reads 99 bytes, and the surplus is not read here.
    const auto n = static_cast<quint32>(std::min({std::size_t{announced}, cap, dest.size()}));
    if (n > 0) {
        if (Result r = readAll(link, dest.data(), n); !r.ok())
            return r;
    }
    // Zeroing happens only on success; a failed read leaves dest partly written and *received at
    // 0.
    std::fill(dest.begin() + n, dest.end(), quint8{0});
    if (received != nullptr)
        *received = n;
    return {};
}

Result readVersion(const Transport &link, quint32 generation, VersionAnswer *answer)
{
    if (answer == nullptr)
        return fail(Outcome::BadArgument);
    *answer = VersionAnswer{};
    // Any generation other than the old one gets the generation-2 command.
    const Command command = generation == kGenerationOld ? Command::CmdVersionOld : Command::CmdVersion;
    if (Result r = sendCommand(link, command); !r.ok())
        return r;
    quint32 received = 0;
    // The span covers only the first 99 of the 100 buffer bytes, so the last byte stays zero from
    // the reset above.
    if (Result r = readLengthPrefixed(link, std::span<quint8>(answer->bytes.data(), kVersionCap),
                                      kVersionCap, &received);
        !r.ok())
        return r;
    // Only received bytes are scanned; the bytes after them were already zeroed by
    // readLengthPrefixed.
    for (quint32 i = 0; i < received; ++i) {
        if (answer->bytes[i] == 0)
            answer->bytes[i] = 0x20;
    }
    answer->length = received;
    return {};
}

QString oldVersionText(const VersionAnswer &answer)
{
    // Clamped so that a length set by hand never reads past the 99 answer bytes.
    const auto length = std::min<std::size_t>(answer.length, kVersionCap);
    return platform::fromCp1251(
        QByteArrayView(reinterpret_cast<const char *>(answer.bytes.data()), static_cast<qsizetype>(length)));
}

Result readArchiveIndex(const Transport &link, std::span<quint8> index)
{
    // The size check comes before sending, so a wrong buffer costs no transfer.
    if (index.size() != kArchiveIndexSize)
        return fail(Outcome::BadArgument);
    if (Result r = sendCommand(link, Command::CmdParams); !r.ok())
        return r;
    return readPieces(link, index);
}

Result readArchiveRecord(const Transport &link, quint16 ordinal, std::span<quint8> record)
{
    if (record.size() != kArchiveRecordSize)
        return fail(Outcome::BadArgument);
    if (Result r = sendCommand(link, Command::CmdArchiveRecord, ordinal); !r.ok())
        return r;
    return readPieces(link, record);
}

Result readOldParameters(const Transport &link, std::span<quint8> directory,
                         std::span<quint8> materials, quint32 *directoryReceived,
                         quint32 *materialsReceived)
{
    // A failure before a block is read leaves its count at zero. A directory count already set
    // stays set if the material block then fails.
    if (directoryReceived != nullptr)
        *directoryReceived = 0;
    if (materialsReceived != nullptr)
        *materialsReceived = 0;
    if (Result r = sendCommand(link, Command::CmdParamsOld); !r.ok())
        return r;
    if (Result r = readLengthPrefixed(link, directory, kOldDirectorySize, directoryReceived); !r.ok())
        return r;
    // Runs only after the directory block succeeded, matching their order on the wire.
    return readLengthPrefixed(link, materials, kOldMaterialBlockSize, materialsReceived);
}

Result readOldArchive(const Transport &link, std::span<quint8> buffer, quint32 *received,
                      const std::function<void(int part)> &beforePart)
{
    if (received != nullptr)
        *received = 0;
    if (Result r = sendCommand(link, Command::CmdArchiveOld); !r.ok())
        return r;
    quint32 announced = 0;
    if (Result r = readLengthWord(link, &announced); !r.ok())
        return r;
    const auto total = static_cast<quint32>(std::min({std::size_t{announced}, kOldArchiveCap, buffer.size()}));
    // For a total of 1000, part is 15: the 64 parts take 960 bytes and the rest read afterwards
    // takes 40.
    const quint32 part = total / kOldArchiveParts;
    std::size_t position = 0;
    for (int k = 0; k < kOldArchiveParts; ++k) {
        // beforePart runs for all 64 parts even when part is 0, so a caller's progress count
        // always reaches 63. When the total is below 64, all bytes come in the rest read.
        if (beforePart)
            beforePart(k);
        if (part == 0)
            continue;
        if (Result r = readAll(link, buffer.data() + position, part); !r.ok())
            return r;
        position += part;
    }
    const quint32 rest = total - part * kOldArchiveParts;
    if (rest > 0) {
        if (Result r = readAll(link, buffer.data() + position, rest); !r.ok())
            return r;
        position += rest;
    }
    // On success position equals total, so exactly the unread tail of the buffer is zeroed.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(position), buffer.end(), quint8{0});
    if (received != nullptr)
        *received = static_cast<quint32>(position);
    return {};
}

Result readTableRow(const Transport &link, TableKind kind, quint16 row, std::span<quint8> record,
                    int *requests)
{
    if (requests != nullptr)
        *requests = 0;
    if (record.size() != tableRecordSize(kind))
        return fail(Outcome::BadArgument);
    // attempt runs from 0 to kChecksumRetries, giving at most four requests in all.
    for (int attempt = 0; attempt <= kChecksumRetries; ++attempt) {
        if (requests != nullptr)
            ++*requests;
        if (Result r = sendCommand(link, readCommand(kind), row); !r.ok())
            return r;
        // A transfer or length failure ends the call at once with no retry; only a bad checksum
        // asks again.
        if (Result r = readSizedRecord(link, record); !r.ok())
            return r;
        if (recordChecksumValid(record))
            return {};
    }
    return fail(Outcome::BadChecksum);
}

Result writeTableRow(const Transport &link, TableKind kind, quint16 row, std::span<quint8> record,
                     const std::function<void()> &recordGoesOut)
{
    if (record.size() != tableRecordSize(kind))
        return fail(Outcome::BadArgument);
    // The caller's record is changed in place before anything is sent.
    stampRecordChecksum(record);
    if (Result r = sendCommand(link, writeCommand(kind), row); !r.ok())
        return r;
    std::array<quint8, kLengthWordSize> word{};
    // The length word announces the record size, 56 or 40.
    qToLittleEndian<quint32>(static_cast<quint32>(record.size()), word.data());
    if (Result r = writeAll(link, word.data(), kLengthWordSize); !r.ok())
        return r;
    // Reached only after both the frame and the length word were fully written.
    if (recordGoesOut)
        recordGoesOut();
    return writeAll(link, record.data(), static_cast<quint32>(record.size()));
}

Result readScreenLine(const Transport &link, quint16 line, std::span<quint8> dest)
{
    if (dest.size() != kScreenLineBytes)
        return fail(Outcome::BadArgument);
    if (Result r = sendCommand(link, Command::CmdScreenLine, line); !r.ok())
        return r;
    std::array<quint8, kScreenLineWireSize> wire{};
    // The 484-byte buffer takes a whole line, but any count from 480 up is accepted; only the
    // first 480 bytes are copied out.
    if (Result r = readAtLeast(link, wire.data(), kScreenLineWireSize, kScreenLineBytes); !r.ok())
        return r;
    std::memcpy(dest.data(), wire.data(), kScreenLineBytes);
    return {};
}

Result sendClock(const Transport &link, const QDateTime &localTime)
{
    if (Result r = sendCommand(link, Command::CmdSetClock); !r.ok())
        return r;
    const std::array<quint8, kClockBytes> bytes = clockBytes(localTime);
    return writeAll(link, bytes.data(), kClockBytes);
}

} // namespace device
