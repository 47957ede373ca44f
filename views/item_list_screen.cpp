// The item lists on screen: look, rows, opening a row, the fills, and the
// screen that lists the items of one kind.
#include "views/item_list_screen.h"

#include <string>
#include <vector>

#include "kit/controls.h"
#include "kit/cursor.h"
#include "kit/notify.h"
#include "kit/screen.h"
#include "platform/text.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "views/day_list.h"
#include "views/item_list.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr int LIST_COLUMN_WIDTH = 225;
constexpr int DOT_STRIP = 110;  // two 15 x 17 cells: 0 blank, 1 green dot
constexpr kit::Size DOT_CELL{15, 17};

// Shows rows in list `id`, replacing what it held.
void show_rows(kit::Screen& s, int id, const std::vector<DayEntry>& rows,
               std::string (*row_text)(int position, const DayEntry& row)) {
    kit::list_clear(s, id);
    for (size_t k = 0; k < rows.size(); ++k) {
        const int position = static_cast<int>(k);
        add_list_row(s, id, position, cp1252_to_utf8(row_text(position + 1, rows[k])), rows[k].dot,
                     rows[k].record);
    }
    // A fresh list has no focused row: Enter opens the first, and the first
    // arrow key moves onto it.
    kit::list_select(s, id, -1);
}

std::string day_text(int, const DayEntry& row) { return day_row_text(row); }

// Reads rows with the wait cursor shown and shows them; a read that fails
// leaves the list as it was.
template <typename Read>
int fill(kit::Screen& s, int id, Read read, std::string (*row_text)(int, const DayEntry&)) {
    const kit::Cursor before = kit::show_wait_cursor();
    std::vector<DayEntry> rows;
    const int ok = read(rows);
    if (ok) show_rows(s, id, rows, row_text);
    kit::restore_cursor(before);
    return ok;
}

}  // namespace

void setup_item_list(kit::Screen& s, int id) {
    kit::ListLook look;
    look.columns = {LIST_COLUMN_WIDTH};
    look.font = kit::FONT_LIST;
    look.text_color = kit::LIST_BLUE;
    look.images = DOT_STRIP;
    look.image_size = DOT_CELL;
    kit::set_list_look(s, id, look);
}

void add_list_row(kit::Screen& s, int id, int position, const std::string& text, int dot, int record) {
    kit::list_insert(s, id, position, {text}, record, dot ? 1 : 0);
}

int row_to_open(const kit::Screen& s, int id, int code) {
    if (code != kit::ROW_TAPPED && code != kit::ENTER_PRESSED) return 0;
    if (kit::list_count(s, id) == 0) return 0;
    const int row = kit::list_selection(s, id);
    return kit::list_value(s, id, row < 0 ? 0 : row);
}

int fill_day_med_list(kit::Screen& s, int id, int day) {
    return fill(s, id, [day](std::vector<DayEntry>& rows) { return fill_day_med_rows(day, rows); }, day_text);
}

int fill_day_task_list(kit::Screen& s, int id, int day) {
    return fill(s, id, [day](std::vector<DayEntry>& rows) { return fill_day_task_rows(day, rows); }, day_text);
}

int fill_item_list(kit::Screen& s, int id, int kind) {
    return fill(
        s, id,
        [kind](std::vector<DayEntry>& rows) {
            // A file that cannot be created reads as missing: an empty list.
            master_ensure();
            return fill_item_rows(kind, rows);
        },
        item_row_text);
}

std::string day_list_title(const std::string& word, int day) {
    const CivilDate d = civil_from_day(day);
    return word + "    " + std::to_string(d.month) + "/" + std::to_string(d.day);
}

int run_item_list(const ItemListScreen& screen) {
    kit::ScreenDef def;
    def.dialog = screen.dialog;
    def.name = screen.name;
    def.placement = kit::full_screen();
    def.controls = {
        kit::list_view(screen.list, kit::du(0, 19, 137, 131), kit::VSCROLL),
        kit::button(screen.done, "Done", kit::du(20, 156, 30, 11)),
        kit::button(screen.new_button, "New", kit::du(83, 156, 30, 11)),
    };
    def.default_control = screen.done;
    def.back_control = screen.done;
    const auto open_entry = [&screen](kit::Screen& s, int record) {
        screen.open_entry(record);
        fill_item_list(s, screen.list, screen.kind);
    };
    def.on_init = [&screen](kit::Screen& s) {
        // The look comes first: rows take their dot image as they are added.
        setup_item_list(s, screen.list);
        fill_item_list(s, screen.list, screen.kind);
        // As a dialog gives its first control the focus: Enter opens a row.
        kit::set_focus(s, screen.list);
        kit::set_name(s, screen.list, screen.title);
    };
    def.on_paint = [&screen](kit::Screen&, kit::Canvas& c) { kit::draw_title_bar(c, screen.title); };
    def.on_command = [&](kit::Screen& s, int id, int code) {
        if (id == screen.list) {
            if (const int record = row_to_open(s, id, code)) open_entry(s, record);
        } else if (id == screen.new_button && code == kit::CLICKED) {
            open_entry(s, -1);
        } else if (id == screen.done && code == kit::CLICKED) {
            kit::end_screen(s, screen.done);
        }
    };
    return kit::run_screen(def);
}

}  // namespace dnv
