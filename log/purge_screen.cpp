// The log purge: "No entries found" for an empty log, else the purge screen,
// whose buttons run log_purge_old or log_purge_all (log/log_export.h).
#include "log/purge_screen.h"

#include "kit/cursor.h"
#include "kit/message_box.h"
#include "kit/pictures.h"
#include "kit/screen.h"
#include "log/log_entry.h"
#include "log/log_export.h"
#include "platform/clock.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr const char* TITLE = "Log";
constexpr const char* NOT_PURGED = "The log could not be written. Nothing was purged.";
constexpr const char* QUESTION = "Remove log entries?";
constexpr const char* PURGING = "Purging log, please wait...";
constexpr kit::Point ICON_AT{5, 30};
constexpr int ICON_WIDTH = 33;  // the question cell, drawn one pixel narrower
// The buttons hidden while a purge runs, so none can be tapped again.
constexpr int BUTTONS[] = {PURGE_OLD, PURGE_ALL, PURGE_CANCEL};

struct PurgeScreen {
    bool running = false;  // a purge runs: no icon
};

// Hides the buttons, shows the wait text, runs the purge and ends the screen with the tapped
// button's id. The screen ends this way even when the purge failed, after the error box.
void run_purge(kit::Screen& s, PurgeScreen& st, int button) {
    for (int id : BUTTONS) kit::show_control(s, id, false);
    kit::set_text(s, PURGE_LABEL, PURGING);
    // Set before paint_now so that the immediate repaint leaves out the icon and shows only the
    // wait text while log_purge blocks.
    st.running = true;
    kit::paint_now(s);
    const kit::Cursor before = kit::show_wait_cursor();
    // One reading of the clock decides which entries are old.
    const Purge purged = log_purge(button == PURGE_ALL, now_variant());
    kit::restore_cursor(before);
    if (purged == Purge::FAILED) kit::message_box(NOT_PURGED, TITLE, kit::MB_OK, kit::ICON_ERROR);
    // Cleared before redraw so the frame is repainted in its normal state before the screen
    // closes.
    st.running = false;
    kit::redraw(s);
    kit::end_screen(s, button);
}

void paint(kit::Screen& s, const PurgeScreen& st, kit::Canvas& c) {
    kit::draw_screen_frame(s, c);
    kit::draw_title_bar(c, TITLE);
    // While running, only the frame and title are drawn.
    if (st.running) return;
    // The question icon's column in picture 151: the icon size times PROMPT_QUESTION gives its
    // left edge, and ICON_WIDTH sets its width.
    const int cell = kit::PROMPT_ICON_SIZE * kit::PROMPT_QUESTION;
    kit::draw_picture_part(c, 151, {cell, 0, cell + ICON_WIDTH, kit::PROMPT_ICON_SIZE}, ICON_AT);
}

}  // namespace

int purge_screen() {
    PurgeScreen st;
    kit::ScreenDef def;
    def.dialog = PURGE_DIALOG;
    def.name = "purge";
    def.placement = kit::at(kit::du(0, 101, 140, 66));
    def.controls = {
        kit::button(PURGE_OLD, ">10 days old", kit::du(5, 51, 56, 11)),
        kit::button(PURGE_ALL, "All", kit::du(68, 51, 26, 11)),
        kit::button(PURGE_CANCEL, "Cancel", kit::du(101, 51, 33, 11)),
        kit::label(PURGE_LABEL, QUESTION, kit::du(38, 26, 99, 12)),
    };
    // The question in the program's bold font.
    def.on_init = [&](kit::Screen& s) { kit::set_control_font(s, PURGE_LABEL, kit::FONT_A); };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) { paint(s, st, c); };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        // Any notification other than a click is ignored.
        if (code != kit::CLICKED) return;
        if (id == PURGE_OLD || id == PURGE_ALL) run_purge(s, st, id);
        if (id == PURGE_CANCEL) kit::end_screen(s, PURGE_CANCEL);
    };
    // The back action ends the screen as Cancel does, so nothing is purged.
    def.back_control = PURGE_CANCEL;
    return kit::run_screen(def);
}

int purge_log_command() {
    // A count below 1 covers an empty log; the purge screen is never opened for it.
    if (log_entry_count() < 1) {
        kit::message_box("No entries found", "Dosanova", kit::MB_OK);
        return 0;
    }
    return purge_screen();
}

}  // namespace dnv
