// The program's own prompt box: a caption, a message of up to eleven lines,
// an icon and one or two buttons, in a box at the bottom of the screen.
#pragma once

#include <string>

namespace dnv {

constexpr int ASK_ERROR = 0;
constexpr int ASK_INFORMATION = 1;
constexpr int ASK_WARNING = 2;
constexpr int ASK_QUESTION = 3;

// Shows the box modally. 1 when the first button was tapped, 0 for the
// second (an empty second text hides that button). With `tips` the tips
// symbol in the title bar opens the take-now tips.
int ask_box(const std::string& caption, const std::string& message, int icon, const std::string& first_button,
            const std::string& second_button, bool tips);

void register_ask_box_tour();

}  // namespace dnv
