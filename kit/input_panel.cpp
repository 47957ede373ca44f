// The input panel's state, and the platform's panel through Qt's input
// method.
#include "kit/input_panel.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace dnv::kit {
namespace {

bool g_panel_up = false;

QInputMethod* input_method() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::inputMethod();
}

}  // namespace

void raise_input_panel() {
    g_panel_up = true;
    if (QInputMethod* im = input_method()) im->show();
}

void lower_input_panel() {
    g_panel_up = false;
    if (QInputMethod* im = input_method()) im->hide();
}

bool input_panel_up() { return g_panel_up; }

bool input_panel_shown() {
    const QInputMethod* im = input_method();
    return im && im->isVisible();
}

}  // namespace dnv::kit
