/*
 * Runs the calendar export. It builds the iCalendar text once only to count its series and stops
 * with a notice when there are none. Otherwise it hands the save dialog a writer that builds the
 * file again at the chosen path.
 */
#include "views/calendar_export_screen.h"

#include <string>

#include "kit/message_box.h"
#include "platform/clock.h"
#include "prompts/save_as_screen.h"
#include "schedule/ical_export.h"

namespace dnv {

int export_to_calendar() {
    std::string text;
    int series = 0;
    // Only a successful build with zero series stops here; a build that fails goes on to the
    // dialog.
    if (ical_export_text(text, now_variant(), &series) && series == 0) {
        kit::message_box(CALENDAR_NOTHING_TEXT, CALENDAR_EXPORT_TITLE, kit::MB_OK, kit::ICON_INFORMATION);
        return 0;
    }
    kit::SaveRequest request;
    request.title = CALENDAR_EXPORT_TITLE;
    request.name = ICAL_EXPORT_FILE;
    request.types = {{"iCalendar", "ics"}};
    SaveAsWords words;
    words.caption = CALENDAR_EXPORT_TITLE;
    words.saved = CALENDAR_SAVED_TEXT;
    words.failed = CALENDAR_FAILED_TEXT;
    words.no_viewer = CALENDAR_NO_VIEWER;
    // The writer ignores its number and message arguments and reads the clock afresh when saving,
    // so its result is ical_export_to's.
    return save_as(request, words, [](const std::string& path, int, std::string&) {
        return ical_export_to(path, now_variant());
    });
}

}  // namespace dnv
