#pragma once
// End-to-end runs of the real program: a private X server (Xvfb) on a free
// display, the program started there with HOME in a temporary folder,
// driven with xdotool and read back from its files and screenshots.
//
// Typical test:
//
//   TEST_F(E2eTest, Something)
//   {
//       e2e::Program program;
//       ASSERT_TRUE(program.Start(xvfb, home));           // HOME = home
//       const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
//       ASSERT_FALSE(main.empty()) << program.Output();
//       Screenshot("main");                                // <shots>/<test>-main.png
//       ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, 20, 8));  // File > Exit
//       EXPECT_EQ(program.WaitExit(), 0);
//   }
//
// Every wait has a deadline; the program, Xvfb and the temporary folders
// are ended and removed by the destructors, also when an assertion fails.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Path of the program under test (the sanitized build of the test tree).
inline const char *ProgramPath = VELOR_PROGRAM;

// Window titles of the main window in the two languages (regular
// expressions for WaitForWindow).
inline const char *MainWindowTitleEnglish = "^VELOR-3\\.9/4\\.1( \\*)?$";
inline const char *MainWindowTitleRussian = "^ВЕЛОР-3\\.9/4\\.1( \\*)?$";
inline const char *LanguageDialogTitle = "Language";

// True when Xvfb and xdotool can be run.
bool ToolsPresent();
// True when screenshots can be taken (ImageMagick's import).
bool ScreenshotToolPresent();

struct CommandResult {
    int exitCode = -1; // the exit code, or -1 after a signal or a time-out
    bool timedOut = false;
    std::string output; // standard output
};

// Runs a command with extra environment entries ("NAME=value"); killed
// when it runs longer than timeoutMs.
CommandResult RunCommand(const std::vector<std::string> &argv, const std::vector<std::string> &environment = {},
                         int timeoutMs = 10000);

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// A private X server on a display number it picks itself.
class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    bool Start(std::string *error, int width = 1280, int height = 1024);
    void Stop();
    // ":N"
    const std::string &Display() const { return display_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    int width_ = 0;
    int height_ = 0;
};

// The program under test on an X server.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Starts ProgramPath with the arguments on xvfb's display, HOME = home,
    // no QT_QPA_PLATFORM (the program picks X11 itself), its own
    // XDG_RUNTIME_DIR, leak checks on (a leak at exit makes the exit code
    // non-zero; tests/lsan.supp leaves out the system's libraries). Output
    // goes to a file.
    bool Start(const Xvfb &xvfb, const std::string &home, const std::vector<std::string> &arguments = {},
               const std::vector<std::string> &environment = {});
    // The exit code once the program has ended; -1 when it has not ended
    // within timeoutMs (it is then killed) or ended by a signal.
    int WaitExit(int timeoutMs = 30000);
    bool Running();
    void Kill();
    // Sets the running program's file-size limit (as ulimit -f would have
    // set it at its start): larger files cannot be written.
    bool LimitFileSize(unsigned long bytes);
    // Everything the program wrote to stdout and stderr so far.
    std::string Output() const;

private:
    pid_t pid_ = -1;
    TempFolder work_;
    std::string logPath_;
};

// Runs xdotool on the display.
CommandResult Xdotool(const Xvfb &xvfb, const std::vector<std::string> &arguments, int timeoutMs = 10000);

// The id of a visible window whose title matches the regular expression,
// waiting for it up to timeoutMs; empty when none appears.
std::string WaitForWindow(const Xvfb &xvfb, const std::string &titleRegex, int timeoutMs = 30000);
// Whether such a window is visible now.
bool WindowExists(const Xvfb &xvfb, const std::string &titleRegex);
// Visible windows of the program under test (ids), popups included.
std::vector<std::string> ProgramWindows(const Xvfb &xvfb);

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
bool WindowGeometry(const Xvfb &xvfb, const std::string &window, Geometry *geometry);

// Polls the condition (state outside this process: windows, files, the
// clipboard) until it holds; false when it still does not after timeoutMs.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000);
// Waits until the program shows exactly `count` windows (menus included).
// A window of the program that was not among `before`, waited for; empty
// when none came.
std::string WaitForNewWindow(const Xvfb &xvfb, const std::vector<std::string> &before, int timeoutMs = 30000);
// Waits until the window with this id is gone.
bool WaitForWindowIdGone(const Xvfb &xvfb, const std::string &window, int timeoutMs = 20000);
bool WaitForWindowCount(const Xvfb &xvfb, size_t count, int timeoutMs = 20000);
// Waits until no visible window's title matches any more.
bool WaitForWindowGone(const Xvfb &xvfb, const std::string &titleRegex, int timeoutMs = 20000);
// Waits until the window has the keyboard focus (a dialog the program has
// just shown takes it only after the window system has mapped it; keys
// sent before go to the window below it, which the dialog blocks).
bool WaitForFocus(const Xvfb &xvfb, const std::string &window, int timeoutMs = 20000);
// Waits until the window's picture stops changing (two captures in a row
// alike) and returns that picture (PNG bytes); after timeoutMs the last
// capture (empty when none could be taken).
std::string StillPicture(const Xvfb &xvfb, const std::string &window, int timeoutMs = 20000);

// Moves the pointer to a point of the window and clicks the left button.
bool Click(const Xvfb &xvfb, const std::string &window, int x, int y);
// Keys as xdotool names them ("Return", "ctrl+s"), sent to whatever has the
// keyboard (an open menu grabs it).
bool Key(const Xvfb &xvfb, const std::vector<std::string> &keys);
// Opens the menu whose title lies at (x, y) in the window, waits for it and
// chooses its last item (Up wraps to it, Return runs it; support_menu.h).
bool ChooseLastMenuItem(const Xvfb &xvfb, const std::string &window, int x, int y, int timeoutMs = 30000);
// Saves a PNG picture of the window (or of the whole screen for "root")
// once it has stopped changing.
bool Screenshot(const Xvfb &xvfb, const std::string &window, const std::string &pngPath);

// Whole file, or empty when it cannot be read.
std::string ReadFile(const std::string &path);
bool WriteFile(const std::string &path, const std::string &text);
bool FileExists(const std::string &path);
bool MakeFolders(const std::string &path);

} // namespace e2e

// A test with its own X server and an empty home folder.
class E2eTest : public ::testing::Test {
protected:
    void SetUp() override;
    // <build>/tests/e2e/shots/<Suite>.<Test>-<name>.png
    std::string ShotPath(const std::string &name) const;
    // Saves a screenshot of the window, or the whole screen (nothing, with a
    // note, when ImageMagick is not installed).
    void Screenshot(const std::string &name, const std::string &window = "root");

    e2e::Xvfb xvfb;
    e2e::TempFolder work;
    std::string home; // work/home, empty
};

// ---- A window manager on the test's display ------------------------------------
// openbox on the test's X server, for what only a window manager does:
// frames and their buttons, stacking, raising and focusing on a click. It
// runs with its built-in configuration (a private HOME) and ends with its
// object. Window ids are decimal, as xdotool gives them.

namespace e2e {

// True when openbox, xprop and wmctrl can be run.
bool WindowManagerPresent();

class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Starts openbox on the display and waits until it manages windows:
    // its check window is named on the root window and names itself
    // (_NET_SUPPORTING_WM_CHECK).
    bool Start(const Xvfb &xvfb, std::string *error);
    void Stop();
    // Returns once the window manager has handled what reached it before
    // (a click: its focus and raise are done). It is asked for a change of
    // the number of desktops and answers on the root window.
    bool Sync(const Xvfb &xvfb, int timeoutMs = 20000);

private:
    pid_t pid_ = -1;
    TempFolder home_;
};

// The managed windows from the bottom to the top (_NET_CLIENT_LIST_STACKING).
std::vector<std::string> StackingOrder(const Xvfb &xvfb);
// A window's property as xprop gives its value ("0, 0, 0, 0"); empty when
// the window has none.
std::string WindowProperty(const Xvfb &xvfb, const std::string &window, const std::string &name);
// Where a window's client area lies on the screen, as the X server has it
// (xdotool's geometry counts a window manager's frame offset twice), and a
// left click at a point of it.
bool ClientGeometry(const Xvfb &xvfb, const std::string &window, Geometry *geometry);
bool ClickClient(const Xvfb &xvfb, const std::string &window, int x, int y);
// Asks the window manager to maximise a window or to restore it, as its
// title bar's button does (the _NET_WM_STATE request, sent by wmctrl).
bool SetMaximised(const Xvfb &xvfb, const std::string &window, bool maximised);
// The window manager has the window maximised (both ways).
bool IsMaximised(const Xvfb &xvfb, const std::string &window);

} // namespace e2e
