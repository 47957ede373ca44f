// The preference screens in the screenshot tour: the Preferences screen,
// its PIN refused, the PIN keypad with two digits in, and the banner's
// password prompt and editor over the Preferences screen.
#include "prefs/prefs_tour.h"

#include <string>

#include "kit/message_box.h"
#include "platform/settings.h"
#include "prefs/banner_screen.h"
#include "prefs/pin_lock_screen.h"
#include "prefs/preferences.h"
#include "prefs/preferences_screen.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_prefs_tour() {
    kit::tour_add("preferences", [] { preferences_screen(); });
    kit::tour_add_scripted("preferences-security", [](kit::Driver& d) {
        d.on(PREFERENCES_DIALOG)
            .check(PREFS_SECURITY, true)
            .type(PREFS_PIN_BOX, "12")
            .shot("preferences-security")
            .press(PREFS_OK)
            .end(kit::END_TOUR);
        d.on(kit::MESSAGE_BOX).shot("preferences-pin-short").press(kit::ID_OK);
        preferences_screen();
    });
    kit::tour_add_scripted("pin-keypad", [](kit::Driver& d) {
        Preferences p;
        prefs_load(p);
        const std::string before = p.pin;
        p.pin = "2468";
        (void)prefs_save(p);  // the tour's own folder
        d.on(PIN_BACKGROUND_DIALOG);
        d.on(PIN_KEYPAD_DIALOG)
            .press(pin_digit_key('1'))
            .press(pin_digit_key('2'))
            .shot("pin-keypad")
            .press(PIN_CANCEL);
        pin_lock();
        p.pin = before;
        (void)prefs_save(p);
    });
    // The banner prompt and editor over the Preferences screen, as they
    // open from its "Banner" button.
    kit::tour_add_scripted("banner-password", [](kit::Driver& d) {
        d.on(PREFERENCES_DIALOG).press(PREFS_BANNER).end(kit::END_TOUR);
        d.on(BANNER_PASSWORD_DIALOG).type(BANNER_PASSWORD_BOX, "secret").shot("banner-password").end(kit::END_TOUR);
        preferences_screen();
    });
    kit::tour_add_scripted("banner-editor", [](kit::Driver& d) {
        d.on(PREFERENCES_DIALOG).press(PREFS_BANNER).end(kit::END_TOUR);
        d.on(BANNER_PASSWORD_DIALOG).type(BANNER_PASSWORD_BOX, settings().banner_password).press(BANNER_OK);
        d.on(BANNER_EDITOR_DIALOG).shot("banner-editor").end(kit::END_TOUR);
        preferences_screen();
    });
}

}  // namespace dnv
