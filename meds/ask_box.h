// The program's own prompt box: a caption, a message of up to eleven lines,
// an icon and one or two buttons, in a box at the bottom of the screen.
#pragma once

#include <string>

#include "kit/geometry.h"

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

// Where the last box shown sat and where its parts were, as the screen
// placed them: the box in device pixels, the rest in its client pixels.
// Lines are the message's lines as counted for the sizing (1..11).
struct AskBoxLayout {
    int lines = 0;
    kit::Rect box;
    kit::Rect message;
    kit::Rect first;
    kit::Rect second;
    bool second_shown = false;
};
AskBoxLayout last_ask_box_layout();

void register_ask_box_tour();

}  // namespace dnv
