#pragma once
// The units of work of the device worker thread: read the version, read the
// parameters and the archive, read and write the material and object
// tables, read the screen, set the clock; plus the connection check, the
// link reset and the error path after a failed transfer.
//
// Transactions runs on the worker thread only and is the only caller of the
// libusb layer there. It tells the windows what happens through a
// LinkReporter (the worker thread turns each call into a queued signal), and
// keeps the worker's state word: LinkState in DeviceState is the published
// copy, which the windows read and only this object writes.
//
// Every transfer first checks the stop request, so a stopping worker leaves
// a transaction at the next transfer (each bounded by the libusb time-out)
// without the error path - except in a table write: once its first row is
// on its way, every row is written (or a transfer fails), so that a stop
// never leaves the instrument's table half old, half new.
//
// The table transfers report how they go through DeviceState's
// TableTransferTrack (begun, rows done, records of a write on their way,
// ended and how), and show their progress on the progress bar. A table
// transfer or screen read whose window gave up waiting for it (the table
// track's giveUp, the screen buffer dropped from its slot) ends at its
// next transfer through the error path and is never delivered: the
// window's warning stays the outcome. Every transfer that moves data
// counts in DeviceState::TransfersMoved, the sign of life the windows'
// guards watch.
//
// Public API (namespace device):
//   Lamp, ArchiveReadOutcome, ArchiveReadResult, LinkReporter
//   TxResult, TransactionOptions
//   Transactions: takeRequest(event), runCurrent(), busy(), setIdle(),
//                 abandon()

#include "archive/ArchiveStore.h"
#include "device/DeviceProtocol.h"
#include "device/DeviceState.h"
#include "device/SyncEvents.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace device {

class LibUsbWrapper;

// The link lamp of the status bar.
enum class Lamp : int { Red, Green, Black, Gray };

// Entries of the window's text table that the worker's reports stand for.
enum WindowTextEntry : int {
    // "Editing of material parameters is not supported by the device",
    // "Editing the names of objects ...", "Reading screenshots ...",
    // "Time synchronization ..." (CommandUnsupported).
    UiMaterialsUnsupported = 105,
    UiObjectsUnsupported = 106,
    UiScreenshotUnsupported = 107,
    UiClockUnsupported = 108,
    // "... is connected to the USB port", framed around the name
    // (instrumentNamed, see InstrumentConnectedText).
    UiInstrumentConnected = 120,
    // "Instrument disconnected from USB port" (deviceRemoved).
    UiInstrumentDisconnected = 121,
};

// How an archive-read request ended. Every request queued through
// DeviceState::queueArchiveRead ends with exactly one of these.
enum class ArchiveReadOutcome : int {
    Read,         // the whole archive arrived; the result carries it
    Empty,        // the instrument holds no series ("No Data")
    NotConnected, // no instrument marked connected: nothing was exchanged
    NotFound,     // the instrument could not be opened ("Check Connection")
    LinkError,    // a transfer failed ("Link Error")
    Dropped,      // a reset dropped the queued request, or the worker stopped
    Unsupported,  // not given: both generations' archives are read (kept for callers)
};

struct ArchiveReadResult
{
    ArchiveReadOutcome outcome = ArchiveReadOutcome::Dropped;
    // The number of series read (Read only).
    quint32 recordCount = 0;
    // The new archive (Read only): index, the series in their slots, the
    // record count; slots the instrument did not fill are zero. From an
    // older instrument: its records converted into slots 0, 1, 2 ... in
    // the order of its directory, with the index rebuilt as a ring. The
    // worker keeps no reference: the window thread puts it in place as the
    // program's archive (archive::ReplaceArchive), without a copy.
    std::shared_ptr<archive::ArchiveStore> store;
};

// What the worker thread shows on the windows. Each call is one hand-over
// to the window thread, in the order made.
class LinkReporter
{
public:
    virtual ~LinkReporter() = default;
    // Status panel 0 and a history line.
    virtual void ShowGeneralText(const QString &text) = 0;
    // Status panel 1 (the link panel) and a history line.
    virtual void ShowLinkText(const QString &text) = 0;
    // A history line only.
    virtual void ShowHistoryText(const QString &text) = 0;
    // Status panel 1 only, no history line.
    virtual void ShowLinkPanelText(const QString &text) = 0;
    // Panel 1 cleared, the progress bar over it shown at 0 of maximum.
    virtual void ProgressStart(int maximum) = 0;
    virtual void ProgressStep(int position) = 0;
    virtual void ProgressHide() = 0;
    virtual void SetLamp(Lamp colour) = 0;
    // The instrument came on the bus (DeviceConnected already set): show
    // the USB picture.
    virtual void DeviceArrived() = 0;
    // The instrument left the bus (DeviceConnected and DeviceGeneration
    // already cleared): hide the USB picture, show "Instrument disconnected
    // from USB port" in panel 0, blank panel 2.
    virtual void DeviceRemoved() = 0;
    // The version read named the instrument: show it framed as
    // "... is connected to the USB port" in panel 0.
    virtual void InstrumentNamed(const QString &name) = 0;
    // The end of an archive-read request.
    virtual void ArchiveReadFinished(const ArchiveReadResult &result) = 0;
    // A command of the newer generation met an instrument of the older one
    // (swapped in without a device notice): nothing was sent. The window's
    // text that refuses the command (UiMaterialsUnsupported ...).
    virtual void CommandUnsupported(int uiTextEntry) = 0;
};

enum class TxResult {
    Done,    // finished, or given up by itself (idle again, or on to the archive read)
    Failed,  // a transfer failed; the error path has run
    Stopped, // the worker was told to stop; nothing more was exchanged
};

struct TransactionOptions
{
    // Automatic clock setting; called on the worker thread, so it must
    // only read something thread-safe. Empty: off.
    std::function<bool()> autoClockSync;
    // The PC's local date and time now. Empty: QDateTime::currentDateTime.
    std::function<QDateTime()> localTime;
    // True once the worker is told to stop. Empty: never.
    std::function<bool()> stopRequested;
    // A pause that ends early when the worker is told to stop. Empty: a
    // plain sleep.
    std::function<void(std::chrono::milliseconds)> pause;
    // After the drain read of the error path.
    std::chrono::milliseconds drainPause{100};
    // The clock the drain's time limit is measured with, in milliseconds.
    // Empty: the system's monotonic clock.
    std::function<qint64()> clockMs;
    // After each table row written.
    std::chrono::milliseconds writePause{10};
};

class Transactions
{
public:
    // The result a transfer gives instead of going out once the worker is
    // told to stop.
    static constexpr int kStoppedResult = -ECANCELED;

    Transactions(LibUsbWrapper &usb, SyncEvents &events, DeviceState &state, LinkReporter &ui,
                 TransactionOptions options = {});
    Transactions(const Transactions &) = delete;
    Transactions &operator=(const Transactions &) = delete;

    // The worker's state word (LinkStateValue).
    quint32 linkState() const { return m_linkState; }
    // A transaction is to run (not idle).
    bool busy() const { return m_linkState != LinkIdle; }
    // Idle: after the start-up pause.
    void setIdle();

    // A request event the worker's wait has taken: sets the state of its
    // transaction, or runs the connection check. "DataRdEvent" starts the
    // parameter read only when an archive read is queued in DeviceState
    // (a reset may have dropped it meanwhile).
    void takeRequest(SyncEvent event);
    // Runs the transaction the state names; a failed transfer takes the
    // error path before this returns; a stop abandons the work.
    TxResult runCurrent();
    // The worker is ending: a running or queued archive read ends as
    // dropped. Nothing is exchanged.
    void abandon();

private:
    enum class Opened { Ready, NotConnected, NotFound };

    TxResult ReadVersion();
    TxResult ReadParameters();
    TxResult ReadArchive();
    TxResult ReadTable(SharedTable &table, int readingText, int readedText, SyncEvent completion);
    TxResult WriteTable(SharedTable &table, int writingText, int writedText, SyncEvent completion);
    class TableTransferScope;
    class WriteScope;
    // Steps 1 and 2 for a table transfer; false (its end noted) when it
    // goes no further.
    bool openForTable(TableTransferScope &transfer, TableKind kind);
    TxResult ReadScreen();
    TxResult SyncDateTime();
    // The older generation's parameter and archive read: its record
    // directory and material table, then its whole archive as one block,
    // converted into the staging store.
    TxResult ReadParametersOld();
    TxResult ReadArchiveOld();
    // The parameter read found records: on to the archive read, the
    // instrument still open.
    TxResult GoOnToArchive();
    // Nothing to read ("No Data"): the instrument closed, the thread idle,
    // the read ended as Empty; with progressShown the bar is hidden too.
    TxResult NoData(bool progressShown);
    // The older directory bytes that arrived at the parameter read.
    std::span<const quint8> receivedOldDirectory() const;

    // No instrument at the open: "Check Connection", and the connection
    // check, so that one still marked connected is taken as gone.
    void NotFoundAtOpen();
    // Reads the IN endpoint empty (short time-outs, bounded).
    void DrainInput();
    void CheckConnection();
    void DeviceArrived(quint32 generation);
    void DeviceRemoved();
    // What a link reset tells: the instrument was not found ("Check
    // Connection" in the link panel), a transfer failed, or the
    // instrument's data failed its check (panel 0 and the history).
    enum class ResetReason { NotFound, LinkError, DataCheck };
    void LinkReset(ResetReason reason);
    // After a failed transaction: the error shown at once (progress bar
    // hidden, "Link Error", red lamp), then the drain, the close and the
    // link reset. A table row that never came right instead closes the
    // instrument (its answers were read whole) and names the check.
    void ErrorPath();
    void DataCheckFailed();

    // Steps 1 and 2 of every transaction but the version read: nothing
    // when no instrument is marked connected; else open it and note the
    // generation found.
    Opened openInstrument();
    // For the newer generation's commands: false (and the instrument
    // closed, the thread idle, the windows told with the command's own
    // text) when the instrument found is not one.
    bool newerGenerationOrRefuse(int unsupportedText);
    TxResult failed();
    // A failed exchange: its outcome noted for the error path.
    TxResult failed(const Result &result);
    // The window stopped waiting for the running transaction: it ends as
    // failed (the error path), never as done.
    TxResult givenUp();
    class GiveUpScope;
    // The next transfer is not to go out: the worker is stopping (outside
    // a table write), or the window gave the transaction up.
    bool abandoned() const;
    // A transfer's result, counted in TransfersMoved when it moved data.
    int moved(int result);
    qint64 nowMs() const;
    void setState(quint32 value);
    bool stopRequested() const;
    void pause(std::chrono::milliseconds duration);
    bool autoClockSync() const;
    void finishArchiveRead(ArchiveReadResult result);

    LibUsbWrapper &m_usb;
    SyncEvents &m_events;
    DeviceState &m_state;
    LinkReporter &m_ui;
    TransactionOptions m_options;
    Transport m_link;
    quint32 m_linkState = LinkStarting;
    // The outcome of the exchange that failed the running transaction.
    Outcome m_failure = Outcome::Ok;
    // A table write is under way: its transfers and pauses ignore a stop.
    bool m_uninterruptible = false;
    // Whether the window has given up the running transaction (empty: it
    // cannot).
    std::function<bool()> m_givenUp;
    // The generation found by the last open of the instrument.
    quint32 m_generation = kGenerationNone;
    // The archive being read, from the parameter read to the handover.
    std::shared_ptr<archive::ArchiveStore> m_staging;
    // The older generation's record directory as its parameter read
    // received it, and how many of its bytes arrived: only those are
    // looked at by the count and the conversion.
    std::vector<quint8> m_oldDirectory;
    quint32 m_oldDirectoryReceived = 0;
    // The conversion's scratch record: the worker's own (never the window
    // thread's CurrentSeries), zero at first, kept between reads.
    const std::unique_ptr<archive::ArchiveRecord> m_oldScratch;
};

} // namespace device

Q_DECLARE_METATYPE(device::Lamp)
Q_DECLARE_METATYPE(device::ArchiveReadResult)
