#include "device/DeviceState.h"

#include <algorithm>

namespace device {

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

DeviceState::DeviceState() = default;

namespace {

bool move(std::atomic<int> &value, ArchiveRequestState from, ArchiveRequestState to)
{
    int expected = static_cast<int>(from);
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

std::shared_ptr<DeviceState> ProgramDeviceState()
{
    // Leaked on purpose: a worker still inside a transfer at process exit
    // holds its own reference, and nothing here needs finalising.
    static auto *const state = new std::shared_ptr<DeviceState>(std::make_shared<DeviceState>());
    return *state;
}

} // namespace device
