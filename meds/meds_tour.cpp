// The medication entry screens in the screenshot tour.
#include "meds/meds_tour.h"

#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_meds_tour() {
    // Drug entry, dose amount keypad.

    // Dose times, repeat editor.
}

}  // namespace dnv
