// The Tips screen (dialog 136): the help text of a screen, read-only, and
// "Done".
#pragma once

namespace dnv {

constexpr int TIPS_DIALOG = 136;
constexpr int TIPS_TEXT = 1036;  // read-only multi-line box with a scroll bar
constexpr int TIPS_DONE = 1030;

// Opens the Tips screen with the text of tip_id (help/tips.h) and returns
// when it closes. A number with no text shows an empty box.
void show_tip(int tip_id);

}  // namespace dnv
