// Controls by numeric id: buttons, labels, pictures, edit boxes, check
// boxes, drop-down lists, list boxes, list views, arrow pairs and the month
// calendar.
//
// A screen lists its controls in ScreenDef::controls (or adds them with
// add_control()), each with its id and its rectangle in client pixels,
// usually written in dialog units: kit::button(1031, "OK", kit::du(4, 51, 30, 11)).
// Controls created from the list are stacked with the first one on top.
// Everything else goes by id on the open screen; an id the screen does not
// have is reported on stderr and the call does nothing (getters return
// empty, 0 or -1).
//
// What the person does comes back through the screen's on_command with the
// Notify codes of kit/notify.h. Calls made by the screen itself notify
// nothing, except set_text on an edit box, which sends EDIT_CHANGED as
// typing does.
#pragma once

#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/geometry.h"

namespace dnv::kit {

struct Screen;

enum class ControlKind {
    BUTTON,
    LABEL,     // static text
    PICTURE,   // a picture by number
    EDIT,      // one line, or several with MULTILINE
    CHECK,     // check box
    COMBO,     // drop-down list (choose only, no typing)
    LIST_BOX,
    LIST_VIEW, // rows of one or more columns, optionally with an image each
    SPIN,      // arrow pair
    CALENDAR,  // month calendar
    AREA,      // a painted part that acts on a tap: see area()
};

// What a painted area is to a screen reader (and to the keyboard).
enum class Role {
    BUTTON,       // acts once on Enter or Space (CLICKED)
    MENU_BUTTON,  // opens a menu or a list on Enter or Space (CLICKED)
    TOGGLE,       // two states: Space or Enter flips (CLICKED), Left/Up (SPIN_BACK) and
                  // Right/Down (SPIN_FORWARD) choose a side; set_check() tells its state
};

// Style flags (combine with |); each applies to the kinds named.
enum Style : unsigned {
    HIDDEN = 1u << 0,      // all: created hidden
    DISABLED = 1u << 1,    // all: created disabled
    BOLD = 1u << 2,        // text kinds: the dialog font in bold
    CENTER = 1u << 3,      // label, edit: centred text
    RIGHT = 1u << 4,       // label: right-aligned text
    BORDER = 1u << 5,      // edit, list box, list view, label: a one-pixel black frame
    NOTIFY = 1u << 6,      // label, picture: taps send CLICKED (otherwise taps go to the screen)
    PASSWORD = 1u << 7,    // edit: each character shown as '*'
    DIGITS = 1u << 8,      // edit: only the digits 0-9 can be typed
    MULTILINE = 1u << 9,   // edit: several lines; Enter starts a new line
    READ_ONLY = 1u << 10,  // edit: shown, selectable, not editable
    VSCROLL = 1u << 11,    // multi-line edit, list box, list view: vertical scroll bar when needed
    HORIZONTAL = 1u << 12, // spin: left and right arrows instead of up and down
    NO_PREFIX = 1u << 13,  // label: '&' is an ordinary character
    NO_FOCUS = 1u << 14,   // button: a tap leaves the focus (and an edit box's selection) where it is
    ENTER_PICKS = 1u << 15,  // list box: the arrow keys only browse; Enter or Space picks the row
                             // (SELECTION_CHANGED), as a tap does
    TAP = 1u << 16,          // area: Enter, Space and a screen reader's press tap its middle (the
                             // screen's on_pen_down, then on_pen_up) instead of sending CLICKED
};

struct ControlDef {
    int id = 0;
    ControlKind kind = ControlKind::LABEL;
    std::string text;
    Rect rect;            // client pixels
    unsigned style = 0;
    int limit = 0;        // edit: most characters that can be typed (0: no limit)
    int picture = 0;      // picture: its number
    Role role = Role::BUTTON;  // area: what it is to a screen reader
};

// Builders for ScreenDef::controls. For a drop-down list the rectangle's
// height is that of the open list, as the screens' layouts give it; the
// closed box itself is at most COMBO_HEIGHT pixels high.
constexpr int COMBO_HEIGHT = 21;
ControlDef button(int id, std::string text, Rect r, unsigned style = 0);
ControlDef label(int id, std::string text, Rect r, unsigned style = 0);
ControlDef picture(int id, int number, Rect r, unsigned style = 0);
ControlDef edit(int id, Rect r, unsigned style = 0, int limit = 0);
ControlDef check_box(int id, std::string text, Rect r, unsigned style = 0);
ControlDef combo(int id, Rect r, unsigned style = 0);
ControlDef list_box(int id, Rect r, unsigned style = 0);
ControlDef list_view(int id, Rect r, unsigned style = 0);
ControlDef spin(int id, Rect r, unsigned style = 0);
ControlDef calendar(int id, Rect r, unsigned style = 0);
// A painted part of the screen that acts on a tap (the dose box, the mute,
// the tips symbol): an invisible control over it that takes the keyboard
// focus in its turn, draws the focus ring, and tells a screen reader its
// role and `name`. Taps pass through it to the screen's on_pen_* as before;
// Enter or Space (and a screen reader's press) send CLICKED, and a TOGGLE's
// arrow keys SPIN_BACK / SPIN_FORWARD; with the style TAP they tap its
// middle instead, so that a screen's tap table serves the keys unchanged.
// set_text() renames it as its state changes ("Alarm mute: 1 hr").
ControlDef area(int id, Rect r, Role role, std::string name, unsigned style = 0);

// Adds a control to an open screen, on top of the others.
void add_control(Screen& s, const ControlDef& def);
bool has_control(const Screen& s, int id);

// All kinds.
void show_control(Screen& s, int id, bool shown);
void enable_control(Screen& s, int id, bool enabled);
bool control_shown(const Screen& s, int id);
bool control_enabled(const Screen& s, int id);
void move_control(Screen& s, int id, Rect client_rect);
Rect control_rect(const Screen& s, int id);
void set_control_font(Screen& s, int id, const FontSpec& font);
void set_focus(Screen& s, int id);
// What a screen reader calls the control. Edit boxes, drop-down lists and
// list boxes are named after the label beside them (left on the same line,
// else just above) unless named here; buttons and check boxes by their
// caption; areas by the name they were made with.
void set_name(Screen& s, int id, const std::string& name);
std::string accessible_name(const Screen& s, int id);
// Presses a button, area or check box as Enter or Space on it would (the
// screen hears CLICKED / TOGGLED once the current input is done with).
// False when the control is hidden or disabled.
bool press_control(Screen& s, int id);
// Id of the control that has the input focus, 0 when none of this screen's has.
int focused_control(const Screen& s);
// Whether the person's last action was a key (or a screen reader's press)
// rather than the pen: a box that opens a prompt when tapped waits for
// Enter when Tab brought the focus.
bool last_input_was_key();

// Text: button, label, check box, edit box (multi-line text uses "\r\n"
// between lines), an area's name; text() also reads the chosen entry of a drop-down list,
// list box or list view (first column).
void set_text(Screen& s, int id, const std::string& text);
std::string text(const Screen& s, int id);

// Check boxes and TOGGLE areas.
void set_check(Screen& s, int id, bool checked);
bool checked(const Screen& s, int id);

// Edit boxes.
void set_limit(Screen& s, int id, int characters);
// Selects characters [start, end); end -1 means to the end of the text.
void select_text(Screen& s, int id, int start, int end = -1);
struct TextSelection {
    int start = 0;
    int end = 0;  // start == end: no selection, the caret is at start
};
TextSelection selection(const Screen& s, int id);
// Replaces the selection (or inserts at the caret) and puts the caret after
// the new text; sends EDIT_CHANGED. A one-line box still keeps its limit.
// Positions count the characters as shown (a line break is one).
void replace_selection(Screen& s, int id, const std::string& text);
// Lines the box's text takes, laid out as the box shows it at its width
// now (a one-line box: 1).
int text_lines(const Screen& s, int id);

// Pictures.
void set_picture(Screen& s, int id, int number);

// Lists: drop-down list, list box and list view. Rows are numbered from 0;
// each may carry a hidden value (e.g. a record number).
int list_add(Screen& s, int id, const std::string& text, int value = 0);
// Inserts a row at `row` (-1 or past the end: at the end); returns its index.
// Cells after the first go to the further columns of a list view; `image` is
// the cell of the list view's image strip shown at the row's left.
int list_insert(Screen& s, int id, int row, const std::vector<std::string>& cells, int value = 0,
                int image = -1);
void list_clear(Screen& s, int id);
int list_count(const Screen& s, int id);
// Chooses a row (-1: none). Sends no notification.
void list_select(Screen& s, int id, int row);
int list_selection(const Screen& s, int id);
std::string list_text(const Screen& s, int id, int row, int column = 0);
int list_value(const Screen& s, int id, int row);
// First row whose text equals `text`, -1 when none.
int list_find(const Screen& s, int id, const std::string& text);

// The look of a list view: column widths in pixels (no header shown), the
// font and colour of the rows, and an image strip: picture `images` cut into
// cells of image_size (0: no images). Rows are selected whole, one at a time.
struct ListLook {
    std::vector<int> columns{DEVICE_WIDTH};
    FontSpec font = FONT_DIALOG;
    Color text_color = BLACK;
    int images = 0;
    Size image_size;
};
void set_list_look(Screen& s, int id, const ListLook& look);

// Month calendar.
struct Date {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    friend constexpr bool operator==(const Date&, const Date&) = default;
};
void set_calendar_date(Screen& s, int id, Date d);
Date calendar_date(const Screen& s, int id);

}  // namespace dnv::kit
