// The wait cursor, as the application's override cursor once the GUI runs.
#include "kit/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace dnv::kit {
namespace {

// The cursor the kit means to show. It is kept even while no GUI application exists, so a pair
// made before the GUI starts still restores the right cursor.
Cursor g_cursor = CURSOR_ARROW;

void apply_cursor() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (g_cursor == CURSOR_WAIT) {
        // The override is pushed only once, however deeply pairs nest. The else branch pops every
        // override, so a single restore to the arrow clears them all.
        if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace

Cursor show_wait_cursor() {
    const Cursor previous = g_cursor;
    g_cursor = CURSOR_WAIT;
    apply_cursor();
    return previous;
}

void restore_cursor(Cursor previous) {
    g_cursor = previous;
    apply_cursor();
}

Cursor current_cursor() { return g_cursor; }

}  // namespace dnv::kit
