#pragma once
// Helpers for the end-to-end tests of the main window's archive views:
// the settings and the project files the program starts with, where its
// controls lie, mouse clicks of either button, and the clipboard read from
// outside the program (xclip).

#include "support_e2e.h"

#include "archive/ProjectFile.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <string>
#include <thread>

namespace e2ewindow {

// The window the tests start with: at the top-left corner, 800 x 700,
// table 1 taking 40 % of the client width (320 pixels).
constexpr int MainWidth = 800;
constexpr int MainHeight = 700;
constexpr int Table1Width = 320;
constexpr int Table2Left = Table1Width + 4;
// The menu bar lies above the client area; the client's controls are
// placed below it. Its height depends on the font; the points below stay
// inside their controls for any usual height.
constexpr int MenuBar = 24;
// Points of the client area (window coordinates, menu bar included).
constexpr int Table1X = 60, Table1Y = MenuBar + 200;            // somewhere in table 1
constexpr int Table2X = Table2Left + 150, Table2Y = MenuBar + 120; // a cell of impact 1
constexpr int CoefX = Table2Left + 250, CoefY = MenuBar + 244;  // the coefficient row
constexpr int MemoX = Table2Left + 100, MemoY = MenuBar + 285;  // the comment memo
constexpr int ChartX = Table2Left + 200, ChartY = MenuBar + 460; // inside the signal chart
constexpr int FileMenuX = 20, FileMenuY = 8;

// A fixed wait: never a synchronisation (wait for a condition with
// e2e::WaitUntil and the helpers below instead).
inline void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline std::string SettingsPath(const std::string &home)
{
    return home + "/Tavrolix/VELOR41TFT/VELOR41TFT.ini";
}

// langId: "Eng" or "Rus".
inline bool WriteSettings(const std::string &home, const std::string &langId = "Eng")
{
    return e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT") &&
           e2e::WriteFile(SettingsPath(home), "[Config]\r\nLangId=" + langId +
                                                  "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=" +
                                                  std::to_string(MainWidth) + "\r\nHeight=" +
                                                  std::to_string(MainHeight) + "\r\nTable1Width=400000\r\n");
}

inline bool WriteProject(const std::string &path, const archive::ArchiveStore &store,
                         const QByteArray &comments = QByteArray())
{
    return archive::WriteProjectFile(QString::fromStdString(path), store, comments) ==
           archive::ProjectWriteStatus::Written;
}

// A click of the given button (1 left, 3 right) at a point of the window.
inline bool ClickButton(const e2e::Xvfb &xvfb, const std::string &window, int x, int y, int button)
{
    e2e::Geometry g;
    if (!e2e::WindowGeometry(xvfb, window, &g))
        return false;
    return e2e::Xdotool(xvfb, {"mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "click",
                               std::to_string(button)})
               .exitCode == 0;
}

// The clipboard's text as another program gets it.
inline std::string Clipboard(const e2e::Xvfb &xvfb, const std::string &target = std::string())
{
    std::vector<std::string> argv{"xclip", "-o", "-selection", "clipboard"};
    if (!target.empty()) {
        argv.push_back("-t");
        argv.push_back(target);
    }
    return e2e::RunCommand(argv, {"DISPLAY=" + xvfb.Display()}).output;
}

// Waits until the clipboard holds something other than `before`.
inline std::string ClipboardChanged(const e2e::Xvfb &xvfb, const std::string &before, int timeoutMs = 20000)
{
    std::string now;
    e2e::WaitUntil(
        [&] {
            now = Clipboard(xvfb);
            return now != before;
        },
        timeoutMs);
    return now;
}

} // namespace e2ewindow
