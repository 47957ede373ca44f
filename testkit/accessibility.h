// What a screen reader is told of an open screen, asked in-process through
// Qt's accessibility interfaces (the same ones Qt's AT-SPI bridge reads):
// the objects inside the screen's frame with their roles, names, states and
// actions, and their actions run as a screen reader runs them.
#pragma once

#include <string>
#include <vector>

#include "kit/geometry.h"

namespace dnv::kit {

struct Screen;

struct AccessibleControl {
    std::string role;  // "button", "menu button", "check box", "text", "combo box", "list", ...
    std::string name;
    bool focused = false;
    bool checkable = false;
    bool checked = false;
    std::vector<std::string> actions;  // "Press", "Toggle", "ShowMenu", "SetFocus", ...
};

// Every object shown inside the screen (its controls, their rows and the
// menu bar's entries), depth first; hidden ones are left out.
std::vector<AccessibleControl> accessible_controls(const Screen& s);
// The one object of the screen with that name, or one with an empty role
// when there is none.
AccessibleControl accessible_control(const Screen& s, const std::string& name);
// Runs the action (e.g. "Press") of the object named `name` as a screen
// reader does; false when there is no such object or action.
bool accessible_action(const Screen& s, const std::string& name, const std::string& action);

}  // namespace dnv::kit
