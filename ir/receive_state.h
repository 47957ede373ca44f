// Whether this program takes what others beam to it, and when not, why: the
// receive server's state as the beam screens show it, and its words.
//
// The receive server (shell/receive_service.h) sets the state from its own
// thread; the screens read it on theirs. A server that cannot listen does
// not interrupt the start-up with a box: the beam commands' confirmations
// carry the words, and one line goes to standard error.
//
//   PORT_IN_USE       Receiving is off: port 6650 is in use, likely by
//                     another Dosanova. Set a free peer_port in Dosanova.ini.
//   PORT_NOT_ALLOWED  Receiving is off: only the administrator may use port
//                     650. Set a peer_port of 1024 or more in Dosanova.ini.
//   ADDRESS_NOT_HERE  Receiving is off: 192.0.2.1 is not an address of this
//                     computer. Correct listen_address in Dosanova.ini.
//   ADDRESS_UNKNOWN   Receiving is off: no computer is known by the name
//                     "nowhere". Correct listen_address in Dosanova.ini.
//   anything else     Receiving is off: <the link's own sentence>.
//
// A server that stopped later, when accepting failed, says "Receiving has
// stopped: <the link's own sentence>. Start Dosanova again to receive."
//
// The server never moves to another port on its own: a peer dials the port
// written in its `peers` setting, and a server elsewhere would look ready
// while nobody reaches it.
#pragma once

#include <string>

#include "platform/settings.h"
#include "platform/transport.h"

namespace dnv {

enum class ReceiveState {
    NOT_STARTED,  // the server has not (yet) tried to listen
    LISTENING,    // it takes what comes, at `port`
    OFF,          // it could not listen, or stopped: `why` says so
};

struct ReceiveStatus {
    ReceiveState state = ReceiveState::NOT_STARTED;
    int port = 0;     // LISTENING: the port it listens on
    std::string why;  // OFF: the words for people
};

// Where the server was told to listen, for the words: the port and the
// address asked for, and the settings file that says so (its name).
struct ReceivePlace {
    int port = 0;
    std::string address;
    std::string settings_file = "Dosanova.ini";
};

// Where the settings tell the server to listen, for the words when it
// cannot: the settings file by its name when it is the data folder's own,
// else by its path.
ReceivePlace receive_place(const Settings& link);

// The words for a server that could not listen (`listening` false) or that
// stopped when accepting failed (`listening` true).
std::string receive_off_text(const LinkFailure& failure, const ReceivePlace& place, bool listening = false);

// The state in force, set by the receive server; any thread.
ReceiveStatus receive_status();
void receive_status_set(const ReceiveStatus& status);

// The note the beam commands' confirmations show: `why` when receiving is
// off, otherwise empty.
std::string receive_off_note();

}  // namespace dnv
