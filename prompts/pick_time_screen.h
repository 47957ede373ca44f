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

// Shows the time of day of `time` on the wheel. Returns the chosen time of
// day (hours * 60 + minutes over 1440, no date part), or NO_TIME (-1.0,
// platform/variant_time.h) for "Cancel".
double pick_time(const std::string& title, VariantTime time);

}  // namespace dnv
