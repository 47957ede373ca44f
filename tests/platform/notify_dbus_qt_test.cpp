// Desktop notifications against a notification server of the test's own
// on a private session bus: what the desktop is sent, the answers it gives
// back, and the calls failing cleanly without a bus or a service.
#include "platform/notify_dbus_qt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "remind/alarm_notice.h"
#include "testkit/notice_server.h"

namespace dnv {
namespace {

using Actions = std::vector<std::pair<std::string, std::string>>;

const int D = 46082;  // 2026-03-01
const VariantTime NOW = D + 12 / 24.0;

// The notification an alarm sends: its words and the three answers.
DesktopNotice alarm_desktop_notice(const std::vector<NoticeDose>& doses, bool pin_set) {
    const AlarmNotice words = alarm_notice(doses, pin_set, NOW);
    DesktopNotice n;
    n.summary = words.summary;
    n.body = words.body;
    for (const NoticeChoice& c : NOTICE_CHOICES) n.actions.push_back({c.key, c.label});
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
    void TearDown() override { set_desktop_notice_handler({}); }

    kit::NoticeServer& start_server(std::vector<std::string> capabilities = {"actions", "body", "body-markup"}) {
        server = std::make_unique<kit::NoticeServer>(std::move(capabilities));
        EXPECT_TRUE(server->start(bus.address()));
        return *server;
    }
    uint32_t send(const DesktopNotice& n) {
        uint32_t id = 0;
        EXPECT_EQ(desktop_notice_send(n, id), 1);
        EXPECT_NE(id, 0u);
        return id;
    }
    bool wait_for_events(size_t n) {
        return kit::pump_events_until([&] { return events.size() >= n; });
    }

    kit::PrivateSessionBus bus;
    std::unique_ptr<kit::NoticeServer> server;
    std::vector<NoticeEvent> events;
};

TEST_F(NotifyDbusTest, AlarmReachesTheDesktopWithItsNameAndAnswers) {
    kit::NoticeServer& desktop = start_server();
    const uint32_t id = send(alarm_desktop_notice({aspirin()}, false));

    const auto got = desktop.notices();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, id);
    EXPECT_EQ(got[0].app_name, "Dosanova");
    EXPECT_EQ(got[0].replaces_id, 0u);
    EXPECT_NE((got[0].summary + got[0].body).find("Aspirin 81mg"), std::string::npos)
        << got[0].summary << " / " << got[0].body;
    EXPECT_EQ(got[0].actions, (Actions{{"taken", "Taken"}, {"wait-15", "Wait 15 min"}, {"not-taken", "Not taken"}}));
    EXPECT_EQ(got[0].hints.at("urgency"), "2");
    EXPECT_EQ(got[0].hints.at("suppress-sound"), "true");
    EXPECT_EQ(got[0].expire_ms, 0);
}

TEST_F(NotifyDbusTest, WithAPinNoNameIsSentAnywhere) {
    kit::NoticeServer& desktop = start_server();
    NoticeDose other{"Warfarin 5mg", true, "Take 2 Tablet", D + 20 / 24.0};
    send(alarm_desktop_notice({aspirin(), other}, true));

    const auto got = desktop.notices();
    ASSERT_EQ(got.size(), 1u);
    std::string everything = got[0].app_name + got[0].icon + got[0].summary + got[0].body;
    for (const auto& [key, label] : got[0].actions) everything += key + label;
    for (const auto& [key, value] : got[0].hints) everything += key + value;
    for (const char* secret : {"Aspirin", "Warfarin", "Tablet", "Pill"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret << " in " << everything;
    EXPECT_EQ(got[0].summary, "2 doses are due");
    // The answers are still offered; the reminder asks for the PIN first.
    EXPECT_EQ(got[0].actions.size(), 3u);
}

TEST_F(NotifyDbusTest, AnInvokedActionReachesTheHandlerWithItsKey) {
    kit::NoticeServer& desktop = start_server();
    for (const NoticeChoice& choice : NOTICE_CHOICES) {
        SCOPED_TRACE(choice.label);
        events.clear();
        const uint32_t id = send(alarm_desktop_notice({aspirin()}, false));
        desktop.invoke_action(id, choice.key);
        ASSERT_TRUE(wait_for_events(2));
        EXPECT_EQ(events[0].kind, NoticeEvent::ACTION);
        EXPECT_EQ(events[0].id, id);
        NoticeAnswer answer{};
        ASSERT_TRUE(notice_answer_of(events[0].action_key, answer)) << events[0].action_key;
        EXPECT_EQ(answer, choice.answer);
        // The desktop takes the notification away after the click.
        EXPECT_EQ(events[1].kind, NoticeEvent::CLOSED);
        EXPECT_EQ(events[1].id, id);
        EXPECT_EQ(events[1].close_reason, NOTICE_DISMISSED);
    }
}

// The service broadcasts its answers to every program on the bus; those
// about notifications of others, or about ours already closed, are not ours.
TEST_F(NotifyDbusTest, AnswersAboutOtherNotificationsAreIgnored) {
    kit::NoticeServer& desktop = start_server();
    const uint32_t closed = send(plain("First"));
    desktop.close(closed, NOTICE_EXPIRED);
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events[0].kind, NoticeEvent::CLOSED);
    EXPECT_EQ(events[0].close_reason, NOTICE_EXPIRED);

    desktop.invoke_action(closed, "taken");   // ours, but gone
    desktop.invoke_action(closed + 100, "taken");  // someone else's
    const uint32_t id = send(plain("Second"));
    desktop.invoke_action(id, "not-taken");
    ASSERT_TRUE(wait_for_events(3));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, NoticeEvent::ACTION);
    EXPECT_EQ(events[1].id, id);
    EXPECT_EQ(events[1].action_key, "not-taken");
    EXPECT_EQ(events[2].kind, NoticeEvent::CLOSED);
    EXPECT_EQ(events[2].id, id);
}

TEST_F(NotifyDbusTest, ReplacingUpdatesTheSameNotification) {
    kit::NoticeServer& desktop = start_server();
    const uint32_t id = send(alarm_desktop_notice({aspirin(), NoticeDose{"Zinc", true, "", D + 20 / 24.0}}, false));
    DesktopNotice next = alarm_desktop_notice({NoticeDose{"Zinc", true, "", D + 20 / 24.0}}, false);
    next.replaces_id = id;
    EXPECT_EQ(send(next), id);

    const auto got = desktop.notices();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].replaces_id, id);
    EXPECT_EQ(got[1].summary, "Dose due: Zinc");
    EXPECT_EQ(desktop.open_ids(), std::vector<uint32_t>{id});
    // The updated notification still answers.
    desktop.invoke_action(id, "taken");
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events[0].id, id);
    EXPECT_EQ(events[0].action_key, "taken");
}

TEST_F(NotifyDbusTest, ClosingTakesItAway) {
    kit::NoticeServer& desktop = start_server();
    const uint32_t id = send(plain("Dose due: Aspirin 81mg"));
    EXPECT_EQ(desktop_notice_close(id), 1);
    EXPECT_EQ(desktop.close_calls(), std::vector<uint32_t>{id});
    EXPECT_TRUE(desktop.open_ids().empty());
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events[0].kind, NoticeEvent::CLOSED);
    EXPECT_EQ(events[0].close_reason, NOTICE_CLOSED_BY_CALL);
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
        ASSERT_EQ(desktop.notices().size(), 1u);
        std::map<std::string, std::string> hints = desktop.notices()[0].hints;
        EXPECT_EQ(hints["category"], "x-dosanova.dose");
        EXPECT_EQ(hints.count("resident"), c.resident ? 1u : 0u);
        if (c.resident) {
            EXPECT_EQ(hints["resident"], "true");
        }
        EXPECT_EQ(hints.count("suppress-sound"), 0u) << "only when asked for";
    }
}

TEST_F(NotifyDbusTest, NoServiceOnTheBusFailsCleanly) {
    uint32_t id = 77;
    EXPECT_EQ(desktop_notice_send(plain("Dose due"), id), 0);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(desktop_notice_close(5), 0);
    std::vector<std::string> capabilities;
    EXPECT_EQ(desktop_notice_capabilities(capabilities), 0);

    // A service that comes up later is found.
    kit::NoticeServer& desktop = start_server();
    send(plain("Dose due"));
    EXPECT_EQ(desktop.notices().size(), 1u);
}

TEST_F(NotifyDbusTest, NoBusFailsCleanly) {
    kit::NoticeServer& desktop = start_server();
    send(plain("Before"));
    uint32_t id = 0;
    {
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS");
        ScopedEnv runtime("XDG_RUNTIME_DIR");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(desktop_notice_send(plain("Nowhere"), id), 0);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dosanova-bus", 1);
        EXPECT_EQ(desktop_notice_send(plain("Nowhere"), id), 0);
    }
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(desktop.notices().size(), 1u);

    // The bus going away under a connection that was working.
    server.reset();
    bus.stop();
    EXPECT_EQ(desktop_notice_send(plain("Gone"), id), 0);
    EXPECT_EQ(id, 0u);
}

// The bus of a new login: the next call connects to it.
TEST_F(NotifyDbusTest, FollowsANewSessionBus) {
    start_server();
    send(plain("Old session"));
    server.reset();
    bus.stop();

    kit::PrivateSessionBus next;
    if (!next.running()) GTEST_SKIP() << next.error();
    kit::NoticeServer desktop;
    ASSERT_TRUE(desktop.start(next.address()));
    const uint32_t id = send(plain("New session"));
    ASSERT_EQ(desktop.notices().size(), 1u);
    EXPECT_EQ(desktop.notices()[0].summary, "New session");
    desktop.invoke_action(id, "taken");
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events[0].action_key, "taken");
}

}  // namespace
}  // namespace dnv
