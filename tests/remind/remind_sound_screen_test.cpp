// The alarm sound on a real sound server: a PulseAudio of the test's own
// with a null sink (tests/support/pulse_server.h) stands in for the
// speakers, a private session bus with a recording notification server for
// the desktop. The sound of a ring goes on, play after play, until every
// ringing dose is answered (in the window, in the notification, or
// elsewhere), the mute is set, or the reminder is asked to end; what
// sounded is read from the server: the stream the reminder plays on, and
// what the sink played, recorded from its monitor. A play is a burst of
// sound after more quiet than the gaps between the built-in clip's beeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/log_entry.h"
#include "log/log_file.h"
#include "log/log_fixture.h"
#include "platform/sound_qt.h"
#include "prefs/preferences.h"
#include "remind/alarm_screen.h"
#include "remind/alarm_state.h"
#include "remind/reminder_screen.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "schedule/schedule_fixtures.h"
#include "support/pulse_server.h"
#include "support/remind_session.h"
#include "support/test_support.h"
#include "testkit/driver.h"
#include "testkit/notice_server.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;
using test::tod;

const int MAR1 = 46082;  // 2026-03-01

ItemRecord daily(const std::string& name, double time) {
    ItemRecord it = test::daily_dose(name, time, MAR1);
    return it;
}

// Polls until done() holds or `ms` have passed on the clock (each look
// asks the sound server, which takes a while of its own); done()'s last
// answer.
bool within(const std::function<bool()>& done, int ms = test::PATIENCE_MS) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        ::usleep(20000);
    }
    return true;
}

// Quiet longer than the gaps inside the built-in clip, shorter than any
// ring's pause between two plays.
constexpr int BETWEEN_PLAYS_MS = 400;

// The plays of the clip in recorded samples.
int plays(const std::vector<std::int16_t>& samples) {
    return test::sound_bursts(samples, test::PulseRecording::RATE, BETWEEN_PLAYS_MS);
}

// What the fixtures below share: the test's sound server, and a recording
// of its sink from before the reminder starts.
template <class Base>
class Sounding : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped()) return;
        if (!pulse().running()) GTEST_SKIP() << pulse().error();
        ASSERT_TRUE(within([&] { return pulse().streams().empty(); })) << "a stream left over";
    }
    void TearDown() override {
        heard_.reset();
        Base::TearDown();
    }
    static test::PrivatePulseServer& pulse() { return test::process_pulse_server(); }
    // Starts recording what the sink plays; true once it listens.
    bool listen() {
        heard_ = std::make_unique<test::PulseRecording>(pulse());
        return within([&] { return heard_->listening(); });
    }
    // The sound has sounded again after its pause: two plays of the clip
    // heard, and its stream still open. (One play is all an alarm that
    // plays its clip once would give.) Looks once, waiting for nothing.
    bool sounded_again() const { return plays(heard_->samples()) >= 2 && pulse().streams().size() == 1; }
    // The same, within the limit.
    ::testing::AssertionResult sounds_on() const {
        if (within([&] { return sounded_again(); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << plays(heard_->samples()) << " play(s) of the clip heard, "
                                             << pulse().streams().size() << " stream(s) open";
    }
    // The reminder's stream went.
    static bool silent() {
        return within([&] { return pulse().streams().empty(); });
    }

    std::unique_ptr<test::PulseRecording> heard_;
};

// dosanova-remind run as the timed start runs it.
class AlarmSoundTest : public Sounding<test::RemindProgramTest> {
protected:
    std::vector<kit::ReceivedNotice> notices() { return server().notices(); }
};

// Two doses ring; the sound goes on after the first is answered (the same
// stream, never restarted by the answer) and stops once the last is
// settled, whichever way.
TEST_F(AlarmSoundTest, TheSoundGoesOnUntilEveryRingingDoseIsSettled) {
    struct Case {
        const char* what;
        const char* answer;  // the notification's answer to the last dose; "" to take it with dnv
        const char* logged;  // the log's statuses afterwards
    };
    const Case cases[] = {
        {"Taken in the notification", "taken", "YY"},
        {"Wait 15 min in the notification", "wait-15", "Y"},
        {"taken in another program (dnv take)", "", "YY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {MASTER_FILE, LOG_FILE, ALARM_FILE, "DNVRemind.log"}) std::remove(path(f).c_str());
        EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
        EXPECT_GT(master_append(daily("Zinc", tod(12, 0))), 0);
        const size_t seen = notices().size();
        ASSERT_TRUE(listen());

        test::Background& reminder = start();
        ASSERT_TRUE(sounds_on()) << reminder.err() << remind_log();
        ASSERT_TRUE(wait_notices(seen + 1));
        EXPECT_TRUE(logged("ring records=1,2 sound=Alarm1")) << "the ring's line as before\n" << remind_log();
        const std::vector<int> stream = pulse().streams();
        server().invoke_action(notices().at(seen).id, "taken");
        ASSERT_TRUE(test::wait_until([&] { return notices().size() == seen + 2; })) << "Zinc's own notification";
        EXPECT_EQ(pulse().streams(), stream) << "Zinc still rings: the same sound goes on";

        if (*c.answer) {
            server().invoke_action(notices().back().id, c.answer);
        } else {
            test::Background take(test::bin_dir() + "/dnv", {"take", "2", "--yes"},
                                  {"DOSANOVA_DATA_DIR=" + dir(), "DOSANOVA_NOW=2026-03-01 12:00",
                                   std::string("DOSANOVA_REMINDER=") + std::getenv("DOSANOVA_REMINDER"),
                                   "LSAN_OPTIONS=" + test::leak_sanitizer_options()});
            ASSERT_EQ(take.wait_end(test::PATIENCE_MS), 0) << take.err();
        }
        EXPECT_TRUE(silent()) << "nothing rings any more";
        EXPECT_EQ(wait_end(), 0) << reminder.err();
        std::string statuses;
        for (const LogEntry& e : test::read_log_entries()) statuses += e.status;
        EXPECT_EQ(statuses, c.logged);
    }
}

// The mute set in the program while the alarm sounds: the sound stops by
// its next repeat, and the alarm itself stays until it is answered.
TEST_F(AlarmSoundTest, TheMuteSetWhileItSoundsSilencesItAndTheAlarmStays) {
    EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
    ASSERT_TRUE(listen());
    test::Background& reminder = start();
    ASSERT_TRUE(sounds_on()) << reminder.err() << remind_log();
    ASSERT_TRUE(wait_notices(1));

    Preferences p;  // the defaults, which the reminder read
    p.mute_until = MUTE_ON;
    ASSERT_EQ(prefs_save(p), 1);
    EXPECT_TRUE(silent()) << "still sounding under the mute";
    EXPECT_EQ(wait_end(0), -1) << "the alarm waits for its answer\n" << reminder.err();
    EXPECT_EQ(server().open_ids().size(), 1u) << "its notification stays";

    server().invoke_action(server().notices().back().id, "taken");
    EXPECT_EQ(wait_end(), 0) << reminder.err();
    EXPECT_EQ(log_entry_count(), 1);
}

// Asked to end while the alarm sounds (a shutdown, a logout): the sound
// stops with the reminder.
TEST_F(AlarmSoundTest, AskedToEndTheReminderStopsTheSound) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        for (const char* f : {MASTER_FILE, ALARM_FILE}) std::remove(path(f).c_str());
        EXPECT_GT(master_append(daily("Aspirin 81mg", tod(12, 0))), 0);
        ASSERT_TRUE(listen());
        test::Background& reminder = start();
        ASSERT_TRUE(sounds_on()) << reminder.err() << remind_log();

        ASSERT_EQ(::kill(reminder.pid(), sig), 0);
        EXPECT_EQ(wait_end(), 128 + sig) << reminder.err();
        EXPECT_TRUE(silent());
        EXPECT_EQ(log_entry_count(), 0) << "the dose still rings, at its next start";
    }
}

// The reminder's controller and window in this process, driven as a
// person: the window's "Taken" while the alarm sounds. (Qt in this process
// plays on the test's sound server: process_pulse_server, before the
// first sound.)
class AlarmSoundWindowTest : public Sounding<test::RemindSessionTest> {};

TEST_F(AlarmSoundWindowTest, TheWindowsTakenStopsTheSoundAndLogsTheDose) {
    ASSERT_EQ(master_append(daily("Aspirin 81mg", tod(12, 0))), 1);
    AlarmTick first;
    ASSERT_EQ(alarm_tick(first), 1);
    ASSERT_TRUE(listen());

    bool sounded_on = false;
    driver.on(ALARM_DIALOG)
        .wait_for([&] { return sounded_on = sounded_again(); }, "the alarm sounding on")
        .press(ALARM_TAKEN);
    reminder_show(first, "remind_screen_tests", nullptr);

    EXPECT_TRUE(sounded_on);
    EXPECT_FALSE(sound_loop_playing());
    EXPECT_TRUE(silent());
    const std::vector<LogEntry> entries = test::read_log_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name + entries[0].status, "Aspirin 81mgY");
}

}  // namespace
}  // namespace dnv
