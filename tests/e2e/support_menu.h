#pragma once
// Menus of the real program driven by the keyboard.
//
// A menu opened by the mouse has no active item: Down makes the first one
// active, Up the last one, each further Down or Up the next one, Right on
// an item with a submenu opens it with its first item active. Counting keys
// finds the wanted item only when every key reaches the menus. So the first
// key goes out once the menu is on the screen, and the next ones only once
// it has shown its effect (the highlight moved: the menu's picture changed;
// or a menu opened: a new window). From then on the program hands every key
// to its open menus in the order sent. A first key that shows no effect ends
// the walk with a failure instead of choosing another item.
//
//   // File > Save as... (Open, Save, Save as...)
//   ASSERT_TRUE(e2e::ChooseMenuItem(xvfb, main, 20, 8, {"Down", "Down", "Down"}));

#include "support_e2e.h"

#include <string>
#include <vector>

namespace e2e {

// Clicks the button (1 left, 3 right) at a point of the window (a menu
// bar's title, a tool button with a menu, a control with a context menu)
// and waits for the menu it opens: its window id, or empty.
std::string OpenMenu(const Xvfb &xvfb, const std::string &window, int x, int y, int button = 1,
                     int timeoutMs = 30000);

// Walks the open menu with keys: Up, Down (the highlight moves) and Right,
// Left (a submenu or the next menu of the menu bar opens, waited for; the
// walk goes on in it). The menu reached, or empty when the first key or a
// Right or Left showed no effect within timeoutMs.
std::string MenuKeys(const Xvfb &xvfb, const std::string &menu, const std::vector<std::string> &keys,
                     int timeoutMs = 30000);

// OpenMenu, MenuKeys, then Return runs the item reached; true once every
// menu the walk opened has gone, so that a window shown afterwards is the
// item's.
bool ChooseMenuItem(const Xvfb &xvfb, const std::string &window, int x, int y, const std::vector<std::string> &keys,
                    int button = 1, int timeoutMs = 30000);

} // namespace e2e
