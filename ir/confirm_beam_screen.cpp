// The confirmation before a beam; "Beam Note" writes the share note
// (ir/beam_payload.h) as it is pressed.
#include "ir/confirm_beam_screen.h"

#include "ir/beam_payload.h"
#include "kit/screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

}  // namespace

int confirm_beam(const std::string& title, const std::string& message, const std::string& action,
                 const std::string& note) {
    // The note's room, taken above the box's usual top.
    const double grown = note.empty() ? 0 : 40;
    kit::ScreenDef def;
    def.dialog = CONFIRM_BEAM_DIALOG;
    def.name = "confirm_beam";
    def.placement = kit::at(kit::du(0, 96 - grown, 140, 87 + grown));
    def.caption = title;
    def.message = message;
    def.controls = {
        kit::label(CONFIRM_BEAM_MESSAGE, message, kit::du(6, 16, 128, 52)),
        kit::button(CONFIRM_BEAM_ACTION, action, kit::du(22, 72 + grown, 40, 12)),
        kit::button(CONFIRM_BEAM_CANCEL, "Cancel", kit::du(78, 72 + grown, 40, 12)),
    };
    if (!note.empty()) def.controls.push_back(kit::label(CONFIRM_BEAM_NOTE, note, kit::du(6, 70, 128, 34)));
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, title);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (code != kit::CLICKED) return;
        if (id == CONFIRM_BEAM_ACTION) {
            // A note that cannot be written is not there to send: the beam
            // then says "File Creation Failed".
            if (action == CONFIRM_BEAM_NOTE_ACTION) (void)write_share_note();
            kit::end_screen(s, 1);
        } else if (id == CONFIRM_BEAM_CANCEL) {
            kit::end_screen(s, 0);
        }
    };
    def.default_control = CONFIRM_BEAM_ACTION;
    def.back_control = CONFIRM_BEAM_CANCEL;
    return kit::run_screen(def) == 1 ? 1 : 0;
}

}  // namespace dnv
