// The beam commands: confirm_beam, then the payload's sending
// (ir/beam_payload.h) through the progress screen. The first confirmation
// of each also says when receiving is off, and why (ir/receive_state.h).
#include "ir/beam_commands_screen.h"

#include <string>

#include "ir/beam_payload.h"
#include "ir/beam_progress_screen.h"
#include "ir/confirm_beam_screen.h"
#include "ir/receive_state.h"
#include "kit/message_box.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "schedule/item.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

bool send_to_obex(const std::string& path) { return beam_progress(BeamTarget::OBEX, path) == BeamResult::DONE; }
bool send_to_peer(const std::string& path) { return beam_progress(BeamTarget::PEER, path) == BeamResult::DONE; }

}  // namespace

void share_dnv_info() {
    if (!confirm_beam(SHARE_INFO_TITLE, SHARE_INFO_MESSAGE, BEAM_ACTION, receive_off_note())) return;
    if (!confirm_beam(SHARE_INFO_TITLE, kit::shown_as_is(share_note_text()), CONFIRM_BEAM_NOTE_ACTION)) return;
    send_share_note(send_to_obex);
}

void beam_log() {
    if (!confirm_beam(BEAM_LOG_TITLE, BEAM_LOG_MESSAGE, BEAM_ACTION, receive_off_note())) return;
    std::string kept;
    if (send_log_export(now_variant(), send_to_obex, &kept) && !kept.empty())
        kit::message_box(kit::shown_as_is(BEAM_LOG_KEPT_TEXT + kept), BEAM_LOG_TITLE, kit::MB_OK, kit::ICON_INFORMATION);
}

void beam_meds_and_todos() {
    if (!confirm_beam(BEAM_ITEMS_TITLE, BEAM_ITEMS_MESSAGE, BEAM_ACTION, receive_off_note())) return;
    send_master_file(send_to_peer);
}

void beam_record(const Bytes& record) {
    if (!send_item_record(record, send_to_peer))
        kit::message_box(RECORD_FILE_FAILED_TEXT, RECORD_FILE_FAILED_CAPTION, kit::MB_OK);
}

void beam_stored_item(int record) {
    if (record < 1) return;
    // Read and closed before the transfer: no file stays open behind the
    // progress screen.
    const Bytes bytes = master_read_bytes(record);
    if (bytes.empty()) return;
    beam_record(bytes);
}

}  // namespace dnv
