// The medication list: the item list of the medications, opening the drug
// entry.
#include "views/med_list_screen.h"

#include "meds/drug_entry_screen.h"
#include "views/item_list.h"
#include "views/item_list_screen.h"

namespace dnv {

int open_med_list() {
    ItemListScreen screen;
    screen.dialog = MED_LIST_DIALOG;
    screen.name = "med_list";
    screen.title = "DaZovi";
    screen.list = MED_LIST;
    screen.done = MED_LIST_DONE;
    screen.new_button = MED_LIST_NEW;
    screen.kind = KIND_MEDICATION;
    screen.open_entry = open_drug_entry;
    return run_item_list(screen);
}

}  // namespace dnv
