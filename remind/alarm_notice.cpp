// The notification's words for an alarm.
#include "remind/alarm_notice.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "platform/time_format.h"
#include "schedule/item_words.h"

namespace dnv {
namespace {

// plural(1, ...) is `one` as it stands; plural(3, "A dose is due", " doses are due") is "3 doses
// are due", so `many` must begin with a space.
std::string plural(size_t n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : std::to_string(n) + many;
}

// Whether all doses are medications, none are, or they are mixed picks the words; they carry only
// a count, never a name.
std::string locked_summary(const std::vector<NoticeDose>& doses) {
    size_t medications = 0;
    for (const NoticeDose& d : doses) medications += d.is_medication ? 1 : 0;
    const size_t n = doses.size();
    if (medications == n) return plural(n, "A dose is due", " doses are due");
    if (medications == 0) return plural(n, "A to-do is due", " to-dos are due");
    return std::to_string(n) + " doses and to-dos are due";
}

// doses[0] is named in the summary, so the list starts at 1, and the caller calls this only with
// more than one dose. With six doses there are five others and three are named, then " and 2
// more".
std::string also_due(const std::vector<NoticeDose>& doses) {
    std::string line = "Also due: ";
    const size_t others = doses.size() - 1;
    const size_t named = std::min(others, NOTICE_MORE_NAMED);
    for (size_t i = 1; i <= named; ++i) {
        if (i > 1) line += ", ";
        line += doses[i].name;
    }
    if (others > named) line += " and " + std::to_string(others - named) + " more";
    return line;
}

}  // namespace

std::string notice_when(VariantTime due, VariantTime now) {
    if (due == NO_TIME) return {};
    // The whole part of a VariantTime is its day, so equal floors mean the same day.
    if (std::floor(due) == std::floor(now)) return format_picture(due, "h:mm tt");
    return format_picture(due, "ddd M/d/yy h:mm tt");
}

bool notice_answer_of(const std::string& key, NoticeAnswer& answer) {
    for (const NoticeChoice& c : NOTICE_CHOICES) {
        if (key == c.key) {
            answer = c.answer;
            return true;
        }
    }
    return false;
}

NoticeDose notice_dose(const ItemRecord& item, VariantTime due) {
    NoticeDose d;
    d.name = cp1252_to_utf8(trimmed_text(item.name));
    d.is_medication = item.is_medication != 0;
    d.due = due;
    if (d.is_medication) d.dose = dose_sentence(item);
    return d;
}

AlarmNotice alarm_notice(const std::vector<NoticeDose>& doses, bool pin_set, VariantTime now) {
    AlarmNotice notice;
    if (doses.empty()) return notice;
    const NoticeDose& first = doses.front();
    const std::string at = notice_when(first.due, now);

    // With a PIN set no choices are added, and the body gives only the time.
    if (pin_set) {
        notice.summary = locked_summary(doses);
        if (!at.empty()) notice.body = "Due at " + at + "\n";
        notice.body += "Enter your PIN in the Dosanova window to see it.";
        notice.answers = false;
        return notice;
    }

    // The labels follow the first dose's kind, since the answers settle only that dose.
    for (const NoticeChoice& c : NOTICE_CHOICES)
        notice.choices.push_back({c.key, first.is_medication ? c.label : c.todo_label, c.optional});

    notice.summary = (first.is_medication ? "Dose due: " : "To-do due: ") + first.name;
    // A medication without dose words falls through to "Due at", like a to-do.
    if (first.is_medication && !first.dose.empty())
        notice.body = at.empty() ? first.dose : first.dose + " at " + at;
    else if (!at.empty())
        notice.body = "Due at " + at;
    if (doses.size() > 1) {
        // The newline is added only after a line that is already there.
        if (!notice.body.empty()) notice.body += "\n";
        notice.body += also_due(doses);
    }
    return notice;
}

}  // namespace dnv
