// The views in the screenshot tour: the day schedule, the medication list,
// the to-do list and the today screen over a master file of a few
// medications and to-dos.
#include "views/views_tour.h"

#include <cstdio>
#include <vector>

#include "kit/message_box.h"
#include "platform/data_dir.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/occurrence.h"
#include "testkit/driver.h"
#include "testkit/tour.h"
#include "views/day_schedule_screen.h"
#include "views/med_list_screen.h"
#include "views/today_screen.h"
#include "todo/todo_list_screen.h"

namespace dnv {
namespace {

double at(int hour, int minute = 0) { return (hour * 60 + minute) / 1440.0; }

ItemRecord item(const char* name, std::vector<double> times, int next_day, double next_time) {
    ItemRecord it;
    it.name = name;
    it.frequency = static_cast<int>(times.size());
    for (size_t k = 0; k < times.size(); ++k) it.dose_times[k] = times[k];
    it.start_day = day_from_civil(2026, 2, 1);
    it.repeat_type = REPEAT_DAILY;
    it.next_due_day = next_day;
    it.next_due_time = next_time;
    return it;
}

// The master file the list stops show. The tour's clock reads Sunday
// 1 March 2026, 9:30 A.
void seed_items() {
    std::remove(data_path(MASTER_FILE).c_str());
    const int today = day_from_civil(2026, 3, 1);
    std::vector<ItemRecord> items;
    items.push_back(item("Metformin 500mg", {at(8), at(14), at(20)}, today, at(14)));
    items.push_back(item("Aspirin 81mg", {at(8), at(20)}, today, at(20)));
    // Every 4 hours round the clock from 10:00 P: yesterday's chain runs
    // past midnight into today's page.
    ItemRecord ibuprofen = item("Ibuprofen 200mg", {}, today, 0);
    ibuprofen.frequency = FREQ_HOURLY;
    ibuprofen.dose_times = {at(22), 4.0, 24.0, 0, 0, 0};
    HourlyRun run;
    hourly_run(ibuprofen, run);
    ibuprofen.next_due_time = run.slots[3] - 1.0;  // 10:00 A, as the schedule works it out
    items.push_back(ibuprofen);
    ItemRecord vitamin = item("Vitamin D 1000IU", {}, NO_DAY, NO_TIME);
    vitamin.frequency = FREQ_AS_NEEDED;
    vitamin.as_needed = 1;
    items.push_back(vitamin);
    ItemRecord lisinopril = item("Lisinopril 10mg", {at(9)}, today + 1, at(9));
    lisinopril.repeat_type = REPEAT_WEEKLY;
    lisinopril.repeat_weekdays = 2;  // Mondays
    items.push_back(lisinopril);
    // To-dos: one put off by 45 minutes by the reminder.
    ItemRecord sugar = item("Check blood sugar", {at(7), at(12), at(18)}, today, at(12));
    sugar.is_medication = 0;
    items.push_back(sugar);
    ItemRecord walk = item("Walk the dog", {at(9)}, today, at(9));
    walk.is_medication = 0;
    walk.due_offset = static_cast<float>(at(0, 45));
    items.push_back(walk);
    ItemRecord pill_box = item("Fill pill box", {at(21)}, today, at(21));
    pill_box.is_medication = 0;
    pill_box.repeat_type = REPEAT_WEEKLY;
    pill_box.repeat_weekdays = 1;  // Sundays
    items.push_back(pill_box);
    // The tour's own data folder: a stop that cannot write it shows an
    // empty list, which the pictures make plain.
    for (const ItemRecord& it : items) (void)master_append(it);
}

}  // namespace

void register_views_tour() {
    kit::tour_add("day-schedule", [] {
        seed_items();
        open_day_schedule();
    });
    kit::tour_add_scripted("day-schedule-next-day", [](kit::Driver& d) {
        seed_items();
        d.on(DAY_SCHEDULE_DIALOG).spin(DAY_SCHEDULE_ARROWS, true).shot("day-schedule-next-day").end(kit::END_TOUR);
        open_day_schedule();
    });
    kit::tour_add("med-list", [] {
        seed_items();
        open_med_list();
    });
    kit::tour_add("todo-list", [] {
        seed_items();
        open_todo_list();
    });
    kit::tour_add("today", [] {
        seed_items();
        open_today();
    });
    kit::tour_add_scripted("today-help", [](kit::Driver& d) {
        seed_items();
        d.on(TODAY_DIALOG).tap(230, 10).end(kit::END_TOUR);
        d.on(kit::MESSAGE_BOX).shot("today-help").press(kit::ID_OK);
        open_today();
    });
}

}  // namespace dnv
