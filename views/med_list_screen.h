// The "DaZovi" medication list (dialog 121): every medication by name,
// numbered, with a green dot at each one that still has a next due dose. A
// row opens the medication in the drug entry, "New" creates one. Full
// screen; title strip "DaZovi", no tips symbol.
#pragma once

namespace dnv {

constexpr int MED_LIST_DIALOG = 121;

// Controls.
constexpr int MED_LIST = 1033;
constexpr int MED_LIST_DONE = 1034;
constexpr int MED_LIST_NEW = 1035;

// Shows the list and returns MED_LIST_DONE once "Done" closed it.
int open_med_list();

}  // namespace dnv
