// Receiving files beamed by another copy of the program: the receive server
// and the transfer of one connection, behind the "Beaming..." progress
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
//   final PUT, End-of-Body          A0 0003     (the file checked, the
//                                                person asked)
//   DISCONNECT                      A0 0003     (merged, or the log replaced)
//
// A file that ends on a whole body has no final PUT: the PUT that brings
// its last byte is the one the file is checked and the person asked at,
// and DISCONNECT follows it. The answer to that PUT tells the sender what
// came of it:
//
//   90 / A0   accepted: the merge follows DISCONNECT
//   C3        refused: the person said "No" (or the name was refused)
//   C0        not what its name says, or not the size it announced
//   CD        the master file would pass RECEIVED_ITEMS_LIMIT items
//   D0        the data folder cannot be written
//
// and the answer to DISCONNECT whether the merge was done (A0), or could
// not be (CD: the master file has grown past the limit meanwhile, D0).
// Nothing is stored before DISCONNECT has come.
//
// Refused, with nothing stored and no file left behind: a first packet that
// is not CONNECT with PEER_MARKER (a standard OBEX sender; not answered), a
// name that is not one of the three (answered C3), a packet longer than the
// 10246 bytes announced or malformed inside, any other request (answered
// C0), more bytes than the name announced, a link that breaks, a sender
// that sends nothing for ReceiveTiming::idle_ms, and one whose transfer
// takes longer than ReceiveTiming::deadline_ms in all (the time the person
// takes to answer not counted).
//
// A transfer is served in two steps. The opening (CONNECT and the name)
// runs on the connection's own thread and reports nothing; the rest runs
// where the one who serves it chooses (the progress screen's worker, or
// the same thread) and reports its statuses and asks its questions through
// `ReceiveReport`, from that thread. So a connection that never begins a
// transfer opens no screen.
//
// Threads: another thread may raise `cancel` at any time: the transfer then
// stops within a fraction of a second, drops what came, closes the link
// and ends CANCELLED without reporting anything more.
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

// How many connections the server serves at once. One more waits in the
// listening queue until one of them ends (a silent one within
// ReceiveTiming::idle_ms).
constexpr int RECEIVE_CONNECTIONS = 8;

// The caption of the receive server's terse failure text (`error` below).
constexpr const char* RECEIVE_ERROR_CAPTION = "Error";

enum class TransferResult {
    RECEIVED,   // the file came whole and was dealt with: see `outcome`
    FAILED,     // status "Failed" (or the outcome's own): nothing was stored
    CANCELLED,  // the cancel flag was raised: nothing was stored
};

struct TransferOutcome {
    TransferResult result = TransferResult::FAILED;
    ReceivedKind kind = ReceivedKind::NONE;
    ReceiveOutcome outcome = ReceiveOutcome::NOTHING;  // of the post-processing
    int added = 0;                                     // items added to the master file
    std::string reason;  // one line, when not RECEIVED; received names in it written out (ir/received_words.h)
};

// How the transfer tells the world what it does; called on the thread
// that runs it. Each may be empty: an empty question is "No".
struct ReceiveReport {
    std::function<void(const std::string& status)> status;
    // Asked once a received log has come whole and been checked.
    ReplaceLogQuestion replace_log;
    // Asked once received items have come whole and been checked, with
    // what they are and whom they came from.
    AddItemsQuestion add_items;
};

// The waits of a transfer, in milliseconds. The defaults are the
// program's; tests shorten them.
struct ReceiveTiming {
    // How long the sender may send nothing, from the connection's
    // acceptance on.
    int idle_ms = 10000;
    // How long one transfer may take in all, from its acceptance to its
    // DISCONNECT, less the time the person takes to answer its question.
    // 16 MB, the largest file, comes within it at 140 KB a second.
    int deadline_ms = 120000;
};

class Receiver;  // inside beam_receive.cpp

// One accepted connection, from its acceptance to its end.
class IncomingTransfer {
public:
    // Takes the stream; the transfer's time starts now.
    IncomingTransfer(std::unique_ptr<Stream> stream, const ReceiveTiming& timing = {});
    // Works on a stream that the caller keeps.
    IncomingTransfer(Stream& stream, const ReceiveTiming& timing = {});
    ~IncomingTransfer();  // closes the link; anything received and not merged is dropped
    IncomingTransfer(const IncomingTransfer&) = delete;
    IncomingTransfer& operator=(const IncomingTransfer&) = delete;

    // The opening: CONNECT with PEER_MARKER, answered, and the first PUT's
    // name, accepted and its temporary file made. true when a transfer of
    // an accepted name has begun; false when the connection has ended
    // (`ending` says how: FAILED with its reason, or CANCELLED), the link
    // closed and nothing stored.
    bool open(const std::atomic<bool>& cancel, TransferOutcome& ending);

    // The rest, after an opening that began a transfer: reports
    // RECEIVE_STATUS_RECEIVING first, asks the question of the kind once
    // the file has come whole, "Updating..." before items are merged, and
    // last the outcome's status (none for the answers that end it: the
    // log's question, a "No") or "Failed". Closes the link.
    TransferOutcome finish(const ReceiveReport& report, const std::atomic<bool>& cancel);

    // What the opening accepted (NONE before it).
    ReceivedKind kind() const;
    // The sender's address without its port ("127.0.0.1"), for the words;
    // empty when unknown.
    const std::string& from() const;

private:
    std::unique_ptr<Stream> owned_;
    std::unique_ptr<Receiver> receiver_;
};

// The opening and the rest of one connection on the calling thread: the
// outcome of finish(), or the opening's ending.
TransferOutcome receive_transfer(Stream& stream, const ReceiveReport& report, const std::atomic<bool>& cancel,
                                 const ReceiveTiming& timing = {});

// What the receive server needs around it. Each connection is served on a
// thread of its own, at most RECEIVE_CONNECTIONS at once, so a sender that
// is slow or silent holds up no other; `serve` and `turned_away` are called
// on that thread.
struct ReceiveServerHooks {
    std::function<void(int port)> listening;  // once, when it listens
    // A connection whose opening began a transfer: run its finish() (the
    // progress screen, or finish() itself). When `serve` is empty or
    // returns without it, the transfer is dropped.
    std::function<void(IncomingTransfer& transfer)> serve;
    // A connection that ended in its opening, never a transfer: how
    // (FAILED with its reason, or CANCELLED when the server stopped).
    std::function<void(IncomingTransfer& transfer, const TransferOutcome& ending)> turned_away;
    // The failure in terse words: caption RECEIVE_ERROR_CAPTION and a text
    // such as "bind failed. Error: 98" (what `dnv receive` prints).
    std::function<void(const std::string& caption, const std::string& text)> error;
    // The same failure as the link reported it, for words of one's own
    // (ir/receive_state.h): `listening` false when it never listened,
    // true when accepting failed later. Called before `error`.
    std::function<void(const LinkFailure& failure, bool listening)> failed;
};

// Listens on the service "IRDNVServer" and serves connections until `stop`
// is raised, or with `once` until the first connection has ended (which
// then raises `stop` itself, so that the others under way end too). The
// connections' openings stop when `stop` is raised. Returns once every
// connection's thread has ended: 1 when it stopped so; 0 when listening
// or accepting failed (reported through `failed` and `error`; the server is
// not restarted).
int receive_server(Transport& transport, const ReceiveServerHooks& hooks, std::atomic<bool>& stop,
                   bool once = false, const ReceiveTiming& timing = {});

// The terse text of a failed step: "<step> failed. Error: <code>".
std::string receive_server_error_text(const LinkFailure& failure);

}  // namespace dnv
