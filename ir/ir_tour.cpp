// The beaming screens in the screenshot tour: the confirmations of the
// main menu's three commands, the sender's progress screen searching, done
// and failed, and the receiving side's progress screen with a master file
// received or refused as one too many, the question before beamed items
// are added and the one before a beamed log replaces this one. The
// transfers run over the loopback, between the screens and a sender or a
// receiver on a thread of the tour's own.
#include "ir/ir_tour.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ir/beam_progress_screen.h"
#include "ir/beam_receive.h"
#include "ir/beam_send.h"
#include "ir/confirm_beam_screen.h"
#include "ir/receive_state.h"
#include "kit/menus.h"
#include "log/log_entry.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/transport_tcp.h"
#include "prompts/ask_box_screen.h"
#include "schedule/item.h"
#include "shell/main_screen.h"
#include "log/log_file.h"
#include "schedule/master_file.h"
#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

void sample_items() {
    std::remove(data_path(MASTER_FILE).c_str());
    for (const char* name : {"Aspirin 81mg", "Metformin 500mg"}) {
        ItemRecord it;
        it.name = name;
        (void)master_append(it);  // the tour's own folder
    }
}

void sample_log() {
    std::remove(data_path(LOG_FILE).c_str());
    LogEntry e;
    e.name = "Aspirin 81mg";
    (void)log_append({e});  // the tour's own folder
}

// The installation's settings for one stop: the device in range at `port`
// (none for 0). Removed again by the returned guard.
struct TourSettings {
    explicit TourSettings(int port) {
        const std::string ini = port ? "peers = 127.0.0.1:" + std::to_string(port) + "\n" : "peers =\n";
        (void)replace_file_atomically(data_path(SETTINGS_FILE), Bytes(ini.begin(), ini.end()));  // the tour's own folder
        settings_reset();
    }
    ~TourSettings() {
        std::remove(data_path(SETTINGS_FILE).c_str());
        settings_reset();
    }
};

int open_main_screen_for(int command, kit::Driver& d) {
    d.on(MAIN_SCREEN_DIALOG).menu(command).end(kit::END_TOUR);
    MainScreen st;
    return run_main_screen(st);
}

// A receive server of the tour's own on the loopback: takes one transfer on
// a thread while the screens send to it.
struct LoopbackReceiver {
    LoopbackReceiver() {
        Settings link;
        link.peer_port = 0;
        TcpTransport transport(link);
        LinkFailure why;
        listener = transport.listen(PEER_SERVICE, 2, why);
        if (!listener) return;
        thread = std::thread([this] {
            std::unique_ptr<Stream> stream = listener->accept(&stop);
            ReceiveReport yes;
            yes.add_items = [](const ReceivedOffer&) { return true; };
            if (stream) receive_transfer(*stream, yes, stop);
        });
    }
    ~LoopbackReceiver() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    int port() const { return listener ? listener->port() : 0; }
    std::unique_ptr<Listener> listener;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// The receiving side's progress screen, for a file that a sender on a
// thread of the tour's own beams from a folder of its own.
void receive_from_another(const std::string& name) {
    const std::string folder = (std::filesystem::temp_directory_path() / "dnv-tour-beam").string();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(data_path(name), folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    Settings link;
    link.peer_port = 0;
    TcpTransport transport(link);
    LinkFailure why;
    std::unique_ptr<Listener> listener = transport.listen(PEER_SERVICE, 2, why);
    if (!listener) return;
    std::atomic<bool> stop{false};
    std::thread sender([&, port = listener->port()] {
        Settings to;
        to.peers = {"127.0.0.1:" + std::to_string(port)};
        TcpTransport out(to);
        BeamTiming timing;
        timing.start_delay = 0;
        beam_to_peer(out, folder + "/" + name, {}, stop, timing);
    });
    std::unique_ptr<Stream> stream = listener->accept(&stop);
    if (stream) {
        IncomingTransfer transfer(std::move(stream));
        TransferOutcome ending;
        if (transfer.open(stop, ending)) receive_progress(transfer);
    }
    stop = true;
    sender.join();
    std::filesystem::remove_all(folder);
}

}  // namespace

void register_ir_tour() {
    kit::tour_add_scripted("beam-confirm-share", [](kit::Driver& d) {
        d.on(CONFIRM_BEAM_DIALOG).shot("beam-confirm-share").press(CONFIRM_BEAM_CANCEL);
        open_main_screen_for(CMD_SHARE_INFO, d);
    });
    kit::tour_add_scripted("beam-confirm-note", [](kit::Driver& d) {
        const TourSettings settings(0);
        d.on(CONFIRM_BEAM_DIALOG).press(CONFIRM_BEAM_ACTION);
        d.on(CONFIRM_BEAM_DIALOG).shot("beam-confirm-note").press(CONFIRM_BEAM_CANCEL);
        open_main_screen_for(CMD_SHARE_INFO, d);
    });
    kit::tour_add_scripted("beam-confirm-log", [](kit::Driver& d) {
        d.on(CONFIRM_BEAM_DIALOG).shot("beam-confirm-log").press(CONFIRM_BEAM_CANCEL);
        open_main_screen_for(CMD_BEAM_LOG, d);
    });
    kit::tour_add_scripted("beam-confirm-items", [](kit::Driver& d) {
        d.on(CONFIRM_BEAM_DIALOG).shot("beam-confirm-items").press(CONFIRM_BEAM_CANCEL);
        open_main_screen_for(CMD_BEAM_ITEMS, d);
    });
    kit::tour_add_scripted("beam-confirm-receiving-off", [](kit::Driver& d) {
        // Another program holds the receive port.
        LinkFailure taken;
        taken.error = LinkError::FAILED;
        taken.step = "bind";
        taken.code = EADDRINUSE;
        receive_status_set({ReceiveState::OFF, 0, receive_off_text(taken, {6650, "127.0.0.1", SETTINGS_FILE})});
        d.on(CONFIRM_BEAM_DIALOG).shot("beam-confirm-receiving-off").press(CONFIRM_BEAM_CANCEL);
        open_main_screen_for(CMD_BEAM_ITEMS, d);
        receive_status_set({});
    });
    kit::tour_add_scripted("beam-progress-failed", [](kit::Driver& d) {
        // No device in range: searching, then failed.
        sample_items();
        const TourSettings settings(0);
        d.on(CONFIRM_BEAM_DIALOG).press(CONFIRM_BEAM_ACTION);
        d.on(BEAM_PROGRESS_DIALOG)
            .wait_text(BEAM_STATUS, BEAM_SEARCHING)
            .shot("beam-progress-searching")
            .wait_text(BEAM_STATUS, BEAM_FAILED)
            .shot("beam-progress-failed")
            .press(BEAM_BUTTON);
        open_main_screen_for(CMD_BEAM_ITEMS, d);
    });
    kit::tour_add_scripted("beam-progress-done", [](kit::Driver& d) {
        sample_items();
        LoopbackReceiver receiver;
        const TourSettings settings(receiver.port());
        d.on(CONFIRM_BEAM_DIALOG).press(CONFIRM_BEAM_ACTION);
        d.on(BEAM_PROGRESS_DIALOG).wait_text(BEAM_STATUS, BEAM_DONE).shot("beam-progress-done").press(BEAM_BUTTON);
        open_main_screen_for(CMD_BEAM_ITEMS, d);
    });
    kit::tour_add_scripted("receive-progress-items", [](kit::Driver& d) {
        sample_items();
        d.on(ASK_BOX_DIALOG).shot("receive-items-question").press(ASK_BOX_FIRST);
        d.on(BEAM_PROGRESS_DIALOG)
            .wait_text(BEAM_STATUS, "Meds & ToDos Received")
            .shot("receive-progress-items")
            .press(BEAM_BUTTON);
        receive_from_another(MASTER_FILE);
    });
    kit::tour_add_scripted("receive-progress-too-many", [](kit::Driver& d) {
        // This side holds as many items as it takes, and a copy of them is
        // beamed to it.
        sample_items();
        {
            std::vector<Bytes> many(RECEIVED_ITEMS_LIMIT - 2, master_read_bytes(1));
            (void)master_append_records(many);  // the tour's own folder
        }
        d.on(BEAM_PROGRESS_DIALOG)
            .wait_text(BEAM_STATUS, "Over 10000 items: none added")
            .shot("receive-progress-too-many")
            .press(BEAM_BUTTON);
        receive_from_another(MASTER_FILE);
        sample_items();
    });
    kit::tour_add_scripted("receive-log-question", [](kit::Driver& d) {
        sample_log();
        d.on(BEAM_PROGRESS_DIALOG);  // out of sight while the question is asked
        d.on(ASK_BOX_DIALOG).shot("receive-log-question").press(ASK_BOX_SECOND);
        receive_from_another(LOG_FILE);
    });
}

}  // namespace dnv
