// The application object and its looks: the Fusion style on a white
// palette, the dialog font, a caret that does not blink (screenshots do not
// depend on when they are taken), and the style sheet of the controls; and
// the scale of its windows.
//
// The scale is a factor Qt applies to every screen on top of its own
// high-DPI scaling (QHighDpiScaling's screen factor, Qt's private API: Qt 6
// has no public call that changes the scale of a running program). Qt then
// lays out and paints in the same logical pixels at any scale, with fonts
// rendered at the device's pixel size, so text stays sharp.
#include "kit/app.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QtGui/private/qhighdpiscaling_p.h>

#include <thread>

#include "kit/convert.h"
#include "kit/fonts.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

QApplication* g_app = nullptr;
bool g_app_ready = false;
double g_scale = 1.0;

// The looks of buttons, edit boxes, lists and framed labels.
const char* const kStyleSheet = R"(
QPushButton { background: white; color: black; border: 1px solid black; border-radius: 3px; padding: 0px 2px; }
QPushButton:pressed { background: rgb(0,0,100); color: white; }
QPushButton:disabled { color: rgb(150,150,150); border-color: rgb(150,150,150); }
QPushButton[kitMenu="true"] { border: none; border-radius: 0px; text-align: left; padding-left: 10px; background: white; }
QPushButton[kitMenu="true"]:pressed { background: rgb(0,0,100); color: white; }
QLineEdit { border: none; background: white; padding: 0px 1px; lineedit-password-character: 42; }
QLineEdit[kitBorder="true"] { border: 1px solid black; }
QLineEdit:disabled { color: rgb(110,110,110); }
QPlainTextEdit { border: none; background: white; }
QPlainTextEdit[kitBorder="true"] { border: 1px solid black; }
QListWidget, QTreeWidget { border: none; background: white; outline: none; }
QListWidget[kitBorder="true"], QTreeWidget[kitBorder="true"] { border: 1px solid black; }
QLabel[kitBorder="true"] { border: 1px solid black; }
)";

// The application object with the program's command line, connected to
// the desktop's accessibility bus and with its font database loaded.
//
// Qt connects to the accessibility bus the first time a widget changes, and
// waits for the connection; where no session bus is known, D-Bus forks a
// helper to look for one, and a fork costs more the more memory the process
// has in use by then (its page tables are copied, and each of its pages
// faults on its next write). Made here, before any font or widget is
// loaded, it costs least. While this thread waits for it, another loads
// the font database (the system's font configuration and the fonts
// installed), which the first font would otherwise load here;
// QFontDatabase may be used from any thread.
QApplication* make_app(int& argc, char** argv) {
    auto* app = new QApplication(argc, argv);
    std::thread fonts([] { QFontDatabase::families(); });
    QAccessible::isActive();
    fonts.join();
    if (g_scale != 1.0) apply_scale_to_screens();
    // A screen connected later (a second monitor) shows the window at the
    // same scale.
    QObject::connect(app, &QGuiApplication::screenAdded, app,
                     [](QScreen* screen) { QHighDpiScaling::setScreenFactor(screen, g_scale); });
    return app;
}

}  // namespace

void apply_scale_to_screens() {
    for (QScreen* screen : QGuiApplication::screens()) QHighDpiScaling::setScreenFactor(screen, g_scale);
}

namespace {

void setup_app() {
    if (g_app_ready) return;
    g_app_ready = true;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Button, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Highlight, qt_color(TITLE_BLUE));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(pal);
    QApplication::setFont(qt_font(FONT_DIALOG));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setCursorFlashTime(0);
}

}  // namespace

QApplication* ensure_app() {
    if (!g_app) {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            g_app = existing;
        } else {
            static int argc = 1;
            static char name[] = "dosanova";
            static char* argv[] = {name, nullptr};
            g_app = make_app(argc, argv);
        }
    }
    setup_app();
    return g_app;
}

void init_app(int& argc, char** argv) {
    if (!g_app && !QCoreApplication::instance()) g_app = make_app(argc, argv);
    ensure_app();
}

void init_app() { ensure_app(); }

bool styled_by_sheet(ControlKind kind, unsigned style) { return kind != ControlKind::PICTURE || (style & BORDER); }

void use_style_sheet(QWidget* device) {
    if (device->styleSheet().isEmpty()) device->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

void set_desktop_name(const std::string& name) {
    // Qt's X11 windows take their class from the application name (the
    // instance stays the executable's name); Wayland's application id and
    // the entry that docks match come from the desktop file name.
    const QString q = QString::fromStdString(name);
    QCoreApplication::setApplicationName(q);
    QGuiApplication::setDesktopFileName(q);
}

bool set_scale(double factor) {
    if (QCoreApplication::instance()) return false;
    if (!(factor >= 0.5 && factor <= 8.0)) return false;
    g_scale = factor;
    return true;
}

double scale() { return g_scale; }

bool set_screen_scale(double factor) {
    if (!(factor >= 0.5 && factor <= 8.0)) return false;
    g_scale = factor;
    if (QCoreApplication::instance()) apply_scale_to_screens();
    return true;
}

}  // namespace dnv::kit
