// "Export to Calendar..." of the main menu: the schedule as an iCalendar
// file (schedule/ical_export.h) saved where the person chooses, for the
// calendar they already use, and opened in it if they like.
//
//   nothing scheduled      "There is nothing scheduled to put in a calendar."
//   cancelled dialog       nothing
//   written                "Calendar file saved as" and the path, then
//                          "Open it now?" (the desktop's calendar)
//   not written            "The calendar file could not be saved as" and the path
#pragma once

namespace dnv {

constexpr const char* CALENDAR_EXPORT_TITLE = "Export to Calendar";
constexpr const char* CALENDAR_NOTHING_TEXT = "There is nothing scheduled to put in a calendar.";
constexpr const char* CALENDAR_SAVED_TEXT = "Calendar file saved as\n";
constexpr const char* CALENDAR_FAILED_TEXT = "The calendar file could not be saved as\n";
constexpr const char* CALENDAR_NO_VIEWER = "No calendar program could be found to open it.";

// Runs the command; 1 when a file was written, else 0.
int export_to_calendar();

}  // namespace dnv
