// "Log Details" (dialog 110): one log entry in full, with the compliance
// rate of its item, where a reason is chosen, notes written and the time a
// dose was really taken entered. A declined or missed entry given a taken
// time becomes corrected (C) on "Done" and its dose comes off the
// medication's supply, once. "Done" is the only way out, and it always
// writes the entry back.
//
// The screen sits at 0,25, 240 x 300 pixels; while the notes box has the
// focus (or the keyboard symbol raised the input panel) it moves up to
// 0,-80 so that the box stays above the panel.
//
// Layout (dialog units; painted parts in client pixels):
//
//   title strip 0,0,240,20 "Log Details"          tips symbol (picture 112) at 218,0
//   name 1034 (bold)                              5,14 124x8
//   a line of hyphens                             2,20 145x8
//   "Dose Time:" 5,28   day 1038 48,28            time 1039 94,28
//   "Recorded Time:" 5,42                         time 1040 69,42
//   "Reason:" 5,63      reasons 1035 36,60 81x84  (pick list 8, "Edit.." last)
//   "Done?" 5,80        status 1025 32,80         "Taken"/"At" 1041 66,80
//                                                 taken-time box 160,137,227,157 (pixels, dashed)
//   "Notes:" 5,98       "Compliance" 56,99        item rate 1033 96,99
//   notes 1036 (5,110 124x34, at most 99 characters)
//   [ Done 1030 ] 53,153                          keyboard symbol 1083 (picture 115) 124,158
//
// Taps on the painted parts (inclusive bounds):
//
//   AREA            LEFT  TOP  RIGHT  BOTTOM
//   taken-time box   161  138    226     156   the time picker "Time Drug Taken"
//   tips symbol      219    1    239      19   the log details' tips
#pragma once

#include "kit/geometry.h"

namespace dnv {

constexpr int LOG_DETAILS_DIALOG = 110;

// Controls.
constexpr int LOG_DETAILS_STATUS = 1025;     // "Yes", "No", "Missed", "Changed"
constexpr int LOG_DETAILS_DONE = 1030;
constexpr int LOG_DETAILS_RATE = 1033;       // the item's compliance rate
constexpr int LOG_DETAILS_NAME = 1034;
constexpr int LOG_DETAILS_REASON = 1035;     // drop-down: the reasons pick list
constexpr int LOG_DETAILS_NOTES = 1036;
constexpr int LOG_DETAILS_DOSE_DAY = 1038;   // "MM/dd/yy"
constexpr int LOG_DETAILS_DOSE_TIME = 1039;  // "h:mm tt"
constexpr int LOG_DETAILS_RECORDED = 1040;   // "h:mm tt"
constexpr int LOG_DETAILS_TAKEN_WORD = 1041; // "Taken" for a drug, "At" for a to-do
constexpr int LOG_DETAILS_KEYBOARD = 1083;
// Painted parts as controls (kit::area), tapped by Enter or Space.
constexpr int LOG_DETAILS_TAKEN_AREA = 1300;  // "Taken time": the time picker
constexpr int LOG_DETAILS_TIPS_AREA = 1301;

// The taken-time box as painted, and where it answers a tap.
constexpr kit::Rect LOG_TAKEN_BOX{160, 137, 227, 157};
constexpr kit::Rect LOG_TAKEN_TAP{161, 138, 226, 156};

// Where the screen sits, and where it goes while the input panel is up
// (device pixels).
constexpr kit::Rect LOG_DETAILS_PLACE{0, 25, 240, 325};
constexpr kit::Rect LOG_DETAILS_RAISED{0, -80, 240, 220};

// Shows log entry `record` (1-based) until "Done", which settles its status,
// corrects the supply when it became corrected, and writes it back. Returns
// LOG_DETAILS_DONE.
int open_log_details(int record);

}  // namespace dnv
