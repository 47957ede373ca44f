/*
 * Runs the "Report" screen, whose handlers share one ReportScreen through their captured
 * references. It holds the moment the screen opened, the period's first and last day, and whether
 * a report was written. Choosing a period in the list recomputes both dates. The From and To
 * buttons open the date picker and are enabled only for "Between two dates". Save refuses a
 * reversed period, reads the check box, then runs the save dialog with report_write as its writer,
 * and ends the screen only once a report was written. report_screen returns REPORT_SAVE or
 * REPORT_CANCEL from that flag.
 */
#include "report/report_screen.h"

#include <string>

#include "kit/controls.h"
#include "kit/message_box.h"
#include "kit/notify.h"
#include "kit/screen.h"
#include "platform/clock.h"
#include "platform/time_format.h"
#include "prompts/pick_date_screen.h"
#include "prompts/save_as_screen.h"
#include "report/report.h"

namespace dnv {
namespace {

// Index of the fourth entry of REPORT_PERIODS; the entries below it also index REPORT_PERIOD_DAYS.
constexpr int BETWEEN_DATES = 3;  // the period entry with dates of its own

struct ReportScreen {
    // Fixed when the screen opens, so every list choice counts its days back from the same moment.
    VariantTime now = 0;
    ReportOptions options;  // the dates shown by "From:" and "To:"
    // Set only after report_write succeeded; report_screen's result comes from it.
    bool saved = false;
};

std::string date_text(int day) { return format_picture(day, "MM/dd/yyyy"); }

// The buttons show each date as their text and, with "From"/"To" in front, as their names. They
// can be pressed only while the list stands on BETWEEN_DATES.
void show_dates(kit::Screen& s, const ReportScreen& st) {
    const bool own = kit::list_selection(s, REPORT_PERIOD) == BETWEEN_DATES;
    kit::set_text(s, REPORT_FROM, date_text(st.options.from_day));
    kit::set_text(s, REPORT_TO, date_text(st.options.to_day));
    kit::set_name(s, REPORT_FROM, "From " + date_text(st.options.from_day));
    kit::set_name(s, REPORT_TO, "To " + date_text(st.options.to_day));
    kit::enable_control(s, REPORT_FROM, own);
    kit::enable_control(s, REPORT_TO, own);
}

// A period of the list: its dates follow it; "Between two dates" keeps
// the dates shown, for the person to change.
void period_chosen(kit::Screen& s, ReportScreen& st) {
    const int chosen = kit::list_selection(s, REPORT_PERIOD);
    // A negative selection or "Between two dates" leaves the dates as they are, so the person
    // edits the period last shown.
    if (chosen >= 0 && chosen < BETWEEN_DATES) {
        const ReportOptions period = report_period_days(REPORT_PERIOD_DAYS[chosen], st.now);
        st.options.from_day = period.from_day;
        st.options.to_day = period.to_day;
    }
    show_dates(s, st);
}

void pick_day(kit::Screen& s, ReportScreen& st, bool first) {
    // A reference to the field being edited; a cancelled picker leaves it unchanged.
    int& day = first ? st.options.from_day : st.options.to_day;
    const PickedDate picked = pick_date(first ? "First day" : "Last day", day);
    // whole_day keeps only the picked moment's day.
    if (picked.chosen) day = whole_day(picked.date);
    show_dates(s, st);
    // The picker took the focus; it goes back to the button that opened it.
    kit::set_focus(s, first ? REPORT_FROM : REPORT_TO);
}

std::string offered_name(const ReportScreen& st) {
    // The offered file is named after the period's last day, in year-month-day order.
    return "DNV-Report " + format_picture(st.options.to_day, "yyyy-MM-dd") + ".pdf";
}

void save(kit::Screen& s, ReportScreen& st) {
    // A reversed period is refused before any dialog opens.
    if (st.options.from_day > st.options.to_day) {
        kit::message_box(REPORT_BAD_PERIOD, REPORT_SCREEN_TITLE, kit::MB_OK, kit::ICON_WARNING);
        return;
    }
    st.options.include_emergency = kit::checked(s, REPORT_EMERGENCY);
    kit::SaveRequest request;
    request.title = REPORT_SAVE_TITLE;
    request.name = offered_name(st);
    request.types = {{"PDF", "pdf"}};
    SaveAsWords words;
    words.caption = REPORT_SCREEN_TITLE;
    words.saved = REPORT_SAVED_TEXT;
    words.failed = REPORT_FAILED_TEXT;
    words.no_viewer = REPORT_NO_VIEWER;
    // The writer lambda captures this copy, so the report is made from exactly the options checked
    // above.
    const ReportOptions options = st.options;
    // A cancelled dialog or a report not written: back to the screen, to
    // change something or cancel.
    if (!save_as(request, words, [&options](const std::string& path, int, std::string& why) {
            // The report is stamped with the moment of writing, not with st.now.
            return report_write(path, options, now_variant(), &why);
        }))
        return;
    st.saved = true;
    kit::end_screen(s, REPORT_SAVE);
}

}  // namespace

int report_screen() {
    ReportScreen st;
    st.now = now_variant();
    // The default period's dates are set before the screen shows; on_init selects the same list
    // entry so list and dates agree.
    st.options = report_period_days(REPORT_PERIOD_DAYS[REPORT_DEFAULT_PERIOD], st.now);
    kit::ScreenDef def;
    def.dialog = REPORT_DIALOG;
    def.name = "report";
    def.controls = {
        kit::label(0, "Period:", kit::px(6, 34, 60, 18)),
        kit::combo(REPORT_PERIOD, kit::px(70, 30, 164, 110)),
        kit::label(0, "From:", kit::px(6, 66, 60, 18)),
        kit::button(REPORT_FROM, "", kit::px(70, 62, 110, 24)),
        kit::label(0, "To:", kit::px(6, 98, 60, 18)),
        kit::button(REPORT_TO, "", kit::px(70, 94, 110, 24)),
        kit::check_box(REPORT_EMERGENCY, "Include emergency information", kit::px(6, 132, 228, 22)),
        kit::label(REPORT_NOTE, "Private categories are never included.", kit::px(24, 156, 210, 18)),
        kit::label(REPORT_ABOUT, REPORT_ABOUT_TEXT, kit::px(6, 190, 228, 76)),
        kit::button(REPORT_SAVE, "Save...", kit::px(20, 280, 90, 26)),
        kit::button(REPORT_CANCEL, "Cancel", kit::px(130, 280, 90, 26)),
    };
    def.default_control = REPORT_SAVE;
    def.back_control = REPORT_CANCEL;
    // The list is filled in REPORT_PERIODS order, so its indexes match REPORT_PERIOD_DAYS and
    // BETWEEN_DATES.
    def.on_init = [&](kit::Screen& s) {
        for (const char* period : REPORT_PERIODS) kit::list_add(s, REPORT_PERIOD, period);
        kit::list_select(s, REPORT_PERIOD, REPORT_DEFAULT_PERIOD);
        show_dates(s, st);
        kit::set_focus(s, REPORT_PERIOD);
    };
    def.on_paint = [](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, REPORT_SCREEN_TITLE);
    };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        // A selection change is handled before the CLICKED filter, which would otherwise drop it.
        if (id == REPORT_PERIOD && code == kit::SELECTION_CHANGED) period_chosen(s, st);
        if (code != kit::CLICKED) return;
        if (id == REPORT_FROM || id == REPORT_TO) pick_day(s, st, id == REPORT_FROM);
        if (id == REPORT_SAVE) save(s, st);
        if (id == REPORT_CANCEL) kit::end_screen(s, REPORT_CANCEL);
    };
    kit::run_screen(def);
    return st.saved ? REPORT_SAVE : REPORT_CANCEL;
}

}  // namespace dnv
