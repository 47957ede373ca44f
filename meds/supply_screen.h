// "Supply && Refill Info" (dialog 128): the pill count, the days it lasts,
// the pharmacy's phone number and the prescription number of the item
// being edited, in a box over the upper screen. It edits the item in
// memory only; the drug entry saves it.
#pragma once

#include "schedule/item.h"

namespace dnv {

constexpr int SUPPLY_DIALOG = 128;

// Controls.
constexpr int SUPPLY_PILL_COUNT = 1059;   // digits only
constexpr int SUPPLY_DAYS = 1060;         // disabled: the days of supply, or empty
constexpr int SUPPLY_PHARMACY_PHONE = 1061;
constexpr int SUPPLY_RX_NUMBER = 1062;    // hidden over the counter, with its label
constexpr int SUPPLY_RX_LABEL = 1107;     // "Rx #:"
constexpr int SUPPLY_OK = 1057;
constexpr int SUPPLY_APPLY = 1058;
constexpr int SUPPLY_TIPS_AREA = 1300;  // the tips symbol as a control (kit::area)

// Painted (client pixels): the title strip 0,0,240,20 with the tips symbol
// at 220,0 (taps x 220..240, y below 21); dashed lines under the boxes.

// Shows the screen for `item` (the drug entry's draft), whose dose_amount, frequency,
// as_needed and otc_or_no_log the caller has brought up to date (they
// decide the days of supply and whether the Rx # shows). "OK" takes the
// boxes into the item and closes; "Apply" takes them and shows the days of
// supply again.
void open_supply_screen(ItemRecord& item);

}  // namespace dnv
