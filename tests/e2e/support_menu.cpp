/*
 * Drives the program's menus with xdotool. OpenMenu clicks a point and waits for a new program
 * window. walk sends keys, waiting for each to show an effect until the menus have taken one, and
 * records every menu window it passes through. ChooseMenuItem chains the two, presses Return and
 * waits for all recorded menus to vanish. Menu pictures come from ImageMagick's import run on the
 * Xvfb display.
 */
#include "support_menu.h"

#include <algorithm>
#include <iostream>

namespace e2e {

namespace {

bool contains(const std::vector<std::string> &windows, const std::string &window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// One picture of the window as it is now (PNG bytes; empty when none could
// be taken).
std::string capture(const Xvfb &xvfb, const std::string &window)
{
    return RunCommand({"import", "-window", window, "png:-"}, {"DISPLAY=" + xvfb.Display()}, 20000).output;
}

} // namespace

std::string OpenMenu(const Xvfb &xvfb, const std::string &window, int x, int y, int button, int timeoutMs)
{
    // The program's windows are listed before the click, so the menu is the window that appears
    // after it.
    const std::vector<std::string> before = ProgramWindows(xvfb);
    Geometry g;
    // xdotool moves the pointer in screen coordinates, so the window's position is added: a window
    // at 100,50 with x=20, y=8 is clicked at 120,58.
    if (!WindowGeometry(xvfb, window, &g) ||
        Xdotool(xvfb, {"mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "click", std::to_string(button)})
                .exitCode != 0)
        return std::string();
    return WaitForNewWindow(xvfb, before, timeoutMs);
}

namespace {

// MenuKeys; every menu the walk went through lands in `menus`.
std::string walk(const Xvfb &xvfb, const std::string &menu, const std::vector<std::string> &keys, int timeoutMs,
                 std::vector<std::string> *menus)
{
    std::string current = menu;
    menus->push_back(current);
    // Once the menus have taken a key, every later key reaches them in turn.
    bool taken = false;
    for (const std::string &key : keys) {
        if (key == "Right" || key == "Left") {
            // Right or Left must open a new window within timeoutMs; the walk then goes on in that
            // menu.
            const std::vector<std::string> before = ProgramWindows(xvfb);
            if (!Key(xvfb, {key}))
                return std::string();
            current = WaitForNewWindow(xvfb, before, timeoutMs);
            if (current.empty()) {
                std::cerr << "menu walk: no menu opened by " << key << "\n";
                return current;
            }
            menus->push_back(current);
        } else if (taken) {
            if (!Key(xvfb, {key}))
                return std::string();
        } else {
            // The menu as drawn before the key: a change is the highlight
            // moved.
            const std::string before = StillPicture(xvfb, current, timeoutMs);
            const auto changed = [&] {
                const std::string now = capture(xvfb, current);
                return !now.empty() && now != before;
            };
            if (before.empty()) {
                std::cerr << "menu walk: no picture of menu " << current << "\n";
                return std::string();
            }
            // A first key without a visible change ends the walk empty instead of being sent
            // again, which could move past the wanted item.
            if (!Key(xvfb, {key}) || !WaitUntil(changed, timeoutMs)) {
                std::cerr << "menu walk: " << key << " showed no effect on menu " << current << "\n";
                return std::string();
            }
        }
        // This is also set after Right or Left, so keys in a newly opened submenu are not waited
        // for either.
        taken = true;
    }
    return current;
}

} // namespace

std::string MenuKeys(const Xvfb &xvfb, const std::string &menu, const std::vector<std::string> &keys, int timeoutMs)
{
    std::vector<std::string> menus;
    return walk(xvfb, menu, keys, timeoutMs, &menus);
}

bool ChooseMenuItem(const Xvfb &xvfb, const std::string &window, int x, int y, const std::vector<std::string> &keys,
                    int button, int timeoutMs)
{
    const std::string menu = OpenMenu(xvfb, window, x, y, button, timeoutMs);
    if (menu.empty()) {
        std::cerr << "menu walk: no menu opened by a click at " << x << "," << y << " of " << window << "\n";
        return false;
    }
    std::vector<std::string> menus;
    // Return goes out only when the walk reached a menu, never after a failed walk.
    if (walk(xvfb, menu, keys, timeoutMs, &menus).empty() || !Key(xvfb, {"Return"}))
        return false;
    // The menus close before the item runs.
    const bool closed = WaitUntil(
        [&] {
            const std::vector<std::string> now = ProgramWindows(xvfb);
            // The menus count as closed only when none of the recorded ids is still among the
            // program's windows.
            return std::none_of(menus.begin(), menus.end(), [&](const std::string &m) { return contains(now, m); });
        },
        timeoutMs);
    if (!closed)
        std::cerr << "menu walk: the menus stayed open after Return\n";
    return closed;
}

} // namespace e2e
