#include "views/calendar_export_screen.h"

#include <string>

#include "kit/cursor.h"
#include "kit/files.h"
#include "kit/message_box.h"
#include "platform/clock.h"
#include "schedule/ical_export.h"

namespace dnv {

int export_to_calendar() {
    const VariantTime now = now_variant();
    std::string text;
    int series = 0;
    if (ical_export_text(text, now, &series) && series == 0) {
        kit::message_box(CALENDAR_NOTHING_TEXT, CALENDAR_EXPORT_TITLE, kit::MB_OK, kit::ICON_INFORMATION);
        return 0;
    }
    kit::SaveRequest request;
    request.title = CALENDAR_EXPORT_TITLE;
    request.name = ICAL_EXPORT_FILE;
    request.types = {{"iCalendar", "ics"}};
    const kit::SaveAnswer answer = kit::ask_save_path(request);
    if (answer.path.empty()) return 0;
    const kit::Cursor before = kit::show_wait_cursor();
    const int written = ical_export_to(answer.path, now_variant());
    kit::restore_cursor(before);
    if (!written) {
        kit::message_box(CALENDAR_FAILED_TEXT + kit::shown_as_is(answer.path), CALENDAR_EXPORT_TITLE, kit::MB_OK,
                         kit::ICON_ERROR);
        return 0;
    }
    const int open = kit::message_box(CALENDAR_SAVED_TEXT + kit::shown_as_is(answer.path) + CALENDAR_OPEN_QUESTION,
                                      CALENDAR_EXPORT_TITLE, kit::MB_OK_CANCEL, kit::ICON_QUESTION);
    if (open == kit::ID_OK && !kit::open_in_viewer(answer.path))
        kit::message_box(CALENDAR_NO_VIEWER, CALENDAR_EXPORT_TITLE, kit::MB_OK, kit::ICON_WARNING);
    return 1;
}

}  // namespace dnv
