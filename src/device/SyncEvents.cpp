/*
 * Keeps the sixteen events as flags under one mutex and condition variable, and gives each event a
 * name by locking a numbered file. CreateSyncEvents searches for free numbers outside the mutex,
 * then publishes all suffixes at once. set wakes every waiter, and waitAny consumes only the first
 * set event in list order. WaitForEventWithMessages alternates the caller's event processing with
 * waits of at most 1 ms. CloseSyncEvents drops the file locks and the names, but leaves the flags
 * working.
 */
#include "device/SyncEvents.h"

#include "platform/RuntimeDir.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace device {

namespace {

// Looked up by the enum's value through slot, so the entries must follow the enum's order.
constexpr std::array<const char *, kSyncEventCount> kBaseNames = {
    "RdVersion",      "DataRdEvent",    "DataReadedEvent", "MtrRdEvent",
    "MtrReadedEvent", "MtrWrEvent",     "MtrWritedEvent",  "ObjRdEvent",
    "ObjReadedEvent", "ObjWrEvent",     "ObjWritedEvent",  "ScreenRdEvent",
    "ScrReadedEvent", "SyncDateTimeEvent", "CheckDeviceConnect", "TerminateEvent",
};

// Each base name tries the suffixes 0 to 99, so at most 100 objects can hold a name for the same
// event.
constexpr int kMaxSuffix = 99;

std::size_t slot(SyncEvent event)
{
    return static_cast<std::size_t>(event);
}

void processApplicationEvents()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Runs the event loop only on the thread that owns the application object; on the worker
    // thread, or with no application, it does nothing.
    if (app != nullptr && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

QString syncEventBaseName(SyncEvent event)
{
    return QString::fromLatin1(kBaseNames[slot(event)]);
}

SyncEvents::SyncEvents(QString lockDir)
    : m_lockDir(std::move(lockDir))
{
    // -1 means "no name" until CreateSyncEvents publishes the suffixes.
    m_suffix.fill(-1);
}

SyncEvents::~SyncEvents()
{
    CloseSyncEvents();
}

int SyncEvents::CreateUniqueEvent(const QString &baseName, platform::FileLock &lock)
{
    if (m_lockDir.isEmpty())
        return -1;
    // The first free number wins: with RdVersion0.lock and RdVersion1.lock held elsewhere,
    // RdVersion2.lock locks and 2 is returned.
    for (int n = 0; n <= kMaxSuffix; ++n) {
        const QString path = m_lockDir + QLatin1Char('/') + baseName + QString::number(n) + QStringLiteral(".lock");
        if (lock.tryLock(path))
            return n;
    }
    return -1;
}

void SyncEvents::CreateSyncEvents()
{
    if (m_lockDir.isEmpty())
        m_lockDir = platform::runtimeSubDir(QStringLiteral("velor41tft"));
    std::array<int, kSyncEventCount> suffixes{};
    for (int i = 0; i < kSyncEventCount; ++i) {
        const auto event = static_cast<SyncEvent>(i);
        // An event whose lock is already held keeps its number, so a second call takes no new
        // file.
        if (m_locks[slot(event)].isLocked()) {
            suffixes[slot(event)] = suffix(event);
            continue;
        }
        suffixes[slot(event)] = CreateUniqueEvent(syncEventBaseName(event), m_locks[slot(event)]);
    }
    // The slow file search ran without the mutex. One assignment under it means readers see either
    // all old or all new suffixes.
    std::lock_guard lock(m_mutex);
    m_suffix = suffixes;
}

void SyncEvents::CloseSyncEvents()
{
    for (platform::FileLock &lock : m_locks)
        lock.unlock();
    std::lock_guard lock(m_mutex);
    // The set flags are untouched, so pending events survive.
    m_suffix.fill(-1);
}

int SyncEvents::suffix(SyncEvent event) const
{
    std::lock_guard lock(m_mutex);
    return m_suffix[slot(event)];
}

QString SyncEvents::name(SyncEvent event) const
{
    const int n = suffix(event);
    return n < 0 ? syncEventBaseName(event) : syncEventBaseName(event) + QString::number(n);
}

void SyncEvents::set(SyncEvent event)
{
    {
        std::lock_guard lock(m_mutex);
        m_set[slot(event)] = true;
    }
    // notify_all, because threads may be waiting on different lists that each include this event.
    m_changed.notify_all();
}

void SyncEvents::reset(SyncEvent event)
{
    std::lock_guard lock(m_mutex);
    m_set[slot(event)] = false;
}

void SyncEvents::reset(std::span<const SyncEvent> events)
{
    std::lock_guard lock(m_mutex);
    for (SyncEvent event : events)
        m_set[slot(event)] = false;
}

void SyncEvents::resetRequestEvents()
{
    reset(kResettableRequests);
}

bool SyncEvents::isSet(SyncEvent event) const
{
    std::lock_guard lock(m_mutex);
    return m_set[slot(event)];
}

std::optional<SyncEvent> SyncEvents::takeFirstLocked(std::span<const SyncEvent> events)
{
    for (SyncEvent event : events) {
        if (m_set[slot(event)]) {
            m_set[slot(event)] = false;
            return event;
        }
    }
    return std::nullopt;
}

std::optional<SyncEvent> SyncEvents::waitAny(std::span<const SyncEvent> events,
                                             std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(m_mutex);
    std::optional<SyncEvent> taken;
    const auto ready = [&] {
        // The predicate consumes under the lock, so two waiters on the same event cannot both take
        // a single set.
        taken = takeFirstLocked(events);
        return taken.has_value();
    };
    // Counted under the lock before the first check, so a set made after waiting() reports this
    // thread is always seen by it.
    ++m_waiting;
    if (timeout)
        m_changed.wait_for(lock, *timeout, ready);
    else
        m_changed.wait(lock, ready);
    --m_waiting;
    return taken;
}

int SyncEvents::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool SyncEvents::wait(SyncEvent event, std::chrono::milliseconds timeout)
{
    const std::array<SyncEvent, 1> one = {event};
    return waitAny(one, timeout).has_value();
}

WaitResult SyncEvents::WaitForEventWithMessages(SyncEvent event, quint32 timeoutMs,
                                                const std::function<void()> &processEvents)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::array<SyncEvent, 1> one = {event};
    for (;;) {
        if (processEvents)
            processEvents();
        else
            processApplicationEvents();
        // The slice is the remaining time, capped at 1 ms. With timeoutMs 5 and 4 ms elapsed, the
        // step is 1 ms. Once time is up, the step is 0, and waitAny still checks once.
        std::chrono::milliseconds step(1);
        if (timeoutMs != kWaitInfinite) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            const auto remaining = std::chrono::milliseconds(timeoutMs) - elapsed;
            step = std::clamp(remaining, std::chrono::milliseconds(0), step);
        }
        if (waitAny(one, step).has_value())
            return WaitResult::Signalled;
        // Checked after the wait, so an event set during the last slice is reported as Signalled
        // rather than TimedOut.
        if (timeoutMs != kWaitInfinite && Clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return WaitResult::TimedOut;
    }
}

} // namespace device
