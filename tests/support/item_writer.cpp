// Items written into a data folder's master file the way the entry screens
// write them, for tests in other languages: `dnv_test_items DIR FILE`.
//
// FILE holds one JSON object a line, one item each:
//
//   name        the name (UTF-8; stored as 8-bit text)
//   kind        "med" or "todo"
//   frequency   1..6 times a day, 7 hourly, 8 as needed
//   as_needed   0 routine, 1 as needed
//   times       the daily times (or an hourly item's first time), "HH:MM"
//   interval    an hourly item's entry of the interval list (0..6)
//   span_24     1: around the clock, 0: until midnight
//   start       the start date, "YYYY-MM-DD"
//   repeat      the repeat type (0 none .. 5 yearly)
//   every, weekdays, week
//               the rule's interval, weekday bits (bit 0 Sunday) and week
//               of the month, stored as the repeat editor stores them
//   end         the rule's end date, "YYYY-MM-DD", or absent for none
//   set_at      the moment the times were set, "YYYY-MM-DD HH:MM": the next
//               due moment is worked out from it as the dose-time screen
//               does; absent: the times were never set (a new to-do)
//   next_due    "YYYY-MM-DD HH:MM": the next due moment as a dose taken
//               leaves it (an hourly as-needed item's next allowed dose)
//
// The repeat fields go in as the repeat editor leaves them (the last day
// is the end date), then the dose-time screen's values (apply_dose_times)
// and the next due moment (compute_next_due); every item is appended in
// one write of the master file by its owner. Exit status 0 when written,
// 1 when not, 2 for a bad command line or item. Test support only.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/data_dir.h"
#include "platform/text.h"
#include "platform/variant_time.h"
#include "schedule/dose_times.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/occurrence.h"
#include "store/typed_records.h"

namespace {

using json = nlohmann::json;
using namespace dnv;

bool moment(const json& value, VariantTime& out) {
    return value.is_string() && parse_moment(value.get<std::string>(), out);
}

// "HH:MM" as a time of day.
bool time_of_day(const json& value, double& out) {
    int h = 0, m = 0;
    if (!value.is_string() || std::sscanf(value.get<std::string>().c_str(), "%d:%d", &h, &m) != 2) return false;
    out = (h * 60 + m) / 1440.0;
    return true;
}

bool item_of(const json& in, ItemRecord& item) {
    item = ItemRecord{};
    item.name = utf8_to_cp1252(in.value("name", std::string()));
    item.is_medication = in.value("kind", std::string("med")) == "todo" ? 0 : 1;
    item.frequency = in.value("frequency", 1);

    // The repeat editor: the rule and its end, which is the last day.
    item.repeat_type = in.value("repeat", REPEAT_NONE);
    item.repeat_every = in.value("every", 1);
    item.repeat_weekdays = static_cast<std::uint8_t>(in.value("weekdays", 0));
    item.repeat_week_of_month = in.value("week", 0);
    VariantTime end = 0;
    if (in.contains("end") && !moment(in["end"], end)) return false;
    item.repeat_end = whole_day(end);
    item.last_day = item.repeat_end;

    // The dose-time screen: start, times, hourly interval and span.
    DoseTimeEdits edits;
    if (!moment(in["start"], edits.start)) return false;
    edits.as_needed = in.value("as_needed", 0);
    const json times = in.value("times", json::array());
    edits.count = static_cast<int>(times.size());
    for (size_t i = 0; i < times.size() && i < 6; ++i)
        if (!time_of_day(times[i], edits.times[i])) return false;
    edits.interval_index = in.value("interval", 0);
    edits.span_24 = in.value("span_24", 0);
    if (!in.contains("set_at")) {
        // Never set: the new item's start and times stay as they are.
        return true;
    }
    apply_dose_times(item, edits);
    VariantTime set_at = 0;
    if (!moment(in["set_at"], set_at)) return false;
    compute_next_due(item, set_at);
    if (in.contains("next_due")) {
        VariantTime due = 0;
        if (!moment(in["next_due"], due)) return false;
        item.next_due_day = whole_day(due);
        item.next_due_time = due - item.next_due_day;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dnv_test_items DIR FILE\n");
        return 2;
    }
    set_data_dir(argv[1]);
    std::ifstream file(argv[2]);
    if (!file) {
        std::fprintf(stderr, "dnv_test_items: cannot read %s\n", argv[2]);
        return 2;
    }
    std::vector<Bytes> records;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        const json in = json::parse(line, nullptr, false);
        ItemRecord item;
        if (in.is_discarded() || !in.is_object() || !item_of(in, item)) {
            std::fprintf(stderr, "dnv_test_items: bad item %s\n", line.c_str());
            return 2;
        }
        records.push_back(record_bytes(ITEM_FIELDS, item));
    }
    return master_append_records(records) == 1 ? 0 : 1;
}
