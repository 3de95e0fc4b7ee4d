#include "platform/UdevMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace platform {

namespace {

// More events than this in one wake-up are left for the next one, so a
// storm of events can't hold the window thread.
constexpr int kMaxEventsPerWake = 64;

} // namespace

UdevMonitor::UdevMonitor(QObject *parent)
    : QObject(parent)
{
}

UdevMonitor::~UdevMonitor()
{
    close();
}

bool UdevMonitor::start()
{
    if (m_monitor != nullptr)
        return true;
    m_udev = udev_new();
    if (m_udev == nullptr)
        return false;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        close();
        return false;
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0) {
        close();
        return false;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
    return true;
}

void UdevMonitor::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_monitor != nullptr)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev != nullptr)
        udev_unref(m_udev);
    m_udev = nullptr;
}

void UdevMonitor::readEvents()
{
    // The socket is non-blocking: receive gives null when nothing is left.
    for (int n = 0; m_monitor != nullptr && n < kMaxEventsPerWake; ++n) {
        udev_device *device = udev_monitor_receive_device(m_monitor);
        if (device == nullptr)
            break;
        const char *action = udev_device_get_action(device);
        const QByteArray text = action != nullptr ? QByteArray(action) : QByteArray();
        udev_device_unref(device);
        handleAction(text);
    }
}

void UdevMonitor::handleAction(const QByteArray &action)
{
    if (action == "add" || action == "remove")
        emit usbDeviceChanged();
}

} // namespace platform
