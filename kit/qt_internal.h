// Inside the kit: the Qt side of the opaque types that screens only name
// (Screen, Control, Canvas), and the calls between the kit's own files that
// take or return Qt types. Included by the kit's .cpp files and by the test
// support; screens never see it.
//
// The kit's files, each leaning only on those listed before it:
//
//   convert.cpp   fonts.cpp       plain types <-> Qt, the program's fonts
//   app.cpp                       the application object and the controls' style sheet
//   pictures.cpp  canvas.cpp      pictures by number, painting
//   delivery.cpp                  on_command delivery (what input tells a screen
//                                 once Qt is done with it), the quiet-focus guard
//   access.cpp                    painted areas as controls, the accessibility
//                                 interfaces of the kit's own widgets
//   edits.cpp     lists.cpp       edit boxes and lists behind their adapters
//   controls.cpp                  controls by id
//   keys.cpp                      Tab in reading order, Enter and Escape, a
//                                 screen's own keys, the focus ring, names from labels
//   observer.cpp                  the one observer of the screens
//   modal.cpp                     the device window and the modal stack
//   menus.cpp                     popup menus and the menu bar
//   screen.cpp                    run_screen: a screen with its menu bar
//   message_box.cpp cursor.cpp input_panel.cpp display.cpp desktop.cpp
//   scale.cpp                     the steps of scale and the live change
//   worker.cpp                    work on its own thread, calls into the UI thread
#pragma once

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/controls.h"
#include "kit/screen_def.h"

class QApplication;
class QEventLoop;

namespace dnv::kit {

class EditAdapter;
class ListAdapter;
struct WorkerState;

struct Canvas {
    QPainter* painter = nullptr;
};

struct Control {
    Control();
    Control(Control&&) noexcept;
    ~Control();  // in controls.cpp, where the adapters are complete

    int id = 0;
    ControlKind kind = ControlKind::LABEL;
    unsigned style = 0;
    QWidget* widget = nullptr;
    // Chosen once when the control is made: edit boxes and lists are asked
    // through these, whatever widget stands behind them.
    std::unique_ptr<EditAdapter> edit;
    std::unique_ptr<ListAdapter> list;
};

struct Screen {
    unsigned serial = 0;
    const ScreenDef* def = nullptr;
    Screen* parent = nullptr;
    QWidget* frame = nullptr;   // placed in the device window
    QWidget* backdrop = nullptr;  // the white device beneath it (Placement::covers_device)
    QWidget* client = nullptr;  // the client area, parent of the controls
    QWidget* menu_bar = nullptr;
    std::vector<QWidget*> menu_buttons;  // one per entry of def->menu_bar
    std::map<int, Control> controls;
    QEventLoop* loop = nullptr;
    bool ended = false;
    int code = 0;
    // Another screen is open over it; how many times one has opened over it
    // (input that waited since is not for it any more).
    bool covered = false;
    unsigned covered_times = 0;
    QPointer<QWidget> saved_focus;  // this screen's focus while a screen above is open
    // Run once the screen's loop has ended, before it leaves the stack
    // (its workers stopped and joined).
    std::vector<std::function<void()>> at_close;
    std::vector<std::shared_ptr<WorkerState>> workers;
};

// ---- app.cpp ----
// The application object, made on first use (with an empty command line
// unless init_app() came first).
QApplication* ensure_app();
// The style sheet that gives buttons, edit boxes, lists and framed labels
// their looks. Polishing with it costs a good part of a first screen's
// start-up, and a screen of pictures with a menu bar (which the kit draws
// itself), the main screen, looks the same without it: so it is set on the
// device window when the first control that it styles is made visible or is
// shown. styled_by_sheet: every kind of control but a picture without a
// border. use_style_sheet does nothing once the sheet is set.
bool styled_by_sheet(ControlKind kind, unsigned style);
void use_style_sheet(QWidget* device);
// Sets the scale factor (0.5..8) on every screen, at once when the
// application exists, else when it is made; false for a factor outside
// the range. Windows already shown keep their size in device pixels until
// they are laid out again (kit/scale.h: change_scale).
bool set_screen_scale(double factor);
void apply_scale_to_screens();

// ---- pictures.cpp ----
// A picture drawn for a device pixel ratio; a null image for unknown numbers.
const QImage& picture_qimage(int number, qreal dpr = 1.0);

// ---- controls.cpp ----
// The property that keeps a picture control's picture number, so that its
// picture can be drawn again for another pixel density (a change of scale).
inline constexpr const char* PICTURE_PROPERTY = "kitPicture";
// Creates a control on the screen's client area; returns its widget.
QWidget* create_control(Screen& s, const ControlDef& def);
// The control, or null (reported on stderr with the caller's name).
const Control* find_control(const Screen& s, int id, const char* caller);

// ---- modal.cpp ----
// The device window (made on first use) and the screens open on it,
// bottom first.
QWidget* device_window();
const std::vector<Screen*>& screen_stack();
Screen* find_screen(unsigned serial);
// The screen whose frame holds the widget, or null.
Screen* owning_screen(const QWidget* w);
// Opens the screen over the others and runs its loop; `dress` runs once
// the frame and client exist, before the controls are made (the menu bar).
int run_modal(const ScreenDef& def, void (*dress)(Screen&));
// Places the frame at a device rectangle: the client above the menu bar.
void layout_frame(Screen& s, Rect device_rect);

// ---- menus.cpp ----
// Builds the strip of def->menu_bar along the bottom of the frame.
void build_menu_bar(Screen& s);

}  // namespace dnv::kit
