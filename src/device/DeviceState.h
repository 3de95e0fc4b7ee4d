#pragma once
// What the windows and the device worker thread share, besides the events:
// the worker's state word, the connection flag, the instrument generation,
// the material and object tables, the screen-image destination, and the
// state of the one archive-read request.
//
// Everything here is safe to use from both threads: the numbers are
// atomics, the tables and the screen destination sit behind a lock and are
// copied whole in and out, so a window never sees a table half written by
// a transfer that it stopped waiting for.
//
// Public API (namespace device):
//   LinkStateValue       the values of LinkState (15 idle, 2..10 a transaction)
//   ScreenImage          240 x 320 RGB565 pixels, 153,600 bytes
//   SharedTable          MaterialTable / ObjectTable: rows in the wire layout
//   ScreenTargetSlot     the shared buffer the next screen read fills
//   ArchiveRequestState  none / queued / running
//   TableTransferEnd, TableTransferTrack  how the worker's table transfers go
//   DeviceState          the bundle; ProgramDeviceState() is the program's one
//   LinkSilenceGuard     a window's guard against a worker that stopped
//                        moving data

#include "device/DeviceProtocol.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace device {

// LinkState. Written only by the worker thread; the windows read it.
// LinkStarting is the value before the worker's start-up pause has passed.
enum LinkStateValue : quint32 {
    LinkStarting = 0,
    LinkReadVersion = 2,
    LinkReadParameters = 3,
    LinkReadArchive = 4,
    LinkReadMaterials = 5,
    LinkWriteMaterials = 6,
    LinkReadObjects = 7,
    LinkWriteObjects = 8,
    LinkReadScreen = 9,
    LinkSetClock = 10,
    LinkIdle = 15,
};

// The instrument's screen: 320 lines of 240 RGB565 pixels (little-endian),
// line n at byte n * 480.
using ScreenImage = std::array<quint8, kScreenImageSize>;

// MaterialTable (25 rows of 56 bytes) or ObjectTable (29 rows of 40 bytes),
// every row exactly as on the wire, checksum included. All zero at start.
class SharedTable
{
public:
    explicit SharedTable(TableKind kind);
    SharedTable(const SharedTable &) = delete;
    SharedTable &operator=(const SharedTable &) = delete;

    TableKind kind() const { return m_kind; }
    std::size_t rows() const { return tableRows(m_kind); }
    std::size_t recordSize() const { return tableRecordSize(m_kind); }
    std::size_t size() const { return rows() * recordSize(); }

    // A copy of the whole table.
    std::vector<quint8> snapshot() const;
    // Replaces the whole table; false (and nothing changed) when the size
    // is not size().
    bool assign(std::span<const quint8> bytes);
    // One row; empty for a row out of range.
    std::vector<quint8> row(std::size_t index) const;
    // Replaces one row; false for a row out of range or a wrong size.
    bool setRow(std::size_t index, std::span<const quint8> record);
    // Writes each row's checksum into its last four bytes.
    void stampChecksums();

private:
    const TableKind m_kind;
    mutable std::mutex m_mutex;
    std::vector<quint8> m_bytes;
};

// The screen-image destination. The screenshot window puts a buffer here
// before each request; the worker takes its own reference when the read
// starts, so the buffer stays alive until the worker is done with it,
// whatever the window does meanwhile. A read fills the buffer only when
// every line arrived.
//
// The window that stops waiting for a read drops its buffer; the worker
// that has every line delivers it. Whichever comes first decides, under
// the slot's lock: a dropped read is never delivered (the worker ends it
// at its next transfer), and a delivered one can no longer be dropped.
class ScreenTargetSlot
{
public:
    void set(std::shared_ptr<ScreenImage> target);
    std::shared_ptr<ScreenImage> get() const;
    // The slot still holds this buffer: its read is wanted.
    bool holds(const std::shared_ptr<ScreenImage> &target) const;
    // The worker: the picture into the buffer, which leaves the slot;
    // false (nothing copied) when the window has dropped it.
    bool deliver(const std::shared_ptr<ScreenImage> &target, const ScreenImage &picture);
    // The window: its buffer leaves the slot; false when the worker has
    // already delivered the picture into it.
    bool drop(const std::shared_ptr<ScreenImage> &target);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<ScreenImage> m_target;
};

// The one archive-read request: queued by the window, taken by the worker
// (running), and back to none when its outcome has been given, or when a
// reset dropped it while it was still queued.
enum class ArchiveRequestState : int { None = 0, Queued = 1, Running = 2 };

// How a table transfer (a read or a write of the material or object table)
// ended on the worker's side.
enum class TableTransferEnd : int {
    Done,        // every row went through; the completion event is set
    Failed,      // a transfer failed, or the rows never came right
    Unsupported, // the instrument found is of the older generation: nothing sent
    NotDone,     // no instrument marked connected or found: nothing sent
};

// One kind of table transfer as the worker runs it, so that a window
// waiting for one learns how it goes: every transfer the worker begins
// counts in Begun (before its first exchange; its number is Begun then),
// every one that ends in Ended (after its completion event, with LastEnd
// set first), and Rows counts the rows done by the running one. A write
// counts in RecordsOut each row whose record it has begun to send (just
// before it goes out): while RecordsOut is above Rows, a record is on its
// way, and whether it reached the instrument cannot be known until its
// transfer ends well (a transfer that fails may still have delivered it).
//
// Transfer n is settled once, by whichever side comes first: the worker
// when it delivers it (before its completion event), or the window when it
// gives up waiting for it. A transfer given up is never delivered: the
// worker ends it at its next exchange as failed, so the window's warning
// is the transfer's outcome.
struct TableTransferTrack
{
    std::atomic<quint64> Begun{0};
    std::atomic<quint64> Ended{0};
    std::atomic<quint32> Rows{0};
    std::atomic<quint32> RecordsOut{0};
    std::atomic<int> LastEnd{static_cast<int>(TableTransferEnd::NotDone)};
    // 2n when transfer n was delivered, 2n + 1 when it was given up.
    std::atomic<quint64> Settled{0};

    TableTransferEnd lastEnd() const { return static_cast<TableTransferEnd>(LastEnd.load()); }
    // The worker: false when the window gave transfer n up first.
    bool deliver(quint64 n) { return settle(2 * n); }
    // The window: false when the worker delivered transfer n first.
    bool giveUp(quint64 n) { return settle(2 * n + 1); }
    bool givenUp(quint64 n) const { return Settled.load() == 2 * n + 1; }
    // The window, before its next request, which the worker will number n
    // again: a give-up of transfer n whose request was dropped before the
    // worker took it is withdrawn. Only while no transfer of the kind runs.
    void withdrawGiveUp(quint64 n)
    {
        quint64 stale = 2 * n + 1;
        Settled.compare_exchange_strong(stale, 0);
    }

private:
    bool settle(quint64 value)
    {
        quint64 current = Settled.load();
        while (current < (value & ~quint64{1})) {
            if (Settled.compare_exchange_weak(current, value))
                return true;
        }
        return false;
    }
};

struct DeviceState
{
    DeviceState();
    DeviceState(const DeviceState &) = delete;
    DeviceState &operator=(const DeviceState &) = delete;

    // The worker thread's state word (LinkStateValue).
    std::atomic<quint32> LinkState{LinkStarting};
    // 1 while an instrument is known to be on the bus; the worker's
    // arrival and removal handling sets and clears it.
    std::atomic<quint8> DeviceConnected{0};
    // 0 none, 1 older generation, 2 newer generation: set by every device
    // search of the worker, cleared by the removal, and set to 2 by the
    // window when it opens a project file. Windows decide by it what to
    // offer; a transaction decides by what it found when it opened the
    // instrument.
    std::atomic<quint32> DeviceGeneration{kGenerationNone};

    SharedTable MaterialTable{TableKind::Material};
    SharedTable ObjectTable{TableKind::Object};
    ScreenTargetSlot ScreenTarget;

    // ArchiveRequestState.
    std::atomic<int> ArchiveRequest{static_cast<int>(ArchiveRequestState::None)};

    // Bulk transfers that moved data, counted by the worker as they end:
    // the sign of life that the windows' guards count from.
    std::atomic<quint64> TransfersMoved{0};

    // The four table transfers: read and write of each table.
    std::array<TableTransferTrack, 4> TableTransfers;
    // Rows of a table are being written to the instrument: from just before
    // the first row goes out until the last one did (or a transfer failed).
    // A stop of the worker never cuts such a write between rows.
    std::atomic<bool> TableWriteRunning{false};

    TableTransferTrack &tableTransfer(TableKind kind, bool write)
    {
        return TableTransfers[(kind == TableKind::Material ? 0 : 2) + (write ? 1 : 0)];
    }
    const TableTransferTrack &tableTransfer(TableKind kind, bool write) const
    {
        return TableTransfers[(kind == TableKind::Material ? 0 : 2) + (write ? 1 : 0)];
    }

    bool isIdle() const { return LinkState.load() == LinkIdle; }
    bool isConnected() const { return DeviceConnected.load() != 0; }
    ArchiveRequestState archiveRequest() const
    {
        return static_cast<ArchiveRequestState>(ArchiveRequest.load());
    }
    // None -> Queued; false when a read is already queued or running.
    bool queueArchiveRead();
    // Queued -> Running; false when nothing is queued (a reset dropped it).
    bool beginArchiveRead();
    // Queued -> None; true when a queued read was dropped.
    bool dropQueuedArchiveRead();
    // Running -> None; true when a read was running.
    bool endArchiveRead();
};

// The guard of a window that waits for the worker: it passes once the
// worker has shown no sign of life for longer than the limit, counted from
// the guard's start and from each sign: a transfer that moved data
// (DeviceState::TransfersMoved), or a change of the caller's own signs (a
// number that changes with each, e.g. the rows of a table transfer). A
// slow instrument whose transfers keep coming is never given up on; every
// transfer ends within the USB layer's time-out (kTransferTimeoutMs), so
// with a limit above it (the windows' 5000 ms) the guard passes only when
// the worker is really stuck, or never takes the request.
class LinkSilenceGuard
{
public:
    // clockMs: the clock in milliseconds; empty: a monotonic clock.
    // signs: the caller's own signs of life; empty: none.
    LinkSilenceGuard(const DeviceState &state, qint64 limitMs, std::function<qint64()> clockMs = {},
                     std::function<quint64()> signs = {});
    // True when no sign has come for longer than the limit. Each look takes
    // the time first and then the signs, so a sign given before that time
    // is always counted at it.
    bool passed();
    // After passed(): the time of the last sign is now, once more.
    void restart();

private:
    qint64 now() const;
    quint64 signs() const;

    const DeviceState &m_state;
    const qint64 m_limitMs;
    const std::function<qint64()> m_clockMs;
    const std::function<quint64()> m_signs;
    QElapsedTimer m_elapsed;
    quint64 m_seenTransfers = 0;
    quint64 m_seenSigns = 0;
    qint64 m_lastSign = 0;
    qint64 m_lastLook = 0;
};

// The program's shared device state, made on first use and never destroyed
// before the process ends (the worker keeps its own reference).
std::shared_ptr<DeviceState> ProgramDeviceState();

} // namespace device
