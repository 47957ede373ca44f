/*
 * Keeps the receive server's state behind one mutex, so that the server's thread sets it and the
 * screens' threads read copies of it, and builds the sentences shown when receiving is off.
 * `receive_place` names where listening was asked for, `receive_off_text` turns a link failure and
 * that place into words, and `receive_off_note` gives those words only while the state is OFF.
 */
#include "ir/receive_state.h"

#include <mutex>

#include "platform/data_dir.h"
#include "platform/settings.h"
#include "platform/transport_tcp.h"

namespace dnv {
namespace {

// Guards every read and write of `g_status`; it is held only for the duration of a copy.
std::mutex g_status_mutex;
ReceiveStatus g_status;

// A sentence of the link's ends with one full stop.
std::string sentence(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text + ".";
}

}  // namespace

ReceivePlace receive_place(const Settings& link) {
    ReceivePlace place;
    place.port = link.peer_port;
    place.address = link.listen_address;
    const std::string file = settings_path();
    // The path is compared with the data folder's own settings file, so the default file shows by
    // its bare name and any other file by its full path.
    place.settings_file = file == data_path(SETTINGS_FILE) ? std::string(SETTINGS_FILE) : file;
    return place;
}

std::string receive_off_text(const LinkFailure& failure, const ReceivePlace& place, bool listening) {
    const std::string port = std::to_string(place.port);
    const std::string file = place.settings_file;
    // A server that had been listening is described by the link's own text, without being sorted
    // into a refusal kind.
    if (listening) return "Receiving has stopped: " + sentence(failure.text) + " Start Dosanova again to receive.";
    switch (listen_refusal(failure)) {
        case ListenRefusal::PORT_IN_USE:
            return "Receiving is off: port " + port + " is in use, likely by another Dosanova. Set a free peer_port in " +
                   file + ".";
        case ListenRefusal::PORT_NOT_ALLOWED:
            // Ports 1 to 1023 get the administrator sentence: port 650 does, while a refused 6650
            // falls through to the general one.
            if (place.port > 0 && place.port < 1024)
                return "Receiving is off: only the administrator may use port " + port +
                       ". Set a peer_port of 1024 or more in " + file + ".";
            return "Receiving is off: this computer does not allow Dosanova to use port " + port +
                   ". Set another peer_port in " + file + ".";
        case ListenRefusal::ADDRESS_NOT_HERE:
            return "Receiving is off: " + place.address + " is not an address of this computer. Correct listen_address in " +
                   file + ".";
        case ListenRefusal::ADDRESS_UNKNOWN:
            return "Receiving is off: no computer is known by the name \"" + place.address +
                   "\". Correct listen_address in " + file + ".";
        case ListenRefusal::NONE:
        case ListenRefusal::OTHER: break;
    }
    // When the failure carries no text, the failed step stands in its place, as in "Receiving is
    // off: bind failed.".
    return "Receiving is off: " + sentence(failure.text.empty() ? failure.step + " failed" : failure.text);
}

ReceiveStatus receive_status() {
    std::lock_guard lock(g_status_mutex);
    return g_status;
}

void receive_status_set(const ReceiveStatus& status) {
    std::lock_guard lock(g_status_mutex);
    g_status = status;
}

std::string receive_off_note() {
    const ReceiveStatus s = receive_status();
    return s.state == ReceiveState::OFF ? s.why : std::string();
}

}  // namespace dnv
