#pragma once
// The only code that talks to the USB stack: loads the libusb 0.1 library
// at run time, finds the instrument by vendor and product id, opens it
// (configuration 1, interface 0), moves bulk data on endpoints 0x01 and
// 0x82 with a 3000 ms time-out, closes it, and turns libusb's negative
// error numbers into texts.
//
// The library is loaded by its soname only (never from a path) and never
// linked. Only the device worker thread calls this object while the
// program runs; anything it wants shown on a window goes out through the
// showError callback, which the worker hands on to the window thread. Every
// step writes a line through the log callback.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "device/DeviceProtocol.h"
#include "platform/DynamicLibrary.h"

struct usb_dev_handle;

namespace device {

// The soname of libusb 0.1 (Debian's libusb-0.1-4, or libusb-compat).
inline const char *const kLibUsbSoname = "libusb-0.1.so.4";

class LibUsbWrapper
{
public:
    using LogLine = std::function<void(const QString &line)>;
    using ShowError = std::function<void(const QString &text)>;

    // soname: a bare library name; other values only for tests.
    explicit LibUsbWrapper(LogLine log = {}, ShowError showError = {},
                           QString soname = QString::fromLatin1(kLibUsbSoname));
    // Unloads (LibUsbUnload). The caller must have stopped the worker
    // thread first.
    ~LibUsbWrapper();
    LibUsbWrapper(const LibUsbWrapper &) = delete;
    LibUsbWrapper &operator=(const LibUsbWrapper &) = delete;

    // 0 loaded and initialised (also when it already was), 1 the library
    // could not be loaded, 2 it lacks an entry point the program calls (it
    // is then released again and counts as not loaded).
    int LibUsbLoad();
    // 0 the instrument is open, 1 none was found or it could not be opened.
    // Sets the device generation. An open handle is used again only for the
    // same device on the same bus while the bus did not change, and only
    // when its configuration and its claim of the interface went through:
    // a refused claim (another program holds the interface) still gives 0
    // for this command, whose transfers then fail, but the next open
    // closes that handle and opens, configures and claims afresh.
    int LibUsbOpenDevice();
    // 0 an instrument is on the bus, 1 not. Sets the device generation;
    // opens, shows and logs nothing.
    int LibUsbDevicePresent();
    // Closes the open instrument, if any.
    void LibUsbCloseDevice();
    // Closes the instrument, forgets the entry points, releases the library.
    void LibUsbUnload();

    // Bulk write to endpoint 0x01 / bulk read from 0x82; the libusb result
    // (bytes moved or a negative error number). Without an open instrument
    // the result is -ENODEV.
    int WriteData(const quint8 *data, quint32 length);
    int ReadData(quint8 *data, quint32 length);
    // ReadData with its own time-out in milliseconds (the drain after a
    // failed exchange); logged the same way.
    int ReadData(quint8 *data, quint32 length, int timeoutMs);

    // The text of a libusb result: empty for 0, the error's text for a
    // known negative errno, else "LibUsb: Error " and the value.
    static QString LibUsbErrorText(int result, int lang);
    // The same in the current language.
    static QString LibUsbErrorText(int result);

    // Shown when no instrument is on the bus.
    static QString notFoundText(int lang);
    // Shown when the instrument is on the bus but can't be opened (most
    // often: no access rights to the USB device).
    static QString openRefusedText(int lang);

    bool isLoaded() const { return m_api != nullptr; }
    bool isOpen() const { return m_handle != nullptr; }
    // Open with configuration 1 set and interface 0 claimed.
    bool isClaimed() const { return m_handle != nullptr && m_handleReady; }
    // 0 no instrument, 1 older generation, 2 newer generation, as the last
    // search found it. Readable from any thread.
    quint32 deviceGeneration() const { return m_generation.load(); }
    // The file the dynamic linker mapped for the library; empty when not
    // loaded.
    QString loadedPath() const { return m_library.loadedPath(); }

    // WriteData and ReadData as the transport of the protocol functions.
    Transport transport();

private:
    struct Api;
    struct Found;

    void log(const QString &line) const;
    void show(const QString &text) const;
    bool findInstrument(Found *found);
    void closeHandle();

    LogLine m_log;
    ShowError m_showError;
    QString m_soname;
    platform::DynamicLibrary m_library;
    std::unique_ptr<Api> m_api;
    usb_dev_handle *m_handle = nullptr;
    std::string m_handleBus;    // bus name of the open device
    std::string m_handleDevice; // device name of the open device
    bool m_handleReady = false; // configured and claimed: may be used again
    std::atomic<quint32> m_generation{kGenerationNone};
};

} // namespace device
