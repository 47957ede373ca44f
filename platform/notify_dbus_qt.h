// Desktop notifications: the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus.
//
// A notification is shown by the desktop, outside the program's window, so
// it is seen while the window is hidden or covered. It may carry actions
// (buttons with a key and a label); when the person invokes one, or the
// notification is closed, the answer is handed to the handler set with
// set_desktop_notice_handler.
//
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names (without it,
// $XDG_RUNTIME_DIR/bus). The address is read on every call: when it changes
// or the bus went away, the next call connects anew.
//
// Defined in notify_dbus_qt.cpp, which links with the screens
// (dnv_platform_qt), not with the logic; the QtDBus client is a module
// loaded on the first call (platform/notify_dbus_module_qt.h).
// User-interface thread only, once an application object exists; the
// handler runs on that thread from its event loop. No call waits longer
// than DESKTOP_NOTICE_TIMEOUT_MS for the service; without a bus, a service
// or the module the calls fail (0) and nothing else happens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dnv {

// The longest a call waits for the notification service's answer (a
// service that the bus starts on demand needs a moment to come up).
constexpr int DESKTOP_NOTICE_TIMEOUT_MS = 3000;

// The notification service's name, object path and interface.
constexpr const char* NOTICE_SERVICE = "org.freedesktop.Notifications";
constexpr const char* NOTICE_PATH = "/org/freedesktop/Notifications";
constexpr const char* NOTICE_INTERFACE = "org.freedesktop.Notifications";

// A button of the notification: the key comes back when it is invoked, the
// label is what the person reads.
struct NoticeAction {
    std::string key;
    std::string label;
    bool operator==(const NoticeAction&) const = default;
};

// The "urgency" hint: critical notifications stay until they are answered
// or dismissed on most desktops.
enum NoticeUrgency : std::uint8_t { NOTICE_LOW = 0, NOTICE_NORMAL = 1, NOTICE_CRITICAL = 2 };

// What is shown. Texts are UTF-8 and plain: the body is escaped for a
// service that reads markup in it.
struct DesktopNotice {
    std::string app_name = "Dosanova";
    std::string icon;           // an icon name of the theme or a file path; "" for none
    std::string summary;        // the first line, in bold on most desktops
    std::string body;           // further lines ("\n" between them)
    std::vector<NoticeAction> actions;
    NoticeUrgency urgency = NOTICE_NORMAL;
    std::string desktop_entry;  // the program's .desktop file without ".desktop"; "" for none
    bool suppress_sound = false;  // the program plays its own sound, or none is wanted
    std::string category;       // the "category" hint ("x-vendor.kind" for one of our own); "" for none
    bool resident = false;      // stays after an action is invoked, where the service can ("persistence")
    int expire_ms = -1;         // -1: the desktop's choice, 0: never
    std::uint32_t replaces_id = 0;  // a notification of ours to update in place; 0 for a new one
};

// Sends a notification, or updates the one replaces_id names. 1 and the
// notification's id in `id`; 0 (id unchanged) when there is no session bus,
// no service answers in time, or it refuses.
int desktop_notice_send(const DesktopNotice& notice, std::uint32_t& id);

// Closes a notification sent by desktop_notice_send. 1 when the service
// took the request.
int desktop_notice_close(std::uint32_t id);

// The service's capabilities ("actions", "body", "body-markup", ...):
// 1 and the list, or 0 without a service.
int desktop_notice_capabilities(std::vector<std::string>& capabilities);

// Why a notification went away (the service's reason codes).
enum NoticeCloseReason : std::uint32_t {
    NOTICE_EXPIRED = 1,
    NOTICE_DISMISSED = 2,   // by the person
    NOTICE_CLOSED_BY_CALL = 3,  // desktop_notice_close
    NOTICE_UNDEFINED = 4,
};

// An answer from the desktop about one of our notifications.
struct NoticeEvent {
    enum Kind { ACTION, CLOSED };
    Kind kind = ACTION;
    std::uint32_t id = 0;
    std::string action_key;              // ACTION: the key of the invoked action
    std::uint32_t close_reason = 0;      // CLOSED: a NoticeCloseReason (or another code)
};

using NoticeHandler = std::function<void(const NoticeEvent&)>;

// Sets (or, given an empty function, removes) the one handler of answers.
// It receives the answers about notifications this process sent and has
// not yet seen closed, from the user-interface thread's event loop.
void set_desktop_notice_handler(NoticeHandler handler);

}  // namespace dnv
