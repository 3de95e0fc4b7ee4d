/*
 * Loads the libusb 0.1 library by name and binds its entry points into an Api table of function
 * pointers. It walks the bus lists for the first device with a matching product and vendor id,
 * then opens, configures and claims that device. It keeps the handle for later commands only while
 * nothing on the bus has changed. LibUsbLoad must succeed before open, presence checks or
 * transfers do anything; until then those calls return 1 or -ENODEV. Every step and every bulk
 * transfer is logged, and negative libusb results are turned into English or Russian texts.
 */
#include "device/LibUsbWrapper.h"

#include "platform/Language.h"

#include <usb.h>

#include <cerrno>
#include <climits>

namespace device {

// The entry points the program calls, bound by name in alphabetical order.
struct LibUsbWrapper::Api
{
    // Each pointer has the exact type of its declaration in usb.h, so a call through it checks
    // arguments as a direct call would. All stay null until LibUsbLoad has found every one.
    decltype(&::usb_bulk_read) bulk_read = nullptr;
    decltype(&::usb_bulk_write) bulk_write = nullptr;
    decltype(&::usb_claim_interface) claim_interface = nullptr;
    decltype(&::usb_close) close = nullptr;
    decltype(&::usb_find_busses) find_busses = nullptr;
    decltype(&::usb_find_devices) find_devices = nullptr;
    decltype(&::usb_get_busses) get_busses = nullptr;
    decltype(&::usb_init) init = nullptr;
    decltype(&::usb_open) open = nullptr;
    decltype(&::usb_set_configuration) set_configuration = nullptr;
};

// The device the bus walk matched. Bus and name are copies, later compared with those of the open
// handle to decide whether that handle can be used again.
struct LibUsbWrapper::Found
{
    struct usb_device *device = nullptr;
    std::string bus;
    std::string name;
    quint32 generation = kGenerationNone;
};

namespace {

// Guards the walk over the bus lists against a damaged (cyclic) list.
constexpr int kMaxListSteps = 100000;

// One row of the table LibUsbErrorText searches, keyed by the errno that a negative libusb result
// negates to.
struct ErrorText
{
    int errnoValue;
    const char *english;
    const char *russian; // null: the English text in both languages
};

// Searched from the top; the first row whose errno equals the negated result wins.
constexpr ErrorText kErrorTexts[] = {
    {EPERM, "LibUsb: Operation not permitted", "LibUsb: Операция запрещена"},
    {ENOENT, "LibUsb: No entry, ENOFILE, no such file or directory", "LibUsb: Нет такого файла или папки"},
    {ESRCH, "LibUsb: No such process", "LibUsb: Нет такого процесса"},
    {EINTR, "LibUsb: Interrupted function call", "LibUsb: Прерванный вызов функции"},
    {EIO, "LibUsb: I/O error", "LibUsb: Ошибка ввода/вывода"},
    {ENXIO, "LibUsb: No such device or address", "LibUsb: Нет такого устройства или адреса"},
    {E2BIG, "LibUsb: Arg list too long", "LibUsb: Слишком длинный список аргументов"},
    {ENOEXEC, "LibUsb: Exec format error", "LibUsb: Ошибка формата"},
    {EBADF, "LibUsb: Bad file descriptor", "LibUsb: Неверный дескриптор"},
    {ECHILD, "LibUsb: No child processes", "LibUsb: Нет порожденных процессов"},
    {EAGAIN, "LibUsb: Resource temporarily unavailable", "LibUsb: Ресурс временно недоступен"},
    {ENOMEM, "LibUsb: Not enough space", "LibUsb: Не хватает места"},
    {EACCES, "LibUsb: Permission denied", "LibUsb: Доступ запрещен"},
    {EFAULT, "LibUsb: Bad address", "LibUsb: Неверный адрес"},
    {EBUSY, "LibUsb: strerror reports \"Resource device\"", nullptr},
    {EEXIST, "LibUsb: File exists", "LibUsb: Файл существует"},
    {EXDEV, "LibUsb: Improper link (cross-device link?)", "LibUsb: Неправильная ссылка"},
    {ENODEV, "LibUsb: No such device", "LibUsb: Нет такого устройства"},
    {ENOTDIR, "LibUsb: Not a directory", "LibUsb: Нет такой папки"},
    {EISDIR, "LibUsb: Is a directory", nullptr},
    {EINVAL, "LibUsb: Invalid argument", "LibUsb: Неправильный аргумент"},
    {ENFILE, "LibUsb: Too many open files in system", "LibUsb: Слишком много открытых файлов в системе"},
    {EMFILE, "LibUsb: Too many open files", "LibUsb: Слишком много открытых файлов"},
    {ENOTTY, "LibUsb: Inappropriate I/O control operation", "LibUsb: Неправильная операция ввода/вывода"},
    {EFBIG, "LibUsb: File too large", "LibUsb: Файл слишком велик"},
    {ENOSPC, "LibUsb: No space left on device", "LibUsb: Нет свободного места на устройстве"},
    {ESPIPE, "LibUsb: Invalid seek (seek on a pipe?)", nullptr},
    {EROFS, "LibUsb: Read-only file system", "LibUsb: Файловая система только для чтения"},
    {EMLINK, "LibUsb: Too many links", "LibUsb: Слишком много ссылок"},
    {EPIPE, "LibUsb: Broken pipe", "LibUsb: Обрыв в канале"},
    {EDOM, "LibUsb: Domain error (math functions)", nullptr},
    {ERANGE, "LibUsb: Result too large (possibly too small)", "LibUsb: Результат слишком велик (или мал)"},
    {ENAMETOOLONG, "LibUsb: Filename too long", "LibUsb: Слишком длинное имя файла"},
    {ENOTEMPTY, "LibUsb: Directory not empty", "LibUsb: Папка не пуста"},
    {ETIMEDOUT, "LibUsb: Time-out", "LibUsb: Тайм-аут"},
};

// Two upper-case hex digits, zero-padded: 10 gives "0A".
QString hexByte(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// " (02 FD)": at most the first four bytes of the transfer.
QString byteDump(const quint8 *data, quint32 length)
{
    QString dump = QStringLiteral(" (");
    // A length of 2 shows both bytes, a length of 64 only the first four. A null data pointer
    // stops the loop at once and gives " ()".
    const quint32 shown = length < 4 ? length : 4;
    for (quint32 i = 0; data != nullptr && i < shown; ++i) {
        if (i > 0)
            dump += QLatin1Char(' ');
        dump += hexByte(data[i]);
    }
    dump += QLatin1Char(')');
    return dump;
}

// The product id must match first; the vendor id then picks the generation, and any other vendor
// counts as no instrument.
quint32 generationOf(const struct usb_device_descriptor &descriptor)
{
    if (descriptor.idProduct != kProductId)
        return kGenerationNone;
    if (descriptor.idVendor == kVendorNewGeneration)
        return kGenerationNew;
    if (descriptor.idVendor == kVendorOldGeneration)
        return kGenerationOld;
    return kGenerationNone;
}

// dirname and filename are fixed char arrays. The copy stops at the first NUL or at the array's
// end, so a name that fills the array without a terminator is still read within bounds.
std::string boundedName(const char *text, std::size_t capacity)
{
    std::size_t length = 0;
    while (length < capacity && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

} // namespace

// Loads nothing; only LibUsbLoad takes the library. Empty callbacks are allowed, and log and show
// then drop their text.
LibUsbWrapper::LibUsbWrapper(LogLine log, ShowError showError, QString soname)
    : m_log(std::move(log))
    , m_showError(std::move(showError))
    , m_soname(std::move(soname))
{
}

LibUsbWrapper::~LibUsbWrapper()
{
    LibUsbUnload();
}

void LibUsbWrapper::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}

void LibUsbWrapper::show(const QString &text) const
{
    if (m_showError)
        m_showError(text);
}

QString LibUsbWrapper::notFoundText(int lang)
{
    return lang == 0 ? QStringLiteral("Прибор не подключен к шине USB или выключен. Включите прибор, подключите "
                                      "его к шине USB и перезапустите программу.")
                     : QStringLiteral("The device is not connected to the USB bus or turned off. Turn on the "
                                      "device, connect it to the USB bus and restart the program.");
}

QString LibUsbWrapper::openRefusedText(int lang)
{
    return lang == 0 ? QStringLiteral("LibUsb: Не удается открыть прибор (нет прав доступа к USB-устройству?)")
                     : QStringLiteral("LibUsb: The device cannot be opened (no access rights to the USB device?)");
}

QString LibUsbWrapper::LibUsbErrorText(int result, int lang)
{
    if (result == 0)
        return {};
    // INT_MIN is left out because negating it overflows. Positive values and unknown errnos fall
    // through to the generic text: -9999 gives "LibUsb: Error -9999".
    if (result < 0 && result != INT_MIN) {
        for (const ErrorText &entry : kErrorTexts) {
            if (entry.errnoValue == -result) {
                // Language index 0 takes the Russian text where the row has one; every other index
                // takes the English text.
                const char *text = (lang == 0 && entry.russian != nullptr) ? entry.russian : entry.english;
                return QString::fromUtf8(text);
            }
        }
    }
    return QStringLiteral("LibUsb: Error ") + QString::number(result);
}

QString LibUsbWrapper::LibUsbErrorText(int result)
{
    return LibUsbErrorText(result, platform::LangIndex.load());
}

int LibUsbWrapper::LibUsbLoad()
{
    log(QStringLiteral("============================="));
    log(QStringLiteral("=    Initialize LibUsb      ="));
    log(QStringLiteral("============================="));
    // Already bound: the banner is logged again, but nothing is reloaded and 0 is returned, as
    // after a first load.
    if (m_api)
        return 0;
    log(QStringLiteral("LoadLibrary(\"") + m_soname + QStringLiteral("\");"));
    if (!m_library.load(m_soname))
        return 1;
    // The file the dynamic linker really took for the soname.
    log(QStringLiteral("LibUsb loaded! (") + m_library.loadedPath() + QLatin1Char(')'));
    log(QStringLiteral("Library initialize..."));

    auto api = std::make_unique<Api>();
    bool complete = true;
    // Once one name is missing, no further lookups are made, so complete tells whether all ten
    // were found. Each address is cast to the declared type of its own pointer.
    const auto bind = [&](auto &pointer, const char *name) {
        if (!complete)
            return;
        void *address = m_library.symbol(name);
        if (address == nullptr) {
            complete = false;
            return;
        }
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
    };
    bind(api->bulk_read, "usb_bulk_read");
    bind(api->bulk_write, "usb_bulk_write");
    bind(api->claim_interface, "usb_claim_interface");
    bind(api->close, "usb_close");
    bind(api->find_busses, "usb_find_busses");
    bind(api->find_devices, "usb_find_devices");
    bind(api->get_busses, "usb_get_busses");
    bind(api->init, "usb_init");
    bind(api->open, "usb_open");
    bind(api->set_configuration, "usb_set_configuration");
    // A partial table is thrown away with the library, so m_api stays null and isLoaded stays
    // false.
    if (!complete) {
        m_library.unload();
        return 2;
    }
    m_api = std::move(api);
    // usb_init runs once per successful load, and only after every pointer is in place.
    m_api->init();
    log(QStringLiteral("Library initialized!"));
    return 0;
}

bool LibUsbWrapper::findInstrument(Found *found)
{
    // steps counts buses and devices together, so a walk over a cyclic list ends with false after
    // 100000 nodes. Callers must have checked m_api.
    int steps = 0;
    for (struct usb_bus *bus = m_api->get_busses(); bus != nullptr && steps < kMaxListSteps; bus = bus->next) {
        ++steps;
        for (struct usb_device *dev = bus->devices; dev != nullptr && steps < kMaxListSteps; dev = dev->next) {
            ++steps;
            const quint32 generation = generationOf(dev->descriptor);
            if (generation == kGenerationNone)
                continue;
            found->device = dev;
            found->bus = boundedName(bus->dirname, sizeof bus->dirname);
            found->name = boundedName(dev->filename, sizeof dev->filename);
            found->generation = generation;
            return true;
        }
    }
    return false;
}

// Clears the reuse data even when no handle was open, so a later open never matches a stale bus
// and name. usb_close is called only while the entry points are still bound.
void LibUsbWrapper::closeHandle()
{
    if (m_handle != nullptr && m_api)
        m_api->close(m_handle);
    m_handle = nullptr;
    m_handleReady = false;
    m_handleBus.clear();
    m_handleDevice.clear();
}

int LibUsbWrapper::LibUsbOpenDevice()
{
    if (!m_api) {
        m_generation = kGenerationNone;
        return 1;
    }
    log(QStringLiteral("Find buses and devices..."));
    // The change counts from this rescan decide below whether the open handle may be kept; any
    // nonzero count forces a fresh open.
    const int busChanges = m_api->find_busses();
    const int deviceChanges = m_api->find_devices();
    log(QStringLiteral("Buses and devices found!"));
    log(QStringLiteral("Device search..."));

    Found found;
    // No instrument: any open handle is closed too, the not-found text is shown, and the
    // generation reads none.
    if (!findInstrument(&found)) {
        closeHandle();
        show(notFoundText(platform::LangIndex.load()));
        m_generation = kGenerationNone;
        return 1;
    }
    // Recorded before opening, so the generation holds the found device's value even if the open
    // then fails.
    m_generation = found.generation;

    // Reuse needs all of these: a handle that is configured and claimed, no bus or device changes
    // in this rescan, and the same bus and device names.
    if (m_handle != nullptr && m_handleReady && busChanges == 0 && deviceChanges == 0 && m_handleBus == found.bus
        && m_handleDevice == found.name)
        return 0;
    closeHandle();

    m_handle = m_api->open(found.device);
    // Open refused: the handle stays null, so transfers give -ENODEV, while the generation keeps
    // the found value.
    if (m_handle == nullptr) {
        show(openRefusedText(platform::LangIndex.load()));
        return 1;
    }
    m_handleBus = found.bus;
    m_handleDevice = found.name;
    bool ready = true;
    // Both steps are tried even when the first fails, and each failure is shown on its own. The
    // command still returns 0 with an unready handle.
    if (const int result = m_api->set_configuration(m_handle, kConfiguration); result < 0) {
        show(LibUsbErrorText(result));
        ready = false;
    }
    if (const int result = m_api->claim_interface(m_handle, kInterface); result < 0) {
        show(LibUsbErrorText(result));
        ready = false;
    }
    // A handle without its configuration or its claim serves this command
    // only (its transfers fail and take the error path); it is never used
    // again.
    m_handleReady = ready;
    log(QStringLiteral("Device found!"));
    return 0;
}

// Same rescan and walk as LibUsbOpenDevice, but any open handle and its reuse data are left
// untouched.
int LibUsbWrapper::LibUsbDevicePresent()
{
    if (!m_api) {
        m_generation = kGenerationNone;
        return 1;
    }
    m_api->find_busses();
    m_api->find_devices();
    Found found;
    if (!findInstrument(&found)) {
        m_generation = kGenerationNone;
        return 1;
    }
    m_generation = found.generation;
    return 0;
}

void LibUsbWrapper::LibUsbCloseDevice()
{
    closeHandle();
    log(QStringLiteral("Device closed! (DeviceHandle=NULL)"));
    log(QStringLiteral("--------------"));
}

void LibUsbWrapper::LibUsbUnload()
{
    log(QStringLiteral("LibUsb close..."));
    // The handle is closed while the entry points still exist. The table is then dropped before
    // the library it points into is released.
    closeHandle();
    m_api.reset();
    m_library.unload();
    log(QStringLiteral("LibUsb closed!"));
    log(QStringLiteral("============================="));
}

int LibUsbWrapper::WriteData(const quint8 *data, quint32 length)
{
    // Starts as -ENODEV, so a call without a library or a handle logs and returns that value. A
    // length above INT_MAX cannot be passed as libusb's int and gives -EINVAL instead.
    int result = -ENODEV;
    if (length > static_cast<quint32>(INT_MAX))
        result = -EINVAL;
    else if (m_api && m_handle != nullptr)
        result = m_api->bulk_write(m_handle, kEndpointOut, reinterpret_cast<const char *>(data),
                                   static_cast<int>(length), kTransferTimeoutMs);
    const QString head = QStringLiteral("LibUsb WriteData(), ") + QString::number(length);
    // Only a full transfer is logged as OK. A short write of 3 of 8 bytes is logged as ERROR with
    // the text of 3, "LibUsb: Error 3", and 3 is still returned.
    if (result >= 0 && static_cast<quint32>(result) == length)
        log(head + QStringLiteral(" byte(s), OK") + byteDump(data, length));
    else
        log(head + QStringLiteral(" byte(s), ERROR ") + LibUsbErrorText(result));
    return result;
}

int LibUsbWrapper::ReadData(quint8 *data, quint32 length)
{
    return ReadData(data, length, kTransferTimeoutMs);
}

int LibUsbWrapper::ReadData(quint8 *data, quint32 length, int timeoutMs)
{
    int result = -ENODEV;
    if (length > static_cast<quint32>(INT_MAX))
        result = -EINVAL;
    else if (m_api && m_handle != nullptr)
        result = m_api->bulk_read(m_handle, kEndpointIn, reinterpret_cast<char *>(data), static_cast<int>(length),
                                  timeoutMs);
    const QString head = QStringLiteral("LibUsb ReadData(), ") + QString::number(length);
    // Logged like WriteData. A short read returns its byte count, and the caller decides what it
    // means.
    if (result >= 0 && static_cast<quint32>(result) == length)
        log(head + QStringLiteral(" byte(s), OK") + byteDump(data, length));
    else
        log(head + QStringLiteral(" byte(s), ERROR ") + LibUsbErrorText(result));
    return result;
}

Transport LibUsbWrapper::transport()
{
    // The lambdas capture this, so the Transport must not outlive the wrapper. Reads through it
    // use kTransferTimeoutMs.
    return Transport{[this](const quint8 *data, quint32 length) { return WriteData(data, length); },
                     [this](quint8 *data, quint32 length) { return ReadData(data, length); }};
}

} // namespace device
