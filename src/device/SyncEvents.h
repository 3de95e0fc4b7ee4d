#pragma once
// The sixteen auto-reset events between the windows and the device worker
// thread: ten requests that only the worker waits on, six completions that
// the asking window waits on.
//
// All sixteen live in one object, as flags under one mutex and condition
// variable. A set event stays set until a wait consumes it or it is reset,
// so a request set while the worker is busy stays pending; setting it twice
// before it is taken still serves it once. A wait on a list returns the
// first set event in list order and consumes only that one.
//
// Each event also gets a name unique on the machine: its base name followed
// by the first number from 0 to 99 that no other event object holds. The
// name is reserved by a lock on a file in the user's runtime folder, which
// the kernel drops when the process ends, however it ends. When no number
// is free (or the folder can't be had) the event works all the same, just
// without a name. The names only keep running instances apart; the events
// serve within one process.

#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "platform/FileLock.h"

namespace device {

// In creation order.
enum class SyncEvent : int {
    RdVersion = 0,
    DataRdEvent,
    DataReadedEvent,
    MtrRdEvent,
    MtrReadedEvent,
    MtrWrEvent,
    MtrWritedEvent,
    ObjRdEvent,
    ObjReadedEvent,
    ObjWrEvent,
    ObjWritedEvent,
    ScreenRdEvent,
    ScrReadedEvent,
    SyncDateTimeEvent,
    CheckDeviceConnect,
    TerminateEvent,
};
constexpr int kSyncEventCount = 16;

// The ten requests in the worker's priority order, highest first.
inline constexpr std::array<SyncEvent, 10> kRequestPriority = {
    SyncEvent::SyncDateTimeEvent, SyncEvent::RdVersion,   SyncEvent::DataRdEvent,
    SyncEvent::MtrRdEvent,        SyncEvent::MtrWrEvent,  SyncEvent::ObjRdEvent,
    SyncEvent::ObjWrEvent,        SyncEvent::ScreenRdEvent, SyncEvent::CheckDeviceConnect,
    SyncEvent::TerminateEvent,
};

// The nine requests dropped when a project is opened or an editor gives up
// waiting: all but "TerminateEvent".
inline constexpr std::array<SyncEvent, 9> kResettableRequests = {
    SyncEvent::RdVersion,  SyncEvent::DataRdEvent,   SyncEvent::MtrRdEvent,
    SyncEvent::MtrWrEvent, SyncEvent::ObjRdEvent,    SyncEvent::ObjWrEvent,
    SyncEvent::ScreenRdEvent, SyncEvent::SyncDateTimeEvent, SyncEvent::CheckDeviceConnect,
};

// The eight requests dropped after a link failure: the above without
// "CheckDeviceConnect".
inline constexpr std::array<SyncEvent, 8> kLinkResetRequests = {
    SyncEvent::RdVersion,  SyncEvent::DataRdEvent,   SyncEvent::MtrRdEvent,
    SyncEvent::MtrWrEvent, SyncEvent::ObjRdEvent,    SyncEvent::ObjWrEvent,
    SyncEvent::ScreenRdEvent, SyncEvent::SyncDateTimeEvent,
};

// The base name of an event, e.g. "RdVersion".
QString syncEventBaseName(SyncEvent event);

enum class WaitResult : quint32 {
    Signalled = 0,
    TimedOut = 1,
    Failed = 2, // kept for callers that tell outcomes apart; never given here
};

// A time-out meaning "no time-out" for WaitForEventWithMessages.
constexpr quint32 kWaitInfinite = 0xFFFFFFFFu;

class SyncEvents
{
public:
    // lockDir: the folder for the name locks; empty means the program's
    // folder in the user's runtime folder. All events start not set.
    explicit SyncEvents(QString lockDir = {});
    ~SyncEvents();
    SyncEvents(const SyncEvents &) = delete;
    SyncEvents &operator=(const SyncEvents &) = delete;

    // Gives every event its name, each by its own search for a free number.
    // Called once at start-up, before the worker thread starts.
    void CreateSyncEvents();
    // Releases the names. The events themselves keep working until the
    // object is destroyed, so a late set or wait does no harm.
    void CloseSyncEvents();

    // The suffix number of an event's name, or -1 while it has none.
    int suffix(SyncEvent event) const;
    // Base name and suffix, e.g. "RdVersion0"; the base name alone while
    // the event has no number.
    QString name(SyncEvent event) const;

    void set(SyncEvent event);
    void reset(SyncEvent event);
    void reset(std::span<const SyncEvent> events);
    // Drops the nine pending requests of kResettableRequests; "TerminateEvent"
    // and the completions stay as they are. (The caller marks the worker
    // idle itself.)
    void resetRequestEvents();
    // Looks without consuming.
    bool isSet(SyncEvent event) const;

    // Waits until one of the events is set, or the time-out passes (none:
    // wait without end). Returns the first set event in list order and
    // consumes only that one.
    std::optional<SyncEvent> waitAny(std::span<const SyncEvent> events,
                                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Waits for one event.
    bool wait(SyncEvent event, std::chrono::milliseconds timeout);
    // How many threads are inside a wait right now. One counted here
    // either sleeps in it or is looking at the events under the lock, so a
    // set from now on is seen by it.
    int waiting() const;

    // Waits for one event on the window thread while it keeps the window
    // thread's own events going: processEvents runs, then the event is
    // waited on for at most 1 ms, until the event is set or timeoutMs have
    // passed (kWaitInfinite: no time-out). An event already set is taken
    // after one round of processEvents; a time-out of 0 gives TimedOut
    // after one round. An empty processEvents processes the pending events
    // of the application's event loop, when there is one.
    WaitResult WaitForEventWithMessages(SyncEvent event, quint32 timeoutMs,
                                        const std::function<void()> &processEvents = {});

private:
    // Takes the first free number 0..99 of a base name; -1 when none is.
    int CreateUniqueEvent(const QString &baseName, platform::FileLock &lock);
    // Consumes the first set event of the list; needs m_mutex held.
    std::optional<SyncEvent> takeFirstLocked(std::span<const SyncEvent> events);

    QString m_lockDir;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<bool, kSyncEventCount> m_set{};
    int m_waiting = 0;
    std::array<int, kSyncEventCount> m_suffix{};
    std::array<platform::FileLock, kSyncEventCount> m_locks;
};

} // namespace device
