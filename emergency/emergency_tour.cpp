// The 911 screen in the screenshot tour: the view with a few categories
// filled in (one of them private, so not shown), the edit mode's list, and
// one category being edited, with the input panel up and down.
#include "emergency/emergency_tour.h"

#include <cstdio>

#include "emergency/emergency_info.h"
#include "emergency/emergency_screen.h"
#include "platform/data_dir.h"
#include "platform/text.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {
namespace {

constexpr int ALLERGIES = 4;

// A few categories as a person might have filled them in, written into the
// tour's own folder (a stop that cannot write it shows the gap).
void sample_categories() {
    std::remove(data_path(EMERGENCY_FILE).c_str());
    (void)emergency_save(0, utf8_to_cp1252("Jane Doe\r\n12 Elm Street, Springfield\r\n555-0142\r\nBorn 4/12/1951, blood type A+"),
                   false);
    (void)emergency_save(1, utf8_to_cp1252("Aspirin 81mg, 1 tablet a day\r\nMetformin 500mg, \xC2\xBD tablet twice a day"), false);
    (void)emergency_save(ALLERGIES, "Penicillin (rash)\r\nPeanuts", false);
    (void)emergency_save(5, "John Doe (husband) 555-0143", true);
}

}  // namespace

void register_emergency_tour() {
    kit::tour_add("emergency-view", [] {
        sample_categories();
        emergency_screen(true);
    });
    kit::tour_add("emergency-edit", [] {
        sample_categories();
        emergency_screen(false);
    });
    kit::tour_add_scripted("emergency-category", [](kit::Driver& d) {
        sample_categories();
        d.on(EMERGENCY_DIALOG)
            .pick(EMERGENCY_LIST, ALLERGIES)
            .type(EMERGENCY_TEXT, "\nShellfish")
            .shot("emergency-category")
            .press(EMERGENCY_KEYBOARD)
            .shot("emergency-category-panel-down")
            .press(EMERGENCY_SAVE)
            .shot("emergency-edit-saved")
            .press(EMERGENCY_CLOSE_SAVED);
        emergency_screen(false);
    });
}

}  // namespace dnv
