// The medication entry screens in the screenshot tour.
#include "meds/meds_tour.h"

#include "meds/dose_time_screen.h"
#include "meds/repeat_screen.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_meds_tour() {
    // Drug entry, dose amount keypad.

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
