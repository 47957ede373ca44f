// The demonstration screens in the screenshot tour: the demo as it opens,
// a picture held down, the box over it with its message box, the popup
// menu, the calendar and the menu bar.
#include "testkit/demo_tour.h"

#include "kit/menus.h"
#include "kit/message_box.h"
#include "testkit/demo_screen.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv::kit::demo {

void register_demo_tour() {
    tour_add("kit-demo", [] {
        State st;
        open_demo(st);
    });
    tour_add_scripted("kit-demo-pressed", [](Driver& d) {
        // A line typed at the top of the notes, then the picture button held.
        d.on(DIALOG)
            .press(NOTES)
            .key(NOTES, "Ctrl+Home")
            .type(NOTES, "\nBefore bed.")
            .pen_down(100, 240)
            .shot("kit-demo-pressed")
            .pen_up(100, 240)
            .end(END_TOUR);
        State st;
        open_demo(st);
    });
    tour_add_scripted("kit-demo-box", [](Driver& d) {
        d.on(DIALOG).press(MORE).end(END_TOUR);
        d.on(BOX_DIALOG).type(BOX_AMOUNT, "25").shot("kit-demo-box").press(BOX_ASK).press(BOX_OK);
        d.on(MESSAGE_BOX).shot("kit-demo-message-box").press(ID_OK);
        State st;
        open_demo(st);
    });
    tour_add_scripted("kit-demo-record-menu", [](Driver& d) {
        d.on(DIALOG).tap(20, 10).end(END_TOUR);
        d.on(POPUP_MENU).shot("kit-demo-record-menu").tap(200, 300);
        State st;
        open_demo(st);
    });
    tour_add_scripted("kit-demo-calendar", [](Driver& d) {
        d.on(DIALOG).press(DATE_BUTTON).end(END_TOUR);
        d.on(CALENDAR_DIALOG).shot("kit-demo-calendar").press(CALENDAR_CANCEL);
        State st;
        open_demo(st);
    });
    tour_add_scripted("kit-demo-menu-bar", [](Driver& d) {
        d.on(MENU_DIALOG).shot("kit-demo-menu-bar").tap_device(25, 307).end(END_TOUR);
        d.on(POPUP_MENU).shot("kit-demo-menu-bar-popup").tap(200, 100);
        State st;
        open_demo_menu(st);
    });
}

}  // namespace dnv::kit::demo
