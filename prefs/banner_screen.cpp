// The banner's password prompt (dialog 145) and editor (dialog 146).
//
// The banner is stored as its three lines joined by "@", so the editor's
// boxes refuse "@": a line holding one would read back as more lines.
// The password is the installation's banner_password setting; what is typed
// is compared and forgotten, never shown (the box shows asterisks) nor
// written anywhere.
//
// Prompt (a box; controls in dialog units):   Editor:
//   title bar "Enter Password"                  title bar "Banner"
//        [ ******** 1092 ]                      [ line 1   1092 ]
//        - - - - - - - - -                      - - - - - - - - -
//             [ OK 1025 ]                       [ line 2   1093 ]  ...
//                                                     [ OK 1025 ]
#include "prefs/banner_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "kit/message_box.h"
#include "kit/screen.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "prefs/preferences.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr int LINE_BOXES[3] = {BANNER_LINE_1, BANNER_LINE_2, BANNER_LINE_3};
constexpr int PASSWORD_LIMIT = 19;

constexpr kit::Rect PASSWORD_RECT = kit::du(20, 17, 97, 12);

kit::Rect line_rect(int i) { return kit::du(10, 17 + 20 * i, 117, 12); }

// Equal texts, compared over their whole length whatever they hold.
bool same_secret(const std::string& a, const std::string& b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

// Removes every "@" from a line box, keeping the caret where it was among
// the characters that stay. Positions count UTF-16 units, as the box does.
void refuse_at_sign(kit::Screen& s, int id) {
    const std::string text = kit::text(s, id);
    if (text.find('@') == std::string::npos) return;
    const int caret = kit::selection(s, id).end;
    std::string kept;
    int position = 0;
    int removed_before = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (text[i] == '@') {
            if (position < caret) ++removed_before;
        } else {
            kept.append(text, i, length);
        }
        position += length == 4 ? 2 : 1;
        i += length;
    }
    kit::set_text(s, id, kept);
    kit::select_text(s, id, caret - removed_before, caret - removed_before);
}

}  // namespace

void banner_password_prompt() {
    kit::ScreenDef def;
    def.dialog = BANNER_PASSWORD_DIALOG;
    def.name = "banner_password";
    def.placement = kit::at(kit::px(0, 60, 240, 90));
    def.controls = {
        // An installation may set a longer password than the box usually
        // takes; the box then takes that many, or the password could never
        // be typed.
        kit::edit(BANNER_PASSWORD_BOX, PASSWORD_RECT, kit::PASSWORD,
                  std::max(PASSWORD_LIMIT, static_cast<int>(utf8_length(settings().banner_password)))),
        kit::button(BANNER_OK, "OK", kit::du(52, 35, 33, 12)),
    };
    def.on_init = [](kit::Screen& s) { kit::set_focus(s, BANNER_PASSWORD_BOX); };
    def.on_paint = [](kit::Screen& s, kit::Canvas& c) {
        kit::draw_title_bar(c, "Enter Password");
        kit::draw_dashed_line(c, {PASSWORD_RECT.left, PASSWORD_RECT.bottom + 1},
                              {PASSWORD_RECT.right, PASSWORD_RECT.bottom + 1});
        kit::draw_screen_frame(s, c);
    };
    def.on_command = [](kit::Screen& s, int id, int code) {
        if (id != BANNER_OK || code != kit::CLICKED) return;
        std::string typed = kit::text(s, BANNER_PASSWORD_BOX);
        kit::set_text(s, BANNER_PASSWORD_BOX, "");
        const bool right = same_secret(typed, settings().banner_password);
        typed.assign(typed.size(), '\0');
        // A wrong password closes the prompt without a word.
        if (right) banner_editor();
        kit::end_screen(s, BANNER_OK);
    };
    def.default_control = BANNER_OK;
    def.back_control = BANNER_OK;
    kit::run_screen(def);
}

void banner_editor() {
    bool cleaning = false;
    kit::ScreenDef def;
    def.dialog = BANNER_EDITOR_DIALOG;
    def.name = "banner_editor";
    def.placement = kit::at(kit::px(0, 40, 240, 170));
    for (int i = 0; i < 3; ++i)
        def.controls.push_back(
            kit::edit(LINE_BOXES[i], line_rect(i), kit::CENTER, static_cast<int>(BANNER_LINE_MAX)));
    def.controls.push_back(kit::button(BANNER_OK, "OK", kit::du(52, 79, 33, 12)));
    def.on_init = [](kit::Screen& s) {
        // A stored third line may hold further "@" (a banner not written
        // here): the box drops them at once, showing what "OK" will keep.
        const std::array<std::string, 3> lines = banner_lines(preferences.banner);
        for (int i = 0; i < 3; ++i) kit::set_text(s, LINE_BOXES[i], cp1252_to_utf8(lines[i]));
        kit::set_focus(s, LINE_BOXES[0]);
    };
    def.on_paint = [](kit::Screen& s, kit::Canvas& c) {
        kit::draw_title_bar(c, "Banner");
        for (int i = 0; i < 3; ++i) {
            const kit::Rect r = line_rect(i);
            kit::draw_dashed_line(c, {r.left, r.bottom + 1}, {r.right, r.bottom + 1});
        }
        kit::draw_screen_frame(s, c);
    };
    def.on_command = [&cleaning](kit::Screen& s, int id, int code) {
        if (code == kit::EDIT_CHANGED && !cleaning) {
            for (int box : LINE_BOXES)
                if (id == box) {
                    cleaning = true;
                    refuse_at_sign(s, id);
                    cleaning = false;
                }
            return;
        }
        if (id != BANNER_OK || code != kit::CLICKED) return;
        std::array<std::string, 3> lines;
        for (int i = 0; i < 3; ++i) lines[i] = utf8_to_cp1252(kit::text(s, LINE_BOXES[i]));
        preferences.banner = banner_join(lines);
        if (!prefs_save())
            kit::message_box("The banner could not be saved.", "Banner", kit::MB_OK, kit::ICON_ERROR);
        kit::end_screen(s, BANNER_OK);
    };
    def.default_control = BANNER_OK;
    def.back_control = BANNER_OK;
    kit::run_screen(def);
}

}  // namespace dnv
