// The progress screen of a transfer: the sender or the receiver runs as the
// screen's worker (kit/worker.h) and reaches the screen only by posting
// its statuses; its questions and messages are calls the worker waits for.
#include "ir/beam_progress_screen.h"

#include <atomic>

#include "ir/received_words.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "kit/worker.h"
#include "platform/settings.h"
#include "platform/transport_tcp.h"
#include "prompts/ask_box_screen.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr kit::Rect TITLE_BAR{0, 0, 210, 20};
// What the prompt box shows of a message, in characters.
constexpr size_t QUESTION_CHARS = 150;

// What the screens of both sides share: placement, controls and painting.
kit::ScreenDef progress_def(const char* name, const std::string& status) {
    kit::ScreenDef def;
    def.dialog = BEAM_PROGRESS_DIALOG;
    def.name = name;
    def.placement = kit::centred(kit::du(116), kit::du(62));
    def.controls = {
        kit::label(BEAM_STATUS, status, kit::du(4, 22, 108, 10), kit::CENTER),
        kit::button(BEAM_BUTTON, BEAM_BUTTON_CANCEL, kit::du(38, 40, 40, 12)),
    };
    def.on_paint = [](kit::Screen& s, kit::Canvas& c) {
        kit::draw_screen_frame(s, c);
        kit::draw_title_bar(c, BEAM_PROGRESS_TITLE, TITLE_BAR);
    };
    return def;
}

void show_status(const kit::WorkerLink& link, const std::string& status) {
    link.post([status](kit::Screen& s) { kit::set_text(s, BEAM_STATUS, status); });
}

}  // namespace

BeamResult beam_progress(BeamTarget target, const std::string& path) {
    std::atomic<bool> cancel{false};
    BeamResult result = BeamResult::CANCELLED;
    kit::ScreenDef def = progress_def("beam_progress", BEAM_PREPARING);
    def.on_init = [&](kit::Screen& opened) {
        kit::start_worker(
            opened,
            [&, target, path](const kit::WorkerLink& link) {
                TcpTransport transport(settings());
                BeamReport report;
                report.status = [&link](const std::string& status) { show_status(link, status); };
                report.message = [&link](const std::string& caption, const std::string& text) {
                    link.call([&](kit::Screen&) { kit::message_box(text, caption, kit::MB_OK, kit::ICON_ERROR); });
                };
                const BeamOutcome outcome = target == BeamTarget::PEER
                                                ? beam_to_peer(transport, path, report, cancel)
                                                : beam_to_obex(transport, path, report, cancel);
                // Read once the screen has closed, when the worker has ended.
                result = outcome.result;
                link.post([outcome](kit::Screen& s) {
                    // A device without the program leaves "Cancel" to close the screen.
                    if (outcome.result == BeamResult::DONE || outcome.result == BeamResult::FAILED ||
                        outcome.result == BeamResult::REFUSED)
                        kit::set_text(s, BEAM_BUTTON, BEAM_BUTTON_OK);
                });
            },
            [&cancel] { cancel = true; });
    };
    // While the transfer runs the button is "Cancel": closing the screen
    // stops the worker and waits for it (kit/worker.h).
    def.on_command = [](kit::Screen& s, int id, int code) {
        if (id == BEAM_BUTTON && code == kit::CLICKED) kit::end_screen(s, BEAM_BUTTON);
    };
    def.back_control = BEAM_BUTTON;
    kit::run_screen(def);
    return result;
}

TransferOutcome receive_progress(IncomingTransfer& transfer) {
    std::atomic<bool> cancel{false};
    TransferOutcome result;
    result.result = TransferResult::CANCELLED;
    kit::ScreenDef def = progress_def("receive_progress", RECEIVE_STATUS_RECEIVING);
    def.on_init = [&](kit::Screen& opened) {
        kit::start_worker(
            opened,
            [&](const kit::WorkerLink& link) {
                ReceiveReport report;
                report.status = [&link](const std::string& status) {
                    link.post([status](kit::Screen& s) {
                        kit::set_text(s, BEAM_STATUS, status);
                        // The merge cannot be cancelled half-way.
                        if (status == RECEIVE_STATUS_UPDATING) kit::show_control(s, BEAM_BUTTON, false);
                    });
                };
                // Both questions are asked the same way: the progress screen
                // out of sight, the box over whatever the person is on.
                const auto ask = [&link](const std::string& text) {
                    bool yes = false;
                    link.call([&yes, &text](kit::Screen& s) {
                        kit::show_screen(s, false);
                        yes = ask_box(LOG_QUESTION_CAPTION, text, ASK_QUESTION, LOG_QUESTION_YES, LOG_QUESTION_NO,
                                      false) == 1;
                    });
                    return yes;
                };
                report.replace_log = [ask] { return ask(LOG_QUESTION_TEXT); };
                report.add_items = [ask](const ReceivedOffer& offer) {
                    return ask(add_items_question(offer, QUESTION_CHARS));
                };
                const TransferOutcome outcome = transfer.finish(report, cancel);
                result = outcome;  // read once the screen has closed
                link.post([outcome](kit::Screen& s) {
                    if (outcome.result == TransferResult::RECEIVED &&
                        (outcome.kind == ReceivedKind::LOG || outcome.outcome == ReceiveOutcome::ITEMS_DECLINED)) {
                        kit::end_screen(s, 0);  // the answer to the question was the last word
                        return;
                    }
                    kit::set_text(s, BEAM_BUTTON, BEAM_BUTTON_OK);
                    kit::show_control(s, BEAM_BUTTON, true);
                    kit::show_screen(s, true);
                });
            },
            [&cancel] { cancel = true; });
    };
    def.on_command = [](kit::Screen& s, int id, int code) {
        if (id == BEAM_BUTTON && code == kit::CLICKED) kit::end_screen(s, BEAM_BUTTON);
    };
    def.back_control = BEAM_BUTTON;
    kit::run_screen(def);
    return result;
}

}  // namespace dnv
