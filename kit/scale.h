// The scale of the device window on the desktop: the steps a person moves
// through, the step that suits the screen, and the change of scale while
// the window shows.
//
// The window is 240 x 320 pixels times the scale. The steps are 1, 1.25,
// 1.5, 2, 2.5, 3 and 4: each about a quarter to a third larger than the one
// before, so that one step is a change a person sees without a jump that
// overshoots; whole steps from 2 on, where a screen has room enough for
// them to matter, since one-pixel lines and dashes stay crisp at whole
// factors. Below 1 the dialog font is too small to read; above 4 the
// window is taller than most screens.
#pragma once

#include <functional>

#include "kit/geometry.h"

namespace dnv::kit {

inline constexpr double SCALE_STEPS[] = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0};

// The step the window opens at on a screen whose available area (without
// panels and docks) is `available`, in pixels at scale 1: the largest step
// at which the window is at most two thirds of the available height and
// no wider than the available width; 1 when none is.
double fitting_scale(Size available);

// The step after `factor` (up) or before it (down): the next one above or
// below it, also for a factor between steps; `factor` itself past the ends.
double next_scale_step(double factor, bool up);

// The available area of the screen the window shows on (before it shows:
// the screen it will open on), in pixels at scale 1. Starts the GUI.
Size available_screen_size();

// Shows the window at `factor` (0.5..8) from now on: a window already
// shown takes its new size at once, its text and pictures drawn afresh for
// the new pixel density, whatever screens are open in it. false (nothing
// changed) for a factor outside the range. Starts the GUI.
bool change_scale(double factor);

// One step larger (up) or smaller, as the person asks with a menu command
// or the keys: up only while the window at the next step still fits the
// screen's available area. The one told by watch_scale_keys() hears of the
// new factor. true when the scale changed.
bool step_scale(bool up);

// From now on Ctrl+plus (also Ctrl+= and the keypad's plus) and Ctrl+minus
// step the scale whatever screen is open, and `chosen` is told each factor
// the person chose by keys or step_scale(). An empty function ends it.
void watch_scale_keys(std::function<void(double)> chosen);

}  // namespace dnv::kit
