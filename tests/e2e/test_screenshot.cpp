// The screenshot window in the real program under Xvfb, with the simulated
// instrument: opened from the tool bar, it reads the instrument's screen
// and saves it. On a 1024 x 768 screen the double-size window (taller than
// the screen) keeps its title bar on the screen; on 1280 x 1024 it is
// centred over the main window as always. Screenshots of the window in
// Russian and English, single and double size, in a light and a dark skin
// (shots/E2eTest.ScreenshotWindow{Russian,English}{Light,Dark}-*): every
// text whole.

#include "e2e_window.h"

#include <functional>
#include <string>
#include <vector>

using namespace e2ewindow;

namespace {

const char *ScreenshotTitle = "^(Screenshot|Экран прибора)$";
// The tool bar's screenshot button, in window coordinates (below the menu
// bar).
constexpr int ToolScreenshotX = 131, ToolScreenshotY = MenuBar + 20;
// The picture's top and the capture button's distance below it.
constexpr int PictureTop = 16;
constexpr int CaptureBelowPicture = 65;

std::string ProgramFolder()
{
    std::string folder = e2e::ProgramPath;
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

std::string DocFolder(const std::string &home)
{
    return home + "/Tavrolix/VELOR41TFT/";
}

struct Start {
    std::string langId = "Eng";
    std::string skin = "Acryl (internal)";
    bool doubleSize = false;
    int mainTop = 0;
    int mainHeight = MainHeight;
};

bool WriteStartSettings(const std::string &home, const Start &s)
{
    return e2e::MakeFolders(DocFolder(home)) &&
           e2e::WriteFile(SettingsPath(home), "[Config]\r\nLangId=" + s.langId + "\r\n[FormMain]\r\nLeft=0\r\nTop=" +
                                                  std::to_string(s.mainTop) + "\r\nWidth=" + std::to_string(MainWidth) +
                                                  "\r\nHeight=" + std::to_string(s.mainHeight) + "\r\nSkin=" + s.skin +
                                                  "\r\n[Screenshot]\r\nDouble=" + (s.doubleSize ? "Yes" : "No") +
                                                  "\r\n");
}

// The program with the simulated instrument, its main window and its
// screenshot window opened from the tool bar, with the instrument's screen
// read and saved automatically (Screenshot.png in the documents folder).
class ScreenshotRun {
public:
    bool Open(const e2e::Xvfb &xvfb, const std::string &home, const std::string &work, const Start &s,
              std::string *why)
    {
        if (!WriteStartSettings(home, s))
            return fail(why, "settings not written");
        const std::string config = work + "/sim.conf";
        if (!e2e::WriteFile(config, "version=vlr 4.1TFT\n"))
            return fail(why, "simulator settings not written");
        if (!program.Start(xvfb, home, {},
                           {"LD_LIBRARY_PATH=" + ProgramFolder() + "tests/sim/lib", "VELOR_SIM_CONFIG=" + config}))
            return fail(why, "program not started");
        main = e2e::WaitForWindow(xvfb, s.langId == "Rus" ? e2e::MainWindowTitleRussian : e2e::MainWindowTitleEnglish);
        if (main.empty())
            return fail(why, "no main window\n" + program.Output());
        // The window opens once the worker is idle; it reads the screen
        // once the instrument is known.
        const std::string saved = DocFolder(home) + "Screenshot.png";
        for (int attempt = 0; attempt < 20 && !e2e::FileExists(saved); ++attempt) {
            if (window.empty() || !e2e::WindowExists(xvfb, ScreenshotTitle)) {
                e2e::Click(xvfb, main, ToolScreenshotX, ToolScreenshotY);
                window = e2e::WaitForWindow(xvfb, ScreenshotTitle, 2000);
                Pause(500);
                continue;
            }
            e2e::Geometry g;
            if (e2e::WindowGeometry(xvfb, window, &g)) {
                const int pictureHeight = s.doubleSize ? 648 : 324;
                e2e::Click(xvfb, window, g.width / 2, PictureTop + pictureHeight + CaptureBelowPicture + 12);
            }
            for (int waited = 0; waited < 3000 && !e2e::FileExists(saved); waited += 100)
                Pause(100);
        }
        if (window.empty())
            return fail(why, "no screenshot window\n" + program.Output());
        if (!e2e::FileExists(saved))
            return fail(why, "the screen was never read\n" + program.Output());
        // The label and the status have been drawn.
        Pause(500);
        return true;
    }

    e2e::Program program;
    std::string main;
    std::string window;

private:
    static bool fail(std::string *why, const std::string &text)
    {
        *why = text;
        return false;
    }
};

// The double-size window over a main window at the left edge with the
// given top and height.
bool OpenDoubleSize(ScreenshotRun &r, const e2e::Xvfb &xvfb, const std::string &home, const std::string &work,
                    int mainTop, int mainHeight, std::string *why)
{
    Start s;
    s.doubleSize = true;
    s.mainTop = mainTop;
    s.mainHeight = mainHeight;
    return r.Open(xvfb, home, work, s, why);
}

// The window in one language and skin, single and double size: the
// screenshots <look>-single and <look>-double show every text whole.
void ShootBothSizes(const e2e::Xvfb &xvfb, const char *langId, const char *skin,
                    const std::string &look, const std::function<void(const std::string &, const std::string &)> &shoot)
{
    for (const bool doubleSize : {false, true}) {
        SCOPED_TRACE(look + (doubleSize ? " double" : " single"));
        e2e::TempFolder run;
        const std::string runHome = run.Path() + "/home";
        ASSERT_TRUE(e2e::MakeFolders(runHome));
        Start s;
        s.langId = langId;
        s.skin = skin;
        s.doubleSize = doubleSize;
        ScreenshotRun r;
        std::string why;
        ASSERT_TRUE(r.Open(xvfb, runHome, run.Path(), s, &why)) << why;
        e2e::Geometry g;
        ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.window, &g));
        EXPECT_GE(g.width, doubleSize ? 520 : 276);
        EXPECT_GE(g.y, 0);
        shoot(look + (doubleSize ? "-double" : "-single"), r.window);
        r.program.Kill();
    }
}

// Visible windows whose title matches, other than `except`, waited for.
std::string WaitForOtherWindow(const e2e::Xvfb &xvfb, const std::string &titleRegex, const std::string &except,
                               int timeoutMs = 15000)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        const e2e::CommandResult r = e2e::Xdotool(xvfb, {"search", "--onlyvisible", "--name", titleRegex});
        std::string id;
        for (char c : r.output + "\n") {
            if (c != '\n') {
                id += c;
                continue;
            }
            if (!id.empty() && id != except)
                return id;
            id.clear();
        }
        Pause(100);
    }
    return std::string();
}

} // namespace

// Every text of the window whole, in both languages, both sizes, a light
// and a dark skin.
TEST_F(E2eTest, ScreenshotWindowRussianLight)
{
    ShootBothSizes(xvfb, "Rus", "Acryl (internal)", "russian-light",
                   [this](const std::string &name, const std::string &window) { Screenshot(name, window); });
}

TEST_F(E2eTest, ScreenshotWindowEnglishLight)
{
    ShootBothSizes(xvfb, "Eng", "Acryl (internal)", "english-light",
                   [this](const std::string &name, const std::string &window) { Screenshot(name, window); });
}

TEST_F(E2eTest, ScreenshotWindowRussianDark)
{
    ShootBothSizes(xvfb, "Rus", "Opus (internal)", "russian-dark",
                   [this](const std::string &name, const std::string &window) { Screenshot(name, window); });
}

TEST_F(E2eTest, ScreenshotWindowEnglishDark)
{
    ShootBothSizes(xvfb, "Eng", "Opus (internal)", "english-dark",
                   [this](const std::string &name, const std::string &window) { Screenshot(name, window); });
}

// 1024 x 768: the double-size window is taller than the screen. Centred
// over the main window its top would be at 31, below the highest top that
// keeps its bottom on the screen, which moved it 155 pixels above the
// screen. Its top stays on the screen.
TEST_F(E2eTest, ScreenshotWindowTitleBarStaysOnASmallScreen)
{
    xvfb.Stop();
    std::string error;
    ASSERT_TRUE(xvfb.Start(&error, 1024, 768)) << error;
    ScreenshotRun r;
    std::string why;
    ASSERT_TRUE(OpenDoubleSize(r, xvfb, home, work.Path(), 200, 560, &why)) << why;
    e2e::Geometry g;
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.window, &g));
    EXPECT_GE(g.y, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_GE(g.height, 898);
    Screenshot("small-screen");
}

// 1280 x 1024: room enough; the double-size window is centred over the
// main window as the placement rule has it.
TEST_F(E2eTest, ScreenshotWindowCentredOverTheMainWindowOnALargeScreen)
{
    ASSERT_EQ(xvfb.Height(), 1024);
    ScreenshotRun r;
    std::string why;
    ASSERT_TRUE(OpenDoubleSize(r, xvfb, home, work.Path(), 50, 950, &why)) << why;
    e2e::Geometry main, g;
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.main, &main));
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.window, &g));
    EXPECT_EQ(g.x, main.x + (main.width - g.width) / 2);
    EXPECT_EQ(g.y, main.y + (main.height - g.height) / 2);
    EXPECT_GT(g.y, 0);
    Screenshot("large-screen");
}

// "Write to file..." through Qt's own save dialog with PNG chosen: the
// typed name holiday.jpg would be written as holiday.png, which exists;
// the window asks, and No (Escape) goes back to the dialog and leaves
// holiday.png byte for byte as it was.
TEST_F(E2eTest, ScreenshotWindowAsksBeforeTheChosenTypeReplacesAnotherFile)
{
    ScreenshotRun r;
    std::string why;
    ASSERT_TRUE(r.Open(xvfb, home, work.Path(), Start{}, &why)) << why;
    const std::string holidayPng = work.Path() + "/holiday.png";
    const std::string old = "the user's own holiday picture";
    ASSERT_TRUE(e2e::WriteFile(holidayPng, old));

    // The save button: fourth in the column under the picture, left part.
    e2e::Geometry g;
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.window, &g));
    ASSERT_TRUE(e2e::Click(xvfb, r.window, g.width / 2 - 40, PictureTop + 324 + CaptureBelowPicture + 3 * 32 + 12));
    const char *saveTitle = "^Save as\\.\\.\\.$";
    const std::string dialog = e2e::WaitForWindow(xvfb, saveTitle, 15000);
    ASSERT_FALSE(dialog.empty()) << r.program.Output();
    Pause(500);
    e2e::Xdotool(xvfb, {"mousemove", "1200", "1000"});
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a"}));
    ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", work.Path() + "/holiday.jpg"}).exitCode, 0);
    Pause(200);
    ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));

    // The question, under the dialog's title.
    const std::string question = WaitForOtherWindow(xvfb, saveTitle, dialog);
    ASSERT_FALSE(question.empty()) << "no question; holiday.png now: " << e2e::ReadFile(holidayPng).size()
                                   << " bytes";
    Pause(300);
    Screenshot("replace-question");
    ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));

    // Back in the dialog; cancelled there.
    const std::string again = WaitForOtherWindow(xvfb, saveTitle, question);
    ASSERT_FALSE(again.empty());
    Pause(300);
    ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
    for (int waited = 0; waited < 10000 && e2e::WindowExists(xvfb, saveTitle); waited += 100)
        Pause(100);
    EXPECT_FALSE(e2e::WindowExists(xvfb, saveTitle));
    EXPECT_EQ(e2e::ReadFile(holidayPng), old);
    EXPECT_FALSE(e2e::FileExists(work.Path() + "/holiday.jpg"));
}
