// The 911 screen (dialog 105): the emergency information of "Ed911.pdb".
//
// View mode ("911") shows, read-only, every category that is neither
// private nor empty under its heading, in list order, and never writes.
// Edit mode ("911 Edit") lists the eleven categories; tapping one edits its
// text and its "Private" mark, and its "Done" saves it and returns to the
// list. There is no cancel: leaving a category always saves it.
#pragma once

namespace dnv {

constexpr int EMERGENCY_DIALOG = 105;
constexpr int EMERGENCY_LIST = 1024;        // edit mode: the eleven categories
constexpr int EMERGENCY_CLOSE = 1025;       // "Done": closes the screen (shown at first)
constexpr int EMERGENCY_TEXT = 1026;        // the category's text: several lines, 1023 characters at most
constexpr int EMERGENCY_SAVE = 1027;        // "Done": saves the category, back to the list
constexpr int EMERGENCY_PRIVATE = 1028;     // check box "Private"
constexpr int EMERGENCY_VIEW_BOX = 1075;    // view mode: the joined text, read-only
constexpr int EMERGENCY_CLOSE_SAVED = 1076; // "Done": closes the screen (after a category was saved)
constexpr int EMERGENCY_KEYBOARD = 1084;    // picture 115: raises and lowers the input panel
constexpr int EMERGENCY_TIPS_AREA = 1085;   // the tips symbol as a control: "Tips"

// The heights of the text box (client pixels): beside the raised input
// panel, and with the panel down.
constexpr int EMERGENCY_TEXT_HEIGHT_PANEL = 160;
constexpr int EMERGENCY_TEXT_HEIGHT_FULL = 235;

// Opens the 911 screen modally, in view mode (true) or edit mode (false),
// and returns once it has closed. Edit mode creates "Ed911.pdb" with its
// eleven records when it opens; every change is in the file before the
// screen closes.
void emergency_screen(bool view);

}  // namespace dnv
