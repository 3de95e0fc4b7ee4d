// The main window of the real program: its menus in both languages, the
// language switch from the menu, the automatic clock switch, the status
// bar with the docked status history, and the user guides beside the
// program.

#include "support_e2e.h"
#include "support_menu.h"

#include "platform/IniFile.h"

#include <QString>

#include <string>
#include <vector>

namespace {

constexpr int FileMenuX = 20;
constexpr int FileMenuY = 8;
// The window the tests start with: at the top-left corner, 800 x 500.
constexpr int MainWidth = 800;
constexpr int MainHeight = 500;
// Menus right of File: Edit, Instrument, Parameters.
constexpr int ParametersMenu = 3;

const char *HistoryTitleEnglish = "^History of messages in the status bar$";

std::string SettingsPath(const std::string &home)
{
    return home + "/Tavrolix/VELOR41TFT/VELOR41TFT.ini";
}

void WriteSettings(const std::string &home, const std::string &langId)
{
    ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
    ASSERT_TRUE(e2e::WriteFile(SettingsPath(home), "[Config]\r\nLangId=" + langId +
                                                       "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=" +
                                                       std::to_string(MainWidth) + "\r\nHeight=" +
                                                       std::to_string(MainHeight) + "\r\n"));
}

QString Value(const std::string &home, const char *section, const char *key)
{
    const platform::IniFile ini(QString::fromStdString(SettingsPath(home)));
    return ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<missing>"));
}

// From File, the menus to the right up to Parameters.
const std::vector<std::string> ToParameters(ParametersMenu, "Right");

// Parameters > Language, opened to the right with its first item active:
// Up wraps to the last item of Parameters, three steps up is Language.
// The submenu's window, or empty.
std::string OpenLanguageMenu(const e2e::Xvfb &xvfb, const std::string &window)
{
    std::vector<std::string> keys = ToParameters;
    keys.insert(keys.end(), {"Up", "Up", "Up", "Right"});
    const std::string file = e2e::OpenMenu(xvfb, window, FileMenuX, FileMenuY);
    return file.empty() ? file : e2e::MenuKeys(xvfb, file, keys);
}

void ExitFromMenu(const e2e::Xvfb &xvfb, e2e::Program &program, const std::string &window)
{
    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, window, FileMenuX, FileMenuY)) << program.Output();
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}

} // namespace

TEST_F(E2eTest, MenusSpeakTheStoredLanguage)
{
    struct Case {
        const char *langId;
        const char *title;
        const char *shot;
    };
    const Case cases[] = {
        {"Rus", e2e::MainWindowTitleRussian, "parameters-menu-russian"},
        {"Eng", e2e::MainWindowTitleEnglish, "parameters-menu-english"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.langId);
        WriteSettings(home, c.langId);
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home));
        const std::string main = e2e::WaitForWindow(xvfb, c.title);
        ASSERT_FALSE(main.empty()) << program.Output();
        const size_t windows = e2e::ProgramWindows(xvfb).size();

        ASSERT_FALSE(OpenLanguageMenu(xvfb, main).empty());
        // The Parameters menu and its Language submenu are open.
        EXPECT_EQ(e2e::ProgramWindows(xvfb).size(), windows + 2);
        Screenshot(c.shot);
        ASSERT_TRUE(e2e::Key(xvfb, {"Escape", "Escape", "Escape"}));
        ASSERT_TRUE(e2e::WaitForWindowCount(xvfb, windows));
        ExitFromMenu(xvfb, program, main);
        // Nothing was chosen: the language is stored as it was.
        EXPECT_EQ(Value(home, "Config", "LangId"), QLatin1String(c.langId));
    }
}

TEST_F(E2eTest, LanguageChosenFromTheMenuIsAnnouncedStoredAndInTheHistory)
{
    WriteSettings(home, "Rus");
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home));
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleRussian);
    ASSERT_FALSE(main.empty()) << program.Output();

    // Parameters > Language > English.
    const std::string languages = OpenLanguageMenu(xvfb, main);
    ASSERT_FALSE(languages.empty());
    ASSERT_FALSE(e2e::MenuKeys(xvfb, languages, {"Down"}).empty());
    ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish).empty()) << program.Output();
    EXPECT_EQ(Value(home, "Config", "LangId"), QStringLiteral("Eng"));

    // The button over the left panel of the status bar shows the history,
    // docked right below the main window at its width.
    ASSERT_TRUE(e2e::Click(xvfb, main, 30, MainHeight - 10));
    const std::string history = e2e::WaitForWindow(xvfb, HistoryTitleEnglish);
    ASSERT_FALSE(history.empty()) << program.Output();
    e2e::Geometry m, h;
    // Placed where it belongs (the window system may report the map first).
    e2e::WaitUntil([&] {
        return e2e::WindowGeometry(xvfb, main, &m) && e2e::WindowGeometry(xvfb, history, &h) &&
               h.y == m.y + m.height;
    });
    EXPECT_EQ(h.x, m.x);
    EXPECT_EQ(h.y, m.y + m.height);
    EXPECT_EQ(h.width, m.width);
    // Away from the button, so that the panel shows its text plainly.
    e2e::Xdotool(xvfb, {"mousemove", "700", "900"});
    Screenshot("english-announced-with-history");

    // A second click hides it again.
    ASSERT_TRUE(e2e::Click(xvfb, main, 30, MainHeight - 10));
    EXPECT_TRUE(e2e::WaitForWindowGone(xvfb, HistoryTitleEnglish));

    ExitFromMenu(xvfb, program, main);
    EXPECT_EQ(Value(home, "Config", "LangId"), QStringLiteral("Eng"));
    EXPECT_EQ(Value(home, "frmStatus", "Height"), QStringLiteral("150"));
}

TEST_F(E2eTest, AutomaticTimeSettingTogglesFromTheMenu)
{
    WriteSettings(home, "Eng");
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home));
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
    ASSERT_FALSE(main.empty()) << program.Output();

    for (const char *expected : {"N", "Y"}) {
        // The last item of Parameters.
        std::vector<std::string> keys = ToParameters;
        keys.push_back("Up");
        ASSERT_TRUE(e2e::ChooseMenuItem(xvfb, main, FileMenuX, FileMenuY, keys));
        e2e::WaitUntil([&] { return Value(home, "Config", "ClockSynchro") == QLatin1String(expected); });
        EXPECT_EQ(Value(home, "Config", "ClockSynchro"), QLatin1String(expected));
    }
    ExitFromMenu(xvfb, program, main);
}

TEST(E2eFiles, UserGuidesOfBothLanguagesSitBesideTheProgram)
{
    std::string folder = e2e::ProgramPath;
    folder.erase(folder.rfind('/') + 1);
    const std::string russian = e2e::ReadFile(folder + "Help/Velor41help.html");
    const std::string english = e2e::ReadFile(folder + "Help/Velor41Enghelp.html");
    ASSERT_FALSE(russian.empty());
    ASSERT_FALSE(english.empty());
    EXPECT_NE(russian.find("<html lang=\"ru\">"), std::string::npos);
    EXPECT_NE(russian.find("Руководство пользователя"), std::string::npos);
    EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(english.find("User guide"), std::string::npos);
}
