// A settings file the user made read-only, in the real program under Xvfb:
// the program starts, and each box of a settings write that fails names
// the file and the reason in the user's language (screenshots
// read-only-start-* at the start, read-only-exit-* at the exit); the file
// is never replaced.

#include "e2e_window.h"

#include <algorithm>
#include <regex>

#include <sys/stat.h>

using namespace e2ewindow;

namespace {

// A window of the program, not among `before`, whose title matches.
std::string WaitForNewTitledWindow(const e2e::Xvfb &xvfb, const std::vector<std::string> &before,
                                   const std::string &titleRegex)
{
    const std::regex title(titleRegex);
    std::string found;
    e2e::WaitUntil([&] {
        for (const std::string &window : e2e::ProgramWindows(xvfb)) {
            if (std::find(before.begin(), before.end(), window) != before.end())
                continue;
            std::string name = e2e::Xdotool(xvfb, {"getwindowname", window}).output;
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            if (std::regex_search(name, title)) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

TEST_F(E2eTest, AReadOnlySettingsFileIsKeptAndTheBoxesSayWhy)
{
    struct Case {
        const char *language; // Config/LangId
        const char *mainTitle;
        const char *startShot;
        const char *exitShot;
    };
    const Case cases[] = {
        {"Eng", e2e::MainWindowTitleEnglish, "read-only-start-english", "read-only-exit-english"},
        {"Rus", e2e::MainWindowTitleRussian, "read-only-start-russian", "read-only-exit-russian"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
        const std::string settings = "[Config]\r\nLangId=" + std::string(c.language) +
                                     "\r\nUses=3\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=800\r\nHeight=700\r\n";
        ::chmod(SettingsPath(home).c_str(), 0644);
        ASSERT_TRUE(e2e::WriteFile(SettingsPath(home), settings));
        ASSERT_EQ(::chmod(SettingsPath(home).c_str(), 0444), 0);

        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home));
        // The count of starts cannot be stored; the interface still speaks
        // Russian then (the product's Russian name is the title).
        const std::string startBox = e2e::WaitForWindow(xvfb, "^ВЕЛОР-3\\.9/4\\.1$");
        ASSERT_FALSE(startBox.empty()) << program.Output();
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, startBox)) << program.Output();
        Screenshot(c.startShot, startBox);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, startBox)) << program.Output();

        const std::string main = e2e::WaitForWindow(xvfb, c.mainTitle);
        ASSERT_FALSE(main.empty()) << program.Output();
        // File > Exit: the window keys cannot be stored either.
        const std::vector<std::string> before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        const std::string exitBox = WaitForNewTitledWindow(xvfb, before, c.mainTitle);
        ASSERT_FALSE(exitBox.empty()) << program.Output();
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, exitBox)) << program.Output();
        Screenshot(c.exitShot, exitBox);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
        EXPECT_EQ(e2e::ReadFile(SettingsPath(home)), settings);
    }
}

} // namespace
