// The words of the desktop notification that goes with an alarm: what is
// due, when, and the answers it offers (Taken, Wait 15 min, Wait 30 min,
// Not taken; for a to-do Done and Not done); a click on the notification
// itself brings the alarm window up. "Wait 30 min" is marked optional: it
// is shown only by desktops that show four buttons
// (platform/notify_dbus_qt.h decides which do).
//
// The notification answers the first dose of the alarm (the one the alarm
// window shows); the others due with it are named after it and are
// answered in the window, or in the notification that follows once the
// first is settled. With a PIN set, the words say only that something is
// due and when, never what: no name, no dose, no purpose.
#pragma once

#include <string>
#include <vector>

#include "platform/variant_time.h"
#include "schedule/item.h"

namespace dnv {

// The answers, as keys that come back from the desktop and the labels the
// person reads (a to-do's where they differ), in the order offered. An
// optional answer is left out where the desktop shows only three buttons.
enum NoticeAnswer { NOTICE_TAKEN, NOTICE_WAIT_15, NOTICE_WAIT_30, NOTICE_NOT_TAKEN };

struct NoticeChoice {
    NoticeAnswer answer;
    const char* key;
    const char* label;
    const char* todo_label;
    bool optional;
};

inline constexpr NoticeChoice NOTICE_CHOICES[] = {
    {NOTICE_TAKEN, "taken", "Taken", "Done", false},
    {NOTICE_WAIT_15, "wait-15", "Wait 15 min", "Wait 15 min", false},
    {NOTICE_WAIT_30, "wait-30", "Wait 30 min", "Wait 30 min", true},
    {NOTICE_NOT_TAKEN, "not-taken", "Not taken", "Not done", false},
};

// The action a click on the notification itself invokes: it brings the
// alarm window up on the dose. Its label is shown by few desktops.
constexpr const char* NOTICE_OPEN_KEY = "default";
constexpr const char* NOTICE_OPEN_LABEL = "Open";

// The hint "category" of an alarm: the standard list has no kind for a
// reminder, so one of our own.
constexpr const char* NOTICE_CATEGORY = "x-dosanova.dose";

// The answer an action key names: true and the answer, or false for a key
// that is none of ours.
bool notice_answer_of(const std::string& key, NoticeAnswer& answer);

// One dose (or to-do) of an alarm, in the notification's own UTF-8 words.
struct NoticeDose {
    std::string name;          // the item's name
    bool is_medication = true;
    std::string dose;          // "Take 1 Pill"; "" for a to-do
    VariantTime due = NO_TIME;  // the moment it came due
};

// A due moment as the notifications say it: "8:00 PM" on `now`'s day,
// "Sat 2/28/26 8:00 PM" on another; "" for none.
std::string notice_when(VariantTime due, VariantTime now);

// An item due at `due` (its name and dose words turned from the data
// files' 8-bit text into UTF-8).
NoticeDose notice_dose(const ItemRecord& item, VariantTime due);

// An answer as the notification offers it.
struct NoticeOffer {
    std::string key;
    std::string label;
    bool optional = false;  // shown only where the desktop shows four buttons
    bool operator==(const NoticeOffer&) const = default;
};

struct AlarmNotice {
    std::string summary;
    std::string body;     // lines joined by "\n"
    bool answers = true;  // it offers the answers; with a PIN set only "Open":
                          // an answer is given in the window, after the PIN
    std::vector<NoticeOffer> choices;  // the answers offered, in order: the
                                       // to-do labels when the first dose is a to-do
};

// The most doses named after the first; the rest are counted.
constexpr size_t NOTICE_MORE_NAMED = 3;

// The words for an alarm of one or more doses, the first being the one the
// answers settle. A due moment on another day than `now`'s carries its
// date. Empty words for no doses.
//
//   one medication:  "Dose due: Aspirin 81mg" / "Take 1 Pill at 8:00 PM"
//   one to-do:       "To-do due: Call the pharmacy" / "Due at 8:00 PM"
//   more:            ... + "Also due: Zinc, Vitamin D"
//   answers:         NOTICE_CHOICES with their labels, or their to-do
//                    labels when the first dose is a to-do; none with a PIN
//   with a PIN:      "A dose is due" ("A to-do is due", "3 doses are due",
//                    "2 to-dos are due", "3 doses and to-dos are due") /
//                    "Due at 8:00 PM" and "Enter your PIN in the Dosanova
//                    window to see it."
AlarmNotice alarm_notice(const std::vector<NoticeDose>& doses, bool pin_set, VariantTime now);

}  // namespace dnv
