// Popup menus and the menu bar.
#include "kit/menus.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "kit/canvas.h"
#include "kit/convert.h"
#include "kit/delivery.h"
#include "kit/fonts.h"
#include "kit/modal.h"
#include "kit/notify.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

constexpr int kEntryHeight = 22;
constexpr int kSeparatorHeight = 7;
// Ids of the entries that open further entries.
constexpr int kSubmenuBase = 1000000;

const QColor kBarStrip(226, 230, 238);
const QColor kBarLine(110, 110, 110);
const QColor kPressed(0, 0, 100);
// Room left and right of an entry's name on the menu bar.
constexpr int kBarPadding = 6;

bool is_separator(const MenuItem& item) { return !item.command && item.items.empty(); }

// The strip of the menu bar: pale blue-grey under a grey line. Drawn here
// rather than through the controls' style sheet, which a screen of pictures
// with a menu bar (the main screen) need not load.
class BarStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kBarStrip);
        p.fillRect(QRect(0, 0, width(), 1), kBarLine);
    }
};

// An entry of the menu bar: its name centred on the strip, dark blue
// behind white letters while pressed.
class BarButton : public QAbstractButton {
public:
    BarButton(const QString& text, QWidget* parent) : QAbstractButton(parent) { setText(text); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPalette pal = palette();
        if (isDown()) {
            p.fillRect(rect(), kPressed);
            pal.setColor(QPalette::ButtonText, Qt::white);
        }
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this)) flags |= Qt::TextHideMnemonic;
        style()->drawItemText(&p, rect().adjusted(kBarPadding, 0, -kBarPadding, 0), flags, pal, isEnabled(), text(),
                              QPalette::ButtonText);
    }
};

// Runs a popup menu whose entries open below (or, for a menu bar, above) a
// device point; the chosen command, or 0.
int run_popup(Screen& owner, const std::vector<MenuItem>& items, QPoint device_point, bool above) {
    const QFontMetrics fm(qt_font(FONT_DIALOG));
    int width = 100;
    int height = 2;
    for (const MenuItem& item : items) {
        width = std::max(width, fm.horizontalAdvance(strip_prefix(qs(item.text))) + 30);
        height += is_separator(item) ? kSeparatorHeight : kEntryHeight;
    }
    width = std::min(width, DEVICE_WIDTH);
    const int x = std::clamp(device_point.x(), 0, DEVICE_WIDTH - width);
    const int y = std::clamp(above ? device_point.y() - height : device_point.y(), 0,
                             std::max(0, DEVICE_HEIGHT - height));
    const Rect box = px(x, y, width, height);

    ScreenDef def;
    def.dialog = POPUP_MENU;
    def.name = "popup_menu";
    def.transparent = true;
    std::vector<int> separators;
    int top = box.top + 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (is_separator(item)) {
            separators.push_back(top + kSeparatorHeight / 2);
            top += kSeparatorHeight;
            continue;
        }
        const int id = item.command ? item.command : kSubmenuBase + static_cast<int>(i);
        const std::string text = item.items.empty() ? item.text : item.text + "  >";
        def.controls.push_back(button(id, text, px(box.left + 1, top, width - 2, kEntryHeight)));
        top += kEntryHeight;
    }
    def.on_init = [](Screen& s) {
        for (auto& [id, c] : s.controls) {
            c.widget->setProperty("kitMenu", true);
            c.widget->setFocusPolicy(Qt::NoFocus);
            c.widget->style()->unpolish(c.widget);
            c.widget->style()->polish(c.widget);
        }
    };
    def.on_paint = [box, separators](Screen&, Canvas& c) {
        draw_box(c, box);
        for (int sy : separators) draw_line(c, {box.left + 6, sy}, {box.right - 6, sy}, GREY);
    };
    def.on_pen_down = [box](Screen& s, Point p) {
        if (!box.contains(p)) end_screen(s, 0);
    };
    def.on_command = [&items, &owner](Screen& s, int id, int code) {
        if (code != CLICKED) return;
        if (id >= kSubmenuBase) {
            const MenuItem& sub = items[static_cast<size_t>(id - kSubmenuBase)];
            const QWidget* entry = s.controls.at(id).widget;
            const QPoint corner = entry->mapTo(device_window(), QPoint(entry->width() - 8, 0));
            const int command = run_popup(owner, sub.items, corner, false);
            if (command) end_screen(s, command);
            return;
        }
        end_screen(s, id);
    };
    const int code = run_modal(def, nullptr);
    return code > 0 ? code : 0;
}

void menu_bar_tapped(Screen& s, size_t index) {
    const MenuItem& item = s.def->menu_bar[index];
    if (!item.items.empty()) {
        const QPoint corner = s.menu_buttons[index]->mapTo(device_window(), QPoint(0, 0));
        const int command = run_popup(s, item.items, corner, true);
        if (command) deliver(s, command, MENU_PICKED);
    } else if (item.command) {
        deliver(s, item.command, MENU_PICKED);
    }
}

}  // namespace

void build_menu_bar(Screen& s) {
    if (s.def->menu_bar.empty()) return;
    auto* bar = new BarStrip(s.frame);
    s.menu_bar = bar;
    const QFont bold = qt_font(FONT_DIALOG_BOLD);
    const QFontMetrics fm(bold);
    int x = 2;
    for (size_t i = 0; i < s.def->menu_bar.size(); ++i) {
        const MenuItem& item = s.def->menu_bar[i];
        auto* b = new BarButton(qs(item.text), bar);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(bold);
        const int w = fm.horizontalAdvance(strip_prefix(qs(item.text))) + 16;
        b->setGeometry(x, 2, w, MENU_BAR_HEIGHT - 3);
        x += w + 2;
        Screen* sp = &s;
        // The popup (or the command) once Qt has finished with the tap.
        QObject::connect(b, &QAbstractButton::clicked, b,
                         [sp, i] { after_input(*sp, [i](Screen& screen) { menu_bar_tapped(screen, i); }); });
        s.menu_buttons.push_back(b);
    }
}

int popup_menu(Screen& s, const std::vector<MenuItem>& items, Point client_top_left) {
    const QPoint corner = s.client->mapTo(device_window(), QPoint(client_top_left.x, client_top_left.y));
    const int command = run_popup(s, items, corner, false);
    if (command) deliver(s, command, MENU_PICKED);
    return command;
}

}  // namespace dnv::kit
