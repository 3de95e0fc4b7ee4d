// The material editor of the real program, typed into from the X server's
// keyboard while a cell is edited: modifiers alone, Shift and Caps Lock
// letters, Ctrl+C / Ctrl+V and Alt+letter. The program stays up, and the
// table it then saves holds what the cells were given (screenshots
// "opened-*" after the first read, "editing-*" with the edit field open,
// in the cell's font; in English and Russian).

#include "support_e2e.h"
#include "support_menu.h"

#include <chrono>
#include <regex>
#include <string>
#include <thread>

namespace {

constexpr int MainWidth = 800;
constexpr int MainHeight = 500;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string SimulatorFolder()
{
    std::string folder = e2e::ProgramPath;
    folder.erase(folder.rfind('/') + 1);
    return folder + "tests/sim/lib";
}

struct Language {
    const char *id;          // LangId of the settings file
    const char *mainTitle;   // the main window
    const char *editorTitle; // the material editor
    const char *saveTitle;   // the save dialog
    int commandsMenuX;       // the Commands menu's title in the menu bar
};

// One value of a section of an INI text.
std::string IniValue(const std::string &ini, const std::string &section, const std::string &key)
{
    const size_t start = ini.find("[" + section + "]");
    if (start == std::string::npos)
        return {};
    const size_t end = ini.find("\n[", start + 1);
    const std::string body = ini.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::smatch m;
    if (!std::regex_search(body, m, std::regex("\n" + key + "=([^\r\n]*)")))
        return {};
    return m[1];
}

} // namespace

TEST_F(E2eTest, KeysWhileAMaterialCellIsEditedKeepTheProgramUpAndTheCellHoldsWhatWasTyped)
{
    const Language languages[] = {
        {"Eng", e2e::MainWindowTitleEnglish, "^Materials parameters$", "^Save as\\.\\.\\.$", 135},
        {"Rus", e2e::MainWindowTitleRussian, "^Параметры материалов$", "^Сохранить как\\.\\.\\.$", 160},
    };
    ASSERT_TRUE(e2e::FileExists(SimulatorFolder() + "/libusb-0.1.so.4"))
        << "build the simulated instrument first (target velor_sim)";
    for (const Language &lang : languages) {
        SCOPED_TRACE(lang.id);
        const std::string folder = work.Path() + "/" + lang.id;
        const std::string langHome = folder + "/home";
        ASSERT_TRUE(e2e::MakeFolders(langHome + "/Tavrolix/VELOR41TFT"));
        ASSERT_TRUE(e2e::WriteFile(langHome + "/Tavrolix/VELOR41TFT/VELOR41TFT.ini",
                                   std::string("[Config]\r\nLangId=") + lang.id +
                                       "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=" + std::to_string(MainWidth) +
                                       "\r\nHeight=" + std::to_string(MainHeight) + "\r\n"));
        const std::string config = folder + "/sim.conf";
        // No instrument on the bus: the editor opens for work with files and
        // reads nothing that could overwrite the typing.
        ASSERT_TRUE(e2e::WriteFile(config, "present=0\n"));
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, langHome, {},
                                  {"LD_LIBRARY_PATH=" + SimulatorFolder(), "VELOR_SIM_CONFIG=" + config}));
        const std::string main = e2e::WaitForWindow(xvfb, lang.mainTitle);
        ASSERT_FALSE(main.empty()) << program.Output();

        // Commands > Materials parameters edit (the second item).
        ASSERT_TRUE(e2e::ChooseMenuItem(xvfb, main, lang.commandsMenuX, 8, {"Down", "Down"}));
        const std::string editor = e2e::WaitForWindow(xvfb, lang.editorTitle);
        ASSERT_FALSE(editor.empty()) << program.Output();
        // Wholly on the screen, below the main window.
        ASSERT_EQ(e2e::Xdotool(xvfb, {"windowmove", editor, "100", "120"}).exitCode, 0);
        ASSERT_TRUE(e2e::Click(xvfb, editor, 467, 522)); // Default
        Pause(300);
        Screenshot(std::string("opened-") + lang.id, editor);
        e2e::RunCommand({"sh", "-c", "printf 7,5 | xclip -selection clipboard"}, {"DISPLAY=" + xvfb.Display()});

        // The English name of material 18 (Gypsum), opened with F2, then
        // modifiers alone, Shift and Caps Lock letters, Ctrl+C / Ctrl+V,
        // Alt+letter and arrows.
        ASSERT_TRUE(e2e::Click(xvfb, editor, 210, 356));
        Pause(200);
        ASSERT_TRUE(e2e::Key(xvfb, {"F2", "Shift_L", "Control_L", "Alt_L", "shift+a", "Caps_Lock", "b", "c",
                                    "Caps_Lock", "ctrl+c", "ctrl+v", "alt+x", "Left", "Right"}));
        Pause(300);
        Screenshot(std::string("editing-") + lang.id, editor);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        // a1 of material 18, opened by typing: Shift and Ctrl+V do not bring
        // anything the filter refuses.
        ASSERT_TRUE(e2e::Click(xvfb, editor, 360, 356));
        Pause(200);
        ASSERT_TRUE(e2e::Key(xvfb, {"5", "shift+e", "Shift_L", "2", "ctrl+v", "alt+x", "Return"}));
        Pause(300);
        ASSERT_TRUE(program.Running()) << program.Output();

        // To file, under a typed name.
        ASSERT_TRUE(e2e::Click(xvfb, editor, 172, 551));
        const std::string dialog = e2e::WaitForWindow(xvfb, lang.saveTitle);
        ASSERT_FALSE(dialog.empty()) << program.Output();
        // Keys sent before the dialog holds the keyboard would reach the
        // editor.
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog)) << program.Output();
        const std::string saved = folder + "/keys.mtvelor";
        ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a"}));
        ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", saved}).exitCode, 0);
        Pause(200);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        std::string file;
        e2e::WaitUntil(
            [&] {
                file = e2e::ReadFile(saved);
                return file.find("[Mt024]") != std::string::npos;
            },
            60000);
        ASSERT_NE(file.find("[Mt024]"), std::string::npos) << program.Output();
        EXPECT_EQ(IniValue(file, "Mt017", "NameEng"), "GypsumABC7,5") << file;
        const std::string a1 = IniValue(file, "Mt017", "a1");
        EXPECT_TRUE(a1 == "5.000E+02" || a1 == "5,000E+02") << a1;
        EXPECT_TRUE(program.Running()) << program.Output();
        program.Kill();
    }
}
