// A screen as the program opens it: the modal stack's screen with its menu
// bar.
#include "kit/screen.h"

#include <algorithm>

#include "kit/qt_internal.h"

namespace dnv::kit {

int run_screen(const ScreenDef& def) { return run_modal(def, build_menu_bar); }

void draw_screen_frame(Screen& s, Canvas& c) {
    // The client area's part on the device, in client pixels.
    const Rect on_device = screen_rect(s);
    const Size size = client_size(s);
    const int left = std::max(0, -on_device.left);
    const int top = std::max(0, -on_device.top);
    const int right = std::min(size.width, DEVICE_WIDTH - on_device.left);
    const int bottom = std::min(size.height, DEVICE_HEIGHT - on_device.top);
    frame_rect(c, {left, top, right, bottom});
}

}  // namespace dnv::kit
