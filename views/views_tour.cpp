// The views in the screenshot tour: the pick-list editor on the "For:"
// list, and its message when a 17th entry is asked for; the day schedule,
// the medication list, the to-do list and the today screen over a master
// file of a few medications and to-dos; the to-do entry; the supply,
// details and notes screens of a medication.
#include "views/views_tour.h"

#include <cstdio>
#include <vector>

#include "kit/menus.h"
#include "kit/message_box.h"
#include "platform/data_dir.h"
#include "platform/variant_time.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "schedule/occurrence.h"
#include "testkit/driver.h"
#include "testkit/tour.h"
#include "views/day_schedule_screen.h"
#include "meds/details_screen.h"
#include "views/med_list_screen.h"
#include "meds/notes_screen.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"
#include "meds/supply_screen.h"
#include "views/today_screen.h"
#include "todo/todo_entry_screen.h"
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
    for (const ItemRecord& it : items) item_write(it, -1);
}

void register_todo_tour_stops();
void register_details_tour_stops();

}  // namespace

void register_views_tour() {
    kit::tour_add("pick-list-editor", [] { edit_pick_list(PICK_PURPOSES); });
    // A 16th entry added, then New once more; the editor ends without "OK",
    // so the list stays as it was.
    kit::tour_add_scripted("pick-list-too-many", [](kit::Driver& d) {
        d.on(PICK_EDITOR_DIALOG).press(PICK_EDITOR_NEW).press(PICK_EDITOR_NEW).end(kit::END_TOUR);
        d.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Sleep").press(TEXT_PROMPT_DONE);
        d.on(kit::MESSAGE_BOX).shot("pick-list-too-many").press(kit::ID_OK);
        edit_pick_list(PICK_PURPOSES);
    });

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

    register_todo_tour_stops();
    register_details_tour_stops();
}

namespace {

// The supply, details and notes screens of a medication being edited.
void register_details_tour_stops() {
    const auto aspirin = [](int otc) {
        item_reset();
        current_item.name = "Aspirin 81mg";
        current_item.frequency = 2;
        current_item.pill_count = 60;
        current_item.otc_or_no_log = otc;
        current_item.pharmacy_phone = "555-0100";
        current_item.rx_number = "RX 4471-02";
        current_item.doctor = "Dr. Adams";
        current_item.doctor_phone = "555-0142";
        current_item.ndc = "0093-7146-56";
        current_item.refills = "3";
        current_item.refill_by = day_from_civil(2026, 4, 15);
        current_item.directions = "One tablet in the morning\r\nand one at night, with water";
        current_item.drug_notes = "Started after the check-up in February.\r\nAsk about a lower dose.";
    };
    kit::tour_add("supply", [aspirin] {
        aspirin(0);
        open_supply_screen();
    });
    kit::tour_add("supply-otc", [aspirin] {
        aspirin(1);
        open_supply_screen();
    });
    kit::tour_add("details", [aspirin] {
        aspirin(0);
        open_details_screen("Aspirin 81mg");
    });
    kit::tour_add("details-otc", [aspirin] {
        aspirin(1);
        current_item.refill_by = NO_DAY;
        open_details_screen("Aspirin 81mg");
    });
    kit::tour_add_scripted("details-doctors", [aspirin](kit::Driver& d) {
        aspirin(0);
        ensure_pick_lists();
        store_pick_list(PICK_DOCTORS, {"Dr. Adams", "Dr. Baker", "Dr. Chen"});
        d.on(DETAILS_DIALOG).tap(228, 84).shot("details-doctors").end(kit::END_TOUR);
        open_details_screen("Aspirin 81mg");
    });
    kit::tour_add("notes", [aspirin] {
        aspirin(0);
        open_notes_screen();
    });
}

}  // namespace

namespace {

// The to-do entry on a stored to-do, and its "Record" menu.
void register_todo_tour_stops() {
    // Checking the blood sugar twice a day, next at 8:00 P today (the
    // tour's clock reads 9:30 A), stored as record 1.
    const auto stored_todo = [] {
        std::remove(data_path(MASTER_FILE).c_str());
        ItemRecord it;
        it.name = "Check blood sugar";
        it.is_medication = 0;
        it.frequency = 2;
        it.dose_times = {8.0 / 24, 20.0 / 24, 0, 0, 0, 0};
        it.start_day = day_from_civil(2026, 2, 1);
        it.repeat_type = REPEAT_DAILY;
        it.next_due_day = day_from_civil(2026, 3, 1);
        it.next_due_time = 20.0 / 24;
        it.directions = "Before breakfast and supper";
        current_record = item_write(it, -1);
    };
    kit::tour_add("todo-entry", [stored_todo] {
        stored_todo();
        open_todo_entry();
    });
    kit::tour_add_scripted("todo-entry-record-menu", [stored_todo](kit::Driver& d) {
        stored_todo();
        d.on(TODO_ENTRY_DIALOG).tap(25, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("todo-entry-record-menu").tap(200, 300);
        open_todo_entry();
    });
}

}  // namespace
}  // namespace dnv
