#pragma once
// Hot-plug notices: a udev monitor for USB devices on a socket notifier of
// the thread that owns the object (the window thread). Every USB device
// that is added or removed gives usbDeviceChanged(); the main window asks
// the device worker for a connection check then, which compares the bus
// with what it knows.

#include <QByteArray>
#include <QObject>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace platform {

class UdevMonitor : public QObject
{
    Q_OBJECT
public:
    explicit UdevMonitor(QObject *parent = nullptr);
    ~UdevMonitor() override;
    UdevMonitor(const UdevMonitor &) = delete;
    UdevMonitor &operator=(const UdevMonitor &) = delete;

    // Opens the monitor (kernel events as udev has processed them, USB
    // devices only) and starts listening. False when udev cannot be
    // reached; the program then learns of the instrument only at start and
    // when it tries to use it. A second call does nothing more.
    bool start();
    bool isActive() const { return m_monitor != nullptr; }

    // What one received event does: "add" and "remove" give
    // usbDeviceChanged(), other actions nothing.
    void handleAction(const QByteArray &action);

signals:
    void usbDeviceChanged();

private:
    void readEvents();
    void close();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
