/*
 * Holds the state shared between the threads that use the instrument. SharedTable keeps a
 * fixed-size copy of a material or object table behind a mutex. ScreenTargetSlot hands one screen
 * picture to the target it holds. DeviceState moves the archive-read request through atomic
 * compare-and-swap steps. LinkSilenceGuard watches TransfersMoved and an optional second counter
 * to tell when the link has been quiet too long, and ProgramDeviceState gives every caller the
 * same DeviceState.
 */
#include "device/DeviceState.h"

#include <algorithm>

namespace device {

// The buffer holds rows times record size (25×56 = 1400 for materials, 29×40 = 1160 for objects)
// and is never resized, which lets the size checks run outside the lock.
SharedTable::SharedTable(TableKind kind)
    : m_kind(kind)
    , m_bytes(tableRows(kind) * tableRecordSize(kind), 0)
{
}

std::vector<quint8> SharedTable::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

bool SharedTable::assign(std::span<const quint8> bytes)
{
    if (bytes.size() != size())
        return false;
    std::lock_guard lock(m_mutex);
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
    return true;
}

std::vector<quint8> SharedTable::row(std::size_t index) const
{
    // An out-of-range index gives an empty vector.
    if (index >= rows())
        return {};
    const std::size_t n = recordSize();
    std::lock_guard lock(m_mutex);
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(index * n);
    return std::vector<quint8>(first, first + static_cast<std::ptrdiff_t>(n));
}

bool SharedTable::setRow(std::size_t index, std::span<const quint8> record)
{
    const std::size_t n = recordSize();
    if (index >= rows() || record.size() != n)
        return false;
    std::lock_guard lock(m_mutex);
    std::copy(record.begin(), record.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(index * n));
    return true;
}

void SharedTable::stampChecksums()
{
    const std::size_t n = recordSize();
    std::lock_guard lock(m_mutex);
    // All rows are stamped under one lock, so a snapshot never mixes stamped and unstamped rows.
    for (std::size_t r = 0; r < rows(); ++r)
        stampRecordChecksum(std::span<quint8>(m_bytes.data() + r * n, n));
}

void ScreenTargetSlot::set(std::shared_ptr<ScreenImage> target)
{
    std::lock_guard lock(m_mutex);
    m_target = std::move(target);
}

std::shared_ptr<ScreenImage> ScreenTargetSlot::get() const
{
    std::lock_guard lock(m_mutex);
    return m_target;
}

bool ScreenTargetSlot::holds(const std::shared_ptr<ScreenImage> &target) const
{
    std::lock_guard lock(m_mutex);
    return target && m_target == target;
}

bool ScreenTargetSlot::deliver(const std::shared_ptr<ScreenImage> &target, const ScreenImage &picture)
{
    std::lock_guard lock(m_mutex);
    // Only the target currently held is filled, and it is cleared afterwards. So a target gets at
    // most one picture per set, and one replaced by set or dropped gets none.
    if (!target || m_target != target)
        return false;
    *target = picture;
    m_target.reset();
    return true;
}

bool ScreenTargetSlot::drop(const std::shared_ptr<ScreenImage> &target)
{
    std::lock_guard lock(m_mutex);
    if (!target || m_target != target)
        return false;
    m_target.reset();
    return true;
}

DeviceState::DeviceState() = default;

namespace {

bool move(std::atomic<int> &value, ArchiveRequestState from, ArchiveRequestState to)
{
    int expected = static_cast<int>(from);
    // compare_exchange_strong changes the value only while it still equals from, so of two threads
    // racing on the same step exactly one gets true.
    return value.compare_exchange_strong(expected, static_cast<int>(to));
}

} // namespace

bool DeviceState::queueArchiveRead()
{
    return move(ArchiveRequest, ArchiveRequestState::None, ArchiveRequestState::Queued);
}

bool DeviceState::beginArchiveRead()
{
    return move(ArchiveRequest, ArchiveRequestState::Queued, ArchiveRequestState::Running);
}

bool DeviceState::dropQueuedArchiveRead()
{
    return move(ArchiveRequest, ArchiveRequestState::Queued, ArchiveRequestState::None);
}

bool DeviceState::endArchiveRead()
{
    return move(ArchiveRequest, ArchiveRequestState::Running, ArchiveRequestState::None);
}

LinkSilenceGuard::LinkSilenceGuard(const DeviceState &state, qint64 limitMs, std::function<qint64()> clockMs,
                                   std::function<quint64()> signs)
    : m_state(state)
    , m_limitMs(limitMs)
    , m_clockMs(std::move(clockMs))
    , m_signs(std::move(signs))
{
    // The timer starts before now() is first read, because now() falls back to it when no clock
    // function is given.
    m_elapsed.start();
    m_lastSign = m_lastLook = now();
    m_seenTransfers = m_state.TransfersMoved.load();
    m_seenSigns = this->signs();
}

qint64 LinkSilenceGuard::now() const
{
    return m_clockMs ? m_clockMs() : m_elapsed.elapsed();
}

quint64 LinkSilenceGuard::signs() const
{
    return m_signs ? m_signs() : 0;
}

bool LinkSilenceGuard::passed()
{
    m_lastLook = now();
    const quint64 transfers = m_state.TransfersMoved.load();
    const quint64 own = signs();
    // Any change in either counter, up or down, counts as a sign of life and moves the silence
    // start to this look.
    if (transfers != m_seenTransfers || own != m_seenSigns) {
        m_seenTransfers = transfers;
        m_seenSigns = own;
        m_lastSign = m_lastLook;
    }
    // Strictly greater: with a limit of 2000 and the last sign at 1000, a look at 3000 gives false
    // and one at 3001 gives true.
    return m_lastLook - m_lastSign > m_limitMs;
}

void LinkSilenceGuard::restart()
{
    // Resets to the time of the last passed() call or of construction, not to the current time.
    m_lastSign = m_lastLook;
}

std::shared_ptr<DeviceState> ProgramDeviceState()
{
    // Leaked on purpose: a worker still inside a transfer at process exit
    // holds its own reference, and nothing here needs finalising.
    static auto *const state = new std::shared_ptr<DeviceState>(std::make_shared<DeviceState>());
    return *state;
}

} // namespace device
