// The receive server's thread: receive_server (ir/beam_receive.h) over the
// link of the settings, each accepted connection handed to the
// user-interface thread as a progress screen, which the server waits for
// before it accepts the next.
#include "shell/receive_service.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ir/beam_progress_screen.h"
#include "ir/beam_receive.h"
#include "kit/message_box.h"
#include "kit/worker.h"
#include "platform/settings.h"
#include "platform/transport_tcp.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

std::thread g_server;
std::atomic<bool> g_stop{false};
std::atomic<int> g_port{0};

void serve(const Settings& link) {
    TcpTransport transport(link);
    ReceiveServerHooks hooks;
    hooks.listening = [](int port) { g_port = port; };
    // Both wait for the user-interface thread, and give up when the server
    // is being stopped before it came to them.
    hooks.serve = [](std::unique_ptr<Stream> stream) {
        kit::call_on_ui([&] { receive_progress(*stream); }, &g_stop);
    };
    hooks.error = [](const std::string& caption, const std::string& text) {
        kit::call_on_ui([&] { kit::message_box(text, caption, kit::MB_OK, kit::ICON_ERROR); }, &g_stop);
    };
    receive_server(transport, hooks, g_stop);
}

}  // namespace

int receive_service_start() {
    if (g_server.joinable()) return 0;
    g_stop = false;
    const Settings link = settings();  // read here, on the user-interface thread
    g_server = std::thread([link] { serve(link); });
    return 1;
}

void receive_service_stop() {
    if (!g_server.joinable()) return;
    g_stop = true;
    g_server.join();
    g_port = 0;
}

bool receive_service_running() { return g_server.joinable(); }

int receive_service_port() { return g_port; }

}  // namespace dnv
