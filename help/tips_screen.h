// The Tips screen and the About screen.
#pragma once

namespace dnv {

// The Tips screen (dialog 136): the read-only text box and "Done".
constexpr int TIPS_DIALOG = 136;
constexpr int TIPS_TEXT = 1036;
constexpr int TIPS_DONE = 1030;

// The About screen (dialog 143): the static text and "OK".
constexpr int ABOUT_DIALOG = 143;
constexpr int ABOUT_TEXT = 1035;
constexpr int ABOUT_OK = 1030;

// Opens the Tips screen with the text of tip_id and returns when it closes.
void show_tip(int tip_id);

// Opens the About screen.
void about_screen();

void register_help_tour();

}  // namespace dnv
