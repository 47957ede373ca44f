// The date picker (dialog 116): the month calendar full screen under the
// caller's title, with "Cancel" and "Today".
#pragma once

#include <string>

#include "platform/variant_time.h"

namespace dnv {

constexpr int PICK_DATE_DIALOG = 116;
constexpr int PICK_DATE_CALENDAR = 1027;
constexpr int PICK_DATE_CANCEL = 1028;
constexpr int PICK_DATE_TODAY = 1029;

struct PickedDate {
    // The day tapped or today (as a day number), or the date passed in,
    // unchanged, after "Cancel".
    VariantTime date = 0;
    // A day or "Today" was chosen: for a caller that keeps dose times, the
    // times have changed.
    bool chosen = false;
};

// Shows the month calendar on `date` (0: today).
PickedDate pick_date(const std::string& title, VariantTime date);

}  // namespace dnv
