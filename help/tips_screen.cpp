// The Tips screen (dialog 136) and the About screen (dialog 143).
#include "help/tips_screen.h"

#include <string>
#include <vector>

#include "help/tips.h"
#include "kit/driver.h"
#include "kit/screen.h"
#include "kit/tour.h"
#include "platform/text.h"

namespace dnv {
namespace {

// The first string goes into a buffer of 5120 characters, its terminator
// included.
constexpr int FIRST_STRING_CHARS = 5119;

constexpr int LOGO = 150;
constexpr kit::Point LOGO_AT{166, 186};  // 64 x 64, lower right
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

void show_tip(int tip_id) {
    kit::ScreenDef def;
    def.dialog = TIPS_DIALOG;
    def.name = "tips";
    def.controls = {
        kit::edit(TIPS_TEXT, kit::du(3, 14, 131, 133), kit::MULTILINE | kit::READ_ONLY | kit::VSCROLL | kit::BORDER),
        kit::button(TIPS_DONE, "Done", kit::du(53, 152, 30, 11)),
    };
    def.on_init = [&](kit::Screen& s) {
        const std::vector<int> strings = tip_strings(tip_id);
        if (!strings.empty()) {
            // The first string is the box's text; each further one is
            // inserted at the end, with nothing between them.
            kit::set_text(s, TIPS_TEXT, utf8_prefix(help_string(strings.front()), FIRST_STRING_CHARS));
            for (size_t i = 1; i < strings.size(); ++i) {
                kit::select_text(s, TIPS_TEXT, 1 << 30, -1);  // the caret to the end
                kit::replace_selection(s, TIPS_TEXT, help_string(strings[i]));
            }
        }
        kit::select_text(s, TIPS_TEXT, 0, 0);  // read from the top
    };
    def.on_paint = [](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, "Tips"); };
    def.on_command = [](kit::Screen& s, int id, int code) {
        if (id == TIPS_DONE && code == kit::CLICKED) kit::end_screen(s, TIPS_DONE);
    };
    kit::run_screen(def);
}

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
        if (TIPS_TAP.contains_inclusive(p)) show_tip(TIP_MAIN_HELP);
    };
    def.on_command = [](kit::Screen& s, int id, int code) {
        if (id == ABOUT_OK && code == kit::CLICKED) kit::end_screen(s, ABOUT_OK);
    };
    kit::run_screen(def);
}

void register_help_tour() {
    kit::tour_add("tips-welcome", [] { show_tip(TIP_WELCOME); });
    kit::tour_add("tips-main-help", [] { show_tip(TIP_MAIN_HELP); });
    kit::tour_add("about", [] { about_screen(); });
    kit::tour_add_scripted("about-tips", [](kit::Driver& d) {
        d.on(ABOUT_DIALOG).tap(230, 10).end(kit::END_TOUR);
        d.on(TIPS_DIALOG).shot("about-tips").press(TIPS_DONE);
        about_screen();
    });
}

}  // namespace dnv
