// The on-screen input panel (the handheld's keyboard). On the desktop the
// real keyboard types; the panel is a state that screens raise and lower
// and tests read.
#pragma once

namespace dnv::kit {

void raise_input_panel();
void lower_input_panel();
bool input_panel_up();

}  // namespace dnv::kit
