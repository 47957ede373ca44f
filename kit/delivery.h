// Inside the kit, beneath the controls and the modal stack: handing a
// screen what happened, and telling the kit's own focus moves from the
// person's.
#pragma once

#include <functional>

#include "kit/qt_internal.h"

namespace dnv::kit {

// on_command(id, code) now; nothing once the screen is ending.
void deliver(Screen& s, int id, int code);

// What a tap or a keystroke tells a screen (a button clicked, a row tapped,
// Enter on a list, a menu bar entry, a shortcut, the pen on the client
// area) is handed over once Qt has finished with that input event: Qt's
// handlers of the tapped widget have returned, so a screen opened from it
// runs outside them and takes the next input. Handed over in the order it
// happened, from the event loop, and always before the next press or key
// press reaches any widget (the modal stack's filter runs what waits
// first). Dropped when its screen has ended, or another screen has opened
// over it since (input aimed at what was on top then).
void deliver_after_input(Screen& s, int id, int code);
void after_input(Screen& s, std::function<void(Screen&)> fn);
// Whether anything waits, and running it now.
bool input_waiting();
void run_waiting_input();

// Whether the person's last action came from the keyboard (or a screen
// reader's press) rather than the pen: a menu opened by keys takes the
// focus on its first entry.
void note_keyboard_input(bool keyboard);
bool input_by_keyboard();
// Called whenever that changes (the focus ring shows only after keys).
void watch_input_kind(std::function<void()> changed);

// While a QuietFocus lives, focus moves are the kit's own (a screen opening
// or closing, a control hidden or disabled): edit boxes send no GOT_FOCUS
// or LOST_FOCUS for them. Guards nest.
class QuietFocus {
public:
    QuietFocus();
    ~QuietFocus();
    QuietFocus(const QuietFocus&) = delete;
    QuietFocus& operator=(const QuietFocus&) = delete;
};
bool focus_is_quiet();

}  // namespace dnv::kit
