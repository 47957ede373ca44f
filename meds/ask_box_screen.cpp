// The program's own prompt box (dialog 147): caption, message, icon, one or
// two buttons and, on request, the tips symbol.
//
// Geometry (pixels; the box is 140 x 66 dialog units, top edge at 100 units,
// i.e. 245 x 116 pixels from y 175, clipped to the 240-pixel device):
//
//   lines counted   box top / height       message area            buttons (53 x 19)
//   1..3            175 / 116              (54, 39), 180 x 14n     y 89, x 54 and x 136
//   4..11           175 - 14k / 116 + 14k  (54, 25), 180 x 14n     y 25 + 14n + 30, x 54 and x 136
//                   (k = n - 3: the box grows upward by 14 pixels a line)
//
// The lines counted are the lines the message fills in its area: each
// "\r\n" starts one, and a line too long for the area's width wraps at word
// boundaries, as the read-only multi-line box wraps it. At most 11 count.
#include <algorithm>
#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/driver.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "kit/tour.h"
#include "platform/text.h"
#include "meds/ask_box.h"

namespace dnv {
namespace {

constexpr int DIALOG = 147;
constexpr int MESSAGE = 1092;
constexpr int FIRST = 1098;
constexpr int SECOND = 1099;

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
constexpr kit::Rect TIPS_TAP{221, 1, 239, 19};
constexpr kit::Point ICON_AT{5, 30};

// The message's own font: the dialog font, in a size whose lines are the
// box's 14 pixels apart.
constexpr kit::FontSpec MESSAGE_FONT{"Tahoma", 12, 400};

AskBoxLayout g_last_layout;


// Splits at "\r\n" (a lone "\r" or "\n" breaks a line too).
std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.emplace_back();
        } else {
            out.back() += ch;
        }
    }
    return out;
}

// Lines one paragraph takes at `width` pixels: greedy word wrap; a word wider
// than the line is broken between characters.
int wrapped_lines(const std::string& para, int width) {
    if (para.empty()) return 1;
    int lines = 1;
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
        // The next word with the blanks before it.
        size_t j = i;
        while (j < para.size() && para[j] == ' ') ++j;
        while (j < para.size() && para[j] != ' ') ++j;
        const std::string piece = para.substr(i, j - i);
        const std::string candidate = line + piece;
        if (line.empty() || kit::text_width(candidate, MESSAGE_FONT) <= width) {
            line = candidate;
        } else {
            ++lines;
            size_t start = piece.find_first_not_of(' ');
            line = start == std::string::npos ? std::string() : piece.substr(start);
        }
        // A word wider than a whole line goes on over further lines.
        while (!line.empty() && kit::text_width(line, MESSAGE_FONT) > width) {
            size_t fit = 0;
            for (size_t k = 1; k <= line.size(); ++k) {
                if ((k < line.size()) && (static_cast<unsigned char>(line[k]) & 0xC0) == 0x80) continue;
                if (kit::text_width(line.substr(0, k), MESSAGE_FONT) > width) break;
                fit = k;
            }
            if (fit == 0) fit = 1;
            line = line.substr(fit);
            ++lines;
        }
        i = j;
    }
    return lines;
}

// The message's lines as its area shows them, at most 11.
int count_lines(const std::string& message) {
    // The box's text starts a few pixels inside its frame on either side.
    const int width = MESSAGE_WIDTH - 8;
    int lines = 0;
    for (const std::string& p : paragraphs(message)) {
        lines += wrapped_lines(p, width);
        if (lines >= MAX_LINES) return MAX_LINES;
    }
    return std::max(lines, 1);
}

AskBoxLayout layout_for(int lines, bool second_shown) {
    AskBoxLayout l;
    l.lines = lines;
    l.second_shown = second_shown;
    const kit::Rect base = kit::du(0, 100, 140, 66);
    const int grow = lines > 3 ? LINE_HEIGHT * (lines - 3) : 0;
    l.box = {base.left, base.top - grow, base.right, base.bottom};
    int buttons_top = kit::du(51);
    if (lines <= 3) {
        l.message = kit::px(MESSAGE_LEFT, 39, MESSAGE_WIDTH, LINE_HEIGHT * lines);
    } else {
        l.message = kit::px(MESSAGE_LEFT, 25, MESSAGE_WIDTH, LINE_HEIGHT * lines);
        buttons_top = l.message.bottom + 30;
    }
    l.first = kit::px(MESSAGE_LEFT, buttons_top, BUTTON_WIDTH, BUTTON_HEIGHT);
    l.second = kit::px(SECOND_LEFT, buttons_top, BUTTON_WIDTH, BUTTON_HEIGHT);
    return l;
}

}  // namespace

AskBoxLayout last_ask_box_layout() { return g_last_layout; }

int ask_box(const std::string& caption_in, const std::string& message_in, int icon, const std::string& first_in,
            const std::string& second_in, bool tips) {
    const std::string caption = utf8_prefix(caption_in, CAPTION_CHARS);
    const std::string message = utf8_prefix(message_in, MESSAGE_CHARS);
    const std::string first = utf8_prefix(first_in, BUTTON_CHARS);
    const std::string second = utf8_prefix(second_in, BUTTON_CHARS);
    const AskBoxLayout layout = layout_for(count_lines(message), !second.empty());

    kit::ScreenDef def;
    def.dialog = DIALOG;
    def.name = "ask_box";
    def.placement = kit::at(layout.box);
    def.controls = {
        kit::edit(MESSAGE, layout.message, kit::MULTILINE | kit::READ_ONLY),
        kit::button(FIRST, first, layout.first),
        kit::button(SECOND, second, layout.second, second.empty() ? kit::HIDDEN : 0u),
    };
    def.on_init = [&](kit::Screen& s) {
        kit::set_control_font(s, MESSAGE, MESSAGE_FONT);
        kit::set_text(s, MESSAGE, message);
        kit::describe_screen(s, caption, message);
        // What the screen really placed, for tests and the tour.
        g_last_layout.lines = layout.lines;
        g_last_layout.box = kit::screen_rect(s);
        g_last_layout.message = kit::control_rect(s, MESSAGE);
        g_last_layout.first = kit::control_rect(s, FIRST);
        g_last_layout.second = kit::control_rect(s, SECOND);
        g_last_layout.second_shown = kit::control_shown(s, SECOND);
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        const kit::Size size = kit::client_size(s);
        kit::frame_rect(c, {0, 0, std::min(size.width, kit::DEVICE_WIDTH), size.height});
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
        if (id == FIRST && code == kit::CLICKED) kit::end_screen(s, 1);
        if (id == SECOND && code == kit::CLICKED) kit::end_screen(s, 0);
    };
    // Closed any other way (the window, a test's watchdog, the tour): the
    // second answer, the one that changes nothing.
    return kit::run_screen(def) == 1 ? 1 : 0;
}

void register_ask_box_tour() {
    kit::tour_add("ask-box-question", [] {
        ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true);
    });
    kit::tour_add("ask-box-warning", [] {
        ask_box("PRN", "No more doses allowed today.", ASK_WARNING, "OK", "", false);
    });
    kit::tour_add("ask-box-long", [] {
        ask_box("Take PRN Dose Now?",
                "Aspirin 81mg\r\nTake with water.\r\nTake with food.\r\nDo not lie down for 30 min.\r\n"
                "No other pain relievers.\r\nStop if your stomach hurts.",
                ASK_QUESTION, "Take Now", "No", false);
    });
    kit::tour_add_scripted("ask-box-tips", [](kit::Driver& d) {
        d.on(147).tap(230, 10).end(kit::END_TOUR);
        d.on(136).shot("ask-box-tips").press(1030);
        ask_box("DaZovi", "Are you sure you want to take this dose early?", ASK_QUESTION, "Yes", "No", true);
    });
}

}  // namespace dnv
