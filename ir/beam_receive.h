// Receiving files beamed by another copy of the program: the receive server
// and the worker of one connection, behind the "Beaming..." progress
// screen and `dnv receive`.
//
// The exchange of one connection (each packet framed by its own length
// field, read exactly, never more; each answered before the next comes):
//
//   SENDER                          RECEIVER
//   CONNECT, flags PEER_MARKER      A0 0007 10 PEER_MARKER 2806
//   PUT, Name "DNVMst.pdb@812"      90 0003     (the name checked, the
//                                                temporary file made)
//   PUT, Body (10240 bytes)         90 0003
//   final PUT, End-of-Body          A0 0003
//   DISCONNECT                      A0 0003
//
// A file that ends on a whole body has no final PUT: DISCONNECT follows the
// last PUT with Body. Then the post-processing runs (ir/received_file.h)
// and the status tells what came of it.
//
// Refused, with status "Failed", nothing stored and no file left behind:
// a first packet that is not CONNECT with PEER_MARKER (a standard OBEX
// sender; not answered), a name that is not one of the three (answered
// 0xC3), a packet longer than the 10246 bytes announced or malformed
// inside, any other request (answered 0xC0), more bytes than the name
// announced, and a link that breaks or stays silent for
// ReceiveTiming::packet_timeout.
//
// Threads: the worker runs on a thread of its own and reports through
// `ReceiveReport` from that thread, the log question included. Another
// thread may raise `cancel` at any time: the worker then stops within a
// fraction of a second, removes the temporary file, closes the link and
// returns CANCELLED without reporting anything more.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ir/received_file.h"
#include "platform/transport.h"

namespace dnv {

// The largest packet this side takes, as its answer to CONNECT says.
constexpr std::uint16_t RECEIVE_MAX_PACKET = 10246;

// The caption of the receive server's terse failure text (`error` below).
constexpr const char* RECEIVE_ERROR_CAPTION = "Error";

enum class TransferResult {
    RECEIVED,   // the file came whole and was dealt with: see `outcome`
    FAILED,     // status "Failed": nothing was stored
    CANCELLED,  // the cancel flag was raised: nothing was stored
};

struct TransferOutcome {
    TransferResult result = TransferResult::FAILED;
    ReceivedKind kind = ReceivedKind::NONE;
    ReceiveOutcome outcome = ReceiveOutcome::NOTHING;  // of the post-processing
    int added = 0;                                     // items added to the master file
    std::string reason;                                // one line, when not RECEIVED
};

// How the worker tells the world what it does; called on the worker's
// thread, and may be empty (no question: the log is kept).
struct ReceiveReport {
    std::function<void(const std::string& status)> status;
    // Asked after a received log has been checked; true for "Yes".
    ReplaceLogQuestion replace_log;
};

struct ReceiveTiming {
    // How long the sender may stay silent within a transfer.
    int packet_timeout = 30000;
};

// Runs the exchange of one accepted connection, stores what comes and
// post-processes it; closes the stream at the end. Reports
// RECEIVE_STATUS_RECEIVING first, then "Updating..." before a master file
// or a record is merged, and last the outcome's status (none for a log's
// outcomes: the progress screen closes) or "Failed".
TransferOutcome receive_transfer(Stream& stream, const ReceiveReport& report, const std::atomic<bool>& cancel,
                                 const ReceiveTiming& timing = {});

// What the receive server needs around it. `serve` runs one accepted
// connection to its end (the progress screen, or receive_transfer itself);
// the next connection is accepted only after it returns.
struct ReceiveServerHooks {
    std::function<void(int port)> listening;  // once, when it listens
    std::function<void(std::unique_ptr<Stream> stream)> serve;
    // The failure in terse words: caption RECEIVE_ERROR_CAPTION and a text
    // such as "bind failed. Error: 98" (what `dnv receive` prints).
    std::function<void(const std::string& caption, const std::string& text)> error;
    // The same failure as the link reported it, for words of one's own
    // (ir/receive_state.h): `listening` false when it never listened,
    // true when accepting failed later. Called before `error`.
    std::function<void(const LinkFailure& failure, bool listening)> failed;
};

// Listens on the service "IRDNVServer" with a backlog of 2 and serves one
// connection after another until `stop` is raised, or after the first one
// with `once`. 1 when it stopped so; 0 when listening or accepting failed
// (reported through `failed` and `error`; the server is not restarted).
int receive_server(Transport& transport, const ReceiveServerHooks& hooks, const std::atomic<bool>& stop,
                   bool once = false);

// The terse text of a failed step: "<step> failed. Error: <code>".
std::string receive_server_error_text(const LinkFailure& failure);

}  // namespace dnv
