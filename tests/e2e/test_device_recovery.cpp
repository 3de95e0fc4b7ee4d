// The real program on its own X server, with the simulated instrument in
// place of libusb, on a system that sends no device notices: the
// instrument is not on the bus when the program starts and is plugged in
// afterwards with nothing to tell the program. Ctrl+R finds it and reads
// its archive.

#include "support_e2e.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr int MainWidth = 800;
constexpr int MainHeight = 500;

// The simulated libusb-0.1.so.4 of this build tree.
std::string SimulatorFolder()
{
    std::string folder = e2e::ProgramPath;
    folder.erase(folder.rfind('/') + 1);
    return folder + "tests/sim/lib";
}

// How often the program's copy of the simulator was asked for the devices
// on the bus, and for series records, by its call log.
int CountLines(const std::string &log, const std::string &part)
{
    int count = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + part.size()))
        ++count;
    return count;
}

bool WaitFor(const std::function<bool()> &done, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 100) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

} // namespace

TEST_F(E2eTest, AnInstrumentPluggedInWithoutADeviceNoticeIsReadByCtrlR)
{
    ASSERT_TRUE(e2e::FileExists(SimulatorFolder() + "/libusb-0.1.so.4"))
        << "build the simulated instrument first (target velor_sim)";
    ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
    ASSERT_TRUE(e2e::WriteFile(home + "/Tavrolix/VELOR41TFT/VELOR41TFT.ini",
                               "[Config]\r\nLangId=Eng\r\nClockSynchro=N\r\n[Debug]\r\nLogUSB=Yes\r\n"
                               "[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=" +
                                   std::to_string(MainWidth) + "\r\nHeight=" + std::to_string(MainHeight) + "\r\n"));
    // Off the bus at the first device search, on it from the second.
    const std::string config = work.Path() + "/sim.conf";
    const std::string calls = work.Path() + "/sim.log";
    ASSERT_TRUE(e2e::WriteFile(config, "appear_after=1\nversion=vlr 4.1TFT\nrecords=7\n"));

    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {},
                              {"LD_LIBRARY_PATH=" + SimulatorFolder(), "VELOR_SIM_CONFIG=" + config,
                               "VELOR_SIM_LOG=" + calls}));
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
    ASSERT_FALSE(main.empty()) << program.Output();

    // The start-up check found nothing (after the worker's first second).
    ASSERT_TRUE(WaitFor([&] { return CountLines(e2e::ReadFile(calls), "usb_find_devices") >= 1; }, 20000))
        << e2e::ReadFile(calls);
    EXPECT_EQ(CountLines(e2e::ReadFile(calls), "usb_open"), 0) << e2e::ReadFile(calls);
    Screenshot("not-found-at-start");

    // Ctrl+R over the series table, once the window has the keyboard.
    ASSERT_TRUE(e2e::Click(xvfb, main, 100, 120));
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string focus = e2e::Xdotool(xvfb, {"getwindowfocus"}).output;
            return focus.substr(0, focus.find_last_not_of("\r\n") + 1) == main;
        },
        10000));
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+r"}));

    // The archive read: an unsaved archive in the title, each of the seven
    // series asked for once.
    EXPECT_FALSE(e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 \\*$", 30000).empty()) << e2e::ReadFile(calls);
    const std::string log = e2e::ReadFile(calls);
    EXPECT_EQ(CountLines(log, " 04 FB "), 7) << log;
    EXPECT_EQ(CountLines(log, " 03 FC"), 1) << log;
    // The USB log kept every step.
    const std::string usbLog = e2e::ReadFile(home + "/Tavrolix/VELOR41TFT/LogUSB.log");
    EXPECT_NE(usbLog.find(" Device found!\r\n"), std::string::npos) << usbLog;
    EXPECT_EQ(CountLines(usbLog, " LibUsb WriteData(), 4 byte(s), OK (04 FB "), 7) << usbLog;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot("archive-read");
}
