// The Tips screen and the About screen.
#pragma once

namespace dnv {

// Opens the Tips screen with the text of tip_id and returns when it closes.
void show_tip(int tip_id);

// Opens the About screen.
void about_screen();

void register_help_tour();

}  // namespace dnv
