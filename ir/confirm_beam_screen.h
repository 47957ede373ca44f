// The confirmation before a beam (dialog 162): a box at the bottom of the
// screen that names what is about to be sent, with the action button and
// "Cancel".
//
// Layout (a 140 x 87 dialog-unit box from 96 units down to the bottom of
// the screen; controls in dialog units):
//
//   title bar 0,0,240,20, the title white and bold on dark blue
//   message 1113 (six lines)                      6,16 128x52
//   [ action 1111 ]   [ Cancel 1112 ]             22,72 and 78,72, 40x12
//
// With a note (receiving is off, and why: ir/receive_state.h) the box
// grows upward by 40 units and the note stands between the message and the
// buttons, which keep their place at the bottom:
//
//   a 140 x 127 box from 56 units down; title bar and message as above
//   note 1114 (four lines)                        6,70 128x34
//   [ action 1111 ]   [ Cancel 1112 ]             22,112 and 78,112, 40x12
//
// The action button's text is given by the caller; when it is "Beam Note"
// pressing it writes the share note before the box closes.
#pragma once

#include <string>

namespace dnv {

constexpr int CONFIRM_BEAM_DIALOG = 162;
constexpr int CONFIRM_BEAM_ACTION = 1111;
constexpr int CONFIRM_BEAM_CANCEL = 1112;
constexpr int CONFIRM_BEAM_MESSAGE = 1113;
constexpr int CONFIRM_BEAM_NOTE = 1114;

// The action that writes the share note as it is pressed.
constexpr const char* CONFIRM_BEAM_NOTE_ACTION = "Beam Note";

// Shows the box modally: 1 when the action button was pressed, 0 for
// "Cancel" (or when the box closed any other way). In the message, "&&"
// shows one "&". An empty note shows none.
int confirm_beam(const std::string& title, const std::string& message, const std::string& action,
                 const std::string& note = "");

}  // namespace dnv
