// The application object and its looks: the Fusion style on a white
// palette, the dialog font, and a caret that does not blink (screenshots
// do not depend on when they are taken).
#include "kit/app.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "kit/convert.h"
#include "kit/fonts.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

QApplication* g_app = nullptr;
bool g_app_ready = false;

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
            g_app = new QApplication(argc, argv);
        }
    }
    setup_app();
    return g_app;
}

void init_app(int& argc, char** argv) {
    if (!g_app && !QCoreApplication::instance()) g_app = new QApplication(argc, argv);
    ensure_app();
}

bool set_scale(double factor) {
    if (QCoreApplication::instance()) return false;
    if (!(factor >= 0.5 && factor <= 8.0)) return false;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
    return true;
}

}  // namespace dnv::kit
