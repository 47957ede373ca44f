// The words of the desktop notification that tells of doses the reminder
// logged missed (M): first seen more than the grace window late, or left
// unanswered until the give-up. It names them and when they were due; a
// click on it opens the program's log.
//
// With a PIN set it names nothing, as the alarm's notification does.
#pragma once

#include <string>
#include <vector>

#include "platform/variant_time.h"
#include "remind/alarm_notice.h"

namespace dnv {

// The action a click on the notification itself invokes, and its label
// (shown by few desktops).
constexpr const char* MISSED_OPEN_KEY = "default";
constexpr const char* MISSED_OPEN_LABEL = "Open Log";

// The most doses listed one to a line; the rest are counted.
constexpr size_t MISSED_LISTED = 5;

struct MissedNotice {
    std::string summary;
    std::string body;  // lines joined by "\n"
};

// The words for doses logged missed, in the order given; empty words for
// none. A due moment on another day than `now`'s carries its date.
//
//   one medication:  "Missed dose: Aspirin 81mg" /
//                    "Due at 8:00 PM, logged as missed." + "Open the log to see it."
//   one to-do:       "Missed to-do: Call the pharmacy" / ...
//   more:            "3 doses missed" ("2 to-dos missed", "3 doses and
//                    to-dos missed") / "Aspirin 81mg, due 8:00 PM" per
//                    line, "and 2 more", "Logged as missed. Open the log to
//                    see them."
//   with a PIN:      "A dose was missed" ("3 doses were missed", ...) /
//                    "Logged as missed. Open the log to see it; it asks for
//                    your PIN."
MissedNotice missed_notice(const std::vector<NoticeDose>& doses, bool pin_set, VariantTime now);

}  // namespace dnv
