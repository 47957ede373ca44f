// The program: start-up, the main window and its screen, the orderly exit.
#pragma once

namespace dnv {

// Runs the program; returns its exit code.
int dosanova_main(int argc, char** argv);

void register_shell_tour();

}  // namespace dnv
