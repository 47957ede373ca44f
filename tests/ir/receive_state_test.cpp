// Whether this program receives, and the words for when it does not: each
// way listening can fail said so that a person knows what to change, and
// the state the beam screens read.
#include "ir/receive_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace dnv {
namespace {

// Builds a FAILED LinkFailure naming the step that failed, its error code and the system's text.
LinkFailure failed_at(const std::string& step, int code, const std::string& text) {
    LinkFailure f;
    f.error = LinkError::FAILED;
    f.step = step;
    f.code = code;
    f.text = text;
    return f;
}

// receive_off_text picks its words from the step and error code and names the port, the address
// and the settings file from the ReceivePlace. A failure it has no words for repeats the system's
// text, an empty text falls back to the step followed by "failed", and with listening true the
// words say receiving has stopped and ask for a restart; there the text's own closing period is
// not doubled.
TEST(ReceiveOffWords, EachFailureSaysWhatToChange) {
    struct Case {
        const char* what;
        LinkFailure failure;
        ReceivePlace place;
        bool listening;
        std::string says;
    };
    // Port, listen address and the settings file whose name the advice repeats.
    const ReceivePlace usual{6650, "127.0.0.1", "Dosanova.ini"};
    // The same code at bind and at listen gets the same words, and another settings path changes
    // only the file the last sentence names.
    const Case cases[] = {
        {"port taken", failed_at("bind", EADDRINUSE, "cannot listen on 127.0.0.1:6650: Address already in use"), usual,
         false,
         "Receiving is off: port 6650 is in use, likely by another Dosanova. Set a free peer_port in Dosanova.ini."},
        {"port taken as it listens", failed_at("listen", EADDRINUSE, "listen failed: Address already in use"),
         {7001, "127.0.0.1", "Dosanova.ini"}, false,
         "Receiving is off: port 7001 is in use, likely by another Dosanova. Set a free peer_port in Dosanova.ini."},
        {"administrator's port", failed_at("bind", EACCES, "cannot listen on 127.0.0.1:650: Permission denied"),
         {650, "127.0.0.1", "Dosanova.ini"}, false,
         "Receiving is off: only the administrator may use port 650. Set a peer_port of 1024 or more in "
         "Dosanova.ini."},
        {"port forbidden otherwise", failed_at("bind", EPERM, "cannot listen on 127.0.0.1:7000: Operation not permitted"),
         {7000, "127.0.0.1", "Dosanova.ini"}, false,
         "Receiving is off: this computer does not allow Dosanova to use port 7000. Set another peer_port in "
         "Dosanova.ini."},
        {"address elsewhere", failed_at("bind", EADDRNOTAVAIL, "cannot listen on 192.0.2.1:6650: Cannot assign"),
         {6650, "192.0.2.1", "Dosanova.ini"}, false,
         "Receiving is off: 192.0.2.1 is not an address of this computer. Correct listen_address in Dosanova.ini."},
        {"address unknown", failed_at("resolve", -2, "cannot find nowhere: Name or service not known"),
         {6650, "nowhere", "Dosanova.ini"}, false,
         "Receiving is off: no computer is known by the name \"nowhere\". Correct listen_address in Dosanova.ini."},
        {"settings elsewhere", failed_at("bind", EADDRINUSE, "cannot listen on 127.0.0.1:6650: Address already in use"),
         {6650, "127.0.0.1", "/etc/dosanova/site.ini"}, false,
         "Receiving is off: port 6650 is in use, likely by another Dosanova. Set a free peer_port in "
         "/etc/dosanova/site.ini."},
        {"anything else", failed_at("socket", EMFILE, "socket failed: Too many open files"), usual, false,
         "Receiving is off: socket failed: Too many open files."},
        {"no text", failed_at("listen", EINVAL, ""), usual, false, "Receiving is off: listen failed."},
        {"stopped later", failed_at("accept", EMFILE, "accept failed: Too many open files."), usual, true,
         "Receiving has stopped: accept failed: Too many open files. Start Dosanova again to receive."},
    };
    for (const Case& c : cases) EXPECT_EQ(receive_off_text(c.failure, c.place, c.listening), c.says) << c.what;
}

// The status set is kept between calls and read back by receive_status; receive_off_note gives its
// note only while the state is OFF, so the note left on a LISTENING status in the last case reads
// as empty.
TEST(ReceiveState, TheNoteIsTheReasonOnlyWhileReceivingIsOff) {
    struct Case {
        ReceiveStatus status;
        std::string note;
    };
    const Case cases[] = {
        {{ReceiveState::NOT_STARTED, 0, ""}, ""},
        {{ReceiveState::LISTENING, 6650, ""}, ""},
        {{ReceiveState::OFF, 0, "Receiving is off: why."}, "Receiving is off: why."},
        {{ReceiveState::LISTENING, 6650, "left over"}, ""},
    };
    for (const Case& c : cases) {
        receive_status_set(c.status);
        EXPECT_EQ(receive_status().state, c.status.state);
        EXPECT_EQ(receive_status().port, c.status.port);
        EXPECT_EQ(receive_off_note(), c.note);
    }
    // Resets the kept status to its default so tests run later do not start from this one's.
    receive_status_set({});
}

}  // namespace
}  // namespace dnv
