// The desktop notifications' module ("notify_dbus_qt",
// platform/module_loader.h): the QtDBus client of the notification service
// behind a table of functions. platform/notify_dbus_qt.cpp loads it on the
// first call, so only a program that sends notifications loads it.
//
// The table's entry carries its layout's version in its name: a module of
// another layout has no such entry and is not loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/notify_dbus_qt.h"

namespace dnv {

constexpr const char* NOTICE_MODULE = "notify_dbus_qt";
constexpr const char* NOTICE_MODULE_ENTRY = "dnv_notice_module_v2";

// What notify_dbus_qt.h's functions of the same names do.
struct NoticeModule {
    int (*send)(const DesktopNotice& notice, std::uint32_t& id);
    int (*close)(std::uint32_t id);
    int (*flush)(int ms);
    int (*capabilities)(std::vector<std::string>& capabilities);
    void (*set_timeout)(int ms);
    void (*set_handler)(NoticeHandler handler);
};

}  // namespace dnv

// The module's table.
extern "C" const dnv::NoticeModule* dnv_notice_module_v2();
