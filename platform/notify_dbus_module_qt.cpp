// The desktop notifications' module: the notification service's client
// over QtDBus.
//
// The connection is a private one of our own (connectToBus with the
// address), not QDBusConnection::sessionBus(): that one is made once per
// process and never follows a bus that went away or an address that
// changed. Here the address is looked up on every call, and a connection
// to another address, or one that was lost, is replaced.
//
// Calls block (QDBus::Block, no event loop: the person's input waits) for
// at most DESKTOP_NOTICE_TIMEOUT_MS. The answers of the service are
// signals, broadcast to every client of the bus; only those about ids we
// sent and have not seen closed reach the handler, from the event loop of
// the thread that made the connection.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "platform/notify_dbus_module_qt.h"

namespace dnv {
namespace {

// Receives the service's two signals on one connection and hands them on.
// A listener retires with its connection: signals of the old bus still
// waiting in the event queue are dropped, not taken for the new bus's.
class NoticeListener : public QObject {
    Q_OBJECT
public:
    bool retired = false;
public Q_SLOTS:
    void action_invoked(uint id, const QString& key, const QDBusMessage& signal);
    void notification_closed(uint id, uint reason, const QDBusMessage& signal);
};

struct NoticeState {
    std::string address;  // of the bus the connection goes to
    QString name;         // the connection's name; empty: none
    bool capabilities_known = false;
    QStringList capabilities;
    QString service_owner;             // the service's unique name, from its last answer
    std::set<std::uint32_t> open_ids;  // sent and not seen closed
    NoticeHandler handler;
    QPointer<NoticeListener> listener;
};

NoticeState& state() {
    static NoticeState s;
    return s;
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

void drop_connection(NoticeState& s) {
    if (!s.name.isEmpty()) QDBusConnection::disconnectFromBus(s.name);
    if (s.listener) {
        s.listener->retired = true;
        s.listener->deleteLater();  // perhaps from inside one of its own slots
        s.listener = nullptr;
    }
    s.service_owner.clear();
    s.address.clear();
    s.name.clear();
    s.capabilities_known = false;
    s.capabilities.clear();
    s.open_ids.clear();  // ids of another service mean nothing on the next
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

// Calls a method of the service; true and its reply when it answered in
// time without an error.
bool call_service(const QString& method, const QVariantList& arguments, QDBusMessage& reply) {
    QDBusConnection bus(QString{});
    if (!connected_bus(bus)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(NOTICE_SERVICE),
                                                      QString::fromLatin1(NOTICE_PATH),
                                                      QString::fromLatin1(NOTICE_INTERFACE), method);
    call.setArguments(arguments);
    reply = bus.call(call, QDBus::Block, DESKTOP_NOTICE_TIMEOUT_MS);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool service_capabilities(QStringList& out) {
    // Connecting first: a new bus forgets what the old service could do.
    QDBusConnection bus(QString{});
    if (!connected_bus(bus)) return false;
    NoticeState& s = state();
    if (!s.capabilities_known) {
        QDBusMessage reply;
        if (!call_service(QStringLiteral("GetCapabilities"), {}, reply) || reply.arguments().size() != 1)
            return false;
        s.capabilities = reply.arguments().at(0).toStringList();
        s.capabilities_known = true;
    }
    out = s.capabilities;
    return true;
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

// Whether a signal is about one of our notifications, from the service
// that showed it.
bool ours(const NoticeListener& listener, std::uint32_t id, const QDBusMessage& signal) {
    const NoticeState& s = state();
    return !listener.retired && signal.service() == s.service_owner && s.open_ids.count(id);
}

void NoticeListener::action_invoked(uint id, const QString& key, const QDBusMessage& signal) {
    NoticeState& s = state();
    if (!ours(*this, id, signal) || !s.handler) return;
    NoticeEvent event;
    event.kind = NoticeEvent::ACTION;
    event.id = id;
    event.action_key = key.toStdString();
    NoticeHandler handler = s.handler;  // the handler may replace itself
    handler(event);
}

void NoticeListener::notification_closed(uint id, uint reason, const QDBusMessage& signal) {
    NoticeState& s = state();
    if (!ours(*this, id, signal)) return;
    s.open_ids.erase(id);
    if (!s.handler) return;
    NoticeEvent event;
    event.kind = NoticeEvent::CLOSED;
    event.id = id;
    event.close_reason = reason;
    NoticeHandler handler = s.handler;
    handler(event);
}

int send_notice(const DesktopNotice& notice, std::uint32_t& id) {
    QStringList capabilities;
    if (!service_capabilities(capabilities)) return 0;

    QStringList actions;
    for (const NoticeAction& a : notice.actions)
        actions << QString::fromStdString(a.key) << QString::fromStdString(a.label);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.urgency)));
    if (!notice.desktop_entry.empty())
        hints.insert(QStringLiteral("desktop-entry"), QString::fromStdString(notice.desktop_entry));
    if (notice.suppress_sound) hints.insert(QStringLiteral("suppress-sound"), true);
    if (!notice.category.empty()) hints.insert(QStringLiteral("category"), QString::fromStdString(notice.category));
    if (notice.resident && capabilities.contains(QStringLiteral("persistence")))
        hints.insert(QStringLiteral("resident"), true);
    QString body = QString::fromStdString(notice.body);
    if (capabilities.contains(QStringLiteral("body-markup"))) body = escape_markup(body);

    QDBusMessage reply;
    const QVariantList arguments{
        QString::fromStdString(notice.app_name),
        QVariant::fromValue(static_cast<uint>(notice.replaces_id)),
        QString::fromStdString(notice.icon),
        QString::fromStdString(notice.summary),
        body,
        actions,
        hints,
        QVariant::fromValue(static_cast<int>(notice.expire_ms)),
    };
    if (!call_service(QStringLiteral("Notify"), arguments, reply)) return 0;
    if (reply.arguments().size() != 1 || reply.arguments().at(0).metaType().id() != QMetaType::UInt) return 0;
    const std::uint32_t sent = reply.arguments().at(0).toUInt();
    if (sent == 0) return 0;
    NoticeState& s = state();
    if (s.service_owner != reply.service()) {
        s.service_owner = reply.service();  // a new service: the old one's ids are gone
        s.open_ids.clear();
    }
    // A replaced notification keeps its id; a different id means the old
    // one had already gone.
    if (notice.replaces_id != 0) s.open_ids.erase(notice.replaces_id);
    s.open_ids.insert(sent);
    id = sent;
    return 1;
}

int close_notice(std::uint32_t id) {
    QDBusMessage reply;
    return call_service(QStringLiteral("CloseNotification"), {QVariant::fromValue(static_cast<uint>(id))}, reply)
               ? 1
               : 0;
}

int notice_capabilities(std::vector<std::string>& capabilities) {
    QStringList found;
    if (!service_capabilities(found)) return 0;
    capabilities.clear();
    for (const QString& c : found) capabilities.push_back(c.toStdString());
    return 1;
}

void set_notice_handler(NoticeHandler handler) { state().handler = std::move(handler); }

const NoticeModule MODULE{send_notice, close_notice, notice_capabilities, set_notice_handler};

}  // namespace
}  // namespace dnv

extern "C" __attribute__((visibility("default"))) const dnv::NoticeModule* dnv_notice_module_v1() {
    return &dnv::MODULE;
}

#include "notify_dbus_module_qt.moc"
