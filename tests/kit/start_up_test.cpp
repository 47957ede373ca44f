// What the kit does to show a first screen sooner, checked against what it
// saves: font sizes computed rather than measured, the controls' style
// sheet set only once a control it styles shows (a screen of pictures with
// a menu bar looks the same without it), and a hidden list's chosen row
// brought into view when the list shows rather than when it is chosen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QListWidget>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/controls.h"
#include "kit/fonts.h"
#include "kit/qt_internal.h"
#include "kit/screen.h"
#include "kit_fixture.h"

namespace dnv::kit {
namespace {

// ---- Font sizes ----

// The sizes the program's fonts come out at on the installed Liberation
// faces, which every screen and screenshot is laid out with.
TEST(FontSizes, TheProgramsFontsKeepTheirPixelSizes) {
    ensure_app();
    struct Case {
        const char* name;
        FontSpec font;
        int pixel_size;
    };
    const Case cases[] = {
        {"dialog", FONT_DIALOG, 11}, {"dialog bold", FONT_DIALOG_BOLD, 11}, {"A", FONT_A, 14},
        {"B", FONT_B, 18},           {"list", FONT_LIST, 16},
    };
    for (const Case& c : cases) EXPECT_EQ(qt_font(c.font).pixelSize(), c.pixel_size) << c.name;
}

// A computed size is the one that measuring size after size finds: the
// largest whose line height fits the cell, for each face, weight and cell.
TEST(FontSizes, ComputedSizesAreTheMeasuredOnes) {
    ensure_app();
    const char* const faces[] = {"Tahoma", "System", "", "Times New Roman", "Times New Roman Bold"};
    const int weights[] = {400, 500, 700};
    for (const char* face : faces)
        for (int weight : weights)
            for (int cell = 4; cell <= 40; ++cell) {
                const QFont font = qt_font(FontSpec{face, cell, weight});
                EXPECT_EQ(font.pixelSize(), measured_pixel_size(font, cell))
                    << "'" << face << "' weight " << weight << " cell " << cell;
            }
}

// ---- The style sheet ----

TEST(StyleSheet, StylesEveryControlButAPictureWithoutABorder) {
    struct Case {
        ControlKind kind;
        unsigned style;
        bool styled;
    };
    const Case cases[] = {
        {ControlKind::PICTURE, 0, false},          {ControlKind::PICTURE, NOTIFY | HIDDEN, false},
        {ControlKind::PICTURE, BORDER, true},      {ControlKind::LABEL, 0, true},
        {ControlKind::BUTTON, 0, true},            {ControlKind::EDIT, 0, true},
        {ControlKind::CHECK, 0, true},             {ControlKind::COMBO, 0, true},
        {ControlKind::LIST_BOX, HIDDEN, true},     {ControlKind::LIST_VIEW, 0, true},
        {ControlKind::SPIN, 0, true},              {ControlKind::CALENDAR, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(styled_by_sheet(c.kind, c.style), c.styled) << static_cast<int>(c.kind) << " style " << c.style;
}

// A screen of pictures with a menu bar, made on a window of its own that
// has no style sheet, drawn as it is and again once the sheet is set; its
// first menu bar entry held down or not.
TEST(StyleSheet, PicturesAndTheMenuBarLookTheSameWithoutIt) {
    ensure_app();
    ScreenDef def;
    def.dialog = 990;
    def.menu_bar = {{"Menu", 0, {{"One", 1, {}}}}, {"Options", 0, {{"Two", 2, {}}}}, {"Exit", 3, {}}};
    const std::vector<ControlDef> pictures = {picture(1, 130, px(15, 8, 209, 41)), picture(2, 133, px(88, 155, 62, 62)),
                                              list_box(3, px(195, 170, 40, 77), HIDDEN | BORDER)};
    for (bool held : {false, true}) {
        QWidget window;
        window.setFixedSize(DEVICE_WIDTH, DEVICE_HEIGHT);
        window.setAutoFillBackground(true);
        Screen s;
        s.def = &def;
        s.frame = new QWidget(&window);
        s.client = new QWidget(s.frame);
        build_menu_bar(s);
        layout_frame(s, {0, 0, DEVICE_WIDTH, DEVICE_HEIGHT});
        for (const ControlDef& c : pictures) create_control(s, c);
        ASSERT_TRUE(window.styleSheet().isEmpty()) << "nothing here needs the style sheet";
        ASSERT_EQ(s.menu_buttons.size(), def.menu_bar.size());
        static_cast<QAbstractButton*>(s.menu_buttons[0])->setDown(held);

        const QImage without = window.grab().toImage();
        use_style_sheet(&window);
        ASSERT_FALSE(window.styleSheet().isEmpty());
        const QImage with = window.grab().toImage();
        EXPECT_TRUE(without == with) << (held ? "entry held" : "entry released");
        EXPECT_NE(without.pixelColor(5, DEVICE_HEIGHT - 10), without.pixelColor(5, 10)) << "the bar is drawn";
    }
}

// ---- A hidden list ----

// A row chosen in a list box comes into view: at once when the list shows,
// else when it is shown; also a row chosen again while the list was hidden
// after the person had scrolled away from it.
TEST(HiddenList, TheChosenRowIsInViewOnceTheListShows) {
    struct Case {
        const char* name;
        bool hidden;
        bool chosen_before;  // row 25 chosen, then the list scrolled to its top and hidden
    };
    const Case cases[] = {
        {"shown", false, false},
        {"hidden", true, false},
        {"chosen again while hidden", true, true},
    };
    for (const Case& c : cases) {
        bool in_view = false;
        ScreenDef def;
        def.dialog = 991;
        def.controls = {list_box(1, px(10, 10, 100, 60), BORDER | VSCROLL | (c.hidden ? HIDDEN : 0u))};
        def.on_init = [&](Screen& s) {
            auto* list = static_cast<QListWidget*>(s.controls.at(1).widget);
            for (int row = 0; row < 30; ++row) list_add(s, 1, "Row " + std::to_string(row));
            if (c.chosen_before) {
                show_control(s, 1, true);
                list_select(s, 1, 25);
                list->scrollToTop();
                show_control(s, 1, false);
            }
            list_select(s, 1, 25);
            show_control(s, 1, true);
            in_view = list->viewport()->rect().contains(list->visualItemRect(list->item(25)));
            end_screen(s, 0);
        };
        EXPECT_EQ(run_screen(def), 0) << c.name;
        EXPECT_TRUE(in_view) << c.name;
    }
}

}  // namespace
}  // namespace dnv::kit
