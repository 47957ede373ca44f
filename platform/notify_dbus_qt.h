// Desktop notifications: the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus.
//
// A notification is shown by the desktop, outside the program's window, so
// it is seen while the window is hidden or covered. It may carry actions
// (buttons with a key and a label); when the person invokes one, or the
// notification is closed, the answer is handed to the handler set with
// set_desktop_notice_handler.
//
// Nothing here waits for the service (but desktop_notice_capabilities and
// desktop_notice_flush, which say so). desktop_notice_send answers at once
// with a handle of this process's own, nonzero, that names the
// notification from then on: the service's own id comes with its answer,
// and the answers from the desktop reach the handler under the handle.
// Replacing or closing a notification whose service has not answered yet
// is held and carried out once it has, so a slow or busy service never
// delays the caller, and never ends up with a notification left behind or a
// close lost. A send that fails, whatever the cause, reaches the handler as
// a CLOSED event with the reason NOTICE_SEND_FAILED.
//
// What the service can do (GetCapabilities) and which server it is
// (GetServerInformation) is asked once a connection, without waiting: the
// first sends wait for those answers inside the module.
//
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names (without it,
// $XDG_RUNTIME_DIR/bus). The address is read on every call: when it changes
// or the bus went away, the next call connects anew (connecting is the one
// step that waits, for the bus itself, not the service). The notifications
// of the old bus are forgotten without an event; sends still unanswered on
// it fail.
//
// Defined in notify_dbus_qt.cpp, which links with the screens
// (dnv_platform_qt), not with the logic; the QtDBus client is a module
// loaded on the first call (platform/notify_dbus_module_qt.h).
// User-interface thread only, once an application object exists; the
// handler runs on that thread from its event loop, never from inside a call
// of this header. Without the module or an application object the calls
// fail (0) and nothing else happens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dnv {

// How long the service's answer to a call is waited for in the background
// before the call counts as failed (a service that the bus starts on demand
// needs a moment to come up, a busy one may be slow; nobody waits for it
// meanwhile). D-Bus's own default.
constexpr int DESKTOP_NOTICE_TIMEOUT_MS = 25000;

// The notification service's name, object path and interface.
constexpr const char* NOTICE_SERVICE = "org.freedesktop.Notifications";
constexpr const char* NOTICE_PATH = "/org/freedesktop/Notifications";
constexpr const char* NOTICE_INTERFACE = "org.freedesktop.Notifications";

// A button of the notification: the key comes back when it is invoked, the
// label is what the person reads. An optional one is sent only to a server
// that shows every button: GNOME Shell and KDE Plasma show at most three
// (besides "default", the click on the notification itself) and drop the
// rest, so there it is left out rather than push an essential one off.
struct NoticeAction {
    std::string key;
    std::string label;
    bool optional = false;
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
    std::uint32_t replaces_id = 0;  // the handle of a notification of ours to update in place; 0 for a new one
};

// Sends a notification, or updates the one whose handle replaces_id is.
// Answers at once: 1 and the handle in `id` (the same handle for an
// update; a new one when replaces_id names no notification that is still
// ours), the send going on in the background; 0 (id unchanged) only
// without the module or an application object. A send that then fails (no
// session bus, no service, an error, no answer within
// DESKTOP_NOTICE_TIMEOUT_MS) reaches the handler as CLOSED with
// NOTICE_SEND_FAILED; an update that fails also takes the old notification
// away.
int desktop_notice_send(const DesktopNotice& notice, std::uint32_t& id);

// Closes the notification of this handle: at once, or once the service has
// answered its send (a send not yet made is dropped and reaches the handler
// as CLOSED with NOTICE_CLOSED_BY_CALL). 1 when the close was taken, 0 for
// a handle that is not (or no longer) ours.
int desktop_notice_close(std::uint32_t id);

// Waits at most `ms` for what was asked so far (sends, updates and closes,
// and what they wait for) to be written to the service and answered,
// without running the event loop: for a program about to end, so that a
// notification it withdrew really goes. 1 when nothing is left waiting, 0
// when the time ran out first.
int desktop_notice_flush(int ms);

// The service's capabilities ("actions", "body", "body-markup", ...):
// 1 and the list, or 0 without a service. Unlike the calls above it waits
// for the service's answer (once a connection, at most
// DESKTOP_NOTICE_TIMEOUT_MS), and is meant for tests and tools, not for a
// program whose window must answer meanwhile.
int desktop_notice_capabilities(std::vector<std::string>& capabilities);

// Sets how long the service's answers are waited for in the background
// (DESKTOP_NOTICE_TIMEOUT_MS unless set), for the calls made from now on.
void desktop_notice_set_timeout(int ms);

// Why a notification went away: the service's reason codes, and one of our
// own for a send that failed.
enum NoticeCloseReason : std::uint32_t {
    NOTICE_EXPIRED = 1,
    NOTICE_DISMISSED = 2,   // by the person
    NOTICE_CLOSED_BY_CALL = 3,  // desktop_notice_close
    NOTICE_UNDEFINED = 4,
    // Not one of the service's codes: the notification was never shown (no
    // session bus, no service, an error, no answer in time) or an update of
    // it failed. The handle is no longer ours.
    NOTICE_SEND_FAILED = 1000,
};

// An answer from the desktop about one of our notifications.
struct NoticeEvent {
    enum Kind { ACTION, CLOSED };
    Kind kind = ACTION;
    std::uint32_t id = 0;                // the handle desktop_notice_send answered
    std::string action_key;              // ACTION: the key of the invoked action
    std::uint32_t close_reason = 0;      // CLOSED: a NoticeCloseReason (or another code)
};

using NoticeHandler = std::function<void(const NoticeEvent&)>;

// Sets (or, given an empty function, removes) the one handler of answers.
// It receives the answers about notifications this process sent and has
// not yet seen closed, from the user-interface thread's event loop; a
// CLOSED event ends a handle.
void set_desktop_notice_handler(NoticeHandler handler);

}  // namespace dnv
