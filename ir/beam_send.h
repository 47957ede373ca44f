// Sending one file to another device: the worker behind the "Beaming..."
// progress screen and `dnv beam`.
//
// Two kinds of receiver share one procedure:
//   beam_to_peer  the receive server of another copy of this program
//                 (service "IRDNVServer"); CONNECT carries PEER_MARKER and
//                 the answer must carry it back; the name sent is the file
//                 name + "@" + its size in bytes, from which the receiver
//                 learns when the file is complete.
//   beam_to_obex  the OBEX service of any device (its selector from the
//                 device's directory); CONNECT flags 0x00; the plain name.
//
// The procedure: wait a moment; "Searching...": ask for the devices in
// range, up to 10 times 200 ms apart; connect to the first device's
// service, up to 10 times ("Connecting..." for a peer); CONNECT; the file's
// size; PUT with the name; "Sending..."; the file in PUTs of at most 10240
// bytes; DISCONNECT; "Done". Every answer is framed by its own length and
// judged by its first byte (0x90 continue, 0xA0 success).
//
// The file goes out in bodies as large as the receiver takes: 10240 bytes,
// or less when the answer to CONNECT announces packets smaller than 10246
// bytes (a standard OBEX server may take only 1024). To a peer, the last
// body goes as the final PUT only when it is shorter than a whole body: a
// file of exactly 10240 bytes is one PUT with Body and no final PUT, as the
// receive server counts the bytes and expects nothing after them. To an
// OBEX device the object always ends with a final PUT, an empty
// End-of-Body when the file ended on a whole body (an empty file, too):
// a standard server stores a file only once the final PUT has come.
//
// Another copy of the program answers the packet that completes the file
// only once its person has said whether to take it, so that one answer is
// waited for as long as a person may take (BeamTiming::consent_timeout).
// Its answer 0xC3 (the person said "No", or the name is not one it takes)
// or 0xCD (it has as many medications and to-dos as it takes), to any
// request, ends the transfer as REFUSED with its own status.
//
// Threads: the worker runs on a thread of its own. It reports each status
// and each message through `BeamReport`, from that thread. Another thread
// may raise `cancel` at any time: the worker then stops where it stands,
// within a fraction of a second, closes the link and the file and returns
// BeamResult::CANCELLED without reporting anything more. The sender makes
// no file of its own and changes none.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/transport.h"

namespace dnv {

// The status line's texts, in the order in which they can appear.
constexpr const char* BEAM_PREPARING = "Preparing...";
constexpr const char* BEAM_SEARCHING = "Searching...";
constexpr const char* BEAM_CONNECTING = "Connecting...";
constexpr const char* BEAM_SENDING = "Sending...";
constexpr const char* BEAM_DONE = "Done";
constexpr const char* BEAM_FAILED = "Failed";
// The status when the device that answered does not run this program.
constexpr const char* BEAM_NOT_A_PEER = "Not a Dosanova device";
// The statuses when another copy of the program turned the file down: its
// person said "No" (or it does not take files of that name), or it has as
// many medications and to-dos as it takes.
constexpr const char* BEAM_REFUSED = "Refused by receiver";
constexpr const char* BEAM_TOO_MANY = "Refused: too many items";

// The messages shown as boxes, both with the caption "Error".
constexpr const char* BEAM_ERROR_CAPTION = "Error";
constexpr const char* BEAM_FILE_NOT_AVAILABLE = "File not Available";
constexpr const char* BEAM_FILE_NOT_OPENED = "File couldn't Open";

enum class BeamResult {
    DONE,       // the receiver acknowledged the whole file and the DISCONNECT
    FAILED,     // status "Failed"; the screen's button becomes "Ok"
    NOT_A_PEER, // status BEAM_NOT_A_PEER; the button stays "Cancel"
    REFUSED,    // another copy of the program turned the file down: status
                // BEAM_REFUSED or BEAM_TOO_MANY; the button becomes "Ok"
    CANCELLED,  // the cancel flag was raised; nothing more was reported
};

// How the worker tells the world what it does; both are called on the
// worker's thread and may be empty. `message` may block until the person
// has read the box: the transfer waits for it.
struct BeamReport {
    std::function<void(const std::string& status)> status;
    std::function<void(const std::string& caption, const std::string& text)> message;
};

// The waits of the procedure, in milliseconds. The defaults are the
// program's; tests shorten them.
struct BeamTiming {
    int start_delay = 1000;            // before anything else
    int search_tries = 10;             // asking for the devices in range
    int search_pause = 200;
    int connect_tries = 10;
    int peer_connect_pause = 100;      // after a failed connect to a peer
    int obex_connect_pause = 200;      // after a failed connect to an OBEX service
    int connect_timeout = 5000;        // one connect attempt
    int answer_timeout = 30000;        // waiting for one answer or one send
    // Waiting for the answer to the packet that completes the file: another
    // copy of the program asks its person first.
    int consent_timeout = 180000;
};

// What happened, and in one line why when it was not "Done".
struct BeamOutcome {
    BeamResult result = BeamResult::FAILED;
    std::string reason;
};

// Sends the file at `path` to the receive server of the first device in
// range. Reports BEAM_PREPARING first and BEAM_DONE or BEAM_FAILED (or
// BEAM_NOT_A_PEER, BEAM_REFUSED, BEAM_TOO_MANY) last, unless cancelled.
BeamOutcome beam_to_peer(Transport& transport, const std::string& path, const BeamReport& report,
                         const std::atomic<bool>& cancel, const BeamTiming& timing = {});

// Sends the file at `path` to the OBEX service of the first device in
// range. A file that cannot be opened shows BEAM_FILE_NOT_AVAILABLE first.
BeamOutcome beam_to_obex(Transport& transport, const std::string& path, const BeamReport& report,
                         const std::atomic<bool>& cancel, const BeamTiming& timing = {});

// The name a file goes out under: the part of `path` after its last "/",
// and for a peer "@" and `size` after it ("record.txt@412").
std::string beam_name(const std::string& path, bool peer, long long size);

}  // namespace dnv
