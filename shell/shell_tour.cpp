// The main screen in the screenshot tour: as it opens with a timed mute,
// with the mute list shown, the medical symbol held and the menus open.
#include "shell/shell_tour.h"

#include "kit/menus.h"
#include "platform/clock.h"
#include "prefs/preferences.h"
#include "shell/main_screen.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// Sample preferences: the default banner and a mute ending in 90 minutes,
// which shows as "2 hr".
void sample_preferences() {
    Preferences p;
    p.mute_until = now_whole_minute() + 1.5 * HOUR_FRACTION;
    (void)prefs_save(p);  // the tour's own folder
}

int open_main_screen() {
    MainScreen st;
    return run_main_screen(st);
}

}  // namespace

void register_shell_tour() {
    kit::tour_add("main-screen", [] {
        sample_preferences();
        open_main_screen();
    });
    kit::tour_add_scripted("main-screen-mute-list", [](kit::Driver& d) {
        sample_preferences();
        d.on(MAIN_SCREEN_DIALOG).tap(215, 178).shot("main-screen-mute-list").end(kit::END_TOUR);
        open_main_screen();
    });
    kit::tour_add_scripted("main-screen-tips-pressed", [](kit::Driver& d) {
        sample_preferences();
        // Pressed, shot, then slid off so that the release opens nothing.
        d.on(MAIN_SCREEN_DIALOG)
            .pen_down(119, 186)
            .shot("main-screen-tips-pressed")
            .pen_move(119, 280)
            .pen_up(119, 280)
            .end(kit::END_TOUR);
        open_main_screen();
    });
    // The focus ring from the keys: on the painted "Meds" button, and on a
    // menu's second entry opened with F10.
    kit::tour_add_scripted("main-screen-focus", [](kit::Driver& d) {
        sample_preferences();
        d.on(MAIN_SCREEN_DIALOG).key("Tab").key("Tab").key("Tab").shot("main-screen-focus").end(kit::END_TOUR);
        open_main_screen();
    });
    kit::tour_add_scripted("main-screen-menu-keys", [](kit::Driver& d) {
        sample_preferences();
        d.on(MAIN_SCREEN_DIALOG).key("F10").end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).key("Down").shot("main-screen-menu-keys").key("Escape");
        open_main_screen();
    });
    kit::tour_add_scripted("main-screen-menu", [](kit::Driver& d) {
        sample_preferences();
        d.on(MAIN_SCREEN_DIALOG).tap_device(25, 307).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("main-screen-menu").tap(200, 20);
        open_main_screen();
    });
    kit::tour_add_scripted("main-screen-options-menu", [](kit::Driver& d) {
        sample_preferences();
        d.on(MAIN_SCREEN_DIALOG).tap_device(78, 307).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("main-screen-options-menu").tap(200, 20);
        open_main_screen();
    });
}

}  // namespace dnv
