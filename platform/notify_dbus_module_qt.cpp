// The desktop notifications' module: the notification service's client
// over QtDBus.
//
// The connection is a private one of our own (connectToBus with the
// address), not QDBusConnection::sessionBus(): that one is made once per
// process and never follows a bus that went away or an address that
// changed. Here the address is looked up on every call, and a connection
// to another address, or one that was lost, is replaced.
//
// Nothing waits for the service. Every call to it is asynchronous
// (QDBusConnection::asyncCall, watched by a QDBusPendingCallWatcher): its
// answer is taken up from the event loop of the thread that made the
// connection, or by desktop_notice_flush, which looks at the calls still
// out without running the loop. What the service can do and which server
// it is are asked once a connection, together; a send made before both
// answers have come waits for them here.
//
// Our notifications are known by handles of our own. A handle is
//   waiting  its first Notify waits for those two answers (nothing sent yet)
//   sending  a Notify for it went out and its answer has not come
//   shown    the service answered with its id, which maps to the handle
// An update asked while a handle waits or sends is held on the handle (the
// latest one wins) and sent, replacing the service's id, once the answer
// has come; a close asked meanwhile drops it, and is sent then. So there is
// never a second notification beside the first, nor a close that is lost.
//
// The answers of the service are signals, broadcast to every client of the
// bus; only those about ids the service gave us and we have not seen closed
// reach the handler, under their handle. Events that do not come from the
// service (a send that failed, a close of a send never made) are posted to
// the event loop, so the handler never runs inside a call.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/notify_dbus_module_qt.h"

namespace dnv {
namespace {

// The servers that show at most three action buttons (not counting
// "default", the click on the notification itself), by the name
// GetServerInformation answers: an optional action is left out there.
// Others (dunst, xfce4-notifyd, mako, ...) show every one.
constexpr const char* THREE_BUTTON_SERVERS[] = {"gnome-shell", "Plasma"};

// How often desktop_notice_flush looks at the calls still out.
constexpr unsigned long FLUSH_POLL_MS = 2;

// Receives the service's two signals on one connection and hands them on;
// the parent of the connection's call watchers. A listener retires with
// its connection: signals of the old bus still waiting in the event queue
// are dropped, not taken for the new bus's.
class NoticeListener : public QObject {
    Q_OBJECT
public:
    bool retired = false;
public Q_SLOTS:
    void action_invoked(uint id, const QString& key, const QDBusMessage& signal);
    void notification_closed(uint id, uint reason, const QDBusMessage& signal);
};

enum class Method { CAPABILITIES, SERVER_INFORMATION, NOTIFY, CLOSE };

// A call that the service has not answered yet.
struct Call {
    Method method = Method::NOTIFY;
    std::uint32_t handle = 0;  // NOTIFY: the notification it sends
    QDBusPendingCall pending;
    QDBusPendingCallWatcher* watcher = nullptr;  // a child of the listener
};

// One notification of ours, by its handle.
struct Notice {
    std::uint32_t server_id = 0;        // the service's id; 0 until its answer
    bool waiting = false;               // its first Notify waits for what the service is
    bool sending = false;               // a Notify for it is unanswered
    std::optional<DesktopNotice> held;  // what to send once it can be
    bool close_asked = false;
};

// An answer about the service, asked once a connection.
enum class Asked { NOT_YET, ASKING, ANSWERED, FAILED };

struct NoticeState {
    std::string address;  // of the bus the connection goes to
    QString name;         // the connection's name; empty: none
    Asked capabilities_asked = Asked::NOT_YET;
    QStringList capabilities;
    Asked server_asked = Asked::NOT_YET;
    QString server_name;
    QString service_owner;                            // the service's unique name, from its last Notify answer
    std::map<std::uint32_t, Notice> notices;          // by handle
    std::map<std::uint32_t, std::uint32_t> handles;   // the service's id -> handle
    std::vector<std::uint32_t> waiting;               // handles waiting, in the order sent
    std::map<long long, Call> calls;                  // unanswered, by serial
    long long last_call = 0;                          // serials are never used twice
    std::uint32_t last_handle = 0;                    // nor are handles, in one process
    int timeout_ms = DESKTOP_NOTICE_TIMEOUT_MS;
    NoticeHandler handler;
    QPointer<NoticeListener> listener;
};

NoticeState& state() {
    static NoticeState s;
    return s;
}

void deliver(const NoticeEvent& event) {
    NoticeHandler handler = state().handler;  // the handler may replace itself
    if (handler) handler(event);
}

// Hands an event to the handler from the event loop, never from inside a
// call of ours.
void post(const NoticeEvent& event) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [event] { deliver(event); }, Qt::QueuedConnection);
}

void post_closed(std::uint32_t handle, std::uint32_t reason) {
    NoticeEvent event;
    event.kind = NoticeEvent::CLOSED;
    event.id = handle;
    event.close_reason = reason;
    post(event);
}

// The session bus's address: the environment's, or the usual socket of the
// login session when the environment names none.
std::string session_bus_address() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named && *named) return named;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    return "unix:path=" + socket;
}

// Leaves the connection: its calls' answers are no longer taken, the sends
// still out on it fail, and the notifications it showed are forgotten
// (ids of another service mean nothing on the next).
void drop_connection(NoticeState& s) {
    for (auto& [handle, notice] : s.notices)
        if (notice.waiting || notice.sending) post_closed(handle, NOTICE_SEND_FAILED);
    s.notices.clear();
    s.handles.clear();
    s.waiting.clear();
    for (auto& [serial, call] : s.calls) call.watcher->deleteLater();
    s.calls.clear();
    if (!s.name.isEmpty()) QDBusConnection::disconnectFromBus(s.name);
    if (s.listener) {
        s.listener->retired = true;
        s.listener->deleteLater();  // perhaps from inside one of its own slots
        s.listener = nullptr;
    }
    s.service_owner.clear();
    s.address.clear();
    s.name.clear();
    s.capabilities_asked = Asked::NOT_YET;
    s.capabilities.clear();
    s.server_asked = Asked::NOT_YET;
    s.server_name.clear();
}

// A connection to the session bus with the service's signals hooked, or
// false (and nothing kept) when there is no bus to connect to.
bool connected_bus(QDBusConnection& out) {
    if (!QCoreApplication::instance()) return false;
    NoticeState& s = state();
    const std::string address = session_bus_address();
    if (!s.name.isEmpty()) {
        QDBusConnection current(s.name);
        if (s.address == address && current.isConnected()) {
            out = current;
            return true;
        }
        drop_connection(s);
    }
    if (address.empty()) return false;

    static int serial = 0;
    const QString name = QStringLiteral("dosanova-notice-%1").arg(++serial);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    // Signals from any sender: QtDBus would follow the owner of the
    // service's name on its own, but learns it only some time after the
    // hook is set and drops what comes before. The sender is checked
    // against the one that answered our calls instead.
    s.listener = new NoticeListener;
    const QString path = QString::fromLatin1(NOTICE_PATH);
    const QString interface = QString::fromLatin1(NOTICE_INTERFACE);
    bus.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), s.listener,
                SLOT(action_invoked(uint, QString, QDBusMessage)));
    bus.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), s.listener,
                SLOT(notification_closed(uint, uint, QDBusMessage)));
    s.address = address;
    s.name = name;
    out = bus;
    return true;
}

QDBusMessage method_call(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(NOTICE_SERVICE),
                                                      QString::fromLatin1(NOTICE_PATH),
                                                      QString::fromLatin1(NOTICE_INTERFACE), method);
    call.setArguments(arguments);
    return call;
}

void call_answered(long long serial);

// Calls a method of the service on the current connection without
// waiting; its answer goes to call_answered.
void start_call(Method method, const QString& name, const QVariantList& arguments, std::uint32_t handle = 0) {
    NoticeState& s = state();
    Call call{method, handle, QDBusConnection(s.name).asyncCall(method_call(name, arguments), s.timeout_ms), nullptr};
    const long long serial = ++s.last_call;
    // Answered already (a call that could not go out), the watcher still
    // reports it from the event loop.
    call.watcher = new QDBusPendingCallWatcher(call.pending, s.listener);
    QObject::connect(call.watcher, &QDBusPendingCallWatcher::finished, s.listener,
                     [serial] { call_answered(serial); });
    s.calls.emplace(serial, call);
}

void close_on_service(std::uint32_t server_id) {
    start_call(Method::CLOSE, QStringLiteral("CloseNotification"), {QVariant::fromValue(static_cast<uint>(server_id))});
}

// Asks what the service can do and which server it is, unless answered or
// being asked on this connection.
void ask_service() {
    NoticeState& s = state();
    if (s.capabilities_asked == Asked::NOT_YET) {
        s.capabilities_asked = Asked::ASKING;
        start_call(Method::CAPABILITIES, QStringLiteral("GetCapabilities"), {});
    }
    if (s.server_asked == Asked::NOT_YET) {
        s.server_asked = Asked::ASKING;
        start_call(Method::SERVER_INFORMATION, QStringLiteral("GetServerInformation"), {});
    }
}

// Both answers about the service are in: a send need not wait.
bool service_known() {
    const NoticeState& s = state();
    return s.capabilities_asked == Asked::ANSWERED &&
           (s.server_asked == Asked::ANSWERED || s.server_asked == Asked::FAILED);
}

// The server shows every action button: a server of known name that is not
// one that shows only three.
bool shows_every_button() {
    const NoticeState& s = state();
    if (s.server_asked != Asked::ANSWERED) return false;
    return std::none_of(std::begin(THREE_BUTTON_SERVERS), std::end(THREE_BUTTON_SERVERS), [&](const char* name) {
        return s.server_name.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0;
    });
}

// The body as a service that reads markup in it shows plain text.
QString escape_markup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// Sends `notice` for `handle`, replacing the service's notification of it
// when there is one.
void send_now(std::uint32_t handle, const DesktopNotice& notice) {
    NoticeState& s = state();
    Notice& n = s.notices[handle];
    const bool every_button = shows_every_button();
    QStringList actions;
    for (const NoticeAction& a : notice.actions) {
        if (a.optional && !every_button) continue;
        actions << QString::fromStdString(a.key) << QString::fromStdString(a.label);
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.urgency)));
    if (!notice.desktop_entry.empty())
        hints.insert(QStringLiteral("desktop-entry"), QString::fromStdString(notice.desktop_entry));
    if (notice.suppress_sound) hints.insert(QStringLiteral("suppress-sound"), true);
    if (!notice.category.empty()) hints.insert(QStringLiteral("category"), QString::fromStdString(notice.category));
    if (notice.resident && s.capabilities.contains(QStringLiteral("persistence")))
        hints.insert(QStringLiteral("resident"), true);
    QString body = QString::fromStdString(notice.body);
    if (s.capabilities.contains(QStringLiteral("body-markup"))) body = escape_markup(body);

    const QVariantList arguments{
        QString::fromStdString(notice.app_name),
        QVariant::fromValue(static_cast<uint>(n.server_id)),
        QString::fromStdString(notice.icon),
        QString::fromStdString(notice.summary),
        body,
        actions,
        hints,
        QVariant::fromValue(static_cast<int>(notice.expire_ms)),
    };
    n.sending = true;
    start_call(Method::NOTIFY, QStringLiteral("Notify"), arguments, handle);
}

// The sends that waited for what the service is go out now, or fail when
// the service did not say what it can do (asked again at the next send).
void send_waiting() {
    NoticeState& s = state();
    if (s.capabilities_asked == Asked::ASKING || s.server_asked == Asked::ASKING) return;
    const bool known = service_known();
    if (!known) {
        s.capabilities_asked = Asked::NOT_YET;
        if (s.server_asked != Asked::ANSWERED) s.server_asked = Asked::NOT_YET;
    }
    std::vector<std::uint32_t> waiting;
    waiting.swap(s.waiting);
    for (const std::uint32_t handle : waiting) {
        const auto it = s.notices.find(handle);
        if (it == s.notices.end() || !it->second.waiting) continue;
        if (!known) {
            s.notices.erase(it);
            post_closed(handle, NOTICE_SEND_FAILED);
            continue;
        }
        const DesktopNotice notice = *it->second.held;
        it->second.waiting = false;
        it->second.held.reset();
        send_now(handle, notice);
    }
}

// The service answered a Notify of `handle` (or the call failed).
void notify_answered(std::uint32_t handle, const QDBusMessage& reply) {
    NoticeState& s = state();
    const auto it = s.notices.find(handle);
    if (it == s.notices.end()) return;
    Notice& n = it->second;
    n.sending = false;
    std::uint32_t sent = 0;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
        reply.arguments().at(0).metaType().id() == QMetaType::UInt)
        sent = reply.arguments().at(0).toUInt();
    if (sent == 0) {
        // An update that failed takes the old notification with it: the
        // handle ends here, and nothing of it stays on the desktop.
        if (n.server_id != 0) {
            s.handles.erase(n.server_id);
            close_on_service(n.server_id);
        }
        s.notices.erase(it);
        post_closed(handle, NOTICE_SEND_FAILED);
        return;
    }
    if (s.service_owner != reply.service()) {
        // A new service: the old one's notifications are gone.
        s.service_owner = reply.service();
        for (const auto& [server_id, other] : s.handles) {
            if (other == handle) continue;
            const auto o = s.notices.find(other);
            if (o == s.notices.end()) continue;
            if (o->second.sending)
                o->second.server_id = 0;
            else
                s.notices.erase(o);
        }
        s.handles.clear();
        n.server_id = 0;
    }
    // A replaced notification keeps its id; a different id means the old
    // one had already gone.
    if (n.server_id != 0 && n.server_id != sent) s.handles.erase(n.server_id);
    n.server_id = sent;
    s.handles[sent] = handle;
    if (n.close_asked) {
        n.held.reset();
        close_on_service(sent);
    } else if (n.held) {
        const DesktopNotice next = *n.held;
        n.held.reset();
        send_now(handle, next);
    }
}

void call_answered(long long serial) {
    NoticeState& s = state();
    const auto it = s.calls.find(serial);
    if (it == s.calls.end()) return;  // taken up already (by a flush), or its connection was left
    const Call call = it->second;
    s.calls.erase(it);
    call.watcher->deleteLater();
    const QDBusMessage reply = call.pending.reply();
    const bool answered = reply.type() == QDBusMessage::ReplyMessage;
    switch (call.method) {
        case Method::CAPABILITIES:
            if (answered && reply.arguments().size() == 1) {
                s.capabilities = reply.arguments().at(0).toStringList();
                s.capabilities_asked = Asked::ANSWERED;
            } else {
                s.capabilities_asked = Asked::FAILED;
            }
            send_waiting();
            break;
        case Method::SERVER_INFORMATION:
            if (answered && !reply.arguments().isEmpty()) {
                s.server_name = reply.arguments().at(0).toString();
                s.server_asked = Asked::ANSWERED;
            } else {
                s.server_asked = Asked::FAILED;
            }
            send_waiting();
            break;
        case Method::NOTIFY: notify_answered(call.handle, reply); break;
        case Method::CLOSE: break;  // the service's NotificationClosed says it went
    }
}

// Takes up every call already answered, without the event loop; false
// when none was.
bool take_up_answers() {
    NoticeState& s = state();
    bool any = false;
    for (;;) {
        const auto done = std::find_if(s.calls.begin(), s.calls.end(),
                                       [](const auto& call) { return call.second.pending.isFinished(); });
        if (done == s.calls.end()) return any;
        call_answered(done->first);  // what follows from it is started and looked at in turn
        any = true;
    }
}

// Whether a signal comes from the service that showed our notifications.
// The answers that came before it are taken up first: a watcher made
// after its call was answered reports later than a signal that came after
// the answer, and the signal may be about the notification it answered.
bool from_service(const NoticeListener& listener, const QDBusMessage& signal) {
    if (listener.retired) return false;
    take_up_answers();
    return signal.service() == state().service_owner;
}

void NoticeListener::action_invoked(uint id, const QString& key, const QDBusMessage& signal) {
    NoticeState& s = state();
    if (!from_service(*this, signal)) return;
    const auto found = s.handles.find(id);
    if (found == s.handles.end()) return;
    NoticeEvent event;
    event.kind = NoticeEvent::ACTION;
    event.id = found->second;
    event.action_key = key.toStdString();
    deliver(event);
}

void NoticeListener::notification_closed(uint id, uint reason, const QDBusMessage& signal) {
    NoticeState& s = state();
    if (!from_service(*this, signal)) return;
    const auto found = s.handles.find(id);
    if (found == s.handles.end()) return;
    const std::uint32_t handle = found->second;
    s.handles.erase(found);
    const auto it = s.notices.find(handle);
    if (it == s.notices.end()) return;
    if (it->second.sending) {
        // An update is on its way: the service shows it anew under an id
        // of its own, and the handle lives on.
        it->second.server_id = 0;
        return;
    }
    s.notices.erase(it);
    NoticeEvent event;
    event.kind = NoticeEvent::CLOSED;
    event.id = handle;
    event.close_reason = reason;
    deliver(event);
}

int send_notice(const DesktopNotice& notice, std::uint32_t& id) {
    if (!QCoreApplication::instance()) return 0;
    NoticeState& s = state();
    QDBusConnection bus(QString{});
    const bool connected = connected_bus(bus);
    if (connected && notice.replaces_id != 0) {
        const auto old = s.notices.find(notice.replaces_id);
        if (old != s.notices.end() && !old->second.close_asked) {
            Notice& n = old->second;
            if (n.waiting || n.sending)
                n.held = notice;
            else
                send_now(old->first, notice);
            id = old->first;
            return 1;
        }
    }
    std::uint32_t handle = ++s.last_handle;
    if (handle == 0) handle = ++s.last_handle;
    id = handle;
    if (!connected) {
        post_closed(handle, NOTICE_SEND_FAILED);
        return 1;
    }
    Notice& n = s.notices[handle];
    if (service_known()) {
        send_now(handle, notice);
        return 1;
    }
    n.waiting = true;
    n.held = notice;
    s.waiting.push_back(handle);
    ask_service();
    return 1;
}

int close_notice(std::uint32_t id) {
    NoticeState& s = state();
    QDBusConnection bus(QString{});
    if (!connected_bus(bus)) return 0;
    const auto it = s.notices.find(id);
    if (it == s.notices.end() || it->second.close_asked) return 0;
    Notice& n = it->second;
    if (n.waiting) {
        // Nothing was sent: nothing is left to take away.
        std::erase(s.waiting, id);
        s.notices.erase(it);
        post_closed(id, NOTICE_CLOSED_BY_CALL);
        return 1;
    }
    n.close_asked = true;
    n.held.reset();
    if (!n.sending) close_on_service(n.server_id);
    return 1;
}

int flush_notices(int ms) {
    NoticeState& s = state();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        take_up_answers();
        if (s.calls.empty()) return 1;
        if (clock.elapsed() >= ms) return 0;
        QThread::msleep(FLUSH_POLL_MS);
    }
}

int notice_capabilities(std::vector<std::string>& capabilities) {
    QDBusConnection bus(QString{});
    if (!connected_bus(bus)) return 0;
    NoticeState& s = state();
    if (s.capabilities_asked != Asked::ANSWERED) {
        const QDBusMessage reply =
            bus.call(method_call(QStringLiteral("GetCapabilities"), {}), QDBus::Block, s.timeout_ms);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return 0;
        s.capabilities = reply.arguments().at(0).toStringList();
        // An answer still out takes the sends on when it comes.
        if (s.capabilities_asked != Asked::ASKING) s.capabilities_asked = Asked::ANSWERED;
    }
    capabilities.clear();
    for (const QString& c : s.capabilities) capabilities.push_back(c.toStdString());
    return 1;
}

void set_notice_timeout(int ms) { state().timeout_ms = ms > 0 ? ms : DESKTOP_NOTICE_TIMEOUT_MS; }

void set_notice_handler(NoticeHandler handler) { state().handler = std::move(handler); }

const NoticeModule MODULE{send_notice,         close_notice,       flush_notices,
                          notice_capabilities, set_notice_timeout, set_notice_handler};

}  // namespace
}  // namespace dnv

extern "C" __attribute__((visibility("default"))) const dnv::NoticeModule* dnv_notice_module_v2() {
    return &dnv::MODULE;
}

#include "notify_dbus_module_qt.moc"
