// The text prompts: one line (dialog 126) and a note of several lines
// (dialog 138), each a box from 40 dialog units down with "Done".
#include "prompts/text_prompt_screen.h"

#include <string>

#include "kit/input_panel.h"
#include "kit/screen.h"
#include "platform/text.h"
#include "prompts/prompt_title.h"

namespace dnv {
namespace {

constexpr int TEXT_KEPT = 49;
constexpr int NOTES_TYPED = 100;
constexpr int NOTES_KEPT = 99;

// At most `n` characters of multi-line text ("\r\n" counts two); a line
// break cut in half is dropped whole.
std::string cut_notes(const std::string& text, int n) {
    std::string out = utf8_prefix(text, n);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

}  // namespace

void text_prompt(const std::string& title_in, std::string& text, int limit) {
    const std::string title = prompt_title(title_in);
    std::string content = text;  // the box's content, kept as it changes
    bool ready = false;
    kit::ScreenDef def;
    def.dialog = TEXT_PROMPT_DIALOG;
    def.name = "text_prompt";
    def.placement = kit::at(kit::du(0, 40, 140, 66));
    def.controls = {
        // 19 pixels high, so that the dashed line at y 59 shows beneath it.
        kit::edit(TEXT_PROMPT_BOX, kit::du(7, 22, 124, 11)),
        kit::button(TEXT_PROMPT_DONE, "Done", kit::du(52, 49, 30, 11)),
    };
    def.on_init = [&](kit::Screen& s) {
        kit::set_text(s, TEXT_PROMPT_BOX, text);
        kit::set_limit(s, TEXT_PROMPT_BOX, limit);
        kit::select_text(s, TEXT_PROMPT_BOX, 0, -1);
        kit::set_focus(s, TEXT_PROMPT_BOX);
        kit::set_name(s, TEXT_PROMPT_BOX, title);
        kit::raise_input_panel();
        content = kit::text(s, TEXT_PROMPT_BOX);
        ready = true;
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, title);
        kit::draw_dashed_line(c, {5, 59}, {230, 59});
    };
    def.default_control = TEXT_PROMPT_DONE;
    def.back_control = TEXT_PROMPT_DONE;
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == TEXT_PROMPT_BOX && code == kit::EDIT_CHANGED && ready) content = kit::text(s, TEXT_PROMPT_BOX);
        if (id == TEXT_PROMPT_DONE && code == kit::CLICKED) {
            content = kit::text(s, TEXT_PROMPT_BOX);
            kit::end_screen(s, TEXT_PROMPT_DONE);
        }
    };
    kit::run_screen(def);
    // No cancel: however the screen closed, the box's content is the answer.
    text = utf8_prefix(content, TEXT_KEPT);
    kit::lower_input_panel();
}

void notes_prompt(const std::string& title_in, std::string& text) {
    const std::string title = prompt_title(title_in);
    std::string content = text;
    bool ready = false;
    kit::ScreenDef def;
    def.dialog = NOTES_PROMPT_DIALOG;
    def.name = "notes_prompt";
    def.placement = kit::at(kit::du(0, 40, 140, 66));
    def.controls = {
        kit::edit(NOTES_PROMPT_BOX, kit::du(7, 15, 124, 32), kit::MULTILINE | kit::BORDER | kit::VSCROLL),
        kit::button(NOTES_PROMPT_DONE, "Done", kit::du(52, 49, 30, 11)),
    };
    def.on_init = [&](kit::Screen& s) {
        kit::set_text(s, NOTES_PROMPT_BOX, text);
        kit::set_limit(s, NOTES_PROMPT_BOX, NOTES_TYPED);
        kit::select_text(s, NOTES_PROMPT_BOX, 0, -1);
        kit::set_focus(s, NOTES_PROMPT_BOX);
        kit::set_name(s, NOTES_PROMPT_BOX, title);
        kit::raise_input_panel();
        content = kit::text(s, NOTES_PROMPT_BOX);
        ready = true;
    };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, title);
    };
    // Enter starts a new line in the notes; Escape is "Done".
    def.back_control = NOTES_PROMPT_DONE;
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == NOTES_PROMPT_BOX && code == kit::EDIT_CHANGED && ready) content = kit::text(s, NOTES_PROMPT_BOX);
        if (id == NOTES_PROMPT_DONE && code == kit::CLICKED) {
            content = kit::text(s, NOTES_PROMPT_BOX);
            kit::end_screen(s, NOTES_PROMPT_DONE);
        }
    };
    kit::run_screen(def);
    text = cut_notes(content, NOTES_KEPT);
    kit::lower_input_panel();
}

}  // namespace dnv
