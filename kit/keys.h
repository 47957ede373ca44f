// Inside the kit, beneath the modal stack: the keyboard on a screen (the
// Tab chain in reading order, Enter and Escape, the screen's own keys), the
// focus ring, and the names a screen reader hears for boxes and lists.
#pragma once

#include <QKeyEvent>
#include <QWidget>

#include "kit/qt_internal.h"

namespace dnv::kit {

// Moves the focus to the next (previous) shown, enabled control of the
// screen in reading order: by lines from the top, each line from the left.
void focus_next(Screen& s, bool next);
// The screen's controls that Tab reaches, in that order.
std::vector<QWidget*> tab_chain(const Screen& s);

// A key pressed on the top screen, before its focused widget sees it: the
// screen's on_key. True when the screen took it.
bool screen_key_first(Screen& s, QKeyEvent* e);
// A key that the focused control left: Enter presses the focused button or
// the screen's default control, Escape its way back. True when taken.
bool screen_key_last(Screen& s, QKeyEvent* e);

// Names the screen's edit boxes, drop-down lists, list boxes and list views
// that have no name yet after the label beside them.
void name_by_labels(Screen& s);

// The focus ring: made with the device window, it follows the focus.
void watch_focus(QWidget* device);

}  // namespace dnv::kit
