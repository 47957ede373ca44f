// The time picker (dialog 117): a box at the bottom of the screen with the
// caller's title, an hour and minute wheel (hour, minute tens, minute
// units, AM or PM, and an up and a down arrow that step the chosen field),
// "OK" and "Cancel".
#pragma once

#include <string>

#include "platform/variant_time.h"

namespace dnv {

constexpr int PICK_TIME_DIALOG = 117;
constexpr int PICK_TIME_OK = 1031;
constexpr int PICK_TIME_CANCEL = 1032;
// The painted fields as controls (kit::area): "Hour: 8", "Minutes: 05",
// "AM or PM: AM". Keys: digits type the focused field (two for the minutes),
// Up and Down step it, Left and Right move between the fields, A and P
// choose the half, Enter is "OK", Escape "Cancel".
constexpr int PICK_TIME_HOUR_AREA = 1033;
constexpr int PICK_TIME_MINUTES_AREA = 1034;
constexpr int PICK_TIME_HALF_AREA = 1035;

// Shows the time of day of `time` on the wheel. Returns the chosen time of
// day (hours * 60 + minutes over 1440, no date part), or NO_TIME (-1.0,
// platform/variant_time.h) for "Cancel".
double pick_time(const std::string& title, VariantTime time);

}  // namespace dnv
