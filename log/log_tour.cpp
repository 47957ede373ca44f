// The log screens in the screenshot tour: the list with entries of every
// status, its menu, an entry's details (also raised above the input panel
// and with the time picker open), the purge screen and the purge of an
// empty log.
#include "log/log_tour.h"

#include <cstdio>
#include <string>
#include <vector>

#include "kit/menus.h"
#include "kit/message_box.h"
#include "log/log_details_screen.h"
#include "log/log_entry.h"
#include "log/log_screen.h"
#include "log/purge_screen.h"
#include "platform/data_dir.h"
#include "platform/variant_time.h"
#include "prompts/pick_time_screen.h"
#include "log/log_file.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// Gives a time as a fraction of a day: 8:00 is 480/1440, about 0.333.
double at(int hour, int minute) { return (hour * 60 + minute) / 1440.0; }

// A taken time below zero leaves recorded_time at half past the due hour. A due hour of 20 gives
// at(20,30) = 1230/1440, about 0.854.
LogEntry sample(int day, const char* name, char status, int due_hour, double taken, char kind = LOG_DRUG) {
    LogEntry e;
    e.dose_day = day;
    e.dose_time = static_cast<float>(at(due_hour, 0));
    e.recorded_time = taken >= 0 ? taken : at(due_hour, 30);
    e.taken_time = taken;
    e.name = name;
    e.status = status;
    e.kind = kind;
    return e;
}

// A week's end of doses and tasks (the tour's clock reads 1 March 2026,
// 9:30 A): taken, missed, declined and corrected entries, names with é, ½
// and € (Windows-1252 in the file).
void sample_log() {
    // The other days are plain offsets from Feb 27, since day numbers are consecutive integers.
    // feb27 + 2 is March 1 because 2026 has a 28-day February.
    const int feb27 = day_from_civil(2026, 2, 27);
    const int feb28 = feb27 + 1;
    const int mar1 = feb27 + 2;
    // The old file is removed first so that each tour starts from just these seven entries.
    // Without this, log_append would add them after whatever a previous tour left.
    std::remove(data_path(LOG_FILE).c_str());
    LogEntry declined = sample(feb28, "Walk 20 min", LOG_DECLINED, 18, NO_TIME, LOG_TODO);
    declined.reason = "None with me";
    LogEntry corrected = sample(feb28, "Caf\xe9ine 100mg", LOG_CORRECTED, 20, at(21, 15));
    corrected.reason = "See Notes";
    corrected.notes = "Taken late with a \x80" "2 coffee";
    // The entries are appended oldest first, and the list shows the last appended first. Row 0 is
    // therefore the missed Mar 1 Aspirin and row 1 the corrected entry.
    const std::vector<LogEntry> entries = {
        sample(feb27, "Aspirin 81mg", LOG_TAKEN, 8, at(7, 55)),
        sample(feb27, "Metformin 500mg", LOG_MISSED, 20, NO_TIME),
        sample(feb28, "Aspirin 81mg", LOG_TAKEN, 8, at(8, 10)),
        sample(feb28, "Vitamin D \xbd tab", LOG_TAKEN, 12, at(12, 40)),
        declined,
        corrected,
        sample(mar1, "Aspirin 81mg", LOG_MISSED, 8, NO_TIME),
    };
    (void)log_append(entries);  // the tour's own folder
}

// This must match the row of the corrected entry within the order of the entries vector above.
constexpr int CORRECTED_ROW = 1;  // the newest but one

}  // namespace

// Each scripted tour queues its driver steps per dialog before open_log_screen runs. The tap at
// 10,10 falls inside the 3..17 menu rectangle, which raises the pop-up.
void register_log_tour() {
    kit::tour_add("log-list", [] {
        sample_log();
        open_log_screen();
    });
    kit::tour_add_scripted("log-menu", [](kit::Driver& d) {
        sample_log();
        d.on(LOG_DIALOG).tap(10, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).shot("log-menu").tap(200, 300);
        open_log_screen();
    });
    kit::tour_add_scripted("log-details", [](kit::Driver& d) {
        sample_log();
        d.on(LOG_DIALOG).pick(LOG_LIST, CORRECTED_ROW).end(kit::END_TOUR);
        d.on(LOG_DETAILS_DIALOG).shot("log-details").end(kit::END_TOUR);
        open_log_screen();
    });
    kit::tour_add_scripted("log-details-missed", [](kit::Driver& d) {
        sample_log();
        // Row 0 is the missed entry, which has no taken time.
        d.on(LOG_DIALOG).pick(LOG_LIST, 0).end(kit::END_TOUR);
        d.on(LOG_DETAILS_DIALOG).shot("log-details-missed").end(kit::END_TOUR);
        open_log_screen();
    });
    kit::tour_add_scripted("log-details-notes", [](kit::Driver& d) {
        sample_log();
        d.on(LOG_DIALOG).pick(LOG_LIST, CORRECTED_ROW).end(kit::END_TOUR);
        d.on(LOG_DETAILS_DIALOG).press(LOG_DETAILS_NOTES).shot("log-details-notes").end(kit::END_TOUR);
        open_log_screen();
    });
    kit::tour_add_scripted("log-details-taken-time", [](kit::Driver& d) {
        sample_log();
        d.on(LOG_DIALOG).pick(LOG_LIST, 0).end(kit::END_TOUR);
        // The next step waits on the time picker dialog, which this tap on the details screen is
        // expected to raise. Cancel then closes it without a change.
        d.on(LOG_DETAILS_DIALOG).tap(190, 147).end(kit::END_TOUR);
        d.on(PICK_TIME_DIALOG).shot("log-details-taken-time").press(PICK_TIME_CANCEL);
        open_log_screen();
    });
    kit::tour_add_scripted("log-purge", [](kit::Driver& d) {
        sample_log();
        d.on(LOG_DIALOG).tap(10, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).press(CMD_PURGE_LOG);
        // Cancel leaves the sample log unpurged.
        d.on(PURGE_DIALOG).shot("log-purge").press(PURGE_CANCEL);
        open_log_screen();
    });
    kit::tour_add_scripted("log-purge-no-entries", [](kit::Driver& d) {
        // This tour does not call sample_log. With the file gone, the purge command finds no
        // entries and the script waits on a message box instead of the purge dialog.
        std::remove(data_path(LOG_FILE).c_str());
        d.on(LOG_DIALOG).tap(10, 10).end(kit::END_TOUR);
        d.on(kit::POPUP_MENU).press(CMD_PURGE_LOG);
        d.on(kit::MESSAGE_BOX).shot("log-purge-no-entries").press(kit::ID_OK);
        open_log_screen();
    });
}

}  // namespace dnv
