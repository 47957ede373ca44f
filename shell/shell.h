// The program: its options (--scale, --data-dir, --now), the display check
// and the single instance around the start-up.
#pragma once

namespace dnv {

// Runs the program with its command line; returns its exit code.
int dosanova_main(int argc, char** argv);

}  // namespace dnv
