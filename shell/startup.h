// The program's start-up after its options and the single-instance guard:
// the preferences file, the PIN lock and the main screen, and the orderly
// exit's clean-up.
#pragma once

#include <functional>

namespace dnv {

// run_shell's result when the PIN entry was cancelled (the main screen never
// opened); otherwise it returns how the main screen ended (CMD_EXIT or
// CMD_CLOSE, shell/main_screen.h).
constexpr int SHELL_PIN_CANCELLED = 0;

// Makes sure the preferences file exists (with the wait cursor), asks for the
// PIN when one is set and runs the main screen. On the orderly exit
// ("Exit") it calls release_instance with the wait cursor shown, then
// restores the cursor; Ctrl+Q skips that clean-up.
int run_shell(const std::function<void()>& release_instance);

}  // namespace dnv
