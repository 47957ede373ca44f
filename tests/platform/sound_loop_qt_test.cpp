// The looping player on a real sound server: a PulseAudio of the test's own
// with a null sink (tests/support/pulse_server.h), which Qt Multimedia in
// this process plays on. What sounded is read from the server: the streams
// open on it, and what its sink played, recorded from the sink's monitor
// while this process's event loop runs the loop. A repeat is a burst of
// sound after the pause's quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/app.h"
#include "platform/sound_qt.h"
#include "platform/wav.h"
#include "support/pulse_server.h"
#include "testkit/notice_server.h"

namespace dnv {
namespace {

// Bounds a broken run; not a measurement.
constexpr int PATIENCE_MS = 15000;

// A beep of `ms` at 880 Hz, 16-bit mono at 22050 Hz, at about a third of
// full scale.
WavPcm beep(int ms) {
    WavPcm pcm;
    pcm.channels = 1;
    pcm.sample_rate = 22050;
    pcm.format = SampleFormat::INT16;
    const int n = pcm.sample_rate * ms / 1000;
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 880.0 * i / pcm.sample_rate));
        pcm.frames.push_back(static_cast<std::uint8_t>(v & 0xff));
        pcm.frames.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
    }
    return pcm;
}

// How long the samples are louder than a murmur, in 10 ms steps.
int loud_ms(const std::vector<std::int16_t>& samples) {
    constexpr size_t STEP = test::PulseRecording::RATE / 100;
    int ms = 0;
    for (size_t at = 0; at + STEP <= samples.size(); at += STEP) {
        int p = 0;
        for (size_t i = at; i < at + STEP; ++i) p = std::max(p, std::abs(static_cast<int>(samples[i])));
        if (p >= 1000) ms += 10;
    }
    return ms;
}

int peak(const std::vector<std::int16_t>& samples) {
    int p = 0;
    for (std::int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

// Between repeats, and the quiet that separates two bursts in a recording.
constexpr int PAUSE_MS = 300;
constexpr int GAP_MS = 150;

class SoundLoopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The server first: Qt Multimedia connects once, on its first use.
        test::process_pulse_server();
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char* argv[] = {name, nullptr};
        kit::init_app(argc, argv);
    }
    void SetUp() override {
        if (!pulse.running()) GTEST_SKIP() << pulse.error();
        ASSERT_TRUE(audio_output_available()) << "Qt plays on the test's sound server";
        ASSERT_TRUE(quiet()) << "a stream left over";
    }
    void TearDown() override { sound_loop_stop(); }

    // Runs the event loop until done() (within the limit).
    static bool pump_until(const std::function<bool()>& done) { return kit::pump_events_until(done, PATIENCE_MS); }
    // No stream open on the server, once the last one went.
    bool quiet() {
        return pump_until([&] { return pulse.streams().empty(); });
    }
    // What the server played while `meanwhile` ran (it runs the event
    // loop, within the limit, until what it waits for has played).
    std::vector<std::int16_t> heard(const std::function<void()>& meanwhile) {
        test::PulseRecording recording(pulse);
        EXPECT_TRUE(pump_until([&] { return recording.listening(); })) << recording.err();
        meanwhile();
        return recording.stop();
    }
    int bursts(const std::vector<std::int16_t>& samples) {
        return test::sound_bursts(samples, test::PulseRecording::RATE, GAP_MS);
    }

    test::PrivatePulseServer& pulse = test::process_pulse_server();
};

TEST_F(SoundLoopTest, ItRepeatsWithItsPauseUntilStopped) {
    int asked = 0;
    SoundLoop how;
    how.pause_ms = PAUSE_MS;
    how.keep_going = [&] { return ++asked > 0; };
    const std::vector<std::int16_t> played = heard([&] {
        ASSERT_EQ(sound_loop_start(beep(200), how), 1);
        EXPECT_TRUE(pump_until([&] { return asked >= 4; })) << "asked before each repeat";
    });
    EXPECT_TRUE(sound_loop_playing());
    // Asked the fourth time, it has played four times (a fifth may begin).
    EXPECT_GE(bursts(played), 4);
    EXPECT_LE(bursts(played), asked + 1);
    EXPECT_EQ(pulse.streams().size(), 1u) << "one stream from the start to the stop";

    sound_loop_stop();
    EXPECT_FALSE(sound_loop_playing());
    EXPECT_TRUE(quiet());
    const int asked_before = asked;
    test::PulseRecording after(pulse);
    EXPECT_TRUE(pump_until([&] { return after.recorded_ms() >= 4 * (200 + PAUSE_MS); }));
    EXPECT_EQ(bursts(after.stop()), 0) << "silent once stopped";
    EXPECT_EQ(asked, asked_before) << "a stopped loop asks nothing";
}

// keep_going is asked before each repeat, never before the first play; its
// first "no" ends the loop there, the last play heard to its end however
// short the pause after it.
TEST_F(SoundLoopTest, KeepGoingsNoEndsTheLoopAtThatRepeat) {
    struct Case {
        const char* what;
        int plays;  // keep_going answers no at its plays-th question
        int pause_ms;
    };
    const Case cases[] = {
        {"no at the first question: it plays once", 1, PAUSE_MS},
        {"no at the third: three plays", 3, PAUSE_MS},
        {"no at once after a short pause: the play whole", 1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        SoundLoop how;
        how.pause_ms = c.pause_ms;
        how.keep_going = [&] { return ++asked < c.plays; };
        const std::vector<std::int16_t> played = heard([&] {
            ASSERT_EQ(sound_loop_start(beep(200), how), 1);
            EXPECT_EQ(asked, 0) << "not asked before the first play";
            EXPECT_TRUE(pump_until([] { return !sound_loop_playing(); })) << "ended by the answer";
        });
        EXPECT_EQ(asked, c.plays);
        EXPECT_EQ(bursts(played), c.plays);
        EXPECT_NEAR(loud_ms(played), 200 * c.plays, 40) << "each play of 0.2 s heard whole";
        EXPECT_TRUE(quiet()) << "its stream closed";
    }
}

// A loop started while one plays takes its place: one stream, one sound,
// and the old loop's question is never asked again.
TEST_F(SoundLoopTest, ANewLoopReplacesTheOneThatPlays) {
    int first_asked = 0, second_asked = 0;
    SoundLoop first;
    first.pause_ms = PAUSE_MS;
    first.keep_going = [&] { return ++first_asked > 0; };
    SoundLoop second = first;
    second.keep_going = [&] { return ++second_asked > 0; };

    ASSERT_EQ(sound_loop_start(beep(200), first), 1);
    ASSERT_TRUE(pump_until([&] { return first_asked >= 1; }));
    size_t most_streams = 0;
    const std::vector<std::int16_t> played = heard([&] {
        ASSERT_EQ(sound_loop_start(beep(200), second), 1);
        EXPECT_TRUE(pump_until([&] {
            most_streams = std::max(most_streams, pulse.streams().size());
            return second_asked >= 3;
        }));
    });
    EXPECT_EQ(first_asked, 1) << "the replaced loop asks nothing more";
    EXPECT_EQ(most_streams, 1u) << "never two streams";
    EXPECT_EQ(pulse.streams().size(), 1u);
    // Two loops at once would sound louder, or twice as often.
    EXPECT_LE(peak(played), 13000) << "one beep at a time";
    EXPECT_GE(bursts(played), 3);
    EXPECT_LE(bursts(played), second_asked + 2) << "the replaced loop's last beep at most";
}

TEST_F(SoundLoopTest, TheVolumeScalesTheSound) {
    std::vector<int> peaks;
    for (double volume : {1.0, 0.5}) {
        SCOPED_TRACE(volume);
        int asked = 0;
        SoundLoop how;
        how.pause_ms = PAUSE_MS;
        how.volume = volume;
        how.keep_going = [&] { return ++asked < 2; };
        peaks.push_back(peak(heard([&] {
            ASSERT_EQ(sound_loop_start(beep(200), how), 1);
            EXPECT_TRUE(pump_until([] { return !sound_loop_playing(); }));
        })));
        ASSERT_TRUE(quiet());
    }
    ASSERT_GT(peaks[0], 10000) << "played at its own level";
    EXPECT_NEAR(static_cast<double>(peaks[1]) / peaks[0], 0.5, 0.1);
}

// Nothing to play starts nothing, and the loop that played stops: what was
// asked for cannot sound.
TEST_F(SoundLoopTest, SamplesThatCannotPlayStartNothing) {
    WavPcm no_frames = beep(200);
    no_frames.frames.clear();
    WavPcm no_rate = beep(200);
    no_rate.sample_rate = 0;
    WavPcm no_channels = beep(200);
    no_channels.channels = 0;
    struct Case {
        const char* what;
        WavPcm pcm;
    };
    const Case cases[] = {{"no samples", no_frames}, {"no sample rate", no_rate}, {"no channels", no_channels}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sound_loop_start(beep(200), SoundLoop{}), 1);
        ASSERT_TRUE(pump_until([&] { return pulse.streams().size() == 1; }));
        EXPECT_EQ(sound_loop_start(c.pcm, SoundLoop{}), 0);
        EXPECT_FALSE(sound_loop_playing());
        EXPECT_TRUE(quiet());
    }
}

// The sound server stops serving mid-loop (here: stopped with SIGSTOP): the
// loop ends by itself, without hanging the event loop or asking again, and
// its stream goes once the server serves again.
TEST_F(SoundLoopTest, AStalledOutputEndsTheLoopByItself) {
    int asked = 0;
    SoundLoop how;
    how.pause_ms = PAUSE_MS;
    how.keep_going = [&] { return ++asked > 0; };
    ASSERT_EQ(sound_loop_start(beep(200), how), 1);
    ASSERT_TRUE(pump_until([&] { return asked >= 1; }));

    pulse.pause();
    const bool ended = pump_until([] { return !sound_loop_playing(); });
    const int asked_at_end = asked;
    pulse.resume();
    EXPECT_TRUE(ended) << "the loop still plays on a stalled output";
    EXPECT_TRUE(pump_until([&] { return asked != asked_at_end || pulse.streams().empty(); }));
    EXPECT_EQ(asked, asked_at_end) << "an ended loop asks nothing more";
    EXPECT_TRUE(pulse.streams().empty());

    // The output serves again: a new loop plays.
    ASSERT_EQ(sound_loop_start(beep(200), how), 1);
    EXPECT_TRUE(pump_until([&] { return pulse.streams().size() == 1; }));
}

}  // namespace
}  // namespace dnv
