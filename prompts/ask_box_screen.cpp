// The program's own prompt box (dialog 147): caption, message, icon, one or
// two buttons and, on request, the tips symbol.
//
// Geometry (pixels; the box is 140 x 66 dialog units, top edge at 100 units,
// i.e. 245 x 116 pixels from y 175, clipped to the 240-pixel device):
//
//   lines shown   box top / height       message area            buttons (at least 53 x 19)
//   1..3          175 / 116              (54, 39), 180 x 14n     y 89, x 54 and x 136
//   4..11         175 - 14k / 116 + 14k  (54, 25), 180 x 14n     y 25 + 14n + 22, x 54 and x 136
//                 (k = n - 3: the box grows upward by 14 pixels a line)
//
// The buttons keep the same place above the box's bottom edge whatever the
// message: their lower edge 8 pixels above it, inside the frame (30 pixels
// below the message area would put it on the box's edge and cut both). A
// button is wider than 53 pixels only when its caption needs it, so that
// the caption keeps 4 pixels clear of the button's frame on each side.
//
// The lines are those the message box itself shows: each "\r\n" starts one,
// and a line too long for the box's width wraps as the box wraps it. The
// box is asked once its text is in; at most 11 count.
#include "prompts/ask_box_screen.h"

#include <algorithm>
#include <string>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "platform/text.h"

namespace dnv {
namespace {

constexpr int CAPTION_CHARS = 24;
constexpr int MESSAGE_CHARS = 150;
constexpr int BUTTON_CHARS = 9;

constexpr int LINE_HEIGHT = 14;
constexpr int MAX_LINES = 11;
constexpr int MESSAGE_LEFT = 54;
constexpr int MESSAGE_WIDTH = 180;
constexpr int BUTTON_WIDTH = kit::du(30);   // 53
constexpr int BUTTON_HEIGHT = kit::du(11);  // 19
constexpr int SECOND_LEFT = 136;
// The buttons' top edge lies this far above the box's bottom edge: 19
// pixels of button and 8 of margin, as in the three-line box (89 of 116).
constexpr int BUTTONS_ABOVE_BOTTOM = BUTTON_HEIGHT + 8;
// Room a button keeps between its caption and its frame, on each side.
constexpr int CAPTION_MARGIN = 4;
constexpr int BUTTON_FRAME = 1;
constexpr kit::Rect TIPS_TAP{221, 1, 239, 19};
constexpr kit::Point ICON_AT{5, 30};

// The message's own font: the dialog font at 12 pixels. Its lines lie 13
// pixels apart, inside the 14 pixels a line that the box is sized by; a
// message longer than 11 lines shows the top of its twelfth line beneath
// the eleventh.
constexpr kit::FontSpec MESSAGE_FONT{"Tahoma", 12, 400};

// Where the box and its parts lie for a message of `lines` lines: the box
// in device pixels, the rest in its client pixels.
struct Layout {
    kit::Rect box;
    kit::Rect message;
    kit::Rect first;
    kit::Rect second;
};

// A button's width: 53 pixels, or more when its caption needs them, up to
// `most` (the first stops short of the second, the second of the device's
// edge).
int button_width(const std::string& caption, int most) {
    return std::clamp(kit::text_width(caption) + 2 * (CAPTION_MARGIN + BUTTON_FRAME), BUTTON_WIDTH, most);
}

Layout layout_for(int lines, int first_width, int second_width) {
    Layout l;
    const kit::Rect base = kit::du(0, 100, 140, 66);
    const int grow = lines > 3 ? LINE_HEIGHT * (lines - 3) : 0;
    l.box = {base.left, base.top - grow, base.right, base.bottom};
    const int buttons_top = l.box.height() - BUTTONS_ABOVE_BOTTOM;
    l.message = kit::px(MESSAGE_LEFT, lines <= 3 ? 39 : 25, MESSAGE_WIDTH, LINE_HEIGHT * lines);
    l.first = kit::px(MESSAGE_LEFT, buttons_top, first_width, BUTTON_HEIGHT);
    l.second = kit::px(SECOND_LEFT, buttons_top, second_width, BUTTON_HEIGHT);
    return l;
}

// Sizes the box to the lines the message box shows its text in.
void fit_to_message(kit::Screen& s, int first_width, int second_width) {
    const Layout l =
        layout_for(std::clamp(kit::text_lines(s, ASK_BOX_MESSAGE), 1, MAX_LINES), first_width, second_width);
    kit::move_screen(s, l.box);
    kit::move_control(s, ASK_BOX_MESSAGE, l.message);
    kit::move_control(s, ASK_BOX_FIRST, l.first);
    kit::move_control(s, ASK_BOX_SECOND, l.second);
    kit::select_text(s, ASK_BOX_MESSAGE, 0, 0);  // shown from its first line
}

}  // namespace

int ask_box(const std::string& caption_in, const std::string& message_in, int icon, const std::string& first_in,
            const std::string& second_in, bool tips) {
    const std::string caption = utf8_prefix(caption_in, CAPTION_CHARS);
    const std::string message = utf8_prefix(message_in, MESSAGE_CHARS);
    const std::string first = utf8_prefix(first_in, BUTTON_CHARS);
    const std::string second = utf8_prefix(second_in, BUTTON_CHARS);
    const int first_width = button_width(first, SECOND_LEFT - CAPTION_MARGIN - MESSAGE_LEFT);
    const int second_width = button_width(second, kit::DEVICE_WIDTH - CAPTION_MARGIN - SECOND_LEFT);
    const Layout one_line = layout_for(1, first_width, second_width);

    kit::ScreenDef def;
    def.dialog = ASK_BOX_DIALOG;
    def.name = "ask_box";
    def.caption = caption;
    def.message = message;
    def.placement = kit::at(one_line.box);
    def.controls = {
        kit::edit(ASK_BOX_MESSAGE, one_line.message, kit::MULTILINE | kit::READ_ONLY),
        kit::button(ASK_BOX_FIRST, first, one_line.first),
        kit::button(ASK_BOX_SECOND, second, one_line.second, second.empty() ? kit::HIDDEN : 0u),
        kit::area(ASK_BOX_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips", tips ? 0u : kit::HIDDEN),
    };
    // Enter gives the first answer, Escape the second (the one that changes
    // nothing), or the only one.
    def.default_control = ASK_BOX_FIRST;
    def.back_control = second.empty() ? ASK_BOX_FIRST : ASK_BOX_SECOND;
    def.on_init = [&](kit::Screen& s) {
        kit::set_control_font(s, ASK_BOX_MESSAGE, MESSAGE_FONT);
        kit::set_text(s, ASK_BOX_MESSAGE, message);
        fit_to_message(s, first_width, second_width);
        kit::set_name(s, ASK_BOX_MESSAGE, caption);
        kit::set_focus(s, ASK_BOX_FIRST);
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, caption);
        if (icon >= 0 && icon <= 3) {
            const int cell = kit::PROMPT_ICON_SIZE;
            kit::draw_picture_part(c, 151, {icon * cell, 0, icon * cell + cell, cell}, ICON_AT);
        }
        if (tips) kit::draw_tips_symbol(c, {220, 0});
    };
    def.on_pen_down = [&](kit::Screen&, kit::Point p) {
        if (tips && TIPS_TAP.contains_inclusive(p)) show_tip(TIP_TAKE_NOW);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == ASK_BOX_FIRST && code == kit::CLICKED) kit::end_screen(s, 1);
        if (id == ASK_BOX_SECOND && code == kit::CLICKED) kit::end_screen(s, 0);
        if (id == ASK_BOX_TIPS_AREA && code == kit::CLICKED) show_tip(TIP_TAKE_NOW);
    };
    // Closed any other way (the window, a test's watchdog, the tour): the
    // second answer, the one that changes nothing.
    return kit::run_screen(def) == 1 ? 1 : 0;
}

}  // namespace dnv
