// A real X display for tests: an Xvfb server of the test's own, on a
// display number it picks itself, without network listening.
//
//   kit::PrivateXDisplay x;
//   if (!x.running()) GTEST_SKIP() << x.error();
//   ... start a program with DISPLAY=x.name() and QT_QPA_PLATFORM=xcb ...
#pragma once

#include <string>
#include <vector>

namespace dnv::kit {

class PrivateXDisplay {
public:
    // `screen`: Xvfb's screen, "WIDTHxHEIGHTxDEPTH".
    explicit PrivateXDisplay(const std::string& screen = "640x480x24");
    ~PrivateXDisplay();
    PrivateXDisplay(const PrivateXDisplay&) = delete;
    PrivateXDisplay& operator=(const PrivateXDisplay&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }    // ":N"
    const std::string& error() const { return error_; }  // why it did not start

private:
    int pid_ = -1;
    std::string name_;
    std::string error_;
};

// The command line (program first) that runs this test program again on
// display `x` with Qt on the X server, only the tests `gtest_filter` names,
// and ends it after `seconds`: for a test that checks what it checked off
// screen once more on a real X server, in a process of its own.
std::vector<std::string> rerun_on_display(const PrivateXDisplay& x, const std::string& gtest_filter, int seconds);

}  // namespace dnv::kit
