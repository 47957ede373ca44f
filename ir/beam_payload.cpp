/*
 * Builds the files the beam commands send and removes them afterwards. The sending is passed in as
 * a SendFile callback that takes a full path. Each helper makes or finds its file and calls the
 * callback if one was given. It then deletes only files made for the transfer. send_item_record
 * pairs record_payload_make and record_payload_remove around one send of a record written into a
 * temporary folder of its own.
 */
#include "ir/beam_payload.h"

#include <cstdio>
#include <filesystem>

#include "ir/received_file.h"
#include "log/log_export.h"
#include "platform/data_dir.h"
#include "platform/folder.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "schedule/item.h"

namespace dnv {

std::string share_note_text(const std::string& url) {
    std::string address;
    // Bytes below 0x20 and DEL are dropped, so a line break in the URL cannot split the note's
    // last line.
    for (char c : url)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) address.push_back(c);
    std::string text = "Try Dosanova, the reminder for your medications and to-dos.\r\n";
    text += "It runs on Pocket PC handhelds and on Linux computers.\r\n";
    // No CR LF follows this last line.
    text += address.empty() ? "Ask whoever sent you this note where to get it." : "Get it at " + address;
    return text;
}

std::string share_note_text() { return share_note_text(settings().share_note_url); }

int write_share_note() {
    const std::string text = utf8_to_cp1252(share_note_text());
    return replace_file_atomically(data_path(SHARE_NOTE_FILE), Bytes(text.begin(), text.end()));
}

void send_and_delete(const std::string& path, const SendFile& send) {
    if (send) send(path);
    // The file is deleted whatever send returns, and also when no send was given.
    std::remove(path.c_str());
}

void send_share_note(const SendFile& send) { send_and_delete(data_path(SHARE_NOTE_FILE), send); }

int send_log_export(VariantTime now, const SendFile& send, std::string* kept) {
    std::string name;
    if (!log_export(name, now)) return 0;
    const std::string path = data_path(name);
    // With no send, or a failed one, the export stays and its path goes to kept.
    if (send && send(path)) {
        std::remove(path.c_str());
    } else if (kept) {
        *kept = path;
    }
    return 1;
}

int send_master_file(const SendFile& send) {
    const std::string master = data_path(MASTER_FILE);
    if (!file_exists(master)) return 0;
    // The master file is never deleted, and send's result is ignored.
    if (send) send(master);
    return 1;
}

int record_payload_make(const Bytes& record, RecordPayload& payload) {
    payload = RecordPayload{};
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return 0;
    std::string folder = (tmp / "dnv-beam-XXXXXX").string();
    if (!make_private_folder(folder)) return 0;
    const std::string path = folder + "/" + RECORD_PAYLOAD_NAME;
    if (!replace_file_atomically(path, record)) {
        // The folder is removed so that a failed write leaves nothing behind.
        remove_empty_folder(folder);
        return 0;
    }
    payload.path = path;
    payload.folder = folder;
    return 1;
}

void record_payload_remove(RecordPayload& payload) {
    // Empty fields are skipped, and the reset at the end makes a second call do nothing.
    if (!payload.path.empty()) std::remove(payload.path.c_str());
    if (!payload.folder.empty()) remove_empty_folder(payload.folder);
    payload = RecordPayload{};
}

int send_item_record(const Bytes& record, const SendFile& send) {
    RecordPayload payload;
    if (!record_payload_make(record, payload)) return 0;
    if (send) send(payload.path);
    record_payload_remove(payload);
    return 1;
}

}  // namespace dnv
