// The medication entry screens in the screenshot tour.
#include "meds/meds_tour.h"

#include <cstdio>

#include "kit/menus.h"
#include "meds/dose_keypad_screen.h"
#include "meds/dose_time_screen.h"
#include "meds/drug_entry_screen.h"
#include "meds/repeat_screen.h"
#include "platform/data_dir.h"
#include "platform/variant_time.h"
#include "prompts/ask_box_screen.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_meds_tour() {
    // Drug entry, dose amount keypad.
    // Aspirin twice a day, its next dose at 10:00 A today (the tour's clock
    // reads 9:30 A), stored as record 1.
    const auto stored_aspirin = [] {
        std::remove(data_path(MASTER_FILE).c_str());
        ItemRecord it;
        it.name = "Aspirin 81mg";
        it.frequency = 2;
        it.dose_times = {10.0 / 24, 22.0 / 24, 0, 0, 0, 0};
        it.start_day = day_from_civil(2026, 2, 1);
        it.repeat_type = REPEAT_DAILY;
        it.next_due_day = day_from_civil(2026, 3, 1);
        it.next_due_time = 10.0 / 24;
        it.purpose = "Heart";
        it.take_with = "Food";
        it.pill_count = 60;
        current_record = item_write(it, -1);
    };
    kit::tour_add("drug-entry", [stored_aspirin] {
        stored_aspirin();
        open_drug_entry();
    });
    kit::tour_add_scripted("drug-entry-name-prompt", [](kit::Driver& d) {
        d.on(DRUG_ENTRY_DIALOG).wait_text(DRUG_NAME, "Metformin 500mg").end(kit::END_TOUR);
        d.on(TEXT_PROMPT_DIALOG).type("Metformin 500mg").shot("drug-entry-name-prompt").press(TEXT_PROMPT_DONE);
        current_record = -1;
        open_drug_entry();
    });
    kit::tour_add_scripted("drug-entry-record-menu", [stored_aspirin](kit::Driver& d) {
        stored_aspirin();
        d.on(DRUG_ENTRY_DIALOG).tap(25, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("drug-entry-record-menu").tap(200, 300);
        open_drug_entry();
    });
    kit::tour_add_scripted("dose-keypad", [stored_aspirin](kit::Driver& d) {
        stored_aspirin();
        d.on(DRUG_ENTRY_DIALOG).tap(180, 70).end(kit::END_TOUR);
        d.on(DOSE_KEYPAD_DIALOG).press(KEYPAD_DIGIT_1).shot("dose-keypad").press(KEYPAD_HALF);
        open_drug_entry();
    });
    kit::tour_add_scripted("take-now-early", [stored_aspirin](kit::Driver& d) {
        stored_aspirin();
        d.on(DRUG_ENTRY_DIALOG).press(DRUG_TAKE_NOW).end(kit::END_TOUR);
        d.on(ASK_BOX_DIALOG).shot("take-now-early").press(ASK_BOX_SECOND);
        open_drug_entry();
    });

    // Dose times, repeat editor.
    // The tour's clock stands at Sunday 1 March 2026, 09:30.
    const auto aspirin = [] {
        item_reset();
        current_item.name = "Aspirin 81mg";
        current_item.frequency = 3;
        current_item.dose_times = {8.0 / 24, 14.0 / 24, 20.0 / 24, 0, 0, 0};
        current_item.start_day = day_from_civil(2026, 2, 16);
        current_item.repeat_type = REPEAT_DAILY;
        current_item.next_due_day = day_from_civil(2026, 3, 1);
        current_item.next_due_time = 14.0 / 24;
    };
    const auto hourly = [](int as_needed) {
        item_reset();
        current_item.name = "Ibuprofen 200mg";
        current_item.frequency = FREQ_HOURLY;
        current_item.as_needed = as_needed;
        current_item.dose_times = {6.0 / 24, 4.0, 24.0, 0, 0, 0};
        current_item.start_day = day_from_civil(2026, 2, 20);
        current_item.repeat_type = REPEAT_WEEKLY;
        current_item.repeat_weekdays = 2 | 16;  // Monday, Thursday
        if (as_needed == 0) {
            current_item.next_due_day = day_from_civil(2026, 3, 2);
            current_item.next_due_time = 0.0;
        }
    };
    kit::tour_add("dose-times-3x", [aspirin] {
        aspirin();
        set_dose_times(3, 0, "Set Dose Time");
    });
    kit::tour_add("dose-times-hourly", [hourly] {
        hourly(0);
        set_dose_times(FREQ_HOURLY, 0, "Set Dose Time");
    });
    kit::tour_add("dose-times-hourly-prn", [hourly] {
        hourly(1);
        set_dose_times(FREQ_HOURLY, 1, "Set Dose Time");
    });
    kit::tour_add("repeat-weekly", [] {
        item_reset();
        current_item.start_day = day_from_civil(2026, 3, 2);
        current_item.repeat_type = REPEAT_WEEKLY;
        current_item.repeat_every = 2;
        current_item.repeat_weekdays = 2 | 16;  // Monday, Thursday
        edit_repeat();
    });
    kit::tour_add("repeat-monthly-weekday", [] {
        item_reset();
        current_item.start_day = day_from_civil(2026, 1, 30);  // the fifth Friday of January
        current_item.repeat_type = REPEAT_MONTHLY_WEEKDAY;
        current_item.repeat_weekdays = 32;
        current_item.repeat_week_of_month = 5;
        current_item.repeat_end = day_from_civil(2026, 12, 31);
        current_item.last_day = current_item.repeat_end;
        edit_repeat();
    });
    kit::tour_add_scripted("repeat-end-list", [](kit::Driver& d) {
        item_reset();
        current_item.start_day = day_from_civil(2026, 3, 1);
        current_item.repeat_type = REPEAT_DAILY;
        current_item.repeat_every = 3;
        d.on(REPEAT_DIALOG).tap(150, 112).shot("repeat-end-list").end(kit::END_TOUR);
        edit_repeat();
    });
}

}  // namespace dnv
