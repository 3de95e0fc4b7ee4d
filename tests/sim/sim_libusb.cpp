// The simulated instrument behind the libusb 0.1 interface. See VelorSim.h.
//
// The instrument's output is a queue of messages, one per bulk transfer it
// would send (a length word, a block, a piece). A read takes at most what
// is left of the front message, so a read asking for more than the
// instrument sends comes back short, and bytes left unread stay until the
// next command frame, which drops them (the firmware starts every answer
// afresh) - unless keep_unread is on: then they stay, across commands,
// closes and opens, until they are read or the instrument leaves the bus.
// A read with nothing to send times out at once: the simulator never
// waits.

#pragma GCC visibility push(default)
#include <usb.h>
#include "VelorSim.h"
#pragma GCC visibility pop

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using UsbDevice = struct usb_device;

// Defines the handle type that libusb 0.1 leaves opaque. usb_open allocates each one and records
// it in Simulator::handles, and usb_close erases and deletes it. transferFault accepts a handle
// only while it is in that set and still carries kHandleMagic.
struct usb_dev_handle
{
    unsigned magic;
    // Index into g_devicePool by Role, taken from the device pointer at open. Only an Instrument
    // handle reaches the model; any other role gets -ENODEV on every transfer.
    int role;
    // Device number at open time. transferFault compares it with devnum(), so after a replug or
    // swap_generation (plugCount + 1) a handle opened earlier gets -ENODEV.
    int devnum;
    // Its claim of the interface was refused: every transfer on it fails
    // with -EBUSY and reaches nothing.
    bool claimRefused;
};

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stored in every live handle and zeroed by usb_close just before delete.
constexpr unsigned kHandleMagic = 0x56454C52u;
constexpr std::size_t kRecordSize = 8000;
// The index layout as makeArchive fills it: 128 bytes of slot bitmap (32 words of 32 bits), the
// last slot at 128, the first slot at 130, 1024 next links from 132, 1024 previous links from
// 2180, and 4 trailing bytes at 4228. That gives 128 + 4 + 2048 + 2048 + 4 = 4232.
constexpr std::size_t kIndexSize = 4232;
constexpr std::size_t kSlots = 1024;
constexpr std::size_t kMaterialSize = 56;
constexpr std::size_t kObjectSize = 40;
constexpr std::size_t kMaterialRows = 25;
constexpr std::size_t kObjectRows = 29;
constexpr std::size_t kScreenLines = 320;
// makeScreen writes 240 pixels of 2 bytes, which is 480 bytes. The last 4 bytes of each line keep
// the 0xEE fill.
constexpr std::size_t kScreenLineSize = 484;
// Holds 4-byte directory entries, so 2688 of them. makeOldArchive fills at most 1000, and the rest
// stays zero.
constexpr std::size_t kOldDirectorySize = 10752;
// One older-generation impact: 36 header bytes and 512 one-byte samples, 36 + 512 = 548.
constexpr std::size_t kOldImpactSize = 548;
constexpr std::size_t kOldRecordHead = 92;

// Roles of the devices on the simulated busses.
enum Role { RootHub = 0, Foreign = 1, Instrument = 2, SecondInstrument = 3, RoleCount = 4 };

// ------------------------------------------------------------ byte helpers

void put16(std::uint8_t *p, std::uint16_t v)
{
    // Little-endian. The model reads and writes every multi-byte field in this order.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t *p, std::uint32_t v)
{
    // Little-endian, low byte first: put32(p, 4000) gives A0 0F 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putFloat(std::uint8_t *p, float f)
{
    // Copies the float's bit pattern through memcpy, then stores it little-endian like any 32-bit
    // word.
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(p, v);
}

std::uint32_t get32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t get16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A length-prefixed name in an 18-byte field (bytes, single-byte code page).
void putName(std::uint8_t *field, const std::string &text)
{
    // Text longer than 17 bytes is cut so that length byte plus text fit in 18. The bytes after
    // the text are left as they were, which is zero in every buffer built here. Example: "Material
    // 25" gives a length byte of 11.
    const std::size_t n = std::min<std::size_t>(text.size(), 17);
    field[0] = static_cast<std::uint8_t>(n);
    std::memcpy(field + 1, text.data(), n);
}

// Each length word is queued as a message of its own. A program therefore reads it with one 4-byte
// read, apart from the block or piece that follows.
Bytes lengthWord(std::uint32_t n)
{
    Bytes word(4);
    put32(word.data(), n);
    return word;
}

// The instrument's record checksum, bit by bit: each byte enters as a
// 32-bit word, polynomial 0x04C11DB7, start 0xFFFFFFFF, no final inversion.
std::uint32_t recordCrc(const std::uint8_t *data, std::size_t length)
{
    // The register starts all ones. Each byte is XORed into its low 8 bits, then shifted 32 times,
    // with the polynomial applied when the top bit falls out. Nothing is reflected.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        c ^= data[i];
        for (int bit = 0; bit < 32; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
    }
    return c;
}

void stampCrc(Bytes &record)
{
    // The checksum covers everything except the last 4 bytes and is stored there. For a 56-byte
    // material row, bytes 0..51 are summed into bytes 52..55. The record must be at least 4 bytes
    // long.
    put32(record.data() + record.size() - 4, recordCrc(record.data(), record.size() - 4));
}

// Windows-1251 spellings of the built-in Russian names.
const std::string kRuMaterial = "\xCC\xE0\xF2\xE5\xF0\xE8\xE0\xEB "; // "Материал "
const std::string kRuObject = "\xCE\xE1\xFA\xE5\xEA\xF2 ";           // "Объект "

long parseNumber(const std::string &text, bool *ok)
{
    char *end = nullptr;
    errno = 0;
    // Base 0 follows strtol's rules: "0x" prefix means hex, a leading "0" means octal (so "010" is
    // 8), and otherwise decimal.
    const long value = std::strtol(text.c_str(), &end, 0);
    *ok = !text.empty() && end != nullptr && *end == '\0' && errno == 0;
    return value;
}

std::string trim(const std::string &s)
{
    // Text that is only whitespace gives an empty string, which configure then skips as a blank
    // line.
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// ------------------------------------------------------------------ model

struct Settings
{
    bool present = true;
    int generation = 2;
    int vendor = -1; // -1: by generation
    // Used only for the main instrument. The second instrument and the foreign device always get
    // 0x0101.
    int product = 0x0101;
    bool foreignFirst = false;
    int secondInstrument = 0;
    int records = 5;
    std::string archivePath;
    std::string version;
    // -1 announces and sends the version at its real length. Any other value goes to queueBlock as
    // the announced length.
    long versionLength = -1;
    long piece = 4000;
    long zeroPieces = 0;
    bool oversizePiece = false;
    bool padLastPiece = false;
    long dirLength = static_cast<long>(kOldDirectorySize);
    // -1 sends the older archive as built. Any other value truncates it or extends it with
    // patterned bytes in queueOldArchive.
    long oldLength = -1;
    long screenLine = static_cast<long>(kScreenLineSize);
    bool openRefuse = false;
    bool claimBusy = false;
    int setConfigurationError = 0;
    // 0 switches the fault off. transfers counts from 1, so 0 never matches.
    long timeoutAt = 0;
    long shortAt = 0;
    long unplugAt = 0;
    bool wrongLength = false;
    int badCrc = 0; // 0 never, 1 once, 2 always
    bool keepUnread = false;
    long claimFail = 0;   // claims still to refuse
    bool appearing = false; // off the bus until appearAfter more searches have passed
    long appearAfter = 0;
    long trickle = 0;         // bytes per read after a fault, until the handle is closed
    long transferDelayMs = 0; // how long every transfer takes
    long slowRow = -1;        // the table row whose transfers take slowRowMs more
    long slowRowMs = 0;
    std::string logPath;
};

// Which kind of write the model waits for next. 0x06/0x08 move it to TableLength and then
// TableRecord, and 0x0A moves it to Clock. Each of these takes exactly one write and falls back to
// Command.
enum class Expect { Command, TableLength, TableRecord, Clock };

// The single model behind every libusb entry point and control function. It is reached only
// through sim() while g_mutex is held.
struct Simulator
{
    Settings settings;

    // data
    Bytes index = Bytes(kIndexSize);
    // records[i] is the series sent for command 0x04 with argument i, in series order. This is not
    // slot order.
    std::vector<Bytes> records; // by ordinal
    std::vector<Bytes> materials;
    std::vector<Bytes> objects;
    std::vector<Bytes> screen;
    Bytes oldDirectory;
    Bytes oldMaterials;
    Bytes oldArchive;
    Bytes clock;

    // protocol state
    std::deque<Bytes> out;
    // How far the front message has been read. bulkRead pops the message when frontTaken reaches
    // its size, and unread() subtracts frontTaken.
    std::size_t frontTaken = 0; // bytes of out.front() already read
    Expect expect = Expect::Command;
    // Set by command 0x06 (0, materials) or 0x08 (1, objects). Together with tableRow, it tells
    // hostWrote where the coming record goes.
    int tableKind = 0;
    int tableRow = 0;
    // Spent by the first corrupted answer under bad_crc=once. reset and every bad_crc setting
    // re-arm it.
    bool crcFaultUsed = false;
    // The last command asked for the slow row: the transfers of its answer
    // (or of its length word and record) are slow too.
    bool inSlowRow = false;
    // A fault has struck with trickle set: every read brings filler until
    // the program closes its handle.
    bool trickling = false;
    // Counts filler reads for the "trickle_reads" stat. Only reset() clears it.
    long trickleReads = 0;

    // bus state
    int plugCount = 0;
    // Live handles. A pointer not in this set gets -EINVAL from transfers and configuration calls,
    // even if it once was a handle.
    std::set<usb_dev_handle *> handles;

    // record of the program's calls
    std::vector<Bytes> sent;
    int malformed = 0; // writes taken for a command that are no command frame
    // Incremented by transferFault only after the handle passes its check. A call on an invalid
    // handle therefore takes no number. reset and configure set it back to 0.
    long transfers = 0;
    int inits = 0, findBusses = 0, findDevices = 0, opens = 0, closes = 0, claims = 0;
    // -1 until usb_set_configuration or usb_claim_interface succeeds in setting them.
    int configuration = -1, interfaceClaimed = -1, clockSets = 0, materialWrites = 0, objectWrites = 0;

    // config file
    std::string appliedConfigText;
    // Makes sure the first file read is applied even when its text equals the initial
    // appliedConfigText. reset() leaves both fields alone, so an unchanged file is not applied
    // again after velor_sim_reset.
    bool haveAppliedConfig = false;

    int vendorId() const
    {
        if (settings.vendor >= 0)
            return settings.vendor;
        return settings.generation == 1 ? 0x03EB : 0x0483;
    }
    // Each replug or swap adds 1. Example: plug_count=2 gives devnum 7, which fillDevice shows as
    // file name "007".
    int devnum() const { return 5 + plugCount; }

    void log(const std::string &line)
    {
        // The "log" key wins over VELOR_SIM_LOG. With neither set, nothing is written.
        std::string path = settings.logPath;
        if (path.empty()) {
            if (const char *env = std::getenv("VELOR_SIM_LOG"))
                path = env;
        }
        if (path.empty())
            return;
        // The file is opened and closed for each line, so a test can read the log while the
        // program runs.
        std::ofstream file(path, std::ios::app);
        file << line << '\n';
    }

    // ------------------------------------------------------- data makers

    void makeTables()
    {
        // Each material row holds the Windows-1251 name at 0, the Latin name at 18, four floats at
        // 36..51 that vary with the row, and the checksum at 52. Row 0 is "Material 1".
        materials.assign(kMaterialRows, Bytes(kMaterialSize));
        for (std::size_t r = 0; r < kMaterialRows; ++r) {
            Bytes &m = materials[r];
            putName(m.data(), kRuMaterial + std::to_string(r + 1));
            putName(m.data() + 18, "Material " + std::to_string(r + 1));
            putFloat(m.data() + 36, 1.0f + 0.1f * float(r));
            putFloat(m.data() + 40, 0.02f + 0.001f * float(r));
            putFloat(m.data() + 44, 0.0001f * float(r));
            putFloat(m.data() + 48, 1.0f);
            stampCrc(m);
        }
        // Object rows hold only the two names (bytes 0..35) and the checksum at 36..39.
        objects.assign(kObjectRows, Bytes(kObjectSize));
        for (std::size_t r = 0; r < kObjectRows; ++r) {
            Bytes &o = objects[r];
            putName(o.data(), kRuObject + std::to_string(r + 1));
            putName(o.data() + 18, "Object " + std::to_string(r + 1));
            stampCrc(o);
        }
    }

    void makeScreen()
    {
        screen.assign(kScreenLines, Bytes(kScreenLineSize, 0xEE));
        for (std::size_t y = 0; y < kScreenLines; ++y) {
            for (std::size_t x = 0; x < 240; ++x) {
                // Bit fields: x scaled to 0..31 in bits 11..15, y scaled to 0..63 in bits 5..10,
                // and (x + y) & 31 in bits 0..4. Example: x=239, y=319 gives 31, 63 and 14, which
                // is 0xFFEE.
                const auto pixel = static_cast<std::uint16_t>(((x * 31 / 239) << 11) | ((y * 63 / 319) << 5)
                                                              | ((x + y) & 31));
                put16(screen[y].data() + 2 * x, pixel);
            }
        }
    }

    // Every byte depends only on i, so a test can rebuild the expected record or compare it with
    // velor_sim_record. Unlike the table rows, it carries no stamped checksum.
    static Bytes makeRecord(std::size_t i)
    {
        Bytes r(kRecordSize, 0);
        std::uint8_t *p = r.data();
        p[0] = static_cast<std::uint8_t>(i % 60);
        p[1] = static_cast<std::uint8_t>((i * 7) % 60);
        p[2] = static_cast<std::uint8_t>(8 + i % 12);
        p[3] = static_cast<std::uint8_t>(1 + i % 28);
        p[4] = static_cast<std::uint8_t>(1 + i % 12);
        p[5] = 25;
        put16(p + 6, static_cast<std::uint16_t>(i));
        putName(p + 8, "Concrete");
        p[26] = 0xA5;
        p[27] = 0x5A;
        putFloat(p + 28, 0.5f + 0.01f * float(i % 100));
        putFloat(p + 32, 0.02f);
        putFloat(p + 36, 0.0001f);
        putFloat(p + 40, 1.0f);
        putName(p + 44, "Bridge " + std::to_string(i));
        put16(p + 62, static_cast<std::uint16_t>(i % 29));
        put32(p + 64, 0xDEADBEEFu ^ static_cast<std::uint32_t>(i));
        // 1 to 15 impact blocks of 528 bytes from byte 76. At i%15 == 14 the 15th block ends at 76
        // + 15*528 = 7996, just before the four fixed trailing bytes.
        const std::size_t impacts = 1 + i % 15;
        put16(p + 68, static_cast<std::uint16_t>(impacts));
        put32(p + 72, static_cast<std::uint32_t>(i % 2));
        for (std::size_t j = 0; j < impacts; ++j) {
            std::uint8_t *b = p + 76 + 528 * j;
            put32(b, static_cast<std::uint32_t>(3 * j));
            putFloat(b + 4, 800.0f + 10.0f * float(j) + float(i % 50));
            putFloat(b + 8, 20.0f + float(i % 30) + 0.5f * float(j));
            putFloat(b + 16, 1.0f);
            putFloat(b + 20, 1.0f);
            put16(b + 24, 2048);
            // Bits 0..1 hold j % 4 and bit 3 holds i % 2.
            b[26] = static_cast<std::uint8_t>((j % 4) | ((i % 2) << 3));
            // 250 samples of 16 bits (28 + 500 = 528), each between 1792 and 2303, around 2048.
            for (std::size_t k = 0; k < 250; ++k)
                put16(b + 28 + 2 * k, static_cast<std::uint16_t>(2048 + (k * 37 + j * 11 + i) % 512 - 256));
        }
        p[7996] = 0x11;
        p[7997] = 0x22;
        p[7998] = 0x33;
        p[7999] = 0x44;
        return r;
    }

    // Series i in slot (7 i + 3) mod 1024: the order differs from the slots.
    void makeArchive(std::size_t count)
    {
        index.assign(kIndexSize, 0);
        records.clear();
        // 7 is odd and 1024 is a power of two, so i to 7i+3 mod 1024 is a bijection. Up to 1024
        // series get distinct slots: 3, 10, 17 and so on.
        const auto slotOf = [](std::size_t i) { return static_cast<std::uint16_t>((i * 7 + 3) % kSlots); };
        for (std::size_t i = 0; i < count; ++i) {
            records.push_back(makeRecord(i));
            const std::uint16_t s = slotOf(i);
            // Sets bit s%32 of little-endian word s/32. For s=10 that is byte 1, bit 2.
            index[4 * (s / 32) + (s % 32) / 8] |= static_cast<std::uint8_t>(1u << (s % 8));
            // Chain links by slot: next series at 132 + 2s, previous series at 2180 + 2s, with
            // 0xFFFF at either end. loadArchive follows the next links from the slot at 130.
            put16(index.data() + 132 + 2 * s, i + 1 < count ? slotOf(i + 1) : 0xFFFF);
            put16(index.data() + 2180 + 2 * s, i > 0 ? slotOf(i - 1) : 0xFFFF);
        }
        // Offset 128 names the slot of the last series and 130 the first. With no series both are
        // 0 and the bitmap is empty.
        put16(index.data() + 128, count > 0 ? slotOf(count - 1) : 0);
        put16(index.data() + 130, count > 0 ? slotOf(0) : 0);
        index[4228] = 0x5A;
        index[4229] = 0xA5;
        index[4230] = 0x01;
        index[4231] = 0x02;
    }

    // The series in the order of the index, from a project file or a dump
    // of the index and the 1024 slots.
    bool loadArchive(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // sizeof includes the terminating NUL, so the file must also have a zero byte at offset
        // 12. Next come the index size at 13 and the slot data size at 17 (1024 * 8000 = 8192000).
        // The data starts at 25.
        static const char signature[] = "VELOR-4.1TFT";
        std::size_t start = 0;
        // A project file may be longer than header + 4232 + 8192000 bytes. A raw dump must be
        // exactly 8196232 bytes.
        if (bytes.size() >= 25 + kIndexSize + kSlots * kRecordSize
            && std::memcmp(bytes.data(), signature, sizeof signature) == 0 && get32(bytes.data() + 13) == kIndexSize
            && get32(bytes.data() + 17) == kSlots * kRecordSize)
            start = 25;
        else if (bytes.size() != kIndexSize + kSlots * kRecordSize)
            return false;
        index.assign(bytes.begin() + long(start), bytes.begin() + long(start + kIndexSize));
        const std::uint8_t *data = bytes.data() + start + kIndexSize;
        std::size_t count = 0;
        for (std::size_t w = 0; w < 32; ++w)
            count += static_cast<std::size_t>(__builtin_popcount(get32(index.data() + 4 * w)));
        records.clear();
        std::size_t slot = get16(index.data() + 130);
        for (std::size_t i = 0; i < count; ++i) {
            // A chain that ends (0xFFFF) or points out of range before count series have been
            // visited yields zero-filled records. records.size() therefore always equals the
            // bitmap count.
            if (slot >= kSlots) {
                records.emplace_back(kRecordSize, 0);
                continue;
            }
            records.emplace_back(data + slot * kRecordSize, data + (slot + 1) * kRecordSize);
            slot = get16(index.data() + 132 + 2 * slot);
        }
        return true;
    }

    // The older generation: a directory of record offsets and one block
    // holding the records, each 92 bytes and 548 per impact.
    void makeOldArchive(std::size_t count)
    {
        oldDirectory.assign(kOldDirectorySize, 0);
        // The first 512 bytes of the archive stay zero. The first record starts at offset 512.
        oldArchive.assign(512, 0);
        std::size_t offset = 512;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t impacts = 1 + i % 15;
            const std::size_t size = kOldRecordHead + kOldImpactSize * impacts;
            // A record never starts in the first 512 bytes of a 64 KiB block; it moves to that
            // block's offset 512 instead. Example: 65500 becomes 66048.
            if ((offset & 0xFFFF) < 512)
                offset = (offset & ~std::size_t(0xFFFF)) + 512;
            oldArchive.resize(offset + size, 0);
            std::uint8_t *p = oldArchive.data() + offset;
            put16(p + 6, static_cast<std::uint16_t>(impacts));
            // Each impact block: a float at 0, floats at 24 and 28, flag bytes 32, 34 and 35, and
            // 512 signed samples between -10 and 10 from byte 36.
            put32(p + 8, 0xFFFFFFFDu); // impact 1 rejected
            putName(p + 12, "Old concrete");
            putName(p + 32, "Old object " + std::to_string(i));
            putFloat(p + 52, 0.0001f);
            putFloat(p + 56, 0.02f);
            putFloat(p + 60, 0.5f);
            putFloat(p + 64, 1.0f);
            put16(p + 68, static_cast<std::uint16_t>(i + 1));
            p[72] = static_cast<std::uint8_t>(i % 60);
            p[73] = static_cast<std::uint8_t>((i * 3) % 60);
            p[74] = static_cast<std::uint8_t>(9 + i % 10);
            p[75] = static_cast<std::uint8_t>(1 + i % 28);
            p[76] = static_cast<std::uint8_t>(1 + i % 12);
            p[77] = 12;
            put32(p + 84, 0xC0FFEE00u + static_cast<std::uint32_t>(i));
            for (std::size_t j = 0; j < impacts; ++j) {
                std::uint8_t *q = p + kOldRecordHead + kOldImpactSize * j;
                putFloat(q, 700.0f + float(j));
                putFloat(q + 24, 3.4f + float(j));
                putFloat(q + 28, 18.0f + float(j));
                q[32] = static_cast<std::uint8_t>(j % 4);
                q[34] = static_cast<std::uint8_t>(j % 2);
                q[35] = static_cast<std::uint8_t>(static_cast<std::int8_t>(-10 + int(j)));
                for (std::size_t k = 0; k < 512; ++k)
                    q[36 + k] = static_cast<std::uint8_t>(static_cast<std::int8_t>(int((k * 13 + j) % 21) - 10));
            }
            // Entry i holds the record's offset in 24 bits, little-endian, and 1 + i % 33 in its
            // fourth byte. Record 0 gets 00 02 00 01.
            std::uint8_t *entry = oldDirectory.data() + 4 * i;
            entry[0] = static_cast<std::uint8_t>(offset);
            entry[1] = static_cast<std::uint8_t>(offset >> 8);
            entry[2] = static_cast<std::uint8_t>(offset >> 16);
            entry[3] = static_cast<std::uint8_t>(1 + i % 33);
            offset += size;
        }
        // A copy of the 25 material rows (1400 bytes) taken at this moment. Later table writes
        // change materials, not this copy.
        oldMaterials.clear();
        for (const Bytes &m : materials)
            oldMaterials.insert(oldMaterials.end(), m.begin(), m.end());
    }

    void rebuildData()
    {
        makeTables();
        makeScreen();
        // Both archives are built from the same count. The older one is capped at 1000, as the
        // header gives for that generation.
        const auto count = static_cast<std::size_t>(std::clamp(settings.records, 0, 1024));
        if (!settings.archivePath.empty())
            loadArchive(settings.archivePath);
        else
            makeArchive(count);
        makeOldArchive(std::min<std::size_t>(count, 1000));
    }

    // ------------------------------------------------------------ control

    void reset()
    {
        // Settings go back to their defaults, which makes archivePath empty, so rebuildData always
        // makes the synthetic archive here. plugCount, open handles, the hook and the config-file
        // memory are not touched.
        settings = Settings{};
        clearOutput();
        expect = Expect::Command;
        crcFaultUsed = false;
        inSlowRow = false;
        trickling = false;
        trickleReads = 0;
        sent.clear();
        malformed = 0;
        clock.clear();
        transfers = 0;
        inits = findBusses = findDevices = opens = closes = claims = 0;
        configuration = interfaceClaimed = -1;
        clockSets = materialWrites = objectWrites = 0;
        rebuildData();
    }

    // false when the key or value is not understood
    bool apply(const std::string &key, const std::string &value, bool *dataChanged)
    {
        bool ok = true;
        const auto number = [&] { return parseNumber(value, &ok); };
        if (key == "present") {
            settings.present = number() != 0;
        } else if (key == "generation") {
            const long g = number();
            ok = ok && (g == 1 || g == 2);
            if (ok)
                settings.generation = int(g);
        } else if (key == "vendor") {
            settings.vendor = int(number());
        } else if (key == "product") {
            settings.product = int(number());
        } else if (key == "foreign_first") {
            settings.foreignFirst = number() != 0;
        } else if (key == "second_instrument") {
            const long g = number();
            ok = ok && g >= 0 && g <= 2;
            if (ok)
                settings.secondInstrument = int(g);
        } else if (key == "plug_count") {
            // Moves the device number at once (devnum() = 5 + plugCount). Handles opened before
            // then get -ENODEV.
            plugCount = int(number());
        } else if (key == "records") {
            const long n = number();
            ok = ok && n >= 0 && n <= 1024;
            if (ok) {
                settings.records = int(n);
                // A synthetic archive replaces one loaded from a file. configure rebuilds it once
                // all lines have been applied.
                settings.archivePath.clear();
                *dataChanged = true;
            }
        } else if (key == "archive") {
            ok = loadArchive(value);
            if (ok)
                settings.archivePath = value;
        } else if (key == "version") {
            settings.version = value;
        } else if (key == "version_length") {
            settings.versionLength = number();
        } else if (key == "piece") {
            settings.piece = number();
            ok = ok && settings.piece > 0;
        } else if (key == "zero_pieces") {
            settings.zeroPieces = number();
        } else if (key == "oversize_piece") {
            settings.oversizePiece = number() != 0;
        } else if (key == "pad_last_piece") {
            settings.padLastPiece = number() != 0;
        } else if (key == "dir_length") {
            settings.dirLength = number();
        } else if (key == "old_length") {
            settings.oldLength = number();
        } else if (key == "screen_line") {
            settings.screenLine = number();
        } else if (key == "open") {
            // Only "refuse" and "ok" are understood. Any other value counts as an error but still
            // clears the refusal.
            ok = value == "refuse" || value == "ok";
            settings.openRefuse = value == "refuse";
        } else if (key == "claim") {
            ok = value == "busy" || value == "ok";
            settings.claimBusy = value == "busy";
        } else if (key == "set_configuration_error") {
            settings.setConfigurationError = int(number());
        } else if (key == "timeout_at") {
            settings.timeoutAt = number();
        } else if (key == "short_at") {
            settings.shortAt = number();
        } else if (key == "unplug_at") {
            settings.unplugAt = number();
        } else if (key == "wrong_length") {
            settings.wrongLength = number() != 0;
        } else if (key == "bad_crc") {
            ok = value == "0" || value == "once" || value == "always";
            settings.badCrc = value == "once" ? 1 : value == "always" ? 2 : 0;
            crcFaultUsed = false;
        } else if (key == "keep_unread") {
            settings.keepUnread = number() != 0;
        } else if (key == "claim_fail") {
            settings.claimFail = number();
            ok = ok && settings.claimFail >= 0;
        } else if (key == "appear_after") {
            settings.appearAfter = number();
            ok = ok && settings.appearAfter >= 0;
            if (ok && settings.appearAfter > 0) {
                settings.appearing = true;
                settings.present = false;
                // Off the bus now. usb_find_devices counts the searches down and puts it back.
                clearOutput();
            }
        } else if (key == "trickle") {
            settings.trickle = number();
            ok = ok && settings.trickle >= 0;
            if (ok && settings.trickle == 0)
                trickling = false;
        } else if (key == "transfer_delay_ms") {
            settings.transferDelayMs = number();
            ok = ok && settings.transferDelayMs >= 0;
        } else if (key == "slow_row") {
            settings.slowRow = number();
            ok = ok && settings.slowRow >= -1;
            inSlowRow = false;
        } else if (key == "slow_row_ms") {
            settings.slowRowMs = number();
            ok = ok && settings.slowRowMs >= 0;
        } else if (key == "swap_generation") {
            // Another instrument in its place, under a new device name, and
            // no device event to tell anyone.
            const long g = number();
            ok = ok && (g == 1 || g == 2);
            if (ok) {
                settings.generation = int(g);
                settings.vendor = -1;
                settings.present = true;
                // The new device number gives existing handles -ENODEV, and expect goes back to
                // Command, which drops a half-done table write.
                ++plugCount;
                clearOutput();
                expect = Expect::Command;
            }
        } else if (key == "log") {
            settings.logPath = value;
        } else {
            ok = false;
        }
        return ok;
    }

    int configure(const std::string &text)
    {
        std::string normalised = text;
        // ';' and newlines separate settings in the same way, so "present=0;records=3" equals the
        // two-line form.
        std::replace(normalised.begin(), normalised.end(), ';', '\n');
        std::istringstream lines(normalised);
        std::string line;
        bool allOk = true;
        bool dataChanged = false;
        while (std::getline(lines, line)) {
            const auto hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
            line = trim(line);
            if (line.empty())
                continue;
            const auto eq = line.find('=');
            if (eq == std::string::npos) {
                // A line without '=' makes the result -1. The lines around it are still applied.
                allOk = false;
                continue;
            }
            if (!apply(trim(line.substr(0, eq)), trim(line.substr(eq + 1)), &dataChanged))
                allOk = false;
        }
        // The archives are rebuilt once, after all lines, and only when a records value was
        // accepted.
        if (dataChanged) {
            const auto count = static_cast<std::size_t>(settings.records);
            makeArchive(count);
            makeOldArchive(std::min<std::size_t>(count, 1000));
        }
        // Every configure restarts the transfer count. With "timeout_at=2", the second transfer
        // after this call times out, whatever came before.
        transfers = 0;
        return allOk ? 0 : -1;
    }

    // The control file named by VELOR_SIM_CONFIG, applied when it changed.
    void readConfigFile()
    {
        const char *path = std::getenv("VELOR_SIM_CONFIG");
        if (path == nullptr || *path == '\0')
            return;
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return;
        std::ostringstream content;
        content << file.rdbuf();
        const std::string text = content.str();
        // Unchanged text does nothing. Repeated usb_find_busses calls therefore keep counters, the
        // sent record and faults already spent.
        if (haveAppliedConfig && text == appliedConfigText)
            return;
        // The device name goes on from where it was, so a file change alone does not look like a
        // replug. Handles already open keep working unless the file says otherwise.
        const int keptPlugCount = plugCount;
        reset();
        plugCount = keptPlugCount;
        configure(text);
        appliedConfigText = text;
        haveAppliedConfig = true;
        log("config " + std::string(path));
    }

    // ---------------------------------------------------------- protocol

    void queuePieces(const Bytes &data)
    {
        for (long z = 0; z < settings.zeroPieces; ++z)
            out.push_back(lengthWord(0));
        if (settings.oversizePiece) {
            // Adds 768 bytes of 0xAB and sends everything as one piece: the index as 5000 bytes, a
            // record as 8768.
            Bytes longer = data;
            longer.resize(data.size() + 768, 0xAB);
            out.push_back(lengthWord(static_cast<std::uint32_t>(longer.size())));
            out.push_back(std::move(longer));
            return;
        }
        const auto piece = static_cast<std::size_t>(settings.piece);
        for (std::size_t pos = 0; pos < data.size(); pos += piece) {
            const std::size_t n = std::min(piece, data.size() - pos);
            // The last piece may be shorter. With the default piece size, a record of 8000 goes as
            // 4000 + 4000, and the index as 4000 + 232.
            Bytes chunk(data.begin() + long(pos), data.begin() + long(pos + n));
            // The last piece announced and sent at the full piece size:
            // more than the answer still needs.
            if (settings.padLastPiece)
                chunk.resize(piece, 0xAB);
            out.push_back(lengthWord(static_cast<std::uint32_t>(chunk.size())));
            out.push_back(std::move(chunk));
        }
    }

    void queueBlock(const Bytes &data, long announced)
    {
        Bytes block = data;
        // An announced length below the data's size cuts the data; a larger one pads with 'x'.
        // Example: version_length=20 with the default newer 17-byte answer sends 3 'x'. A length
        // of 0 sends only the word.
        const std::size_t n = announced < 0 ? data.size() : static_cast<std::size_t>(announced);
        block.resize(n, 'x');
        out.push_back(lengthWord(static_cast<std::uint32_t>(n)));
        if (n > 0)
            out.push_back(std::move(block));
    }

    void queueVersion()
    {
        Bytes bytes;
        if (settings.generation == 1) {
            // The older generation sends the raw text. The newer one sends a length byte and then
            // the text, which is 17 bytes for the default.
            const std::string text = settings.version.empty() ? "VELOR-4.1 v1.12" : settings.version;
            bytes.assign(text.begin(), text.end());
        } else {
            const std::string text = settings.version.empty() ? "vlr 4.1TFT v2.05" : settings.version;
            bytes.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 255)));
            bytes.insert(bytes.end(), text.begin(), text.end());
        }
        queueBlock(bytes, settings.versionLength);
    }

    void queueTableRecord(int kind, int row)
    {
        std::vector<Bytes> &table = kind == 0 ? materials : objects;
        // A row out of range answers with a zeroed record of the table's size. Its checksum bytes
        // are zero, not stamped.
        Bytes record = row >= 0 && std::size_t(row) < table.size() ? table[std::size_t(row)]
                                                                     : Bytes(kind == 0 ? kMaterialSize : kObjectSize, 0);
        if (settings.badCrc == 2 || (settings.badCrc == 1 && !crcFaultUsed)) {
            // Flips bits in the last byte, which is part of the stored checksum. The sender's own
            // row stays unchanged.
            record.back() ^= 0x5A;
            crcFaultUsed = true;
        }
        // wrong_length announces one byte more than it sends. A reader that trusts the word gets
        // 56 bytes of an announced 57, or 40 of 41.
        const auto announced = static_cast<std::uint32_t>(record.size() + (settings.wrongLength ? 1 : 0));
        out.push_back(lengthWord(announced));
        out.push_back(std::move(record));
    }

    void queueOldArchive()
    {
        Bytes data = oldArchive;
        if (settings.oldLength >= 0) {
            // A shorter length truncates the archive. A longer one appends bytes whose value is
            // the low byte of i*7 at position i. Either way it goes as a single block with a
            // length word, never in pieces.
            const auto n = static_cast<std::size_t>(settings.oldLength);
            const std::size_t had = data.size();
            data.resize(n);
            for (std::size_t i = had; i < n; ++i)
                data[i] = static_cast<std::uint8_t>(i * 7);
        }
        out.push_back(lengthWord(static_cast<std::uint32_t>(data.size())));
        out.push_back(std::move(data));
    }

    // Bytes the instrument holds that the program has not read.
    std::size_t unread() const
    {
        std::size_t n = 0;
        for (const Bytes &message : out)
            n += message.size();
        // Sums every queued message, including length words, less what has been read of the front
        // one.
        return n - frontTaken;
    }

    void command(const std::uint8_t *bytes, std::size_t length)
    {
        // Set before the frame is checked. Any command write, even a malformed one, decides
        // whether the following transfers are slow.
        inSlowRow = slowRowCommand(bytes, length);
        // Without keep_unread, every command write drops the leftovers of the last answer, even if
        // the write is malformed.
        if (!settings.keepUnread)
            clearOutput();
        // A frame starts with a code byte and its complement (0xFF - code). Some codes add a
        // 16-bit little-endian argument. Example: record 3 is 04 FB 03 00.
        if (length < 2 || bytes[1] != static_cast<std::uint8_t>(0xFF - bytes[0])) {
            ++malformed;
            return;
        }
        const int code = bytes[0];
        const bool hasIndex = length >= 4;
        const int arg = hasIndex ? get16(bytes + 2) : -1;
        if (settings.generation == 1) {
            // The older generation takes only 2-byte frames. It answers 0x01, 0x02 and 0x04; any
            // other valid code is taken silently and answers nothing.
            if (length != 2) {
                ++malformed;
                return;
            }
            if (code == 0x01) {
                queueVersion();
            } else if (code == 0x02) {
                Bytes dir = oldDirectory;
                // The directory is cut or zero-padded to dir_length, and then the material rows
                // follow as a second block. The answer is four messages in all.
                dir.resize(static_cast<std::size_t>(std::max<long>(settings.dirLength, 0)), 0);
                queueBlock(dir, -1);
                queueBlock(oldMaterials, -1);
            } else if (code == 0x04) {
                queueOldArchive();
            }
            return;
        }
        const bool indexed = code >= 0x04 && code <= 0x09;
        // Codes 0x04..0x09 need exactly 4 bytes and all others exactly 2. An unknown code of the
        // right shape is taken with no answer, so the next read times out.
        if (indexed != hasIndex || length != (indexed ? 4u : 2u)) {
            ++malformed;
            return;
        }
        switch (code) {
        case 0x02:
            queueVersion();
            break;
        case 0x03:
            queuePieces(index.empty() ? Bytes(kIndexSize, 0) : index);
            break;
        case 0x04:
            // An argument past the last series answers a zeroed 8000-byte record in pieces, not an
            // error.
            queuePieces(std::size_t(arg) < records.size() ? records[std::size_t(arg)] : Bytes(kRecordSize, 0));
            break;
        case 0x05:
            queueTableRecord(0, arg);
            break;
        case 0x07:
            queueTableRecord(1, arg);
            break;
        case 0x06:
        case 0x08:
            tableKind = code == 0x06 ? 0 : 1;
            // Nothing is queued. The next write must be the length word, which hostWrote checks
            // against the row size.
            tableRow = arg;
            expect = Expect::TableLength;
            break;
        case 0x09:
            // A screen line has no length word. The line alone is queued, cut or padded with 0xEE
            // to screen_line. A line number of 320 or more answers nothing.
            if (std::size_t(arg) < screen.size()) {
                Bytes line = screen[std::size_t(arg)];
                line.resize(static_cast<std::size_t>(std::max<long>(settings.screenLine, 0)), 0xEE);
                out.push_back(std::move(line));
            }
            break;
        case 0x0A:
            expect = Expect::Clock;
            break;
        default:
            break;
        }
    }

    // A command frame that asks for the slow row of a table (read or write).
    bool slowRowCommand(const std::uint8_t *bytes, std::size_t length) const
    {
        // Only well-formed newer-generation frames for codes 0x05..0x08 (table read and write)
        // whose argument equals slow_row.
        return settings.slowRow >= 0 && settings.generation == 2 && length == 4 && bytes[0] >= 0x05
               && bytes[0] <= 0x08 && bytes[1] == static_cast<std::uint8_t>(0xFF - bytes[0])
               && get16(bytes + 2) == settings.slowRow;
    }

    // How long the next transfer takes: every transfer's delay, and the slow
    // row's on top for the command that asks for that row and every
    // transfer after it up to the next command.
    long delayOf(int endpoint, const std::uint8_t *bytes, std::size_t length) const
    {
        // Called before the write is applied. A command write is judged by its own bytes. Reads,
        // and the length and record writes of a table write, take inSlowRow from the last command.
        // Example: slow_row=2, slow_row_ms=50: 06 F9 02 00, its length word and its 56-byte row
        // each take 50 ms more.
        long ms = settings.transferDelayMs;
        if (settings.slowRow >= 0) {
            const bool command = (endpoint & 0x80) == 0 && expect == Expect::Command;
            if (command ? slowRowCommand(bytes, length) : inSlowRow)
                ms += settings.slowRowMs;
        }
        return ms;
    }

    void hostWrote(const std::uint8_t *bytes, std::size_t length)
    {
        // Every write that reached the model is recorded, whatever expect is. Writes refused by
        // transferFault or for a bad endpoint are not.
        sent.emplace_back(bytes, bytes + length);
        switch (expect) {
        case Expect::Command:
            command(bytes, length);
            break;
        case Expect::TableLength:
            expect = Expect::Command;
            // Example: after 06 F9 04 00 the length word 38 00 00 00 (56) is expected. Any other
            // write is taken as a new command instead, and the table write is dropped.
            if (length == 4 && get32(bytes) == (tableKind == 0 ? kMaterialSize : kObjectSize))
                expect = Expect::TableRecord;
            else
                command(bytes, length);
            break;
        case Expect::TableRecord: {
            expect = Expect::Command;
            std::vector<Bytes> &table = tableKind == 0 ? materials : objects;
            // A record of the wrong length or for a row out of range is dropped silently and is
            // not taken as a command. The row is stored as written, with no checksum check.
            if (length == (tableKind == 0 ? kMaterialSize : kObjectSize) && tableRow >= 0
                && std::size_t(tableRow) < table.size()) {
                table[std::size_t(tableRow)].assign(bytes, bytes + length);
                ++(tableKind == 0 ? materialWrites : objectWrites);
            }
            break;
        }
        case Expect::Clock:
            expect = Expect::Command;
            // Only a 6-byte write is kept as the clock. Any other length ends the clock command
            // with nothing stored.
            if (length == 6) {
                clock.assign(bytes, bytes + length);
                ++clockSets;
            }
            break;
        }
    }

    void clearOutput()
    {
        // frontTaken must go back to 0 with the queue. Otherwise the next answer's first message
        // would be read from a stale offset.
        out.clear();
        frontTaken = 0;
    }

    // A fault or state that ends a transfer before it reaches the model.
    int transferFault(usb_dev_handle *h)
    {
        // The order decides the result. An invalid handle returns before counting. The unplug
        // happens on its own transfer number, so that transfer already gets -ENODEV. Busy comes
        // before timeout, so timeout_at on a refused handle only counts.
        if (h == nullptr || handles.count(h) == 0 || h->magic != kHandleMagic)
            return -EINVAL;
        ++transfers;
        if (settings.unplugAt > 0 && transfers == settings.unplugAt) {
            settings.present = false;
            clearOutput();
        }
        // Example: a handle opened on the root hub, on an instrument that left the bus, or before
        // a replug (old devnum) gets -ENODEV.
        if (h->role != Instrument || !settings.present || h->devnum != devnum())
            return -ENODEV;
        if (settings.claimBusy || h->claimRefused)
            return -EBUSY;
        if (settings.timeoutAt > 0 && transfers == settings.timeoutAt) {
            startTrickle();
            return -ETIMEDOUT;
        }
        return 0;
    }

    // After a fault the instrument goes on sending, slowly and without end.
    void startTrickle()
    {
        // Nothing happens when trickle is 0. The fault then ends as a plain failure.
        if (settings.trickle > 0)
            trickling = true;
    }

    int bulkWrite(usb_dev_handle *h, int ep, const char *bytes, int size)
    {
        int result = transferFault(h);
        if (result == 0) {
            // The mask ignores bits 4..6. The direction bit and endpoint number must give 0x01.
            if ((ep & 0x8F) != 0x01 || size < 0 || (bytes == nullptr && size > 0))
                result = -EINVAL;
            else {
                hostWrote(reinterpret_cast<const std::uint8_t *>(bytes), static_cast<std::size_t>(size));
                result = size;
            }
        }
        char line[96];
        // Logged for every write, failures included. A write with an invalid handle shows the
        // previous transfer number, because it took none.
        std::snprintf(line, sizeof line, "write #%ld ep %02X %d bytes -> %d", transfers, ep, size, result);
        std::string text = line;
        // Up to the first 8 bytes are written in hex, and only when the write succeeded.
        for (int i = 0; result > 0 && i < std::min(size, 8); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(bytes[i]));
            text += hex;
        }
        log(text);
        return result;
    }

    int bulkRead(usb_dev_handle *h, int ep, char *bytes, int size)
    {
        int result = transferFault(h);
        if (result == 0) {
            // Reads must use 0x82 under the same mask as writes.
            if ((ep & 0x8F) != 0x82 || size < 0 || (bytes == nullptr && size > 0)) {
                result = -EINVAL;
            } else if (out.empty() && trickling) {
                // The rest of its answer sent, it goes on with filler.
                const auto n = static_cast<std::size_t>(std::min<long>(settings.trickle, size));
                std::memset(bytes, 0xC5, n);
                ++trickleReads;
                result = static_cast<int>(n);
            } else if (out.empty()) {
                result = -ETIMEDOUT;
            } else {
                const Bytes &front = out.front();
                // A read never spans two messages: asking for 4000 bytes while a 4-byte length
                // word is in front gives 4.
                std::size_t n = std::min(front.size() - frontTaken, static_cast<std::size_t>(size));
                // Halves what this read would have brought, and the rest stays at the front.
                // Example: reading a 4000-byte piece at short_at gives 2000, and the next read
                // gets the other 2000.
                if (settings.shortAt > 0 && transfers == settings.shortAt) {
                    n /= 2;
                    startTrickle();
                }
                std::memcpy(bytes, front.data() + frontTaken, n);
                frontTaken += n;
                if (frontTaken == front.size()) {
                    out.pop_front();
                    frontTaken = 0;
                }
                result = static_cast<int>(n);
            }
        }
        char line[96];
        std::snprintf(line, sizeof line, "read #%ld ep %02X %d bytes -> %d", transfers, ep, size, result);
        log(line);
        return result;
    }
};

// Guards the simulator, the bus and device pools, usb_busses and the hook. Hooks and delays run
// without it.
std::mutex g_mutex;
// Called before every bulk transfer, outside the lock (a test's hook may
// block the worker there, or look at the simulator).
velor_sim_hook_fn g_hook = nullptr;
void *g_hookContext = nullptr;

// Declared ahead because beforeTransfer uses it before the definition.
Simulator &sim();

// The delay of the transfer and the test's hook, before the transfer; a
// write's bytes tell whether it asks for the slow row.
void beforeTransfer(int endpoint, const char *bytes = nullptr, int size = 0)
{
    // Takes everything under the lock, then sleeps and calls the hook without it. The hook may
    // then call control functions, which take g_mutex, without deadlocking. The transfer takes its
    // real number only later, under a new lock.
    velor_sim_hook_fn hook = nullptr;
    void *context = nullptr;
    long number = 0;
    bool trickling = false;
    long delayMs = 0;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
        context = g_hookContext;
        number = sim().transfers + 1;
        trickling = sim().trickling;
        delayMs = sim().delayOf(endpoint, reinterpret_cast<const std::uint8_t *>(bytes),
                                bytes != nullptr && size > 0 ? static_cast<std::size_t>(size) : 0);
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (hook != nullptr)
        hook(context, number, endpoint, trickling ? 1 : 0);
}

Simulator &sim()
{
    // Created and reset on first use, from any entry point, and never deleted. The initialisation
    // of a function-local static is thread-safe in C++11.
    static Simulator *instance = [] {
        auto *s = new Simulator;
        s->reset();
        return s;
    }();
    return *instance;
}

// ------------------------------------------------------------ bus model

std::array<usb_bus, 2> g_busPool{};
// Fixed storage by Role. The program's device pointers stay stable across searches, and roleOf
// works by address.
std::array<UsbDevice, RoleCount> g_devicePool{};
// Keys of the form "001/005/0483:0101" from the last search. buildDevices compares against them to
// count devices that came or went.
std::set<std::string> g_seenDevices;
int g_seenBusses = 0;

void fillDevice(UsbDevice &dev, usb_bus *bus, int vendor, int product, int devnum)
{
    dev = UsbDevice{};
    // Three-digit device number, the form the program sees as the device name: devnum 5 is "005".
    std::snprintf(dev.filename, sizeof dev.filename, "%03d", devnum);
    dev.bus = bus;
    dev.descriptor.bLength = 18;
    dev.descriptor.bDescriptorType = 1;
    dev.descriptor.bcdUSB = 0x0200;
    dev.descriptor.bMaxPacketSize0 = 64;
    dev.descriptor.idVendor = static_cast<std::uint16_t>(vendor);
    dev.descriptor.idProduct = static_cast<std::uint16_t>(product);
    dev.descriptor.bNumConfigurations = 1;
    dev.devnum = static_cast<std::uint8_t>(devnum);
}

int busCount(const Simulator &s)
{
    return s.settings.secondInstrument != 0 ? 2 : 1;
}

// Rebuilds both pool entries but links only the first busCount. Bus 002 appears only with a second
// instrument.
void buildBusses(const Simulator &s)
{
    const int count = busCount(s);
    for (int b = 0; b < 2; ++b) {
        usb_bus &bus = g_busPool[std::size_t(b)];
        // Kept across the reset of the struct, so a bus search alone does not empty the device
        // lists that usb_find_devices built.
        UsbDevice *devices = bus.devices;
        bus = usb_bus{};
        bus.devices = devices;
        std::snprintf(bus.dirname, sizeof bus.dirname, "%03d", b + 1);
        bus.location = static_cast<std::uint32_t>(b + 1);
        bus.next = b + 1 < count ? &g_busPool[std::size_t(b + 1)] : nullptr;
        bus.prev = b > 0 ? &g_busPool[std::size_t(b - 1)] : nullptr;
    }
    usb_busses = &g_busPool[0];
}

// Rebuilds the device lists; gives the number of devices that came or went.
int buildDevices(const Simulator &s)
{
    // Bus 001 holds the root hub (device 1), optionally the foreign device (2) before the
    // instrument, and the instrument (5 + plugCount) while present. Bus 002 holds the second
    // instrument as device 3.
    usb_bus &bus1 = g_busPool[0];
    usb_bus &bus2 = g_busPool[1];
    std::vector<UsbDevice *> list1;
    fillDevice(g_devicePool[RootHub], &bus1, 0x1D6B, 0x0002, 1);
    list1.push_back(&g_devicePool[RootHub]);
    if (s.settings.foreignFirst) {
        fillDevice(g_devicePool[Foreign], &bus1, 0x1234, 0x0101, 2);
        list1.push_back(&g_devicePool[Foreign]);
    }
    if (s.settings.present) {
        fillDevice(g_devicePool[Instrument], &bus1, s.vendorId(), s.settings.product, s.devnum());
        list1.push_back(&g_devicePool[Instrument]);
    }
    std::vector<UsbDevice *> list2;
    if (s.settings.secondInstrument != 0) {
        fillDevice(g_devicePool[SecondInstrument], &bus2, s.settings.secondInstrument == 1 ? 0x03EB : 0x0483,
                   0x0101, 3);
        list2.push_back(&g_devicePool[SecondInstrument]);
    }
    const auto link = [](usb_bus &bus, std::vector<UsbDevice *> &list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
            list[i]->prev = i > 0 ? list[i - 1] : nullptr;
        }
        bus.devices = list.empty() ? nullptr : list.front();
    };
    link(bus1, list1);
    link(bus2, list2);

    std::set<std::string> now;
    for (const auto *list : {&list1, &list2}) {
        for (const UsbDevice *dev : *list) {
            char ids[16];
            std::snprintf(ids, sizeof ids, "%04x:%04x", dev->descriptor.idVendor, dev->descriptor.idProduct);
            now.insert(std::string(dev->bus->dirname) + '/' + dev->filename + '/' + ids);
        }
    }
    // Counts keys added plus keys removed. A replug between searches gives 2 (the old name gone,
    // the new one here). The first search with defaults gives 2 (hub and instrument).
    int changes = 0;
    for (const std::string &k : now)
        changes += g_seenDevices.count(k) == 0 ? 1 : 0;
    for (const std::string &k : g_seenDevices)
        changes += now.count(k) == 0 ? 1 : 0;
    g_seenDevices = std::move(now);
    return changes;
}

int roleOf(const UsbDevice *dev)
{
    // Returns -1 for any pointer outside the pool, such as a copy of a usb_device. usb_open then
    // refuses it.
    for (int r = 0; r < RoleCount; ++r) {
        if (dev == &g_devicePool[std::size_t(r)])
            return r;
    }
    return -1;
}

void copyOut(const Bytes &data, unsigned char *buf, int cap)
{
    // A null buffer or cap of 0 or less copies nothing. The caller still gets the size through
    // blob.
    if (buf != nullptr && cap > 0)
        std::memcpy(buf, data.data(), std::min<std::size_t>(data.size(), static_cast<std::size_t>(cap)));
}

int blob(const Bytes &data, unsigned char *buf, int cap)
{
    copyOut(data, buf, cap);
    // Returns the full size even when cap cut the copy, so a caller can compare it with cap to see
    // if it got everything.
    return static_cast<int>(data.size());
}

} // namespace

// ----------------------------------------------------------- libusb 0.1

struct usb_bus *usb_busses = nullptr;

void usb_init(void)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    // Only applies the control file. The bus list is built by usb_find_busses.
    s.readConfigFile();
    ++s.inits;
    s.log("usb_init");
}

void usb_set_debug(int) {}

int usb_find_busses(void)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    s.readConfigFile();
    ++s.findBusses;
    buildBusses(s);
    const int count = busCount(s);
    // The change in bus count since the last call. The first call returns 1, or 2 with a second
    // instrument.
    const int changes = std::abs(count - g_seenBusses);
    g_seenBusses = count;
    return changes;
}

int usb_find_devices(void)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    // Does not read the control file. That happens at usb_init and usb_find_busses.
    ++s.findDevices;
    // Plugged in after the start, with no device event to tell anyone.
    if (s.settings.appearing) {
        // Example: appear_after=2 leaves the first two searches without the instrument and puts it
        // on the bus in the third.
        if (s.settings.appearAfter > 0) {
            --s.settings.appearAfter;
        } else {
            s.settings.appearing = false;
            s.settings.present = true;
        }
    }
    // Before any usb_find_busses there are no busses and the count is 0, but the appear countdown
    // still advances.
    if (usb_busses == nullptr)
        return 0;
    const int changes = buildDevices(s);
    s.log("usb_find_devices -> " + std::to_string(changes));
    return changes;
}

struct usb_bus *usb_get_busses(void)
{
    std::lock_guard lock(g_mutex);
    return usb_busses;
}

usb_dev_handle *usb_open(struct usb_device *dev)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    // Any pool device opens, the root hub and foreign device included, even one no longer on the
    // bus. Whether it answers is decided at each transfer.
    const int role = dev != nullptr ? roleOf(dev) : -1;
    if (role < 0 || s.settings.openRefuse) {
        s.log("usb_open -> NULL");
        return nullptr;
    }
    auto *h = new usb_dev_handle{kHandleMagic, role, dev->devnum, false};
    s.handles.insert(h);
    ++s.opens;
    s.log(std::string("usb_open ") + dev->filename);
    return h;
}

int usb_close(usb_dev_handle *dev)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    // An unknown or already closed pointer gets -EINVAL before anything is freed.
    if (dev == nullptr || s.handles.erase(dev) == 0)
        return -EINVAL;
    dev->magic = 0;
    delete dev;
    ++s.closes;
    // The program gave up its handle: a trickle after a fault ends.
    s.trickling = false;
    s.log("usb_close");
    return 0;
}

int usb_set_configuration(usb_dev_handle *dev, int configuration)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    // The value is recorded for the "configuration" stat before the configured error is returned.
    if (dev == nullptr || s.handles.count(dev) == 0)
        return -EINVAL;
    s.configuration = configuration;
    return s.settings.setConfigurationError;
}

int usb_claim_interface(usb_dev_handle *dev, int interface)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    if (dev == nullptr || s.handles.count(dev) == 0)
        return -EINVAL;
    // claim=busy refuses every claim and fails every transfer through the setting, whether or not
    // a claim happened.
    if (s.settings.claimBusy)
        return -EBUSY;
    if (s.settings.claimFail > 0) {
        // Another program holds the interface this time.
        --s.settings.claimFail;
        // The mark is never cleared. A later successful claim on this handle still leaves its
        // transfers at -EBUSY, so the program must close and reopen.
        dev->claimRefused = true;
        s.log("usb_claim_interface -> busy");
        return -EBUSY;
    }
    // Only granted claims are counted.
    ++s.claims;
    s.interfaceClaimed = interface;
    return 0;
}

// Release, alternate setting, endpoint reset, halt clear and device reset succeed with no effect
// on the model.
int usb_release_interface(usb_dev_handle *, int)
{
    return 0;
}

int usb_set_altinterface(usb_dev_handle *, int)
{
    return 0;
}

int usb_resetep(usb_dev_handle *, unsigned int)
{
    return 0;
}

int usb_clear_halt(usb_dev_handle *, unsigned int)
{
    return 0;
}

int usb_reset(usb_dev_handle *)
{
    return 0;
}

int usb_bulk_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int)
{
    // The delay and the hook run before the lock is taken. The timeout argument is ignored: the
    // simulator never waits for data.
    beforeTransfer(ep, bytes, size);
    std::lock_guard lock(g_mutex);
    return sim().bulkWrite(dev, ep, bytes, size);
}

int usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int)
{
    // A read passes no bytes, so delayOf judges it only by inSlowRow.
    beforeTransfer(ep);
    std::lock_guard lock(g_mutex);
    return sim().bulkRead(dev, ep, bytes, size);
}

// Interrupt and control transfers, strings and descriptors are not simulated and give -ENOSYS.
int usb_interrupt_write(usb_dev_handle *, int, const char *, int, int)
{
    return -ENOSYS;
}

int usb_interrupt_read(usb_dev_handle *, int, char *, int, int)
{
    return -ENOSYS;
}

int usb_control_msg(usb_dev_handle *, int, int, int, int, char *, int, int)
{
    return -ENOSYS;
}

int usb_get_string(usb_dev_handle *, int, int, char *, size_t)
{
    return -ENOSYS;
}

int usb_get_string_simple(usb_dev_handle *, int, char *, size_t)
{
    return -ENOSYS;
}

int usb_get_descriptor_by_endpoint(usb_dev_handle *, int, unsigned char, unsigned char, void *, int)
{
    return -ENOSYS;
}

int usb_get_descriptor(usb_dev_handle *, unsigned char, unsigned char, void *, int)
{
    return -ENOSYS;
}

int usb_get_driver_np(usb_dev_handle *, int, char *, unsigned int)
{
    // No kernel driver is ever reported bound, so detaching has nothing to do.
    return -ENODATA;
}

int usb_detach_kernel_driver_np(usb_dev_handle *, int)
{
    return -ENODATA;
}

char *usb_strerror(void)
{
    // The same text whatever failed. The error is in the negative return values.
    static char text[] = "simulated instrument";
    return text;
}

struct usb_device *usb_device(usb_dev_handle *dev)
{
    std::lock_guard lock(g_mutex);
    if (dev == nullptr || sim().handles.count(dev) == 0)
        return nullptr;
    // Returns the pool entry, which the next usb_find_devices refills in place.
    return &g_devicePool[std::size_t(dev->role)];
}

// ------------------------------------------------------------ control

void velor_sim_reset(void)
{
    std::lock_guard lock(g_mutex);
    sim().reset();
    // The hook goes too, unlike with a control-file reset. plugCount and open handles stay.
    g_hook = nullptr;
    g_hookContext = nullptr;
}

void velor_sim_set_transfer_hook(velor_sim_hook_fn hook, void *context)
{
    std::lock_guard lock(g_mutex);
    g_hook = hook;
    g_hookContext = context;
}

int velor_sim_configure(const char *settings)
{
    std::lock_guard lock(g_mutex);
    // A null string is taken as empty text. It returns 0 but still restarts the transfer count.
    return sim().configure(settings != nullptr ? settings : "");
}

void velor_sim_unplug(void)
{
    std::lock_guard lock(g_mutex);
    // Open handles stay valid but get -ENODEV. The device leaves the list at the next
    // usb_find_devices.
    sim().settings.present = false;
    sim().clearOutput();
}

void velor_sim_replug(void)
{
    std::lock_guard lock(g_mutex);
    Simulator &s = sim();
    s.settings.present = true;
    // The new device number leaves old handles at -ENODEV, and expect goes back to Command, which
    // drops a half-done table or clock write.
    ++s.plugCount;
    s.clearOutput();
    s.expect = Expect::Command;
}

int velor_sim_sent_count(void)
{
    std::lock_guard lock(g_mutex);
    return static_cast<int>(sim().sent.size());
}

int velor_sim_sent(int i, unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    const Simulator &s = sim();
    if (i < 0 || static_cast<std::size_t>(i) >= s.sent.size())
        return -1;
    // Gives the full length of write i even when cap cut the copy.
    return blob(s.sent[std::size_t(i)], buf, cap);
}

int velor_sim_stat(const char *name)
{
    std::lock_guard lock(g_mutex);
    const Simulator &s = sim();
    const std::string n = name != nullptr ? name : "";
    if (n == "transfers")
        return static_cast<int>(s.transfers);
    if (n == "inits")
        return s.inits;
    if (n == "find_busses")
        return s.findBusses;
    if (n == "find_devices")
        return s.findDevices;
    if (n == "opens")
        return s.opens;
    if (n == "closes")
        return s.closes;
    if (n == "open_handles")
        return static_cast<int>(s.handles.size());
    if (n == "claims")
        return s.claims;
    if (n == "configuration")
        return s.configuration;
    if (n == "interface")
        return s.interfaceClaimed;
    if (n == "clock_sets")
        return s.clockSets;
    if (n == "material_writes")
        return s.materialWrites;
    if (n == "object_writes")
        return s.objectWrites;
    if (n == "malformed")
        return s.malformed;
    if (n == "unread")
        return static_cast<int>(s.unread());
    if (n == "trickling")
        return s.trickling ? 1 : 0;
    if (n == "trickle_reads")
        return static_cast<int>(s.trickleReads);
    if (n == "generation")
        return s.settings.generation;
    return -1;
}

int velor_sim_record(int ordinal, unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    const Simulator &s = sim();
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= s.records.size())
        return -1;
    // Indexed by series order, as command 0x04 takes it, not by slot.
    return blob(s.records[std::size_t(ordinal)], buf, cap);
}

int velor_sim_screen_line(int line, unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    const Simulator &s = sim();
    if (line < 0 || static_cast<std::size_t>(line) >= s.screen.size())
        return -1;
    // Gives the stored 484-byte line, without the screen_line cut or padding that command 0x09
    // applies.
    return blob(s.screen[std::size_t(line)], buf, cap);
}

int velor_sim_table_row(int kind, int row, unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    const Simulator &s = sim();
    const std::vector<Bytes> *table = kind == 0 ? &s.materials : kind == 1 ? &s.objects : nullptr;
    if (table == nullptr || row < 0 || static_cast<std::size_t>(row) >= table->size())
        return -1;
    // Gives the row as it is now, including rows the program has written.
    return blob((*table)[std::size_t(row)], buf, cap);
}

int velor_sim_index(unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    return blob(sim().index, buf, cap);
}

int velor_sim_clock(unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    const Simulator &s = sim();
    // -1 until a 6-byte clock write has arrived since the last reset.
    if (s.clock.empty())
        return -1;
    return blob(s.clock, buf, cap);
}

int velor_sim_old_directory(unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    Bytes dir = sim().oldDirectory;
    // Cut or zero-padded to dir_length, as command 0x02 sends it.
    dir.resize(static_cast<std::size_t>(std::max<long>(sim().settings.dirLength, 0)), 0);
    return blob(dir, buf, cap);
}

int velor_sim_old_materials(unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    // The rows as copied at the last archive build, not later table writes.
    return blob(sim().oldMaterials, buf, cap);
}

int velor_sim_old_archive(unsigned char *buf, int cap)
{
    std::lock_guard lock(g_mutex);
    // The archive as built, before any old_length cut or padding.
    return blob(sim().oldArchive, buf, cap);
}
