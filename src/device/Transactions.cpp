#include "device/Transactions.h"

#include "archive/OldArchive.h"
#include "archive/PStr.h"
#include "device/LibUsbWrapper.h"
#include "device/UsbTextTable.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace device {

namespace {

// The 8000 bytes of one archive slot.
std::span<quint8> slotBytes(archive::ArchiveStore &store, std::uint32_t slot)
{
    const std::span<std::byte> data = archive::DataBytes(store).subspan(slot * kArchiveRecordSize, kArchiveRecordSize);
    return {reinterpret_cast<quint8 *>(data.data()), data.size()};
}

std::span<quint8> indexBytes(archive::ArchiveStore &store)
{
    const std::span<std::byte> index = archive::IndexBytes(store);
    return {reinterpret_cast<quint8 *>(index.data()), index.size()};
}

} // namespace

Transactions::Transactions(LibUsbWrapper &usb, SyncEvents &events, DeviceState &state, LinkReporter &ui,
                           TransactionOptions options)
    : m_usb(usb)
    , m_events(events)
    , m_state(state)
    , m_ui(ui)
    , m_options(std::move(options))
    , m_oldScratch(std::make_unique<archive::ArchiveRecord>())
{
    // Every transfer looks at the stop request first, so a stopping worker
    // leaves at the next transfer - but never in the middle of a table write.
    // A transfer whose window gave up on it ends at the next transfer too.
    // Each transfer that moves data is a sign of life for the windows.
    m_link.write = [this](const quint8 *data, quint32 length) {
        return abandoned() ? kStoppedResult : moved(m_usb.WriteData(data, length));
    };
    m_link.read = [this](quint8 *data, quint32 length) {
        return abandoned() ? kStoppedResult : moved(m_usb.ReadData(data, length));
    };
}

// ------------------------------------------------------------------ helpers

bool Transactions::abandoned() const
{
    return (!m_uninterruptible && stopRequested()) || (m_givenUp && m_givenUp());
}

int Transactions::moved(int result)
{
    if (result > 0)
        ++m_state.TransfersMoved;
    return result;
}

TxResult Transactions::givenUp()
{
    return failed(Result{Outcome::UsbError, kStoppedResult});
}

// A transaction whose window may stop waiting for it: while it lives, every
// transfer first looks whether the window has.
class Transactions::GiveUpScope
{
public:
    GiveUpScope(Transactions &owner, std::function<bool()> givenUp)
        : m_owner(owner)
    {
        m_owner.m_givenUp = std::move(givenUp);
    }
    ~GiveUpScope() { m_owner.m_givenUp = nullptr; }
    GiveUpScope(const GiveUpScope &) = delete;
    GiveUpScope &operator=(const GiveUpScope &) = delete;

private:
    Transactions &m_owner;
};

// ------------------------------------------------------------------ helpers

void Transactions::setState(quint32 value)
{
    m_linkState = value;
    m_state.LinkState = value;
}

void Transactions::setIdle()
{
    setState(LinkIdle);
}

bool Transactions::stopRequested() const
{
    return m_options.stopRequested && m_options.stopRequested();
}

void Transactions::pause(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return;
    // The instrument's time to store a row is kept, stop or not.
    if (m_options.pause && !m_uninterruptible)
        m_options.pause(duration);
    else
        std::this_thread::sleep_for(duration);
}

bool Transactions::autoClockSync() const
{
    return m_options.autoClockSync && m_options.autoClockSync();
}

TxResult Transactions::failed()
{
    return stopRequested() ? TxResult::Stopped : TxResult::Failed;
}

TxResult Transactions::failed(const Result &result)
{
    m_failure = result.outcome;
    return failed();
}

qint64 Transactions::nowMs() const
{
    if (m_options.clockMs)
        return m_options.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Transactions::finishArchiveRead(ArchiveReadResult result)
{
    if (m_state.endArchiveRead())
        m_ui.ArchiveReadFinished(result);
}

Transactions::Opened Transactions::openInstrument()
{
    if (!m_state.isConnected()) {
        setState(LinkIdle);
        return Opened::NotConnected;
    }
    const bool open = m_usb.LibUsbOpenDevice() == 0;
    m_generation = m_usb.deviceGeneration();
    m_state.DeviceGeneration = m_generation;
    if (!open) {
        NotFoundAtOpen();
        return Opened::NotFound;
    }
    return Opened::Ready;
}

void Transactions::NotFoundAtOpen()
{
    LinkReset(ResetReason::NotFound);
    // An instrument taken off the bus while the program was idle, with no
    // device event to tell: the windows learn it is gone now.
    CheckConnection();
}

bool Transactions::newerGenerationOrRefuse(int unsupportedText)
{
    if (m_generation == kGenerationNew)
        return true;
    // An older instrument does not know these commands (some of their
    // codes mean other things to it): nothing is sent. It may have taken
    // the newer one's place with no device notice: the open found it, and
    // the windows are told as they tell it themselves.
    m_usb.LibUsbCloseDevice();
    setState(LinkIdle);
    m_ui.CommandUnsupported(unsupportedText);
    return false;
}

// ------------------------------------------------------------- the worker

void Transactions::takeRequest(SyncEvent event)
{
    switch (event) {
    case SyncEvent::SyncDateTimeEvent:
        setState(LinkSetClock);
        break;
    case SyncEvent::RdVersion:
        setState(LinkReadVersion);
        break;
    case SyncEvent::DataRdEvent:
        if (m_state.beginArchiveRead())
            setState(LinkReadParameters);
        break;
    case SyncEvent::MtrRdEvent:
        setState(LinkReadMaterials);
        break;
    case SyncEvent::MtrWrEvent:
        setState(LinkWriteMaterials);
        break;
    case SyncEvent::ObjRdEvent:
        setState(LinkReadObjects);
        break;
    case SyncEvent::ObjWrEvent:
        setState(LinkWriteObjects);
        break;
    case SyncEvent::ScreenRdEvent:
        setState(LinkReadScreen);
        break;
    case SyncEvent::CheckDeviceConnect:
        CheckConnection();
        break;
    default:
        break;
    }
}

TxResult Transactions::runCurrent()
{
    TxResult result = TxResult::Done;
    m_failure = Outcome::Ok;
    try {
        switch (m_linkState) {
        case LinkIdle:
            return TxResult::Done;
        case LinkReadVersion:
            result = ReadVersion();
            break;
        case LinkReadParameters:
            result = ReadParameters();
            break;
        case LinkReadArchive:
            result = ReadArchive();
            break;
        case LinkReadMaterials:
            result = ReadTable(m_state.MaterialTable, TxtReadingMaterials, TxtMaterialsReaded,
                               SyncEvent::MtrReadedEvent);
            break;
        case LinkWriteMaterials:
            result = WriteTable(m_state.MaterialTable, TxtWritingMaterials, TxtMaterialsWrited,
                                SyncEvent::MtrWritedEvent);
            break;
        case LinkReadObjects:
            result = ReadTable(m_state.ObjectTable, TxtReadingObjects, TxtObjectsReaded, SyncEvent::ObjReadedEvent);
            break;
        case LinkWriteObjects:
            result = WriteTable(m_state.ObjectTable, TxtWritingObjects, TxtObjectsWrited, SyncEvent::ObjWritedEvent);
            break;
        case LinkReadScreen:
            result = ReadScreen();
            break;
        case LinkSetClock:
            result = SyncDateTime();
            break;
        default:
            result = TxResult::Failed;
            break;
        }
    } catch (const std::exception &) {
        // Out of memory for a staging buffer: the transaction cannot go on.
        result = failed();
    }
    if (result == TxResult::Failed && m_failure == Outcome::BadChecksum)
        DataCheckFailed();
    else if (result == TxResult::Failed)
        ErrorPath();
    else if (result == TxResult::Stopped)
        abandon();
    return result;
}

void Transactions::abandon()
{
    m_staging.reset();
    finishArchiveRead({ArchiveReadOutcome::Dropped, 0, nullptr});
    if (m_state.dropQueuedArchiveRead())
        m_ui.ArchiveReadFinished({ArchiveReadOutcome::Dropped, 0, nullptr});
}

void Transactions::ErrorPath()
{
    m_staging.reset();
    // The user sees the failure at once, before the drain: the progress bar
    // no longer covers the link panel.
    m_ui.ProgressHide();
    m_ui.ShowLinkPanelText(usbText(TxtLinkError));
    m_ui.SetLamp(Lamp::Red);
    // The link is left clean for the next command: whatever the instrument
    // still had to send of its answer is read and thrown away, and the
    // handle is given up, so that the next command opens, configures and
    // claims the instrument afresh.
    DrainInput();
    m_usb.LibUsbCloseDevice();
    pause(m_options.drainPause);
    LinkReset(ResetReason::LinkError);
    finishArchiveRead({ArchiveReadOutcome::LinkError, 0, nullptr});
}

void Transactions::DataCheckFailed()
{
    // Every answer was read whole: nothing is left to drain. The link is
    // sound; what the instrument sent is not.
    m_ui.ProgressHide();
    m_usb.LibUsbCloseDevice();
    LinkReset(ResetReason::DataCheck);
}

void Transactions::DrainInput()
{
    if (!m_usb.isOpen())
        return;
    std::vector<quint8> scratch(kDrainReadSize);
    std::size_t drained = 0;
    // Bounded in time too: an instrument may go on sending a trickle.
    const qint64 start = nowMs();
    while (drained < kDrainLimit && nowMs() - start < kDrainTimeLimitMs && !stopRequested()) {
        const int got = m_usb.ReadData(scratch.data(), static_cast<quint32>(scratch.size()), kDrainTimeoutMs);
        if (got <= 0)
            break; // empty (time-out), or the instrument is gone
        drained += static_cast<std::size_t>(got);
    }
}

void Transactions::LinkReset(ResetReason reason)
{
    m_events.reset(kLinkResetRequests);
    if (m_state.dropQueuedArchiveRead())
        m_ui.ArchiveReadFinished({ArchiveReadOutcome::Dropped, 0, nullptr});
    setState(LinkIdle);
    switch (reason) {
    case ResetReason::NotFound:
        m_ui.ShowLinkPanelText(usbText(TxtCheckConnection));
        break;
    case ResetReason::LinkError:
        m_ui.ShowGeneralText(usbText(TxtUsbConnectionError));
        break;
    case ResetReason::DataCheck:
        m_ui.ShowGeneralText(usbText(TxtDataCheckFailed));
        break;
    }
    m_ui.SetLamp(Lamp::Black);
}

// ------------------------------------------------------------ connection

void Transactions::CheckConnection()
{
    const bool present = m_usb.LibUsbDevicePresent() == 0;
    const quint32 generation = m_usb.deviceGeneration();
    m_state.DeviceGeneration = generation;
    if (!present && m_state.isConnected())
        DeviceRemoved();
    else if (present && !m_state.isConnected())
        DeviceArrived(generation);
}

void Transactions::DeviceArrived(quint32 generation)
{
    m_state.DeviceConnected = 1;
    m_ui.DeviceArrived();
    // Both requests are pending before the worker waits again, so the
    // clock, having the higher priority, is set before the version is read.
    m_events.set(SyncEvent::RdVersion);
    if (autoClockSync() && generation == kGenerationNew)
        m_events.set(SyncEvent::SyncDateTimeEvent);
}

void Transactions::DeviceRemoved()
{
    m_state.DeviceConnected = 0;
    m_state.DeviceGeneration = kGenerationNone;
    m_ui.DeviceRemoved();
}

// ---------------------------------------------------------- transactions

TxResult Transactions::ReadVersion()
{
    const bool open = m_usb.LibUsbOpenDevice() == 0;
    m_generation = m_usb.deviceGeneration();
    m_state.DeviceGeneration = m_generation;
    if (!open) {
        NotFoundAtOpen();
        return TxResult::Done;
    }
    VersionAnswer answer;
    if (const Result r = readVersion(m_link, m_generation, &answer); !r.ok())
        return failed(r);
    m_usb.LibUsbCloseDevice();
    const QString name = m_generation == kGenerationOld
                             ? oldVersionText(answer)
                             : archive::DeviceNameFromVersion(std::span<const std::uint8_t>(answer.bytes));
    m_ui.InstrumentNamed(name);
    setState(LinkIdle);
    return TxResult::Done;
}

TxResult Transactions::ReadParameters()
{
    switch (openInstrument()) {
    case Opened::NotConnected:
        finishArchiveRead({ArchiveReadOutcome::NotConnected, 0, nullptr});
        return TxResult::Done;
    case Opened::NotFound:
        finishArchiveRead({ArchiveReadOutcome::NotFound, 0, nullptr});
        return TxResult::Done;
    case Opened::Ready:
        break;
    }
    m_ui.ShowLinkText(usbText(TxtReadingParameters));
    if (m_generation == kGenerationOld)
        return ReadParametersOld();

    // A read from the instrument is a new archive: it starts from an empty
    // store, so what it holds depends only on what the instrument sent.
    m_staging = std::make_shared<archive::ArchiveStore>();
    if (const Result r = readArchiveIndex(m_link, indexBytes(*m_staging)); !r.ok())
        return failed(r);
    archive::CountArchiveRecords(*m_staging, static_cast<int>(kGenerationNew));
    if (m_staging->RecordCount == 0)
        return NoData(false);
    return GoOnToArchive();
}

TxResult Transactions::GoOnToArchive()
{
    setState(LinkReadArchive);
    m_ui.ShowLinkText(usbText(TxtParamReaded));
    m_ui.ShowLinkPanelText(QString());
    m_ui.SetLamp(Lamp::Green);
    // The instrument stays open: the archive read follows at once.
    return TxResult::Done;
}

TxResult Transactions::NoData(bool progressShown)
{
    // The archive shown stays as it was: nothing is handed over.
    m_staging.reset();
    m_usb.LibUsbCloseDevice();
    setState(LinkIdle);
    m_ui.ShowLinkText(usbText(TxtNoData));
    m_ui.SetLamp(Lamp::Gray);
    if (progressShown)
        m_ui.ProgressHide();
    finishArchiveRead({ArchiveReadOutcome::Empty, 0, nullptr});
    return TxResult::Done;
}

TxResult Transactions::ReadArchive()
{
    if (!m_state.isConnected() || !m_staging) {
        m_staging.reset();
        m_usb.LibUsbCloseDevice();
        setState(LinkIdle);
        finishArchiveRead({ArchiveReadOutcome::NotConnected, 0, nullptr});
        return TxResult::Done;
    }
    m_ui.ShowLinkText(usbText(TxtReadingData));
    if (m_generation == kGenerationOld)
        return ReadArchiveOld();

    archive::ArchiveStore &store = *m_staging;
    const std::uint32_t count = archive::SeriesCount(store);
    m_ui.ProgressStart(static_cast<int>(count));
    // A series whose place the chain does not give (a damaged chain) is
    // still received, to keep in step with the instrument, but goes
    // nowhere: it never overwrites another slot.
    std::unique_ptr<archive::ArchiveRecord> unplaced;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::span<quint8> dest;
        if (const std::optional<std::uint32_t> slot = archive::FindRecordSlot(store, i)) {
            dest = slotBytes(store, *slot);
        } else {
            if (!unplaced)
                unplaced = std::make_unique<archive::ArchiveRecord>();
            dest = {reinterpret_cast<quint8 *>(unplaced.get()), sizeof(archive::ArchiveRecord)};
        }
        if (const Result r = readArchiveRecord(m_link, static_cast<quint16>(i), dest); !r.ok())
            return failed(r);
        if (i % 4 == 0)
            m_ui.ProgressStep(static_cast<int>(i));
    }
    m_usb.LibUsbCloseDevice();
    m_events.set(SyncEvent::DataReadedEvent);
    setState(LinkIdle);
    std::shared_ptr<archive::ArchiveStore> arrived = std::move(m_staging);
    finishArchiveRead({ArchiveReadOutcome::Read, count, std::move(arrived)});
    m_ui.ShowLinkText(usbText(TxtDataReaded) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
    m_ui.SetLamp(Lamp::Gray);
    m_ui.ProgressHide();
    return TxResult::Done;
}

TxResult Transactions::ReadParametersOld()
{
    // The older instrument answers with its record directory and its
    // material table, each a length-prefixed block. Only the bytes that
    // arrived count: a short directory leaves nothing of an earlier read
    // behind to be taken for an entry.
    m_staging = std::make_shared<archive::ArchiveStore>();
    m_oldDirectory.assign(kOldDirectorySize, 0);
    m_oldDirectoryReceived = 0;
    std::vector<quint8> materials(kOldMaterialBlockSize);
    quint32 materialsReceived = 0;
    if (const Result r = readOldParameters(m_link, m_oldDirectory, materials, &m_oldDirectoryReceived, &materialsReceived); !r.ok())
        return failed(r);
    // The material rows that arrived whole go into the shared table; a row
    // the block ends inside, and the rows after it, keep what they held.
    const std::size_t wholeRows = std::min<std::size_t>(materialsReceived / kMaterialRecordSize, kMaterialRows);
    for (std::size_t row = 0; row < wholeRows; ++row)
        m_state.MaterialTable.setRow(
            row, std::span<const quint8>(materials.data() + row * kMaterialRecordSize, kMaterialRecordSize));

    archive::CountArchiveRecords(*m_staging, static_cast<int>(kGenerationOld), receivedOldDirectory());
    if (m_staging->RecordCount == 0)
        return NoData(false);
    return GoOnToArchive();
}

std::span<const quint8> Transactions::receivedOldDirectory() const
{
    const std::size_t received = std::min<std::size_t>(m_oldDirectoryReceived, m_oldDirectory.size());
    return std::span<const quint8>(m_oldDirectory).first(received);
}

TxResult Transactions::ReadArchiveOld()
{
    // The whole archive as one block: a length word (at most 8 MiB), then
    // 64 equal parts and whatever the division leaves over.
    std::vector<quint8> block(kOldArchiveCap);
    quint32 received = 0;
    const auto beforePart = [this](int part) {
        if (part == 0) {
            m_ui.ProgressStart(kOldArchiveParts);
            m_ui.ProgressStep(0);
        }
        m_ui.ProgressStep(part);
    };
    if (const Result r = readOldArchive(m_link, block, &received, beforePart); !r.ok())
        return failed(r);

    // Every entry is checked against the bytes that arrived: a record that
    // does not lie wholly within them is left out.
    const archive::OldArchiveConversion converted = archive::ConvertOldArchive(
        *m_staging, *m_oldScratch, receivedOldDirectory(),
        std::span<const quint8>(block).first(std::min<std::size_t>(received, block.size())));
    m_oldDirectory.clear();
    m_oldDirectoryReceived = 0;
    if (converted.Converted == 0)
        return NoData(true);

    const quint32 count = converted.Converted;
    m_usb.LibUsbCloseDevice();
    m_events.set(SyncEvent::DataReadedEvent);
    setState(LinkIdle);
    std::shared_ptr<archive::ArchiveStore> arrived = std::move(m_staging);
    finishArchiveRead({ArchiveReadOutcome::Read, count, std::move(arrived)});
    m_ui.ShowLinkText(usbText(TxtDataReaded) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
    m_ui.SetLamp(Lamp::Gray);
    m_ui.ProgressHide();
    return TxResult::Done;
}

// One table transfer as the windows follow it: begun when made, ended
// (after everything the transfer does) when it goes out of scope.
class Transactions::TableTransferScope
{
public:
    explicit TableTransferScope(TableTransferTrack &track)
        : m_track(track)
    {
        m_track.Rows = 0;
        m_track.RecordsOut = 0;
        m_number = ++m_track.Begun;
    }
    ~TableTransferScope()
    {
        m_track.LastEnd = static_cast<int>(m_end);
        ++m_track.Ended;
    }
    TableTransferScope(const TableTransferScope &) = delete;
    TableTransferScope &operator=(const TableTransferScope &) = delete;

    void rowDone() { ++m_track.Rows; }
    void recordGoesOut() { ++m_track.RecordsOut; }
    void end(TableTransferEnd end) { m_end = end; }
    // The window has given this transfer up.
    bool givenUp() const { return m_track.givenUp(m_number); }
    // Settles it as delivered: false when the window gave it up first.
    bool deliver() { return m_track.deliver(m_number); }

private:
    TableTransferTrack &m_track;
    quint64 m_number = 0;
    TableTransferEnd m_end = TableTransferEnd::Failed;
};

// A table write under way: marked before the stop request is looked at for
// the last time, so that whoever asks for a stop and then finds no write
// marked knows that none will begin; from then on a stop does not cut it.
class Transactions::WriteScope
{
public:
    explicit WriteScope(Transactions &owner)
        : m_owner(owner)
    {
        m_owner.m_state.TableWriteRunning = true;
    }
    ~WriteScope()
    {
        m_owner.m_uninterruptible = false;
        m_owner.m_state.TableWriteRunning = false;
    }
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    // False when the worker was told to stop before the write began.
    bool begin()
    {
        if (m_owner.stopRequested())
            return false;
        m_owner.m_uninterruptible = true;
        return true;
    }

private:
    Transactions &m_owner;
};

bool Transactions::openForTable(TableTransferScope &transfer, TableKind kind)
{
    if (openInstrument() != Opened::Ready) {
        transfer.end(TableTransferEnd::NotDone);
        return false;
    }
    if (!newerGenerationOrRefuse(kind == TableKind::Material ? UiMaterialsUnsupported : UiObjectsUnsupported)) {
        transfer.end(TableTransferEnd::Unsupported);
        return false;
    }
    return true;
}

TxResult Transactions::ReadTable(SharedTable &table, int readingText, int readedText, SyncEvent completion)
{
    TableTransferScope transfer(m_state.tableTransfer(table.kind(), false));
    if (!openForTable(transfer, table.kind()))
        return TxResult::Done;
    const GiveUpScope watched(*this, [&transfer] { return transfer.givenUp(); });
    m_ui.ShowLinkText(usbText(readingText));
    m_ui.ProgressStart(static_cast<int>(table.rows()));
    m_ui.SetLamp(Lamp::Green);
    // The rows arrive in a table of the worker's own; the shared table
    // takes them only when every row arrived with a sound checksum, and the
    // window still waits for them.
    const std::size_t size = table.recordSize();
    std::vector<quint8> rows(table.size());
    for (std::size_t row = 0; row < table.rows(); ++row) {
        const std::span<quint8> record(rows.data() + row * size, size);
        if (const Result r = readTableRow(m_link, table.kind(), static_cast<quint16>(row), record); !r.ok())
            return failed(r);
        transfer.rowDone();
        m_ui.ProgressStep(static_cast<int>(row + 1));
    }
    if (!transfer.deliver())
        return givenUp();
    m_usb.LibUsbCloseDevice();
    table.assign(rows);
    m_events.set(completion);
    setState(LinkIdle);
    m_ui.ProgressHide();
    m_ui.ShowLinkText(usbText(readedText));
    m_ui.SetLamp(Lamp::Gray);
    transfer.end(TableTransferEnd::Done);
    return TxResult::Done;
}

TxResult Transactions::WriteTable(SharedTable &table, int writingText, int writedText, SyncEvent completion)
{
    TableTransferScope transfer(m_state.tableTransfer(table.kind(), true));
    WriteScope writing(*this);
    if (!writing.begin()) {
        transfer.end(TableTransferEnd::NotDone);
        return TxResult::Stopped;
    }
    if (!openForTable(transfer, table.kind()))
        return TxResult::Done;
    // A write whose window gave up on it (and told the user it failed) is
    // not carried on to an end that would say otherwise.
    const GiveUpScope watched(*this, [&transfer] { return transfer.givenUp(); });
    m_ui.ShowLinkText(usbText(writingText));
    m_ui.ProgressStart(static_cast<int>(table.rows()));
    m_ui.SetLamp(Lamp::Green);
    const std::size_t size = table.recordSize();
    std::vector<quint8> rows = table.snapshot();
    for (std::size_t row = 0; row < table.rows(); ++row) {
        const std::span<quint8> record(rows.data() + row * size, size);
        if (const Result r = writeTableRow(m_link, table.kind(), static_cast<quint16>(row), record,
                                           [&transfer] { transfer.recordGoesOut(); });
            !r.ok())
            return failed(r);
        transfer.rowDone();
        m_ui.ProgressStep(static_cast<int>(row + 1));
        pause(m_options.writePause);
    }
    if (!transfer.deliver())
        return givenUp();
    m_usb.LibUsbCloseDevice();
    table.stampChecksums();
    m_events.set(completion);
    setState(LinkIdle);
    m_ui.ProgressHide();
    m_ui.ShowLinkText(usbText(writedText));
    m_ui.SetLamp(Lamp::Gray);
    transfer.end(TableTransferEnd::Done);
    return TxResult::Done;
}

TxResult Transactions::ReadScreen()
{
    if (openInstrument() != Opened::Ready || !newerGenerationOrRefuse(UiScreenshotUnsupported))
        return TxResult::Done;
    // The worker's own reference keeps the buffer alive until it is done.
    const std::shared_ptr<ScreenImage> target = m_state.ScreenTarget.get();
    if (!target) {
        m_usb.LibUsbCloseDevice();
        setState(LinkIdle);
        return TxResult::Done;
    }
    // The window drops the buffer when it stops waiting: the read then ends
    // at its next transfer, and is never reported as read.
    const GiveUpScope watched(*this, [this, &target] { return !m_state.ScreenTarget.holds(target); });
    m_ui.ShowLinkText(usbText(TxtScreenshotReading));
    m_ui.ProgressStart(static_cast<int>(kScreenLines));
    m_ui.SetLamp(Lamp::Green);
    // The lines arrive in a picture of the worker's own; the target gets
    // the whole picture, or nothing when a line fails.
    auto picture = std::make_unique<ScreenImage>();
    for (std::size_t line = 0; line < kScreenLines; ++line) {
        const std::span<quint8> dest(picture->data() + line * kScreenLineBytes, kScreenLineBytes);
        if (const Result r = readScreenLine(m_link, static_cast<quint16>(line), dest); !r.ok())
            return failed(r);
        if (line % 16 == 0)
            m_ui.ProgressStep(static_cast<int>(line));
    }
    if (!m_state.ScreenTarget.deliver(target, *picture))
        return givenUp();
    m_usb.LibUsbCloseDevice();
    m_ui.ProgressHide();
    m_events.set(SyncEvent::ScrReadedEvent);
    if (autoClockSync())
        m_events.set(SyncEvent::SyncDateTimeEvent);
    setState(LinkIdle);
    m_ui.ShowLinkText(usbText(TxtScreenshotReaded));
    m_ui.SetLamp(Lamp::Gray);
    return TxResult::Done;
}

TxResult Transactions::SyncDateTime()
{
    if (openInstrument() != Opened::Ready || !newerGenerationOrRefuse(UiClockUnsupported))
        return TxResult::Done;
    m_ui.ShowHistoryText(usbText(TxtTimeSynchronization));
    const QDateTime now = m_options.localTime ? m_options.localTime() : QDateTime::currentDateTime();
    m_ui.SetLamp(Lamp::Green);
    if (const Result r = sendClock(m_link, now); !r.ok())
        return failed(r);
    m_usb.LibUsbCloseDevice();
    m_ui.ShowHistoryText(usbText(TxtTimeSynchronized));
    m_ui.SetLamp(Lamp::Gray);
    setState(LinkIdle);
    return TxResult::Done;
}

} // namespace device
