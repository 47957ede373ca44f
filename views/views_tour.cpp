// The list screens in the screenshot tour: the pick-list editor on the
// "For:" list, and its message when a 17th entry is asked for.
#include "views/views_tour.h"

#include "kit/message_box.h"
#include "platform/variant_time.h"
#include "prompts/text_prompt_screen.h"
#include "schedule/item.h"
#include "testkit/driver.h"
#include "testkit/tour.h"
#include "views/details_screen.h"
#include "views/notes_screen.h"
#include "views/pick_list_screen.h"
#include "views/pick_lists.h"
#include "views/supply_screen.h"

namespace dnv {

void register_details_tour_stops();

void register_views_tour() {
    kit::tour_add("pick-list-editor", [] { edit_pick_list(PICK_PURPOSES); });
    // A 16th entry added, then New once more; the editor ends without "OK",
    // so the list stays as it was.
    kit::tour_add_scripted("pick-list-too-many", [](kit::Driver& d) {
        d.on(PICK_EDITOR_DIALOG).press(PICK_EDITOR_NEW).press(PICK_EDITOR_NEW).end(kit::END_TOUR);
        d.on(TEXT_PROMPT_DIALOG).type(TEXT_PROMPT_BOX, "Sleep").press(TEXT_PROMPT_DONE);
        d.on(kit::MESSAGE_BOX).shot("pick-list-too-many").press(kit::ID_OK);
        edit_pick_list(PICK_PURPOSES);
    });
    register_details_tour_stops();
}

// The supply, details and notes screens of a medication being edited.
void register_details_tour_stops() {
    const auto aspirin = [](int otc) {
        item_reset();
        current_item.name = "Aspirin 81mg";
        current_item.frequency = 2;
        current_item.pill_count = 60;
        current_item.otc_or_no_log = otc;
        current_item.pharmacy_phone = "555-0100";
        current_item.rx_number = "RX 4471-02";
        current_item.doctor = "Dr. Adams";
        current_item.doctor_phone = "555-0142";
        current_item.ndc = "0093-7146-56";
        current_item.refills = "3";
        current_item.refill_by = day_from_civil(2026, 4, 15);
        current_item.directions = "One tablet in the morning\r\nand one at night, with water";
        current_item.drug_notes = "Started after the check-up in February.\r\nAsk about a lower dose.";
    };
    kit::tour_add("supply", [aspirin] {
        aspirin(0);
        open_supply_screen();
    });
    kit::tour_add("supply-otc", [aspirin] {
        aspirin(1);
        open_supply_screen();
    });
    kit::tour_add("details", [aspirin] {
        aspirin(0);
        open_details_screen("Aspirin 81mg");
    });
    kit::tour_add("details-otc", [aspirin] {
        aspirin(1);
        current_item.refill_by = NO_DAY;
        open_details_screen("Aspirin 81mg");
    });
    kit::tour_add_scripted("details-doctors", [aspirin](kit::Driver& d) {
        aspirin(0);
        ensure_pick_lists();
        store_pick_list(PICK_DOCTORS, {"Dr. Adams", "Dr. Baker", "Dr. Chen"});
        d.on(DETAILS_DIALOG).tap(228, 84).shot("details-doctors").end(kit::END_TOUR);
        open_details_screen("Aspirin 81mg");
    });
    kit::tour_add("notes", [aspirin] {
        aspirin(0);
        open_notes_screen();
    });
}

}  // namespace dnv
