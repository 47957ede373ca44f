// The message box: its size follows its text, wrapped at the box's width.
#include "kit/message_box.h"

#include <QFontMetrics>

#include <algorithm>

#include "kit/convert.h"
#include "kit/fonts.h"
#include "kit/pictures.h"
#include "kit/qt_internal.h"
#include "kit/screen.h"

namespace dnv::kit {

// The box is a screen built on the spot: the height is measured from the text, the buttons are
// placed from the height, and then the screen is run modally until a button ends it.
int message_box(const std::string& text, const std::string& caption, MessageButtons buttons, MessageIcon icon) {
    ensure_app();
    constexpr int kWidth = 224;
    constexpr int kButtonWidth = 64;
    constexpr int kButtonHeight = 22;
    const bool has_icon = icon != ICON_NONE;
    const int text_left = has_icon ? 8 + PROMPT_ICON_SIZE + 8 : 10;
    const int text_width = kWidth - text_left - 10;
    const QFontMetrics fm(qt_font(FONT_DIALOG));
    // The text is measured as it will be drawn: CRLF converted and '&' prefixes stripped, wrapped
    // at text_width; 2000 is only a height bound for measuring.
    const QRect bounds =
        fm.boundingRect(QRect(0, 0, text_width, 2000), Qt::TextWordWrap, strip_prefix(from_crlf(qs(text))));
    const int body = std::max(has_icon ? PROMPT_ICON_SIZE : 0, bounds.height());
    // This is the 20-pixel title bar, a 10 margin, the body and a 12 gap; for a 32-pixel body that
    // gives 74, and a height of 74 + 22 + 10 = 106.
    const int buttons_top = 20 + 10 + body + 12;
    const int height = std::min(DEVICE_HEIGHT, buttons_top + kButtonHeight + 10);
    const Rect text_rect = px(text_left, 30, text_width, body);

    ScreenDef def;
    def.dialog = MESSAGE_BOX;
    def.name = "message_box";
    def.caption = caption;
    def.message = text;
    def.placement = at(px((DEVICE_WIDTH - kWidth) / 2, (DEVICE_HEIGHT - height) / 2, kWidth, height));
    if (buttons == MB_OK_CANCEL) {
        const int gap = 12;
        // (224 - 2*64 - 12) / 2 = 42, so OK is at 42 and Cancel at 118.
        const int left = (kWidth - 2 * kButtonWidth - gap) / 2;
        def.controls.push_back(button(ID_OK, "OK", px(left, buttons_top, kButtonWidth, kButtonHeight)));
        def.controls.push_back(
            button(ID_CANCEL, "Cancel", px(left + kButtonWidth + gap, buttons_top, kButtonWidth, kButtonHeight)));
        def.shortcuts = {{"Return", ID_OK}, {"Escape", ID_CANCEL}};
    } else {
        def.controls.push_back(
            button(ID_OK, "OK", px((kWidth - kButtonWidth) / 2, buttons_top, kButtonWidth, kButtonHeight)));
        def.shortcuts = {{"Return", ID_OK}, {"Escape", ID_OK}};
    }
    int cell = -1;
    switch (icon) {
    case ICON_ERROR: cell = PROMPT_ERROR; break;
    case ICON_INFORMATION: cell = PROMPT_INFORMATION; break;
    case ICON_WARNING: cell = PROMPT_WARNING; break;
    case ICON_QUESTION: cell = PROMPT_QUESTION; break;
    case ICON_NONE: break;
    }
    // Capturing by reference holds because painting only happens inside run_screen, while these
    // locals still exist.
    def.on_paint = [&](Screen&, Canvas& c) {
        frame_rect(c, px(0, 0, kWidth, height), BLACK);
        draw_title_bar(c, caption, px(0, 0, kWidth, 20));
        if (cell >= 0)
            draw_picture_part(c, 151, px(cell * PROMPT_ICON_SIZE, 0, PROMPT_ICON_SIZE, PROMPT_ICON_SIZE), {8, 30});
        draw_text(c, text, text_rect, TEXT_WORD_BREAK | (body > bounds.height() ? TEXT_VCENTER : 0u));
    };
    def.on_command = [](Screen& s, int id, int) {
        if (id == ID_OK || id == ID_CANCEL) end_screen(s, id);
    };
    const int code = run_screen(def);
    // Any other end code, such as END_CLOSED from the device window's close button when this box
    // is the only screen, gets the default answer.
    if (code == ID_OK || code == ID_CANCEL) return code;
    return buttons == MB_OK ? ID_OK : ID_CANCEL;
}

// For example, "a&b" becomes "a&&b".
std::string shown_as_is(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '&') out.push_back('&');
    }
    return out;
}

}  // namespace dnv::kit
