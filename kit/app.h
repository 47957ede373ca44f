// The application behind the screens: started with the program's command
// line, at the scale the person asked for.
#pragma once

namespace dnv::kit {

// Scale factor of the device window on the desktop (--scale); it multiplies
// Qt's own high-DPI scaling. Takes effect only before the GUI starts
// (init_app() or the first screen); returns false when called too late or
// with a factor outside 0.5..8.
bool set_scale(double factor);

// Starts the GUI with the program's command line (Qt takes its own options
// from it). Optional: the first screen starts it with an empty command line.
// Check gui_available() (kit/display.h) first: without a display Qt aborts.
void init_app(int& argc, char** argv);

}  // namespace dnv::kit
