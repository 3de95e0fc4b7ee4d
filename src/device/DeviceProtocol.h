#pragma once
// What crosses the USB cable: the instrument's command frames, the shapes of
// its answers, the record checksum and the clock bytes.
//
// Every exchange here is a pure function of a Transport (one bulk write, one
// bulk read), so it runs against the real instrument through LibUsbWrapper
// and against any scripted peer in tests. Every answer is checked against
// the length that really arrived before a byte of it is used: a read that
// returns fewer bytes than asked fails the exchange.
//
// Records travel as raw byte blocks (material 56 bytes, object 40, archive
// record 8000, archive index 4232); their fields belong to the archive and
// editor code.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <functional>
#include <span>

namespace device {

// ---------------------------------------------------------------- USB ids

constexpr quint16 kProductId = 0x0101;
constexpr quint16 kVendorNewGeneration = 0x0483;
constexpr quint16 kVendorOldGeneration = 0x03EB;
constexpr int kConfiguration = 1;
constexpr int kInterface = 0;
constexpr int kEndpointOut = 0x01;
constexpr int kEndpointIn = 0x82;
constexpr int kTransferTimeoutMs = 3000;

// DeviceGeneration values.
constexpr quint32 kGenerationNone = 0;
constexpr quint32 kGenerationOld = 1;
constexpr quint32 kGenerationNew = 2;

// ------------------------------------------------------------------ sizes

constexpr std::size_t kArchiveRecordSize = 8000;
constexpr std::size_t kArchiveIndexSize = 4232;
constexpr std::size_t kArchiveSlots = 1024;
constexpr std::size_t kMaterialRecordSize = 56;
constexpr std::size_t kMaterialRows = 25;
constexpr std::size_t kObjectRecordSize = 40;
constexpr std::size_t kObjectRows = 29;
constexpr std::size_t kScreenLineWireSize = 484; // what the instrument sends per line
constexpr std::size_t kScreenLineBytes = 480;    // 240 RGB565 pixels
constexpr std::size_t kScreenLines = 320;
constexpr std::size_t kScreenImageSize = kScreenLineBytes * kScreenLines; // 153,600
constexpr std::size_t kClockBytes = 6;
constexpr std::size_t kLengthWordSize = 4;
constexpr std::size_t kVersionCap = 99;
constexpr std::size_t kVersionBufferSize = 100;
constexpr std::size_t kOldDirectorySize = 10752;
constexpr std::size_t kOldMaterialBlockSize = kMaterialRecordSize * kMaterialRows; // 1400
constexpr std::size_t kOldArchiveCap = 8388608;
constexpr int kOldArchiveParts = 64;
// After a failed exchange the instrument may still hold the rest of its
// answer: the IN endpoint is read empty, each read with a short time-out
// into a buffer of whole packets, up to a bound in bytes (more than the
// largest answer, the older archive) and one in time, for an instrument
// that never stops sending.
constexpr std::size_t kDrainReadSize = 16384;
constexpr int kDrainTimeoutMs = 100;
constexpr std::size_t kDrainLimit = 2 * kOldArchiveCap;
constexpr int kDrainTimeLimitMs = 2000;

// No answer of the instrument is longer than its older archive: a piece
// announced longer than that is no piece of an answer.
constexpr std::size_t kMaxPieceLength = kOldArchiveCap;

// A row whose checksum is wrong is asked for again at most this often.
constexpr int kChecksumRetries = 3;
// More zero-length pieces than this in a row end a pieces answer.
constexpr int kMaxEmptyPiecesInRow = 64;

// --------------------------------------------------------------- commands

enum class Command : int {
    CmdVersion = 0,       // 02 FD        generation 2
    CmdParams,            // 03 FC        generation 2
    CmdArchiveRecord,     // 04 FB index  generation 2
    CmdMaterialRead,      // 05 FA row    generation 2
    CmdMaterialWrite,     // 06 F9 row    generation 2
    CmdObjectRead,        // 07 F8 row    generation 2
    CmdObjectWrite,       // 08 F7 row    generation 2
    CmdScreenLine,        // 09 F6 line   generation 2
    CmdSetClock,          // 0A F5        generation 2
    CmdReserved,          // 0B F4        never sent
    CmdVersionOld,        // 01 FE        generation 1
    CmdParamsOld,         // 02 FD        generation 1
    CmdArchiveOld,        // 04 FB        generation 1
};

struct Frame
{
    std::array<quint8, 4> bytes{};
    quint32 size = 0; // 2, or 4 for a command that carries an index
};

// The frame of a command; commands that address a record, row or line
// carry the index little-endian in bytes 2 and 3.
Frame commandFrame(Command command, quint16 index = 0);

// ---------------------------------------------------------------- checksum

// CRC-32, polynomial 0x04C11DB7, most significant bit first, no reflection,
// no final inversion; each data byte is fed as a whole 32-bit word. With
// start set it begins at 0xFFFFFFFF, otherwise it continues from *crc. The
// result is stored in *crc. A negative length counts as 0.
void CalcCrc32(const void *data, quint32 *crc, qint32 length, bool start);

// The checksum of a material or object record: CalcCrc32 over all bytes but
// the last four.
quint32 recordChecksum(std::span<const quint8> record);
// True when the record's last four bytes (little-endian) hold its checksum.
bool recordChecksumValid(std::span<const quint8> record);
// Writes the record's checksum into its last four bytes.
void stampRecordChecksum(std::span<quint8> record);

// ------------------------------------------------------------------ clock

// The six clock bytes for a local date and time: second, minute, hour, day,
// month, year - 2000 modulo 256.
std::array<quint8, kClockBytes> clockBytes(const QDateTime &localTime);

// -------------------------------------------------------------- transport

// One bulk transfer each; the result is what libusb gives: the number of
// bytes moved, or a negative error number.
struct Transport
{
    std::function<int(const quint8 *data, quint32 length)> write;
    std::function<int(quint8 *data, quint32 length)> read;
};

enum class Outcome {
    Ok,
    UsbError,           // a transfer gave a negative result (usbResult)
    ShortTransfer,      // fewer bytes moved than asked (usbResult: the count)
    BadLengthWord,      // a sized record announced a length other than its size,
                        // or a piece longer than any answer (kMaxPieceLength)
    BadChecksum,        // a row kept its wrong checksum through every re-request
    TooManyEmptyPieces, // more than kMaxEmptyPiecesInRow zero-length pieces in a row
    BadArgument,        // a destination of the wrong size (a caller's fault)
};

struct Result
{
    Outcome outcome = Outcome::Ok;
    int usbResult = 0;
    bool ok() const { return outcome == Outcome::Ok; }
};

// The version answer: at most 99 bytes, every NUL among them replaced by a
// blank, zero-filled after them. For generation 2 the bytes are a
// length-prefixed name (the archive code turns it into the device name);
// for generation 1 they are the text itself.
struct VersionAnswer
{
    std::array<quint8, kVersionBufferSize> bytes{};
    quint32 length = 0;
};

enum class TableKind { Material, Object };

constexpr std::size_t tableRecordSize(TableKind kind)
{
    return kind == TableKind::Material ? kMaterialRecordSize : kObjectRecordSize;
}
constexpr std::size_t tableRows(TableKind kind)
{
    return kind == TableKind::Material ? kMaterialRows : kObjectRows;
}

// ------------------------------------------------------ building blocks

// Writes a command frame.
Result sendCommand(const Transport &link, Command command, quint16 index = 0);

// Reads one 4-byte little-endian length word.
Result readLengthWord(const Transport &link, quint32 *value);

// Pieces: until dest is full, a length word L, then min(L, what remains)
// bytes; zero-length pieces add nothing. A piece announced longer than what
// remains is read whole (into a scratch buffer, the surplus thrown away),
// so that the next answer starts clean; one longer than kMaxPieceLength
// fails.
Result readPieces(const Transport &link, std::span<quint8> dest);

// A length word that must equal dest.size(), then that many bytes.
Result readSizedRecord(const Transport &link, std::span<quint8> dest);

// A length word L, then min(L, cap, dest.size()) bytes into dest. What the
// block does not fill is zeroed, so dest never mixes old and new data.
// *received gets the number of bytes read (0 on failure).
Result readLengthPrefixed(const Transport &link, std::span<quint8> dest, std::size_t cap,
                          quint32 *received);

// ------------------------------------------------------------- exchanges

// CmdVersion (generation 2) or CmdVersionOld (generation 1) and its answer.
Result readVersion(const Transport &link, quint32 generation, VersionAnswer *answer);
// The text of an older-generation version answer (Windows-1251).
QString oldVersionText(const VersionAnswer &answer);

// CmdParams and the 4232-byte archive index as pieces.
Result readArchiveIndex(const Transport &link, std::span<quint8> index);

// CmdArchiveRecord with an ordinal and one 8000-byte record as pieces.
Result readArchiveRecord(const Transport &link, quint16 ordinal, std::span<quint8> record);

// CmdParamsOld: the record directory (at most 10752 bytes) and the material
// block (at most 1400 bytes), each length-prefixed and zero-filled after
// what arrived. The received lengths bound what the caller may use.
Result readOldParameters(const Transport &link, std::span<quint8> directory,
                         std::span<quint8> materials, quint32 *directoryReceived,
                         quint32 *materialsReceived);

// CmdArchiveOld: a length word L (cut to 8 MiB and to buffer.size()), then
// 64 parts of L / 64 bytes and, when L is not a multiple of 64, the
// remaining L mod 64 bytes. beforePart(k) is called before part k
// (0..63); it may be empty. The rest of the buffer is zeroed; *received
// gets the number of bytes read.
Result readOldArchive(const Transport &link, std::span<quint8> buffer, quint32 *received,
                      const std::function<void(int part)> &beforePart = {});

// CmdMaterialRead / CmdObjectRead of one row into record (56 or 40 bytes):
// a row whose checksum is wrong is asked for again up to kChecksumRetries
// times; *requests (optional) gets how often the row was asked for.
Result readTableRow(const Transport &link, TableKind kind, quint16 row, std::span<quint8> record,
                    int *requests = nullptr);

// CmdMaterialWrite / CmdObjectWrite of one row: the checksum is written into
// the record first, then the frame, the length word and the record are
// sent. The instrument does not answer. recordGoesOut (optional) is called
// just before the record is sent: from then on the row may reach the
// instrument whatever the transfer reports.
Result writeTableRow(const Transport &link, TableKind kind, quint16 row, std::span<quint8> record,
                     const std::function<void()> &recordGoesOut = {});

// CmdScreenLine and one line: at least the 480 pixel bytes must arrive (the
// 4 trailing bytes may be missing); the pixel bytes go to dest (480 bytes).
Result readScreenLine(const Transport &link, quint16 line, std::span<quint8> dest);

// CmdSetClock and the six clock bytes of localTime.
Result sendClock(const Transport &link, const QDateTime &localTime);

} // namespace device
