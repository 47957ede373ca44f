// The program's own prompt box (dialog 147): a caption, a message of up to
// eleven lines, an icon and one or two buttons, in a box at the bottom of
// the screen that grows upward with its message.
#pragma once

#include <string>

namespace dnv {

constexpr int ASK_BOX_DIALOG = 147;
constexpr int ASK_BOX_MESSAGE = 1092;  // read-only multi-line box
constexpr int ASK_BOX_FIRST = 1098;    // the first button
constexpr int ASK_BOX_SECOND = 1099;   // the second button, hidden when its text is empty
constexpr int ASK_BOX_TIPS_AREA = 1100;  // the tips symbol as a control, when shown: "Tips"

// The icons: cells of the prompt icons picture.
constexpr int ASK_ERROR = 0;
constexpr int ASK_INFORMATION = 1;
constexpr int ASK_WARNING = 2;
constexpr int ASK_QUESTION = 3;

// Shows the box modally. 1 when the first button was tapped, 0 for the
// second (an empty second text hides that button), and 0 when the box
// closed any other way. Caption up to 24 characters, message 150, buttons
// 9 each; longer texts are cut. With `tips` the tips symbol in the title
// bar opens the take-now tips.
int ask_box(const std::string& caption, const std::string& message, int icon, const std::string& first_button,
            const std::string& second_button, bool tips);

}  // namespace dnv
