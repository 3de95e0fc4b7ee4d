/*
 * Tests the wrapper around the dynamically loaded libusb 0.1 against a simulated library that sits
 * first in the library path. It covers loading by soname, finding the first instrument of either
 * generation, opening, keeping or discarding a handle, closing and unloading. Each call's log
 * lines and the texts shown to the user are caught by two callbacks and compared word for word, in
 * English unless a test switches the language. The simulator is steered by setting strings or by a
 * control file it rereads, and its counters tell how many library calls the wrapper made.
 */
#include <gtest/gtest.h>

#include "device/LibUsbWrapper.h"
#include "device/UsbTextTable.h"
#include "platform/Language.h"
#include "SimControl.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>

using namespace device;

namespace {

// Printed at the start of every LibUsbLoad, whether the library is already loaded or not.
const QStringList kBanner = {QStringLiteral("============================="),
                             QStringLiteral("=    Initialize LibUsb      ="),
                             QStringLiteral("=============================")};

// Printed by every search for the instrument, before its result.
const QStringList kSearch = {QStringLiteral("Find buses and devices..."), QStringLiteral("Buses and devices found!"),
                             QStringLiteral("Device search...")};

class LangScope
{
public:
    // Swaps in a language for its own lifetime and puts the old value back on leaving, so a failed
    // check cannot leave another language for later tests; 0 gives Russian texts, 1 English.
    explicit LangScope(int lang)
        : m_old(platform::LangIndex.exchange(lang))
    {
    }
    ~LangScope() { platform::LangIndex = m_old; }

private:
    int m_old;
};

class LibUsbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops every test when the simulated library is not the one found, as its counters would
        // mean nothing.
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
    }

    // Loads and forgets the load's lines.
    void load()
    {
        // Clears the load's own lines so a test compares only what its later calls log.
        ASSERT_EQ(usb.LibUsbLoad(), 0);
        lines.clear();
    }

    SimControl sim;
    // English for the whole test, unless a nested LangScope changes it.
    LangScope english{1};
    QStringList lines;
    QStringList shown;
    // Declared after lines and shown, so both lists are built before the wrapper and destroyed
    // after it while its callbacks still point at them.
    LibUsbWrapper usb{[this](const QString &l) { lines << l; }, [this](const QString &t) { shown << t; }};
};

QStringList concat(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList &p : parts)
        all += p;
    return all;
}

} // namespace

// -------------------------------------------------------------- loading

TEST_F(LibUsbTest, LoadsTheLibraryByItsSonameOnce)
{
    // A first load prints the banner, the soname it asks for, the full path found and the init;
    // that path must be the simulator's.
    EXPECT_EQ(usb.LibUsbLoad(), 0);
    EXPECT_TRUE(usb.loadedPath().endsWith(QStringLiteral("/tests/sim/lib/libusb-0.1.so.4"))) << usb.loadedPath().toStdString();
    EXPECT_EQ(lines, concat({kBanner,
                             {QStringLiteral("LoadLibrary(\"libusb-0.1.so.4\");"),
                              QStringLiteral("LibUsb loaded! (") + usb.loadedPath() + QStringLiteral(")"),
                              QStringLiteral("Library initialize..."), QStringLiteral("Library initialized!")}}));
    EXPECT_EQ(sim.stat("inits"), 1);

    lines.clear();
    // A second load prints the banner alone and does not call usb_init again.
    EXPECT_EQ(usb.LibUsbLoad(), 0);
    EXPECT_EQ(lines, kBanner);
    EXPECT_EQ(sim.stat("inits"), 1);
}

TEST(LibUsbLoading, AMissingLibraryOrEntryPointLeavesItNotLoaded)
{
    QStringList lines;
    LibUsbWrapper missing([&](const QString &l) { lines << l; }, {}, QStringLiteral("libvelor-absent.so.9"));
    // A soname the loader cannot find returns 1, with the banner and the attempt logged.
    EXPECT_EQ(missing.LibUsbLoad(), 1);
    EXPECT_EQ(lines, concat({kBanner, {QStringLiteral("LoadLibrary(\"libvelor-absent.so.9\");")}}));
    EXPECT_FALSE(missing.isLoaded());

    LibUsbWrapper incomplete({}, {}, QStringLiteral("libz.so.1"));
    // libz.so.1 loads but lacks the libusb entry points. The result is 2 and the library is
    // released, so an open then fails with 1 and a read with -ENODEV.
    EXPECT_EQ(incomplete.LibUsbLoad(), 2);
    EXPECT_FALSE(incomplete.isLoaded());
    EXPECT_EQ(incomplete.loadedPath(), QString()); // released again
    EXPECT_EQ(incomplete.LibUsbOpenDevice(), 1);
    quint8 byte = 0;
    EXPECT_EQ(incomplete.ReadData(&byte, 1), -ENODEV);
}

TEST(LibUsbLoading, RefusesAPathInPlaceOfASoname)
{
    LibUsbWrapper byPath({}, {}, QStringLiteral("/usr/lib/x86_64-linux-gnu/libusb-0.1.so.4"));
    // A full path is refused with the same 1 as a missing library.
    EXPECT_EQ(byPath.LibUsbLoad(), 1);
}

// ---------------------------------------------------- finding and opening

TEST_F(LibUsbTest, FindsOpensAndClosesTheInstrument)
{
    load();
    // Opening the new-generation instrument sets its configuration once and logs the search and
    // "Device found!", with nothing shown to the user.
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0);
    EXPECT_EQ(usb.deviceGeneration(), kGenerationNew);
    EXPECT_EQ(lines, concat({kSearch, {QStringLiteral("Device found!")}}));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(sim.stat("opens"), 1);
    EXPECT_EQ(sim.stat("configuration"), 1);
    EXPECT_EQ(sim.stat("interface"), 0);

    lines.clear();
    usb.LibUsbCloseDevice();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Device closed! (DeviceHandle=NULL)"), QStringLiteral("--------------")}));
    EXPECT_EQ(sim.stat("open_handles"), 0);

    lines.clear();
    usb.LibUsbCloseDevice(); // nothing open: the two lines all the same
    EXPECT_EQ(lines.size(), 2);
    // The second close made no library call.
    EXPECT_EQ(sim.stat("closes"), 1);
}

TEST_F(LibUsbTest, TakesTheFirstInstrumentInBusOrderAndSkipsOtherDevices)
{
    load();
    struct Case
    {
        const char *settings;
        quint32 generation;
    };
    // The expected generation tells which instrument was taken. A foreign device first is skipped,
    // and with the first instrument absent the older-generation second one is taken.
    for (const Case &c : {Case{"foreign_first=1; second_instrument=1", kGenerationNew},
                          Case{"present=0; foreign_first=1; second_instrument=1", kGenerationOld},
                          Case{"generation=1", kGenerationOld}}) {
        sim.reset();
        ASSERT_EQ(sim.configure(c.settings), 0);
        // LibUsbDevicePresent already records the generation, and the open that follows finds the
        // same one.
        EXPECT_EQ(usb.LibUsbDevicePresent(), 0) << c.settings;
        EXPECT_EQ(usb.deviceGeneration(), c.generation) << c.settings;
        EXPECT_EQ(usb.LibUsbOpenDevice(), 0) << c.settings;
        EXPECT_EQ(usb.deviceGeneration(), c.generation) << c.settings;
        usb.LibUsbCloseDevice();
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(LibUsbTest, NoInstrumentGivesTheNotFoundTextInBothLanguages)
{
    load();
    // The instrument absent, its vendor or product number different, or only a foreign device
    // present: each is the not-found case, checked in both languages.
    for (const char *settings : {"present=0", "vendor=0x1234", "product=0x0102", "foreign_first=1; present=0"}) {
        for (int lang : {0, 1}) {
            LangScope scope(lang);
            sim.reset();
            ASSERT_EQ(sim.configure(settings), 0);
            lines.clear();
            shown.clear();
            // Across both calls, the search lines appear once and the text is shown once, with no
            // open and nothing sent.
            EXPECT_EQ(usb.LibUsbDevicePresent(), 1) << settings;
            EXPECT_EQ(usb.LibUsbOpenDevice(), 1) << settings;
            EXPECT_EQ(usb.deviceGeneration(), kGenerationNone);
            EXPECT_EQ(lines, kSearch) << settings;
            EXPECT_EQ(shown, QStringList{LibUsbWrapper::notFoundText(lang)}) << settings;
            EXPECT_EQ(sim.stat("opens"), 0);
            EXPECT_TRUE(sim.sent().empty());
        }
    }
    EXPECT_EQ(LibUsbWrapper::notFoundText(0),
              QStringLiteral("Прибор не подключен к шине USB или выключен. Включите прибор, подключите его к шине "
                             "USB и перезапустите программу."));
    EXPECT_EQ(LibUsbWrapper::notFoundText(1),
              QStringLiteral("The device is not connected to the USB bus or turned off. Turn on the device, connect "
                             "it to the USB bus and restart the program."));
}

TEST_F(LibUsbTest, AnInstrumentThatCannotBeOpenedIsReportedNotCrashedOn)
{
    load();
    ASSERT_EQ(sim.configure("open=refuse"), 0);
    // The instrument is found but its open fails: the result is 1, the refusal text is shown and
    // "Device found!" is not logged.
    EXPECT_EQ(usb.LibUsbOpenDevice(), 1);
    EXPECT_FALSE(usb.isOpen());
    EXPECT_EQ(shown, QStringList{LibUsbWrapper::openRefusedText(1)});
    EXPECT_FALSE(lines.contains(QStringLiteral("Device found!")));
    quint8 frame[2] = {0x02, 0xFD};
    // A write without a handle gives -ENODEV, and its text is logged.
    EXPECT_EQ(usb.WriteData(frame, 2), -ENODEV);
    EXPECT_EQ(lines.last(), QStringLiteral("LibUsb WriteData(), 2 byte(s), ERROR LibUsb: No such device"));
}

TEST_F(LibUsbTest, ABusyInterfaceIsShownAndItsTransfersFail)
{
    load();
    ASSERT_EQ(sim.configure("claim=busy"), 0);
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0); // the open itself goes through
    const QString busy = QStringLiteral("LibUsb: strerror reports \"Resource device\"");
    // The busy claim shows its strerror text, and later transfers on the handle fail with -EBUSY
    // and log the same text.
    EXPECT_EQ(shown, QStringList{busy});
    quint8 frame[2] = {0x02, 0xFD};
    EXPECT_EQ(usb.WriteData(frame, 2), -EBUSY);
    EXPECT_EQ(lines.last(), QStringLiteral("LibUsb WriteData(), 2 byte(s), ERROR ") + busy);
    // For -EBUSY the Russian call gives the same text.
    EXPECT_EQ(LibUsbWrapper::LibUsbErrorText(-EBUSY, 0), busy);

    // A refused configuration is shown the same way; the open still counts.
    usb.LibUsbCloseDevice();
    sim.reset();
    // -5 is -EIO. It is shown as I/O error, while the open still returns 0.
    ASSERT_EQ(sim.configure("set_configuration_error=-5"), 0);
    shown.clear();
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("LibUsb: I/O error")});
}

TEST_F(LibUsbTest, AHandleWhoseClaimWasRefusedServesItsCommandOnlyAndIsNeverUsedAgain)
{
    load();
    // Another program holds the interface this once.
    ASSERT_EQ(sim.configure("claim_fail=1"), 0);
    const QString busy = QStringLiteral("LibUsb: strerror reports \"Resource device\"");
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0); // the command's result stays as it was
    EXPECT_EQ(shown, QStringList{busy});
    EXPECT_TRUE(usb.isOpen());
    // The handle is open but not claimed, and transfers on it fail before reaching the instrument.
    EXPECT_FALSE(usb.isClaimed());
    quint8 frame[2] = {0x02, 0xFD};
    EXPECT_EQ(usb.WriteData(frame, 2), -EBUSY);
    EXPECT_EQ(sim.sent().size(), 0u); // nothing reached the instrument

    // Nothing changed on the bus, yet the next open does not take that
    // handle again: it opens, configures and claims afresh.
    lines.clear();
    shown.clear();
    // The unclaimed handle is closed and a fresh one opened, configured and claimed: 2 opens, 1
    // close, 1 handle left, 1 claim.
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0);
    EXPECT_EQ(lines, concat({kSearch, {QStringLiteral("Device found!")}}));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(usb.isClaimed());
    EXPECT_EQ(sim.stat("opens"), 2);
    EXPECT_EQ(sim.stat("closes"), 1);
    EXPECT_EQ(sim.stat("open_handles"), 1);
    EXPECT_EQ(sim.stat("claims"), 1);
    EXPECT_EQ(usb.WriteData(frame, 2), 2);

    // A sound handle is taken again as before.
    lines.clear();
    // A claimed handle on the same device is kept: no new open and no "Device found!".
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0);
    EXPECT_EQ(lines, kSearch);
    EXPECT_EQ(sim.stat("opens"), 2);
}

// ------------------------------------------------------------- transfers

TEST_F(LibUsbTest, LogsEachTransferWithItsFirstBytesOrItsError)
{
    load();
    ASSERT_EQ(usb.LibUsbOpenDevice(), 0);
    lines.clear();
    quint8 frame[2] = {0x02, 0xFD};
    EXPECT_EQ(usb.WriteData(frame, 2), 2);
    quint8 length[4] = {};
    // The length word read back is 11 00 00 00, that is 17, the size of the version text that
    // follows.
    EXPECT_EQ(usb.ReadData(length, 4), 4);
    quint8 text[40] = {};
    EXPECT_EQ(usb.ReadData(text, 40), 17); // the version's 17 bytes: a short read
    // With nothing left to read, the result is -ETIMEDOUT, and the text follows the language set
    // at the time of the call.
    EXPECT_EQ(usb.ReadData(text, 20), -ETIMEDOUT);
    {
        LangScope russian(0);
        EXPECT_EQ(usb.ReadData(text, 20), -ETIMEDOUT);
    }
    // A short read returns its count but is logged as an error with that number, "Error 17".
    EXPECT_EQ(lines, (QStringList{QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (02 FD)"),
                                  QStringLiteral("LibUsb ReadData(), 4 byte(s), OK (11 00 00 00)"),
                                  QStringLiteral("LibUsb ReadData(), 40 byte(s), ERROR LibUsb: Error 17"),
                                  QStringLiteral("LibUsb ReadData(), 20 byte(s), ERROR LibUsb: Time-out"),
                                  QStringLiteral("LibUsb ReadData(), 20 byte(s), ERROR LibUsb: Тайм-аут")}));
}

TEST_F(LibUsbTest, AReadWithItsOwnTimeOutIsLoggedLikeAnyOther)
{
    load();
    ASSERT_EQ(usb.LibUsbOpenDevice(), 0);
    quint8 frame[2] = {0x02, 0xFD};
    ASSERT_EQ(usb.WriteData(frame, 2), 2);
    lines.clear();
    quint8 buffer[64] = {};
    EXPECT_EQ(usb.ReadData(buffer, 64, 100), 4); // the length word only: a short read
    EXPECT_EQ(usb.ReadData(buffer, 64, 100), 17);
    EXPECT_EQ(usb.ReadData(buffer, 64, 100), -ETIMEDOUT);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("LibUsb ReadData(), 64 byte(s), ERROR LibUsb: Error 4"),
                                  QStringLiteral("LibUsb ReadData(), 64 byte(s), ERROR LibUsb: Error 17"),
                                  QStringLiteral("LibUsb ReadData(), 64 byte(s), ERROR LibUsb: Time-out")}));
}

TEST_F(LibUsbTest, InjectedTransferFaultsGiveTheirTexts)
{
    load();
    struct Case
    {
        const char *settings;
        int expected; // result of the third transfer (the version text read)
        const char *english;
        const char *russian;
    };
    // Each fault hits the third transfer, the version text read after the command frame and the
    // length word; a short read of 8 has no translated text.
    const Case cases[] = {
        {"timeout_at=3", -ETIMEDOUT, "LibUsb: Time-out", "LibUsb: Тайм-аут"},
        {"unplug_at=3", -ENODEV, "LibUsb: No such device", "LibUsb: Нет такого устройства"},
        {"short_at=3", 8, "LibUsb: Error 8", "LibUsb: Error 8"},
    };
    for (const Case &c : cases) {
        sim.reset();
        usb.LibUsbCloseDevice();
        ASSERT_EQ(usb.LibUsbOpenDevice(), 0) << c.settings;
        // The settings are applied after the open, right before the three transfers.
        ASSERT_EQ(sim.configure(c.settings), 0);
        quint8 frame[2] = {0x02, 0xFD};
        quint8 buffer[17] = {};
        ASSERT_EQ(usb.WriteData(frame, 2), 2);
        ASSERT_EQ(usb.ReadData(buffer, 4), 4);
        EXPECT_EQ(usb.ReadData(buffer, 17), c.expected) << c.settings;
        EXPECT_EQ(lines.last(), QStringLiteral("LibUsb ReadData(), 17 byte(s), ERROR ") + QString::fromUtf8(c.english));
        EXPECT_EQ(LibUsbWrapper::LibUsbErrorText(c.expected, 0), QString::fromUtf8(c.russian));
    }
}

TEST_F(LibUsbTest, AnUnpluggedInstrumentIsClosedAndNotFoundAtTheNextOpen)
{
    load();
    ASSERT_EQ(usb.LibUsbOpenDevice(), 0);
    sim.unplug();
    quint8 frame[2] = {0x02, 0xFD};
    // After the unplug, the open handle fails with -ENODEV. The next open finds nothing, shows the
    // not-found text and frees the stale handle.
    EXPECT_EQ(usb.WriteData(frame, 2), -ENODEV);
    shown.clear();
    EXPECT_EQ(usb.LibUsbOpenDevice(), 1);
    EXPECT_EQ(shown, QStringList{LibUsbWrapper::notFoundText(1)});
    EXPECT_FALSE(usb.isOpen());
    EXPECT_EQ(sim.stat("open_handles"), 0);
}

TEST_F(LibUsbTest, AnOpenHandleIsUsedAgainOnlyForTheSameDevice)
{
    load();
    ASSERT_EQ(usb.LibUsbOpenDevice(), 0);
    // A transaction failed and left the instrument open.
    quint8 buffer[20];
    EXPECT_EQ(usb.ReadData(buffer, 20), -ETIMEDOUT);

    lines.clear();
    // The handle left open by the failed read is used again.
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0);
    EXPECT_EQ(lines, kSearch); // used again: no "Device found!"
    EXPECT_EQ(sim.stat("opens"), 1);

    sim.replug(); // same place on the bus, new device
    lines.clear();
    // A new device at the same place is opened afresh and the old handle closed.
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0);
    EXPECT_EQ(lines, concat({kSearch, {QStringLiteral("Device found!")}}));
    EXPECT_EQ(sim.stat("opens"), 2);
    EXPECT_EQ(sim.stat("closes"), 1);
    EXPECT_EQ(sim.stat("open_handles"), 1);
    quint8 frame[2] = {0x02, 0xFD};
    EXPECT_EQ(usb.WriteData(frame, 2), 2);
}

TEST_F(LibUsbTest, UnloadClosesTheInstrumentAndReleasesTheLibrary)
{
    load();
    ASSERT_EQ(usb.LibUsbOpenDevice(), 0);
    lines.clear();
    // Unload closes the device, releases the library and logs three lines; afterwards reads give
    // -ENODEV, and a new load works.
    usb.LibUsbUnload();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("LibUsb close..."), QStringLiteral("LibUsb closed!"),
                                  QStringLiteral("=============================")}));
    EXPECT_FALSE(usb.isLoaded());
    EXPECT_FALSE(usb.isOpen());
    EXPECT_EQ(sim.stat("open_handles"), 0);
    quint8 byte = 0;
    EXPECT_EQ(usb.ReadData(&byte, 1), -ENODEV);
    EXPECT_EQ(usb.LibUsbLoad(), 0); // and loads again
}

// ------------------------------------------------ control from another process

TEST_F(LibUsbTest, TheSimulatorFollowsItsControlFileAndLogsTheCalls)
{
    // The control file and the call log are named by environment variables, and the scope guard
    // unsets them on every exit from the test.
    QTemporaryDir dir;
    const QString config = dir.path() + QStringLiteral("/sim.conf");
    const QString callLog = dir.path() + QStringLiteral("/sim.log");
    // Truncates, so each write replaces the whole control file.
    const auto write = [&](const char *text) {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("present=0\n");
    qputenv("VELOR_SIM_CONFIG", QFile::encodeName(config));
    qputenv("VELOR_SIM_LOG", QFile::encodeName(callLog));
    const auto restore = qScopeGuard([] {
        qunsetenv("VELOR_SIM_CONFIG");
        qunsetenv("VELOR_SIM_LOG");
    });

    load(); // usb_init reads the file
    EXPECT_EQ(usb.LibUsbOpenDevice(), 1);

    write("# plugged in, older generation\ngeneration=1\nrecords=2\n");
    EXPECT_EQ(usb.LibUsbOpenDevice(), 0); // every search reads the file again
    EXPECT_EQ(usb.deviceGeneration(), kGenerationOld);
    quint8 frame[2] = {0x01, 0xFE};
    EXPECT_EQ(usb.WriteData(frame, 2), 2);

    QFile log(callLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray calls = log.readAll();
    EXPECT_TRUE(calls.contains("usb_init")) << calls.toStdString();
    // The call log records each write with its number, endpoint, size, result and bytes.
    EXPECT_TRUE(calls.contains("write #1 ep 01 2 bytes -> 2 01 FE")) << calls.toStdString();
}

// ------------------------------------------------------------------ texts

TEST(LibUsbErrorTexts, MatchByErrorSymbolInBothLanguages)
{
    struct Case
    {
        int result;
        const char *russian;
        const char *english;
    };
    // 0 gives an empty text, and known errno values are translated (-EISDIR only in English). Any
    // other value, positive counts and INT_MIN included, appears as "Error" with the number in
    // full.
    const Case cases[] = {
        {0, "", ""},
        {-ETIMEDOUT, "LibUsb: Тайм-аут", "LibUsb: Time-out"},
        {-EPERM, "LibUsb: Операция запрещена", "LibUsb: Operation not permitted"},
        {-EACCES, "LibUsb: Доступ запрещен", "LibUsb: Permission denied"},
        {-ENODEV, "LibUsb: Нет такого устройства", "LibUsb: No such device"},
        {-EPIPE, "LibUsb: Обрыв в канале", "LibUsb: Broken pipe"},
        {-EISDIR, "LibUsb: Is a directory", "LibUsb: Is a directory"},
        {-ENAMETOOLONG, "LibUsb: Слишком длинное имя файла", "LibUsb: Filename too long"},
        {-ENOTEMPTY, "LibUsb: Папка не пуста", "LibUsb: Directory not empty"},
        {-15, "LibUsb: Error -15", "LibUsb: Error -15"},
        {-116, "LibUsb: Error -116", "LibUsb: Error -116"}, // the Windows time-out number means nothing here
        {4, "LibUsb: Error 4", "LibUsb: Error 4"},
        {INT_MIN, "LibUsb: Error -2147483648", "LibUsb: Error -2147483648"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LibUsbWrapper::LibUsbErrorText(c.result, 0), QString::fromUtf8(c.russian)) << c.result;
        EXPECT_EQ(LibUsbWrapper::LibUsbErrorText(c.result, 1), QString::fromUtf8(c.english)) << c.result;
    }
}

TEST(UsbTexts, AreReadAsEntryTimesTwoPlusTheLanguage)
{
    // 76 strings are 38 entries in two languages, read at entry × 2 + language: index 41 is entry
    // 20 in English.
    EXPECT_EQ(UsbTextTable.size(), 76u);
    EXPECT_EQ(QString::fromUtf8(UsbTextTable[20 * 2 + 1]),
              QStringLiteral("USB connection error. Turn off the device, restart the program"));
    EXPECT_EQ(usbText(TxtUsbConnectionError, 0),
              QStringLiteral("Ошибка связи по USB. Выключите прибор, перезапустите программу"));
    EXPECT_EQ(usbText(TxtCheckConnection, 1), QStringLiteral("Check Connection"));
    EXPECT_EQ(usbText(TxtLinkError, 0), QStringLiteral("Ошибка связи"));
    EXPECT_EQ(usbText(TxtMonthLast, 0), QStringLiteral("декабря"));
    EXPECT_EQ(usbText(TxtMonthFirst, 1), QStringLiteral("january"));
    // An entry past the last gives an empty string rather than a read beyond the table.
    EXPECT_EQ(usbText(UsbTextEntryCount, 1), QString());
    // Every string must be longer than 2 bytes, so none is empty.
    for (std::size_t i = 0; i < UsbTextTable.size(); ++i)
        EXPECT_GT(std::strlen(UsbTextTable[i]), 2u) << i;
}
