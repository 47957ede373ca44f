// Inside the kit, beneath the controls and the modal stack: handing a
// screen what happened, and telling the kit's own focus moves from the
// person's.
#pragma once

#include "kit/qt_internal.h"

namespace dnv::kit {

// on_command(id, code) now; nothing once the screen is ending.
void deliver(Screen& s, int id, int code);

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
