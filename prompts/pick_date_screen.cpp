// The date picker (dialog 116): the calendar opens on the date given (or
// today), a tap on a day or "Today" chooses and closes, "Cancel" closes
// leaving the date as it was.
#include "prompts/pick_date_screen.h"

#include <string>

#include "kit/screen.h"
#include "platform/clock.h"
#include "prompts/prompt_title.h"

namespace dnv {
namespace {

int today() { return whole_day(now_variant()); }

}  // namespace

PickedDate pick_date(const std::string& title_in, VariantTime date) {
    const std::string title = prompt_title(title_in);
    PickedDate result{date, false};
    kit::ScreenDef def;
    def.dialog = PICK_DATE_DIALOG;
    def.name = "pick_date";
    def.controls = {
        kit::calendar(PICK_DATE_CALENDAR, kit::du(0, 16, 137, 130)),
        kit::button(PICK_DATE_CANCEL, "Cancel", kit::du(4, 152, 30, 11)),
        kit::button(PICK_DATE_TODAY, "Today", kit::du(43, 152, 30, 11)),
    };
    def.on_init = [&](kit::Screen& s) {
        const CivilDate d = civil_from_day(date == 0 ? today() : whole_day(date));
        kit::set_calendar_date(s, PICK_DATE_CALENDAR, {d.year, d.month, d.day});
        kit::set_name(s, PICK_DATE_CALENDAR, title);
        // The arrows move the day, Enter chooses it.
        kit::set_focus(s, PICK_DATE_CALENDAR);
    };
    def.back_control = PICK_DATE_CANCEL;
    def.on_paint = [&](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, title); };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == PICK_DATE_CALENDAR && code == kit::DATE_PICKED) {
            const kit::Date d = kit::calendar_date(s, PICK_DATE_CALENDAR);
            result = {static_cast<VariantTime>(day_from_civil(d.year, d.month, d.day)), true};
            kit::end_screen(s, PICK_DATE_CALENDAR);
        } else if (id == PICK_DATE_TODAY && code == kit::CLICKED) {
            result = {static_cast<VariantTime>(today()), true};
            kit::end_screen(s, PICK_DATE_TODAY);
        } else if (id == PICK_DATE_CANCEL && code == kit::CLICKED) {
            kit::end_screen(s, PICK_DATE_CANCEL);
        }
    };
    kit::run_screen(def);
    return result;
}

}  // namespace dnv
