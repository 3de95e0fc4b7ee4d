// The program's main job end to end: the real program on its own X server
// with the simulated instrument in place of libusb (LD_LIBRARY_PATH, set up
// through VELOR_SIM_CONFIG). It finds the instrument and names it, the user
// reads the archive with Ctrl+R, the tables fill, Ctrl+S saves the project
// under a name typed into the save dialog, and the saved file holds exactly
// the series the instrument sent.

#include "support_e2e.h"

#include "sim/VelorSim.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MainWidth = 800;
constexpr int MainHeight = 500;
constexpr int SeriesCount = 12;
// Project file: 25 header bytes, the 4232-byte index, the 1024 slots of
// 8000 bytes, then the comment bytes.
constexpr size_t HeaderSize = 25;
constexpr size_t IndexSize = 4232;
constexpr size_t RecordSize = 8000;
constexpr size_t SlotCount = 1024;
constexpr size_t ProjectSize = HeaderSize + IndexSize + SlotCount * RecordSize;

const char *HistoryTitleEnglish = "^History of messages in the status bar$";
const char *SaveDialogTitle = "^Save as\\.\\.\\.$";

std::string ProgramFolder()
{
    std::string folder = e2e::ProgramPath;
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

// The simulated libusb-0.1.so.4 of this build tree (the sanitized one, as
// the program under test).
std::string SimulatorFolder()
{
    return ProgramFolder() + "tests/sim/lib";
}

void WriteSettings(const std::string &home)
{
    ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
    ASSERT_TRUE(e2e::WriteFile(home + "/Tavrolix/VELOR41TFT/VELOR41TFT.ini",
                               "[Config]\r\nLangId=Eng\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=" +
                                   std::to_string(MainWidth) + "\r\nHeight=" + std::to_string(MainHeight) +
                                   "\r\n"));
}

// What the simulator holds for a configuration: the same library, loaded
// into this process and configured as the program's copy is.
struct SimulatorArchive {
    std::string index;
    std::vector<std::string> records;
};

bool ReadSimulatorArchive(const std::string &settings, SimulatorArchive *out, std::string *error)
{
    void *library = dlopen((SimulatorFolder() + "/libusb-0.1.so.4").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *error = dlerror();
        return false;
    }
    const auto reset = reinterpret_cast<velor_sim_reset_fn>(dlsym(library, "velor_sim_reset"));
    const auto configure = reinterpret_cast<velor_sim_configure_fn>(dlsym(library, "velor_sim_configure"));
    const auto index = reinterpret_cast<velor_sim_blob_fn>(dlsym(library, "velor_sim_index"));
    const auto record = reinterpret_cast<velor_sim_item_fn>(dlsym(library, "velor_sim_record"));
    if (!reset || !configure || !index || !record) {
        *error = "the simulator lacks its control functions";
        return false;
    }
    reset();
    if (configure(settings.c_str()) != 0) {
        *error = "the simulator refused " + settings;
        return false;
    }
    out->index.assign(IndexSize, '\0');
    if (index(reinterpret_cast<unsigned char *>(out->index.data()), int(IndexSize)) != int(IndexSize)) {
        *error = "no index";
        return false;
    }
    for (int i = 0;; ++i) {
        std::string r(RecordSize, '\0');
        if (record(i, reinterpret_cast<unsigned char *>(r.data()), int(RecordSize)) != int(RecordSize))
            break;
        out->records.push_back(r);
    }
    return true;
}

uint16_t Get16(const std::string &bytes, size_t offset)
{
    return uint16_t(uint8_t(bytes[offset]) | (uint8_t(bytes[offset + 1]) << 8));
}

// The series of a saved project file in the order of its index: head
// first, then each Next, as many as its bitmap counts.
std::vector<std::string> SeriesInOrder(const std::string &project)
{
    const std::string index = project.substr(HeaderSize, IndexSize);
    size_t count = 0;
    for (size_t byte = 0; byte < 128; ++byte)
        count += size_t(__builtin_popcount(uint8_t(index[byte])));
    std::vector<std::string> series;
    size_t slot = Get16(index, 130); // Head
    for (size_t i = 0; i < count && slot < SlotCount; ++i) {
        series.push_back(project.substr(HeaderSize + IndexSize + slot * RecordSize, RecordSize));
        slot = Get16(index, 132 + 2 * slot); // Next
    }
    return series;
}

std::string Clipboard(const e2e::Xvfb &xvfb)
{
    return e2e::RunCommand({"xclip", "-selection", "clipboard", "-o"}, {"DISPLAY=" + xvfb.Display()}).output;
}

// The status history, copied from its memo through the clipboard. The
// program answers xclip's request after the keys sent before it; a copy
// not made yet shows as an older text, so callers wait for what they need.
std::string HistoryText(const e2e::Xvfb &xvfb, const std::string &history)
{
    if (!e2e::Click(xvfb, history, 100, 50) || !e2e::Key(xvfb, {"ctrl+a", "ctrl+c"}))
        return {};
    return Clipboard(xvfb);
}

// Waits until the status history holds the text; returns the history.
std::string WaitForHistory(const e2e::Xvfb &xvfb, const std::string &history, const std::string &part)
{
    std::string text;
    e2e::WaitUntil([&] {
        text = HistoryText(xvfb, history);
        return text.find(part) != std::string::npos;
    });
    return text;
}

} // namespace

TEST_F(E2eTest, TheArchiveReadFromTheInstrumentIsSavedAsAProject)
{
    const std::string simSettings = "version=vlr 4.1TFT\nrecords=" + std::to_string(SeriesCount) + "\n";
    ASSERT_TRUE(e2e::FileExists(SimulatorFolder() + "/libusb-0.1.so.4"))
        << "build the simulated instrument first (target velor_sim)";
    SimulatorArchive expected;
    std::string error;
    ASSERT_TRUE(ReadSimulatorArchive(simSettings, &expected, &error)) << error;
    ASSERT_EQ(expected.records.size(), size_t(SeriesCount));

    WriteSettings(home);
    const std::string config = work.Path() + "/sim.conf";
    ASSERT_TRUE(e2e::WriteFile(config, simSettings));
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {},
                              {"LD_LIBRARY_PATH=" + SimulatorFolder(), "VELOR_SIM_CONFIG=" + config}));
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
    ASSERT_FALSE(main.empty()) << program.Output();

    // The status history, docked below the window, shows what the status
    // bar showed.
    ASSERT_TRUE(e2e::Click(xvfb, main, 30, MainHeight - 10));
    const std::string history = e2e::WaitForWindow(xvfb, HistoryTitleEnglish);
    ASSERT_FALSE(history.empty()) << program.Output();

    // The instrument is found and named (after the worker's first second).
    std::string text = WaitForHistory(xvfb, history, "\"VELOR-4.1TFT\" is connected to the USB port");
    ASSERT_NE(text.find("\"VELOR-4.1TFT\" is connected to the USB port"), std::string::npos) << text;
    Screenshot("instrument-connected");

    // Ctrl+R over the series table reads the archive.
    ASSERT_TRUE(e2e::Click(xvfb, main, 100, 120));
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+r"}));
    const std::string readed = "Data readed (" + std::to_string(SeriesCount) + ")";
    text = WaitForHistory(xvfb, history, readed);
    ASSERT_NE(text.find(readed), std::string::npos) << text;
    EXPECT_NE(text.find("Reading data from the device"), std::string::npos) << text;
    // The read archive is unsaved: the title says so.
    EXPECT_FALSE(e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 \\*$").empty());

    // The series table holds a row per series (its copy: two header rows,
    // then the series).
    ASSERT_TRUE(e2e::Click(xvfb, main, 100, 120));
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+c"}));
    std::string table;
    e2e::WaitUntil([&] {
        table = Clipboard(xvfb);
        return table != text;
    });
    size_t lines = 0;
    for (char c : table)
        lines += c == '\n';
    EXPECT_GE(lines, size_t(SeriesCount + 1)) << table;
    EXPECT_NE(table.find("Bridge 11"), std::string::npos) << table;
    Screenshot("archive-read");

    // Ctrl+S: a read archive has no name yet, so the save dialog asks.
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+s"}));
    const std::string dialog = e2e::WaitForWindow(xvfb, SaveDialogTitle);
    ASSERT_FALSE(dialog.empty()) << program.Output();
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog));
    const std::string saved = work.Path() + "/from-instrument.velor";
    e2e::Xdotool(xvfb, {"mousemove", "700", "900"});
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a"}));
    ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", saved}).exitCode, 0);
    Screenshot("save-dialog");
    ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
    // Written to a temporary file and renamed: whole once it is there.
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FileExists(saved); })) << program.Output();
    const std::string project = e2e::ReadFile(saved);
    ASSERT_EQ(project.size(), ProjectSize) << program.Output();
    EXPECT_FALSE(e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 - from-instrument$").empty());

    // The saved file holds the instrument's index and its series in order.
    EXPECT_EQ(project.compare(0, 13, std::string("VELOR-4.1TFT\0", 13)), 0);
    EXPECT_TRUE(project.substr(HeaderSize, IndexSize) == expected.index);
    const std::vector<std::string> series = SeriesInOrder(project);
    ASSERT_EQ(series.size(), expected.records.size());
    for (size_t i = 0; i < series.size(); ++i)
        EXPECT_TRUE(series[i] == expected.records[i]) << "series " << i;

    // File > Exit; nothing is left unsaved, so no question.
    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, 20, 8)) << program.Output();
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}
