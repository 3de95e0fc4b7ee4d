#include "device/Usbthread.h"

#include "platform/ThreadExit.h"

#include <QDeadlineTimer>
#include <QMetaObject>

namespace device {

QString InstrumentConnectedText(const QString &name, const QString &uiText120, int lang)
{
    const QChar mark(u'"');
    if (lang == 0)
        return uiText120 + name + mark;
    return mark + name + uiText120;
}

USBThread::USBThread(Setup setup, QObject *parent)
    : QThread(parent)
    , m_events(setup.events ? std::move(setup.events) : std::make_shared<SyncEvents>())
    , m_state(setup.state ? std::move(setup.state) : ProgramDeviceState())
    , m_autoClockSync(std::move(setup.autoClockSync))
    , m_localTime(std::move(setup.localTime))
    , m_timing(setup.timing)
{
    qRegisterMetaType<device::Lamp>();
    qRegisterMetaType<device::ArchiveReadResult>();
    // The libusb layer's texts leave as a signal from the worker thread,
    // which is the only thread that calls the layer.
    m_usb = std::make_shared<LibUsbWrapper>(std::move(setup.usbLog),
                                            [this](const QString &text) { emit usbErrorText(text); },
                                            std::move(setup.soname));
}

USBThread::~USBThread()
{
    requestStop();
    wait();
    // wait() returns when run() is over; the thread's own clean-up (Qt's
    // data of the thread, released by its thread-local destructor) still
    // follows. It ends before the owner goes on, so that a process ending
    // right after never cuts it short.
    platform::WaitForThreadExit(m_threadId.load(), 2000);
}

bool USBThread::requestArchiveRead()
{
    if (!m_state->queueArchiveRead())
        return false;
    // A completion still set from an earlier read must not end a wait on
    // this one.
    m_events->reset(SyncEvent::DataReadedEvent);
    m_events->set(SyncEvent::DataRdEvent);
    return true;
}

bool USBThread::archiveReadPending() const
{
    return m_state->archiveRequest() != ArchiveRequestState::None;
}

quint64 USBThread::requestDeviceCheck()
{
    // Numbered before the event is set: a check that takes the event reads
    // the number afterwards, so it answers this request.
    const quint64 number = ++m_checksRequested;
    m_events->set(SyncEvent::CheckDeviceConnect);
    return number;
}

void USBThread::requestClockSync()
{
    m_events->set(SyncEvent::SyncDateTimeEvent);
}

void USBThread::requestScreenRead(std::shared_ptr<ScreenImage> target)
{
    m_state->ScreenTarget.set(std::move(target));
    m_events->set(SyncEvent::ScreenRdEvent);
}

void USBThread::ResetSyncEvents()
{
    m_events->resetRequestEvents();
    if (m_checksDone.load() < m_checksRequested.load())
        m_events->set(SyncEvent::CheckDeviceConnect);
    if (m_state->dropQueuedArchiveRead()) {
        // Given from the event loop, like every other outcome, never from
        // inside the caller.
        QMetaObject::invokeMethod(
            this, [this] { emit archiveReadFinished(ArchiveReadResult{ArchiveReadOutcome::Dropped, 0, nullptr}); },
            Qt::QueuedConnection);
    }
}

void USBThread::requestStop()
{
    m_stop = true;
    requestInterruption();
    m_events->set(SyncEvent::TerminateEvent);
}

bool USBThread::stopAndWait(int milliseconds)
{
    requestStop();
    return wait(QDeadlineTimer(milliseconds));
}

bool USBThread::stopRequested() const
{
    return m_stop.load() || isInterruptionRequested() || m_events->isSet(SyncEvent::TerminateEvent);
}

void USBThread::pause(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0 || stopRequested())
        return;
    // "TerminateEvent" ends the pause; taking it leaves the stop flag set.
    if (m_events->wait(SyncEvent::TerminateEvent, duration))
        m_stop = true;
}

void USBThread::run()
{
    m_threadId = platform::CurrentThreadId();
    // The worker's own references: whatever happens to this object's owner
    // at shutdown, nothing the worker uses goes away under it.
    const std::shared_ptr<SyncEvents> events = m_events;
    const std::shared_ptr<DeviceState> state = m_state;
    const std::shared_ptr<LibUsbWrapper> usb = m_usb;

    TransactionOptions options;
    options.autoClockSync = m_autoClockSync;
    options.localTime = m_localTime;
    options.stopRequested = [this] { return stopRequested(); };
    options.pause = [this](std::chrono::milliseconds duration) { pause(duration); };
    options.drainPause = m_timing.drainPause;
    options.writePause = m_timing.writePause;
    Transactions transactions(*usb, *events, *state, *this, std::move(options));

    pause(m_timing.startDelay);
    if (!stopRequested())
        transactions.setIdle();
    while (!stopRequested()) {
        // No request is served before the library is there; requests set
        // meanwhile stay pending.
        if (!usb->isLoaded() && usb->LibUsbLoad() != 0) {
            m_libraryMissing = true;
            pause(m_timing.loadRetry);
            continue;
        }
        m_libraryMissing = false;
        if (transactions.busy()) {
            if (transactions.runCurrent() == TxResult::Stopped)
                break;
            continue;
        }
        const std::optional<SyncEvent> taken = events->waitAny(kRequestPriority);
        if (!taken)
            continue;
        if (*taken == SyncEvent::TerminateEvent)
            break;
        if (*taken == SyncEvent::CheckDeviceConnect) {
            const quint64 answered = m_checksRequested.load();
            transactions.takeRequest(*taken);
            m_checksDone = answered;
            emit deviceChecked(answered);
            continue;
        }
        transactions.takeRequest(*taken);
    }
    transactions.abandon();
}

} // namespace device
