// "Log Details": one entry shown, its reason, notes and taken time edited,
// its status settled on "Done" (log/log_view.h) and the entry written back.
// The screen shows UTF-8; the log holds Windows-1252.
#include "log/log_details_screen.h"

#include <string>
#include <vector>

#include "help/tips.h"
#include "help/tips_screen.h"
#include "kit/cursor.h"
#include "kit/input_panel.h"
#include "kit/screen.h"
#include "log/log_entry.h"
#include "log/log_view.h"
#include "kit/message_box.h"
#include "log/dose_settle.h"
#include "meds/drug_fields.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/time_format.h"
#include "prompts/pick_time_screen.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr const char* TITLE = "Log Details";
constexpr const char* ENTRY_CHANGED =
    "The log was changed elsewhere while this entry was open. Your change was not saved.";
constexpr const char* NOT_WRITTEN = "The log could not be written. Your change was not saved.";
constexpr const char* PICK_TITLE = "Time Drug Taken";
constexpr const char* NOT_SET = "Not set";
constexpr const char* TIME_PICTURE = "h:mm tt";
constexpr const char* DAY_PICTURE = "MM'/'dd'/'yy";
constexpr kit::Point TIPS_SYMBOL{218, 0};
constexpr kit::Rect TIPS_TAP{219, 1, 239, 19};
constexpr int NOTES_TYPED_MAX = 99;
// A row of hyphens wider than its label: the label shows what fits. The
// label is 145 dialog units wide from 2 (to 257 pixels); it ends inside the
// screen's right frame, which it would otherwise paint over.
constexpr const char* SEPARATOR = "------------------------------------------------------------------";
constexpr kit::Rect SEPARATOR_RECT = kit::px(kit::du(2), kit::du(20), kit::DEVICE_WIDTH - 1 - kit::du(2), kit::du(8));

struct LogDetails {
    int record = 0;
    LogEntry original;  // as read: the correction is written only onto it
    LogEntry entry;
    bool read = false;      // the entry was read: only then is it written back
    std::string taken_label;
    bool panel_up = false;  // the input panel is up and the screen raised
};

std::string time_text(double time) { return format_picture(time, TIME_PICTURE); }

void set_taken_label(LogDetails& d) {
    d.taken_label = d.entry.taken_time == NO_TIME ? NOT_SET : time_text(d.entry.taken_time);
}

std::string taken_word(char kind) {
    if (kind == LOG_DRUG) return "Taken";
    if (kind == LOG_TODO) return "At";
    return "";
}

// Chooses the stored reason in the drop-down list, inserting it before
// "Edit.." when the list lacks it.
void select_reason(kit::Screen& s, const std::string& stored) {
    std::vector<std::string> entries;
    for (int row = 0; row < kit::list_count(s, LOG_DETAILS_REASON); ++row)
        entries.push_back(kit::list_text(s, LOG_DETAILS_REASON, row));
    const size_t before = entries.size();
    const int row = select_or_insert_entry(entries, cp1252_to_utf8(stored));
    if (row < 0) return;
    if (entries.size() != before) kit::list_insert(s, LOG_DETAILS_REASON, row, {entries[static_cast<size_t>(row)]});
    kit::list_select(s, LOG_DETAILS_REASON, row);
}

void open(kit::Screen& s, LogDetails& d) {
    kit::set_control_font(s, LOG_DETAILS_NAME, kit::FONT_A);  // the program's bold font
    fill_pick_combo(s, LOG_DETAILS_REASON, PICK_REASONS);
    const kit::Cursor before = kit::show_wait_cursor();
    d.read = log_read_entry(d.record, d.entry) == 1;
    d.original = d.entry;
    const LogEntry& e = d.entry;
    kit::set_text(s, LOG_DETAILS_NAME, cp1252_to_utf8(e.name));
    kit::set_text(s, LOG_DETAILS_DOSE_DAY, format_picture(e.dose_day, DAY_PICTURE));
    kit::set_text(s, LOG_DETAILS_DOSE_TIME, time_text(e.dose_time));
    kit::set_text(s, LOG_DETAILS_RECORDED, time_text(e.recorded_time));
    kit::set_text(s, LOG_DETAILS_STATUS, log_status_word(e.status));
    kit::set_text(s, LOG_DETAILS_TAKEN_WORD, taken_word(e.kind));
    kit::set_text(s, LOG_DETAILS_NOTES, cp1252_to_utf8(e.notes));
    select_reason(s, e.reason);
    set_taken_label(d);
    const Tally tally = item_tally(e.name);
    kit::set_text(s, LOG_DETAILS_RATE, compliance_rate(tally.yes, tally.total));
    kit::restore_cursor(before);
}

// The input panel up with the screen raised above it, or down with the
// screen in its place. The screen moves only for a panel that really shows:
// where none does (a desktop without an on-screen keyboard), the notes box
// is in view where it is.
void raise_panel(kit::Screen& s, LogDetails& d) {
    kit::raise_input_panel();
    if (kit::input_panel_shown()) kit::move_screen(s, LOG_DETAILS_RAISED);
    d.panel_up = true;
}

void lower_panel(kit::Screen& s, LogDetails& d) {
    kit::lower_input_panel();
    kit::move_screen(s, LOG_DETAILS_PLACE);
    d.panel_up = false;
}

void pick_taken_time(kit::Screen& s, LogDetails& d) {
    const VariantTime start = d.entry.taken_time != NO_TIME ? d.entry.taken_time : now_variant();
    const double picked = pick_time(PICK_TITLE, start);
    if (picked != NO_TIME) d.entry.taken_time = picked;
    set_taken_label(d);
    kit::redraw(s, LOG_TAKEN_BOX);
}

void reason_picked(kit::Screen& s, LogDetails& d) {
    const std::string picked = kit::text(s, LOG_DETAILS_REASON);
    if (is_pick_edit_entry(picked)) {
        edit_pick_list(PICK_REASONS);
        fill_pick_combo(s, LOG_DETAILS_REASON, PICK_REASONS);  // the first entry chosen
        return;
    }
    d.entry.reason = utf8_to_cp1252(picked).substr(0, LOG_REASON_MAX);
}

void done(kit::Screen& s, LogDetails& d) {
    d.entry.notes = utf8_to_cp1252(utf8_prefix(kit::text(s, LOG_DETAILS_NOTES), NOTES_TYPED_MAX));
    if (d.panel_up) lower_panel(s, d);
    if (d.read) {
        const kit::Cursor before = kit::show_wait_cursor();
        const LogCorrection written = log_correct(d.record, d.original, d.entry);
        kit::restore_cursor(before);
        if (written == LogCorrection::CHANGED)
            kit::message_box(ENTRY_CHANGED, TITLE, kit::MB_OK, kit::ICON_WARNING);
        else if (written == LogCorrection::FAILED)
            kit::message_box(NOT_WRITTEN, TITLE, kit::MB_OK, kit::ICON_ERROR);
    }
    kit::end_screen(s, LOG_DETAILS_DONE);
}

void pen_down(kit::Screen& s, LogDetails& d, kit::Point p) {
    if (LOG_TAKEN_TAP.contains_inclusive(p)) {
        pick_taken_time(s, d);
    } else if (TIPS_TAP.contains_inclusive(p)) {
        show_tip(TIP_LOG_DETAIL);
    }
}

void command(kit::Screen& s, LogDetails& d, int id, int code) {
    if (id == LOG_DETAILS_REASON && code == kit::SELECTION_CHANGED) {
        reason_picked(s, d);
    } else if (id == LOG_DETAILS_NOTES && code == kit::GOT_FOCUS) {
        raise_panel(s, d);
    } else if (id == LOG_DETAILS_NOTES && code == kit::LOST_FOCUS) {
        lower_panel(s, d);
    } else if (id == LOG_DETAILS_KEYBOARD && code == kit::CLICKED) {
        if (d.panel_up)
            lower_panel(s, d);
        else
            raise_panel(s, d);
    } else if (id == LOG_DETAILS_DONE && code == kit::CLICKED) {
        done(s, d);
    }
}

void paint(kit::Screen& s, const LogDetails& d, kit::Canvas& c) {
    kit::draw_screen_frame(s, c);
    kit::draw_title_bar(c, TITLE);
    kit::draw_tips_symbol(c, TIPS_SYMBOL);
    kit::draw_dashed_box(c, LOG_TAKEN_BOX);
    kit::draw_text(c, d.taken_label, LOG_TAKEN_BOX,
                   kit::TEXT_CENTER | kit::TEXT_VCENTER | kit::TEXT_SINGLE_LINE | kit::TEXT_NO_PREFIX);
}

std::vector<kit::ControlDef> controls() {
    return {
        kit::label(LOG_DETAILS_NAME, "", kit::du(5, 14, 124, 8), kit::NO_PREFIX),
        kit::label(0, SEPARATOR, SEPARATOR_RECT),
        kit::label(0, "Dose Time:", kit::du(5, 28, 37, 8)),
        kit::label(LOG_DETAILS_DOSE_DAY, "", kit::du(48, 28, 37, 8)),
        kit::label(LOG_DETAILS_DOSE_TIME, "", kit::du(94, 28, 37, 8)),
        kit::label(0, "Recorded Time:", kit::du(5, 42, 51, 9)),
        kit::label(LOG_DETAILS_RECORDED, "", kit::du(69, 42, 32, 9)),
        kit::label(0, "Reason:", kit::du(5, 63, 27, 8)),
        kit::combo(LOG_DETAILS_REASON, kit::du(36, 60, 81, 84)),
        kit::label(0, "Done?", kit::du(5, 80, 21, 9)),
        kit::label(LOG_DETAILS_STATUS, "", kit::du(32, 80, 29, 9)),
        kit::label(LOG_DETAILS_TAKEN_WORD, "", kit::du(66, 80, 24, 9)),
        kit::label(0, "Notes:", kit::du(5, 98, 22, 9)),
        kit::label(0, "Compliance", kit::du(56, 99, 38, 8)),
        kit::label(LOG_DETAILS_RATE, "", kit::du(96, 99, 23, 8)),
        kit::edit(LOG_DETAILS_NOTES, kit::du(5, 110, 124, 34), kit::MULTILINE | kit::VSCROLL | kit::BORDER,
                  NOTES_TYPED_MAX),
        // "Done" leaves the focus in the notes box: the screen stays where
        // it is until it closes, so the tap lands on the button it aimed at.
        kit::button(LOG_DETAILS_DONE, "Done", kit::du(53, 153, 33, 12), kit::NO_FOCUS),
        kit::picture(LOG_DETAILS_KEYBOARD, 115, kit::du(124, 158, 13, 9), kit::NOTIFY),
    };
}

}  // namespace

int open_log_details(int record) {
    LogDetails d;
    d.record = record;
    kit::ScreenDef def;
    def.dialog = LOG_DETAILS_DIALOG;
    def.name = "log_details";
    def.placement = kit::at(LOG_DETAILS_PLACE);
    def.controls = controls();
    def.on_init = [&](kit::Screen& s) { open(s, d); };
    def.on_paint = [&](kit::Screen& s, kit::Canvas& c) { paint(s, d, c); };
    def.on_pen_down = [&](kit::Screen& s, kit::Point p) { pen_down(s, d, p); };
    def.on_command = [&](kit::Screen& s, int id, int code) { command(s, d, id, code); };
    def.default_control = LOG_DETAILS_DONE;
    def.back_control = LOG_DETAILS_DONE;
    def.controls.push_back(kit::area(LOG_DETAILS_TAKEN_AREA, LOG_TAKEN_BOX, kit::Role::BUTTON, "Taken time", kit::TAP));
    def.controls.push_back(kit::area(LOG_DETAILS_TIPS_AREA, TIPS_TAP, kit::Role::BUTTON, "Tips", kit::TAP));
    return kit::run_screen(def);
}

}  // namespace dnv
