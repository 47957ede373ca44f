// Desktop notifications in tests: a private session bus (a dbus-daemon of
// the test's own) and a notification server on it that records what it is
// sent and answers as a desktop would when the person clicks.
//
//   kit::PrivateSessionBus bus;              // DBUS_SESSION_BUS_ADDRESS now names it
//   if (!bus.running()) GTEST_SKIP() << bus.error();
//   kit::NoticeServer server;
//   ASSERT_TRUE(server.start(bus.address()));
//   ... the code under test sends a notification ...
//   server.invoke_action(server.notices().back().id, "taken");
//   kit::pump_events_until([&] { return answered; });
//
// The server runs on a thread of its own, so a client that blocks the
// user-interface thread while it waits for the answer gets it. Its records
// may be read from any thread. A slow or busy desktop is played by holding
// the replies until the test lets them go (hold_replies) or by answering
// each call some time after it came (reply_delay).
//
// Its ids start far from 1, so that a client which took the service's ids
// for its own handles (or the other way round) is caught.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dnv::kit {

// A dbus-daemon of the test's own, with no services to start on demand
// (so no real notification server of the machine can answer). While it
// lives, DBUS_SESSION_BUS_ADDRESS names it; the old value comes back after.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }  // why it did not start
    // Ends the daemon now (a bus that goes away under its clients).
    void stop();

private:
    int pid_ = -1;
    std::string address_;
    std::string error_;
    std::string dir_;
    bool had_old_ = false;
    std::string old_;
};

// One Notify call as the server received it.
struct ReceivedNotice {
    std::uint32_t id = 0;  // the id the server answered; 0 when it refused
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::pair<std::string, std::string>> actions;  // (key, label)
    std::map<std::string, std::string> hints;                  // values as text ("2", "true")
    int expire_ms = 0;
};

class NoticeServer {
public:
    // The capabilities it reports (GetCapabilities).
    explicit NoticeServer(std::vector<std::string> capabilities = {"actions", "body", "body-markup"});
    ~NoticeServer();
    NoticeServer(const NoticeServer&) = delete;
    NoticeServer& operator=(const NoticeServer&) = delete;

    // Connects to the bus at `address` and owns org.freedesktop.Notifications.
    bool start(const std::string& address);

    // The name and vendor GetServerInformation answers ("dnv-test-notices",
    // "Dosanova" unless set): "dunst", "gnome-shell", "Plasma", ...
    void identify(const std::string& name, const std::string& vendor);

    // While held, the replies to the calls (Notify, GetCapabilities,
    // GetServerInformation, CloseNotification) and the NotificationClosed of
    // a close are kept back, or with `only_notify` the replies to Notify
    // alone; the calls themselves are taken and recorded at once. Let go,
    // what was kept goes out in order.
    void hold_replies(bool hold, bool only_notify = false);
    // Each reply (and the signal of a close) goes out `ms` after its call
    // came; 0 (the default) at once.
    void reply_delay(int ms);
    // Answers Notify with an error instead of showing it.
    void refuse_notify(bool refuse);

    std::vector<ReceivedNotice> notices() const;   // every Notify call, in order
    std::vector<std::uint32_t> open_ids() const;   // shown and not closed
    std::vector<std::uint32_t> close_calls() const;  // ids of CloseNotification calls
    int asked(const std::string& method) const;      // how often a method was called ("GetCapabilities")

    // What the desktop does when the person clicks an action's button: the
    // ActionInvoked signal, then (the notification going away)
    // NotificationClosed with reason 2, unless the server keeps answered
    // notifications. The signals it and close() send go out from the
    // server's thread after the replies it sent so far, and behind those it
    // holds or delays, as a desktop reports on a notification only after it
    // answered the Notify that showed it.
    void invoke_action(std::uint32_t id, const std::string& key);
    // A server that keeps a notification whose action was invoked until it
    // is told to close it (CloseNotification), as dunst does with critical
    // notifications; by default it takes them away as most desktops do.
    void keep_answered(bool keep);
    // NotificationClosed with a reason (1 expired, 2 dismissed, ...).
    void close(std::uint32_t id, std::uint32_t reason);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Runs the event loop of this thread until done() or `ms` have passed;
// answers done()'s last value.
bool pump_events_until(const std::function<bool()>& done, int ms = 5000);

}  // namespace dnv::kit
