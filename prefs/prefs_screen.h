// The screens of the preferences: the Preferences screen, the start-up PIN
// lock, and the banner's password prompt and editor.
#pragma once

namespace dnv {

// The Preferences screen; saves on "OK" (its only way out).
void preferences_screen();

// Asks for the PIN at start-up when one is set. 0: go on; 1: the person
// cancelled and the program must end.
int pin_lock();

// The banner password prompt; opens the banner editor on the right password.
void banner_password_prompt();

// The banner editor: three lines, saved on "OK".
void banner_editor();

void register_prefs_tour();

}  // namespace dnv
