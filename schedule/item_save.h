// Saving the item being edited, and handing off the alarm it may change.
#pragma once

namespace dnv {

struct AlarmChoice;

// Writes current_item as current_record (or appends it when -1), keeps the
// returned number as current_record when the write succeeded, then chooses
// the next alarm, both under one hold of the store lock so that no other
// hand-off slips in between. Returns the record number, or 0; the hand-off
// goes to `hand_off` when given.
int item_save(AlarmChoice* hand_off = nullptr);

}  // namespace dnv
