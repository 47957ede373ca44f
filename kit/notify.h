// What a screen hears: the notification codes handed to its on_command
// with a control's id or a command number.
//
// Only what the person does is notified (and post_command()); calls the
// screen makes itself notify nothing, except set_text on an edit box, which
// sends EDIT_CHANGED as typing does. What a tap or a keystroke causes comes
// once Qt has finished with that input event (kit/README.md, "After the
// input"); the focus notes and EDIT_CHANGED come at once.
#pragma once

namespace dnv::kit {

enum Notify : int {
    CLICKED = 0,            // button tapped; picture or label (NOTIFY style) tapped
    SELECTION_CHANGED = 1,  // list box, drop-down list or list view: the person chose a row
    TOGGLED = 2,            // check box ticked or unticked by the person
    EDIT_CHANGED = 3,       // edit box text changed (typing, or set_text)
    GOT_FOCUS = 4,          // edit box received the input focus
    LOST_FOCUS = 5,         // edit box lost the input focus
    ROW_TAPPED = 6,         // list view: a row was tapped (it is selected by then)
    ENTER_PRESSED = 7,      // list view: Enter pressed
    SPIN_BACK = 8,          // arrow pair: the left (horizontal) or down arrow
    SPIN_FORWARD = 9,       // arrow pair: the right (horizontal) or up arrow
    DATE_PICKED = 10,       // month calendar: a day was tapped
    MENU_PICKED = 11,       // id is the command of a menu entry
    SHORTCUT = 12,          // id is the command of a keyboard shortcut
    POSTED = 13,            // default code of post_command()
};

}  // namespace dnv::kit
