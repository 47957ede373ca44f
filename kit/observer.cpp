// The observer of the screens.
#include "kit/observer.h"

namespace dnv::kit {
namespace {

ScreenObserver* g_observer = nullptr;

}  // namespace

ScreenObserver* observe_screens(ScreenObserver* observer) {
    ScreenObserver* previous = g_observer;
    g_observer = observer;
    return previous;
}

ScreenObserver* screen_observer() { return g_observer; }

}  // namespace dnv::kit
