// "Drug Notes" (dialog 142, full screen): the free notes of the item being
// edited, up to 499 characters on several lines. It edits the
// item in memory only; the drug entry saves it.
#pragma once

#include "schedule/item.h"

namespace dnv {

constexpr int NOTES_DIALOG = 142;

// Controls.
constexpr int NOTES_BOX = 1092;       // several lines
constexpr int NOTES_DONE = 1025;
constexpr int NOTES_KEYBOARD = 1098;  // picture 115: raises and lowers the input panel
constexpr int NOTES_TIPS_AREA = 1300;  // the tips symbol as a control (kit::area)

// Where the box sits (client pixels): 238 x 161 at 1,22 above the input
// panel, 238 x 238 with the panel down, when "Done" moves to 92,268 (63 x 18).

// Shows the notes of `item` (the drug entry's draft); "Done" takes the
// box into drug_notes.
void open_notes_screen(ItemRecord& item);

}  // namespace dnv
