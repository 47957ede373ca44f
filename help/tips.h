// The help texts: each screen's tips, chosen by tip id.
#pragma once

#include <string>

namespace dnv {

constexpr int TIP_DRUG_ENTRY = 11;
constexpr int TIP_TAKE_NOW = 12;
constexpr int TIP_DOSE_TIMES = 13;
constexpr int TIP_MAIN_HELP = 14;
constexpr int TIP_DAY_SCHEDULE = 15;
constexpr int TIP_WELCOME = 16;
constexpr int TIP_PREFERENCES = 37;

// The text of a tip id (UTF-8; its parts joined in order with nothing
// added between them), or "" for an id that has no text.
std::string tip_text(int tip_id);

}  // namespace dnv
