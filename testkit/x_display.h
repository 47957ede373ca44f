// A real X display for tests: an Xvfb server of the test's own, on a
// display number it picks itself, without network listening.
//
//   kit::PrivateXDisplay x;
//   if (!x.running()) GTEST_SKIP() << x.error();
//   ... start a program with DISPLAY=x.name() and QT_QPA_PLATFORM=xcb ...
#pragma once

#include <string>

namespace dnv::kit {

class PrivateXDisplay {
public:
    PrivateXDisplay();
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

}  // namespace dnv::kit
