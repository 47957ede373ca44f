// The About screen (dialog 143).
#include "help/about_screen.h"

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/pictures.h"
#include "kit/screen.h"

namespace dnv {
namespace {

// Picture number handed to kit::draw_picture in on_paint; it is drawn last, above the title bar
// and the tips symbol.
constexpr int LOGO = 150;
constexpr kit::Point LOGO_AT{166, 186};  // 64 x 64, lower right
// Hit area of the tips symbol, edges included. The pen-down test and the ABOUT_TIPS_AREA control
// both use it, but the symbol's drawn corner {220, 0} is set apart in on_paint, so a change here
// must be matched there.
constexpr kit::Rect TIPS_TAP{220, 0, 239, 20};

const char* const kAboutText =
    "Version:  2.5\r\n"
    "\r\n"
    "Application development by:\r\n"
    "The Dosanova developers\r\n"
    "\r\n"
    "A reminder for medications and health tasks: dose times, a log of every dose, "
    "pill supply and emergency information.";

}  // namespace

// Builds the screen description and hands it to kit::run_screen. The only exit the handlers give
// is a click on OK.
void about_screen() {
    kit::ScreenDef def;
    def.dialog = ABOUT_DIALOG;
    def.name = "about";
    def.controls = {
        kit::label(ABOUT_TEXT, kAboutText, kit::du(6, 17, 125, 84), kit::NO_PREFIX),
        kit::button(ABOUT_OK, "OK", kit::du(53, 152, 30, 11)),
    };
    def.on_paint = [](kit::Screen&, kit::Canvas& c) {
        kit::draw_title_bar(c, "About Dosanova");
        kit::draw_tips_symbol(c, {220, 0});
        kit::draw_picture(c, LOGO, LOGO_AT);
    };
    def.on_pen_down = [](kit::Screen&, kit::Point p) {
        // A pen-down inside TIPS_TAP opens the main help, tip 14 (strings 40089 and 40090), above
        // this screen. show_tip returns when the Tips screen closes, and About stays open.
        if (TIPS_TAP.contains_inclusive(p)) show_tip(TIP_MAIN_HELP);
    };
    def.on_command = [](kit::Screen& s, int id, int code) {
        // Only a CLICKED notification from OK ends the screen, with ABOUT_OK as its result; every
        // other command is ignored.
        if (id == ABOUT_OK && code == kit::CLICKED) kit::end_screen(s, ABOUT_OK);
    };
    def.default_control = ABOUT_OK;
    def.back_control = ABOUT_OK;
    // Appended after the label and the button, so it is the third control. It offers the tips
    // symbol as a "Tips" button over the same rectangle that on_pen_down tests.
    def.controls.push_back(kit::area(ABOUT_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips", kit::TAP));
    kit::run_screen(def);
}

}  // namespace dnv
