// Desktop notifications against a notification server of the test's own
// on a private session bus: what the desktop is sent, the answers it gives
// back under our own handles, updates and closes asked before the desktop
// answered, a slow or missing desktop never holding the caller up, and
// every way a send fails ending in one CLOSED event.
#include "platform/notify_dbus_qt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "remind/alarm_notice.h"
#include "testkit/notice_server.h"

namespace dnv {
namespace {

using Actions = std::vector<std::pair<std::string, std::string>>;

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 10000;

const int D = 46082;  // 2026-03-01
const VariantTime NOW = D + 12 / 24.0;

// The notification an alarm sends: its words and its answers.
DesktopNotice alarm_desktop_notice(const std::vector<NoticeDose>& doses, bool pin_set) {
    const AlarmNotice words = alarm_notice(doses, pin_set, NOW);
    DesktopNotice n;
    n.summary = words.summary;
    n.body = words.body;
    for (const NoticeOffer& c : words.choices) n.actions.push_back({c.key, c.label, c.optional});
    n.urgency = NOTICE_CRITICAL;
    n.suppress_sound = true;
    n.expire_ms = 0;
    return n;
}

NoticeDose aspirin() { return NoticeDose{"Aspirin 81mg", true, "Take 1 Pill", D + 20 / 24.0}; }

DesktopNotice plain(const std::string& summary, const std::string& body = "") {
    DesktopNotice n;
    n.summary = summary;
    n.body = body;
    return n;
}

DesktopNotice update_of(std::uint32_t handle, const std::string& summary) {
    DesktopNotice n = plain(summary);
    n.replaces_id = handle;
    return n;
}

// Polls without running this thread's event loop.
bool poll_until(const std::function<bool()>& done, int ms = PATIENCE_MS) {
    for (int waited = 0; waited < ms; waited += 5) {
        if (done()) return true;
        ::usleep(5000);
    }
    return done();
}

// Restores an environment variable when it ends.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class NotifyDbusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char* argv[] = {name, nullptr};
        kit::init_app(argc, argv);
    }
    void SetUp() override {
        if (!bus.running()) GTEST_SKIP() << bus.error();
        set_desktop_notice_handler([this](const NoticeEvent& e) { events.push_back(e); });
    }
    void TearDown() override {
        set_desktop_notice_handler({});
        desktop_notice_set_timeout(DESKTOP_NOTICE_TIMEOUT_MS);
    }

    kit::NoticeServer& start_server(std::vector<std::string> capabilities = {"actions", "body", "body-markup"}) {
        server = std::make_unique<kit::NoticeServer>(std::move(capabilities));
        EXPECT_TRUE(server->start(bus.address()));
        return *server;
    }
    // Sends and answers the handle; the send goes on in the background.
    std::uint32_t send(const DesktopNotice& n) {
        std::uint32_t id = 0;
        EXPECT_EQ(desktop_notice_send(n, id), 1);
        EXPECT_NE(id, 0u);
        return id;
    }
    // Runs the event loop until `desktop` has received `n` Notify calls and
    // the client has taken up every answer.
    static bool shown(const kit::NoticeServer& desktop, size_t n) {
        return kit::pump_events_until([&] { return desktop.notices().size() >= n; }, PATIENCE_MS) &&
               desktop_notice_flush(PATIENCE_MS) == 1;
    }
    // The events about one handle, once `n` of them have come.
    std::vector<NoticeEvent> events_of(std::uint32_t handle, size_t n = 1) {
        const auto mine = [&] {
            std::vector<NoticeEvent> out;
            for (const NoticeEvent& e : events)
                if (e.id == handle) out.push_back(e);
            return out;
        };
        kit::pump_events_until([&] { return mine().size() >= n; }, PATIENCE_MS);
        return mine();
    }

    kit::PrivateSessionBus bus;
    std::unique_ptr<kit::NoticeServer> server;
    std::vector<NoticeEvent> events;
};

TEST_F(NotifyDbusTest, AlarmReachesTheDesktopWithItsNameAndAnswers) {
    kit::NoticeServer& desktop = start_server();
    send(alarm_desktop_notice({aspirin()}, false));
    ASSERT_TRUE(shown(desktop, 1));

    const auto got = desktop.notices();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].app_name, "Dosanova");
    EXPECT_EQ(got[0].replaces_id, 0u);
    EXPECT_NE((got[0].summary + got[0].body).find("Aspirin 81mg"), std::string::npos)
        << got[0].summary << " / " << got[0].body;
    EXPECT_EQ(got[0].actions, (Actions{{"taken", "Taken"},
                                       {"wait-15", "Wait 15 min"},
                                       {"wait-30", "Wait 30 min"},
                                       {"not-taken", "Not taken"}}));
    EXPECT_EQ(got[0].hints.at("urgency"), "2");
    EXPECT_EQ(got[0].hints.at("suppress-sound"), "true");
    EXPECT_EQ(got[0].expire_ms, 0);
}

TEST_F(NotifyDbusTest, WithAPinNoNameIsSentAnywhere) {
    kit::NoticeServer& desktop = start_server();
    NoticeDose other{"Warfarin 5mg", true, "Take 2 Tablet", D + 20 / 24.0};
    send(alarm_desktop_notice({aspirin(), other}, true));
    ASSERT_TRUE(shown(desktop, 1));

    const auto got = desktop.notices();
    ASSERT_EQ(got.size(), 1u);
    std::string everything = got[0].app_name + got[0].icon + got[0].summary + got[0].body;
    for (const auto& [key, label] : got[0].actions) everything += key + label;
    for (const auto& [key, value] : got[0].hints) everything += key + value;
    for (const char* secret : {"Aspirin", "Warfarin", "Tablet", "Pill"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret << " in " << everything;
    EXPECT_EQ(got[0].summary, "2 doses are due");
    EXPECT_TRUE(got[0].actions.empty()) << "answers are given in the window, after the PIN";
}

// The handle is ours: the desktop's ids are its own, and its answers about
// them reach the handler under the handle they were sent with.
TEST_F(NotifyDbusTest, AnInvokedActionReachesTheHandlerUnderItsHandle) {
    kit::NoticeServer& desktop = start_server();
    for (const NoticeChoice& choice : NOTICE_CHOICES) {
        SCOPED_TRACE(choice.label);
        const size_t before = desktop.notices().size();
        const std::uint32_t handle = send(alarm_desktop_notice({aspirin()}, false));
        ASSERT_TRUE(shown(desktop, before + 1));
        const std::uint32_t id = desktop.notices().back().id;
        EXPECT_NE(id, handle) << "the server counts from far away; equal ids would hide a mix-up";
        desktop.invoke_action(id, choice.key);
        const std::vector<NoticeEvent> got = events_of(handle, 2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].kind, NoticeEvent::ACTION);
        NoticeAnswer answer{};
        ASSERT_TRUE(notice_answer_of(got[0].action_key, answer)) << got[0].action_key;
        EXPECT_EQ(answer, choice.answer);
        // The desktop takes the notification away after the click.
        EXPECT_EQ(got[1].kind, NoticeEvent::CLOSED);
        EXPECT_EQ(got[1].close_reason, NOTICE_DISMISSED);
    }
}

// The service broadcasts its answers to every program on the bus; those
// about notifications of others, or about ours already closed, are not ours.
TEST_F(NotifyDbusTest, AnswersAboutOtherNotificationsAreIgnored) {
    kit::NoticeServer& desktop = start_server();
    const std::uint32_t first = send(plain("First"));
    ASSERT_TRUE(shown(desktop, 1));
    const std::uint32_t closed = desktop.notices().back().id;
    desktop.close(closed, NOTICE_EXPIRED);
    ASSERT_EQ(events_of(first).size(), 1u);
    EXPECT_EQ(events_of(first)[0].kind, NoticeEvent::CLOSED);
    EXPECT_EQ(events_of(first)[0].close_reason, NOTICE_EXPIRED);

    desktop.invoke_action(closed, "taken");        // ours, but gone
    desktop.invoke_action(closed + 100, "taken");  // someone else's
    const std::uint32_t second = send(plain("Second"));
    ASSERT_TRUE(shown(desktop, 2));
    desktop.invoke_action(desktop.notices().back().id, "not-taken");
    const std::vector<NoticeEvent> got = events_of(second, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, NoticeEvent::ACTION);
    EXPECT_EQ(got[0].action_key, "not-taken");
    EXPECT_EQ(got[1].kind, NoticeEvent::CLOSED);
    EXPECT_EQ(events_of(first).size(), 1u) << "nothing more about the closed one";
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(NotifyDbusTest, ReplacingUpdatesTheSameNotification) {
    kit::NoticeServer& desktop = start_server();
    const std::uint32_t handle =
        send(alarm_desktop_notice({aspirin(), NoticeDose{"Zinc", true, "", D + 20 / 24.0}}, false));
    ASSERT_TRUE(shown(desktop, 1));
    const std::uint32_t id = desktop.notices()[0].id;
    DesktopNotice next = alarm_desktop_notice({NoticeDose{"Zinc", true, "", D + 20 / 24.0}}, false);
    next.replaces_id = handle;
    EXPECT_EQ(send(next), handle);
    ASSERT_TRUE(shown(desktop, 2));

    const auto got = desktop.notices();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].replaces_id, id) << "the service's own id, not our handle";
    EXPECT_EQ(got[1].summary, "Dose due: Zinc");
    EXPECT_EQ(desktop.open_ids(), std::vector<std::uint32_t>{id});
    // The updated notification still answers.
    desktop.invoke_action(id, "taken");
    ASSERT_FALSE(events_of(handle).empty());
    EXPECT_EQ(events_of(handle)[0].action_key, "taken");
}

TEST_F(NotifyDbusTest, ClosingTakesItAway) {
    kit::NoticeServer& desktop = start_server();
    const std::uint32_t handle = send(plain("Dose due: Aspirin 81mg"));
    ASSERT_TRUE(shown(desktop, 1));
    const std::uint32_t id = desktop.notices()[0].id;
    EXPECT_EQ(desktop_notice_close(handle), 1);
    EXPECT_EQ(desktop_notice_close(handle), 0) << "closed once";
    ASSERT_EQ(desktop_notice_flush(PATIENCE_MS), 1);
    EXPECT_EQ(desktop.close_calls(), std::vector<std::uint32_t>{id});
    EXPECT_TRUE(desktop.open_ids().empty());
    const std::vector<NoticeEvent> got = events_of(handle);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, NoticeEvent::CLOSED);
    EXPECT_EQ(got[0].close_reason, NOTICE_CLOSED_BY_CALL);
    EXPECT_EQ(desktop_notice_close(handle), 0) << "no longer ours";
}

// A desktop that takes its time (here: one that holds its replies until
// the test lets them go) never holds the caller up: the send answers at
// once, and what the caller asks meanwhile of the same notification is
// carried out once the desktop has answered, leaving exactly what was
// asked for on the desktop. Before the first answer of a connection the
// module asks the desktop what it can do and which server it is; a send
// then waits inside the module, before any Notify went out.
TEST_F(NotifyDbusTest, UpdatesAndClosesAskedBeforeTheDesktopAnsweredAreCarriedOut) {
    struct Case {
        const char* what;
        bool known;   // the desktop had said what it is: the Notify went out
        bool update;  // "B" replaces "A"
        bool close;
        std::vector<std::string> sent;  // what the desktop is sent after the first answer
        bool stays;                     // a notification stays on the desktop
    };
    const Case cases[] = {
        {"update before the answer to Notify", true, true, false, {"A", "B"}, true},
        {"close before the answer to Notify", true, false, true, {"A"}, false},
        {"update and close before the answer to Notify", true, true, true, {"A"}, false},
        {"update while the desktop is asked what it is", false, true, false, {"B"}, true},
        {"close while the desktop is asked what it is", false, false, true, {}, false},
        {"update and close while the desktop is asked what it is", false, true, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A bus of its own: what the desktop is, is asked once a connection.
        kit::PrivateSessionBus own_bus;
        if (!own_bus.running()) GTEST_SKIP() << own_bus.error();
        kit::NoticeServer desktop;
        ASSERT_TRUE(desktop.start(own_bus.address()));
        if (c.known) {
            send(plain("Before"));
            ASSERT_TRUE(shown(desktop, 1));
        }
        const size_t before = desktop.notices().size();

        desktop.hold_replies(true);
        const std::uint32_t handle = send(plain("A"));
        if (c.known) {
            ASSERT_TRUE(poll_until([&] { return desktop.notices().size() == before + 1; }));
        }
        if (c.update) {
            EXPECT_EQ(send(update_of(handle, "B")), handle) << "the same handle";
        }
        if (c.close) {
            EXPECT_EQ(desktop_notice_close(handle), 1);
        }
        EXPECT_EQ(desktop_notice_flush(50), 0) << "the desktop still holds its replies";
        EXPECT_EQ(desktop.notices().size(), before + (c.known ? 1u : 0u)) << "nothing more before the answer";
        EXPECT_TRUE(desktop.close_calls().empty());

        desktop.hold_replies(false);
        ASSERT_EQ(desktop_notice_flush(PATIENCE_MS), 1);
        std::vector<kit::ReceivedNotice> got = desktop.notices();
        got.erase(got.begin(), got.begin() + static_cast<long>(before));
        std::vector<std::string> sent;
        for (const kit::ReceivedNotice& n : got) sent.push_back(n.summary);
        EXPECT_EQ(sent, c.sent);
        if (c.stays) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back().summary, "B");
            EXPECT_EQ(got.back().replaces_id, got.size() == 2 ? got.front().id : 0u);
            EXPECT_EQ(desktop.open_ids().size(), before + 1) << "one notification, updated";
            desktop.invoke_action(got.back().id, "taken");
            ASSERT_FALSE(events_of(handle).empty());
            EXPECT_EQ(events_of(handle)[0].kind, NoticeEvent::ACTION);
        } else {
            EXPECT_EQ(desktop.open_ids().size(), before) << "nothing of it left on the desktop";
            const std::vector<NoticeEvent> got_events = events_of(handle);
            ASSERT_EQ(got_events.size(), 1u);
            EXPECT_EQ(got_events[0].kind, NoticeEvent::CLOSED);
            EXPECT_EQ(got_events[0].close_reason, NOTICE_CLOSED_BY_CALL);
        }
    }
}

// What the desktop can do and which server it is are asked once a
// connection, however many sends wait for the answers.
TEST_F(NotifyDbusTest, TheDesktopIsAskedWhatItIsOnceAConnection) {
    kit::NoticeServer& desktop = start_server();
    desktop.hold_replies(true);
    for (const char* summary : {"A", "B", "C"}) send(plain(summary));
    EXPECT_TRUE(desktop.notices().empty()) << "the sends wait for what the desktop is";
    desktop.hold_replies(false);
    ASSERT_EQ(desktop_notice_flush(PATIENCE_MS), 1);
    send(plain("D"));
    ASSERT_TRUE(shown(desktop, 4));
    std::vector<std::string> sent;
    for (const kit::ReceivedNotice& n : desktop.notices()) sent.push_back(n.summary);
    EXPECT_EQ(sent, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(desktop.asked("GetCapabilities"), 1);
    EXPECT_EQ(desktop.asked("GetServerInformation"), 1);
}

// Every way a send can fail answers the caller at once with a handle, and
// then reaches the handler as CLOSED with a reason of its own, so that the
// caller forgets the handle; nothing shows.
TEST_F(NotifyDbusTest, ASendThatFailsEndsInOneClosedEvent) {
    struct Case {
        const char* what;
        const char* address;  // the bus named; nullptr: the fixture's, "": none at all
        bool service;
        bool refuses;
        bool holds;  // the desktop never answers (in time)
    };
    const Case cases[] = {
        {"no session bus", "", false, false, false},
        {"a bus that is not there", "unix:path=/nonexistent/dosanova-bus", false, false, false},
        {"no notification service on the bus", nullptr, false, false, false},
        {"the service refuses", nullptr, true, true, false},
        {"no answer in time", nullptr, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::PrivateSessionBus own_bus;
        if (!own_bus.running()) GTEST_SKIP() << own_bus.error();
        std::unique_ptr<kit::NoticeServer> desktop;
        if (c.service) {
            desktop = std::make_unique<kit::NoticeServer>();
            ASSERT_TRUE(desktop->start(own_bus.address()));
            desktop->refuse_notify(c.refuses);
            desktop->hold_replies(c.holds);
        }
        desktop_notice_set_timeout(c.holds ? 200 : DESKTOP_NOTICE_TIMEOUT_MS);
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS");
        ScopedEnv runtime("XDG_RUNTIME_DIR");
        if (c.address) {
            unsetenv("XDG_RUNTIME_DIR");
            if (*c.address)
                setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
            else
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        const std::uint32_t handle = send(plain("Dose due"));
        const std::vector<NoticeEvent> got = events_of(handle);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, NoticeEvent::CLOSED);
        EXPECT_EQ(got[0].close_reason, NOTICE_SEND_FAILED);
        EXPECT_EQ(desktop_notice_close(handle), 0) << "no longer ours";
        if (desktop) {
            EXPECT_TRUE(desktop->open_ids().empty() || c.holds) << "nothing shows";
        }
    }
}

// An update the desktop refuses ends the handle, and the notification it
// would have updated goes too: no stale alarm stays behind.
TEST_F(NotifyDbusTest, AnUpdateThatFailsTakesTheOldNotificationAway) {
    kit::NoticeServer& desktop = start_server();
    const std::uint32_t handle = send(plain("A"));
    ASSERT_TRUE(shown(desktop, 1));
    const std::uint32_t id = desktop.notices()[0].id;
    desktop.refuse_notify(true);
    EXPECT_EQ(send(update_of(handle, "B")), handle);
    const std::vector<NoticeEvent> got = events_of(handle);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].close_reason, NOTICE_SEND_FAILED);
    ASSERT_EQ(desktop_notice_flush(PATIENCE_MS), 1);
    EXPECT_EQ(desktop.close_calls(), std::vector<std::uint32_t>{id});
    EXPECT_TRUE(desktop.open_ids().empty());
}

// A program that ends right after withdrawing its notification: the flush
// waits, without the event loop, for the held close to go out once the
// desktop answered the send, and for the desktop to take it.
TEST_F(NotifyDbusTest, AFlushCarriesOutWhatWasAskedWithoutTheEventLoop) {
    kit::NoticeServer& desktop = start_server();
    send(plain("Before"));
    ASSERT_TRUE(shown(desktop, 1));

    desktop.hold_replies(true);
    const std::uint32_t handle = send(plain("Dose due"));
    ASSERT_TRUE(poll_until([&] { return desktop.notices().size() == 2; }));
    EXPECT_EQ(desktop_notice_close(handle), 1);
    EXPECT_EQ(desktop_notice_flush(50), 0) << "the desktop holds its replies";
    desktop.hold_replies(false);
    EXPECT_EQ(desktop_notice_flush(PATIENCE_MS), 1);
    EXPECT_EQ(desktop.close_calls(), std::vector<std::uint32_t>{desktop.notices()[1].id});
    EXPECT_EQ(desktop.open_ids(), std::vector<std::uint32_t>{desktop.notices()[0].id});
    EXPECT_EQ(desktop_notice_flush(0), 1) << "nothing left";
}

// "Wait 30 min" is an optional answer: GNOME Shell and KDE Plasma show at
// most three buttons and would push "Not taken" off, so it is left out
// there; other servers show it.
TEST_F(NotifyDbusTest, AnOptionalActionGoesOnlyToServersThatShowEveryButton) {
    struct Case {
        const char* server;
        bool offered;
    };
    const Case cases[] = {
        {"dunst", true}, {"xfce4-notifyd", true}, {"mako", true}, {"gnome-shell", false}, {"Plasma", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        kit::PrivateSessionBus own_bus;
        if (!own_bus.running()) GTEST_SKIP() << own_bus.error();
        kit::NoticeServer desktop;
        desktop.identify(c.server, "Someone");
        ASSERT_TRUE(desktop.start(own_bus.address()));
        DesktopNotice n = plain("Dose due");
        n.actions = {{"default", "Open"},
                     {"taken", "Taken"},
                     {"wait-15", "Wait 15 min"},
                     {"wait-30", "Wait 30 min", true},
                     {"not-taken", "Not taken"}};
        send(n);
        ASSERT_TRUE(shown(desktop, 1));
        Actions expected{{"default", "Open"}, {"taken", "Taken"}, {"wait-15", "Wait 15 min"}};
        if (c.offered) expected.emplace_back("wait-30", "Wait 30 min");
        expected.emplace_back("not-taken", "Not taken");
        EXPECT_EQ(desktop.notices()[0].actions, expected);
    }
}

// A name like "B&O" reaches the person as typed, whether or not the
// desktop reads markup in the body.
TEST_F(NotifyDbusTest, BodyIsPlainTextOnEveryDesktop) {
    struct Case {
        std::vector<std::string> capabilities;
        std::string received;
    };
    const std::vector<Case> cases = {
        {{"actions", "body", "body-markup"}, "B&amp;O &lt;tablets&gt;"},
        {{"actions", "body"}, "B&O <tablets>"},
    };
    for (const Case& c : cases) {
        // Each desktop on a bus of its own: what a service can do is asked
        // once a connection.
        kit::PrivateSessionBus own_bus;
        if (!own_bus.running()) GTEST_SKIP() << own_bus.error();
        kit::NoticeServer desktop(c.capabilities);
        ASSERT_TRUE(desktop.start(own_bus.address()));
        std::vector<std::string> reported;
        ASSERT_EQ(desktop_notice_capabilities(reported), 1);
        EXPECT_EQ(reported, c.capabilities);
        send(plain("B&O", "B&O <tablets>"));
        ASSERT_TRUE(shown(desktop, 1));
        ASSERT_EQ(desktop.notices().size(), 1u);
        EXPECT_EQ(desktop.notices()[0].summary, "B&O");
        EXPECT_EQ(desktop.notices()[0].body, c.received);
    }
}

// The category goes as given; "resident" (kept after an action) only to a
// desktop that says it can keep notifications ("persistence").
TEST_F(NotifyDbusTest, ResidentOnlyWhereTheDesktopKeepsNotifications) {
    struct Case {
        std::vector<std::string> capabilities;
        bool resident;
    };
    const std::vector<Case> cases = {
        {{"actions", "body", "persistence"}, true},
        {{"actions", "body"}, false},
    };
    for (const Case& c : cases) {
        kit::PrivateSessionBus own_bus;
        if (!own_bus.running()) GTEST_SKIP() << own_bus.error();
        kit::NoticeServer desktop(c.capabilities);
        ASSERT_TRUE(desktop.start(own_bus.address()));
        DesktopNotice n = plain("Dose due");
        n.category = "x-dosanova.dose";
        n.resident = true;
        send(n);
        ASSERT_TRUE(shown(desktop, 1));
        std::map<std::string, std::string> hints = desktop.notices()[0].hints;
        EXPECT_EQ(hints["category"], "x-dosanova.dose");
        EXPECT_EQ(hints.count("resident"), c.resident ? 1u : 0u);
        if (c.resident) {
            EXPECT_EQ(hints["resident"], "true");
        }
        EXPECT_EQ(hints.count("suppress-sound"), 0u) << "only when asked for";
    }
}

TEST_F(NotifyDbusTest, AServiceThatComesUpLaterIsFound) {
    const std::uint32_t lost = send(plain("Dose due"));
    ASSERT_EQ(events_of(lost).size(), 1u);
    EXPECT_EQ(events_of(lost)[0].close_reason, NOTICE_SEND_FAILED);
    std::vector<std::string> capabilities;
    EXPECT_EQ(desktop_notice_capabilities(capabilities), 0);

    kit::NoticeServer& desktop = start_server();
    send(plain("Dose due"));
    ASSERT_TRUE(shown(desktop, 1));
    EXPECT_EQ(desktop.notices().size(), 1u);
}

// The bus going away under a connection that was working: a send after it
// fails, and a close of a notification of the old bus is refused.
TEST_F(NotifyDbusTest, TheBusGoingAwayFailsCleanly) {
    kit::NoticeServer& desktop = start_server();
    const std::uint32_t before = send(plain("Before"));
    ASSERT_TRUE(shown(desktop, 1));
    server.reset();
    bus.stop();
    const std::uint32_t gone = send(plain("Gone"));
    ASSERT_EQ(events_of(gone).size(), 1u);
    EXPECT_EQ(events_of(gone)[0].close_reason, NOTICE_SEND_FAILED);
    EXPECT_EQ(desktop_notice_close(before), 0);
}

// The bus of a new login: the next call connects to it.
TEST_F(NotifyDbusTest, FollowsANewSessionBus) {
    kit::NoticeServer& old_desktop = start_server();
    send(plain("Old session"));
    ASSERT_TRUE(shown(old_desktop, 1));
    server.reset();
    bus.stop();

    kit::PrivateSessionBus next;
    if (!next.running()) GTEST_SKIP() << next.error();
    kit::NoticeServer desktop;
    ASSERT_TRUE(desktop.start(next.address()));
    const std::uint32_t handle = send(plain("New session"));
    ASSERT_TRUE(shown(desktop, 1));
    ASSERT_EQ(desktop.notices().size(), 1u);
    EXPECT_EQ(desktop.notices()[0].summary, "New session");
    desktop.invoke_action(desktop.notices()[0].id, "taken");
    ASSERT_FALSE(events_of(handle).empty());
    EXPECT_EQ(events_of(handle)[0].action_key, "taken");
}

}  // namespace
}  // namespace dnv
