// Inside the kit: the Qt side of screens, controls and canvases. Included by
// kit/*.cpp only; screens never see it.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/screen.h"

class QApplication;
class QEventLoop;

namespace dnv::kit {

struct Canvas {
    QPainter* painter = nullptr;
};

struct Control {
    int id = 0;
    ControlKind kind = ControlKind::LABEL;
    unsigned style = 0;
    int limit = 0;
    QWidget* widget = nullptr;
    ListLook look;
    bool has_look = false;
};

struct Screen {
    unsigned serial = 0;
    const ScreenDef* def = nullptr;
    Screen* parent = nullptr;
    QWidget* frame = nullptr;   // placed in the device window
    QWidget* client = nullptr;  // the client area, parent of the controls
    QWidget* menu_bar = nullptr;
    std::vector<QWidget*> menu_buttons;  // one per entry of def->menu_bar
    std::map<int, Control> controls;
    QEventLoop* loop = nullptr;
    bool ended = false;
    int code = 0;
    QPointer<QWidget> saved_focus;  // this screen's focus while a screen above is open
};

// Conversions.
QString qs(std::string_view utf8);
std::string utf8(const QString& s);
QColor qt_color(Color c);
QRect qt_rect(Rect r);
Rect kit_rect(const QRect& r);
// "\r\n" to "\n" (and a lone "\r" to "\n").
QString from_crlf(const QString& s);
QString to_crlf(const QString& s);
// The handheld's '&' convention: "&&" shows '&', a single '&' is dropped.
QString strip_prefix(const QString& s);
QFont qt_font(const FontSpec& spec);
Image to_image(const QImage& image);
// A picture drawn for a device pixel ratio; a null image for unknown numbers.
const QImage& picture_qimage(int number, qreal dpr = 1.0);

// The application and the device window (created on first use).
QApplication* ensure_app();
QWidget* device_window();
Screen* find_screen(unsigned serial);
Screen* owning_screen(const QWidget* w);
const std::vector<Screen*>& screen_stack();

// on_command now (ignored once the screen is ending) or from the loop.
void deliver(Screen& s, int id, int code);
void deliver_later(Screen& s, int id, int code);

// Controls (controls.cpp).
// Creates a control on the screen's client area; returns its widget.
QWidget* create_control(Screen& s, const ControlDef& def);
const Control* find_control(const Screen& s, int id, const char* caller);
// Kit-made focus moves (a screen opening or closing) notify nothing.
extern int g_quiet_focus;

// Runs a popup menu whose entries open above (or below) a device point.
int run_popup(Screen& owner, const std::vector<MenuItem>& items, QPoint device_point, bool above);

// What the driver is told (driver.cpp); each does nothing without a driver.
namespace hooks {
void opening(Screen& s);
void describe(Screen& s, const std::string& caption, const std::string& text);
void ready(Screen& s);
void child_opening(Screen& parent);
void top_again(Screen& s);
void closed(Screen& s, int code);
}  // namespace hooks

}  // namespace dnv::kit
