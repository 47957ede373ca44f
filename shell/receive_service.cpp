// The receive server's thread: receive_server (ir/beam_receive.h) over the
// link of the settings. Each connection is served on a thread of its own;
// one that begins a transfer is handed to the user-interface thread as a
// progress screen, and one turned away before that says why in one line on
// standard error. Its state goes to ir/receive_state.h, where the beam
// screens read it.
#include "shell/receive_service.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "ir/beam_progress_screen.h"
#include "ir/beam_receive.h"
#include "ir/receive_state.h"
#include "kit/app.h"
#include "kit/worker.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "platform/transport_tcp.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

std::thread g_server;
std::atomic<bool> g_stop{false};
std::atomic<int> g_port{0};


void serve(const Settings& link, const ReceivePlace& place) {
    TcpTransport transport(link);
    ReceiveServerHooks hooks;
    hooks.listening = [](int port) {
        g_port = port;
        receive_status_set({ReceiveState::LISTENING, port, {}});
    };
    // Waits for the user-interface thread, and gives up when the server is
    // being stopped before it came to it: the transfer is then dropped.
    hooks.serve = [](IncomingTransfer& transfer) {
        kit::call_on_ui([&] { receive_progress(transfer); }, &g_stop);
    };
    // No screen for a connection that began no transfer (a sender that
    // stays silent, a name this program does not take): one line, the
    // name in it written out.
    hooks.turned_away = [](IncomingTransfer& transfer, const TransferOutcome& ending) {
        if (ending.result != TransferResult::FAILED) return;
        const std::string from = transfer.from().empty() ? "" : " (from " + transfer.from() + ")";
        std::fprintf(stderr, "dosanova: receive: %s%s\n", ending.reason.c_str(), from.c_str());
    };
    // No box: a second Dosanova on another data folder finds the port
    // taken at every start, and a box would stand in its way each time.
    // The beam screens carry the words; one line goes to standard error.
    hooks.failed = [&place](const LinkFailure& failure, bool listening) {
        const std::string why = receive_off_text(failure, place, listening);
        receive_status_set({ReceiveState::OFF, 0, why});
        std::fprintf(stderr, "dosanova: %s\n", why.c_str());
    };
    receive_server(transport, hooks, g_stop);
    g_port = 0;
}

}  // namespace

int receive_service_start() {
    if (g_server.joinable()) return 0;
    // A transfer is handed to the user-interface thread, which must be
    // there before the first connection can come: without it the transfer
    // would be dropped (the program starts the GUI first; a caller that
    // opened no screen yet may not have).
    kit::init_app();
    g_stop = false;
    const Settings link = settings();  // read here, on the user-interface thread
    const ReceivePlace place = receive_place(link);
    receive_status_set({});
    g_server = std::thread([link, place] { serve(link, place); });
    return 1;
}

void receive_service_stop() {
    if (!g_server.joinable()) return;
    g_stop = true;
    g_server.join();
    g_port = 0;
    receive_status_set({});
}

bool receive_service_running() { return g_server.joinable(); }

int receive_service_port() { return g_port; }

}  // namespace dnv
