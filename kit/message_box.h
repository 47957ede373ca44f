// The platform message box, shown inside the device window over the screen
// that asks (dialog MESSAGE_BOX): a caption, a text, an icon and "OK" or
// "OK" and "Cancel". Return is "OK", Escape "Cancel" (or "OK" when alone).
#pragma once

#include <string>

namespace dnv::kit {

constexpr int MESSAGE_BOX = -1;
// The answers, also the ids of the buttons.
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;

enum MessageButtons { MB_OK, MB_OK_CANCEL };
enum MessageIcon { ICON_NONE, ICON_INFORMATION, ICON_QUESTION, ICON_WARNING, ICON_ERROR };

// A text (a path, a received name) shown exactly as it is in a box or a
// label, where "&&" stands for one '&': each '&' doubled.
std::string shown_as_is(const std::string& text);

// Shows the box modally. ID_OK or ID_CANCEL; a box closed any other way
// answers ID_OK when it has only "OK", ID_CANCEL otherwise.
int message_box(const std::string& text, const std::string& caption, MessageButtons buttons = MB_OK,
                MessageIcon icon = ICON_NONE);

}  // namespace dnv::kit
