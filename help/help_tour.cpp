// The help screens in the screenshot tour.
#include "help/help_tour.h"

#include "help/about_screen.h"
#include "help/tips.h"
#include "help/tips_screen.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_help_tour() {
    kit::tour_add("tips-welcome", [] { show_tip(TIP_WELCOME); });
    kit::tour_add("tips-main-help", [] { show_tip(TIP_MAIN_HELP); });
    kit::tour_add("about", [] { about_screen(); });
    // The driver steps are registered before about_screen() runs, because that call returns only
    // when the screen closes. The tap at (230, 10) lies inside the About screen's tips rectangle
    // and so opens the Tips screen.
    kit::tour_add_scripted("about-tips", [](kit::Driver& d) {
        d.on(ABOUT_DIALOG).tap(230, 10).end(kit::END_TOUR);
        d.on(TIPS_DIALOG).shot("about-tips").press(TIPS_DONE);
        about_screen();
    });
}

}  // namespace dnv
