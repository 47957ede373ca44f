// The medication entry screens in the screenshot tour.
#include "meds/meds_tour.h"

#include <cstdio>

#include "kit/menus.h"
#include "meds/dose_keypad_screen.h"
#include "meds/dose_time_screen.h"
#include "meds/drug_entry_screen.h"
#include "meds/details_screen.h"
#include "meds/notes_screen.h"
#include "meds/repeat_screen.h"
#include "meds/supply_screen.h"
#include "picks/pick_lists.h"
#include "platform/data_dir.h"
#include "platform/variant_time.h"
#include "prompts/ask_box_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

namespace {

// The supply, details and notes screens of a medication being edited.
void register_details_stops() {
    // Each stop calls this builder afresh, so every stop edits its own copy and a change made on
    // one screen cannot reach the next; `otc` goes unchanged into otc_or_no_log.
    const auto aspirin = [](int otc) {
        ItemRecord item;
        item.name = "Aspirin 81mg";
        item.frequency = 2;
        item.pill_count = 60;
        item.otc_or_no_log = otc;
        item.pharmacy_phone = "555-0100";
        item.rx_number = "RX 4471-02";
        item.doctor = "Dr. Adams";
        item.doctor_phone = "555-0142";
        item.ndc = "0093-7146-56";
        item.refills = "3";
        item.refill_by = day_from_civil(2026, 4, 15);
        item.directions = "One tablet in the morning\r\nand one at night, with water";
        item.drug_notes = "Started after the check-up in February.\r\nAsk about a lower dose.";
        return item;
    };
    // The two supply stops differ only in otc_or_no_log, 0 here and 1 in supply-otc, so the
    // pictures show the same record both ways.
    kit::tour_add("supply", [aspirin] {
        ItemRecord item = aspirin(0);
        open_supply_screen(item);
    });
    kit::tour_add("supply-otc", [aspirin] {
        ItemRecord item = aspirin(1);
        open_supply_screen(item);
    });
    kit::tour_add("details", [aspirin] {
        ItemRecord item = aspirin(0);
        open_details_screen(item, "Aspirin 81mg");
    });
    kit::tour_add("details-otc", [aspirin] {
        ItemRecord item = aspirin(1);
        item.refill_by = NO_DAY;
        open_details_screen(item, "Aspirin 81mg");
    });
    // The driver's steps are attached to DETAILS_DIALOG and the pick list is written before
    // open_details_screen is called, so both are in place when the screen appears.
    kit::tour_add_scripted("details-doctors", [aspirin](kit::Driver& d) {
        ItemRecord item = aspirin(0);
        (void)ensure_pick_lists();  // the tour's own folder
        (void)store_pick_list(PICK_DOCTORS, {"Dr. Adams", "Dr. Baker", "Dr. Chen"});
        d.on(DETAILS_DIALOG).tap(228, 84).shot("details-doctors").end(kit::END_TOUR);
        open_details_screen(item, "Aspirin 81mg");
    });
    kit::tour_add("notes", [aspirin] {
        ItemRecord item = aspirin(0);
        open_notes_screen(item);
    });
}


}  // namespace

void register_meds_tour() {
    register_details_stops();

    // Drug entry, dose amount keypad.
    // Aspirin twice a day, its next dose at 10:00 A today (the tour's clock
    // reads 9:30 A), stored as record 1.
    const auto stored_aspirin = [] {
        // Removing the master file first makes master_append write into a fresh file, so each stop
        // gets the same record number instead of adding another copy; a file that is not there
        // only makes std::remove return nonzero, which is ignored.
        std::remove(data_path(MASTER_FILE).c_str());
        ItemRecord it;
        it.name = "Aspirin 81mg";
        it.frequency = 2;
        // Dose times are fractions of a day: 10.0 / 24 is 10:00 and 22.0 / 24 is 22:00, filling
        // the two slots that frequency 2 uses.
        it.dose_times = {10.0 / 24, 22.0 / 24, 0, 0, 0, 0};
        it.start_day = day_from_civil(2026, 2, 1);
        it.repeat_type = REPEAT_DAILY;
        it.next_due_day = day_from_civil(2026, 3, 1);
        // The next dose at 10:00 today lies half an hour after the tour's 9:30 clock; the
        // take-now-early stop presses Take Now against it.
        it.next_due_time = 10.0 / 24;
        it.purpose = "Heart";
        it.take_with = "Food";
        it.pill_count = 60;
        // The tour's own data folder: a stop that cannot write it shows an
        // empty screen, which the pictures make plain.
        return master_append(it);
    };
    // stored_aspirin runs inside the stop, not at registration, so the file is rewritten each time
    // this stop runs.
    kit::tour_add("drug-entry", [stored_aspirin] { open_drug_entry(stored_aspirin()); });
    // The focus ring on the painted dose amount, reached by Tab.
    kit::tour_add_scripted("drug-entry-focus", [stored_aspirin](kit::Driver& d) {
        const int record = stored_aspirin();
        d.on(DRUG_ENTRY_DIALOG)
            .key("Tab").key("Tab").key("Tab").key("Tab").key("Tab")
            .shot("drug-entry-focus")
            .end(kit::END_TOUR);
        open_drug_entry(record);
    });
    kit::tour_add_scripted("drug-entry-name-prompt", [](kit::Driver& d) {
        d.on(DRUG_ENTRY_DIALOG).wait_text(DRUG_NAME, "Metformin 500mg").end(kit::END_TOUR);
        // The shot is taken after typing and before TEXT_PROMPT_DONE, so it shows the prompt
        // holding the name; the entry's own step then waits for that name in DRUG_NAME before
        // ending the tour.
        d.on(TEXT_PROMPT_DIALOG).type("Metformin 500mg").shot("drug-entry-name-prompt").press(TEXT_PROMPT_DONE);
        // This stop passes -1 instead of a stored record number and does not call stored_aspirin,
        // so it writes no master file itself.
        open_drug_entry(-1);
    });
    kit::tour_add_scripted("drug-entry-record-menu", [stored_aspirin](kit::Driver& d) {
        const int record = stored_aspirin();
        d.on(DRUG_ENTRY_DIALOG).tap(25, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("drug-entry-record-menu").tap(200, 300);
        open_drug_entry(record);
    });
    kit::tour_add_scripted("dose-keypad", [stored_aspirin](kit::Driver& d) {
        const int record = stored_aspirin();
        d.on(DRUG_ENTRY_DIALOG).tap(180, 70).end(kit::END_TOUR);
        // The shot falls between the two keys, so it shows the keypad with just the 1 entered;
        // KEYPAD_HALF comes after it.
        d.on(DOSE_KEYPAD_DIALOG).press(KEYPAD_DIGIT_1).shot("dose-keypad").press(KEYPAD_HALF);
        open_drug_entry(record);
    });
    kit::tour_add_scripted("take-now-early", [stored_aspirin](kit::Driver& d) {
        const int record = stored_aspirin();
        d.on(DRUG_ENTRY_DIALOG).press(DRUG_TAKE_NOW).end(kit::END_TOUR);
        d.on(ASK_BOX_DIALOG).shot("take-now-early").press(ASK_BOX_SECOND);
        open_drug_entry(record);
    });

    // Dose times, repeat editor.
    // The tour's clock stands at Sunday 1 March 2026, 09:30.
    const auto aspirin = [] {
        // Three doses at 8.0 / 24, 14.0 / 24 and 20.0 / 24 (08:00, 14:00, 20:00); with the clock
        // at 09:30 the 08:00 dose has passed, so the next one is 14:00 on 1 March.
        ItemRecord item;
        item.name = "Aspirin 81mg";
        item.frequency = 3;
        item.dose_times = {8.0 / 24, 14.0 / 24, 20.0 / 24, 0, 0, 0};
        item.start_day = day_from_civil(2026, 2, 16);
        item.repeat_type = REPEAT_DAILY;
        item.next_due_day = day_from_civil(2026, 3, 1);
        item.next_due_time = 14.0 / 24;
        return item;
    };
    const auto hourly = [](int as_needed) {
        ItemRecord item;
        item.name = "Ibuprofen 200mg";
        item.frequency = FREQ_HOURLY;
        item.as_needed = as_needed;
        item.dose_times = {6.0 / 24, 4.0, 24.0, 0, 0, 0};
        item.start_day = day_from_civil(2026, 2, 20);
        item.repeat_type = REPEAT_WEEKLY;
        item.repeat_weekdays = 2 | 16;  // Monday, Thursday
        // Only the scheduled variant gets a next dose, midnight of Monday 2 March, the first
        // chosen weekday after the Sunday clock; the as-needed one keeps the record's defaults.
        if (as_needed == 0) {
            item.next_due_day = day_from_civil(2026, 3, 2);
            item.next_due_time = 0.0;
        }
        return item;
    };
    kit::tour_add("dose-times-3x", [aspirin] {
        ItemRecord item = aspirin();
        set_dose_times(item, 3, 0, "Set Dose Time");
    });
    kit::tour_add("dose-times-hourly", [hourly] {
        ItemRecord item = hourly(0);
        set_dose_times(item, FREQ_HOURLY, 0, "Set Dose Time");
    });
    kit::tour_add("dose-times-hourly-prn", [hourly] {
        ItemRecord item = hourly(1);
        set_dose_times(item, FREQ_HOURLY, 1, "Set Dose Time");
    });
    kit::tour_add("repeat-weekly", [] {
        ItemRecord item;
        item.start_day = day_from_civil(2026, 3, 2);
        item.repeat_type = REPEAT_WEEKLY;
        item.repeat_every = 2;
        item.repeat_weekdays = 2 | 16;  // Monday, Thursday
        edit_repeat(item);
    });
    kit::tour_add("repeat-monthly-weekday", [] {
        ItemRecord item;
        item.start_day = day_from_civil(2026, 1, 30);  // the fifth Friday of January
        item.repeat_type = REPEAT_MONTHLY_WEEKDAY;
        // 32 is bit 5, Friday when bit 0 is Sunday: the weekday of the 30 January start, which is
        // fifth in its month as repeat_week_of_month says.
        item.repeat_weekdays = 32;
        item.repeat_week_of_month = 5;
        item.repeat_end = day_from_civil(2026, 12, 31);
        // last_day mirrors repeat_end, as store_repeat in the repeat editor sets it on OK.
        item.last_day = item.repeat_end;
        edit_repeat(item);
    });
    kit::tour_add_scripted("repeat-end-list", [](kit::Driver& d) {
        ItemRecord item;
        item.start_day = day_from_civil(2026, 3, 1);
        item.repeat_type = REPEAT_DAILY;
        item.repeat_every = 3;
        // The tap at 150,112 lies inside the editor's end-date tap area (x 85..195, y 105..121),
        // which opens the end list because the rule is daily rather than none.
        d.on(REPEAT_DIALOG).tap(150, 112).shot("repeat-end-list").end(kit::END_TOUR);
        edit_repeat(item);
    });
}

}  // namespace dnv
