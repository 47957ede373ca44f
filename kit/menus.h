// Menus: a popup menu over a screen, and the menu bar that a ScreenDef
// lists (kit/screen_def.h).
//
// A popup menu is a screen of its own (dialog POPUP_MENU) over the screen
// that opened it; a tap outside closes it. An entry with entries of its own
// opens them beside it. A menu bar's entry that has entries opens them
// above the bar.
#pragma once

#include <vector>

#include "kit/geometry.h"
#include "kit/screen_def.h"

namespace dnv::kit {

constexpr int POPUP_MENU = -2;

// A popup menu with its top-left corner at a client point of `s`. The
// chosen command is delivered to s's on_command with MENU_PICKED before
// this returns, and returned as well (0 when none was chosen).
int popup_menu(Screen& s, const std::vector<MenuItem>& items, Point client_top_left);

}  // namespace dnv::kit
