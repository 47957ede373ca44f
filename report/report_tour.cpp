// The report screen in the screenshot tour: as it opens (the last 30
// days), with two dates of the person's own, and a period refused.
#include "report/report_tour.h"

#include "kit/message_box.h"
#include "report/report_screen.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_report_tour() {
    kit::tour_add("report", [] { report_screen(); });
    kit::tour_add_scripted("report-two-dates", [](kit::Driver& d) {
        d.on(REPORT_DIALOG).pick(REPORT_PERIOD, 3).check(REPORT_EMERGENCY, true).shot("report-two-dates").end(kit::END_TOUR);
        report_screen();
    });
}

}  // namespace dnv
