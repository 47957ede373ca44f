// The on-screen input panel (the handheld's keyboard). Screens raise and
// lower it; the kit asks the platform's input method to show or hide its
// panel and keeps what the screens asked for, which tests read. Whether a
// panel really shows is the platform's: a desktop without an on-screen
// keyboard never shows one, and the real keyboard types.
#pragma once

namespace dnv::kit {

void raise_input_panel();
void lower_input_panel();
// What the screens last asked for: raised and not lowered since.
bool input_panel_up();
// A panel is on the screen now (the platform's input method says it is
// visible): what a screen moves out of the way of.
bool input_panel_shown();

}  // namespace dnv::kit
