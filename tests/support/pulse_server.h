// A sound server of the test's own: PulseAudio (Debian's pulseaudio) with
// one null sink, so sound plays on a machine without a sound card, and
// nothing reaches the machine's speakers. It runs with a folder of its own
// for its home, runtime and configuration, listens on a socket in that
// folder (anonymous clients allowed) and is told apart from any other by
// PULSE_SERVER. As root it runs all the same (it warns that it is not meant
// to). What plays is read from the server: the streams open on it (one per
// playing sound) and what the null sink plays, recorded from its monitor.
//
//   test::PrivatePulseServer& pulse = test::process_pulse_server();
//   if (!pulse.running()) GTEST_SKIP() << pulse.error();
//   ... play; pulse.streams() lists the stream ...
//
// Qt Multimedia connects to the sound server once per process, when it is
// first used, so a test that plays sound itself takes the process's server
// (process_pulse_server), started before that and kept until the process
// ends. Every wait here has a limit.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dnv::test {

class Background;

class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }      // why it did not start
    const std::string& address() const { return address_; }  // for PULSE_SERVER: "unix:<folder>/native"
    const std::string& folder() const { return dir_; }

    // The playback streams open on the server now, by index (a new stream
    // gets a new index); empty when none plays or the server cannot be asked.
    std::vector<int> streams() const;
    // The recording streams open on it now (a PulseRecording that listens).
    std::vector<int> recorders() const;

    // The server stops serving (SIGSTOP), as a stalled sound server does,
    // and goes on again.
    void pause();
    void resume();

private:
    std::vector<int> listed(const std::string& what) const;  // pactl list short <what>: the indexes

    pid_t pid_ = -1;
    std::string dir_;
    std::string address_;
    std::string error_;
};

// What the server's null sink plays from now until stop(), recorded from
// its monitor by parec in the background, so the test's own event loop
// (which may be what plays) runs on meanwhile. The sink hands its monitor
// what it played in blocks as long as the latency its clients ask for (up
// to two seconds while nothing listens), so a recording counts from its
// first samples: start what is to be heard once listening().
class PulseRecording {
public:
    static constexpr int RATE = 8000;  // mono 16-bit samples at this rate

    explicit PulseRecording(const PrivatePulseServer& server);
    ~PulseRecording();
    PulseRecording(const PulseRecording&) = delete;
    PulseRecording& operator=(const PulseRecording&) = delete;

    // Samples arrive.
    bool listening() const { return recorded_ms() > 0; }
    // How much has been recorded so far.
    int recorded_ms() const;
    // What it has recorded so far.
    std::vector<std::int16_t> samples() const;
    // Ends the recording: what it recorded.
    std::vector<std::int16_t> stop();
    // What parec said, for a failure's message.
    std::string err() const;

private:
    std::unique_ptr<Background> run_;
};

// The server of this test process: started on the first call and kept until
// the process ends (its folder is removed then, and the server ends with
// the process). From the first call PULSE_SERVER names it, for Qt in this
// process and for every program the test starts.
PrivatePulseServer& process_pulse_server();

// The separate sounds in recorded samples: stretches louder than a murmur,
// each after at least `gap_ms` of quiet (the first counts from the start).
int sound_bursts(const std::vector<std::int16_t>& samples, int rate, int gap_ms);

}  // namespace dnv::test
