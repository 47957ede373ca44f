// The Tips screen (dialog 136): the strings of a tip, one after the other.
#include "help/tips_screen.h"

#include <string>
#include <vector>

#include "help/tips.h"
#include "kit/screen.h"
#include "platform/text.h"

namespace dnv {
namespace {

// The first string goes into a buffer of 5120 characters, its terminator
// included.
constexpr int FIRST_STRING_CHARS = 5119;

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
        kit::set_name(s, TIPS_TEXT, "Tips");
    };
    def.on_paint = [](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, "Tips"); };
    def.default_control = TIPS_DONE;
    def.back_control = TIPS_DONE;
    def.on_command = [](kit::Screen& s, int id, int code) {
        if (id == TIPS_DONE && code == kit::CLICKED) kit::end_screen(s, TIPS_DONE);
    };
    kit::run_screen(def);
}

}  // namespace dnv
