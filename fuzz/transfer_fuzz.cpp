// Fuzz target: a whole connection to the receive server, from its CONNECT
// to its DISCONNECT, merge included. The input's first byte is the
// person's answers (bit 0: add the items, bit 1: replace the log); the rest
// is what the peer sends, handed over in pieces of the sizes the input
// itself gives. The data folder is one of the run's own in memory
// (/dev/shm), holding two items and a log entry before each connection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "ir/beam_receive.h"
#include "log/log_entry.h"
#include "platform/data_dir.h"
#include "schedule/item.h"
#include "store/record_writer.h"
#include "store/typed_records.h"

using namespace dnv;

namespace {

// What the peer sends, in pieces; everything the receiver says is dropped.
class PeerBytes : public Stream {
public:
    PeerBytes(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    int send(const std::uint8_t*, std::size_t) override { return closed_ ? 0 : 1; }
    long receive(std::uint8_t* out, std::size_t max) override {
        if (closed_) return -1;
        if (at_ >= size_) return 0;  // the peer hung up
        // A piece as long as the byte at hand says (1..64), at most `max`.
        size_t piece = 1 + data_[at_] % 64;
        piece = std::min({piece, max, size_ - at_});
        std::copy(data_ + at_, data_ + at_ + piece, out);
        at_ += piece;
        return static_cast<long>(piece);
    }
    void close() override { closed_ = true; }
    void set_cancel(const CancelFlag*) override {}
    void set_timeout(int) override {}
    const LinkFailure& failure() const override { return failure_; }
    std::string peer_label() const override { return "127.0.0.1"; }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool closed_ = false;
    LinkFailure failure_;
};

std::string folder() {
    static const std::string dir = [] {
        std::filesystem::path base = "/dev/shm";
        std::error_code ec;
        if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
        const std::string d = (base / ("dnv-transfer-fuzz-" + std::to_string(std::random_device{}()))).string();
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The folder as each connection finds it: two items and one log entry.
void reset_folder() {
    static const Bytes master = [] {
        ItemRecord a;
        a.name = "Aspirin 81mg";
        a.frequency = 1;
        a.dose_times[0] = 0.75;
        a.repeat_type = 1;
        a.repeat_every = 1;
        a.next_due_day = 46082;
        a.next_due_time = 0.75;
        ItemRecord b = a;
        b.name = "Zinc";
        return record_file_bytes({record_bytes(ITEM_FIELDS, a), record_bytes(ITEM_FIELDS, b)});
    }();
    static const Bytes log = [] {
        LogEntry e;
        e.dose_day = 46081;
        e.name = "Aspirin 81mg";
        e.item_index = 1;
        return record_file_bytes({record_bytes(LOG_FIELDS, e)});
    }();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    write_file(folder() + "/DNVMst.pdb", master);
    write_file(folder() + "/DNV-Log.pdb", log);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The hand-off after a merge finds no reminder to run, so it refuses
    // before starting a waiting process: a fork of this large process on
    // every merge took most of each run's time. The merge does not depend
    // on the hand-off's outcome; the timed start has tests of its own.
    ::setenv("DOSANOVA_REMINDER", "/nonexistent/dosanova-remind", 1);
    set_data_dir(folder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    reset_folder();
    const std::uint8_t answers = data[0];
    PeerBytes peer(data + 1, size - 1);
    ReceiveReport report;
    report.status = [](const std::string&) {};
    report.replace_log = [answers] { return (answers & 2) != 0; };
    report.add_items = [answers](const ReceivedOffer&) { return (answers & 1) != 0; };
    const std::atomic<bool> cancel{false};
    (void)receive_transfer(peer, report, cancel);
    return 0;
}
