// The application behind the screens: started with the program's command
// line, at the scale the person asked for.
#pragma once

#include <string>

namespace dnv::kit {

// Scale factor of the device window on the desktop (--scale); it multiplies
// Qt's own high-DPI scaling. For the scale the GUI starts at: only before
// it starts (init_app() or the first screen); returns false when called too
// late or with a factor outside 0.5..8. Once it runs, change_scale()
// (kit/scale.h) changes the scale of the open window.
bool set_scale(double factor);

// The scale factor in force (1 unless set).
double scale();

// Starts the GUI with the program's command line (Qt takes its own options
// from it). Optional: the first screen starts it with an empty command line.
// Check gui_available() (kit/display.h) first: without a display Qt aborts.
void init_app(int& argc, char** argv);
// The same with an empty command line, when the GUI has not started yet:
// for code that hands work to the user-interface thread from another
// thread before any screen has opened.
void init_app();

// Names the program on the desktop: its windows' class (WM_CLASS on X11,
// the application id on Wayland) becomes `name`, and they belong to the
// menu entry `name`.desktop, whose name and icon docks and task switchers
// show for them. For a second program that shows windows of the first one
// (the reminder of "dosanova"). Call before init_app() or the first screen.
void set_desktop_name(const std::string& name);

}  // namespace dnv::kit
