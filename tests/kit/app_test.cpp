// Starting the GUI: whether it can start here at all, and the scale that
// must be set before it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "kit/app.h"
#include "kit/canvas.h"
#include "kit/display.h"
#include "kit_fixture.h"
#include "support/unused_display.h"

namespace dnv::kit {
namespace {

// ---- Can a GUI start here? ----

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(GuiAvailable, NeedsADisplayOrAPlatformWithoutOne) {
    struct Case {
        const char* qpa;
        const char* display;
        const char* wayland;
        bool expected;
    };
    const std::string dead_display = ":" + std::to_string(test::unused_x_display_number(97));
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        // A display on another host (ssh forwarding) is taken on trust; a
        // local one must answer, or Qt would abort the program.
        {nullptr, "remotehost:0", nullptr, true},
        {nullptr, dead_display.c_str(), nullptr, false},
        {nullptr, nullptr, "wayland-0", true},
        {"offscreen", nullptr, nullptr, true},
        {"offscreen:fontengine=freetype", nullptr, nullptr, true},
        {"minimal", nullptr, nullptr, true},
        {"xcb", nullptr, "wayland-0", false},
        {"xcb", "remotehost:1", nullptr, true},
        {"wayland", "remotehost:0", nullptr, false},
        {"wayland;xcb", "remotehost:0", nullptr, true},
        {"", nullptr, nullptr, false},
    };
    EnvGuard qpa("QT_QPA_PLATFORM"), display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        qpa.set(c.qpa);
        display.set(c.display);
        wayland.set(c.wayland);
        std::string why;
        EXPECT_EQ(gui_available(&why), c.expected)
            << (c.qpa ? c.qpa : "(unset)") << " " << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
        EXPECT_EQ(why.empty(), c.expected) << why;
        if (!c.expected) {
            EXPECT_EQ(why.find('\n'), std::string::npos);
        }
    }
}

TEST(Scale, OnlyBeforeTheGuiStartsAndWithinReason) {
    paint_image(1, 1, nullptr);  // the GUI runs from here on
    EXPECT_FALSE(set_scale(2.0));
    EXPECT_FALSE(set_scale(100.0));
}

}  // namespace
}  // namespace dnv::kit
