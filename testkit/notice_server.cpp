// The private bus is a dbus-daemon started with a configuration of our own:
#include "testkit/first_line.h"
// no service directories, so nothing is started on demand, and a socket in
// a folder of its own. The server is a QDBusVirtualObject on a connection
// of its own, moved to a thread of its own.
#include "testkit/notice_server.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <mutex>
#include <set>

namespace dnv::kit {

// ---------------------------------------------------------------- the bus

namespace {

// Bus configuration with @DIR@ replaced by the private folder; the daemon listens on a socket it
// creates inside that folder.
constexpr const char* BUS_CONFIG = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

constexpr int BUS_START_MS = 5000;

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
    char folder[] = "/tmp/dnv-bus-XXXXXX";
    // mkdtemp writes the generated name into `folder` in place, so `folder` is the created path
    // afterwards.
    if (!mkdtemp(folder)) {
        error_ = std::string("no temporary folder: ") + std::strerror(errno);
        return;
    }
    dir_ = folder;
    std::string config = BUS_CONFIG;
    config.replace(config.find("@DIR@"), 5, dir_);
    const std::string config_path = dir_ + "/bus.conf";
    std::ofstream(config_path) << config;

    int out[2];
    // O_CLOEXEC keeps these descriptors out of the daemon, except where dup2 copies them onto
    // stdout or stderr, which clears the flag on the copies.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    const std::string config_arg = "--config-file=" + config_path;
    const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--print-address", "--nofork", "--nopidfile", nullptr};
    // What the daemon says goes to a file, shown only when it does not start.
    const std::string log_path = dir_ + "/bus.log";
    // If the log cannot be opened, the daemon's stderr stays the test's own.
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (log >= 0) dup2(log, STDERR_FILENO);
        execvp(argv[0], const_cast<char* const*>(argv));
        // A failed exec ends the child at once; its end of the pipe closes, the read below sees no
        // line, and the error path is taken.
        _exit(127);
    }
    // The parent's copy of the write end has to be closed, or the read would never see end of file
    // when the daemon exits.
    close(out[1]);
    if (log >= 0) close(log);
    if (pid < 0) {
        close(out[0]);
        error_ = std::string("cannot fork: ") + std::strerror(errno);
        return;
    }
    // The daemon prints its address once it listens.
    const std::string line = read_first_line(out[0], BUS_START_MS);
    close(out[0]);
    const size_t end = line.find('\n');
    // No newline within BUS_START_MS, or an empty first line, counts as a failed start; the daemon
    // is stopped and its log is added to the error.
    if (end == std::string::npos || end == 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        std::ifstream said(log_path);
        const std::string what((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        error_ = "dbus-daemon did not start (is the package dbus-daemon installed?) " + what;
        return;
    }
    pid_ = pid;
    address_ = line.substr(0, end);
    // The earlier value is saved so the destructor can restore it or remove the variable again.
    if (const char* old = getenv("DBUS_SESSION_BUS_ADDRESS")) {
        had_old_ = true;
        old_ = old;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

void PrivateSessionBus::stop() {
    // Does nothing when no daemon runs; pid_ is set to -1 afterwards, so calling it twice sends
    // only one SIGTERM.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

PrivateSessionBus::~PrivateSessionBus() {
    // A recorded address means this object set DBUS_SESSION_BUS_ADDRESS; only then is the variable
    // put back.
    const bool started = pid_ > 0 || !address_.empty();
    stop();
    if (started) {
        if (had_old_)
            setenv("DBUS_SESSION_BUS_ADDRESS", old_.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        // The error_code overload makes removing the folder quiet and keeps it from throwing in
        // the destructor.
        std::filesystem::remove_all(dir_, ignored);
    }
}

// ------------------------------------------------------------- the server

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
// The first id the server gives: far from the small numbers a client
// counts its own handles with.
constexpr std::uint32_t FIRST_ID = 7001;

// Renders a hint value as text: a byte as its number rather than as a character, a bool as true or
// false, anything else through QVariant::toString.
std::string hint_text(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::UChar: return std::to_string(v.value<uchar>());
    case QMetaType::Bool: return v.toBool() ? "true" : "false";
    default: return v.toString().toStdString();
    }
}

}  // namespace

// The fake notification server. handleMessage records each call under `lock` and builds its reply,
// and answer() sends that reply now, later, or once it is let go. The test thread reaches the same
// fields through NoticeServer, so everything the two threads share is read and written under
// `lock`.
struct NoticeServer::Impl : QDBusVirtualObject {
    std::vector<std::string> capabilities;
    QString connection;
    QThread thread;

    mutable std::mutex lock;
    std::vector<ReceivedNotice> notices;
    // Ids shown and not yet closed; Notify adds to it, and CloseNotification and close() take ids
    // out of it.
    std::set<std::uint32_t> open;
    std::vector<std::uint32_t> close_calls;
    std::map<std::string, int> calls;  // by method
    std::atomic<bool> keep_answered{false};
    // Starts one below FIRST_ID so that the first ++last_id gives out 7001.
    std::uint32_t last_id = FIRST_ID - 1;
    QString server_name = QStringLiteral("dnv-test-notices");
    QString vendor = QStringLiteral("Dosanova");
    bool holding = false;
    // With this set, holding keeps back only the replies to Notify; other replies and every signal
    // still go out.
    bool holding_only_notify = false;
    std::vector<QDBusMessage> held;  // replies and signals kept back, in order
    int delay_ms = 0;
    bool refusing = false;

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/></method>"
            "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
            "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
            "</interface>");
    }

    // A message with no interface is taken as this interface. Every member is counted before it is
    // matched, including unknown members and a Notify with the wrong signature, which falls
    // through and returns false.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        if (m.interface() != INTERFACE && !m.interface().isEmpty()) return false;
        {
            std::lock_guard<std::mutex> g(lock);
            ++calls[m.member().toStdString()];
        }
        const QVariantList a = m.arguments();
        if (m.member() == QStringLiteral("Notify") && m.signature() == QStringLiteral("susssasa{sv}i")) {
            ReceivedNotice n;
            n.app_name = a[0].toString().toStdString();
            n.replaces_id = a[1].toUInt();
            n.icon = a[2].toString().toStdString();
            n.summary = a[3].toString().toStdString();
            n.body = a[4].toString().toStdString();
            const QStringList actions = a[5].toStringList();
            // Actions come as key and label pairs; an odd last element is dropped, so ["ok", "OK",
            // "x"] gives a single pair.
            for (qsizetype i = 0; i + 1 < actions.size(); i += 2)
                n.actions.emplace_back(actions[i].toStdString(), actions[i + 1].toStdString());
            const QVariantMap hints = qdbus_cast<QVariantMap>(a[6].value<QDBusArgument>());
            for (auto it = hints.begin(); it != hints.end(); ++it) n.hints[it.key().toStdString()] = hint_text(it.value());
            n.expire_ms = a[7].toInt();
            bool refused = false;
            {
                std::lock_guard<std::mutex> g(lock);
                refused = refusing;
                if (!refused) {
                    // A replaces_id that is still open keeps its id: replacing 7001 while it is
                    // open gives 7001 again, while replacing 42, which was never given out, takes
                    // a new id such as 7002.
                    n.id = n.replaces_id != 0 && open.count(n.replaces_id) ? n.replaces_id : ++last_id;
                    open.insert(n.id);
                }
                // A refused notice is still recorded, but no id is assigned to it and it is not
                // added to the open set.
                notices.push_back(n);
            }
            if (refused)
                answer(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                          QStringLiteral("not shown")),
                       true);
            else
                answer(m.createReply(QVariant::fromValue(static_cast<uint>(n.id))), true);
            return true;
        }
        if (m.member() == QStringLiteral("CloseNotification") && m.signature() == QStringLiteral("u")) {
            const std::uint32_t id = a[0].toUInt();
            bool was_open = false;
            {
                std::lock_guard<std::mutex> g(lock);
                close_calls.push_back(id);
                was_open = open.erase(id) != 0;
            }
            answer(m.createReply());
            // The closed signal goes out only for an id that was open, after the reply, with
            // reason 3.
            if (was_open) answer(closed_signal(id, 3));
            return true;
        }
        if (m.member() == QStringLiteral("GetCapabilities")) {
            QStringList caps;
            for (const std::string& c : capabilities) caps << QString::fromStdString(c);
            answer(m.createReply(QVariant(caps)));
            return true;
        }
        if (m.member() == QStringLiteral("GetServerInformation")) {
            QVariantList info;
            {
                std::lock_guard<std::mutex> g(lock);
                info = {server_name, vendor, QStringLiteral("1"), QStringLiteral("1.2")};
            }
            answer(m.createReply(info));
            return true;
        }
        return false;
    }

    // Sends a reply (or the signal that follows one) now, after the delay,
    // or once the replies are let go. On the server's thread.
    void answer(const QDBusMessage& out, bool to_notify = false) {
        // The delay is read under the lock, but a delayed send happens later from a timer on this
        // object, on the server's thread.
        int delay = 0;
        {
            std::lock_guard<std::mutex> g(lock);
            if (holding && (to_notify || !holding_only_notify)) {
                held.push_back(out);
                return;
            }
            delay = delay_ms;
            if (delay == 0) {
                QDBusConnection(connection).send(out);
                return;
            }
        }
        // Each delayed message gets its own timer, so messages with the same delay keep the order
        // in which they were sent.
        QTimer::singleShot(delay, this, [this, out] { QDBusConnection(connection).send(out); });
    }

    void let_go() {
        std::lock_guard<std::mutex> g(lock);
        holding = false;
        // Held messages go out in the order they were held, and no new message can be held while
        // they are sent.
        for (const QDBusMessage& out : held) QDBusConnection(connection).send(out);
        held.clear();
    }

    // A signal the test asks for goes out from the server's thread, after
    // the replies it sent so far (and behind those it holds or delays), as
    // a desktop answers a Notify before it reports a click on what it shows.
    void emit_signal(const QString& name, const QVariantList& args) {
        QDBusMessage out = QDBusMessage::createSignal(PATH, INTERFACE, name);
        out.setArguments(args);
        // The queued call runs answer() on the server's thread, so the signal obeys the holding
        // and delay settings in force when it runs.
        QMetaObject::invokeMethod(this, [this, out] { answer(out); }, Qt::QueuedConnection);
    }
    static QDBusMessage closed_signal(std::uint32_t id, std::uint32_t reason) {
        QDBusMessage s = QDBusMessage::createSignal(PATH, INTERFACE, QStringLiteral("NotificationClosed"));
        s.setArguments({QVariant::fromValue(static_cast<uint>(id)), QVariant::fromValue(static_cast<uint>(reason))});
        return s;
    }
    void emit_closed(std::uint32_t id, std::uint32_t reason) {
        emit_signal(QStringLiteral("NotificationClosed"),
                    {QVariant::fromValue(static_cast<uint>(id)), QVariant::fromValue(static_cast<uint>(reason))});
    }
};

NoticeServer::NoticeServer(std::vector<std::string> capabilities) : impl_(std::make_unique<Impl>()) {
    impl_->capabilities = std::move(capabilities);
}

NoticeServer::~NoticeServer() {
    // The service and object are unregistered before the named connection is dropped; the thread
    // is stopped last.
    if (!impl_->connection.isEmpty()) {
        QDBusConnection bus(impl_->connection);
        bus.unregisterService(SERVICE);
        bus.unregisterObject(PATH);
        QDBusConnection::disconnectFromBus(impl_->connection);
    }
    impl_->thread.quit();
    impl_->thread.wait();
}

bool NoticeServer::start(const std::string& address) {
    static int serial = 0;
    // The counter gives each server a connection name of its own, so several servers can be
    // connected at the same time.
    const QString name = QStringLiteral("dnv-test-notice-server-%1").arg(++serial);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), name);
    if (!bus.isConnected()) {
        // A failed connection is still stored under its name, so the name is released here before
        // reporting the failure.
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    impl_->connection = name;
    impl_->thread.start();
    // The object is moved to the started thread before it is registered, so incoming calls are
    // handled on that thread.
    impl_->moveToThread(&impl_->thread);
    return bus.registerVirtualObject(PATH, impl_.get()) && bus.registerService(SERVICE);
}

std::vector<ReceivedNotice> NoticeServer::notices() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->notices;
}

std::vector<std::uint32_t> NoticeServer::open_ids() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    // The ids come out in ascending order, because they are kept in a std::set.
    return {impl_->open.begin(), impl_->open.end()};
}

std::vector<std::uint32_t> NoticeServer::close_calls() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->close_calls;
}

int NoticeServer::asked(const std::string& method) const {
    std::lock_guard<std::mutex> g(impl_->lock);
    const auto it = impl_->calls.find(method);
    return it == impl_->calls.end() ? 0 : it->second;
}

void NoticeServer::invoke_action(std::uint32_t id, const std::string& key) {
    impl_->emit_signal(QStringLiteral("ActionInvoked"),
                       {QVariant::fromValue(static_cast<uint>(id)), QString::fromStdString(key)});
    // Unless told to keep it, the answered notice is then closed with reason 2, and that signal is
    // queued behind ActionInvoked.
    if (!impl_->keep_answered) close(id, 2);
}

void NoticeServer::keep_answered(bool keep) { impl_->keep_answered = keep; }

void NoticeServer::identify(const std::string& name, const std::string& vendor) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->server_name = QString::fromStdString(name);
    impl_->vendor = QString::fromStdString(vendor);
}

void NoticeServer::hold_replies(bool hold, bool only_notify) {
    if (!hold) {
        // Releasing the hold sends everything held at once; the only_notify argument is ignored in
        // that case.
        impl_->let_go();
        return;
    }
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->holding = true;
    impl_->holding_only_notify = only_notify;
}

void NoticeServer::reply_delay(int ms) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->delay_ms = ms;
}

void NoticeServer::refuse_notify(bool refuse) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->refusing = refuse;
}

void NoticeServer::close(std::uint32_t id, std::uint32_t reason) {
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        // The id leaves the open set even if it was never open, and the NotificationClosed signal
        // is sent either way.
        impl_->open.erase(id);
    }
    impl_->emit_closed(id, reason);
}

// Runs the caller's event loop until `done` holds, checking it between rounds of up to 20 ms of
// events and a 5 ms sleep.
bool pump_events_until(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // At the limit, `done` is asked one last time, so a condition that became true in the last
        // round still counts as success.
        if (clock.elapsed() >= ms) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace dnv::kit
