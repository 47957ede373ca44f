// The alarm window in the screenshot tour: two medications and a to-do
// that came due together, the first one chosen, and its directions; the
// PIN asked before it.
#include "remind/remind_tour.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/message_box.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "prefs/pin_lock_screen.h"
#include "prefs/preferences.h"
#include "remind/alarm_file.h"
#include "remind/alarm_screen.h"
#include "remind/alarm_state.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {
namespace {

// An item due `minutes_ago` minutes before the tour's clock.
ItemRecord due_item(const char* name, double minutes_ago) {
    const VariantTime due = now_variant() - minutes_ago / (24.0 * 60.0);
    ItemRecord it;
    it.name = name;
    it.next_due_day = static_cast<int>(std::floor(due));
    it.next_due_time = due - std::floor(due);
    it.dose_times[0] = it.next_due_time;
    it.repeat_type = REPEAT_DAILY;
    it.start_day = it.next_due_day - 10;
    it.pill_count = 30.0f;
    return it;
}

// Three items due meanwhile; what rings now.
std::vector<Alarm> sample_alarms() {
    std::remove(data_path(MASTER_FILE).c_str());
    std::remove(data_path(ALARM_FILE).c_str());
    ItemRecord aspirin = due_item("Aspirin 81mg", 20);
    aspirin.take_with = "Food";
    aspirin.purpose = "Heart";
    aspirin.directions = "Swallow whole with a full glass of water. Do not crush or chew.";
    (void)master_append(aspirin);  // the tour's own folder
    ItemRecord metformin = due_item("Metformin 500mg", 5);
    metformin.dose_text = "\xBD";
    metformin.dose_unit = "Tablet";
    metformin.take_with = "Water";
    metformin.purpose = "?";  // nothing chosen: the line is left out
    (void)master_append(metformin);
    ItemRecord sugar = due_item("Check blood sugar", 0);
    sugar.is_medication = 0;
    (void)master_append(sugar);
    AlarmTick tick;
    (void)alarm_tick(tick);  // an empty list shows as an empty window in the pictures
    return tick.ringing;
}

void clean_up() {
    std::remove(data_path(MASTER_FILE).c_str());
    std::remove(data_path(ALARM_FILE).c_str());
}

}  // namespace

void register_remind_tour() {
    kit::tour_add("alarm", [] {
        alarm_screen(sample_alarms());
        clean_up();
    });
    kit::tour_add_scripted("alarm-details", [](kit::Driver& d) {
        const std::vector<Alarm> alarms = sample_alarms();
        d.on(ALARM_DIALOG)
            .press(ALARM_DETAILS)
            .pick(ALARM_LIST, 1)
            .shot("alarm-no-directions")
            .pick(ALARM_LIST, 2)
            .shot("alarm-todo")
            .end(kit::END_TOUR);
        d.on(kit::MESSAGE_BOX).shot("alarm-details").press(kit::ID_OK);
        alarm_screen(alarms);
        clean_up();
    });
    // With a PIN set, the keypad before the window says why it asks.
    kit::tour_add_scripted("alarm-pin", [](kit::Driver& d) {
        Preferences p;
        prefs_load(p);
        const std::string before = p.pin;
        p.pin = "2468";
        (void)prefs_save(p);  // the tour's own folder
        const std::vector<Alarm> alarms = sample_alarms();
        d.on(PIN_BACKGROUND_DIALOG);
        d.on(PIN_KEYPAD_DIALOG).press(pin_digit_key('1')).shot("alarm-pin").press(PIN_CANCEL);
        alarm_screen(alarms);
        clean_up();
        p.pin = before;
        (void)prefs_save(p);
    });
}

}  // namespace dnv
