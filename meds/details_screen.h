// The details of a medication (dialog 129, full screen, under its name):
// pharmacy phone, prescription number, doctor and the doctor's phone (each
// also picked from its pick list), drug code, refills, the refill-by date
// (use-by over the counter) and the directions. It edits the item being
// edited in memory only; the drug entry saves it.
#pragma once

#include <string>

#include "schedule/item.h"

namespace dnv {

constexpr int DETAILS_DIALOG = 129;

// Controls.
constexpr int DETAILS_PHARMACY_PHONE = 1063;
constexpr int DETAILS_RX_NUMBER = 1064;     // hidden over the counter, with its label
constexpr int DETAILS_DOCTOR = 1065;
constexpr int DETAILS_DOCTOR_PHONE = 1066;
constexpr int DETAILS_NDC = 1067;
constexpr int DETAILS_REFILLS = 1068;       // hidden over the counter, with its label
constexpr int DETAILS_DIRECTIONS = 1070;    // several lines; the focus opens the "Directions" prompt
constexpr int DETAILS_DONE = 1071;
constexpr int DETAILS_KEYBOARD = 1072;      // picture 115: raises and lowers the input panel
constexpr int DETAILS_DOCTORS = 1026;       // list box of pick list 6, shown by its arrow
constexpr int DETAILS_DOCTOR_PHONES = 1074; // list box of pick list 7, shown by its arrow
constexpr int DETAILS_RX_LABEL = 1108;      // "Rx #:"
constexpr int DETAILS_REFILLS_LABEL = 1109; // "Refills:"
constexpr int DETAILS_DATE_LABEL = 1110;    // "Before:", or "Use by:" over the counter
// Painted parts as controls (kit::area), tapped by Enter or Space.
constexpr int DETAILS_DOCTOR_ARROW_AREA = 1300;  // "Doctors": shows the doctors' list
constexpr int DETAILS_PHONE_ARROW_AREA = 1301;   // "Doctor phones": shows the phones' list
constexpr int DETAILS_DATE_AREA = 1302;          // "Refill date": the date picker
constexpr int DETAILS_TIPS_AREA = 1303;

// Painted areas that answer taps (client pixels, bounds inclusive).
//
//   AREA                      LEFT  TOP  RIGHT  BOTTOM
//   tips symbol                220    0    240      20
//   arrow beside "Dr:"         220   76    236      92   (picture 114 at 220,76)
//   arrow beside "Dr ph:"      220  103    236     119   (picture 114 at 220,103)
//   date box                   170  155    230     180   (dashed; "Not set" or M/d/yy)

// Shows the screen for `item` (the drug entry's draft) under `title` (the medication's name as
// typed, UTF-8). The caller has brought otc_or_no_log up to date. "Done"
// takes every box and the date into the item.
void open_details_screen(ItemRecord& item, const std::string& title);

}  // namespace dnv
